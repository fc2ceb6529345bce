/*
 * Tests the AES-128 cipher and the client-server envelope built on it, against published vectors
 * and against a Python implementation run as a child process. TChiffreurAES128 is checked in CBC
 * and ECB with standard padding, and in the in-place form whose size must be a multiple of 16. In
 * that form, successive calls continue one CBC chain until a padded call ends it. The envelope
 * cases rely on a 40-byte header: the vector first, the plaintext's MD5 at 16, and the sizes E and
 * P as little-endian 32-bit words at 32 and 36. The random pool tests check that bytes are handed
 * out once, zeroed behind, and not shared across fork.
 */
#include "chiffrement_aes.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace {

// Hex text to bytes; the NIST constants below are written this way.
QByteArray Hexa(const char* AHexa) { return QByteArray::fromHex(AHexa); }

// Gives the message of the EExceptionChiffrement the action raises, or the marker "(rien levé)"
// when nothing is raised, so a missing exception shows as a mismatch. Other exceptions are not
// caught.
QString MessageDe(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const EExceptionChiffrement& e) {
    return e.Message();
  }
  return QStringLiteral("(rien levé)");
}

// The text that every size or mode failure starts with; some failures add a code in parentheses
// after it.
const QString EchecTaille = QStringLiteral("Échec de l'opération de chiffrement");

// NIST SP 800-38A, F.1.1 and F.2.1: AES-128 with the same key, ECB and CBC.
const QByteArray CleNist = Hexa("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray VecteurNist = Hexa("000102030405060708090a0b0c0d0e0f");
const QByteArray ClairNist = Hexa(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const QByteArray CbcNist = Hexa(
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
const QByteArray EcbNist = Hexa(
    "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
    "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4");

// Copies as many bytes as the key type holds, so AOctets must have at least that many.
TypeCleAES128 CleDe(const QByteArray& AOctets) {
  TypeCleAES128 c{};
  std::memcpy(c.data(), AOctets.constData(), c.size());
  return c;
}

TEST(ChiffreurAES128, VecteursNistCbcEtEcb) {
  TChiffreurAES128 cbc(CleDe(CleNist), CRYPT_MODE_CBC);
  cbc.SetVecteurInitialisation(VecteurNist);
  // With padding: the four blocks, then one whole block of padding.
  const QByteArray chiffre = cbc.Chiffrer(ClairNist);
  // 64 bytes of plaintext is a multiple of 16, so padding adds a whole block: 64 + 16 = 80.
  ASSERT_EQ(chiffre.size(), 80);
  EXPECT_EQ(chiffre.left(64).toHex(), CbcNist.toHex());
  EXPECT_EQ(cbc.Dechiffrer(chiffre).toHex(), ClairNist.toHex());

  // Without padding, in two calls that continue the chain; the padded operations above ended
  // theirs, so this one starts from the key's vector again.
  QByteArray enPlace = ClairNist;
  cbc.ChiffrerPaddingMaison(enPlace.data(), 32);
  cbc.ChiffrerPaddingMaison(enPlace.data() + 32, 32);
  EXPECT_EQ(enPlace.toHex(), CbcNist.toHex());
  TChiffreurAES128 cbc2(CleDe(CleNist), CRYPT_MODE_CBC);
  cbc2.SetVecteurInitialisation(VecteurNist);
  // Deciphering may split the chain differently from enciphering (16 then 48 bytes) and still
  // gives back the plaintext.
  cbc2.DechiffrerPaddingMaison(enPlace.data(), 16);
  cbc2.DechiffrerPaddingMaison(enPlace.data() + 16, 48);
  EXPECT_EQ(enPlace.toHex(), ClairNist.toHex());
  // A padded operation goes on from an open chain and ends it; the next one starts afresh.
  EXPECT_NE(cbc2.Chiffrer(ClairNist).toHex(), chiffre.toHex());
  EXPECT_EQ(cbc2.Chiffrer(ClairNist).toHex(), chiffre.toHex());

  TChiffreurAES128 ecb(CleDe(CleNist), CRYPT_MODE_ECB);
  QByteArray blocs = ClairNist;
  // ECB takes no vector: the in-place call over all 64 bytes gives the published ECB blocks.
  ecb.ChiffrerPaddingMaison(blocs.data(), blocs.size());
  EXPECT_EQ(blocs.toHex(), EcbNist.toHex());
  EXPECT_EQ(ecb.GetMode(), CRYPT_MODE_ECB);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ecb.GetCle().data()), 16).toHex(), CleNist.toHex());
}

TEST(ChiffreurAES128, CleDuTexteEstSonMd5Rfc1321) {
  const struct {
    const char* Texte;
    const char* Md5;
  } cas[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
             {"a", "0cc175b9c0f1b6a831c399e269772661"},
             {"abc", "900150983cd24fb0d6963f7d28e17f72"},
             {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
             {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
             {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
             {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
              "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& c : cas) {
    // Built from a text, the key is that text's MD5, so the expected values are the RFC 1321
    // test-suite digests, the empty text included.
    TChiffreurAES128 a(QString::fromLatin1(c.Texte), CRYPT_MODE_CBC);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(a.GetCle().data()), 16).toHex(), QByteArray(c.Md5)) << c.Texte;
  }
  // The digest of the envelope is the plaintext's MD5 as well.
  TChiffreurClientServeur cs(QStringLiteral("x"));
  // mid(16, 16) is the envelope's digest field; it does not depend on the key.
  EXPECT_EQ(cs.Chiffrer(QByteArray("abc")).mid(16, 16).toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(ChiffreurAES128, TaillesEtRefus) {
  // Standard padding always adds at least one byte, so 0 gives 16 and 16 gives 32. The in-place
  // form only rounds up to 16, so 0 stays 0 and 17 gives 32.
  EXPECT_EQ(TChiffreurAES128::TailleAvecPadding(0), 16);
  EXPECT_EQ(TChiffreurAES128::TailleAvecPadding(15), 16);
  EXPECT_EQ(TChiffreurAES128::TailleAvecPadding(16), 32);
  EXPECT_EQ(TChiffreurAES128::TailleAvecPaddingMaison(0), 0);
  EXPECT_EQ(TChiffreurAES128::TailleAvecPaddingMaison(17), 32);
  EXPECT_EQ(TChiffreurAES128::TailleAvecPaddingMaison(32), 32);

  TChiffreurAES128 a(QStringLiteral("clé"), CRYPT_MODE_CBC);
  char tampon[64] = {0};
  // An output of 16 bytes cannot hold 16 bytes of plaintext plus its padding, which needs 32, so
  // this is a size failure.
  EXPECT_EQ(MessageDe([&] { a.Chiffrer(tampon, 16, tampon, 16); }), EchecTaille);
  // 20 is not a multiple of 16.
  EXPECT_EQ(MessageDe([&] { a.ChiffrerPaddingMaison(tampon, 20); }), EchecTaille);
  // A vector must be exactly 16 bytes; 15 is refused.
  EXPECT_EQ(MessageDe([&] { a.SetVecteurInitialisation(QByteArray(15, 'v')); }), EchecTaille);
  // 7 is no known mode; the message carries a code after the common text.
  EXPECT_TRUE(MessageDe([] { TChiffreurAES128 m(QStringLiteral("k"), 7); }).startsWith(EchecTaille + " (0x"));

  // Sizes the cipher cannot take are refused, not raised, by TryDechiffrer.
  qint64 taille = -1;
  // None of 0, 15, 17 or 33 is a positive multiple of 16, and taille is never reached.
  for (qint64 n : {0, 15, 17, 33}) EXPECT_FALSE(a.TryDechiffrer(tampon, tampon, n, taille)) << n;
  EXPECT_TRUE(MessageDe([&] { a.Dechiffrer(tampon, tampon, 15); }).startsWith(EchecTaille + " (0x"));

  // Texts are enciphered as their UTF-8 bytes.
  EXPECT_EQ(a.Dechiffrer(a.Chiffrer(QStringLiteral("été"))), QStringLiteral("été").toUtf8());

  // Random keys and vectors are drawn each time.
  EXPECT_NE(TChiffreurAES128(CRYPT_MODE_CBC).GetCle(), TChiffreurAES128(CRYPT_MODE_CBC).GetCle());
  EXPECT_NE(TChiffreurAES128::GenererVecteurInitialisation(), TChiffreurAES128::GenererVecteurInitialisation());
}

// ---------------------------------------------------------------------------------------------------
// The envelope

TEST(EnveloppeChiffree, TaillesDeReference) {
  const struct {
    qint64 P, E;
  } cas[] = {{0, 56}, {1, 56}, {15, 56}, {16, 72}, {17, 72}, {48, 104}, {122, 168}};
  TChiffreurClientServeur cs(QStringLiteral("Clé de canal"));
  for (const auto& c : cas) {
    // E is the 40-byte header plus the padded size. For P = 17 the padding reaches 32, so 40 + 32
    // = 72; for P = 122 it reaches 128, so 168.
    EXPECT_EQ(TChiffreurClientServeur::TailleApresChiffrement(c.P), c.E);
    const QByteArray clair(c.P, 'z');
    const QByteArray e = cs.Chiffrer(clair);
    ASSERT_EQ(e.size(), c.E);
    // P is read back from the envelope's own header, without deciphering.
    EXPECT_EQ(TChiffreurClientServeur::TailleApresDechiffrement(e.constData(), e.size()), c.P);
    EXPECT_EQ(cs.Dechiffrer(e), clair);
  }
  // A fresh vector each time: the same plaintext never gives the same envelope.
  EXPECT_NE(cs.Chiffrer(QByteArray("même")), cs.Chiffrer(QByteArray("même")));
  // A wrong E for P is a size failure, before anything is written.
  QByteArray e(72, '\0');
  // For P = 3 the envelope is 56 bytes, so an output of 72 is refused.
  EXPECT_EQ(MessageDe([&] { cs.Chiffrer("abc", 3, e.data(), 72); }), EchecTaille);
}

// Copies an envelope and changes it.
struct TAlteration {
  // Printed with any failing expectation to name the case.
  const char* Nom;
  // Applied to a fresh copy of the good envelope.
  std::function<void(QByteArray&)> Changer;
  bool Leve;  // true: a size failure is raised; false: TryDechiffrer answers false
};

// Writes the value little-endian at APosition, the byte order of the E and P fields.
void EcrireLE32(QByteArray& AOctets, int APosition, uint32_t AValeur) {
  for (int i = 0; i < 4; ++i) AOctets[APosition + i] = char(AValeur >> (8 * i));
}

TEST(EnveloppeChiffree, EnveloppesAltereesRefusees) {
  TChiffreurClientServeur cs(QStringLiteral("secret partagé"));
  const QByteArray clair = QByteArray("Ordre de 47 octets pour trois blocs et demi !!!");
  const QByteArray bonne = cs.Chiffrer(clair);
  // 47 bytes pad to 48, plus the 40-byte header, giving 88.
  ASSERT_EQ(bonne.size(), 88);
  // Cases marked false keep every size consistent, yet the envelope must be refused. Byte 40
  // starts the first cipher block, byte 3 lies in the vector and byte 20 in the digest, and the
  // swap exchanges bytes 40–55 with 56–71. The others break E at 32, P at 36, or the length, and
  // must raise. Cutting a block while rewriting E still fails, as 32 bytes of blocks cannot hold P
  // = 47.
  const TAlteration cas[] = {
      {"octet du premier bloc chiffré", [](QByteArray& e) { e[40] = char(e[40] ^ 1); }, false},
      {"octet du dernier bloc chiffré", [](QByteArray& e) { e[e.size() - 1] = char(e[e.size() - 1] ^ 0x80); }, false},
      {"octet du vecteur", [](QByteArray& e) { e[3] = char(e[3] ^ 4); }, false},
      {"octet de l'empreinte", [](QByteArray& e) { e[20] = char(e[20] ^ 1); }, false},
      {"blocs chiffrés permutés", [](QByteArray& e) { std::swap_ranges(e.begin() + 40, e.begin() + 56, e.begin() + 56); }, false},
      {"taille E fausse", [](QByteArray& e) { EcrireLE32(e, 32, 89); }, true},
      {"taille P incohérente", [](QByteArray& e) { EcrireLE32(e, 36, 64); }, true},
      {"P grand au point de déborder", [](QByteArray& e) { EcrireLE32(e, 36, 0xFFFFFFFFu); }, true},
      {"tronquée d'un octet", [](QByteArray& e) { e.chop(1); }, true},
      {"tronquée d'un bloc", [](QByteArray& e) { e.chop(16); EcrireLE32(e, 32, uint32_t(e.size())); }, true},
      {"un octet de plus", [](QByteArray& e) { e.append('\0'); }, true},
      {"réduite à l'en-tête", [](QByteArray& e) { e.truncate(40); }, true},
      {"plus courte que l'en-tête", [](QByteArray& e) { e.truncate(39); }, true},
      {"vide", [](QByteArray& e) { e.clear(); }, true},
  };
  for (const TAlteration& c : cas) {
    QByteArray e = bonne;
    c.Changer(e);
    // Preset so the check below can see TryDechiffrer empty it on refusal.
    QByteArray sortie("inchangée");
    if (c.Leve) {
      EXPECT_EQ(MessageDe([&] { cs.TryDechiffrer(e, sortie); }), EchecTaille) << c.Nom;
    } else {
      EXPECT_FALSE(cs.TryDechiffrer(e, sortie)) << c.Nom;
      EXPECT_TRUE(sortie.isEmpty()) << c.Nom;
      EXPECT_EQ(MessageDe([&] { cs.Dechiffrer(e); }), EchecTaille) << c.Nom;
    }
  }
  // The output buffer of the raw form holds nothing deciphered after a refusal.
  QByteArray e = bonne;
  // Flips a byte in the second cipher block, past the header.
  e[60] = char(e[60] ^ 1);
  QByteArray sortie(clair.size(), 'x');
  // The buffer is exactly P = 47 bytes long, so only the content can be refused; the call after
  // this passes 46, one short of the envelope's P.
  EXPECT_FALSE(cs.TryDechiffrer(e.constData(), e.size(), sortie.data(), sortie.size()));
  EXPECT_FALSE(sortie.contains("Ordre"));
  // A P that is not the envelope's is a size failure.
  EXPECT_EQ(MessageDe([&] { cs.TryDechiffrer(bonne.constData(), bonne.size(), sortie.data(), 46); }), EchecTaille);
  // Another key: false, never garbage.
  TChiffreurClientServeur autre(QStringLiteral("secret partage"));
  QByteArray s2;
  // The two keys differ by one accent. The same envelope must then open with the right key and
  // give back the plaintext.
  EXPECT_FALSE(autre.TryDechiffrer(bonne, s2));
  EXPECT_TRUE(cs.TryDechiffrer(bonne, s2));
  EXPECT_EQ(s2, clair);
}

TEST(EnveloppeChiffree, TextesIdentifiants) {
  // One pair is 0x01, login, 0x1F, extended login, 0x01. With passwords, each login is followed by
  // 0x1E and its password.
  EXPECT_EQ(TChiffreurClientServeur::TexteIdentifiants(QStringLiteral("A"), QStringLiteral("B")),
            QStringLiteral("\u0001A\u001FB\u0001"));
  EXPECT_EQ(TChiffreurClientServeur::TexteIdentifiants(QStringLiteral("A"), QStringLiteral("p"), QStringLiteral("B"),
                                                       QStringLiteral("q")),
            QStringLiteral("\u0001A\u001Ep\u001FB\u001Eq\u0001"));
  TypeLoginCrypte login, etendu;
  // The blanks around the login are gone and the letters upper-cased in the expected text below,
  // so the typed forms key with the normalised values.
  login.SetValeur(u" dupont ");
  etendu.SetValeur(u"serveur-3");
  TypeMotDePasseCrypte mdp, mdpEtendu;
  mdp.SetValeur(u"Sésame");
  mdpEtendu.SetValeur(u"");
  // Each form keys like its text.
  TChiffreurClientServeur f1(login, etendu);
  TChiffreurClientServeur t1(QStringLiteral("\u0001DUPONT\u001FSERVEUR-3\u0001"));
  EXPECT_EQ(t1.Dechiffrer(f1.Chiffrer(QByteArray("forme 1"))), QByteArray("forme 1"));
  TChiffreurClientServeur f2(login, mdp, etendu, mdpEtendu);
  // The empty extended password still leaves its 0x1E separator before the closing 0x01.
  TChiffreurClientServeur t2(QStringLiteral("\u0001DUPONT\u001ESÉSAME\u001FSERVEUR-3\u001E\u0001"));
  EXPECT_EQ(t2.Dechiffrer(f2.Chiffrer(QByteArray("forme 2"))), QByteArray("forme 2"));
  QByteArray s;
  // The two forms key differently even with the same login, so t1 cannot open f2's envelope.
  EXPECT_FALSE(t1.TryDechiffrer(f2.Chiffrer(QByteArray("forme 2")), s));
}

// ---------------------------------------------------------------------------------------------------
// Against the independent implementation in Python, both ways.

QStringList LancerOracle(const QStringList& ACommandes) {
  // Sends the commands one per line on the script's standard input and closes it so the script
  // sees the end. Returns the answer lines. A start failure, timeout or non-zero exit gives an
  // empty list, which the caller's size assertion then reports.
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORB_SOURCE_DIR "/network/tests/vecteurs_chiffrement.py")});
  if (!python.waitForStarted(30000)) return {};
  python.write(ACommandes.join(QLatin1Char('\n')).toUtf8() + '\n');
  python.closeWriteChannel();
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromLatin1(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Hex form of the bytes, or '-' for none, so every argument stays one non-empty word in a command.
QString H(const QByteArray& AOctets) { return AOctets.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(AOctets.toHex()); }
// Texts are passed as their UTF-8 bytes.
QString H(const QString& ATexte) { return H(ATexte.toUtf8()); }

TEST(EnveloppeChiffree, CommeLImplementationPython) {
  struct TCle {
    QString Designation;                              // the key as the oracle reads it
    std::function<TChiffreurClientServeur*()> Creer;    // the same key here
  };
  TypeLoginCrypte login, etendu;
  login.SetValeur(u"Léa");
  etendu.SetValeur(u"HTTP-1");
  TypeMotDePasseCrypte mdp, mdpEtendu;
  mdp.SetValeur(u"mot de passe");
  mdpEtendu.SetValeur(u"x");
  const QString texte = QStringLiteral("Clé du canal é€😀");
  // Four keys: a text with accented letters and a character outside the BMP, the empty text, and
  // both identifier forms. The prefixes t:, i1: and i2: tell the oracle which form it is given.
  const TCle cles[] = {
      {QStringLiteral("t:") + H(texte), [&] { return new TChiffreurClientServeur(texte); }},
      {QStringLiteral("t:-"), [] { return new TChiffreurClientServeur(QString()); }},
      {QStringLiteral("i1:") + H(login.GetValeur()) + "," + H(etendu.GetValeur()),
       [&] { return new TChiffreurClientServeur(login, etendu); }},
      {QStringLiteral("i2:") + H(login.GetValeur()) + "," + H(mdp.GetValeur()) + "," + H(etendu.GetValeur()) + "," +
           H(mdpEtendu.GetValeur()),
       [&] { return new TChiffreurClientServeur(login, mdp, etendu, mdpEtendu); }},
  };
  QList<QByteArray> clairs;
  // Sizes around the block boundaries plus a larger one. The bytes are i*37+n truncated to char,
  // so each plaintext is fixed and differs from the others.
  for (int n : {0, 1, 15, 16, 17, 48, 122, 1000}) {
    QByteArray c(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) c[i] = char(i * 37 + n);
    clairs.append(c);
  }

  // Sealed here and opened there, sealed there and opened here; and a wrong key there.
  QStringList commandes;
  QList<QByteArray> attendus;
  for (const TCle& cle : cles) {
    std::unique_ptr<TChiffreurClientServeur> cs(cle.Creer());
    for (const QByteArray& clair : clairs) {
      // Two commands per key and plaintext: open an envelope sealed here, then seal the plaintext
      // there. The answers come back in the same order, so i advances twice per plaintext below.
      commandes << QStringLiteral("ouvrir %1 %2").arg(cle.Designation, H(cs->Chiffrer(clair)));
      commandes << QStringLiteral("sceller %1 %2").arg(cle.Designation, H(clair));
    }
  }
  // Last command: an envelope sealed with texte's key is opened there with the key "autre", and
  // the oracle must answer REFUS.
  commandes << QStringLiteral("ouvrir t:%1 %2").arg(H(QStringLiteral("autre")),
                                                   H(TChiffreurClientServeur(texte).Chiffrer(QByteArray("x"))));
  const QStringList reponses = LancerOracle(commandes);
  ASSERT_EQ(reponses.size(), commandes.size());
  int i = 0;
  for (const TCle& cle : cles) {
    // Each key is built again, so a fresh object opens the envelopes the oracle sealed.
    std::unique_ptr<TChiffreurClientServeur> cs(cle.Creer());
    for (const QByteArray& clair : clairs) {
      EXPECT_EQ(reponses[i++], H(clair)) << cle.Designation.toStdString() << " P=" << clair.size();
      // The oracle's envelope must have this side's computed size before it is opened.
      const QByteArray enveloppe = QByteArray::fromHex(reponses[i++].toLatin1());
      ASSERT_EQ(enveloppe.size(), TChiffreurClientServeur::TailleApresChiffrement(clair.size()));
      QByteArray ouvert;
      EXPECT_TRUE(cs->TryDechiffrer(enveloppe, ouvert)) << cle.Designation.toStdString() << " P=" << clair.size();
      EXPECT_EQ(ouvert, clair);
    }
  }
  EXPECT_EQ(reponses[i], QStringLiteral("REFUS"));
}

}  // namespace

// The pool hands out each byte once: slices of every size, across refills, never repeat, the part
// of the pool already handed out is zero, and a request larger than the pool leaves it alone.
TEST(ReserveAleatoire, TranchesUniquesEtEffacees) {
  TReserveAleatoire reserve;
  std::set<QByteArray> debuts;
  // Sizes are mixed so that slices cross refills, including one of 4000 bytes.
  const size_t tailles[] = {16, 1, 7, 48, 60, 16, 4000, 16, 100, 3};
  for (int tour = 0; tour < 30; ++tour) {
    for (const size_t taille : tailles) {
      QByteArray tranche(qsizetype(taille), '\0');
      reserve.Tirer(tranche.data(), taille);
      // Slices of 8 bytes or more have their first 8 bytes checked unique across all 300 draws.
      if (taille >= 8) {
        EXPECT_TRUE(debuts.insert(tranche.left(8)).second) << "tranche répétée, taille " << taille;
      }
      // What the current pool has handed out, the pool size minus what remains, must all be zero.
      const size_t donnes = TReserveAleatoire::TailleReserve - reserve.Restants();
      const uint8_t* pool = reserve.Octets();
      EXPECT_TRUE(std::all_of(pool, pool + donnes, [](uint8_t o) { return o == 0; })) << "taille " << taille;
      // With at least 16 bytes left, the part not yet handed out is not all zero.
      if (reserve.Restants() >= 16) {
        EXPECT_FALSE(std::all_of(pool + donnes, pool + TReserveAleatoire::TailleReserve, [](uint8_t o) { return o == 0; }));
      }
    }
  }
  const size_t restants = reserve.Restants();
  QByteArray gros(TReserveAleatoire::TailleReserve + 1, '\0');
  // A request larger than the pool is filled without touching it: the count left stays the same,
  // and the output is not all zero.
  reserve.Tirer(gros.data(), size_t(gros.size()));
  EXPECT_EQ(reserve.Restants(), restants);
  EXPECT_NE(gros.count('\0'), gros.size());
  // Vider zeroes the whole pool and leaves nothing to hand out.
  reserve.Vider();
  EXPECT_EQ(reserve.Restants(), 0u);
  const uint8_t* pool = reserve.Octets();
  EXPECT_TRUE(std::all_of(pool, pool + TReserveAleatoire::TailleReserve, [](uint8_t o) { return o == 0; }));
}

// A child made by fork starts from an empty pool: it never hands out the bytes its parent will.
TEST(ReserveAleatoire, EnfantDUnForkSansLaReserveDuParent) {
  uint8_t avant[16];
  // Drawn first, so this thread's pool is filled before the fork.
  OctetsAleatoiresReserve(avant, sizeof avant);
  ASSERT_GT(TReserveAleatoire::DuFil().Restants(), 0u);
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  // In the child, byte 0 tells whether its pool was empty, followed by 16 drawn bytes. _exit
  // leaves without running atexit handlers or flushing stdio buffers copied from the parent.
  if (enfant == 0) {
    uint8_t message[17];
    message[0] = uint8_t(TReserveAleatoire::DuFil().Restants() == 0 ? 1 : 0);
    OctetsAleatoiresReserve(message + 1, 16);
    const bool ecrit = ::write(tube[1], message, sizeof message) == ssize_t(sizeof message);
    ::_exit(ecrit ? 0 : 1);
  }
  ::close(tube[1]);
  // With the parent's write end closed, read returns 0 once the child's copy closes, so the loop
  // cannot block if the child dies early.
  uint8_t recu[17] = {};
  size_t lus = 0;
  // read may return fewer bytes than asked for; the loop gathers all 17.
  while (lus < sizeof recu) {
    const ssize_t n = ::read(tube[0], recu + lus, sizeof recu - lus);
    if (n <= 0) break;
    lus += size_t(n);
  }
  ::close(tube[0]);
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_EQ(lus, sizeof recu);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
  EXPECT_EQ(recu[0], 1) << "la réserve de l'enfant n'était pas vide";
  uint8_t parent[16];
  // The parent draws next from its own pool, and the child's bytes must not equal these.
  OctetsAleatoiresReserve(parent, sizeof parent);
  EXPECT_NE(std::memcmp(parent, recu + 1, 16), 0);
}
