/*
 * Tests the page set type as a collection of pages kept sorted and unique by page number, and the
 * document list built on it. Helpers build a set from numbers and read its numbers back in order,
 * so each assertion compares plain integer vectors. The set is checked for positions counted from
 * either end, ordering and inclusion operators, bulk array operations and capacity, and then
 * against a std::map model over random draws. The document tests cover how pages are filed by
 * name, how output bounds are clamped and how two documents merge.
 */
#include "documents.h"
#include "ensemble_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Numbers are added in the order given, so callers can pass them unsorted and let the set do the
// sorting.
TypeEnsemblePages EnsembleDe(std::initializer_list<int> ANumeros) {
  TypeEnsemblePages e;
  for (int n : ANumeros) e.Add(TPage::Creer(n));
  return e;
}

std::vector<int> NumerosDe(const TypeArrayOfPages& APages) {
  std::vector<int> r;
  for (const TPage& p : APages) r.push_back(p.FNumeroPage);
  return r;
}

std::vector<int> NumerosDe(const TypeEnsemblePages& AEnsemble) { return NumerosDe(AEnsemble.Items()); }

TEST(EnsemblePages, CasLimites) {
  TypeEnsemblePages e;
  // A second page numbered 3 is refused and the first one stays, so orientation plays no part in a
  // page's identity.
  EXPECT_TRUE(e.Add(TPage::Creer(3, poPortrait)));
  EXPECT_FALSE(e.Add(TPage::Creer(3, poLandscape)));
  EXPECT_EQ(e[0].FOrientation, poPortrait);

  e = EnsembleDe({5, 1, 3});
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{1, 3, 5}));
  std::vector<int> descendant;
  for (const TPage& p : e.Rev()) descendant.push_back(p.FNumeroPage);
  EXPECT_EQ(descendant, (std::vector<int>{5, 3, 1}));
  // Negative positions count from the end, as e[-1] is 5. GetItems(1, 0) runs from index 1 to the
  // end, while Extract(0, -1) on {1, 3, 5} stops before the last element and gives {1, 3}.
  EXPECT_EQ(NumerosDe(e.GetItems(1, 0)), (std::vector<int>{3, 5}));
  EXPECT_EQ(NumerosDe(e.GetItems([](const TPage& p) { return p.FNumeroPage > 1; })), (std::vector<int>{3, 5}));
  EXPECT_EQ(NumerosDe(e.Extract(0, -1)), (std::vector<int>{1, 3}));
  EXPECT_EQ(e[-1].FNumeroPage, 5);

  // The copy is independent: adding 7 to it leaves e at {1, 3, 5}.
  TypeEnsemblePages copie = e;
  copie.Add(TPage::Creer(7));
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{1, 3, 5}));

  EXPECT_EQ(e.Delete(-1).FNumeroPage, 5);
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{1, 3}));

  // <= and < mean inclusion and strict inclusion by page number, and > means strict containment.
  EXPECT_TRUE(EnsembleDe({1, 2}) <= EnsembleDe({1, 2, 3}));
  EXPECT_TRUE(EnsembleDe({1, 2}) < EnsembleDe({1, 2, 3}));
  EXPECT_TRUE(EnsembleDe({1, 2}) <= EnsembleDe({1, 2}));
  EXPECT_FALSE(EnsembleDe({1, 2}) < EnsembleDe({1, 2}));
  EXPECT_TRUE(EnsembleDe({1, 2, 3}) > EnsembleDe({2}));
  // CompareTotal orders by count first, then by numbers. {1, 5} is below {1, 2, 3} because it has
  // two pages against three, even though 5 > 2. It is above {1, 3}, where the counts tie and 5 >
  // 3.
  EXPECT_EQ(TypeEnsemblePages::CompareTotal(EnsembleDe({1, 5}), EnsembleDe({1, 2, 3})), -1);
  EXPECT_EQ(TypeEnsemblePages::CompareTotal(EnsembleDe({1, 5}), EnsembleDe({1, 3})), 1);
  EXPECT_EQ(TypeEnsemblePages::CompareTotal(EnsembleDe({1, 5}), EnsembleDe({1, 5})), 0);
}

TEST(EnsemblePages, PositionsHorsLimitesLevent) {
  // With three pages, 3 and -4 fall outside, and so does a range reaching past either end. None of
  // the failed calls alters the set, as the check after them shows.
  TypeEnsemblePages e = EnsembleDe({1, 2, 3});
  EXPECT_THROW(e[3], ERangeError);
  EXPECT_THROW(e[-4], ERangeError);
  EXPECT_THROW(e.GetVal(3), ERangeError);
  EXPECT_THROW(e.Delete(5), ERangeError);
  EXPECT_THROW(e.Delete(-1, 9), ERangeError);
  EXPECT_THROW(e.GetItems(-5, 0), ERangeError);
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{1, 2, 3}));
  e.Delete(2, 1);  // an empty range removes nothing
  // The end is excluded, so only indexes 0 and 1 go, which leaves {3}.
  e.Delete(0, 2);
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{3}));
}

TEST(EnsemblePages, TableauxCapaciteEtRecherche) {
  TypeEnsemblePages e;
  // Assign sorts the pages and drops the repeated 4.
  e.Assign({TPage::Creer(9), TPage::Creer(4), TPage::Creer(4)});
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{4, 9}));
  // IsEqual compares page numbers only, so a landscape 4 matches the stored portrait one.
  EXPECT_TRUE(e.IsEqual({TPage::Creer(4, poLandscape), TPage::Creer(9)}));
  EXPECT_FALSE(e.IsEqual({TPage::Creer(4)}));
  // The return value is how many pages were new: 1 and 12, since 9 was already present.
  EXPECT_EQ(e.Add(TypeArrayOfPages{TPage::Creer(1), TPage::Creer(9), TPage::Creer(12)}), 2);
  e.AddNotSorted({TPage::Creer(2)});
  int32_t pos = -1;
  EXPECT_TRUE(e.FindPos(TPage::Creer(9), pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(e.FindPos(TPage::Creer(5), pos));
  EXPECT_EQ(pos, 3);
  // A page that is absent, here 7, is ignored by Remove.
  e.Remove(TypeArrayOfPages{TPage::Creer(2), TPage::Creer(7)});
  EXPECT_TRUE(e.Intersects(TypeArrayOfPages{TPage::Creer(12)}));
  EXPECT_FALSE(e.Intersects(TypeArrayOfPages{TPage::Creer(13)}));
  e.Intersect(TypeArrayOfPages{TPage::Creer(1), TPage::Creer(12), TPage::Creer(13)});
  EXPECT_EQ(NumerosDe(e), (std::vector<int>{1, 12}));

  TypeEnsemblePages g;
  for (int i = 0; i < 9; ++i) g.Add(TPage::Creer(i));
  EXPECT_EQ(g.Capacite(), 12);  // 8, then 8 + 4
  // A smaller size cuts the set down to 5 pages, and the underlying vector shrinks with it.
  g.Grow(5);
  EXPECT_EQ(g.Count(), 5);
  EXPECT_EQ(g._ItemsByRef().size(), 5u);
  EXPECT_FALSE(TypeEnsemblePages().Contains(TPage::Creer(0)));
}

TEST(EnsemblePages, OperateursCommeUneTableAssociative) {
  // The fixed seed makes the 300 random rounds reproducible.
  std::mt19937 aleas(41);
  std::uniform_int_distribution<int> numero(1, 60), taille(0, 30), orientation(0, 1);
  using Table = std::map<int, TPrinterOrientation>;
  // emplace keeps the first orientation drawn for a number, the same rule Add follows for
  // duplicates, so the model and the set hold identical pairs.
  const auto tirer = [&](Table& t, TypeEnsemblePages& e) {
    for (int i = taille(aleas); i > 0; --i) {
      const TPage p = TPage::Creer(numero(aleas), TPrinterOrientation(orientation(aleas)));
      t.emplace(p.FNumeroPage, p.FOrientation);
      e.Add(p);
    }
  };
  const auto comme = [](const TypeEnsemblePages& e) {
    Table t;
    for (const TPage& p : e) t.emplace(p.FNumeroPage, p.FOrientation);
    EXPECT_EQ(size_t(e.Count()), t.size());  // no duplicate
    return t;
  };
  for (int tour = 0; tour < 300; ++tour) {
    Table ta, tb;
    TypeEnsemblePages a, b;
    tirer(ta, a);
    tirer(tb, b);
    Table uni = ta, diff, inter, sym;
    uni.insert(tb.begin(), tb.end());  // on equal numbers the element of a stays
    for (const auto& [n, o] : ta) (tb.count(n) ? inter : diff).emplace(n, o);
    for (const auto& [n, o] : ta)
      if (!tb.count(n)) sym.emplace(n, o);
    for (const auto& [n, o] : tb)
      if (!ta.count(n)) sym.emplace(n, o);
    bool inclus = true;
    for (const auto& [n, o] : ta) inclus = inclus && tb.count(n);

    EXPECT_EQ(comme(a + b), uni);
    EXPECT_EQ(comme(a - b), diff);
    EXPECT_EQ(comme(a * b), inter);
    EXPECT_EQ(comme(a ^ b), sym);
    EXPECT_EQ(a <= b, inclus);
    EXPECT_EQ(a < b, inclus && ta.size() < tb.size());
    EXPECT_EQ(a == b, ta.size() == tb.size() && inclus);
    EXPECT_EQ(a.Intersects(b), !inter.empty());

    // Add(b) returns the number of new pages, which is the union size minus a's size. Remove(b)
    // returns the number removed, which is the intersection size.
    TypeEnsemblePages c = a;
    EXPECT_EQ(c.Add(b), int(uni.size() - ta.size()));
    EXPECT_EQ(comme(c), uni);
    c = a;
    EXPECT_EQ(c.Remove(b), int(inter.size()));
    c = a;
    c.Intersect(b);
    EXPECT_EQ(comme(c), inter);
  }
}

TEST(Documents, Enregistrement) {
  TListeDocuments liste;
  // An empty list reports 0 as its first page.
  EXPECT_EQ(liste.NumeroPremierePage(), 0);
  // A blank name is filed under "DocumentSansNom".
  EXPECT_TRUE(liste.AjouterPage("   ", 4, poPortrait));
  ASSERT_EQ(liste.Count(), 1);
  EXPECT_EQ(liste.GetValeur(0)->FNom, "DocumentSansNom");
  liste.Clear();
  EXPECT_EQ(liste.NumeroPremierePage(), 0);
  EXPECT_EQ(liste.DocumentUnique().FPages.Count(), 0);

  // Names are trimmed, so " A " and "A" share one document. A page number already filed in any
  // document is refused, and the refused name gets no document of its own.
  EXPECT_TRUE(liste.AjouterPage(" A ", 3, poLandscape));
  EXPECT_TRUE(liste.AjouterPage("A", 1, poPortrait));
  EXPECT_FALSE(liste.AjouterPage("B", 3, poPortrait));
  EXPECT_EQ(liste.Count(), 1);  // B not created
  EXPECT_EQ(liste.NumeroPremierePage(), 1);
  EXPECT_EQ(liste.NumeroDernierePage(), 3);
  EXPECT_TRUE(liste.AjouterPage("B", 2, poPortrait));
  EXPECT_TRUE(liste.AjouterPage("a", 5, poPortrait));  // the case makes another document
  EXPECT_EQ(liste.Count(), 3);
  // Four pages in three documents: A holds 1 and 3, B holds 2, and a holds 5.
  EXPECT_EQ(liste.NombrePagesTotal(), 4);
  EXPECT_EQ(liste.NombrePagesDocumentCourant(), 1);
  // DocumentUnique gathers the pages of every document in number order and carries no name.
  EXPECT_EQ(NumerosDe(liste.DocumentUnique().FPages), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_TRUE(liste.DocumentUnique().FNom.isEmpty());
  EXPECT_EQ(liste.GetValeur(3), nullptr);
  EXPECT_EQ(liste.GetValeur(-1), nullptr);
}

TEST(Documents, BornesDeSortie) {
  TListeDocuments liste;
  for (int p = 1; p <= 3; ++p) liste.AjouterPage("A", p, poPortrait);
  // The setters clamp to the filed pages: 0 rises to 1 and 10 falls to 3. A first page above the
  // last moves the last up to it, and a last page below the first pulls the first down to it.
  liste.SetPremierePage(0);
  EXPECT_EQ(liste.NumeroPremierePage(), 1);
  liste.SetDernierePage(2);
  liste.SetPremierePage(10);
  EXPECT_EQ(liste.NumeroPremierePage(), 3);
  EXPECT_EQ(liste.NumeroDernierePage(), 3);
  liste.SetPremierePage(2);
  liste.SetDernierePage(1);
  EXPECT_EQ(liste.NumeroPremierePage(), 1);
  EXPECT_EQ(liste.NumeroDernierePage(), 1);
}

TEST(Documents, UnionEtNomAscii) {
  TDocument a, b(QStringLiteral("Classe 6e/A: été?"));
  EXPECT_TRUE(a.AjouterPage(2, poLandscape));
  EXPECT_FALSE(a.AjouterPage(2, poPortrait));
  b.AjouterPage(2, poPortrait);
  b.AjouterPage(7, poPortrait);
  EXPECT_FALSE(a.Add(nullptr));
  // Merging b adds page 7 and keeps a's own landscape page 2, and a then carries b's name.
  EXPECT_TRUE(a.Add(&b));
  EXPECT_EQ(a.FNom, b.FNom);
  EXPECT_EQ(NumerosDe(a.FPages), (std::vector<int>{2, 7}));
  EXPECT_EQ(a.FPages[0].FOrientation, poLandscape);
  // Spaces become underscores, and '/' and ':' are dropped, as the prefix "Classe_6eA_" shows.
  // Every character of the result is below 128.
  const QString ascii = b.NomEnAscii();
  EXPECT_TRUE(ascii.startsWith("Classe_6eA_")) << ascii.toStdString();
  for (QChar c : ascii) EXPECT_LT(c.unicode(), 128);
  EXPECT_FALSE(ascii.contains('?'));
  EXPECT_FALSE(ascii.contains(' '));
}

}  // namespace
