#include "attributs_types.h"
#include "brouilleur.h"
#include "comparaison_textes.h"
#include "exceptions.h"
#include "login_chiffre.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree);

namespace {

// A scrambler written from its description alone: the oracle of the stored bytes. Each case gives
// the constants, the prefix, the clear text and its treatment; the answer is the buffer in hex.
// The "ancien" cases build the older 8-bit form (ANSI bytes, odd length allowed).
const char* const ScriptBrouilleur = R"PY(
import json, sys
M = 0xFFFF
def swap(v): return ((v << 8) | (v >> 8)) & M
def brouiller(buf, plen, K):
    a1, a2, b1, b2, ca, cb, P = K
    for k in buf[:plen]:
        t = (a1 + a2 + ca) & M; ca = (ca + 1) & M; a2 = swap(t); a1 = (a2 + k) & M
        t = (a1 + b2 + ca) & M; ca = (ca + 1) & M; a1 = b2; b2 = swap(t); b1 = (b2 + k) & M
        t = (b1 + a2 + ca) & M; ca = (ca + 1) & M; b1 = a2; a2 = (swap(t) + k) & M
        t = (b1 + b2 + ca) & M; ca = (ca + 1) & M; b1 = b2; b2 = (swap(t) + k) & M
    st = {"a": [a1, a2, ca], "b": [b1, b2, cb]}
    def pas(g):
        x, y, c = st[g]
        t = (x + y + c) & M
        st[g] = [y, swap(t), (c + 1) & M]
        return st[g][1]
    pool = [pas("a") for _ in range(P)]
    i = plen
    while i + 1 < len(buf):
        s = pas("b") % P
        w = pool[s]; pool[s] = pas("a")
        buf[i] ^= w & 0xFF; buf[i + 1] ^= w >> 8
        i += 2
    return buf
def maj(s): return "".join(c.upper() if len(c.upper()) == 1 else c for c in s)
for cas in json.loads(sys.stdin.buffer.read()):
    K, taille, texte = cas["k"], cas["taille"], cas["texte"]
    prefixe = bytes.fromhex(cas["prefixe"])
    if cas["genre"] == "ancien":
        donnees = texte.encode("cp1252")
        buf = bytearray(prefixe + donnees)
    else:
        if cas["genre"] == "login":
            texte = maj(texte.lstrip("".join(map(chr, range(33)))).rstrip("".join(map(chr, range(33)))))
        elif cas["genre"] == "majuscules":
            texte = maj(texte)
        donnees = texte.encode("utf-16-le")[:taille - 4]
        buf = bytearray(prefixe + donnees + bytes(taille - 4 - len(donnees)))
    print(brouiller(buf, 4, K).hex().upper())
)PY";

QJsonArray Constantes() {
  const TypeConstantesBrouilleur& K = ConstantesBrouilleur();
  return {K.A1, K.A2, K.B1, K.B2, K.CompteurA, K.CompteurB, K.TaillePool};
}

QJsonObject Cas(const char* AGenre, int ATaille, const QString& ATexte, const QByteArray& APrefixe) {
  return {{"genre", AGenre}, {"taille", ATaille}, {"texte", ATexte}, {"k", Constantes()},
          {"prefixe", QString::fromLatin1(APrefixe.toHex())}};
}

template <class T>
QByteArray Octets(const T& AValeur) {
  return QByteArray(reinterpret_cast<const char*>(AValeur.FValeurCryptee), T::Taille);
}

struct CasStockage {
  const char* Genre;  // "login", "majuscules" (password set upper-cased) or "tel" (case kept)
  QString Texte;
  QString Attendu;    // read back
};

TEST(LoginChiffre, OctetsIdentiquesAUnBrouilleurIndependant) {
  const std::vector<CasStockage> cas = {
      {"login", QStringLiteral("  admin.élève \t"), QStringLiteral("ADMIN.ÉLÈVE")},
      {"login", QString(33, u'a'), QString(32, u'A')},
      {"login", QString(), QString()},
      {"login", QStringLiteral("\x01\x1F x \x20"), QStringLiteral("X")},
      {"majuscules", QStringLiteral("secret ù"), QStringLiteral("SECRET Ù")},
      {"majuscules", QStringLiteral("abcdefghijklm"), QStringLiteral("ABCDEFGHIJKL")},
      {"tel", QStringLiteral(" MixTe "), QStringLiteral(" MixTe ")},
  };
  QJsonArray entree;
  std::vector<QByteArray> obtenus;
  for (const CasStockage& c : cas) {
    QByteArray octets;
    if (std::strcmp(c.Genre, "login") == 0) {
      TypeLoginCrypte l;
      l.SetValeur(c.Texte);
      EXPECT_EQ(l.GetValeur(), c.Attendu);
      octets = Octets(l);
      entree.append(Cas(c.Genre, 68, c.Texte, octets.left(4)));
    } else {
      TypeMotDePasseCrypte m;
      if (std::strcmp(c.Genre, "tel") == 0)
        m.SetValeurAvecCase(c.Texte);
      else
        m.SetValeur(c.Texte);
      EXPECT_EQ(m.GetValeur(), c.Attendu);
      EXPECT_EQ(m.Longueur(), c.Attendu.size());
      octets = Octets(m);
      entree.append(Cas(c.Genre, 28, c.Texte, octets.left(4)));
    }
    obtenus.push_back(octets);
  }
  const QList<QByteArray> attendus =
      ExecuterPythonChaines(QString::fromLatin1(ScriptBrouilleur), QJsonDocument(entree).toJson()).trimmed().split('\n');
  ASSERT_EQ(attendus.size(), qsizetype(cas.size()));
  for (std::size_t i = 0; i < cas.size(); ++i) EXPECT_EQ(obtenus[i].toHex().toUpper(), attendus[qsizetype(i)]) << i;
}

TEST(LoginChiffre, UneCoupeNeTombeJamaisDansUnCaractere) {
  // A character outside the basic plane at the last place kept is left out whole.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Cas {
    QString Texte;
    QString Attendu;
  };
  const std::vector<Cas> cas = {
      {QString(31, u'a') + emoji, QString(31, u'A')},
      {QString(30, u'a') + emoji, QString(30, u'A') + emoji},
      {QString(31, u'a') + emoji + u'b', QString(31, u'A')},
  };
  for (const Cas& c : cas) {
    TypeLoginCrypte l;
    l.SetValeur(c.Texte);
    EXPECT_EQ(l.GetValeur(), c.Attendu);
  }
  TypeMotDePasseCrypte m;
  m.SetValeurAvecCase(QString(11, u'x') + emoji);
  EXPECT_EQ(m.GetValeur(), QString(11, u'x'));
}

TEST(LoginChiffre, LaFormeDUnLoginStocke) {
  TypeLoginCrypte l;
  EXPECT_TRUE(l.EstNormalise());  // never set
  l.SetValeur(u" élodie ");
  EXPECT_TRUE(l.EstNormalise());
  // Carriers written by older programs: the clear text as it was given.
  for (const char16_t* brut : {u"elodie", u" ELODIE", u"ELODIE\t", u"ÉLODIe"}) {
    const QString texte = QString::fromUtf16(brut);
    TypeLoginCrypte ancien;
    CrypterTampon(texte.utf16(), int(texte.size() * 2), ancien.FValeurCryptee, false, TypeLoginCrypte::Taille);
    EXPECT_EQ(ancien.GetValeur(), texte);
    EXPECT_FALSE(ancien.EstNormalise()) << QString::fromUtf16(brut).toStdString();
    ancien.SetValeur(ancien.GetValeur());
    EXPECT_TRUE(ancien.EstNormalise());
  }
}

TEST(LoginChiffre, FormesAnciennesLuesDepuisUnBrouilleurIndependant) {
  const QByteArray prefixe = QByteArray::fromHex("A1B2C3D4");
  QJsonArray entree;
  for (const QString& t : {QStringLiteral(" vieux.login "), QStringLiteral("@pelvaroù52#"), QStringLiteral("MotPasse")})
    entree.append(Cas("ancien", 0, t, prefixe));
  const QList<QByteArray> formes =
      ExecuterPythonChaines(QString::fromLatin1(ScriptBrouilleur), QJsonDocument(entree).toJson()).trimmed().split('\n');
  ASSERT_EQ(formes.size(), 3);
  TypeLoginCrypte l;
  l.DepuisChaineCourte(QByteArray::fromHex(formes[0]));
  EXPECT_EQ(l.GetValeur(), QStringLiteral("VIEUX.LOGIN"));
  // The older form's marker stands for no password, with or without case.
  TypeMotDePasseCrypte m;
  m.SetValeur(u"x");
  m.DepuisChaineCourte(QByteArray::fromHex(formes[1]));
  EXPECT_EQ(m.GetValeur(), QString());
  m.DepuisTableauOctets(QByteArray::fromHex(formes[1]), true);
  EXPECT_EQ(m.Longueur(), 0);
  m.DepuisTableauOctets(QByteArray::fromHex(formes[2]), true);
  EXPECT_EQ(m.GetValeur(), QStringLiteral("MotPasse"));
  m.DepuisChaineCourte(QByteArray::fromHex(formes[2]));
  EXPECT_EQ(m.GetValeur(), QStringLiteral("MOTPASSE"));
  // Too short to hold anything: empty.
  l.DepuisTableauOctets(QByteArray("\x01\x02", 2));
  EXPECT_EQ(l.GetValeur(), QString());
}

TEST(LoginChiffre, ComparaisonSurLesValeursClaires) {
  TypeLoginCrypte a, b, c;
  a.SetValeur(u"dupont");
  b.SetValeur(u"DUPONT ");
  c.SetValeur(u"durand");
  EXPECT_NE(Octets(a), Octets(b));  // different prefixes
  EXPECT_TRUE(a.MemeValeurQue(b));
  EXPECT_EQ(a.ComparerAvec(c), -1);
  EXPECT_EQ(c.ComparerAvec(a), 1);
  EXPECT_EQ(a.ComparerAvec(a), 0);

  // Through the comparer the type names: what table indexes use.
  const TComparateur_ comparer = TInfosGlobalesComparateurs::GetInfo(&TypeInfoTypeLoginCrypte, 68);
  ASSERT_EQ(comparer, &TComparerLoginCrypte::ComparerLoginsCryptes);
  EXPECT_EQ(comparer(&a, &b), 0);
  EXPECT_EQ(comparer(&c, &b), 1);

  TypeMotDePasseCrypte p, q;
  p.SetValeurAvecCase(u"Secret");
  q.SetValeurAvecCase(u"sECRET");
  EXPECT_EQ(p.GetValeur(), QStringLiteral("Secret"));
  EXPECT_TRUE(p.MemeValeurQue(q));
  EXPECT_EQ(TInfosGlobalesComparateurs::GetInfo(&TypeInfoTypeMotDePasseCrypte, 28)(&p, &q), 0);
  q.SetValeur(u"autre");
  EXPECT_FALSE(p.MemeValeurQue(q));

  // No serialiser and no text form: a credential never shows in debug output.
  EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoTypeLoginCrypte, 68), nullptr);
  EXPECT_EQ(TInfosGlobalesStringRepr::GetInfo(&TypeInfoTypeLoginCrypte, 68), nullptr);
  EXPECT_EQ(TInfosGlobalesStringRepr::GetInfo(&TypeInfoTypeMotDePasseCrypte, 28), nullptr);
}

// Logins as SetValeur stores them, and buffers holding clear texts it would not produce (lower
// case, blanks, characters the collation ignores), some twice under different prefixes.
std::vector<TypeLoginCrypte> TableDeLogins() {
  std::vector<TypeLoginCrypte> r;
  for (const char16_t* t : {u"dupont", u"DUPONT ", u"Dupont", u"durand", u"élève", u"eleve", u"ÉLÈVE", u"Ève", u"eve",
                            u"œuvre", u"oeuvre", u"ß", u"ss", u"", u"  \t", u"a b", u"a  b", u"U000001", u"U000010",
                            u"z", u"0123456789abcdefghijklmnopqrstuvwxyz"}) {
    TypeLoginCrypte l;
    l.SetValeur(QStringView(t));
    r.push_back(l);
  }
  for (const QString& t : {QStringLiteral("dupont"), QStringLiteral(" dupont"), QStringLiteral("\u00AD"),
                           QStringLiteral("\u200B"), QStringLiteral("a\u00ADb"), QStringLiteral("ab"),
                           QStringLiteral("\t"), QStringLiteral("\U0001F600"), QStringLiteral("élève")}) {
    TypeLoginCrypte l;
    CrypterChaineDansTampon(t, l.FValeurCryptee, TypeLoginCrypte::Taille);
    r.push_back(l);
  }
  r.push_back(r[0]);  // the same bytes
  return r;
}

// What a comparison of logins must give: equal bytes are equal; two logins in the form every login
// takes (trimmed, upper-cased) compare by the system's comparison without case; a login not in
// that form (an earlier program's) comes after them and equals only the very same text, so that
// "abc" and "ABC" stay two users.
int ComparaisonAttendue(const TypeLoginCrypte& A, const TypeLoginCrypte& B) {
  if (std::memcmp(A.FValeurCryptee, B.FValeurCryptee, TypeLoginCrypte::Taille) == 0) return 0;
  const QString a = A.GetValeur(), b = B.GetValeur();
  const auto enForme = [](const QString& ATexte) {
    if (ATexte.isEmpty()) return true;
    if (ATexte.front().unicode() <= 32 || ATexte.back().unicode() <= 32) return false;
    // Upper-cased unit by unit (the simple mapping: "ß" stays as it is).
    return std::all_of(ATexte.begin(), ATexte.end(), [](QChar AUnite) { return AUnite.toUpper() == AUnite; });
  };
  if (enForme(a) != enForme(b)) return enForme(a) ? -1 : 1;
  const int c = enForme(a) ? ComparerTexteSansCasse(a, b) : a.compare(b, Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEST(LoginChiffre, ComparaisonEgaleAuxTextesClairsSansCasse) {
  const std::vector<TypeLoginCrypte> logins = TableDeLogins();
  const TComparateur_ comparer = TInfosGlobalesComparateurs::GetInfo(&TypeInfoTypeLoginCrypte, 68);
  for (std::size_t i = 0; i < logins.size(); ++i)
    for (std::size_t j = 0; j < logins.size(); ++j) {
      const int attendu = ComparaisonAttendue(logins[i], logins[j]);
      ASSERT_EQ(logins[i].ComparerAvec(logins[j]), attendu) << i << ' ' << j;
      ASSERT_EQ(comparer(&logins[i], &logins[j]), attendu) << i << ' ' << j;
    }
}

// A record never set (all zero, as a record is made) holds no login, the same as an empty one;
// the password dialog proposes it as the last login given.
TEST(LoginChiffre, EnregistrementJamaisRempliSansLogin) {
  const TypeLoginCrypte vierge;
  EXPECT_EQ(vierge.GetValeur(), QString());
  TypeLoginCrypte vide;
  vide.SetValeur(u"");
  EXPECT_EQ(vierge.ComparerAvec(vide), 0);
  TypeLoginCrypte dupont;
  dupont.SetValeur(u"dupont");
  EXPECT_LT(vierge.ComparerAvec(dupont), 0);
  EXPECT_GT(dupont.ComparerAvec(vierge), 0);
}

TEST(LoginChiffre, FormeHexadecimale) {
  TypeLoginCrypte l;
  l.SetValeur(u"hexa");
  const QString hexa = l.GetValeurHexa();
  ASSERT_EQ(hexa.size(), 136);
  TypeLoginCrypte copie;
  copie.SetValeurHexa(hexa);
  EXPECT_EQ(Octets(copie), Octets(l));
  EXPECT_EQ(copie.GetValeur(), QStringLiteral("HEXA"));

  const QByteArray avant = Octets(copie);
  for (const QString& mauvais : {hexa.left(134), hexa + QStringLiteral("00"), hexa.toLower(), QString()}) {
    try {
      copie.SetValeurHexa(mauvais);
      ADD_FAILURE() << mauvais.toStdString();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Valeur héxadécimale incorrecte"));
    }
    EXPECT_EQ(Octets(copie), avant);
  }
  TypeMotDePasseCrypte m;
  m.SetValeur(u"pw");
  EXPECT_EQ(m.GetValeurHexa().size(), 56);
  EXPECT_THROW(m.SetValeurHexa(hexa), EConvertError);
}

}  // namespace
