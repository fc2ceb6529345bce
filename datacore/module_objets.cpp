// Registration of the meta-information, serialisable objects and results.

void EnregistrerModuleObjets() {}
