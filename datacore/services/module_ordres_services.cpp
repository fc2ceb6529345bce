// Registration of the service-call orders and of the proxy-management service: texts, the order
// class readers may meet by name, and the declaration of IServiceGestionProxies (so that its
// proxies read from a peer are typed).

#include "chaines_ressources.h"
#include "meta_info.h"
#include "ordres_services.h"

void EnregistrerOrdresServices() {
  TCatalogueChaines::Declarer({&SDonneesAnnexesInconnues, &SLongueurOctetsInvalide_D, &SInvocationSansInterlocuteur});
  // Which peers may send it is the allow-list's business, filled by the network layer.
  DeclarerMetaInfoClasse<TOrdreInvocationService>();
  EnregistrerDeclarationInterface(DeclarationServiceGestionProxies());
}
