/*
 * Checks two kinds of storage through their public calls. The per-thread stores give each calling
 * thread its own object. Nettoyer drops the entries of threads that have ended, and the ownership
 * flag decides whether what those threads held is kept or left to its owner. TStockage is a queue
 * or stack of 32-bit integers kept in pages of ten. A counting TObject subclass shows whether
 * stored objects are destroyed.
 */
#include "stockage_donnees.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
// Raises the counter it was given each time one is destroyed, so a test can see whether a store
// freed it.
struct TObjetCompte : TObject {
  explicit TObjetCompte(int* ADetruits) : FDetruits(ADetruits) {}
  ~TObjetCompte() override { ++*FDetruits; }
  int* FDetruits;
};
}  // namespace

TEST(TStockageParThread, UneDonneeParThreadEtNettoyageDesThreadsTermines) {
  // Declared first: the store, destroyed before it, frees the object that counts into it.
  int detruits = 0;
  // The second argument true is the owning case; the third test passes false and the objects are
  // then left to their owner.
  TStockageObjetsParThread stockage(nullptr, true);
  TObject* principal = stockage.GetDonnees();
  // A second call from the same thread returns the same object rather than a new one.
  EXPECT_EQ(stockage.GetDonnees(), principal);

  TObject* duThread = nullptr;
  std::thread t([&] {
    duThread = stockage.GetDonnees();
    EXPECT_EQ(stockage.GetDonnees(), duThread);
    static_cast<TObjectList*>(duThread)->Add(new TObjetCompte(&detruits));
  });
  t.join();
  EXPECT_NE(duThread, principal);
  // The main thread's entry and the ended thread's entry; the latter stays until Nettoyer is
  // called.
  EXPECT_EQ(stockage.NombreThreads(), 2);

  stockage.Nettoyer();
  EXPECT_EQ(stockage.NombreThreads(), 1);
  // Owned objects of the ended thread survive it, in the cleaning thread's list.
  EXPECT_EQ(detruits, 0);
  EXPECT_EQ(static_cast<TObjectList*>(principal)->Count(), 1);
}

TEST(TStockageParThread, UnNouveauThreadNeRecoitJamaisLesDonneesDUnThreadMort) {
  TStockageInterfacesParThread stockage(nullptr);
  TObject* premier = nullptr;
  // Each lambda runs on a fresh thread that ends before the next one starts, so reusing a dead
  // thread's entry would show as premier == second.
  std::thread([&] { premier = stockage.GetDonnees(); }).join();
  TObject* second = nullptr;
  std::thread([&] { second = stockage.GetDonnees(); }).join();
  EXPECT_NE(premier, second);
  EXPECT_EQ(stockage.NombreThreads(), 2);
  stockage.Nettoyer();
  // Both threads have ended and the main thread never asked for data, so no entry is left.
  EXPECT_EQ(stockage.NombreThreads(), 0);
}

TEST(TStockageParThread, SansPossessionLesObjetsDesThreadsTerminesSontLaissesAuProprietaire) {
  int detruits = 0;
  auto* objet = new TObjetCompte(&detruits);
  {
    TStockageObjetsParThread stockage(nullptr, false);
    std::thread([&] { static_cast<TObjectList*>(stockage.GetDonnees())->Add(objet); }).join();
    stockage.Nettoyer();
  }
  // Neither the cleanup nor the store's destruction freed the object, so it is deleted by hand
  // below.
  EXPECT_EQ(detruits, 0);
  delete objet;
}

TEST(TStockage, FileEtPileAvecPagesDeDix) {
  struct Cas {
    bool filo;
    std::vector<int32_t> attendu;
  };
  // The same three values come back in insertion order when filo is false, and reversed when it is
  // true.
  for (const Cas& c : {Cas{false, {1, 2, 3}}, Cas{true, {3, 2, 1}}}) {
    TStockage s(c.filo);
    for (int32_t v : {1, 2, 3}) s.Add(v);
    std::vector<int32_t> lu;
    while (s.Encore()) lu.push_back(s.Extraire());
    EXPECT_EQ(lu, c.attendu);
    // Extracting from an empty store gives 0 rather than failing.
    EXPECT_EQ(s.Extraire(), 0);
    EXPECT_FALSE(s.Encore());
  }

  TStockage s(false);
  for (int i = 1; i <= 10; ++i) s.Add(i);
  // Ten values fill exactly one page; the eleventh value opens a second page.
  EXPECT_EQ(s.NbPages(), 1);
  s.Add(11);
  EXPECT_EQ(s.NbPages(), 2);
  EXPECT_EQ(s.Extraire(), 1);
  // Once one of the 11 values is extracted, 10 remain and a single page is reported again.
  EXPECT_EQ(s.NbPages(), 1);
  EXPECT_EQ(s.Len(), 10);
  EXPECT_EQ(s.Extraire(), 2);

  s.Vider();
  EXPECT_EQ(s.Len(), 0);
  s.Add(7);
  EXPECT_EQ(s.Extraire(), 7);

  TStockage a(false), b(false);
  a.Add(1);
  b.Add(2);
  b.Add(3);
  // Adding another store appends its values in order, so a holds 1, 2, 3. A null store adds
  // nothing and the count stays 3.
  a.Add(&b);
  a.Add(static_cast<const TStockage*>(nullptr));
  EXPECT_EQ(a.Len(), 3);
  EXPECT_EQ(a.Extraire(), 1);
  EXPECT_EQ(a.Extraire(), 2);
}

TEST(TPile, InstanceDuProcessus) {
  ASSERT_NE(TPile::Instance(), nullptr);
  EXPECT_TRUE(TPile::Instance()->StockageFILO());
}
