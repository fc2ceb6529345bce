// Registration of the tables area: its resource strings.

#include "chaines_ressources.h"
#include "collection_transactionnelle.h"
#include "index_xi.h"
#include "table_client_serveur.h"
#include "table_xi.h"

// Hands the tables area's resource strings to TCatalogueChaines in four Declarer calls. Each call
// takes a brace list of addresses, so the catalogue receives the string objects themselves rather
// than copies of their text.
void EnregistrerModuleTables() {
  TCatalogueChaines::Declarer({&RS_ListeNonTrieeAssignSorted});
  TCatalogueChaines::Declarer({&RS_ArticleInexistant, &RS_ValidationSansNiveau, &RS_AnnulationSansNiveau});
  TCatalogueChaines::Declarer({&RS_ErreurTri, &RS_ErreurTriModeIndexation, &RS_ErreurTriDoublon, &RS_ErreurTriNumeros,
                               &RS_ChampFiltreInconnu, &RS_IndexSurTableNonVide});
  TCatalogueChaines::Declarer({&RS_ErreurReferencement, &RS_SuppressionArticleReference, &RS_ModificationChampProtege,
                               &RS_ModificationImpossible, &RS_CreationImpossible, &RS_ChampReferenceInvalide});
}
