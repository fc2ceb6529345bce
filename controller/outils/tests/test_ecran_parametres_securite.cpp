/*
 * Checks the client-server security settings screen. It reads a settings text without sending
 * anything, and sends a new text through SurModification on each change made from the keyboard or
 * on its lists. It locks itself while the server is active, and reports invalid addresses and
 * failed saves through OnMessage or the message service. Range entry is driven by SaisirSecurite,
 * which feeds keystrokes to each in-place editor as it appears. The last test wires the screen to
 * real settings over a file that cannot be written.
 */
#include "aide_captures.h"
#include "controller/ecrans/tests/aide_messages_ecrans.h"
#include "case_a_cocher.h"
#include "controles_pack.h"
#include "ecran_parametres_securite.h"
#include "liste_securite.h"
#include "parametres_securite.h"
#include "persistance_parametres.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The fixture records every sent text in Envois and every message in Messages. Actif is what
// EstActif reports, so a test can flip it and then call Actualiser.
struct TEcranSecuriteTest : ::testing::Test {
  TFicheParametreSecuriteClientServeur* Ecran = nullptr;
  QStringList Envois;
  QStringList Messages;
  bool Actif = false;
  void Ouvrir(const QString& ATexte) {
    Ecran = new TFicheParametreSecuriteClientServeur;
    Ecran->EstActif = [this] { return Actif; };
    Ecran->OnMessage = [this](const QString& m) { Messages << m; };
    Ecran->SurModification = [this](const QString& t) { Envois << t; };
    // The callbacks are set before Construire and the text is read after it. The window is then
    // shown and events processed, so it is laid out before any check.
    Ecran->Construire(nullptr);
    Ecran->LireTexte(ATexte);
    Ecran->show();
    QApplication::processEvents();
  }
  void TearDown() override { delete Ecran; }
};

// Runs an entry on the list's creation row: each step is given the in-place editor of the next cell
// as soon as it shows; the entry itself runs in the editors' own event loops.
void SaisirSecurite(TListeSecurite* AListe, std::vector<std::function<void(QLineEdit*)>> AEtapes) {
  std::size_t suivante = 0;
  QPointer<QLineEdit> precedent;
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, [&] {
    QLineEdit* e = TListeSecurite::Editeur();
    // With no editor yet, with the editor already served, or with one that has not yet taken the
    // focus, it waits for the next tick.
    if (!e || e == precedent.data() || !e->hasFocus()) return;
    precedent = e;
    // Editors beyond the given steps get no input.
    if (suivante < AEtapes.size()) AEtapes[suivante++](e);
  });
  // A 1 ms timer keeps firing inside the editors' event loops while CommencerCreation runs, which
  // is how each step gets its editor.
  t.start(1);
  AListe->CommencerCreation();
  t.stop();
  // Each step must have been run exactly once.
  EXPECT_EQ(suivante, AEtapes.size());
}

const QString TexteDepart = QStringLiteral(
    "version 1.0;NiveauSecurite:2;BOOLEAN:GererParInterdiction:1;BOOLEAN:FiltrageDesApplications:1;"
    "IP:10.0.0.1:10.0.0.9:ParametreSecuriteClientServeur_AdressePrivilegiee:ParametreSecuriteClientServeur_Aucune;"
    "IP:192.168.1.1:192.168.1.50:ParametreSecuriteClientServeur_AdresseInderdite:ParametreSecuriteClientServeur_Aucune;"
    "IP:172.16.0.1:172.16.0.1:ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_Aucune;"
    "IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseClient;;");

TEST_F(TEcranSecuriteTest, LectureSansEnvoiPuisClavierApplique) {
  Ouvrir(TexteDepart);
  // Reading a text sends nothing.
  EXPECT_TRUE(Envois.isEmpty());
  EXPECT_EQ(Ecran->TrackBarNiveauSecurite->value(), 2);
  EXPECT_TRUE(Ecran->CasesFiltres[1]->Checked());
  EXPECT_EQ(Ecran->Listes[0]->NombreLignes(), 1);
  EXPECT_EQ(Ecran->Listes[1]->NombreLignes(), 1);
  EnregistrerCaptureOutils(Ecran, QStringLiteral("securite_niveau2"));
  // Space on a radio button applies at once.
  Ecran->RadioButtonadresseautorisation->setFocus();
  QTest::keyClick(Ecran->RadioButtonadresseautorisation, Qt::Key_Space);
  ASSERT_FALSE(Envois.isEmpty());
  // The radio switch sends GererParInterdiction 0 and empties list 1 on screen, yet the forbidden
  // range is still in the sent text.
  EXPECT_TRUE(Envois.last().contains(QStringLiteral("BOOLEAN:GererParInterdiction:0;")));
  EXPECT_EQ(Ecran->Listes[1]->NombreLignes(), 0);  // the kind-2 list is empty
  EXPECT_TRUE(Envois.last().contains(QStringLiteral("IP:192.168.1.1:192.168.1.50:")));
  // A filter check box from the keyboard.
  Ecran->CasesFiltres[0]->setFocus();
  QTest::keyClick(Ecran->CasesFiltres[0], Qt::Key_Space);
  // The first filter box turns the address-less record's last field into the HTTP server value.
  EXPECT_TRUE(Envois.last().contains(
      QStringLiteral("IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseServeurHttp;")));
  // The level from the keyboard, and level 1's captions.
  Ecran->TrackBarNiveauSecurite->setFocus();
  // Left lowers the level from 2 to 1. The new level is sent and shown with the level-1 caption,
  // and the first level text is painted red.
  QTest::keyClick(Ecran->TrackBarNiveauSecurite, Qt::Key_Left);
  EXPECT_TRUE(Envois.last().contains(QStringLiteral("NiveauSecurite:1;")));
  EXPECT_EQ(Ecran->LabelTitreTexteNiveauSecurite->text(), QStringLiteral("Désactivé"));
  EXPECT_EQ(Ecran->TextesNiveaux[0]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EnregistrerCaptureOutils(Ecran, QStringLiteral("securite_niveau1"));
}

TEST_F(TEcranSecuriteTest, FiltrageCoupeGardeLesPlagesEtLesFiltres) {
  Ouvrir(TexteDepart);
  Ecran->CaseFiltrageServeur->setFocus();
  // One change gives one sent text. The ranges and the address-less record stay in it, list 2 and
  // the three filter boxes are disabled, and list 2's first cell turns grey (0x808080).
  QTest::keyClick(Ecran->CaseFiltrageServeur, Qt::Key_Space);
  ASSERT_EQ(Envois.size(), 1);
  EXPECT_TRUE(Envois[0].contains(QStringLiteral("BOOLEAN:FiltrageDesApplications:0;")));
  EXPECT_TRUE(Envois[0].contains(QStringLiteral("IP:172.16.0.1:172.16.0.1:")));
  EXPECT_TRUE(Envois[0].contains(
      QStringLiteral("IP:::ParametreSecuriteClientServeur_AdresseServeur:ParametreSecuriteClientServeur_AdresseClient;")));
  EXPECT_FALSE(Ecran->Listes[2]->isEnabled());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Ecran->CasesFiltres[std::size_t(i)]->isEnabled());
  EXPECT_EQ(Ecran->Listes[2]->OnCellule(0, 0).Couleur, TColor(0x808080));
}

TEST_F(TEcranSecuriteTest, SaisieDePlages) {
  Ouvrir(TexteDepart);
  TListeSecurite* liste = Ecran->Listes[0];
  SaisirSecurite(liste, {[](QLineEdit* e) {
                   // An address with only three parts is refused with a message, and nothing is
                   // sent.
                   QTest::keyClicks(e, QStringLiteral("10.0.0"));
                   QTest::keyClick(e, Qt::Key_Return);
                 }});
  EXPECT_EQ(Messages.value(0), QStringLiteral("Adresse invalide"));
  EXPECT_TRUE(Envois.isEmpty());
  // Escape abandons the entry: the pending first address goes with it.
  SaisirSecurite(liste, {[](QLineEdit* e) {
                           QTest::keyClicks(e, QStringLiteral("10.2.2.2"));
                           QTest::keyClick(e, Qt::Key_Return);
                         },
                         [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }});
  EXPECT_TRUE(Ecran->Etat().DebutEnAttente().isEmpty());
  EXPECT_TRUE(Envois.isEmpty());
  QString initialeA;
  SaisirSecurite(liste, {[](QLineEdit* e) {
                           QTest::keyClicks(e, QStringLiteral("10.1.1.1"));
                           QTest::keyClick(e, Qt::Key_Return);
                         },
                         [&initialeA](QLineEdit* e) {
                           // This is the second editor's starting text, read before Enter.
                           initialeA = e->text();
                           QTest::keyClick(e, Qt::Key_Return);
                         }});
  // The "A" cell opens on the first address: Enter alone makes a one-address range.
  EXPECT_EQ(initialeA, QStringLiteral("10.1.1.1"));
  ASSERT_EQ(Envois.size(), 1);
  EXPECT_TRUE(Envois[0].contains(QStringLiteral("IP:10.1.1.1:10.1.1.1:ParametreSecuriteClientServeur_AdressePrivilegiee:")));
  // The list's first row plus the new one make two rows.
  EXPECT_EQ(liste->NombreLignes(), 2);
  // Delete removes the selected row.
  liste->SetLigneSelectionnee(1);
  liste->ListeInterne()->setFocus();
  QTest::keyClick(liste->ListeInterne(), Qt::Key_Delete);
  EXPECT_EQ(liste->NombreLignes(), 1);
  EXPECT_FALSE(Envois.last().contains(QStringLiteral("10.1.1.1")));
}

// Through the message service: a plain information box whose text is the message (the screen is
// not handed over to be shown in its place).
TEST_F(TEcranSecuriteTest, AdresseInvalideDansUneBoiteSimple) {
  Ouvrir(TexteDepart);
  Ecran->OnMessage = nullptr;
  TMessagesEnregistres boites;
  SaisirSecurite(Ecran->Listes[0], {[](QLineEdit* e) {
                   QTest::keyClicks(e, QStringLiteral("10.0.0"));
                   QTest::keyClick(e, Qt::Key_Return);
                 }});
  ASSERT_EQ(boites.Demandes.size(), 1u);
  EXPECT_EQ(boites.Demandes[0].Type, GMS_Information);
  EXPECT_EQ(boites.Demandes[0].Texte.toStdString(), "Adresse invalide");
  EXPECT_FALSE(boites.Demandes[0].AvecControle);
}

TEST_F(TEcranSecuriteTest, LectureSeuleServeurActif) {
  Ouvrir(TexteDepart);
  Actif = true;
  // With EstActif true, Actualiser locks the slider, the radio buttons, creation in list 0, and
  // list 2.
  Ecran->Actualiser();
  EXPECT_FALSE(Ecran->TrackBarNiveauSecurite->isEnabled());
  EXPECT_FALSE(Ecran->RadioButtonadresseinterdiction->isEnabled());
  EXPECT_FALSE(Ecran->Listes[0]->CreationPermise());
  EXPECT_FALSE(Ecran->Listes[2]->isEnabled());
  // Asking for creation anyway opens no editor.
  Ecran->Listes[0]->CommencerCreation();
  EXPECT_EQ(TListeSecurite::Editeur(), nullptr);
  EnregistrerCaptureOutils(Ecran, QStringLiteral("securite_serveur_actif"));
  Actif = false;
  Ecran->Actualiser();
  EXPECT_TRUE(Ecran->TrackBarNiveauSecurite->isEnabled());
  EXPECT_TRUE(Ecran->Listes[2]->isEnabled());
  // Locking and unlocking send nothing.
  EXPECT_TRUE(Envois.isEmpty());
}

// The settings cannot save (their file is one the program may not write): a range entered on the
// screen is not in force, so the screen does not keep showing it, and says why it went.
TEST_F(TEcranSecuriteTest, UnePlageNonEnregistreeNeResteNiEnVigueurNiALEcran) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  // The settings are kept under a file path inside a new temporary folder. They are loaded with
  // Recharger and started with TerminerDemarrage before the in-force text is taken.
  const TRef<TPersistanceParametresApplicatif> persistance(Creer<TPersistanceParametresApplicatif>(
      dossier.filePath(QStringLiteral("parametres.xcfg")), TRef<IRecuperateurConfiguration>(),
      QStringLiteral("fichier refusé")));
  const TRef<TParametreSecuriteClientServeur> parametres(Creer<TParametreSecuriteClientServeur>(
      TRef<IPersistanceParametresApplicatif>(persistance.get()), true));
  parametres->Recharger();
  persistance->TerminerDemarrage();
  const QString enVigueur = parametres->GetTexteParametres();

  Ecran = new TFicheParametreSecuriteClientServeur;
  Ecran->EstActif = [] { return false; };
  Ecran->OnMessage = [this](const QString& m) { Messages << m; };
  // Here the screen works on these settings directly, with no SurModification callback.
  Ecran->Parametres = parametres.get();
  Ecran->Construire(nullptr);
  Ecran->show();
  QApplication::processEvents();
  ASSERT_EQ(Ecran->Listes[0]->NombreLignes(), 0);
  SaisirSecurite(Ecran->Listes[0], {[](QLineEdit* e) {
                                      QTest::keyClicks(e, QStringLiteral("10.1.1.1"));
                                      QTest::keyClick(e, Qt::Key_Return);
                                    },
                                    [](QLineEdit* e) {
                                      // The second cell opens on the first address, so Ctrl+A
                                      // selects it before the end address is typed.
                                      QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
                                      QTest::keyClicks(e, QStringLiteral("10.1.1.9"));
                                      QTest::keyClick(e, Qt::Key_Return);
                                    }});
  // The failed save leaves the in-force text unchanged and removes the row from the screen. It
  // gives one message saying the settings could not be saved, and the file is never created.
  EXPECT_EQ(parametres->GetTexteParametres(), enVigueur);
  EXPECT_EQ(Ecran->Listes[0]->NombreLignes(), 0);
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("n'ont pas pu être enregistrés"))) << qPrintable(Messages[0]);
  EXPECT_FALSE(QFileInfo::exists(dossier.filePath(QStringLiteral("parametres.xcfg"))));
  delete Ecran;
  Ecran = nullptr;
}

}  // namespace
