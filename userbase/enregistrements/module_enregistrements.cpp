#include "tables_utilisateurs.h"

// Registration of this folder's classes and resource strings.
void EnregistrerModuleEnregistrements() { DeclarerChainesTablesUtilisateurs(); }
