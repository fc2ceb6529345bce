// Registration of the typed parameters, the serialisable parameter objects and the arrays.

#include "chaines_ressources.h"
#include "parametres.h"
#include "serialisable.h"

void EnregistrerTableauxSerialisables();

void EnregistrerModuleParametres() {
  TCatalogueChaines::Declarer({&RS_NomParametresInconnu});
  // The parameter classes readers may meet by name, with their value types.
  DeclarerMetaInfoParametres();
  DeclarerMetaInfoClasse<TSerializable>();
  EnregistrerTableauxSerialisables();
}
