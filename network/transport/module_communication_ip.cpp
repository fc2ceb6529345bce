// Registration of this unit's classes and resource strings.

#include "chaines_ressources.h"
#include "communication_ip.h"
#include "exceptions_reseau.h"

void EnregistrerCommunicationIp() {
  // The unit's own strings go in through two calls, the byte count string apart.
  TCatalogueChaines::Declarer({&CommunicationIp_RS_OrdreNonTrouve_D, &CommunicationIp_RS_OrdreNonTrouve_X,
                               &CommunicationIp_RS_TailleOrdreErronee, &CommunicationIp_RS_TrameClaireRefusee});
  TCatalogueChaines::Declarer({&CommunicationIp_RS_Octets_D});
  // The exceptions' header expects this call from the unit's registration.
  DeclarerChainesExceptionsReseau();
}
