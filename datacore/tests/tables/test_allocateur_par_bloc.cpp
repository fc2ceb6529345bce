/*
 * Tests the block allocators. TAllocateurParBloc hands out fixed-size elements from a chain of
 * blocks whose sizes grow, reuses released elements last in first out, and honours reservations.
 * TAllocateurRawObjects is accepted wherever a TAllocateurParBloc is; it hands out zeroed objects
 * of a described type, runs their destructors and reports their owner. The tests inspect the chain
 * through DernierBloc and the live count through NbElemsAlloues. Failed internal checks are turned
 * into exceptions by installing LeverEchec as the check handler, which is removed again before the
 * test goes on.
 */
#include "allocateur_par_bloc.h"
#include "assertion.h"
#include "collection_transactionnelle.h"
#include "exceptions.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

// Throwing from the handler lets EXPECT_THROW see a failed check; the file and line arguments are
// ignored.
void LeverEchec(const QString& AMessage, const char*, int) { throw EAssertionFailed(AMessage); }

// The element counts of the blocks taken by AAllocateur, oldest first.
std::vector<int32_t> TaillesDesBlocs(const TAllocateurParBloc& AAllocateur) {
  std::vector<int32_t> tailles;
  // DernierBloc and BlocPrecedent walk the chain newest first, so each count goes to the front to
  // give oldest first; an allocator with no block gives an empty vector.
  for (const TypeBlocMemoire* b = AAllocateur.DernierBloc(); b; b = b->BlocPrecedent) tailles.insert(tailles.begin(), b->NbElems);
  return tailles;
}

TEST(AllocateurParBloc, LesBlocsCroissentDeMoitiePlusUn) {
  struct Cas {
    int32_t Premier;
    std::vector<int32_t> Attendus;
  };
  // A block holds n + n/2 + 1 elements when the previous one held n, with integer division: 10
  // gives 16, 25, 38; 3 gives 5, 8, 13, 20; 1 gives 2, 4, 7.
  for (const Cas& cas : {Cas{10, {10, 16, 25, 38}}, Cas{3, {3, 5, 8, 13, 20}}, Cas{1, {1, 2, 4, 7}}}) {
    TAllocateurParBloc allocateur(12, cas.Premier);
    int32_t total = 0;
    for (int32_t n : cas.Attendus) total += n;
    // Allocating exactly the sum fills every expected block, so no extra block exists and no free
    // element is left.
    for (int32_t i = 0; i < total; ++i) allocateur.Allouer();
    EXPECT_EQ(TaillesDesBlocs(allocateur), cas.Attendus) << cas.Premier;
    EXPECT_EQ(allocateur.NbElemsAlloues(), total);
    EXPECT_EQ(allocateur.NbElemsAvantNouvelleAlloc(), 0);
    // Clear drops every block and restarts growth, so the next block has the first size again.
    allocateur.Clear();
    EXPECT_EQ(allocateur.NbElementsProchaineAlloc(), cas.Premier);
    EXPECT_EQ(allocateur.DernierBloc(), nullptr);
    allocateur.Allouer();
    EXPECT_EQ(TaillesDesBlocs(allocateur), std::vector<int32_t>{cas.Premier});
  }
  // A journal's blocks start at 3.
  TJournalRollback journal(8);
  EXPECT_EQ(journal.NbElementsProchaineAlloc(), 3);
}

TEST(AllocateurParBloc, UneReservationPrendUnSeulBloc) {
  TAllocateurParBloc allocateur(12, 10);
  // Nothing to make room for when the current block has it.
  allocateur.Allouer();
  // One element used in a block of 10 leaves 9, so reserving 9 takes no new block.
  allocateur.Reserver(9);
  EXPECT_EQ(allocateur.NbElementsProchaineAlloc(), 16);
  // The next block holds what the current one lacks, then growth goes on from it.
  allocateur.Reserver(109);
  EXPECT_EQ(allocateur.NbElementsProchaineAlloc(), 100);
  // 9 elements fill the first block and 100 the reserved one; the last one starts a block of 100 +
  // 50 + 1 = 151.
  for (int32_t i = 0; i < 109 + 1; ++i) allocateur.Allouer();
  EXPECT_EQ(TaillesDesBlocs(allocateur), (std::vector<int32_t>{10, 100, 151}));
  // A reservation never makes the next block smaller.
  allocateur.Reserver(1);
  // The 151 block still has 150 free, so the next size stays 151 + 75 + 1 = 227.
  EXPECT_EQ(allocateur.NbElementsProchaineAlloc(), 227);
}

TEST(AllocateurParBloc, LesElementsLibresSontReutilisesDAbord) {
  TAllocateurParBloc allocateur(4, 4);
  void* a = allocateur.Allouer();
  void* b = allocateur.Allouer();
  allocateur.Liberer(a);
  allocateur.Liberer(b);
  EXPECT_EQ(allocateur.Allouer(), b) << "the last released comes back first";
  EXPECT_EQ(allocateur.Allouer(), a);
  // Both allocations come from the free list, so no second block is taken.
  EXPECT_EQ(TaillesDesBlocs(allocateur), std::vector<int32_t>{4});
  EXPECT_EQ(allocateur.NbElemsAlloues(), 2);
}

// Many allocations and releases: live elements never overlap, keep what was written in them, and
// the live count follows.
TEST(AllocateurParBloc, AllocationsEtLiberationsAleatoires) {
  for (uint32_t graine = 1; graine <= 5; ++graine) {
    std::mt19937 alea(graine);
    // Element sizes of 8 to 47 bytes with first blocks of 2 force many blocks and much growth.
    const int32_t taille = int32_t(8 + alea() % 40);
    TAllocateurParBloc allocateur(taille, 2);
    // The step between elements can exceed the requested size; the alignment check below depends
    // on it.
    const int32_t taillePas = allocateur.TailleBloc();
    EXPECT_GE(taillePas, taille);
    std::map<uint8_t*, uint8_t> vivants;
    for (int pas = 0; pas < 4000; ++pas) {
      // Allocation is chosen about two times in three, and whenever nothing is live.
      if (vivants.empty() || alea() % 3 != 0) {
        auto* e = static_cast<uint8_t*>(allocateur.Allouer());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(e) % alignof(void*), 0u);
        // The nearest live elements on each side must lie at least taille bytes away, which proves
        // no two live elements overlap.
        auto suivant = vivants.lower_bound(e);
        if (suivant != vivants.end()) {
          ASSERT_GE(suivant->first, e + taille);
        }
        if (suivant != vivants.begin()) {
          ASSERT_LE(std::prev(suivant)->first + taille, e);
        }
        const auto motif = uint8_t(alea());
        // Each element gets its own byte pattern, so a write through a neighbour would show when
        // it is checked or released.
        std::memset(e, motif, size_t(taille));
        vivants[e] = motif;
      } else {
        auto it = vivants.begin();
        std::advance(it, alea() % vivants.size());
        for (int32_t i = 0; i < taille; ++i) ASSERT_EQ(it->first[i], it->second);
        allocateur.Liberer(it->first);
        vivants.erase(it);
      }
      ASSERT_EQ(allocateur.NbElemsAlloues(), int32_t(vivants.size()));
    }
    for (auto& [e, motif] : vivants)
      for (int32_t i = 0; i < taille; ++i) ASSERT_EQ(e[i], motif);
  }
}

int GDetruits = 0;

// An object with a field to finalise.
struct TObjetNomme {
  QString Nom;
  int32_t Valeur;
  ~TObjetNomme() { ++GDetruits; }
};

// A plain record.
struct TArticleSimple {
  int32_t A;
  double B;
};

TEST(AllocateurRawObjects, ObjetsZerosDetruitsEtRecycles) {
  GDetruits = 0;
  {
    TAllocateurRawObjects allocateur(ClasseObjetBrut<TObjetNomme>(), true, 4);
    EXPECT_TRUE(allocateur.CleanupNecessaire());
    // With cleanup, the owner field starts at or past the end of the object.
    EXPECT_GE(allocateur.OffsetOwner(), int32_t(sizeof(TObjetNomme)));
    std::vector<TObjetNomme*> objets;
    for (int i = 0; i < 50; ++i) {
      auto* o = static_cast<TObjetNomme*>(allocateur.AllouerObjet());
      EXPECT_EQ(o->Valeur, 0);
      EXPECT_TRUE(o->Nom.isEmpty());
      EXPECT_EQ(allocateur.Proprietaire(o), &allocateur);
      o->Nom = QStringLiteral("objet numéro %1, assez long pour être alloué").arg(i);
      o->Valeur = i;
      objets.push_back(o);
    }
    // Even indices 0 to 48 are destroyed: 25 destructors run and 25 objects stay live.
    for (int i = 0; i < 50; i += 2) allocateur.DetruireObjet(objets[size_t(i)]);
    EXPECT_EQ(GDetruits, 25);
    EXPECT_EQ(allocateur.NbElemsAlloues(), 25);
    EXPECT_EQ(allocateur.Proprietaire(objets[0]), nullptr);
    {
      DefinirGestionnaireVerification(&LeverEchec);
      EXPECT_THROW(allocateur.DetruireObjet(objets[0]), EAssertionFailed) << "destroyed twice";
      EXPECT_THROW(allocateur.Liberer(objets[0]), EAssertionFailed) << "released twice";
      DefinirGestionnaireVerification(nullptr);
    }
    auto* recycle = static_cast<TObjetNomme*>(allocateur.AllouerObjet());
    // The free list is last in first out and objets[48] was destroyed last.
    EXPECT_EQ(recycle, objets[48]);
    EXPECT_EQ(recycle->Valeur, 0) << "a recycled element is zeroed again";
    // The rest (25 + 1) goes with the allocator, their strings included (checked under ASan).
  }
  // 25 destroyed earlier, then the 25 odd ones and the recycled one when the allocator goes: 25 +
  // 26 = 51.
  EXPECT_EQ(GDetruits, 51);
}

TEST(AllocateurRawObjects, ClasseSimpleSansChampProprietaire) {
  TAllocateurRawObjects allocateur(ClasseObjetBrut<TArticleSimple>(), false, 10);
  EXPECT_FALSE(allocateur.CleanupNecessaire());
  EXPECT_EQ(allocateur.OffsetOwner(), 0);
  std::vector<void*> objets;
  for (int tour = 0; tour < 3; ++tour) {
    for (int i = 0; i < 100; ++i) {
      auto* a = static_cast<TArticleSimple*>(allocateur.AllouerObjet());
      EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(TArticleSimple), 0u);
      a->A = i;
      a->B = i;
      objets.push_back(a);
    }
    for (void* o : objets) allocateur.DetruireObjet(o);
    objets.clear();
    EXPECT_EQ(allocateur.NbElemsAlloues(), 0);
  }
  // The first round of 100 takes blocks of 10, 16, 25, 38 and 58, 147 elements in all.
  EXPECT_EQ(TaillesDesBlocs(allocateur), (std::vector<int32_t>{10, 16, 25, 38, 58})) << "later rounds reuse";
}

// An object whose destructor gives its storage back itself.
struct TObjetAutoLibere {
  TAllocateurParBloc* Allocateur;
  ~TObjetAutoLibere() {
    // A fresh object is zeroed, so only one given an allocator releases itself.
    if (Allocateur) Allocateur->Liberer(this);
  }
};

TEST(AllocateurRawObjects, UnDestructeurQuiLibereLuiMeme) {
  TAllocateurRawObjects allocateur(ClasseObjetBrut<TObjetAutoLibere>(), true, 2);
  auto* a = static_cast<TObjetAutoLibere*>(allocateur.AllouerObjet());
  auto* b = static_cast<TObjetAutoLibere*>(allocateur.AllouerObjet());
  a->Allocateur = &allocateur;
  // a releases its own storage from its destructor while b relies on DetruireObjet, and the count
  // must still end at 0.
  allocateur.DetruireObjet(a);
  allocateur.DetruireObjet(b);
  EXPECT_EQ(allocateur.NbElemsAlloues(), 0) << "each released once";
}

}  // namespace
