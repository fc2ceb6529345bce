// Registration of the manager, the service-call transaction and the local service proxy: their
// resource strings and the classes read back by name.

#include "chaines_ressources.h"
#include "gestionnaire_utilisateurs.h"
#include "services_controleur.h"
#include "temoin_import.h"
#include "transaction_appel_service.h"

// Declares to the string catalogue the texts named after the annex-data class and the local
// service proxy, then declares the meta-information of those two classes. The manager's
// registration below declares its own texts and ends by calling this function, so one call covers
// the manager, the transaction and the proxy. In the text names, the letters after the last
// underscore give the order of the text's %s and %d arguments, as the reader header's texts such
// as SAncienFichierNombre_SD show.
void EnregistrerTransactionAppelService() {
  // Three texts whose prefixes match the two classes declared just after: two for the annex-data
  // class, one for the proxy.
  TCatalogueChaines::Declarer({&GestionDonneesAnnexesBaseXi_RS_FormatInconnu,
                               &GestionDonneesAnnexesBaseXi_RS_EchecAnnulation,
                               &ProxyServiceLocal_RS_InvocationDistanteInterdite});
  // Meta-information is declared one class at a time through the template argument, so each class
  // needs its own call.
  DeclarerMetaInfoClasse<TGestionDonneesAnnexesBaseXi>();
  DeclarerMetaInfoClasse<TProxyServiceLocal>();
}

// Registers the manager in five steps: the import witness's strings, three catalogue calls, and
// then the transaction's registration.
void EnregistrerGestionnaireUtilisateurs() {
  // The import witness declares its strings through its own function instead of listing them here.
  DeclarerChainesTemoinImport();
  // Texts of the base management and of the controller application in one call; a name ending in
  // several S takes that many %s arguments in order, and one ending in D takes a %d last, as
  // RestaurationAutreCompte_SD and AttenteBaseAncienne_SD do.
  TCatalogueChaines::Declarer({&ImplGestionBaseUtilisateurs_RS_LectureImpossible_S,
                               &ImplGestionBaseUtilisateurs_RS_ErreurRelecture,
                               &ImplGestionBaseUtilisateurs_RS_LectureSeule_S,
                               &ImplGestionBaseUtilisateurs_RS_EnCoursUtilisation_S,
                               &ImplGestionBaseUtilisateurs_RS_DroitsEcriture_S,
                               &ImplGestionBaseUtilisateurs_RS_MotDePasseSuperUtilisateurVide,
                               &ImplGestionBaseUtilisateurs_RS_EchecEnregistrement_S,
                               &ImplGestionBaseUtilisateurs_RS_ArticlesRefuses_S,
                               &ImplGestionBaseUtilisateurs_RS_ArticlesRefusesCopie_SS,
                               &ImplGestionBaseUtilisateurs_RS_ArticlesRefusesSansCopie_S,
                               &ImplGestionBaseUtilisateurs_RS_EchecSynchronisation,
                               &ImplGestionBaseUtilisateurs_RS_BaseIllisible_SSSS,
                               &ImplGestionBaseUtilisateurs_RS_BaseAbsenteReprise_SSS,
                               &ImplGestionBaseUtilisateurs_RS_RepriseImpossible_SS,
                               &ImplGestionBaseUtilisateurs_RS_CopiesIllisibles_S,
                               &ImplGestionBaseUtilisateurs_RS_BaseVideReprise_SSS,
                               &ImplGestionBaseUtilisateurs_RS_BaseVideDefaut_SS,
                               &ImplGestionBaseUtilisateurs_RS_CopieAvantOperation_SS,
                               &ImplGestionBaseUtilisateurs_RS_CopieAvantOperationImpossible_SSS,
                               &ImplGestionBaseUtilisateurs_RS_OperationImport,
                               &ImplGestionBaseUtilisateurs_RS_OperationRestauration,
                               &ImplGestionBaseUtilisateurs_RS_OperationSuppression,
                               &ImplGestionBaseUtilisateurs_RS_BaseAbsenteCopie_SS,
                               &ImplGestionBaseUtilisateurs_RS_BaseAbsenteDefaut_SS,
                               &ImplGestionBaseUtilisateurs_RS_BaseDisparueMarque_SSSSS,
                               &ImplGestionBaseUtilisateurs_RS_RestaurationAutreCompte_SD,
                               &ApplicationControleur_RS_ProblemeFichierProfils,
                               &ApplicationControleur_RS_AutreProprietaire_SSS,
                               &ApplicationControleur_RS_LienSymbolique_S,
                               &ApplicationControleur_RS_LienAutreProprietaire_SSS,
                               &ApplicationControleur_RS_NiveauAutreProprietaire_SSS,
                               &ApplicationControleur_RS_ParentModifiable_SSSSS,
                               &ApplicationControleur_RS_DossierAuLieuDeBase_S,
                               &ApplicationControleur_RS_ModifiableParTous_S,
                               &ApplicationControleur_RS_ModifiableParGroupe_S,
                               &ApplicationControleur_RS_DonneesDeplacees_SSS,
                               &ApplicationControleur_RS_DonneesNonDeplacees_SSS,
                               &ApplicationControleur_RS_DonneesAnciennesIgnorees_SSS,
                               &ApplicationControleur_RS_ElementsLaisses_S,
                               &ApplicationControleur_RS_DossierDonneesOccupe,
                               &ApplicationControleur_RS_AttenteBaseAncienne_SD,
                               &ApplicationControleur_RS_BaseAncienneAttendue_SD});
  // Three more management texts, declared apart from the list above.
  TCatalogueChaines::Declarer({&ImplGestionBaseUtilisateurs_RS_ArticlesProtegesIllisibles_SSS,
                               &ImplGestionBaseUtilisateurs_RS_AucuneCopie,
                               &ImplGestionBaseUtilisateurs_RS_BaseEnModification});
  // A single text taking a %s and then a %d, alone in its call.
  TCatalogueChaines::Declarer({&ImplGestionBaseUtilisateurs_RS_ResteSupprime_SD});
  // Called last, after every manager text; it also declares the two classes' meta-information, so
  // a caller of this function needs no separate call.
  EnregistrerTransactionAppelService();
}
