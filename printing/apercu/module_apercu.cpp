/*
 * Hands the string catalogue, in one TCatalogueChaines::Declarer call, the address of every
 * resource string of the preview: the window's SApercu strings and the page-range dialog's SConfig
 * strings.
 */
#include "module_apercu.h"

#include "chaines_ressources.h"
#include "fiche_apercu_imp.h"
#include "fiche_apercu_imp_configuration.h"

void EnregistrerModuleApercu() {
  // A string defined but left out of this list is not declared by this module.
  TCatalogueChaines::Declarer({&SApercuAvantImpression, &SApercuAvantGeneration, &SApercuFermer, &SApercuZoomPlus,
                               &SApercuZoomMoins, &SApercuAjuster, &SApercuAjusterLargeur, &SApercuTailleReelle,
                               &SApercuPremierePage, &SApercuPagePrecedente, &SApercuPageSuivante,
                               &SApercuDernierePage, &SApercuConfigurer, &SApercuImprimer, &SApercuImprimerMailer,
                               &SApercuGenerer, &SApercuPage, &SApercuSur, &SApercuEntierAttendu,
                               &SApercuSaisieInvalide, &SConfigPagesAImprimer, &SConfigSelectionPages, &SConfigToutes,
                               &SConfigPageEnCours, &SConfigNumero, &SConfigPages, &SConfigDe, &SConfigA,
                               &SConfigNbCopies, &SConfigFermer});
}
