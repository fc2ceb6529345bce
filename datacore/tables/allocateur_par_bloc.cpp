/*
 * Carves fixed-size elements out of heap blocks, each block being a header followed by its
 * elements and chained to the block before it. Allouer hands out recycled elements first and
 * otherwise carves the next unused one, calling NouveauBloc when the current block is used up;
 * Liberer pushes an element onto the recycle list. An optional owner slot, appended with
 * ReserverChamp before any block exists, records whether each element is live.
 * TAllocateurRawObjects builds on this to construct class instances in place and to find and
 * destroy the live ones before Clear frees the blocks.
 */
#include "allocateur_par_bloc.h"

#include "assertion.h"
#include "liste_valeurs.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest block taken from the heap; past it, blocks stop growing.
constexpr int64_t KOctetsMaxParBloc = int64_t(64) * 1024 * 1024;

// Rounds up to a multiple of AAlignement, e.g. (13, 8) gives (13 + 7) / 8 * 8 = 16. Results above
// INT32_MAX / 2 raise a capacity error, which leaves headroom for later int32 sums.
int32_t ArrondirA(int64_t AValeur, int32_t AAlignement) {
  const int64_t arrondi = (AValeur + AAlignement - 1) / AAlignement * AAlignement;
  if (arrondi > INT32_MAX / 2) LeverErreurCapacite();
  return int32_t(arrondi);
}

}  // namespace

TAllocateurParBloc::TAllocateurParBloc(int32_t ATailleElement, int32_t ANbElementsPremierBloc, int32_t AAlignement) {
  ORB_VERIFIER(ATailleElement > 0, "taille d'élément nulle ou négative");
  ORB_VERIFIER(ANbElementsPremierBloc > 0, "premier bloc sans élément");
  ORB_VERIFIER(AAlignement > 0 && (AAlignement & (AAlignement - 1)) == 0 &&
                   size_t(AAlignement) <= alignof(std::max_align_t),
               "alignement d'élément invalide");
  // The alignment is never below a pointer's. A stricter one is kept only when it is a power of
  // two no larger than max_align_t.
  FAlignement = int32_t(alignof(void*));
  if (AAlignement > FAlignement && (AAlignement & (AAlignement - 1)) == 0 &&
      size_t(AAlignement) <= alignof(std::max_align_t))
    FAlignement = AAlignement;
  // A released element holds the recycle link in its first bytes.
  FTailleBloc = ArrondirA(std::max<int64_t>({ATailleElement, int64_t(sizeof(void*)), 1}), FAlignement);
  FNbElementsPremierBloc = std::max(ANbElementsPremierBloc, 1);
  FNbElementsProchaineAlloc = FNbElementsPremierBloc;
  FNbElemsAvantNouvelleAlloc = 0;
}

TAllocateurParBloc::~TAllocateurParBloc() { TAllocateurParBloc::Clear(); }

int32_t TAllocateurParBloc::OffsetElements() const { return ArrondirA(int64_t(sizeof(TypeBlocMemoire)), FAlignement); }

void TAllocateurParBloc::NouveauBloc() {
  // Caps a block at 64 MiB worth of elements, e.g. 16-byte elements give 4194304, and always
  // allows at least one element.
  const int32_t nbMax = int32_t(std::max<int64_t>(1, KOctetsMaxParBloc / FTailleBloc));
  const int32_t nb = std::min(FNbElementsProchaineAlloc, nbMax);
  const size_t octets = size_t(OffsetElements()) + size_t(FTailleBloc) * size_t(nb);
  // The default operator new aligns at least as max_align_t, the strictest alignment allowed here.
  auto* memoire = static_cast<uint8_t*>(::operator new(octets));
  // The header sits at the start of the allocation, so Clear frees the whole block through the
  // header's address.
  auto* bloc = ::new (memoire) TypeBlocMemoire{memoire + OffsetElements(), nb, FDernierBloc};
  FDernierBloc = bloc;
  FAddrElementLibre = bloc->Adresse;
  FNbElemsAvantNouvelleAlloc = nb;
  // Growth is n + n / 2 + 1, e.g. 3 gives 5, then 8, capped at nbMax.
  const int64_t suivant = int64_t(nb) + nb / 2 + 1;
  FNbElementsProchaineAlloc = int32_t(std::min<int64_t>(suivant, nbMax));
}

void* TAllocateurParBloc::Allouer() {
  void* element;
  if (FAddrRecyclage) {
    element = FAddrRecyclage;
    // Pops the recycle list: the next link is read from the element's first bytes, where Liberer
    // stored it.
    std::memcpy(&FAddrRecyclage, element, sizeof(void*));
  } else {
    if (FNbElemsAvantNouvelleAlloc == 0) NouveauBloc();
    element = FAddrElementLibre;
    FAddrElementLibre += FTailleBloc;
    --FNbElemsAvantNouvelleAlloc;
  }
  ++FNbElemsAlloues;
  // The owner slot lies at or past offset sizeof(void*), so it never overlaps the recycle link.
  if (FOffsetOwner) EcrireProprietaire(element, this);
  return element;
}

void TAllocateurParBloc::Liberer(void* AElement) {
  ORB_VERIFIER(AElement != nullptr, "libération d'un élément nil");
  if (!AElement) return;
  if (FOffsetOwner) {
    const bool vivant = Proprietaire(AElement) == this;
    ORB_VERIFIER(vivant, "libération d'un élément libre ou étranger à l'allocateur");
    if (!vivant) return;
    EcrireProprietaire(AElement, nullptr);
  }
  // This overwrites the element's first pointer-sized bytes with the current list head.
  std::memcpy(AElement, &FAddrRecyclage, sizeof(void*));
  FAddrRecyclage = AElement;
  --FNbElemsAlloues;
}

void TAllocateurParBloc::Reserver(int32_t ANombre) {
  // Nothing is carved here: the remaining elements are used first, and only the next block is
  // enlarged. For example, with 2 left and ANombre 10, the next block holds at least 8, though
  // NouveauBloc still caps it.
  if (ANombre <= FNbElemsAvantNouvelleAlloc) return;
  const int32_t manquants = ANombre - FNbElemsAvantNouvelleAlloc;
  if (manquants > FNbElementsProchaineAlloc) FNbElementsProchaineAlloc = manquants;
}

int32_t TAllocateurParBloc::ReserverChamp(int32_t AOctets) {
  ORB_VERIFIER(FDernierBloc == nullptr, "champ réservé après la première allocation");
  ORB_VERIFIER(AOctets >= 0, "taille de champ négative");
  const int32_t offset = FTailleBloc;
  // For example, size 24 with 8 bytes on an alignment of 8 gives 32 and answers 24. An offset is
  // therefore never 0, so 0 can mean "no slot".
  FTailleBloc = ArrondirA(int64_t(FTailleBloc) + std::max(AOctets, 0), FAlignement);
  return offset;
}

// Walks from the newest block back to the oldest. Elements still handed out become dangling.
void TAllocateurParBloc::Clear() {
  while (FDernierBloc) {
    TypeBlocMemoire* precedent = FDernierBloc->BlocPrecedent;
    ::operator delete(static_cast<void*>(FDernierBloc));
    FDernierBloc = precedent;
  }
  FNbElementsProchaineAlloc = FNbElementsPremierBloc;
  FNbElemsAvantNouvelleAlloc = 0;
  FAddrElementLibre = nullptr;
  FAddrRecyclage = nullptr;
  FNbElemsAlloues = 0;
}

const TAllocateurParBloc* TAllocateurParBloc::Proprietaire(const void* AElement) const {
  const TAllocateurParBloc* proprietaire = nullptr;
  if (FOffsetOwner) std::memcpy(&proprietaire, static_cast<const uint8_t*>(AElement) + FOffsetOwner, sizeof(proprietaire));
  return proprietaire;
}

void TAllocateurParBloc::EcrireProprietaire(void* AElement, const TAllocateurParBloc* AProprietaire) const {
  std::memcpy(static_cast<uint8_t*>(AElement) + FOffsetOwner, &AProprietaire, sizeof(AProprietaire));
}

// ---------------------------------------------------------------------------------------------

TAllocateurRawObjects::TAllocateurRawObjects(const TypeClasseObjetBrut& AClass, bool ADestructeurNecessaire,
                                             int32_t ANbElementsPremierBloc)
    : TAllocateurParBloc(AClass.TailleInstance, ANbElementsPremierBloc,
                         std::max<int32_t>(AClass.Alignement, int32_t(alignof(void*)))),
      FClass(AClass),
      FDestructeurNecessaire(ADestructeurNecessaire),
      FCleanupNecessaire(AClass.CleanupNecessaire) {
  // The live objects are found again through their owner slot.
  if (FDestructeurNecessaire || FCleanupNecessaire) FOffsetOwner = ReserverChamp(int32_t(sizeof(void*)));
}

// Destroys live objects before the base destructor frees the blocks.
TAllocateurRawObjects::~TAllocateurRawObjects() { TAllocateurRawObjects::Clear(); }

void TAllocateurRawObjects::Clear() {
  // The destructors must run before the base Clear, because they work on memory it frees.
  if (FNbElemsAlloues > 0 && (FDestructeurNecessaire || FCleanupNecessaire)) DetruireTousLesObjets();
  TAllocateurParBloc::Clear();
}

void* TAllocateurRawObjects::AllouerObjet() {
  void* objet = Allouer();
  // Only the instance bytes are zeroed; the owner slot lies past them and keeps the value Allouer
  // wrote.
  std::memset(objet, 0, size_t(FClass.TailleInstance));
  try {
    FClass.Initialiser(objet);
  } catch (...) {
    // On failure the element goes back to the recycle list, and the exception continues.
    Liberer(objet);
    throw;
  }
  return objet;
}

void TAllocateurRawObjects::DetruireObjet(void* AObjet) {
  ORB_VERIFIER(AObjet != nullptr, "destruction d'un objet nil");
  if (!AObjet) return;
  if (!(FDestructeurNecessaire || FCleanupNecessaire)) {
    Liberer(AObjet);
    return;
  }
  const bool vivant = Proprietaire(AObjet) == this;
  ORB_VERIFIER(vivant, "destruction d'un objet libre ou étranger à l'allocateur");
  if (!vivant) return;
  FClass.Detruire(AObjet);
  // The destructor may have given its storage back itself.
  if (Proprietaire(AObjet) == this) Liberer(AObjet);
}

void TAllocateurRawObjects::DetruireTousLesObjets() {
  if (!FOffsetOwner) return;
  for (TypeBlocMemoire* bloc = FDernierBloc; bloc; bloc = bloc->BlocPrecedent) {
    // Only the current block has elements never handed out, at its end.
    const int32_t utilises = bloc == FDernierBloc ? bloc->NbElems - FNbElemsAvantNouvelleAlloc : bloc->NbElems;
    for (int32_t i = 0; i < utilises; ++i) {
      uint8_t* element = bloc->Adresse + size_t(i) * size_t(FTailleBloc);
      if (Proprietaire(element)) DetruireObjet(element);
    }
  }
}
