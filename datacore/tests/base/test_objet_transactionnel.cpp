// Transactional objects: the lazy levels against a plain stack of saved values, the copies freed
// and finalised as levels close, the reset when a rollback has nothing to restore, destruction
// rolling back, and the collection of singletons.

#include "objet_transactionnel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A transactional object with one value. Its destructor reports the value it ends with.
class TValeurTransactionnelle : public TObjetTransactionnel {
 public:
  explicit TValeurTransactionnelle(int* AValeurFinale = nullptr, int* AFinalisations = nullptr,
                                   int* AReinitialisations = nullptr)
      : FValeurFinale(AValeurFinale), FFinalisations(AFinalisations), FReinitialisations(AReinitialisations) {}
  ~TValeurTransactionnelle() override {
    if (FValeurFinale) *FValeurFinale = Valeur;
  }
  void Changer(int AValeur) {
    Materialiser();
    Valeur = AValeur;
  }
  void Initialiser() override { Valeur = 0; }
  int Valeur = 0;

 protected:
  std::unique_ptr<TObjetTransactionnel> CreerCopie() const override {
    auto copie = std::make_unique<TValeurTransactionnelle>();
    copie->Valeur = Valeur;
    return copie;
  }
  void RestaurerDepuis(const TObjetTransactionnel& ACopie) override {
    Valeur = static_cast<const TValeurTransactionnelle&>(ACopie).Valeur;
  }
  void FinaliserCopie(TObjetTransactionnel&) override {
    if (FFinalisations) ++*FFinalisations;
  }
  void ReinitialiserSansCopie() override {
    if (FReinitialisations) ++*FReinitialisations;
  }

 private:
  int* FValeurFinale;
  int* FFinalisations;
  int* FReinitialisations;
};

using TPossede = std::unique_ptr<TValeurTransactionnelle, TLibererObjetTransactionnel>;

}  // namespace

// Random sequences of levels and changes: the value and the level always match a stack of the
// values saved at each opening, whatever mix of pending and materialised levels the object holds.
TEST(ObjetTransactionnel, NiveauxParesseuxCommeUnePile) {
  std::mt19937 alea(20240517);
  for (int essai = 0; essai < 200; ++essai) {
    int finalisations = 0;
    TPossede objet(new TValeurTransactionnelle(nullptr, &finalisations));
    std::vector<int> pile;
    int valeur = 0;
    int materialisations = 0;
    for (int pas = 0; pas < 40; ++pas) {
      switch (alea() % 4) {
        case 0:
          objet->InitTransaction();
          pile.push_back(valeur);
          break;
        case 1: {
          const bool prise = objet->NbDemandesTransactions() > 0;
          valeur = int(alea() % 1000);
          objet->Changer(valeur);
          materialisations += prise;
          break;
        }
        case 2:
          if (pile.empty()) break;
          objet->Commit();
          pile.pop_back();
          break;
        case 3:
          if (pile.empty()) break;
          objet->Rollback();
          valeur = pile.back();
          pile.pop_back();
          break;
      }
      ASSERT_EQ(objet->Valeur, valeur) << "essai " << essai << " pas " << pas;
      ASSERT_EQ(objet->NiveauTransaction(), int32_t(pile.size()));
      ASSERT_EQ(objet->EnTransaction(), !pile.empty());
    }
    while (!pile.empty()) {
      objet->Rollback();
      valeur = pile.back();
      pile.pop_back();
    }
    EXPECT_EQ(objet->Valeur, valeur);
    EXPECT_EQ(objet->Backup(), nullptr);
    // Every copy taken was finalised once when its level closed.
    EXPECT_EQ(finalisations, materialisations);
  }
}

TEST(ObjetTransactionnel, CopieUniqueParNiveauEtNiveauxEnAttente) {
  TPossede objet(new TValeurTransactionnelle());
  objet->InitTransaction();
  objet->InitTransaction();
  objet->Changer(5);  // one copy for the inner level, the outer one still pending in it
  objet->Changer(6);  // no second copy
  ASSERT_NE(objet->Backup(), nullptr);
  EXPECT_EQ(objet->Backup()->NbDemandesTransactions(), 1);
  EXPECT_EQ(objet->Backup()->Backup(), nullptr);
  EXPECT_EQ(objet->NiveauTransaction(), 2);

  // The inner commit hands the copy to the outer level; the outer rollback restores from it.
  objet->Commit();
  EXPECT_EQ(objet->NiveauTransaction(), 1);
  EXPECT_EQ(objet->Valeur, 6);
  objet->Rollback();
  EXPECT_EQ(objet->Valeur, 0);
  EXPECT_FALSE(objet->EnTransaction());
}

TEST(ObjetTransactionnel, RollbackSansCopieReinitialise) {
  int reinitialisations = 0;
  TPossede objet(new TValeurTransactionnelle(nullptr, nullptr, &reinitialisations));
  objet->InitTransaction();
  objet->Rollback();  // a pending level: only uncounted
  EXPECT_EQ(reinitialisations, 0);
  objet->Rollback();  // nothing at all
  EXPECT_EQ(reinitialisations, 1);
  objet->Commit();  // nothing, and no harm
  EXPECT_FALSE(objet->EnTransaction());
}

TEST(ObjetTransactionnel, LaDestructionAnnuleLesNiveauxOuverts) {
  int finale = -1;
  int finalisations = 0;
  auto* objet = new TValeurTransactionnelle(&finale, &finalisations);
  objet->Changer(1);  // outside any level: committed
  objet->InitTransaction();
  objet->Changer(2);
  objet->InitTransaction();
  objet->InitTransaction();
  objet->Changer(3);
  objet->Liberer();
  EXPECT_EQ(finale, 1);
  EXPECT_EQ(finalisations, 2);
}

TEST(CollectionSingletonsTransactionnels, NiveauxSurChaqueValeurEtRemplacementParClasse) {
  struct TAutre : TValeurTransactionnelle {};
  int finale = -1;
  TCollectionSingletonsTransactionnels collection;
  collection.Ajouter(TObjetTransactionnelPossede(new TValeurTransactionnelle(&finale)));
  collection.Ajouter(TObjetTransactionnelPossede(new TAutre()));
  ASSERT_EQ(collection.Count(), 2);
  auto* premier = collection.Get<TValeurTransactionnelle>();
  auto* autre = collection.Get<TAutre>();
  ASSERT_NE(premier, nullptr);
  ASSERT_NE(autre, nullptr);
  EXPECT_NE(static_cast<TObjetTransactionnel*>(premier), static_cast<TObjetTransactionnel*>(autre));

  collection.InitTransaction();
  premier->Changer(4);
  autre->Changer(8);
  collection.InitTransaction();
  premier->Changer(5);
  collection.Rollback();
  EXPECT_EQ(premier->Valeur, 4);
  collection.Commit();
  EXPECT_EQ(premier->Valeur, 4);
  EXPECT_EQ(autre->Valeur, 8);
  collection.Initialiser();
  EXPECT_EQ(premier->Valeur, 0);

  // A second object of the same class replaces the first, which is freed.
  premier->InitTransaction();
  premier->Changer(9);
  collection.Ajouter(TObjetTransactionnelPossede(new TValeurTransactionnelle()));
  EXPECT_EQ(finale, 0);  // freed through Liberer: its open level was rolled back first
  EXPECT_EQ(collection.Count(), 2);
}
