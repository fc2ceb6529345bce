#pragma once
// Transactional objects: a singleton of a base whose fields follow the base's transaction levels,
// as the tables' articles do. Levels are lazy: InitTransaction only counts a requested level; a
// subclass calls Materialiser before its first change under a level, which takes a copy of the
// object (CreerCopie, the subclass's own copy of its fields). The copy carries the requested levels
// that were still pending below the new one and the previous copy, so that the chain of copies and
// the pending counts together always describe every open level. Commit hands a level to the
// enclosing one; Rollback puts the fields back from the copy (RestaurerDepuis).
//
// A transactional object answers IInterface without reference counting: its owner frees it with
// Liberer, which first rolls back every open level, so that the subclass's fields are back at their
// committed values when it is destroyed.
//
// TCollectionSingletonsTransactionnels holds a base's transactional singletons, one per class, and
// applies the levels to all of them.

#include "table_xi.h"

#include <cstdint>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

class TObjetTransactionnel : public TObjIntf {
 public:
  TObjetTransactionnel() = default;
  TObjetTransactionnel(const TObjetTransactionnel&) = delete;
  TObjetTransactionnel& operator=(const TObjetTransactionnel&) = delete;
  // Frees the chain of copies without restoring anything: owners free through Liberer.
  ~TObjetTransactionnel() override;

  // Rolls back while a level is open, then destroys the object.
  void Liberer();

  virtual void Initialiser() {}
  // Counts a requested level.
  virtual void InitTransaction();
  virtual void Commit();
  virtual void Rollback();

  // A level requested or a copy held.
  bool EnTransaction() const { return FNbDemandesTransactions > 0 || FBackup != nullptr; }
  // The requested levels plus one per copy, over the whole chain.
  int32_t NiveauTransaction() const;
  int32_t NbDemandesTransactions() const { return FNbDemandesTransactions; }
  const TObjetTransactionnel* Backup() const { return FBackup.get(); }

 protected:
  // A rollback found no copy to restore from.
  virtual void ReinitialiserSansCopie() {}
  // A copy is about to be freed.
  virtual void FinaliserCopie(TObjetTransactionnel& /*ACopie*/) {}
  // Puts back the fields declared below TObjetTransactionnel from a copy made by CreerCopie.
  virtual void RestaurerDepuis(const TObjetTransactionnel& ACopie) = 0;
  // A new object of the same class holding a copy of those fields.
  virtual std::unique_ptr<TObjetTransactionnel> CreerCopie() const = 0;

  // Called by the subclass before a change: when a level is requested and not yet materialised,
  // takes the copy that a rollback of that level restores. Nothing outside any level, or when the
  // innermost level already holds its copy.
  void Materialiser();

 private:
  void LibererCopie(std::unique_ptr<TObjetTransactionnel> ACopie);

  int32_t FNbDemandesTransactions = 0;
  std::unique_ptr<TObjetTransactionnel> FBackup;
};

// Owners of transactional objects free them through Liberer.
struct TLibererObjetTransactionnel {
  void operator()(TObjetTransactionnel* AObjet) const {
    if (AObjet) AObjet->Liberer();
  }
};
using TObjetTransactionnelPossede = std::unique_ptr<TObjetTransactionnel, TLibererObjetTransactionnel>;

// The transactional singletons of a base, keyed by their class, owned; the levels are applied to
// every value in the order the classes were added.
class TCollectionSingletonsTransactionnels {
 public:
  TCollectionSingletonsTransactionnels() = default;
  TCollectionSingletonsTransactionnels(const TCollectionSingletonsTransactionnels&) = delete;
  TCollectionSingletonsTransactionnels& operator=(const TCollectionSingletonsTransactionnels&) = delete;

  // Keys the object by its class; an object of a class already held replaces it (the former one is
  // freed).
  void Ajouter(TObjetTransactionnelPossede AObjet);
  // The object of that class, nil when none.
  TObjetTransactionnel* Get(std::type_index AClasse) const;
  template <class T>
  T* Get() const {
    return static_cast<T*>(Get(std::type_index(typeid(T))));
  }
  int32_t Count() const { return int32_t(FObjets.size()); }

  void Initialiser();
  void InitTransaction();
  void Commit();
  void Rollback();

 private:
  std::vector<std::pair<std::type_index, TObjetTransactionnelPossede>> FObjets;
};
