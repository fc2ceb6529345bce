#include "module_utilisateurs.h"

void EnregistrerModuleEnregistrements();
void EnregistrerModuleDroits();
void EnregistrerModulePersistance();

void EnregistrerModuleUtilisateurs() {
  EnregistrerModuleEnregistrements();
  EnregistrerModuleDroits();
  EnregistrerModulePersistance();
}
