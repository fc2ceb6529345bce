/*
 * Registers, for the preview tests, the modules in turn from the foundation up, the preview's
 * last.
 */
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_apercu.h"
#include "module_graphique.h"
#include "module_impression.h"
#include "module_ui.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleGraphique();
  EnregistrerModuleUI();
  EnregistrerModuleImpression();
  EnregistrerModuleApercu();
}
