// Registration of the network tables and base of the user base: their classes and resource strings.
#include "chaines_ressources.h"
#include "net_base_utilisateurs.h"
#include "net_tables_utilisateurs.h"

// Registers with the string catalogue, in a single call, the resource strings of the user-base
// network tables and of TNetBaseUtilisateurs. EnregistrerModulePersistance calls it first, before
// the other persistence modules.
void EnregistrerNetBaseUtilisateurs() {
  // The count string SNetBaseLoginsNormalises_D is not passed whole: its Singulier and Pluriel
  // forms are each declared as their own entry.
  TCatalogueChaines::Declarer({&SNetUtiErreurDeserialisation_S, &SNetUtiErreurSerialisation_S, &SNetUtiIdentInconnu_SD,
                               &SNetUtiNumeroInconnu_SD, &SNetUtiArticleInexistant_S, &SNetUtiTableObsolete,
                               &SNetUtiEcritureAncienFormat_S, &SNetUtiDecalage, &SNetUtiDecalageNombre,
                               &SNetBaseUtiReecritureEchouee_S, &SNetBaseUtiCompactionEchouee_S,
                               &SNetBaseUtiFichierDisparu_S, &SNetBaseUtiFichierDisparuEchec_SS,
                               &SNetBaseUtiFichierVide_S, &SNetBaseUtiFichierVideEchec_SS,
                               &SNetBaseUtiFichierRemplaceGarde_SS, &SNetBaseUtiFichierRemplaceNonGarde_SS,
                               &SNetBaseLoginsNormalises_D.Singulier, &SNetBaseLoginsNormalises_D.Pluriel, &SNetBaseLoginLaisse_S});
}
