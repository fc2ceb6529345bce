// Registration of this unit's resource strings.

#include "chaines_ressources.h"
#include "limiteur_presence.h"

void EnregistrerLimiteurPresence() {
  // Hands the catalogue this unit's strings in one call; the counted one goes in twice, as its
  // singular and plural forms.
  TCatalogueChaines::Declarer({&LimitationDemandeDePresence_RS_Action, &LimitationDemandeDePresence_RS_SourceSuspendue,
                               &LimitationDemandeDePresence_RS_SourcesSansMessage.Singulier, &LimitationDemandeDePresence_RS_SourcesSansMessage.Pluriel});
}
