// Registration of the base transactions and base parameters: their resource strings, the "MP"
// command (read from the base's own journal; no kind of peer is allowed to send it) and the
// "PARAMBASE" data object.

#include "chaines_ressources.h"
#include "commande_parametres.h"
#include "meta_info.h"
#include "transaction_base.h"

void EnregistrerTransactionsBase() {
  TCatalogueChaines::Declarer({&STransactionGestionOubliFin, &STransactionTerminee, &SCommitEcritureCommande,
                               &SCommitReconnexionEchec, &SCommitExceptionInattendue, &SExceptionApresValidation,
                               &SCommitErreurEcritureArticle,
                               &SCommitBaseArretee,
                               &SNomParametresBaseIncorrect, &SParametresBaseEnDouble_S,
                               &SSauvegardeParametresBaseImpossible_S, &SCommandeParametresBaseRefusee,
                               &SNombreParametresIncorrect_D});
  DeclarerMetaInfoClasse<TCommandeModificationParametreBase>();
  DeclarerMetaInfoClasse<TNetDonneeParametresBase>();
}
