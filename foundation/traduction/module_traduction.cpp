// Registration of this area: its resource strings.

#include "changement_de_langue.h"
#include "table_traductions.h"
#include "traduction.h"

void EnregistrerModuleTraduction() {
  // Declares this area's resource strings to the catalogue, which gives each one its resource
  // number and lets its text appear in the DRC text and the chaines file made from the catalogue.
  TCatalogueChaines::Declarer({&ChangementDeLangue_RS_LocaleModuleDeRessources, &ChangementDeLangue_RS_ConfigIncorrecte,
                               &ChangementDeLangue_RS_NomModuleRefuse, &ChangementDeLangue_RS_EchecNotification,
                               &ChangementDeLangue_RS_EchecMiseAJour, &ChangementDeLangue_RS_ModuleNonAuthentifie,
                               &Traduction_RS_ChaineDupliquee,
                               &Traduction_RS_TraductionRefusee, &Traduction_RS_InstallationIncorrecte,
                               &Traduction_RS_ModuleRefuse});
}
