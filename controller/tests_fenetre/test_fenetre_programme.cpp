// What the window program installs around its main window, in this process:
// - the supervisor unlocks the real window with its password dialog, and then acts on the user
//   base: a user created on the users screen, her password set, a right ticked, users imported,
//   until the lock button locks it;
// - the window closed ("Quitter") asks the program to stop, but not when the close is refused;
// - keyboard and mouse input restart the inactivity delay (the program's own registration installs
//   the input watch);
// - the journal command opens the journal through the desktop, and says where it is when nothing
//   can;
// - incomplete mail settings open the mail settings window before a sending;
// - the start-up update check gives up on a service it cannot reach, with the reason.

#include "../../userbase/tests/aide_gestionnaire_utilisateurs.h"
#include "chemins.h"
#include "droits_utilisateurs.h"
#include "ecran_utilisateurs.h"
#include "fenetre_application.h"
#include "fenetre_commandes.h"
#include "fenetre_confirmation.h"
#include "fenetre_serveur_licences.h"
#include "fenetre_services.h"
#include "fiche_parametres_internet.h"
#include "import_utilisateurs.h"
#include "information_controleur_essai.h"
#include "journal_evenements.h"
#include "liste_moteur.h"
#include "messages_scriptes.h"
#include "noyau_droits.h"
#include "noyau_information.h"
#include "serveur_controleur.h"
#include "skin_liste.h"
#include "sources_texte.h"
#include "stockage_parametres_smtp.h"
#include "traitements_utilisateurs.h"
#include "utilisateur_connecte.h"
#include "variable_environnement_essai.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

namespace {

// Answers the password dialogs of the process as the supervisor with a password (OK, at most
// three times: a wrong answer is then cancelled), or cancels them.
class TReponseMotDePasse {
 public:
  explicit TReponseMotDePasse(std::optional<QString> AMotDePasse) : FMotDePasse(std::move(AMotDePasse)) {
    QObject::connect(&FMinuterie, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialogue = dynamic_cast<TPasswordDlgSkinee*>(w);
        if (!dialogue || !dialogue->isVisible() || dialogue == FDernier) continue;
        ++Demandes;
        FDernier = dialogue;
        if (FMotDePasse && Demandes <= 3) {
          if (dialogue->EditLogin()->text().isEmpty()) dialogue->EditLogin()->setText(QStringLiteral("SPR"));
          dialogue->EditMotDePasse()->setText(*FMotDePasse);
          dialogue->OKBtn()->click();
        } else {
          dialogue->CancelBtn()->click();
        }
        // The same dialog asked again (a wrong password) is answered at the next tick.
        QTimer::singleShot(0, &FMinuterie, [this] { FDernier = nullptr; });
        return;
      }
    });
    FMinuterie.start(20);
  }
  int Demandes = 0;

 private:
  std::optional<QString> FMotDePasse;
  QTimer FMinuterie;
  QPointer<QWidget> FDernier;
};

// The main window as the window program makes it (skin, window, password dialog, commands and
// screens) over a user base in a temporary folder, with the connected-user service of the program.
class FenetreOperateur : public EnvironnementBaseControleur {
 protected:
  void SetUp() override {
    EnvironnementBaseControleur::SetUp();
    if (HasFatalFailure()) return;
    FSystemctl = std::make_unique<TVariableEnvironnementEssai>("ORB_SYSTEMCTL", "/bin/true");
    FRegistreU = std::make_unique<TVariableEnvironnementEssai>("ORB_REGISTRE_UTILISATEUR",
                                                               (FRegistre.path()).toUtf8());
    InstallerInformationControleurEssai();
    TSingletonDictionnaireExtensions::AjouterExtension(
        IGestionUtilisateurConnecte::IID,
        TRef<IInterface>(static_cast<IGestionUtilisateurConnecte*>(Creer<TGestionUtilisateurConnecte>(FGestion.get()))));
    TXiUtilisateur* t = B->GetTableUtilisateur();
    TypeUtilisateur spr;
    ASSERT_TRUE(t->EssayerLire(t->NumeroSuperUtilisateur(), spr));
    spr.MotDePasse.SetValeur(u"MAITRE");
    ASSERT_TRUE(t->ModifierArticle(t->NumeroSuperUtilisateur(), &spr));
    FSuperviseur = spr.Ident;
    FNoyau.SetLectureDroits(LectureDroitsBaseEnregistree());
    FServeur = CreerServeurEssaiFenetre(FNoyau);
    FWidget = CreerFenetreControleur(FNoyau, FServeur);
    Fenetre = dynamic_cast<TFormServeurLicences*>(FWidget);
    ASSERT_TRUE(Fenetre);
    InstallerCommandesFenetreControleur(Fenetre, [] { return nullptr; });
    MontrerFenetreControleur(Fenetre);
    TerminerActivationFenetreControleur(Fenetre, false);
  }
  void TearDown() override {
    FNoyau.SetUtilisateurConnecte(0);
    if (FWidget) {
      RetirerCommandesFenetreControleur();
      FNoyau.SetConfirmationIdentite(nullptr);
      LibererFenetreControleur(FWidget);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (FServeur) {
      FServeur->DesactiverCommunications(MDA_Aucun, 0, true);
      FServeur->Liberer();
    }
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionUtilisateurConnecte::IID);
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
    FRegistreU.reset();
    FSystemctl.reset();
    EnvironnementBaseControleur::TearDown();
  }
  bool CreerParTraitement(const QString& ALogin) {
    TypeLoginCrypte login;
    login.SetValeur(ALogin);
    uint32_t numero = 0;
    return CreerUtilisateurStandard(ALogin.toLower(), QString(), login, numero).Succes;
  }
  // Users imported from delimited text, as the import windows run it.
  QString Importer(const QStringList& ALignes) {
    const QString entete = QStringLiteral("Nom;Prenom;Login");
    std::unique_ptr<TImportUtilisateurs> import = TImportExport::Creer<TImportUtilisateurs>();
    QBuffer flux;
    flux.setData((entete + u'\n' + ALignes.join(u'\n') + u'\n').toUtf8());
    flux.open(QIODevice::ReadOnly);
    TOptionsFormatImportOb format;
    TSourceImportTxt source(&flux, u';', 1, &format, nullptr);
    std::unique_ptr<TCorrespondanceImport> correspondance;
    source.InitialiserCorrespondance(correspondance);
    const QStringList noms = entete.split(u';');
    for (qsizetype i = 0; i < noms.size(); ++i)
      correspondance->Associer(QString::number(i + 1), import->ChercherChampParNomRef(noms[i]));
    import->PreparerImport(format);
    import->LancerImport(source, *correspondance, TypeHandlerImportExport());
    return import->RecupererRapportFinal();
  }
  uint32_t ParLogin(const char* ALogin) {
    return B->GetTableUtilisateur()->RechercherParLogin(QStringView(QString::fromLatin1(ALogin)));
  }

  QTemporaryDir FRegistre;
  std::unique_ptr<TVariableEnvironnementEssai> FSystemctl, FRegistreU;
  TNoyauServeurLicences FNoyau;
  TVmServeurLicences* FServeur = nullptr;
  QWidget* FWidget = nullptr;
  TFormServeurLicences* Fenetre = nullptr;
  uint32_t FSuperviseur = 0;
};

TEST_F(FenetreOperateur, LeSuperviseurDeverrouilleEtAgitJusquAuVerrou) {
  ASSERT_TRUE(Fenetre->EstVerrouille());
  EXPECT_FALSE(CreerParTraitement(QStringLiteral("AVANT")));

  // The lock button asks the current tab, whose access shows the password dialog.
  {
    TReponseMotDePasse reponse(QStringLiteral("MAITRE"));
    Fenetre->ExecuterCommande(QStringLiteral("BoutonVerrou"));
    EXPECT_EQ(reponse.Demandes, 1);
  }
  ASSERT_FALSE(Fenetre->EstVerrouille());
  EXPECT_EQ(FNoyau.GetUtilisateurConnecte(), FSuperviseur);
  EXPECT_EQ(LireUtilisateurActif(), (TypeUtilisateurActif{AutoriseModif, 0, FSuperviseur, 0}));

  // A user created on the users screen of the window (its editor scripted: login, name, first
  // name, then the end of the creation).
  ASSERT_TRUE(Fenetre->ActiverAffichage(QStringLiteral("UTLS"), QStringLiteral("LST_UTIL"), false));
  auto* ecran = dynamic_cast<TFicheListeUtilisateurs*>(Fenetre->EcranCourant());
  ASSERT_TRUE(ecran);
  std::deque<std::optional<QString>> saisies = {QStringLiteral("ADURAND"), QStringLiteral("Durand"),
                                                QStringLiteral("Alice"), std::nullopt};
  ecran->Editeur = [&](int, int, const TypeDecisionEcran&, TypeToucheDeValidation& ATouche) {
    ATouche = tvRetour;
    if (saisies.empty()) return std::optional<QString>();
    const std::optional<QString> s = saisies.front();
    saisies.pop_front();
    return s;
  };
  QStringList messages;
  ecran->Message = [&](const QString& m, const QString& titre) { messages << titre + " | " + m; };
  ecran->ListeUtilisateurs->ListeInterne()->Creer({ecran->Colonne(TypeColonneUtilisateurs::Login), 1});
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  const uint32_t alice = ParLogin("ADURAND");
  ASSERT_NE(alice, 0u);
  // Her password set, a right ticked on a user profile, as the screens' treatments do it.
  EXPECT_TRUE(ModifierMotDePasseUtilisateur(alice, QStringLiteral("SECRET1"), true).Succes);
  const uint32_t modification = B->GetTableGroupeUtilisateurs()->RechercherParNom(QStringLiteral("Modification"));
  TypeCochesDroits coches;
  ASSERT_TRUE(LireDroitsGroupe(modification, coches));
  coches.RechercheDeSalles = !coches.RechercheDeSalles;
  EXPECT_TRUE(ModifierDroitsGroupe(modification, coches).Succes);
  // Users imported.
  EXPECT_TRUE(Importer({QStringLiteral("Martin;Paul;pmartin"), QStringLiteral("Petit;Lea;lpetit")}).contains(QStringLiteral("2")));
  EXPECT_NE(ParLogin("PMARTIN"), 0u);
  EXPECT_NE(ParLogin("LPETIT"), 0u);
  // The screen shows them, as the people at the window see it.
  QTest::qWait(50);
  ecran->Actualiser();
  EXPECT_GT(ecran->LigneUtilisateur(alice), 0);
  const QString captures = QStringLiteral(ORB_BINARY_DIR "/controller/captures");
  QDir().mkpath(captures);
  EXPECT_TRUE(Fenetre->grab().toImage().save(captures + QStringLiteral("/principale_deverrouillee_utilisateurs.png")));

  // The lock button locks: nobody acts any more.
  Fenetre->ExecuterCommande(QStringLiteral("BoutonVerrou"));
  EXPECT_TRUE(Fenetre->EstVerrouille());
  EXPECT_EQ(LireUtilisateurActif(), TypeUtilisateurActif{});
  EXPECT_FALSE(CreerParTraitement(QStringLiteral("APRES")));
  Importer({QStringLiteral("Blanc;Luc;lblanc")});
  EXPECT_EQ(ParLogin("LBLANC"), 0u);
}

TEST_F(FenetreOperateur, QuitterArreteLeProgrammeSaufFermetureRefusee) {
  int arrets = 0;
  DefinirFermetureFenetreControleur(Fenetre, [&] { ++arrets; });
  {
    TReponseMotDePasse reponse(QStringLiteral("MAITRE"));
    FServeur->ActiverSelonOptions();
  }
  ASSERT_TRUE(FServeur->EstActif());
  FNoyau.SetUtilisateurConnecte(0);
  // Nobody connected: the server's stop asks for the supervisor; cancelled, the server and the
  // window stay.
  {
    TReponseMotDePasse annulation(std::nullopt);
    Fenetre->ExecuterCommande(QStringLiteral("CmdQuitter"));
    EXPECT_EQ(annulation.Demandes, 1);
  }
  EXPECT_EQ(arrets, 0);
  EXPECT_TRUE(Fenetre->isVisible());
  // Given: the server stops, the window closes and the program is asked to stop, once.
  {
    TReponseMotDePasse reponse(QStringLiteral("MAITRE"));
    Fenetre->ExecuterCommande(QStringLiteral("CmdQuitter"));
  }
  EXPECT_FALSE(FServeur->EstActif());
  EXPECT_FALSE(Fenetre->isVisible());
  EXPECT_EQ(arrets, 1);
}

// --- the input watch ------------------------------------------------------------------------------

TEST(SurveillanceSaisiesProgramme, LesSaisiesRelancentLeDelai) {
  QDateTime maintenant = QDateTime::fromString(QStringLiteral("2024-03-01T10:00:00"), Qt::ISODate);
  TRef<TControleurActiviteUtilisateurControleur> controleur(
      Creer<TControleurActiviteUtilisateurControleur>(nullptr, 180, [&] { return maintenant; }));
  QWidget cible;
  cible.resize(100, 100);
  cible.show();
  controleur->Demarrer();
  ASSERT_EQ(controleur->GetEcheance(), maintenant.addSecs(180));
  const auto apres = [&](int ASecondes) {
    maintenant = maintenant.addSecs(ASecondes);
    return maintenant.addSecs(180);
  };
  // A key, a button: the delay starts again from now.
  QDateTime attendue = apres(60);
  QKeyEvent touche(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(&cible, &touche);
  EXPECT_EQ(controleur->GetEcheance(), attendue);
  attendue = apres(60);
  QMouseEvent clic(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&cible, &clic);
  EXPECT_EQ(controleur->GetEcheance(), attendue);
  // Without input the deadline stays where it is.
  const QDateTime sansSaisie = controleur->GetEcheance();
  apres(60);
  EXPECT_EQ(controleur->GetEcheance(), sansSaisie);
  // A move counts only when the pointer went somewhere else (and the application is active).
  cible.activateWindow();
  if (QTest::qWaitForWindowActive(&cible, 2000) && QGuiApplication::applicationState() == Qt::ApplicationActive) {
    attendue = apres(10);
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(20, 20), QPointF(321, 123), Qt::NoButton, Qt::NoButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(&cible, &deplacement);
    EXPECT_EQ(controleur->GetEcheance(), attendue);
    apres(10);
    QMouseEvent surPlace(QEvent::MouseMove, QPointF(20, 20), QPointF(321, 123), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(&cible, &surPlace);
    EXPECT_EQ(controleur->GetEcheance(), attendue);
  }
  controleur->Arreter();
}

// --- the journal command ------------------------------------------------------------------------

class TReceveurUrlEssai : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  void ouvrir(const QUrl& AUrl) { Urls << AUrl; }
};

class JournalBureau : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FAncien = GetJournauxEvenements();
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
    TRef<IJournauxEvenements> journaux(Creer<TJournaux>(FDossier.path()));
    journaux->CreerJournaux();
    journaux->AjouterEvenement(QStringLiteral("Interne"), LireChaine(PrioriteInfo), QStringLiteral("essai"), QString(), 0);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IInterface>(journaux));
    FFichier = journaux->GetNomFichier(GJE_HTML);
  }
  void TearDown() override {
    DefinirOuvertureDocumentBureau(nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
    if (FAncien) TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, TRef<IInterface>(FAncien));
  }
  QTemporaryDir FDossier;
  TRef<IJournauxEvenements> FAncien;
  QString FFichier;
};

TEST_F(JournalBureau, LeBureauOuvreLeJournal) {
  ASSERT_FALSE(FFichier.isEmpty());
  TMessagesScriptes messages;
  TReceveurUrlEssai receveur;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &receveur, "ouvrir");
  AfficherJournalEvenementsControleur();
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(receveur.Urls.size(), 1);
  EXPECT_TRUE(receveur.Urls[0].isLocalFile());
  EXPECT_TRUE(receveur.Urls[0].toLocalFile().endsWith(QStringLiteral("/Journal.html")));
  EXPECT_TRUE(QFile::exists(receveur.Urls[0].toLocalFile()));
  EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(JournalBureau, RienNePeutLOuvrirUneBoiteDitOuIlEst) {
  TMessagesScriptes messages;
  QStringList demandes;
  DefinirOuvertureDocumentBureau([&](const QString& AChemin) {
    demandes << AChemin;
    return false;
  });
  AfficherJournalEvenementsControleur();
  EXPECT_EQ(demandes.size(), 1);
  ASSERT_EQ(messages.Messages.size(), 1u);
  EXPECT_TRUE(messages.Messages[0].Texte.contains(FFichier)) << messages.Messages[0].Texte.toStdString();
  EXPECT_TRUE(messages.Messages[0].Texte.startsWith(QStringLiteral("Aucun programme de ce poste n'a pu ouvrir")));
}

// --- what the window program's initialisation installs --------------------------------------------

TEST(ApplicationFenetre, ParametresIncompletsOuvrentLaFenetreDesParametres) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  std::vector<std::unique_ptr<TVariableEnvironnementEssai>> variables;
  for (const char* d : {"appdata", "temp", "config", "donnees", "verrous", "runtime"}) QDir().mkpath(dossier.filePath(QLatin1String(d)));
  const std::pair<const char*, const char*> noms[] = {
      {"APPDATA", "appdata"}, {"TEMP", "temp"}, {"XDG_CONFIG_HOME", "config"}, {"ORB_REGISTRE_UTILISATEUR", "config"},
      {"ORB_REGISTRE_MACHINE", "config"}, {"ORB_DOSSIER_DONNEES", "donnees"}, {"ORB_DOSSIER_VERROUS", "verrous"},
      {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& [nom, d] : noms)
    variables.push_back(std::make_unique<TVariableEnvironnementEssai>(nom, dossier.filePath(QLatin1String(d)).toUtf8()));
  const TypeCompletionParametresSmtp avant = CompletionParametresSmtp();
  DefinirCompletionParametresSmtp(nullptr);

  TApplicationControleurFenetre* application = Creer<TApplicationControleurFenetre>();
  application->Initialiser();
  EXPECT_TRUE(bool(CompletionParametresSmtp()));
  // Nothing stored: the settings are incomplete, and a sending first shows the settings window.
  int fenetres = 0;
  QTimer fermeture;
  QObject::connect(&fermeture, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* fiche = dynamic_cast<TFicheParametresInternet*>(w); fiche && fiche->isVisible()) {
        ++fenetres;
        fiche->reject();
      }
  });
  fermeture.start(20);
  EXPECT_ANY_THROW(ObtenirParametresSmtp());
  fermeture.stop();
  EXPECT_EQ(fenetres, 1);
  application->Terminer();
  EXPECT_FALSE(bool(CompletionParametresSmtp()));
  application->Liberer();
  DefinirCompletionParametresSmtp(avant);
}

TEST(ApplicationFenetre, ServiceDeMiseAJourInjoignableAvecSaRaison) {
  // A port that listens: reached.
  QTcpServer ecoute;
  ASSERT_TRUE(ecoute.listen(QHostAddress::LocalHost, 0));
  QString raison;
  EXPECT_TRUE(ServiceMiseAJourJoignable(QStringLiteral("127.0.0.1"), ecoute.serverPort(), 5000, &raison)) << raison.toStdString();
  // A port closed: refused at once.
  const uint16_t ferme = ecoute.serverPort();
  ecoute.close();
  EXPECT_FALSE(ServiceMiseAJourJoignable(QStringLiteral("127.0.0.1"), ferme, 5000, &raison));
  EXPECT_TRUE(raison.startsWith(QStringLiteral("connexion au service de mise à jour (127.0.0.1) impossible"))) << raison.toStdString();
  // A name no resolver knows (".invalid" is reserved for that).
  EXPECT_FALSE(ServiceMiseAJourJoignable(QStringLiteral("maj.velmora.invalid"), 443, 5000, &raison));
  EXPECT_TRUE(raison == QStringLiteral("l'adresse maj.velmora.invalid est inconnue") ||
              raison.startsWith(QStringLiteral("le service de mise à jour (maj.velmora.invalid) n'a pas répondu")))
      << raison.toStdString();
  // No time at all: it does not wait.
  EXPECT_FALSE(ServiceMiseAJourJoignable(QStringLiteral("maj.velmora.invalid"), 443, 0, &raison));
}

}  // namespace

#include "serveur_essai_fenetre.h"
#include "test_fenetre_programme.moc"
