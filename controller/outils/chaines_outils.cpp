#include "chaines_outils.h"

#include "ecran_message_photo.h"
#include "ecran_mot_de_passe.h"
#include "ecran_parametres_securite.h"
#include "menu_velmora.h"
#include "runner_tests_velmora.h"
#include "tache_planifiee.h"

void DeclarerChainesOutilsControleur() {
  TCatalogueChaines::Declarer({&RS_Fermer, &RS_TitreMotDePasse, &RS_CodeUtilisateur, &RS_AncienMotDePasse,
                               &RS_NouveauMotDePasse, &RS_ConfirmationNouveau, &RS_Annuler, &RS_Valider,
                               &RS_MdpNonModifiable, &RS_MdpActuelIncorrect, &RS_ConfirmationDifferente,
                               &RS_NouveauMdpVide, &RS_JournalEchecMdp, &RS_AdresseInvalide,
                               &RS_ErreurBaseDonnees, &RS_AucuneErreurBase, &RS_CorrectionBase,
                               &RS_AucuneCorrection, &RS_TitreRunnerTests, &RS_ExecuterRunnerTests,
                               &RS_SelectionnerEchecsRunnerTests, &RS_FermerRunnerTests,
                               &RS_EchecsEtErreursRunnerTests, &RS_StatutRunnerTests, &RS_ErreurTestRunnerTests,
                               &STacheSansInterface, &SErreurServiceTaches});
}
