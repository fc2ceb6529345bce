// The main window over its core: the lock (logo, title), the tabs' access rules, the commands
// allowed while locked, the auto-lock caption; built offscreen with no server.

#include "fenetre_serveur_licences.h"
#include "fenetre_services.h"
#include "fin_saisie.h"
#include "information_controleur_essai.h"
#include "liste_saisies.h"
#include "onglets_controle.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"
#include "messages_scriptes.h"
#include "noyau_information.h"

#include "menu_popup.h"
#include "menu_principal.h"
#include "chaines_ressources.h"

#include <QApplication>
#include <QLabel>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QRect>
#include <QResizeEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t IdentSuperviseurFenetre = 1;
constexpr uint32_t IdentAdministrateurFenetre = 2;

class FenetrePrincipale_ : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallerInformationControleurEssai();
    FNoyau.SetLectureDroits([](uint32_t AIdent, uint32_t) {
      return TypeDroitsOperateur{true, AIdent == IdentSuperviseurFenetre, true, false};
    });
    FNoyau.SetConfirmationIdentite([this](TypeModeConfirmation AMode, uint32_t) {
      Dialogues << int(AMode);
      return ReponseDialogue;
    });
    FFenetre = std::make_unique<TFormServeurLicences>(FNoyau, nullptr);
    FFenetre->Initialiser();
    FFenetre->NomUtilisateur = [](uint32_t AIdent) { return QStringLiteral("Utilisateur %1").arg(AIdent); };
  }
  void TearDown() override {
    FFenetre.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
  bool LogoVisible() const { return FFenetre->Logo()->isVisibleTo(FFenetre.get()); }
  QString Ecran() const {
    QWidget* e = FFenetre->EcranCourant();
    return e ? QString::fromLatin1(e->metaObject()->className()) + QLatin1Char(':') + QString::number(e->isVisible()) : QString();
  }
  TMessagesScriptes FMessages;
  TNoyauServeurLicences FNoyau;
  std::unique_ptr<TFormServeurLicences> FFenetre;
  QList<int> Dialogues;
  uint32_t ReponseDialogue = 0;
};

TEST_F(FenetrePrincipale_, VerrouilleeAuDepartLeLogoCouvreLaZone) {
  // The client area is the menu bar over 840 x 606; the screens' host is 823 x 458 at 8,119 below
  // the menu.
  EXPECT_EQ(FFenetre->RectangleClient().size(), QSize(840, 606 + 22));
  // (Not shown: the offscreen screen is smaller and a shown window would scale itself to it.)
  QResizeEvent redimension(FFenetre->size(), QSize());
  QCoreApplication::sendEvent(FFenetre.get(), &redimension);
  const QWidget* conteneur = FFenetre->findChild<QWidget*>(QStringLiteral("PanelContainer"));
  ASSERT_TRUE(conteneur);
  EXPECT_EQ(conteneur->geometry(), QRect(8, 22 + 119, 823, 458));
  EXPECT_TRUE(FFenetre->EstVerrouille());
  EXPECT_TRUE(LogoVisible());
  EXPECT_FALSE(FFenetre->EcranCourant());
  EXPECT_EQ(FFenetre->Caption(), QStringLiteral("Contrôleur ORBALIS 2012 - 0.5.3"));
  EXPECT_EQ(FFenetre->findChild<QLabel*>(QStringLiteral("LabelTitre"))->text(),
            QStringLiteral("Contrôleur ORBALIS désactivé"));
  // The work group's four tabs and six displays... seven with the two LISTE of the settings tabs.
  TOnglets* onglets = FFenetre->GroupeDeTravail()->GetOnglets();
  QStringList codes;
  for (int i = 0; i < onglets->Nombre(); ++i) {
    TObjetAffichage* o = onglets->GetItemFromIndex(i);
    QStringList affichages;
    for (int j = 0; j < o->Enfants()->Nombre(); ++j) affichages << o->Enfants()->GetItemFromIndex(j)->ID;
    codes << o->ID + QLatin1Char(':') + affichages.join(QLatin1Char(','));
  }
  EXPECT_EQ(codes, (QStringList{"PLANGS:LISTE", "UTLS:LST_UTIL,LST_PRF_UTIL,AFF_UTL", "PRM_CNX:LISTE",
                                "PRM_SECR:LISTE,RECAPITULATIF"}));
}

TEST_F(FenetrePrincipale_, UnOngletVerrouilleDemandeLeMotDePasseSelonSonExigence) {
  // Cancelled: nothing changes.
  EXPECT_FALSE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false));
  EXPECT_EQ(Dialogues, QList<int>{0});
  EXPECT_TRUE(FFenetre->EstVerrouille());
  EXPECT_FALSE(FFenetre->EcranCourant());
  // The plannings tab asks for a planning administrator; the answer unlocks and shows its screen.
  ReponseDialogue = IdentAdministrateurFenetre;
  EXPECT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), false));
  EXPECT_EQ(Dialogues, (QList<int>{0, 2}));
  EXPECT_FALSE(FFenetre->EstVerrouille());
  EXPECT_FALSE(LogoVisible());
  ASSERT_TRUE(FFenetre->EcranCourant());
  EXPECT_EQ(FFenetre->Caption(), QStringLiteral("Contrôleur ORBALIS 2012 - 0.5.3 - Utilisateur 2 connecté"));
  // Re-activating the shown display changes nothing.
  QWidget* ecran = FFenetre->EcranCourant();
  EXPECT_FALSE(FFenetre->ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), false));
  EXPECT_EQ(FFenetre->EcranCourant(), ecran);
  // The users tab needs the supervisor: refused to the administrator, the tab does not change.
  EXPECT_FALSE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("AFF_UTL"), false));
  EXPECT_EQ(FMessages.Textes(), QStringList{"Vos droits sont insuffisants."});
  EXPECT_EQ(FFenetre->EcranCourant(), ecran);
  EXPECT_EQ(FFenetre->GroupeDeTravail()->GetOnglets()->ObjetAffichageCourant->ID, QStringLiteral("PLANGS"));
  // The lock button locks: the screen goes, the logo comes back.
  FFenetre->ExecuterCommande(QStringLiteral("BoutonVerrou"));
  EXPECT_TRUE(FFenetre->EstVerrouille());
  EXPECT_FALSE(FFenetre->EcranCourant());
  EXPECT_TRUE(LogoVisible());
  EXPECT_EQ(FFenetre->Caption(), QStringLiteral("Contrôleur ORBALIS 2012 - 0.5.3"));
}

// An in-place input running under the click (its loop waits for it): no display changes, and the
// input is asked to end (validated); once it has ended, the same click changes the display.
TEST_F(FenetrePrincipale_, PasDeChangementDAffichagePendantUneSaisie) {
  ReponseDialogue = IdentSuperviseurFenetre;
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), false));
  QWidget* ecran = FFenetre->EcranCourant();
  ASSERT_TRUE(ecran);
  bool saisie = true;
  DefinirTestSaisieEnCours([&saisie] { return saisie; });
  EtatFinSaisie() = 0;
  EXPECT_FALSE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false));
  EXPECT_EQ(FFenetre->EcranCourant(), ecran);
  EXPECT_EQ(FFenetre->GroupeDeTravail()->GetOnglets()->ObjetAffichageCourant->ID, QStringLiteral("PLANGS"));
  EXPECT_TRUE(SaisieReussie(EtatFinSaisie()));
  // The tab bar's own page change is refused the same way.
  bool page = true;
  FFenetre->ControleOnglets()->OnQueryPageActivate(nullptr, nullptr, page);
  EXPECT_FALSE(page);
  saisie = false;
  EtatFinSaisie() = 0;
  FFenetre->ControleOnglets()->OnQueryPageActivate(nullptr, nullptr, page);
  EXPECT_TRUE(page);
  EXPECT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false));
  EXPECT_NE(FFenetre->EcranCourant(), ecran);
  DefinirTestSaisieEnCours({});
}

// A click on a tab while a real in-place editor's loop waits under it (as after Return in a
// list's cell, which opens the next row's editor): the editor is asked to end (validated) and its
// screen stays until the loop has returned; the click is then done, with no second click, unless
// another edit began meanwhile (its screen stays too, and the click is lost).
TEST_F(FenetrePrincipale_, UnClicSurUnOngletPendantUneSaisieEstFaitUneFoisElleFinie) {
  ReponseDialogue = IdentSuperviseurFenetre;
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false));
  QPointer<QWidget> ecran = FFenetre->EcranCourant();
  ASSERT_TRUE(ecran);
  TVmControleOngletsEtAffichages* barre = FFenetre->ControleOnglets();
  TOnglets* onglets = FFenetre->GroupeDeTravail()->GetOnglets();
  const TGraphicTab* plannings = barre->GraphicsObjetAffichage(onglets->GetItemFromIndex(0));
  ASSERT_TRUE(plannings);
  const QPoint clic = plannings->Geometrie.center();
  // The display buttons placed one after the other first (the bar takes no click meanwhile).
  QDeadlineTimer limite(std::chrono::seconds(20));
  while (barre->PlacementEnCours() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_FALSE(barre->PlacementEnCours());
  // An edit on the users screen, with what its loop does first (a click, or nothing but the end).
  const auto editer = [&](bool ACliquer) {
    int saisies = -1;
    bool ecranGarde = false;
    QTimer::singleShot(0, barre, [&] {
      saisies = NombreSaisiesEnCours();
      if (ACliquer) QTest::mouseClick(barre, Qt::LeftButton, {}, clic);
      // A click that left the edit running is a failure, not a wait without end.
      if (EtatFinSaisie() == 0) TerminerSaisieEnCours(!ACliquer);
      ecranGarde = ecran && FFenetre->EcranCourant() == ecran;
    });
    QString texte = QStringLiteral("Martin");
    uint8_t touche = 0;
    const bool valide =
        EditerTexteDansRect(ecran, QRect(5, 30, 100, 19), 32, true, false, ValiderSurEntree, false, touche, texte);
    EXPECT_EQ(valide, ACliquer);
    EXPECT_EQ(saisies, 1);
    EXPECT_TRUE(ecranGarde);
    EXPECT_TRUE(ecran);
    EXPECT_EQ(FFenetre->EcranCourant(), ecran.data());
    EXPECT_EQ(onglets->ObjetAffichageCourant->ID, QStringLiteral("UTLS"));
  };
  // Another edit began before the loop came back: the click is not done under it, nor after it.
  editer(true);
  editer(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(onglets->ObjetAffichageCourant->ID, QStringLiteral("UTLS"));
  ASSERT_EQ(FFenetre->EcranCourant(), ecran.data());
  // Back in the event loop, the click is done.
  editer(true);
  limite.setRemainingTime(std::chrono::seconds(20));
  while (onglets->ObjetAffichageCourant->ID != QLatin1String("PLANGS") && !limite.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(onglets->ObjetAffichageCourant->ID, QStringLiteral("PLANGS"));
  EXPECT_NE(FFenetre->EcranCourant(), ecran.data());
  EXPECT_EQ(NombreSaisiesEnCours(), 0);
}

TEST_F(FenetrePrincipale_, VerrouilleeSeulsQuitterAProposEtLeVerrouPassent) {
  int executees = 0;
  for (const char* nom : {"CmdMessagerieElectronique", "CmdAfficherJournalEvenements", "CmdMAJOb"})
    FFenetre->DefinirCommande(QString::fromLatin1(nom), [&] { ++executees; });
  for (const char* nom : {"CmdMessagerieElectronique", "CmdAfficherJournalEvenements", "CmdMAJOb"})
    FFenetre->ExecuterCommande(QString::fromLatin1(nom));
  EXPECT_EQ(executees, 0);
  EXPECT_EQ(Dialogues, (QList<int>{0, 0, 0}));
  // The supervisor's password: the command runs.
  ReponseDialogue = IdentSuperviseurFenetre;
  FFenetre->ExecuterCommande(QStringLiteral("CmdMessagerieElectronique"));
  EXPECT_EQ(executees, 1);
}

// Escape never closes the main window (nor a dialog's own rejection); its close box and "Quitter"
// do. Its size is fixed, so that the window manager offers no resizing.
TEST_F(FenetrePrincipale_, EchapNeFermePasLaFenetreQuitterLaFerme) {
  int fermetures = 0;
  FFenetre->SurFermeture = [&] { ++fermetures; };
  EXPECT_EQ(FFenetre->minimumSize(), FFenetre->maximumSize());
  EXPECT_EQ(FFenetre->size(), FFenetre->minimumSize());
  FFenetre->show();
  QApplication::setActiveWindow(FFenetre.get());
  EXPECT_EQ(FFenetre->size(), FFenetre->minimumSize());
  for (int i = 0; i < 2; ++i) QTest::keyClick(FFenetre.get(), Qt::Key_Escape);
  QMetaObject::invokeMethod(FFenetre.get(), "reject");
  QCoreApplication::processEvents();
  EXPECT_TRUE(FFenetre->isVisible());
  EXPECT_EQ(fermetures, 0);
  // F10 opens the first menu; each menu has its letter.
  QTest::keyClick(FFenetre.get(), Qt::Key_F10);
  EXPECT_EQ(FFenetre->MenuPrincipal()->activeAction(), FFenetre->Menu(QStringLiteral("MenuFichier"))->menuAction());
  QStringList titres;
  for (QAction* a : FFenetre->MenuPrincipal()->actions())
    if (a->isVisible()) titres << a->text();
  EXPECT_EQ(titres, (QStringList{"&Fichier", "&Préférences", "&Internet", "&Assistance", "&?"}));
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  // "Quitter": the close runs its rule (the supervisor asked, the dialog cancelled, the server
  // being stopped) and the window goes.
  FFenetre->ExecuterCommande(QStringLiteral("CmdQuitter"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(FFenetre->isVisible());
  EXPECT_EQ(fermetures, 1);
}

TEST_F(FenetrePrincipale_, LibelleDuVerrouillageAutomatique) {
  QAction* item = FFenetre->Menu(QStringLiteral("MenuPreferences"))->actions().value(0);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), QStringLiteral("Désactiver le verrouillage automatique de l'application"));
  ReponseDialogue = IdentSuperviseurFenetre;
  FFenetre->ExecuterCommande(QStringLiteral("CmdActiverDesactiverVerrouillageAuto"));
  EXPECT_FALSE(FFenetre->VerrouillageAutomatique());
  EXPECT_EQ(item->text(), QStringLiteral("Activer le verrouillage automatique de l'application (3 min. d'inactivité)"));
}

}  // namespace

namespace {

// The French module is written from the catalogue: the texts of every library the window uses are
// in it, with their module and identifier.
TEST(ChainesFenetreControleur, TextesDesBibliothequesDeLaFenetreDeclares) {
  const std::pair<const char*, const char*> cles[] = {
      {"EcrAffMessageAvecPhoto", "RS_Fermer"},            // tools
      {"GUITestRunnerVelmora", "RS_Fermer"},              // tools, same identifier in another module
      {"EcrListeProfilsUtilisateurs", "ProfilsUtilisateurs_RS_Titre"},  // screens, declared in their file
      {"FicheSkinMAJAuto", "Titre"},                     // messaging windows
      {"ClientSmtp", "SParametresSmtpIncomplets"},       // messaging services
  };
  for (const auto& [module, identifiant] : cles)
    EXPECT_NE(TCatalogueChaines::NumeroRessource(QString::fromLatin1(module), QString::fromLatin1(identifiant)), 0)
        << module << "/" << identifiant;
}

}  // namespace

// The skin manager's two colour sets are the product's own, whatever the language module calls
// them: a translated set name must not leave the window on the fallback set.
TEST(FenetrePrincipaleCouleurs, JeuxDonnesSansPasserParLeursNoms) {
  DefinirTraduction([](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
    if (AModule == QLatin1String("VmConstantes")) return QStringLiteral("[%1]").arg(AIdentifiant);
    return std::nullopt;
  });
  TNoyauServeurLicences noyau;
  QWidget* fenetre = CreerFenetreControleur(noyau, nullptr);
  ASSERT_NE(fenetre, nullptr);
  const TRef<IGestionSkin> skin = GetGestionSkin();
  ASSERT_TRUE(skin);
  TJeuxCouleurs jeu0, jeu1;
  skin->GetJeuCouleursNumero(0, jeu0);
  skin->GetJeuCouleursNumero(1, jeu1);
  const TJeuxCouleurs banquise = JeuCouleursPredefini(JC_Banquise), souris = JeuCouleursPredefini(JC_Souris);
  EXPECT_EQ(jeu0.CouleurMoyen1, banquise.CouleurMoyen1);
  EXPECT_EQ(jeu0.CouleurFoncee, banquise.CouleurFoncee);
  EXPECT_EQ(jeu1.CouleurMoyen1, souris.CouleurMoyen1);
  EXPECT_EQ(jeu1.CouleurFoncee, souris.CouleurFoncee);
  LibererFenetreControleur(fenetre);
  DefinirTraduction(nullptr);
}
