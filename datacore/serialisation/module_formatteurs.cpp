// Registration of the formatters and durations.

#include "chaines_ressources.h"
#include "duree.h"
#include "formatteur.h"
#include "formatteur_serialiseurs.h"
#include "formatteur_texte.h"
#include "meta_info.h"
#include "objet_serialisable.h"

// The serialisers of the foundation's value types that need the data core (serialisation_valeurs.cpp).
void InstallerSerialisationValeurs();

void EnregistrerModuleFormatteurs() {
  TCatalogueChaines::Declarer({&SReadError, &SWriteError, &RS_MetaInfoIncompletes_S, &RS_WriteTypeNonGere_SS,
                               &RS_ReadTypeNonGere_SS, &RS_TableauSansInfoType_S, &RS_ObjetLibereAZero_S,
                               &RS_ObjetNonCompte_S, &SInvalidBoolean, &SInvalidInteger, &SInvalidFloat,
                               &SInvalidGUID, &SDateEncodeError, &STimeEncodeError, &RS_NombreCaracteres_S,
                               &RS_MauvaisFormat});
  DeclarerChainesDuree();

  // The per-type registry serialises the simple types through the formatters.
  InstallerSerialiseursDeBase();
  InstallerSerialisationValeurs();

  TracerModule(QStringLiteral("Initialisation du module FSComplet."));
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSComplet);

  DeclarerMetaInfoClasse<TErreurChaineEnDuree>();
}
