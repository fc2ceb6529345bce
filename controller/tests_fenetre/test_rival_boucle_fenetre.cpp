// The built program with its window, under a private X server, against a rival confirmed during
// its start: the rival answers as soon as UDP listens, while the TCP veto still waits for the
// supervisor's password. The message box shows the rival's address and port (and the journal has
// the message); once the box is closed and the password given, the server stays stopped on both
// ports and the program keeps running with its window.

#include "aide_rival_boucle.h"
#include "clavier_x_essai.h"
#include "serveur_x_essai.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>


namespace {

// The names of the X server's windows, one a line.
QString RivalFenetresX(const QProcessEnvironment& AEnvironnement) {
  QProcess xwininfo;
  xwininfo.setProcessEnvironment(AEnvironnement);
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  if (!xwininfo.waitForFinished(30000)) return QString();
  return QString::fromUtf8(xwininfo.readAllStandardOutput());
}

TEST(RivalBoucleFenetre, RivalPendantLeMotDePasseArreteToutEtLeDit) {
  if (!QFile::exists(QStringLiteral(ORB_BINARY_DIR "/controller/orbalis-controleur")))
    GTEST_SKIP() << "programme orbalis-controleur absent";
  if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) GTEST_SKIP() << "xwininfo absent";
  QUdpSocket essai;
  if (!essai.bind(QHostAddress(RivalAdresseAutre), 0)) GTEST_SKIP() << "adresse 127.0.0.2 indisponible";
  ServeurXEssai x;
  if (!x.Pret()) GTEST_SKIP() << x.Erreur().toStdString();
  const QProcessEnvironment environnementX = x.Environnement();
  TClavierXEssai clavier(x.Affichage(), environnementX.value(QStringLiteral("XAUTHORITY")));
  if (!clavier.Pret()) GTEST_SKIP() << "extension de test du serveur X indisponible";

  TRivalProgramme autre;
  autre.Demarrer(RivalAdresseAutre, RivalPortUdpLibre(), RivalPortTcpLibre());
  ASSERT_TRUE(RivalAttendre([&] { return autre.Demarre() || !autre.EnMarche(); })) << autre.Sortie().toStdString();
  ASSERT_TRUE(autre.EnMarche()) << autre.Sortie().toStdString();
  const uint16_t portUdp = RivalPortUdpLibre();
  ASSERT_NE(portUdp, 0);
  TRivalPair pair;
  pair.Demarrer(portUdp, autre.PortTcp(), QStringLiteral("aucun"));

  TRivalProgramme controleur;
  QProcessEnvironment fenetre;
  for (const char* v : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING"})
    fenetre.insert(QLatin1String(v), environnementX.value(QLatin1String(v)));
  controleur.Demarrer(RivalAdresseControleur, portUdp, RivalPortTcpLibre(), fenetre);

  // The rival is confirmed while the password is still asked: the message goes to the journal and
  // into a box.
  const QString message = QStringLiteral(
                              "Impossible d'activer ce contrôleur : détection d'un autre Contrôleur ORBALIS à "
                              "l'adresse %1 avec le même port d'écoute (%2) !")
                              .arg(RivalAdresseAutre)
                              .arg(portUdp);
  ASSERT_TRUE(RivalAttendre([&] { return controleur.Journal().contains(message) || !controleur.EnMarche(); }))
      << "rival : " << pair.Sortie().toStdString() << "\nprogramme : " << controleur.Sortie().toStdString();
  ASSERT_TRUE(RivalAttendre([&] {
    // The window manager's title is followed by the program's name.
    return RivalFenetresX(environnementX).contains(QStringLiteral("\"Information - ORBALIS 2012"));
  })) << RivalFenetresX(environnementX).toStdString();
  EXPECT_FALSE(controleur.Sortie().contains(QStringLiteral("Application démarrée")));

  // Return closes the box, then gives the supervisor's empty password; keys are sent only until the
  // supervisor is connected (the main window's title says so), so that none reaches the window.
  ASSERT_TRUE(RivalAttendre([&] {
    if (RivalFenetresX(environnementX).contains(QStringLiteral("Superviseur connecté"))) return true;
    clavier.Entree();
    QThread::msleep(1000);
    return false;
  })) << RivalFenetresX(environnementX).toStdString();
  ASSERT_TRUE(RivalAttendre([&] {
    return controleur.Sortie().contains(QStringLiteral("Application démarrée")) || !controleur.EnMarche();
  })) << controleur.Sortie().toStdString();

  // The password given after the rival's stop starts nothing.
  EXPECT_TRUE(controleur.EnMarche());
  EXPECT_FALSE(RivalTcpOuvert(RivalAdresseControleur, controleur.PortTcp()));
  EXPECT_FALSE(RivalUdpTenu(RivalAdresseControleur, portUdp));
  EXPECT_EQ(controleur.Journal().count(message), 1);
  EXPECT_TRUE(autre.EnMarche());
}

}  // namespace
