#pragma once
// Base transactions and the commit of the modification commands of a network base.
//
// A transaction (TTransactionBaseMemoire, TNetTransaction for a network base) opens one level on
// every table and singleton of the base of tables, keeps supplementary rollback information (the
// base parameters), raises the transaction event at its start (0), commit (1) and rollback (2), and
// collects the modification commands that the changes produce. Transactions nest: the innermost
// open one is the base's current transaction; committing a nested one hands its commands to the
// enclosing one, and only the outermost commit sends them to the command journal.
//
// The outermost commit keeps the disk ahead of memory: the commands are encoded and appended as
// command sections at the end of the base file, and synced, before the tables commit. When the
// append fails (after one reconnection of the file) the file object has cut the file back to its
// former end, the tables roll back and the caller gets the failure; only a file that cannot be cut
// back stops the server (EExceptionArretServeurNecessaire): the base then refuses every later
// commit, and the program's stop is asked (DemanderArretStockage). Side effects that peers or subscribers
// see (the notification batches, the effects queued with AjouterEffetApresCommit) run after the
// outermost commit, in order, and are dropped on rollback; a simulation writes nothing and
// notifies nothing.
//
// A long operation groups its changes in batches (TLotTransactions, below): one commit of the
// journal for many items, and never another caller's change inside a batch.
//
// TTransactionsNetBase carries the provider role of a network base (IBaseTrans, INetBaseTrans,
// IGestionNetModifParametreBase): it is a mix-in that the network base derives from and that asks
// the base, through a few hooks, for its tables, its file, its switches and its notifier.
// Transactions and the current-transaction slot are used from the main thread only.

#include "base_xi.h"
#include "chaines_ressources.h"
#include "commandes.h"
#include "evenements_multicast.h"
#include "interface.h"
#include "net_xi.h"
#include "objet_interfacable.h"
#include "parametres.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <memory>
#include <vector>

class IFichierNetBase;
class TLotTransactions;
class TNetDonneeParametresBase;

ORB_CHAINE_RESSOURCE(STransactionGestionOubliFin, "Transactions", "SGestionOubliFinTransaction",
                     "GestionOubliFinTransaction");
ORB_CHAINE_RESSOURCE(STransactionTerminee, "Transactions", "STransactionTerminee",
                     "Transaction déjà terminée");
ORB_CHAINE_RESSOURCE(SCommitEcritureCommande, "Transactions", "SEcritureCommande", "EExceptionEcritureCommande");
ORB_CHAINE_RESSOURCE(SCommitReconnexionEchec, "Transactions", "SReconnexionEchec", "TentativeReconnexion en échec");
ORB_CHAINE_RESSOURCE(SCommitExceptionInattendue, "Transactions", "SExceptionInattendue",
                     "Exception inattendue sur CommitCommandes");
ORB_CHAINE_RESSOURCE(SExceptionApresValidation, "Transactions", "SExceptionApresValidation",
                     "Exception après la validation d'une transaction");
ORB_CHAINE_RESSOURCE(SCommitErreurEcritureArticle, "Transactions", "SErreurEcritureArticle",
                     "Erreur écriture article mode client/serveur");
// A commit asked of a base whose file could not be written durably (the server is stopping).
ORB_CHAINE_RESSOURCE(SCommitBaseArretee, "Transactions", "SBaseArretee",
                     "Modification refusée : le serveur s'arrête, la base n'a pas pu être écrite sur le disque (%s)");

// Base option bit 1: no commands are produced while it is set (as while a read is in progress,
// bit 0, donnee_reseau.h).
inline constexpr uint32_t OptionNetBaseSansCommandes = 0x2;

// The name of the supplementary information of the base parameters, and of the data object that
// holds them.
inline const QString NomInfosTransParamBase = QStringLiteral("INFOSTRANSPARAMBASE");
inline const QString NomNetDonneeParamBase = QStringLiteral("PARAMBASE");

enum TypeEvenementTransaction : int32_t {
  evtDebutTransaction = 0,
  evtCommitTransaction = 1,
  evtRollbackTransaction = 2,
};

// The transaction event, kept by the base's events manager.
struct TEvenementTransaction {
  using Signature = void(ITransactionBase*, TypeEvenementTransaction);
};

// A modification command owned by whoever holds it.
using TCommandeModificationPossedee = std::unique_ptr<TCommandeModification, TLibererOrdre>;
using TListeCommandesModification = std::vector<TCommandeModificationPossedee>;

// Supplementary information found again by its name.
class TInfosTransactionNommee : public TInfosTransactionSupplementaire {
 public:
  explicit TInfosTransactionNommee(const QString& ANom) : FNom(ANom) {}
  const QString& Nom() const { return FNom; }

 protected:
  QString FNom;
};
using TListeInfosTransaction = std::vector<std::unique_ptr<TInfosTransactionSupplementaire>>;

class ITransactionBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{74971933-46B2-426F-8A67-2ADF27A9B759}");
  // 0 for the outermost transaction.
  virtual int32_t GetNiveau() = 0;
  // Rolls back (or commits) this transaction, which must be the innermost open one: otherwise every
  // transaction above it and itself roll back and "GestionOubliFinTransaction" is raised. A
  // transaction that is no longer open raises std::logic_error.
  virtual void Annuler() = 0;
  virtual void Valider() = 0;
  // A nested transaction (it becomes the current one).
  virtual void CreerTransactionImbriquee(bool ASimulation, TRef<ITransactionBase>& ATransaction) = 0;
  // Appended in order; the transaction owns them.
  virtual void AjouterInfosSupplementaires(TListeInfosTransaction AInfos) = 0;
  // The first named so, nil when none.
  virtual TInfosTransactionSupplementaire* GetInfosSupplementaires(const QString& ANom) = 0;
  virtual ITransactionBase* GetTransactionEnglobante() = 0;
  virtual bool EstSimulation() = 0;

 protected:
  ~ITransactionBase() = default;
};

// Runs AChangement in ATransaction and ends it: committed when AChangement returns; rolled back when
// it raises (a failure of the rollback itself left unsaid), and the exception raised again.
template <class F>
void ValiderOuAnnuler(ITransactionBase& ATransaction, F&& AChangement) {
  try {
    AChangement();
  } catch (...) {
    try {
      ATransaction.Annuler();
    } catch (...) {
    }
    throw;
  }
  ATransaction.Valider();
}

// What a network transaction adds (the object also answers ITransactionBase).
class ITransactionNetBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4EFC033F-B288-4A2A-9452-AB8150493605}");
  // Appended to the commands collected by the transaction, which owns them.
  virtual void AjouterCommandes(TListeCommandesModification ACommandes) = 0;
  // The commands collected so far (in order).
  virtual const TListeCommandesModification& Commandes() = 0;

 protected:
  ~ITransactionNetBase() = default;
};

// What a network transaction needs of its base.
class INetBaseTrans : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4BED4A90-2294-434F-B03A-3D1026A57E8B}");
  virtual void AjouterTransactionSimulation() = 0;
  // Never below 0.
  virtual void RetirerTransactionSimulation() = 0;
  // Writes the commands to the journal, then notifies or frees them (see TTransactionsNetBase); the
  // list is emptied when the commands were taken.
  virtual void CommitCommandes(TListeCommandesModification& ACommandes, bool AReessayer, int32_t AMode) = 0;

  // With a current transaction the command joins it; otherwise it is committed alone at once.
  virtual void AjouterCommande(TCommandeModificationPossedee ACommande, int32_t AMode) = 0;
  // Whether the changes must produce modification commands now.
  virtual bool CommandesRequises() = 0;
  // A side effect (a notification to subscribers or peers): with a current transaction it runs
  // after the outermost commit, in order, and is dropped on a rollback of any level that holds it
  // and in simulation; without transaction it runs at once.
  virtual void AjouterEffetApresCommit(std::function<void()> AEffet) = 0;
  // The base of tables whose levels the transactions open.
  virtual TBaseXi* GetBaseXiTransactions() = 0;

 protected:
  ~INetBaseTrans() = default;
};

// Told of each change of a base parameter object.
class IGestionNetModifParametreBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{F3CFB414-BA89-4C0E-84D2-4A1BF1FAA7A9}");
  virtual void ModificationParametreBase(const QString& ANom, int32_t AGenre, int32_t AMode,
                                         const std::vector<TRef<ICustomParametre>>& AParametres) = 0;

 protected:
  ~IGestionNetModifParametreBase() = default;
};

// ---------------------------------------------------------------------------------------------

class TTransactionBaseMemoire : public TObjetInterfacable, public ITransactionBase {
  ORB_INTERFACES(TObjetInterfacable, ITransactionBase)
 public:
  // Over the base (which must also answer IBaseTrans); Ouvrir opens it.
  TTransactionBaseMemoire(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi);
  // The transaction becomes the base's current one, a level opens on every table and the event 0
  // is raised. The caller holds a reference to the transaction.
  virtual void Ouvrir();

  int32_t GetNiveau() override { return FNiveau; }
  void Annuler() override;
  void Valider() override;
  void CreerTransactionImbriquee(bool ASimulation, TRef<ITransactionBase>& ATransaction) override;
  void AjouterInfosSupplementaires(TListeInfosTransaction AInfos) override;
  TInfosTransactionSupplementaire* GetInfosSupplementaires(const QString& ANom) override;
  ITransactionBase* GetTransactionEnglobante() override { return FTransactionEnglobante.get(); }
  bool EstSimulation() override { return FSimulation; }

  bool EstOuverte() const { return FOuverte; }
  // Queued on the outermost transaction (see INetBaseTrans::AjouterEffetApresCommit).
  void AjouterEffetApresCommit(std::function<void()> AEffet);

 protected:
  ~TTransactionBaseMemoire() override;

  // The rollback work and the commit work (GestionOubliFinTransaction has run).
  virtual void AnnulerTravail();
  virtual void ValiderTravail();
  // A simulation that no enclosing simulation covers: committing it keeps nothing.
  bool SimulationExterieure() const;
  // The enclosing transaction becomes the base's current one again.
  virtual void TerminerTransaction();
  // After a successful outermost commit, once the transaction has ended: the side effects.
  virtual void ApresTerminer();
  // Rolls back the tables, raises the event 2, rolls back the supplementary information and drops
  // the queued effects.
  void AnnulerNiveau();
  // Commits the tables, raises the event 1, commits the supplementary information; the queued
  // effects move to the enclosing transaction, or run when there is none. Once the tables have
  // committed (and the journal is written), the commit stands: an exception of an event handler, a
  // supplementary information or a side effect is written to the event journal and the others go
  // on.
  void ValiderNiveau();
  // When this transaction is not the innermost open one: rolls back every transaction above it and
  // itself, then raises "GestionOubliFinTransaction".
  void GestionOubliFinTransaction();
  void LeverEvenement(TypeEvenementTransaction AEvenement);
  IBaseTrans* BaseTrans() const;

  int32_t FNiveau = 0;
  INetBaseTrans* FBase;
  TRef<ITransactionBase> FTransactionEnglobante;
  TypeTransactionBaseXi FTransactionBaseXi;
  TBaseXi* FBaseXi;
  TListeInfosTransaction FInfos;
  bool FSimulation = false;
  bool FOuverte = true;
  std::vector<std::function<void()>> FEffets;
  std::vector<std::function<void()>> FEffetsAExecuter;
};

class TNetTransaction : public TTransactionBaseMemoire, public ITransactionNetBase {
  ORB_INTERFACES(TTransactionBaseMemoire, ITransactionNetBase)
 public:
  TNetTransaction(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi);

  void AjouterCommandes(TListeCommandesModification ACommandes) override;
  const TListeCommandesModification& Commandes() override { return FCommandes; }

 protected:
  ~TNetTransaction() override;
  void AnnulerTravail() override;
  void ValiderTravail() override;
  void TerminerTransaction() override;
  void ApresTerminer() override;

 public:
  void Ouvrir() override;

 private:
  TListeCommandesModification FCommandes;
  TListeCommandesModification FANotifier;
  bool FSimulationComptee = false;
};

// ---------------------------------------------------------------------------------------------

// The provider role of a network base. The base derives from it, lists IBaseTrans, INetBaseTrans
// and IGestionNetModifParametreBase among its interfaces and answers the hooks below.
// It also answers INetBaseCommandes, through which the network tables hand their commands.
class TTransactionsNetBase : public IBaseTrans,
                             public INetBaseTrans,
                             public IGestionNetModifParametreBase,
                             public INetBaseCommandes {
 public:
  // IBaseTrans. While a batch of a long operation (TLotTransactions) is open on the base between
  // two of its items, the batch is committed first: the new transaction is then an outermost one,
  // never part of the batch.
  void CreerTransaction(bool ASimulation, TRef<ITransactionBase>& ATransaction) override;
  void GetTransactionCourante(TRef<ITransactionBase>& ATransaction) override;
  void SetTransactionCourante(ITransactionBase* ATransaction) override;
  // The base's own answer, or else whether the current transaction is a simulation.
  bool EstEnTransaction() override;
  TMulticastEventsManager* GetGestionnaireEvenements() override;

  // INetBaseTrans
  void AjouterTransactionSimulation() override { ++FNombreTransactionsSimulation; }
  void RetirerTransactionSimulation() override {
    if (FNombreTransactionsSimulation > 0) --FNombreTransactionsSimulation;
  }
  void CommitCommandes(TListeCommandesModification& ACommandes, bool AReessayer, int32_t AMode) override;
  void AjouterCommande(TCommandeModificationPossedee ACommande, int32_t AMode) override;
  // INetBaseCommandes: takes the command.
  void AjouterCommande(TCommandeModification* ACommande, int32_t AMode) override {
    AjouterCommande(TCommandeModificationPossedee(ACommande), AMode);
  }
  bool CommandesRequises() override;
  void AjouterEffetApresCommit(std::function<void()> AEffet) override;
  TBaseXi* GetBaseXiTransactions() override { return BaseXiTransactions(); }

  // IGestionNetModifParametreBase
  void ModificationParametreBase(const QString& ANom, int32_t AGenre, int32_t AMode,
                                 const std::vector<TRef<ICustomParametre>>& AParametres) override;

  // The command-journal switch and the change-tracking switch of the base's control interface
  // (INetBaseCommandes).
  bool JournalCommandesActif() override = 0;
  bool SuiviModificationsActif() override { return JournalCommandesActif(); }

  bool TransactionEnCours() const { return FTransactionCourante.get() != nullptr; }
  int32_t NombreTransactionsSimulation() const { return FNombreTransactionsSimulation; }
  ITransactionBase* TransactionCourante() const { return FTransactionCourante.get(); }
  // Rolls back every open transaction, innermost first (the base is closing).
  void AnnulerTransactionsOuvertes();
  // The batch of a long operation open on the base (nil when none).
  TLotTransactions* LotOuvert() const { return FLotOuvert; }
  // Before what must see the base as committed and cannot wait (the whole base sent to a peer
  // while the window's import turns the event loop): a batch open between two of its items goes to
  // the disk first, as before another caller's transaction; its items are then committed, and
  // nothing else is. A failure of that commit rolls the batch back and raises (the owner learns it
  // at its next item). Nothing while no batch is open or while one of its items runs.
  void ValiderLotEntreElements();
  // Once a commit could not be made durable (EExceptionArretServeurNecessaire), why: every later
  // commit is refused with it. Empty while the base writes.
  const QString& RaisonArretStockage() const { return FRaisonArretStockage; }

  // The outermost commit of a transaction's commands (called by TNetTransaction): writes them to
  // the journal when they must be; raises without touching the journal when they cannot be
  // written, the caller then rolling back. Answers the commands to notify after the tables have
  // committed (empty when they are not to be notified).
  TListeCommandesModification EcrireCommandesTransaction(TListeCommandesModification ACommandes);
  // Hands committed commands to the notifier, or frees them when there is none.
  virtual void NotifierCommandes(TListeCommandesModification ACommandes);

  // What the base parameter objects ask of their base.
  QString NomBase() { return NomBaseTransactions(); }
  uint32_t OptionsBase() { return OptionsTransactions(); }
  bool JournalActif() { return JournalCommandesActif(); }
  void NotifierModificationBase() { NotifierModificationLocale(); }
  TObject* ObjetCreationBase() { return ObjetCreationTransactions(); }

  // The application's commit mode (IModeCommit): true when committed changes must produce no
  // commands. The application installs its answer; none: false.
  static void DefinirModeCommitSansCommandes(std::function<bool()> AModeCommit);

 protected:
  TTransactionsNetBase() = default;
  ~TTransactionsNetBase() = default;

  // ---- what the network base answers
  virtual TBaseXi* BaseXiTransactions() = 0;
  virtual IFichierNetBase* FichierTransactions() = 0;
  virtual TMulticastEventsManager* GestionnaireEvenementsTransactions() = 0;
  virtual uint32_t OptionsTransactions() = 0;
  // The base's own in-transaction answer (false when it has none).
  virtual bool EstEnTransactionPropre() { return false; }
  // The batch notifier; nil when the base has none (committed commands are then freed).
  virtual TEnvoyeurNotifications* NotificateurCommandes() { return nullptr; }
  // The "PARAMBASE" data object, nil when the base has none.
  virtual TNetDonneeParametresBase* DonneeParametresBase() { return nullptr; }
  virtual QString NomBaseTransactions() { return QString(); }
  // A change kept locally while the base is loaded (the base's modification notifier).
  virtual void NotifierModificationLocale() {}
  // The object the network base was given at its creation.
  virtual TObject* ObjetCreationTransactions() { return nullptr; }
  // An event of the event journal (category "Base", priority "Anomalie").
  virtual void JournaliserEchecEcriture(const QString& AInfos, const QString& ADetail);
  // Called before an outermost transaction opens, while the tables hold only committed changes:
  // the base may put its file right there (it must not raise). Nothing by default.
  virtual void AvantTransactionExterieure() {}

 private:
  friend class TNetTransaction;
  friend class TLotTransactions;
  // A transaction without the batch's rule (the batch's own and its items').
  void CreerTransactionInterne(bool ASimulation, TRef<ITransactionBase>& ATransaction);
  // A failure that leaves the file's state on the disk unknown: remembered (later commits are
  // refused) and the program's stop asked (DemanderArretStockage).
  void EntrerArretStockage(const std::exception& AException);
  // Refuses a commit once the base has stopped writing.
  void VerifierEcritureAutorisee();
  // Writes the commands, reconnecting the file and trying once more after a file error when
  // AReessayer. AArretSiEchec: a failure that leaves memory ahead of the journal stops the server.
  void EcrireJournal(const TListeCommandesModification& ACommandes, bool AReessayer, bool AArretSiEchec);
  // Whether committed commands are written (and then, ANotifier, notified) in that mode.
  bool DecisionCommit(int32_t AMode, bool& ANotifier);

  TRef<ITransactionBase> FTransactionCourante;
  int32_t FNombreTransactionsSimulation = 0;
  TLotTransactions* FLotOuvert = nullptr;
  QString FRaisonArretStockage;
};

// ---------------------------------------------------------------------------------------------

// The batch of changes of a long operation (an import, a multiple deletion): each of its items runs
// in a transaction of its own (Element), nested in the batch's transaction, and the items reach the
// journal together when the batch commits, in one write and one sync for up to MaxElements items.
//
// The batch commits when it holds MaxElements items or has been open DureeMax (checked before each
// item, and by ValiderSiEchu, which the owner calls between two items), and when the owner asks
// (Valider: at the end of the run, stopped or failed too, and before anything waits for a person).
// It also commits before any other caller opens a transaction on the base while the batch is open
// between two items (a peer's call, a screen, a timer, another batch, run by the event loop that a
// wait window turns): that caller never joins the batch, so its change is on the disk when it is
// answered, and a later rollback of the batch never takes it. When such a commit fails, the batch
// is rolled back; the caller that caused it gets the failure (its change is not made), and the
// owner gets it at its next Element, ValiderSiEchu or Valider.
//
// An item that raises rolls back alone (what the earlier items did stays in the batch) and the
// exception goes on to the owner. The owner lets the event loop run between items only, never
// inside one (a caller run inside an item would be nested in it).
//
// A base without the provider of network bases (an in-memory base of the tests) gets the batches
// without the rule for other callers. Main thread only.
class TLotTransactions {
 public:
  static constexpr int32_t MaxElementsParDefaut = 1000;
  static constexpr std::chrono::milliseconds DureeMaxParDefaut{200};

  explicit TLotTransactions(TBaseXi* ABaseXi, int32_t AMaxElements = MaxElementsParDefaut,
                            std::chrono::milliseconds ADureeMax = DureeMaxParDefaut);
  // A batch still open is rolled back (Valider keeps it).
  ~TLotTransactions();
  TLotTransactions(const TLotTransactions&) = delete;
  TLotTransactions& operator=(const TLotTransactions&) = delete;

  // Runs ATravail as one item; answers what it answers. An Element called inside an item is a
  // transaction nested in it (it neither counts nor commits anything).
  template <class F>
  auto Element(F&& ATravail) -> decltype(ATravail()) {
    TRef<ITransactionBase> element = DebuterElement();
    try {
      if constexpr (std::is_void_v<decltype(ATravail())>) {
        ATravail();
        TerminerElement(element);
      } else {
        auto resultat = ATravail();
        TerminerElement(element);
        return resultat;
      }
    } catch (...) {
      AnnulerElement(element);
      throw;
    }
  }
  // Between two items: commits the batch when it is full or old enough.
  void ValiderSiEchu();
  // Commits the open batch (nothing when none). A failure rolls it back and raises.
  void Valider();
  // Rolls the open batch back.
  void Annuler();

  bool Ouvert() const { return FTransaction.get() != nullptr; }
  // The items of the open batch, and those of the batches committed so far.
  int32_t ElementsEnAttente() const { return FElements; }
  int64_t ElementsValides() const { return FElementsValides; }
  void SetMaxElements(int32_t AValeur) { FMaxElements = AValeur; }
  void SetDureeMax(std::chrono::milliseconds AValeur) { FDureeMax = AValeur; }

  // Told right before each commit of the batch and right after it succeeded, whoever asked for it
  // (the owner, or another caller). They must not raise.
  std::function<void()> AvantValidation;
  std::function<void()> ApresValidation;

  // The batch's own transaction (nil between two batches).
  ITransactionBase* TransactionLot() const { return FTransaction.get(); }
  // Called by the base before another caller's transaction opens.
  void ValiderAvantAutreAppel();

 private:
  TRef<ITransactionBase> DebuterElement();
  void TerminerElement(TRef<ITransactionBase>& AElement);
  void AnnulerElement(TRef<ITransactionBase>& AElement) noexcept;
  void Ouvrir();
  void Desinscrire();
  bool Echu() const;
  // A failure of a commit another caller caused, not told yet to the owner: raised once.
  void RelancerEchec();
  // Committing or rolling back the batch from inside one of its items is a fault of the owner.
  void VerifierHorsElement() const;

  TBaseXi* FBaseXi;
  TRef<IBaseTrans> FFournisseur;
  TTransactionsNetBase* FBaseNet = nullptr;
  TRef<ITransactionBase> FTransaction;
  int32_t FElements = 0;
  int64_t FElementsValides = 0;
  int32_t FMaxElements;
  std::chrono::milliseconds FDureeMax;
  std::chrono::steady_clock::time_point FDebut;
  std::exception_ptr FEchec;
  // Items open (an item inside an item is a plain nested transaction).
  int32_t FProfondeur = 0;
};

// The stop that a change which can no longer be made durable asks for (an
// EExceptionArretServeurNecessaire of a commit: the state of the base file on the disk is unknown).
// The program installs what it does (its server stops, it ends with its storage status, saying
// why); nil removes it. The base that raised also refuses every later commit.
void DefinirArretStockage(std::function<void(const QString& ARaison)> AArret);
void DemanderArretStockage(const QString& ARaison);

void EnregistrerTransactionsBase();
