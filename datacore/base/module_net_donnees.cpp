// Has an empty body; registering this part of the area does nothing.
void EnregistrerNetDonnees() {}
