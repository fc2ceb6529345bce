// Registration of the association tables and short strings.

#include "chaine_courte.h"
#include "chaines_ressources.h"

void EnregistrerModuleChainesCourtes() {
  TCatalogueChaines::Declarer({&RS_MauvaiseTailleChaineCourte_DD, &RS_MauvaiseTailleChaineCourteAnsi_DD});
}
