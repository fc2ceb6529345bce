/*
 * Checks the ordered value list TListeValeurs in its integer, cardinal, string and object forms.
 * It covers negative positions counting from the end, searches that return -(Count + 1) on
 * failure, and deletion and insertion by position or by lists of positions. It also covers sorting
 * by value or through a permutation, growth and trimming of storage, copy-on-write between copies,
 * and iteration over snapshots. Table-driven cases each start from a fresh list. The randomized
 * test mirrors every operation on a std::vector and keeps early copies to confirm that later
 * changes never reach them.
 */
#include "liste_valeurs.h"

#include "exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

template <class T>
std::vector<T> Contenu(const TListeValeurs<T>& L) {
  std::vector<T> v;
  // Reads through GetVal by index rather than by iterator, so these checks do not rely on the
  // iterators tested below.
  for (int32_t i = 0; i < L.Count(); ++i) v.push_back(L.GetVal(i));
  return v;
}

// Converts UTF-8 literals, so accented expectations compare as the same QString values the list
// holds.
std::vector<QString> Textes(std::initializer_list<const char*> A) {
  std::vector<QString> v;
  for (const char* s : A) v.push_back(QString::fromUtf8(s));
  return v;
}

}  // namespace

TEST(ListeValeurs, PositionsEtRecherches) {
  TypeListeInteger l{10, 20, 30};
  // A failed search returns -(Count + 1): -4 for three values, -1 for an empty list.
  EXPECT_EQ(l.IndexOf(99), -4);
  EXPECT_EQ(TypeListeInteger().IndexOf(1), -1);
  EXPECT_EQ(l.GetValVerifie(-1), 30);
  EXPECT_EQ(l.GetValVerifie(-3), 10);
  // INT32_MIN is included because a negative position is read from the end, and that value has no
  // 32-bit negation.
  for (int32_t hors : {3, -4, 100, INT32_MIN}) {
    try {
      l.GetValVerifie(hors);
      ADD_FAILURE() << hors;
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Erreur de vérification d'étendue"));
    }
  }
  EXPECT_FALSE(l.EstPositionValide(3));
  EXPECT_TRUE(l.EstPositionValide(-3));

  TypeListeInteger d{1, 2, 1, 2, 1};
  // The second argument is where a forward search starts, negative from the end. On five values,
  // -2 starts at 3 and finds 1 at 4, while -1 starts at 4, finds no 2 and returns -6.
  EXPECT_EQ(d.IndexOf(1, 1), 2);
  EXPECT_EQ(d.IndexOf(1, -2), 4);
  EXPECT_EQ(d.IndexOf(2, -1), -6);
  EXPECT_EQ(d.LastIndexOf(1), 4);
  // The expected values match a backward search starting just before the given position. Here -1
  // means 4, so positions 3 down to 0 are searched and 1 is found at 2; from 1 only position 0
  // remains, and it holds no 2.
  EXPECT_EQ(d.LastIndexOf(1, -1), 2);
  EXPECT_EQ(d.LastIndexOf(2, 1), -6);
  int32_t p = 0;
  EXPECT_TRUE(d.Find(2, p));
  EXPECT_EQ(p, 1);
  // A failed Find still writes the -(Count + 1) code into the position.
  EXPECT_FALSE(d.Find(7, p));
  EXPECT_EQ(p, -6);
  EXPECT_TRUE(d.IsEqual({1, 2, 1, 2, 1}));
  EXPECT_FALSE(d.IsEqual({1, 2, 1, 2}));
  EXPECT_TRUE(d == (TypeListeInteger{1, 2, 1} + TypeListeInteger{2, 1}));
  EXPECT_TRUE(d != (TypeListeInteger{1, 2, 1}));
}

TEST(ListeValeurs, SuppressionsEtOrdresDuTexte) {
  struct Cas {
    const char* nom;
    std::function<void(TypeListeString&)> operation;
    std::vector<QString> attendu;
  };
  // Each case runs on a fresh {a, b, c, d, e}. An end of 0 means the end, and a negative start
  // counts back, so Delete(-2, 0) removes d and e. A list of positions is read in ascending order,
  // so {3, 1} removes only d. ApplyIndex rebuilds the list from the given positions, repeats
  // included. Insert at Count appends, and Insert(-1, x) lands before the last value.
  // Self-insertion and self-append use the contents as they were before the call.
  const std::vector<Cas> cas = {
      {"Delete(1, 0) jusqu'à la fin", [](TypeListeString& l) { l.Delete(1, 0); }, Textes({"a"})},
      {"Delete(2, 2) rien", [](TypeListeString& l) { l.Delete(2, 2); }, Textes({"a", "b", "c", "d", "e"})},
      {"Delete(-2, 0)", [](TypeListeString& l) { l.Delete(-2, 0); }, Textes({"a", "b", "c"})},
      {"Delete([1, 3])", [](TypeListeString& l) { l.Delete({1, 3}); }, Textes({"a", "c", "e"})},
      {"Delete([3, 1]) s'arrête", [](TypeListeString& l) { l.Delete({3, 1}); }, Textes({"a", "b", "c", "e"})},
      {"Delete([])", [](TypeListeString& l) { l.Delete(std::span<const int32_t>()); }, Textes({"a", "b", "c", "d", "e"})},
      {"Delete(-1) rend le dernier", [](TypeListeString& l) { EXPECT_EQ(l.Delete(-1), "e"); }, Textes({"a", "b", "c", "d"})},
      {"Grow(2)", [](TypeListeString& l) { l.Grow(2); }, Textes({"a", "b"})},
      {"MovePos(0, 3)", [](TypeListeString& l) { l.MovePos(0, 3); }, Textes({"b", "c", "d", "a", "e"})},
      {"MovePos(4, 1)", [](TypeListeString& l) { l.MovePos(4, 1); }, Textes({"a", "e", "b", "c", "d"})},
      {"Insert(-1, x)", [](TypeListeString& l) { l.Insert(-1, "x"); }, Textes({"a", "b", "c", "d", "x", "e"})},
      {"Insert(5, x) ajoute", [](TypeListeString& l) { l.Insert(5, "x"); }, Textes({"a", "b", "c", "d", "e", "x"})},
      {"Insert(1, [x, y])", [](TypeListeString& l) { l.Insert(1, {"x", "y"}); }, Textes({"a", "x", "y", "b", "c", "d", "e"})},
      {"Insert(2, soi-même)", [](TypeListeString& l) { l.Insert(2, l); },
       Textes({"a", "b", "a", "b", "c", "d", "e", "c", "d", "e"})},
      {"ApplyIndex", [](TypeListeString& l) { l.ApplyIndex({4, 0, 0}); }, Textes({"e", "a", "a"})},
      {"RemoveEvery", [](TypeListeString& l) { l.RemoveEvery({"b", "z", "d"}); }, Textes({"a", "c", "e"})},
      {"SetValVerifie(-1)", [](TypeListeString& l) { l.SetValVerifie(-1, "z"); }, Textes({"a", "b", "c", "d", "z"})},
      {"Append soi-même double", [](TypeListeString& l) { l.Append(l); },
       Textes({"a", "b", "c", "d", "e", "a", "b", "c", "d", "e"})},
  };
  for (const Cas& c : cas) {
    TypeListeString l{"a", "b", "c", "d", "e"};
    c.operation(l);
    EXPECT_EQ(Contenu(l), c.attendu) << c.nom;
  }

  TypeListeString l{"a", "b"};
  // A rejected write must leave the list unchanged.
  EXPECT_THROW(l.SetValVerifie(2, "x"), ERangeError);
  EXPECT_EQ(Contenu(l), Textes({"a", "b"}));

  // Ordinal order of UTF-16 code units: upper case before lower case, a surrogate before U+FFFF.
  TypeListeString t{"b", "a", "B", QString(QChar(0xFFFF)), QString::fromUcs4(U"\U0001F600"), "é", "E"};
  // é (U+00E9) sorts after every ASCII letter, and the surrogate pair sorts before U+FFFF.
  t.SortInPlace();
  EXPECT_EQ(Contenu(t), (std::vector<QString>{"B", "E", "a", "b", "é", QString::fromUcs4(U"\U0001F600"), QString(QChar(0xFFFF))}));
  // Without case, through the one comparison of the system.
  TypeListeString s{"b", "A", "c"};
  s.SortInPlace(TypeListeString::ComparaisonSansCasse());
  EXPECT_EQ(Contenu(s), Textes({"A", "b", "c"}));
  // The case-insensitive order affects only the sort. IndexOf stays exact, so "a" is missing and
  // gives -4.
  EXPECT_EQ(s.IndexOf("a"), -4);  // searches stay exact
}

TEST(ListeValeurs, OrdreNaturelEtTri) {
  TypeListeCardinal c{4294967295u, 1, 0};
  c.SortInPlace();
  EXPECT_TRUE(c.IsEqual({0, 1, 4294967295u}));
  TypeListeInteger i{1, -1, 0};
  i.SortInPlace();
  EXPECT_TRUE(i.IsEqual({-1, 0, 1}));

  // GetSort gives positions; the list is unchanged; ApplyIndex then sorts it.
  TypeListeInteger g{30, 10, 20};
  const TIntegerDynArray positions = g.GetSort();
  // Position k of the result names the element that belongs at k: 10 sits at 1, 20 at 2, 30 at 0.
  EXPECT_EQ(std::vector<int32_t>(positions.begin(), positions.end()), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_TRUE(g.IsEqual({30, 10, 20}));
  g.ApplyIndex(positions);
  EXPECT_TRUE(g.IsEqual({10, 20, 30}));
  EXPECT_EQ(TypeListeInteger().GetSort().Length(), 0);
  // A comparer reverses the order.
  g.SortInPlace([](const int32_t& X, const int32_t& Y) { return Y - X; });
  EXPECT_TRUE(g.IsEqual({30, 20, 10}));

  // Random data against std::sort, with and without comparer, by value and by positions.
  std::mt19937 alea(7);
  // Sizes 0 to 3 cover the smallest inputs. Only 50 distinct values over up to 1000 draws force
  // many ties.
  for (int taille : {0, 1, 2, 3, 17, 100, 1000}) {
    TypeListeInteger l;
    std::vector<int32_t> modele;
    for (int k = 0; k < taille; ++k) {
      const int32_t v = int32_t(alea() % 50) - 25;
      l.Append(v);
      modele.push_back(v);
    }
    TypeListeInteger parPositions = l;
    parPositions.ApplyIndex(parPositions.GetSort());
    TypeListeInteger decroissant = l;
    // The comparer returns 1 when X < Y, so larger values come first. Ties are equal integers, so
    // the reversed std::sort result is an exact expectation.
    decroissant.SortInPlace([](const int32_t& X, const int32_t& Y) { return X < Y ? 1 : (X > Y ? -1 : 0); });
    l.SortInPlace();
    std::sort(modele.begin(), modele.end());
    EXPECT_EQ(Contenu(l), modele) << taille;
    EXPECT_EQ(Contenu(parPositions), modele) << taille;
    std::reverse(modele.begin(), modele.end());
    EXPECT_EQ(Contenu(decroissant), modele) << taille;
  }

  // A comparer that is no order at all: the sort ends and keeps the same elements.
  TypeListeInteger fou;
  for (int k = 0; k < 500; ++k) fou.Append(k);
  // The comparer answers -1, 0 or 1 at random. The test only requires the sort to finish and to
  // keep each of 0 to 499 exactly once.
  fou.SortInPlace([&alea](const int32_t&, const int32_t&) { return int32_t(alea() % 3) - 1; });
  std::vector<int32_t> v = Contenu(fou);
  std::sort(v.begin(), v.end());
  for (int k = 0; k < 500; ++k) ASSERT_EQ(v[size_t(k)], k);
}

TEST(ListeValeurs, AddNoDup) {
  struct Cas {
    std::vector<int32_t> depart, valeurs, attendu;
  };
  // Values already in the list are skipped, and the rest are appended in ascending order with
  // repeats from the input kept. Adding {5, 3, 5} to {3} gives {3, 5, 5}, and {7, 8, 1, 9, 10}
  // adds 1, 8, 10 after {9, 2, 7}.
  const Cas cas[] = {
      {{3}, {5, 3, 5}, {3, 5, 5}},
      {{}, {2, 1}, {1, 2}},
      {{4, 1}, {}, {4, 1}},
      {{9, 2, 7}, {7, 8, 1, 9, 10}, {9, 2, 7, 1, 8, 10}},
  };
  for (const Cas& c : cas) {
    TypeListeInteger l;
    l.Append(std::span<const int32_t>(c.depart));
    l.AddNoDup(std::span<const int32_t>(c.valeurs));
    EXPECT_EQ(Contenu(l), c.attendu);
  }
}

TEST(ListeValeurs, RetraitsDeValeurs) {
  TypeListeInteger l{1, 2, 1, 3, 1};
  EXPECT_EQ(l.RemoveAll(1), 3);
  EXPECT_TRUE(l.IsEqual({2, 3}));
  // A miss returns -(Count + 1), here -3 for two values, and changes nothing.
  EXPECT_EQ(l.RemoveOnce(9), -3);
  EXPECT_TRUE(l.IsEqual({2, 3}));
  TypeListeInteger r{1, 2, 1, 2};
  // With true the search runs from the end, so the last 2, at position 3, is removed.
  EXPECT_EQ(r.RemoveOnce(2, true), 3);
  EXPECT_EQ(r.RemoveOnce(1), 0);
  EXPECT_TRUE(r.IsEqual({2, 1}));
  // RemoveAll of an element of the list itself, read by reference.
  TypeListeString s{"x", "y", "x"};
  const QString& premier = s._ItemsByRef()[0];
  // The argument refers to the first element itself. Every match must still be removed, giving 2,
  // even after that element is gone.
  EXPECT_EQ(s.RemoveAll(premier), 2);
  EXPECT_TRUE(s.IsEqual({"y"}));
}

TEST(ListeValeurs, CroissanceEtStockage) {
  TypeListeInteger l;
  EXPECT_EQ(l.Capacite(), 0);
  std::vector<int32_t> capacites;
  for (int k = 0; k < 28; ++k) {
    l.Append(k);
    capacites.push_back(l.Capacite());
  }
  // Capacity starts at 8 and grows by half when full, rounding down: 8, 12, 18, 27, then 27 * 3 /
  // 2 = 40.
  EXPECT_EQ(capacites[0], 8);
  EXPECT_EQ(capacites[7], 8);
  EXPECT_EQ(capacites[8], 12);
  EXPECT_EQ(capacites[12], 18);
  EXPECT_EQ(capacites[18], 27);
  EXPECT_EQ(capacites[27], 40);
  // Clear keeps the 40 slots; Init releases them.
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacite(), 40);
  l.Init();
  EXPECT_EQ(l.Capacite(), 0);

  // A multiple insertion reserves exactly what it needs.
  TypeListeInteger m{1, 2, 3};
  // Grow sets capacity exactly to 3, and inserting two values then reserves exactly 3 + 2 = 5.
  m.Grow(3);
  m.Insert(0, {7, 8});
  EXPECT_EQ(m.Capacite(), 5);
  // Grow above Count only reserves, so the count stays 5. The next insertion fits in the 10 slots
  // and capacity stays 10.
  m.Grow(10);
  EXPECT_EQ(m.Count(), 5);
  m.Insert(1, {4});
  EXPECT_EQ(m.Capacite(), 10);
  EXPECT_TRUE(m.IsEqual({7, 4, 8, 1, 2, 3}));
  EXPECT_THROW(m.Grow(-1), ERangeError);

  // Concatenation: storage of exactly the total.
  const TypeListeInteger somme = TypeListeInteger{1} + TypeListeInteger{2, 3};
  EXPECT_EQ(somme.Capacite(), 3);
  EXPECT_TRUE(somme.IsEqual({1, 2, 3}));

  // Items is a copy; SetItems copies its source.
  TIntegerDynArray copie = somme.Items();
  copie[0] = 99;
  EXPECT_EQ(somme.GetVal(0), 1);
  TypeListeInteger s;
  s.SetItems(copie);
  copie[1] = 98;
  EXPECT_TRUE(s.IsEqual({99, 2, 3}));
  EXPECT_EQ(s.Count(), 3);
}

TEST(ListeValeurs, CopieSurEcritureEtIterateurs) {
  TypeListeString a{"a", "b"};
  TypeListeString b = a;
  b.Append("c");
  EXPECT_TRUE(a.IsEqual({"a", "b"}));
  EXPECT_TRUE(b.IsEqual({"a", "b", "c"}));
  a.SetValVerifie(0, "z");
  EXPECT_EQ(b.GetVal(0), "a");

  // _ItemsByRef: trimmed, shared, written through until the next change of the list.
  TypeListeInteger l{1, 2, 3};
  // The array shares the list's storage trimmed to Count, so writing 20 shows through. After
  // Append, the list no longer sees writes made through ref.
  TIntegerDynArray ref = l._ItemsByRef();
  EXPECT_EQ(ref.Length(), 3);
  ref[1] = 20;
  EXPECT_EQ(l.GetVal(1), 20);
  l.Append(4);
  ref[0] = 10;
  EXPECT_TRUE(l.IsEqual({1, 20, 3, 4}));
  // Values taken from the list's own storage.
  l.Append(l._ItemsByRef().Vue());
  EXPECT_TRUE(l.IsEqual({1, 20, 3, 4, 1, 20, 3, 4}));
  l.Assign(l._ItemsByRef().Vue().subspan(2, 2));
  EXPECT_TRUE(l.IsEqual({3, 4}));

  // Iterators walk a snapshot.
  TypeListeInteger it{1, 2, 3};
  // The enumerator keeps the contents from its creation, so the later Append and Delete do not
  // show.
  auto fwd = it.GetEnumerator();
  it.Append(4);
  it.Delete(0);
  std::vector<int32_t> vus;
  while (fwd.MoveNext()) vus.push_back(fwd.GetCurrent());
  EXPECT_EQ(vus, (std::vector<int32_t>{1, 2, 3}));
  vus.clear();
  // The range-for walks the contents at loop start, {2, 3, 4}. The 9 appended mid-walk appears
  // only on the next walk.
  for (int32_t x : it) {
    vus.push_back(x);
    if (x == 2) it.Append(9);
  }
  EXPECT_EQ(vus, (std::vector<int32_t>{2, 3, 4}));
  vus.clear();
  for (int32_t x : it.Rev()) vus.push_back(x);
  EXPECT_EQ(vus, (std::vector<int32_t>{9, 4, 3, 2}));
  auto rev = TypeListeInteger().Rev();
  EXPECT_FALSE(rev.MoveNext());
}

TEST(ListeValeurs, ObjetsParIdentite) {
  TObject o1, o2, o3;
  // Pointers compare by address, so IndexOf finds the objects themselves, and nullptr is an
  // ordinary value.
  TypeListeObjet l{&o3, nullptr, &o1, &o2, &o1};
  EXPECT_EQ(l.IndexOf(&o1), 2);
  EXPECT_EQ(l.IndexOf(nullptr), 1);
  EXPECT_EQ(l.RemoveAll(&o1), 2);
  // Sorting by address places nullptr first. The strict < also confirms that no duplicate remains
  // once both &o1 entries are removed.
  l.SortInPlace();
  for (int32_t i = 1; i < l.Count(); ++i)
    EXPECT_LT(reinterpret_cast<uintptr_t>(l.GetVal(i - 1)), reinterpret_cast<uintptr_t>(l.GetVal(i)));
  EXPECT_EQ(l.GetVal(0), nullptr);
}

// Random sequences of operations against std::vector; copies made along the way must never
// change.
TEST(ListeValeurs, ModeleAleatoire) {
  for (uint32_t graine : {1u, 2u, 3u, 42u, 1000u, 65537u}) {
    std::mt19937 alea(graine);
    // hasard(n) gives a value in [0, n), and n must be positive.
    auto hasard = [&](int32_t n) { return int32_t(alea() % uint32_t(n)); };
    TypeListeInteger l;
    std::vector<int32_t> m;
    std::vector<std::pair<TypeListeInteger, std::vector<int32_t>>> copies;
    for (int etape = 0; etape < 3000; ++etape) {
      const int32_t n = int32_t(m.size());
      const int32_t v = hasard(20);
      // Thirteen cases, with Append listed twice, so appends come twice as often as any other
      // operation.
      switch (hasard(13)) {
        case 0:
        case 1:
          l.Append(v);
          m.push_back(v);
          break;
        case 2: {
          const int32_t p = hasard(n + 1);
          // Only positions below n are sent as negatives, because n - n would be 0, the front
          // rather than the end.
          const bool negatif = p < n && hasard(2) == 0;
          l.Insert(negatif ? p - n : p, v);
          m.insert(m.begin() + p, v);
          break;
        }
        case 3:
          if (n > 0) {
            const int32_t p = hasard(n);
            EXPECT_EQ(l.Delete(p), m[size_t(p)]);
            m.erase(m.begin() + p);
          }
          break;
        case 4: {
          const int32_t d = hasard(n + 1);
          const int32_t f = d + hasard(n - d + 1);
          // An empty range is skipped. An end equal to n is passed as 0, which the list reads as
          // the end.
          if (f > d) l.Delete(d, f == n ? 0 : f);
          m.erase(m.begin() + d, m.begin() + f);
          break;
        }
        case 5: {
          // The returned position, from either direction, is where the model erases. On a miss it
          // must be -(n + 1), and the model must hold no v.
          const int32_t p = l.RemoveOnce(v, hasard(2) == 1);
          auto it = p >= 0 ? m.begin() + p : m.end();
          if (p >= 0) {
            EXPECT_EQ(*it, v);
            m.erase(it);
          } else {
            EXPECT_EQ(p, -(n + 1));
            EXPECT_EQ(std::count(m.begin(), m.end(), v), 0);
          }
          break;
        }
        case 6: {
          const auto avant = std::count(m.begin(), m.end(), v);
          EXPECT_EQ(l.RemoveAll(v), avant);
          std::erase(m, v);
          break;
        }
        case 7: {
          std::vector<int32_t> valeurs(size_t(hasard(4)));
          for (int32_t& x : valeurs) x = hasard(25);
          const std::set<int32_t> presents(m.begin(), m.end());
          std::vector<int32_t> triees = valeurs;
          std::sort(triees.begin(), triees.end());
          l.AddNoDup(std::span<const int32_t>(valeurs));
          // The model appends the sorted values not already present, repeats included, matching
          // AddNoDup.
          for (int32_t x : triees)
            if (!presents.count(x)) m.push_back(x);
          break;
        }
        case 8: {
          const int32_t longueur = hasard(n + 5);
          l.Grow(longueur);
          if (longueur < n) m.resize(size_t(longueur));
          // Grow sets capacity to exactly the requested length, so the model is truncated only
          // when that length is below n.
          EXPECT_EQ(l.Capacite(), longueur);
          break;
        }
        case 9: {
          std::vector<int32_t> valeurs(size_t(hasard(5)));
          for (int32_t& x : valeurs) x = hasard(20);
          const int32_t p = hasard(n + 1);
          l.Insert(p, std::span<const int32_t>(valeurs));
          m.insert(m.begin() + p, valeurs.begin(), valeurs.end());
          break;
        }
        case 10:
          if (n > 0) {
            const int32_t p1 = hasard(n), p2 = hasard(n);
            l.MovePos(p1, p2);
            // As the MovePos cases above show, the value is taken out and reinserted at p2 in the
            // shortened list, and the model does the same.
            const int32_t x = m[size_t(p1)];
            m.erase(m.begin() + p1);
            m.insert(m.begin() + p2, x);
          }
          break;
        case 11:
          // Up to eight snapshots pair a copy of the list with its model. They are checked only at
          // the end, so any later change leaking into a shared copy would show.
          if (copies.size() < 8) copies.emplace_back(l, m);
          break;
        case 12:
          if (hasard(10) == 0) {
            l.Clear();
            m.clear();
          } else {
            std::vector<int32_t> positions;
            for (int32_t p = 0; p < n; ++p)
              if (hasard(4) == 0) positions.push_back(p);
            l.Delete(std::span<const int32_t>(positions));
            // The model erases from the highest position down, so earlier erasures do not shift
            // the positions still to remove.
            for (auto it = positions.rbegin(); it != positions.rend(); ++it) m.erase(m.begin() + *it);
          }
          break;
      }
      ASSERT_EQ(l.Count(), int32_t(m.size())) << graine << " " << etape;
      // Capacity may exceed Count but must never fall below it.
      ASSERT_GE(l.Capacite(), l.Count());
      const int32_t cherche = hasard(20);
      const auto trouve = std::find(m.begin(), m.end(), cherche);
      // After every step, a search must agree with std::find, with -(size + 1) for a miss.
      ASSERT_EQ(l.IndexOf(cherche), trouve == m.end() ? -(int32_t(m.size()) + 1) : int32_t(trouve - m.begin()));
    }
    EXPECT_EQ(Contenu(l), m) << graine;
    for (const auto& [copie, modele] : copies) EXPECT_EQ(Contenu(copie), modele) << graine;
  }
}
