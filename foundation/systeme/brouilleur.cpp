/*
 * Scrambles and unscrambles short buffers with a 16-bit keystream, and converts bytes to and from
 * upper-case hexadecimal. Each operation seeds a fresh TGenerateur from the buffer's clear prefix
 * and the process-wide constants, so scrambling and unscrambling are the same XOR pass in
 * BrouillerTampon. CrypterTampon lays out the prefix and the data before that pass;
 * DecrypterTampon and the string helpers unscramble a copy, pull out the payload and wipe the
 * copy. The constants are read once, on first use, from the environment or the defaults, and
 * DefinirConstantesBrouilleur can replace them later.
 */
#include "brouilleur.h"

#include "comparaison_textes.h"
#include "crypto.h"
#include "encodage_texte.h"
#include "exceptions.h"

#include <QStringList>
#include <QtEndian>

#include <openssl/crypto.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Gives nothing unless there are exactly seven comma-separated numbers, each fitting in 16 bits
// (toUInt with base 0 takes decimal, 0x hexadecimal or leading-0 octal), and the pool size is 1 to
// TaillePoolMax; one bad part discards all seven.
std::optional<TypeConstantesBrouilleur> ConstantesEnvironnement() {
  const QStringList parties = qEnvironmentVariable("ORB_BROUILLEUR_CONSTANTES").split(u',');
  if (parties.size() != 7) return std::nullopt;
  uint16_t v[7];
  for (int i = 0; i < 7; ++i) {
    bool ok = false;
    const uint32_t n = parties[i].trimmed().toUInt(&ok, 0);
    if (!ok || n > 0xFFFF) return std::nullopt;
    v[i] = uint16_t(n);
  }
  if (v[6] < 1 || v[6] > TaillePoolMax) return std::nullopt;
  return TypeConstantesBrouilleur{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

TypeConstantesBrouilleur& Constantes() {
  // A function-local static: the environment is read once, at the first call, and the object stays
  // writable for DefinirConstantesBrouilleur.
  static TypeConstantesBrouilleur constantes = ConstantesEnvironnement().value_or(ConstantesBrouilleurParDefaut);
  return constantes;
}

// Swaps the two bytes of a word: 0x1234 gives 0x3412.
inline uint16_t Permuter(uint16_t v) { return uint16_t((v << 8) | (v >> 8)); }

// The keystream generator, built on the stack for each call.
class TGenerateur {
 public:
  // Each prefix byte is mixed into both pairs in four steps, and each step advances ca, so a
  // 4-byte prefix moves ca on by 16. Generator A then fills the first P pool words.
  TGenerateur(const TypeConstantesBrouilleur& K, const uint8_t* APrefixe, int ALongueur)
      : a1(K.A1), a2(K.A2), ca(K.CompteurA), b1(K.B1), b2(K.B2), cb(K.CompteurB), P(K.TaillePool) {
    for (int i = 0; i < ALongueur; ++i) {
      const uint16_t k = APrefixe[i];
      uint16_t t = uint16_t(a1 + a2 + ca++);
      a2 = Permuter(t);
      a1 = uint16_t(a2 + k);
      t = uint16_t(a1 + b2 + ca++);
      a1 = b2;
      b2 = Permuter(t);
      b1 = uint16_t(b2 + k);
      t = uint16_t(b1 + a2 + ca++);
      b1 = a2;
      a2 = uint16_t(Permuter(t) + k);
      t = uint16_t(b1 + b2 + ca++);
      b1 = b2;
      b2 = uint16_t(Permuter(t) + k);
    }
    for (uint16_t i = 0; i < P; ++i) pool[i] = Pas(a1, a2, ca);
  }

  // Generator B picks a slot (its next word modulo P), and that slot's word is returned and
  // refilled from generator A; with P = 1 the slot is always 0.
  uint16_t MotSuivant() {
    const uint16_t case_ = uint16_t(Pas(b1, b2, cb) % P);
    const uint16_t mot = pool[case_];
    pool[case_] = Pas(a1, a2, ca);
    return mot;
  }

 private:
  // The sum of both words and the counter, with its bytes swapped, becomes the new second word and
  // the output. The old second word moves to the first, and all arithmetic wraps at 16 bits.
  static uint16_t Pas(uint16_t& x, uint16_t& y, uint16_t& c) {
    const uint16_t t = uint16_t(x + y + c);
    c = uint16_t(c + 1);
    x = y;
    y = Permuter(t);
    return y;
  }

  uint16_t a1, a2, ca, b1, b2, cb, P;
  // Only the first P words are used, each written by the constructor before it is read: the rest
  // is left as it is (zeroing the whole pool would cost more than the generator's work on a login).
  std::array<uint16_t, TaillePoolMax> pool;
};

void VerifierTaille(int ATaille) {
  // The buffer must hold at least the 4-byte prefix.
  if (ATaille < 4) throw ERangeError(LireChaine(SRangeError));
}

}  // namespace

const TypeConstantesBrouilleur& ConstantesBrouilleur() { return Constantes(); }

void DefinirConstantesBrouilleur(const TypeConstantesBrouilleur& AConstantes) {
  if (AConstantes.TaillePool < 1 || AConstantes.TaillePool > TaillePoolMax)
    throw ERangeError(LireChaine(SRangeError));
  // Every later call uses these constants, and data scrambled earlier needs the old ones to read
  // back.
  Constantes() = AConstantes;
}

void BrouillerTampon(uint8_t* ATampon, int ATaille, int ALongueurPrefixe, bool AImpairAutorise) {
  // Example: ATaille 9 with a 4-byte prefix leaves 5 bytes; when allowed, the words at 4 and 6 are
  // XORed and byte 8 stays as it is. Below 2 bytes the generator is not even built.
  const int reste = ATaille - ALongueurPrefixe;
  if (reste > 0 && (reste % 2) != 0 && !AImpairAutorise) throw ERangeError(LireChaine(STamponCryptageImpair));
  if (reste < 2) return;
  TGenerateur g(ConstantesBrouilleur(), ATampon, ALongueurPrefixe);
  for (int i = ALongueurPrefixe; i + 1 < ATaille; i += 2) {
    const uint16_t k = g.MotSuivant();
    // Words are little-endian: the keystream's low byte goes to the first byte of the pair.
    ATampon[i] ^= uint8_t(k & 0xFF);
    ATampon[i + 1] ^= uint8_t(k >> 8);
  }
}

// Stops before unscrambling past the first null unit or at ACapacite, and writes no terminator;
// the return is the count written.
int DebrouillerUnitesJusquAuNul(const uint8_t* ATampon, int ATaille, char16_t* AUnites, int ACapacite) {
  const int reste = ATaille - 4;
  if (reste > 0 && (reste % 2) != 0) throw ERangeError(LireChaine(STamponCryptageImpair));
  if (reste < 2) return 0;
  TGenerateur g(ConstantesBrouilleur(), ATampon, 4);
  int n = 0;
  for (int i = 4; i + 1 < ATaille && n < ACapacite; i += 2) {
    const uint16_t k = g.MotSuivant();
    const char16_t u = char16_t((ATampon[i] ^ (k & 0xFF)) | ((ATampon[i + 1] ^ (k >> 8)) << 8));
    if (u == 0) break;
    AUnites[n++] = u;
  }
  return n;
}

void CrypterTampon(const void* AData, int ALongueur, uint8_t* ATampon, bool AImpairAutorise, int ATaille) {
  VerifierTaille(ATaille);
  // The zero fill means a short payload leaves zero bytes, which after unscrambling mark where a
  // string ends.
  std::memset(ATampon, 0, size_t(ATaille));
  const uint32_t prefixe = AleaPrefixe();
  qToLittleEndian(prefixe, ATampon);
  // Example: ATaille 20 and ALongueur 30 copy 16 bytes, and a negative length copies nothing.
  const int n = std::max(0, std::min(ALongueur, ATaille - 4));
  if (n > 0) std::memcpy(ATampon + 4, AData, size_t(n));
  BrouillerTampon(ATampon, ATaille, 4, AImpairAutorise);
}

void DecrypterTampon(const uint8_t* ATampon, int ALongueur, void* AData, bool AImpairAutorise, int ATaille) {
  // ATampon is const, so the XOR runs on a copy.
  std::vector<uint8_t> copie(ATampon, ATampon + std::max(0, ALongueur));
  BrouillerTampon(copie.data(), ALongueur, 4, AImpairAutorise);
  std::memset(AData, 0, size_t(std::max(0, ATaille)));
  // Example: ALongueur 20 and ATaille 100 copy 16 bytes, and the rest of AData stays zero.
  const int n = std::max(0, std::min(ALongueur - 4, ATaille));
  if (n > 0) std::memcpy(AData, copie.data() + 4, size_t(n));
  // The unscrambled copy may hold a password: it does not outlive this call.
  if (!copie.empty()) OPENSSL_cleanse(copie.data(), copie.size());
}

void CrypterChaineDansTampon(const QString& ATexte, uint8_t* ATampon, int ATaille) {
  const QByteArray octets = TEncodage::Unicode()->Encoder(ATexte);
  // The length is clamped to int, and CrypterTampon keeps at most ATaille - 4 bytes, so a long
  // text is cut; an odd payload length throws.
  CrypterTampon(octets.constData(), int(std::min<qsizetype>(octets.size(), INT32_MAX)), ATampon, false, ATaille);
}

QString DecrypterTamponEnChaine(const uint8_t* ATampon, int ATaille) {
  std::vector<uint8_t> data(size_t(std::max(0, ATaille)));
  // The output has ATaille bytes but receives only ATaille - 4, so its last bytes stay zero.
  DecrypterTampon(ATampon, ATaille, data.data(), false, ATaille);
  // Cut at the first null character; an odd last byte is not part of any character.
  QString r = TEncodage::Unicode()->Decoder(
      QByteArrayView(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()) & ~qsizetype(1)));
  if (!data.empty()) OPENSSL_cleanse(data.data(), data.size());
  const qsizetype fin = r.indexOf(QChar(0));
  if (fin >= 0) r.truncate(fin);
  return r;
}

QByteArray DecrypterTamponEnChaineAnsi(const uint8_t* ATampon, int ATaille) {
  std::vector<uint8_t> data(size_t(std::max(0, ATaille)));
  DecrypterTampon(ATampon, ATaille, data.data(), true, ATaille);
  QByteArray r;
  // The copy ends at the first zero byte; the zero-filled tail ends it at the latest.
  for (uint8_t o : data) {
    if (o == 0) break;
    r.append(char(o));
  }
  if (!data.empty()) OPENSSL_cleanse(data.data(), data.size());
  return r;
}

int ComparerTamponsCryptes(const uint8_t* ATampon1, const uint8_t* ATampon2, int ATaille) {
  // Identical bytes return 0 without unscrambling; otherwise the same text under two different
  // prefixes still compares equal once deciphered.
  if (ATampon1 == ATampon2 || std::memcmp(ATampon1, ATampon2, size_t(std::max(0, ATaille))) == 0) return 0;
  const int c = ComparerTexteSansCasse(DecrypterTamponEnChaine(ATampon1, ATaille), DecrypterTamponEnChaine(ATampon2, ATaille));
  // Brings any sign from ComparerTexteSansCasse to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

uint32_t AleaPrefixe() {
  uint8_t o[4];
  OctetsAleatoires(o, 4);
  // Read little-endian, the same order CrypterTampon uses to write the prefix.
  return qFromLittleEndian<uint32_t>(o);
}

QString OctetsEnHexa(const void* AOctets, qsizetype ANombre) {
  static const char chiffres[] = "0123456789ABCDEF";
  const uint8_t* o = static_cast<const uint8_t*>(AOctets);
  // A negative count gives an empty string, and the loop does not run.
  QString r(std::max<qsizetype>(0, ANombre) * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < ANombre; ++i) {
    r[2 * i] = QLatin1Char(chiffres[o[i] >> 4]);
    r[2 * i + 1] = QLatin1Char(chiffres[o[i] & 0x0F]);
  }
  return r;
}

namespace {

// The value of each ASCII character as a capital hexadecimal digit; KHexaRefus for any other.
constexpr uint16_t KHexaRefus = 0x100;
constexpr std::array<uint16_t, 128> TableHexaChiffres() {
  std::array<uint16_t, 128> t{};
  for (auto& v : t) v = KHexaRefus;
  for (int i = 0; i < 10; ++i) t[std::size_t('0' + i)] = uint16_t(i);
  for (int i = 0; i < 6; ++i) t[std::size_t('A' + i)] = uint16_t(10 + i);
  return t;
}
constexpr std::array<uint16_t, 128> KHexaChiffres = TableHexaChiffres();

}  // namespace

bool EssayerHexaEnOctets(const QString& ATexte, void* AOctets, qsizetype ANombre) {
  if (ANombre < 0 || ATexte.size() != 2 * ANombre) return false;
  const char16_t* t = reinterpret_cast<const char16_t*>(ATexte.constData());
  uint8_t* o = static_cast<uint8_t*>(AOctets);
  for (qsizetype i = 0; i < ANombre; ++i) {
    const char16_t h = t[2 * i], l = t[2 * i + 1];
    // A character beyond ASCII, or a refused one on either side, sets a bit above the byte.
    if ((h | l) >= 128) return false;
    // Both refused values are 0x100, so shifted or not they push v above 0xFF. Example: "3F" gives
    // 0x3F, while "3f" gives 0x30 | 0x100 and fails, because lower-case letters are refused.
    const unsigned v = (unsigned(KHexaChiffres[h]) << 4) | KHexaChiffres[l];
    if (v > 0xFF) return false;
    o[i] = uint8_t(v);
  }
  return true;
}

void HexaEnOctets(const QString& ATexte, void* AOctets, qsizetype ANombre) {
  if (!EssayerHexaEnOctets(ATexte, AOctets, ANombre)) throw EConvertError(LireChaine(SValeurHexaIncorrecte));
}
