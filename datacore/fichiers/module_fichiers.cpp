// Registration of the network files and of the command-journal formats.

#include "chaines_ressources.h"
#include "fichier_reseau.h"
#include "formats_commandes.h"
#include "meta_info.h"

void EnregistrerFichiersBase();

void EnregistrerModuleFichiers() {
  EnregistrerFichiersBase();
  TCatalogueChaines::Declarer({&SFichierReseauCreationImpossible, &FSFichierCommandes_RS_PasDeCompatibiliteDescendante});
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSFichierCommandes);
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSFichierCommandesPlusFormat);
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSFichierCommandesAvantArticleNetXiSerialise);
}
