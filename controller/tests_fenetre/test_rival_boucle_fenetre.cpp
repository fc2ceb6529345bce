// The built program with its window, under a private X server, against a rival confirmed during
// its start: the rival answers as soon as UDP listens, while the TCP veto still waits for the
// supervisor's password. The message box shows the rival's address and port (and the journal has
// the message); once the box is closed and the password given, the server stays stopped on both
// ports and the program keeps running with its window.

#include "aide_rival_boucle.h"
#include "serveur_x_essai.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The Return key sent through the X server's test extension (the libraries found at run time).
class TRivalClavierX {
 public:
  TRivalClavierX(const QString& AAffichage, const QString& AAutorite) {
    FX11 = dlopen("libX11.so.6", RTLD_NOW);
    FXtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!FX11 || !FXtst) return;
    auto ouvrir = reinterpret_cast<void* (*)(const char*)>(dlsym(FX11, "XOpenDisplay"));
    FFermer = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XCloseDisplay"));
    FVider = reinterpret_cast<int (*)(void*)>(dlsym(FX11, "XFlush"));
    FCode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(FX11, "XKeysymToKeycode"));
    FTouche = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(FXtst, "XTestFakeKeyEvent"));
    if (!ouvrir || !FFermer || !FVider || !FCode || !FTouche) return;
    const QByteArray ancienne = qgetenv("XAUTHORITY");
    qputenv("XAUTHORITY", AAutorite.toLocal8Bit());
    FAffichage = ouvrir(AAffichage.toLocal8Bit().constData());
    qputenv("XAUTHORITY", ancienne);
  }
  ~TRivalClavierX() {
    if (FAffichage) FFermer(FAffichage);
    if (FXtst) dlclose(FXtst);
    if (FX11) dlclose(FX11);
  }
  TRivalClavierX(const TRivalClavierX&) = delete;
  TRivalClavierX& operator=(const TRivalClavierX&) = delete;
  bool Pret() const { return FAffichage != nullptr; }
  void Entree() {
    const unsigned code = FCode(FAffichage, 0xFF0D);
    FTouche(FAffichage, code, 1, 0);
    FTouche(FAffichage, code, 0, 0);
    FVider(FAffichage);
  }

 private:
  void* FX11 = nullptr;
  void* FXtst = nullptr;
  void* FAffichage = nullptr;
  int (*FFermer)(void*) = nullptr;
  int (*FVider)(void*) = nullptr;
  unsigned char (*FCode)(void*, unsigned long) = nullptr;
  int (*FTouche)(void*, unsigned, int, unsigned long) = nullptr;
};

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
  TRivalClavierX clavier(x.Affichage(), environnementX.value(QStringLiteral("XAUTHORITY")));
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
    return RivalFenetresX(environnementX).contains(QStringLiteral("\"Information - Contrôleur ORBALIS\""));
  })) << RivalFenetresX(environnementX).toStdString();
  EXPECT_FALSE(controleur.Sortie().contains(QStringLiteral("Application démarrée")));

  // Return closes the box, then gives the supervisor's empty password; keys are sent only until the
  // supervisor is connected (the main window's title says so), so that none reaches the window.
  ASSERT_TRUE(RivalAttendre([&] {
    if (RivalFenetresX(environnementX).contains(QStringLiteral("Superviseur  connecté"))) return true;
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
