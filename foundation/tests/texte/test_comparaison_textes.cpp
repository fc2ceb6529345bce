// The key of the comparison without case against the comparison itself: over texts that differ by
// case, accents, canonical equivalents, ligatures, compatibility forms, ignorable characters and
// blanks, keys compare (equal, before, after) exactly as the texts do; the same for stored logins.

#include "cle_login.h"
#include "comparaison_textes.h"
#include "login_chiffre.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray CleTexte(const QString& ATexte) {
  QByteArray cle(8, '\0');
  int taille = CleTexteSansCasse(ATexte, reinterpret_cast<uint8_t*>(cle.data()), int(cle.size()));
  if (taille > cle.size()) {
    cle.resize(taille);
    EXPECT_EQ(CleTexteSansCasse(ATexte, reinterpret_cast<uint8_t*>(cle.data()), int(cle.size())), taille);
  }
  cle.resize(taille);
  return cle;
}

QByteArray CleLogin(const TypeLoginCrypte& ALogin) {
  QByteArray cle(256, '\0');
  const int taille = CleLoginSansCasse(ALogin, reinterpret_cast<uint8_t*>(cle.data()), int(cle.size()));
  EXPECT_LE(taille, cle.size());
  cle.resize(taille);
  return cle;
}

// Single pieces, and texts made of two of them, so that neighbouring pieces interact.
QStringList TextesEprouves() {
  const QStringList pieces = {
      QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("à"), QStringLiteral("À"),
      QStringLiteral("a\u0300"), QStringLiteral("e"), QStringLiteral("é"), QStringLiteral("E\u0301"),
      QStringLiteral("ß"), QStringLiteral("SS"), QStringLiteral("ss"), QStringLiteral("\u1E9E"),
      QStringLiteral("œ"), QStringLiteral("OE"), QStringLiteral("Œ"), QStringLiteral("\uFB01"), QStringLiteral("fi"),
      QStringLiteral("\u200B"), QStringLiteral("\u00AD"), QStringLiteral("İ"), QStringLiteral("i"), QStringLiteral("I"),
      QStringLiteral("ı"), QStringLiteral("ſ"), QStringLiteral("s"), QStringLiteral("Å"), QStringLiteral("\u212B"),
      QStringLiteral("K"), QStringLiteral("\u212A"), QStringLiteral("1"), QStringLiteral("\u0661"), QStringLiteral("-"),
      QStringLiteral(" "), QStringLiteral("\uFF21"), QStringLiteral("ǅ"), QStringLiteral("Ǆ"), QStringLiteral("ǆ"),
      QStringLiteral("\U0001D400"), QStringLiteral("\xD800")};
  QStringList textes = pieces;
  for (const QString& p : pieces)
    for (const QString& q : pieces)
      if (!p.isEmpty() && !q.isEmpty()) textes << p + q;
  return textes;
}

}  // namespace

TEST(CleTexteSansCasse, EgaleExactementQuandLaComparaisonDitEgal) {
  const QStringList textes = TextesEprouves();
  std::vector<QByteArray> cles;
  for (const QString& t : textes) cles.push_back(CleTexte(t));
  int egaux = 0;
  for (qsizetype i = 0; i < textes.size(); ++i)
    for (qsizetype j = 0; j < textes.size(); ++j) {
      const int comparaison = ComparerTexteSansCasse(textes[i], textes[j]);
      const int parCles = cles[std::size_t(i)].compare(cles[std::size_t(j)]);
      egaux += comparaison == 0 && i != j;
      ASSERT_EQ((parCles > 0) - (parCles < 0), comparaison)
          << "[" << textes[i].toStdString() << "] [" << textes[j].toStdString() << "]";
    }
  // Each key but the empty one: a 1, then no zero byte before the last one.
  for (const QByteArray& cle : cles) {
    if (cle.isEmpty()) continue;
    EXPECT_EQ(cle.front(), '\x01');
    EXPECT_EQ(cle.back(), '\0');
    EXPECT_EQ(cle.indexOf('\0'), cle.size() - 1);
  }
  // The table does hold texts that differ and compare equal (case, canonical equivalents).
  EXPECT_GT(egaux, 0);
  EXPECT_EQ(CleTexte(QStringLiteral("Dupont")), CleTexte(QStringLiteral("DUPONT")));
  EXPECT_NE(CleTexte(QStringLiteral("e")), CleTexte(QStringLiteral("é")));
  EXPECT_NE(CleTexte(QString()), CleTexte(QStringLiteral("\u200B")));
}

TEST(CleTexteSansCasse, TamponTropPetitDonneLaTailleNecessaire) {
  const QString texte = QStringLiteral("Un texte assez long pour déborder");
  uint8_t petit[4] = {};
  const int taille = CleTexteSansCasse(texte, petit, int(sizeof(petit)));
  EXPECT_GT(taille, int(sizeof(petit)));
  EXPECT_EQ(CleTexte(texte).size(), taille);
  EXPECT_EQ(CleTexteSansCasse(QString(), nullptr, 0), 0);
}

TEST(CleLoginSansCasse, SuitLaComparaisonDesLoginsStockes) {
  // The same clear login stored twice (two random prefixes), its case and blanks changed, and
  // other logins.
  const QStringList clairs = {QStringLiteral("dupont"), QStringLiteral("  DUPONT "), QStringLiteral("Dupont"),
                              QStringLiteral("dupond"), QStringLiteral("dupont2"), QStringLiteral("élève"),
                              QStringLiteral("ELEVE"), QStringLiteral("Élève"), QString()};
  std::vector<TypeLoginCrypte> logins;
  for (const QString& c : clairs) {
    TypeLoginCrypte l;
    l.SetValeur(c);
    logins.push_back(l);
  }
  for (std::size_t i = 0; i < logins.size(); ++i)
    for (std::size_t j = 0; j < logins.size(); ++j)
      EXPECT_EQ(CleLogin(logins[i]) == CleLogin(logins[j]), logins[i].MemeValeurQue(logins[j])) << i << " " << j;
  TypeLoginCrypte encore;
  encore.SetValeur(QStringLiteral("dupont"));
  ASSERT_NE(std::memcmp(encore.FValeurCryptee, logins[0].FValeurCryptee, TypeLoginCrypte::Taille), 0);
  EXPECT_EQ(CleLogin(encore), CleLogin(logins[0]));
}
