// Registration of the user-base services, the server-profile service, the import service, the
// initial articles and the screens' treatments.
void EnregistrerServicesUtilisateurs();
void EnregistrerServiceProfilsServeur();
void EnregistrerArticlesInitiaux();

void EnregistrerModuleServicesUtilisateurs() {
  EnregistrerServicesUtilisateurs();
  EnregistrerServiceProfilsServeur();
  EnregistrerArticlesInitiaux();
}
