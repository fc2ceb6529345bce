// Registration of this unit's classes and resource strings.

#include "chaines_ressources.h"
#include "parametres_securite.h"

// Called by EnregistrerModuleServeur as the first of its five registrations; it declares strings
// only, no classes.
void EnregistrerParametresSecurite() {
  // Each ParametreSecuriteClientServeur_ resource string that parametres_securite.cpp reads goes
  // into one list for the catalogue: the journal actions, the refusal and saving reasons, the mode
  // and level texts, and the messages about the report's folders and files. The two counted texts,
  // for address ranges and application bans, each go in as their singular and their plural entry,
  // so both forms are declared: twenty-three names, twenty-five entries.
  TCatalogueChaines::Declarer({&ParametreSecuriteClientServeur_RS_ActionModification,
                               &ParametreSecuriteClientServeur_RS_Appliques,
                               &ParametreSecuriteClientServeur_RS_PlagesAdresses_D.Singulier,
                               &ParametreSecuriteClientServeur_RS_PlagesAdresses_D.Pluriel,
                               &ParametreSecuriteClientServeur_RS_InterdictionsApplications_D.Singulier,
                               &ParametreSecuriteClientServeur_RS_InterdictionsApplications_D.Pluriel,
                               &ParametreSecuriteClientServeur_RS_Refuses,
                               &ParametreSecuriteClientServeur_RS_AutreVersion,
                               &ParametreSecuriteClientServeur_RS_ElementInvalide,
                               &ParametreSecuriteClientServeur_RS_CaractereInterdit,
                               &ParametreSecuriteClientServeur_RS_NiveauRefuse,
                               &ParametreSecuriteClientServeur_RS_NiveauEnregistre,
                               &ParametreSecuriteClientServeur_RS_Mode,
                               &ParametreSecuriteClientServeur_RS_ModePasDeBlacklistage,
                               &ParametreSecuriteClientServeur_RS_ModeMachine,
                               &ParametreSecuriteClientServeur_RS_Active,
                               &ParametreSecuriteClientServeur_RS_Desactive,
                               &ParametreSecuriteClientServeur_RS_Niveau1,
                               &ParametreSecuriteClientServeur_RS_SansBlacklistage,
                               &ParametreSecuriteClientServeur_RS_EnregistrementImpossible,
                               &ParametreSecuriteClientServeur_RS_DossierImpossible,
                               &ParametreSecuriteClientServeur_RS_FichierImpossible,
                               &ParametreSecuriteClientServeur_RS_DossierEtranger,
                               &ParametreSecuriteClientServeur_RS_FichierEtranger,
                               &ParametreSecuriteClientServeur_RS_ActionJournal});
}
