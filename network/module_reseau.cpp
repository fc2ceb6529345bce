/*
 * Registers the transport module, then the server module, in that order.
 */
#include "module_reseau.h"

void EnregistrerModuleTransport();
void EnregistrerModuleServeur();

void EnregistrerModuleReseau() {
  EnregistrerModuleTransport();
  EnregistrerModuleServeur();
}
