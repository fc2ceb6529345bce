/*
 * Gives the translation catalogue, in one call, the resource strings of the messaging windows: the
 * support question form, the automatic update window, the internet settings window with its
 * messaging settings frame, and the messaging profiles window. Each entry is the address of a
 * resource declared in one of the headers included here.
 */
#include "chaines_messagerie_fenetres.h"

#include "fiche_courrier_assistance.h"
#include "fiche_maj_auto.h"
#include "fiche_parametres_internet.h"
#include "fiche_profils_messagerie.h"

// Declares exactly the strings listed; a resource added to one of these windows reaches the
// catalogue only once its address is added to this list.
void DeclarerChainesMessagerieFenetres() {
  // The addresses go in window by window: the support form, then the update window, then the
  // settings window and its frame, then the profiles window.
  TCatalogueChaines::Declarer({&FicheCourrierAssistance_RS_Titre, &FicheCourrierAssistance_RS_EnvoiImpossible,
                               &FicheCourrierAssistance_RS_ChampsObligatoires,
                               &FicheCourrierAssistance_RS_BaseInexistante, &FicheCourrierAssistance_RS_Legende,
                               &FicheSkinMAJAuto_RS_Titre, &FicheSkinMAJAuto_RS_Alerte,
                               &FicheSkinMAJAuto_RS_Telecharger, &FicheSkinMAJAuto_RS_Installer,
                               &FicheSkinMAJAuto_RS_Fermer, &FicheSkinMAJAuto_RS_Lien,
                               &FicheSkinMAJAuto_RS_IndicationMenu, &FicheSkinMAJAuto_RS_EnCours,
                               &FicheSkinMAJAuto_RS_Termine, &FicheSkinMAJAuto_RS_PaquetDisponible_S,
                               &FicheParametresInternet_RS_Titre, &FicheParametresInternet_RS_NomVide,
                               &FicheParametresInternet_RS_EmailVide, &FicheParametresInternet_RS_CopiesVide,
                               &FrameParametresMessagerie_RS_ServeurVide,
                               &FrameParametresMessagerie_RS_IdentifiantVide,
                               &FrameParametresMessagerie_RS_PortInvalide_S,
                               &FrameParametresMessagerie_RS_Secondes_D, &FicheParametresInternet_RS_SmtpReussi,
                               &FicheParametresInternet_RS_SmtpEchoue, &FicheParametresInternet_RS_SmsReussi,
                               &FicheParametresInternet_RS_SmsReussiTexte,
                               &FicheParametresInternet_RS_SmsImpossible,
                               &FicheParametresInternet_RS_ConseilsProxy_SSD,
                               &FicheParametresInternet_RS_Conseils_S, &FicheGestionProfilsMessagerie_RS_Titre,
                               &FicheGestionProfilsMessagerie_RS_Selectionner,
                               &FicheGestionProfilsMessagerie_RS_Nouveau, &FicheGestionProfilsMessagerie_RS_Nom});
}
