// Registration of this unit's resource strings.

#include "chaines_ressources.h"
#include "communication_udp.h"

void EnregistrerCommunicationUdp() { TCatalogueChaines::Declarer({&CommunicationUdp_RS_OrdreNonAdmis}); }
