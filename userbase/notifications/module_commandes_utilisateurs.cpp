// Registration of this module's classes and resource strings.
void EnregistrerCommandesUtilisateurs() {}
