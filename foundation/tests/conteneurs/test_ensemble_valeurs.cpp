/*
 * Checks the sorted, duplicate-free value set TEnsembleValeurs in its cardinal, integer and string
 * forms, first against hand-picked cases and then against std::set. It covers single insertion,
 * binary search with a starting bound, bulk additions from unsorted lists, the set operators and
 * inclusion comparisons, positional selection and deletion, and iteration. Several cases pass a
 * set, or a view of its own storage, as the argument of its own methods. The randomized test keeps
 * a std::set model in step with each operation and rechecks count, contents and membership after
 * every step.
 */
#include "ensemble_valeurs.h"

#include "exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

// Copies the elements in iteration order, so the result can be compared with vectors built by the
// standard set algorithms.
template <class T>
std::vector<T> Contenu(const TEnsembleValeurs<T>& E) {
  std::vector<T> v;
  for (T x : E) v.push_back(x);
  return v;
}

using Ens = TypeEnsembleCardinal;

}  // namespace

TEST(EnsembleValeurs, AjoutEtDichotomie) {
  Ens e{1, 3};
  EXPECT_TRUE(e.Add(5));
  EXPECT_TRUE(e.IsEqual({1, 3, 5}));
  EXPECT_FALSE(e.Add(3));
  EXPECT_TRUE(e.IsEqual({1, 3, 5}));
  EXPECT_TRUE(e.Add(2));
  EXPECT_TRUE(e.IsEqual({1, 2, 3, 5}));

  struct Cas {
    uint32_t x;
    int32_t borne;
    bool trouve;
    int32_t position;
  };
  const Ens t{1, 3, 5};
  // Each case gives value, starting bound, expected outcome and expected position. A miss yields
  // the insertion point, so 4 in {1, 3, 5} gives 2. With bound 1, the value 1 at position 0 lies
  // below the search range, so the search reports not found at 1.
  const Cas cas[] = {{4, 0, false, 2}, {0, 0, false, 0}, {1, 0, true, 0}, {5, 0, true, 2},
                     {6, 0, false, 3}, {1, 1, false, 1}, {5, 2, true, 2}};
  for (const Cas& c : cas) {
    int32_t p = -99;
    EXPECT_EQ(t.Dichotomy(c.x, p, c.borne), c.trouve) << c.x;
    EXPECT_EQ(p, c.position) << c.x;
  }
  // On an empty set the position comes back equal to the bound, 0 or 3.
  int32_t p = -99;
  EXPECT_FALSE(Ens().Dichotomy(7, p, 0));
  EXPECT_EQ(p, 0);
  EXPECT_FALSE(Ens().Dichotomy(7, p, 3));
  EXPECT_EQ(p, 3);
  EXPECT_TRUE(t.FindPos(3, p));
  EXPECT_EQ(p, 1);
  EXPECT_TRUE(t.Contains(5));
  EXPECT_FALSE(Ens().Contains(5));

  Ens n;
  // Unsorted input with a duplicate is sorted and deduplicated. IsEqual then compares in order,
  // which is why {3, 1} is rejected.
  n.AddNotSorted({3, 1, 3});
  EXPECT_TRUE(n.IsEqual({1, 3}));
  EXPECT_FALSE(n.IsEqual({3, 1}));
  // The return value counts only the new values. Here 4 and 0 are added, while 1 and the second 4
  // are skipped, giving 2.
  EXPECT_EQ(n.Add({4, 0, 1, 4}), 2);
  EXPECT_TRUE(n.IsEqual({0, 1, 3, 4}));
  n.Assign({9, 2, 9});
  EXPECT_TRUE(n.IsEqual({2, 9}));
  // Capacity is 3, the length of the input list, not the 2 values kept.
  EXPECT_EQ(n.Capacite(), 3);
  EXPECT_TRUE(n.Remove(2));
  EXPECT_FALSE(n.Remove(2));
  // A negative position counts from the end, so -1 reads the last value, 9. Position 1 is past the
  // single remaining value and throws.
  EXPECT_EQ(n.GetValVerifie(-1), 9u);
  EXPECT_THROW(n.GetValVerifie(1), ERangeError);
}

TEST(EnsembleValeurs, OrdresDesMembres) {
  // The cardinal form orders as unsigned, so the largest 32-bit value sorts after 1; the integer
  // form below orders as signed.
  TypeEnsembleCardinal c{4294967295u, 1};
  EXPECT_TRUE(c.IsEqual({1, 4294967295u}));
  TypeEnsembleInteger i{1, -1};
  EXPECT_TRUE(i.IsEqual({-1, 1}));
  // Strings order by ordinal code units, so "B" precedes "a", the repeated "a" collapses, and
  // membership tests are case-sensitive.
  TypeEnsembleString s{"a", "B", "b", "a"};
  EXPECT_TRUE(s.IsEqual({"B", "a", "b"}));
  EXPECT_TRUE(s.Contains("B"));
  EXPECT_FALSE(s.Contains("A"));
  // A supplementary character is stored as a surrogate pair whose first code unit is below U+FFFF,
  // so under code-unit order it sorts first.
  TypeEnsembleString u{QString(QChar(0xFFFF)), QString::fromUcs4(U"\U0001F600")};
  EXPECT_EQ(u.GetVal(0), QString::fromUcs4(U"\U0001F600"));
}

TEST(EnsembleValeurs, OperationsEtComparaisons) {
  const Ens a{1, 2}, b{2, 3};
  EXPECT_TRUE((a + b).IsEqual({1, 2, 3}));
  EXPECT_TRUE((a - b).IsEqual({1}));
  EXPECT_TRUE((a * b).IsEqual({2}));
  EXPECT_TRUE((a ^ b).IsEqual({1, 3}));
  // The union's capacity is 4, the sum of both sizes, although it holds 3 values. The intersection
  // has capacity 2 for its single value.
  EXPECT_EQ((a + b).Capacite(), 4);
  EXPECT_EQ((a * b).Capacite(), 2);

  struct Cas {
    Ens e1, e2;
    bool inf_egal, inf, egal;
  };
  // The fields are the expected results of e1 <= e2 (subset), e1 < e2 (proper subset) and e1 ==
  // e2. The mirrored >= and > are checked from the same columns.
  const Cas cas[] = {
      {Ens{1}, Ens{1, 2}, true, true, false},
      {Ens{1, 2}, Ens{1, 2}, true, false, true},
      {Ens{1, 3}, Ens{1, 2, 4}, false, false, false},
      {Ens{}, Ens{}, true, false, true},
      {Ens{}, Ens{7}, true, true, false},
      {Ens{1, 2, 3}, Ens{2}, false, false, false},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(c.e1 <= c.e2, c.inf_egal);
    EXPECT_EQ(c.e1 < c.e2, c.inf);
    EXPECT_EQ(c.e2 >= c.e1, c.inf_egal);
    EXPECT_EQ(c.e2 > c.e1, c.inf);
    EXPECT_EQ(c.e1 == c.e2, c.egal);
    EXPECT_EQ(c.e1 != c.e2, !c.egal);
  }
  // When counts differ, the expected result equals their difference, 3 - 1 = 2. With equal counts,
  // the first differing value decides, so {1, 4} against {1, 3} gives 1.
  EXPECT_EQ(Ens::CompareTotal(Ens{1, 2, 3}, Ens{9}), 2);
  EXPECT_EQ(Ens::CompareTotal(Ens{9}, Ens{1, 2, 3}), -2);
  EXPECT_EQ(Ens::CompareTotal(Ens{1, 4}, Ens{1, 3}), 1);
  EXPECT_EQ(Ens::CompareTotal(Ens{1, 3}, Ens{1, 4}), -1);
  EXPECT_EQ(Ens::CompareTotal(Ens{1, 3}, Ens{1, 3}), 0);

  Ens r{1, 2, 3};
  // Removal returns how many values left the set: only 2 is present of {2, 9}. The unsorted list
  // {3, 3, 8} removes 3 once and counts 1.
  EXPECT_EQ(r.Remove(Ens{2, 9}), 1);
  EXPECT_TRUE(r.IsEqual({1, 3}));
  EXPECT_EQ(r.Remove({3, 3, 8}), 1);
  EXPECT_EQ(r.Add(Ens{0, 1}), 1);
  r.Intersect({1, 5});
  EXPECT_TRUE(r.IsEqual({1}));
  EXPECT_TRUE(r.Intersects({7, 1}));
  EXPECT_FALSE(r.Intersects(Ens{0, 2}));
  EXPECT_FALSE(Ens().Intersects({1}));
  // Operations of a set with itself.
  Ens s{4, 5};
  // Adding a set to itself adds nothing. Removing it from itself must empty it even though the
  // argument shrinks during the call.
  EXPECT_EQ(s.Add(s), 0);
  EXPECT_EQ(s.Remove(s), 2);
  EXPECT_EQ(s.Count(), 0);
}

TEST(EnsembleValeurs, SelectionsEtPositions) {
  const Ens e{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  auto pairs = [](const uint32_t& X) { return X % 2 == 0; };
  const TCardinalDynArray tous = e.GetItems(pairs);
  EXPECT_EQ(std::vector<uint32_t>(tous.begin(), tous.end()), (std::vector<uint32_t>{2, 4, 6, 8, 10}));
  EXPECT_EQ(tous.Length(), 5);
  // Positions 2 up to 8 (10 - 2) hold 3 to 8, of which 4, 6 and 8 are even.
  const TCardinalDynArray milieu = e.GetItems(2, -2, pairs);
  EXPECT_EQ(std::vector<uint32_t>(milieu.begin(), milieu.end()), (std::vector<uint32_t>{4, 6, 8}));
  EXPECT_EQ(e.GetItems(5, 5).Length(), 0);
  // An end of 0 means the end of the set, so positions 7 onward give {8, 9, 10}.
  EXPECT_TRUE(e.Extract(7, 0).IsEqual({8, 9, 10}));
  EXPECT_TRUE(e.Extract().IsEqual(e.Items().Vue()));
  EXPECT_EQ(Ens().Items().Length(), 0);

  Ens d = e;
  EXPECT_EQ(d.Delete(-1), 10u);
  // Removes positions 1 up to but not including 8, leaving {1, 9} from {1, ..., 9}.
  d.Delete(1, 8);
  EXPECT_TRUE(d.IsEqual({1, 9}));
  EXPECT_TRUE(e.IsEqual({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));  // the copy was not changed
  // Grow to a smaller length truncates. Clear then keeps the storage, while Init releases it.
  d.Grow(1);
  EXPECT_TRUE(d.IsEqual({1}));
  d.Clear();
  EXPECT_EQ(d.Capacite(), 1);
  d.Init();
  EXPECT_EQ(d.Capacite(), 0);

  // Iterators walk a snapshot.
  Ens it{1, 2, 3};
  std::vector<uint32_t> vus;
  // Values added inside the loop do not appear in the walk, which follows the contents at loop
  // start.
  for (uint32_t x : it) {
    vus.push_back(x);
    it.Add(x + 10);
  }
  EXPECT_EQ(vus, (std::vector<uint32_t>{1, 2, 3}));
  vus.clear();
  for (uint32_t x : it.Rev()) vus.push_back(x);
  EXPECT_EQ(vus, (std::vector<uint32_t>{13, 12, 11, 3, 2, 1}));
  // Values taken from the set's own storage.
  Ens propre{5, 6};
  // Both calls read from the set's own storage while changing it, and the contents must come out
  // unchanged.
  propre.AddNotSorted(propre._ItemsByRef().Vue());
  propre.Assign(propre._ItemsByRef().Vue());
  EXPECT_TRUE(propre.IsEqual({5, 6}));
}

// Random sequences against std::set, with the standard algorithms as oracles of the merges.
TEST(EnsembleValeurs, ModeleAleatoire) {
  // Four fixed seeds make every run reproducible and let a failure message name the seed and step.
  for (uint32_t graine : {1u, 5u, 99u, 31337u}) {
    std::mt19937 alea(graine);
    auto hasard = [&](int32_t n) { return int32_t(alea() % uint32_t(n)); };
    // Draws taille values in [-etendue / 2, etendue / 2). Duplicates collapse in the std::set, so
    // the size may be smaller than taille.
    auto ensembleAleatoire = [&](int32_t taille, int32_t etendue) {
      std::set<int32_t> s;
      for (int32_t k = 0; k < taille; ++k) s.insert(hasard(etendue) - etendue / 2);
      return s;
    };
    auto versEns = [](const std::set<int32_t>& s) {
      TypeEnsembleInteger e;
      for (int32_t x : s) e.Add(x);
      return e;
    };
    TypeEnsembleInteger e;
    std::set<int32_t> m;
    for (int etape = 0; etape < 2000; ++etape) {
      const int32_t v = hasard(200) - 100;
      // Cases 0 and 1 both add a value, so single additions are twice as frequent as any other
      // operation.
      switch (hasard(8)) {
        case 0:
        case 1:
          EXPECT_EQ(e.Add(v), m.insert(v).second);
          break;
        case 2:
          EXPECT_EQ(e.Remove(v), m.erase(v) == 1);
          break;
        case 3: {
          const auto autre = ensembleAleatoire(hasard(30), 200);
          const size_t avant = m.size();
          m.insert(autre.begin(), autre.end());
          EXPECT_EQ(e.Add(versEns(autre)), int32_t(m.size() - avant));
          break;
        }
        case 4: {
          const auto autre = ensembleAleatoire(hasard(30), 200);
          std::set<int32_t> r;
          std::set_difference(m.begin(), m.end(), autre.begin(), autre.end(), std::inserter(r, r.end()));
          EXPECT_EQ(e.Remove(versEns(autre)), int32_t(m.size() - r.size()));
          m = r;
          break;
        }
        case 5: {
          // Intersection is skipped on small models so they are not emptied too quickly. 150 draws
          // over 200 values keep a large part of the set.
          if (m.size() < 20) break;
          const auto autre = ensembleAleatoire(150, 200);
          std::set<int32_t> r;
          std::set_intersection(m.begin(), m.end(), autre.begin(), autre.end(), std::inserter(r, r.end()));
          e.Intersect(versEns(autre));
          m = r;
          break;
        }
        case 6:
          if (!m.empty()) {
            const int32_t p = hasard(int32_t(m.size()));
            // Delete by position returns the removed value, which must be the p-th smallest in the
            // model.
            const int32_t x = e.Delete(p);
            EXPECT_EQ(x, *std::next(m.begin(), p));
            m.erase(x);
          }
          break;
        case 7: {
          // The operators against the standard algorithms, without changing the set.
          const auto autre = ensembleAleatoire(hasard(40), 200);
          const TypeEnsembleInteger b = versEns(autre);
          std::vector<int32_t> u, d, i, x;
          std::set_union(m.begin(), m.end(), autre.begin(), autre.end(), std::back_inserter(u));
          std::set_difference(m.begin(), m.end(), autre.begin(), autre.end(), std::back_inserter(d));
          std::set_intersection(m.begin(), m.end(), autre.begin(), autre.end(), std::back_inserter(i));
          std::set_symmetric_difference(m.begin(), m.end(), autre.begin(), autre.end(), std::back_inserter(x));
          EXPECT_EQ(Contenu(e + b), u);
          EXPECT_EQ(Contenu(e - b), d);
          EXPECT_EQ(Contenu(e * b), i);
          EXPECT_EQ(Contenu(e ^ b), x);
          EXPECT_EQ(e <= b, std::includes(autre.begin(), autre.end(), m.begin(), m.end()));
          EXPECT_EQ(b <= e, std::includes(m.begin(), m.end(), autre.begin(), autre.end()));
          EXPECT_EQ(e.Intersects(b), !i.empty());
          // Whatever Extract keeps must be a subset of e.
          const TypeEnsembleInteger sousEnsemble = e.Extract([&](const int32_t& X) { return X % 3 == 0; });
          EXPECT_TRUE(sousEnsemble <= e);
          break;
        }
      }
      // The count check runs first so that std::equal, which reads as many elements as m holds,
      // never runs past the end of Contenu(e).
      ASSERT_EQ(e.Count(), int32_t(m.size())) << graine << " " << etape;
      ASSERT_TRUE(std::equal(m.begin(), m.end(), Contenu(e).begin())) << graine << " " << etape;
      ASSERT_EQ(e.Contains(v), m.count(v) == 1);
    }
  }
}
