/*
 * Registers the data-core library by calling each module's registration in one fixed order, ending
 * with the files and then the data services.
 */
#include "module_donnees.h"

void EnregistrerModuleObjets();
void EnregistrerModuleFormatteurs();
void EnregistrerModuleTables();
void EnregistrerModuleParametres();
void EnregistrerModuleBase();
void EnregistrerModuleOrdres();
void EnregistrerModuleServicesDonnees();
void EnregistrerModuleFichiers();

void EnregistrerModuleDonnees() {
  EnregistrerModuleObjets();
  EnregistrerModuleFormatteurs();
  EnregistrerModuleTables();
  EnregistrerModuleParametres();
  EnregistrerModuleBase();
  EnregistrerModuleOrdres();
  EnregistrerModuleFichiers();
  EnregistrerModuleServicesDonnees();
}
