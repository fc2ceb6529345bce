void EnregistrerTableauxSerialisables();

void EnregistrerModuleParametres() { EnregistrerTableauxSerialisables(); }
