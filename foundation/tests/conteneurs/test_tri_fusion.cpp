#include "tri_fusion.h"

#include "exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// An element with a key to sort on and its original place, to see stability.
struct Marque {
  int32_t Cle = 0;
  int32_t Origine = 0;
};

int32_t ComparerCles(const Marque& A, const Marque& B) { return A.Cle < B.Cle ? -1 : (A.Cle > B.Cle ? 1 : 0); }

std::vector<Marque> Donnees(const char* AForme, int32_t ATaille, std::mt19937& AAlea) {
  std::vector<Marque> v(static_cast<size_t>(ATaille));
  const std::string forme = AForme;
  for (int32_t i = 0; i < ATaille; ++i) {
    int32_t cle;
    if (forme == "doublons")
      cle = int32_t(AAlea() % 8);
    else if (forme == "triee")
      cle = i / 3;
    else if (forme == "inverse")
      cle = ATaille - i / 2;
    else if (forme == "dents")  // long ascending teeth: long runs whose merges gallop
      cle = (i % 500) + int32_t(AAlea() % 3);
    else if (forme == "blocs")  // interleaved blocks of two runs
      cle = (i / 64) % 2 == 0 ? i : i - 64;
    else
      cle = int32_t(AAlea());
    v[size_t(i)] = {cle, i};
  }
  return v;
}

}  // namespace

TEST(TriFusion, StableCommeLaReference) {
  std::mt19937 alea(2024);
  for (const char* forme : {"doublons", "triee", "inverse", "dents", "blocs", "hasard"}) {
    for (int32_t taille : {0, 1, 2, 31, 32, 33, 64, 65, 1000, 100000}) {
      std::vector<Marque> v = Donnees(forme, taille, alea);
      std::vector<Marque> reference = v;
      std::stable_sort(reference.begin(), reference.end(),
                       [](const Marque& A, const Marque& B) { return ComparerCles(A, B) < 0; });
      TMergeSort<Marque>::Sort(std::span<Marque>(v), ComparerCles);
      ASSERT_TRUE(std::equal(v.begin(), v.end(), reference.begin(),
                             [](const Marque& A, const Marque& B) { return A.Cle == B.Cle && A.Origine == B.Origine; }))
          << forme << " " << taille;
    }
  }
}

TEST(TriFusion, ComparaisonMethodeEtTableauxDuSysteme) {
  // The comparison as a method pointer, on the system's shared arrays and on texts.
  TStringDynArray t{"poire", "Pomme", "abricot", "Poire", "pomme"};
  const TMergeSort<QString>::TypeComparaison sansCasse = TypeListeString::ComparaisonSansCasse();
  TMergeSort<QString>::Sort(t, sansCasse);
  EXPECT_EQ(std::vector<QString>(t.begin(), t.end()),
            (std::vector<QString>{"abricot", "poire", "Poire", "Pomme", "pomme"}));
  // Descending order through the comparison.
  std::vector<int32_t> v{3, 1, 2};
  TMergeSort<int32_t>::Sort(std::span<int32_t>(v), [](const int32_t& A, const int32_t& B) { return B - A; });
  EXPECT_EQ(v, (std::vector<int32_t>{3, 2, 1}));
}

TEST(TriFusion, LongueurMinimaleDesRuns) {
  const std::pair<int32_t, int32_t> cas[] = {{31, 31}, {32, 16}, {33, 17}, {64, 16}, {65, 17}, {1000, 32}, {1024, 16}};
  for (const auto& [n, attendu] : cas) EXPECT_EQ(TMergeSort<int32_t>::MinRunLength(n), attendu) << n;
}

TEST(TriFusion, PlagesEtErreurs) {
  std::vector<int32_t> v{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  auto cmp = [](const int32_t& A, const int32_t& B) { return A < B ? -1 : (A > B ? 1 : 0); };
  TMergeSort<int32_t>::SortRange(std::span<int32_t>(v), cmp, 2, 7);
  EXPECT_EQ(v, (std::vector<int32_t>{9, 8, 3, 4, 5, 6, 7, 2, 1, 0}));
  TMergeSort<int32_t>::SortRange(std::span<int32_t>(v), cmp, 10, 10);

  struct Cas {
    int32_t de, a;
    const char* message;
  };
  const Cas cas[] = {{3, 2, "fromIndex > toIndex"}, {-1, 5, "fromIndex < 0"}, {0, 11, "toIndex > arrayLen"}};
  for (const Cas& c : cas) {
    const std::vector<int32_t> avant = v;
    try {
      TMergeSort<int32_t>::SortRange(std::span<int32_t>(v), cmp, c.de, c.a);
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.NomClasse(), "Exception");
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(v, avant);
  }
}

// A comparison that is no order: the sort either ends or raises the contract error, and the
// array always holds the same elements. The same when the comparison itself raises mid-merge.
TEST(TriFusion, ComparaisonsIncoherentesOuQuiLevent) {
  int contrats = 0;
  for (uint32_t graine = 1; graine <= 60; ++graine) {
    std::mt19937 alea(graine);
    const int32_t taille = graine % 2 ? 3000 : 40;
    std::vector<QString> v;
    for (int32_t i = 0; i < taille; ++i) v.push_back(QString::number(i));
    try {
      TMergeSort<QString>::Sort(std::span<QString>(v),
                                [&alea](const QString&, const QString&) { return int32_t(alea() % 3) - 1; });
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Comparison method violates its general contract!"));
      ++contrats;
    }
    std::vector<int32_t> nombres;
    for (const QString& s : v) nombres.push_back(s.toInt());
    std::sort(nombres.begin(), nombres.end());
    for (int32_t i = 0; i < taille; ++i) ASSERT_EQ(nombres[size_t(i)], i) << graine;
  }
  EXPECT_GT(contrats, 0);  // the check does fire on such comparisons

  for (int limite : {5, 50, 500, 5000, 20000}) {
    std::mt19937 alea{uint32_t(limite)};
    std::vector<QString> v;
    for (int32_t i = 0; i < 4000; ++i) v.push_back(QString::number(int32_t(alea() % 1000)));
    std::vector<QString> tries = v;
    std::sort(tries.begin(), tries.end());
    int appels = 0;
    EXPECT_THROW(TMergeSort<QString>::Sort(std::span<QString>(v),
                                           [&](const QString& A, const QString& B) {
                                             if (++appels == limite) throw EAbort(QStringLiteral("stop"));
                                             return A < B ? -1 : (A == B ? 0 : 1);
                                           }),
                 EAbort);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, tries) << limite;
  }
}
