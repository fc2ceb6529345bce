// The mail profiles window: the list in name order, creation and renaming with names unique
// without regard to case, the frame's values committed only when they changed, a deleted stored
// profile sent as a deletion and a created-then-deleted one never sent, and the failures of the
// service listed in one box.

#include "aide_fenetres.h"
#include "exceptions.h"
#include "fiche_profils_messagerie.h"
#include "liste_aides.h"
#include "liste_moteur.h"
#include "skin_liste.h"
#include "pile_gestion_message_simple.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A service that records what it is asked and refuses what it is told to.
class TServiceProfilsFenetreEssai : public TObjetInterfacable, public IServiceProfilsMessagerie {
  ORB_INTERFACES(TObjetInterfacable, IServiceProfilsMessagerie)
 public:
  TServiceProfilsFenetreEssai() : TObjetInterfacable(true) {}
  TArrayProfilMessagerie RecupererListe() override { return Profils; }
  void AjouterProfil(const TypeProfilMessagerie& AProfil) override {
    if (AProfil.Nom == Refuse) throw Exception(QStringLiteral("refusé : ") + AProfil.Nom);
    Appels << QStringLiteral("Ajouter ") + AProfil.Nom;
  }
  void ModifierProfil(const QString& AIdentifiant, const TypeProfilMessagerie& AProfil) override {
    Appels << QStringLiteral("Modifier ") + AIdentifiant + QStringLiteral(" ") + AProfil.Nom + QStringLiteral(" ") +
                  AProfil.Parametres.NomServeur;
  }
  void SupprimerProfil(const QString& AIdentifiant) override { Appels << QStringLiteral("Supprimer ") + AIdentifiant; }

  TArrayProfilMessagerie Profils;
  QStringList Appels;
  QString Refuse;

 protected:
  ~TServiceProfilsFenetreEssai() override = default;
};

TypeProfilMessagerie ProfilFenetreEssai(const char* AIdentifiant, const char* ANom, const char* AServeur) {
  TypeProfilMessagerie p;
  p.Identifiant = QString::fromLatin1(AIdentifiant);
  p.Nom = QString::fromUtf8(ANom);
  p.Parametres.NomServeur = QString::fromLatin1(AServeur);
  p.Parametres.PortIpServeur = 587;
  p.Parametres.TimeOut = 20000;
  return p;
}

class FicheProfilsMessagerie : public ::testing::Test {
 protected:
  void SetUp() override {
    FFiche.reset(static_cast<TFicheGestionProfilsMessagerie*>(ClasseFiche<TFicheGestionProfilsMessagerie>()(nullptr)));
    FFiche->OnMessage = [this](const QString&, const QString& ATexte, bool) { FMessages << ATexte; };
    FFiche->Remplir({ProfilFenetreEssai("{B}", "Rectorat", "smtp.rectorat.fr"),
                     ProfilFenetreEssai("{A}", "collège", "smtp.college.fr"),
                     ProfilFenetreEssai("{C}", "Académie", "smtp.academie.fr")});
  }
  QStringList Noms() const { return FFiche->NomsAffiches(); }
  TKrVStringList* Liste() const { return FFiche->ListeProfils->ListeInterne(); }
  // The centre of a grid row's name cell in the list's viewport.
  QPoint Centre(int ARow) const { return Liste()->CellRect(0, ARow).center(); }
  TypeStatutModificationProfil Statut(int ALigne) const { return FFiche->Affichage().Lignes()[size_t(ALigne)].Statut; }

  std::unique_ptr<TFicheGestionProfilsMessagerie> FFiche;
  QStringList FMessages;
};

TEST_F(FicheProfilsMessagerie, ListeCreationRenommageEtCadre) {
  EXPECT_EQ(Noms(), (QStringList{"Académie", "collège", "Rectorat"}));
  EXPECT_FALSE(FFiche->FrameParametres->isVisibleTo(FFiche.get()));
  EXPECT_TRUE(FFiche->LabelSelectionner->isVisibleTo(FFiche.get()));

  // Selecting shows the frame; changing a value and putting it back changes nothing.
  SelectionnerLigneDonnees(FFiche->ListeProfils, 3);
  ASSERT_EQ(FFiche->Selection(), 0);
  EXPECT_TRUE(FFiche->FrameParametres->isVisibleTo(FFiche.get()));
  EXPECT_EQ(FFiche->FrameParametres->EditSmtp->text(), QStringLiteral("smtp.rectorat.fr"));
  FFiche->FrameParametres->EditSmtp->setText(QStringLiteral("autre"));
  FFiche->FrameParametres->EditSmtp->setText(QStringLiteral("smtp.rectorat.fr"));
  FFiche->Selectionner(1);
  EXPECT_EQ(Statut(0), SMP_NonModifie);
  // A real change marks the row changed when another row is selected.
  FFiche->FrameParametres->EditSmtp->setText(QStringLiteral("smtp2.college.fr"));
  FFiche->Selectionner(2);
  EXPECT_EQ(Statut(1), SMP_Modifie);
  EXPECT_EQ(FFiche->Affichage().Lignes()[1].Profil.Parametres.NomServeur, QStringLiteral("smtp2.college.fr"));

  // Names are unique without regard to case; renaming to its own name in another case is fine.
  const struct {
    const char* Nom;
    bool Refuse;
  } creations[] = {{"Lycée", false}, {"LYCÉE", true}, {"rectorat", true}, {"", false}};
  for (const auto& c : creations) {
    FMessages.clear();
    const size_t avant = FFiche->Affichage().Lignes().size();
    FFiche->CreerProfil(QString::fromUtf8(c.Nom));
    EXPECT_EQ(FMessages,
              c.Refuse ? QStringList{QStringLiteral("Un profil de messagerie existe déjà avec ce nom")} : QStringList())
        << c.Nom;
    EXPECT_EQ(FFiche->Affichage().Lignes().size(), avant + (c.Refuse || !*c.Nom ? 0 : 1)) << c.Nom;
  }
  ASSERT_EQ(FFiche->Affichage().Lignes().size(), 4u);
  EXPECT_EQ(FFiche->Selection(), 3) << "the created row is selected";
  EXPECT_EQ(Statut(3), SMP_Cree);
  EXPECT_TRUE(FFiche->FrameParametres->isVisibleTo(FFiche.get()));
  EXPECT_EQ(FFiche->FrameParametres->EditPortSmtp->text(), QStringLiteral("25"));
  FMessages.clear();
  FFiche->Selectionner(0);
  FFiche->RenommerSelection(QStringLiteral("RECTORAT"));
  EXPECT_TRUE(FMessages.isEmpty());
  EXPECT_EQ(Statut(0), SMP_Modifie);
  EXPECT_EQ(Noms(), (QStringList{"Académie", "collège", "Lycée", "RECTORAT"}));

  TSkinFenetresEssai skin;
  skin.Appliquer(FFiche.get());
  FFiche->show();
  QCoreApplication::processEvents();
  CapturerFenetreEssai(FFiche.get(), QStringLiteral("profils_messagerie"));
}

TEST_F(FicheProfilsMessagerie, RenommerGardeLesParametresSaisisDansLeCadre) {
  // The server part typed in the frame survives a rename, accepted or refused, and is committed
  // to the renamed profile when another row is selected.
  const struct {
    const char* Nom;
    bool Refuse;
  } cas[] = {{"Rectorat de Lyon", false}, {"Académie", true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    SetUp();
    FFiche->Selectionner(0);  // Rectorat
    FFiche->FrameParametres->EditSmtp->setText(QStringLiteral("smtp.nouveau.fr"));
    FFiche->FrameParametres->EditPortSmtp->setText(QStringLiteral("465"));
    FFiche->FrameParametres->rbTLSImplicite->SetChecked(true);
    FFiche->RenommerSelection(QString::fromUtf8(c.Nom));
    EXPECT_EQ(FMessages.size(), c.Refuse ? 1 : 0);
    EXPECT_EQ(FFiche->Selection(), 0);
    EXPECT_EQ(FFiche->FrameParametres->EditSmtp->text(), QStringLiteral("smtp.nouveau.fr"));
    EXPECT_EQ(FFiche->FrameParametres->EditPortSmtp->text(), QStringLiteral("465"));
    EXPECT_TRUE(FFiche->FrameParametres->rbTLSImplicite->Checked());
    EXPECT_EQ(LignesSelectionneesListe(FFiche->ListeProfils), std::vector<int>{FFiche->LigneListe(0)});
    FFiche->Selectionner(1);
    const TypeProfilMessagerie& p = FFiche->Affichage().Lignes()[0].Profil;
    EXPECT_EQ(p.Nom, c.Refuse ? QStringLiteral("Rectorat") : QString::fromUtf8(c.Nom));
    EXPECT_EQ(p.Parametres.NomServeur, QStringLiteral("smtp.nouveau.fr"));
    EXPECT_EQ(p.Parametres.PortIpServeur, 465);
    EXPECT_TRUE(p.Parametres.TLSImplicite);
    EXPECT_EQ(Statut(0), SMP_Modifie);
    FMessages.clear();
  }
}

TEST_F(FicheProfilsMessagerie, LaListeDefileJusquAuDernierProfil) {
  TArrayProfilMessagerie profils;
  for (int n = 1; n <= 15; ++n) {
    const QByteArray nom = QStringLiteral("Profil %1").arg(n, 2, 10, QLatin1Char('0')).toUtf8();
    const QByteArray serveur = QStringLiteral("smtp%1.exemple.fr").arg(n).toUtf8();
    profils.push_back(ProfilFenetreEssai(nom.constData(), nom.constData(), serveur.constData()));
  }
  FFiche->Remplir(profils);
  TSkinFenetresEssai skin;
  skin.Appliquer(FFiche.get());
  FFiche->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(FFiche->ListeProfils->RowCount(), 2 + 15);
  // The keyboard reaches the last profile: the list scrolls to it and the frame shows it.
  Liste()->setFocus();
  SelectionnerLigneDonnees(FFiche->ListeProfils, 1);
  QTest::keyClick(Liste(), Qt::Key_End);
  QCoreApplication::processEvents();
  EXPECT_EQ(FFiche->Selection(), FFiche->Ordre().back());
  EXPECT_GT(FFiche->ListeProfils->TopRow(), 2) << "the list scrolled";
  EXPECT_EQ(FFiche->FrameParametres->EditSmtp->text(), QStringLiteral("smtp15.exemple.fr"));
  CapturerFenetreEssai(FFiche.get(), QStringLiteral("profils_messagerie_15_fin"));
}

TEST_F(FicheProfilsMessagerie, CreationRenommageEtSuppressionDansLaListe) {
  // The list's own rows: the creation row, the name edited in place on a double click (100 characters at most, an
  // empty or abandoned entry changing nothing), the Delete key on a row.
  QStringList initiaux;
  std::optional<QString> saisie;
  FFiche->EditeurNom = [&](int, int, const QString& AInitial) {
    initiaux << AInitial;
    return saisie;
  };
  TSkinFenetresEssai skin;
  skin.Appliquer(FFiche.get());
  FFiche->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(FFiche->ListeProfils->LibelleCreationLong(), QStringLiteral("Nouveau profil de messagerie"));
  const struct {
    int Ligne;  // grid row clicked: 1 the creation row
    std::optional<QString> Saisie;
    QStringList Noms;
  } cas[] = {
      {1, QStringLiteral("Lycée"), {"Académie", "collège", "Lycée", "Rectorat"}},
      {1, std::nullopt, {"Académie", "collège", "Lycée", "Rectorat"}},
      {1, QString(), {"Académie", "collège", "Lycée", "Rectorat"}},
      {5, QStringLiteral("Rectorat de Lyon"), {"Académie", "collège", "Lycée", "Rectorat de Lyon"}},
      {2, QString(101, QLatin1Char('x')), {"Académie", "collège", "Lycée", "Rectorat de Lyon"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Ligne);
    saisie = c.Saisie;
    initiaux.clear();
    // A click on the creation row creates, a double click on a profile's name renames it.
    if (c.Ligne == 1)
      QTest::mouseClick(Liste()->viewport(), Qt::LeftButton, {}, Centre(c.Ligne));
    else
      QTest::mouseDClick(Liste()->viewport(), Qt::LeftButton, {}, Centre(c.Ligne));
    QCoreApplication::processEvents();
    ASSERT_EQ(initiaux.size(), 1) << "the name cell was edited in place";
    if (c.Ligne == 2) {
      // 101 characters typed: the name keeps 100.
      EXPECT_EQ(FFiche->NomsAffiches().back(), QString(100, QLatin1Char('x')));
      continue;
    }
    EXPECT_EQ(Noms(), c.Noms);
    // The profile created or renamed is the selected row, and its line the list's selection.
    if (c.Saisie && !c.Saisie->isEmpty()) {
      ASSERT_GE(FFiche->Selection(), 0);
      EXPECT_EQ(FFiche->Affichage().Lignes()[size_t(FFiche->Selection())].Profil.Nom, *c.Saisie);
      EXPECT_EQ(LignesSelectionneesListe(FFiche->ListeProfils), std::vector<int>{FFiche->LigneListe(FFiche->Selection())});
    }
  }
  const int rang = int(FFiche->NomsAffiches().indexOf(QStringLiteral("Lycée")));
  ASSERT_GE(rang, 0);
  const int lycee = FFiche->Ordre()[size_t(rang)];
  EXPECT_EQ(FFiche->Affichage().Lignes()[size_t(lycee)].Statut, SMP_Cree);
  // Delete on a selected row removes it, the frame hidden.
  SelectionnerLigneDonnees(FFiche->ListeProfils, rang + 1);
  ASSERT_EQ(FFiche->Selection(), lycee);
  Liste()->setFocus();
  QTest::keyClick(Liste(), Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_FALSE(FFiche->NomsAffiches().contains(QStringLiteral("Lycée")));
  EXPECT_EQ(FFiche->Selection(), -1);
  EXPECT_FALSE(FFiche->FrameParametres->isVisibleTo(FFiche.get()));
  EXPECT_TRUE(FFiche->Affichage().Suppressions().isEmpty()) << "a created row is never sent";
  CapturerFenetreEssai(FFiche.get(), QStringLiteral("profils_messagerie_liste"));
}

TEST_F(FicheProfilsMessagerie, EntreeValideLaFenetre) {
  // Return in the in-place editor of the creation row ends the entry and keeps the window; Return
  // in the frame's fields then presses "Valider", the default button.
  TSkinFenetresEssai skin;
  skin.Appliquer(FFiche.get());
  int resultat = -1;
  bool ouverteApresCreation = false;
  QTimer::singleShot(0, [&] {
    QApplication::setActiveWindow(FFiche.get());
    QTimer::singleShot(0, [&] {
      // The editor runs its own loop: type while it is open.
      QWidget* editeur = QApplication::focusWidget();
      if (editeur && editeur != Liste()) {
        QTest::keyClicks(editeur, QStringLiteral("Lycee"));
        QTest::keyClick(editeur, Qt::Key_Return);
      }
    });
    QTest::mouseClick(Liste()->viewport(), Qt::LeftButton, {}, Centre(1));
    QCoreApplication::processEvents();
    ouverteApresCreation = FFiche->isVisible();
    FFiche->FrameParametres->EditSmtp->setFocus();
    QTest::keyClick(FFiche->FrameParametres->EditSmtp, Qt::Key_Return);
    if (FFiche->isVisible()) FFiche->done(99);
  });
  resultat = FFiche->exec();
  EXPECT_TRUE(ouverteApresCreation);
  EXPECT_TRUE(FFiche->NomsAffiches().contains(QStringLiteral("Lycee")));
  EXPECT_EQ(resultat, int(mrOk));
}

TEST_F(FicheProfilsMessagerie, ModificationsEnvoyeesALaValidation) {
  TRef<TServiceProfilsFenetreEssai> service(Creer<TServiceProfilsFenetreEssai>());
  service->Profils = {ProfilFenetreEssai("{B}", "Rectorat", "smtp.rectorat.fr"),
                      ProfilFenetreEssai("{A}", "Collège", "smtp.college.fr")};
  service->Refuse = QStringLiteral("Refusé");
  QStringList messages;
  AgirSurFenetreModale<TFicheGestionProfilsMessagerie>([](TFicheGestionProfilsMessagerie* f) {
    // Created then deleted: never sent.
    f->CreerProfil(QStringLiteral("Éphémère"));
    f->SupprimerSelection();
    // A stored profile deleted, another changed, two created (one refused by the service).
    f->Selectionner(0);  // Rectorat
    f->SupprimerSelection();
    f->Selectionner(0);  // Collège, now the first row
    f->FrameParametres->EditSmtp->setText(QStringLiteral("smtp2.college.fr"));
    f->CreerProfil(QStringLiteral("Nouveau"));
    f->CreerProfil(QStringLiteral("Refusé"));
    f->BtnValider->Click();
  });
  EditerProfilsMessagerie(service.get(), [&](const QString&, const QString& ATexte, bool) { messages << ATexte; });
  EXPECT_EQ(service->Appels,
            (QStringList{"Supprimer {B}", "Modifier {A} Collège smtp2.college.fr", "Ajouter Nouveau"}));
  EXPECT_EQ(messages, QStringList{QStringLiteral("1 échec(s)\r\nrefusé : Refusé")});

  // Cancelled: nothing sent.
  service->Appels.clear();
  AgirSurFenetreModale<TFicheGestionProfilsMessagerie>([](TFicheGestionProfilsMessagerie* f) {
    f->Selectionner(0);
    f->SupprimerSelection();
    f->BtnAnnuler->Click();
  });
  EditerProfilsMessagerie(service.get(), {});
  EXPECT_TRUE(service->Appels.isEmpty());
}

}  // namespace
