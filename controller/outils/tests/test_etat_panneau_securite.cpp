/*
 * Tests the security panel state. A snapshot of blacklist articles becomes one row per address and
 * one row per machine under it, and those rows are re-sorted whenever a column name is chosen.
 * Each of the four known columns keeps its own order, and ties fall back to a fixed order. Any
 * other name resets to time order and reports the reset through the flag pointer. A snapshot can
 * also be taken from empty protections or from null pointers, and the fixed reminder and banner
 * texts depend on the level.
 */
#include "etat_panneau_securite.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"

#include <gtest/gtest.h>

namespace {

// Builds an article for address 10.0.0.ADernier; an empty machine string stands for the address as
// a whole, as the fixture below uses it.
TypeBlackListageCSIP ArticlePanneau(uint32_t ADernier, const char* AMachine, double AHeure, bool ASuspendu,
                                    uint32_t ASuspensions) {
  TypeBlackListageCSIP a;
  a.IP_1 = 10;
  a.IP_2 = 0;
  a.IP_3 = 0;
  a.IP_4 = ADernier;
  a.IdentifiantMachine = QString::fromUtf8(AMachine);
  a.DateDeDernierEvenement = AHeure;
  a.EnBlacklist = ASuspendu;
  a.NombreEntreeEnBlackList = ASuspensions;
  return a;
}

// Flattens the rows in display order, with "B:" in front of bold cells and "I:" in front of italic
// ones, so that order and style are compared as one list; a cell that is both shows "B:".
QStringList TextesPanneau(const TEtatPanneauSecurite& e) {
  QStringList r;
  for (const auto& a : e.Adresses()) {
    const TypeCelluleAdressePanneau c = e.CelluleAdresse(a);
    r << (c.Gras ? QStringLiteral("B:") : c.Italique ? QStringLiteral("I:") : QString()) + c.Texte;
  }
  return r;
}

struct TPanneauTest : ::testing::Test {
  TEtatPanneauSecurite Etat;
  void SetUp() override {
    // 10.0.0.1 as a whole and with two machines (one hostile name), 10.0.0.2 with one machine
    // only, 10.0.0.3 as a whole; equal times and counts to test the ties.
    Etat.Instantane({ArticlePanneau(3, "", 46000.2, false, 0), ArticlePanneau(1, "zeta", 46000.1, true, 2),
                     ArticlePanneau(1, "", 46000.1, false, 2), ArticlePanneau(2, "poste", 46000.3, true, 5),
                     ArticlePanneau(1, "a;b?c", 46000.4, false, 0)},
                    {});
  }
};

TEST_F(TPanneauTest, OrdresEtEgalites) {
  struct Cas {
    const char* Colonne;
    QStringList Attendu;
  } cas[] = {
      {"ColPosteconnecteHeure",
       {"10.0.0.1", "10.0.0.1 - zeta", "10.0.0.3", "10.0.0.2 - poste", "10.0.0.1 - a;b?c"}},
      {"ColPosteconnecteIP", {"B:10.0.0.1", "I:   a;b?c (10.0.0.1)", "I:   zeta (10.0.0.1)", "10.0.0.2 - poste", "B:10.0.0.3"}},
      {"ColPosteconnecteEtat",
       {"10.0.0.1 - zeta", "10.0.0.2 - poste", "10.0.0.1", "10.0.0.1 - a;b?c", "10.0.0.3"}},
      {"ColPosteconnecteNbSusp",
       {"10.0.0.2 - poste", "10.0.0.1", "10.0.0.1 - zeta", "10.0.0.1 - a;b?c", "10.0.0.3"}},
  };
  for (const Cas& c : cas) {
    // Starts true so that the test catches a call that leaves the flag unwritten; the call after
    // the loop starts it false for the same reason.
    bool retabli = true;
    Etat.SetOrdreParColonne(QString::fromLatin1(c.Colonne), &retabli);
    EXPECT_FALSE(retabli);
    EXPECT_EQ(TextesPanneau(Etat), c.Attendu) << c.Colonne;
  }
  bool retabli = false;
  Etat.SetOrdreParColonne(QStringLiteral("Autre"), &retabli);
  EXPECT_TRUE(retabli);
  EXPECT_EQ(Etat.Ordre(), TypeOrdrePanneauSecurite::Heure);
}

TEST(PanneauSecurite, InstantaneDepuisLesProtections) {
  TClassBlackListageClientServeur liste;
  TClassLimitationDemandeDePresence limiteur;
  TEtatPanneauSecurite e;
  e.Instantane(&liste, &limiteur);
  EXPECT_EQ(e.NombreAdresses(), 0);
  EXPECT_TRUE(e.Saturations().empty());
  // Null protections are accepted and give an empty snapshot, just as empty ones do.
  e.Instantane(nullptr, nullptr);
  EXPECT_EQ(e.NombreAdresses(), 0);
}

TEST(PanneauSecurite, RappelsDeNiveau) {
  EXPECT_EQ(TEtatPanneauSecurite::RappelNiveau(2),
            QStringLiteral("Rappel du niveau de sécurité : Faible (seuil de 200 connexions/seconde)"));
  // Level 1 gives a 60-minute window and level 4 gives a 10-minute one.
  EXPECT_EQ(TEtatPanneauSecurite::TitreBandeau(1), QStringLiteral("Dernières connexions (60 dernières minutes)"));
  EXPECT_EQ(TEtatPanneauSecurite::TitreBandeau(4), QStringLiteral("Dernières connexions (10 dernières minutes)"));
}

}  // namespace
