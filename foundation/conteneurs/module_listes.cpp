// Registration of the counted lists, sorted sets and merge sort: their resource strings.

#include "chaines_ressources.h"
#include "liste_valeurs.h"
#include "tri_fusion.h"

void EnregistrerModuleListes() {
  TCatalogueChaines::Declarer({&STriFromSupTo, &STriFromNegatif, &STriToSupLongueur,
                               &STriContratComparaison});
}
