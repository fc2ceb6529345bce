// The built program, as a service on loopback, seen by the independent Python peer
// (network/tests/client_controleur.py): the host record it answers names the product and its
// version, and its stop closes the peer's connection without the disconnection cause that tells a
// peer the server's function stopped.

#include "aide_rival_boucle.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The Python peer, one command a line on its input, one answer line on its output.
class TPairPythonHote {
 public:
  TPairPythonHote() {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"}) e.remove(QLatin1String(v));
    FProcessus.setProcessEnvironment(e);
    FProcessus.setProcessChannelMode(QProcess::SeparateChannels);
    FProcessus.start(QStringLiteral("python3"), {QStringLiteral(ORB_SOURCE_DIR "/network/tests/client_controleur.py")});
    FProcessus.waitForStarted(30000);
  }
  ~TPairPythonHote() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.closeWriteChannel();
    if (!FProcessus.waitForFinished(20000)) FProcessus.kill();
    FProcessus.waitForFinished(10000);
  }
  bool Pret() const { return FProcessus.state() == QProcess::Running; }
  QString Commande(const QString& ALigne) {
    FProcessus.write((ALigne + QLatin1Char('\n')).toUtf8());
    FProcessus.waitForBytesWritten(10000);
    while (!FProcessus.canReadLine())
      if (!FProcessus.waitForReadyRead(120000)) return QStringLiteral("SANS REPONSE ") + QString::fromUtf8(FProcessus.readAllStandardError());
    return QString::fromUtf8(FProcessus.readLine()).trimmed();
  }

 private:
  QProcess FProcessus;
};

TEST(ProgrammeHote, LeRecordDHoteNommeLeProduitEtLArretNeDitPasUneFinDeFonction) {
  if (!QFile::exists(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur")))
    GTEST_SKIP() << "programme orbalis-controleur absent";
  TRivalProgramme programme;
  ASSERT_TRUE(programme.Pret());
  programme.Demarrer(RivalAdresseControleur, RivalPortUdpLibre(), RivalPortTcpLibre());
  ASSERT_TRUE(RivalAttendre([&] { return programme.Demarre() || !programme.EnMarche(); })) << programme.Sortie().toStdString();
  TPairPythonHote pair;
  ASSERT_TRUE(pair.Pret());
  ASSERT_TRUE(pair.Commande(QStringLiteral("connecter a %1").arg(programme.PortTcp())).startsWith(QLatin1String("IDENT ")));
  // The record's file name empty, its application the product, its version 10.0.5.3.
  EXPECT_EQ(pair.Commande(QStringLiteral("hote a complet=1")).toStdString(),
            QStringLiteral("HOTE %1 0 - ORBALIS 10.0.5.3").arg(programme.PortTcp()).toStdString());

  // The stop (SIGTERM, as the service manager asks it): the connection closes, and no
  // disconnection order comes first with a cause.
  ::kill(pid_t(programme.Pid()), SIGTERM);
  EXPECT_EQ(pair.Commande(QStringLiteral("attendre a A0001 delai=60")).toStdString(), "FERME");
  ASSERT_TRUE(programme.AttendreFin(60000)) << programme.Sortie().toStdString();
  EXPECT_EQ(programme.CodeSortie(), 0) << programme.Sortie().toStdString();
  EXPECT_EQ(programme.Journal().count(QStringLiteral("Arrêt de l'application")), 1);
  // The start's and the stop's lines: the short message as the information, the message as the
  // detail, once each.
  const QString journal = programme.Journal();
  for (const auto& [court, message] : {std::pair{"Lancement application", "Lancement de l'application"},
                                       std::pair{"Arrêt application", "Arrêt de l'application"}}) {
    const QString ligne = QStringLiteral("\", \"Application\", \"Informations\", \"%1\", \"%2\", \"")
                              .arg(QString::fromUtf8(court), QString::fromUtf8(message));
    EXPECT_EQ(journal.count(ligne), 1) << court << "\n" << journal.right(3000).toStdString();
  }
}

}  // namespace

namespace {

// Each signal that ends a session or a terminal (the service manager's SIGTERM, a terminal's SIGINT,
// a closed terminal's or an administrator's SIGHUP) stops the program in order, and the journal says
// which one asked, before the stop's own line.
TEST(ProgrammeHote, ChaqueSignalDArretArreteDansLOrdreEtLeDit) {
  if (!QFile::exists(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur")))
    GTEST_SKIP() << "programme orbalis-controleur absent";
  for (const auto& [signal, nom] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    TRivalProgramme programme;
    ASSERT_TRUE(programme.Pret());
    programme.Demarrer(RivalAdresseControleur, RivalPortUdpLibre(), RivalPortTcpLibre());
    ASSERT_TRUE(RivalAttendre([&] { return programme.Demarre() || !programme.EnMarche(); })) << programme.Sortie().toStdString();
    ::kill(pid_t(programme.Pid()), signal);
    ASSERT_TRUE(programme.AttendreFin(60000)) << nom << programme.Sortie().toStdString();
    EXPECT_EQ(programme.CodeSortie(), 0) << nom << programme.Sortie().toStdString();
    const QString journal = programme.Journal();
    const qsizetype demande = journal.indexOf(QStringLiteral("Arrêt demandé par le signal %1").arg(QLatin1String(nom)));
    EXPECT_GE(demande, 0) << nom << journal.toStdString();
    EXPECT_GT(journal.indexOf(QStringLiteral("Arrêt de l'application")), demande) << nom;
  }
}

}  // namespace
