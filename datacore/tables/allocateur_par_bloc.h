#pragma once
// Block allocators: TAllocateurParBloc hands out fixed-size elements carved from blocks taken from
// the heap, so that journal operations, articles and record buffers cost no heap call each;
// TAllocateurRawObjects hands out raw instances of one class from such blocks.
//
// A block is a header (TypeBlocMemoire) followed by its elements; blocks are chained backwards
// from the most recent one. Each new block holds n + n div 2 + 1 elements, n being the count of the
// block before (3, 5, 8, 13 ... from 3; 10, 16, 25 ... from 10). A released element goes to the head
// of a recycle list threaded through its first pointer-sized bytes, and recycled elements are
// handed out before new ones are carved. Elements may carry an owner slot (a pointer-sized field
// appended with ReserverChamp before the first allocation): a handed-out element holds its
// allocator's address there, a released one holds 0, which lets a release check that the element
// is live and lets the raw-object allocator find the live objects of its blocks.
//
// Element sizes are rounded up to the alignment asked for (at least a pointer's), so every element
// and every owner slot is aligned. Blocks stop growing at about 64 MiB each.

#include "objet.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

// Header of a block; the elements follow it (at an aligned offset).
struct TypeBlocMemoire {
  uint8_t* Adresse;                // first element
  int32_t NbElems;                 // element count of the block
  TypeBlocMemoire* BlocPrecedent;  // previous block, or nil
};

class TAllocateurParBloc : public TObject {
 public:
  // Elements of ATailleElement bytes; the first block holds ANbElementsPremierBloc elements.
  TAllocateurParBloc(int32_t ATailleElement, int32_t ANbElementsPremierBloc,
                     int32_t AAlignement = int32_t(alignof(void*)));
  ~TAllocateurParBloc() override;
  TAllocateurParBloc(const TAllocateurParBloc&) = delete;
  TAllocateurParBloc& operator=(const TAllocateurParBloc&) = delete;

  // One element: a released one first, else the next unused one of the current block, a new
  // block being taken when it is used up. Its content is left as it was (not zeroed).
  void* Allouer();
  // Gives AElement back: it goes to the head of the recycle list and its owner slot goes to 0.
  // An element that does not hold this allocator in its owner slot (released twice, or not ours)
  // is a failed check and is left alone.
  void Liberer(void* AElement);
  // Room for ANombre more elements: when the current block cannot hand them out, the next block
  // holds what is missing (never fewer than it would have held), so that a known count of
  // allocations takes one block instead of a growing series.
  void Reserver(int32_t ANombre);
  // Appends a field of AOctets bytes to every element and answers its offset (the element size
  // before the call). Only before the first allocation.
  int32_t ReserverChamp(int32_t AOctets);
  // Frees every block; the next block holds the first block's count again; the recycle list and
  // the current block are forgotten, and so are the elements handed out.
  virtual void Clear();

  int32_t TailleBloc() const { return FTailleBloc; }
  int32_t NbElementsProchaineAlloc() const { return FNbElementsProchaineAlloc; }
  int32_t NbElemsAvantNouvelleAlloc() const { return FNbElemsAvantNouvelleAlloc; }
  int32_t NbElemsAlloues() const { return FNbElemsAlloues; }
  int32_t OffsetOwner() const { return FOffsetOwner; }
  const TypeBlocMemoire* DernierBloc() const { return FDernierBloc; }

  // The owner recorded in an element's owner slot (nil when released); only with an owner slot.
  const TAllocateurParBloc* Proprietaire(const void* AElement) const;

 protected:
  void EcrireProprietaire(void* AElement, const TAllocateurParBloc* AProprietaire) const;
  // Offset of the first element behind a block header.
  int32_t OffsetElements() const;

  int32_t FTailleBloc;                 // size of one element, in bytes
  int32_t FNbElementsProchaineAlloc;   // element count of the next block
  int32_t FNbElemsAvantNouvelleAlloc;  // elements still unused in the current block
  TypeBlocMemoire* FDernierBloc = nullptr;
  uint8_t* FAddrElementLibre = nullptr;  // next never-used element of the current block
  void* FAddrRecyclage = nullptr;        // head of the recycle list
  int32_t FNbElemsAlloues = 0;           // elements currently handed out
  int32_t FOffsetOwner = 0;              // offset of the owner slot, 0 without one

 private:
  void NouveauBloc();

  int32_t FNbElementsPremierBloc;
  int32_t FAlignement;
};

// What the raw-object allocator needs to know of a class: the size and alignment of an instance,
// whether it has fields needing finalisation, and how to make and unmake an instance in place.
struct TypeClasseObjetBrut {
  int32_t TailleInstance;
  int32_t Alignement;
  bool CleanupNecessaire;  // the class has fields that must be finalised (not trivially destructible)
  void (*Initialiser)(void* AEmplacement);  // builds an instance in zeroed storage
  void (*Detruire)(void* AObjet);           // runs the destructor
};

// The description of class T.
template <class T>
const TypeClasseObjetBrut& ClasseObjetBrut() {
  static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned classes are not supported");
  static constexpr TypeClasseObjetBrut classe{
      int32_t(sizeof(T)), int32_t(alignof(T)), !std::is_trivially_destructible_v<T>,
      [](void* AEmplacement) { ::new (AEmplacement) T; },
      [](void* AObjet) { static_cast<T*>(AObjet)->~T(); }};
  return classe;
}

class TAllocateurRawObjects : public TAllocateurParBloc {
 public:
  // Instances of AClass; with ADestructeurNecessaire, objects are released through their destructor.
  TAllocateurRawObjects(const TypeClasseObjetBrut& AClass, bool ADestructeurNecessaire,
                        int32_t ANbElementsPremierBloc);
  ~TAllocateurRawObjects() override;

  // Destroys the live objects when there are any and either flag is set, then frees the blocks.
  void Clear() override;
  // Runs the destructor when one is needed (destructor asked for, or fields to finalise), then
  // releases the element unless the destructor already did.
  virtual void DetruireObjet(void* AObjet);
  // A new instance: zeroed storage, then the class's default initialisation.
  virtual void* AllouerObjet();
  // Destroys every live object of every block, as DetruireObjet does.
  void DetruireTousLesObjets();

  bool DestructeurNecessaire() const { return FDestructeurNecessaire; }
  bool CleanupNecessaire() const { return FCleanupNecessaire; }

 protected:
  const TypeClasseObjetBrut& FClass;
  bool FDestructeurNecessaire;
  bool FCleanupNecessaire;
};
