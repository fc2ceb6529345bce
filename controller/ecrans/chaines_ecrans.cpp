#include "chaines_ecrans.h"

#include "droits_profils.h"

void DeclarerChainesEcranProfilsUtilisateurs();
void DeclarerChainesReglesEcrans();
void DeclarerChainesEcranParametresControleur();
void DeclarerChainesEcranAffectations();
void DeclarerChainesEcranUtilisateurs();

void DeclarerChainesEcransControleur() {
  DeclarerChainesEcranProfilsUtilisateurs();
  DeclarerChainesReglesEcrans();
  DeclarerChainesEcranParametresControleur();
  DeclarerChainesEcranAffectations();
  DeclarerChainesEcranUtilisateurs();
  TCatalogueChaines::Declarer({&ProfilsUtilisateurs_RS_NoteEtoile, &ProfilsUtilisateurs_RS_Etoile,
                               &ProfilsUtilisateurs_RS_Deconnexion, &ProfilsUtilisateurs_RS_TitreDeconnexion});
}
