/*
 * Tests the transactional collections, a list and an ordered set of uint32_t plus the generic
 * template, against standard containers. Changes made after InitTrans are journalled so that
 * Rollback restores the state at which the level opened, while Commit hands the changes to the
 * enclosing level, whose own Rollback then undoes them too. Levels nest, and Journal is null when
 * none is open. Random sequences compare every step with a vector or set and a stack of saved
 * states; fixed cases trace nesting, full backups after Clear, capacity growth, check failures,
 * searches and sorted assignment.
 */
#include "assertion.h"
#include "collection_transactionnelle.h"
#include "exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Copies in iteration order, which for a set is ascending order.
std::vector<uint32_t> Contenu(const TCollection_Transactionnelle<uint32_t>& AColl) {
  return std::vector<uint32_t>(AColl.begin(), AColl.end());
}

// Throws, so a failed check inside a collection call surfaces as EAssertionFailed.
void LeverEchecCollectionTransactionnelle(const QString& AMessage, const char*, int) { throw EAssertionFailed(AMessage); }
int GNbEchecs = 0;
// Counts and returns, so the checked call goes on past the failure.
void CompterEchec(const QString&, const char*, int) { ++GNbEchecs; }

// Installs a check handler for the life of the object.
class HandlerVerification {
 public:
  // DefinirGestionnaireVerification returns the handler it replaces, which the destructor puts
  // back; the failure counter restarts with each handler.
  explicit HandlerVerification(TypeGestionnaireVerification AGestionnaire)
      : FPrecedent(DefinirGestionnaireVerification(AGestionnaire)) {
    GNbEchecs = 0;
  }
  ~HandlerVerification() { DefinirGestionnaireVerification(FPrecedent); }

 private:
  TypeGestionnaireVerification FPrecedent;
};

// ---------------------------------------------------------------------------------------------
// Random sequences of changes and levels, checked after each step against a plain vector and a
// stack of the states at which the open levels began.

TEST(CollectionTransactionnelle, ListeConformeAuModeleSurDesSequencesAleatoires) {
  for (uint32_t graine = 1; graine <= 60; ++graine) {
    SCOPED_TRACE(testing::Message() << "graine " << graine);
    std::mt19937 alea(graine);
    // tirer(n) draws in 0 to n - 1; n must be positive.
    auto tirer = [&](int n) { return int32_t(alea() % uint32_t(n)); };
    TListe_Transactionnelle liste;
    std::vector<uint32_t> modele;
    std::vector<std::vector<uint32_t>> niveaux;
    for (int pas = 0; pas < 300; ++pas) {
      const int32_t n = int32_t(modele.size());
      const uint32_t v = uint32_t(tirer(12));
      // Of 14 draws, 2 open a level, 2 commit and 3 roll back, so levels close more often than
      // they open and depth stays low.
      switch (tirer(14)) {
        case 0:
        case 1: {
          // p may equal n, so inserting at the end is tried as well.
          const int32_t p = tirer(n + 1);
          liste.Insert(p, v);
          modele.insert(modele.begin() + p, v);
          break;
        }
        case 2:
          liste.Append(v);
          modele.push_back(v);
          break;
        case 3:
          if (n > 0) {
            const int32_t p = tirer(n);
            ASSERT_EQ(liste.Delete(p), modele[size_t(p)]);
            modele.erase(modele.begin() + p);
          }
          break;
        case 4:
          if (n > 0) {
            const int32_t de = tirer(n), vers = tirer(n);
            // The element taken from de ends at index vers, as the erase then insert on the model
            // shows.
            liste.MovePos(de, vers);
            const uint32_t x = modele[size_t(de)];
            modele.erase(modele.begin() + de);
            modele.insert(modele.begin() + vers, x);
          }
          break;
        case 5:
          if (n > 0) {
            const int32_t p = tirer(n);
            liste.SetVal(p, v);
            modele[size_t(p)] = v;
          }
          break;
        case 6:
          if (tirer(3) == 0) {
            liste.Clear();
            modele.clear();
          } else {
            ASSERT_EQ(liste.RemoveAll(v), int32_t(std::count(modele.begin(), modele.end(), v)));
            std::erase(modele, v);
          }
          break;
        case 7: {
          if (tirer(4) == 0) {
            std::vector<uint32_t> valeurs(size_t(tirer(30)));
            for (auto& x : valeurs) x = uint32_t(tirer(12));
            liste.Assign(valeurs);
            modele = valeurs;
          } else if (n > 0) {
            const int32_t longueur = tirer(n + 1);
            // longueur is at most n, so Grow only shortens or keeps the length here.
            liste.Grow(longueur);
            modele.resize(size_t(longueur));
          }
          break;
        }
        case 8:
        case 9:
          // At most 7 levels are open at once.
          if (niveaux.size() < 7) {
            liste.InitTrans();
            niveaux.push_back(modele);
          }
          break;
        case 10:
        case 11:
          if (!niveaux.empty()) {
            liste.Commit();
            niveaux.pop_back();
          }
          break;
        default:
          if (!niveaux.empty()) {
            liste.Rollback();
            modele = niveaux.back();
            niveaux.pop_back();
          }
          break;
      }
      ASSERT_EQ(Contenu(liste), modele) << "pas " << pas;
      ASSERT_EQ(liste.NbTransactions(), int32_t(niveaux.size()));
      ASSERT_EQ(liste.EnTransaction(), !niveaux.empty());
      if (const TJournalRollback* journal = liste.Journal()) {
        // A journal never holds more full backups than open levels.
        ASSERT_LE(journal->NbBackups(), journal->NbTrans());
      }
    }
    // Closing the levels still open must step back through each saved state in turn.
    while (!niveaux.empty()) {
      liste.Rollback();
      modele = niveaux.back();
      niveaux.pop_back();
      ASSERT_EQ(Contenu(liste), modele);
    }
  }
}

TEST(CollectionTransactionnelle, EnsembleConformeAuModeleSurDesSequencesAleatoires) {
  for (uint32_t graine = 1; graine <= 60; ++graine) {
    SCOPED_TRACE(testing::Message() << "graine " << graine);
    std::mt19937 alea(graine);
    auto tirer = [&](int n) { return uint32_t(alea() % uint32_t(n)); };
    TEnsemble_Transactionnel ensemble;
    std::set<uint32_t> modele;
    std::vector<std::set<uint32_t>> niveaux;
    for (int pas = 0; pas < 300; ++pas) {
      // Values on both sides of 2^31, to catch a signed comparison.
      const uint32_t v = tirer(2) ? tirer(20) : 0xFFFFFFF0u + tirer(16);
      // Of 10 draws: 3 add, 2 remove, 1 clear or sorted assign, 2 open a level, 1 commits and 1
      // rolls back.
      switch (tirer(10)) {
        case 0:
        case 1:
        case 2:
          // Add and Remove report whether the set changed, just as std::set insert and erase do.
          ASSERT_EQ(ensemble.Add(v), modele.insert(v).second);
          break;
        case 3:
        case 4:
          ASSERT_EQ(ensemble.Remove(v), modele.erase(v) == 1);
          break;
        case 5:
          if (tirer(2)) {
            ensemble.Clear();
            modele.clear();
          } else {
            // Sorted values may repeat; the model keeps one of each, and so must AssignSorted.
            std::vector<uint32_t> valeurs(tirer(15));
            for (auto& x : valeurs) x = tirer(25);
            std::sort(valeurs.begin(), valeurs.end());
            ensemble.AssignSorted(valeurs);
            modele = std::set<uint32_t>(valeurs.begin(), valeurs.end());
          }
          break;
        case 6:
        case 7:
          if (niveaux.size() < 7) {
            ensemble.InitTrans();
            niveaux.push_back(modele);
          }
          break;
        case 8:
          if (!niveaux.empty()) {
            ensemble.Commit();
            niveaux.pop_back();
          }
          break;
        default:
          if (!niveaux.empty()) {
            ensemble.Rollback();
            modele = niveaux.back();
            niveaux.pop_back();
          }
          break;
      }
      ASSERT_EQ(Contenu(ensemble), std::vector<uint32_t>(modele.begin(), modele.end())) << "pas " << pas;
      ASSERT_EQ(ensemble.Contains(v), modele.count(v) == 1);
      const auto it = modele.find(v);
      // Find gives the index of a present value and -(Count) - 1 for any absent one, wherever it
      // would sort: with 3 elements a missing value gives -4.
      ASSERT_EQ(ensemble.Find(v), it == modele.end() ? -int32_t(modele.size()) - 1
                                                      : int32_t(std::distance(modele.begin(), it)));
      ASSERT_EQ(ensemble.NbTransactions(), int32_t(niveaux.size()));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Levels and full backups.

TEST(CollectionTransactionnelle, NiveauxImbriquesAnnulesEtValides) {
  TListe_Transactionnelle liste;
  liste.Assign(std::vector<uint32_t>{1, 2, 3, 4});
  EXPECT_EQ(liste.Journal(), nullptr) << "nothing is journalled outside a level";
  liste.InitTrans();
  liste.Insert(1, 10);
  liste.SetVal(0, 7);
  // Level 1 has turned {1, 2, 3, 4} into this.
  const std::vector<uint32_t> ouvertureNiveau2{7, 10, 2, 3, 4};
  liste.InitTrans();
  liste.Delete(2);
  liste.MovePos(0, 3);
  liste.SetVal(1, 99);
  liste.Append(5);
  liste.Rollback();
  // Every change of level 2 is undone, those of level 1 stay.
  EXPECT_EQ(Contenu(liste), ouvertureNiveau2);
  liste.InitTrans();
  // {7, 10, 2, 3, 4} becomes {4, 7, 10, 2, 3}, then deleting index 1 leaves {4, 10, 2, 3}.
  liste.MovePos(4, 0);
  liste.Delete(1);
  liste.Commit();
  EXPECT_EQ(Contenu(liste), (std::vector<uint32_t>{4, 10, 2, 3}));
  // The committed changes of level 2 now belong to level 1, so its rollback undoes them as well.
  liste.Rollback();
  EXPECT_EQ(Contenu(liste), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_FALSE(liste.EnTransaction());
}

TEST(CollectionTransactionnelle, SauvegardesCompletesEntreNiveaux) {
  struct Cas {
    const char* Nom;
    bool ClearNiveau1;
    int32_t BackupsApresCommit;
  };
  for (const Cas& cas : {Cas{"Clear in level 2 only: level 1 inherits its backup", false, 1},
                         Cas{"Clear in both levels: one backup remains", true, 1}}) {
    SCOPED_TRACE(cas.Nom);
    TListe_Transactionnelle liste;
    liste.Assign(std::vector<uint32_t>{5, 6, 7});
    liste.InitTrans();
    liste.Append(8);
    if (cas.ClearNiveau1) {
      liste.Clear();
      liste.Append(1);
    }
    liste.InitTrans();
    liste.Append(9);
    liste.Clear();
    // A Clear inside a level keeps the old array as a full backup, leaving the list with no
    // storage.
    EXPECT_EQ(liste.Capacity(), 0);
    // Each level that cleared holds one backup.
    EXPECT_EQ(liste.Journal()->NbBackups(), cas.ClearNiveau1 ? 2 : 1);
    liste.Append(3);
    liste.Insert(0, 2);
    liste.SetVal(1, 4);
    liste.Commit();
    EXPECT_EQ(liste.Journal()->NbBackups(), cas.BackupsApresCommit);
    // Clear left nothing, then 3 is appended, 2 inserted before it and index 1 set to 4.
    EXPECT_EQ(Contenu(liste), (std::vector<uint32_t>{2, 4}));
    // Changes after the backup are covered by it, even those of a later inner level.
    liste.InitTrans();
    liste.Append(11);
    liste.Commit();
    // Rolling back level 1 restores the contents from before it opened; with no level left, the
    // journal is gone.
    liste.Rollback();
    EXPECT_EQ(Contenu(liste), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(liste.Journal(), nullptr);
  }
}

TEST(CollectionTransactionnelle, ClearHorsTransactionGardeLeTableau) {
  TListe_Transactionnelle liste;
  liste.Append(1);
  EXPECT_EQ(liste.Capacity(), 20) << "an empty collection makes room for 20";
  for (uint32_t i = 2; i <= 21; ++i) liste.Append(i);
  // 20 + 10 + 1 = 31 once the 21st element arrives.
  EXPECT_EQ(liste.Capacity(), 31) << "a full one grows by half plus one";
  liste.Clear();
  EXPECT_EQ(liste.Count(), 0);
  // Outside a level no old value must be kept, so Clear keeps the array.
  EXPECT_EQ(liste.Capacity(), 31);
}

TEST(CollectionTransactionnelle, GrowDansUnNiveauEstAnnulable) {
  TListe_Transactionnelle liste;
  liste.Assign(std::vector<uint32_t>{1, 2, 3, 4, 5});
  liste.InitTrans();
  liste.Grow(2);
  EXPECT_EQ(Contenu(liste), (std::vector<uint32_t>{1, 2}));
  // Grow sets the capacity to the new length as well.
  EXPECT_EQ(liste.Capacity(), 2);
  liste.Rollback();
  EXPECT_EQ(Contenu(liste), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST(CollectionTransactionnelle, ValeursDeLaTailleDUnPointeur) {
  int a = 0, b = 0, c = 0;
  TCollection_Transactionnelle<int*> coll;
  coll.Inserer(0, &a);
  coll.Inserer(1, &b);
  coll.InitTrans();
  coll.Inserer(0, &c);
  coll.Delete(2);
  // {&c, &a, &b} loses index 2, then &c moves to index 1, giving {&a, &c}; the rollback must still
  // give {&a, &b}.
  coll.Deplacer(0, 1);
  coll.Rollback();
  ASSERT_EQ(coll.Count(), 2);
  EXPECT_EQ(coll.GetVal(0), &a);
  EXPECT_EQ(coll.GetVal(1), &b);
}

TEST(CollectionTransactionnelle, ValidationOuAnnulationSansNiveauEstUneErreur) {
  TListe_Transactionnelle liste;
  liste.Append(1);
  {
    HandlerVerification h(&LeverEchecCollectionTransactionnelle);
    EXPECT_THROW(liste.Commit(), EAssertionFailed);
    EXPECT_THROW(liste.Rollback(), EAssertionFailed);
    liste.InitTrans();
    liste.Commit();
    // The commit closed the only level, so a second one has nothing to close.
    EXPECT_THROW(liste.Commit(), EAssertionFailed) << "one commit per level";
  }
  {
    // A handler that returns: the call is reported and changes nothing.
    HandlerVerification h(&CompterEchec);
    // Each call below is invalid on a one-element list: no level is open, indices 5, -1 and 1 are
    // out of range for a change, and 4 for a read.
    liste.Rollback();
    liste.Delete(5);
    liste.Insert(-1, 3);
    liste.MovePos(0, 1);
    liste.SetVal(1, 2);
    // A failed read returns 0.
    EXPECT_EQ(liste.GetVal(4), 0u);
    EXPECT_EQ(GNbEchecs, 6);
  }
  EXPECT_EQ(Contenu(liste), std::vector<uint32_t>{1});
}

// ---------------------------------------------------------------------------------------------
// Lists and sets.

TEST(CollectionTransactionnelle, ListeRechercheRetraitEtParcours) {
  TListe_Transactionnelle liste;
  liste.Assign(std::vector<uint32_t>{4, 7, 4, 1, 4});
  EXPECT_TRUE(liste.Contains(7));
  EXPECT_FALSE(liste.Contains(9));
  // RemoveAll returns how many it removed, here three 4s.
  EXPECT_EQ(liste.RemoveAll(4), 3);
  EXPECT_EQ(liste.RetirerValeur(7), 1);
  EXPECT_TRUE(liste.IsEqual(std::vector<uint32_t>{1}));
  // IsEqual compares length as well as values.
  EXPECT_FALSE(liste.IsEqual(std::vector<uint32_t>{1, 1}));
  liste.Append(2);
  auto e = liste.GetEnumerator();
  // The enumerator starts before the first element, so MoveNext comes before each GetCurrent.
  EXPECT_EQ(e.FPos, -1);
  std::vector<uint32_t> vus;
  while (e.MoveNext()) vus.push_back(e.GetCurrent());
  EXPECT_EQ(vus, (std::vector<uint32_t>{1, 2}));
  const TDynArray<uint32_t> copie = liste.Items();
  liste.SetVal(0, 9);
  EXPECT_EQ(copie[0], 1u) << "Items is a copy";
}

TEST(CollectionTransactionnelle, EnsembleFindEtAssignSorted) {
  TEnsemble_Transactionnel ensemble;
  EXPECT_FALSE(ensemble.Contains(0));
  // Absent values give -(Count) - 1: -1 on an empty set, -6 with five elements, whatever the
  // value.
  EXPECT_EQ(ensemble.Find(3), -1);
  ensemble.AssignSorted(std::vector<uint32_t>{10, 20, 30, 40, 50});
  for (uint32_t absent : {5u, 25u, 60u}) EXPECT_EQ(ensemble.Find(absent), -6) << absent;
  EXPECT_EQ(ensemble.Find(30), 2);
  int32_t pos = -1;
  // Chercher gives the insertion point instead: 25 would go at index 2.
  EXPECT_FALSE(ensemble.Chercher(25, pos));
  EXPECT_EQ(pos, 2);
  EXPECT_FALSE(ensemble.Add(20));
  // A signed comparison would put this value first instead of last.
  EXPECT_TRUE(ensemble.Add(0x80000000u));
  EXPECT_EQ(ensemble.GetVal(ensemble.Count() - 1), 0x80000000u) << "compared unsigned";

  ensemble.AssignSorted(std::vector<uint32_t>{1, 1, 2});
  // A repeated value is kept once.
  EXPECT_EQ(Contenu(ensemble), (std::vector<uint32_t>{1, 2}));
  try {
    ensemble.AssignSorted(std::vector<uint32_t>{2, 1});
    ADD_FAILURE() << "a decreasing list must raise";
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Liste non triée en argument de TEnsemble_Transactionnel.AssignSorted"));
  }
  EXPECT_EQ(ensemble.Count(), 0) << "the set was cleared";

  // Inside a level the failed assignment is undone with the level.
  ensemble.AssignSorted(std::vector<uint32_t>{3, 4});
  ensemble.InitTrans();
  // The set is already cleared when the order error is raised, so only the level's rollback brings
  // {3, 4} back.
  EXPECT_THROW(ensemble.AssignSorted(std::vector<uint32_t>{5, 9, 6}), ERangeError);
  ensemble.Rollback();
  EXPECT_EQ(Contenu(ensemble), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(ensemble.RetirerValeur(3), 1);
  // A second removal finds nothing and returns 0.
  EXPECT_EQ(ensemble.RetirerValeur(3), 0);
}

}  // namespace

// Assigning a collection its own elements after a full backup of the level: Clear frees the array
// the values were read from, so they must be copied first (a use after free otherwise, seen under
// the address sanitizer).
TEST(CollectionTransactionnelle, AssignerSesPropresElementsApresUneSauvegardeComplete) {
  TListe_Transactionnelle liste;
  TEnsemble_Transactionnel ensemble;
  for (uint32_t i = 1; i <= 5; ++i) {
    liste.Append(i);
    ensemble.Add(i);
  }
  liste.InitTrans();
  ensemble.InitTrans();
  liste.Clear();
  ensemble.Clear();
  for (uint32_t i = 10; i <= 14; ++i) {
    liste.Append(i);
    ensemble.Add(i);
  }
  // Both spans point into the collections' own storage.
  liste.Assign(std::span<const uint32_t>(liste.begin(), liste.end()));
  ensemble.AssignSorted(std::span<const uint32_t>(ensemble.begin(), ensemble.end()));
  EXPECT_EQ(std::vector<uint32_t>(liste.begin(), liste.end()), (std::vector<uint32_t>{10, 11, 12, 13, 14}));
  EXPECT_EQ(std::vector<uint32_t>(ensemble.begin(), ensemble.end()), (std::vector<uint32_t>{10, 11, 12, 13, 14}));
  // The rollback must still return the contents from before the level, despite the
  // self-assignment.
  liste.Rollback();
  ensemble.Rollback();
  EXPECT_EQ(std::vector<uint32_t>(liste.begin(), liste.end()), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(std::vector<uint32_t>(ensemble.begin(), ensemble.end()), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}
