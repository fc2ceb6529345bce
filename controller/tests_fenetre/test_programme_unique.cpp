// The built program started twice on one machine: the second copy as a service ends at once with
// the refusal in its output and journal, and never makes a display connection; the second copy
// with a window, under a private X server, shows the refusal in a box and ends once the box is
// closed (a Return key sent through the server's test extension); the program with its window ends
// on SIGTERM even while a modal dialog waits for an answer.

#include "clavier_x_essai.h"
#include "environnement_programme_essai.h"
#include "serveur_x_essai.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

const QString RefusSecondeCopie = QStringLiteral("Cette application ne peut être lancée qu'une seule fois sur ce poste.");


class ProgrammeUnique : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    FProgramme = QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur");
    ASSERT_TRUE(QFile::exists(FProgramme));
    for (const char* d : {"appdata", "temp", "config", "runtime", "verrous"})
      ASSERT_TRUE(QDir().mkpath(Chemin(d)));
    QFile::setPermissions(Chemin("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Ports chosen by the system.
    QFile machine(Chemin("config") + QStringLiteral("/HKEY_LOCAL_MACHINE.ini"));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write("[Software]\n"
                  "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20TCP%20Serveur=sz:0\n"
                  "Velmora\\Orbalis\\Controleur\\Connexion\\Port%20UDP%20Serveur=sz:0\n");
  }
  void TearDown() override {
    for (QProcess* p : {&FPremier, &FSecond})
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(20000)) p->kill();
        p->waitForFinished(5000);
      }
  }
  QString Chemin(const char* ANom) const { return FDossier.filePath(QStringLiteral("programme/") + QLatin1String(ANom)); }
  QProcessEnvironment Environnement(QProcessEnvironment AEnvironnement) const {
    for (const char* v : {"DISPLAY", "QT_QPA_PLATFORM"}) AEnvironnement.remove(QLatin1String(v));
    PlacerProgrammeEssai(AEnvironnement, FDossier.path(), FDossier.filePath(QStringLiteral("programme")));
    return AEnvironnement;
  }
  // Every journal entry of the refusal so far.
  int RefusJournalises() const {
    int n = 0;
    QDirIterator it(Chemin("appdata"), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      // The journal escapes the apostrophe: the end of the sentence is looked for.
      if (f.open(QIODevice::ReadOnly)) n += QString::fromUtf8(f.readAll()).count(QStringLiteral("une seule fois sur ce poste."));
    }
    return n;
  }
  // The first copy, as a service, until it says that it started.
  void DemarrerPremier() {
    QProcessEnvironment e = Environnement(QProcessEnvironment::systemEnvironment());
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    FPremier.setProcessEnvironment(e);
    FPremier.setProcessChannelMode(QProcess::MergedChannels);
    FPremier.start(FProgramme, {QStringLiteral("-svc")});
    ASSERT_TRUE(FPremier.waitForStarted(10000));
    const QByteArray sortie = AttendreSortie(FPremier, "Application démarrée");
    ASSERT_TRUE(sortie.contains("Application démarrée")) << sortie.toStdString();
  }
  // What a copy writes until it has written the text, or has ended, or two minutes passed (which
  // only bounds a failure on a busy machine).
  static QByteArray AttendreSortie(QProcess& AProcessus, const QByteArray& ATexte) {
    QByteArray sortie;
    QElapsedTimer t;
    t.start();
    while (!sortie.contains(ATexte) && AProcessus.state() == QProcess::Running && t.elapsed() < 120000)
      if (AProcessus.waitForReadyRead(1000)) sortie += AProcessus.readAll();
    return sortie;
  }

  QTemporaryDir FDossier;
  QString FProgramme;
  QProcess FPremier, FSecond;
};

TEST_F(ProgrammeUnique, SecondeCopieServiceSortSansAffichage) {
  DemarrerPremier();
  // A display that does not exist: a copy that made a display connection would abort on it.
  QProcessEnvironment e = Environnement(QProcessEnvironment::systemEnvironment());
  e.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9999"));
  FSecond.setProcessEnvironment(e);
  FSecond.setProcessChannelMode(QProcess::MergedChannels);
  FSecond.start(FProgramme, {QStringLiteral("-svc")});
  ASSERT_TRUE(FSecond.waitForFinished(60000));
  const QString sortie = QString::fromUtf8(FSecond.readAll());
  EXPECT_EQ(FSecond.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(FSecond.exitCode(), 0);
  EXPECT_TRUE(sortie.contains(RefusSecondeCopie)) << sortie.toStdString();
  EXPECT_FALSE(sortie.contains(QStringLiteral("display"), Qt::CaseInsensitive)) << sortie.toStdString();
  EXPECT_EQ(RefusJournalises(), 1);
  // The first copy goes on.
  EXPECT_EQ(FPremier.state(), QProcess::Running);
}

TEST_F(ProgrammeUnique, SecondeCopieAvecFenetreMontreLeRefus) {
  ServeurXEssai x;
  if (!x.Pret()) GTEST_SKIP() << x.Erreur().toStdString();
  DemarrerPremier();
  QProcessEnvironment e = Environnement(x.Environnement());
  e.insert(QStringLiteral("DISPLAY"), x.Affichage());
  FSecond.setProcessEnvironment(e);
  FSecond.setProcessChannelMode(QProcess::MergedChannels);
  FSecond.start(FProgramme, {});
  ASSERT_TRUE(FSecond.waitForStarted(10000));
  TClavierXEssai clavier(x.Affichage(), x.Environnement().value(QStringLiteral("XAUTHORITY")));
  if (!clavier.Pret()) GTEST_SKIP() << "extension de test du serveur X indisponible";
  // The copy waits in its box, and ends only once the box is closed.
  EXPECT_FALSE(FSecond.waitForFinished(3000));
  QElapsedTimer t;
  t.start();
  while (FSecond.state() != QProcess::NotRunning && t.elapsed() < 60000) {
    clavier.Entree();
    FSecond.waitForFinished(500);
  }
  ASSERT_EQ(FSecond.state(), QProcess::NotRunning);
  EXPECT_NE(FSecond.exitCode(), 0);
  EXPECT_EQ(RefusJournalises(), 1);
  EXPECT_EQ(FPremier.state(), QProcess::Running);
}

}  // namespace

namespace {

// The program with its window, alone, waits at start-up in the supervisor's password dialog (nobody
// is connected and the server's activation asks for it): SIGTERM still stops it in order, the
// dialog answered with its safe default (Cancel).
TEST_F(ProgrammeUnique, ArretDuSystemePendantUneBoiteModale) {
  ServeurXEssai x;
  if (!x.Pret()) GTEST_SKIP() << x.Erreur().toStdString();
  QProcessEnvironment e = Environnement(x.Environnement());
  e.insert(QStringLiteral("DISPLAY"), x.Affichage());
  FSecond.setProcessEnvironment(e);
  FSecond.setProcessChannelMode(QProcess::MergedChannels);
  FSecond.start(FProgramme, {});
  ASSERT_TRUE(FSecond.waitForStarted(10000));
  // Its start has got past the watch of the stop signals once it says "Lancement de l'application"
  // (on a busy machine that may take many seconds: a signal before it would end the process
  // outright); then it waits in its dialog: nothing ends it but an answer or the stop.
  const QByteArray lu = AttendreSortie(FSecond, "Lancement de l'application");
  ASSERT_TRUE(lu.contains("Lancement de l'application")) << lu.toStdString();
  EXPECT_FALSE(FSecond.waitForFinished(3000));
  ASSERT_EQ(FSecond.state(), QProcess::Running);
  FSecond.terminate();
  ASSERT_TRUE(FSecond.waitForFinished(60000)) << "the program did not end on SIGTERM";
  EXPECT_EQ(FSecond.exitStatus(), QProcess::NormalExit);
  const QString sortie = QString::fromUtf8(lu + FSecond.readAll());
  EXPECT_TRUE(sortie.contains(QStringLiteral("Arrêt de l'application")) || FSecond.exitCode() == 0) << sortie.toStdString();
}

}  // namespace
