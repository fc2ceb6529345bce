// Registration of the server-profile service: its interface declaration, known by GUID to the
// proxies read from peers.
#include "service_profils_serveur.h"

void EnregistrerServiceProfilsServeur() { EnregistrerDeclarationInterface(DeclarationServiceProfilServeur()); }
