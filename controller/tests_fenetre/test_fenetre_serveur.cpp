// The main window over a real server on loopback: the start/stop button's confirmation when data
// servers are connected, the close question by the kinds of the connected clients, and the
// connection settings saved on close (in a temporary registry).

#include "fenetre_serveur_licences.h"
#include "information_controleur_essai.h"
#include "messages_scriptes.h"
#include "noyau_clients.h"
#include "noyau_connexion.h"
#include "noyau_information.h"

#include "controles_pack.h"
#include "ecran_affectations.h"
#include "ecran_panneau_securite.h"
#include "ecran_parametres_controleur.h"
#include "ecran_parametres_securite.h"
#include "ecran_profils_utilisateurs.h"
#include "enregistrements_pairs.h"
#include "enregistrements_utilisateurs.h"
#include "fenetre_commandes.h"
#include "registre.h"
#include "serveur_controleur.h"
#include "serveur_essai_fenetre.h"
#include "tables_pairs.h"
#include "variable_environnement_essai.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

class FenetreServeur_ : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asserted first because the registry redirection and everything after it depend on the
    // temporary directory.
    ASSERT_TRUE(FDossier.isValid());
    // Installs the application information extension that TearDown removes again by its IID, so
    // each test starts without a leftover one.
    InstallerInformationControleurEssai();
    // The supervisor is connected: the server's vetoes pass without a dialog.
    FNoyau.SetLectureDroits([](uint32_t, uint32_t) { return TypeDroitsOperateur{true, true, true, true}; });
    // User 1 stays connected for the whole fixture; the test that locks sets it to 0 itself.
    FNoyau.SetUtilisateurConnecte(1);
    FServeur = CreerServeurEssaiFenetre(FNoyau);
    FFenetre = std::make_unique<TFormServeurLicences>(FNoyau, FServeur);
    // The window is initialised before the server's communications start, so it already exists
    // when the server becomes active.
    FFenetre->Initialiser();
    // Only the TCP mask is activated; the assertion makes every test start from a running server.
    FServeur->ActiverCommunications(TVmClientServeur::MasqueTcp);
    ASSERT_TRUE(FServeur->EstActif());
  }
  void TearDown() override {
    // The window goes before the server it was built over is released, so it never outlives that
    // server.
    FFenetre.reset();
    LibererServeurEssaiFenetre(FServeur);
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
  // Adds a client straight to the server's table, each call with its own identities: the third
  // call (FClients = 2) gives user 12, connection and parent connection 1002, and address
  // 0x0A000003 in network order.
  void Connecter(TypeGenreProcess AProcessus, TypeStatutConnection AStatut, uint8_t AGenreUtilisateur) {
    TypeClientIP c;
    c.GenreClient = AProcessus;
    c.Statut = AStatut;
    c.GenreUtilisateur = AGenreUtilisateur;
    c.IdentUtilisateur = 10 + FClients;
    c.IdentConnexion = c.IdentConnexionParent = 1000 + FClients;
    c.Adresse.sin_family = AF_INET;
    c.Adresse.sin_addr.s_addr = htonl(0x0A000001 + FClients);
    ++FClients;
    // A zero return from Creer means the client was not added.
    ASSERT_NE(FServeur->GetClientsConnectes()->Creer(c), 0u);
  }
  // Clicks the start/stop button found by its object name, as a user would.
  void Bouton() { FFenetre->findChild<TVmbsSkinButton*>(QStringLiteral("ButtonArretDemarrage"))->click(); }

  // Declared before the two environment variables so that its path exists when they are built;
  // members are initialised in declaration order, so moving this field below them would point the
  // registry at an invalid directory.
  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FUtilisateur{"ORB_REGISTRE_UTILISATEUR", FDossier.filePath(QStringLiteral("u")).toUtf8()};
  TVariableEnvironnementEssai FMachine{"ORB_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("m")).toUtf8()};
  // Records every message the window shows and answers it with the reply queued by Repondre.
  TMessagesScriptes FMessages;
  TNoyauServeurLicences FNoyau;
  TVmServeurLicences* FServeur = nullptr;
  std::unique_ptr<TFormServeurLicences> FFenetre;
  int FClients = 0;
};

// Compared as exact text, with the carriage return and line feed inside it.
const QString QuestionServeurs = QStringLiteral("Des serveurs sont en service. \r\nConfirmez-vous la désactivation du contrôleur ?");

TEST_F(FenetreServeur_, ArretSousDesServeursDeDonneesConfirme) {
  Connecter(GP_Serveur, NonAutorise, 0);
  // No keeps the server running; the second click, answered Yes, stops it.
  FMessages.Repondre(mrNo);
  Bouton();
  EXPECT_EQ(FMessages.Textes(), QStringList{QuestionServeurs});
  EXPECT_TRUE(FServeur->EstActif());
  FMessages.Repondre(mrYes);
  Bouton();
  EXPECT_FALSE(FServeur->EstActif());
  EXPECT_EQ(FFenetre->findChild<QLabel*>(QStringLiteral("LabelTitre"))->text(),
            QStringLiteral("Contrôleur ORBALIS désactivé"));
  // Started again by the button, with no question.
  Bouton();
  EXPECT_TRUE(FServeur->EstActif());
  // Two messages: the two questions; the restart added none.
  EXPECT_EQ(FMessages.Messages.size(), 2u);
}

TEST_F(FenetreServeur_, ArretSousDesClientsSansQuestion) {
  // A standard user allowed to modify does not make the stop ask anything.
  Connecter(GP_Client, AutoriseModif, GU_Standard);
  Bouton();
  EXPECT_TRUE(FMessages.Messages.empty());
  EXPECT_FALSE(FServeur->EstActif());
}

TEST_F(FenetreServeur_, FermetureSelonLesClientsConnectes) {
  // Guests and data servers do not count: no question, the server stops, the window closes and
  // the settings are saved.
  Connecter(GP_Client, AutoriseConsult, GU_Invite);
  Connecter(GP_Serveur, NonAutorise, 0);
  // The auto-lock switch is set before closing because closing saves it with the connection
  // settings.
  FFenetre->SetVerrouillageAutomatique(false);
  EXPECT_TRUE(FFenetre->close());
  EXPECT_TRUE(FMessages.Messages.empty());
  EXPECT_FALSE(FServeur->EstActif());
  EXPECT_FALSE(ChargerConnexionControleur(*FServeur, true));
  VCLRegis::TRegistre registre;
  registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
  // The TCP port is read from the machine hive and the UDP port from the user hive: the save
  // splits them between the two.
  EXPECT_EQ(registre.LireChaineMachine(QStringLiteral("Port TCP Serveur"), QString()), QStringLiteral("0"));
  EXPECT_EQ(registre.LireChaineUtilisateur(QStringLiteral("Port UDP Serveur"), QString()), QStringLiteral("0"));
}

TEST_F(FenetreServeur_, FermetureAvecUnClientEnConsultationDemandee) {
  Connecter(GP_Client, AutoriseConsult, GU_Standard);
  FMessages.Repondre(mrNo);
  // close() returns false because the No answer keeps the window open.
  EXPECT_FALSE(FFenetre->close());
  EXPECT_EQ(FMessages.Textes(), QStringList{"Voulez-vous vraiment quitter ?"});
  EXPECT_TRUE(FServeur->EstActif());
  // Nothing saved while the window stays.
  VCLRegis::TRegistre registre;
  registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
  // An empty last-save entry shows that the refused close wrote nothing.
  EXPECT_EQ(registre.LireChaineMachine(QStringLiteral("Derniere Sauvegarde"), QString()), QString());
  // The switch keeps its default, on, since nothing changed it.
  EXPECT_TRUE(FFenetre->VerrouillageAutomatique());
}

TEST_F(FenetreServeur_, EcransDeSecuriteEtMenuInterne) {
  // Installs the real screen factories; the lambda given returns no object.
  InstallerCommandesFenetreControleur(FFenetre.get(), [] { return nullptr; });
  // Without the internal-use key the internal menu stays hidden.
  EXPECT_FALSE(FFenetre->Menu(QStringLiteral("CmdMenuVELMORA"))->menuAction()->isVisible());
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_SECR"), QStringLiteral("LISTE"), false));
  EXPECT_TRUE(dynamic_cast<TFicheParametreSecuriteClientServeur*>(FFenetre->EcranCourant()));
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_SECR"), QStringLiteral("RECAPITULATIF"), false));
  EXPECT_TRUE(dynamic_cast<TFichePanneauControleSecuriteClientServeur*>(FFenetre->EcranCourant()));
  // The factories outlive the window: put the placeholders back for the other tests.
  RetirerCommandesFenetreControleur();
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_SECR"), QStringLiteral("LISTE"), false));
  EXPECT_FALSE(dynamic_cast<TFicheParametreSecuriteClientServeur*>(FFenetre->EcranCourant()));
}

TEST_F(FenetreServeur_, EcransDeLaBaseUtilisateursEtParametresDeConnexion) {
  InstallerCommandesFenetreControleur(FFenetre.get(), [] { return nullptr; });
  // Each case names a tab, a display and a type check; the captureless lambdas convert to the
  // function pointer.
  struct Cas {
    const char* Onglet;
    const char* Affichage;
    bool (*EstDuType)(QWidget*);
  };
  const Cas cas[] = {
      {"PRM_CNX", "LISTE", [](QWidget* w) { return dynamic_cast<TFicheParametresControleur*>(w) != nullptr; }},
      {"UTLS", "LST_PRF_UTIL", [](QWidget* w) { return dynamic_cast<TFicheProfilsUtilisateurs*>(w) != nullptr; }},
      {"UTLS", "AFF_UTL", [](QWidget* w) { return dynamic_cast<TFicheListesAffectationUtilisateurs*>(w) != nullptr; }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Affichage);
    ASSERT_TRUE(FFenetre->ActiverAffichage(QString::fromLatin1(c.Onglet), QString::fromLatin1(c.Affichage), true));
    EXPECT_TRUE(c.EstDuType(FFenetre->EcranCourant()));
    // A server or user-base event refreshes the screen without losing it.
    FFenetre->RafraichirEcranCourant();
    EXPECT_TRUE(c.EstDuType(FFenetre->EcranCourant()));
    // Compared through std::string so that the text is compared, not the pointer.
    if (c.Onglet == std::string("PRM_CNX")) {
      // Nothing is saved while the connection screen stays; its going saves the settings in both
      // hives with the window's auto-lock switch.
      VCLRegis::TRegistre registre;
      registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
      EXPECT_EQ(registre.LireChaineMachine(QStringLiteral("Port TCP Serveur"), QString()), QString());
      FFenetre->SetVerrouillageAutomatique(false);
      // Leaving the connection screen frees it for a deferred deletion.
      ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_PRF_UTIL"), false));
      // Runs the deferred deletion, which is when the leaving screen writes its settings; before
      // this, the reads below would still be empty.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(registre.LireChaineMachine(QStringLiteral("Port TCP Serveur"), QString()), FServeur->GetPortTcpServeur());
      EXPECT_EQ(registre.LireChaineUtilisateur(QStringLiteral("Port UDP Serveur"), QString()), FServeur->GetPortUdpServeur());
      EXPECT_FALSE(registre.LireChaineUtilisateur(QStringLiteral("Derniere Sauvegarde"), QString()).isEmpty());
      // Default 1 with 0 expected, so the value read is the switched-off one written at the save.
      EXPECT_EQ(registre.LireEntier(QStringLiteral("Verrouillage automatique actif"), 1, OLC_MachineUser), 0);
    }
  }
  RetirerCommandesFenetreControleur();
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_CNX"), QStringLiteral("LISTE"), false));
  EXPECT_FALSE(dynamic_cast<TFicheParametresControleur*>(FFenetre->EcranCourant()));
}

TEST_F(FenetreServeur_, ParametresEnregistresQuandLaFenetrePartAvantLEcranLibere) {
  InstallerCommandesFenetreControleur(FFenetre.get(), [] { return nullptr; });
  ASSERT_TRUE(FFenetre->ActiverAffichage(QStringLiteral("PRM_CNX"), QStringLiteral("LISTE"), false));
  // The lock releases the screen for a deferred deletion; the window goes before the loop turns.
  FNoyau.SetUtilisateurConnecte(0);
  ASSERT_FALSE(FFenetre->EcranCourant());
  // The window is destroyed before any event loop runs the deferred deletion; the settings must
  // still be saved.
  FFenetre.reset();
  VCLRegis::TRegistre registre;
  registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
  EXPECT_EQ(registre.LireChaineMachine(QStringLiteral("Port TCP Serveur"), QString()), FServeur->GetPortTcpServeur());
  // Default 0 with 1 expected: the auto-lock switch was left on and is saved as such.
  EXPECT_EQ(registre.LireEntier(QStringLiteral("Verrouillage automatique actif"), 0, OLC_MachineUser), 1);
  RetirerCommandesFenetreControleur();
}

TEST_F(FenetreServeur_, TestsDesServicesDeLaBaseRefusesHorsSuperviseur) {
  InstallerCommandesFenetreControleur(FFenetre.get(), [] { return nullptr; });
  // A connected user who is not the supervisor, with no password dialog: refused, nothing runs and
  // the refusal is said once.
  FNoyau.SetLectureDroits([](uint32_t, uint32_t) { return TypeDroitsOperateur{true, false, true, false}; });
  FFenetre->ExecuterCommande(QStringLiteral("CmdTestServiceBaseUTI"));
  // Exactly one refusal text, and the command's test did not run.
  EXPECT_EQ(FMessages.Textes(), QStringList{QStringLiteral("Vos droits sont insuffisants.")});
  RetirerCommandesFenetreControleur();
}

}  // namespace
