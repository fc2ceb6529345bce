/*
 * Looks up, creates when missing, records and protects the initial articles of a user base. These
 * are the super user and the guest in the user table, the administration group, and, when the
 * groups table held nothing before, the Modification and Consultation groups. The super user is
 * written straight into the table. The guest and the groups go through the local user and group
 * services, inside a super-user scope. Every creation failure except bad_alloc is journalled and
 * the next step goes on. VerifierArticlesInitiaux reports a base that lacks either key article,
 * and the instantiators wire local proxies and managers into new bases.
 */
#include "articles_initiaux.h"

#include "autorisation_utilisateur_actif.h"
#include "exceptions.h"
#include "format.h"
#include "interlocuteur.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "net_base_utilisateurs.h"
#include "notificateurs_utilisateurs.h"
#include "service_profils_serveur.h"
#include "services_groupes.h"
#include "services_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <memory>
#include <vector>

namespace {

// Falls back to a Qt warning when no event journals are available, so the message still reaches
// the log output.
void JournaliserArticlesInitiaux(const QString& APriorite, const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements()) {
    journaux->AjouterEvenement(CategorieJournal::Base(), APriorite, AInfos, ADetail, 0);
    return;
  }
  qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
}

void JournaliserEchecCreation(const QString& AArticle, const QString& ADetail) {
  JournaliserArticlesInitiaux(LireChaine(PrioriteErreur), Format(LireChaine(ArticlesInitiaux_RS_EchecCreation_S), AArticle), ADetail);
}

void JournaliserRecreation(const QString& AArticle) {
  JournaliserArticlesInitiaux(LireChaine(PrioriteWarning), Format(LireChaine(ArticlesInitiaux_RS_ArticleRecree_S), AArticle), QString());
}

// The service I of the base's local proxies; raises the missing-service message when absent.
template <class I>
TRef<I> ServiceLocal(TNetBaseUtilisateurs* ANetBase, const char* ANom) {
  // The service is looked up by its interface IID in the base's local proxy list. A missing base,
  // list or registration, or an object that does not answer I, all end in the same
  // SServiceNonRecense exception naming ANom.
  TListeProxiesServicesInvocables* liste = ANetBase ? ANetBase->GetListeProxiesLocale() : nullptr;
  TRef<I> service = liste && liste->ProxyRecense(I::IID) ? Supports<I>(liste->GetService(I::IID)) : TRef<I>();
  if (!service) throw Exception(Format(LireChaine(SServiceNonRecense), QString::fromLatin1(ANom)));
  return service;
}

// Copies the bytes one for one; an empty array gives an empty vector.
std::vector<uint8_t> EnVecteur(const QByteArray& AOctets) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(AOctets.constData()),
                              reinterpret_cast<const uint8_t*>(AOctets.constData()) + AOctets.size());
}

// The first user of the genre (on the genre key), 0 when none.
uint32_t PremierUtilisateurDuGenre(TXiUtilisateur* ATable, TypeGenreUtilisateur AGenre) {
  // A table without a genre index reports no user of the genre, which leads the caller to create
  // one unless ARechercheSeule.
  if (!ATable->IndexGenre) return 0;
  TypeUtilisateur cle;
  cle.GenreUtilisateur = AGenre;
  return ATable->IndexGenre->Rechercher(&cle, 1);
}

}  // namespace

TypeEnsembleDroits DroitsInitiaux(TypeGenreAutorisation AAutorisation) {
  // GA_Admin gets TousLesDroits instead of its defaults; every other authorisation goes through
  // DroitsParDefaut.
  return AAutorisation == GA_Admin ? TousLesDroits : DroitsParDefaut(AAutorisation);
}

QByteArray DroitsKRVInitiaux() { return QByteArray(); }

// --- users ------------------------------------------------------------------------------------

TGestionnaireUtilisateursInitiaux::TGestionnaireUtilisateursInitiaux(TNetBaseUtilisateurs* ANetBase)
    : FNetBase(ANetBase) {}

void TGestionnaireUtilisateursInitiaux::AssurerArticlesInitiaux(bool ARechercheSeule) {
  TBaseXiUtilisateurs* baseXi = FNetBase ? FNetBase->BaseXiUtilisateurs() : nullptr;
  TXiUtilisateur* table = baseXi ? baseXi->GetTableUtilisateur() : nullptr;
  if (!table) return;
  // Taken before any creation, so it tells a new base (no repair journalled) from an existing one
  // that has lost an initial user.
  const bool tableVide = table->NombreArticles() == 0;

  // The super user: nobody can authorise his creation, so it is the program's own, through the
  // table, with the values the user service gives him.
  uint32_t superUtilisateur = PremierUtilisateurDuGenre(table, GU_SuperUtilisateur);
  const QString nomSuperUtilisateur = LireChaine(Const_BaseUtilisateurs_RS_UtilisateurSuperviseur);
  // With ARechercheSeule, a missing super user is not created, and 0 is recorded below.
  if (superUtilisateur == 0 && !ARechercheSeule) {
    // Signalled before the attempt, so the repair is reported even when the creation then fails.
    if (!tableVide) FNetBase->SignalerArticleProtegeRecree(QString::fromLatin1(LoginSuperUtilisateur));
    try {
      TypeUtilisateur donnees;
      table->RemplirParDefaut(&donnees);
      donnees.Nom = nomSuperUtilisateur;
      donnees.LoginUtilisateur.SetValeur(QString::fromLatin1(LoginSuperUtilisateur));
      donnees.GenreUtilisateur = GU_SuperUtilisateur;
      donnees.MDPModifiable = true;
      superUtilisateur = table->Creer(&donnees);
      TypeUtilisateur cree;
      // The notification uses the article as read back, so it carries the Ident the table stored.
      // If the article cannot be read back, nothing is notified.
      if (table->EssayerLire(superUtilisateur, cree))
        NotifierChangementUtilisateurs(table, GM_Creation, cree.Ident, baseXi);
      if (!tableVide) JournaliserRecreation(QString::fromLatin1(LoginSuperUtilisateur));
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      superUtilisateur = 0;
      JournaliserEchecCreation(QString::fromLatin1(LoginSuperUtilisateur), MessageException(e));
    }
  }
  // Recorded even when it is 0, so a failed or skipped creation replaces any number noted before;
  // only a non-zero number is protected.
  table->SetNumeroSuperUtilisateur(superUtilisateur);
  if (superUtilisateur != 0) table->Proteger(superUtilisateur);

  // The guest, through the user service, acting as the super user.
  uint32_t invite = PremierUtilisateurDuGenre(table, GU_Invite);
  if (invite == 0 && !ARechercheSeule) {
    try {
      // Built inside the try, so a failure to enter the super-user scope is journalled like any
      // other creation failure.
      TPorteeUtilisateurActif portee(TPorteeUtilisateurActif::SuperUtilisateur(table));
      TypeLoginCrypte login;
      login.SetValeur(QString::fromLatin1(LoginInvite));
      // The service writes the new user's number into invite. If it raises, the handler below
      // resets invite to 0.
      ServiceLocal<IServiceUtilisateur>(FNetBase, "IServiceUtilisateur")
          ->Creer(QString(), LireChaine(Const_BaseUtilisateurs_RS_UtilisateurInvite), QString(), login, GU_Invite,
                  invite);
      if (!tableVide) JournaliserRecreation(QString::fromLatin1(LoginInvite));
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      invite = 0;
      JournaliserEchecCreation(QString::fromLatin1(LoginInvite), MessageException(e));
    }
  }
  table->SetNumeroInvite(invite);
  if (invite != 0) table->Proteger(invite);
}

// --- groups -----------------------------------------------------------------------------------

TGestionnaireGroupesUtilisateursInitiaux::TGestionnaireGroupesUtilisateursInitiaux(TNetBaseUtilisateurs* ANetBase)
    : FNetBase(ANetBase) {}

uint32_t TGestionnaireGroupesUtilisateursInitiaux::TrouverOuCreerGroupe(const QString& ANom,
                                                                        TypeGenreAutorisation AAutorisation,
                                                                        bool ATableVide) {
  TBaseXiUtilisateurs* baseXi = FNetBase ? FNetBase->BaseXiUtilisateurs() : nullptr;
  TXiGroupeUtilisateurs* table = baseXi ? baseXi->GetTableGroupeUtilisateurs() : nullptr;
  if (!table) return 0;
  // An existing group of that name is returned untouched, so its rights are not reset to the
  // initial ones.
  if (const uint32_t numero = table->RechercherParNom(ANom)) return numero;
  uint32_t numero = 0;
  try {
    TPorteeUtilisateurActif portee(TPorteeUtilisateurActif::SuperUtilisateur(baseXi->GetTableUtilisateur()));
    // The rights set is turned into an array and copied into byte vectors for the service; the KRV
    // rights go as an empty vector.
    ServiceLocal<IServiceGroupeUtilisateurs>(FNetBase, "IServiceGroupeUtilisateurs")
        ->Creer(AAutorisation, ANom, EnVecteur(DroitsEnTableau(DroitsInitiaux(AAutorisation))),
                EnVecteur(DroitsKRVInitiaux()), numero);
    if (!ATableVide) JournaliserRecreation(ANom);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    numero = 0;
    JournaliserEchecCreation(ANom, MessageException(e));
  }
  return numero;
}

void TGestionnaireGroupesUtilisateursInitiaux::AssurerArticlesInitiaux(bool ARechercheSeule) {
  TBaseXiUtilisateurs* baseXi = FNetBase ? FNetBase->BaseXiUtilisateurs() : nullptr;
  TXiGroupeUtilisateurs* table = baseXi ? baseXi->GetTableGroupeUtilisateurs() : nullptr;
  if (!table) return;
  const QString nom = LireChaine(Const_BaseUtilisateurs_RS_NomGroupeAdministration);
  uint32_t numero = 0;
  // The authorisation index is tried first, so a GA_Admin group under another name is still found.
  // Without the index, or when it finds nothing, the name lookup follows.
  if (table->IndexAutorisations) {
    TypeGroupeUtilisateurs cle;
    cle.Autorisations = GA_Admin;
    numero = table->IndexAutorisations->Rechercher(&cle, 1);
  }
  if (numero == 0) numero = table->RechercherParNom(nom);
  if (numero == 0 && !ARechercheSeule) {
    // Counted only when a creation is needed, and before it, so a repair is signalled only for a
    // table that already held groups.
    const bool tableVide = table->NombreArticles() == 0;
    if (!tableVide) FNetBase->SignalerArticleProtegeRecree(nom);
    numero = TrouverOuCreerGroupe(nom, GA_Admin, tableVide);
  }
  // As for the users, 0 is recorded too, and only a real number is protected.
  table->SetNumeroGroupeAdministration(numero);
  if (numero != 0) table->Proteger(numero);
}

void TGestionnaireGroupesUtilisateursInitiauxOb::CreerArticlesParDefaut(int32_t ANombreArticlesAvant) {
  // Any earlier group (ANombreArticlesAvant of 3, say) skips both default groups. With 0, each
  // group is found or created, and a failure of either is journalled on its own.
  if (ANombreArticlesAvant != 0) return;
  TrouverOuCreerGroupe(LireChaine(Const_BaseUtilisateurs_RS_NomGroupeModification), GA_Modif, true);
  TrouverOuCreerGroupe(LireChaine(Const_BaseUtilisateurs_RS_NomGroupeConsultation), GA_Consult, true);
}

// --- the check ----------------------------------------------------------------------------------

bool VerifierArticlesInitiaux(TBaseXiUtilisateurs* ABaseXi, QString& AErreur) {
  AErreur.clear();
  TXiUtilisateur* utilisateurs = ABaseXi ? ABaseXi->GetTableUtilisateur() : nullptr;
  TXiGroupeUtilisateurs* groupes = ABaseXi ? ABaseXi->GetTableGroupeUtilisateurs() : nullptr;
  TypeUtilisateur superUtilisateur;
  // The super user is checked first, and the group only when the super user is sound, so AErreur
  // holds at most one reason.
  if (!utilisateurs || utilisateurs->NumeroSuperUtilisateur() == 0 ||
      !utilisateurs->EssayerLire(utilisateurs->NumeroSuperUtilisateur(), superUtilisateur) ||
      !TXiUtilisateur::EstSuperUtilisateur(superUtilisateur))
    AErreur = LireChaine(ArticlesInitiaux_RS_SansSuperUtilisateur);
  else if (!groupes || groupes->NumeroGroupeAdministration() == 0 ||
           !groupes->ArticleExiste(groupes->NumeroGroupeAdministration()))
    AErreur = LireChaine(ArticlesInitiaux_RS_SansGroupeAdministration);
  // Success when neither check filled AErreur; otherwise the reason is journalled as an error.
  if (AErreur.isEmpty()) return true;
  JournaliserArticlesInitiaux(LireChaine(PrioriteErreur), AErreur, QString());
  return false;
}

// --- the instantiators --------------------------------------------------------------------------

TInstanciateurBaseUTIServeur::TInstanciateurBaseUTIServeur(bool APublierServices, bool AOptionSousClasse,
                                                           TMulticastEventsManager* AGestionnaireEvenements)
    : TInstanciateurBaseUTI(APublierServices, AOptionSousClasse), FGestionnaireEvenements(AGestionnaireEvenements) {}

TypeCoupleBaseXiNetBase TInstanciateurBaseUTIServeur::CreerBase(int32_t ANumero) {
  // The local proxies are attached only when both halves are the user-base types; otherwise the
  // couple is returned without them.
  TypeCoupleBaseXiNetBase couple = CreerBaseUtilisateurs(ANumero);
  auto* netBase = dynamic_cast<TNetBaseUtilisateurs*>(couple.NetBase);
  auto* baseXi = dynamic_cast<TBaseXiUtilisateurs*>(couple.BaseXi);
  if (netBase && baseXi) netBase->SetProxiesServicesLocaux(std::make_unique<TProxiesServicesLocauxUTI>(baseXi));
  return couple;
}

TRef<IInterlocuteur> TInstanciateurBaseUTIServeur::GetCiblePublication(INetBaseFichier*) {
  const TRef<IGestionnaireInterlocuteurs> gestionnaire = GetGestionnaireInterlocuteurs();
  // Without an interlocutor manager there is no publication target. The network base argument is
  // not used.
  return gestionnaire ? gestionnaire->GetInterlocuteur(NumeroInterlocuteurDiffusionUtilisateurs)
                      : TRef<IInterlocuteur>();
}

TypeCoupleBaseXiNetBase TInstanciateurBaseUTIObControleur::CreerBaseUtilisateurs(int32_t ANumero) {
  // Held by a unique_ptr, so the container is freed if building the network base raises. The
  // release at the return hands it to the caller.
  std::unique_ptr<TBaseXiUtilisateurs> baseXi = CreerBaseXi<TBaseXiUtilisateurs>(uint8_t(1));
  auto* netBase = Creer<TNetBaseUtilisateurs>(ANumero, GestionnaireEvenements(), this, 0u, baseXi.get());
  netBase->DefinirVersionProduit(QString::fromLatin1(NomProduitBaseUtilisateurs), 0);
  netBase->SetInterventions(Creer<TInterventionsBaseUtilisateursOb>(baseXi.get()));
  // This base gets no initial-article managers for profiles or assignments; only users and groups
  // have managers here.
  netBase->SetGestionnaireArticlesInitiauxProfils(nullptr);
  netBase->SetGestionnaireArticlesInitiauxAffectations(nullptr);
  netBase->SetGestionnaireArticlesInitiauxUtilisateurs(Creer<TGestionnaireUtilisateursInitiaux>(netBase));
  netBase->SetGestionnaireArticlesInitiauxGroupes(Creer<TGestionnaireGroupesUtilisateursInitiauxOb>(netBase));
  return {baseXi.release(), netBase};
}
