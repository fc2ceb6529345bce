// Registration of the interlocutors, service proxies and proxy lists.

#include "chaines_ressources.h"
#include "interlocuteur.h"
#include "meta_info.h"
#include "proxies_services.h"

void EnregistrerInterlocuteurs() {
  TCatalogueChaines::Declarer({&SListeProxiesNonRecensee, &SServiceNonRecense, &SServiceNonAutorise,
                               &SServiceSansInvocateur, &SLienAutreReferencement});
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSTraceInfoInvocation);
}
