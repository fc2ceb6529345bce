void EnregistrerFichiersBase() {}
