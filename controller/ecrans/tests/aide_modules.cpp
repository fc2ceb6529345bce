/*
 * Registers seven modules for the screen tests in one call, from the foundation module first to
 * the network module last.
 */
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_graphique.h"
#include "module_reseau.h"
#include "module_ui.h"
#include "module_utilisateurs.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleGraphique();
  EnregistrerModuleUI();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleReseau();
}
