/*
 * Registers the modules the import windows' tests need, in a fixed order from foundation to import
 * windows, after starting the watch on referenced releases.
 */
#include "liberations_surveillees.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_graphique.h"
#include "module_import.h"
#include "module_import_fenetres.h"
#include "module_ui.h"
#include "module_utilisateurs.h"

void EnregistrerModulesTest() {
  // Comes first, so the watch is already in place when the first module registers.
  SurveillerLiberationsReferencees();
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleGraphique();
  EnregistrerModuleUI();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleImport();
  EnregistrerModuleImportFenetres();
}
