// Empty body: the call from EnregistrerModuleBase registers nothing at all.
void EnregistrerListeBases() {}
