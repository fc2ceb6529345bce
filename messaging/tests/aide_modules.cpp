/*
 * Registers the foundation module, then the data module, for the test run.
 */
#include "executer_tests.h"
#include "module_donnees.h"
#include "module_fondation.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
}
