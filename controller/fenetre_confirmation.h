#pragma once
// The password dialog of the main window's access check: the toolkit's connection dialog,
// captioned "Confirmation du mot de passe", run in the check's mode (the supervisor with "SPR"
// proposed, rights on a planning, a planning administrator), giving the confirmed user's Ident.

#include "chaines_ressources.h"
#include "connexion_dialogue.h"
#include "noyau_acces.h"

class QWidget;

ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_ConfirmationMotDePasse, "ServeurLicences",
                     "FormServeurLicences_RS_ConfirmationMotDePasse", "Confirmation du mot de passe");

// The Ident of the user the dialog confirmed in that mode, 0 when cancelled or refused. The user
// is not connected to the connected-user service: the window keeps its own connected user.
uint32_t ConfirmerIdentiteControleur(IDemandeConnexion& ADialog, TypeModeConfirmation AMode, uint32_t APlanning,
                                     const TContexteConnexion& AContexte = {});

// The core's password dialog for a window: a skinned dialog made through the skin service (plainly
// without one) over AParent, freed after each use.
TNoyauServeurLicences::TypeConfirmationIdentite ConfirmationIdentiteFenetre(QWidget* AParent);
