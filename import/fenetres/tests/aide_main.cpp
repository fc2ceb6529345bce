// The main of the import windows' tests: a widget application on the offscreen platform, without
// high-DPI scaling; the settings, the user's data folder and both registry roots in a folder of the
// run's own.

#include "executer_tests.h"
#include "placement_fenetres.h"

#include <QApplication>
#include <QDir>

#include <cstdlib>

int main(int argc, char** argv) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_SCALE_FACTOR", "1");
  char modele[] = "/tmp/orb-fenetres-import-XXXXXX";
  const char* dossier = mkdtemp(modele);
  if (dossier != nullptr) {
    qputenv("XDG_CONFIG_HOME", QByteArray(dossier) + "/config");
    qputenv("XDG_DATA_HOME", QByteArray(dossier) + "/data");
    qputenv("ORB_REGISTRE_MACHINE", QByteArray(dossier) + "/registre-machine");
    qputenv("ORB_REGISTRE_UTILISATEUR", QByteArray(dossier) + "/registre-utilisateur");
    Registre::InitialiserRegistreApplication(TypeVersion({3, 2, 7}, QStringLiteral("Controleur")), 10);
  }
  const int resultat = ExecuterTests<QApplication>(argc, argv);
  Registre::LibererRegistreApplication();
  if (dossier != nullptr) QDir(QString::fromLocal8Bit(dossier)).removeRecursively();
  return resultat;
}
