// The controller's application object run in this process over a temporary data folder: the start's
// and the stop's steps in order, a failure at each start step still followed by a whole stop, and
// the server's start under the core's vetoes (granted to the service, refused to a window whose
// operator gave no password).

#include "aides_impression.h"
#include "avertissements_demarrage.h"
#include "base_xi.h"
#include "chaines_ressources.h"
#include "communication_ip.h"
#include "dictionnaire_extensions.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "noyau_application.h"
#include "options_declarees.h"
#include "options_librairies.h"
#include "options_wrapper.h"
#include "persistance_parametres.h"
#include "registre.h"
#include "serveur_controleur.h"
#include "services_partages.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QDirIterator>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include <sys/stat.h>

namespace {

class TEtapeEchouee : public std::runtime_error {
 public:
  TEtapeEchouee() : std::runtime_error("étape en échec") {}
};

class ApplicationControleur_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    for (const char* d : {"appdata", "temp", "config", "runtime", "donnees", "verrous"})
      QDir().mkpath(FDossier.filePath(QLatin1String(d)));
    // Ports chosen by the system: copies of the tests run side by side.
    VCLRegis::TRegistre registre;
    registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
    registre.EcrireChaineMachine(QStringLiteral("Port TCP Serveur"), QStringLiteral("0"));
    registre.EcrireChaineMachine(QStringLiteral("Port UDP Serveur"), QStringLiteral("0"));
  }

  // A run of the object: Initialiser and Demarrer (their exception kept), then Terminer always.
  struct Execution {
    QStringList Etapes;
    bool EchecDemarrage = false;
    bool ActifApresDemarrage = false;
    bool ServicesApresDemarrage = false;
    bool ServicesApresArret = true;
    QString FichierParametres;  // the settings file registered while it ran
    QString RefusParametres;    // why it was neither read nor written (empty: it was used)
    QStringList Avertissements;  // the start's notices
  };
  // Run once the start is over, before the stop.
  std::function<void()> FPendant;
  Execution Executer(int AEtapeEnEchec, bool AAvecFenetre) {
    Execution e;
    TApplicationControleur* application = Creer<TApplicationControleur>();
    application->SetAvecFenetre(AAvecFenetre);
    const QString echec = AEtapeEnEchec >= 0 ? TApplicationControleur::EtapesDemarrage()[AEtapeEnEchec] : QString();
    application->SurEtape = [&](const QString& AEtape) {
      e.Etapes << AEtape;
      if (AEtape == echec) throw TEtapeEchouee();
    };
    try {
      application->Initialiser();
      application->Demarrer();
    } catch (const std::exception&) {
      e.EchecDemarrage = true;
    }
    e.ActifApresDemarrage = application->Serveur() && application->Serveur()->EstActif();
    e.ServicesApresDemarrage = Services();
    if (const auto* p = dynamic_cast<const TPersistanceParametresApplicatif*>(GetPersistanceParametresApplicatif().get())) {
      e.FichierParametres = p->Fichier();
      e.RefusParametres = p->Refus();
    }
    e.Avertissements = AvertissementsDemarrage();
    if (FPendant && !e.EchecDemarrage) FPendant();
    application->Terminer();
    e.ServicesApresArret = Services();
    application->Liberer();
    return e;
  }
  static bool Services() {
    return TSingletonDictionnaireExtensions::GetExtension(IServeur::IID) ||
           TSingletonDictionnaireExtensions::GetExtension(IGestionNetBaseUtilisateurs::IID) ||
           TSingletonDictionnaireExtensions::GetExtension(IGestionUtilisateurConnecte::IID) ||
           TSingletonDictionnaireExtensions::GetExtension(IPersistanceParametresApplicatif::IID);
  }

  QTemporaryDir FDossier;
  TVariableEnvironnementEssai FAppData{"APPDATA", FDossier.filePath(QStringLiteral("appdata")).toUtf8()};
  TVariableEnvironnementEssai FTemp{"TEMP", FDossier.filePath(QStringLiteral("temp")).toUtf8()};
  TVariableEnvironnementEssai FConfig{"XDG_CONFIG_HOME", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  TVariableEnvironnementEssai FRuntime{"XDG_RUNTIME_DIR", FDossier.filePath(QStringLiteral("runtime")).toUtf8()};
  TVariableEnvironnementEssai FUtilisateur{"ORB_REGISTRE_UTILISATEUR", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  TVariableEnvironnementEssai FMachine{"ORB_REGISTRE_MACHINE", FDossier.filePath(QStringLiteral("config")).toUtf8()};
  TVariableEnvironnementEssai FDonnees{"ORB_DOSSIER_DONNEES", FDossier.filePath(QStringLiteral("donnees")).toUtf8()};
  TVariableEnvironnementEssai FVerrous{"ORB_DOSSIER_VERROUS", FDossier.filePath(QStringLiteral("verrous")).toUtf8()};
};

TEST_F(ApplicationControleur_, DemarreEtArreteDansLOrdre) {
  const Execution e = Executer(-1, false);
  EXPECT_FALSE(e.EchecDemarrage);
  EXPECT_EQ(e.Etapes, TApplicationControleur::EtapesDemarrage() + TApplicationControleur::EtapesArret());
  // As a service the start needs nobody: the server runs.
  EXPECT_TRUE(e.ActifApresDemarrage);
  EXPECT_TRUE(e.ServicesApresDemarrage);
  EXPECT_FALSE(e.ServicesApresArret);
  // The missing base was created in the data folder, and the settings file (the security
  // settings saved at start) lies beside it.
  EXPECT_TRUE(QFileInfo::exists(FDossier.filePath(QStringLiteral("donnees/ZevUdaOb2012.profils"))));
  EXPECT_EQ(QFileInfo(e.FichierParametres).absolutePath(),
            QFileInfo(FDossier.filePath(QStringLiteral("donnees"))).absoluteFilePath());
  EXPECT_TRUE(e.FichierParametres.endsWith(QStringLiteral(".xcfg")));
  EXPECT_TRUE(QFileInfo::exists(e.FichierParametres));
}

// The settings file made by a first run is read again by the next; one that anybody may write to
// (another local user could have planted it, lowering the security settings) is neither read nor
// replaced: the program runs on the built-in settings, says so at its start with what it costs
// and the command that mends it, and takes no change of the settings as saved (the next start
// would not find it).
TEST_F(ApplicationControleur_, FichierDeParametresModifiableParTousIgnore) {
  const Execution premier = Executer(-1, false);
  ASSERT_FALSE(premier.FichierParametres.isEmpty());
  EXPECT_TRUE(premier.RefusParametres.isEmpty());
  EXPECT_EQ(Executer(-1, false).FichierParametres, premier.FichierParametres);
  QFile fichier(premier.FichierParametres);
  ASSERT_TRUE(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
  fichier.write("<?xml version='1.0'?><ROOT><PARAMETRESSECURITECLIENTSERVEUR VERSION=\"1\"/></ROOT>\n");
  fichier.close();
  ASSERT_TRUE(fichier.setPermissions(fichier.permissions() | QFileDevice::WriteOther));
  const QByteArray plante = [&] {
    QFile f(premier.FichierParametres);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  OublierAvertissementsDemarrage();
  bool enregistre = true;
  FPendant = [&] {
    const TRef<IPersistanceParametresApplicatif> p = GetPersistanceParametresApplicatif();
    ASSERT_TRUE(p);
    QDomElement section;
    p->EcrireSection(QStringLiteral("ESSAI"), 1, section, true);
    enregistre = p->Enregistrer();
    EXPECT_TRUE(p->GetRacine().firstChildElement(QStringLiteral("ESSAI")).isNull());
  };
  const Execution e = Executer(-1, false);
  FPendant = nullptr;
  EXPECT_FALSE(e.EchecDemarrage);
  EXPECT_TRUE(e.ActifApresDemarrage);
  EXPECT_EQ(e.FichierParametres, premier.FichierParametres);
  EXPECT_TRUE(e.RefusParametres.contains(QStringLiteral("chmod go-w ") + premier.FichierParametres))
      << qPrintable(e.RefusParametres);
  EXPECT_TRUE(e.RefusParametres.contains(QStringLiteral("(droits 0")));
  EXPECT_TRUE(e.Avertissements.contains(e.RefusParametres)) << qPrintable(e.Avertissements.join(u'\n'));
  EXPECT_FALSE(enregistre);
  QFile apres(premier.FichierParametres);
  ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
  EXPECT_EQ(apres.readAll(), plante);
  OublierAvertissementsDemarrage();
}

// A data folder another account could replace from above (here: it sits in a folder anyone may
// write to), or that anyone but its owner may write to (the sticky bit mends nothing there): the
// start stops at the base with that folder's reason and the one mend that works, said once; the
// settings file is neither read nor written (nor made when missing), and no default settings are
// said to be in force; nothing is left in the folder, and a missing data folder is not made.
TEST_F(ApplicationControleur_, DossierDeDonneesRefuseArreteLeDemarrageSansRienLaisser) {
  const QString partage = FDossier.filePath(QStringLiteral("partage"));
  const QString donnees = partage + QStringLiteral("/donnees");
  ASSERT_TRUE(QDir().mkpath(donnees));
  for (const QString& d : {partage, donnees}) ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), 0700), 0);
  TVariableEnvironnementEssai dossierDonnees("ORB_DOSSIER_DONNEES", donnees.toUtf8());
  // The journal in the data folder, as without APPDATA: a refused folder takes none either.
  TVariableEnvironnementEssai sansAppData("APPDATA", QByteArray());
  const Execution premier = Executer(-1, false);
  ASSERT_FALSE(premier.EchecDemarrage);
  ASSERT_TRUE(premier.RefusParametres.isEmpty()) << qPrintable(premier.RefusParametres);
  ASSERT_TRUE(QFileInfo::exists(premier.FichierParametres));
  const QByteArray avant = [&] {
    QFile f(premier.FichierParametres);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  const auto contenu = [](const QString& ADossier) {
    return QDir(ADossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  };
  ASSERT_TRUE(QDir(donnees + QStringLiteral("/JournalEvenements")).removeRecursively());
  const QStringList avantContenu = contenu(donnees);
  const struct {
    const char* Cas;
    QString Dossier;  // whose rights change
    mode_t Mode;
    bool Present;  // the settings file there
    QString Raison;
    QString Remede;  // in the reason
    QString PasDeRemede;  // a mend that does not work, never said
  } cas[] = {
      {"parent modifiable par tous", partage, 0777, true,
       QStringLiteral("%1 est dans le dossier %2, où d'autres utilisateurs peuvent écrire (droits 0777)").arg(donnees, partage),
       QStringLiteral("chmod go-w %1, ou chmod +t %1").arg(partage), QString()},
      {"parent modifiable par tous, fichier absent", partage, 0777, false,
       QStringLiteral("%1 est dans le dossier %2").arg(donnees, partage), QStringLiteral("chmod go-w %1").arg(partage),
       QString()},
      {"dossier de groupe avec le bit collant", donnees, 01770, true,
       QStringLiteral("%1 est modifiable par les autres membres de son groupe").arg(donnees),
       QStringLiteral("chmod go-w %1").arg(donnees), QStringLiteral("chmod +t")},
      {"dossier modifiable par son groupe", donnees, 0770, true,
       QStringLiteral("%1 est modifiable par les autres membres de son groupe").arg(donnees),
       QStringLiteral("chmod go-w %1").arg(donnees), QStringLiteral("chmod +t")},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Cas);
    if (!c.Present) ASSERT_TRUE(QFile::remove(premier.FichierParametres));
    ASSERT_EQ(::chmod(QFile::encodeName(c.Dossier).constData(), c.Mode), 0);
    OublierAvertissementsDemarrage();
    QString message;
    {
      TApplicationControleur* application = Creer<TApplicationControleur>();
      try {
        application->Initialiser();
        application->Demarrer();
      } catch (const Exception& e) {
        message = e.Message();
      }
      EXPECT_TRUE(AvertissementsDemarrage().isEmpty()) << qPrintable(AvertissementsDemarrage().join(u'\n'));
      const auto* p = dynamic_cast<const TPersistanceParametresApplicatif*>(GetPersistanceParametresApplicatif().get());
      ASSERT_TRUE(p);
      EXPECT_FALSE(p->Refus().isEmpty());
      application->Terminer();
      application->Liberer();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("problème fichier profils : ") + c.Raison)) << qPrintable(message);
    EXPECT_TRUE(message.contains(c.Remede)) << qPrintable(message);
    if (!c.PasDeRemede.isEmpty()) EXPECT_FALSE(message.contains(c.PasDeRemede)) << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("par défaut"))) << qPrintable(message);
    ASSERT_EQ(::chmod(QFile::encodeName(c.Dossier).constData(), 0700), 0);
    // Nothing written: the folder holds what it held, the settings file as it was or still missing.
    QStringList attendu = avantContenu;
    if (!c.Present) attendu.removeAll(QFileInfo(premier.FichierParametres).fileName());
    EXPECT_EQ(contenu(donnees), attendu);
    if (c.Present) {
      QFile apres(premier.FichierParametres);
      ASSERT_TRUE(apres.open(QIODevice::ReadOnly));
      EXPECT_EQ(apres.readAll(), avant);
    } else {
      EXPECT_FALSE(QFileInfo::exists(premier.FichierParametres));
      QFile remis(premier.FichierParametres);
      ASSERT_TRUE(remis.open(QIODevice::WriteOnly));
      remis.write(avant);
      remis.close();
      ASSERT_TRUE(remis.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
  }
  // A data folder still to be made under a folder anyone may write to is not made.
  ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 0777), 0);
  const QString neuf = partage + QStringLiteral("/neuf/donnees");
  TVariableEnvironnementEssai dossierNeuf("ORB_DOSSIER_DONNEES", neuf.toUtf8());
  OublierAvertissementsDemarrage();
  EXPECT_TRUE(Executer(-1, false).EchecDemarrage);
  EXPECT_FALSE(QFileInfo::exists(partage + QStringLiteral("/neuf")));
  ASSERT_EQ(::chmod(QFile::encodeName(partage).constData(), 0700), 0);
  OublierAvertissementsDemarrage();
}

// A start refused before its base (the lock folder others may write into, another copy holding the
// controller) leaves no data folder it made: the levels it made are gone, those that were there
// stay. A start that opens its base keeps them.
TEST_F(ApplicationControleur_, DemarrageRefuseAvantLaBaseNeLaissePasLeDossierFait) {
  const QString haut = FDossier.filePath(QStringLiteral("haut"));
  ASSERT_TRUE(QDir().mkpath(haut));
  const QString donnees = haut + QStringLiteral("/neuf/donnees");
  TVariableEnvironnementEssai dossierDonnees("ORB_DOSSIER_DONNEES", donnees.toUtf8());
  const QString verrous = FDossier.filePath(QStringLiteral("verrous"));
  ASSERT_EQ(::chmod(QFile::encodeName(verrous).constData(), 0777), 0);
  OublierAvertissementsDemarrage();
  EXPECT_TRUE(Executer(-1, false).EchecDemarrage);
  EXPECT_FALSE(QFileInfo::exists(haut + QStringLiteral("/neuf")));
  EXPECT_TRUE(QFileInfo(haut).isDir());
  ASSERT_EQ(::chmod(QFile::encodeName(verrous).constData(), 0755), 0);
  OublierAvertissementsDemarrage();
  EXPECT_FALSE(Executer(-1, false).EchecDemarrage);
  EXPECT_TRUE(QFileInfo::exists(donnees + QStringLiteral("/ZevUdaOb2012.profils")));
  OublierAvertissementsDemarrage();
}

// A registry root an administrator left writable by its group: its values (the server's ports
// among them) are the defaults for the run, which the start says with the command that mends it.
TEST_F(ApplicationControleur_, RacineDeRegistreModifiableParLeGroupeDiteAuDemarrage) {
  const QString racine = FDossier.filePath(QStringLiteral("config/HKEY_LOCAL_MACHINE.ini"));
  ASSERT_TRUE(QFileInfo::exists(racine));
  ASSERT_TRUE(QFile::setPermissions(racine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup | QFile::ReadOther));
  OublierAvertissementsDemarrage();
  const Execution e = Executer(-1, false);
  EXPECT_FALSE(e.EchecDemarrage);
  const QStringList dits = e.Avertissements.filter(QStringLiteral("chmod go-w ") + racine);
  ASSERT_EQ(dits.size(), 1) << qPrintable(e.Avertissements.join(u'\n'));
  EXPECT_TRUE(dits[0].contains(QStringLiteral("ports du serveur compris")));
  OublierAvertissementsDemarrage();
}

class EchecAuDemarrage : public ApplicationControleur_, public ::testing::WithParamInterface<int> {};

TEST_P(EchecAuDemarrage, LArretVaJusquAuBout) {
  const int etape = GetParam();
  const Execution e = Executer(etape, false);
  EXPECT_TRUE(e.EchecDemarrage);
  QStringList attendues = TApplicationControleur::EtapesDemarrage().mid(0, etape + 1);
  attendues += TApplicationControleur::EtapesArret();
  EXPECT_EQ(e.Etapes, attendues);
  // The server runs only once its activation step went through.
  EXPECT_EQ(e.ActifApresDemarrage, etape > TApplicationControleur::EtapesDemarrage().indexOf("activation"));
  EXPECT_FALSE(e.ServicesApresArret);
}

INSTANTIATE_TEST_SUITE_P(ChaqueEtape, EchecAuDemarrage, ::testing::Range(0, 13));

TEST_F(ApplicationControleur_, AvecFenetreSansMotDePasseLeServeurResteArrete) {
  // Nobody connected and no password dialog answered: the activation veto refuses.
  const Execution e = Executer(-1, true);
  EXPECT_FALSE(e.EchecDemarrage);
  EXPECT_FALSE(e.ActifApresDemarrage);
  EXPECT_FALSE(e.ServicesApresArret);
}

TEST_F(ApplicationControleur_, PortPrisLeDemarrageContinueServeurArrete) {
  // Another program holds the TCP port: the failure is journalled, the start goes on.
  QTcpServer occupant;
  ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
  VCLRegis::TRegistre registre;
  registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
  registre.EcrireChaineMachine(QStringLiteral("Port TCP Serveur"), QString::number(occupant.serverPort()));
  QStringList avertissements;
  static QStringList* capture = nullptr;
  capture = &avertissements;
  const QtMessageHandler ancien = qInstallMessageHandler(
      [](QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
        if (AType == QtWarningMsg && capture) capture->append(AMessage);
      });
  const Execution e = Executer(-1, false);
  qInstallMessageHandler(ancien);
  capture = nullptr;
  EXPECT_FALSE(e.EchecDemarrage);
  EXPECT_FALSE(e.ActifApresDemarrage);
  EXPECT_EQ(e.Etapes, TApplicationControleur::EtapesDemarrage() + TApplicationControleur::EtapesArret());
  EXPECT_FALSE(avertissements.filter(QString::number(occupant.serverPort())).isEmpty()) << avertissements.join('\n').toStdString();
}

// Every developer option set the product declares is read from its file when the controller
// starts (a development configuration reads them without asking), the printing one among them.
TEST_F(ApplicationControleur_, ChaqueJeuDOptionsLuAuDemarrage) {
  QTemporaryDir options;
  ASSERT_TRUE(options.isValid());
  TVariableEnvironnementEssai dossierOptions{"ORB_DOSSIER_OPTIONS", options.path().toUtf8()};
  const struct {
    const char* Fichier;
    const char* Contenu;
    std::function<bool()> Lu;
  } jeux[] = {
      {"Options Ob Debug.xml", "<Options><Boolean nom=\"NumeroMemoCours\" val=\"-1\"/></Options>",
       [] { return OptionsObDebug().NumeroMemoCours; }},
      {"Options Librairies.xml", "<Options><Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"-1\"/></Proprietes></Options>",
       [] { return OptionsLibrairies().trace.actif; }},
      {"Options CommunProduits.xml",
       "<Options><Proprietes nom=\"NotifiantReseau\"><Integer nom=\"Seuil\" val=\"7\"/></Proprietes></Options>",
       [] { return OptionsCommunProduits().NotifiantReseau.Seuil == 7; }},
      {"Options Ob Impression.xml", "<Options><Boolean nom=\"TraceCadre\" val=\"-1\"/></Options>",
       [] { return OptionsObImpression().TraceCadre; }},
  };
  for (const auto& jeu : jeux) {
    QFile f(QDir(options.path()).filePath(QString::fromUtf8(jeu.Fichier)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jeu.Contenu);
  }
  const bool developpement = ConfigurationDeveloppement();
  DefinirConfigurationDeveloppement(true);
  const TypeOptionsObDebug debug = OptionsObDebug();
  const TypeOptionsLibrairies librairies = OptionsLibrairies();
  const TypeOptionsCommunProduits commun = OptionsCommunProduits();
  const TypeOptionsObImpression impression = OptionsObImpression();
  QStringList lus;
  FPendant = [&] {
    for (const auto& jeu : jeux)
      if (jeu.Lu()) lus << QString::fromUtf8(jeu.Fichier);
  };
  const Execution e = Executer(-1, false);
  FPendant = nullptr;
  DefinirConfigurationDeveloppement(developpement);
  OptionsObDebug() = debug;
  OptionsLibrairies() = librairies;
  OptionsCommunProduits() = commun;
  OptionsObImpression() = impression;
  EXPECT_FALSE(e.EchecDemarrage);
  EXPECT_EQ(lus, (QStringList{"Options Ob Debug.xml", "Options Librairies.xml", "Options CommunProduits.xml",
                              "Options Ob Impression.xml"}));
}

// The start's events and those of the base name their journal categories by their idents: under a
// language module that translates the categories' names, the journal still writes each of them,
// under its translated name. Here a settings file that cannot be read and a base file of 0 bytes
// (each said in the "Sécurité" category), and two anomalies of the base ("Base").
TEST_F(ApplicationControleur_, CategoriesDuJournalSousUneTraduction) {
  const Execution premier = Executer(-1, false);
  ASSERT_FALSE(premier.FichierParametres.isEmpty());
  for (const QString& fichier :
       {premier.FichierParametres, FDossier.filePath(QStringLiteral("donnees/ZevUdaOb2012.profils"))}) {
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    if (fichier == premier.FichierParametres) f.write("illisible");
  }
  OublierAvertissementsDemarrage();
  DefinirTraduction([](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
    if (AModule == QStringLiteral("ApplicationOb") || AModule == QStringLiteral("ConstJournalEvenements") ||
        AIdentifiant == QStringLiteral("SAncienFichierCategorie") || AIdentifiant == QStringLiteral("SCategorieBase"))
      return QStringLiteral("[%1]").arg(AIdentifiant);
    return std::nullopt;
  });
  struct TSansTraduction {
    ~TSansTraduction() { DefinirTraduction(nullptr); }
  } sansTraduction;
  FPendant = [] {
    JournaliserAnomalieBase(QStringLiteral("anomalie de base traduite"), QString());
    JournaliserEvenementReseau(LireChaine(PrioriteErreur), QStringLiteral("anomalie reseau traduite"),
                               QStringLiteral("essai"));
  };
  const Execution e = Executer(-1, false);
  FPendant = nullptr;
  OublierAvertissementsDemarrage();
  EXPECT_FALSE(e.EchecDemarrage);
  QDirIterator fichiers(FDossier.filePath(QStringLiteral("appdata")), {QStringLiteral("Journal.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
  ASSERT_TRUE(fichiers.hasNext());
  QFile journal(fichiers.next());
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QStringList lignes = QString::fromUtf8(journal.readAll()).split(u'\n');
  const struct {
    const char* Categorie;
    const char* Texte;
  } attendus[] = {
      {"[ApplicationOb_RS_Securite]", "illisible"},
      {"[ApplicationOb_RS_Securite]", "ZevUdaOb2012.profils"},
      {"[ApplicationOb_RS_Base]", "anomalie de base traduite"},
      {"[ApplicationOb_RS_Base]", "anomalie reseau traduite"},
  };
  for (const auto& a : attendus) {
    const QStringList trouvees = lignes.filter(QString::fromUtf8(a.Categorie)).filter(QString::fromUtf8(a.Texte));
    EXPECT_FALSE(trouvees.isEmpty()) << a.Categorie << " " << a.Texte << "\n" << lignes.join(u'\n').toStdString();
  }
}

}  // namespace

namespace {

TEST(ControleurActiviteControleur, LaDeconnexionAttendLeMomentOisifSuivant) {
  TApplicationControleur* application = Creer<TApplicationControleur>();
  int rafraichissements = 0;
  application->SetRappelInactivite([&] { ++rafraichissements; });
  application->Noyau().SetUtilisateurConnecte(7);
  TRef<TControleurActiviteUtilisateurControleur> controleur(
      Creer<TControleurActiviteUtilisateurControleur>(application, 180));
  QStringList ordre;
  controleur->AvantVerrouillage = [&] { ordre << QStringLiteral("fenetres fermees"); };
  application->Noyau().SurVerrouillage = [&](bool AVerrouille) {
    if (AVerrouille) ordre << QStringLiteral("verrouille");
  };
  controleur->Demarrer();
  controleur->Verrouiller();
  // In the timer's turn: the watcher stops, the windows close, nobody is logged out yet.
  EXPECT_FALSE(controleur->EstActif());
  EXPECT_EQ(application->Noyau().GetUtilisateurConnecte(), 7u);
  EXPECT_EQ(ordre, QStringList{"fenetres fermees"});
  // The next idle moment logs out instead of refreshing, once; the refresh comes back after.
  application->ExecuterRappelInactivite();
  EXPECT_EQ(application->Noyau().GetUtilisateurConnecte(), 0u);
  EXPECT_EQ(rafraichissements, 0);
  EXPECT_EQ(ordre, (QStringList{"fenetres fermees", "verrouille"}));
  application->ExecuterRappelInactivite();
  EXPECT_EQ(rafraichissements, 1);
  application->Noyau().SurVerrouillage = nullptr;
  controleur = nullptr;
  application->Liberer();
}

}  // namespace
