/*
 * Journals changes for rollback as a stack of operations, each operation being an element of the
 * block allocator and linked through Next to the one pushed before it. Nested transaction levels
 * form a second stack. Each level remembers the operation head at its opening and holds at most
 * one full backup of a list's array, which is handed back by RestaurerSauvegarde or freed when the
 * level ends. TListe_Transactionnelle records the old value through its journal before overwriting
 * an item. TEnsemble_Transactionnel keeps its values sorted without duplicates and finds them by
 * binary search.
 */
#include "collection_transactionnelle.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------------
// TJournalRollback

TJournalRollback::TJournalRollback(int32_t ATailleMaxAuxData)
    : TAllocateurParBloc(KOffsetDonneesOp + std::max(ATailleMaxAuxData, KTailleDonneesOp), 3, 8) {}

// Ends every open level, which frees the full backups they hold.
TJournalRollback::~TJournalRollback() {
  while (FTransactionCourante) TerminerTrans();
}

void TJournalRollback::InitNewTrans() {
  auto* niveau = new TTransaction;
  niveau->Next = FTransactionCourante;
  // Operations pushed from now on sit above PrevOp in the chain.
  niveau->PrevOp = FOp;
  FTransactionCourante = niveau;
  ++FNbTrans;
}

TypeOpRollback* TJournalRollback::NouvelleOperation(TypeGenreRollback AGenre) {
  // Only Genre and Next are set; the rest of the element keeps whatever bytes it had.
  auto* op = static_cast<TypeOpRollback*>(Allouer());
  op->Genre = AGenre;
  op->Next = FOp;
  FOp = op;
  return op;
}

void TJournalRollback::SauvegardeComplete(int32_t& ACount, int32_t& ACapacite, void*& AItems) {
  ORB_VERIFIER(FTransactionCourante != nullptr, "sauvegarde complète sans transaction ouverte");
  // Only a level's first full backup is kept. A later array is freed, because the kept one already
  // holds an older state. The array must come from the malloc family.
  if (!FTransactionCourante || FTransactionCourante->FullBackup) {
    std::free(AItems);
  } else {
    TypeOpRollback* op = NouvelleOperation(opRestore);
    auto* donnees = DonneesRestauration(op);
    donnees->Count = ACount;
    donnees->Capacite = ACapacite;
    donnees->Items = AItems;
    FTransactionCourante->FullBackup = op;
    ++FNbBackups;
  }
  // The caller's list is left empty either way, since the array now belongs to the journal or is
  // gone.
  ACount = 0;
  ACapacite = 0;
  AItems = nullptr;
}

void TJournalRollback::LibererSauvegarde(TypeOpRollback* AOp) {
  auto* donnees = DonneesRestauration(AOp);
  std::free(donnees->Items);
  donnees->Items = nullptr;
  // A count of -1 marks the backup as consumed; the operation itself stays in the chain.
  donnees->Count = -1;
}

// Pops the level and frees its backup; its operations are neither removed nor released.
void TJournalRollback::TerminerTrans() {
  ORB_VERIFIER(FTransactionCourante != nullptr, "fin d'une transaction non ouverte");
  if (!FTransactionCourante) return;
  TTransaction* niveau = FTransactionCourante;
  if (niveau->FullBackup) {
    LibererSauvegarde(niveau->FullBackup);
    --FNbBackups;
  }
  FTransactionCourante = niveau->Next;
  delete niveau;
  --FNbTrans;
}

void TJournalRollback::ValiderTransInterne() {
  ORB_VERIFIER(FNbTrans >= 2, "validation interne sans niveau englobant");
  if (FNbTrans < 2) return;
  TTransaction* interne = FTransactionCourante;
  TTransaction* englobant = interne->Next;
  if (interne->FullBackup) {
    // The enclosing level inherits the backup unless it holds its own older one, in which case the
    // inner one is dropped.
    if (!englobant->FullBackup) {
      englobant->FullBackup = interne->FullBackup;
    } else {
      LibererSauvegarde(interne->FullBackup);
      --FNbBackups;
    }
    // This must be cleared before TerminerTrans, which would otherwise free the array just handed
    // over.
    interne->FullBackup = nullptr;
  }
  // The inner operations stay in the chain: they now belong to the enclosing level.
  TerminerTrans();
}

bool TJournalRollback::RestaurerSauvegarde(TypeOpRollback* AOp, int32_t& ACount, int32_t& ACapacite, void*& AItems) {
  auto* donnees = DonneesRestauration(AOp);
  ORB_VERIFIER(donnees->Count >= 0, "sauvegarde complète déjà consommée");
  // Answers false if the backup was already restored or freed.
  if (donnees->Count < 0) return false;
  ACount = donnees->Count;
  ACapacite = donnees->Count;
  AItems = donnees->Items;
  donnees->Items = nullptr;
  donnees->Count = -1;
  // The level forgets a backup it owned so that TerminerTrans does not free the returned array.
  if (FTransactionCourante && FTransactionCourante->FullBackup == AOp) {
    FTransactionCourante->FullBackup = nullptr;
    --FNbBackups;
  }
  return true;
}

// Pops the most recent operation, or answers nil when the chain is empty. The element is not
// released.
TypeOpRollback* TJournalRollback::RetirerOperation() {
  TypeOpRollback* op = FOp;
  if (op) FOp = op->Next;
  return op;
}

// ---------------------------------------------------------------------------------------------
// TListe_Transactionnelle

void TListe_Transactionnelle::SetVal(int32_t APos, uint32_t AVal) {
  // An out-of-range position is a failed check and changes nothing.
  ORB_VERIFIER(APos >= 0 && APos < FCount, "écriture hors de la liste");
  if (APos < 0 || APos >= FCount) return;
  if (FJournal) FJournal->JournaliserOperation(opSet, APos, FItems[APos]);
  FItems[APos] = AVal;
}

bool TListe_Transactionnelle::Contains(uint32_t AVal) const {
  for (int32_t i = 0; i < FCount; ++i)
    if (FItems[i] == AVal) return true;
  return false;
}

int32_t TListe_Transactionnelle::RemoveAll(uint32_t AVal) {
  int32_t retires = 0;
  // Walks downwards so that shifts made by Delete never skip an item, e.g. [5, 5] removes index 1
  // and then index 0.
  for (int32_t i = FCount - 1; i >= 0; --i) {
    if (FItems[i] == AVal) {
      Delete(i);
      ++retires;
    }
  }
  return retires;
}

void TListe_Transactionnelle::Assign(std::span<const uint32_t> AValeurs) {
  // Keeps n + 20 from overflowing int32.
  if (AValeurs.size() > size_t(INT32_MAX - 20)) LeverErreurCapacite();
  const auto n = int32_t(AValeurs.size());
  // The values may lie in this list's own array, which Clear may free: they are copied first.
  const std::vector<uint32_t> valeurs(AValeurs.begin(), AValeurs.end());
  Clear();
  if (FCapacity < n) Reallouer(n + 20);
  if (n > 0) std::memcpy(FItems, valeurs.data(), size_t(n) * sizeof(uint32_t));
  FCount = n;
}

// ---------------------------------------------------------------------------------------------
// TEnsemble_Transactionnel

bool TEnsemble_Transactionnel::Chercher(uint32_t AVal, int32_t& APos, int32_t ABorneInf) const {
  // On a miss, APos is the insertion point; e.g. 6 in [2, 5, 9] gives 2.
  int32_t bas = ABorneInf < 0 ? 0 : ABorneInf;
  int32_t haut = FCount - 1;
  while (bas <= haut) {
    const int32_t milieu = bas + (haut - bas) / 2;
    const uint32_t v = FItems[milieu];
    if (v < AVal) {
      bas = milieu + 1;
    } else if (v > AVal) {
      haut = milieu - 1;
    } else {
      APos = milieu;
      return true;
    }
  }
  APos = bas;
  return false;
}

bool TEnsemble_Transactionnel::Add(uint32_t AVal) {
  int32_t pos;
  if (Chercher(AVal, pos)) return false;
  Inserer(pos, AVal);
  return true;
}

bool TEnsemble_Transactionnel::Contains(uint32_t AVal) const {
  int32_t pos;
  return FCount > 0 && Chercher(AVal, pos);
}

int32_t TEnsemble_Transactionnel::Find(uint32_t AVal) const {
  int32_t pos;
  if (FCount > 0 && Chercher(AVal, pos)) return pos;
  // A miss answers -FCount - 1 regardless of where the value would go, e.g. -4 for three items.
  return -FCount - 1;
}

bool TEnsemble_Transactionnel::Remove(uint32_t AVal) {
  int32_t pos;
  if (!Chercher(AVal, pos)) return false;
  Delete(pos);
  return true;
}

void TEnsemble_Transactionnel::AssignSorted(std::span<const uint32_t> AValeurs) {
  if (AValeurs.size() > size_t(INT32_MAX - 20)) LeverErreurCapacite();
  const auto n = int32_t(AValeurs.size());
  // The values may lie in this set's own array, which Clear may free: they are copied first.
  const std::vector<uint32_t> copie(AValeurs.begin(), AValeurs.end());
  // Reads from the copy from here on, so the loop never touches the freed array.
  AValeurs = copie;
  Clear();
  if (FCapacity < n) Reallouer(n + 20);
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = AValeurs[size_t(i)];
    if (count > 0) {
      const uint32_t precedent = FItems[count - 1];
      // Equal neighbours are dropped, e.g. [1, 3, 3, 7] stores [1, 3, 7].
      if (v == precedent) continue;
      if (v < precedent) {
        // A descending pair empties the set before throwing, e.g. [4, 2].
        FCount = 0;
        throw ERangeError(LireChaine(RS_ListeNonTrieeAssignSorted));
      }
    }
    FItems[count++] = v;
  }
  FCount = count;
}
