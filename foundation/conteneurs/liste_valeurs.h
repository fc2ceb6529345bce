#pragma once
// Counted value lists: TypeListeString, TypeListeCardinal, TypeListeInteger and TypeListeObjet.
//
// A list is a small value of two fields, the number of elements in use (FCount) and a shared,
// reference-counted storage array (FItems) whose length is the capacity. Copying a list shares
// the storage; every change first makes it private (a shared array is copied whole, capacity
// included), so a copy never sees the changes of the list it was copied from, nor the reverse.
//
// Positions are 0-based; a negative position counts from the end (-1 is the last element); an
// end bound of 0 stands for Count. A search that finds nothing answers -(Count + 1). Only
// GetValVerifie and SetValVerifie check their position (ERangeError "Erreur de vérification
// d'étendue"); the other operations take positions that the caller has checked (they assert in
// debug builds): a position read from a file or from a peer goes through EstPositionValide or
// GetValVerifie first.
//
// The sorted sets (ensemble_valeurs.h) share the storage, the growth rule and the iterators.

#include "assertion.h"
#include "chaines_ressources.h"
#include "objet.h"
#include "ordre_naturel.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The runtime's text for an allocation beyond what may be held.

// Raises ERangeError with the runtime's range-check text.
[[noreturn]] void LeverErreurEtendue();
// Raises EOutOfMemory: a storage length beyond what a counted container can hold.
[[noreturn]] void LeverErreurCapacite();

// ---------------------------------------------------------------------------------------------
// Reference-counted dynamic array. Copies share the elements (writes through one handle are seen
// through every other); SetLength leaves the array private; a length of 0 holds no storage.
template <class T>
class TDynArray {
 public:
  TDynArray() = default;
  explicit TDynArray(int32_t ALength) { SetLength(ALength); }
  TDynArray(std::initializer_list<T> AValeurs) : TDynArray(std::span<const T>(AValeurs.begin(), AValeurs.size())) {}
  explicit TDynArray(std::span<const T> AValeurs) {
    if (!AValeurs.empty()) FBloc = new TBloc(std::vector<T>(AValeurs.begin(), AValeurs.end()));
  }
  TDynArray(const TDynArray& A) noexcept : FBloc(A.FBloc) {
    if (FBloc) FBloc->FRefCount.fetch_add(1, std::memory_order_relaxed);
  }
  TDynArray(TDynArray&& A) noexcept : FBloc(std::exchange(A.FBloc, nullptr)) {}
  TDynArray& operator=(const TDynArray& A) noexcept {
    TDynArray copie(A);
    std::swap(FBloc, copie.FBloc);
    return *this;
  }
  TDynArray& operator=(TDynArray&& A) noexcept {
    TDynArray copie(std::move(A));
    std::swap(FBloc, copie.FBloc);
    return *this;
  }
  ~TDynArray() { Relacher(); }

  int32_t Length() const { return FBloc ? int32_t(FBloc->FElements.size()) : 0; }
  bool Assigned() const { return FBloc != nullptr; }
  // Number of handles sharing the elements (0 without storage).
  int32_t RefCount() const { return FBloc ? FBloc->FRefCount.load(std::memory_order_acquire) : 0; }
  bool EstPartage() const { return RefCount() > 1; }
  // True when both handles share the same elements.
  bool MemeStockage(const TDynArray& A) const { return FBloc == A.FBloc; }

  T& operator[](int32_t N) {
    ORB_VERIFIER(FBloc && N >= 0 && N < Length(), "indice hors du tableau");
    return FBloc->FElements[size_t(N)];
  }
  const T& operator[](int32_t N) const {
    ORB_VERIFIER(FBloc && N >= 0 && N < Length(), "indice hors du tableau");
    return FBloc->FElements[size_t(N)];
  }
  T* Data() { return FBloc ? FBloc->FElements.data() : nullptr; }
  const T* Data() const { return FBloc ? FBloc->FElements.data() : nullptr; }
  std::span<T> Vue() { return std::span<T>(Data(), size_t(Length())); }
  std::span<const T> Vue() const { return std::span<const T>(Data(), size_t(Length())); }
  operator std::span<const T>() const { return Vue(); }
  T* begin() { return Data(); }
  T* end() { return Data() + Length(); }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + Length(); }

  // Sets the length, keeping the first elements; the array is private afterwards.
  void SetLength(int32_t ALength) {
    if (ALength < 0) LeverErreurEtendue();
    if (ALength == 0) {
      Relacher();
      return;
    }
    if (!FBloc) {
      FBloc = new TBloc(std::vector<T>(size_t(ALength)));
      return;
    }
    const size_t nouvelle = size_t(ALength);
    if (EstPartage()) {
      const auto& anciens = FBloc->FElements;
      std::vector<T> elements;
      elements.reserve(nouvelle);
      elements.insert(elements.end(), anciens.begin(), anciens.begin() + std::ptrdiff_t(std::min(nouvelle, anciens.size())));
      elements.resize(nouvelle);
      Remplacer(new TBloc(std::move(elements)));
      return;
    }
    auto& elements = FBloc->FElements;
    if (nouvelle > elements.size()) {
      if (nouvelle > elements.capacity()) {
        std::vector<T> plus;
        plus.reserve(nouvelle);
        std::move(elements.begin(), elements.end(), std::back_inserter(plus));
        elements.swap(plus);
      }
      elements.resize(nouvelle);
    } else if (nouvelle < elements.size()) {
      elements.resize(nouvelle);
      elements.shrink_to_fit();
    }
  }

  // Makes the elements private: a shared array is replaced by a copy of itself.
  void RendrePrive() {
    if (EstPartage()) Remplacer(new TBloc(std::vector<T>(FBloc->FElements)));
  }

  // A new array with the same elements.
  TDynArray Copie() const { return TDynArray(Vue()); }

  // True when the view lies (even partly) inside this array's elements.
  bool Contient(std::span<const T> AVue) const {
    if (!FBloc || AVue.empty()) return false;
    const std::less<const T*> inferieur;
    const T* debut = Data();
    const T* fin = debut + Length();
    return inferieur(AVue.data(), fin) && inferieur(debut, AVue.data() + AVue.size());
  }

 private:
  struct TBloc {
    explicit TBloc(std::vector<T>&& AElements) : FElements(std::move(AElements)) {}
    std::atomic<int32_t> FRefCount{1};
    std::vector<T> FElements;
  };

  void Relacher() {
    if (FBloc && FBloc->FRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBloc;
    FBloc = nullptr;
  }
  void Remplacer(TBloc* ABloc) {
    Relacher();
    FBloc = ABloc;
  }

  TBloc* FBloc = nullptr;
};

using TStringDynArray = TDynArray<QString>;
using TCardinalDynArray = TDynArray<uint32_t>;
using TIntegerDynArray = TDynArray<int32_t>;
using TObjectDynArray = TDynArray<TObject*>;

// ---------------------------------------------------------------------------------------------
// The quicksort of the value containers (not stable): the middle element of each range is the
// pivot and is followed through the swaps. ACmp(i, j) compares the elements at positions i and j,
// AEch(i, j) swaps them. The smaller part is sorted by recursion and the larger one by the loop,
// which bounds the depth of recursion; both parts are disjoint, so the result does not depend on
// the order in which they are sorted. The scans stop at the bounds of the range, which only
// matters for a comparer that is not a consistent order.
template <class FCmp, class FEch>
void TriRapideValeurs(int32_t L, int32_t R, FCmp& ACmp, FEch& AEch) {
  while (L < R) {
    int32_t I = L;
    int32_t J = R;
    int32_t P = int32_t((uint32_t(L) + uint32_t(R)) >> 1);
    do {
      while (I < R && ACmp(I, P) < 0) ++I;
      while (J > L && ACmp(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) AEch(I, J);
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) TriRapideValeurs(L, J, ACmp, AEch);
      L = I;
    } else {
      if (I < R) TriRapideValeurs(I, R, ACmp, AEch);
      R = J;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// What the lists and the sorted sets share: the two fields, the growth rule, the positions, the
// reading operations and the iterators.
template <class T>
class TStockageCompte {
 public:
  using TypeElement = T;
  using TypeTableau = TDynArray<T>;

  // Forward iterator over a snapshot (the storage and the Count when it was made). Reading the
  // current element gives the element at FIndexCourant and then advances.
  class TIterateurFwd {
   public:
    TIterateurFwd(const TypeTableau& AItems, int32_t ACount) : FItems(AItems), FLimIndex(ACount) {}
    bool MoveNext() const { return FIndexCourant != FLimIndex; }
    T GetCurrent() { return FItems[FIndexCourant++]; }

   private:
    TypeTableau FItems;
    int32_t FLimIndex;
    int32_t FIndexCourant = 0;
  };

  // Reverse iterator over a snapshot; itself iterable.
  class TIterateurRev {
   public:
    TIterateurRev(const TypeTableau& AItems, int32_t ACount) : FItems(AItems), FIndexCourant(ACount) {}
    bool MoveNext() {
      if (FIndexCourant == 0) return false;
      --FIndexCourant;
      return true;
    }
    T GetCurrent() const { return FItems[FIndexCourant]; }
    TIterateurRev GetEnumerator() const { return *this; }

    // Range-for over the reverse order.
    class TCurseur {
     public:
      explicit TCurseur(const TIterateurRev& AIterateur) : FIterateur(AIterateur) { FValide = FIterateur.MoveNext(); }
      T operator*() const { return FIterateur.GetCurrent(); }
      TCurseur& operator++() {
        FValide = FIterateur.MoveNext();
        return *this;
      }
      bool operator!=(std::default_sentinel_t) const { return FValide; }

     private:
      TIterateurRev FIterateur;
      bool FValide;
    };
    TCurseur begin() const { return TCurseur(*this); }
    std::default_sentinel_t end() const { return {}; }

   private:
    TypeTableau FItems;
    int32_t FIndexCourant;
  };

  // Range-for in the forward order, over a snapshot.
  class TCurseurFwd {
   public:
    TCurseurFwd(const TypeTableau& AItems, int32_t ACount) : FItems(AItems), FLimIndex(ACount) {}
    T operator*() const { return FItems[FIndexCourant]; }
    TCurseurFwd& operator++() {
      ++FIndexCourant;
      return *this;
    }
    bool operator!=(std::default_sentinel_t) const { return FIndexCourant != FLimIndex; }

   private:
    TypeTableau FItems;
    int32_t FLimIndex;
    int32_t FIndexCourant = 0;
  };

  int32_t Count() const { return FCount; }
  // Length of the storage (the capacity).
  int32_t Capacite() const { return FItems.Length(); }
  bool EstVide() const { return FCount == 0; }

  // Element at N, 0..Count-1, without a range test.
  T GetVal(int32_t N) const {
    ORB_VERIFIER(N >= 0 && N < FCount, "position hors de la liste");
    return FItems[N];
  }
  // Element at N (negative: from the end); ERangeError outside the list.
  T GetValVerifie(int32_t N) const {
    const int32_t n = Normaliser(N);
    if (n < 0 || n >= FCount) LeverErreurEtendue();
    return FItems[n];
  }
  T operator[](int32_t N) const { return GetValVerifie(N); }
  // True when N (negative: from the end) designates an element.
  bool EstPositionValide(int32_t N) const {
    const int32_t n = Normaliser(N);
    return n >= 0 && n < FCount;
  }

  // A new array of exactly the Count elements.
  TypeTableau Items() const { return TypeTableau(std::span<const T>(FItems.Data(), size_t(FCount))); }
  // Trims the storage to Count, then hands it out shared: writes made through it are seen until
  // the next change of the container, which copies the shared storage.
  TypeTableau _ItemsByRef() {
    if (FItems.Length() != FCount) FItems.SetLength(FCount);
    return FItems;
  }

  TIterateurFwd GetEnumerator() const { return TIterateurFwd(FItems, FCount); }
  TIterateurRev Rev() const { return TIterateurRev(FItems, FCount); }
  TCurseurFwd begin() const { return TCurseurFwd(FItems, FCount); }
  std::default_sentinel_t end() const { return {}; }

  // Count to 0, storage kept.
  void Clear() { FCount = 0; }
  // Count to 0, storage released.
  void Init() {
    FCount = 0;
    FItems = TypeTableau();
  }
  // Storage length set to ALength; Count cut to it when larger.
  void Grow(int32_t ALength) {
    FItems.SetLength(ALength);
    if (ALength < FCount) FCount = ALength;
  }

  // Removes and returns the element at APos (negative: from the end).
  T Delete(int32_t APos) {
    const int32_t p = Normaliser(APos);
    ORB_VERIFIER(p >= 0 && p < FCount, "position hors de la liste");
    FItems.RendrePrive();
    T resultat = std::move(FItems[p]);
    std::move(FItems.begin() + p + 1, FItems.begin() + FCount, FItems.begin() + p);
    --FCount;
    FItems[FCount] = T();
    return resultat;
  }
  // Removes the positions ADebut up to but not including AApresFin (0: Count).
  void Delete(int32_t ADebut, int32_t AApresFin) {
    const int32_t d = Normaliser(ADebut);
    const int32_t f = NormaliserFin(AApresFin);
    if (d >= f) return;
    ORB_VERIFIER(d >= 0 && f <= FCount, "bornes hors de la liste");
    FItems.RendrePrive();
    std::move(FItems.begin() + f, FItems.begin() + FCount, FItems.begin() + d);
    const int32_t ancien = FCount;
    FCount -= f - d;
    std::fill(FItems.begin() + FCount, FItems.begin() + ancien, T());
  }

 protected:
  TStockageCompte() = default;

  static std::span<const T> Vue(std::initializer_list<T> A) { return std::span<const T>(A.begin(), A.size()); }
  int32_t Normaliser(int32_t N) const { return N < 0 ? N + FCount : N; }
  int32_t NormaliserFin(int32_t N) const { return N <= 0 ? N + FCount : N; }

  // Makes room for one more element: a full or absent storage grows to 8 places when Count is at
  // most 7, else by half; otherwise the storage is only made private.
  void PreparerAjoutUn() {
    if (FItems.Length() == FCount) {
      if (FCount == std::numeric_limits<int32_t>::max()) LeverErreurCapacite();
      const int64_t longueur = FCount <= 7 ? 8 : int64_t(FCount) + FCount / 2;
      FItems.SetLength(int32_t(std::min<int64_t>(longueur, std::numeric_limits<int32_t>::max())));
    } else {
      FItems.RendrePrive();
    }
  }
  void AjouterFin(T X) {
    PreparerAjoutUn();
    FItems[FCount] = std::move(X);
    ++FCount;
  }
  void InsererA(int32_t APos, T X) {
    ORB_VERIFIER(APos >= 0 && APos <= FCount, "position d'insertion hors de la liste");
    PreparerAjoutUn();
    std::move_backward(FItems.begin() + APos, FItems.begin() + FCount, FItems.begin() + FCount + 1);
    FItems[APos] = std::move(X);
    ++FCount;
  }
  // The view itself, or a copy of it when it lies inside this container's storage (whose
  // elements may move while the operation runs).
  std::span<const T> VueSure(std::span<const T> AVue, std::vector<T>& ACopie) const {
    if (!FItems.Contient(AVue)) return AVue;
    ACopie.assign(AVue.begin(), AVue.end());
    return ACopie;
  }

  int32_t FCount = 0;
  TypeTableau FItems;
};

// Texts by the user's locale without case (one comparison for the whole system).
int32_t ComparerChainesListeSansCasse(const QString& X, const QString& Y);

// ---------------------------------------------------------------------------------------------
template <class T>
class TListeValeurs : public TStockageCompte<T> {
  using Base = TStockageCompte<T>;
  using Ordre = TOrdreNaturel<T>;
  using Base::FCount;
  using Base::FItems;
  using Base::Vue;

 public:
  using typename Base::TypeTableau;
  // Comparer of two elements: < 0 when X sorts before Y, 0 when equal, > 0 after. Empty: the
  // natural order.
  using TypeMethodeComparaisonListe = std::function<int32_t(const T& X, const T& Y)>;
  using TypeTableauPositions = TDynArray<int32_t>;

  TListeValeurs() = default;
  explicit TListeValeurs(std::initializer_list<T> AValeurs) { Append(AValeurs); }

  // ---- searching
  int32_t IndexOf(const T& X, int32_t ADebut = 0) const {
    for (int32_t i = std::max(this->Normaliser(ADebut), 0); i < FCount; ++i)
      if (FItems[i] == X) return i;
    return -(FCount + 1);
  }
  int32_t LastIndexOf(const T& X, int32_t AApresFin = 0) const {
    for (int32_t i = std::min(this->NormaliserFin(AApresFin), FCount) - 1; i >= 0; --i)
      if (FItems[i] == X) return i;
    return -(FCount + 1);
  }
  bool Find(const T& X, int32_t& AIndex) const {
    AIndex = IndexOf(X, 0);
    return AIndex >= 0;
  }
  bool Contains(const T& X) const { return IndexOf(X, 0) >= 0; }
  bool IsEqual(std::span<const T> AValeurs) const {
    if (size_t(FCount) != AValeurs.size()) return false;
    return std::equal(AValeurs.begin(), AValeurs.end(), FItems.Data());
  }
  bool IsEqual(std::initializer_list<T> AValeurs) const { return IsEqual(Vue(AValeurs)); }
  friend bool operator==(const TListeValeurs& A1, const TListeValeurs& A2) {
    return A1.FCount == A2.FCount && std::equal(A1.FItems.Data(), A1.FItems.Data() + A1.FCount, A2.FItems.Data());
  }
  friend TListeValeurs operator+(const TListeValeurs& A1, const TListeValeurs& A2) {
    TListeValeurs resultat;
    const int64_t total = int64_t(A1.FCount) + A2.FCount;
    if (total > std::numeric_limits<int32_t>::max()) LeverErreurCapacite();
    resultat.FItems.SetLength(int32_t(total));
    std::copy(A1.FItems.Data(), A1.FItems.Data() + A1.FCount, resultat.FItems.begin());
    std::copy(A2.FItems.Data(), A2.FItems.Data() + A2.FCount, resultat.FItems.begin() + A1.FCount);
    resultat.FCount = int32_t(total);
    return resultat;
  }

  // ---- building
  // The storage becomes a copy of ASource, and Count its length.
  void SetItems(const TypeTableau& ASource) {
    FItems = ASource.Copie();
    FCount = FItems.Length();
  }
  void Assign(std::span<const T> AValeurs) {
    const TypeTableau garde = std::move(FItems);  // the values may lie in the old storage
    FCount = 0;
    FItems = TypeTableau();
    for (const T& x : AValeurs) this->AjouterFin(x);
  }
  void Assign(std::initializer_list<T> AValeurs) { Assign(Vue(AValeurs)); }
  void Assign(const TListeValeurs& AListe) {
    if (&AListe == this) return;
    FCount = AListe.FCount;
    FItems = AListe.FItems.Copie();
  }
  void Append(const T& X) { this->AjouterFin(T(X)); }
  void Append(std::span<const T> AValeurs) {
    std::vector<T> copie;
    for (const T& x : this->VueSure(AValeurs, copie)) this->AjouterFin(x);
  }
  void Append(std::initializer_list<T> AValeurs) { Append(Vue(AValeurs)); }
  // Appends the elements the list had at the call: a list appended to itself doubles.
  void Append(const TListeValeurs& AListe) {
    FItems.RendrePrive();
    const int32_t n = AListe.FCount;
    for (int32_t i = 0; i < n; ++i) this->AjouterFin(T(AListe.FItems[i]));
  }
  void Insert(int32_t APos, const T& X) { this->InsererA(this->Normaliser(APos), T(X)); }
  void Insert(int32_t APos, std::span<const T> AValeurs) {
    const int32_t p = this->Normaliser(APos);
    ORB_VERIFIER(p >= 0 && p <= FCount, "position d'insertion hors de la liste");
    std::vector<T> copie;
    const std::span<const T> valeurs = this->VueSure(AValeurs, copie);
    const int64_t total = int64_t(FCount) + int64_t(valeurs.size());
    if (total > std::numeric_limits<int32_t>::max()) LeverErreurCapacite();
    if (FItems.Length() < total)
      FItems.SetLength(int32_t(total));
    else
      FItems.RendrePrive();
    const int32_t n = int32_t(valeurs.size());
    std::move_backward(FItems.begin() + p, FItems.begin() + FCount, FItems.begin() + FCount + n);
    std::copy(valeurs.begin(), valeurs.end(), FItems.begin() + p);
    FCount += n;
  }
  void Insert(int32_t APos, std::initializer_list<T> AValeurs) { Insert(APos, Vue(AValeurs)); }
  void Insert(int32_t APos, const TListeValeurs& AListe) {
    const TypeTableau copie = AListe.Items();
    Insert(APos, copie.Vue());
  }
  // Appends, in ascending natural order, the values that the list did not hold at the call (a
  // new value given several times is appended as many times).
  void AddNoDup(std::span<const T> AValeurs) {
    if (AValeurs.empty()) return;
    TListeValeurs copie = *this;
    copie.SortInPlace();
    TListeValeurs valeurs;
    valeurs.Append(AValeurs);
    valeurs.SortInPlace();
    int32_t c = 0;
    for (int32_t i = 0; i < valeurs.FCount; ++i) {
      const T& v = valeurs.FItems[i];
      while (c < copie.FCount && Ordre::Comparer(copie.FItems[c], v) < 0) ++c;
      if (c == copie.FCount || !(copie.FItems[c] == v)) this->AjouterFin(v);
    }
  }
  void AddNoDup(std::initializer_list<T> AValeurs) { AddNoDup(Vue(AValeurs)); }

  // ---- moving and deleting
  // Moves the element at APos1 to APos2 (positions taken literally).
  void MovePos(int32_t APos1, int32_t APos2) {
    if (APos1 == APos2) return;
    ORB_VERIFIER(APos1 >= 0 && APos1 < FCount && APos2 >= 0 && APos2 < FCount, "positions hors de la liste");
    FItems.RendrePrive();
    T* d = FItems.begin();
    if (APos1 < APos2)
      std::rotate(d + APos1, d + APos1 + 1, d + APos2 + 1);
    else
      std::rotate(d + APos2, d + APos1, d + APos1 + 1);
  }
  using Base::Delete;
  // Removes the listed positions, given in strictly ascending order: a position that is not
  // above its predecessor is never reached and stops the removal of those after it.
  void Delete(std::span<const int32_t> APositions) {
    if (APositions.empty()) return;
    TListeValeurs resultat;
    size_t k = 0;
    for (int32_t i = 0; i < FCount; ++i) {
      if (k < APositions.size() && i == APositions[k])
        ++k;
      else
        resultat.AjouterFin(FItems[i]);
    }
    *this = std::move(resultat);
  }
  void Delete(std::initializer_list<int32_t> APositions) {
    Delete(std::span<const int32_t>(APositions.begin(), APositions.size()));
  }
  // Removes the first (AFromEnd: the last) occurrence of X; answers its position, or
  // -(Count + 1) when absent.
  int32_t RemoveOnce(const T& X, bool AFromEnd = false) {
    const int32_t p = AFromEnd ? LastIndexOf(X, 0) : IndexOf(X, 0);
    if (p >= 0) Delete(p);
    return p;
  }
  void RemoveEvery(std::span<const T> AValeurs, bool AFromEnd = false) {
    std::vector<T> copie;
    for (const T& x : this->VueSure(AValeurs, copie)) RemoveOnce(x, AFromEnd);
  }
  void RemoveEvery(std::initializer_list<T> AValeurs, bool AFromEnd = false) { RemoveEvery(Vue(AValeurs), AFromEnd); }
  // Removes every occurrence of X; answers how many were removed.
  int32_t RemoveAll(const T& X) {
    const T valeur = X;
    TListeValeurs resultat;
    for (int32_t i = 0; i < FCount; ++i)
      if (!(FItems[i] == valeur)) resultat.AjouterFin(FItems[i]);
    const int32_t retires = FCount - resultat.FCount;
    *this = std::move(resultat);
    return retires;
  }

  // ---- sorting (quicksort, not stable)
  void SortInPlace(const TypeMethodeComparaisonListe& AComp = {}) {
    if (FCount < 2) return;
    FItems.RendrePrive();
    T* d = FItems.begin();
    auto ech = [d](int32_t I, int32_t J) { std::swap(d[I], d[J]); };
    if (AComp) {
      auto cmp = [d, &AComp](int32_t I, int32_t J) { return AComp(d[I], d[J]); };
      TriRapideValeurs(0, FCount - 1, cmp, ech);
    } else {
      auto cmp = [d](int32_t I, int32_t J) { return Ordre::Comparer(d[I], d[J]); };
      TriRapideValeurs(0, FCount - 1, cmp, ech);
    }
  }
  // The positions of the elements in sorted order; the list is not changed.
  TypeTableauPositions GetSort(const TypeMethodeComparaisonListe& AComp = {}) const {
    TypeTableauPositions positions(FCount);
    int32_t* p = positions.Data();
    for (int32_t i = 0; i < FCount; ++i) p[i] = i;
    if (FCount < 2) return positions;
    const T* d = FItems.Data();
    auto ech = [p](int32_t I, int32_t J) { std::swap(p[I], p[J]); };
    if (AComp) {
      auto cmp = [d, p, &AComp](int32_t I, int32_t J) { return AComp(d[p[I]], d[p[J]]); };
      TriRapideValeurs(0, FCount - 1, cmp, ech);
    } else {
      auto cmp = [d, p](int32_t I, int32_t J) { return Ordre::Comparer(d[p[I]], d[p[J]]); };
      TriRapideValeurs(0, FCount - 1, cmp, ech);
    }
    return positions;
  }
  // The list becomes the elements at the listed positions, in the order listed.
  void ApplyIndex(std::span<const int32_t> APositions) {
    TListeValeurs resultat;
    for (int32_t p : APositions) resultat.AjouterFin(this->GetVal(p));
    *this = std::move(resultat);
  }
  void ApplyIndex(std::initializer_list<int32_t> APositions) {
    ApplyIndex(std::span<const int32_t>(APositions.begin(), APositions.size()));
  }

  // ---- strings only
  // Replaces the element at N (negative: from the end); ERangeError outside the list.
  void SetValVerifie(int32_t N, const T& X)
    requires std::is_same_v<T, QString>
  {
    const int32_t n = this->Normaliser(N);
    if (n < 0 || n >= FCount) LeverErreurEtendue();
    const T valeur = X;
    FItems.RendrePrive();
    FItems[n] = valeur;
  }
  // A comparer of texts by the user's locale, without case.
  // (A member template, so that the explicit instantiations of the other lists leave it out.)
  template <class U = T, std::enable_if_t<std::is_same_v<U, QString>, int> = 0>
  static TypeMethodeComparaisonListe ComparaisonSansCasse() {
    return &ComparerChainesListeSansCasse;
  }
};

using TypeListeString = TListeValeurs<QString>;
using TypeListeCardinal = TListeValeurs<uint32_t>;
using TypeListeInteger = TListeValeurs<int32_t>;
using TypeListeObjet = TListeValeurs<TObject*>;


extern template class TListeValeurs<QString>;
extern template class TListeValeurs<uint32_t>;
extern template class TListeValeurs<int32_t>;
extern template class TListeValeurs<TObject*>;
