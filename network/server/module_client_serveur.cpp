// Registration of the client/server component: its resource strings.

#include "client_serveur.h"

void EnregistrerClientServeur() { DeclarerChainesClientServeur(); }
