// Sorted sets and the merge sort against the standard containers and std::stable_sort, on the
// same data.

#include "ensemble_valeurs.h"
#include "liste_valeurs.h"
#include "tri_fusion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// A fixed seed gives the same values on every call, so the set and std::set benchmarks see
// identical data. Values may repeat, so a set can hold fewer than ATaille.
std::vector<uint32_t> Aleatoires(int64_t ATaille, uint32_t AGraine = 12345) {
  std::mt19937 alea(AGraine);
  std::vector<uint32_t> v(static_cast<size_t>(ATaille));
  for (uint32_t& x : v) x = alea();
  return v;
}

void EnsembleAjoutAleatoire(benchmark::State& AEtat) {
  const auto valeurs = Aleatoires(AEtat.range(0));
  // The set is built from empty inside the loop, so each iteration times the whole construction
  // and the destruction.
  for (auto _ : AEtat) {
    TypeEnsembleCardinal e;
    for (uint32_t x : valeurs) e.Add(x);
    benchmark::DoNotOptimize(e.Count());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void StdSetAjoutAleatoire(benchmark::State& AEtat) {
  const auto valeurs = Aleatoires(AEtat.range(0));
  for (auto _ : AEtat) {
    std::set<uint32_t> e;
    for (uint32_t x : valeurs) e.insert(x);
    benchmark::DoNotOptimize(e.size());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

// Ascending values: the set appends without searching.
void EnsembleAjoutCroissant(benchmark::State& AEtat) {
  for (auto _ : AEtat) {
    TypeEnsembleCardinal e;
    for (int64_t x = 0; x < AEtat.range(0); ++x) e.Add(uint32_t(x));
    benchmark::DoNotOptimize(e.Count());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void StdSetAjoutCroissant(benchmark::State& AEtat) {
  for (auto _ : AEtat) {
    std::set<uint32_t> e;
    // The end() hint makes each ascending insert amortised constant, the counterpart of the set's
    // append.
    for (int64_t x = 0; x < AEtat.range(0); ++x) e.insert(e.end(), uint32_t(x));
    benchmark::DoNotOptimize(e.size());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void EnsembleRecherche(benchmark::State& AEtat) {
  const auto valeurs = Aleatoires(AEtat.range(0));
  const auto cherchees = Aleatoires(AEtat.range(0), 999);
  TypeEnsembleCardinal e;
  // Built before the loop, so only the lookups are timed.
  e.AddNotSorted(std::span<const uint32_t>(valeurs));
  for (auto _ : AEtat) {
    int64_t trouves = 0;
    // Odd i looks up a value known to be present; even i looks up a draw from seed 999, which may
    // or may not be there.
    for (size_t i = 0; i < cherchees.size(); ++i) trouves += e.Contains(i % 2 ? valeurs[i] : cherchees[i]);
    benchmark::DoNotOptimize(trouves);
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void StdSetRecherche(benchmark::State& AEtat) {
  const auto valeurs = Aleatoires(AEtat.range(0));
  const auto cherchees = Aleatoires(AEtat.range(0), 999);
  const std::set<uint32_t> e(valeurs.begin(), valeurs.end());
  for (auto _ : AEtat) {
    int64_t trouves = 0;
    for (size_t i = 0; i < cherchees.size(); ++i) trouves += e.count(i % 2 ? valeurs[i] : cherchees[i]);
    benchmark::DoNotOptimize(trouves);
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void EnsembleUnion(benchmark::State& AEtat) {
  TypeEnsembleCardinal a, b;
  const auto va = Aleatoires(AEtat.range(0), 1), vb = Aleatoires(AEtat.range(0), 2);
  a.AddNotSorted(std::span<const uint32_t>(va));
  b.AddNotSorted(std::span<const uint32_t>(vb));
  // a + b builds a new set on each iteration. The item count covers both inputs, 2n.
  for (auto _ : AEtat) benchmark::DoNotOptimize((a + b).Count());
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0) * 2);
}

void StdSetUnion(benchmark::State& AEtat) {
  const auto va = Aleatoires(AEtat.range(0), 1), vb = Aleatoires(AEtat.range(0), 2);
  const std::set<uint32_t> a(va.begin(), va.end()), b(vb.begin(), vb.end());
  for (auto _ : AEtat) {
    std::set<uint32_t> u;
    // set_union emits its values in order, so the end() hint fits each insert.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::inserter(u, u.end()));
    benchmark::DoNotOptimize(u.size());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0) * 2);
}

// The sorts, on records sorted by a key with many duplicates (as the index entries are), and on
// nearly sorted data (one run with a few disorders).
struct Entree {
  uint32_t Cle;
  uint32_t Donnee;
};

std::vector<Entree> Entrees(int64_t ATaille, bool APresqueTriees) {
  std::mt19937 alea(7);
  std::vector<Entree> v(static_cast<size_t>(ATaille));
  // Random keys fall in 0..999, about 100 records per key at 100000. Donnee keeps the original
  // index, so the order of equal keys can be checked.
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = {APresqueTriees ? uint32_t(i) : uint32_t(alea() % 1000), uint32_t(i)};
  if (APresqueTriees)
    for (size_t k = 0; k < v.size() / 100; ++k) std::swap(v[alea() % v.size()], v[alea() % v.size()]);
  return v;
}

// Only Cle is compared, so a stable sort must keep equal keys in their input order.
int32_t ComparerEntrees(const Entree& A, const Entree& B) { return A.Cle < B.Cle ? -1 : (A.Cle > B.Cle ? 1 : 0); }

void TriFusion(benchmark::State& AEtat) {
  const auto donnees = Entrees(AEtat.range(0), AEtat.range(1) != 0);
  const TMergeSort<Entree>::TypeComparaison comparaison = ComparerEntrees;
  for (auto _ : AEtat) {
    // The copy is made with timing paused, so only the sort is measured.
    AEtat.PauseTiming();
    auto v = donnees;
    AEtat.ResumeTiming();
    TMergeSort<Entree>::Sort(std::span<Entree>(v), comparaison);
    benchmark::DoNotOptimize(v.data());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

void StdStableSort(benchmark::State& AEtat) {
  const auto donnees = Entrees(AEtat.range(0), AEtat.range(1) != 0);
  // Wrapping the comparator in std::function makes std::stable_sort pay an indirect call per
  // comparison, as TMergeSort does through its TypeComparaison.
  const std::function<bool(const Entree&, const Entree&)> inferieur = [](const Entree& A, const Entree& B) {
    return ComparerEntrees(A, B) < 0;
  };
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    auto v = donnees;
    AEtat.ResumeTiming();
    std::stable_sort(v.begin(), v.end(), inferieur);
    benchmark::DoNotOptimize(v.data());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

// The lists' own quicksort, for reference.
void ListeTriRapide(benchmark::State& AEtat) {
  const auto valeurs = Aleatoires(AEtat.range(0));
  for (auto _ : AEtat) {
    AEtat.PauseTiming();
    TypeListeCardinal l;
    l.Append(std::span<const uint32_t>(valeurs));
    AEtat.ResumeTiming();
    l.SortInPlace();
    benchmark::DoNotOptimize(l.Count());
  }
  AEtat.SetItemsProcessed(AEtat.iterations() * AEtat.range(0));
}

}  // namespace

BENCHMARK(EnsembleAjoutAleatoire)->Arg(1000)->Arg(100000);
BENCHMARK(StdSetAjoutAleatoire)->Arg(1000)->Arg(100000);
BENCHMARK(EnsembleAjoutCroissant)->Arg(100000);
BENCHMARK(StdSetAjoutCroissant)->Arg(100000);
BENCHMARK(EnsembleRecherche)->Arg(1000)->Arg(100000);
BENCHMARK(StdSetRecherche)->Arg(1000)->Arg(100000);
BENCHMARK(EnsembleUnion)->Arg(100000);
BENCHMARK(StdSetUnion)->Arg(100000);
// The second argument is 0 for random keys with many duplicates, and 1 for nearly sorted keys.
BENCHMARK(TriFusion)->Args({100000, 0})->Args({100000, 1});
BENCHMARK(StdStableSort)->Args({100000, 0})->Args({100000, 1});
BENCHMARK(ListeTriRapide)->Arg(100000);
