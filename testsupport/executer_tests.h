#pragma once
// The body of every test binary's main: the Qt application object (of the kind the binary needs)
// exists for the whole run, the binary's modules are registered first, and the process-wide state
// is released at the end.

#include "module_fondation.h"
#include "parametres_processus.h"

#include <QtGlobal>

#include <gtest/gtest.h>

// Registers the modules a test binary links (each binary's tests/aide_modules.cpp).
void EnregistrerModulesTest();

template <class TApplicationQt>
int ExecuterTests(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  plateforme::DefinirParametres(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int resultat;
  {
    TApplicationQt application(argc, argv);
    EnregistrerModulesTest();
    resultat = RUN_ALL_TESTS();
    TerminerModules();
  }
  return resultat;
}
