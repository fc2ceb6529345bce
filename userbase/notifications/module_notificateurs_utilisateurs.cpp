// Registration of the change notifiers and the change orders: the resource strings, and the order
// classes that readers may meet by name. Which peers may send them is the allow-list's business.
// At shut-down the finaliser empties the four notifier lists and removes the change-order hook, so
// that no handler (nor what it holds) outlives the modules it calls into.

#include "chaines_ressources.h"
#include "classe_finalisable.h"
#include "meta_info.h"
#include "notificateurs_utilisateurs.h"

namespace {
bool GFinaliseurInscrit = false;

void FinaliserNotificateursUtilisateurs() {
  GFinaliseurInscrit = false;
  ViderNotificateursUtilisateurs();
  DefinirApplicationOrdresModification(nullptr);
}
}  // namespace

void EnregistrerNotificateursUtilisateurs() {
  if (!GFinaliseurInscrit) {
    TClasseFinalisable::InscrireFinalisation({"NotificateursUtilisateurs", &FinaliserNotificateursUtilisateurs});
    GFinaliseurInscrit = true;
  }
  TCatalogueChaines::Declarer({&NotificateursUtilisateurs_RS_EchecAbonne_S, &OrdresModificationBaseUtilisateurs_RS_Refuse_S,
                               &OrdresModificationBaseUtilisateurs_RS_GenreInvalide_D});
  DeclarerMetaInfoClasse<TOrdreModificationUtilisateur>();
  DeclarerMetaInfoClasse<TOrdreModificationGroupeUtilisateurs>();
  DeclarerMetaInfoClasse<TOrdreModificationAffectationUtilisateur>();
  DeclarerMetaInfoClasse<TOrdreModificationProfilServeur>();
}
