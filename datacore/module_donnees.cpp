#include "module_donnees.h"

void EnregistrerModuleObjets();
void EnregistrerModuleFormatteurs();
void EnregistrerModuleTables();

void EnregistrerModuleDonnees() {
  EnregistrerModuleObjets();
  EnregistrerModuleFormatteurs();
  EnregistrerModuleTables();
}
