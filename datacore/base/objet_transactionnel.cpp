/*
 * Keeps nested transaction levels lazily. InitTransaction only counts a request, and Materialiser
 * turns the innermost pending request into a copy made by CreerCopie. Commit and Rollback close
 * the innermost level, either by dropping a count or by discarding or restoring from that copy.
 * Saved copies form a chain through FBackup, each with its own pending count. The singletons
 * collection forwards each call to its objects in the order they were added.
 */
#include "objet_transactionnel.h"

TObjetTransactionnel::~TObjetTransactionnel() {
  // Copies hold copies in turn: free the chain iteratively, without finalising (the subclass part
  // of this object is already gone).
  std::unique_ptr<TObjetTransactionnel> copie = std::move(FBackup);
  while (copie) copie = std::move(copie->FBackup);
}

void TObjetTransactionnel::Liberer() {
  while (EnTransaction()) Rollback();
  // The object must have been allocated with new; every open level is rolled back before the
  // deletion.
  delete this;
}

int32_t TObjetTransactionnel::NiveauTransaction() const {
  int32_t niveau = FNbDemandesTransactions;
  // Two InitTransaction calls give 2; after Materialiser the object holds 0 and its copy 1, so 0 +
  // 1 + 1 is still 2.
  for (const TObjetTransactionnel* c = FBackup.get(); c; c = c->FBackup.get()) niveau += 1 + c->FNbDemandesTransactions;
  return niveau;
}

void TObjetTransactionnel::InitTransaction() { ++FNbDemandesTransactions; }

void TObjetTransactionnel::Materialiser() {
  if (FNbDemandesTransactions == 0) return;
  std::unique_ptr<TObjetTransactionnel> copie = CreerCopie();
  // The new level covers the innermost request; the others stay pending below it.
  copie->FNbDemandesTransactions = FNbDemandesTransactions - 1;
  copie->FBackup = std::move(FBackup);
  FBackup = std::move(copie);
  FNbDemandesTransactions = 0;
}

void TObjetTransactionnel::LibererCopie(std::unique_ptr<TObjetTransactionnel> ACopie) {
  FinaliserCopie(*ACopie);
  ACopie.reset();
}

void TObjetTransactionnel::Commit() {
  if (FNbDemandesTransactions > 0) {
    --FNbDemandesTransactions;
    return;
  }
  if (!FBackup) return;
  // After those two requests and Materialiser, Commit finds the copy at 1 and only lowers it to 0,
  // which leaves level 1.
  if (FBackup->FNbDemandesTransactions == 0) {
    // The enclosing level had its own copy: the changes now belong to it.
    std::unique_ptr<TObjetTransactionnel> copie = std::move(FBackup);
    FBackup = std::move(copie->FBackup);
    LibererCopie(std::move(copie));
  } else {
    // The enclosing level was pending: this copy becomes its copy.
    --FBackup->FNbDemandesTransactions;
  }
}

void TObjetTransactionnel::Rollback() {
  if (FNbDemandesTransactions > 0) {
    --FNbDemandesTransactions;
    return;
  }
  // With no copy there is no saved state, so the subclass resets the object on its own.
  if (!FBackup) {
    ReinitialiserSansCopie();
    return;
  }
  std::unique_ptr<TObjetTransactionnel> copie = std::move(FBackup);
  RestaurerDepuis(*copie);
  // The copy's pending requests become this object's again, so the enclosing levels are kept as
  // they were.
  FNbDemandesTransactions = copie->FNbDemandesTransactions;
  FBackup = std::move(copie->FBackup);
  LibererCopie(std::move(copie));
}

// ---------------------------------------------------------------------------------------------

void TCollectionSingletonsTransactionnels::Ajouter(TObjetTransactionnelPossede AObjet) {
  if (!AObjet) return;
  const TObjetTransactionnel& objet = *AObjet;
  const std::type_index classe(typeid(objet));
  // A second object of the same dynamic class replaces the first in its place; a null object is
  // ignored.
  for (auto& [c, o] : FObjets)
    if (c == classe) {
      o = std::move(AObjet);
      return;
    }
  FObjets.emplace_back(classe, std::move(AObjet));
}

TObjetTransactionnel* TCollectionSingletonsTransactionnels::Get(std::type_index AClasse) const {
  for (const auto& [c, o] : FObjets)
    if (c == AClasse) return o.get();
  return nullptr;
}

void TCollectionSingletonsTransactionnels::Initialiser() {
  for (auto& e : FObjets) e.second->Initialiser();
}

void TCollectionSingletonsTransactionnels::InitTransaction() {
  for (auto& e : FObjets) e.second->InitTransaction();
}

void TCollectionSingletonsTransactionnels::Commit() {
  for (auto& e : FObjets) e.second->Commit();
}

void TCollectionSingletonsTransactionnels::Rollback() {
  for (auto& e : FObjets) e.second->Rollback();
}
