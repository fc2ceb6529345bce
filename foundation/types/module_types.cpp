// Registration of the type descriptors and per-type registries.

#include "attributs_types.h"
#include "chaines_ressources.h"
#include "description_champs.h"

void EnregistrerModuleTypes() {
  TCatalogueChaines::Declarer({&RS_ChampIndexInexistant_S, &RS_ChampIndexSansComparateur_S,
                               &RS_StrContenuChampInvalide});
  // The three registries exist before any caller; the comparers of the exact simple types answer
  // before attributes and kinds. The serialisers are installed by the layer that has formatters.
  TInfosGlobalesComparateurs::Creer();
  TInfosGlobalesComparateurs::EnregistrerTypesDeBase();
  TInfosGlobalesSerialiseurs::Creer();
  TInfosGlobalesStringRepr::Creer();
}
