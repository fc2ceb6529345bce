/*
 * Integer, CRC and floating-point helpers with explicit overflow rules. The saturating templates
 * treat MAX and -MAX of a 16- or 32-bit type as positive and negative infinities, and the 32-bit
 * product and real-to-integer conversions return InfiniPositif32 or InfiniNegatif32 instead of
 * overflowing, which EntierEnReel turns back into real infinities. CRC-16 and CRC-32 share one
 * table-driven loop over tables built at compile time. Division helpers raise on a zero divisor or
 * MIN / -1, and narrowing from long double raises instead of rounding quietly.
 */
#include "mathematiques.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Saturating addition on MAX / -MAX as infinities, computed on 64 bits so that no intermediate
// value overflows. AIncrementDAbord: an infinite increment is applied before the infinite-result
// test (DebordeSurAjout).
template <class T>
bool AjouterSature(T& AResultat, T AIncrement, bool AIncrementDAbord) {
  constexpr int64_t max = std::numeric_limits<T>::max();
  const int64_t r = AResultat;
  const int64_t inc = AIncrement;
  const auto infini = [](int64_t v) { return v == max || v == -max; };
  // When the increment is not applied first, an infinite accumulator is left untouched; the result
  // only reports whether it is negative infinity.
  if (!AIncrementDAbord && infini(r)) return r == -max;
  if (infini(inc)) {
    AResultat = AIncrement;
    return inc == -max;
  }
  if (infini(r)) return r == -max;
  if (r >= 0) {
    // Positive overflow saturates to infinity. For int16, r = 32000 and inc = 1000: 32000 > 32767
    // - 1000, so the result becomes 32767 and false is returned.
    if (inc >= 0 && r > max - inc) {
      AResultat = T(max);
      return false;
    }
  } else if (inc < 0 && r + max <= -inc) {
    AResultat = T(-max + 1);
    return true;
  }
  AResultat = T(r + inc);
  return false;
}

// Table of a reflected CRC, one entry per byte value, built at compile time from the polynomial.
template <class T>
constexpr std::array<T, 256> TableCrc(T APolynome) {
  std::array<T, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    T crc = T(i);
    // This is the bitwise step of a reflected CRC: the low bit decides whether the polynomial is
    // folded in after the shift.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? T((crc >> 1) ^ APolynome) : T(crc >> 1);
    table[i] = crc;
  }
  return table;
}

// These are the reflected forms of the common CRC-16 and CRC-32 polynomials. Callers start from 0
// and no final XOR is applied.
constexpr std::array<uint16_t, 256> TableCrc16 = TableCrc<uint16_t>(0xA001);
constexpr std::array<uint32_t, 256> TableCrc32 = TableCrc<uint32_t>(0xEDB88320u);

template <class T>
T CalculerCrc(const std::array<T, 256>& ATable, T ACrc, const uint8_t* AOctets, uint32_t ATaille) {
  // Each byte indexes the table with the low byte of the running CRC, then the CRC shifts down
  // eight bits.
  for (uint32_t i = 0; i < ATaille; ++i) ACrc = T(ATable[(ACrc ^ AOctets[i]) & 0xFF] ^ (ACrc >> 8));
  return ACrc;
}

// Narrowing of an extended value to float or double with every floating-point error raised.
template <class T>
T RetrecirControle(long double AValeur) {
  // NaN, the infinities and zero pass through unchanged.
  if (std::isnan(AValeur) || std::isinf(AValeur) || AValeur == 0) return T(AValeur);
  if (std::fpclassify(AValeur) == FP_SUBNORMAL) throw EInvalidOp(LireChaine(SInvalidOp));
  const long double absolue = std::fabs(AValeur);
  // From this magnitude on, rounding to the nearest gives infinity.
  const long double seuilDebordement = std::ldexp(
      1.0L - std::ldexp(1.0L, -(std::numeric_limits<T>::digits + 1)), std::numeric_limits<T>::max_exponent);
  if (absolue >= seuilDebordement) throw EOverflow(LireChaine(SOverflow));
  if (absolue < static_cast<long double>(std::numeric_limits<T>::min())) throw EUnderflow(LireChaine(SUnderflow));
  if (absolue > static_cast<long double>(std::numeric_limits<T>::max())) throw EInvalidOp(LireChaine(SInvalidOp));
  const T resultat = static_cast<T>(AValeur);
  // A value that does not survive the round trip would lose precision, so it raises instead.
  if (static_cast<long double>(resultat) != AValeur) throw EInvalidOp(LireChaine(SInvalidOp));
  return resultat;
}

void VerifierDivision(int32_t ANum, int32_t ADenom) {
  if (ADenom == 0) throw EDivByZero(LireChaine(SDivByZero));
  // INT32_MIN / -1 has no 32-bit result.
  if (ANum == std::numeric_limits<int32_t>::min() && ADenom == -1) throw EIntOverflow(LireChaine(SIntOverflow));
}

}  // namespace

bool TMethodesMathematique::IncrementerSansDebordement(int16_t& AResultat, int16_t AIncrement) {
  return AjouterSature(AResultat, AIncrement, false);
}

bool TMethodesMathematique::IncrementerSansDebordement(int32_t& AResultat, int32_t AIncrement) {
  return AjouterSature(AResultat, AIncrement, false);
}

bool TMethodesMathematique::DebordeSurAjout(int16_t& AResultat, int16_t AIncrement) {
  return AjouterSature(AResultat, AIncrement, true);
}

int32_t TMethodesMathematique::ProduitSansDebordement(int32_t AVal1, int32_t AVal2) {
  // Testing zero first keeps abs1 from ever being a divisor of zero.
  if (AVal1 == 0) return 0;
  const int64_t v1 = AVal1;
  const int64_t v2 = AVal2;
  const int64_t abs1 = v1 < 0 ? -v1 : v1;
  const int64_t abs2 = v2 < 0 ? -v2 : v2;
  // The strict test keeps the magnitude of the product below InfiniPositif32. Otherwise the
  // infinity with the sign of the product is returned.
  if (abs2 < int64_t(InfiniPositif32) / abs1) return int32_t(v1 * v2);
  return (AVal1 >= 0) == (AVal2 >= 0) ? InfiniPositif32 : InfiniNegatif32;
}

int32_t TMethodesMathematique::PourcentageValeur(int32_t AValeur, int32_t AMultiplicateur, int32_t AValeur100) {
  const long double produit = static_cast<long double>(AValeur) * static_cast<long double>(AMultiplicateur);
  // 0 * x / 0 raises an invalid operation, while a nonzero product over 0 raises a zero divide.
  if (AValeur100 == 0) {
    if (produit == 0) throw EInvalidOp(LireChaine(SInvalidOp));
    throw EZeroDivide(LireChaine(SZeroDivide));
  }
  // The product is taken in long double, so two 32-bit factors never overflow. The quotient is
  // truncated toward zero before the range checks.
  const long double quotient = std::trunc(produit / static_cast<long double>(AValeur100));
  if (quotient > static_cast<long double>(std::numeric_limits<int32_t>::max())) return InfiniPositif32;
  if (quotient < static_cast<long double>(std::numeric_limits<int32_t>::min())) return InfiniNegatif32;
  return static_cast<int32_t>(quotient);
}

bool TMethodesMathematique::EstNombrePremier(uint32_t ANombre) {
  // Even numbers other than 2 are composite; 0 returns false.
  if (ANombre % 2 == 0) return ANombre == 2;
  // Integer part of the square root, exact for every 32-bit value.
  uint64_t racine = static_cast<uint64_t>(std::sqrt(static_cast<double>(ANombre)));
  while (racine * racine > ANombre) --racine;
  while ((racine + 1) * (racine + 1) <= ANombre) ++racine;
  // The next odd divisor is tried while the last one is below the root, so the last one tried
  // may reach or pass it.
  for (uint64_t diviseur = 1; diviseur < racine;) {
    diviseur += 2;
    if (ANombre % diviseur == 0) return false;
  }
  return true;
}

bool ReelsEgauxAvecTolerance(double A, double B) {
  constexpr double Resolution = 1e-12;
  // The tolerance is 1e-12 relative to the smaller magnitude, with a floor of 1e-12 absolute.
  const double tolerance = std::max(std::min(std::fabs(A), std::fabs(B)) * Resolution, Resolution);
  return std::fabs(A - B) <= tolerance;
}

int ComparerReelsAvecTolerance(double A, double B) {
  if (std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(B)) return 0;
  const bool nanA = std::isnan(A), nanB = std::isnan(B);
  // NaN equals NaN and sorts after every number.
  if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
  if (A == B) return 0;  // +0 and -0, and two infinities of one sign
  if (std::isinf(A) || std::isinf(B)) return A < B ? -1 : 1;
  if (ReelsEgauxAvecTolerance(A, B)) return 0;
  return A < B ? -1 : 1;
}

int32_t TMethodesMathematique::PartieEntiere(double AReel) {
  // NaN and values above 2147483647 map to positive infinity.
  if (std::isnan(AReel) || AReel > 2147483647.0) return InfiniPositif32;
  if (AReel < -2147483647.0) return InfiniNegatif32;
  const double h = std::floor(AReel);
  const double suivant = h + 1.0;
  // A value within tolerance of the next integer counts as that integer: floor(2.9999999999999)
  // gives 2, but the result is 3.
  const double resultat = (ReelsEgauxAvecTolerance(suivant, AReel) || suivant < AReel) ? suivant : h;
  return static_cast<int32_t>(std::clamp(resultat, -2147483647.0, 2147483647.0));
}

int32_t TMethodesMathematique::ReelEnEntier(double AReel, TypeArrondi AArrondi) {
  switch (AArrondi) {
    case ArrondiAuPlusProche:
      // Adding 0.5 then flooring rounds halves upward: -2.5 gives -2.
      return PartieEntiere(AReel + 0.5);
    case ArrondiParExces:
      // Negating the floor of the negation gives the ceiling: 2.1 gives -(-3) = 3.
      return -PartieEntiere(-AReel);
    case ArrondiParDefaut:
    default:
      return PartieEntiere(AReel);
  }
}

double TMethodesMathematique::EntierEnReel(int32_t AEntier) {
  if (AEntier == InfiniNegatif32) return -std::numeric_limits<double>::infinity();
  if (AEntier == InfiniPositif32) return std::numeric_limits<double>::infinity();
  return AEntier;
}

uint16_t TMethodesMathematique::Crc16(const void* ABuffer, uint32_t ATaille) {
  if (!ABuffer) return 0;
  return CalculerCrc<uint16_t>(TableCrc16, 0, static_cast<const uint8_t*>(ABuffer), ATaille);
}

uint32_t TMethodesMathematique::Crc32(const void* ABuffer, uint32_t ATaille) {
  if (!ABuffer) return 0;
  return CalculerCrc<uint32_t>(TableCrc32, 0, static_cast<const uint8_t*>(ABuffer), ATaille);
}

uint32_t TMethodesMathematique::Crc32(const QString& AChaine) {
  uint32_t crc = 0;
  // Each UTF-16 unit is fed low byte first.
  for (const QChar c : AChaine) {
    const uint16_t unite = c.unicode();
    const uint8_t octets[2] = {uint8_t(unite & 0xFF), uint8_t(unite >> 8)};
    crc = CalculerCrc<uint32_t>(TableCrc32, crc, octets, 2);
  }
  return crc;
}

uint32_t TMethodesMathematique::CompterElements(const void* AEnsemble, uint32_t ATaille) {
  if (!AEnsemble) return 0;
  const auto* octets = static_cast<const uint8_t*>(AEnsemble);
  uint32_t total = 0;
  // The count is of set bits, summed over every byte.
  for (uint32_t i = 0; i < ATaille; ++i) total += uint32_t(std::popcount(octets[i]));
  return total;
}

void TMethodesMathematique::Permuter(uint32_t& AVal1, uint32_t& AVal2) { std::swap(AVal1, AVal2); }

void TMethodesMathematique::Permuter(int32_t& AVal1, int32_t& AVal2) { std::swap(AVal1, AVal2); }

int32_t TMethodesMathematique::DivExact(int32_t ANum, int32_t ADenom) {
  VerifierDivision(ANum, ADenom);
  const int32_t quotient = ANum / ADenom;
  // A negative numerator with a remainder steps the truncated quotient down by one: -7 / 2 gives
  // -3 and then -4.
  return (ANum < 0 && ANum % ADenom != 0) ? quotient - 1 : quotient;
}

void TMethodesMathematique::DivModExact(int32_t ANum, int32_t ADenom, int32_t& ADiv, int32_t& AMod) {
  VerifierDivision(ANum, ADenom);
  ADiv = ANum / ADenom;
  AMod = ANum % ADenom;
  // -7 and 2 give a quotient of -4 and a remainder of -1 + 2 = 1.
  if (ANum < 0 && AMod != 0) {
    --ADiv;
    // A negative denominator may take the remainder out of range: it wraps as on the machine.
    AMod = static_cast<int32_t>(static_cast<int64_t>(AMod) + ADenom);
  }
}

float ReelEnSingleControle(long double AValeur) { return RetrecirControle<float>(AValeur); }

double ReelEnDoubleControle(long double AValeur) { return RetrecirControle<double>(AValeur); }

bool DelaiNonEcoule(uint32_t ACourant, uint32_t ADebut, uint32_t ADelai) {
  // The unsigned subtraction wraps, so the elapsed time stays right across a counter wrap: current
  // 5 and start 0xFFFFFFFE give 7. A delay of 0 never elapses.
  return ADelai == 0 || uint32_t(ACourant - ADebut) <= ADelai;
}
