#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "liberations_surveillees.h"
#include "module_utilisateurs.h"

void EnregistrerModulesTest() {
  // These libraries free what they own only once nobody references it any more.
  SurveillerLiberationsReferencees();
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
}
