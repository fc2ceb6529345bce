#pragma once
// TMergeSort<T>: a stable sort of an array with a caller-supplied comparison (elements that
// compare equal keep their relative order). It is the TimSort algorithm: natural runs, binary
// insertion for short runs, merging of runs with galloping.
//
// The comparison takes two elements A and B and answers < 0 when A sorts before B, 0 when they
// are equal, > 0 otherwise. A comparison that is not a consistent order may raise "Comparison
// method violates its general contract!". Whatever ends a sort (that error, or an exception of
// the comparison itself), the array holds the same elements, possibly partly reordered.

#include "assertion.h"
#include "chaines_ressources.h"
#include "liste_valeurs.h"
#include "objet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <utility>
#include <vector>

ORB_CHAINE_RESSOURCE(STriFromSupTo, "MergeSort", "SFromIndexSupToIndex", "fromIndex > toIndex");
ORB_CHAINE_RESSOURCE(STriFromNegatif, "MergeSort", "SFromIndexNegatif", "fromIndex < 0");
ORB_CHAINE_RESSOURCE(STriToSupLongueur, "MergeSort", "SToIndexSupArrayLen", "toIndex > arrayLen");
ORB_CHAINE_RESSOURCE(STriContratComparaison, "MergeSort", "SContratComparaison",
                     "Comparison method violates its general contract!");

// Raises a plain Exception with the text of the resource string.
[[noreturn]] void LeverErreurTriFusion(const TypeChaineRessource& AMessage);

template <class T>
class TMergeSort : public TClasseNonInstanciable {
 public:
  using TypeComparaison = std::function<int32_t(const T& A, const T& B)>;

  // Runs shorter than this are sorted by binary insertion alone.
  static constexpr int32_t MinMerge = 32;
  static constexpr int32_t MinGallopInitial = 7;
  // Elements of the temporary buffer kept in the sort's own frame.
  static constexpr int32_t TailleTamponInitiale = 256;
  static constexpr int32_t TaillePileRuns = 85;

  template <class Cmp>
  static void Sort(std::span<T> A, Cmp&& AComparaison) {
    if (A.size() > size_t(std::numeric_limits<int32_t>::max())) LeverErreurCapacite();
    SortRange(A, AComparaison, 0, int32_t(A.size()));
  }
  template <class Cmp>
  static void Sort(TDynArray<T>& A, Cmp&& AComparaison) {
    Sort(A.Vue(), AComparaison);
  }

  // Sorts the positions AFrom..ATo-1.
  template <class Cmp>
  static void SortRange(std::span<T> A, Cmp&& AComparaison, int32_t AFrom, int32_t ATo) {
    if (AFrom > ATo) LeverErreurTriFusion(STriFromSupTo);
    if (AFrom < 0) LeverErreurTriFusion(STriFromNegatif);
    if (uint64_t(ATo) > uint64_t(A.size())) LeverErreurTriFusion(STriToSupLongueur);
    const int32_t n = ATo - AFrom;
    if (n < 2) return;
    T* a = A.data();
    if (n < MinMerge) {
      const int32_t run = LongueurRun(a, AFrom, ATo, AComparaison);
      InsertionBinaire(a, AFrom, ATo, AFrom + run, AComparaison);
      return;
    }
    TEtat<std::remove_reference_t<Cmp>> etat(a, AComparaison);
    const int32_t minRun = MinRunLength(n);
    int32_t lo = AFrom;
    int32_t reste = n;
    do {
      int32_t run = LongueurRun(a, lo, ATo, AComparaison);
      if (run < minRun) {
        const int32_t force = reste <= minRun ? reste : minRun;
        InsertionBinaire(a, lo, lo + force, lo + run, AComparaison);
        run = force;
      }
      etat.Empiler(lo, run);
      etat.Fusionner();
      lo += run;
      reste -= run;
    } while (reste != 0);
    etat.FusionnerTout();
    ORB_VERIFIER(etat.FTaillePile == 1, "tri fusion : il doit rester une seule suite");
  }
  template <class Cmp>
  static void SortRange(TDynArray<T>& A, Cmp&& AComparaison, int32_t AFrom, int32_t ATo) {
    SortRange(A.Vue(), AComparaison, AFrom, ATo);
  }

  // Shortest run for N elements: N halved while it is MinMerge or more, plus 1 when a bit
  // shifted out was set.
  static int32_t MinRunLength(int32_t N) {
    int32_t r = 0;
    while (N >= MinMerge) {
      r |= N & 1;
      N >>= 1;
    }
    return N + r;
  }

 private:
  // Length of the run starting at ALo (before AHi): non-descending, or strictly descending and
  // then reversed in place.
  template <class Cmp>
  static int32_t LongueurRun(T* a, int32_t ALo, int32_t AHi, Cmp& c) {
    int32_t hi = ALo + 1;
    if (hi == AHi) return 1;
    if (c(a[hi++], a[ALo]) < 0) {
      while (hi < AHi && c(a[hi], a[hi - 1]) < 0) ++hi;
      std::reverse(a + ALo, a + hi);
    } else {
      while (hi < AHi && c(a[hi], a[hi - 1]) >= 0) ++hi;
    }
    return hi - ALo;
  }

  // Sorts ALo..AHi-1 whose prefix ALo..ADebut-1 is sorted: each element goes after the elements
  // equal to it.
  template <class Cmp>
  static void InsertionBinaire(T* a, int32_t ALo, int32_t AHi, int32_t ADebut, Cmp& c) {
    if (ADebut == ALo) ++ADebut;
    for (; ADebut < AHi; ++ADebut) {
      T pivot = std::move(a[ADebut]);
      int32_t gauche = ALo;
      int32_t droite = ADebut;
      try {
        while (gauche < droite) {
          const int32_t milieu = int32_t((uint32_t(gauche) + uint32_t(droite)) >> 1);
          if (c(pivot, a[milieu]) < 0)
            droite = milieu;
          else
            gauche = milieu + 1;
        }
      } catch (...) {
        a[ADebut] = std::move(pivot);
        throw;
      }
      std::move_backward(a + gauche, a + ADebut, a + ADebut + 1);
      a[gauche] = std::move(pivot);
    }
  }

  // Position in b[0..ALen) where AKey goes before the elements equal to it, searched from AHint.
  template <class Cmp>
  static int32_t GalopGauche(const T& AKey, const T* b, int32_t ALen, int32_t AHint, Cmp& c) {
    int32_t dernier = 0;
    int32_t ofs = 1;
    if (c(AKey, b[AHint]) > 0) {
      const int32_t maxOfs = ALen - AHint;
      while (ofs < maxOfs && c(AKey, b[AHint + ofs]) > 0) {
        dernier = ofs;
        ofs = Doubler(ofs, maxOfs);
      }
      if (ofs > maxOfs) ofs = maxOfs;
      dernier += AHint;
      ofs += AHint;
    } else {
      const int32_t maxOfs = AHint + 1;
      while (ofs < maxOfs && c(AKey, b[AHint - ofs]) <= 0) {
        dernier = ofs;
        ofs = Doubler(ofs, maxOfs);
      }
      if (ofs > maxOfs) ofs = maxOfs;
      const int32_t t = dernier;
      dernier = AHint - ofs;
      ofs = AHint - t;
    }
    ++dernier;
    while (dernier < ofs) {
      const int32_t m = dernier + ((ofs - dernier) >> 1);
      if (c(AKey, b[m]) > 0)
        dernier = m + 1;
      else
        ofs = m;
    }
    return ofs;
  }

  // Position in b[0..ALen) where AKey goes after the elements equal to it, searched from AHint.
  template <class Cmp>
  static int32_t GalopDroite(const T& AKey, const T* b, int32_t ALen, int32_t AHint, Cmp& c) {
    int32_t dernier = 0;
    int32_t ofs = 1;
    if (c(AKey, b[AHint]) < 0) {
      const int32_t maxOfs = AHint + 1;
      while (ofs < maxOfs && c(AKey, b[AHint - ofs]) < 0) {
        dernier = ofs;
        ofs = Doubler(ofs, maxOfs);
      }
      if (ofs > maxOfs) ofs = maxOfs;
      const int32_t t = dernier;
      dernier = AHint - ofs;
      ofs = AHint - t;
    } else {
      const int32_t maxOfs = ALen - AHint;
      while (ofs < maxOfs && c(AKey, b[AHint + ofs]) >= 0) {
        dernier = ofs;
        ofs = Doubler(ofs, maxOfs);
      }
      if (ofs > maxOfs) ofs = maxOfs;
      dernier += AHint;
      ofs += AHint;
    }
    ++dernier;
    while (dernier < ofs) {
      const int32_t m = dernier + ((ofs - dernier) >> 1);
      if (c(AKey, b[m]) < 0)
        ofs = m;
      else
        dernier = m + 1;
    }
    return ofs;
  }

  // 2 * AOfs + 1, or AMax when that overflows.
  static int32_t Doubler(int32_t AOfs, int32_t AMax) {
    const int64_t suivant = int64_t(AOfs) * 2 + 1;
    return suivant > std::numeric_limits<int32_t>::max() ? AMax : int32_t(suivant);
  }

  // The working state of one sort: the comparison, MinGallop, the temporary buffer and the run
  // stack.
  template <class Cmp>
  struct TEtat {
    TEtat(T* a, Cmp& c) : FA(a), FC(c) {}

    void Empiler(int32_t ABase, int32_t ALongueur) {
      if (FTaillePile == TaillePileRuns) LeverErreurTriFusion(STriContratComparaison);
      FBases[size_t(FTaillePile)] = ABase;
      FLongueurs[size_t(FTaillePile)] = ALongueur;
      ++FTaillePile;
    }

    int64_t Long(int32_t i) const { return FLongueurs[size_t(i)]; }

    // Merges the runs on top of the stack while their lengths break the stack's rules.
    void Fusionner() {
      while (FTaillePile > 1) {
        int32_t n = FTaillePile - 2;
        if (n > 0 && Long(n - 1) <= Long(n) + Long(n + 1)) {
          if (Long(n - 1) < Long(n + 1)) --n;
          FusionnerA(n);
        } else if (Long(n) <= Long(n + 1)) {
          FusionnerA(n);
        } else {
          break;
        }
      }
    }

    void FusionnerTout() {
      while (FTaillePile > 1) {
        int32_t n = FTaillePile - 2;
        if (n > 0 && Long(n - 1) < Long(n + 1)) --n;
        FusionnerA(n);
      }
    }

    // Merges runs i and i + 1.
    void FusionnerA(int32_t i) {
      ORB_VERIFIER(i >= 0 && i + 1 < FTaillePile, "tri fusion : suites hors de la pile");
      int32_t base1 = FBases[size_t(i)];
      int32_t len1 = FLongueurs[size_t(i)];
      const int32_t base2 = FBases[size_t(i + 1)];
      int32_t len2 = FLongueurs[size_t(i + 1)];
      FLongueurs[size_t(i)] = len1 + len2;
      if (i == FTaillePile - 3) {
        FBases[size_t(i + 1)] = FBases[size_t(i + 2)];
        FLongueurs[size_t(i + 1)] = FLongueurs[size_t(i + 2)];
      }
      --FTaillePile;

      T* a = FA;
      const int32_t k = GalopDroite(a[base2], a + base1, len1, 0, FC);
      base1 += k;
      len1 -= k;
      if (len1 == 0) return;
      len2 = GalopGauche(a[base1 + len1 - 1], a + base2, len2, len2 - 1, FC);
      if (len2 == 0) return;
      if (len1 <= len2)
        FusionBasse(base1, len1, base2, len2);
      else
        FusionHaute(base1, len1, base2, len2);
    }

    // A buffer of at least AMin elements: the next power of two above AMin (AMin itself when
    // that overflows).
    T* Tampon(int32_t AMin) {
      if (FCapacite < AMin) {
        int64_t taille = 1;
        while (taille <= AMin) taille <<= 1;
        const int32_t nouvelle = taille > std::numeric_limits<int32_t>::max() ? AMin : int32_t(taille);
        std::vector<T>(size_t(nouvelle)).swap(FTas);
        FCapacite = nouvelle;
      }
      return FTas.empty() ? FPile.data() : FTas.data();
    }

    // Merges a[base1..base1+len1) and a[base2..base2+len2) from their starts; the first run
    // (the shorter one) goes to the buffer. At every step the free places of the array are
    // a[dest..dest+len1), and the elements left in the buffer are tmp[cursor1..cursor1+len1).
    void FusionBasse(int32_t base1, int32_t len1, int32_t base2, int32_t len2) {
      T* a = FA;
      T* tmp = Tampon(len1);
      std::move(a + base1, a + base1 + len1, tmp);
      int32_t cursor1 = 0;
      int32_t cursor2 = base2;
      int32_t dest = base1;
      try {
        a[dest++] = std::move(a[cursor2++]);
        if (--len2 == 0) {
          std::move(tmp + cursor1, tmp + cursor1 + len1, a + dest);
          return;
        }
        if (len1 == 1) {
          std::move(a + cursor2, a + cursor2 + len2, a + dest);
          a[dest + len2] = std::move(tmp[cursor1]);
          return;
        }
        int32_t minGallop = FMinGallop;
        bool fin = false;
        while (!fin) {
          int32_t count1 = 0;
          int32_t count2 = 0;
          do {
            if (FC(a[cursor2], tmp[cursor1]) < 0) {
              a[dest++] = std::move(a[cursor2++]);
              ++count2;
              count1 = 0;
              if (--len2 == 0) {
                fin = true;
                break;
              }
            } else {
              a[dest++] = std::move(tmp[cursor1++]);
              ++count1;
              count2 = 0;
              if (--len1 == 1) {
                fin = true;
                break;
              }
            }
          } while ((count1 | count2) < minGallop);
          if (fin) break;
          do {
            count1 = GalopDroite(a[cursor2], tmp + cursor1, len1, 0, FC);
            if (count1 != 0) {
              std::move(tmp + cursor1, tmp + cursor1 + count1, a + dest);
              dest += count1;
              cursor1 += count1;
              len1 -= count1;
              if (len1 <= 1) {
                fin = true;
                break;
              }
            }
            a[dest++] = std::move(a[cursor2++]);
            if (--len2 == 0) {
              fin = true;
              break;
            }
            count2 = GalopGauche(tmp[cursor1], a + cursor2, len2, 0, FC);
            if (count2 != 0) {
              std::move(a + cursor2, a + cursor2 + count2, a + dest);
              dest += count2;
              cursor2 += count2;
              len2 -= count2;
              if (len2 == 0) {
                fin = true;
                break;
              }
            }
            a[dest++] = std::move(tmp[cursor1++]);
            if (--len1 == 1) {
              fin = true;
              break;
            }
            --minGallop;
          } while (count1 >= MinGallopInitial || count2 >= MinGallopInitial);
          if (fin) break;
          if (minGallop < 0) minGallop = 0;
          minGallop += 2;
        }
        FMinGallop = minGallop < 1 ? 1 : minGallop;
        if (len1 == 1) {
          std::move(a + cursor2, a + cursor2 + len2, a + dest);
          a[dest + len2] = std::move(tmp[cursor1]);
        } else if (len1 == 0) {
          LeverErreurTriFusion(STriContratComparaison);
        } else {
          std::move(tmp + cursor1, tmp + cursor1 + len1, a + dest);
        }
      } catch (...) {
        std::move(tmp + cursor1, tmp + cursor1 + len1, a + dest);
        throw;
      }
    }

    // The mirror image: merges from the ends, the second run (the shorter one) in the buffer. The
    // free places of the array are a[dest-len2+1..dest], the buffer's elements tmp[0..len2).
    void FusionHaute(int32_t base1, int32_t len1, int32_t base2, int32_t len2) {
      T* a = FA;
      T* tmp = Tampon(len2);
      std::move(a + base2, a + base2 + len2, tmp);
      int32_t cursor1 = base1 + len1 - 1;
      int32_t cursor2 = len2 - 1;
      int32_t dest = base2 + len2 - 1;
      try {
        a[dest--] = std::move(a[cursor1--]);
        if (--len1 == 0) {
          std::move(tmp, tmp + len2, a + dest - (len2 - 1));
          return;
        }
        if (len2 == 1) {
          dest -= len1;
          cursor1 -= len1;
          std::move_backward(a + cursor1 + 1, a + cursor1 + 1 + len1, a + dest + 1 + len1);
          a[dest] = std::move(tmp[cursor2]);
          return;
        }
        int32_t minGallop = FMinGallop;
        bool fin = false;
        while (!fin) {
          int32_t count1 = 0;
          int32_t count2 = 0;
          do {
            if (FC(tmp[cursor2], a[cursor1]) < 0) {
              a[dest--] = std::move(a[cursor1--]);
              ++count1;
              count2 = 0;
              if (--len1 == 0) {
                fin = true;
                break;
              }
            } else {
              a[dest--] = std::move(tmp[cursor2--]);
              ++count2;
              count1 = 0;
              if (--len2 == 1) {
                fin = true;
                break;
              }
            }
          } while ((count1 | count2) < minGallop);
          if (fin) break;
          do {
            count1 = len1 - GalopDroite(tmp[cursor2], a + base1, len1, len1 - 1, FC);
            if (count1 != 0) {
              dest -= count1;
              cursor1 -= count1;
              len1 -= count1;
              std::move_backward(a + cursor1 + 1, a + cursor1 + 1 + count1, a + dest + 1 + count1);
              if (len1 == 0) {
                fin = true;
                break;
              }
            }
            a[dest--] = std::move(tmp[cursor2--]);
            if (--len2 == 1) {
              fin = true;
              break;
            }
            count2 = len2 - GalopGauche(a[cursor1], tmp, len2, len2 - 1, FC);
            if (count2 != 0) {
              dest -= count2;
              cursor2 -= count2;
              len2 -= count2;
              std::move(tmp + cursor2 + 1, tmp + cursor2 + 1 + count2, a + dest + 1);
              if (len2 <= 1) {
                fin = true;
                break;
              }
            }
            a[dest--] = std::move(a[cursor1--]);
            if (--len1 == 0) {
              fin = true;
              break;
            }
            --minGallop;
          } while (count1 >= MinGallopInitial || count2 >= MinGallopInitial);
          if (fin) break;
          if (minGallop < 0) minGallop = 0;
          minGallop += 2;
        }
        FMinGallop = minGallop < 1 ? 1 : minGallop;
        if (len2 == 1) {
          dest -= len1;
          cursor1 -= len1;
          std::move_backward(a + cursor1 + 1, a + cursor1 + 1 + len1, a + dest + 1 + len1);
          a[dest] = std::move(tmp[cursor2]);
        } else if (len2 == 0) {
          LeverErreurTriFusion(STriContratComparaison);
        } else {
          std::move(tmp, tmp + len2, a + dest - (len2 - 1));
        }
      } catch (...) {
        std::move(tmp, tmp + len2, a + dest - (len2 - 1));
        throw;
      }
    }

    T* FA;
    Cmp& FC;
    int32_t FMinGallop = MinGallopInitial;
    std::array<T, size_t(TailleTamponInitiale)> FPile{};
    std::vector<T> FTas;
    int32_t FCapacite = TailleTamponInitiale;
    std::array<int32_t, size_t(TaillePileRuns)> FBases{};
    std::array<int32_t, size_t(TaillePileRuns)> FLongueurs{};
    int32_t FTaillePile = 0;
  };
};
