// What a person sees in a text: two names of one person whatever their case, accents and blanks
// around them (the comparison of every index keeps its accents), logins that look alike by their
// confusables skeleton, and the characters no login may hold.

#include "comparaison_textes.h"
#include "identites_textes.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* ATexte) { return QString::fromUtf8(ATexte); }
QString Avec(const char* AAvant, char32_t ACode, const char* AApres) {
  return U(AAvant) + QString::fromUcs4(&ACode, 1) + U(AApres);
}

TEST(IdentitesTextes, TheSamePersonsNameWhateverItsCaseAccentsAndBlanksAround) {
  const struct {
    const char* A;
    const char* B;
    bool Meme;
  } cas[] = {
      {"Gaëlle", "GAELLE", true},        {" Guyot ", "GUYOT", true},      {"Lætitia", "LAETITIA", true},
      {"Bœuf", "BOEUF", true},            {"Straße", "STRASSE", true},     {"Søren", "SOREN", true},
      {"Łukasz", "LUKASZ", true},         {"Ayşe", "AYSE", true},          {"Jean  Pierre", "jean pierre", true},
      {"D'Almeida", "D’ALMEIDA", true},   {"Noël", "Noel", true},          {"Gaël", "Gaëlle", false},
      {"Jean-Pierre", "JEAN PIERRE", false}, {"Le Bon", "LEBON", false},   {"Martin", "Martine", false},
      {"", "   ", true},                  {"Ève", "", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.A) + " | " + c.B);
    EXPECT_EQ(MemeIdentiteNom(U(c.A), U(c.B)), c.Meme);
    EXPECT_EQ(CleIdentiteNom(U(c.A)) == CleIdentiteNom(U(c.B)), c.Meme);
  }
  EXPECT_TRUE(CleIdentiteNom(u"  ").isEmpty());
  // The comparison of indexes and logins is not touched: accents still count there.
  EXPECT_FALSE(TextesEgauxSansCasse(u"Gaëlle", u"GAELLE"));
  EXPECT_TRUE(TextesEgauxSansCasse(u"Gaëlle", u"GAËLLE"));
}

TEST(IdentitesTextes, LookAlikeLoginsShareTheirSkeleton) {
  const struct {
    QString A;
    QString B;
    bool Sosies;
  } cas[] = {
      {"LBERNARD", Avec("LBERN", 0x0410, "RD"), true},   // Cyrillic A
      {"MARTIN", Avec("MART", 0x0406, "N"), true},       // Ukrainian I
      {"POPOV", Avec("P", 0x041E, "POV"), true},         // Cyrillic O
      {"U1", "UI", true},
      {"JEAN0", "JEANO", true},
      {"LBERNARD", "LBERNARDS", false},
      {"LBERNARD", U("LBÉRNARD"), false},
      {"ELEVE0001", "ELEVE0010", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE((c.A + " | " + c.B).toStdString());
    EXPECT_EQ(SqueletteConfusion(c.A) == SqueletteConfusion(c.B), c.Sosies);
  }
}

TEST(IdentitesTextes, CharactersNoLoginHolds) {
  const struct {
    const char* Nom;
    char32_t Code;
    bool Interdit;
  } cas[] = {
      {"trait d'union conditionnel", 0x00AD, true},  {"remplissage hangul", 0x3164, true},
      {"remplissage hangul de demi-chasse", 0xFFA0, true}, {"sélecteur de variante", 0xFE0F, true},
      {"étiquette", 0xE0041, true},                  {"marque de lettre arabe", 0x061C, true},
      {"antiliant sans chasse", 0x200D, true},       {"liant sans chasse", 0x200C, true},
      {"marque gauche-droite", 0x200E, true},        {"espace cadratin", 0x2003, true},
      {"espace insécable", 0x00A0, true},            {"espace idéographique", 0x3000, true},
      {"tabulation", 0x0009, true},                  {"motif braille vide", 0x2800, true},
      {"non attribué", 0x0378, true},                {"espace ordinaire", 0x0020, false},
      {"lettre accentuée", 0x00C9, false},           {"cyrillique", 0x0410, false},
      {"tiret", 0x002D, false},                      {"arobase", 0x0040, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    const QString login = Avec("AB", c.Code, "CD");
    EXPECT_EQ(CaractereInterditLogin(login), c.Interdit ? c.Code : 0u);
  }
  // Half of a surrogate pair, and the code as the messages write it.
  EXPECT_EQ(CaractereInterditLogin(QString(QChar(0xD83D)) + QStringLiteral("A")), 0xD83Du);
  EXPECT_EQ(CodeCaractere(0xAD), QStringLiteral("U+00AD"));
  EXPECT_EQ(CodeCaractere(0xE0041), QStringLiteral("U+E0041"));
}

}  // namespace
