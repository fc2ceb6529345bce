// Registration of the type descriptors and per-type registries.

void EnregistrerModuleTypes() {}
