// Registration of the import: the serialisable stream readable by its class name, and the
// interface declaration known by GUID to the proxies read from peers.
#include "import_base_utilisateurs.h"

void EnregistrerImportBaseUtilisateurs() {
  DeclarerMetaInfoClasse<TFluxSerialisable>();
  EnregistrerDeclarationInterface(DeclarationServiceImportBaseUtilisateurs());
}
