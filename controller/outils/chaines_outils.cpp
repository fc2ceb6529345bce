/*
 * Registers the controller tools' resource strings with the translation catalogue in two lists:
 * the texts of the photo message, the password window, the test runner and the scheduled tasks,
 * then the security settings and security panel texts. The first function ends by calling the
 * second, so one call to DeclarerChainesOutilsControleur covers both lists, while
 * DeclarerChainesSecurite can be called alone for the security texts only.
 */
#include "chaines_outils.h"

#include "chaines_securite.h"
#include "ecran_message_photo.h"
#include "ecran_mot_de_passe.h"
#include "ecran_parametres_securite.h"
#include "menu_velmora.h"
#include "runner_tests_velmora.h"
#include "tache_planifiee.h"

void DeclarerChainesOutilsControleur() {
  // Each entry is the address of a resource string declared in an included header, such as
  // RS_Fermer or the password window's texts; a string left out of these lists is never passed to
  // the catalogue.
  TCatalogueChaines::Declarer({&RS_Fermer, &RS_TitreMotDePasse, &RS_CodeUtilisateur, &RS_AncienMotDePasse,
                               &RS_NouveauMotDePasse, &RS_ConfirmationNouveau, &RS_Annuler, &RS_Valider,
                               &RS_MdpNonModifiable, &RS_MdpActuelIncorrect, &RS_ConfirmationDifferente,
                               &RS_NouveauMdpVide, &RS_JournalEchecMdp, &RS_AdresseInvalide, &RS_ParametresNonEnregistres,
                               &RS_ErreurBaseDonnees, &RS_AucuneErreurBase, &RS_CorrectionBase,
                               &RS_AucuneCorrection, &RS_TitreRunnerTests, &RS_ExecuterRunnerTests,
                               &RS_SelectionnerEchecsRunnerTests, &RS_FermerRunnerTests,
                               &RS_EchecsEtErreursRunnerTests, &RS_StatutRunnerTests, &RS_ErreurTestRunnerTests,
                               &STacheSansInterface, &SErreurServiceTaches});
  // Declared after the tools' own list, so both lists reach the catalogue from this single entry
  // point.
  DeclarerChainesSecurite();
}

void DeclarerChainesSecurite() {
  // The settings screen texts (ParametresSecurite_) and the panel texts (PanneauSecurite_) go in
  // one call.
  TCatalogueChaines::Declarer(
      {&ParametresSecurite_RS_Titre, &ParametresSecurite_RS_NiveauSecurite, &ParametresSecurite_RS_Desactive,
       &ParametresSecurite_RS_Faible, &ParametresSecurite_RS_Moyen, &ParametresSecurite_RS_Eleve,
       &ParametresSecurite_RS_Privilegiees, &ParametresSecurite_RS_Controlees, &ParametresSecurite_RS_ParInterdiction,
       &ParametresSecurite_RS_ParAutorisation, &ParametresSecurite_RS_Filtrage, &ParametresSecurite_RS_ConnecterServeur,
       &ParametresSecurite_RS_Interdire, &ParametresSecurite_RS_ObNet, &ParametresSecurite_RS_ObClient,
       &ParametresSecurite_RS_ObServiceWeb, &ParametresSecurite_RS_ConnecterNet, &ParametresSecurite_RS_ConnecterServiceWeb,
       &ParametresSecurite_RS_De, &ParametresSecurite_RS_A, &ParametresSecurite_RS_NouvelleAdresse,
       &ParametresSecurite_RS_NiveauFaible, &ParametresSecurite_RS_NiveauMoyen, &ParametresSecurite_RS_NiveauEleve,
       &ParametresSecurite_RS_SansProtection, &ParametresSecurite_RS_SansJournal, &ParametresSecurite_RS_SansLimitation,
       &ParametresSecurite_RS_Protection, &ParametresSecurite_RS_Blocage5, &ParametresSecurite_RS_Blocage3,
       &ParametresSecurite_RS_BlocageEleve, &ParametresSecurite_RS_Journal30, &ParametresSecurite_RS_Journal10,
       &ParametresSecurite_RS_Limitation, &PanneauSecurite_RS_AdressesConnectees, &PanneauSecurite_RS_Rafraichir,
       &PanneauSecurite_RS_Saturations, &PanneauSecurite_RS_Heure, &PanneauSecurite_RS_IP, &PanneauSecurite_RS_AideIP,
       &PanneauSecurite_RS_Etat, &PanneauSecurite_RS_AideEtat, &PanneauSecurite_RS_NbSusp, &PanneauSecurite_RS_AideNbSusp,
       &PanneauSecurite_RS_Date, &PanneauSecurite_RS_RappelDesactive, &PanneauSecurite_RS_RappelFaible,
       &PanneauSecurite_RS_RappelMoyen, &PanneauSecurite_RS_RappelEleve, &PanneauSecurite_RS_Connexions60,
       &PanneauSecurite_RS_Connexions30, &PanneauSecurite_RS_Connexions10});
}
