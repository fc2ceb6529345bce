void EnregistrerOrdresServices() {}
