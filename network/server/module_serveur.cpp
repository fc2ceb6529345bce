// Registration of this folder's classes and resource strings.
void EnregistrerModuleServeur() {}
