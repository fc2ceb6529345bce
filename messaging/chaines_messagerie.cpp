/*
 * Registers the messaging texts with the translation catalogue. The single function gathers the
 * addresses of the resource strings used by the SMTP client, the support mail, the SMS encryption
 * and manager, the messaging profile screens and services, the automatic update, the MIME objects
 * and the TLS session. It passes them in one list to TCatalogueChaines::Declarer. Each header
 * included here supplies the declarations of the strings whose addresses appear in the list.
 */
#include "chaines_messagerie.h"

#include "client_smtp.h"
#include "courrier_assistance.h"
#include "courrier_html.h"
#include "cryptage_sms.h"
#include "edition_profils_messagerie.h"
#include "envoi_courriers_html.h"
#include "gestionnaire_sms.h"
#include "mise_a_jour_automatique.h"
#include "objet_mime.h"
#include "profils_messagerie.h"
#include "session_tls.h"

// Call it once to declare the messaging texts. A string that is used by the messaging code but
// left out of this list is not declared by this function. Adding a message text therefore means
// declaring it in its own header and also adding its address here.
void DeclarerChainesMessagerie() {
  // The entries are addresses of the string objects themselves, taken with the address-of
  // operator, so the catalogue receives pointers rather than text. The list roughly follows the
  // headers, one block per service: SMTP, support mail, SMS, messaging profiles, automatic update,
  // MIME, then TLS. Keeping that grouping makes a missing entry easier to spot.
  TCatalogueChaines::Declarer({&SParametresSmtpIncomplets, &SDelaiSmtpDepasse, &SBufferNulSmtp,
                               &SErreurSocketAsynchrone, &SEchecEchangeSmtp, &SEnvoiInterrompu,
                               &SSansDestinataire, &SNonDelivreA, &SNonDelivreAListe,
                               &STitreConfirmationInterne, &STexteConfirmationInterne,
                               &SAuthentificationSansChiffrement, &SAdresseInterdite,
                               &SupEnvoiBaseAssistance_RS_EmailSAV, &CourrierAssistance_RS_SAV,
                               &CourrierAssistance_RS_EnvoiEnCours,
                               &CourrierAssistance_RS_VerificationConnexion,
                               &CourrierAssistance_RS_EchecConnexion_S, &CourrierAssistance_RS_NouvelEssai,
                               &SMailEnvoyeLe, &SAuxDestinatairesSuivants, &CryptageSMS_RS_MauvaisFormatFlux,
                               &FicheGestionProfilsMessagerie_RS_NomExistant,
                               &FicheGestionProfilsMessagerie_RS_Echecs_D, &SReentranceEnvoi,
                               &SAucunCourrierAEnvoyer, &SAucunCourrierEnvoye, &SCourrierEnvoye,
                               &SCourriersEnvoyes, &SCourrierNonEnvoye, &SAucunCourrierSurNEnvoye,
                               &SUnCourrierSurNEnvoye, &SCourriersSurNEnvoyes, &SUnCourrierSurNNonEnvoye,
                               &SCourriersSurNNonEnvoyes, &SDestinataireConcerne, &SDestinatairesConcernes,
                               &SCopieNonEnvoyee, &SCourrierEnvoyeSansCopie, &SCourriersEnvoyesSansCopie,
                               &SUnCourrierSurNEnvoyeSansCopie, &SCourriersSurNEnvoyesSansCopie,
                               &SCopieSeulNonEnvoyee, &SCopieDuCourrierNonEnvoyee,
                               &SCopieUnCourrierSurNNonEnvoyee, &SCopiesCourriersSurNNonEnvoyees,
                               &GestionnaireSMS_RS_VersionInexistante,
                               &GestionnaireSMS_RS_IDManquant, &GestionnaireSMS_RS_TelephoneManquant,
                               &GestionnaireSMS_RS_MessageVide, &GestionnaireSMS_RS_ErreurCommunication,
                               &GestionnaireSMS_RS_ErreurHttp, &GestionnaireSMS_RS_ReponseTropLongue,
                               &GestionnaireSMS_RS_ServeurNeRepondPas, &GestionnaireSMS_RS_Incident,
                               &GestionnaireSMS_RS_ContactezVelmora, &GestionnaireSMS_RS_NonAutorise,
                               &GestionnaireSMS_RS_NonReference, &GestionnaireSMS_RS_ContratResilie,
                               &GestionnaireSMS_RS_ErreurInconnue_SS, &GestionnaireSMS_RS_ErreurVerifiez,
                               &GestionnaireSMS_RS_DetailErreur, &GestionnaireSMS_RS_AucunSMSEnvoye,
                               &GestionnaireSMS_RS_EnvoiImpossible, &GestionnaireSMS_RS_EnvoiEchoue,
                               &GestionnaireSMS_RS_TitreErreurCommunication,
                               &GestionnaireSMS_RS_AucunSMSAMettreAJour, &GestionnaireSMS_RS_Indisponible,
                               &GestionnaireSMS_RS_MiseAJourImpossible, &GestionnaireSMS_RS_MiseAJourEchouee,
                               &GestionnaireSMS_RS_RemiseAJourEchouee, &GestionnaireSMS_RS_ValeurIncorrecte,
                               &GestionnaireSMS_RS_EnvoiDesactive, &MAJAutomatique_RS_ErreurMaj,
                               &MAJAutomatique_RS_DemandeNonCreee, &MAJAutomatique_RS_MessageServeur,
                               &MAJAutomatique_RS_ReponseInvalide, &MAJAutomatique_RS_ControleVersion,
                               &MAJAutomatique_RS_VersionNonProduite, &MAJAutomatique_RS_EchecTelechargement,
                               &MAJAutomatique_RS_AccesImpossible, &MAJAutomatique_RS_SignatureInvalide,
                               &MAJAutomatique_RS_AdresseNonSure, &MAJAutomatique_RS_DossierTemporaire,
                               &MAJAutomatique_RS_Details, &MAJAutomatique_RS_NonConnecte,
                               &MAJAutomatique_RS_SiteVelmoraInaccessible, &MAJAutomatique_RS_DnsInconnu_S,
                               &MAJAutomatique_RS_ConfigTest, &MAJAutomatique_RS_NouvelleVersion,
                               &MAJAutomatique_RS_DisponibleDepuis, &MAJAutomatique_RS_SiteVelmora,
                               &MAJAutomatique_RS_VersionInconnue, &MAJAutomatique_RS_MemeVersion,
                               &MAJAutomatique_RS_PeutEtrePlusRecente, &SEnteteMimeRetourLigne,
                               &SPreambuleMultiPartie, &GestionProfilsMessagerie_RS_NomExistant_S,
                               &GestionProfilsMessagerie_RS_TexteInvalide_S,
                               &ServiceProfilsMessagerie_RS_ModificationRefusee,
                               &ServiceProfilsMessagerie_RS_Ajout_S,
                               &ServiceProfilsMessagerie_RS_Modification_S,
                               &ServiceProfilsMessagerie_RS_Suppression_S, &ServiceProfilsMessagerie_RS_Refus_S,
                               &SErreurSecuriteTLS, &SCertificatClientIntrouvable});
}
