void EnregistrerModuleOrdres() {}
