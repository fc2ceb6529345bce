// Registration of the tables area: its resource strings.

#include "chaines_ressources.h"
#include "collection_transactionnelle.h"

void EnregistrerModuleTables() {
  TCatalogueChaines::Declarer({&RS_ListeNonTrieeAssignSorted});
}
