// Registration of this unit's classes and resource strings.

#include "chaines_ressources.h"
#include "communication_tcp.h"

void EnregistrerCommunicationTcp() {
  TCatalogueChaines::Declarer({&VclCommTcp_RS_ReponseForcee, &VclCommTcp_RS_FileEmissionPleine_DD});
  TCatalogueChaines::Declarer({&VclCommTcp_RS_OrdreReseauMalForme_D});
}
