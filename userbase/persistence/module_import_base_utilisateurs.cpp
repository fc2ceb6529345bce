// Registration of the import: the serialisable stream readable by its class name, the interface
// declaration known by GUID to the proxies read from peers, and its resource strings.
#include "chaines_ressources.h"
#include "import_base_utilisateurs.h"

void EnregistrerImportBaseUtilisateurs() {
  TCatalogueChaines::Declarer({&ImplServiceUTI_Import_RS_GroupeIgnore_S, &ImplServiceUTI_Import_RS_UtilisateurIgnore_S,
                               &ImplServiceUTI_Import_RS_AffectationIgnoree, &ImplServiceUTI_Import_RS_DelaiInvalide_D,
                               &ImplServiceUTI_Import_RS_FluxAbsent});
  TCatalogueChaines::Declarer({&ImplServiceUTI_Import_RS_CreesSansMotDePasse_D});
  DeclarerMetaInfoClasse<TFluxSerialisable>();
  EnregistrerDeclarationInterface(DeclarationServiceImportBaseUtilisateurs());
}
