/*
 * Keeps four process-wide lists of change handlers for users, groups, server profiles and
 * assignments, and defers each announcement to after the outermost commit of the user base's
 * transaction, announcing a re-changed article once per round. It also implements the four change
 * orders, which write the kind, the Ident and, unless the change is a deletion, the record with
 * references turned into Idents, then read them back into local numbers. When an order runs, the
 * base's mode chooses the path: mode 1 hands the order to the installed application hook, and any
 * other mode changes the follower copy directly. Both paths run inside one transaction.
 */
#include "notificateurs_utilisateurs.h"

#include "base_xi.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "net_base_utilisateurs.h"
#include "net_xi.h"
#include "ordres_services.h"
#include "tables_utilisateurs.h"
#include "transaction_base.h"

#include <exception>
#include <memory>
#include <set>
#include <utility>

// ---------------------------------------------------------------------------------------------
// The lists

void JournaliserEchecAbonne(const QString& AMessage) {
  // The second argument is an empty text, so the journal line carries only the formatted resource
  // message with the handler's failure text in place of its %s.
  JournaliserAnomalieBase(Format(LireChaine(NotificateursUtilisateurs_RS_EchecAbonne_S), AMessage), QString());
}

// Defined here rather than in the header, so only the four explicit instantiations below exist for
// other units to link against.
template <class TTable>
void TListeNotificateursChangement<TTable>::Appeler(TTable* ATable, TypeGenreModif AGenre, uint32_t AIdent) const {
  // A copy: a handler may subscribe or unsubscribe while the others are called.
  const std::vector<TEntree> entrees = FEntrees;
  // Iterating the copy keeps the loop valid when a handler calls Abonner, Desabonner or Vider on
  // this list; a handler removed mid-round is still called in this round, and one added is not
  // called until the next round.
  for (const TEntree& entree : entrees) {
    try {
      // An entry with an empty function object is skipped rather than raising
      // std::bad_function_call.
      if (entree.Gestionnaire) entree.Gestionnaire(AGenre, AIdent, ATable);
    } catch (const Exception& e) {
      // Each catch only journals, so one failing handler never stops the later ones nor reaches
      // the caller of Appeler; an exception of no known type is journalled as "?".
      JournaliserEchecAbonne(e.Message());
    } catch (const std::exception& e) {
      JournaliserEchecAbonne(QString::fromUtf8(e.what()));
    } catch (...) {
      JournaliserEchecAbonne(QStringLiteral("?"));
    }
  }
}

// Needed because Appeler's body lives in this file; without these, users of the lists in other
// units would fail to link.
template class TListeNotificateursChangement<TXiUtilisateur>;
template class TListeNotificateursChangement<TXiGroupeUtilisateurs>;
template class TListeNotificateursChangement<TXiProfilServeur>;
template class TListeNotificateursChangement<TXiAffectationUtilisateur>;

// A function-local static is built on first use, so a subscription made during another module's
// start-up still finds the list constructed.
TListeNotificateursChangement<TXiUtilisateur>& ListeChangementUtilisateurs() {
  static TListeNotificateursChangement<TXiUtilisateur> liste;
  return liste;
}

TListeNotificateursChangement<TXiGroupeUtilisateurs>& ListeChangementGroupesUtilisateurs() {
  static TListeNotificateursChangement<TXiGroupeUtilisateurs> liste;
  return liste;
}

TListeNotificateursChangement<TXiProfilServeur>& ListeChangementProfilsServeurs() {
  static TListeNotificateursChangement<TXiProfilServeur> liste;
  return liste;
}

TListeNotificateursChangement<TXiAffectationUtilisateur>& ListeChangementAffectationsUtilisateurs() {
  static TListeNotificateursChangement<TXiAffectationUtilisateur> liste;
  return liste;
}

// Called by the module finaliser at shut-down; subscriptions still alive afterwards find no entry,
// so their Desabonner calls just answer false.
void ViderNotificateursUtilisateurs() {
  ListeChangementUtilisateurs().Vider();
  ListeChangementGroupesUtilisateurs().Vider();
  ListeChangementProfilsServeurs().Vider();
  ListeChangementAffectationsUtilisateurs().Vider();
}

namespace {
// The base of the registered manager when it holds ATable.
TBaseXiUtilisateurs* BaseGestionnaire(const void* ATable) {
  // Null when no manager is registered or it has no base; either way the caller falls back to
  // calling the handlers at once.
  TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  if (!base) return nullptr;
  // Pointers are compared untyped because the four tables have different types; a null table slot
  // is skipped, so a null ATable never matches.
  const void* tables[] = {base->GetTableUtilisateur(), base->GetTableGroupeUtilisateurs(),
                          base->GetTableProfilServeur(), base->GetTableAffectationUtilisateur()};
  for (const void* table : tables)
    if (table && table == ATable) return base;
  return nullptr;
}

// The calls of one outermost transaction, as they run after its commit: the articles already
// announced by a creation or a modification in this round (and not deleted since), each by its list
// and its Ident.
struct TTourAnnonces {
  // Keyed by the list's address as well as the Ident, so the same Ident in two different lists,
  // for example user 7 and group 7, is tracked separately.
  std::set<std::pair<const void*, uint32_t>> Annoncees;
};

// The name under which the round is stored on the outermost transaction and later found again.
const QString NomInfosAnnonces = QStringLiteral("ANNONCESBASEUTILISATEURS");

// Kept by the outermost transaction while it is open: its round of calls.
class TInfosAnnonces : public TInfosTransactionNommee {
 public:
  // The round is shared, so queued effects keep it alive after the transaction releases this
  // object.
  TInfosAnnonces() : TInfosTransactionNommee(NomInfosAnnonces), Tour(std::make_shared<TTourAnnonces>()) {}
  // Nothing to undo: effects dropped by a rollback never run, so they never touch the round's set.
  void Rollback() override {}
  std::shared_ptr<TTourAnnonces> Tour;
};

// The round of the outermost transaction that holds the current one (nil without transaction).
std::shared_ptr<TTourAnnonces> TourAnnonces(INetBaseTrans* AFournisseur) {
  // A provider without transaction support gets no round, and its queued effects then run without
  // the one-announcement rule.
  auto* transactions = dynamic_cast<IBaseTrans*>(AFournisseur);
  if (!transactions) return nullptr;
  TRef<ITransactionBase> courante;
  transactions->GetTransactionCourante(courante);
  if (!courante) return nullptr;
  // Walking up to the outermost transaction lets nested transactions share one round, so a
  // creation in an inner transaction and a later modification in the outer one still count as one
  // announcement.
  ITransactionBase* exterieure = courante.get();
  while (ITransactionBase* englobante = exterieure->GetTransactionEnglobante()) exterieure = englobante;
  // Found on any call after the first in this transaction; only the first call attaches a new
  // round.
  if (auto* infos = dynamic_cast<TInfosAnnonces*>(exterieure->GetInfosSupplementaires(NomInfosAnnonces)))
    return infos->Tour;
  auto infos = std::make_unique<TInfosAnnonces>();
  std::shared_ptr<TTourAnnonces> tour = infos->Tour;
  TListeInfosTransaction liste;
  liste.push_back(std::move(infos));
  exterieure->AjouterInfosSupplementaires(std::move(liste));
  return tour;
}

// Queues the call of the list on the transaction of the base that holds the table; at once without.
// The handlers read the article when they run, after the outermost commit: an article modified
// after its creation or an earlier modification in the same transaction is announced once, by the
// first of these calls (an import changes each user it creates three times; a peer would be sent
// the same record three times). Calls a rollback dropped never ran, and never count.
template <class TTable>
void Notifier(TListeNotificateursChangement<TTable>& AListe, TTable* ATable, TypeGenreModif AGenre, uint32_t AIdent,
              TBaseXi* ABase) {
  // An explicit base takes precedence; without one, only a table of the registered user base is
  // recognised.
  TBaseXi* base = ABase ? ABase : BaseGestionnaire(ATable);
  // A base whose transaction object is not an INetBaseTrans is treated like no base: the handlers
  // run synchronously.
  auto* fournisseur = base ? dynamic_cast<INetBaseTrans*>(base->BaseTrans()) : nullptr;
  if (!fournisseur) {
    AListe.Appeler(ATable, AGenre, AIdent);
    return;
  }
  // Taken now, while the transaction is open; the lambda below consults it only when the effect
  // actually runs after the commit.
  std::shared_ptr<TTourAnnonces> tour = TourAnnonces(fournisseur);
  // Captures the list by reference, which holds because each list is a function-local static; the
  // kind and Ident are captured by value, while the article itself is read by the handlers later.
  fournisseur->AjouterEffetApresCommit([&AListe, ATable, AGenre, AIdent, tour]() {
    // Worked trace: an import creates user 42 and modifies it twice. The creation inserts (list,
    // 42) and runs, and each modification finds the key already present and returns. If a deletion
    // came between, the erase lets the next modification announce again. A second creation of an
    // announced key is still announced, because only modifications are skipped.
    if (tour) {
      const std::pair<const void*, uint32_t> cle(&AListe, AIdent);
      if (AGenre == GM_Suppression) tour->Annoncees.erase(cle);
      else if (!tour->Annoncees.insert(cle).second && AGenre == GM_Modification) return;
    }
    // Reached for every deletion, for every creation, and for the first modification of a key in
    // the round.
    AListe.Appeler(ATable, AGenre, AIdent);
  });
}

// Function-object subscriptions carry an empty identity, so they can be removed only through their
// token, which the returned subscription holds.
template <class TTable>
TAbonnementChangement AbonnerFonction(TListeNotificateursChangement<TTable>& AListe,
                                      typename TListeNotificateursChangement<TTable>::TypeGestionnaire AGestionnaire) {
  const uint64_t jeton = AListe.Abonner(TIdentiteAbonne{}, std::move(AGestionnaire));
  // The unsubscribe captures the token, so it removes exactly this entry even if the same function
  // was subscribed more than once.
  return TAbonnementChangement([&AListe, jeton]() { AListe.Desabonner(jeton); });
}
}  // namespace

// Expands, for one list, to the two non-template functions that the header's per-list macro
// declares; the member-method overloads are templates defined in the header.
#define ORB_DEFINIR_NOTIFICATEUR(X, TTable, Liste)                                                     \
  TAbonnementChangement AbonnerChangement##X(TypeNotifierChangement##X AGestionnaire) {               \
    return AbonnerFonction(Liste(), std::move(AGestionnaire));                                       \
  }                                                                                                  \
  void NotifierChangement##X(TTable* ATable, TypeGenreModif AGenre, uint32_t AIdent, TBaseXi* ABase) { \
    Notifier(Liste(), ATable, AGenre, AIdent, ABase);                                                \
  }

// One expansion per list gives AbonnerChangementX and NotifierChangementX for all four kinds of
// article.
ORB_DEFINIR_NOTIFICATEUR(Utilisateurs, TXiUtilisateur, ListeChangementUtilisateurs)
ORB_DEFINIR_NOTIFICATEUR(GroupesUtilisateurs, TXiGroupeUtilisateurs, ListeChangementGroupesUtilisateurs)
ORB_DEFINIR_NOTIFICATEUR(ProfilsServeurs, TXiProfilServeur, ListeChangementProfilsServeurs)
ORB_DEFINIR_NOTIFICATEUR(AffectationsUtilisateurs, TXiAffectationUtilisateur, ListeChangementAffectationsUtilisateurs)
#undef ORB_DEFINIR_NOTIFICATEUR

bool ConnexionChiffreeRequise(TOrdreReseau* AOrdre) {
  // A null order never requires encryption.
  if (!AOrdre) return false;
  void* marque = nullptr;
  // QueryInterface hands back a counted reference, which is released at once because only the
  // answer matters.
  if (AOrdre->QueryInterface(IOrdreConnexionChiffreeRequise::IID, &marque) == S_OK && marque) {
    static_cast<IInterface*>(marque)->_Release();
    return true;
  }
  // Second chance: an order may expose the marker through its transport interface instead of
  // answering it itself; the user order does both.
  TRef<IInterface> transport = AOrdre->GetInterfaceTransport();
  return transport && Supports<IOrdreConnexionChiffreeRequise>(transport.get());
}

// ---------------------------------------------------------------------------------------------
// Reading and writing helpers

namespace {
// Any negative status from the formatter means the stream ended or was malformed, and raises
// EReadError so the order is never applied half-read; zero and positive statuses are accepted.
void LuNotificateursUtilisateurs(int32_t AResultat) {
  if (AResultat < 0) throw EReadError(QStringLiteral("Ordre de modification de la base utilisateurs incomplet"));
}

// These four helpers wrap one formatter read each, so every field read below fails the same way.
QString LireTexte(IFormatter* AFormateur) {
  QString valeur;
  LuNotificateursUtilisateurs(AFormateur->ReadString(valeur));
  return valeur;
}
uint32_t LireCardinal(IFormatter* AFormateur) {
  uint32_t valeur = 0;
  LuNotificateursUtilisateurs(AFormateur->ReadCardinal(valeur));
  return valeur;
}
int32_t LireEntier(IFormatter* AFormateur) {
  int32_t valeur = 0;
  LuNotificateursUtilisateurs(AFormateur->ReadInteger(valeur));
  return valeur;
}
bool LireBooleen(IFormatter* AFormateur) {
  bool valeur = false;
  LuNotificateursUtilisateurs(AFormateur->ReadBoolean(valeur));
  return valeur;
}

// The local number of an Ident in ATable (0 for 0, for an unknown Ident and without table).
uint32_t NumeroLocal(TXiClientServeur_* ATable, uint32_t AIdent) {
  // Ident 0 and a missing table both map to 0 without a lookup, which is how an unset reference
  // stays unset across copies.
  return ATable && AIdent != 0 ? ATable->NumeroParIdent(AIdent) : 0;
}
uint32_t IdentLocal(TXiClientServeur_* ATable, uint32_t ANumero) {
  return ATable && ANumero != 0 ? ATable->IdentParNumero(ANumero) : 0;
}

// The application hook of the controller's base.
TypeApplicationOrdreModification& ApplicationOrdres() {
  // One hook for the whole process; installing replaces the previous one, and nullptr removes it.
  static TypeApplicationOrdreModification application;
  return application;
}

// Runs AFaire in one transaction of ABase: committed when it returns, rolled back when it raises.
template <class F>
void DansTransaction(TBaseXi* ABase, F AFaire) {
  TRef<ITransactionBase> transaction;
  // The transaction is opened before AFaire, so announcements queued inside it run only after the
  // Valider below.
  ABase->CreerTransaction(false, transaction);
  try {
    AFaire();
  } catch (...) {
    // A failing rollback is journalled (when it raises a std::exception) so that the exception
    // that caused it is the one rethrown.
    try {
      transaction->Annuler();
    } catch (const std::exception& e) {
      JournaliserAnomalieBase(QStringLiteral("Annulation d'un ordre de modification impossible"),
                              QString::fromUtf8(e.what()));
    }
    throw;
  }
  // Reached only when AFaire returned normally.
  transaction->Valider();
}

// The plain change of the follower copy: create keeping the Ident, modify or delete article ANumero.
template <class T>
bool ChangerCopie(TXiClientServeur_* ATable, TypeGenreModif AGenre, uint32_t ANumero, const T& ADonnees) {
  // A kind outside the three cases falls through to false, as a refused change.
  switch (AGenre) {
    case GM_Creation:
      // CreerArticle answers 0 for a refused creation.
      return ATable->CreerArticle(&ADonnees) != 0;
    case GM_Modification:
      // A local number of 0 means the Ident is unknown here, so the change is skipped and counted
      // as refused.
      return ANumero != 0 && ATable->ModifierArticle(ANumero, &ADonnees);
    case GM_Suppression:
      return ANumero != 0 && ATable->SupprimerArticle(ANumero);
  }
  return false;
}
}  // namespace

void DefinirApplicationOrdresModification(TypeApplicationOrdreModification AApplication) {
  // Moves the function in; passing nullptr empties it, which makes
  // ApplicationOrdresModificationDefinie answer false.
  ApplicationOrdres() = std::move(AApplication);
}

bool ApplicationOrdresModificationDefinie() { return static_cast<bool>(ApplicationOrdres()); }

// ---------------------------------------------------------------------------------------------
// TOrdreModificationBaseUtilisateurs

ORB_DEFINIR_SERIALIZABLE(TOrdreModificationBaseUtilisateurs, TCommandeReseau, nullptr)

TOrdreModificationBaseUtilisateurs::TOrdreModificationBaseUtilisateurs(IInterlocuteur* AInterlocuteur,
                                                                       TypeGenreModif AGenre, uint32_t AIdent)
    : TCommandeReseau(AInterlocuteur), FGenreModif(AGenre), FIdentArticle(AIdent) {}

// The write order here must match DeserialiserRequete exactly, field for field.
void TOrdreModificationBaseUtilisateurs::SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::SerialiserRequete(AFormateur, AFormat);
  // Sent as its ordinal, which is checked on reading.
  AFormateur->WriteInteger(int32_t(FGenreModif));
  AFormateur->WriteCardinal(FIdentArticle);
  // A deletion carries only the kind and the Ident; the peer needs no record to delete.
  if (FGenreModif != GM_Suppression) EcrireArticle(AFormateur);
}

void TOrdreModificationBaseUtilisateurs::DeserialiserRequete(IFormatter* AFormateur,
                                                             TypeClasseFormatSerialisation AFormat) {
  TCommandeReseau::DeserialiserRequete(AFormateur, AFormat);
  // For example, an ordinal outside the known kinds makes GenreModifDepuisOrdinal answer nothing,
  // and the read stops with that number in the message.
  const int32_t ordinal = LireEntier(AFormateur);
  const std::optional<TypeGenreModif> genre = GenreModifDepuisOrdinal(ordinal);
  if (!genre) throw EReadError(Format(LireChaine(OrdresModificationBaseUtilisateurs_RS_GenreInvalide_D), ordinal));
  FGenreModif = *genre;
  // Read only after the kind is validated, so a bad kind never leaves a partly filled order.
  FIdentArticle = LireCardinal(AFormateur);
  if (FGenreModif != GM_Suppression) LireArticle(AFormateur);
}

void TOrdreModificationBaseUtilisateurs::Traiter(TRef<IResultat>& AResultat) {
  // The result is always empty, on every path, including refusals and early returns.
  AResultat = nullptr;
  TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  TNetBaseUtilisateurs* netBase = gestion ? gestion->GetNetBase() : nullptr;
  TBaseXiUtilisateurs* base = gestion ? gestion->GetBaseXi() : nullptr;
  // Without a registered net base or base there is nothing to change, and the order is dropped
  // silently.
  if (!netBase || !base) return;
  TNetXiBaseUtilisateurs* netTable = nullptr;
  // Matched by the name the subclass returns; if several tables share the name, the last one wins.
  for (TNetXiBaseUtilisateurs* table : netBase->NetTablesUtilisateurs())
    if (table && table->GetNom() == NomNetTable()) netTable = table;
  if (!netTable) return;

  // Mode 1 marks the controller's own base, and the change then goes through the hook; any other
  // mode is a follower copy.
  if (base->Mode() == 1) {
    // The controller's own base changes only through its services.
    const TypeApplicationOrdreModification application = ApplicationOrdres();
    if (!application)
      throw EExceptionOrdreModificationRefuse(
          Format(LireChaine(OrdresModificationBaseUtilisateurs_RS_Refuse_S), ClassType()->NomClasse()));
    // A raise inside the hook rolls back everything the hook did and propagates to the caller of
    // Traiter.
    DansTransaction(base, [&]() { application(this); });
    return;
  }

  // A copy that follows the controller takes the change as it is.
  DansTransaction(base, [&]() {
    uint32_t numero = 0;
    // A creation has no local number yet; for the other kinds an unknown Ident gives 0, which
    // AppliquerCopie then refuses.
    if (FGenreModif != GM_Creation) numero = NumeroLocal(netTable->Table(), FIdentArticle);
    // The before-change hook sees the incoming record and the pre-change number.
    netTable->AvantChangementArticle(int32_t(FGenreModif), numero, Article());
    // Its answer is not checked here: the after-change hook runs whether or not the table accepted
    // the change.
    AppliquerCopie(FGenreModif, numero);
    netTable->ApresChangementArticle(int32_t(FGenreModif), numero);
  });
}

// ---------------------------------------------------------------------------------------------
// Users

ORB_DEFINIR_SERIALIZABLE(TOrdreModificationUtilisateur, TOrdreModificationBaseUtilisateurs,
                         &ConstruireObjet<TOrdreModificationUtilisateur>)

TOrdreModificationUtilisateur::TOrdreModificationUtilisateur(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre,
                                                             uint32_t AIdent, const TypeUtilisateur& AUtilisateur)
    : TOrdreModificationBaseUtilisateurs(AInterlocuteur, AGenre, AIdent), FUtilisateur(AUtilisateur) {
  // The account reference travels as an Ident because local numbers differ between copies; no
  // account table or number 0 gives 0.
  FIdentTessaly = IdentLocal(GetTableTessaly(), AUtilisateur.NumeroTessaly);
}

TRef<IInterface> TOrdreModificationUtilisateur::GetInterfaceTransport() {
  // Makes ConnexionChiffreeRequise answer true through the transport path as well.
  return TRef<IInterface>(static_cast<IOrdreConnexionChiffreeRequise*>(this));
}

QString TOrdreModificationUtilisateur::NomNetTable() const { return NomNetTableUtilisateur; }

void TOrdreModificationUtilisateur::EcrireArticle(IFormatter* AFormateur) {
  const TypeUtilisateur& u = FUtilisateur;
  AFormateur->WriteCardinal(u.Ident);
  AFormateur->WriteString(u.Civilite);
  AFormateur->WriteString(u.Nom);
  AFormateur->WriteString(u.Prenom);
  // The login and password carriers travel as their hexadecimal text, and LireArticle restores
  // them with SetValeurHexa.
  AFormateur->WriteString(u.LoginUtilisateur.GetValeurHexa());
  AFormateur->WriteString(u.MotDePasse.GetValeurHexa());
  AFormateur->WriteBoolean(u.MDPModifiable);
  AFormateur->WriteBoolean(u.AdminPotentiel);
  AFormateur->WriteInteger(int32_t(u.GenreUtilisateur));
  AFormateur->WriteString(u.Email);
  AFormateur->WriteString(u.NumTelephoneFixe);
  AFormateur->WriteString(u.NumTelephonePortable);
  AFormateur->WriteString(u.IdentifiantLDAP);
  AFormateur->WriteString(u.IdentifiantCAS);
  // Written last, so LireArticle must read it last.
  AFormateur->WriteCardinal(FIdentTessaly);
}

void TOrdreModificationUtilisateur::LireArticle(IFormatter* AFormateur) {
  TypeUtilisateur u{};
  u.Ident = LireCardinal(AFormateur);
  u.Civilite = LireTexte(AFormateur);
  u.Nom = LireTexte(AFormateur);
  u.Prenom = LireTexte(AFormateur);
  // Read in the same order as EcrireArticle wrote: Ident, then the three names, then the login.
  u.LoginUtilisateur.SetValeurHexa(LireTexte(AFormateur));
  u.MotDePasse.SetValeurHexa(LireTexte(AFormateur));
  u.MDPModifiable = LireBooleen(AFormateur);
  u.AdminPotentiel = LireBooleen(AFormateur);
  // The kind arrives as a plain integer; it goes through GenreUtilisateurOuValeurSure together
  // with the class name instead of being cast.
  u.GenreUtilisateur = GenreUtilisateurOuValeurSure(LireEntier(AFormateur), ClassType()->NomClasse());
  u.Email = LireTexte(AFormateur);
  u.NumTelephoneFixe = LireTexte(AFormateur);
  u.NumTelephonePortable = LireTexte(AFormateur);
  u.IdentifiantLDAP = LireTexte(AFormateur);
  u.IdentifiantCAS = LireTexte(AFormateur);
  FIdentTessaly = LireCardinal(AFormateur);
  // Back to this copy's local number; an account unknown here gives 0.
  u.NumeroTessaly = NumeroLocal(GetTableTessaly(), FIdentTessaly);
  FUtilisateur = u;
}

bool TOrdreModificationUtilisateur::AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) {
  TXiUtilisateur* table = GetTableUtilisateur();
  // A refused change is not announced, and the same holds in every subclass.
  if (!table || !ChangerCopie(table, AGenre, ANumero, FUtilisateur)) return false;
  NotifierChangementUtilisateurs(table, AGenre, FIdentArticle);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Groups

ORB_DEFINIR_SERIALIZABLE(TOrdreModificationGroupeUtilisateurs, TOrdreModificationBaseUtilisateurs,
                         &ConstruireObjet<TOrdreModificationGroupeUtilisateurs>)

TOrdreModificationGroupeUtilisateurs::TOrdreModificationGroupeUtilisateurs(IInterlocuteur* AInterlocuteur,
                                                                           TypeGenreModif AGenre, uint32_t AIdent,
                                                                           const TypeGroupeUtilisateurs& AGroupe)
    : TOrdreModificationBaseUtilisateurs(AInterlocuteur, AGenre, AIdent), FGroupe(AGroupe) {}

QString TOrdreModificationGroupeUtilisateurs::NomNetTable() const { return NomNetTableGroupeUtilisateurs; }

void TOrdreModificationGroupeUtilisateurs::EcrireArticle(IFormatter* AFormateur) {
  AFormateur->WriteCardinal(FGroupe.Ident);
  AFormateur->WriteString(FGroupe.Nom);
  AFormateur->WriteInteger(int32_t(FGroupe.Autorisations));
  EcrireTableauOctets(AFormateur, FGroupe.Droits);
  EcrireTableauOctets(AFormateur, FGroupe.DroitsKRV);
  AFormateur->WriteBoolean(FGroupe.DeconnexionAuto);
  AFormateur->WriteCardinal(FGroupe.DelaiDeconnexion);
}

void TOrdreModificationGroupeUtilisateurs::LireArticle(IFormatter* AFormateur) {
  TypeGroupeUtilisateurs g{};
  g.Ident = LireCardinal(AFormateur);
  g.Nom = LireTexte(AFormateur);
  g.Autorisations = GenreAutorisationOuValeurSure(LireEntier(AFormateur), ClassType()->NomClasse());
  LireTableauOctets(AFormateur, g.Droits);
  LireTableauOctets(AFormateur, g.DroitsKRV);
  g.DeconnexionAuto = LireBooleen(AFormateur);
  g.DelaiDeconnexion = LireCardinal(AFormateur);
  FGroupe = g;
}

bool TOrdreModificationGroupeUtilisateurs::AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) {
  TXiGroupeUtilisateurs* table = GetTableGroupeUtilisateurs();
  if (!table || !ChangerCopie(table, AGenre, ANumero, FGroupe)) return false;
  // For a creation, this announces the Ident from the group record, not the order's IdentArticle;
  // the other kinds use IdentArticle.
  NotifierChangementGroupesUtilisateurs(table, AGenre, AGenre == GM_Creation ? FGroupe.Ident : FIdentArticle);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Assignments

ORB_DEFINIR_SERIALIZABLE(TOrdreModificationAffectationUtilisateur, TOrdreModificationBaseUtilisateurs,
                         &ConstruireObjet<TOrdreModificationAffectationUtilisateur>)

TOrdreModificationAffectationUtilisateur::TOrdreModificationAffectationUtilisateur(
    IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre, uint32_t AIdent, const TypeAffectationUtilisateur& AAffectation)
    : TOrdreModificationBaseUtilisateurs(AInterlocuteur, AGenre, AIdent), FAffectation(AAffectation) {
  // Each reference is turned into an Ident through its own table; a missing table or number 0
  // gives 0.
  FIdentProfil = IdentLocal(GetTableProfilServeur(), AAffectation.NumeroProfilServeur);
  FIdentGroupe = IdentLocal(GetTableGroupeUtilisateurs(), AAffectation.NumeroGroupeUtilisateurs);
  FIdentUtilisateur = IdentLocal(GetTableUtilisateur(), AAffectation.NumeroUtilisateur);
}

QString TOrdreModificationAffectationUtilisateur::NomNetTable() const { return NomNetTableAffectationUtilisateur; }

void TOrdreModificationAffectationUtilisateur::EcrireArticle(IFormatter* AFormateur) {
  AFormateur->WriteCardinal(FAffectation.Ident);
  // Only the Idents travel, never the record's local numbers.
  AFormateur->WriteCardinal(FIdentProfil);
  AFormateur->WriteCardinal(FIdentGroupe);
  AFormateur->WriteCardinal(FIdentUtilisateur);
}

void TOrdreModificationAffectationUtilisateur::LireArticle(IFormatter* AFormateur) {
  TypeAffectationUtilisateur a{};
  a.Ident = LireCardinal(AFormateur);
  FIdentProfil = LireCardinal(AFormateur);
  FIdentGroupe = LireCardinal(AFormateur);
  FIdentUtilisateur = LireCardinal(AFormateur);
  // Each Ident maps back to a local number, and 0 for a reference unknown on this copy.
  a.NumeroProfilServeur = NumeroLocal(GetTableProfilServeur(), FIdentProfil);
  a.NumeroGroupeUtilisateurs = NumeroLocal(GetTableGroupeUtilisateurs(), FIdentGroupe);
  a.NumeroUtilisateur = NumeroLocal(GetTableUtilisateur(), FIdentUtilisateur);
  FAffectation = a;
}

bool TOrdreModificationAffectationUtilisateur::AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) {
  TXiAffectationUtilisateur* table = GetTableAffectationUtilisateur();
  if (!table) return false;
  // A modification is attempted with the number as it is: for an assignment unknown here (0) the
  // table refuses it.
  const bool change = AGenre == GM_Modification ? table->ModifierArticle(ANumero, &FAffectation)
                                                : ChangerCopie(table, AGenre, ANumero, FAffectation);
  // A refusal from either path stops here without announcing.
  if (!change) return false;
  // Announced with the order's IdentArticle for every kind.
  NotifierChangementAffectationsUtilisateurs(table, AGenre, FIdentArticle);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Server profiles

ORB_DEFINIR_SERIALIZABLE(TOrdreModificationProfilServeur, TOrdreModificationBaseUtilisateurs,
                         &ConstruireObjet<TOrdreModificationProfilServeur>)

TOrdreModificationProfilServeur::TOrdreModificationProfilServeur(IInterlocuteur* AInterlocuteur, TypeGenreModif AGenre,
                                                                 uint32_t AIdent, const TypeProfilServeur& AProfil)
    : TOrdreModificationBaseUtilisateurs(AInterlocuteur, AGenre, AIdent), FProfil(AProfil) {}

QString TOrdreModificationProfilServeur::NomNetTable() const { return NomNetTableProfilServeur; }

void TOrdreModificationProfilServeur::EcrireArticle(IFormatter* AFormateur) {
  const TypeProfilServeur& p = FProfil;
  AFormateur->WriteCardinal(p.Ident);
  AFormateur->WriteString(p.Nom);
  AFormateur->WriteString(p.PortTcpEcoute);
  AFormateur->WriteString(p.BaseAssociee);
  AFormateur->WriteString(p.PosteHote);
  // The host address is sent as a cardinal and its port as a word.
  AFormateur->WriteCardinal(p.AdresseHote.Adresse);
  AFormateur->WriteWord(p.AdresseHote.Port);
  AFormateur->WriteBoolean(p.Charge);
  AFormateur->WriteBoolean(p.EnService);
  AFormateur->WriteBoolean(p.Iconifier);
  AFormateur->WriteBoolean(p.DemarrerEnService);
  AFormateur->WriteDateTime(p.HeureActivation);
}

void TOrdreModificationProfilServeur::LireArticle(IFormatter* AFormateur) {
  TypeProfilServeur p{};
  p.Ident = LireCardinal(AFormateur);
  p.Nom = LireTexte(AFormateur);
  p.PortTcpEcoute = LireTexte(AFormateur);
  p.BaseAssociee = LireTexte(AFormateur);
  p.PosteHote = LireTexte(AFormateur);
  p.AdresseHote.Adresse = LireCardinal(AFormateur);
  // ReadWord and ReadDateTime have no helper, so their status goes through
  // LuNotificateursUtilisateurs directly.
  uint16_t port = 0;
  LuNotificateursUtilisateurs(AFormateur->ReadWord(port));
  p.AdresseHote.Port = port;
  p.Charge = LireBooleen(AFormateur);
  p.EnService = LireBooleen(AFormateur);
  p.Iconifier = LireBooleen(AFormateur);
  p.DemarrerEnService = LireBooleen(AFormateur);
  double heure = 0.0;
  // The activation time travels as the formatter's date-time double.
  LuNotificateursUtilisateurs(AFormateur->ReadDateTime(heure));
  p.HeureActivation = heure;
  FProfil = p;
}

bool TOrdreModificationProfilServeur::AppliquerCopie(TypeGenreModif AGenre, uint32_t ANumero) {
  TXiProfilServeur* table = GetTableProfilServeur();
  if (!table || !ChangerCopie(table, AGenre, ANumero, FProfil)) return false;
  // Announced only after the table accepted the change, with the order's IdentArticle.
  NotifierChangementProfilsServeurs(table, AGenre, FIdentArticle);
  return true;
}
