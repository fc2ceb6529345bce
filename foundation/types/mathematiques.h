#pragma once
// Small numeric helpers: saturating arithmetic in which the largest representable value stands for
// plus infinity and its opposite for minus infinity, rounding of reals to integers, the two
// table-driven CRCs, a prime test, bit counting, floor division, the guarded narrowing of reals
// read from text and the tick-count time-out test.
//
// Infinities: 32767 / -32767 on 16 bits, 2147483647 / -2147483647 on 32 bits. The most negative
// two's-complement value is not used; a negative overflow stops one above minus infinity.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "objet.h"

#include <QString>

#include <cstdint>


// Rounding mode of ReelEnEntier.
enum TypeArrondi : uint8_t {
  ArrondiParDefaut = 0,     // downwards
  ArrondiAuPlusProche = 1,  // to the nearest, halves upwards
  ArrondiParExces = 2,      // upwards
};

inline constexpr int16_t InfiniPositif16 = 32767;
inline constexpr int16_t InfiniNegatif16 = -32767;
inline constexpr int32_t InfiniPositif32 = 2147483647;
inline constexpr int32_t InfiniNegatif32 = -2147483647;

class TMethodesMathematique : public TClasseNonInstanciable {
 public:
  // Saturating addition. An infinite AResultat stays as it is; otherwise an infinite AIncrement
  // replaces it; otherwise the sum, stopped at plus infinity or at one above minus infinity.
  // True when the result is minus infinity or the sum overflowed downwards.
  static bool IncrementerSansDebordement(int16_t& AResultat, int16_t AIncrement);
  static bool IncrementerSansDebordement(int32_t& AResultat, int32_t AIncrement);
  // The same on 16 bits, except that an infinite AIncrement replaces even an infinite AResultat.
  static bool DebordeSurAjout(int16_t& AResultat, int16_t AIncrement);

  // The product, or the infinity of its sign when abs(AVal2) >= 2147483647 div abs(AVal1)
  // (even when the product would fit); 0 when AVal1 is 0.
  static int32_t ProduitSansDebordement(int32_t AVal1, int32_t AVal2);

  // AValeur x AMultiplicateur / AValeur100 in extended precision, truncated towards zero; a result
  // beyond the 32-bit range gives the infinity of its sign. AValeur100 = 0 raises EZeroDivide
  // (EInvalidOp for 0 / 0).
  static int32_t PourcentageValeur(int32_t AValeur, int32_t AMultiplicateur, int32_t AValeur100);

  // 1 counts as prime.
  static bool EstNombrePremier(uint32_t ANombre);

  // Floor, within a tolerance of 1e-12 (relative beyond 1) towards the next integer, clamped to
  // the infinities; NaN gives plus infinity.
  static int32_t PartieEntiere(double AReel);
  static int32_t ReelEnEntier(double AReel, TypeArrondi AArrondi);
  // The infinities become real infinities.
  static double EntierEnReel(int32_t AEntier);

  // CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
  static uint16_t Crc16(const void* ABuffer, uint32_t ATaille);
  // Reflected CRC-32 (0xEDB88320) with initial value 0 and no final XOR (not the usual CRC-32).
  static uint32_t Crc32(const void* ABuffer, uint32_t ATaille);
  // Crc32 of the UTF-16 code units of the text, low byte first.
  static uint32_t Crc32(const QString& AChaine);

  // Number of bits set in the ATaille bytes of a set value.
  static uint32_t CompterElements(const void* AEnsemble, uint32_t ATaille);

  static void Permuter(uint32_t& AVal1, uint32_t& AVal2);
  static void Permuter(int32_t& AVal1, int32_t& AVal2);

  // The truncated quotient, minus 1 when ANum is negative and the division is not exact (floor
  // division for a positive ADenom). ADenom = 0 raises EDivByZero; -2147483648 / -1 raises
  // EIntOverflow.
  static int32_t DivExact(int32_t ANum, int32_t ADenom);
  // Truncated quotient and remainder; when ANum is negative and the remainder is not 0 the
  // quotient is decreased by 1 and ADenom added to the remainder (wrapping on 32 bits). Same
  // errors as DivExact.
  static void DivModExact(int32_t ANum, int32_t ADenom, int32_t& ADiv, int32_t& AMod);
};

// The runtime's default tolerance for doubles: A and B are the same value when they differ by at
// most 1e-12 of the smaller magnitude (at least 1e-12).
bool ReelsEgauxAvecTolerance(double A, double B);
// A total order on doubles that treats values within that tolerance as equal: identical bits,
// +0 and -0, and two infinities of one sign are equal; NaN equals NaN and sorts after every number.
int ComparerReelsAvecTolerance(double A, double B);

// Guarded narrowing of an extended value: a value the narrower type cannot hold, or cannot hold
// exactly, raises (EOverflow, EUnderflow, EInvalidOp for an inexact result or a denormal operand)
// instead of being rounded or saturated silently. Infinities and NaN go through unchanged.
float ReelEnSingleControle(long double AValeur);
double ReelEnDoubleControle(long double AValeur);

// True when ADelai is 0 (no time-out) or when ACourant - ADebut, modulo 2^32 (the tick counter may
// wrap), does not exceed ADelai. All in milliseconds.
bool DelaiNonEcoule(uint32_t ACourant, uint32_t ADebut, uint32_t ADelai);
