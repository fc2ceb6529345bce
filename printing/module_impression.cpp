/*
 * Declares the report engine's resource strings in the string catalogue, so they can be looked up
 * and translated; the second call adds SRemplacerFichiers on its own.
 */
#include "module_impression.h"

#include "chaines_ressources.h"
#include "cible_pdf.h"
#include "documents.h"
#include "erreurs_impression.h"
#include "rapport.h"

void EnregistrerModuleImpression() {
  TCatalogueChaines::Declarer({&SInterruptionImpression, &SAucuneDonneeAImprimer, &SEspaceTropRestreint,
                               &SImpressionImpossible, &SOptionImpressionHorsLimites, &SBlocVerrouille,
                               &SZoneImpressionInsuffisante, &SPage, &SGenerationDejaEnCours, &SDecoupageImpossible,
                               &SDocumentSansNom, &SVerifiezFichierPasOuvert, &SCreationDe, &SImpossible,
                               &SGenerationEnCours, &SCreationFichiersPDF});
  TCatalogueChaines::Declarer({&SRemplacerFichiers});
}
