// The built program, as a service listening on 127.0.0.1, against a would-be rival on 127.0.0.2
// (tests/pair_rival.py) that answers its start-up presence request from the same UDP port and
// announces a TCP port: nothing listening there, or something that is no controller, is journalled
// and the program keeps serving; a real second controller on that port (the program again, on
// 127.0.0.2 with a data folder of its own) stops the first one's server, which journals why and,
// as a service, shows nothing (no display connection is ever made) and keeps running stopped.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString AdresseControleur = QStringLiteral("127.0.0.1");
const QString AdresseRival = QStringLiteral("127.0.0.2");

// Polls until the condition holds; only a deadline for a broken program, never a measure.
bool RivalAttendre(const std::function<bool()>& ACondition, int ADelai = 90000) {
  for (int ecoule = 0; ecoule < ADelai; ecoule += 100) {
    if (ACondition()) return true;
    QThread::msleep(100);
  }
  return ACondition();
}

// A port free on every address at the time it is asked for.
uint16_t RivalPortUdpLibre() {
  QUdpSocket s;
  return s.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress) ? s.localPort() : 0;
}
uint16_t RivalPortTcpLibre() {
  QTcpServer s;
  return s.listen(QHostAddress::AnyIPv4, 0) ? s.serverPort() : 0;
}

bool RivalTcpOuvert(const QString& AAdresse, uint16_t APort) {
  QTcpSocket s;
  s.connectToHost(QHostAddress(AAdresse), APort);
  const bool ouvert = s.waitForConnected(10000);
  s.abort();
  return ouvert;
}

// Whether someone holds the UDP port on that address (a bind without sharing fails).
bool RivalUdpTenu(const QString& AAdresse, uint16_t APort) {
  QUdpSocket s;
  return !s.bind(QHostAddress(AAdresse), APort, QUdpSocket::DontShareAddress);
}

// The journal's texts: each event is a call in the journal page's script, its texts script
// literals whose quotes and backslashes are escaped.
QString RivalTexteJournal(QString ATexte) {
  for (const auto& [echappe, texte] : {std::pair{"\\'", "'"}, {"\\\"", "\""}, {"\\\\", "\\"}})
    ATexte.replace(QLatin1String(echappe), QLatin1String(texte));
  return ATexte;
}

QString RivalLireFichier(const QString& AChemin) {
  QFile f(AChemin);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One copy of the program in a data folder of its own, listening on one address, its output in a
// file.
class TRivalProgramme {
 public:
  TRivalProgramme() {
    for (const char* d : {"appdata", "temp", "config", "runtime", "verrous"}) QDir().mkpath(Chemin(d));
    QFile::setPermissions(Chemin("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  ~TRivalProgramme() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.terminate();
    if (!FProcessus.waitForFinished(30000)) FProcessus.kill();
    FProcessus.waitForFinished(10000);
  }
  bool Pret() const { return FDossier.isValid(); }
  QString Chemin(const char* ANom) const { return FDossier.filePath(QStringLiteral("programme/") + QLatin1String(ANom)); }

  void Demarrer(const QString& AAdresse, uint16_t APortUdp, uint16_t APortTcp) {
    FAdresse = AAdresse;
    FPortUdp = APortUdp;
    FPortTcp = APortTcp;
    QFile machine(Chemin("config") + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write(QStringLiteral("[Software]\n"
                                 "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20TCP%20Serveur=sz:%1\n"
                                 "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20UDP%20Serveur=sz:%2\n")
                      .arg(APortTcp)
                      .arg(APortUdp)
                      .toUtf8());
    machine.close();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"NOTIFY_SOCKET", "WAYLAND_DISPLAY", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"})
      e.remove(QLatin1String(v));
    // A display that does not exist: a service that made a display connection would abort on it.
    e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("ORB_ADRESSE_ECOUTE"), AAdresse);
    e.insert(QStringLiteral("ORB_DOSSIER_DONNEES"), FDossier.path());
    e.insert(QStringLiteral("ORB_DOSSIER_VERROUS"), Chemin("verrous"));
    e.insert(QStringLiteral("APPDATA"), Chemin("appdata"));
    e.insert(QStringLiteral("TEMP"), Chemin("temp"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), Chemin("config"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), Chemin("runtime"));
    e.insert(QStringLiteral("ORB_REGISTRE_UTILISATEUR"), Chemin("config"));
    e.insert(QStringLiteral("ORB_REGISTRE_MACHINE"), Chemin("config"));
    e.insert(QStringLiteral("HOME"), Chemin(""));
    e.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    FProcessus.setProcessEnvironment(e);
    FProcessus.setProcessChannelMode(QProcess::MergedChannels);
    FProcessus.setStandardOutputFile(FDossier.filePath(QStringLiteral("sortie.txt")));
    FProcessus.start(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"), {QStringLiteral("-svc")});
    ASSERT_TRUE(FProcessus.waitForStarted(30000));
  }
  // Started with its server listening.
  bool Demarre() const {
    return Sortie().contains(QStringLiteral("Application démarrée")) && RivalTcpOuvert(FAdresse, FPortTcp);
  }
  bool EnMarche() const { return FProcessus.state() == QProcess::Running; }
  QString Sortie() const { return RivalLireFichier(FDossier.filePath(QStringLiteral("sortie.txt"))); }
  // Every journal file's text.
  QString Journal() const {
    QString texte;
    QDirIterator it(Chemin("appdata"), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) texte += RivalTexteJournal(RivalLireFichier(it.next()));
    return texte;
  }
  uint16_t PortUdp() const { return FPortUdp; }
  uint16_t PortTcp() const { return FPortTcp; }
  const QString& Adresse() const { return FAdresse; }

 private:
  QTemporaryDir FDossier;
  QProcess FProcessus;
  QString FAdresse;
  uint16_t FPortUdp = 0;
  uint16_t FPortTcp = 0;
};

// The Python rival, its events in a file; it ends when its input closes.
class TRivalPair {
 public:
  ~TRivalPair() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.closeWriteChannel();
    if (!FProcessus.waitForFinished(20000)) FProcessus.kill();
    FProcessus.waitForFinished(10000);
  }
  void Demarrer(uint16_t APortUdp, uint16_t APortTcp, const QString& AModeTcp) {
    ASSERT_TRUE(FDossier.isValid());
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"}) e.remove(QLatin1String(v));
    FProcessus.setProcessEnvironment(e);
    FProcessus.setStandardOutputFile(FDossier.filePath(QStringLiteral("sortie.txt")));
    FProcessus.setStandardErrorFile(FDossier.filePath(QStringLiteral("erreurs.txt")));
    FProcessus.start(QStringLiteral("python3"),
                     {QStringLiteral(ORB_SOURCE_DIR "/controller/tests/pair_rival.py"), QStringLiteral("--adresse"),
                      AdresseRival, QStringLiteral("--port-udp"), QString::number(APortUdp), QStringLiteral("--cible"),
                      AdresseControleur, QStringLiteral("--port-tcp"), QString::number(APortTcp),
                      QStringLiteral("--tcp"), AModeTcp});
    ASSERT_TRUE(FProcessus.waitForStarted(30000));
    ASSERT_TRUE(RivalAttendre([this] { return Sortie().contains(QStringLiteral("PRET")) || !EnMarche(); }))
        << Erreurs().toStdString();
    ASSERT_TRUE(EnMarche()) << Erreurs().toStdString();
  }
  bool EnMarche() const { return FProcessus.state() == QProcess::Running; }
  QString Sortie() const { return RivalLireFichier(FDossier.filePath(QStringLiteral("sortie.txt"))); }
  QString Erreurs() const { return RivalLireFichier(FDossier.filePath(QStringLiteral("erreurs.txt"))); }

 private:
  QTemporaryDir FDossier;
  QProcess FProcessus;
};

const QString MessageArret = QStringLiteral(
    "Impossible d'activer ce contrôleur : détection d'un autre Contrôleur ORBALIS à l'adresse %1 avec le même port "
    "d'écoute (%2) !");

class RivalBoucle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur")))
      GTEST_SKIP() << "programme orbalis-controleur absent";
    // The rival's address must be usable on this machine's loopback.
    QUdpSocket essai;
    if (!essai.bind(QHostAddress(AdresseRival), 0)) GTEST_SKIP() << "adresse " << AdresseRival.toStdString() << " indisponible";
    ASSERT_TRUE(FControleur.Pret());
  }

  // The program under test starts against the rival, which is already answering.
  void DemarrerControleur(uint16_t APortUdp) {
    FControleur.Demarrer(AdresseControleur, APortUdp, RivalPortTcpLibre());
    ASSERT_TRUE(RivalAttendre([this] { return FControleur.Demarre() || !FControleur.EnMarche(); }))
        << FControleur.Sortie().toStdString();
    ASSERT_TRUE(FControleur.EnMarche()) << FControleur.Sortie().toStdString();
  }

  TRivalProgramme FControleur;
  TRivalPair FPair;
};

// A rival answer whose TCP check fails (nobody at the announced port; something that is not a
// controller there) is journalled with the reason, and the program keeps serving on both ports.
TEST_F(RivalBoucle, RivalNonConfirmeJournaliseEtServeurMaintenu) {
  struct TCas {
    const char* ModeTcp;
    const char* Raison;
  };
  for (const TCas& c : {TCas{"aucun", "la connexion TCP a échoué"},
                        TCas{"bavard", "la réponse TCP n'est pas celle d'un contrôleur"}}) {
    SCOPED_TRACE(c.ModeTcp);
    TRivalProgramme controleur;
    TRivalPair pair;
    const uint16_t portUdp = RivalPortUdpLibre();
    const uint16_t portAnnonce = RivalPortTcpLibre();
    ASSERT_NE(portUdp, 0);
    ASSERT_NE(portAnnonce, 0);
    pair.Demarrer(portUdp, portAnnonce, QLatin1String(c.ModeTcp));
    controleur.Demarrer(AdresseControleur, portUdp, RivalPortTcpLibre());
    ASSERT_TRUE(RivalAttendre([&] {
      return controleur.Demarre() || !controleur.EnMarche() ||
             controleur.Journal().contains(QStringLiteral("Impossible d'activer ce contrôleur"));
    })) << controleur.Sortie().toStdString();
    ASSERT_TRUE(controleur.Demarre()) << controleur.Journal().toStdString();
    const QString attendu = QStringLiteral("Autre contrôleur non confirmé (adresse %1) : %2")
                                .arg(AdresseRival, QString::fromUtf8(c.Raison));
    ASSERT_TRUE(RivalAttendre([&] { return controleur.Journal().contains(attendu) || !controleur.EnMarche(); }))
        << "rival : " << pair.Sortie().toStdString() << "\nprogramme : " << controleur.Sortie().toStdString();
    // The rival was asked for its host by the program's presence port, and answered.
    EXPECT_TRUE(pair.Sortie().contains(QStringLiteral("DEMANDE_HOST %1:%2").arg(AdresseControleur).arg(portUdp)))
        << pair.Sortie().toStdString();
    if (QLatin1String(c.ModeTcp) == QLatin1String("bavard")) {
      EXPECT_TRUE(pair.Sortie().contains(QStringLiteral("TCP_CONNEXION %1").arg(AdresseControleur)));
    }
    EXPECT_TRUE(controleur.EnMarche());
    EXPECT_TRUE(RivalTcpOuvert(AdresseControleur, controleur.PortTcp()));
    EXPECT_TRUE(RivalUdpTenu(AdresseControleur, portUdp));
    EXPECT_FALSE(controleur.Journal().contains(QStringLiteral("Impossible d'activer ce contrôleur")));
    EXPECT_EQ(controleur.Journal().count(attendu), 1);
  }
}

// A real second controller behind the announced port confirms the rival: the program's server
// stops (TCP and UDP ports released) with the message in its journal, the service keeps running,
// stopped, and never touches a display; the other controller goes on serving.
TEST_F(RivalBoucle, VraiControleurArreteLeServeur) {
  TRivalProgramme autre;
  ASSERT_TRUE(autre.Pret());
  autre.Demarrer(AdresseRival, RivalPortUdpLibre(), RivalPortTcpLibre());
  ASSERT_TRUE(RivalAttendre([&] { return autre.Demarre() || !autre.EnMarche(); })) << autre.Sortie().toStdString();
  ASSERT_TRUE(autre.EnMarche()) << autre.Sortie().toStdString();

  const uint16_t portUdp = RivalPortUdpLibre();
  ASSERT_NE(portUdp, 0);
  FPair.Demarrer(portUdp, autre.PortTcp(), QStringLiteral("aucun"));
  DemarrerControleur(portUdp);
  const QString message = MessageArret.arg(AdresseRival).arg(portUdp);
  ASSERT_TRUE(RivalAttendre([&] { return FControleur.Journal().contains(message) || !FControleur.EnMarche(); }))
      << "rival : " << FPair.Sortie().toStdString() << "\nprogramme : " << FControleur.Sortie().toStdString()
      << "\njournal : " << FControleur.Journal().toStdString();
  EXPECT_TRUE(FPair.Sortie().contains(QStringLiteral("ANNONCE %1").arg(autre.PortTcp())));
  // Everything stopped before the message was written.
  EXPECT_FALSE(RivalTcpOuvert(AdresseControleur, FControleur.PortTcp()));
  EXPECT_FALSE(RivalUdpTenu(AdresseControleur, portUdp));
  EXPECT_EQ(FControleur.Journal().count(message), 1);
  EXPECT_FALSE(FControleur.Journal().contains(QStringLiteral("Autre contrôleur non confirmé")));
  EXPECT_TRUE(FControleur.EnMarche());
  EXPECT_FALSE(FControleur.Sortie().contains(QStringLiteral("display"), Qt::CaseInsensitive))
      << FControleur.Sortie().toStdString();
  // The other controller was only asked for its host.
  EXPECT_TRUE(autre.EnMarche());
  EXPECT_TRUE(RivalTcpOuvert(AdresseRival, autre.PortTcp()));
}

}  // namespace
