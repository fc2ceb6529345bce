/*
 * Registers everything the controller program declares, in one fixed sequence: seven library
 * modules from the foundation to the network library, then the messaging texts and the
 * controller's data-folder texts, then the controller's own resource texts in one catalogue call.
 * EnregistrerModulesControleur is the only function; each step is a call with no argument and no
 * result checked, so the sequence runs through whatever the modules do. The catalogue call names
 * each text by the address of its resource object, so the texts must be objects defined before
 * this point, here by ORB_CHAINE_RESSOURCE.
 */
#include "chaines_controleur.h"

#include "chaines_messagerie.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_import.h"
#include "module_impression.h"
#include "module_reseau.h"
#include "module_utilisateurs.h"
#include "noyau_acces.h"
#include "noyau_information.h"
#include "services_controleur.h"

void EnregistrerModulesControleur() {
  // The foundation is registered first and the network module last among the modules; the two text
  // declarations follow only once all seven modules are registered.
  EnregistrerModuleFondation();
  EnregistrerModuleImpression();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  EnregistrerModuleImport();
  EnregistrerModuleReseau();
  // Messaging texts and the controller's data-folder texts are declared here, ahead of the list
  // below, by their own functions.
  DeclarerChainesMessagerie();
  DeclarerChainesDossierDonneesControleur();
  // Takes the addresses of the resource objects, those of this program's header and those of the
  // included headers alike; a text left out of this list is not declared by this call.
  TCatalogueChaines::Declarer({&ApplicationControleur_RS_ServiceDescription, &ApplicationOb_RS_NomCommercialControleur,
                               &ApplicationControleur_RS_Lancement, &ApplicationControleur_RS_Arret,
                               &ApplicationControleur_RS_LancementCourt, &ApplicationControleur_RS_ArretCourt,
                               &FormServeurLicences_RS_AutreControleur_SS,
                               &ApplicationControleur_RS_ArretSignal_S, &ApplicationControleur_RS_AffichagePerdu_S,
                               &ApplicationControleur_RS_BaseTenueParService_DSS, &ApplicationControleur_RS_BaseTenueParFenetre_SD,
                               &ApplicationControleur_RS_BaseTenueParAutre_SD, &ApplicationControleur_RS_ServiceAttendFenetre,
                               &ApplicationControleur_RS_ServiceReprend,
                               &ApplicationControleur_RS_Demarree, &ApplicationControleur_RS_ParametresRefuses_SSS,
                               &ApplicationControleur_RS_ParametresAutreProprietaire_S,
                               &ApplicationControleur_RS_ParametresModifiableParAutres_S,
                               &ApplicationControleur_RS_ParametresPasUnFichier, &ApplicationControleur_RS_ParametresCheminLien_SSS,
                               &ApplicationControleur_RS_ParametresCheminAutreProprietaire_SSS,
                               &ApplicationControleur_RS_ParametresDossierModifiable_SSS,
                               &ApplicationControleur_RS_RemedeDossier_SS, &ApplicationControleur_RS_RemedeDossierDonnees_S,
                               &ApplicationControleur_RS_RemedeLienChemin_S,
                               &ApplicationControleur_RS_RemedeAutreDossier, &ApplicationControleur_RS_RemedeChown_SS,
                               &ApplicationControleur_RS_RemedeChmod_S, &ApplicationControleur_RS_RemedeRemplacer_S,
                               &ApplicationControleur_RS_ParametresMisDeCote_SSSS, &ApplicationControleur_RS_PerteDelai_D,
                               &ApplicationControleur_RS_ConnexionNonEnregistree_S,
                               &ApplicationControleur_RS_PerteProfil, &ApplicationControleur_RS_PerteProfils_D,
                               &ApplicationControleur_RS_PerteProfilsInconnus,
                               &InformationApplicationOb_RS_Monoposte,
                               &InformationApplicationOb_RS_Client, &InformationApplicationOb_RS_Serveur,
                               &InformationApplicationOb_RS_Net, &InformationApplicationOb_RS_Controleur,
                               &InformationApplicationOb_RS_ServiceWeb, &EcrPropo_RS_Version, &EcrPropo_RS_Reseau,
                               &EcrPropo_RS_Francaise, &EcrPropo_RS_Anglaise, &EcrPropo_RS_Italienne,
                               &FormServeurLicences_RS_DroitsInsuffisants, &FormServeurLicences_RS_AccesImpossible,
                               &FormServeurLicences_RS_VraimentQuitter, &ApplicationControleur_RS_BaseDuService_SSS,
                               &ApplicationControleur_RS_BaseOuverteAilleurs_SS,
                               &ApplicationControleur_RS_ServiceNonInstalleDonnees_S});
}
