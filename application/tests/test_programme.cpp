// The controller program run as a real process: its loop, its orderly stop on SIGTERM and
// SIGINT, the refusal of a second copy (also across users, when the tests run as root), the
// service that waits for the desktop copy holding the base, and the
// service commands against a stand-in systemctl.

#include "aide_essais.h"
#include "registre.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString Programme() { return QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"); }

// The service manager's side of $NOTIFY_SOCKET.
class TSocketNotification {
 public:
  explicit TSocketNotification(const QString& AChemin) : FChemin(AChemin) {
    FDescripteur = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray c = QFile::encodeName(AChemin);
    std::memcpy(a.sun_path, c.constData(), std::min<std::size_t>(std::size_t(c.size()), sizeof a.sun_path - 1));
    ::bind(FDescripteur, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~TSocketNotification() { ::close(FDescripteur); }
  // Waits for a datagram holding the text.
  bool Attendre(const QByteArray& ATexte, int ADelaiMs = 20000) {
    QElapsedTimer chrono;
    chrono.start();
    while (chrono.elapsed() < ADelaiMs) {
      if (FRecus.contains(ATexte)) return true;
      pollfd p{FDescripteur, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char tampon[512];
        const ssize_t n = ::recv(FDescripteur, tampon, sizeof tampon, 0);
        if (n > 0) FRecus += QByteArray(tampon, int(n)) + '\n';
      }
    }
    return FRecus.contains(ATexte);
  }
  QByteArray Recus() const { return FRecus; }

 private:
  QString FChemin;
  int FDescripteur = -1;
  QByteArray FRecus;
};

class Programme_ : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(Programme())) GTEST_SKIP() << "programme non construit";
    // Other users (the tests run as root) go through the folder to their own one.
    ::chmod(QFile::encodeName(FDossier.path()).constData(), 0755);
    QDir(FDossier.path()).mkpath(QStringLiteral("verrous"));
    FEnv = Environnement(::geteuid());
  }
  // The environment of a copy run by a user: the shared machine folder of the locks, and folders
  // of that user for everything else.
  QProcessEnvironment Environnement(uid_t AUtilisateur) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString racine = FDossier.path() + QStringLiteral("/u") + QString::number(AUtilisateur);
    for (const char* d : {"", "/appdata", "/temp", "/config", "/runtime", "/donnees", "/communes"}) {
      QDir().mkpath(racine + QLatin1String(d));
      if (::chown(QFile::encodeName(racine + QLatin1String(d)).constData(), AUtilisateur, AUtilisateur) != 0) {
      }
    }
    PortsAuChoixDuSysteme(racine + QStringLiteral("/config"), AUtilisateur);
    env.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), FDossier.path() + QStringLiteral("/verrous"));
    env.insert(QStringLiteral("APPDATA"), racine + QStringLiteral("/appdata"));
    env.insert(QStringLiteral("TEMP"), racine + QStringLiteral("/temp"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), racine + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), racine + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), racine + QStringLiteral("/config"));
    env.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), racine + QStringLiteral("/config"));
    env.insert(QStringLiteral("ORB_DOSSIER_UNITES_SYSTEMD"), FSystemctl.Unites());
    env.insert(QStringLiteral("ORB_DOSSIERS_SYSTEMD"), FSystemctl.Systeme());
    env.insert(QStringLiteral("PATH"), FSystemctl.Bin() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("NOTIFY_SOCKET"), FDossier.path() + QStringLiteral("/notify"));
    env.insert(QStringLiteral("HOME"), racine);
    env.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), racine + QStringLiteral("/donnees"));
    env.insert(QStringLiteral("ORB_DONNEES_COMMUNES"), racine + QStringLiteral("/communes"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
  }
  // The program listens on the ports its machine settings name: each copy is given port 0, so that
  // copies run side by side never fight over a port.
  static void PortsAuChoixDuSysteme(const QString& ADossierMachine, uid_t AUtilisateur) {
    const QByteArray ancien = qgetenv("ORB_REGISTRE_MACHINE");
    qputenv("ORB_REGISTRE_MACHINE", ADossierMachine.toUtf8());
    VCLRegis::TRegistre registre;
    registre.SetRacine(QStringLiteral("Software\\Velmora\\Orbalis\\Controleur\\Connexion"));
    registre.EcrireChaineMachine(QStringLiteral("Port TCP Serveur"), QStringLiteral("0"));
    registre.EcrireChaineMachine(QStringLiteral("Port UDP Serveur"), QStringLiteral("0"));
    if (ancien.isNull())
      qunsetenv("ORB_REGISTRE_MACHINE");
    else
      qputenv("ORB_REGISTRE_MACHINE", ancien);
    const QByteArray fichier = QFile::encodeName(ADossierMachine + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"));
    if (::chown(fichier.constData(), AUtilisateur, AUtilisateur) != 0) {
    }
  }
  // The program as another user can run it: the build folder may sit in a private folder (a clone
  // in a folder of mode 0700), so the program and the files beside it that it reads (Config.lng and
  // the language modules) are copied once into the test's folder, which every user can go through.
  QString ProgrammePourAutrui() {
    const QString dossier = FDossier.path() + QStringLiteral("/programme");
    const QString copie = dossier + QLatin1Char('/') + QFileInfo(Programme()).fileName();
    if (QFileInfo::exists(copie)) return copie;
    EXPECT_TRUE(QDir().mkpath(dossier));
    ::chmod(QFile::encodeName(dossier).constData(), 0755);
    const QDir source = QFileInfo(Programme()).absoluteDir();
    const QStringList noms{QFileInfo(Programme()).fileName(), QStringLiteral("*.lng")};
    for (const QFileInfo& f : source.entryInfoList(noms, QDir::Files)) {
      const QString cible = dossier + QLatin1Char('/') + f.fileName();
      EXPECT_TRUE(QFile::copy(f.absoluteFilePath(), cible)) << qPrintable(f.absoluteFilePath());
      ::chmod(QFile::encodeName(cible).constData(), f.isExecutable() ? 0755 : 0644);
    }
    return copie;
  }
  // Starts the program (a given copy of it, as a given user: only root may choose another one; by
  // default the build's program, or its copy that the other user can reach).
  void Lancer(QProcess& AProcessus, const QStringList& AArguments, uid_t AUtilisateur = ::geteuid(),
              const QString& AProgramme = QString()) {
    const QString programme =
        !AProgramme.isEmpty() ? AProgramme : AUtilisateur == ::geteuid() ? Programme() : ProgrammePourAutrui();
    AProcessus.setProcessEnvironment(AUtilisateur == ::geteuid() ? FEnv : Environnement(AUtilisateur));
    AProcessus.setProcessChannelMode(QProcess::MergedChannels);
    // SIGHUP and SIGINT as a terminal leaves them, whatever the tests run under (nohup, a script's
    // background job), which the program would keep ignoring.
    const bool autre = AUtilisateur != ::geteuid();
    AProcessus.setChildProcessModifier([AUtilisateur, autre] {
      ::signal(SIGHUP, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      if (autre && (::setgroups(0, nullptr) != 0 || ::setgid(AUtilisateur) != 0 || ::setuid(AUtilisateur) != 0)) ::_exit(127);
    });
    AProcessus.start(programme, AArguments);
    ASSERT_TRUE(AProcessus.waitForStarted(10000));
  }
  // Runs a copy to its end; answers its output.
  QByteArray Executer(const QStringList& AArguments, int& ACode, uid_t AUtilisateur = ::geteuid(),
                      const QString& AProgramme = QString()) {
    QProcess p;
    Lancer(p, AArguments, AUtilisateur, AProgramme);
    EXPECT_TRUE(p.waitForFinished(20000));
    ACode = p.exitCode();
    return p.readAll();
  }
  // Reads the output until it holds the text.
  static bool AttendreSortie(QProcess& AProcessus, QByteArray& ASortie, const QByteArray& ATexte) {
    QElapsedTimer chrono;
    chrono.start();
    while (!ASortie.contains(ATexte) && chrono.elapsed() < 20000) {
      AProcessus.waitForReadyRead(100);
      ASortie += AProcessus.readAll();
    }
    return ASortie.contains(ATexte);
  }
  static void Arreter(QProcess& AProcessus) {
    // A copy that has already ended has no process id: kill(0) would reach this whole process group.
    const pid_t pid = pid_t(AProcessus.processId());
    if (pid > 0) ::kill(pid, SIGTERM);
    AProcessus.waitForFinished(20000);
  }
  QTemporaryDir FDossier;
  TSystemctlEssai FSystemctl;
  QProcessEnvironment FEnv;
};

constexpr char Refus[] = "Cette application ne peut être lancée qu'une seule fois sur ce poste.";

}  // namespace

TEST_F(Programme_, RunsAsServiceRefusesASecondCopyAndStopsOnSigterm) {
  TSocketNotification notification(FDossier.path() + QStringLiteral("/notify"));
  QProcess premier;
  Lancer(premier, {QStringLiteral("-svc")});
  QByteArray sortie;
  ASSERT_TRUE(notification.Attendre("READY=1")) << notification.Recus().constData();
  ASSERT_TRUE(AttendreSortie(premier, sortie, "Application démarrée")) << sortie.constData();

  QProcess second;
  Lancer(second, {});
  ASSERT_TRUE(second.waitForFinished(20000));
  const QByteArray sortieSecond = second.readAll();
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(sortieSecond.contains("Cette application ne peut être lancée qu'une seule fois sur ce poste."))
      << sortieSecond.constData();
  // The first one was told.
  EXPECT_TRUE(AttendreSortie(premier, sortie, "Un autre lancement de l'application a demandé son activation."))
      << sortie.constData();

  ::kill(pid_t(premier.processId()), SIGTERM);
  EXPECT_TRUE(notification.Attendre("STOPPING=1"));
  ASSERT_TRUE(premier.waitForFinished(20000));
  sortie += premier.readAll();
  EXPECT_EQ(premier.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(premier.exitCode(), 0);
  EXPECT_TRUE(sortie.contains("Arrêt de l'application")) << sortie.constData();

  // Both copies wrote their event journal in their data folder: the start, the refusal of the
  // second copy, the stop (quotes come out escaped in the journal's script lines).
  QDirIterator fichiers(FEnv.value(QStringLiteral("APPDATA")), {QStringLiteral("Journal.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
  ASSERT_TRUE(fichiers.hasNext());
  QFile journal(fichiers.next());
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QByteArray lignes = journal.readAll();
  const qsizetype lancement = lignes.indexOf("Lancement de l\\'application");
  const qsizetype refus = lignes.indexOf("Cette application ne peut être lancée qu\\'une seule fois sur ce poste.");
  const qsizetype arret = lignes.indexOf("Arrêt de l\\'application");
  EXPECT_GE(lancement, 0);
  EXPECT_GT(refus, lancement);
  EXPECT_GT(arret, refus);

  // The guard is free again once the first copy has ended.
  QProcess troisieme;
  Lancer(troisieme, {});
  QByteArray sortieTroisieme;
  ASSERT_TRUE(AttendreSortie(troisieme, sortieTroisieme, "Application démarrée")) << sortieTroisieme.constData();
  ::kill(pid_t(troisieme.processId()), SIGINT);
  ASSERT_TRUE(troisieme.waitForFinished(20000));
  EXPECT_EQ(troisieme.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(troisieme.exitCode(), 0);
}

TEST_F(Programme_, InstallsAndRemovesItsService) {
  QProcess installation;
  Lancer(installation, {"-InstallerServiceNT", "-Identifiant", "CTRLOb100Service", "-Titre", "Ctrl Ob100", "-Descriptif",
                        "Contrôleur ORBALIS.", "-Groupe", "ORBALIS", "-NomApplication", "Contrôleur ORBALIS", "-port",
                        "a\"b $c"});
  ASSERT_TRUE(installation.waitForFinished(20000));
  const QByteArray sortie = installation.readAll();
  EXPECT_EQ(installation.exitCode(), 0) << sortie.constData();
  EXPECT_TRUE(sortie.contains("Au prochain démarrage de l'ordinateur Contrôleur ORBALIS sera exécuté comme un service "
                              "Windows."))
      << sortie.constData();
  const QString unite = FSystemctl.LireUnite(QStringLiteral("CTRLOb100Service.service"));
  EXPECT_TRUE(unite.contains(QStringLiteral("ExecStart=\"") + QFileInfo(Programme()).absoluteFilePath() +
                             QStringLiteral("\" \"-port\" \"a\\\"b $$c\" \"-svc\"\n")))
      << qPrintable(unite);
  EXPECT_TRUE(unite.contains(QStringLiteral("Description=Velmora - Ctrl Ob100\n")));
  EXPECT_TRUE(unite.contains(QStringLiteral("X-Velmora-Descriptif=Contrôleur ORBALIS.\n")));

  QProcess suppression;
  Lancer(suppression, {"-DesinstallerServiceNT", "-Identifiant", "CTRLOb100Service", "-NomApplication", "Contrôleur ORBALIS"});
  ASSERT_TRUE(suppression.waitForFinished(20000));
  EXPECT_EQ(suppression.exitCode(), 0);
  EXPECT_TRUE(suppression.readAll().contains("ne sera plus exécuté comme un service Windows."));
  EXPECT_TRUE(FSystemctl.LireUnite(QStringLiteral("CTRLOb100Service.service")).isEmpty());
  EXPECT_EQ(FSystemctl.Appels(), (QStringList{"[daemon-reload]", "[enable][CTRLOb100Service.service]",
                                              "[disable][CTRLOb100Service.service]", "[daemon-reload]"}));
}

// The service started while a desktop copy holds the machine's place does not fail (the service
// manager would give up after three tries): it says which copy holds the base and waits, claiming
// nothing, and asks the service manager for more time than its start delay; it starts once that
// copy has ended, and a stop asked while it waits ends it at once.
TEST_F(Programme_, ServiceWaitsForTheCopyThatHoldsTheBase) {
  TSocketNotification notification(FDossier.path() + QStringLiteral("/notify"));
  QProcess premier;
  Lancer(premier, {});
  QByteArray sortie;
  ASSERT_TRUE(AttendreSortie(premier, sortie, "Application démarrée")) << sortie.constData();
  const QByteArray pid = QByteArray::number(premier.processId());
  for (const bool arreterPendantLAttente : {true, false}) {
    QProcess service;
    Lancer(service, {QStringLiteral("-svc")});
    QByteArray sortieService;
    ASSERT_TRUE(AttendreSortie(service, sortieService, "Le service démarrera dès que ce contrôleur sera arrêté."))
        << sortieService.constData();
    EXPECT_TRUE(sortieService.contains(Refus)) << sortieService.constData();
    EXPECT_TRUE(sortieService.contains("La base utilisateurs est tenue par un autre contrôleur, de l'utilisateur"))
        << sortieService.constData();
    EXPECT_TRUE(sortieService.contains("(processus " + pid + ")")) << sortieService.constData();
    EXPECT_FALSE(sortieService.contains("Application démarrée")) << sortieService.constData();
    EXPECT_EQ(service.state(), QProcess::Running);
    // Else the manager would end the waiting start after its delay (90 seconds by default).
    EXPECT_TRUE(notification.Attendre("EXTEND_TIMEOUT_USEC=")) << notification.Recus().constData();
    if (arreterPendantLAttente) {
      Arreter(service);
      sortieService += service.readAll();
      EXPECT_EQ(service.exitCode(), 0) << sortieService.constData();
      EXPECT_FALSE(sortieService.contains("Application démarrée")) << sortieService.constData();
      continue;
    }
    // The holder quits: the service takes over.
    Arreter(premier);
    EXPECT_TRUE(AttendreSortie(service, sortieService, "Application démarrée")) << sortieService.constData();
    EXPECT_TRUE(sortieService.contains("L'autre contrôleur est arrêté : le service démarre sur la base utilisateurs."))
        << sortieService.constData();
    Arreter(service);
    EXPECT_EQ(service.exitCode(), 0);
  }
}

TEST_F(Programme_, RefusedServiceSaysWhyAndNeverClaimsToHaveStarted) {
  int code = 0;
  // A lock folder that others can write to is named, never taken for a running copy.
  const QByteArray verrous = QFile::encodeName(FDossier.path() + QStringLiteral("/verrous"));
  ASSERT_EQ(::chmod(verrous.constData(), 0777), 0);
  const QByteArray troisieme = Executer({QStringLiteral("-svc")}, code);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(troisieme.contains("Le contrôle de lancement unique est impossible : le dossier " + verrous))
      << troisieme.constData();
  EXPECT_FALSE(troisieme.contains(Refus));
  EXPECT_FALSE(troisieme.contains("Application démarrée"));
}

// One copy per machine, whoever runs it; an ordinary user can keep no copy of root from running.
TEST_F(Programme_, OneCopyPerMachineAcrossUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut root pour lancer des copies sous d'autres utilisateurs";
  constexpr uid_t Personne = 65534, Autre = 65533;
  // Root's copy (the service) runs: the copies of other users are refused.
  QProcess service;
  Lancer(service, {QStringLiteral("-svc")});
  QByteArray sortie;
  ASSERT_TRUE(AttendreSortie(service, sortie, "Application démarrée")) << sortie.constData();
  int code = 0;
  QByteArray autre = Executer({}, code, Personne);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(autre.contains(Refus)) << autre.constData();
  Arreter(service);
  sortie += service.readAll();
  // Another user may not bring root's copy forward.
  EXPECT_FALSE(sortie.contains("a demandé son activation")) << sortie.constData();

  // An ordinary user's copy runs: another user's copy is refused...
  QProcess ordinaire;
  Lancer(ordinaire, {}, Personne);
  QByteArray sortieOrdinaire;
  ASSERT_TRUE(AttendreSortie(ordinaire, sortieOrdinaire, "Application démarrée")) << sortieOrdinaire.constData();
  autre = Executer({}, code, Autre);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(autre.contains(Refus)) << autre.constData();
  // ... but the service still starts, and says which copy it found.
  QProcess service2;
  Lancer(service2, {QStringLiteral("-svc")});
  QByteArray sortie2;
  EXPECT_TRUE(AttendreSortie(service2, sortie2, "Application démarrée")) << sortie2.constData();
  EXPECT_TRUE(sortie2.contains("Une autre copie de l'application fonctionne déjà sur ce poste (utilisateur 65534"))
      << sortie2.constData();
  Arreter(service2);
  Arreter(ordinaire);
}

// The unit runs its program as root: a program that another user could replace is refused, and
// so is a path systemd could not read; the reason reaches the user.
TEST_F(Programme_, InstallRefusesAProgramOthersCouldReplace) {
  struct Cas {
    QByteArray Dossier;
    mode_t Droits;
    QByteArray Raison;
  };
  const Cas cas[] = {
      {"/ouvert", 0777, "peut être modifié par d'autres utilisateurs"},
      {"/nom\xff", 0755, "n'est pas un texte UTF-8 valide"},
  };
  for (const Cas& c : cas) {
    const QByteArray dossier = QFile::encodeName(FDossier.path()) + c.Dossier;
    ASSERT_EQ(::mkdir(dossier.constData(), 0755), 0);
    const QByteArray copie = dossier + "/orbalis-controleur";
    {
      QFile source(Programme());
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      const QByteArray octets = source.readAll();
      FILE* f = std::fopen(copie.constData(), "wb");
      ASSERT_TRUE(f);
      ASSERT_EQ(std::fwrite(octets.constData(), 1, std::size_t(octets.size()), f), std::size_t(octets.size()));
      std::fclose(f);
    }
    ::chmod(copie.constData(), 0755);
    ::chmod(dossier.constData(), c.Droits);
    // Started through a link with a UTF-8 name: the program still finds its own real path.
    const QString lien = FDossier.path() + QStringLiteral("/lien") + QString::number(&c - cas);
    ASSERT_EQ(::symlink(copie.constData(), QFile::encodeName(lien).constData()), 0);
    int code = 0;
    const QByteArray sortie =
        Executer({"-InstallerServiceNT", "-Identifiant", "Ob", "-Titre", "T", "-Descriptif", "D", "-NomApplication", "N"},
                 code, ::geteuid(), lien);
    EXPECT_EQ(code, 1) << sortie.constData();
    EXPECT_TRUE(sortie.contains(c.Raison)) << sortie.constData();
    EXPECT_TRUE(sortie.contains("Veuillez renouveler l'opération plus tard.")) << sortie.constData();
    EXPECT_FALSE(sortie.contains("sera exécuté comme un service"));
    EXPECT_TRUE(FSystemctl.LireUnite(QStringLiteral("Ob.service")).isEmpty());
    // The temporary folder cannot remove a name that is not UTF-8: it goes here.
    ::unlink(copie.constData());
    ::rmdir(dossier.constData());
  }
}

TEST_F(Programme_, DoesNotStartWithoutItsLanguageModule) {
  const QString dossier = FDossier.path() + QStringLiteral("/sans-langue");
  ASSERT_TRUE(QDir().mkpath(dossier));
  const QString copie = dossier + QStringLiteral("/orbalis-controleur");
  ASSERT_TRUE(QFile::copy(Programme(), copie));
  int code = 0;
  const QByteArray sortie = Executer({}, code, ::geteuid(), copie);
  EXPECT_NE(code, 0);
  EXPECT_TRUE(sortie.contains("Installation incorrecte : impossible de charger le module de ressources."))
      << sortie.constData();
  EXPECT_FALSE(sortie.contains("Application démarrée")) << sortie.constData();

  // The module written by the build's tool from the compiled texts is enough.
  QProcess outil;
  outil.start(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-module-francais"), {dossier});
  ASSERT_TRUE(outil.waitForFinished(20000));
  ASSERT_EQ(outil.exitCode(), 0) << outil.readAllStandardError().constData();
  QProcess programme;
  Lancer(programme, {}, ::geteuid(), copie);
  QByteArray sortieProgramme;
  EXPECT_TRUE(AttendreSortie(programme, sortieProgramme, "Application démarrée")) << sortieProgramme.constData();
  Arreter(programme);
  EXPECT_EQ(programme.exitCode(), 0);
}

// The developer option files are read at the start of the program itself, once its journal
// writes: a release build has no screen to ask on, so it does not read them and its journal says
// so; a development build reads them without asking.
TEST_F(Programme_, OptionFilesAtTheStartAreSaidInTheJournal) {
  const QString options = FDossier.path() + QStringLiteral("/options");
  ASSERT_TRUE(QDir().mkpath(options));
  {
    QFile f(options + QStringLiteral("/Options Librairies.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Options><Proprietes nom=\"trace\"><Boolean nom=\"actif\" val=\"-1\"/></Proprietes></Options>");
  }
  // The printing switches are one of the sets the controller reads at its start.
  {
    QFile f(options + QStringLiteral("/Options Ob Impression.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Options><Boolean nom=\"TraceCadre\" val=\"-1\"/></Options>");
  }
  FEnv.insert(QStringLiteral("ORB_DOSSIER_OPTIONS"), options);
  QProcess programme;
  Lancer(programme, {});
  QByteArray sortie;
  ASSERT_TRUE(AttendreSortie(programme, sortie, "Application démarrée")) << sortie.constData();
  Arreter(programme);
  EXPECT_EQ(programme.exitCode(), 0);

  QDirIterator fichiers(FEnv.value(QStringLiteral("APPDATA")), {QStringLiteral("Journal.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
  ASSERT_TRUE(fichiers.hasNext());
  QFile journal(fichiers.next());
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QByteArray lignes = journal.readAll();
  const bool refuse = lignes.contains("Options Librairies.xml") &&
                      lignes.contains("non lu : personne ne peut confirmer sa lecture.");
#ifdef NDEBUG
  EXPECT_TRUE(refuse) << lignes.constData();
  EXPECT_TRUE(lignes.contains("Options Ob Impression.xml")) << lignes.constData();
#else
  EXPECT_FALSE(refuse) << lignes.constData();
#endif
  // The file is left where it was.
  EXPECT_TRUE(QFileInfo::exists(options + QStringLiteral("/Options Librairies.xml")));
}

// A language module that is empty, not a module, or cut short stops the program, which says which
// module and why; a Config.lng with Linux line ends is read like one with CR LF.
TEST_F(Programme_, LanguageModuleRefusedWithItsReasonAndConfigWithLinuxLineEnds) {
  const struct {
    const char* Cas;
    const char* Raison;  // nullptr: the program starts
  } cas[] = {{"vide", "aucun texte"}, {"etranger", "aucun texte"}, {"tronque", "tronqué"}, {"lf", nullptr}};
  for (const auto& c : cas) {
    const QString dossier = FDossier.path() + QStringLiteral("/langue-") + QLatin1String(c.Cas);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString copie = dossier + QStringLiteral("/orbalis-controleur");
    ASSERT_TRUE(QFile::copy(Programme(), copie));
    QProcess outil;
    outil.start(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-module-francais"), {dossier});
    ASSERT_TRUE(outil.waitForFinished(20000));
    ASSERT_EQ(outil.exitCode(), 0) << outil.readAllStandardError().constData();
    const QString module = dossier + QStringLiteral("/francais.lng");
    QFile f(module);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray entier = f.readAll();
    f.close();
    QByteArray contenu = entier;
    if (qstrcmp(c.Cas, "vide") == 0) contenu.clear();
    if (qstrcmp(c.Cas, "etranger") == 0) contenu = QByteArray("\x7f" "ELF\x02\x01 quelque chose", 21);
    if (qstrcmp(c.Cas, "tronque") == 0) contenu = entier.left(entier.size() / 2);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contenu);
    f.close();
    if (!c.Raison) {
      QFile config(dossier + QStringLiteral("/Config.lng"));
      ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
      config.write("Defaut=francais.lng\nMenuChangementDeLangue=Visible\n");
      config.close();
      QProcess programme;
      Lancer(programme, {}, ::geteuid(), copie);
      QByteArray sortie;
      EXPECT_TRUE(AttendreSortie(programme, sortie, "Application démarrée")) << sortie.constData();
      Arreter(programme);
      EXPECT_EQ(programme.exitCode(), 0);
      continue;
    }
    int code = 0;
    const QByteArray sortie = Executer({}, code, ::geteuid(), copie);
    EXPECT_NE(code, 0) << c.Cas;
    EXPECT_TRUE(sortie.contains("Installation incorrecte")) << sortie.constData();
    EXPECT_TRUE(sortie.contains("francais.lng")) << sortie.constData();
    EXPECT_TRUE(sortie.contains(c.Raison)) << sortie.constData();
    EXPECT_FALSE(sortie.contains("Application démarrée")) << sortie.constData();
  }
}
