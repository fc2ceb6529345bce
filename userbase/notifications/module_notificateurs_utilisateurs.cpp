// Registration of the change notifiers and the change orders: the resource strings, and the order
// classes that readers may meet by name. Which peers may send them is the allow-list's business.

#include "chaines_ressources.h"
#include "meta_info.h"
#include "notificateurs_utilisateurs.h"

void EnregistrerNotificateursUtilisateurs() {
  TCatalogueChaines::Declarer({&NotificateursUtilisateurs_RS_EchecAbonne_S, &OrdresModificationBaseUtilisateurs_RS_Refuse_S,
                               &OrdresModificationBaseUtilisateurs_RS_GenreInvalide_D});
  DeclarerMetaInfoClasse<TOrdreModificationUtilisateur>();
  DeclarerMetaInfoClasse<TOrdreModificationGroupeUtilisateurs>();
  DeclarerMetaInfoClasse<TOrdreModificationAffectationUtilisateur>();
  DeclarerMetaInfoClasse<TOrdreModificationProfilServeur>();
}
