/*
 * Registers the foundation and printing modules that the printing tests need.
 */
#include "module_fondation.h"
#include "module_impression.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleImpression();
}
