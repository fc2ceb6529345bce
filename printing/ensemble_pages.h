#pragma once
// A set of report pages: page numbers kept sorted and unique, each with the orientation it was
// generated in, with the set operations (union, difference, intersection, symmetric difference,
// inclusion) and iteration both ways. Pages are equal and ordered by their number only. A set is a
// value: copying it copies its pages. Positions are from 0; a negative position counts from the
// end, and an end bound of 0 means the end of the set; a position outside the set raises
// ERangeError.

#include "exceptions.h"
#include "types_impression.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TPage {
  int32_t FNumeroPage = 0;
  TPrinterOrientation FOrientation = poPortrait;

  void Init(int32_t ANumeroPage, TPrinterOrientation AOrientation) {
    FNumeroPage = ANumeroPage;
    FOrientation = AOrientation;
  }
  static TPage Creer(int32_t ANumeroPage, TPrinterOrientation AOrientation = poPortrait) {
    TPage p;
    p.Init(ANumeroPage, AOrientation);
    return p;
  }
  friend bool operator==(const TPage& A, const TPage& B) { return A.FNumeroPage == B.FNumeroPage; }
  friend bool operator<(const TPage& A, const TPage& B) { return A.FNumeroPage < B.FNumeroPage; }
};

using TypeArrayOfPages = std::vector<TPage>;

class TypeEnsemblePages {
 public:
  using TypeMethodeFiltre = std::function<bool(const TPage&)>;
  using const_iterator = TypeArrayOfPages::const_iterator;

  // The pages in descending order, for a range-for.
  class TIterateurRev {
   public:
    explicit TIterateurRev(const TypeArrayOfPages& AItems) : FItems(&AItems) {}
    TypeArrayOfPages::const_reverse_iterator begin() const { return FItems->rbegin(); }
    TypeArrayOfPages::const_reverse_iterator end() const { return FItems->rend(); }

   private:
    const TypeArrayOfPages* FItems;
  };

  TypeEnsemblePages() = default;

  void Init() { FItems = TypeArrayOfPages(); }
  void Clear() { Init(); }
  int32_t Count() const { return int32_t(FItems.size()); }
  int32_t Capacite() const { return int32_t(FItems.capacity()); }

  // Inserts the page at its place; false when a page of that number is there (it stays as it is).
  bool Add(const TPage& X);
  // Unites the set with AListe; the number of pages added.
  int32_t Add(const TypeEnsemblePages& AListe);
  int32_t Add(const TypeArrayOfPages& APages);
  void AddNotSorted(const TypeArrayOfPages& APages);
  void Assign(const TypeArrayOfPages& APages);
  bool Remove(const TPage& X);
  void Remove(const TypeArrayOfPages& APages);
  // Takes away the pages of AListe; the number of pages removed.
  int32_t Remove(const TypeEnsemblePages& AListe);
  TPage Delete(int32_t APos);
  void Delete(int32_t ADebut, int32_t AApresFin);
  void Intersect(const TypeEnsemblePages& AListe);
  void Intersect(const TypeArrayOfPages& APages);
  bool Intersects(const TypeEnsemblePages& AListe) const;
  bool Intersects(const TypeArrayOfPages& APages) const;
  bool IsEqual(const TypeArrayOfPages& APages) const;
  bool Contains(const TPage& X) const;
  // True with the page's position, or false with the position where it would be inserted.
  bool FindPos(const TPage& X, int32_t& APos) const;
  const TPage& GetVal(int32_t N) const;
  const TPage& operator[](int32_t APos) const;
  TypeArrayOfPages Items() const { return FItems; }
  const TypeArrayOfPages& _ItemsByRef() {
    FItems.shrink_to_fit();
    return FItems;
  }
  TypeArrayOfPages GetItems(const TypeMethodeFiltre& AFiltre = {}) const;
  TypeArrayOfPages GetItems(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre = {}) const;
  TypeEnsemblePages Extract(const TypeMethodeFiltre& AFiltre = {}) const;
  TypeEnsemblePages Extract(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre = {}) const;
  // Sets the capacity; below the count, the tail is dropped.
  void Grow(int32_t ACapacite);

  const_iterator begin() const { return FItems.begin(); }
  const_iterator end() const { return FItems.end(); }
  TIterateurRev Rev() const { return TIterateurRev(FItems); }

  // The count difference, else −1 or 1 at the first differing page number, else 0.
  static int32_t CompareTotal(const TypeEnsemblePages& AEns1, const TypeEnsemblePages& AEns2);

  friend bool operator==(const TypeEnsemblePages& A, const TypeEnsemblePages& B);
  friend bool operator<=(const TypeEnsemblePages& A, const TypeEnsemblePages& B);  // A is a subset of B
  friend bool operator<(const TypeEnsemblePages& A, const TypeEnsemblePages& B);
  friend bool operator>=(const TypeEnsemblePages& A, const TypeEnsemblePages& B) { return B <= A; }
  friend bool operator>(const TypeEnsemblePages& A, const TypeEnsemblePages& B) { return B < A; }
  friend TypeEnsemblePages operator+(const TypeEnsemblePages& A, const TypeEnsemblePages& B);
  friend TypeEnsemblePages operator-(const TypeEnsemblePages& A, const TypeEnsemblePages& B);
  friend TypeEnsemblePages operator*(const TypeEnsemblePages& A, const TypeEnsemblePages& B);
  friend TypeEnsemblePages operator^(const TypeEnsemblePages& A, const TypeEnsemblePages& B);

 private:
  // Binary search from ADebut.
  bool Dichotomy(const TPage& X, int32_t ADebut, int32_t& APos) const;
  void Inserer(int32_t APos, const TPage& X);
  // The position made absolute and checked against [0, count − 1].
  int32_t Position(int32_t APos) const;
  // The range made absolute and checked; false when empty.
  bool Plage(int32_t ADebut, int32_t AApresFin, int32_t& ADe, int32_t& AA) const;
  static TypeEnsemblePages DepuisTableau(const TypeArrayOfPages& APages);

  TypeArrayOfPages FItems;
};
