// Registration of the network interlocutors: their resource string. The exception order they
// send back is registered by name with the data core's orders.

#include "chaines_ressources.h"
#include "interlocuteurs_reseau.h"

void EnregistrerInterlocuteursReseau() {
  TCatalogueChaines::Declarer({&InterlocuteursReseau_RS_EnvoiSurConnexionClose});
}
