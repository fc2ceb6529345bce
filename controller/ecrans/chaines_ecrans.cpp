/*
 * Registers the administration screens' texts with TCatalogueChaines.
 * DeclarerChainesEcransControleur calls each screen's declaration function in turn, the restore
 * dialog's among them. It then declares itself the four profile-screen texts defined in
 * droits_profils.h: the star note, the star suffix and the two disconnection texts.
 */
#include "chaines_ecrans.h"

#include "droits_profils.h"

void DeclarerChainesEcranProfilsUtilisateurs();
void DeclarerChainesReglesEcrans();
void DeclarerChainesEcranParametresControleur();
void DeclarerChainesEcranAffectations();
void DeclarerChainesEcranUtilisateurs();
void DeclarerChainesEcranPlannings();

void DeclarerChainesEcransControleur() {
  DeclarerChainesEcranProfilsUtilisateurs();
  DeclarerChainesReglesEcrans();
  DeclarerChainesEcranParametresControleur();
  DeclarerChainesEcranAffectations();
  DeclarerChainesRestaurationUtilisateurs();
  DeclarerChainesEcranUtilisateurs();
  DeclarerChainesEcranPlannings();
  TCatalogueChaines::Declarer({&ProfilsUtilisateurs_RS_NoteEtoile, &ProfilsUtilisateurs_RS_Etoile,
                               &ProfilsUtilisateurs_RS_Deconnexion, &ProfilsUtilisateurs_RS_TitreDeconnexion});
}

// Passes the addresses of the six restore-dialog texts defined in chaines_ecrans.h.
void DeclarerChainesRestaurationUtilisateurs() {
  TCatalogueChaines::Declarer({&RestaurationUtilisateurs_RS_TitreDialogue, &RestaurationUtilisateurs_RS_Filtre,
                               &RestaurationUtilisateurs_RS_FiltreCopies,
                               &RestaurationUtilisateurs_RS_Remplacement_S, &RestaurationUtilisateurs_RS_Desactivation,
                               &RestaurationUtilisateurs_RS_Confirmation});
}
