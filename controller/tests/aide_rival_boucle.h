#pragma once
// The rival-controller tests on loopback: copies of the built program, each in a data folder of its
// own and listening on one loopback address, and the Python would-be rival (pair_rival.py).

#include "environnement_programme_essai.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <csignal>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

inline const QString RivalAdresseControleur = QStringLiteral("127.0.0.1");
inline const QString RivalAdresseAutre = QStringLiteral("127.0.0.2");

// Polls until the condition holds; only a deadline for a broken program, never a measure.
inline bool RivalAttendre(const std::function<bool()>& ACondition, int ADelai = 90000) {
  for (int ecoule = 0; ecoule < ADelai; ecoule += 100) {
    if (ACondition()) return true;
    QThread::msleep(100);
  }
  return ACondition();
}

// A port free on every address at the time it is asked for.
inline uint16_t RivalPortUdpLibre() {
  QUdpSocket s;
  return s.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress) ? s.localPort() : 0;
}
inline uint16_t RivalPortTcpLibre() {
  QTcpServer s;
  return s.listen(QHostAddress::AnyIPv4, 0) ? s.serverPort() : 0;
}

inline bool RivalTcpOuvert(const QString& AAdresse, uint16_t APort) {
  QTcpSocket s;
  s.connectToHost(QHostAddress(AAdresse), APort);
  const bool ouvert = s.waitForConnected(10000);
  s.abort();
  return ouvert;
}

// Whether someone holds the UDP port on that address (a bind without sharing fails).
inline bool RivalUdpTenu(const QString& AAdresse, uint16_t APort) {
  QUdpSocket s;
  return !s.bind(QHostAddress(AAdresse), APort, QUdpSocket::DontShareAddress);
}

// The journal's texts: each event is a call in the journal page's script, its texts script
// literals whose quotes and backslashes are escaped.
inline QString RivalTexteJournal(QString ATexte) {
  for (const auto& [echappe, texte] : {std::pair{"\\'", "'"}, {"\\\"", "\""}, {"\\\\", "\\"}})
    ATexte.replace(QLatin1String(echappe), QLatin1String(texte));
  return ATexte;
}

inline QString RivalLireFichier(const QString& AChemin) {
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

  // As a service, unless AEnvironnementX (a private X server's DISPLAY, XAUTHORITY, platform) is
  // given: then with its window.
  void Demarrer(const QString& AAdresse, uint16_t APortUdp, uint16_t APortTcp,
                const QProcessEnvironment& AEnvironnementX = {}) {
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
    // A display that does not exist: a service that made a display connection would abort on it.
    e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& v : AEnvironnementX.keys()) e.insert(v, AEnvironnementX.value(v));
    const bool service = AEnvironnementX.isEmpty();
    e.insert(QStringLiteral("ORB_ADRESSE_ECOUTE"), AAdresse);
    PlacerProgrammeEssai(e, FDossier.path(), FDossier.filePath(QStringLiteral("programme")));
    FProcessus.setProcessEnvironment(e);
    FProcessus.setProcessChannelMode(QProcess::MergedChannels);
    FProcessus.setStandardOutputFile(FDossier.filePath(QStringLiteral("sortie.txt")));
    // SIGHUP and SIGINT as a terminal leaves them, whatever the tests run under (nohup, a script's
    // background job), which the program would keep ignoring.
    FProcessus.setChildProcessModifier([] {
      ::signal(SIGHUP, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
    });
    FProcessus.start(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"),
                     service ? QStringList{QStringLiteral("-svc")} : QStringList{});
    ASSERT_TRUE(FProcessus.waitForStarted(30000));
  }
  // Started with its server listening.
  bool Demarre() const {
    return Sortie().contains(QStringLiteral("Application démarrée")) && RivalTcpOuvert(FAdresse, FPortTcp);
  }
  bool EnMarche() const { return FProcessus.state() == QProcess::Running; }
  // Waits for the end (only a deadline for a broken program); then its status and code.
  bool AttendreFin(int ADelai) { return FProcessus.state() == QProcess::NotRunning || FProcessus.waitForFinished(ADelai); }
  QProcess::ExitStatus StatutSortie() const { return FProcessus.exitStatus(); }
  int CodeSortie() const { return FProcessus.exitCode(); }
  qint64 Pid() const { return FProcessus.processId(); }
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
                      RivalAdresseAutre, QStringLiteral("--port-udp"), QString::number(APortUdp),
                      QStringLiteral("--cible"), RivalAdresseControleur, QStringLiteral("--port-tcp"),
                      QString::number(APortTcp), QStringLiteral("--tcp"), AModeTcp});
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

// Whether the peer wrote that line: it writes a line once it has acted, so a check made as soon as
// the program reacted waits for the line a while.
inline bool RivalAttendreSortie(const TRivalPair& APair, const QString& ALigne) {
  return RivalAttendre([&] { return APair.Sortie().contains(ALigne); }, 20000);
}
