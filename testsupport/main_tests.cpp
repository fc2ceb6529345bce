// The main of every test binary: the Qt application object exists for the whole run, the modules
// of the binary are registered first, and the process-wide state is released at the end.

#include "module_fondation.h"
#include "parametres_processus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Registers the modules a test binary links (each binary's tests/aide_modules.cpp).
void EnregistrerModulesTest();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  plateforme::DefinirParametres(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int resultat;
  {
    QCoreApplication application(argc, argv);
    EnregistrerModulesTest();
    resultat = RUN_ALL_TESTS();
    TerminerModules();
  }
  return resultat;
}
