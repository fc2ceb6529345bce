/*
 * Registers the Fondation, Donnees and Application modules, in that order, for the test programs.
 */
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
}
