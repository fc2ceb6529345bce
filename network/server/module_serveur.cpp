// Registration of this folder's classes and resource strings.

void EnregistrerParametresSecurite();
void EnregistrerLimiteurPresence();

void EnregistrerModuleServeur() {
  EnregistrerParametresSecurite();
  EnregistrerLimiteurPresence();
}
