/*
 * Moves short-string records between their fixed fields and text or raw bytes, and lays out the
 * stored version record. Reads check the stored length against the capacity and raise a formatted
 * error naming both numbers. Writes cut the text to the capacity and zero the unused slots, so two
 * records written here with the same text match byte for byte. The version record is the 256-byte
 * ANSI name record followed by four little-endian 32-bit numbers.
 */
#include "chaine_courte.h"

#include "comparaison_textes.h"
#include "exceptions.h"
#include "format.h"
#include "page_code_ansi.h"

#include <QtEndian>

namespace {

[[noreturn]] void ErreurCapacite(const TypeChaineRessource& AMessage, int ALongueur, int ACapacite) {
  throw Exception(Format(LireChaine(AMessage), ALongueur, ACapacite));
}

void Poser32(char* ADestination, uint32_t AValeur) { qToLittleEndian(AValeur, ADestination); }

uint32_t Lire32(const char* ASource) { return qFromLittleEndian<uint32_t>(ASource); }

}  // namespace

QString LireChaineCourte(uint16_t ALongueur, const char16_t* ACaracteres, int ACapacite) {
  if (ALongueur > ACapacite) ErreurCapacite(RS_MauvaiseTailleChaineCourte_DD, ALongueur, ACapacite);
  return QStringView(ACaracteres, ALongueur).toString();
}

void EcrireChaineCourte(uint16_t& ALongueur, char16_t* ACaracteres, QStringView ATexte, int ACapacite) {
  // Example: with capacity 3 and the text "ab" followed by one surrogate pair (four units), n
  // starts at 3. Unit 2 is a high half and unit 3 a low half, so n drops to 2: the length is 2 and
  // slot 2 is cleared.
  qsizetype n = std::min<qsizetype>(ATexte.size(), ACapacite);
  // A cut between the two halves of a surrogate pair drops the first half too.
  if (n > 0 && n < ATexte.size() && ATexte[n - 1].isHighSurrogate() && ATexte[n].isLowSurrogate()) --n;
  for (qsizetype i = 0; i < n; ++i) ACaracteres[i] = ATexte[i].unicode();
  for (qsizetype i = n; i < ACapacite; ++i) ACaracteres[i] = 0;
  ALongueur = uint16_t(n);
}

QString LireChaineCourteAnsi(uint8_t ALongueur, const char* ACaracteres, int ACapacite) {
  if (ALongueur > ACapacite) ErreurCapacite(RS_MauvaiseTailleChaineCourteAnsi_DD, ALongueur, ACapacite);
  return AnsiVersTexte(ACaracteres, ALongueur);
}

QByteArray LireChaineCourteAnsiOctets(uint8_t ALongueur, const char* ACaracteres, int ACapacite) {
  if (ALongueur > ACapacite) ErreurCapacite(RS_MauvaiseTailleChaineCourteAnsi_DD, ALongueur, ACapacite);
  return QByteArray(ACaracteres, ALongueur);
}

QString TexteBorneChaineCourteAnsi(uint8_t ALongueur, const char* ACaracteres, int ACapacite) {
  return AnsiVersTexte(ACaracteres, std::min<int>(ALongueur, ACapacite));
}

void EcrireChaineCourteAnsi(uint8_t& ALongueur, char* ACaracteres, QStringView ATexte, int ACapacite) {
  // At most two units per byte reach the capacity (a pair outside the page is one '?').
  const QByteArray octets = TexteVersAnsi(ATexte.first(std::min<qsizetype>(ATexte.size(), 2 * qsizetype(ACapacite))));
  EcrireOctetsChaineCourteAnsi(ALongueur, ACaracteres, octets, ACapacite);
}

void EcrireOctetsChaineCourteAnsi(uint8_t& ALongueur, char* ACaracteres, QByteArrayView AOctets, int ACapacite) {
  // n never exceeds the capacity. The copy is skipped for an empty view, whose data pointer may be
  // null.
  const int n = int(std::min<qsizetype>(AOctets.size(), ACapacite));
  if (n > 0) std::memcpy(ACaracteres, AOctets.data(), size_t(n));
  for (int i = n; i < ACapacite; ++i) ACaracteres[i] = 0;
  ALongueur = uint8_t(n);
}

void VerifierTailleBrute(QByteArrayView AOctets, int ATaille) {
  if (AOctets.size() < ATaille) throw ERangeError(LireChaine(SRangeError));
}

int ComparerTextesChaineCourte(QStringView A, QStringView B) { return ComparerTexteSansCasse(A, B); }

TypeNetVersion::TypeNetVersion(const TypeVersion& AVersion) {
  const TypeVersion quatre = TypeVersion::Create(AVersion, 4);
  NoVersion = quatre.Numeros[0];
  NoSousVersion = quatre.Numeros[1];
  NoRelease = quatre.Numeros[2];
  NoSousRelease = quatre.Numeros[3];
  NomApplication = AVersion.NomApplication;
}

TypeNetVersion::operator TypeVersion() const {
  // Each number keeps only its low 8 bits, so a stored NoRelease of 300 reads back as 44.
  return TypeVersion({uint8_t(NoVersion & 0xFF), uint8_t(NoSousVersion & 0xFF), uint8_t(NoRelease & 0xFF),
                      uint8_t(NoSousRelease & 0xFF)},
                     NomApplication.Texte());
}

void TypeNetVersion::EcrireOctets(char* ADestination) const {
  NomApplication.EcrireOctets(ADestination);
  // The numbers start at 256 because the name record takes 1 length byte plus 255 characters. Each
  // number takes 4 bytes, so the layout ends at 272, which is Taille.
  Poser32(ADestination + 256, NoVersion);
  Poser32(ADestination + 260, NoSousVersion);
  Poser32(ADestination + 264, NoRelease);
  Poser32(ADestination + 268, NoSousRelease);
}

QByteArray TypeNetVersion::EnOctets() const { return OctetsBruts(*this); }

TypeNetVersion TypeNetVersion::DepuisOctets(QByteArrayView AOctets) {
  // The size is checked once, before any read, so neither the name record nor the four numbers can
  // read past the 272 bytes.
  VerifierTailleBrute(AOctets, Taille);
  TypeNetVersion v;
  // Only the first 256 bytes are read here. The stored length is kept unchecked, so a bad length
  // shows up only when the name is converted.
  v.NomApplication = TypeChaineCourte255Ansi::DepuisOctets(AOctets);
  v.NoVersion = Lire32(AOctets.data() + 256);
  v.NoSousVersion = Lire32(AOctets.data() + 260);
  v.NoRelease = Lire32(AOctets.data() + 264);
  v.NoSousRelease = Lire32(AOctets.data() + 268);
  return v;
}
