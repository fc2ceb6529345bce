// The pick lists of users and administrators over the controller's own user base: who is offered
// (never the super user nor the guest; nobody assigned with another group), the validations done
// through the screens' treatments (a failure reported once, journalled, the window kept), the
// window driven by the mouse in its local loop, the message when nobody is left, and where the
// window opens beside its anchor.

#include "application_velmora.h"
#include "autorisation_utilisateur_actif.h"
#include "choix_utilisateurs.h"
#include "liste_moteur.h"
#include "module_utilisateurs.h"
#include "pile_gestion_message_simple.h"
#include "tables_utilisateurs.h"
#include "userbase/tests/aide_gestionnaire_utilisateurs.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>

namespace {

class MessagesChoixUtilisateurs : public TObjetInterfacable, public IGestionMessageSimple {
  ORB_INTERFACES(TObjetInterfacable, IGestionMessageSimple)
 public:
  MessagesChoixUtilisateurs() : TObjetInterfacable(true) {}
  int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t, uint8_t, QObject*, bool,
                          bool) override {
    Messages << ATitre + QStringLiteral(" | ") + AMessage;
    return 1;
  }
  void AfficherMessageAvecDelai(const QString& AMessage, const QString&, int32_t, uint8_t, uint8_t, bool) override {
    Messages << AMessage;
  }
  bool GetValeur() override { return false; }
  QStringList Messages;

 protected:
  ~MessagesChoixUtilisateurs() override = default;
};

class ChoixUtilisateurs : public EnvironnementBaseControleur {
 public:
  void SetUp() override {
    static std::once_flag module;
    std::call_once(module, [] { EnregistrerModuleUtilisateurs(); });
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    FMessages = TRef<MessagesChoixUtilisateurs>(Creer<MessagesChoixUtilisateurs>());
    FPile = TRef<TPileGestionMessageSimple>(Creer<TPileGestionMessageSimple>(
        TRef<IGestionMessageSimple>(static_cast<IGestionMessageSimple*>(FMessages.get()))));
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, TRef<IInterface>(static_cast<IPileGestionMessageSimple*>(FPile.get())));
    Admin = B->GetTableGroupeUtilisateurs()->NumeroGroupeAdministration();
    Planning = CreerProfil(B, QStringLiteral("Planning"), QStringLiteral("49300"));
    Profs = CreerGroupeTable(QStringLiteral("Profs"), GA_Modif);
    Ancien = CreerUtilisateur(QStringLiteral("ANCIEN"), true);     // administers the planning
    Nouveau = CreerUtilisateur(QStringLiteral("NOUVEAU"), true);   // could
    Prof = CreerUtilisateur(QStringLiteral("PROF"), true);         // teaches there
    Simple = CreerUtilisateur(QStringLiteral("SIMPLE"), false);    // no administrator
    Affecter(Ancien, Admin, Planning);
    Affecter(Prof, Profs, Planning);
    Agir(B->GetTableUtilisateur()->NumeroSuperUtilisateur());
  }
  void TearDown() override {
    DefinirObservateurEcranSelec({});
    FActeur.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FPile = nullptr;
    FMessages = nullptr;
    EnvironnementBaseControleur::TearDown();
  }

  uint32_t CreerUtilisateur(const QString& ALogin, bool AAdminPotentiel) {
    return CreerUtilisateurTable(ALogin, [&](TypeUtilisateur& u) {
      u.Nom = ALogin.toLower();
      u.AdminPotentiel = AAdminPotentiel;
    });
  }
  uint32_t GroupeDe(uint32_t AUtilisateur) {
    TypeAffectationUtilisateur a;
    return B->GetTableAffectationUtilisateur()->RechercherAffectation(AUtilisateur, Planning, a) != 0
               ? a.NumeroGroupeUtilisateurs
               : 0;
  }
  // The rows as login → checked.
  std::map<QString, bool> Lignes(const TXiSelec& ASelec) {
    std::map<QString, bool> r;
    for (int i = 1; i <= ASelec.Nombre(); ++i) {
      const TypeSelec* s = ASelec.ParRang(i);
      const uint32_t n = B->GetTableUtilisateur()->NumeroParIdent(s->NoElement);
      r[B->GetTableUtilisateur()->GetLoginParNumero(n).GetValeur()] = s->EstCoche;
    }
    return r;
  }

  TRef<MessagesChoixUtilisateurs> FMessages;
  TRef<TPileGestionMessageSimple> FPile;
  uint32_t Admin = 0, Planning = 0, Profs = 0, Ancien = 0, Nouveau = 0, Prof = 0, Simple = 0;
};

TEST_F(ChoixUtilisateurs, QuiEstPropose) {
  TXiSelec admins;
  ASSERT_TRUE(RemplirAdministrateurs(B, Planning, admins));
  EXPECT_EQ(Lignes(admins), (std::map<QString, bool>{{"ANCIEN", true}, {"NOUVEAU", false}}));
  // Ranked in the users' order of logins.
  EXPECT_LT(admins.ParRang(1)->NoTri, admins.ParRang(2)->NoTri);

  TXiSelec profs;
  RemplirUtilisateursAAffecter(B, Profs, Planning, profs);
  EXPECT_EQ(Lignes(profs), (std::map<QString, bool>{{"NOUVEAU", false}, {"SIMPLE", false}}));
  TXiSelec nouveauxAdmins;
  RemplirUtilisateursAAffecter(B, Admin, Planning, nouveauxAdmins);
  EXPECT_EQ(Lignes(nouveauxAdmins), (std::map<QString, bool>{{"NOUVEAU", false}}));
}

TEST_F(ChoixUtilisateurs, ValidationDesAdministrateurs) {
  TXiSelec admins;
  ASSERT_TRUE(RemplirAdministrateurs(B, Planning, admins));
  for (int i = 1; i <= admins.Nombre(); ++i) admins.ParRang(i)->EstCoche = !admins.ParRang(i)->EstCoche;
  QStringList echecs;
  EXPECT_TRUE(AppliquerAdministrateurs(B, Planning, admins, echecs));
  EXPECT_TRUE(echecs.isEmpty());
  EXPECT_EQ(GroupeDe(Ancien), 0u);
  EXPECT_EQ(GroupeDe(Nouveau), Admin);
  EXPECT_EQ(GroupeDe(Prof), Profs);  // another group's assignment is left alone

  // Done by the guest: every change is refused; all rows are tried and each failure is named.
  Agir(B->GetTableUtilisateur()->NumeroInvite());
  for (int i = 1; i <= admins.Nombre(); ++i) admins.ParRang(i)->EstCoche = !admins.ParRang(i)->EstCoche;
  EXPECT_FALSE(AppliquerAdministrateurs(B, Planning, admins, echecs));
  ASSERT_EQ(echecs.size(), 2);
  EXPECT_TRUE(echecs[0].startsWith("ANCIEN : ") || echecs[1].startsWith("ANCIEN : "));
  EXPECT_EQ(GroupeDe(Nouveau), Admin);
}

TEST_F(ChoixUtilisateurs, FenetreDesAdministrateursALaSouris) {
  DefinirObservateurEcranSelec([](TEcranSelec* e) {
    QTimer::singleShot(0, e, [e] {
      TKrVStringList* l = e->ListeInterne();
      EXPECT_EQ(e->Caption(), QStringLiteral("Utilisateurs"));
      EXPECT_EQ(e->BoutonAnnuler()->text(), QStringLiteral("Fermer"));
      ASSERT_EQ(l->Liste.RowCount(), 1 + 2);
      // Row 1 (ANCIEN, checked) unchecked by a double click, then validated.
      QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, 1).center());
      EXPECT_FALSE(e->ListeSelecCourante().ParRang(1)->EstCoche);
      e->BoutonValider()->click();
    });
  });
  QWidget ancre;
  ancre.setGeometry(300, 200, 100, 30);
  EXPECT_TRUE(ChoisirAdministrateurPlanning(&ancre, Planning, true));
  EXPECT_EQ(GroupeDe(Ancien), 0u);
  EXPECT_EQ(GroupeDe(Nouveau), 0u);
}

TEST_F(ChoixUtilisateurs, EchecSignaleEtFenetreGardee) {
  Agir(B->GetTableUtilisateur()->NumeroInvite());
  int validations = 0;
  DefinirObservateurEcranSelec([&](TEcranSelec* e) {
    QTimer::singleShot(0, e, [&, e] {
      TKrVStringList* l = e->ListeInterne();
      QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, 1).center());
      QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, 1).center());  // assigns at once
      ++validations;
      EXPECT_TRUE(e->isVisible());  // refused: the window stays
      e->BoutonAnnuler()->click();
    });
  });
  EXPECT_FALSE(ChoisirUtilisateursAAffecter(nullptr, Profs, Planning));
  EXPECT_EQ(validations, 1);
  EXPECT_EQ(GroupeDe(Nouveau), 0u);
  ASSERT_EQ(FMessages->Messages.size(), 1);
  EXPECT_TRUE(FMessages->Messages[0].startsWith("Affectation impossible ! | Certaines affectations"));
  EXPECT_TRUE(FMessages->Messages[0].contains("NOUVEAU : "));
  EXPECT_TRUE(Journalise(QStringLiteral("Certaines affectations n'ont pas pu être enregistrées")));
}

TEST_F(ChoixUtilisateurs, SelectionAffecteeEtPersonneAProposer) {
  DefinirObservateurEcranSelec([](TEcranSelec* e) {
    QTimer::singleShot(0, e, [e] {
      TKrVStringList* l = e->ListeInterne();
      QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, 1).center());
      QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ControlModifier, l->Liste.CellRect(1, 2).center());
      e->BoutonValider()->click();
    });
  });
  EXPECT_TRUE(ChoisirUtilisateursAAffecter(nullptr, Profs, Planning));
  EXPECT_EQ(GroupeDe(Nouveau), Profs);
  EXPECT_EQ(GroupeDe(Simple), Profs);

  // Nobody left: the message, and no window.
  bool ouverte = false;
  DefinirObservateurEcranSelec([&](TEcranSelec* e) {
    ouverte = true;
    e->BoutonAnnuler()->click();
  });
  EXPECT_FALSE(ChoisirUtilisateursAAffecter(nullptr, Profs, Planning));
  EXPECT_FALSE(ChoisirUtilisateursAAffecter(nullptr, Admin, Planning));
  EXPECT_FALSE(ouverte);
  EXPECT_EQ(FMessages->Messages, (QStringList{"Affectation impossible ! | Pas d'utilisateur disponible.",
                                              "Affectation impossible ! | Pas d'administrateur disponible."}));
}

// Shift-click selects the run of rows from the last row clicked without Shift, as Ctrl-click
// adds one row.
TEST_F(ChoixUtilisateurs, ShiftClicChoisitUnePlage) {
  const uint32_t autre1 = CreerUtilisateur(QStringLiteral("AUTRE1"), false);
  const uint32_t autre2 = CreerUtilisateur(QStringLiteral("AUTRE2"), false);
  QStringList proposes;
  DefinirObservateurEcranSelec([&](TEcranSelec* e) {
    QTimer::singleShot(0, e, [&, e] {
      const TXiSelec& selec = e->ListeSelecCourante();
      for (int i = 1; i <= selec.Nombre(); ++i) {
        const uint32_t n = B->GetTableUtilisateur()->NumeroParIdent(selec.ParRang(i)->NoElement);
        proposes << B->GetTableUtilisateur()->GetLoginParNumero(n).GetValeur();
      }
      TKrVStringList* l = e->ListeInterne();
      QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->Liste.CellRect(0, 1).center());
      QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::ShiftModifier, l->Liste.CellRect(0, 3).center());
      e->BoutonValider()->click();
    });
  });
  EXPECT_TRUE(ChoisirUtilisateursAAffecter(nullptr, Profs, Planning));
  // The rows in the list's order: the first three chosen, the last one not.
  EXPECT_EQ(proposes, (QStringList{"AUTRE1", "AUTRE2", "NOUVEAU", "SIMPLE"}));
  EXPECT_EQ(GroupeDe(autre1), Profs);
  EXPECT_EQ(GroupeDe(autre2), Profs);
  EXPECT_EQ(GroupeDe(Nouveau), Profs);
  EXPECT_EQ(GroupeDe(Simple), 0u);
}

// The program stopping (a stop signal ends its run) closes the window waiting for a choice,
// cancelled, so that the stop goes on.
TEST_F(ChoixUtilisateurs, ArretDuProgrammeFermeLaFenetre) {
  bool secours = false;
  DefinirObservateurEcranSelec([&](TEcranSelec* e) {
    QTimer::singleShot(0, e, [] { TApplicationPlateforme::Terminate(); });
    // Never left waiting: whatever happens, the window closes after a while.
    QTimer::singleShot(3000, e, [&secours, e] {
      secours = true;
      e->BoutonAnnuler()->click();
    });
  });
  EXPECT_FALSE(ChoisirUtilisateursAAffecter(nullptr, Profs, Planning));
  TApplicationPlateforme::Reinitialiser();
  EXPECT_FALSE(secours);
  EXPECT_EQ(GroupeDe(Nouveau), 0u);
}

TEST(PlacementEcranSelection, BesideItsAnchor) {
  const QSize fenetre(300, 320), ecran(800, 600);
  struct Cas {
    QRect Ancre;
    QPoint Attendu;
  };
  const Cas cas[] = {
      {QRect(100, 100, 50, 20), QPoint(150, 88)},                  // at the anchor's right, 12 above
      {QRect(600, 100, 50, 20), QPoint(300, 88)},                  // near the right edge: at its left
      {QRect(200, 100, 500, 20), QPoint(250, 88)},                 // room on neither side: centred
      {QRect(100, 400, 50, 20), QPoint(150, 140)},                 // would pass the bottom: centred
      {QRect(0, 0, 50, 20), QPoint(7, 9)},                         // no anchor: where it stands
  };
  for (const Cas& c : cas) EXPECT_EQ(PlacerEcranSelection(fenetre, QPoint(7, 9), c.Ancre, ecran), c.Attendu) << c.Ancre.x();
}

}  // namespace
