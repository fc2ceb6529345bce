// Registration of the list of bases and of the files around a base: their resource strings.

#include "fichiers_annexes_base.h"
#include "liste_bases.h"
#include "session_travail.h"

void EnregistrerListeBases() {
  TCatalogueChaines::Declarer({&SBasePublieeIntrouvable, &SListeBasesSansInstanciateur, &SDisqueEtatIndetermine,
                               &SErreurCopieFichier_SS, &SCopieSousMemeFichier, &SSuppressionAvantEcritureImpossible,
                               &SChargementParametresUtilisateur, &SEnregistrementParametresUtilisateurs});
}
