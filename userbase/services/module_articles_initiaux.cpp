// Registration of the initial articles and of the screens' treatments: their resource strings.
#include "articles_initiaux.h"
#include "chaines_ressources.h"
#include "traitements_utilisateurs.h"

// Hands the string catalogue, in a single call, the addresses of the resource strings of the users
// base, the initial articles and the users' treatments. It only declares them: it reads, creates
// or checks no article. EnregistrerModuleServicesUtilisateurs calls it after the two service
// registrations.
void EnregistrerArticlesInitiaux() {
  TCatalogueChaines::Declarer({&Const_BaseUtilisateurs_RS_UtilisateurSuperviseur,
                               &Const_BaseUtilisateurs_RS_UtilisateurInvite,
                               &Const_BaseUtilisateurs_RS_NomGroupeAdministration,
                               &Const_BaseUtilisateurs_RS_NomGroupeModification,
                               &Const_BaseUtilisateurs_RS_NomGroupeConsultation, &ArticlesInitiaux_RS_EchecCreation_S,
                               &ArticlesInitiaux_RS_ArticleRecree_S, &ArticlesInitiaux_RS_SansSuperUtilisateur,
                               &ArticlesInitiaux_RS_SansGroupeAdministration, &TraitementsUtilisateurs_RS_Echec_S});
}
