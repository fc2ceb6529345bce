/*
 * Tests command-line parsing over a process parameter list that the fixture replaces and restores.
 * Each case sets a fixed program path followed by its parameters. A switch starts with - or /, and
 * its name must match exactly. The -- marker ends the counted parameters, and what follows it is
 * returned by ParamsDbg.
 */
#include "ligne_commande.h"

#include "parametres_processus.h"

#include <gtest/gtest.h>

namespace {
class LigneCommande : public ::testing::Test {
 protected:
  // Only parameter 0 is saved, so TearDown restores a list holding just the original program path.
  void SetUp() override { FAnciens = {plateforme::Parametre(0)}; }
  void TearDown() override { plateforme::DefinirParametres(FAnciens); }
  static void Definir(const QStringList& AParametres) {
    plateforme::DefinirParametres(QStringList{QStringLiteral("/opt/orbalis/orbalis-controleur")} + AParametres);
  }
  QStringList FAnciens;
};
}  // namespace

TEST_F(LigneCommande, CommutateursEtValeurs) {
  struct Cas {
    QStringList parametres;
    QString commutateur;
    bool present;
    QString valeur;
  };
  // A switch with nothing after it still counts as present with an empty value; a name that is
  // only the start of a switch does not match.
  const Cas cas[] = {
      {{"-Identifiant", "CTRL"}, "Identifiant", true, "CTRL"},
      {{"-identifiant", "CTRL"}, "Identifiant", false, ""},  // exact case
      {{"/Titre", "Ctrl Ob"}, "Titre", true, "Ctrl Ob"},
      {{"-Groupe", "A", "-Groupe", "B"}, "Groupe", true, "A"},  // first occurrence
      {{"x", "-install"}, "install", true, ""},                 // last counted parameter
      {{"--Titre", "T"}, "Titre", false, ""},
      {{"-Titre"}, "Tit", false, ""},
      {{"a", "b", "--", "-Titre", "T"}, "Titre", false, ""},  // after the marker
  };
  for (const Cas& c : cas) {
    Definir(c.parametres);
    // Prefilled so that the check can show a missing switch leaves the output unchanged.
    QString valeur = QStringLiteral("inchangée");
    EXPECT_EQ(TCmdLine::ValeurParam(c.commutateur, valeur), c.present) << c.parametres.join(u' ').toStdString();
    EXPECT_EQ(valeur, c.present ? c.valeur : QStringLiteral("inchangée"));
  }
}

TEST_F(LigneCommande, MarqueurDeParametresDeMiseAuPoint) {
  Definir({"a", "b", "--", "c", "d"});
  // Only a and b are counted; ParamStr past that count returns empty text even though the marker
  // sits there in the raw list.
  EXPECT_EQ(TCmdLine::ParamCount(), 2);
  EXPECT_EQ(TCmdLine::ParamStr(2), QStringLiteral("b"));
  EXPECT_TRUE(TCmdLine::ParamStr(3).isEmpty());
  EXPECT_EQ(TCmdLine::ParamsDbg(), (QStringList{"c", "d"}));

  Definir({"a"});
  EXPECT_EQ(TCmdLine::ParamCount(), 1) << "the cache follows a new command line";
  EXPECT_TRUE(TCmdLine::ParamsDbg().isEmpty());
  Definir({"--", "x"});
  EXPECT_EQ(TCmdLine::ParamCount(), 0);
  EXPECT_EQ(TCmdLine::ParamsDbg(), (QStringList{"x"}));
}

TEST_F(LigneCommande, CommutateurSvcSansEgardALaCasse) {
  Definir({"-SVC"});
  // By default the match ignores case; passing false makes svc miss -SVC.
  EXPECT_TRUE(plateforme::ChercherCommutateur(QStringLiteral("svc")));
  EXPECT_FALSE(plateforme::ChercherCommutateur(QStringLiteral("svc"), false));
}
