// The controller's application information, its country code, logo names and about-box version line.

#include "noyau_information.h"

#include <gtest/gtest.h>

namespace {

// One case for TexteVersion: the version numbers, how many of them to show, the flags, and the
// expected text.
struct CasTexteVersion {
  std::vector<uint8_t> Numeros;
  int Nombre;
  uint8_t Drapeaux;
  const char* Attendu;
};

class TexteVersionOb : public ::testing::TestWithParam<CasTexteVersion> {};

TEST_P(TexteVersionOb, SelonLeNombreEtLesDrapeaux) {
  const CasTexteVersion& c = GetParam();
  // Each case uses an information object for code CONTROLEUR and kind 5, whose full name is the
  // one that flag 2 places before the product name.
  TRef<TInformationApplicationOb> info(Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5));
  const TypeVersion version(std::span<const uint8_t>(c.Numeros), QStringLiteral("ORBALIS"));
  EXPECT_EQ(info->TexteVersion(version, c.Nombre, c.Drapeaux), QString::fromUtf8(c.Attendu));
}

// As traced by the cases, a four-number version shows its first number as a year (10 as 2012, 4 as
// 2006). A count of 2 adds " - 0", and a count of 4 adds the last three numbers joined by dots. A
// count of 0 gives the bare product name, or an empty text when flag 1 is set. Flag 1 drops the
// product name but keeps the leading space. A three-number version such as 3.1.0 is shown dotted,
// whatever its count.
INSTANTIATE_TEST_SUITE_P(
    Cas, TexteVersionOb,
    ::testing::Values(CasTexteVersion{{10, 0, 5, 3}, 1, 0, "ORBALIS 2012"},
                      CasTexteVersion{{3, 1, 0}, 2, 0, "ORBALIS 3.1"}, CasTexteVersion{{3, 1, 0}, 1, 0, "ORBALIS 3.1"},
                      CasTexteVersion{{10, 0, 5, 3}, 0, 1, ""}, CasTexteVersion{{10, 0, 5, 3}, 0, 0, "ORBALIS"},
                      CasTexteVersion{{10, 0, 5, 3}, 4, 2, "Contrôleur ORBALIS 2012 - 0.5.3"},
                      CasTexteVersion{{10, 0, 5, 3}, 4, 0, "ORBALIS 2012 - 0.5.3"},
                      CasTexteVersion{{10, 0, 5, 3}, 2, 0, "ORBALIS 2012 - 0"},
                      CasTexteVersion{{10, 0, 0, 0}, 1, 1, " 2012"}, CasTexteVersion{{4, 0, 0, 0}, 1, 1, " 2006"},
                      // More numbers asked than the version has: those it has.
                      CasTexteVersion{{10, 2}, 4, 0, "ORBALIS 2012 - 2"},
                      CasTexteVersion{{2, 7, 1}, 5, 0, "ORBALIS 2.7.1"}));

TEST(InformationApplicationOb, NomsDuControleurEtNomsParGenre) {
  TRef<TInformationApplicationOb> info(Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5));
  EXPECT_EQ(info->GetNomComplet(), QStringLiteral("Contrôleur ORBALIS"));
  EXPECT_EQ(info->GetNomApplication(), QStringLiteral("Contrôleur ORBALIS"));
  EXPECT_EQ(info->GetNomProduit(), QStringLiteral("ORBALIS"));
  EXPECT_EQ(info->GetNomAvecAnnee(), QStringLiteral("ORBALIS 2012"));
  EXPECT_EQ(info->GetAnnee(), QStringLiteral("2012"));
  EXPECT_EQ(info->GetCodeApplication(), QStringLiteral("CONTROLEUR"));
  EXPECT_EQ(info->GetGenreApplication(), 5);
  EXPECT_EQ(info->GetGenreProduit(), 4);
  EXPECT_EQ(info->GetVersion(), TypeVersion({10, 0, 5, 3}));
  EXPECT_EQ(info->TexteVersionPropre(4, TInformationApplicationOb::AvecNomComplet),
            QStringLiteral("Contrôleur ORBALIS 2012 - 0.5.3"));
  // Full names are indexed by kind 0 to 7, and kinds 3 and 7 have none.
  const QStringList noms = {"ORBALIS Monoposte", "Client ORBALIS", "Serveur ORBALIS", "", "ORBALIS.net",
                            "Contrôleur ORBALIS", "Service web ORBALIS", ""};
  for (uint8_t genre = 0; genre < noms.size(); ++genre)
    EXPECT_EQ(TInformationApplicationOb::NomCompletGenre(genre), noms[genre]) << int(genre);
  // Another kind's name in place of the full name; the product name stays.
  EXPECT_EQ(info->TexteVersionGenre(VersionProduitOb(), 1, 1, TInformationApplicationOb::AvecNomComplet),
            QStringLiteral("Client ORBALIS 2012"));
  // Without the AvecNomComplet flag, the kind's name is left out and only the product name and
  // year remain.
  EXPECT_EQ(info->TexteVersionGenre(VersionProduitOb(), 1, 1, 0), QStringLiteral("ORBALIS 2012"));
  // Compte adds its two values when the first is positive. With -2 the result is just the second
  // value, so a negative first value adds nothing.
  EXPECT_EQ(TInformationApplicationOb::Compte(2, 3), 5);
  EXPECT_EQ(TInformationApplicationOb::Compte(-2, 1), 1);
}

// Codes are indexed by country number, and index 8 has no code. Since the distribution country is
// ITALIE, the installation code and the information object's code are both "it".
TEST(PaysDistribution, CodesEtPaysDuControleur) {
  const QStringList codes = {"fr", "it", "be", "ch", "ne", "al", "en", "ar", ""};
  for (uint8_t pays = 0; pays < codes.size(); ++pays) EXPECT_EQ(CodePays(pays), codes[pays]) << int(pays);
  EXPECT_EQ(GetPaysDistribution(), ITALIE);
  EXPECT_EQ(CodePaysInstallation(), QStringLiteral("it"));
  TRef<TInformationApplicationOb> info(Creer<TInformationApplicationOb>(QStringLiteral("CONTROLEUR"), 5));
  EXPECT_EQ(info->GetCodePays(), QStringLiteral("it"));
}

// Only kinds 0 and 1 get a welcome logo sized by screen height. From the cases, 768 and 1024 each
// have their own size, 1025 takes the 1200x1920 one, and 1201 takes the plain name. Kinds 3 and 7
// get no logo, just as they have no full name.
TEST(Logos, NomsParGenreEtHauteurDEcran) {
  struct Cas {
    uint8_t Genre;
    int Hauteur;
    const char* Accueil;
    const char* APropos;
  };
  const Cas cas[] = {
      {0, 768, "AccueilObMonoposte_768x1229", "APropos_ObMonoposte"},
      {0, 1024, "AccueilObMonoposte_1024x1639", "APropos_ObMonoposte"},
      {1, 1025, "AccueilObClient_1200x1920", "APropos_ObClient"},
      {1, 1201, "AccueilObClient", "APropos_ObClient"},
      {2, 600, "AccueilObServeur", "APropos_ObServeur"},
      {4, 600, "AccueilObNet", "APropos_ObNet"},
      {5, 600, "AccueilObControleur", "APropos_ObControleur"},
      {5, 2000, "AccueilObControleur", "APropos_ObControleur"},
      {133, 600, "AccueilObControleur", "APropos_ObControleur"},  // only the low 7 bits count
      {6, 600, "AccueilObServiceWeb", "APropos_ObServiceWeb"},
      {3, 600, "", ""},
      {7, 600, "", ""},
  };
  // Every row checks both logo functions, and a failure reports the kind and the height.
  for (const Cas& c : cas) {
    EXPECT_EQ(NomLogoAccueil(c.Genre, c.Hauteur), QString::fromLatin1(c.Accueil)) << int(c.Genre) << " " << c.Hauteur;
    EXPECT_EQ(NomLogoAPropos(c.Genre), QString::fromLatin1(c.APropos)) << int(c.Genre);
  }
}

// Italy, France and England each get a national adjective after "Version réseau", while
// Switzerland gets the line without one.
TEST(APropos, LigneDeVersionSelonLePays) {
  EXPECT_EQ(TexteVersionAPropos(ITALIE), QStringLiteral("Version réseau italienne"));
  EXPECT_EQ(TexteVersionAPropos(FRANCE), QStringLiteral("Version réseau française"));
  EXPECT_EQ(TexteVersionAPropos(ANGLETERRE), QStringLiteral("Version réseau anglaise"));
  EXPECT_EQ(TexteVersionAPropos(SUISSE), QStringLiteral("Version réseau"));
}

}  // namespace
