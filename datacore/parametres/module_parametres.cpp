void EnregistrerModuleParametres() {}
