/*
 * Checks the numeric helpers of TMethodesMathematique and a few free functions against tables of
 * inputs and expected outputs, with most rows run under SCOPED_TRACE so that a failure names its
 * operands. The tables fix one convention for the saturating operations: 32767 or 2147483647 acts
 * as plus infinity and its negation as minus infinity, and a result that leaves the range clamps
 * near these values instead of wrapping. Other tests cover primality checked against trial
 * division, real-to-integer rounding modes, bit counting, floor-style division and its exceptions,
 * checked narrowing of long double, wrap-safe tick timeouts and a tolerant total order on doubles.
 */
#include "mathematiques.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using M = TMethodesMathematique;
// The most negative int32 lies outside the ±2147483647 infinities; the tables use it to show how
// each function treats it as an operand.
constexpr int32_t MinInt32 = std::numeric_limits<int32_t>::min();

TEST(Mathematiques, AdditionSatureeSur16Bits) {
  // Each row starts twice from the same Resultat: once through IncrementerSansDebordement and once
  // through DebordeSurAjout. Both functions update the value in place and return a flag.
  struct TCas {
    int16_t Resultat, Increment;
    int16_t Attendu;
    bool Retour;
    // The DebordeSurAjout columns match the first pair except in the two rows that add opposite
    // infinities, where the increment's infinity wins over the current value's.
    int16_t AttenduDebordeSurAjout;
    bool RetourDebordeSurAjout;
  };
  // In these rows the flag is true when the sum ends clamped at -32766 or at minus infinity
  // -32767, and false for positive saturation at 32767. For example, -32000 + -1000 would be
  // -33000, so it stops at -32766 and returns true, while -32765 + -1 lands exactly on -32766 and
  // returns false.
  const TCas cas[] = {
      {32000, 1000, 32767, false, 32767, false},
      {-32000, -1000, -32766, true, -32766, true},
      {5, 32767, 32767, false, 32767, false},
      {-32767, 5, -32767, true, -32767, true},
      {32767, -32767, 32767, false, -32767, true},  // the infinite increment first, or not
      {-32767, 32767, -32767, true, 32767, false},
      {32767, 32767, 32767, false, 32767, false},
      {100, -32767, -32767, true, -32767, true},
      {10, 20, 30, false, 30, false},
      {-10, 20, 10, false, 10, false},
      {10, -20, -10, false, -10, false},
      {32766, 1, 32767, false, 32767, false},  // reaching MAX exactly is plus infinity
      {-32765, -1, -32766, false, -32766, false},
      {-32765, -2, -32766, true, -32766, true},  // would reach -MAX: stops one above it
      {-1, -32768, -32766, true, -32766, true},  // the unused most negative value as increment
      {-32768, 0, -32768, false, -32768, false},
      {0, 0, 0, false, 0, false},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(std::to_string(c.Resultat) + " + " + std::to_string(c.Increment));
    // Each function gets a fresh copy because both modify their first argument.
    int16_t r = c.Resultat;
    EXPECT_EQ(M::IncrementerSansDebordement(r, c.Increment), c.Retour);
    EXPECT_EQ(r, c.Attendu);
    int16_t d = c.Resultat;
    EXPECT_EQ(M::DebordeSurAjout(d, c.Increment), c.RetourDebordeSurAjout);
    EXPECT_EQ(d, c.AttenduDebordeSurAjout);
  }
}

// The same contract at 32 bits, through the int32_t overload of IncrementerSansDebordement:
// negative overflow clamps to -2147483646 and returns true, as at 16 bits.
TEST(Mathematiques, AdditionSatureeSur32Bits) {
  struct TCas {
    int32_t Resultat, Increment, Attendu;
    bool Retour;
  };
  // MinInt32 is accepted as an ordinary operand: MinInt32 + 2147483646 gives the exact -2, while
  // MinInt32 + MinInt32 clamps.
  const TCas cas[] = {
      {2147483000, 1000, 2147483647, false},
      {-2147483000, -1000, -2147483646, true},
      {5, 2147483647, 2147483647, false},
      {-2147483647, 5, -2147483647, true},
      {2147483647, -2147483647, 2147483647, false},
      {MinInt32, MinInt32, -2147483646, true},
      {MinInt32, 2147483646, -2, false},
      {2147483646, -2147483646, 0, false},
      {-7, 3, -4, false},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(std::to_string(c.Resultat) + " + " + std::to_string(c.Increment));
    int32_t r = c.Resultat;
    EXPECT_EQ(M::IncrementerSansDebordement(r, c.Increment), c.Retour);
    EXPECT_EQ(r, c.Attendu);
  }
}

TEST(Mathematiques, ProduitEtPourcentage) {
  struct TProduit {
    int32_t A, B, Attendu;
  };
  // The rows fit a product that is computed only when abs(B) is strictly below 2147483647 div
  // abs(A) and otherwise saturates to the infinity of the result's sign. For 2 x 1073741823,
  // 2147483647 div 2 is 1073741823, which is not strictly below itself, so the row expects
  // 2147483647 instead of 2147483646. A zero A gives 0 directly, unlike MinInt32 x 0.
  const TProduit produits[] = {
      {2, 1073741823, 2147483647},  // saturates although the product would fit
      {-3, 1000000000, -2147483647},
      {0, MinInt32, 0},
      {MinInt32, 0, -2147483647},  // 2147483647 div abs(-2147483648) is 0: saturates, zero counting as positive
      {5, 0, 0},
      {-5, 0, 0},
      {MinInt32, 1, -2147483647},
      {MinInt32, MinInt32, 2147483647},
      {1, MinInt32, -2147483647},
      {-1, -2147483646, 2147483646},
      {46340, 46340, 2147395600},
      {-46341, 46340, -2147483647},  // fits, but abs(46340) is not below 2147483647 div 46341
  };
  for (const TProduit& c : produits) {
    SCOPED_TRACE(std::to_string(c.A) + " x " + std::to_string(c.B));
    EXPECT_EQ(M::ProduitSansDebordement(c.A, c.B), c.Attendu);
  }

  // PourcentageValeur computes Valeur x Multiplicateur / Valeur100, truncated toward zero: 7 x 50
  // / 100 = 3.5 gives 3, and -7 x 50 / 100 gives -3. The last row shows that the product is not
  // limited to 32 bits: 1000000 x 333333 exceeds 2^31, yet dividing by 1000000 returns exactly
  // 333333.
  struct TPourcentage {
    int32_t Valeur, Multiplicateur, Valeur100, Attendu;
  };
  // MinInt32 passes through unchanged when the quotient equals it, but MinInt32 x 2 / 1 saturates
  // to -2147483647.
  const TPourcentage pourcentages[] = {
      {7, 50, 100, 3},
      {-7, 50, 100, -3},
      {7, -50, -100, 3},
      {2147483647, 2147483647, 2147483647, 2147483647},
      {2147483647, 3, 2, 2147483647},  // beyond the range: the infinity of its sign
      {MinInt32, 2, 1, -2147483647},
      {MinInt32, 1, 1, MinInt32},
      {1000000, 1000000, 3, 2147483647},
      {1000000, 333333, 1000000, 333333},
  };
  for (const TPourcentage& c : pourcentages) {
    SCOPED_TRACE(std::to_string(c.Valeur) + " x " + std::to_string(c.Multiplicateur) + " / " +
                 std::to_string(c.Valeur100));
    EXPECT_EQ(M::PourcentageValeur(c.Valeur, c.Multiplicateur, c.Valeur100), c.Attendu);
  }
  // A zero divisor throws EZeroDivide, except 0 / 0, which throws EInvalidOp.
  EXPECT_THROW(M::PourcentageValeur(7, 50, 0), EZeroDivide);
  EXPECT_THROW(M::PourcentageValeur(0, 50, 0), EInvalidOp);
}

// As listed, EstNombrePremier answers true for 1 and false for 0. The squares 9, 25, 49 and 121
// catch a divisor bound that stops below the square root, and 4294967295 is the largest uint32_t.
TEST(Mathematiques, NombresPremiers) {
  for (uint32_t n : {1u, 2u, 3u, 5u, 7u, 97u, 65521u, 2147483647u, 4294967291u}) EXPECT_TRUE(M::EstNombrePremier(n)) << n;
  for (uint32_t n : {0u, 4u, 9u, 25u, 49u, 121u, 4294967295u, 4293001441u /* 65521 x 65521 */, 4294836225u})
    EXPECT_FALSE(M::EstNombrePremier(n)) << n;
  // Against plain trial division on a range.
  for (uint32_t n = 2; n < 20000; ++n) {
    bool premier = true;
    // Only values below 20000 are checked, so d * d stays far from uint32_t overflow.
    for (uint32_t d = 2; d * d <= n; ++d)
      if (n % d == 0) {
        premier = false;
        break;
      }
    // ASSERT stops the test at the first disagreement instead of reporting thousands of them.
    ASSERT_EQ(M::EstNombrePremier(n), premier) << n;
  }
}

// PartieEntiere rounds down (-0.5 gives -1) but snaps to the next integer within a tolerance.
// 2.9999999999999 is 1e-13 below 3 and gives 3, while 2.999999999, 1e-9 below, gives 2, so near 3
// the tolerance lies between those two gaps. Out-of-range values, infinities and NaN saturate, NaN
// as plus infinity, and -2147483647.5 clamps to -2147483647.
TEST(Mathematiques, PartieEntiereEtArrondis) {
  struct TCas {
    double Reel;
    int32_t Attendu;
  };
  const TCas cas[] = {
      {-0.5, -1},
      {1e10, 2147483647},
      {-1e10, -2147483647},
      {std::nan(""), 2147483647},
      {std::numeric_limits<double>::infinity(), 2147483647},
      {-std::numeric_limits<double>::infinity(), -2147483647},
      {2.9999999999999, 3},  // within the tolerance of the next integer
      {2.999999999, 2},
      {3.0, 3},
      {-2.0000000000001, -2},
      {2147483647.0, 2147483647},
      {2147483646.9999999, 2147483647},
      {-2147483647.0, -2147483647},
      {-2147483647.5, -2147483647},
      {0.0, 0},
      {-0.0, 0},
      {1e-300, 0},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Reel);
    EXPECT_EQ(M::PartieEntiere(c.Reel), c.Attendu);
  }

  // ParDefaut rounds toward minus infinity and ParExces toward plus infinity. AuPlusProche sends
  // halves upward, so 2.5 gives 3 and -2.5 gives -2. All three modes saturate at ±2147483647.
  struct TArrondi {
    double Reel;
    int32_t ParDefaut, AuPlusProche, ParExces;
  };
  const TArrondi arrondis[] = {
      {2.5, 2, 3, 3},
      {-2.5, -3, -2, -2},
      {2.4, 2, 2, 3},
      {-2.6, -3, -3, -2},
      {7.0, 7, 7, 7},
      {1e12, 2147483647, 2147483647, 2147483647},
      {-1e12, -2147483647, -2147483647, -2147483647},
  };
  for (const TArrondi& c : arrondis) {
    SCOPED_TRACE(c.Reel);
    EXPECT_EQ(M::ReelEnEntier(c.Reel, ArrondiParDefaut), c.ParDefaut);
    EXPECT_EQ(M::ReelEnEntier(c.Reel, ArrondiAuPlusProche), c.AuPlusProche);
    EXPECT_EQ(M::ReelEnEntier(c.Reel, ArrondiParExces), c.ParExces);
  }

  // EntierEnReel maps the integer infinities to the double infinities, while MinInt32 converts as
  // an ordinary value.
  EXPECT_EQ(M::EntierEnReel(2147483647), std::numeric_limits<double>::infinity());
  EXPECT_EQ(M::EntierEnReel(-2147483647), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(M::EntierEnReel(MinInt32), -2147483648.0);
  EXPECT_EQ(M::EntierEnReel(2147483646), 2147483646.0);
  EXPECT_EQ(M::EntierEnReel(-12), -12.0);
}

// CompterElements counts set bits over the given number of bytes: 0x01, 0x80, 0x0F and 0x00 hold 1
// + 1 + 4 + 0 = 6. A length of 0 gives 0 even with a valid buffer.
TEST(Mathematiques, ComptageEtPermutation) {
  const uint8_t vide[32] = {};
  uint8_t plein[32];
  std::fill(std::begin(plein), std::end(plein), 0xFF);
  const uint8_t quelques[4] = {0x01, 0x80, 0x0F, 0x00};
  EXPECT_EQ(M::CompterElements(vide, 32), 0u);
  EXPECT_EQ(M::CompterElements(plein, 32), 256u);
  EXPECT_EQ(M::CompterElements(plein, 1), 8u);
  EXPECT_EQ(M::CompterElements(quelques, 4), 6u);
  EXPECT_EQ(M::CompterElements(quelques, 0), 0u);

  // Permuter swaps in place and is exercised at both signednesses, including the all-ones and most
  // negative patterns.
  uint32_t a = 1, b = 0xFFFFFFFFu;
  M::Permuter(a, b);
  EXPECT_EQ(a, 0xFFFFFFFFu);
  EXPECT_EQ(b, 1u);
  int32_t c = -5, d = MinInt32;
  M::Permuter(c, d);
  EXPECT_EQ(c, MinInt32);
  EXPECT_EQ(d, -5);
}

// The rows fit a quotient truncated toward zero, then lowered by one with Denom added to the
// remainder whenever that remainder is negative. For -7 / 2, truncation gives -3 remainder -1, so
// the result is -4 remainder 1. For 7 / -2, the remainder 1 is already non-negative and -3 stays.
TEST(Mathematiques, DivisionsEntieres) {
  struct TCas {
    int32_t Num, Denom, Div, DivMod, Mod;
  };
  const TCas cas[] = {
      {-7, 2, -4, -4, 1},
      {7, 2, 3, 3, 1},
      {-8, 2, -4, -4, 0},
      {0, 5, 0, 0, 0},
      {-1, 5, -1, -1, 4},
      {7, -2, -3, -3, 1},
      {-7, -2, 2, 2, -3},  // a negative denominator: the rule still applies to the truncated parts
      {MinInt32, 1, MinInt32, MinInt32, 0},
      {MinInt32, 3, -715827883, -715827883, 1},
      {-1, MinInt32, -1, -1, 2147483647},  // the remainder wraps as on the machine
      {2147483647, -1, -2147483647, -2147483647, 0},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(std::to_string(c.Num) + " / " + std::to_string(c.Denom));
    EXPECT_EQ(M::DivExact(c.Num, c.Denom), c.Div);
    // Both outputs are preset to 99 so that a call leaving either one unwritten would be caught.
    int32_t div = 99, mod = 99;
    M::DivModExact(c.Num, c.Denom, div, mod);
    EXPECT_EQ(div, c.DivMod);
    EXPECT_EQ(mod, c.Mod);
  }
  int32_t div = 0, mod = 0;
  EXPECT_THROW(M::DivExact(5, 0), EDivByZero);
  EXPECT_THROW(M::DivModExact(5, 0, div, mod), EDivByZero);
  // MinInt32 / -1 has no int32 result and throws EIntOverflow instead of returning a saturated
  // value.
  EXPECT_THROW(M::DivExact(MinInt32, -1), EIntOverflow);
  EXPECT_THROW(M::DivModExact(MinInt32, -1, div, mod), EIntOverflow);
  // Catching by EIntError requires EDivByZero to derive from it, and the message is compared
  // verbatim.
  try {
    M::DivExact(1, 0);
  } catch (const EIntError& e) {
    EXPECT_EQ(e.Message(), "Division par zéro");
  }
}

// Both functions narrow a long double and pass exact values, signed zero, infinity and NaN through
// unchanged. Finite values too large throw EOverflow. Nonzero values below the target's normal
// range throw EUnderflow, as 1e-320 shows for double.
TEST(Mathematiques, ConversionsReellesControlees) {
  EXPECT_EQ(ReelEnSingleControle(0.5L), 0.5f);
  EXPECT_EQ(ReelEnSingleControle(-3.0L), -3.0f);
  EXPECT_EQ(ReelEnSingleControle(static_cast<long double>(FLT_MAX)), FLT_MAX);
  EXPECT_EQ(ReelEnSingleControle(static_cast<long double>(FLT_MIN)), FLT_MIN);
  EXPECT_EQ(ReelEnDoubleControle(static_cast<long double>(DBL_MAX)), DBL_MAX);
  EXPECT_EQ(ReelEnDoubleControle(static_cast<long double>(0.1)), 0.1);  // the double 0.1 is exact
  EXPECT_TRUE(std::signbit(ReelEnDoubleControle(-0.0L)));
  EXPECT_EQ(ReelEnDoubleControle(std::numeric_limits<long double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(ReelEnSingleControle(std::numeric_limits<long double>::quiet_NaN())));

  EXPECT_THROW(ReelEnSingleControle(1e39L), EOverflow);
  EXPECT_THROW(ReelEnSingleControle(-1e39L), EOverflow);
  EXPECT_THROW(ReelEnDoubleControle(static_cast<long double>(DBL_MAX) * 2), EOverflow);
  EXPECT_THROW(ReelEnSingleControle(1e-50L), EUnderflow);
  EXPECT_THROW(ReelEnDoubleControle(1e-320L), EUnderflow);
  // This case runs only where long double has subnormals and more mantissa bits than double; when
  // the two types coincide, the input narrows exactly.
  if (std::numeric_limits<long double>::has_denorm == std::denorm_present && LDBL_MANT_DIG > DBL_MANT_DIG) {
    EXPECT_THROW(ReelEnDoubleControle(std::numeric_limits<long double>::denorm_min()), EInvalidOp);
  }
  // These cases need a long double wider than double; otherwise 0.1L already equals the double 0.1
  // and nothing is inexact.
  if (LDBL_MANT_DIG > DBL_MANT_DIG) {
    // Inexact narrowings raise as well: the extended 0.1 is not a double.
    EXPECT_THROW(ReelEnDoubleControle(0.1L), EInvalidOp);
    EXPECT_THROW(ReelEnSingleControle(static_cast<long double>(0.1)), EInvalidOp);
    // Just above the largest float, below the magnitude that rounds to infinity: inexact.
    EXPECT_THROW(ReelEnSingleControle(static_cast<long double>(FLT_MAX) * (1 + 1e-9L)), EInvalidOp);
  }
  // EOverflow is caught as EMathError, so it must derive from it.
  try {
    ReelEnSingleControle(1e39L);
  } catch (const EMathError& e) {
    EXPECT_EQ(e.Message(), "Débordement de virgule flottante");
  }
}

// DelaiNonEcoule uses the 32-bit difference Courant - Debut, so a counter wrap is handled: 10 -
// 0xFFFFFFF0 wraps to 26, within 100. The bound is inclusive, so 500 ticks elapsed against a Delai
// of 500 still counts as not elapsed.
TEST(Mathematiques, DelaiNonEcouleAvecRetourACompteur) {
  struct TCas {
    uint32_t Courant, Debut, Delai;
    bool Attendu;
  };
  const TCas cas[] = {
      {1000, 500, 0, true},  // no time-out
      {0xFFFFFFFFu, 0, 0, true},
      {1000, 500, 500, true},
      {1001, 500, 500, false},
      {10, 0xFFFFFFF0u, 100, true},  // 26 ms across the wrap
      {200, 0xFFFFFFF0u, 100, false},
      {0xFFFFFFF0u, 10, 100, false},  // a start after the current tick counts as a very long time
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(std::to_string(c.Courant) + " " + std::to_string(c.Debut) + " " + std::to_string(c.Delai));
    EXPECT_EQ(DelaiNonEcoule(c.Courant, c.Debut, c.Delai), c.Attendu);
  }
}

}  // namespace

// The function returns -1, 0 or 1, and each row is also checked with its operands swapped to
// require antisymmetry. Near-equal values compare equal (1e6 and 1e6 + 1e-7), but 1e6 + 1e-5 does
// not. 0.0 equals -0.0, and NaN equals NaN and sorts above every number, including infinity.
TEST(ComparerReelsAvecTolerance, OrdreTotalAvecTolerance) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double a, b;
    int attendu;
  } cas[] = {
      {1.0, 1.0 + 1e-13, 0},  {1e6, 1e6 + 1e-7, 0}, {1e6, 1e6 + 1e-5, -1}, {0.0, -0.0, 0},
      {inf, inf, 0},          {-inf, inf, -1},      {nan, nan, 0},          {nan, inf, 1},
      {5.0, nan, -1},         {2.0, 1.0, 1},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(ComparerReelsAvecTolerance(c.a, c.b), c.attendu) << c.a << " " << c.b;
    EXPECT_EQ(ComparerReelsAvecTolerance(c.b, c.a), -c.attendu) << c.b << " " << c.a;
  }
}
