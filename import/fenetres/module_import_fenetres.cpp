/*
 * Declares, in one call, the resource strings of the common, ASCII and LDAP import windows.
 */
#include "module_import_fenetres.h"

#include "fenetres_import_commun.h"
#include "fiche_import_ascii.h"
#include "fiche_import_ldap.h"

void EnregistrerModuleImportFenetres() {
  DeclarerChainesFenetresImport();
  DeclarerChainesFicheImportAscii();
  DeclarerChainesFicheImportLDAP();
}
