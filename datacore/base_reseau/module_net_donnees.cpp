// Registration of the network data objects and tables: their resource strings and the meta
// information of the article command (and its alias "MA") and of the serialised article.

#include "chaines_ressources.h"
#include "commande_article.h"
#include "donnee_reseau.h"
#include "net_xi.h"

void EnregistrerNetDonnees() {
  TCatalogueChaines::Declarer({&SErreurSerialisationNetDonnee_S, &SErreurDeserialisationNetDonnee_S,
                               &SArticleInexistantNetXi_SS, &SErreurEcritureEntete_S, &SErreurLectureEntete_S,
                               &SErreurEcritureDonneesTable_S, &SEcritureArticleInexistant, &SExceptionEgal,
                               &SErreurEcritureMarqueur_S, &SLireDonneeErreurChargement_S,
                               &SCanaryNonVerifie_S, &SArticleNonEcrit_S, &SLireArticleErreurConvertion_S,
                               &SLireArticleIdentZero_S, &SLireArticleErreurCreation_SS, &SImpossibleCreerArticle_SD,
                               &SImpossibleModifierArticle_SD, &SImpossibleSupprimerArticle_SD,
                               &SSeparateurVerifications, &SErreursVerificationsFinLecture,
                               &SCommandeArticleSansTable, &SCommandeArticleRefuseeDuPair});
  TCatalogueChaines::Declarer({&SNombreArticlesEcrits_SDD});
  DeclarerMetaInfoClasse<TArticleNetXiSerialise>();
  DeclarerMetaInfoClasse<TCommandeModificationArticle>();
}
