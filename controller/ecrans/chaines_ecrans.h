#pragma once
// Declares the texts of the controller's administration screens to the translation catalogue.

void DeclarerChainesEcransControleur();

// ---- Restore of the user base from the file of an older version ----------------------------------

#include "chaines_ressources.h"

#define ORB_RS_RESTAURATION(Nom, Texte) ORB_CHAINE_RESSOURCE(Nom, "EcrListeUtilisateurs", #Nom, Texte)
ORB_RS_RESTAURATION(RestaurationUtilisateurs_RS_TitreDialogue, "Récupération des utilisateurs ...");
// The older versions' files, then, as a second choice of the dialog, the copies kept beside the
// base ("<name>.profils.copie-<date>.bak" and the others the user base keeps, all ending in ".bak").
ORB_RS_RESTAURATION(RestaurationUtilisateurs_RS_Filtre, "Fichier utilisateurs |*.Prs;*.Profils");
ORB_RS_RESTAURATION(RestaurationUtilisateurs_RS_FiltreCopies, "Copies de la base utilisateurs |*.bak");
ORB_RS_RESTAURATION(RestaurationUtilisateurs_RS_Remplacement_S,
                    "Tous les utilisateurs, profils et plannings déjà existants vont être remplacés par ceux définis "
                    "dans le fichier %s.");
ORB_RS_RESTAURATION(RestaurationUtilisateurs_RS_Desactivation, "Pour cela le contrôleur va être désactivé.");
ORB_RS_RESTAURATION(RestaurationUtilisateurs_RS_Confirmation, "Confirmez-vous cette récupération ?");
#undef ORB_RS_RESTAURATION

// Declares the restore's texts (called with the other screens' declarations).
void DeclarerChainesRestaurationUtilisateurs();
