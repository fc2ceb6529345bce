#pragma once
// Short strings: fixed-size text records embedded in other records and stored or sent as raw
// bytes.
//
// - Wide, TChaineCourte<N>: a 16-bit length and N UTF-16 code units (2 + 2N bytes).
// - ANSI, TChaineCourteAnsi<N>: an 8-bit length and N bytes in the ANSI code page, Windows-1252
//   (1 + N bytes).
// Both are little-endian, without terminator or padding; the slots beyond the length are 0 when
// the record was written here. Writing never fails: a longer text is cut to the capacity (never
// between the two halves of a surrogate pair). Converting a record whose stored length exceeds
// its capacity (raw bytes from a file or a frame) raises the capacity error; the comparers and the
// text form never raise and never read past the capacity: they take at most N units.
//
// Through the formatters a short string travels as an ordinary string; the capacity does not
// appear and a longer text read back is cut.

#include "chaines_ressources.h"
#include "version.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstring>

ORB_CHAINE_RESSOURCE(RS_MauvaiseTailleChaineCourte_DD, "ChaineCourte", "RS_MauvaiseTailleChaineCourte_DD",
                     "Une chaîne courte de taille %0:d ne peut être traitée en tant que TypeChaineCourte%1:d");
ORB_CHAINE_RESSOURCE(RS_MauvaiseTailleChaineCourteAnsi_DD, "ChaineCourte", "RS_MauvaiseTailleChaineCourteAnsi_DD",
                     "Une chaîne courte ANSI de taille %0:d ne peut être traitée en tant que TypeChaineCourte%1:dAnsi");

// --- shared routines, on the fields of a record ------------------------------------------------

// The text of a wide record; raises the capacity error when ALongueur exceeds ACapacite.
QString LireChaineCourte(uint16_t ALongueur, const char16_t* ACaracteres, int ACapacite);
// The text bounded by the capacity, never raising (comparers and text form).
inline QStringView TexteBorneChaineCourte(uint16_t ALongueur, const char16_t* ACaracteres, int ACapacite) {
  return QStringView(ACaracteres, std::min<qsizetype>(ALongueur, ACapacite));
}
// Stores at most ACapacite code units of the text (one less rather than half a surrogate pair)
// and clears the remaining slots.
void EcrireChaineCourte(uint16_t& ALongueur, char16_t* ACaracteres, QStringView ATexte, int ACapacite);

// The text of an ANSI record, converted from the code page; raises the capacity error.
QString LireChaineCourteAnsi(uint8_t ALongueur, const char* ACaracteres, int ACapacite);
// The same without conversion: the bytes in use.
QByteArray LireChaineCourteAnsiOctets(uint8_t ALongueur, const char* ACaracteres, int ACapacite);
// Converted text bounded by the capacity, never raising.
QString TexteBorneChaineCourteAnsi(uint8_t ALongueur, const char* ACaracteres, int ACapacite);
// The text converted to the code page (a character it lacks, or a surrogate pair, becomes one
// '?'), cut to ACapacite bytes; the remaining slots are cleared.
void EcrireChaineCourteAnsi(uint8_t& ALongueur, char* ACaracteres, QStringView ATexte, int ACapacite);
// Bytes stored as they are, cut to ACapacite.
void EcrireOctetsChaineCourteAnsi(uint8_t& ALongueur, char* ACaracteres, QByteArrayView AOctets, int ACapacite);

// Raises ERangeError when fewer than ATaille bytes are given to a raw read.
void VerifierTailleBrute(QByteArrayView AOctets, int ATaille);

// The raw layout of a record: R::Taille bytes written by its EcrireOctets.
template <class R>
QByteArray OctetsBruts(const R& AEnregistrement) {
  QByteArray o(R::Taille, Qt::Uninitialized);
  AEnregistrement.EcrireOctets(o.data());
  return o;
}

// --- wide short strings ------------------------------------------------------------------------

template <int N>
struct TChaineCourte {
  static_assert(N > 0 && N <= 0xFFFF);
  static constexpr int Capacite = N;
  static constexpr int Taille = 2 + 2 * N;  // bytes of the raw layout

  uint16_t FLongueur = 0;
  char16_t FCaracteres[N] = {};

  TChaineCourte() = default;
  TChaineCourte(const QString& ATexte) { EcrireChaineCourte(FLongueur, FCaracteres, ATexte, N); }
  TChaineCourte(QStringView ATexte) { EcrireChaineCourte(FLongueur, FCaracteres, ATexte, N); }
  TChaineCourte& operator=(const QString& ATexte) {
    EcrireChaineCourte(FLongueur, FCaracteres, ATexte, N);
    return *this;
  }

  // The text; raises the capacity error for a stored length above N.
  QString Texte() const { return LireChaineCourte(FLongueur, FCaracteres, N); }
  operator QString() const { return Texte(); }
  // At most N units, never raising.
  QStringView TexteBorne() const { return TexteBorneChaineCourte(FLongueur, FCaracteres, N); }

  // A classic length-prefixed 8-bit string (its bytes, at most 255 are taken) in the code page.
  static TChaineCourte DepuisChaineFixeAnsi(QByteArrayView AShortString);

  // Raw layout: exactly Taille bytes, little-endian, written as held (junk in unused slots too).
  void EcrireOctets(char* ADestination) const {
    ADestination[0] = char(FLongueur & 0xFF);
    ADestination[1] = char(FLongueur >> 8);
    for (int i = 0; i < N; ++i) {
      ADestination[2 + 2 * i] = char(FCaracteres[i] & 0xFF);
      ADestination[3 + 2 * i] = char(FCaracteres[i] >> 8);
    }
  }
  QByteArray EnOctets() const { return OctetsBruts(*this); }
  // Reads the first Taille bytes, keeping the stored length as it is (checked when converted).
  static TChaineCourte DepuisOctets(QByteArrayView AOctets) {
    VerifierTailleBrute(AOctets, Taille);
    const auto* o = reinterpret_cast<const uint8_t*>(AOctets.data());
    TChaineCourte c;
    c.FLongueur = uint16_t(o[0] | (o[1] << 8));
    for (int i = 0; i < N; ++i) c.FCaracteres[i] = char16_t(o[2 + 2 * i] | (o[3 + 2 * i] << 8));
    return c;
  }

  // The whole record, byte for byte.
  friend bool operator==(const TChaineCourte& A, const TChaineCourte& B) {
    return A.FLongueur == B.FLongueur && std::memcmp(A.FCaracteres, B.FCaracteres, sizeof(A.FCaracteres)) == 0;
  }
  // The text, exactly (case counts).
  friend bool operator==(const TChaineCourte& A, const QString& B) { return A.Texte() == B; }
  friend bool operator==(const TChaineCourte& A, QStringView B) { return A.Texte() == B; }
  friend QString operator+(const TChaineCourte& AGauche, const QString& ADroite) { return AGauche.Texte() + ADroite; }
  friend QString operator+(const QString& AGauche, const TChaineCourte& ADroite) { return AGauche + ADroite.Texte(); }
};

// Without case, by the system's one locale comparison; -1, 0 or 1.
int ComparerTextesChaineCourte(QStringView A, QStringView B);

template <int N>
int ComparerChaineCourte(const TChaineCourte<N>& A, const TChaineCourte<N>& B) {
  return ComparerTextesChaineCourte(A.TexteBorne(), B.TexteBorne());
}
// The same over untyped references, for the per-type comparer registry.
template <int N>
int ComparateurChaineCourte(const void* A, const void* B) {
  return ComparerChaineCourte(*static_cast<const TChaineCourte<N>*>(A), *static_cast<const TChaineCourte<N>*>(B));
}
// The text form and its reading back (cut to the capacity; always succeeds).
template <int N>
QString ToStringReprChaineCourte(const TChaineCourte<N>& AContenu) {
  return AContenu.TexteBorne().toString();
}
template <int N>
bool FromStrinReprChaineCourte(TChaineCourte<N>& AContenu, const QString& ARepr) {
  AContenu = ARepr;
  return true;
}

using TypeChaineCourte31 = TChaineCourte<31>;
using TypeChaineCourte32 = TChaineCourte<32>;
using TypeChaineCourte40 = TChaineCourte<40>;
using TypeChaineCourte48 = TChaineCourte<48>;
using TypeChaineCourte50 = TChaineCourte<50>;
using TypeChaineCourte60 = TChaineCourte<60>;
using TypeChaineCourte128 = TChaineCourte<128>;  // conversions only: no comparer, serialiser or text form
using TypeChaineCourte200 = TChaineCourte<200>;
using TypeChaineCourte255 = TChaineCourte<255>;

// --- ANSI short strings ------------------------------------------------------------------------

// The capacities 3 and 32 are read-only records of older files: no assignment from text.
template <int N>
inline constexpr bool ChaineCourteAnsiModifiable = (N != 3 && N != 32);

template <int N>
struct TChaineCourteAnsi {
  static_assert(N > 0 && N <= 255);
  static constexpr int Capacite = N;
  static constexpr int Taille = 1 + N;

  uint8_t FLongueur = 0;
  char FCaracteres[N] = {};

  TChaineCourteAnsi() = default;
  TChaineCourteAnsi(const QString& ATexte)
    requires ChaineCourteAnsiModifiable<N>
  {
    EcrireChaineCourteAnsi(FLongueur, FCaracteres, ATexte, N);
  }
  TChaineCourteAnsi& operator=(const QString& ATexte)
    requires ChaineCourteAnsiModifiable<N>
  {
    EcrireChaineCourteAnsi(FLongueur, FCaracteres, ATexte, N);
    return *this;
  }

  // The text converted from the code page; raises the capacity error for a stored length above N.
  QString Texte() const { return LireChaineCourteAnsi(FLongueur, FCaracteres, N); }
  operator QString() const { return Texte(); }
  // The bytes in use, unconverted (the 8-bit string); raises the capacity error as Texte.
  QByteArray Octets() const
    requires ChaineCourteAnsiModifiable<N>
  {
    return LireChaineCourteAnsiOctets(FLongueur, FCaracteres, N);
  }
  explicit operator QByteArray() const
    requires ChaineCourteAnsiModifiable<N>
  {
    return Octets();
  }
  // Converted text of at most N bytes, never raising.
  QString TexteBorne() const { return TexteBorneChaineCourteAnsi(FLongueur, FCaracteres, N); }

  // The wide record of the same capacity holding the text.
  operator TChaineCourte<N>() const
    requires ChaineCourteAnsiModifiable<N>
  {
    return TChaineCourte<N>(Texte());
  }

  // A classic length-prefixed 8-bit string: its bytes stored as they are, cut to N.
  static TChaineCourteAnsi DepuisChaineFixeAnsi(QByteArrayView AShortString)
    requires ChaineCourteAnsiModifiable<N>
  {
    TChaineCourteAnsi c;
    EcrireOctetsChaineCourteAnsi(c.FLongueur, c.FCaracteres, AShortString, N);
    return c;
  }

  void EcrireOctets(char* ADestination) const {
    ADestination[0] = char(FLongueur);
    std::memcpy(ADestination + 1, FCaracteres, N);
  }
  QByteArray EnOctets() const { return OctetsBruts(*this); }
  static TChaineCourteAnsi DepuisOctets(QByteArrayView AOctets) {
    VerifierTailleBrute(AOctets, Taille);
    TChaineCourteAnsi c;
    c.FLongueur = uint8_t(AOctets[0]);
    std::memcpy(c.FCaracteres, AOctets.data() + 1, N);
    return c;
  }

  friend bool operator==(const TChaineCourteAnsi& A, const TChaineCourteAnsi& B)
    requires ChaineCourteAnsiModifiable<N>
  {
    return A.FLongueur == B.FLongueur && std::memcmp(A.FCaracteres, B.FCaracteres, N) == 0;
  }
  friend bool operator==(const TChaineCourteAnsi& A, const QString& B) { return A.Texte() == B; }
  friend bool operator==(const TChaineCourteAnsi& A, QStringView B) { return A.Texte() == B; }
  friend QString operator+(const TChaineCourteAnsi& AGauche, const QString& ADroite)
    requires ChaineCourteAnsiModifiable<N>
  {
    return AGauche.Texte() + ADroite;
  }
  friend QString operator+(const QString& AGauche, const TChaineCourteAnsi& ADroite)
    requires ChaineCourteAnsiModifiable<N>
  {
    return AGauche + ADroite.Texte();
  }
};

template <int N>
int ComparerChaineCourteAnsi(const TChaineCourteAnsi<N>& A, const TChaineCourteAnsi<N>& B) {
  return ComparerTextesChaineCourte(A.TexteBorne(), B.TexteBorne());
}
template <int N>
int ComparateurChaineCourteAnsi(const void* A, const void* B) {
  return ComparerChaineCourteAnsi(*static_cast<const TChaineCourteAnsi<N>*>(A),
                                  *static_cast<const TChaineCourteAnsi<N>*>(B));
}
template <int N>
QString ToStringReprChaineCourteAnsi(const TChaineCourteAnsi<N>& AContenu) {
  return AContenu.TexteBorne();
}
template <int N>
bool FromStrinReprChaineCourteAnsi(TChaineCourteAnsi<N>& AContenu, const QString& ARepr) {
  AContenu = ARepr;
  return true;
}

using TypeChaineCourte3Ansi = TChaineCourteAnsi<3>;    // text and equality with a text only
using TypeChaineCourte31Ansi = TChaineCourteAnsi<31>;
using TypeChaineCourte32Ansi = TChaineCourteAnsi<32>;  // text and comparison with a text only
using TypeChaineCourte40Ansi = TChaineCourteAnsi<40>;
using TypeChaineCourte50Ansi = TChaineCourteAnsi<50>;
using TypeChaineCourte255Ansi = TChaineCourteAnsi<255>;

template <int N>
TChaineCourte<N> TChaineCourte<N>::DepuisChaineFixeAnsi(QByteArrayView AShortString) {
  TChaineCourteAnsi<255> brute;
  EcrireOctetsChaineCourteAnsi(brute.FLongueur, brute.FCaracteres, AShortString, 255);
  return TChaineCourte(brute.TexteBorne());
}

// --- stored version ----------------------------------------------------------------------------

// The version as base-file headers hold it: 272 bytes, little-endian.
struct TypeNetVersion {
  static constexpr int Taille = 272;

  TypeChaineCourte255Ansi NomApplication;
  uint32_t NoVersion = 0;
  uint32_t NoSousVersion = 0;
  uint32_t NoRelease = 0;
  uint32_t NoSousRelease = 0;

  TypeNetVersion() = default;
  // Four numbers (missing ones 0, extra ones dropped), the name cut to 255 bytes.
  explicit TypeNetVersion(const TypeVersion& AVersion);
  // The four numbers, each reduced to its low 8 bits.
  explicit operator TypeVersion() const;

  void EcrireOctets(char* ADestination) const;
  QByteArray EnOctets() const;
  static TypeNetVersion DepuisOctets(QByteArrayView AOctets);
};
