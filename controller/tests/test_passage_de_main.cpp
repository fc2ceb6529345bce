// The service started while another copy of the controller (one without a window here, as a
// window would be) holds the base waits for it, then reads the settings again once it has handed
// over: a settings file it refuses is said as often as a start without a hand-over says it, not
// once more for the second reading.

#include "aide_rival_boucle.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// One copy of the built program over the shared data folder, its output in a file of its own.
class TCopieControleur {
 public:
  TCopieControleur(const QString& ADossier, const QString& ANom, bool AService)
      : FSortie(ADossier + QStringLiteral("/sortie-") + ANom + QStringLiteral(".txt")) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // No display: the copy started without -svc runs without a window, as the console copy.
    e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("ORB_ADRESSE_ECOUTE"), RivalAdresseControleur);
    PlacerProgrammeEssai(e, ADossier + QStringLiteral("/donnees"), ADossier);
    FProcessus.setProcessEnvironment(e);
    FProcessus.setProcessChannelMode(QProcess::MergedChannels);
    FProcessus.setStandardOutputFile(FSortie);
    FProcessus.setChildProcessModifier([] {
      ::signal(SIGHUP, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
    });
    FProcessus.start(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur"),
                     AService ? QStringList{QStringLiteral("-svc")} : QStringList{});
  }
  ~TCopieControleur() { Arreter(); }
  bool Lancee() { return FProcessus.waitForStarted(30000); }
  bool EnMarche() const { return FProcessus.state() == QProcess::Running; }
  QString Sortie() const { return RivalLireFichier(FSortie); }
  bool Dit(const QString& ATexte) const { return Sortie().contains(ATexte); }
  void Arreter() {
    if (FProcessus.state() == QProcess::NotRunning) return;
    FProcessus.terminate();
    if (!FProcessus.waitForFinished(60000)) FProcessus.kill();
    FProcessus.waitForFinished(10000);
  }

 private:
  QString FSortie;
  QProcess FProcessus;
};

TEST(PassageDeMain, FichierDeParametresRefuseDitUneFoisApresLaReprise) {
  QTemporaryDir temporaire;
  ASSERT_TRUE(temporaire.isValid());
  const QString dossier = temporaire.path();
  for (const char* d : {"donnees", "appdata", "temp", "config", "runtime", "verrous"})
    ASSERT_TRUE(QDir().mkpath(dossier + QLatin1Char('/') + QLatin1String(d)));
  for (const char* d : {"donnees", "runtime"})
    ASSERT_TRUE(QFile::setPermissions(dossier + QLatin1Char('/') + QLatin1String(d),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // Ports chosen by the system: copies of the tests run side by side.
  QFile machine(dossier + QStringLiteral("/config/HKEY_LOCAL_MACHINE.ini"));
  ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
  machine.write("[Software]\n"
                "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20TCP%20Serveur=sz:0\n"
                "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20UDP%20Serveur=sz:0\n");
  machine.close();
  // A settings file its group may change, as a chmod 664 by mistake leaves it.
  const QString reglages = dossier + QStringLiteral("/donnees/orbalis-controleur.xcfg");
  QFile f(reglages);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<?xml version='1.0'?><ROOT/>\n");
  f.close();
  ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup |
                               QFile::ReadOther));
  const QString refus = QStringLiteral("Le fichier de paramètres %1 n'est ni lu ni modifié").arg(reglages);
  const QString demarree = QStringLiteral("Application démarrée");

  TCopieControleur console(dossier, QStringLiteral("console"), false);
  ASSERT_TRUE(console.Lancee());
  ASSERT_TRUE(RivalAttendre([&] { return console.Dit(demarree) || !console.EnMarche(); })) << console.Sortie().toStdString();
  ASSERT_TRUE(console.EnMarche()) << console.Sortie().toStdString();
  TCopieControleur service(dossier, QStringLiteral("service"), true);
  ASSERT_TRUE(service.Lancee());
  ASSERT_TRUE(RivalAttendre([&] { return service.Dit(QStringLiteral("démarrera dès que")) || !service.EnMarche(); }))
      << service.Sortie().toStdString();
  ASSERT_TRUE(service.EnMarche()) << service.Sortie().toStdString();
  // The console copy hands over by stopping; the service reads the settings again and starts.
  console.Arreter();
  ASSERT_TRUE(RivalAttendre([&] { return service.Dit(demarree) || !service.EnMarche(); })) << service.Sortie().toStdString();
  ASSERT_TRUE(service.Dit(QStringLiteral("L'autre contrôleur est arrêté"))) << service.Sortie().toStdString();
  service.Arreter();
  // The start without a hand-over says it on standard error as a notice (and as the journal's line
  // while no journal is open); the service, which read the file twice, says it no more often.
  const qsizetype fois = console.Sortie().count(refus);
  EXPECT_GE(fois, 1) << console.Sortie().toStdString();
  EXPECT_EQ(service.Sortie().count(refus), fois) << service.Sortie().toStdString();
  // The file was neither read nor replaced.
  EXPECT_EQ(RivalLireFichier(reglages), QStringLiteral("<?xml version='1.0'?><ROOT/>\n"));
}

}  // namespace
