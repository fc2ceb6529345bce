// Registration of the base-loading and user-base commands: the resource strings, and the command
// classes that readers may meet by name (TCommandeSignalerDechargementBase among them). Which peers
// may send them is the allow-list's business.

#include "chaines_ressources.h"
#include "commandes_utilisateurs.h"
#include "meta_info.h"

void EnregistrerCommandesUtilisateurs() {
  TCatalogueChaines::Declarer({&CommandeFichierProfils_RS_ProfilPasDispo,
                               &OrdresBaseUtilisateurs_RS_CorrespondantNonAutorise_S, &OrdresBaseUtilisateurs_RS_Envoi_SDD,
                               &OrdresBaseUtilisateurs_RS_PasDeReponse,
                               &CommandeModificationChargementBase_RS_ConnexionNonPortee_DD,
                               &OrdresBaseUtilisateurs_RS_ServeurSansChargement});
  DeclarerMetaInfoClasse<TCommandeRecupererBaseUtilisateurs>();
  DeclarerMetaInfoClasse<TCommandeFichierProfils>();
  DeclarerMetaInfoClasse<TCommandeModificationChargementBase>();
  DeclarerMetaInfoClasse<TCommandeSignalerDechargementBase>();
}
