#include "magasin_cles_aes.h"

#include "chaines_ressources.h"
#include "classe_finalisable.h"

#include <openssl/evp.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define ORB_AES_PROCESSEUR 1
#endif

namespace {

constexpr std::size_t TailleCle = 16;
constexpr std::size_t TailleSchedule = 176;  // the eleven round keys of AES-128 enciphering
constexpr std::size_t ClesParMot = 32;       // one bit per key in the answer's words
constexpr std::size_t ClesParTranche = 4096;  // what one thread takes at a time

std::size_t ArrondirMot(std::size_t ANombre) { return (ANombre + ClesParMot - 1) / ClesParMot * ClesParMot; }

uint8_t* AllouerAligne(std::size_t ATaille) {
  void* p = std::aligned_alloc(64, ATaille);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, ATaille);
  return static_cast<uint8_t*>(p);
}

void LibererAligne(uint8_t* AOctets, std::size_t ATaille) {
  if (!AOctets) return;
  EffacerSecret(AOctets, ATaille);
  std::free(AOctets);
}

// ---------------------------------------------------------------------------------------------
// The processor's instructions

#ifdef ORB_AES_PROCESSEUR

// What the processor offers and the system saves across a thread switch, read from CPUID and
// XCR0 (every compiler's own feature test does not know the vector AES instructions).
struct TypeProcesseur {
  bool AesNi = false;
  bool Avx512Aes = false;
};

TypeProcesseur LireProcesseur() {
  TypeProcesseur p;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return p;
  const bool aes = (c >> 25) & 1, sse41 = (c >> 19) & 1, osxsave = (c >> 27) & 1;
  p.AesNi = aes && sse41;
  if (!p.AesNi || !osxsave || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return p;
  const bool avx512f = (b >> 16) & 1, avx512bw = (b >> 30) & 1, vaes = (c >> 9) & 1;
  // XMM, YMM, the mask registers and both halves of the ZMM state.
  uint32_t xcr0Bas = 0, xcr0Haut = 0;
  __asm__("xgetbv" : "=a"(xcr0Bas), "=d"(xcr0Haut) : "c"(0));
  const bool etatZmm = (xcr0Bas & 0xE6u) == 0xE6u;
  p.Avx512Aes = avx512f && avx512bw && vaes && etatZmm;
  return p;
}

const TypeProcesseur& Processeur() {
  static const TypeProcesseur p = LireProcesseur();
  return p;
}

bool ProcesseurAesNi() { return Processeur().AesNi; }
bool ProcesseurAvx512Aes() { return Processeur().Avx512Aes; }

__attribute__((target("aes,sse4.1"))) inline __m128i EtapeExpansion(__m128i ACle, __m128i AAssistance) {
  // The fourth word of the assistance holds SubWord(RotWord(w3)) XOR rcon; each word of the next
  // round key is that XOR every word of the previous key up to its own position.
  AAssistance = _mm_shuffle_epi32(AAssistance, 0xFF);
  ACle = _mm_xor_si128(ACle, _mm_slli_si128(ACle, 4));
  ACle = _mm_xor_si128(ACle, _mm_slli_si128(ACle, 4));
  ACle = _mm_xor_si128(ACle, _mm_slli_si128(ACle, 4));
  return _mm_xor_si128(ACle, AAssistance);
}

__attribute__((target("aes,sse4.1"))) void EtendreCle(const uint8_t* ACle, uint8_t* AEtendue) {
  __m128i k[11];
  k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ACle));
  // The round constants must be immediate operands.
  k[1] = EtapeExpansion(k[0], _mm_aeskeygenassist_si128(k[0], 0x01));
  k[2] = EtapeExpansion(k[1], _mm_aeskeygenassist_si128(k[1], 0x02));
  k[3] = EtapeExpansion(k[2], _mm_aeskeygenassist_si128(k[2], 0x04));
  k[4] = EtapeExpansion(k[3], _mm_aeskeygenassist_si128(k[3], 0x08));
  k[5] = EtapeExpansion(k[4], _mm_aeskeygenassist_si128(k[4], 0x10));
  k[6] = EtapeExpansion(k[5], _mm_aeskeygenassist_si128(k[5], 0x20));
  k[7] = EtapeExpansion(k[6], _mm_aeskeygenassist_si128(k[6], 0x40));
  k[8] = EtapeExpansion(k[7], _mm_aeskeygenassist_si128(k[7], 0x80));
  k[9] = EtapeExpansion(k[8], _mm_aeskeygenassist_si128(k[8], 0x1B));
  k[10] = EtapeExpansion(k[9], _mm_aeskeygenassist_si128(k[9], 0x36));
  for (int i = 0; i < 11; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(AEtendue + 16 * i), k[i]);
  EffacerSecret(k, sizeof k);
}

__attribute__((target("aes,sse4.1"))) inline __m128i CleDeTour(const uint8_t* ASchedules, std::size_t AIndice, int ATour) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(ASchedules + AIndice * TailleSchedule + 16 * std::size_t(ATour)));
}

__attribute__((target("aes,sse4.1"))) inline uint32_t BlocsEgaux(__m128i A, __m128i B) {
  const __m128i difference = _mm_xor_si128(A, B);
  return uint32_t(_mm_testz_si128(difference, difference));
}

// Keys ADebut to AFin (multiples of 32) through their kept schedules, four blocks at a time: one
// bit per key in ABits, one word per 32 keys from ADebut.
__attribute__((target("aes,sse4.1"))) void ChercherAesNi(const uint8_t* ASchedules, std::size_t ADebut,
                                                         std::size_t AFin, const uint8_t* ABloc,
                                                         const uint8_t* ACible, uint32_t* ABits) {
  const __m128i bloc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ABloc));
  const __m128i cible = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ACible));
  for (std::size_t mot = ADebut; mot < AFin; mot += ClesParMot) {
    uint32_t bits = 0;
    for (std::size_t i = mot; i < mot + ClesParMot; i += 4) {
      __m128i x0 = _mm_xor_si128(bloc, CleDeTour(ASchedules, i, 0));
      __m128i x1 = _mm_xor_si128(bloc, CleDeTour(ASchedules, i + 1, 0));
      __m128i x2 = _mm_xor_si128(bloc, CleDeTour(ASchedules, i + 2, 0));
      __m128i x3 = _mm_xor_si128(bloc, CleDeTour(ASchedules, i + 3, 0));
      for (int tour = 1; tour < 10; ++tour) {
        x0 = _mm_aesenc_si128(x0, CleDeTour(ASchedules, i, tour));
        x1 = _mm_aesenc_si128(x1, CleDeTour(ASchedules, i + 1, tour));
        x2 = _mm_aesenc_si128(x2, CleDeTour(ASchedules, i + 2, tour));
        x3 = _mm_aesenc_si128(x3, CleDeTour(ASchedules, i + 3, tour));
      }
      const uint32_t decalage = uint32_t(i - mot);
      bits |= BlocsEgaux(cible, _mm_aesenclast_si128(x0, CleDeTour(ASchedules, i, 10))) << decalage;
      bits |= BlocsEgaux(cible, _mm_aesenclast_si128(x1, CleDeTour(ASchedules, i + 1, 10))) << (decalage + 1);
      bits |= BlocsEgaux(cible, _mm_aesenclast_si128(x2, CleDeTour(ASchedules, i + 2, 10))) << (decalage + 2);
      bits |= BlocsEgaux(cible, _mm_aesenclast_si128(x3, CleDeTour(ASchedules, i + 3, 10))) << (decalage + 3);
    }
    ABits[(mot - ADebut) / ClesParMot] = bits;
  }
}

// The vector AES search. Sixteen keys make a stream: four registers of four keys (one per 128-bit
// lane), the block enciphered under each in TypeFluxAvx512::Blocs, and the keys themselves kept with
// their words transposed in TypeFluxAvx512::Mots: Mots[i] holds word i of the sixteen keys, in each
// lane the key of register j in column j. The next round key of the sixteen is then worked out at
// once:
// - SubWord(RotWord(w3)) XOR rcon for every key by one byte shuffle of Mots[3] (RotWord, and the
//   inverse of ShiftRows so that the ShiftRows of the last round of AES puts each byte back in its
//   own column) and that last round with rcon in every word as its round key (MixColumns is not in
//   it): one AES instruction for sixteen keys;
// - each word XOR every word before it and that, four logical operations;
// and transposed back (eight unpacks) to give each register the round keys of its four keys.
//
// A round key depends on the previous one through a shuffle, an AES instruction and a logical
// operation, one after the other; all the work of a round waits on that chain, and one stream alone
// would leave the processor idle for most of it. Three streams therefore go through the rounds side
// by side, each at its own stage: at each step the newest does rounds 0 to 3, the next rounds 4 to 6
// and the oldest rounds 7 to 9, after which it gives its answer and its registers take the next
// sixteen keys.
//
// Every function below is forced inline and the rounds are written out with their numbers: whatever
// the optimisation level (-O1 in the tests' build, -O2 in the default build type's), the streams then
// live in registers and the round constants and the last round's choice are fixed, as at -O3. The
// short loops are unrolled for the same reason: left to -O1 or -O2, the compiler keeps such loops and
// their arrays in memory.
#define ORB_AVX512_AES __attribute__((target("avx512f,avx512bw,vaes,aes"), always_inline)) inline

constexpr std::size_t ClesParFlux = 16;
static_assert(ClesParMot == 2 * ClesParFlux);

struct TypeFluxAvx512 {
  __m512i Mots[4];
  __m512i Blocs[4];
};

// The 4 x 4 words of each lane of A0 to A3 transposed: word i of Aj becomes word j of Ai. (The
// unpacks are written with a full mask, which compiles to the plain instruction: GCC 12's unmasked
// forms start from an undefined value that -Wuninitialized reports.)
ORB_AVX512_AES void TransposerMots(__m512i& A0, __m512i& A1, __m512i& A2, __m512i& A3) {
  const __m512i a = _mm512_maskz_unpacklo_epi32(0xFFFF, A0, A1), b = _mm512_maskz_unpackhi_epi32(0xFFFF, A0, A1);
  const __m512i c = _mm512_maskz_unpacklo_epi32(0xFFFF, A2, A3), d = _mm512_maskz_unpackhi_epi32(0xFFFF, A2, A3);
  A0 = _mm512_maskz_unpacklo_epi64(0xFF, a, c);
  A1 = _mm512_maskz_unpackhi_epi64(0xFF, a, c);
  A2 = _mm512_maskz_unpacklo_epi64(0xFF, b, d);
  A3 = _mm512_maskz_unpackhi_epi64(0xFF, b, d);
}

// The sixteen keys at ACles, the block XOR each of them (the first round key).
ORB_AVX512_AES void ChargerFlux(TypeFluxAvx512& AFlux, const uint8_t* ACles, __m512i ABloc) {
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    AFlux.Mots[j] = _mm512_load_si512(ACles + TailleCle * 4 * std::size_t(j));
    AFlux.Blocs[j] = _mm512_xor_si512(ABloc, AFlux.Mots[j]);
  }
  TransposerMots(AFlux.Mots[0], AFlux.Mots[1], AFlux.Mots[2], AFlux.Mots[3]);
}

// Round ATour + 1 of AES (ATour from 0 to 9) for the sixteen blocks, its round key worked out from
// the previous one.
ORB_AVX512_AES void TourFlux(TypeFluxAvx512& AFlux, int ATour, __m512i APermutation) {
  static constexpr uint8_t ConstantesTours[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};
  __m512i* w = AFlux.Mots;
  const __m512i t = _mm512_aesenclast_epi128(_mm512_shuffle_epi8(w[3], APermutation),
                                             _mm512_set1_epi32(ConstantesTours[ATour]));
  // w0 ^ w1 ^ w2 ahead of t, so that every new word is one operation after it. The destination of
  // vpternlogd is its first operand: each one is given a word that is not needed afterwards.
  const __m512i w012 = _mm512_ternarylogic_epi32(w[2], w[0], w[1], 0x96);
  w[3] = _mm512_ternarylogic_epi32(w[3], w012, t, 0x96);
  w[1] = _mm512_ternarylogic_epi32(w[1], w[0], t, 0x96);
  w[0] = _mm512_xor_si512(w[0], t);
  w[2] = _mm512_xor_si512(w012, t);
  __m512i k0 = w[0], k1 = w[1], k2 = w[2], k3 = w[3];
  TransposerMots(k0, k1, k2, k3);
  __m512i* x = AFlux.Blocs;
  if (ATour < 9) {
    x[0] = _mm512_aesenc_epi128(x[0], k0);
    x[1] = _mm512_aesenc_epi128(x[1], k1);
    x[2] = _mm512_aesenc_epi128(x[2], k2);
    x[3] = _mm512_aesenc_epi128(x[3], k3);
  } else {
    x[0] = _mm512_aesenclast_epi128(x[0], k0);
    x[1] = _mm512_aesenclast_epi128(x[1], k1);
    x[2] = _mm512_aesenclast_epi128(x[2], k2);
    x[3] = _mm512_aesenclast_epi128(x[3], k3);
  }
}

// One bit per key of the stream (bit 4j + l for the key in lane l of register j): its block is ACible.
ORB_AVX512_AES uint32_t BitsFlux(const TypeFluxAvx512& AFlux, __m512i ACible) {
  uint32_t bits = 0;
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    // Two 64-bit halves equal per key: bits 2l and 2l + 1 for the key in lane l.
    const uint32_t m = _mm512_cmpeq_epi64_mask(AFlux.Blocs[j], ACible);
    const uint32_t paires = m & (m >> 1);
    const uint32_t quatre = (paires & 1) | ((paires >> 1) & 2) | ((paires >> 2) & 4) | ((paires >> 3) & 8);
    bits |= quatre << (4 * j);
  }
  return bits;
}

// The bits of stream AFlux (AIndice-th of the slice) in their half of their word of ABits: the
// processor is little-endian.
ORB_AVX512_AES void PoserBitsFlux(uint32_t* ABits, std::size_t AIndice, const TypeFluxAvx512& AFlux, __m512i ACible) {
  const uint16_t bits = uint16_t(BitsFlux(AFlux, ACible));
  std::memcpy(reinterpret_cast<uint8_t*>(ABits) + sizeof bits * AIndice, &bits, sizeof bits);
}

// One step: ANouveau rounds 0 to 3, AMilieu 4 to 6, AAncien 7 to 9, in turn.
ORB_AVX512_AES void EtapeFlux(TypeFluxAvx512& ANouveau, TypeFluxAvx512& AMilieu, TypeFluxAvx512& AAncien,
                              __m512i APermutation) {
  TourFlux(ANouveau, 0, APermutation);
  TourFlux(AMilieu, 4, APermutation);
  TourFlux(AAncien, 7, APermutation);
  TourFlux(ANouveau, 1, APermutation);
  TourFlux(AMilieu, 5, APermutation);
  TourFlux(AAncien, 8, APermutation);
  TourFlux(ANouveau, 2, APermutation);
  TourFlux(AMilieu, 6, APermutation);
  TourFlux(AAncien, 9, APermutation);
  TourFlux(ANouveau, 3, APermutation);
}

// The stack pointer of the function this is written in (constant once its frame is made).
#define ORB_POINTEUR_PILE(AValeur) __asm__ volatile("mov %%rsp, %0" : "=r"(AValeur))

// Keys ADebut to AFin (multiples of 32) by streams of sixteen: one bit per key in ABits, one word
// per 32 keys from ADebut. Answers its stack pointer: the bottom of its frame.
__attribute__((target("avx512f,avx512bw,vaes,aes"))) uintptr_t ChercherAvx512(const uint8_t* ACles, std::size_t ADebut,
                                                                             std::size_t AFin, const uint8_t* ABloc,
                                                                             const uint8_t* ACible, uint32_t* ABits) {
  const __m512i bloc = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ABloc)));
  const __m512i cible = _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ACible)));
  // Output byte r of column c of the last round is its input byte r of column c + r (ShiftRows);
  // it must be byte r + 1 of word c (RotWord).
  const __m512i permutation =
      _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_setr_epi8(1, 14, 11, 4, 5, 2, 15, 8, 9, 6, 3, 12, 13, 10, 7, 0));
  const uint8_t* cles = ACles + TailleCle * ADebut;
  const std::size_t flux = (AFin - ADebut) / ClesParFlux;  // two at least
  TypeFluxAvx512 a, b, c;
  // The first two streams brought to the stage of the main loop's: a past round 6, b past round 3.
  ChargerFlux(a, cles, bloc);
  TourFlux(a, 0, permutation);
  TourFlux(a, 1, permutation);
  TourFlux(a, 2, permutation);
  TourFlux(a, 3, permutation);
  ChargerFlux(b, cles + TailleCle * ClesParFlux, bloc);
  TourFlux(b, 0, permutation);
  TourFlux(a, 4, permutation);
  TourFlux(b, 1, permutation);
  TourFlux(a, 5, permutation);
  TourFlux(b, 2, permutation);
  TourFlux(a, 6, permutation);
  TourFlux(b, 3, permutation);
  // Each step starts stream i and ends stream i - 2; three steps take the three streams through
  // each role, which the names follow.
  std::size_t i = 2;
  for (; i + 3 <= flux; i += 3) {
    ChargerFlux(c, cles + TailleCle * ClesParFlux * i, bloc);
    EtapeFlux(c, b, a, permutation);
    PoserBitsFlux(ABits, i - 2, a, cible);
    ChargerFlux(a, cles + TailleCle * ClesParFlux * (i + 1), bloc);
    EtapeFlux(a, c, b, permutation);
    PoserBitsFlux(ABits, i - 1, b, cible);
    ChargerFlux(b, cles + TailleCle * ClesParFlux * (i + 2), bloc);
    EtapeFlux(b, a, c, permutation);
    PoserBitsFlux(ABits, i, c, cible);
  }
  for (; i < flux; ++i) {
    ChargerFlux(c, cles + TailleCle * ClesParFlux * i, bloc);
    EtapeFlux(c, b, a, permutation);
    PoserBitsFlux(ABits, i - 2, a, cible);
    a = b;
    b = c;
  }
  // The last two: a past round 6, b past round 3.
  TourFlux(a, 7, permutation);
  TourFlux(b, 4, permutation);
  TourFlux(a, 8, permutation);
  TourFlux(b, 5, permutation);
  TourFlux(a, 9, permutation);
  TourFlux(b, 6, permutation);
  PoserBitsFlux(ABits, flux - 2, a, cible);
  TourFlux(b, 7, permutation);
  TourFlux(b, 8, permutation);
  TourFlux(b, 9, permutation);
  PoserBitsFlux(ABits, flux - 1, b, cible);
  uintptr_t pile;
  ORB_POINTEUR_PILE(pile);
  return pile;
}

#undef ORB_AVX512_AES

// The AVX-512 search may leave round keys in its stack frame when the registers do not hold all its
// streams: a few hundred bytes at -O1 and -O2, far more unoptimised or under the address sanitizer.
// Called right after it, from the same function, these overwrite the place where that frame was
// (neither is under the sanitizer's watch: their areas must be on the thread's own stack, with no
// guard bytes):
// - EffacerPileHaute the first 4 KiB under the caller's frame, to the last byte below it, which is
//   all the search takes once optimised;
// - EffacerPileProfonde, first when the search went deeper, everything down to that depth and the
//   red zone below it, but for the few bytes above its area (its own frame), which the other then
//   overwrites.
constexpr std::size_t TaillePileHaute = 4096;
constexpr std::size_t ZoneRouge = 128;

__attribute__((noinline, no_sanitize("address"))) void EffacerPileHaute() {
  uint8_t zone[TaillePileHaute];
  EffacerSecret(zone, sizeof zone);
}

__attribute__((noinline, no_sanitize("address"))) void EffacerPileProfonde(std::size_t AProfondeur) {
  // Bounded well within a thread's stack, whatever it is given.
  const std::size_t taille = std::min<std::size_t>(AProfondeur, std::size_t(4) << 20) + ZoneRouge;
  auto* zone = static_cast<uint8_t*>(__builtin_alloca(taille));
  EffacerSecret(zone, taille);
}

#else

bool ProcesseurAesNi() { return false; }
bool ProcesseurAvx512Aes() { return false; }

#endif

// Keys ADebut to AFin one by one through OpenSSL: the same bits.
void ChercherPortableTranche(const uint8_t* ACles, std::size_t ADebut, std::size_t AFin, const uint8_t* ABloc,
                             const uint8_t* ACible, uint32_t* ABits) {
  EVP_CIPHER_CTX* contexte = EVP_CIPHER_CTX_new();
  if (!contexte || EVP_EncryptInit_ex(contexte, EVP_aes_128_ecb(), nullptr, nullptr, nullptr) != 1) {
    EVP_CIPHER_CTX_free(contexte);
    throw EExceptionChiffrement(LireChaine(Chiffrement_RS_EchecChiffrement));
  }
  EVP_CIPHER_CTX_set_padding(contexte, 0);
  uint8_t sortie[32];
  bool echec = false;
  for (std::size_t mot = ADebut; mot < AFin && !echec; mot += ClesParMot) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < ClesParMot; ++i) {
      int taille = 0;
      if (EVP_EncryptInit_ex(contexte, nullptr, nullptr, ACles + TailleCle * (mot + i), nullptr) != 1 ||
          EVP_EncryptUpdate(contexte, sortie, &taille, ABloc, 16) != 1 || taille != 16) {
        echec = true;
        break;
      }
      uint8_t difference = 0;
      for (int o = 0; o < 16; ++o) difference |= uint8_t(sortie[o] ^ ACible[o]);
      bits |= uint32_t(difference == 0) << i;
    }
    ABits[(mot - ADebut) / ClesParMot] = bits;
  }
  EffacerSecret(sortie, sizeof sortie);
  EVP_CIPHER_CTX_free(contexte);
  if (echec) throw EExceptionChiffrement(LireChaine(Chiffrement_RS_EchecChiffrement));
}

// ---------------------------------------------------------------------------------------------
// The worker team

// Worker threads that take part in one search at a time, one fewer than the cores the process may
// run on (three at most). Made on the first search large enough, released by the finaliser
// registry at shutdown; in a forked child (which has none of the parent's threads) searches run on
// the caller's thread alone.
class TEquipeRecherche {
 public:
  using TypeTache = void (*)(const void* AContexte, std::size_t ATranche);

  // The team, nil when the machine has a single core or in a forked child.
  static TEquipeRecherche* Instance() {
    std::lock_guard<std::mutex> verrou(VerrouInstance());
    if (!GInstance) {
      // The cores this process may run on, not the machine's.
      cpu_set_t permis;
      CPU_ZERO(&permis);
      const unsigned coeurs = sched_getaffinity(0, sizeof permis, &permis) == 0 ? unsigned(CPU_COUNT(&permis))
                                                                                 : std::thread::hardware_concurrency();
      const unsigned travailleurs = std::min(3u, coeurs > 1 ? coeurs - 1 : 0u);
      if (travailleurs == 0) return nullptr;
      GInstance = new TEquipeRecherche(travailleurs);
      TClasseFinalisable::InscrireFinalisation({"TEquipeRechercheCles", &Finaliser});
    }
    return GInstance->FPid == ::getpid() ? GInstance : nullptr;
  }

  // Runs ATache for every slice from 0 to ANombre - 1, the caller taking its share; returns once
  // every slice has run and no worker is still inside this run.
  void Executer(std::size_t ANombre, TypeTache ATache, const void* AContexte) {
    {
      std::lock_guard<std::mutex> verrou(FVerrou);
      FTache = ATache;
      FContexte = AContexte;
      FNombre = ANombre;
      FSuivante.store(0, std::memory_order_relaxed);
      ++FGeneration;
    }
    FReveil.notify_all();
    for (std::size_t i; (i = FSuivante.fetch_add(1, std::memory_order_relaxed)) < ANombre;) ATache(AContexte, i);
    std::unique_lock<std::mutex> verrou(FVerrou);
    FFin.wait(verrou, [this] { return FActifs == 0; });
    FTache = nullptr;
    FContexte = nullptr;
  }

 private:
  explicit TEquipeRecherche(unsigned ATravailleurs) : FPid(::getpid()) {
    for (unsigned i = 0; i < ATravailleurs; ++i) FTravailleurs.emplace_back([this] { Travailler(); });
  }
  ~TEquipeRecherche() {
    {
      std::lock_guard<std::mutex> verrou(FVerrou);
      FArret = true;
    }
    FReveil.notify_all();
    const bool memeProcessus = FPid == ::getpid();
    for (std::thread& t : FTravailleurs) {
      if (memeProcessus) t.join();
      else t.detach();
    }
  }
  static void Finaliser() {
    std::lock_guard<std::mutex> verrou(VerrouInstance());
    delete GInstance;
    GInstance = nullptr;
  }
  static std::mutex& VerrouInstance() {
    static std::mutex verrou;
    return verrou;
  }

  void Travailler() {
    std::unique_lock<std::mutex> verrou(FVerrou);
    uint64_t vue = FGeneration;
    for (;;) {
      FReveil.wait(verrou, [&] { return FArret || FGeneration != vue; });
      if (FArret) return;
      vue = FGeneration;
      // Counted as inside the run from the moment it reads it: the caller waits for it.
      ++FActifs;
      const TypeTache tache = FTache;
      const void* contexte = FContexte;
      const std::size_t nombre = FNombre;
      verrou.unlock();
      if (tache)
        for (std::size_t i; (i = FSuivante.fetch_add(1, std::memory_order_relaxed)) < nombre;) tache(contexte, i);
      verrou.lock();
      if (--FActifs == 0) FFin.notify_all();
    }
  }

  static inline TEquipeRecherche* GInstance = nullptr;
  const pid_t FPid;
  std::mutex FVerrou;
  std::condition_variable FReveil;
  std::condition_variable FFin;
  std::vector<std::thread> FTravailleurs;
  uint64_t FGeneration = 0;
  bool FArret = false;
  unsigned FActifs = 0;
  TypeTache FTache = nullptr;
  const void* FContexte = nullptr;
  std::size_t FNombre = 0;
  std::atomic<std::size_t> FSuivante{0};
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The store

bool TMagasinClesAES128::CalculDisponible(TypeCalcul ACalcul) {
  switch (ACalcul) {
    case TypeCalcul::Portable: return true;
    case TypeCalcul::AesNi: return ProcesseurAesNi();
    case TypeCalcul::Avx512: return ProcesseurAvx512Aes();
  }
  return false;
}

TMagasinClesAES128::TypeCalcul TMagasinClesAES128::MeilleurCalcul() {
  if (ProcesseurAvx512Aes()) return TypeCalcul::Avx512;
  if (ProcesseurAesNi()) return TypeCalcul::AesNi;
  return TypeCalcul::Portable;
}

TMagasinClesAES128::TMagasinClesAES128() : FCalcul(MeilleurCalcul()) {}

TMagasinClesAES128::~TMagasinClesAES128() {
  LibererAligne(FCles, FCapacite * TailleCle);
  LibererAligne(FSchedules, FCapacite * TailleSchedule);
}

void TMagasinClesAES128::Vider() {
  LibererAligne(FCles, FCapacite * TailleCle);
  LibererAligne(FSchedules, FCapacite * TailleSchedule);
  FCles = FSchedules = nullptr;
  FNombre = FCapacite = 0;
}

void TMagasinClesAES128::Redimensionner(std::size_t ACapacite) {
  ACapacite = ArrondirMot(std::max<std::size_t>(ACapacite, ClesParMot));
  uint8_t* cles = AllouerAligne(ACapacite * TailleCle);
  uint8_t* schedules = nullptr;
  if (FCalcul == TypeCalcul::AesNi) {
    try {
      schedules = AllouerAligne(ACapacite * TailleSchedule);
    } catch (...) {
      LibererAligne(cles, ACapacite * TailleCle);
      throw;
    }
  }
  if (FNombre) std::memcpy(cles, FCles, FNombre * TailleCle);
  if (FNombre && schedules && FSchedules) std::memcpy(schedules, FSchedules, FNombre * TailleSchedule);
  LibererAligne(FCles, FCapacite * TailleCle);
  LibererAligne(FSchedules, FCapacite * TailleSchedule);
  FCles = cles;
  FSchedules = schedules;
  FCapacite = ACapacite;
}

void TMagasinClesAES128::Reserver(std::size_t ANombre) {
  if (ANombre > FCapacite) Redimensionner(ANombre);
}

void TMagasinClesAES128::Inserer(std::size_t APosition, const TypeCleAES128& ACle) {
  APosition = std::min(APosition, FNombre);
  if (FNombre + 1 > FCapacite) Redimensionner(std::max<std::size_t>(FNombre + 1, FCapacite + FCapacite / 2));
  std::memmove(FCles + (APosition + 1) * TailleCle, FCles + APosition * TailleCle, (FNombre - APosition) * TailleCle);
  if (FSchedules)
    std::memmove(FSchedules + (APosition + 1) * TailleSchedule, FSchedules + APosition * TailleSchedule,
                 (FNombre - APosition) * TailleSchedule);
  ++FNombre;
  Remplacer(APosition, ACle);
}

void TMagasinClesAES128::Retirer(std::size_t APosition) {
  if (APosition >= FNombre) return;
  std::memmove(FCles + APosition * TailleCle, FCles + (APosition + 1) * TailleCle, (FNombre - APosition - 1) * TailleCle);
  if (FSchedules)
    std::memmove(FSchedules + APosition * TailleSchedule, FSchedules + (APosition + 1) * TailleSchedule,
                 (FNombre - APosition - 1) * TailleSchedule);
  --FNombre;
  // The place left at the end is zero again, as every place past the last key.
  EffacerSecret(FCles + FNombre * TailleCle, TailleCle);
  if (FSchedules) EffacerSecret(FSchedules + FNombre * TailleSchedule, TailleSchedule);
}

void TMagasinClesAES128::Remplacer(std::size_t APosition, const TypeCleAES128& ACle) {
  if (APosition >= FNombre) return;
  std::memcpy(FCles + APosition * TailleCle, ACle.data(), TailleCle);
#ifdef ORB_AES_PROCESSEUR
  if (FSchedules) EtendreCle(ACle.data(), FSchedules + APosition * TailleSchedule);
#endif
}

TypeCleAES128 TMagasinClesAES128::Cle(std::size_t APosition) const {
  TypeCleAES128 cle{};
  if (APosition < FNombre) std::memcpy(cle.data(), FCles + APosition * TailleCle, TailleCle);
  return cle;
}

void TMagasinClesAES128::EtendreSchedules() {
#ifdef ORB_AES_PROCESSEUR
  for (std::size_t i = 0; i < FNombre; ++i) EtendreCle(FCles + i * TailleCle, FSchedules + i * TailleSchedule);
#endif
}

bool TMagasinClesAES128::SetCalcul(TypeCalcul ACalcul) {
  if (!CalculDisponible(ACalcul)) return false;
  if (ACalcul == FCalcul) return true;
  FCalcul = ACalcul;
  // The schedules are kept only for the way that reads them.
  if (ACalcul == TypeCalcul::AesNi) {
    if (FCapacite) {
      FSchedules = AllouerAligne(FCapacite * TailleSchedule);
      EtendreSchedules();
    }
  } else {
    LibererAligne(FSchedules, FCapacite * TailleSchedule);
    FSchedules = nullptr;
  }
  return true;
}

void TMagasinClesAES128::ChercherTranche(const uint8_t* ABloc, const uint8_t* ACible, std::size_t ADebut,
                                         std::size_t AFin, uint32_t* ABits) const {
  switch (FCalcul) {
#ifdef ORB_AES_PROCESSEUR
    case TypeCalcul::Avx512: {
      uintptr_t haut;
      ORB_POINTEUR_PILE(haut);
      const uintptr_t bas = ChercherAvx512(FCles, ADebut, AFin, ABloc, ACible, ABits);
      if (bas < haut && haut - bas + ZoneRouge > TaillePileHaute) EffacerPileProfonde(haut - bas);
      EffacerPileHaute();
      return;
    }
    case TypeCalcul::AesNi: ChercherAesNi(FSchedules, ADebut, AFin, ABloc, ACible, ABits); return;
#endif
    default: ChercherPortableTranche(FCles, ADebut, AFin, ABloc, ACible, ABits); return;
  }
}

namespace {

std::vector<uint32_t> PositionsDesBits(const std::vector<uint32_t>& ABits, std::size_t ANombre) {
  std::vector<uint32_t> positions;
  for (std::size_t mot = 0; mot < ABits.size(); ++mot)
    for (uint32_t bits = ABits[mot]; bits != 0; bits &= bits - 1) {
      const std::size_t position = mot * ClesParMot + std::size_t(__builtin_ctz(bits));
      // The places past the last key hold zero keys: whatever they give is not an answer.
      if (position < ANombre) positions.push_back(uint32_t(position));
    }
  return positions;
}

}  // namespace

struct TMagasinClesAES128::TypeTranche {
  const TMagasinClesAES128* Magasin;
  const uint8_t* Bloc;
  const uint8_t* Cible;
  std::size_t Fin;
  uint32_t* Bits;
};

std::vector<uint32_t> TMagasinClesAES128::Chercher(const uint8_t* ABloc, const uint8_t* ACible, bool AEquipe) const {
  if (FNombre == 0) return {};
  const std::size_t fin = ArrondirMot(FNombre);
  std::vector<uint32_t> bits(fin / ClesParMot, 0);
  TEquipeRecherche* equipe = AEquipe && FNombre >= FSeuilParallele && FCalcul != TypeCalcul::Portable
                                 ? TEquipeRecherche::Instance()
                                 : nullptr;
  if (!equipe) {
    ChercherTranche(ABloc, ACible, 0, fin, bits.data());
  } else {
    const TypeTranche contexte{this, ABloc, ACible, fin, bits.data()};
    const std::size_t tranches = (fin + ClesParTranche - 1) / ClesParTranche;
    equipe->Executer(tranches, [](const void* AContexte, std::size_t ATranche) {
      const auto& c = *static_cast<const TypeTranche*>(AContexte);
      const std::size_t debut = ATranche * ClesParTranche;
      c.Magasin->ChercherTranche(c.Bloc, c.Cible, debut, std::min(c.Fin, debut + ClesParTranche), c.Bits + debut / ClesParMot);
    }, &contexte);
  }
  return PositionsDesBits(bits, FNombre);
}

std::vector<uint32_t> TMagasinClesAES128::ChercherPortable(const uint8_t* ABloc, const uint8_t* ACible) const {
  if (FNombre == 0) return {};
  const std::size_t fin = ArrondirMot(FNombre);
  std::vector<uint32_t> bits(fin / ClesParMot, 0);
  ChercherPortableTranche(FCles, 0, fin, ABloc, ACible, bits.data());
  return PositionsDesBits(bits, FNombre);
}
