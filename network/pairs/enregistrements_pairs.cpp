/*
 * Converts IPv4 socket addresses to and from host-order values, wipes a peer record's secrets, and
 * encodes and decodes the two host announces as fixed-offset byte records. The static_asserts
 * check that the offset constants chain with no gap, so each record's Taille is exactly the sum of
 * its fields. EcrireOctets writes every field at its offset into a caller buffer of at least
 * Taille bytes; integers are little-endian there, while socket addresses use network order.
 * DepuisOctets decodes without checking string lengths. Lire rejects any other size and any
 * over-long length byte, and fills a local record first.
 */
#include "enregistrements_pairs.h"

#include <QtEndian>

#include <openssl/crypto.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

// ComparerAdressesSocket compares these 16 raw bytes, so a different layout stops the build
// instead of changing comparisons.
static_assert(sizeof(sockaddr_in) == 16, "an IPv4 socket address is 16 bytes");
// Each offset plus its field's size must equal the next offset: for the client, 2 + 32 = 34 for
// the host and 34 + 272 = 306; for the server, 0 + 51, 51 + 32, 83 + 2, 85 + 272, 357 + 4 and 361
// + 41 = 402.
static_assert(TypeEnvoiHostClient::OffsetHost + TypeChaineCourte31Ansi::Taille == TypeEnvoiHostClient::OffsetVersion);
static_assert(TypeEnvoiHostClient::OffsetVersion + TypeNetVersion::Taille == TypeEnvoiHostClient::Taille);
static_assert(TypeEnvoiHostServeur::OffsetNomFichier + TypeChaineCourte50Ansi::Taille == TypeEnvoiHostServeur::OffsetHost);
static_assert(TypeEnvoiHostServeur::OffsetHost + TypeChaineCourte31Ansi::Taille == TypeEnvoiHostServeur::OffsetPortTCP);
static_assert(TypeEnvoiHostServeur::OffsetPortTCP + 2 == TypeEnvoiHostServeur::OffsetVersionBase);
static_assert(TypeEnvoiHostServeur::OffsetVersionBase + TypeNetVersion::Taille ==
              TypeEnvoiHostServeur::OffsetIdentProfilServeur);
static_assert(TypeEnvoiHostServeur::OffsetIdentProfilServeur + 4 == TypeEnvoiHostServeur::OffsetIdentifiantBase);
static_assert(TypeEnvoiHostServeur::OffsetIdentifiantBase + TypeChaineCourte40Ansi::Taille == TypeEnvoiHostServeur::Taille);

namespace {

// The ANSI short string at AOffset of AOctets; false when its length byte exceeds the capacity.
template <int N>
bool LireChaineBornee(QByteArrayView AOctets, int AOffset, TChaineCourteAnsi<N>& AChaine) {
  // The first byte of a short string is its length; with N = 31, any value from 32 to 255 is
  // refused. The caller has already checked the size, so AOffset is inside the buffer.
  if (uint8_t(AOctets[AOffset]) > N) return false;
  // Only the string's own Taille bytes are handed over, never the fields after it.
  AChaine = TChaineCourteAnsi<N>::DepuisOctets(AOctets.sliced(AOffset, TChaineCourteAnsi<N>::Taille));
  return true;
}

}  // namespace

// ---- socket addresses ---------------------------------------------------------------------------

sockaddr_in AdresseSocketIPv4(uint32_t AAdresseHote, uint16_t APortHote) {
  sockaddr_in adresse;
  // Zeroing first clears sin_zero and any padding. Two addresses built here with the same host and
  // port then compare equal under the 16-byte memcmp.
  std::memset(&adresse, 0, sizeof adresse);
  adresse.sin_family = AF_INET;
  // Host order goes to network order: port 8080 (0x1F90) is stored as bytes 0x1F then 0x90.
  adresse.sin_port = htons(APortHote);
  adresse.sin_addr.s_addr = htonl(AAdresseHote);
  return adresse;
}

uint32_t AdresseHoteDe(const sockaddr_in& AAdresse) { return ntohl(AAdresse.sin_addr.s_addr); }

uint16_t PortHoteDe(const sockaddr_in& AAdresse) { return ntohs(AAdresse.sin_port); }

int ComparerAdressesSocket(const sockaddr_in& A, const sockaddr_in& B) {
  const int c = std::memcmp(&A, &B, sizeof(sockaddr_in));
  // memcmp may return any negative or positive value; (c > 0) - (c < 0) turns it into -1, 0 or 1.
  return (c > 0) - (c < 0);
}

// ---- peer record ----------------------------------------------------------------------------------

void TypeClientIP::EffacerSecrets() {
  // OPENSSL_cleanse is used so the compiler cannot drop the wipe. Only the encrypted values are
  // cleared; the logins stay.
  OPENSSL_cleanse(MotDePasse.FValeurCryptee, sizeof MotDePasse.FValeurCryptee);
  OPENSSL_cleanse(MotDePasseEtendu.FValeurCryptee, sizeof MotDePasseEtendu.FValeurCryptee);
  OPENSSL_cleanse(Challenge.data(), Challenge.size());
  OPENSSL_cleanse(Masque.data(), Masque.size());
  InitialiserInfosFlux(InfosFluxDonnees);
}

// ---- host announces ---------------------------------------------------------------------------------

void TypeEnvoiHostClient::EcrireOctets(char* ADestination) const {
  ADestination[OffsetGenreProcess] = char(GenreProcess);
  ADestination[OffsetGenreProduit] = char(GenreProduit);
  Host.EcrireOctets(ADestination + OffsetHost);
  Version.EcrireOctets(ADestination + OffsetVersion);
}

QByteArray TypeEnvoiHostClient::EnOctets() const { return OctetsBruts(*this); }

TypeEnvoiHostClient TypeEnvoiHostClient::DepuisOctets(QByteArrayView AOctets) {
  // Only a buffer that is too short is refused; extra bytes after Taille are ignored.
  VerifierTailleBrute(AOctets, Taille);
  TypeEnvoiHostClient e;
  e.GenreProcess = uint8_t(AOctets[OffsetGenreProcess]);
  e.GenreProduit = uint8_t(AOctets[OffsetGenreProduit]);
  // sliced(offset) without a length passes everything from the offset to the end. Unlike Lire, the
  // host's length byte is not checked here.
  e.Host = TypeChaineCourte31Ansi::DepuisOctets(AOctets.sliced(OffsetHost));
  e.Version = TypeNetVersion::DepuisOctets(AOctets.sliced(OffsetVersion));
  return e;
}

bool TypeEnvoiHostClient::Lire(QByteArrayView AOctets, TypeEnvoiHostClient& AEnregistrement) {
  // The size must match exactly, so 305 or 307 bytes are refused, unlike DepuisOctets.
  if (AOctets.size() != Taille) return false;
  TypeEnvoiHostClient e;
  e.GenreProcess = uint8_t(AOctets[OffsetGenreProcess]);
  e.GenreProduit = uint8_t(AOctets[OffsetGenreProduit]);
  // The record is built in e and only copied to AEnregistrement after every check passes.
  if (!LireChaineBornee(AOctets, OffsetHost, e.Host)) return false;
  e.Version = TypeNetVersion::DepuisOctets(AOctets.sliced(OffsetVersion));
  AEnregistrement = e;
  return true;
}

void TypeEnvoiHostServeur::EcrireOctets(char* ADestination) const {
  NomFichier.EcrireOctets(ADestination + OffsetNomFichier);
  Host.EcrireOctets(ADestination + OffsetHost);
  // Little-endian, unlike the socket address: port 8080 (0x1F90) is written as 0x90 at 83 and 0x1F
  // at 84.
  qToLittleEndian(PortTCP, ADestination + OffsetPortTCP);
  VersionBase.EcrireOctets(ADestination + OffsetVersionBase);
  qToLittleEndian(IdentProfilServeur, ADestination + OffsetIdentProfilServeur);
  IdentifiantBase.EcrireOctets(ADestination + OffsetIdentifiantBase);
}

QByteArray TypeEnvoiHostServeur::EnOctets() const { return OctetsBruts(*this); }

TypeEnvoiHostServeur TypeEnvoiHostServeur::DepuisOctets(QByteArrayView AOctets) {
  VerifierTailleBrute(AOctets, Taille);
  TypeEnvoiHostServeur e;
  e.NomFichier = TypeChaineCourte50Ansi::DepuisOctets(AOctets.sliced(OffsetNomFichier));
  e.Host = TypeChaineCourte31Ansi::DepuisOctets(AOctets.sliced(OffsetHost));
  e.PortTCP = qFromLittleEndian<uint16_t>(AOctets.data() + OffsetPortTCP);
  e.VersionBase = TypeNetVersion::DepuisOctets(AOctets.sliced(OffsetVersionBase));
  e.IdentProfilServeur = qFromLittleEndian<uint32_t>(AOctets.data() + OffsetIdentProfilServeur);
  e.IdentifiantBase = TypeChaineCourte40Ansi::DepuisOctets(AOctets.sliced(OffsetIdentifiantBase));
  return e;
}

bool TypeEnvoiHostServeur::Lire(QByteArrayView AOctets, TypeEnvoiHostServeur& AEnregistrement) {
  if (AOctets.size() != Taille) return false;
  TypeEnvoiHostServeur e;
  // The three strings are checked before the integers are decoded; the first over-long length byte
  // returns false at once.
  if (!LireChaineBornee(AOctets, OffsetNomFichier, e.NomFichier) || !LireChaineBornee(AOctets, OffsetHost, e.Host) ||
      !LireChaineBornee(AOctets, OffsetIdentifiantBase, e.IdentifiantBase))
    return false;
  e.PortTCP = qFromLittleEndian<uint16_t>(AOctets.data() + OffsetPortTCP);
  e.VersionBase = TypeNetVersion::DepuisOctets(AOctets.sliced(OffsetVersionBase));
  e.IdentProfilServeur = qFromLittleEndian<uint32_t>(AOctets.data() + OffsetIdentProfilServeur);
  AEnregistrement = e;
  return true;
}
