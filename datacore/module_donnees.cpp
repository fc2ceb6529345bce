#include "module_donnees.h"

void EnregistrerModuleObjets();
void EnregistrerModuleFormatteurs();

void EnregistrerModuleDonnees() {
  EnregistrerModuleObjets();
  EnregistrerModuleFormatteurs();
}
