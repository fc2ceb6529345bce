// The proxy-management service of the local proxy list of a user base.
#include "ordres_services.h"

void CreerServiceGestionProxiesLocal(TListeProxiesServicesInvocables* AListe) { Creer<TServiceGestionProxies>(AListe); }
