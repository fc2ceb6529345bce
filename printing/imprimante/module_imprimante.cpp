/*
 * Declares the printer target's four resource strings in the string catalogue.
 */
#include "module_imprimante.h"

#include "chaines_ressources.h"
#include "cible_imprimante.h"

void EnregistrerModuleImprimante() {
  TCatalogueChaines::Declarer({&SConfirmerNombrePages, &SAttention, &SImpression, &SEnCours});
}
