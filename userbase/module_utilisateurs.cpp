#include "module_utilisateurs.h"

void EnregistrerModuleEnregistrements();
void EnregistrerModuleDroits();
void EnregistrerModulePersistance();
void EnregistrerModuleNotifications();
void EnregistrerModuleServices();

void EnregistrerModuleUtilisateurs() {
  EnregistrerModuleEnregistrements();
  EnregistrerModuleDroits();
  EnregistrerModulePersistance();
  EnregistrerModuleNotifications();
  EnregistrerModuleServices();
}
