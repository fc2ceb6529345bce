#pragma once
// The base of tables: a set of client/server tables that belong together (the user base is one).
// TBaseXi creates its tables, lets them declare their references to each other, finds them by class
// or by rank, creates their initial articles through the managers declared per table class, opens,
// commits and rolls back a level on every table at once (TypeTransactionBaseXi), and publishes their
// changes on its publisher (publisher_base.h).
//
// A base is built in two steps: the constructor creates its collections, then Construire runs the
// construction hooks in order (AvantCreationTables, CreerTables, ApresCreationTables, the
// association handed to every table, each table's DeclarerReferences, ApresDeclarationReferences,
// FinConstruction). CreerBaseXi<T>(...) does both; a C++ constructor cannot call the subclass's
// hooks itself.
//
// Transactions are not made by the base: a provider (IBaseTrans, the network base) is installed with
// SetBaseTrans and makes them. Tables and dictionaries by class are keyed by the C++ class of the
// table (std::type_index of the object's dynamic type).
//
// Failures that the base keeps from its caller (an initial-article manager that raises, a deletion
// refused during a purge) are written to the event journal under the category "Base" as anomalies.

#include "chaines_ressources.h"
#include "evenements_multicast.h"
#include "interface.h"
#include "objet.h"
#include "objet_interfacable.h"
#include "objet_transactionnel.h"
#include "parametres_base.h"
#include "table_client_serveur.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

ORB_CHAINE_RESSOURCE(RS_BaseSansFournisseurTransactions, "BaseXi", "RS_BaseSansFournisseurTransactions",
                     "Transaction demandée sur une base sans fournisseur de transactions");
ORB_CHAINE_RESSOURCE(RS_EchecArticlesInitiaux_S, "BaseXi", "RS_EchecArticlesInitiaux_S",
                     "Échec de la création des articles initiaux de la table %s");
ORB_CHAINE_RESSOURCE(RS_EchecPurge_DS, "BaseXi", "RS_EchecPurge_DS",
                     "Échec de la suppression de l'article %d de la table %s lors de la purge");

class ITransactionBase;                // a base transaction, made by the provider
class TListeProxiesServicesInvocables;  // the service proxies of the base
class TPublisherBaseXi;

// The transaction provider of a base.
class IBaseTrans : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{12C7EE41-6AF1-4B83-9EF8-69E560D0F7FF}");
  // A new transaction, a simulation when asked; it becomes the current one.
  virtual void CreerTransaction(bool ASimulation, TRef<ITransactionBase>& ATransaction) = 0;
  virtual void GetTransactionCourante(TRef<ITransactionBase>& ATransaction) = 0;
  // Nil allowed.
  virtual void SetTransactionCourante(ITransactionBase* ATransaction) = 0;
  virtual bool EstEnTransaction() = 0;
  // The events manager of the provider's base (the transaction event).
  virtual TMulticastEventsManager* GetGestionnaireEvenements() = 0;

 protected:
  ~IBaseTrans() = default;
};

// Extra rollback information attached to a base transaction.
class TInfosTransactionSupplementaire : public TObject {
 public:
  virtual void Rollback() = 0;
  virtual void Commit() {}
};

// The initial articles of one table (the super user, the guest, the administration group ...).
class IGestionnaireArticlesInitiaux : public IInterface {
 public:
  virtual void PreparerArticlesInitiaux(bool ASansArticlesParDefaut) = 0;
  virtual void AssurerArticlesInitiaux(bool ASansArticlesParDefaut) = 0;
  // ANombreArticlesAvant: the table's live count before the two steps above.
  virtual void CreerArticlesParDefaut(int32_t ANombreArticlesAvant) = 0;

 protected:
  ~IGestionnaireArticlesInitiaux() = default;
};

// A manager that does nothing; the bases' own managers derive from it. Created free at zero.
class TGestionnaireArticlesInitiaux : public TObjetInterfacable, public IGestionnaireArticlesInitiaux {
 public:
  TGestionnaireArticlesInitiaux() : TObjetInterfacable(true) {}
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override {
    return TObjetInterfacable::QueryInterface(AIID, AObjet);
  }
  int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
  int32_t _Release() override { return TObjetInterfacable::_Release(); }

  void PreparerArticlesInitiaux(bool /*ASansArticlesParDefaut*/) override {}
  void AssurerArticlesInitiaux(bool /*ASansArticlesParDefaut*/) override {}
  void CreerArticlesParDefaut(int32_t /*ANombreArticlesAvant*/) override {}

 protected:
  ~TGestionnaireArticlesInitiaux() override = default;
};

// The level opened on one table: the table itself.
using TypeTransactionXi = TXi*;

// One level of a base transaction: the singletons and, per table in registration order, the table
// whose level was opened.
struct TypeTransactionBaseXi {
  TCollectionSingletonsTransactionnels* FSingletons = nullptr;
  std::vector<TypeTransactionXi> FTables;

  // Every table's Commit (or Rollback) in order, then the singletons'; the record is then empty.
  void Commit();
  void Rollback();
  // Forgets the level without closing it.
  void Oublier();
  bool EstVide() const { return !FSingletons && FTables.empty(); }
};

class TBaseXi : public TObject {
 public:
  // AValeur is kept for the subclasses.
  explicit TBaseXi(int32_t AValeur = 0);
  ~TBaseXi() override;
  TBaseXi(const TBaseXi&) = delete;
  TBaseXi& operator=(const TBaseXi&) = delete;

  // Runs the construction hooks (see the top of this file); a second call raises EInvalidOperation.
  void Construire();

  // ---- tables
  int32_t NombreTables() const { return int32_t(FTables.size()); }
  // Rank from 0; outside the range EListError.
  TXiClientServeur_* GetTableFromIndex(int32_t ARang) const;
  // The table registered for the class, nil when none.
  TXiClientServeur_* GetTableFromType(std::type_index AClasse) const;
  template <class T>
  T* GetTableFromType() const {
    return static_cast<T*>(GetTableFromType(std::type_index(typeid(T))));
  }
  // Rank from 0; outside the range EListError.
  TParametresBase* GetParametresBaseFromIndex(int32_t ARang) const;
  int32_t NombreParametresBase() const { return int32_t(FParametresBase.size()); }

  // ---- initial articles
  // Adds or replaces the manager of a table class.
  void DeclarerGestionnaireArticlesInitiaux(std::type_index AClasseTable, const TRef<IGestionnaireArticlesInitiaux>& AGestionnaire);
  // For one table class, or for every table in registration order when none is given. Exceptions
  // of the managers do not reach the caller (they are journalled), except a lack of memory and a
  // programming error (std::logic_error), which do. Answers whether every manager ran to the end.
  bool CreerArticlesInitiaux(std::optional<std::type_index> AClasseTable, bool ASansArticlesParDefaut);

  // ---- hooks
  virtual void AvantCreationTables() {}
  virtual void CreerTables() = 0;
  virtual void ApresCreationTables() {}
  // Every table's ApresDeclarationReferences, in order.
  virtual void ApresDeclarationReferences();
  virtual void FinConstruction() {}
  // Keeps the base's service proxies (not owned); the network base calls it when they change.
  virtual void SetListeProxies(TListeProxiesServicesInvocables* AProxies) { FListeProxies = AProxies; }
  // The table classes to purge, in purge order: none here.
  virtual std::vector<std::type_index> ClassesAPurger() const { return {}; }
  virtual void ApresVidage() {}
  // Deletes, for each class of ClassesAPurger, the live articles that no incoming reference uses.
  // A refused or failed deletion is journalled and the purge goes on; only a lack of memory or a
  // programming error (std::bad_alloc, std::logic_error) ends it. Answers the number of deletions.
  virtual int32_t Purger();

  // Every table's Vider, in order, then the singletons' Initialiser.
  void Vider();

  // ---- transactions
  // Through the provider; without one, EInvalidOperation.
  void CreerTransaction(bool ASimulation, TRef<ITransactionBase>& ATransaction);
  // The provider's answer; false without provider.
  bool EstEnTransaction() const;
  // Installs the provider, or removes it with nil.
  void SetBaseTrans(IBaseTrans* AProvider) { FBaseTrans = AProvider; }
  IBaseTrans* BaseTrans() const { return FBaseTrans.get(); }
  // Opens a level on every table in registration order and on the singletons.
  void DebuterTransaction(TypeTransactionBaseXi& ATransaction);

  // ---- the rest
  TListeProxiesServicesInvocables* ListeProxies() const { return FListeProxies; }
  TCollectionSingletonsTransactionnels& Singletons() { return *FSingletons; }
  TPublisherBaseXi& Publisher() const { return *FPublisher; }
  TMulticastEventsManager& GestionnaireEvenements() const { return *FGestionnaireEvenements; }
  TAssocParGenreValeurEtTable& Association() const { return *FAssociation; }
  int32_t Valeur() const { return FValeur; }

 protected:
  // Appends the table and keys it by its class (a second table of the same class replaces the
  // first in the dictionary); answers it.
  TXiClientServeur_* AjouterTable(std::unique_ptr<TXiClientServeur_> ATable);
  template <class T>
  T* AjouterTable(std::unique_ptr<T> ATable) {
    return static_cast<T*>(AjouterTable(std::unique_ptr<TXiClientServeur_>(std::move(ATable))));
  }

  TListeProxiesServicesInvocables* FListeProxies = nullptr;
  std::unique_ptr<TCollectionSingletonsTransactionnels> FSingletons;
  // Objects by class, and an owned list of objects, for the subclasses.
  std::unordered_map<std::type_index, TObject*> FDictObjets;
  std::vector<std::unique_ptr<TObject>> FObjets;
  std::unordered_map<std::type_index, TRef<IGestionnaireArticlesInitiaux>> FGestionnairesArticlesInitiaux;
  std::unordered_map<std::type_index, TXiClientServeur_*> FTablesParClasse;
  // A second dictionary by table class, for the subclasses.
  std::unordered_map<std::type_index, TObject*> FDictParClasseTable;
  int32_t FValeur;
  TRef<IBaseTrans> FBaseTrans;
  std::vector<TRef<TParametresBase>> FParametresBase;
  std::vector<std::unique_ptr<TXiClientServeur_>> FTables;
  // The request objects.
  std::vector<std::unique_ptr<TObject>> FRequetesXi;
  std::unique_ptr<TAssocParGenreValeurEtTable> FAssociation;
  std::unique_ptr<TPublisherBaseXi> FPublisher;
  std::unique_ptr<TMulticastEventsManager> FGestionnaireEvenements;

 private:
  // One table class: answers false when its manager raised.
  bool CreerArticlesInitiauxTable(std::type_index AClasseTable, bool ASansArticlesParDefaut);

  bool FConstruite = false;
};

// Creates a base and runs its construction hooks.
template <class T, class... A>
std::unique_ptr<T> CreerBaseXi(A&&... AArguments) {
  auto base = std::make_unique<T>(std::forward<A>(AArguments)...);
  base->Construire();
  return base;
}

// Writes an anomaly of the category "Base" to the event journal (to the process's warnings when no
// journal is registered).
void JournaliserAnomalieBase(const QString& AInfos, const QString& ADetail);
