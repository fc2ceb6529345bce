// Registration of this folder's classes and resource strings.

void EnregistrerParametresSecurite();
void EnregistrerLimiteurPresence();
void EnregistrerClientServeur();
void EnregistrerPoigneeMainServeur();
void EnregistrerServeurControleur();

void EnregistrerModuleServeur() {
  EnregistrerParametresSecurite();
  EnregistrerLimiteurPresence();
  EnregistrerClientServeur();
  EnregistrerPoigneeMainServeur();
  EnregistrerServeurControleur();
}
