// Registration of the bases area: its resource strings and the meta information of the
// element-by-element format.

#include "base_xi.h"
#include "chaines_ressources.h"
#include "format_elements.h"
#include "meta_info.h"

void EnregistrerNetDonnees();
void EnregistrerNetBase();
void EnregistrerTransactionsBase();
void EnregistrerListeBases();

void EnregistrerModuleBase() {
  TCatalogueChaines::Declarer(
      {&RS_BaseSansFournisseurTransactions, &RS_EchecArticlesInitiaux_S, &RS_EchecPurge_DS});
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSElements);
  EnregistrerNetDonnees();
  EnregistrerNetBase();
  EnregistrerTransactionsBase();
  EnregistrerListeBases();
}
