#include "chaines_controleur.h"
#include "fenetre_a_propos.h"
#include "module_ui.h"

void EnregistrerModulesTest() {
  EnregistrerModulesControleur();
  EnregistrerModuleUI();
  DeclarerChainesFenetreControleur();
}
