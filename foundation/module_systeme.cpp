// Registration of the registry, paths, hashing and trace files.

void EnregistrerModuleSysteme() {}
