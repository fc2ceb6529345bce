/*
 * Registers the user-base library by calling five sub-module registration functions in a fixed
 * order: records, rights, persistence, notifications, then user services.
 */
#include "module_utilisateurs.h"

void EnregistrerModuleEnregistrements();
void EnregistrerModuleDroits();
void EnregistrerModulePersistance();
void EnregistrerModuleNotifications();
void EnregistrerModuleServicesUtilisateurs();

void EnregistrerModuleUtilisateurs() {
  EnregistrerModuleEnregistrements();
  EnregistrerModuleDroits();
  EnregistrerModulePersistance();
  EnregistrerModuleNotifications();
  EnregistrerModuleServicesUtilisateurs();
}
