// Registration of the persistence folder: each module registers its own classes and strings.
void EnregistrerNetBaseUtilisateurs();
void EnregistrerFichierUtilisateurs();
void EnregistrerGestionnaireUtilisateurs();
void EnregistrerImportBaseUtilisateurs();

void EnregistrerModulePersistance() {
  EnregistrerNetBaseUtilisateurs();
  EnregistrerFichierUtilisateurs();
  EnregistrerGestionnaireUtilisateurs();
  EnregistrerImportBaseUtilisateurs();
}
