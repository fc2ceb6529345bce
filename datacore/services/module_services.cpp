void EnregistrerServicesInvocables();

void EnregistrerModuleServices() { EnregistrerServicesInvocables(); }
