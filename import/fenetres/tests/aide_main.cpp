// The main of the import windows' tests: a widget application on the offscreen platform, without
// high-DPI scaling; the settings and the user's data folder in a folder of the run's own.

#include "executer_tests.h"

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
  }
  const int resultat = ExecuterTests<QApplication>(argc, argv);
  if (dossier != nullptr) QDir(QString::fromLocal8Bit(dossier)).removeRecursively();
  return resultat;
}
