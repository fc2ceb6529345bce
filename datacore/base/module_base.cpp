void EnregistrerModuleBase() {}
