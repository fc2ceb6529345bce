/*
 * Checks the record table TXi: numbering that reuses free numbers, nested transaction levels,
 * hooks that can refuse changes, reading absent articles, record buffers and debug dumps.
 * TXiEssaiTableXi wraps the table's untyped calls in typed ones and exposes what its two
 * allocators hold. THookCompteur counts live articles and hands the table a copy of its count for
 * each level, so a rollback restores it. The first test drives random sequences and checks after
 * each step against a std::map. It also keeps a stack of the maps at which the open levels began.
 * The later tests pin down one behaviour each.
 */
#include "resultat.h"
#include "table_xi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <vector>

namespace {

// A record with a managed field, so that copies, backups and releases are seen by the sanitizers.
struct FicheTableXi {
  int32_t Valeur = 0;
  QString Nom;
  bool operator==(const FicheTableXi&) const = default;
};

const TypeChampInfo ChampsFicheTableXi[] = {
    {"Valeur", 0, offsetof(FicheTableXi, Valeur), &TypeInfoInteger},
    {"Nom", 4, offsetof(FicheTableXi, Nom), &TypeInfoUnicodeString},
};
const TypeInfoType TypeFicheTableXi{.Genre = TTypeKind::tkRecord, .Nom = "FicheTableXi", .Taille = 8,
                             .TailleMemoire = sizeof(FicheTableXi), .Champs = ChampsFicheTableXi, .NombreChamps = 2};

// Nom is derived from the value, e.g. 5 gives "fiche 5", so every equality check covers both
// fields at once.
FicheTableXi FTableXi(int32_t AValeur) { return FicheTableXi{AValeur, QStringLiteral("fiche %1").arg(AValeur)}; }

// Exposes what the allocators hold, to see that kept and backed-up articles are all given back.
class TXiEssaiTableXi : public TXi {
 public:
  TXiEssaiTableXi() : TXi(DescripteurArticle<FicheTableXi>(&TypeFicheTableXi)) {}
  // Allocator counts are protected members, reachable only through this subclass; the tests
  // compare them with the model's size to see that nothing is kept after levels close.
  int32_t ArticlesAlloues() const { return FAllocateurArticles.NbElemsAlloues(); }
  int32_t SauvegardesAllouees() const { return FAllocateurBackups.NbElemsAlloues(); }
  uint32_t Creer(const FicheTableXi& AFiche) { return CreerArticle(&AFiche); }
  bool Modifier(uint32_t ANumero, const FicheTableXi& AFiche) { return ModifierArticle(ANumero, &AFiche); }
  // Default-constructing first matters: for an absent number Lire resets the record to its
  // default, so Lu then returns FicheTableXi{}.
  FicheTableXi Lu(uint32_t ANumero) const {
    FicheTableXi f;
    Lire(ANumero, &f);
    return f;
  }
  // Built from GetNumerosArticles into an ordered map, so comparing with the model does not depend
  // on the order the table yields numbers in.
  std::map<uint32_t, FicheTableXi> Contenu() const {
    std::map<uint32_t, FicheTableXi> contenu;
    for (uint32_t n : GetNumerosArticles()) contenu[n] = Lu(n);
    return contenu;
  }
  // Compared with LibresAttendus, which is ascending, so the tests require NumerosLibres to be in
  // ascending order.
  std::vector<uint32_t> Libres() const { return std::vector<uint32_t>(NumerosLibres().begin(), NumerosLibres().end()); }
};

// A hook that keeps a state of its own (the live count it has seen), handing a copy at each level
// and taking it back on rollback; it refuses creations and modifications to a negative value.
struct CopieCompteur : TObject {
  // The count at the moment the level was opened, restored by Rollback.
  int32_t FNb;
  explicit CopieCompteur(int32_t ANb) : FNb(ANb) {}
};
class THookCompteur : public THookXi {
 public:
  // Must equal the number of live articles after every step; the random test asserts this,
  // including across Vider and rollbacks.
  int32_t FNb = 0;
  // Raised by each InitTransaction and lowered by each Commit or Rollback; asserted to be 0
  // whenever no level is open.
  int32_t FNiveauxOuverts = 0;
  // Negative values are refused, which is how the tests provoke a hook refusal.
  bool AvantCreation(uint32_t, const void* ADonnees) override { return static_cast<const FicheTableXi*>(ADonnees)->Valeur >= 0; }
  void ApresCreation(uint32_t) override { ++FNb; }
  bool AvantModification(uint32_t, const void*, const void* ANouvelles) override {
    return static_cast<const FicheTableXi*>(ANouvelles)->Valeur >= 0;
  }
  void ApresSuppression(uint32_t) override { --FNb; }
  // Emptying drops the count to zero; a later rollback brings back the level's saved count.
  void Vidage() override { FNb = 0; }
  std::unique_ptr<TObject> InitTransaction() override {
    ++FNiveauxOuverts;
    return std::make_unique<CopieCompteur>(FNb);
  }
  // A committed copy is only checked and discarded; the live count already holds the level's
  // changes.
  void Commit(TObject* ACopie) override {
    --FNiveauxOuverts;
    EXPECT_NE(ACopie, nullptr);
  }
  void Rollback(TObject* ACopie) override {
    --FNiveauxOuverts;
    // Restoring the saved count is what keeps FNb equal to the model after a rollback.
    FNb = static_cast<CopieCompteur*>(ACopie)->FNb;
  }
};

// The free numbers a table must hold for these live numbers: those below the highest live one.
std::vector<uint32_t> LibresAttendus(const std::map<uint32_t, FicheTableXi>& AContenu) {
  std::vector<uint32_t> libres;
  // An empty table has no highest number, so no free numbers. E.g. live {1,3,6}: highest 6, free
  // {2,4,5}.
  const uint32_t plusGrand = AContenu.empty() ? 0 : AContenu.rbegin()->first;
  for (uint32_t n = 1; n < plusGrand; ++n)
    if (!AContenu.count(n)) libres.push_back(n);
  return libres;
}

// The smallest free number, else size+1; with no holes the live numbers are exactly 1..size. E.g.
// {1,3} gives 2, {1,2} gives 3, empty gives 1.
uint32_t NumeroAttendu(const std::map<uint32_t, FicheTableXi>& AContenu) {
  const auto libres = LibresAttendus(AContenu);
  return libres.empty() ? uint32_t(AContenu.size()) + 1 : libres.front();
}

// ---------------------------------------------------------------------------------------------
// Random sequences of creations, modifications, deletions, emptying and levels at random depths,
// checked after every step against a map of the articles and a stack of the maps at which the
// open levels began.

TEST(TableXi, ConformeAuModeleSurDesSequencesAleatoires) {
  // Forty fixed seeds keep runs reproducible; the trace names the seed and step of any failure.
  for (uint32_t graine = 1; graine <= 40; ++graine) {
    SCOPED_TRACE(testing::Message() << "graine " << graine);
    std::mt19937 alea(graine);
    // Draws in [0, n).
    auto tirer = [&](int n) { return int32_t(alea() % uint32_t(n)); };
    TXiEssaiTableXi table;
    // A raw pointer is kept so the hook's state can still be read once the table owns it.
    auto* hook = new THookCompteur;
    table.AjouterHook(std::unique_ptr<THookXi>(hook));
    std::map<uint32_t, FicheTableXi> modele;
    std::vector<std::map<uint32_t, FicheTableXi>> niveaux;
    // Three draws in four pick a live number when there is one; otherwise a number in [0, size+3),
    // e.g. 0..4 for two articles, which may be 0, live, or absent.
    auto numeroAuHasard = [&]() -> uint32_t {
      if (!modele.empty() && tirer(4) != 0) {
        auto it = modele.begin();
        std::advance(it, tirer(int(modele.size())));
        return it->first;
      }
      return uint32_t(tirer(int(modele.size()) + 3));  // often missing, 0 included
    };
    for (int pas = 0; pas < 400; ++pas) {
      SCOPED_TRACE(testing::Message() << "pas " << pas);
      // Values range over -1..18; -1, drawn once in twenty, is the hook's refusal case.
      const int32_t valeur = tirer(20) - 1;  // -1: refused by the hook
      // Out of 16 draws: 3 create, 3 modify, 3 delete, 1 may empty, 2 open a level, 2 commit and 2
      // roll back.
      switch (tirer(16)) {
        case 0:
        case 1:
        case 2: {
          // Computed before the call, since a successful creation changes the model.
          const uint32_t attendu = NumeroAttendu(modele);
          const uint32_t numero = table.Creer(FTableXi(valeur));
          if (valeur < 0) {
            // A refused creation returns 0, sets the refusal status and names the refusing hook.
            ASSERT_EQ(numero, 0u);
            ASSERT_EQ(table.Statut(), KStatutCreationRefusee);
            ASSERT_EQ(table.HookRefus(), hook);
          } else {
            ASSERT_EQ(numero, attendu);
            ASSERT_EQ(table.Statut(), KStatutCree);
            modele[numero] = FTableXi(valeur);
          }
          break;
        }
        case 3:
        case 4:
        case 5: {
          const uint32_t n = numeroAuHasard();
          const bool fait = table.Modifier(n, FTableXi(valeur));
          // A missing number is reported as missing even when the value would also be refused.
          if (!modele.count(n)) {
            ASSERT_FALSE(fait);
            ASSERT_EQ(table.Statut(), KStatutModificationInexistant);
          } else if (valeur < 0) {
            ASSERT_FALSE(fait);
            ASSERT_EQ(table.Statut(), KStatutModificationRefusee);
          } else {
            ASSERT_TRUE(fait);
            modele[n] = FTableXi(valeur);
          }
          break;
        }
        case 6:
        case 7:
        case 8: {
          const uint32_t n = numeroAuHasard();
          // The return value must be true exactly when the model holds n; the erase result then
          // picks the status check.
          ASSERT_EQ(table.SupprimerArticle(n), modele.count(n) == 1);
          if (!modele.erase(n)) {
            ASSERT_EQ(table.Statut(), KStatutSuppressionInexistant);
          }
          break;
        }
        case 9:
          // Only one draw in four of this case empties, so emptying is about one step in 64.
          if (tirer(4) == 0) {
            table.Vider();
            modele.clear();
          }
          break;
        case 10:
        case 11:
          // Nesting is capped at six levels.
          if (niveaux.size() < 6) {
            ASSERT_EQ(table.InitTransaction(), &table);
            // The model at the start of the level, to be restored if it is rolled back.
            niveaux.push_back(modele);
          }
          break;
        case 12:
        case 13:
          if (!niveaux.empty()) {
            // A commit keeps the changes and only drops the innermost snapshot.
            table.Commit();
            niveaux.pop_back();
          }
          break;
        default:
          if (!niveaux.empty()) {
            table.Rollback();
            // Rolling back returns to the innermost snapshot.
            modele = niveaux.back();
            niveaux.pop_back();
          }
          break;
      }
      ASSERT_EQ(table.Contenu(), modele);
      ASSERT_EQ(table.NombreArticles(), int32_t(modele.size()));
      ASSERT_EQ(table.Libres(), LibresAttendus(modele));
      ASSERT_EQ(hook->FNb, int32_t(modele.size()));
      ASSERT_EQ(table.EstEnTransaction(), !niveaux.empty());
      // Covers 0, which is never a valid number, and numbers above the model's size.
      for (uint32_t n = 0; n <= uint32_t(modele.size()) + 2; ++n) ASSERT_EQ(table.ArticleExiste(n), modele.count(n) == 1);
      // Allocations are checked only outside every level, because open levels keep backups and
      // deleted articles for a possible rollback.
      if (niveaux.empty()) {
        // Out of every level: every article committed, nothing kept for a rollback.
        ASSERT_EQ(table.SauvegardesAllouees(), 0);
        ASSERT_EQ(table.ArticlesAlloues(), int32_t(modele.size()));
        ASSERT_EQ(hook->FNiveauxOuverts, 0);
        // Once committed, every article carries the validated stamp.
        for (const auto& [n, fiche] : modele) ASSERT_EQ(table.GetArticle(n, 0)->FTransaction, KEstampilleValidee);
      }
    }
    // Open levels are closed innermost first, each rollback restoring its own snapshot.
    while (!niveaux.empty()) {
      table.Rollback();
      modele = niveaux.back();
      niveaux.pop_back();
      ASSERT_EQ(table.Contenu(), modele);
      ASSERT_EQ(table.Libres(), LibresAttendus(modele));
    }
    ASSERT_EQ(table.ArticlesAlloues(), int32_t(modele.size()));
    ASSERT_EQ(table.SauvegardesAllouees(), 0);
  }
}

// Levels holding hundreds of creations, deleted in every order (the level's list of creations is
// then indexed), with numbers and memory reused, nested levels committed or rolled back, and
// emptying: the table always matches the model and gives every article back.
TEST(TableXi, GrandsNiveauxCreationsSupprimeesDansLeMemeNiveau) {
  for (uint32_t graine = 1; graine <= 12; ++graine) {
    SCOPED_TRACE(testing::Message() << "graine " << graine);
    std::mt19937 alea(graine);
    auto tirer = [&](int n) { return int32_t(alea() % uint32_t(n)); };
    TXiEssaiTableXi table;
    std::map<uint32_t, FicheTableXi> modele;
    // Each creation must get the number the model predicts, so numbering is checked across
    // hundreds of reuses.
    auto creer = [&](int ANombre) {
      for (int i = 0; i < ANombre; ++i) {
        const int32_t v = tirer(1000);
        const uint32_t numero = table.Creer(FTableXi(v));
        ASSERT_EQ(numero, NumeroAttendu(modele));
        modele[numero] = FTableXi(v);
      }
    };
    // Deletes random live articles, stopping early once the model is empty.
    auto supprimer = [&](int ANombre) {
      for (int i = 0; i < ANombre && !modele.empty(); ++i) {
        auto it = modele.begin();
        std::advance(it, tirer(int(modele.size())));
        ASSERT_TRUE(table.SupprimerArticle(it->first));
        modele.erase(it);
      }
    };
    // Some committed articles first, so that levels mix creations with older articles.
    creer(40);
    // Snapshot for the case where the outer level is rolled back.
    const auto avantExterieur = modele;
    table.InitTransaction();
    creer(300);
    // These deletions hit both the level's own creations and the 40 committed articles.
    supprimer(120);
    const auto avantInterieur = modele;
    table.InitTransaction();
    creer(150);
    supprimer(200);
    creer(60);
    // Odd seeds commit the inner level, even seeds roll it back to its snapshot.
    if (graine % 2) {
      table.Commit();
    } else {
      table.Rollback();
      modele = avantInterieur;
    }
    ASSERT_EQ(table.Contenu(), modele);
    // Still inside the outer level, so these changes mix with whatever the inner level left.
    supprimer(int(modele.size()) / 2);
    creer(80);
    if (graine % 3 == 0) {
      table.Vider();
      modele.clear();
      creer(50);
    }
    ASSERT_EQ(table.Contenu(), modele);
    ASSERT_EQ(table.Libres(), LibresAttendus(modele));
    // Seeds with remainder 0 or 1 modulo 4 commit the outer level. E.g. seed 6: inner rolled back,
    // emptied (6 % 3 == 0), outer rolled back, so the table returns to avantExterieur.
    if (graine % 4 < 2) {
      table.Commit();
      for (const auto& [n, fiche] : modele) ASSERT_EQ(table.GetArticle(n, 0)->FTransaction, KEstampilleValidee);
    } else {
      table.Rollback();
      modele = avantExterieur;
    }
    ASSERT_EQ(table.Contenu(), modele);
    ASSERT_EQ(table.Libres(), LibresAttendus(modele));
    ASSERT_EQ(table.ArticlesAlloues(), int32_t(modele.size()));
    ASSERT_EQ(table.SauvegardesAllouees(), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Numbering

TEST(TableXi, NumerotationReutiliseLesNumerosLibres) {
  struct Cas {
    const char* nom;
    int32_t nbCrees;
    std::vector<uint32_t> suppressions;
    uint32_t prochain;
    std::vector<uint32_t> libres;  // after the deletions
  };
  // Traced: create 1..5, delete 2 (free {2}), delete 5 and 4 (highest 3, free still {2}), next
  // creation 2. Free numbers above the new highest are dropped, so deleting 3 and 4 from 1..4
  // leaves none and the next is 3.
  const Cas cas[] = {
      {"suppression au milieu", 3, {2}, 2, {2}},
      {"suppression du milieu puis du plus grand", 3, {2, 3}, 2, {}},
      {"suppression du seul article", 1, {1}, 1, {}},
      {"suppression des deux plus grands", 4, {3, 4}, 3, {}},
      {"trou sous le nouveau plus grand", 5, {2, 5, 4}, 2, {2}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TXiEssaiTableXi table;
    // A fresh table numbers consecutively from 1.
    for (int32_t i = 1; i <= c.nbCrees; ++i) ASSERT_EQ(table.Creer(FTableXi(i)), uint32_t(i));
    for (uint32_t n : c.suppressions) ASSERT_TRUE(table.SupprimerArticle(n));
    EXPECT_EQ(table.Libres(), c.libres);
    EXPECT_EQ(table.Creer(FTableXi(99)), c.prochain);
  }
}

// ---------------------------------------------------------------------------------------------
// Levels

TEST(TableXi, ValidationInterneSuivieDAnnulationDefaitTout) {
  // begin, begin, modify, commit, roll back: the modification is undone and no level is left,
  // the two levels having been closed one each.
  TXiEssaiTableXi table;
  table.Creer(FTableXi(1));
  table.InitTransaction();
  table.InitTransaction();
  ASSERT_TRUE(table.Modifier(1, FTableXi(2)));
  // The inner commit merges into the outer level, so one level stays open and the later rollback
  // undoes the modification.
  table.Commit();
  EXPECT_TRUE(table.EstEnTransaction());
  table.Rollback();
  EXPECT_EQ(table.Lu(1), FTableXi(1));
  EXPECT_FALSE(table.EstEnTransaction());
  // Both levels closed: nothing pending and no backup left.
  EXPECT_EQ(table.NbTransactionsEnAttente(), 0);
  EXPECT_EQ(table.SauvegardesAllouees(), 0);
}

TEST(TableXi, AnnulationInterneLaisseLeNiveauExterieurEnAttente) {
  TXiEssaiTableXi table;
  table.Creer(FTableXi(1));
  table.InitTransaction();
  table.InitTransaction();
  ASSERT_TRUE(table.Modifier(1, FTableXi(2)));
  // Rolling back the inner level leaves the outer one open but without a transaction of its own,
  // as it had no change before the inner level opened.
  table.Rollback();
  EXPECT_EQ(table.Lu(1), FTableXi(1));
  EXPECT_EQ(table.NbTransactionsEnAttente(), 1);
  EXPECT_EQ(table.TransactionCourante(), nullptr);
  // The outer level still works as a level.
  ASSERT_TRUE(table.Modifier(1, FTableXi(3)));
  table.Rollback();
  EXPECT_EQ(table.Lu(1), FTableXi(1));
  EXPECT_FALSE(table.EstEnTransaction());
}

TEST(TableXi, CreationPuisSuppressionDansUnNiveau) {
  TXiEssaiTableXi table;
  table.InitTransaction();
  // Created and deleted inside the same level, then committed: the article is given back and
  // number 1 is not kept free, since no article lies above it.
  const uint32_t n = table.Creer(FTableXi(5));
  ASSERT_TRUE(table.SupprimerArticle(n));
  table.Commit();
  EXPECT_EQ(table.NombreArticles(), 0);
  EXPECT_EQ(table.ArticlesAlloues(), 0);
  EXPECT_TRUE(table.Libres().empty());
  EXPECT_EQ(table.Creer(FTableXi(6)), 1u);
}

TEST(TableXi, UneSeuleSauvegardeParArticleEtParNiveau) {
  TXiEssaiTableXi table;
  table.Creer(FTableXi(1));
  table.InitTransaction();
  ASSERT_TRUE(table.Modifier(1, FTableXi(2)));
  // A second modification in the same level keeps the first backup; the rollback restores value 1,
  // not the intermediate 2.
  ASSERT_TRUE(table.Modifier(1, FTableXi(3)));
  EXPECT_EQ(table.SauvegardesAllouees(), 1);
  table.Rollback();
  EXPECT_EQ(table.Lu(1), FTableXi(1));
  EXPECT_EQ(table.SauvegardesAllouees(), 0);
}

TEST(TableXi, SuppressionAnnuleeRendLArticleEtSonNumero) {
  TXiEssaiTableXi table;
  for (int32_t i = 1; i <= 3; ++i) table.Creer(FTableXi(i));
  // Kept to check that the rollback restores this very article object.
  const TArticleXi_* avant = table.GetArticle(3, 0);
  table.InitTransaction();
  ASSERT_TRUE(table.SupprimerArticle(3));
  ASSERT_TRUE(table.SupprimerArticle(1));
  EXPECT_FALSE(table.ArticleExiste(3));
  // Both deletions are undone; number 3 comes back as the highest, so no number is free and the
  // next creation is 4.
  table.Rollback();
  EXPECT_EQ(table.GetArticle(3, 0), avant);  // the same article, kept, not a copy
  EXPECT_EQ(table.Contenu(), (std::map<uint32_t, FicheTableXi>{{1, FTableXi(1)}, {2, FTableXi(2)}, {3, FTableXi(3)}}));
  EXPECT_TRUE(table.Libres().empty());
  EXPECT_EQ(table.Creer(FTableXi(4)), 4u);
}

TEST(TableXi, ViderDansUnNiveauPuisAnnuler) {
  TXiEssaiTableXi table;
  auto* hook = new THookCompteur;
  table.AjouterHook(std::unique_ptr<THookXi>(hook));
  for (int32_t i = 1; i <= 4; ++i) table.Creer(FTableXi(i));
  table.SupprimerArticle(2);
  const auto avant = table.Contenu();
  table.InitTransaction();
  table.Creer(FTableXi(7));
  table.Modifier(1, FTableXi(8));
  // Emptying inside a level clears the articles and the hook's count, and numbering restarts at 1.
  table.Vider();
  EXPECT_EQ(table.NombreArticles(), 0);
  EXPECT_EQ(hook->FNb, 0);
  EXPECT_EQ(table.Creer(FTableXi(9)), 1u);
  // The rollback restores the three articles, the free number 2 and the hook's count of 3, and
  // releases the articles made inside the level.
  table.Rollback();
  EXPECT_EQ(table.Contenu(), avant);
  EXPECT_EQ(table.Libres(), std::vector<uint32_t>{2});
  EXPECT_EQ(hook->FNb, 3);
  EXPECT_EQ(table.ArticlesAlloues(), 3);
  // Emptied and committed: everything is given back.
  table.InitTransaction();
  // Emptied and committed, the table holds no article and numbering restarts at 1.
  table.Vider();
  table.Commit();
  EXPECT_EQ(table.ArticlesAlloues(), 0);
  EXPECT_EQ(table.Creer(FTableXi(1)), 1u);
}

TEST(TableXi, NiveauSansChangementNAlloueRien) {
  TXiEssaiTableXi table;
  table.Creer(FTableXi(1));
  table.InitTransaction();
  table.InitTransaction();
  // Opening levels alone creates no transaction, though both levels are counted as pending.
  EXPECT_EQ(table.TransactionCourante(), nullptr);
  EXPECT_EQ(table.NbTransactionsEnAttente(), 2);
  EXPECT_EQ(table.Lu(1), FTableXi(1));
  table.Commit();
  table.Rollback();
  EXPECT_FALSE(table.EstEnTransaction());
}

TEST(TableXi, ValidationOuAnnulationSansNiveauEstUneErreur) {
  TXiEssaiTableXi table;
  table.Creer(FTableXi(1));
  // Closing with no level open throws and leaves the table as it was.
  EXPECT_THROW(table.Commit(), EInvalidOperation);
  EXPECT_THROW(table.Rollback(), EInvalidOperation);
  // One level opened and closed: a further close is again an error, and changes nothing.
  table.InitTransaction();
  table.Modifier(1, FTableXi(2));
  table.Commit();
  EXPECT_THROW(table.Rollback(), EInvalidOperation);
  EXPECT_EQ(table.Lu(1), FTableXi(2));
  EXPECT_FALSE(table.EstEnTransaction());
}

TEST(TableXi, DestructionAvecDesNiveauxOuverts) {
  // Everything kept for the open levels is given back (the sanitizers see the records).
  auto table = std::make_unique<TXiEssaiTableXi>();
  table->Creer(FTableXi(1));
  table->Creer(FTableXi(2));
  table->InitTransaction();
  table->Modifier(1, FTableXi(3));
  table->InitTransaction();
  table->SupprimerArticle(2);
  table->Creer(FTableXi(4));
  table->InitTransaction();
  table.reset();
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(TableXi, LectureDUnArticleAbsent) {
  TXiEssaiTableXi table;
  for (int32_t i = 1; i <= 3; ++i) table.Creer(FTableXi(i));
  table.SupprimerArticle(2);
  // 0 is never valid, 2 was deleted, and 4 and 1000 lie above the highest number.
  for (uint32_t n : {0u, 2u, 4u, 1000u}) {
    SCOPED_TRACE(n);
    FicheTableXi f = FTableXi(42);
    // A failed read returns false and resets the record to its default, not to the 42 it held.
    EXPECT_FALSE(table.Lire(n, &f));
    EXPECT_EQ(f, FicheTableXi{});
    // The second argument picks the outcome for an absent number: 0 returns null, 1 throws, and 2
    // and 3 return the same article whose FNumero is 0.
    EXPECT_EQ(table.GetArticle(n, 0), nullptr);
    EXPECT_THROW(table.GetArticle(n, 1), EExceptionArticleInexistant);
    EXPECT_EQ(table.GetArticle(n, 2)->FNumero, 0u);
    EXPECT_EQ(table.GetArticle(n, 3), table.GetArticle(n, 2));
    EXPECT_THROW(table.VerifierArticle(n, false), EExceptionArticleInexistant);
  }
  // With true, number 0 is accepted without an exception.
  EXPECT_NO_THROW(table.VerifierArticle(0, true));
  EXPECT_NO_THROW(table.VerifierArticle(3, false));
  // The static form accepts a null table and counts 0.
  EXPECT_EQ(TXi::NombreArticles(nullptr), 0);
  EXPECT_EQ(TXi::NombreArticles(&table), 2);
}

TEST(TableXi, MessageDeLArticleInexistant) {
  TXiEssaiTableXi table;
  try {
    table.VerifierArticle(7, false);
    FAIL();
  } catch (const EExceptionArticleInexistant& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Article inexistant"));
    EXPECT_EQ(e.FNumero, 7u);
    EXPECT_EQ(e.FTable, &table);
  }
  // The libraries' debug option, read through the data core's hook.
  DefinirLectureOptionDebug([] { return true; });
  EXPECT_EQ(EExceptionArticleInexistant(&table, 7).Message(), QStringLiteral("TXi Article inexistant"));
  EXPECT_EQ(EExceptionArticleInexistant(nullptr, 7).Message(), QStringLiteral("Article inexistant"));
  // Cleared so that later tests see the default message.
  DefinirLectureOptionDebug(nullptr);
}

TEST(TableXi, RefusDUnHookNeConsommeRien) {
  TXiEssaiTableXi table;
  auto* hook = new THookCompteur;
  table.AjouterHook(std::unique_ptr<THookXi>(hook));
  table.InitTransaction();
  // The refused creation consumes no number, and the level is still not materialised.
  EXPECT_EQ(table.Creer(FTableXi(-1)), 0u);
  EXPECT_EQ(table.HookRefus(), hook);
  EXPECT_EQ(table.TransactionCourante(), nullptr);  // a refused change does not materialise the level
  EXPECT_EQ(table.Creer(FTableXi(1)), 1u);
  // A successful creation clears the recorded refusal.
  EXPECT_EQ(table.HookRefus(), nullptr);
  EXPECT_FALSE(table.Modifier(1, FTableXi(-5)));
  EXPECT_EQ(table.Statut(), KStatutModificationRefusee);
  EXPECT_EQ(table.Lu(1), FTableXi(1));
  table.Commit();
  EXPECT_EQ(table.Contenu(), (std::map<uint32_t, FicheTableXi>{{1, FTableXi(1)}}));
}

// A creation from a buffer whose fields the article takes: the article holds the values, the
// buffer is left moved-from; a refused creation leaves the buffer whole; the next creation from
// any other record copies as usual; inside a level rolled back the article goes as any other.
TEST(TableXi, CreationDepuisUnTampon) {
  TXiEssaiTableXi table;
  table.AjouterHook(std::make_unique<THookCompteur>());
  FicheTableXi tampon = FTableXi(7);
  // The article takes the buffer's fields: the string is moved out, leaving it null.
  EXPECT_EQ(table.CreerArticleDepuisTampon(&tampon), 1u);
  EXPECT_EQ(table.Lu(1), FTableXi(7));
  EXPECT_TRUE(tampon.Nom.isNull()) << "the field was taken, not copied";
  tampon = FTableXi(-3);
  // Refused by the hook for -3, so the buffer keeps its values.
  EXPECT_EQ(table.CreerArticleDepuisTampon(&tampon), 0u);
  EXPECT_EQ(tampon, FTableXi(-3)) << "a refused creation takes nothing";
  const FicheTableXi source = FTableXi(8);
  // An ordinary creation copies, leaving the source unchanged.
  EXPECT_EQ(table.Creer(source), 2u);
  EXPECT_EQ(source, FTableXi(8));
  table.InitTransaction();
  tampon = FTableXi(9);
  EXPECT_EQ(table.CreerArticleDepuisTampon(&tampon), 3u);
  EXPECT_EQ(table.Lu(3), FTableXi(9));
  // The article created from a buffer inside the level goes with the rollback like any other.
  table.Rollback();
  EXPECT_EQ(table.Contenu(), (std::map<uint32_t, FicheTableXi>{{1, FTableXi(7)}, {2, FTableXi(8)}}));
}

TEST(TableXi, TamponsDEnregistrement) {
  TXiEssaiTableXi table;
  // Buffers come default-initialised and distinct; each is returned with the same flag it was
  // taken with.
  auto* a = static_cast<FicheTableXi*>(table.PrendreBuffer(true));
  EXPECT_EQ(*a, FicheTableXi{});
  *a = FTableXi(3);
  auto* b = static_cast<FicheTableXi*>(table.PrendreBuffer(false));
  EXPECT_NE(a, b);
  EXPECT_EQ(*b, FicheTableXi{});
  table.RendreBuffer(a, true);
  table.RendreBuffer(b, false);
}

TEST(TableXi, InterfaceSansCompteDeReferences) {
  TXiEssaiTableXi table;
  IInterface* i = &table;
  void* obtenu = nullptr;
  // QueryInterface hands back the table itself for IInterface and nulls the output for an unknown
  // identifier.
  EXPECT_EQ(i->QueryInterface(IInterface::IID, &obtenu), S_OK);
  EXPECT_EQ(obtenu, static_cast<void*>(i));
  EXPECT_EQ(i->QueryInterface(TGUID::Depuis("{12345678-0000-0000-0000-000000000000}"), &obtenu), E_NOINTERFACE);
  EXPECT_EQ(obtenu, nullptr);
  // Both calls return -1: no reference counting, so the table's lifetime stays with its owner.
  EXPECT_EQ(i->_AddRef(), -1);
  EXPECT_EQ(i->_Release(), -1);
}

TEST(TableXi, VidagesDeDebogage) {
  TXiEssaiTableXi table;
  for (int32_t i = 1; i <= 3; ++i) table.Creer(FTableXi(i * 10));
  table.SupprimerArticle(2);
  // A block is a fixed 4-byte marker, a 4-byte little-endian payload length, then the payload.
  auto texte = [](const QByteArray& ABloc) {
    EXPECT_GE(ABloc.size(), 8);
    EXPECT_EQ(ABloc.left(4), QByteArray::fromHex("efbeadde"));
    // E.g. length bytes 0x10 0x00 0x00 0x00 give 16, which must equal the block size minus the 8
    // header bytes.
    const uint32_t longueur = uint8_t(ABloc[4]) | uint8_t(ABloc[5]) << 8 | uint8_t(ABloc[6]) << 16 | uint32_t(uint8_t(ABloc[7])) << 24;
    EXPECT_EQ(longueur, uint32_t(ABloc.size() - 8));
    return TDebugStream::Decoder(ABloc.mid(8));
  };
  const QStringList noms = texte(TDbgXi::NomsChamps(&table));
  ASSERT_EQ(noms.size(), 2);
  EXPECT_TRUE(noms[0].startsWith("Valeur")) << noms[0].toStdString();
  EXPECT_TRUE(noms[1].startsWith("Nom")) << noms[1].toStdString();
  // Three rows are asked for with two live articles (1 and 3): each row is number then fields, and
  // the missing third row reads 0 with "<>" fields.
  EXPECT_EQ(texte(TDbgXi::Contenu(&table, 3)),
            (QStringList{"1", "10", "fiche 10", "3", "30", "fiche 30", "0", "<>", "<>"}));
  // One row starting at index 1, which is the second live article, number 3.
  EXPECT_EQ(texte(TDbgXi::Contenu(&table, 1, 1)), (QStringList{"3", "30", "fiche 30"}));
  // A null table gives an empty block.
  EXPECT_TRUE(TDbgXi::Contenu(nullptr, 1).isEmpty());
  EXPECT_TRUE(TDbgXi::NomsChamps(nullptr).isEmpty());
}

}  // namespace
