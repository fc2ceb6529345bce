#include "chaines_controleur.h"

#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_reseau.h"
#include "module_utilisateurs.h"

void EnregistrerModulesControleur() {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleReseau();
  TCatalogueChaines::Declarer({&ApplicationControleur_RS_ServiceDescription, &ApplicationOb_RS_NomCommercialControleur,
                               &ApplicationControleur_RS_Lancement, &ApplicationControleur_RS_Arret,
                               &ApplicationControleur_RS_Demarree});
}
