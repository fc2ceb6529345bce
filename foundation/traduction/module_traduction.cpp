// Registration of this area: its resource strings and registries.
void EnregistrerModuleTraduction() {}
