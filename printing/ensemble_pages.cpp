/*
 * Implements the sorted page set on one vector of TPage, kept in strictly increasing page-number
 * order. Every method that writes FItems keeps that order, either by inserting where the binary
 * search points or by building a new vector with the standard sorted-range algorithms. Positions
 * given by a caller go through Position or Plage, which resolve counts from the end and throw
 * ERangeError through EnsemblePagesHorsLimites. Union and intersection copy a shared page from the
 * left operand, so its orientation wins.
 */
#include "ensemble_pages.h"

#include "chaines_ressources.h"

#include <algorithm>
#include <iterator>

namespace {
[[noreturn]] void EnsemblePagesHorsLimites() { throw ERangeError(LireChaine(SRangeError)); }
}  // namespace

// Searches [ADebut, Count − 1] and, on failure, leaves the insertion point in APos. Example with
// pages 2, 5, 9 and X = 6: mid 1 holds 5 < 6, so lo = 2; mid 2 holds 9 > 6, so hi = 1; the loop
// ends with APos = 2, just before 9. A later ADebut lets a caller walking a sorted list skip what
// it has passed.
bool TypeEnsemblePages::Dichotomy(const TPage& X, int32_t ADebut, int32_t& APos) const {
  int32_t lo = ADebut, hi = Count() - 1;
  while (hi >= lo) {
    const int32_t mid = (lo + hi) / 2;
    if (FItems[size_t(mid)] < X) {
      lo = mid + 1;
    } else if (FItems[size_t(mid)] == X) {
      APos = mid;
      return true;
    } else {
      hi = mid - 1;
    }
  }
  APos = lo;
  return false;
}

bool TypeEnsemblePages::FindPos(const TPage& X, int32_t& APos) const { return Dichotomy(X, 0, APos); }

void TypeEnsemblePages::Inserer(int32_t APos, const TPage& X) {
  // Grows ahead of the insert to at least 8 slots, then by half again: a full vector of 8 reserves
  // 12, then 18.
  if (FItems.size() == FItems.capacity()) {
    const size_t n = FItems.size();
    FItems.reserve(n <= 7 ? 8 : n + n / 2);
  }
  FItems.insert(FItems.begin() + APos, X);
}

bool TypeEnsemblePages::Add(const TPage& X) {
  // A page numbered above the last is appended without a search, which covers pages arriving in
  // increasing order.
  if (FItems.empty() || FItems.back() < X) {
    Inserer(Count(), X);
    return true;
  }
  int32_t pos;
  // A page whose number is already present is refused, and the stored entry keeps its orientation.
  if (Dichotomy(X, 0, pos)) return false;
  Inserer(pos, X);
  return true;
}

TypeEnsemblePages TypeEnsemblePages::DepuisTableau(const TypeArrayOfPages& APages) {
  TypeEnsemblePages e;
  for (const TPage& p : APages) e.Add(p);
  return e;
}

int32_t TypeEnsemblePages::Add(const TypeEnsemblePages& AListe) {
  const int32_t avant = Count();
  *this = *this + AListe;
  return Count() - avant;
}

int32_t TypeEnsemblePages::Add(const TypeArrayOfPages& APages) { return Add(DepuisTableau(APages)); }

void TypeEnsemblePages::AddNotSorted(const TypeArrayOfPages& APages) {
  for (const TPage& p : APages) Add(p);
}

void TypeEnsemblePages::Assign(const TypeArrayOfPages& APages) {
  // The content is replaced and Add sorts and deduplicates, so the first of two pages with the
  // same number wins.
  FItems = TypeArrayOfPages();
  FItems.reserve(APages.size());
  for (const TPage& p : APages) Add(p);
}

bool TypeEnsemblePages::Remove(const TPage& X) {
  int32_t pos;
  if (!Dichotomy(X, 0, pos)) return false;
  FItems.erase(FItems.begin() + pos);
  return true;
}

void TypeEnsemblePages::Remove(const TypeArrayOfPages& APages) {
  for (const TPage& p : APages) Remove(p);
}

int32_t TypeEnsemblePages::Remove(const TypeEnsemblePages& AListe) {
  const int32_t avant = Count();
  *this = *this - AListe;
  return avant - Count();
}

int32_t TypeEnsemblePages::Position(int32_t APos) const {
  // A negative position counts from the end, computed in 64 bits so adding the count cannot
  // overflow: with 5 pages, −1 gives 4, while −6 gives −1 and throws.
  const int64_t p = APos < 0 ? int64_t(APos) + Count() : APos;
  if (p < 0 || p >= Count()) EnsemblePagesHorsLimites();
  return int32_t(p);
}

bool TypeEnsemblePages::Plage(int32_t ADebut, int32_t AApresFin, int32_t& ADe, int32_t& AA) const {
  // A negative ADebut and an AApresFin of zero or below count from the end. With 5 pages, (0, 0)
  // is [0, 5), (−2, 0) is [3, 5) and (1, −1) is [1, 4).
  const int64_t de = ADebut < 0 ? int64_t(ADebut) + Count() : ADebut;
  const int64_t a = AApresFin <= 0 ? int64_t(AApresFin) + Count() : AApresFin;
  // An empty or reversed range returns false before the bounds check, so it never throws, even
  // with positions outside the set.
  if (de >= a) return false;
  if (de < 0 || a > Count()) EnsemblePagesHorsLimites();
  ADe = int32_t(de);
  AA = int32_t(a);
  return true;
}

TPage TypeEnsemblePages::Delete(int32_t APos) {
  const int32_t p = Position(APos);
  const TPage page = FItems[size_t(p)];
  FItems.erase(FItems.begin() + p);
  return page;
}

void TypeEnsemblePages::Delete(int32_t ADebut, int32_t AApresFin) {
  int32_t de, a;
  if (Plage(ADebut, AApresFin, de, a)) FItems.erase(FItems.begin() + de, FItems.begin() + a);
}

void TypeEnsemblePages::Intersect(const TypeEnsemblePages& AListe) { *this = *this * AListe; }
void TypeEnsemblePages::Intersect(const TypeArrayOfPages& APages) { *this = *this * DepuisTableau(APages); }

bool TypeEnsemblePages::Intersects(const TypeEnsemblePages& AListe) const {
  // Each page of the argument is looked up by binary search in this set.
  for (const TPage& p : AListe)
    if (Contains(p)) return true;
  return false;
}

bool TypeEnsemblePages::Intersects(const TypeArrayOfPages& APages) const {
  for (const TPage& p : APages)
    if (Contains(p)) return true;
  return false;
}

bool TypeEnsemblePages::IsEqual(const TypeArrayOfPages& APages) const {
  // The array is compared position by position, and TPage equality looks at the number only. The
  // array must therefore be in the set's order to match, and orientations are ignored.
  if (APages.size() != FItems.size()) return false;
  return std::equal(APages.begin(), APages.end(), FItems.begin());
}

bool TypeEnsemblePages::Contains(const TPage& X) const {
  int32_t pos;
  return !FItems.empty() && Dichotomy(X, 0, pos);
}

const TPage& TypeEnsemblePages::GetVal(int32_t N) const {
  // Unlike operator[], a negative index is not counted from the end: it throws.
  if (N < 0 || N >= Count()) EnsemblePagesHorsLimites();
  return FItems[size_t(N)];
}

const TPage& TypeEnsemblePages::operator[](int32_t APos) const { return FItems[size_t(Position(APos))]; }

TypeArrayOfPages TypeEnsemblePages::GetItems(const TypeMethodeFiltre& AFiltre) const {
  return GetItems(0, 0, AFiltre);
}

TypeArrayOfPages TypeEnsemblePages::GetItems(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre) const {
  TypeArrayOfPages r;
  int32_t de, a;
  if (!Plage(ADebut, AApresFin, de, a)) return r;
  for (int32_t i = de; i < a; ++i)
    if (!AFiltre || AFiltre(FItems[size_t(i)])) r.push_back(FItems[size_t(i)]);
  return r;
}

TypeEnsemblePages TypeEnsemblePages::Extract(const TypeMethodeFiltre& AFiltre) const { return Extract(0, 0, AFiltre); }

TypeEnsemblePages TypeEnsemblePages::Extract(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre) const {
  TypeEnsemblePages e;
  // A slice of a sorted, unique vector stays sorted and unique, so it is stored directly without
  // Add.
  e.FItems = GetItems(ADebut, AApresFin, AFiltre);
  return e;
}

void TypeEnsemblePages::Grow(int32_t ACapacite) {
  // A negative capacity counts as 0. Pages beyond the capacity are dropped: Grow(2) on 5 pages
  // keeps the first 2.
  const size_t capacite = size_t(std::max(ACapacite, 0));
  TypeArrayOfPages nouveau;
  nouveau.reserve(capacite);
  nouveau.assign(FItems.begin(), FItems.begin() + std::min(capacite, FItems.size()));
  FItems = std::move(nouveau);
}

int32_t TypeEnsemblePages::CompareTotal(const TypeEnsemblePages& AEns1, const TypeEnsemblePages& AEns2) {
  // The count comes first: 3 pages against 5 gives −2 whatever the numbers. Equal counts compare
  // the numbers in order and ignore orientations.
  if (AEns1.Count() != AEns2.Count()) return AEns1.Count() - AEns2.Count();
  for (size_t i = 0; i < AEns1.FItems.size(); ++i) {
    const int32_t a = AEns1.FItems[i].FNumeroPage, b = AEns2.FItems[i].FNumeroPage;
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

// Uses TPage equality, so two sets with the same numbers are equal whatever their orientations.
bool operator==(const TypeEnsemblePages& A, const TypeEnsemblePages& B) { return A.FItems == B.FItems; }

bool operator<=(const TypeEnsemblePages& A, const TypeEnsemblePages& B) {
  // A larger set cannot be a subset. Each search in B starts where the previous page was found,
  // since both sets are sorted.
  if (A.Count() > B.Count()) return false;
  int32_t debut = 0;
  for (const TPage& p : A.FItems) {
    int32_t pos;
    if (!B.Dichotomy(p, debut, pos)) return false;
    debut = pos;
  }
  return true;
}

// A strict subset has fewer pages and all of them contained.
bool operator<(const TypeEnsemblePages& A, const TypeEnsemblePages& B) { return A.Count() < B.Count() && A <= B; }

TypeEnsemblePages operator+(const TypeEnsemblePages& A, const TypeEnsemblePages& B) {
  TypeEnsemblePages r;
  r.FItems.reserve(A.FItems.size() + B.FItems.size());
  std::set_union(A.FItems.begin(), A.FItems.end(), B.FItems.begin(), B.FItems.end(), std::back_inserter(r.FItems));
  return r;
}

TypeEnsemblePages operator-(const TypeEnsemblePages& A, const TypeEnsemblePages& B) {
  TypeEnsemblePages r;
  r.FItems.reserve(A.FItems.size());
  // The search start moves to the match or insertion point of the previous page, so each search
  // covers only the part of B not yet passed.
  int32_t debut = 0;
  for (const TPage& p : A.FItems) {
    int32_t pos;
    if (!B.Dichotomy(p, debut, pos)) r.FItems.push_back(p);
    debut = pos;
  }
  return r;
}

TypeEnsemblePages operator*(const TypeEnsemblePages& A, const TypeEnsemblePages& B) {
  TypeEnsemblePages r;
  // Reserves for the larger operand, though the result holds at most the smaller one's count.
  r.FItems.reserve(std::max(A.FItems.size(), B.FItems.size()));
  std::set_intersection(A.FItems.begin(), A.FItems.end(), B.FItems.begin(), B.FItems.end(), std::back_inserter(r.FItems));
  return r;
}

TypeEnsemblePages operator^(const TypeEnsemblePages& A, const TypeEnsemblePages& B) {
  TypeEnsemblePages r;
  r.FItems.reserve(A.FItems.size() + B.FItems.size());
  // Keeps the pages found in exactly one operand, each with its own orientation.
  std::set_symmetric_difference(A.FItems.begin(), A.FItems.end(), B.FItems.begin(), B.FItems.end(), std::back_inserter(r.FItems));
  return r;
}
