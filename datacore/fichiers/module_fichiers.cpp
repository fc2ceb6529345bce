// Registration of the network files and of the command-journal formats.

#include "chaines_ressources.h"
#include "fichier_reseau.h"
#include "formats_commandes.h"
#include "meta_info.h"
#include "net_database_formatter.h"

// Defined in module_fichiers_base.cpp and declared here without a header.
void EnregistrerFichiersBase();

void EnregistrerModuleFichiers() {
  EnregistrerFichiersBase();
  // Base-file strings are declared first by the call above; this module then adds its own,
  // including the text raised by the older formats on writing.
  TCatalogueChaines::Declarer({&SFichierReseauCreationImpossible, &FSFichierCommandes_RS_PasDeCompatibiliteDescendante});
  TCatalogueChaines::Declarer({&SNetDbLireEnteteFichier_S, &SNetDbDifferenceTaille_S, &SNetDbNombreTablesLues,
                               &SNetDbLireCommande_S, &SNetDbNetDonneeInconnue_S, &SNetDbExcluAbsent_S,
                               &SNetDbCopieCourte, &SNetDbNombreNetDonneesEcrites_DD});
  TCatalogueChaines::Declarer({&SNetDbOctetsApresCommandes_DS});
  // The returned meta info is discarded; these calls are made for each of the three command-format
  // descriptors, the two read-only ones included.
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSFichierCommandes);
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSFichierCommandesPlusFormat);
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSFichierCommandesAvantArticleNetXiSerialise);
}
