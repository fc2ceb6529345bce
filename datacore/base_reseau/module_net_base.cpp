// Registration of the network base: its resource strings.

#include "chaines_ressources.h"
#include "net_base.h"
#include "net_base_trans.h"

// Declares to TCatalogueChaines, in one call, the twenty resource strings of the network base's
// reading, conversion, creation, writing and flush messages, so that LireChaine can find them by
// name; it touches no base.
void EnregistrerNetBase() {
  TCatalogueChaines::Declarer({&SNetBaseEcritureEnTransaction, &SNetBaseLectureUlterieure, &SNetBaseFichierInexistant, &SNetBaseFichierUtilise,
                               &SNetBaseFichierInvalide, &SNetBaseLectureBase_S, &SNetBaseConversionBase_SS,
                               &SNetBaseFichierNonVerrouille_S, &SNetBaseErreurLectureBase, &SNetBasePatchsCorrectifs,
                               &SNetBaseCreationBase_S, &SNetBaseEnregistrementEnCours, &SNetBaseErreurEcritureBase,
                               &SNetBaseCategorieBase, &SNetBaseAnomalie, &SNetBaseFlushEnErreur,
                               &SNetBaseFermetureSurErreurEcriture, &SNetBaseErreurFlush,
                               &SNetBaseConversionSansEffet_S, &SNetBaseSauvegardeAvantConversion_SS});
}
