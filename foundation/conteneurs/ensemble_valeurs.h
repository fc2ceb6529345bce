#pragma once
// Sorted sets: TypeEnsembleCardinal, TypeEnsembleInteger and TypeEnsembleString.
//
// A set is a counted list (liste_valeurs.h: same two fields, shared storage copied on the first
// change, growth rule, positions and iterators) whose elements 0..Count-1 are kept in strictly
// ascending natural order, hence without duplicates. Look-ups are binary searches; a value above
// the last one is appended without a search, so sets built in ascending order fill in linear time.
// The set operations are linear merges of the two sorted arrays into fresh storage.

#include "assertion.h"
#include "liste_valeurs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

template <class T>
class TEnsembleValeurs : public TStockageCompte<T> {
  using Base = TStockageCompte<T>;
  using Ordre = TOrdreNaturel<T>;
  using Base::FCount;
  using Base::FItems;
  using Base::Vue;

 public:
  using typename Base::TypeTableau;
  // Filter of the selections: true keeps the element. Empty: every element is kept.
  using TypeMethodeFiltre = std::function<bool(const T& X)>;

  TEnsembleValeurs() = default;
  explicit TEnsembleValeurs(std::initializer_list<T> AValeurs) { AddNotSorted(AValeurs); }

  // ---- searching
  // Binary search of X among the positions ABorneInf..Count-1: true with AOuInserer its position
  // when found, else false with AOuInserer the position where X would be inserted.
  bool Dichotomy(const T& X, int32_t& AOuInserer, int32_t ABorneInf = 0) const {
    int32_t lo = ABorneInf;
    int32_t hi = FCount - 1;
    while (lo <= hi) {
      const int32_t mid = int32_t((uint32_t(lo) + uint32_t(hi)) >> 1);
      const int32_t c = Ordre::Comparer(X, FItems[mid]);
      if (c > 0) {
        lo = mid + 1;
      } else if (c == 0) {
        AOuInserer = mid;
        return true;
      } else {
        hi = mid - 1;
      }
    }
    AOuInserer = lo;
    return false;
  }
  bool FindPos(const T& X, int32_t& APos) const { return Dichotomy(X, APos, 0); }
  bool Contains(const T& X) const {
    int32_t p;
    return FCount > 0 && Dichotomy(X, p, 0);
  }

  // ---- selections
  TypeTableau GetItems(const TypeMethodeFiltre& AFiltre = {}) const { return Extract(0, 0, AFiltre)._ItemsByRef(); }
  TypeTableau GetItems(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre = {}) const {
    return Extract(ADebut, AApresFin, AFiltre)._ItemsByRef();
  }
  TEnsembleValeurs Extract(const TypeMethodeFiltre& AFiltre = {}) const { return Extract(0, 0, AFiltre); }
  // The elements of positions ADebut up to but not including AApresFin (0: Count) that the
  // filter keeps, as a new set.
  TEnsembleValeurs Extract(int32_t ADebut, int32_t AApresFin, const TypeMethodeFiltre& AFiltre = {}) const {
    const int32_t d = this->Normaliser(ADebut);
    const int32_t f = this->NormaliserFin(AApresFin);
    ORB_VERIFIER(d >= f || (d >= 0 && f <= FCount), "bornes hors de l'ensemble");
    TEnsembleValeurs resultat;
    for (int32_t i = d; i < f; ++i) {
      const T& x = FItems[i];
      if (!AFiltre || AFiltre(x)) resultat.AjouterFin(x);
    }
    return resultat;
  }

  // ---- changing
  // Inserts X at its place unless present; true when added.
  bool Add(const T& X) {
    if (FCount == 0 || Ordre::Comparer(X, FItems[FCount - 1]) > 0) {
      this->AjouterFin(T(X));
      return true;
    }
    int32_t p;
    if (Dichotomy(X, p, 0)) return false;
    this->InsererA(p, T(X));
    return true;
  }
  // Union with ASet; answers how many elements were added.
  int32_t Add(const TEnsembleValeurs& ASet) {
    const int32_t avant = FCount;
    *this = Union(*this, ASet);
    return FCount - avant;
  }
  int32_t Add(std::span<const T> AValeurs) { return Add(Temporaire(AValeurs)); }
  int32_t Add(std::initializer_list<T> AValeurs) { return Add(Vue(AValeurs)); }
  // Add (X) for each value, in the order given.
  void AddNotSorted(std::span<const T> AValeurs) {
    std::vector<T> copie;
    for (const T& x : this->VueSure(AValeurs, copie)) Add(x);
  }
  void AddNotSorted(std::initializer_list<T> AValeurs) { AddNotSorted(Vue(AValeurs)); }
  // The set becomes the values (storage of exactly as many places as values).
  void Assign(std::span<const T> AValeurs) {
    const TypeTableau garde = std::move(FItems);  // the values may lie in the old storage
    FCount = 0;
    FItems = TypeTableau(int32_t(AValeurs.size()));
    for (const T& x : AValeurs) Add(x);
  }
  void Assign(std::initializer_list<T> AValeurs) { Assign(Vue(AValeurs)); }

  // Removes X; true when it was present.
  bool Remove(const T& X) {
    int32_t p;
    if (FCount == 0 || !Dichotomy(X, p, 0)) return false;
    this->Delete(p);
    return true;
  }
  // Difference with ASet; answers how many elements were removed.
  int32_t Remove(const TEnsembleValeurs& ASet) {
    const int32_t avant = FCount;
    *this = Difference(*this, ASet);
    return avant - FCount;
  }
  int32_t Remove(std::span<const T> AValeurs) { return Remove(Temporaire(AValeurs)); }
  int32_t Remove(std::initializer_list<T> AValeurs) { return Remove(Vue(AValeurs)); }

  void Intersect(const TEnsembleValeurs& ASet) { *this = Intersection(*this, ASet); }
  void Intersect(std::span<const T> AValeurs) { Intersect(Temporaire(AValeurs)); }
  void Intersect(std::initializer_list<T> AValeurs) { Intersect(Vue(AValeurs)); }

  // ---- tests
  // True when at least one element of ASet is in the set.
  bool Intersects(const TEnsembleValeurs& ASet) const {
    for (int32_t i = 0; i < ASet.FCount; ++i)
      if (Contains(ASet.FItems[i])) return true;
    return false;
  }
  bool Intersects(std::span<const T> AValeurs) const {
    for (const T& x : AValeurs)
      if (Contains(x)) return true;
    return false;
  }
  bool Intersects(std::initializer_list<T> AValeurs) const { return Intersects(Vue(AValeurs)); }
  // True when the values equal the elements position by position (so they must be ascending).
  bool IsEqual(std::span<const T> AValeurs) const {
    if (size_t(FCount) != AValeurs.size()) return false;
    for (int32_t i = 0; i < FCount; ++i)
      if (Ordre::Comparer(FItems[i], AValeurs[size_t(i)]) != 0) return false;
    return true;
  }
  bool IsEqual(std::initializer_list<T> AValeurs) const { return IsEqual(Vue(AValeurs)); }

  // A total order on sets: Count1 - Count2 when the counts differ, else -1, 0 or 1 at the first
  // differing element.
  static int32_t CompareTotal(const TEnsembleValeurs& AEns1, const TEnsembleValeurs& AEns2) {
    if (AEns1.FCount != AEns2.FCount) return AEns1.FCount - AEns2.FCount;
    for (int32_t i = 0; i < AEns1.FCount; ++i) {
      const int32_t c = Ordre::Comparer(AEns1.FItems[i], AEns2.FItems[i]);
      if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
  }

  friend bool operator==(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) { return CompareTotal(A1, A2) == 0; }
  // Inclusion of A1 in A2.
  friend bool operator<=(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    if (A2.FCount < A1.FCount) return false;
    int32_t borne = 0;
    for (int32_t i = 0; i < A1.FCount; ++i)
      if (!A2.Dichotomy(A1.FItems[i], borne, borne)) return false;
    return true;
  }
  friend bool operator<(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    return A1.FCount < A2.FCount && A1 <= A2;
  }
  friend bool operator>=(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) { return A2 <= A1; }
  friend bool operator>(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) { return A2 < A1; }
  friend TEnsembleValeurs operator+(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) { return Union(A1, A2); }
  friend TEnsembleValeurs operator-(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    return Difference(A1, A2);
  }
  friend TEnsembleValeurs operator*(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    return Intersection(A1, A2);
  }
  // Symmetric difference (xor).
  friend TEnsembleValeurs operator^(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    return DifferenceSymetrique(A1, A2);
  }

  // ---- the merges
  static TEnsembleValeurs Union(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    TEnsembleValeurs r = Reserver(int64_t(A1.FCount) + A2.FCount);
    int32_t i = 0, j = 0, n = 0;
    while (i < A1.FCount && j < A2.FCount) {
      const int32_t c = Ordre::Comparer(A1.FItems[i], A2.FItems[j]);
      if (c < 0) {
        r.FItems[n++] = A1.FItems[i++];
      } else if (c > 0) {
        r.FItems[n++] = A2.FItems[j++];
      } else {
        r.FItems[n++] = A1.FItems[i++];
        ++j;
      }
    }
    while (i < A1.FCount) r.FItems[n++] = A1.FItems[i++];
    while (j < A2.FCount) r.FItems[n++] = A2.FItems[j++];
    r.FCount = n;
    return r;
  }
  static TEnsembleValeurs Intersection(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    TEnsembleValeurs r = Reserver(std::max(A1.FCount, A2.FCount));
    int32_t i = 0, j = 0, n = 0;
    while (i < A1.FCount && j < A2.FCount) {
      const int32_t c = Ordre::Comparer(A1.FItems[i], A2.FItems[j]);
      if (c < 0) {
        ++i;
      } else if (c > 0) {
        ++j;
      } else {
        r.FItems[n++] = A1.FItems[i++];
        ++j;
      }
    }
    r.FCount = n;
    return r;
  }
  static TEnsembleValeurs Difference(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    TEnsembleValeurs r = Reserver(A1.FCount);
    int32_t borne = 0, n = 0;
    for (int32_t i = 0; i < A1.FCount; ++i)
      if (!A2.Dichotomy(A1.FItems[i], borne, borne)) r.FItems[n++] = A1.FItems[i];
    r.FCount = n;
    return r;
  }
  static TEnsembleValeurs DifferenceSymetrique(const TEnsembleValeurs& A1, const TEnsembleValeurs& A2) {
    TEnsembleValeurs r = Reserver(int64_t(A1.FCount) + A2.FCount);
    int32_t i = 0, j = 0, n = 0;
    while (i < A1.FCount && j < A2.FCount) {
      const int32_t c = Ordre::Comparer(A1.FItems[i], A2.FItems[j]);
      if (c < 0) {
        r.FItems[n++] = A1.FItems[i++];
      } else if (c > 0) {
        r.FItems[n++] = A2.FItems[j++];
      } else {
        ++i;
        ++j;
      }
    }
    while (i < A1.FCount) r.FItems[n++] = A1.FItems[i++];
    while (j < A2.FCount) r.FItems[n++] = A2.FItems[j++];
    r.FCount = n;
    return r;
  }

 private:
  // An empty set with storage of ALength places.
  static TEnsembleValeurs Reserver(int64_t ALength) {
    if (ALength > std::numeric_limits<int32_t>::max()) LeverErreurCapacite();
    TEnsembleValeurs r;
    r.FItems.SetLength(int32_t(ALength));
    return r;
  }
  static TEnsembleValeurs Temporaire(std::span<const T> AValeurs) {
    TEnsembleValeurs t;
    t.AddNotSorted(AValeurs);
    return t;
  }
};

using TypeEnsembleCardinal = TEnsembleValeurs<uint32_t>;
using TypeEnsembleInteger = TEnsembleValeurs<int32_t>;
using TypeEnsembleString = TEnsembleValeurs<QString>;

extern template class TEnsembleValeurs<uint32_t>;
extern template class TEnsembleValeurs<int32_t>;
extern template class TEnsembleValeurs<QString>;
