void EnregistrerServicesInvocables() {}
