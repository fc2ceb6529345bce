/*
 * Drives the screen that assigns users to profiles within a planning. Its source and treatments
 * are lambdas over an in-memory map, so each mouse action is judged by the calls it records in
 * Appels and by the map it leaves behind. The fixture builds and shows the screen. Tests then pick
 * a planning in the left list and click, drag or delete in the right list, reading back Appels,
 * Messages and Questions. Captures are saved for people to look at.
 */
#include "aide_captures_ecrans.h"
#include "ecran_affectations.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "panel_titre.h"
#include "skin_liste.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Two plannings, three profiles (1 administration), users 10 to 13; assignments (user, planning) -> profile.
struct EcranAffectations : ::testing::Test {
  // Users 10 and 11 are in profile 2 and user 12 in profile 3 of planning 100. User 13 is alone,
  // in profile 1 of planning 101.
  void SetUp() override {
    Affectations[{10, 100}] = 2;
    Affectations[{11, 100}] = 2;
    Affectations[{12, 100}] = 3;
    Affectations[{13, 101}] = 1;
    Ecran = new TFicheListesAffectationUtilisateurs;
    auto& s = Ecran->Source;
    // Operator 1 administers both plannings, operator 13 only 101, and any other operator none.
    s.PlanningsAdministres = [this](uint32_t o) {
      return o == 1 ? std::vector<uint32_t>{100, 101} : o == 13 ? std::vector<uint32_t>{101} : std::vector<uint32_t>{};
    };
    s.NomPlanning = [](uint32_t p) { return p == 100 ? QStringLiteral("Collège") : QStringLiteral("Lycée"); };
    // Rows go profile by profile in the order 1, 2, 3, each profile row followed by its users in
    // map order. Planning 100 thus gives six rows: profile 1, profile 2, users 10 and 11, profile
    // 3, user 12.
    s.Lignes = [this](uint32_t p) {
      std::vector<TypeLigneEcranAffectations> r;
      for (uint32_t g : {1u, 2u, 3u}) {
        r.push_back({TypeLigneAffectation::Profil, g, g, Profils.at(g), {}});
        for (const auto& [cle, groupe] : Affectations)
          if (cle.second == p && groupe == g)
            r.push_back({TypeLigneAffectation::Utilisateur, cle.first, g, QStringLiteral("U%1").arg(cle.first),
                         QStringLiteral("Utilisateur %1").arg(cle.first)});
      }
      return r;
    };
    s.GroupeAdmin = [](uint32_t g) { return g == 1; };
    s.AdminPotentiel = [](uint32_t u) { return u == 11; };
    // An assignment id is user * 1000 + planning, so user 12 in planning 100 gives 12100.
    // Supprimer splits the id back with / and %, and 0 means the user is not assigned.
    s.Affectation = [this](uint32_t u, uint32_t p) -> uint32_t { return Affectations.count({u, p}) ? u * 1000 + p : 0; };
    auto& t = Ecran->Traitements;
    // Affecter records the call, moves the user in the map and always reports success.
    t.Affecter = [this](uint32_t u, uint32_t g, uint32_t p) {
      Appels << QStringLiteral("Affecter %1 %2 %3").arg(u).arg(g).arg(p);
      Affectations[{u, p}] = g;
      return TypeResultatTraitement{true, {}};
    };
    t.Supprimer = [this](uint32_t a) {
      Appels << QStringLiteral("Supprimer %1").arg(a);
      Affectations.erase({a / 1000, a % 1000});
      return TypeResultatTraitement{true, {}};
    };
    t.Choisir = [this](QWidget*, uint32_t g, uint32_t p) {
      Appels << QStringLiteral("Choisir %1 %2").arg(g).arg(p);
      return true;
    };
    // The operator is read through a lambda so that a test can change it between refreshes.
    Ecran->Operateur = [this] { return Operateur; };
    Ecran->Message = [this](const QString& m, const QString& titre) { Messages << titre + " | " + m; };
    Ecran->Confirmer = [this](const QString& m) {
      Questions << m;
      return Reponse;
    };
    Ecran->Construire(nullptr);
    Ecran->resize(640, 320);
    Ecran->show();
    // Lets the shown screen lay itself out before the tests click or measure.
    QApplication::processEvents();
  }
  void TearDown() override { delete Ecran; }
  // The centre of data row r of the right list, in its viewport.
  QPoint Centre(int ALigne) { return QPoint(60, ALigne * 20 + 10); }
  // A press on one row and a release on another, at y = row * 20 + 10 in the viewport. Giving the
  // same row twice makes a plain click.
  void Glisser(int ADe, int AA) {
    QWidget* v = Ecran->ListeProfilsUtilEtUtil->ListeInterne()->viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, Centre(ADe));
    QTest::mouseRelease(v, Qt::LeftButton, {}, Centre(AA));
    QApplication::processEvents();
  }
  // Returns the 1-based position of the row in Lignes(), or 0 when there is none. For example,
  // user 10 in planning 100 is row 3.
  int LigneDe(TypeLigneAffectation AGenre, uint32_t ANumero) {
    const auto& l = Ecran->Lignes();
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].Genre == AGenre && l[i].Numero == ANumero) return int(i) + 1;
    return 0;
  }

  std::map<std::pair<uint32_t, uint32_t>, uint32_t> Affectations;
  const std::map<uint32_t, QString> Profils{{1, QStringLiteral("Administration")}, {2, QStringLiteral("Secrétariat")},
                                            {3, QStringLiteral("Consultation")}};
  TFicheListesAffectationUtilisateurs* Ecran = nullptr;
  uint32_t Operateur = 1;
  QStringList Appels, Messages, Questions;
  bool Reponse = true;
};

TEST_F(EcranAffectations, ListesHabillees) {
  // The plannings list: the skinned frame with its rounded bottom-right corner; the right list: a
  // vertical bar and no bottom bar, so a square corner.
  EXPECT_EQ(Ecran->ListeProfilsServeur->Arrondi().CoinsArrondis(), akBasDroit);
  EXPECT_EQ(Ecran->ListeProfilsServeur->Arrondi().RayonCourbure(), 8);
  EXPECT_EQ(Ecran->ListeProfilsUtilEtUtil->Arrondi().CoinsArrondis(), TCoinsArrondis(0));
  EXPECT_TRUE(Ecran->ListeProfilsUtilEtUtil->BarreDroite()->isVisibleTo(Ecran->ListeProfilsUtilEtUtil));
  EXPECT_FALSE(Ecran->ListeProfilsUtilEtUtil->BarreBas()->isVisibleTo(Ecran->ListeProfilsUtilEtUtil));
  // The right list offers deletion and no other option.
  EXPECT_EQ(Ecran->ListeProfilsUtilEtUtil->KrVOptions(), TKrVOptions(AvecSuppression));
}

TEST_F(EcranAffectations, PlanningsDeLOperateurEtLignes) {
  EXPECT_EQ(Ecran->TitreListeProfils->Caption(), " Sélectionnez un planning");
  SelectionnerLigneDonnees(Ecran->ListeProfilsServeur, 1);
  // Data row 1 is planning 100, the first of operator 1's plannings.
  EXPECT_EQ(Ecran->PlanningSelectionne(), 100u);
  EXPECT_EQ(Ecran->TitreListeProfils->Caption(), " Planning Collège");
  // Every profile has its row, users follow their profile.
  ASSERT_EQ(Ecran->Lignes().size(), 6u);
  EXPECT_EQ(LigneDe(TypeLigneAffectation::Profil, 1), 1);
  // User 10 comes after profile 1, which has no users in planning 100, and after profile 2's own
  // row.
  EXPECT_EQ(LigneDe(TypeLigneAffectation::Utilisateur, 10), 3);
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("affectations_spr"));
  // The operator is read at each refresh: another one sees only his plannings.
  Operateur = 13;
  // RowCount is one more than the number of plannings: 2 rows for operator 13's single planning
  // and 1 row for operator 99's none. After the refresh, no planning is selected.
  Ecran->Actualiser();
  EXPECT_EQ(Ecran->ListeProfilsServeur->RowCount(), 2);
  EXPECT_EQ(Ecran->PlanningSelectionne(), 0u);
  SelectionnerLigneDonnees(Ecran->ListeProfilsServeur, 1);
  EXPECT_EQ(Ecran->PlanningSelectionne(), 101u);
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("affectations_autre"));
  Operateur = 99;
  Ecran->Actualiser();
  EXPECT_EQ(Ecran->ListeProfilsServeur->RowCount(), 1);
  EXPECT_EQ(Ecran->TitreListeProfils->Caption(), " Sélectionnez un planning");
}

TEST_F(EcranAffectations, CliquerEtGlisser) {
  SelectionnerLigneDonnees(Ecran->ListeProfilsServeur, 1);
  // A click on a profile row opens the pick list for that profile.
  Glisser(LigneDe(TypeLigneAffectation::Profil, 3), LigneDe(TypeLigneAffectation::Profil, 3));
  // A click on profile 3 asks for the pick list of profile 3 in planning 100.
  EXPECT_EQ(Appels, QStringList{"Choisir 3 100"});
  // A user dragged onto another profile moves there.
  Glisser(LigneDe(TypeLigneAffectation::Utilisateur, 10), LigneDe(TypeLigneAffectation::Utilisateur, 12));
  // Dropping user 10 on user 12's row assigns user 10 to user 12's profile, profile 3.
  EXPECT_EQ(Appels.last(), "Affecter 10 3 100");
  EXPECT_EQ(Affectations[std::make_pair(10u, 100u)], 3u);
  // Onto the administration profile only a potential administrator.
  Glisser(LigneDe(TypeLigneAffectation::Utilisateur, 10), LigneDe(TypeLigneAffectation::Profil, 1));
  // User 10 is not a potential administrator, so the drop only shows a message and makes no call.
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].startsWith("Affectation impossible ! | Un utilisateur doit être désigné"));
  Glisser(LigneDe(TypeLigneAffectation::Utilisateur, 11), LigneDe(TypeLigneAffectation::Profil, 1));
  EXPECT_EQ(Appels.last(), "Affecter 11 1 100");
  // From a profile row, or onto nothing: nothing but a refresh.
  const int appels = int(Appels.size());
  Glisser(LigneDe(TypeLigneAffectation::Profil, 2), LigneDe(TypeLigneAffectation::Profil, 3));
  // Row 12 is past the six rows, so the release lands on no row.
  Glisser(LigneDe(TypeLigneAffectation::Utilisateur, 12), 12);
  EXPECT_EQ(int(Appels.size()), appels);
}

TEST_F(EcranAffectations, SuppressionConfirmee) {
  SelectionnerLigneDonnees(Ecran->ListeProfilsServeur, 1);
  // A deletion request is refused on a profile row and accepted on a user row.
  EXPECT_FALSE(Ecran->ListeProfilsUtilEtUtilSurRequeteSuppression(LigneDe(TypeLigneAffectation::Profil, 2)));
  EXPECT_TRUE(Ecran->ListeProfilsUtilEtUtilSurRequeteSuppression(LigneDe(TypeLigneAffectation::Utilisateur, 12)));
  SelectionnerLigneDonnees(Ecran->ListeProfilsUtilEtUtil, LigneDe(TypeLigneAffectation::Utilisateur, 12));
  // When the confirmation is declined, the question is still asked but no call follows.
  Reponse = false;
  Ecran->ListeProfilsUtilEtUtilSurSuppression();
  EXPECT_EQ(Questions.last(), "Voulez-vous vraiment retirer l'utilisateur 'Utilisateur 12' de ce planning ?");
  EXPECT_TRUE(Appels.isEmpty());
  SelectionnerLigneDonnees(Ecran->ListeProfilsUtilEtUtil, LigneDe(TypeLigneAffectation::Utilisateur, 12));
  Reponse = true;
  Ecran->ListeProfilsUtilEtUtilSurSuppression();
  // The id 12100 comes from the encoding in Affectation, and after the deletion user 12's row is
  // gone.
  EXPECT_EQ(Appels, QStringList{"Supprimer 12100"});
  EXPECT_EQ(LigneDe(TypeLigneAffectation::Utilisateur, 12), 0);
}

}  // namespace
