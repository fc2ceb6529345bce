// Registration of the IP addresses and end points: the end point's class and the resource string.

#include "adresses_ip.h"
#include "chaines_ressources.h"

void EnregistrerAdressesIP() {
  TCatalogueChaines::Declarer({&VmIPAddress_RS_AdresseInvalide});
  DeclarerMetaInfoClasse<TIPEndPoint>();
}
