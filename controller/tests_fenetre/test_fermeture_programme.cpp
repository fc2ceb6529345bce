// The built program with its window, under a private X server: the supervisor gives his password at
// the start, then the window's close box is clicked (the window manager's close request). The
// program stops in order and ends with status 0, its journal says once that it started and once
// that it stopped, and the start-up update check, which cannot reach the update service from a
// test, is said in the journal without holding the start. A new start then works: no second copy
// is left to refuse it.

#include "aide_rival_boucle.h"
#include "clavier_x_essai.h"
#include "fenetres_x_essai.h"
#include "serveur_x_essai.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString FenetresXFermeture(const QProcessEnvironment& AEnvironnement) {
  QProcess xwininfo;
  xwininfo.setProcessEnvironment(AEnvironnement);
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  if (!xwininfo.waitForFinished(30000)) return QString();
  return QString::fromUtf8(xwininfo.readAllStandardOutput());
}

TEST(FermetureProgramme, LaCaseDeFermetureArreteLeProgramme) {
  if (!QFile::exists(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur")))
    GTEST_SKIP() << "programme orbalis-controleur absent";
  if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) GTEST_SKIP() << "xwininfo absent";
  ServeurXEssai x;
  if (!x.Pret()) GTEST_SKIP() << x.Erreur().toStdString();
  const QProcessEnvironment environnementX = x.Environnement();
  TClavierXEssai clavier(x.Affichage(), environnementX.value(QStringLiteral("XAUTHORITY")));
  TFenetresXEssai fenetres(x.Affichage(), environnementX.value(QStringLiteral("XAUTHORITY")));
  if (!clavier.Pret() || !fenetres.Pret()) GTEST_SKIP() << "serveur X ou son extension de test indisponible";

  TRivalProgramme programme;
  ASSERT_TRUE(programme.Pret());
  QProcessEnvironment fenetre;
  for (const char* v : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING"})
    fenetre.insert(QLatin1String(v), environnementX.value(QLatin1String(v)));
  programme.Demarrer(RivalAdresseControleur, RivalPortUdpLibre(), RivalPortTcpLibre(), fenetre);

  // The supervisor's empty password, given with Return until the title names him (and no longer).
  ASSERT_TRUE(RivalAttendre([&] {
    if (FenetresXFermeture(environnementX).contains(QStringLiteral("Superviseur connecté"))) return true;
    if (!programme.EnMarche()) return true;
    clavier.Entree();
    QThread::msleep(1000);
    return false;
  })) << FenetresXFermeture(environnementX).toStdString();
  ASSERT_TRUE(programme.EnMarche()) << programme.Sortie().toStdString();
  ASSERT_TRUE(RivalAttendre([&] { return programme.Demarre() || !programme.EnMarche(); }))
      << programme.Sortie().toStdString();
  // The update check could not reach its service: the start went on and the journal says why.
  EXPECT_TRUE(programme.Journal().contains(QStringLiteral("Recherche de mise à jour au démarrage non faite")))
      << programme.Journal().toStdString();

  // The close box: the server stops under the supervisor's rights, the program ends.
  ASSERT_GE(fenetres.Fermer(QStringLiteral("Contrôleur ORBALIS")), 1) << FenetresXFermeture(environnementX).toStdString();
  ASSERT_TRUE(programme.AttendreFin(60000)) << "le programme tourne encore après la fermeture de sa fenêtre\n"
                                             << programme.Sortie().toStdString();
  EXPECT_EQ(programme.StatutSortie(), QProcess::NormalExit);
  EXPECT_EQ(programme.CodeSortie(), 0) << programme.Sortie().toStdString();
  const QString journal = programme.Journal();
  EXPECT_EQ(journal.count(QStringLiteral("Lancement de l'application")), 1) << journal.toStdString();
  EXPECT_EQ(journal.count(QStringLiteral("Arrêt de l'application")), 1) << journal.toStdString();
  EXPECT_FALSE(RivalTcpOuvert(RivalAdresseControleur, programme.PortTcp()));

  // A new start is not refused as a second copy.
  programme.Demarrer(RivalAdresseControleur, programme.PortUdp(), programme.PortTcp());
  ASSERT_TRUE(RivalAttendre([&] { return programme.Demarre() || !programme.EnMarche(); }))
      << programme.Sortie().toStdString();
  EXPECT_TRUE(programme.EnMarche());
  EXPECT_FALSE(programme.Sortie().contains(QStringLiteral("une seule fois sur ce poste")));
}

}  // namespace
