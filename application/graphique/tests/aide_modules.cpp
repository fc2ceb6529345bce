/*
 * Registers the four libraries for the tests, with the graphic one last, after the application
 * one.
 */
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_graphique.h"

void EnregistrerModulesTest() {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleGraphique();
}
