// Registration of the invocable services and of their parameter serialisers.

#include "serialiseurs.h"

void EnregistrerServicesInvocables();
void EnregistrerOrdresServices();

void EnregistrerModuleServices() {
  DeclarerClassesSerialiseurs();
  EnregistrerServicesInvocables();
  EnregistrerOrdresServices();
}
