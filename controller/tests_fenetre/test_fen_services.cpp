// The main window's service commands over the service manager's stand-in (a unit folder and a
// fake systemctl of this file: no test here ever reaches the system's own manager), its update
// entries, its lock button in the tab bar, the refresh of its screen, and the service's save of the
// connection settings when SIGTERM stops it (the real program).
//
// The whole binary runs with the fake systemctl, an empty unit folder and a private registry: the
// main window asks the service manager for its menu's states whenever it is made.

#include "attente_essai.h"
#include "attente_patience.h"
#include "bouton_image.h"
#include "chemins.h"
#include "fenetre_serveur_licences.h"
#include "fenetre_services.h"
#include "information_application.h"
#include "information_controleur_essai.h"
#include "menu_popup.h"
#include "messages_scriptes.h"
#include "mise_a_jour_automatique.h"
#include "noyau_information.h"
#include "onglets_controle.h"
#include "service_nt.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// The stand-in's surroundings for the whole binary, set before anything runs.
class TEnvironnementServicesFen {
 public:
  TEnvironnementServicesFen() {
    QDir racine(FDossier.path());
    for (const char* d : {"bin", "unites", "etats", "systeme", "registre_u", "registre_m"}) racine.mkpath(QString::fromLatin1(d));
    // "show" answers from the unit folder (loaded when the file is there) and the state files;
    // every other command succeeds. Each call is written to the journal, one line each.
    QFile script(Bin() + QStringLiteral("/systemctl"));
    script.open(QIODevice::WriteOnly);
    script.write(QStringLiteral("#!/bin/sh\n"
                                "for a in \"$@\"; do printf '[%s]' \"$a\" >> '%1'; done\n"
                                "echo >> '%1'\n"
                                "if [ \"$1\" = show ]; then\n"
                                "  eval u=\\${$#}\n"
                                "  if [ -f '%2/'\"$u\" ]; then echo LoadState=loaded;\n"
                                "    if [ -f '%3/'\"$u\" ]; then echo ActiveState=$(cat '%3/'\"$u\"); else echo ActiveState=inactive; fi\n"
                                "  else echo LoadState=not-found; echo ActiveState=inactive; fi\n"
                                "fi\n"
                                "exit 0\n")
                     .arg(Journal(), Unites(), Etats())
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ORB_SYSTEMCTL", (Bin() + QStringLiteral("/systemctl")).toUtf8());
    qputenv("ORB_DOSSIER_UNITES_SYSTEMD", Unites().toUtf8());
    qputenv("ORB_DOSSIERS_SYSTEMD", (FDossier.path() + QStringLiteral("/systeme")).toUtf8());
    qputenv("ORB_REGISTRE_UTILISATEUR", (FDossier.path() + QStringLiteral("/registre_u")).toUtf8());
    qputenv("ORB_REGISTRE_MACHINE", (FDossier.path() + QStringLiteral("/registre_m")).toUtf8());
  }
  QString Bin() const { return FDossier.path() + QStringLiteral("/bin"); }
  QString Unites() const { return FDossier.path() + QStringLiteral("/unites"); }
  QString Etats() const { return FDossier.path() + QStringLiteral("/etats"); }
  QString Journal() const { return FDossier.path() + QStringLiteral("/systemctl.journal"); }
  void Vider() const {
    for (const QString& d : {Unites(), Etats()}) {
      QDir dossier(d);
      for (const QString& f : dossier.entryList(QDir::Files)) dossier.remove(f);
    }
  }

 private:
  QTemporaryDir FDossier;
};

TEnvironnementServicesFen& EnvironnementServicesFen() {
  static TEnvironnementServicesFen environnement;
  return environnement;
}
// Made before main, so that no test of this binary ever meets the system's service manager.
const bool EnvironnementServicesFenPret = (EnvironnementServicesFen(), true);

constexpr uint32_t IdentSuperviseurFen = 1;

// A service of the maker installed through the stand-in, as another program of the family would.
bool InstallerServiceFen(const QString& AIdentifiant, const QString& ATitre) {
  TServiceNTVelmora service;
  service.FIdentifiant = AIdentifiant;
  service.FTitre = ATitre;
  service.FDescription = QStringLiteral("Essai");
  QString erreur;
  const bool ok = TServiceControlManager::InstallerServiceNT(service, &erreur);
  if (!ok) ADD_FAILURE() << erreur.toStdString();
  return ok;
}

class FenServices_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnvironnementServicesFenPret);
    EnvironnementServicesFen().Vider();
    FAncienIdentifiant = ServiceNTVelmora()->FIdentifiant;
    FAncienTitre = ServiceNTVelmora()->FTitre;
    ServiceNTVelmora()->FIdentifiant = QStringLiteral("CTRLOb100Service");
    ServiceNTVelmora()->FTitre = QStringLiteral("Ctrl Ob100");
    ServiceNTVelmora()->SetEstLance(false);
    InstallerInformationControleurEssai();
    FNoyau.SetLectureDroits([](uint32_t AIdent, uint32_t) {
      return TypeDroitsOperateur{true, AIdent == IdentSuperviseurFen, true, false};
    });
    FNoyau.SetConfirmationIdentite([](TypeModeConfirmation, uint32_t) { return uint32_t(0); });
  }
  void TearDown() override {
    FFenetre.reset();
    ServiceNTVelmora()->SetEstLance(false);
    ServiceNTVelmora()->FIdentifiant = FAncienIdentifiant;
    ServiceNTVelmora()->FTitre = FAncienTitre;
    EnvironnementServicesFen().Vider();
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
  }
  void CreerFenetre() {
    FFenetre = std::make_unique<TFormServeurLicences>(FNoyau, nullptr);
    FFenetre->Initialiser();
  }
  // The window opened by the supervisor on a screen that counts its refreshes in AActualisations
  // (set back to 0 once it shows); false when the screen could not be shown. The test removes the
  // screen's factory at its end.
  bool OuvrirEcranCompte(int& AActualisations) {
    TFormServeurLicences::DefinirFabriqueEcran(
        QStringLiteral("PLANGS"), QStringLiteral("LISTE"), [](QWidget* AOwner) { return new QWidget(AOwner); },
        [&AActualisations](QWidget*) { ++AActualisations; });
    CreerFenetre();
    FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
    if (!FFenetre->ActiverAffichage(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), true)) return false;
    QCoreApplication::processEvents();
    AActualisations = 0;
    return true;
  }
  // Enabled states of the three service commands, as "create remove all" in 0 and 1.
  QString EtatsServices() const {
    QString r;
    for (const char* nom : {"CmdEnregistrerLeService", "CmdDesEnregistrerLeService", "CmdDesEnregistrerLesServices"})
      r += FFenetre->Item(QString::fromLatin1(nom))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return r;
  }
  TMessagesScriptes FMessages;
  TNoyauServeurLicences FNoyau;
  std::unique_ptr<TFormServeurLicences> FFenetre;
  QString FAncienIdentifiant;
  QString FAncienTitre;
};

TEST_F(FenServices_, CommandesServicesActiveesSelonLeGestionnaire) {
  struct Cas {
    bool Propre;        // the program's own service installed
    const char* Autre;  // another service of the maker, by its title ("" for none)
    bool EnService;     // the program runs as a service
    const char* Attendu;
  };
  const Cas cas[] = {
      {false, "", false, "100"},
      {false, "", true, "100"},
      {true, "", false, "011"},
      {true, "", true, "011"},
      // Another product of the maker does not count for "all the ORBALIS services".
      {false, "Serveur Xy100", false, "100"},
      {false, "Web Ob100", false, "101"},
      {false, "Web Ob100", true, "101"},
      {true, "Web Ob100", false, "011"},
  };
  for (const Cas& c : cas) {
    EnvironnementServicesFen().Vider();
    if (c.Propre) {
      ASSERT_TRUE(InstallerServiceFen(QStringLiteral("CTRLOb100Service"), QStringLiteral("Ctrl Ob100")));
    }
    if (*c.Autre) {
      ASSERT_TRUE(InstallerServiceFen(QStringLiteral("AUTRE%1").arg(qHash(QString::fromUtf8(c.Autre))),
                                      QString::fromUtf8(c.Autre)));
    }
    ServiceNTVelmora()->SetEstLance(c.EnService);
    CreerFenetre();
    EXPECT_EQ(EtatsServices(), QString::fromLatin1(c.Attendu))
        << c.Propre << " " << c.Autre << " " << c.EnService;
    FFenetre.reset();
    ServiceNTVelmora()->SetEstLance(false);
  }
}

TEST_F(FenServices_, CreerPuisSupprimerLeServiceMetAJourLesCommandes) {
  CreerFenetre();
  FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
  int installations = 0, suppressions = 0;
  TFormServeurLicences::TypeServicesSysteme services;
  services.Installer = [&] {
    ++installations;
    return TServiceControlManager::InstallerServiceNT(*ServiceNTVelmora());
  };
  services.Desinstaller = [&] {
    ++suppressions;
    return TServiceControlManager::DesinstallerServiceNT(*ServiceNTVelmora());
  };
  services.Eleve = [] { return false; };
  FFenetre->DefinirServicesSysteme(services);
  EXPECT_EQ(EtatsServices(), QStringLiteral("100"));
  FFenetre->ExecuterCommande(QStringLiteral("CmdEnregistrerLeService"));
  EXPECT_EQ(installations, 1);
  EXPECT_TRUE(QFile::exists(EnvironnementServicesFen().Unites() + QStringLiteral("/CTRLOb100Service.service")));
  EXPECT_EQ(EtatsServices(), QStringLiteral("011"));
  FFenetre->ExecuterCommande(QStringLiteral("CmdDesEnregistrerLeService"));
  EXPECT_EQ(suppressions, 1);
  EXPECT_EQ(EtatsServices(), QStringLiteral("100"));
  // Done in this process, the operation reports itself: the window adds nothing.
  EXPECT_TRUE(FMessages.Textes().isEmpty()) << FMessages.Textes().join(QLatin1Char('|')).toStdString();
}

TEST_F(FenServices_, ServiceObsoleteArreteSIlTourneEtRetire) {
  const QString unite = EnvironnementServicesFen().Unites() + QStringLiteral("/ServiceCRTLOb.service");
  const auto appels = [] {
    QFile f(EnvironnementServicesFen().Journal());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  struct Cas {
    bool Installe;
    const char* Etat;  // "" for no state file (stopped)
    bool Arrete;
  };
  for (const Cas& c : {Cas{false, "", false}, Cas{true, "", false}, Cas{true, "active", true}}) {
    EnvironnementServicesFen().Vider();
    QFile::remove(EnvironnementServicesFen().Journal());
    if (c.Installe) {
      ASSERT_TRUE(InstallerServiceFen(QStringLiteral("ServiceCRTLOb"), QStringLiteral("Ctrl Ob")));
    }
    if (*c.Etat) {
      QFile etat(EnvironnementServicesFen().Etats() + QStringLiteral("/ServiceCRTLOb.service"));
      ASSERT_TRUE(etat.open(QIODevice::WriteOnly));
      etat.write(c.Etat);
    }
    CreerFenetre();
    EXPECT_FALSE(QFile::exists(unite)) << c.Installe << c.Etat;
    EXPECT_EQ(appels().contains(QStringLiteral("[stop][--no-block][ServiceCRTLOb.service]")), c.Arrete) << c.Etat;
    EXPECT_EQ(appels().contains(QStringLiteral("[disable][ServiceCRTLOb.service]")), c.Installe);
    FFenetre.reset();
  }
}

TEST_F(FenServices_, SuppressionRefuseeEnServiceAvecLeNomCommercial) {
  ASSERT_TRUE(InstallerServiceFen(QStringLiteral("CTRLOb100Service"), QStringLiteral("Ctrl Ob100")));
  ServiceNTVelmora()->SetEstLance(true);
  CreerFenetre();
  FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
  int appels = 0;
  TFormServeurLicences::TypeServicesSysteme services;
  services.Desinstaller = [&] { return ++appels, true; };
  services.DesinstallerTous = [&](const QString&) { ++appels; };
  FFenetre->DefinirServicesSysteme(services);
  const QString texte = QStringLiteral(
      "Cette commande nécessite que Contrôleur ORBALIS ne soit pas démarré en tant que service Windows. Lancez "
      "Contrôleur ORBALIS à partir du menu Démarrer > Programmes > ... et réactivez la commande.");
  for (const char* nom : {"CmdDesEnregistrerLeService", "CmdDesEnregistrerLesServices"}) {
    FMessages.Messages.clear();
    FFenetre->ExecuterCommande(QString::fromLatin1(nom));
    ASSERT_EQ(FMessages.Messages.size(), 1u) << nom;
    EXPECT_EQ(FMessages.Messages[0].Titre, QStringLiteral("Suppression de services Windows impossible"));
    EXPECT_EQ(FMessages.Messages[0].Texte, texte);
  }
  EXPECT_EQ(appels, 0);
  EXPECT_TRUE(QFile::exists(EnvironnementServicesFen().Unites() + QStringLiteral("/CTRLOb100Service.service")));
  EXPECT_EQ(EtatsServices(), QStringLiteral("011"));
}

// An elevated copy reports nothing here: the window says what the manager says afterwards, so a
// copy that failed (or never ran) is never taken for a success.
TEST_F(FenServices_, CopieEleveeLeResultatReelEstAnnonce) {
  CreerFenetre();
  FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
  struct Cas {
    const char* Commande;
    bool Agit;  // the copy really does the work
    const char* Attendu;
  };
  const QString nom = GetInformationApplication()->GetNomApplication();
  const Cas cas[] = {
      {"CmdEnregistrerLeService", false,
       "Le service Windows associé n'a pas pu être créé.\nVeuillez renouveler l'opération plus tard."},
      {"CmdEnregistrerLeService", true, "Au prochain démarrage de l'ordinateur %1 sera exécuté comme un service Windows."},
      {"CmdDesEnregistrerLeService", false,
       "Le service Windows associé n'a pas pu être supprimé.\nVeuillez renouveler l'opération plus tard."},
      {"CmdDesEnregistrerLeService", true,
       "Au prochain démarrage de l'ordinateur %1 ne sera plus exécuté comme un service Windows."},
      {"CmdDesEnregistrerLesServices", false, "Des services Windows ORBALIS n'ont pas pu être supprimés."},
      {"CmdDesEnregistrerLesServices", true, "Les services Windows ORBALIS ont été supprimés."},
  };
  for (const Cas& c : cas) {
    const bool agit = c.Agit;
    TFormServeurLicences::TypeServicesSysteme services;
    // The copy's own answer says success every time: only the manager's state counts.
    services.Installer = [agit] { return agit ? TServiceControlManager::InstallerServiceNT(*ServiceNTVelmora()) : true; };
    services.Desinstaller = [agit] { return agit ? TServiceControlManager::DesinstallerServiceNT(*ServiceNTVelmora()) : true; };
    services.DesinstallerTous = [agit](const QString& ACritere) {
      QString rapport;
      const int delai = TServiceControlManager::DelaiApresSuppression;
      TServiceControlManager::DelaiApresSuppression = 0;
      if (agit) TServiceControlManager::DesinstallerServicesVelmora(ACritere, rapport);
      TServiceControlManager::DelaiApresSuppression = delai;
    };
    services.Eleve = [] { return true; };
    FFenetre->DefinirServicesSysteme(services);
    EnvironnementServicesFen().Vider();
    if (QByteArray(c.Commande) != "CmdEnregistrerLeService") {
      ASSERT_TRUE(InstallerServiceFen(QStringLiteral("CTRLOb100Service"), QStringLiteral("Ctrl Ob100")));
    }
    FFenetre->MettreAJourCommandesServicesNT();
    FMessages.Messages.clear();
    FFenetre->ExecuterCommande(QString::fromLatin1(c.Commande));
    QString attendu = QString::fromUtf8(c.Attendu);
    if (attendu.contains(QStringLiteral("%1"))) attendu = attendu.arg(nom);
    EXPECT_EQ(FMessages.Textes(), QStringList{attendu}) << c.Commande << " " << c.Agit;
  }
}

TEST_F(FenServices_, MiseAJourVisibleSurDisqueFixeEtLibelleSelonLeCommutateur) {
  CreerFenetre();
  QTemporaryDir local;  // under the temporary folder of the machine's own disk
  const QString nom = GetInformationApplication()->GetNomApplication();
  struct Cas {
    QString Dossier;
    int Commutateur;  // -1: never set, else 0 or 1
    bool Visible;
    const char* Libelle;
  };
  const bool localFixe = TVmPartition::GetVolumeInformation(local.path()) != 0;
  const bool memoire = QDir(QStringLiteral("/dev/shm")).exists();
  std::vector<Cas> cas = {{QString(), -1, false, "Désactiver la mise à jour automatique"},
                          {local.path(), -1, localFixe, "Désactiver la mise à jour automatique"},
                          {local.path(), 0, localFixe, "Activer la mise à jour automatique"},
                          {local.path(), 1, localFixe, "Désactiver la mise à jour automatique"}};
  if (memoire) cas.push_back({QStringLiteral("/dev/shm"), 0, false, "Activer la mise à jour automatique"});
  for (const Cas& c : cas) {
    if (c.Commutateur >= 0) SetMAJAutoActive(nom, c.Commutateur == 1);
    FFenetre->DossierProgramme = [c] { return c.Dossier; };
    FFenetre->MettreAJourCommandesMAJAuto();
    EXPECT_EQ(FFenetre->Item(QStringLiteral("CmdMAJOb"))->isVisible(), c.Visible) << c.Dossier.toStdString();
    EXPECT_EQ(FFenetre->Item(QStringLiteral("CmdActiverDesactiverMAJAuto"))->isVisible(), c.Visible);
    EXPECT_EQ(FFenetre->Item(QStringLiteral("CmdActiverDesactiverMAJAuto"))->text(), QString::fromUtf8(c.Libelle));
  }
  // The switch, for the supervisor only: a password asked while locked (cancelled: nothing).
  SetMAJAutoActive(nom, true);
  FFenetre->ExecuterCommande(QStringLiteral("CmdActiverDesactiverMAJAuto"));
  EXPECT_TRUE(EstMAJAutoActive(nom));
  FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
  FFenetre->ExecuterCommande(QStringLiteral("CmdActiverDesactiverMAJAuto"));
  EXPECT_FALSE(EstMAJAutoActive(nom));
  EXPECT_EQ(FFenetre->Item(QStringLiteral("CmdActiverDesactiverMAJAuto"))->text(),
            QStringLiteral("Activer la mise à jour automatique"));
  FFenetre->ExecuterCommande(QStringLiteral("CmdActiverDesactiverMAJAuto"));
  EXPECT_TRUE(EstMAJAutoActive(nom));
  // Someone else changed the switch: the next idle moment shows it.
  SetMAJAutoActive(nom, false);
  ASSERT_EQ(TFormServeurLicences::Instance(), FFenetre.get());
  AfficherMessagesEnAttenteControleur();
  EXPECT_EQ(FFenetre->Item(QStringLiteral("CmdActiverDesactiverMAJAuto"))->text(),
            QStringLiteral("Activer la mise à jour automatique"));
  SetMAJAutoActive(nom, true);
}

TEST_F(FenServices_, BoutonVerrouDansLaBarreDOngletsASonExtremiteDroite) {
  CreerFenetre();
  QResizeEvent redimension(FFenetre->size(), QSize());
  QCoreApplication::sendEvent(FFenetre.get(), &redimension);
  TVmFlatBoutonImage* bouton = FFenetre->BoutonVerrou();
  ASSERT_TRUE(bouton);
  EXPECT_EQ(bouton->parentWidget(), FFenetre->ControleOnglets());
  EXPECT_EQ(bouton->size(), QSize(20, 20));
  EXPECT_EQ(bouton->geometry().right() + 1 + 4, FFenetre->ControleOnglets()->width());
  EXPECT_TRUE(bouton->Transparent());
  EXPECT_EQ(bouton->TransparentColor(), TColor(0xFF00FF));
  EXPECT_EQ(bouton->toolTip(),
            QStringLiteral("Permet le verrouillage de l'application.\r\nIl sera ensuite indispensable de saisir vos "
                           "code et mot de passe.\r\nCe verrouillage est automatique après 3 minutes d'inactivité."));
  // Locked: the open padlock, six frames of 20 x 20; unlocked: the closed one.
  ASSERT_TRUE(bouton->Image());
  EXPECT_EQ(bouton->Image()->size(), QSize(120, 20));
  const QImage ouvert = *bouton->Image();
  FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
  ASSERT_TRUE(bouton->Image());
  EXPECT_EQ(bouton->Image()->size(), QSize(120, 20));
  EXPECT_NE(*bouton->Image(), ouvert);
  // A click locks the window.
  QTest::mouseClick(bouton, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(FFenetre->EstVerrouille());
  EXPECT_EQ(*bouton->Image(), ouvert);
}

// The bar is laid out again when a display is activated by the program: the new current tab is
// wide enough for its bold caption and its display buttons.
TEST_F(FenServices_, OngletCourantLargeurDeSonLibelleEnGras) {
  CreerFenetre();
  QResizeEvent redimension(FFenetre->size(), QSize());
  QCoreApplication::sendEvent(FFenetre.get(), &redimension);
  FNoyau.SetUtilisateurConnecte(IdentSuperviseurFen);
  TVmControleOngletsEtAffichages* barre = FFenetre->ControleOnglets();
  for (const char* code : {"UTLS", "PRM_CNX", "PRM_SECR", "PLANGS"}) {
    TObjetAffichage* onglet = FFenetre->GroupeDeTravail()->GetOnglets()->GetItemFromID(QString::fromLatin1(code));
    ASSERT_TRUE(onglet);
    ASSERT_TRUE(FFenetre->ActiverAffichage(onglet->ID, onglet->Enfants()->GetItemFromIndex(0)->ID, true));
    const TGraphicTab* tab = barre->GraphicsObjetAffichage(onglet);
    ASSERT_TRUE(tab);
    const int texte = QFontMetrics(barre->PoliceSelection).horizontalAdvance(onglet->Libelle);
    EXPECT_GE(tab->Geometrie.width(), texte + barre->MargeTexte + barre->RayonCourbure) << code;
    // No tab overlaps the lock button.
    for (const auto& t : barre->Onglets()) EXPECT_LE(t->Geometrie.right(), FFenetre->BoutonVerrou()->x()) << code;
  }
  EXPECT_EQ(barre->HauteurOnglet(), 22);
}

TEST_F(FenServices_, MilleDemandesDeRafraichissementUnSeulTour) {
  int actualisations = 0;
  ASSERT_TRUE(OuvrirEcranCompte(actualisations));
  for (int i = 0; i < 1000; ++i) FFenetre->RafraichirEcranCourant();
  EXPECT_EQ(actualisations, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(actualisations, 1);
  // A later turn refreshes again; nothing is left pending.
  FFenetre->RafraichirEcranCourant();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(actualisations, 2);
  // Asked, then the screen goes (the lock): nothing is refreshed, nothing breaks.
  FFenetre->RafraichirEcranCourant();
  FNoyau.SetUtilisateurConnecte(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(actualisations, 2);
  // Asked, then the window goes: the queued call goes with it.
  FFenetre->RafraichirEcranCourant();
  FFenetre.reset();
  QCoreApplication::processEvents();
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), nullptr);
}

// Behind a wait window (an import, a deletion of many users on the main thread) the screen is not
// rebuilt for each batch a peer or the operation commits: once the window has gone, without being
// asked again.
TEST_F(FenServices_, RafraichissementDiffereDerriereUneFenetreAttente) {
  int actualisations = 0;
  ASSERT_TRUE(OuvrirEcranCompte(actualisations));
  {
    TRef<IProgression> attente = CreerFenetreAttente(QStringLiteral("Import en cours"), opJaugeInfinie, true);
    ASSERT_TRUE(FenetreAttenteAffichee());
    for (int i = 0; i < 50; ++i) FFenetre->RafraichirEcranCourant();
    // Looked at again several times meanwhile: nothing rebuilt.
    QElapsedTimer chrono;
    chrono.start();
    Attendre([&] { return chrono.elapsed() > 3 * TFormServeurLicences::DelaiRafraichissementDerriereAttente; });
    EXPECT_EQ(actualisations, 0);
    attente->Masquer();
    EXPECT_FALSE(FenetreAttenteAffichee());
  }
  EXPECT_TRUE(Attendre([&] { return actualisations == 1; }));
  // Nothing more is pending.
  QCoreApplication::processEvents();
  EXPECT_EQ(actualisations, 1);
  TFormServeurLicences::DefinirFabriqueEcran(QStringLiteral("PLANGS"), QStringLiteral("LISTE"), nullptr);
}

// --- The service stopped by SIGTERM saves the connection settings (the real program) -------------

QString NiveauIniFen(const QString& ANom) {
  QString r;
  for (const QChar c : ANom) {
    if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
      r += c;
    else
      r += QLatin1Char('%') + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
  }
  return r;
}

TEST(FenServiceArret, SigtermEnregistreLesParametresDeConnexion) {
  const QString programme = QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur");
  if (!QFile::exists(programme)) GTEST_SKIP() << "programme absent";
  QTemporaryDir racine;
  ASSERT_TRUE(racine.isValid());
  QDir dossier(racine.path());
  for (const char* d : {"programme/appdata", "programme/temp", "programme/config", "programme/runtime", "programme/verrous"})
    dossier.mkpath(QString::fromLatin1(d));
  const QString config = racine.filePath(QStringLiteral("programme/config"));
  // Ports 0: the system chooses, copies run side by side.
  {
    QFile machine(config + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    const QString prefixe = QStringLiteral("Velmora\\Orbalis\\Controleur\\Connexion");
    machine.write(QStringLiteral("[Software]\n%1\\%2=sz:0\n%1\\%3=sz:0\n")
                      .arg(prefixe, NiveauIniFen(QStringLiteral("Port TCP Serveur")),
                           NiveauIniFen(QStringLiteral("Port UDP Serveur")))
                      .toUtf8());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* v : {"NOTIFY_SOCKET", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(v));
  env.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), racine.path());
  env.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), racine.filePath(QStringLiteral("programme/verrous")));
  env.insert(QStringLiteral("APPDATA"), racine.filePath(QStringLiteral("programme/appdata")));
  env.insert(QStringLiteral("TEMP"), racine.filePath(QStringLiteral("programme/temp")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), racine.filePath(QStringLiteral("programme/runtime")));
  env.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), config);
  env.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), config);
  env.insert(QStringLiteral("HOME"), racine.filePath(QStringLiteral("programme")));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess controleur;
  controleur.setProcessEnvironment(env);
  controleur.setProcessChannelMode(QProcess::MergedChannels);
  controleur.start(programme, {QStringLiteral("-svc")});
  ASSERT_TRUE(controleur.waitForStarted(30000));
  QByteArray sortie;
  // Started when it says so (the start is slow under a loaded machine: no time is asserted).
  while (!sortie.contains("Application démarrée") && controleur.state() == QProcess::Running) {
    controleur.waitForReadyRead(1000);
    sortie += controleur.readAll();
  }
  ASSERT_TRUE(sortie.contains("Application démarrée")) << sortie.toStdString();
  // Nothing of the auto-lock switch is saved while it runs.
  const auto registre = [&config] {
    QByteArray tout;
    QDirIterator it(config, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly)) tout += f.readAll();
    }
    return tout;
  };
  const auto sauve = [&registre] {
    return registre().contains(NiveauIniFen(QStringLiteral("Verrouillage automatique actif")).toUtf8());
  };
  EXPECT_FALSE(sauve());
  ::kill(pid_t(controleur.processId()), SIGTERM);
  ASSERT_TRUE(controleur.waitForFinished(120000));
  sortie += controleur.readAll();
  EXPECT_EQ(controleur.exitStatus(), QProcess::NormalExit) << sortie.toStdString();
  EXPECT_EQ(controleur.exitCode(), 0) << sortie.toStdString();
  EXPECT_TRUE(sauve()) << sortie.toStdString() << registre().toStdString();
}

}  // namespace
