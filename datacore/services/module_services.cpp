// Registration of the invocable services and of their parameter serialisers.

#include "serialiseurs.h"

void EnregistrerServicesInvocables();
void EnregistrerOrdresServices();

void EnregistrerModuleServicesDonnees() {
  DeclarerClassesSerialiseurs();
  EnregistrerServicesInvocables();
  EnregistrerOrdresServices();
}
