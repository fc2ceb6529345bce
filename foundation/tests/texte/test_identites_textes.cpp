// What a person sees in a text: two names of one person whatever their case, accents and blanks
// around them (the comparison of every index keeps its accents), logins that look alike by their
// confusables skeleton, the characters no login may hold, and the letters of one language.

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
      // Letters whose capital the collation does not see as theirs: equal once in capitals.
      {"Yıldız", "YILDIZ", true},         {"Işık", "isik", true},          {"İpek", "ipek", true},
      {"Yıldız", "Yildirim", false},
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
      // Small capitals, and their capitals where Unicode gives one, read as the capitals.
      {"ADMIN", Avec("", 0x1D00, "DMIN"), true},
      {"ADMIN", Avec("A", 0x1D05, "MIN"), true},
      {"ROOT", Avec("", 0x01A6, "OOT"), true},
      {"LILA", Avec("L", 0xA7AE, "LA"), true},
      {"POPOV", Avec("P", 0x1D0F, "POV"), true},
      // Two capital V are a W.
      {"WALTER", "VVALTER", true},
      {"VVV", "WV", true},
      {"VW", "WV", true},
      {"VVV", "VW", true},
      {"AVW", "AWV", true},
      {"WW", "VVVV", true},
      {"WALTER", "VALTER", false},
      {"AVAL", "AWAL", false},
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
      {"non attribué", 0x0378, true},                {"remplissage khitan", 0x16FE4, true},
      {"tête de note nulle", 0x1D159, true},         {"usage privé", 0xE000, true},
      {"usage privé supplémentaire", 0xF0001, true}, {"espace ordinaire", 0x0020, false},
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

TEST(IdentitesTextes, LettersOfOneLanguage) {
  using G = TypeDefautEcritureLogin;
  const struct {
    const char* Nom;
    QString Login;
    G::TypeGenre Genre;
    char32_t Caractere;
  } cas[] = {
      // Plain French logins, and what logins commonly hold.
      {"accents", U("ÉLODIE"), G::Aucun, 0},
      {"cédille et ligature", U("FRANÇOISE.ŒUVRE"), G::Aucun, 0},
      {"apostrophe", U("D'ARTAGNAN"), G::Aucun, 0},
      {"apostrophe typographique", U("D’ARTAGNAN"), G::Aucun, 0},
      {"trait d'union et chiffres", U("JEAN-PIERRE2"), G::Aucun, 0},
      {"adresse", U("J.DUPONT_2@ECOLE.FR"), G::Aucun, 0},
      {"accent combiné", Avec("JOSE", 0x0301, ""), G::Aucun, 0},
      {"une écriture", U("ΑΛΕΞΑΝΔΡΟΣ"), G::Aucun, 0},
      {"cyrillique seul", U("ИВАНОВ"), G::Aucun, 0},
      {"latin et japonais", U("TANAKA田中たなか"), G::Aucun, 0},
      {"latin et coréen", U("KIM김金"), G::Aucun, 0},
      {"thaï seul avec ses signes", U("สมชาย"), G::Aucun, 0},
      // Marks of another script than their letter, or on none.
      {"signe thaï sur du latin", Avec("MARTIN", 0x0E31, ""), G::MarqueEtrangere, 0x0E31},
      {"signe tibétain sur du latin", Avec("BERNARD", 0x0F84, ""), G::MarqueEtrangere, 0x0F84},
      {"signe sur un chiffre", Avec("ABC1", 0x0E31, ""), G::MarqueEtrangere, 0x0E31},
      {"signe sans lettre", Avec("", 0x0301, "ABC"), G::MarqueEtrangere, 0x0301},
      {"accent deux fois", Avec("JOSÉ", 0x0301, ""), G::MarqueRepetee, 0x0301},
      // Letters no identifier holds.
      {"petite capitale", Avec("", 0x1D00, "DMIN"), G::HorsUsage, 0x1D00},
      {"petite capitale L", Avec("PAU", 0x029F, ""), G::HorsUsage, 0x029F},
      {"lettre phonétique", Avec("ABC", 0x0283, ""), G::HorsUsage, 0x0283},
      {"chiffre mathématique", Avec("ADMIN", 0x1D7CF, ""), G::HorsUsage, 0x1D7CF},
      // Scripts no language writes together.
      {"latin et cyrillique", Avec("LBERN", 0x0410, "RD"), G::EcrituresMelangees, 0x0410},
      {"latin et grec", Avec("ALPH", 0x0391, ""), G::EcrituresMelangees, 0x0391},
      {"latin et thaï", U("ABCกขค"), G::EcrituresMelangees, 0x0E01},
      {"latin et chiffres arabes", U("ABC١٢٣"), G::EcrituresMelangees, 0x0661},
      {"cyrillique puis latin", Avec("", 0x0410, "BC"), G::EcrituresMelangees, U'B'},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    const TypeDefautEcritureLogin d = DefautEcritureLogin(c.Login);
    EXPECT_EQ(d.Genre, c.Genre);
    EXPECT_EQ(d.Caractere, c.Caractere);
  }
}

}  // namespace
