// The controller program run as a real process: its loop, its orderly stop on SIGTERM and
// SIGINT, the refusal of a second copy, and the service commands against a stand-in systemctl.

#include "aide_essais.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The path is fixed at build time from ORB_BINARY_DIR; SetUp skips every test of the fixture when
// that file is absent.
QString Programme() { return QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"); }

// The service manager's side of $NOTIFY_SOCKET.
class TSocketNotification {
 public:
  // Binds a datagram Unix socket at the path the program is given as NOTIFY_SOCKET. At most sizeof
  // sun_path - 1 bytes are copied, so the zero-initialised structure keeps its terminating zero.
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
    // Polls in 100 ms steps until the deadline. Each datagram is appended with a newline to
    // FRecus, which is kept across calls, so a message received during an earlier wait still
    // matches later.
    QElapsedTimer chrono;
    chrono.start();
    while (chrono.elapsed() < ADelaiMs) {
      if (FRecus.contains(ATexte)) return true;
      pollfd p{FDescripteur, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char tampon[512];
        const ssize_t n = ::recv(FDescripteur, tampon, sizeof tampon, 0);
        // A failed or empty recv adds nothing, and the loop polls again.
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
  // Every folder the program may write to (locks, application data, temporary files,
  // configuration, runtime, both registries, systemd units) is redirected under the temporary
  // folder. The test systemctl's folder goes first in PATH, so the real user's settings and
  // services are never touched.
  void SetUp() override {
    if (!QFileInfo::exists(Programme())) GTEST_SKIP() << "programme non construit";
    FEnv = QProcessEnvironment::systemEnvironment();
    for (const char* d : {"verrous", "appdata", "temp", "config", "runtime"}) QDir(FDossier.path()).mkpath(QString::fromLatin1(d));
    FEnv.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), FDossier.path() + QStringLiteral("/verrous"));
    FEnv.insert(QStringLiteral("APPDATA"), FDossier.path() + QStringLiteral("/appdata"));
    FEnv.insert(QStringLiteral("TEMP"), FDossier.path() + QStringLiteral("/temp"));
    FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), FDossier.path() + QStringLiteral("/config"));
    FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDossier.path() + QStringLiteral("/runtime"));
    FEnv.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), FDossier.path() + QStringLiteral("/config"));
    FEnv.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), FDossier.path() + QStringLiteral("/config"));
    FEnv.insert(QStringLiteral("ORB_DOSSIER_UNITES_SYSTEMD"), FSystemctl.Unites());
    FEnv.insert(QStringLiteral("PATH"), FSystemctl.Bin() + QLatin1Char(':') + FEnv.value(QStringLiteral("PATH")));
    FEnv.insert(QStringLiteral("NOTIFY_SOCKET"), FDossier.path() + QStringLiteral("/notify"));
    // Without these display variables, the program gets no graphical session from the test's
    // environment.
    FEnv.remove(QStringLiteral("DISPLAY"));
    FEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
  }
  void Lancer(QProcess& AProcessus, const QStringList& AArguments) {
    AProcessus.setProcessEnvironment(FEnv);
    // Merged channels let the output checks find a message whichever stream the program writes it
    // to.
    AProcessus.setProcessChannelMode(QProcess::MergedChannels);
    AProcessus.start(Programme(), AArguments);
    // In a void helper a failed ASSERT only leaves the helper, not the calling test.
    ASSERT_TRUE(AProcessus.waitForStarted(10000));
  }
  // Reads the output until it holds the text.
  static bool AttendreSortie(QProcess& AProcessus, QByteArray& ASortie, const QByteArray& ATexte) {
    QElapsedTimer chrono;
    chrono.start();
    // Output accumulates in the caller's ASortie across calls, so text read while waiting for one
    // message is kept for the next check; the wait gives up after 20 s.
    while (!ASortie.contains(ATexte) && chrono.elapsed() < 20000) {
      AProcessus.waitForReadyRead(100);
      ASortie += AProcessus.readAll();
    }
    return ASortie.contains(ATexte);
  }
  QTemporaryDir FDossier;
  TSystemctlEssai FSystemctl;
  QProcessEnvironment FEnv;
};

}  // namespace

TEST_F(Programme_, RunsAsServiceRefusesASecondCopyAndStopsOnSigterm) {
  TSocketNotification notification(FDossier.path() + QStringLiteral("/notify"));
  QProcess premier;
  Lancer(premier, {QStringLiteral("-svc")});
  QByteArray sortie;
  // READY=1 on the socket shows that the -svc run reached its ready notification before the second
  // launch is tried.
  ASSERT_TRUE(notification.Attendre("READY=1")) << notification.Recus().constData();
  ASSERT_TRUE(AttendreSortie(premier, sortie, "Application démarrée")) << sortie.constData();

  QProcess second;
  // Started without arguments, the second copy finds the guard taken: it must exit with code 1 and
  // its message, and the first copy must log that it was asked to come forward.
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
  // SIGTERM must bring STOPPING=1 on the socket and then a normal exit with code 0, not a death by
  // the signal.
  EXPECT_TRUE(notification.Attendre("STOPPING=1"));
  ASSERT_TRUE(premier.waitForFinished(20000));
  sortie += premier.readAll();
  EXPECT_EQ(premier.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(premier.exitCode(), 0);
  EXPECT_TRUE(sortie.contains("Arrêt de l'application")) << sortie.constData();

  // The guard is free again once the first copy has ended.
  QProcess troisieme;
  // The third copy must start normally, which proves the lock was released when the first process
  // ended; SIGINT must then stop it in the same orderly way.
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
  // The -port value holds a quote, a space and a dollar sign, to check how ExecStart quotes and
  // escapes one argument.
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
  // Expected: each argument in double quotes, the inner quote escaped with a backslash, $ doubled
  // to $$, and -svc appended last.
  EXPECT_TRUE(unite.contains(QStringLiteral("ExecStart=\"") + QFileInfo(Programme()).absoluteFilePath() +
                             QStringLiteral("\" \"-port\" \"a\\\"b $$c\" \"-svc\"\n")))
      << qPrintable(unite);
  // The description is the given title after a fixed prefix; the descriptif goes on its own marked
  // line.
  EXPECT_TRUE(unite.contains(QStringLiteral("Description=Velmora - Ctrl Ob100\n")));
  EXPECT_TRUE(unite.contains(QStringLiteral("X-Velmora-Descriptif=Contrôleur ORBALIS.\n")));

  QProcess suppression;
  Lancer(suppression, {"-DesinstallerServiceNT", "-Identifiant", "CTRLOb100Service", "-NomApplication", "Contrôleur ORBALIS"});
  ASSERT_TRUE(suppression.waitForFinished(20000));
  EXPECT_EQ(suppression.exitCode(), 0);
  EXPECT_TRUE(suppression.readAll().contains("ne sera plus exécuté comme un service Windows."));
  // After removal the unit reads back empty.
  EXPECT_TRUE(FSystemctl.LireUnite(QStringLiteral("CTRLOb100Service.service")).isEmpty());
  // The test systemctl records each call as bracketed arguments: install reloads and then enables,
  // removal disables and then reloads.
  EXPECT_EQ(FSystemctl.Appels(), (QStringList{"[daemon-reload]", "[enable][CTRLOb100Service.service]",
                                              "[disable][CTRLOb100Service.service]", "[daemon-reload]"}));
}
