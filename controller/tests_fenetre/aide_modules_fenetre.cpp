#include "chaines_controleur.h"
#include "fenetre_services.h"

// The program's own registration: the core's modules, then the window's (toolkit, window, tools,
// screens and messaging windows).
void EnregistrerModulesTest() {
  EnregistrerModulesControleur();
  EnregistrerModulesFenetreControleur();
}
