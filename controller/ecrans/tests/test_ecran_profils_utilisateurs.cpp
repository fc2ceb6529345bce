/*
 * Tests the user-profiles screen against a map of profiles held by the fixture. SetUp fills three
 * profiles, numbered 1 to 3 in insertion order. It wires the screen's source callbacks: the list
 * sorted by name, reading a profile, the assignment check and the search by name. It also wires
 * the treatments, each of which records a line in Appels and changes the map. Operator login,
 * messages, questions and editor entries go through fixture fields, so a test sets a field, calls
 * a screen handler and checks captions, visible boxes, Appels and the map.
 */
#include "aide_captures_ecrans.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "ecran_profils_utilisateurs.h"
#include "groupe_box.h"
#include "couleurs.h"
#include "liste_aides.h"
#include "skin_liste.h"
#include "liste_moteur.h"
#include "panel_titre.h"
#include "panneau_droits_profils.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// A user base reduced to its profiles, changed by the scripted treatments.
struct EcranProfilsUtilisateurs : ::testing::Test {
  void SetUp() override {
    // Ajouter pre-increments Dernier, so Administration is 1, Secrétariat 2 and Consultation 3;
    // later tests rely on these numbers.
    Ajouter("Administration", GA_Admin, DroitsParDefautAdmin);
    Ajouter("Secrétariat", GA_Modif, DroitsParDefautModif + TypeEnsembleDroits{54});
    Ajouter("Consultation", GA_Consult, DroitsParDefautConsult);
    // Profile 2 is the only assigned profile, so SansAffectation is false for it alone; this is
    // what gives it the two-line deletion question.
    Affectes.insert(2);
    Ecran = new TFicheProfilsUtilisateurs;
    Ecran->Source.ProfilsParNom = [this] {
      std::vector<uint32_t> r;
      for (const auto& [n, g] : Groupes) r.push_back(n);
      // The sort compares the names as QStrings, giving the order 1, 3, 2 (Administration,
      // Consultation, Secrétariat); Choisir and Ligne turn a number into a row through this same
      // order.
      std::sort(r.begin(), r.end(), [this](uint32_t a, uint32_t b) { return Groupes[a].Nom < Groupes[b].Nom; });
      return r;
    };
    Ecran->Source.Lire = [this](uint32_t n, TypeGroupeUtilisateurs& g) {
      if (!Groupes.count(n)) return false;
      g = Groupes[n];
      return true;
    };
    Ecran->Source.SansAffectation = [this](uint32_t n) { return !Affectes.contains(n); };
    // The match trims the entry and ignores case, so "consultation" finds profile 3; 0 means no
    // match, and no profile has that number.
    Ecran->Source.RechercherParNom = [this](const QString& ANom) -> uint32_t {
      for (const auto& [n, g] : Groupes)
        if (g.Nom.compare(ANom.trimmed(), Qt::CaseInsensitive) == 0) return n;
      return 0;
    };
    auto& t = Ecran->Traitements;
    t.Creer = [this](const QString& ANom) {
      Appels << "Creer " + ANom;
      // A created profile takes the next number, so the first creation in a test is profile 4, of
      // modification kind with its default rights.
      Ajouter(ANom.toUtf8().constData(), GA_Modif, DroitsParDefaut(GA_Modif));
      return TypeResultatTraitement{true, {}};
    };
    t.Renommer = [this](uint32_t n, const QString& ANom) {
      Appels << QStringLiteral("Renommer %1 %2").arg(n).arg(ANom);
      Groupes[n].Nom = ANom;
      return TypeResultatTraitement{true, {}};
    };
    t.ModifierAutorisations = [this](uint32_t n, TypeGenreAutorisation g) {
      Appels << QStringLiteral("Autorisations %1 %2").arg(n).arg(int(g));
      Groupes[n].Autorisations = g;
      return TypeResultatTraitement{true, {}};
    };
    t.ModifierDroits = [this](uint32_t n, const QByteArray& d) {
      Appels << QStringLiteral("Droits %1").arg(n);
      Groupes[n].Droits = d;
      return TypeResultatTraitement{true, {}};
    };
    t.ModifierDeconnexion = [this](uint32_t n, bool a, int32_t d) {
      Appels << QStringLiteral("Deconnexion %1 %2 %3").arg(n).arg(a).arg(d);
      Groupes[n].DeconnexionAuto = a;
      // The test reads 900 shown as "15" and turns an entry of 20 into 1200.
      Groupes[n].DelaiDeconnexion = uint32_t(d);
      return TypeResultatTraitement{true, {}};
    };
    t.Supprimer = [this](uint32_t n) {
      Appels << QStringLiteral("Supprimer %1").arg(n);
      Groupes.erase(n);
      return TypeResultatTraitement{true, {}};
    };
    // The login is read again at each call, so changing Login between actions changes the operator
    // without rebuilding the screen.
    Ecran->LoginOperateur = [this] { return Login; };
    Ecran->Message = [this](const QString& m, const QString&) { Messages << m; };
    Ecran->Confirmer = [this](const QString& m) {
      Questions << m;
      return Reponse;
    };
    // The initial text is recorded, so a test can check what the name editor opened with; the
    // reply is whatever Saisie holds at the time.
    Ecran->EditeurNom = [this](int, const QString& AInitial) -> std::optional<QString> {
      Initiaux << AInitial;
      return Saisie;
    };
    Ecran->EditeurDelai = [this](int32_t m) -> std::optional<int32_t> {
      Initiaux << QString::number(m);
      return Delai;
    };
    // Every callback is in place before Construire and show, and processEvents lets the first
    // display finish before a test starts.
    Ecran->Construire(nullptr);
    Ecran->resize(900, 440);
    Ecran->show();
    QApplication::processEvents();
  }
  void TearDown() override { delete Ecran; }
  // Every profile starts with a delay of 900 and its rights converted to array form.
  void Ajouter(const char* ANom, TypeGenreAutorisation AGenre, const TypeEnsembleDroits& ADroits) {
    TypeGroupeUtilisateurs g;
    g.Nom = QString::fromUtf8(ANom);
    g.Autorisations = AGenre;
    g.Droits = DroitsEnTableau(ADroits);
    g.DelaiDeconnexion = 900;
    Groupes[++Dernier] = g;
  }
  // Selects the profile by its number, as a click on its row does.
  void Choisir(uint32_t n) {
    const auto ordre = Ecran->Source.ProfilsParNom();
    // The data row is the position in name order plus one, so profile 2, third by name, is data
    // row 3. Data row 0 is no selection, as the first test uses.
    const int ligne = int(std::find(ordre.begin(), ordre.end(), n) - ordre.begin()) + 1;
    SelectionnerLigneDonnees(Ecran->ListeProfilsUtilisateurs, ligne);
  }
  int Ligne(uint32_t n) {
    const auto ordre = Ecran->Source.ProfilsParNom();
    // The grid row adds one more than Choisir does, so profile 2 is grid row 4; handlers taking a
    // grid row and CellRect use this number.
    return int(std::find(ordre.begin(), ordre.end(), n) - ordre.begin()) + 2;
  }

  std::map<uint32_t, TypeGroupeUtilisateurs> Groupes;
  // Dernier never goes down, so a deleted profile's number is not reused.
  uint32_t Dernier = 0;
  QSet<uint32_t> Affectes;
  TFicheProfilsUtilisateurs* Ecran = nullptr;
  QString Login = QStringLiteral("SPR");
  QStringList Appels, Messages, Questions, Initiaux;
  bool Reponse = true;
  std::optional<QString> Saisie;
  std::optional<int32_t> Delai;
};

TEST_F(EcranProfilsUtilisateurs, SelectionEtCategorieRetenue) {
  EXPECT_FALSE(Ecran->PanelDetailsAutorisations->isVisible());
  EXPECT_EQ(Ecran->PanelTitreAutorisations->Caption(), " Autorisations de profil de modification");
  Choisir(3);
  EXPECT_TRUE(Ecran->PanelDetailsAutorisations->isVisible());
  EXPECT_EQ(Ecran->PanelTitreAutorisations->Caption(), " Autorisations du profil \"Consultation\" - Type CONSULT");
  // The consultation profile's category list has NombreCategoriesConsult rows plus one.
  EXPECT_EQ(Ecran->ListeCategorie->RowCount(), 1 + NombreCategoriesConsult);
  // "Groupes de travail" on a consultation profile stays chosen on a modification profile.
  SelectionnerLigneDonnees(Ecran->ListeCategorie, 7);
  EXPECT_EQ(Ecran->CategorieCourante(), 9);
  EXPECT_TRUE(Ecran->Droits->Boite(TypeBoiteDroits::AccesOnglets)->isVisible());
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("profils_consult_spr"));
  Choisir(2);
  EXPECT_EQ(Ecran->ListeCategorie->RowCount(), 1 + NombreCategoriesModif);
  EXPECT_EQ(Ecran->CategorieCourante(), 9);
  // "Calendriers" has no place in the consultation list: "Généralités" is shown.
  SelectionnerLigneDonnees(Ecran->ListeCategorie, 9);
  EXPECT_TRUE(Ecran->Droits->Boite(TypeBoiteDroits::Calendriers)->isVisible());
  Choisir(3);
  EXPECT_EQ(Ecran->CategorieCourante(), 0);
  EXPECT_TRUE(Ecran->Droits->Boite(TypeBoiteDroits::GeneraliteModif)->isVisible());
  // The modification panel stays hidden while a consultation profile is shown.
  EXPECT_FALSE(Ecran->Droits->PanelModif->isVisible());
  // No selection: the rights part goes.
  SelectionnerLigneDonnees(Ecran->ListeProfilsUtilisateurs, 0);
  // The handler is called directly after the selection is cleared, and the test then checks that
  // the details panel is hidden.
  Ecran->ListeProfilsUtilisateursSurSelection();
  EXPECT_FALSE(Ecran->PanelDetailsAutorisations->isVisible());
}

TEST_F(EcranProfilsUtilisateurs, ListesHabilleesEtProfilAdministration) {
  // Both lists are skinned lists, the profiles with their rounded bottom-right corner.
  EXPECT_EQ(Ecran->ListeProfilsUtilisateurs->Arrondi().CoinsArrondis(), akBasDroit);
  EXPECT_EQ(Ecran->ListeProfilsUtilisateurs->LibelleCreationLong(), "Cliquez ici pour créer un profil");
  EXPECT_NE(dynamic_cast<TVmSkinListe*>(Ecran->ListeCategorie), nullptr);
  // The administration profile's row is drawn on the list's light skin colour, another's is not.
  TKrVStringList* l = Ecran->ListeProfilsUtilisateurs->ListeInterne();
  const QImage image = l->viewport()->grab().toImage();
  const QColor claire = VersQColor(Ecran->ListeProfilsUtilisateurs->GetCouleurLegereListe());
  const auto fond = [&](uint32_t AProfil) {
    // The pixel is taken 3 pixels inside the top-right corner of column 1 on the profile's grid
    // row, away from the text.
    const QRect r = l->CellRect(1, Ligne(AProfil));
    return image.pixelColor(r.right() - 3, r.top() + 3);
  };
  EXPECT_EQ(fond(1), claire);
  EXPECT_NE(fond(3), claire);
}

TEST_F(EcranProfilsUtilisateurs, RequetesSelonOperateur) {
  struct Cas {
    const char* Login;
    uint32_t Profil;
    bool Permis;
    const char* Message;
  };
  // Profile 1 is refused for every operator, profile 2 only for DUPONT, and profile 3 is allowed;
  // each refusal gives exactly one message, and its start is checked.
  for (const Cas& c : {Cas{"SPR", 1, false, "Il est impossible de modifier ou de supprimer le profil"},
                       Cas{"DUPONT", 1, false, "Il est impossible de modifier ou de supprimer le profil"},
                       Cas{"DUPONT", 2, false, "Impossible de modifier ou de supprimer un profil d'utilisation dans lequel"},
                       Cas{"SPR", 2, true, nullptr}, Cas{"DUPONT", 3, true, nullptr}}) {
    SCOPED_TRACE(std::string(c.Login) + " " + std::to_string(c.Profil));
    Login = QString::fromLatin1(c.Login);
    // The messages are cleared so that each case counts only its own message.
    Messages.clear();
    EXPECT_EQ(Ecran->ListeProfilsUtilisateursSurRequeteModification(Ligne(c.Profil)), c.Permis);
    if (c.Message) {
      ASSERT_EQ(Messages.size(), 1);
      EXPECT_TRUE(Messages[0].startsWith(QString::fromUtf8(c.Message)));
    } else {
      EXPECT_TRUE(Messages.isEmpty());
    }
  }
  // The operator is read at each action: its boxes follow.
  Login = QStringLiteral("DUPONT");
  Choisir(2);
  // For DUPONT on profile 2, the box named SBCreerMatiere1 is disabled; after Login becomes SPR,
  // Actualiser makes it enabled.
  EXPECT_FALSE(Ecran->Droits->findChild<TVmCustomCheckBox*>(QStringLiteral("SBCreerMatiere1"))->isEnabled());
  SelectionnerLigneDonnees(Ecran->ListeCategorie, 2);
  EnregistrerCaptureEcrans(Ecran, QStringLiteral("profils_modif_autre"));
  Login = QStringLiteral("SPR");
  Ecran->Actualiser();
  EXPECT_TRUE(Ecran->Droits->findChild<TVmCustomCheckBox*>(QStringLiteral("SBCreerMatiere1"))->isEnabled());
}

TEST_F(EcranProfilsUtilisateurs, TypeSuppressionCreationNom) {
  // The kind switches after confirmation only.
  Reponse = false;
  Ecran->EditerType(Ligne(2));
  EXPECT_EQ(Groupes[2].Autorisations, GA_Modif);
  Reponse = true;
  Ecran->EditerType(Ligne(2));
  EXPECT_EQ(Questions.last(), "Confirmez-vous cette modification ?");
  EXPECT_EQ(Groupes[2].Autorisations, GA_Consult);
  // Reponse is still true here, yet the administration profile keeps its kind.
  Ecran->EditerType(Ligne(1));
  EXPECT_EQ(Groupes[1].Autorisations, GA_Admin);

  // Creation and renaming; a name another profile has is refused.
  Saisie = QStringLiteral("consultation");
  // Row 1 with the creation flag set: "consultation" matches profile 3 whatever its case, so a
  // message is shown and nothing is created.
  Ecran->EditerNom(1, true);
  EXPECT_EQ(Messages.last(), "Groupe déjà existant");
  Saisie = QStringLiteral("Stagiaires");
  Ecran->EditerNom(1, true);
  EXPECT_EQ(Appels.last(), "Creer Stagiaires");
  EXPECT_EQ(Groupes[4].Autorisations, GA_Modif);
  Saisie = QStringLiteral("Consultation");
  // Renaming profile 3 to its own name is not refused as a duplicate; Renommer is still called.
  Ecran->EditerNom(Ligne(3), false);
  EXPECT_EQ(Initiaux.last(), "Consultation");
  EXPECT_EQ(Appels.last(), "Renommer 3 Consultation");

  // Deletion: one line for a free profile, two for an assigned one; No changes nothing.
  Choisir(3);
  // With a No answer, the question is still asked and profile 3 stays in the map.
  Reponse = false;
  Ecran->ListeProfilsUtilisateursSurSuppression();
  EXPECT_EQ(Questions.last(), "Voulez-vous vraiment supprimer le profil d'utilisation 'Consultation'?");
  EXPECT_TRUE(Groupes.count(3));
  Choisir(2);
  Reponse = true;
  Ecran->ListeProfilsUtilisateursSurSuppression();
  EXPECT_EQ(Questions.last(), "Des utilisateurs sont affectés dans le profil d'utilisation 'Secrétariat'.\n"
                              "Confirmez-vous cette suppression ?");
  EXPECT_FALSE(Groupes.count(2));
  // Once the selected profile is deleted, the current profile number falls back to 0.
  EXPECT_EQ(Ecran->NumeroProfilCourant(), 0u);
}

TEST_F(EcranProfilsUtilisateurs, DeconnexionAutomatique) {
  Choisir(2);
  EXPECT_EQ(Ecran->EditDelaiDeconnexion->text(), "15");
  // The delay field is disabled while automatic logout is off.
  EXPECT_FALSE(Ecran->EditDelaiDeconnexion->isEnabled());
  // The click turns automatic logout on and records a call with the unchanged delay of 900.
  QTest::mouseClick(Ecran->CBDeconnexionAutomatique, Qt::LeftButton, {}, QPoint(6, 8));
  EXPECT_EQ(Appels.last(), "Deconnexion 2 1 900");
  EXPECT_TRUE(Ecran->EditDelaiDeconnexion->isEnabled());
  // An entry of 0 makes no new call; the last call is still the one with 900.
  Delai = 0;
  Ecran->EditDelaiDeconnexionEdit();
  EXPECT_EQ(Appels.last(), "Deconnexion 2 1 900");
  Delai = 20;
  Ecran->EditDelaiDeconnexionEdit();
  EXPECT_EQ(Appels.last(), "Deconnexion 2 1 1200");
  EXPECT_EQ(Ecran->EditDelaiDeconnexion->text(), "20");
}

}  // namespace
