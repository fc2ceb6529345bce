// Registration of the orders, their formats and behaviours, and of the interlocutors.

#include "attente_retour.h"
#include "chaines_ressources.h"
#include "commandes.h"
#include "meta_info.h"
#include "ordre_reseau.h"
#include "reception_ordres.h"

void EnregistrerInterlocuteurs();

void EnregistrerModuleOrdres() {
  TCatalogueChaines::Declarer({&SObjetPasOrdreReseau_S, &SComportementNonImplemente_S, &SExceptionSansDescription,
                               &STraitementInterrompu, &SFermetureApplicationEnCours, &SCommandeComposeeSynchrone,
                               &SPasDeContexteDonnee_S, &SDonneeReseauInconnue_S, &SCommandeSansDonnee,
                               &STempsNotification_DD, &SReponseInattendue_SS, &SReponseIllisible_SS,
                               &SOrdreNonAutorise_S, &SOrdreIllisible_SS, &SDelaiReponseDepasse_S});
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSModeRequete);
  TSingletonMetaInfo::GetMetaInfoClasse(&ClasseTFSModeReponse);
  // The orders readers may meet by name. Which of them a peer may send is the allow-list's
  // business (TOrdresAutorises), filled by the network layer per kind of peer.
  DeclarerMetaInfoClasse<TOrdreIdentifiantConnexion>();
  DeclarerMetaInfoClasse<TOrdreDeclencherException>();
  DeclarerMetaInfoClasse<TCommandeReseauComposee>();
  DeclarerMetaInfoClasse<TNotificationsReseau>();
  EnregistrerInterlocuteurs();
}
