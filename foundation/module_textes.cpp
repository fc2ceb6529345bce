// Registration of the maths, checksums, string helpers and text files.

#include "chaines_ressources.h"
#include "fichier_texte.h"
#include "mathematiques.h"

void EnregistrerModuleTextes() {
  TCatalogueChaines::Declarer({&SDivByZero, &SIntOverflow, &SInvalidOp, &SZeroDivide, &SOverflow, &SUnderflow,
                               &RS_FluxTexteLecture, &RS_FluxTexteEcriture, &RS_FluxTexteCreation,
                               &RS_RessourceIntrouvable});
}
