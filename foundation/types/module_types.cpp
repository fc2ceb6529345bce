// Registration of the type descriptors and per-type registries.

#include "attributs_types.h"
#include "chaines_ressources.h"
#include "conversions_chaines.h"
#include "description_champs.h"
#include "domaine_semaines.h"

void EnregistrerModuleTypes() {
  TCatalogueChaines::Declarer({&RS_ChampIndexInexistant_S, &RS_ChampIndexSansComparateur_S,
                               &RS_StrContenuChampInvalide, &RS_Semaine, &RS_EncodageDateIncorrect,
                               &RS_EncodageHeureIncorrect, &RS_EntierIncorrect_S});
  // The three registries exist before any caller; the comparers of the exact simple types answer
  // before attributes and kinds. The serialisers are installed by the layer that has formatters.
  TInfosGlobalesComparateurs::Creer();
  TInfosGlobalesComparateurs::EnregistrerTypesDeBase();
  TInfosGlobalesSerialiseurs::Creer();
  TInfosGlobalesStringRepr::Creer();
}
