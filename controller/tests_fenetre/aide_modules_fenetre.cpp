#include "chaines_controleur.h"
#include "fenetre_a_propos.h"
#include "fenetre_serveur_licences.h"
#include "module_ui.h"

void EnregistrerModulesTest() {
  EnregistrerModulesControleur();
  EnregistrerModuleUI();
  DeclarerChainesFenetreControleur();
  DeclarerChainesFenetrePrincipale();
}
