/*
 * Registers the foundation, report engine and printer modules, in that order.
 */
#include "module_fondation.h"
#include "module_impression.h"
#include "module_imprimante.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleImpression();
  EnregistrerModuleImprimante();
}
