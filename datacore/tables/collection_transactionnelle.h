#pragma once
// Transactional collections: arrays of small values that journal their own changes so that the
// owner can undo them level by level. The in-memory tables keep in them every piece of state a
// rollback must restore (articles by number, free numbers, the sorted number lists of the indexes).
//
// A collection has no transaction object of its own: its owner calls InitTrans when a level opens,
// then Commit or Rollback once for that level; levels nest to any depth. Commit or Rollback with no
// level open is a failed check (ORB_VERIFIER) and changes nothing. Outside any level nothing is
// journalled. Inside, every change records the operation that undoes it in the collection's
// TJournalRollback (operations carved from its own block allocator, chained from the newest), except
// Clear, which hands the whole array to the level as a full backup and silences the journal for the
// rest of that level (an inner level opened later journals normally). A rollback undoes the level's
// operations newest first, down to where the level opened; a commit hands them to the enclosing
// level, and the outermost commit drops the journal.
//
// Positions are 0-based and checked: a position out of range is a failed check and the operation
// changes nothing.
//
// TListe_Transactionnelle is a positional list of Cardinals; TEnsemble_Transactionnel a set of
// Cardinals kept in ascending order.

#include "allocateur_par_bloc.h"
#include "assertion.h"
#include "chaines_ressources.h"
#include "exceptions.h"
#include "liste_valeurs.h"
#include "objet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

ORB_CHAINE_RESSOURCE(RS_ListeNonTrieeAssignSorted, "CollectionsTransactionnelles", "RS_ListeNonTrieeAssignSorted",
                     "Liste non triée en argument de TEnsemble_Transactionnel.AssignSorted");

// The operation that undoes a change.
enum TypeGenreRollback : uint8_t {
  opInsert = 0,   // the change was a deletion: insert the value again at the position
  opDel = 1,      // the change was an insertion: delete at the position
  opMove = 2,     // the change moved an element: position = where it went, value = where it came from
  opRestore = 3,  // full backup: the saved count and the saved array
  opSet = 4,      // the change overwrote an element: put the old value back
};

// A journal operation; its payload follows at KOffsetDonneesOp.
struct TypeOpRollback {
  TypeGenreRollback Genre;
  TypeOpRollback* Next;  // the operation journalled before this one
};

// Payload of the position/value operations: the position, then the value (at most 8 bytes).
struct TypeDonneesPosVal {
  int32_t Position;
  alignas(8) uint8_t Valeur[8];
};

// Payload of a full backup. A consumed backup has Count -1 and no array.
struct TypeDonneesRestauration {
  int32_t Count;
  int32_t Capacite;
  void* Items;  // taken with malloc, freed with free
};

inline constexpr int32_t KTailleDonneesOp =
    int32_t(sizeof(TypeDonneesPosVal) > sizeof(TypeDonneesRestauration) ? sizeof(TypeDonneesPosVal)
                                                                          : sizeof(TypeDonneesRestauration));
inline constexpr int32_t KOffsetDonneesOp = int32_t((sizeof(TypeOpRollback) + 7) / 8 * 8);

// One open level.
class TTransaction : public TObject {
 public:
  TTransaction* Next = nullptr;          // the enclosing level
  TypeOpRollback* PrevOp = nullptr;      // the newest operation when the level opened: undoing stops there
  TypeOpRollback* FullBackup = nullptr;  // the level's full backup, nil until a Clear inside the level
};

class TJournalRollback : public TAllocateurParBloc {
 public:
  // A journal whose operations carry at most ATailleMaxAuxData bytes of payload; blocks start at 3.
  explicit TJournalRollback(int32_t ATailleMaxAuxData);
  // Closes every open level (freeing their backups), then frees every operation.
  ~TJournalRollback() override;

  // Opens a level.
  void InitNewTrans();
  // Records an operation of kind AGenre with its position and value, unless the current level
  // holds a full backup.
  template <class V>
  void JournaliserOperation(TypeGenreRollback AGenre, int32_t APosition, const V& AValeur) {
    static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= sizeof(TypeDonneesPosVal::Valeur));
    if (!FTransactionCourante || FTransactionCourante->FullBackup) return;
    TypeOpRollback* op = NouvelleOperation(AGenre);
    auto* donnees = AjouterOpPosVal(op);
    donnees->Position = APosition;
    std::memcpy(donnees->Valeur, &AValeur, sizeof(V));
  }
  // Full backup of a collection's state: the first in the level keeps (count, items) in an
  // opRestore operation; a later one in the same level frees the items. The collection is left
  // with count 0, capacity 0 and no array.
  void SauvegardeComplete(int32_t& ACount, int32_t& ACapacite, void*& AItems);
  // Closes the innermost level, freeing its full backup if it still holds one.
  void TerminerTrans();
  // Commit of the innermost level into the enclosing one (at least two levels open): the inner
  // full backup goes to the enclosing level when it holds none, else is freed; the inner
  // operations now belong to the enclosing level.
  void ValiderTransInterne();
  // Consumes a full backup: hands back its count, capacity and array, and clears the current
  // level's FullBackup when it is that one. False (a failed check) for a backup already consumed.
  bool RestaurerSauvegarde(TypeOpRollback* AOp, int32_t& ACount, int32_t& ACapacite, void*& AItems);
  // Takes the newest operation off the chain (the caller undoes it, then frees it with
  // LibererOperation).
  TypeOpRollback* RetirerOperation();
  void LibererOperation(TypeOpRollback* AOp) { Liberer(AOp); }

  static TypeDonneesPosVal* AjouterOpPosVal(TypeOpRollback* AOp) {
    return reinterpret_cast<TypeDonneesPosVal*>(reinterpret_cast<uint8_t*>(AOp) + KOffsetDonneesOp);
  }
  static const TypeDonneesPosVal* AjouterOpPosVal(const TypeOpRollback* AOp) {
    return reinterpret_cast<const TypeDonneesPosVal*>(reinterpret_cast<const uint8_t*>(AOp) + KOffsetDonneesOp);
  }
  static TypeDonneesRestauration* DonneesRestauration(TypeOpRollback* AOp) {
    return reinterpret_cast<TypeDonneesRestauration*>(reinterpret_cast<uint8_t*>(AOp) + KOffsetDonneesOp);
  }

  TTransaction* TransactionCourante() const { return FTransactionCourante; }
  TypeOpRollback* Op() const { return FOp; }
  int32_t NbTrans() const { return FNbTrans; }
  int32_t NbBackups() const { return FNbBackups; }

 private:
  TypeOpRollback* NouvelleOperation(TypeGenreRollback AGenre);
  static void LibererSauvegarde(TypeOpRollback* AOp);

  TTransaction* FTransactionCourante = nullptr;
  TypeOpRollback* FOp = nullptr;
  int32_t FNbTrans = 0;
  int32_t FNbBackups = 0;
};

// Walks a collection: FPos starts at -1; MoveNext moves on and succeeds while FPos < count.
template <class C, class T>
struct TypeEnumerateur_Collection {
  const C* FColl;
  int32_t FPos = -1;
  bool MoveNext() { return ++FPos < FColl->Count(); }
  T GetCurrent() const { return FColl->GetVal(FPos); }
};

template <class T>
class TCollection_Transactionnelle : public TObject {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(TypeDonneesPosVal::Valeur),
                "a transactional collection holds small plain values");

 public:
  using TypeEnumerateur = TypeEnumerateur_Collection<TCollection_Transactionnelle, T>;

  TCollection_Transactionnelle() = default;
  ~TCollection_Transactionnelle() override { std::free(FItems); }
  TCollection_Transactionnelle(const TCollection_Transactionnelle&) = delete;
  TCollection_Transactionnelle& operator=(const TCollection_Transactionnelle&) = delete;

  // ---- levels
  // Opens a level (the journal is made on the first one).
  void InitTrans() {
    if (!FJournal) FJournal = std::make_unique<TJournalRollback>(KTailleDonneesOp);
    FJournal->InitNewTrans();
  }
  // Keeps the changes of the innermost level in the enclosing one; the outermost commit drops the
  // journal.
  void Commit() {
    ORB_VERIFIER(FJournal != nullptr, "validation sans transaction ouverte");
    if (!FJournal) return;
    if (FJournal->NbTrans() == 1)
      FJournal.reset();
    else
      FJournal->ValiderTransInterne();
  }
  // Puts the collection back as it was when the innermost level opened, and closes the level.
  void Rollback() {
    ORB_VERIFIER(FJournal != nullptr, "annulation sans transaction ouverte");
    if (!FJournal) return;
    // Detached, so that undoing journals nothing.
    std::unique_ptr<TJournalRollback> journal = std::move(FJournal);
    TTransaction* niveau = journal->TransactionCourante();
    if (niveau->FullBackup) {
      // The backup restores a state older than anything journalled after it.
      while (journal->Op() != niveau->FullBackup) journal->LibererOperation(journal->RetirerOperation());
    }
    while (journal->Op() != niveau->PrevOp) {
      TypeOpRollback* op = journal->RetirerOperation();
      if (op->Genre == opRestore) {
        int32_t count, capacite;
        void* items;
        if (journal->RestaurerSauvegarde(op, count, capacite, items)) {
          std::free(FItems);
          FItems = static_cast<T*>(items);
          FCount = count;
          FCapacity = capacite;
        }
      } else {
        AnnulerOperation(op->Genre, *TJournalRollback::AjouterOpPosVal(op));
      }
      journal->LibererOperation(op);
    }
    if (journal->NbTrans() > 1) {
      journal->TerminerTrans();
      FJournal = std::move(journal);
    }
  }
  bool EnTransaction() const { return FJournal != nullptr; }
  int32_t NbTransactions() const { return FJournal ? FJournal->NbTrans() : 0; }
  // The journal, nil outside transactions.
  const TJournalRollback* Journal() const { return FJournal.get(); }

  // ---- changes
  // Removes and answers element APos; the elements after it shift down.
  T Delete(int32_t APos) {
    ORB_VERIFIER(APos >= 0 && APos < FCount, "position de suppression hors de la collection");
    if (APos < 0 || APos >= FCount) return T{};
    const T valeur = FItems[APos];
    // Journalled first: a failure to record the change leaves the collection as it was.
    if (FJournal) FJournal->JournaliserOperation(opInsert, APos, valeur);
    std::memmove(FItems + APos, FItems + APos + 1, size_t(FCount - APos - 1) * sizeof(T));
    --FCount;
    FItems[FCount] = T{};
    return valeur;
  }
  // Inserts AVal at APos (0..Count); the elements from APos shift up.
  void Inserer(int32_t APos, T AVal) {
    ORB_VERIFIER(APos >= 0 && APos <= FCount, "position d'insertion hors de la collection");
    if (APos < 0 || APos > FCount) return;
    if (FCount == FCapacity) {
      const int64_t capacite = FCount == 0 ? 20 : int64_t(FCount) + FCount / 2 + 1;
      if (capacite > INT32_MAX / int64_t(sizeof(T))) LeverErreurCapacite();
      Reallouer(int32_t(capacite));
    }
    if (FJournal) FJournal->JournaliserOperation(opDel, APos, AVal);
    std::memmove(FItems + APos + 1, FItems + APos, size_t(FCount - APos) * sizeof(T));
    FItems[APos] = AVal;
    ++FCount;
  }
  // Takes element AFrom out and puts it back at ATo.
  void Deplacer(int32_t AFrom, int32_t ATo) {
    ORB_VERIFIER(AFrom >= 0 && AFrom < FCount && ATo >= 0 && ATo < FCount, "déplacement hors de la collection");
    if (AFrom < 0 || AFrom >= FCount || ATo < 0 || ATo >= FCount) return;
    if (FJournal) FJournal->JournaliserOperation(opMove, ATo, AFrom);
    DeplacerElement(AFrom, ATo);
  }
  // Empties the collection: inside a level the array becomes the level's full backup; outside,
  // the count goes to 0 and the array is kept.
  void Clear() {
    if (FJournal) {
      void* items = FItems;
      FJournal->SauvegardeComplete(FCount, FCapacity, items);
      FItems = static_cast<T*>(items);
    } else {
      FCount = 0;
    }
  }
  // Reallocates to exactly ALength elements; the count is cut to ALength. Inside a level, the
  // elements cut off are deleted one by one first, so that a rollback brings them back.
  void Grow(int32_t ALength) {
    ORB_VERIFIER(ALength >= 0, "longueur négative");
    if (ALength < 0) return;
    if (FJournal)
      while (FCount > ALength) Delete(FCount - 1);
    Reallouer(ALength);
    if (FCount > ALength) FCount = ALength;
  }

  // Makes room for ACapacite elements in all (never shrinks; the elements are unchanged).
  void Reserver(int32_t ACapacite) {
    if (ACapacite > FCapacity) Reallouer(ACapacite);
  }

  // Fills an empty collection outside the journal: the values count as there before every level
  // still open (a rollback keeps them). For an owner that knows no open level changed the
  // collection; a collection that is not empty is a failed check and changes nothing.
  void RemplirHorsJournal(std::span<const T> AValeurs) {
    ORB_VERIFIER(FCount == 0, "remplissage hors journal d'une collection non vide");
    if (FCount != 0 || AValeurs.empty()) return;
    if (AValeurs.size() > size_t(INT32_MAX - 20)) LeverErreurCapacite();
    const auto n = int32_t(AValeurs.size());
    if (FCapacity < n) Reallouer(n);
    std::memcpy(FItems, AValeurs.data(), size_t(n) * sizeof(T));
    FCount = n;
  }

  // ---- reading
  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  T GetVal(int32_t N) const {
    ORB_VERIFIER(N >= 0 && N < FCount, "lecture hors de la collection");
    if (N < 0 || N >= FCount) return T{};
    return FItems[N];
  }
  // Element N, which the caller knows to lie inside the collection.
  T ValeurA(int32_t N) const { return FItems[N]; }
  // A copy of the elements.
  TDynArray<T> Items() const { return TDynArray<T>(std::span<const T>(FItems, size_t(FCount))); }
  bool IsEqual(std::span<const T> AValeurs) const {
    if (AValeurs.size() != size_t(FCount)) return false;
    for (int32_t i = 0; i < FCount; ++i)
      if (!(FItems[i] == AValeurs[size_t(i)])) return false;
    return true;
  }
  TypeEnumerateur GetEnumerator() const { return TypeEnumerateur{this}; }
  const T* begin() const { return FItems; }
  const T* end() const { return FItems + FCount; }

 protected:
  // Undoes one journal operation of the position/value kinds.
  virtual void AnnulerOperation(TypeGenreRollback AGenre, const TypeDonneesPosVal& ADonnees) {
    T valeur;
    std::memcpy(&valeur, ADonnees.Valeur, sizeof(T));
    switch (AGenre) {
      case opInsert: Inserer(ADonnees.Position, valeur); break;
      case opDel: Delete(ADonnees.Position); break;
      case opMove: {
        int32_t origine;
        std::memcpy(&origine, ADonnees.Valeur, sizeof(origine));
        Deplacer(ADonnees.Position, origine);
        break;
      }
      case opSet:
        ORB_VERIFIER(ADonnees.Position >= 0 && ADonnees.Position < FCount, "annulation hors de la collection");
        if (ADonnees.Position >= 0 && ADonnees.Position < FCount) FItems[ADonnees.Position] = valeur;
        break;
      case opRestore: ORB_VERIFIER(false, "sauvegarde complète traitée comme une opération"); break;
    }
  }

  // Sets the capacity to exactly ACapacite elements (the count is not changed).
  void Reallouer(int32_t ACapacite) {
    if (ACapacite == 0) {
      std::free(FItems);
      FItems = nullptr;
    } else {
      if (size_t(ACapacite) > size_t(INT32_MAX) / sizeof(T)) LeverErreurCapacite();
      auto* items = static_cast<T*>(std::realloc(FItems, size_t(ACapacite) * sizeof(T)));
      if (!items) throw std::bad_alloc();
      FItems = items;
      if (ACapacite > FCapacity) std::memset(static_cast<void*>(FItems + FCapacity), 0, size_t(ACapacite - FCapacity) * sizeof(T));
    }
    FCapacity = ACapacite;
  }
  void DeplacerElement(int32_t AFrom, int32_t ATo) {
    const T valeur = FItems[AFrom];
    if (AFrom < ATo)
      std::memmove(FItems + AFrom, FItems + AFrom + 1, size_t(ATo - AFrom) * sizeof(T));
    else if (AFrom > ATo)
      std::memmove(FItems + ATo + 1, FItems + ATo, size_t(AFrom - ATo) * sizeof(T));
    FItems[ATo] = valeur;
  }

  T* FItems = nullptr;
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  std::unique_ptr<TJournalRollback> FJournal;  // nil outside transactions
};

// The collection of Cardinals, with the removal of a value that its descendants define.
class TCollection_Transactionnelle_Cardinal : public TCollection_Transactionnelle<uint32_t> {
 public:
  // Removes AValeur; answers how many elements were removed.
  virtual int32_t RetirerValeur(uint32_t AValeur) = 0;
};

using TypeEnumerateur_Collection_Cardinal = TCollection_Transactionnelle<uint32_t>::TypeEnumerateur;

// A positional list of Cardinals.
class TListe_Transactionnelle : public TCollection_Transactionnelle_Cardinal {
 public:
  void Append(uint32_t AVal) { Inserer(FCount, AVal); }
  void Insert(int32_t APos, uint32_t AVal) { Inserer(APos, AVal); }
  void MovePos(int32_t APos1, int32_t APos2) { Deplacer(APos1, APos2); }
  // Overwrites element APos.
  void SetVal(int32_t APos, uint32_t AVal);
  bool Contains(uint32_t AVal) const;
  // Deletes every element equal to AVal; answers how many.
  int32_t RemoveAll(uint32_t AVal);
  int32_t RetirerValeur(uint32_t AValeur) override { return RemoveAll(AValeur); }
  // Clear (a full backup inside a level), then a copy of AValeurs.
  void Assign(std::span<const uint32_t> AValeurs);
};

// A set of Cardinals kept in ascending (unsigned) order.
class TEnsemble_Transactionnel : public TCollection_Transactionnelle_Cardinal {
 public:
  // Binary search from ABorneInf: true with its position when found, else false with the position
  // where AVal would go.
  bool Chercher(uint32_t AVal, int32_t& APos, int32_t ABorneInf = 0) const;
  // Inserts AVal when absent; true when added.
  bool Add(uint32_t AVal);
  bool Contains(uint32_t AVal) const;
  // The position of AVal, or -(Count)-1 when absent.
  int32_t Find(uint32_t AVal) const;
  // Deletes AVal when present; true when removed.
  bool Remove(uint32_t AVal);
  int32_t RetirerValeur(uint32_t AValeur) override { return Remove(AValeur) ? 1 : 0; }
  // Clear, then a copy of the ascending AValeurs without repeats. A value below its predecessor
  // raises ERangeError and leaves the set empty.
  void AssignSorted(std::span<const uint32_t> AValeurs);
};
