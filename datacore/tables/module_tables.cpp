// Registration of the tables area: its resource strings.

#include "chaines_ressources.h"
#include "collection_transactionnelle.h"
#include "table_xi.h"

void EnregistrerModuleTables() {
  TCatalogueChaines::Declarer({&RS_ListeNonTrieeAssignSorted});
  TCatalogueChaines::Declarer({&RS_ArticleInexistant, &RS_ValidationSansNiveau, &RS_AnnulationSansNiveau});
}
