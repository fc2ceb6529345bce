/*
 * Encodes and decodes the protocol's frames: an outer header (version, format, 32-bit
 * little-endian body length) around a zlib stream holding a fixed inner order header and its data.
 * An encrypted frame wraps that in an envelope whose plain text is itself a clear frame.
 * TCompresseurTrames builds clear frames and TChiffreurTrames wraps them, caching one cipher per
 * key. TDecodeurTrames reads frames from a TBufferDynamique or a contiguous block and passes each
 * body through TraiterCorps and Inflater to TDecompresseurTrames. The steps raise TErreurDecodage
 * internally; the entry points turn it into a result, a detail or an EDecodageTrame, and data
 * above a per-order limit are inflated and discarded.
 */
#include "trames_reseau.h"

#include "chiffrement_aes.h"
#include "format.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// Lets Qt byte arrays be handed as unsigned bytes to the little-endian helpers.
uint8_t* Octets(QByteArray& AOctets) { return reinterpret_cast<uint8_t*>(AOctets.data()); }
const uint8_t* Octets(QByteArrayView AOctets) { return reinterpret_cast<const uint8_t*>(AOctets.data()); }

// A decoding failure before it has a message (see TypeDetailErreurDecodage): what the decoding
// steps raise, turned into a report or an EDecodageTrame by their callers.
struct TErreurDecodage {
  TypeDetailErreurDecodage Detail;
};

// A and B carry the message's numbers, such as a zlib code or a size and its limit; the text stays
// empty.
[[noreturn]] void Echouer(TypeErreurDecodage AGenre, qint64 A = 0, qint64 B = 0) {
  throw TErreurDecodage{{AGenre, A, B, QString()}};
}
[[noreturn]] void TailleErronee() { Echouer(TypeErreurDecodage::TailleErronee); }
[[noreturn]] void OrdreTronque() { Echouer(TypeErreurDecodage::OrdreTronque); }
[[noreturn]] void ErreurZlib(int ACode) {
  // Memory exhaustion leaves as bad_alloc, so callers handle it as out of memory and not as a bad
  // frame.
  if (ACode == Z_MEM_ERROR) throw std::bad_alloc();
  Echouer(TypeErreurDecodage::ErreurDecompression, ACode);
}

// The failure's own message (what EDecodageTrame carries).
QString MessageErreurDecodage(const TypeDetailErreurDecodage& ADetail) {
  // Each kind picks its resource string, with A and B filling the numeric fields; Exception
  // carries its own text and Aucune yields an empty string.
  switch (ADetail.Genre) {
    case TypeErreurDecodage::TailleErronee: return LireChaine(Trames_RS_TailleErronee);
    case TypeErreurDecodage::OrdreTronque: return LireChaine(Trames_RS_OrdreTronque);
    case TypeErreurDecodage::ErreurDecompression:
      return Format(LireChaine(Trames_RS_ErreurDecompression_D), int(ADetail.A));
    case TypeErreurDecodage::TailleHorsLimite:
      return Format(LireChaine(Trames_RS_TailleHorsLimite_DD), ADetail.A, ADetail.B);
    case TypeErreurDecodage::OctetsEnTrop: return LireChaine(Trames_RS_OctetsEnTrop);
    case TypeErreurDecodage::VersionNonSupportee:
      return Format(LireChaine(Trames_RS_VersionNonSupportee_D), int(ADetail.A));
    case TypeErreurDecodage::FormatInconnu: return Format(LireChaine(Trames_RS_FormatInconnu_D), int(ADetail.A));
    case TypeErreurDecodage::Exception: return ADetail.Texte;
    case TypeErreurDecodage::Aucune: break;
  }
  return QString();
}

// The most a deflate stream of ATaille bytes can give back (its best ratio is below 1,032 to 1).
qint64 TailleMaxInflatee(qint64 ATaille) { return ATaille * 1032 + 64; }

// A kept block is given back to the system once a frame made it large.
constexpr qsizetype CapaciteGardee = 1 << 20;
void Reduire(QByteArray& ABloc) {
  // Assigning an empty array releases the storage; a block at or under 1 MiB keeps its capacity
  // for the next frame.
  if (ABloc.capacity() > CapaciteGardee) ABloc = QByteArray();
}

// The name of a short string's class name as stored: false when its length exceeds 128.
bool NomClasseValide(const TypeChaineCourte128& ANom) { return ANom.FLongueur <= TypeChaineCourte128::Capacite; }

}  // namespace

// Version and format failures show their own message alone; every other kind is set inside the
// decoding-exception template.
QString TexteErreurDecodage(const TypeDetailErreurDecodage& ADetail) {
  switch (ADetail.Genre) {
    case TypeErreurDecodage::Aucune: return QString();
    case TypeErreurDecodage::VersionNonSupportee:
    case TypeErreurDecodage::FormatInconnu: return MessageErreurDecodage(ADetail);
    default: return Format(LireChaine(Trames_RS_ExceptionDecodage_S), MessageErreurDecodage(ADetail));
  }
}

// --- addressing ----------------------------------------------------------------------------------

void InitialiserInfosFlux(TypeInfosFluxDonnees& AInfos) {
  // Each direction is set to clear, and its key bytes are wiped before the key is reset so no
  // secret stays in memory.
  for (TypeFormatFlux& f : AInfos.Format) {
    f.Genre = FormatFluxClair;
    EffacerSecret(&f.Cle, sizeof(f.Cle));
    f.Cle = TypeChaineCourte60();
  }
}

// --- the inner order record ----------------------------------------------------------------------

void TypeEnteteOrdre::EcrireOctets(uint8_t* ADestination) const {
  // Layout: byte 0 version, byte 1 zero, bytes 2-5 order id, 6-9 connection id, 10 exchange kind,
  // 11-14 data size, all little-endian.
  ADestination[0] = Version;
  ADestination[1] = 0;
  qToLittleEndian<uint32_t>(OrdreID, ADestination + 2);
  qToLittleEndian<uint32_t>(uint32_t(Infos.IdentConnexion), ADestination + 6);
  ADestination[10] = uint8_t(Infos.Genre);
  qToLittleEndian<uint32_t>(Taille, ADestination + 11);
}

TypeEnteteOrdre TypeEnteteOrdre::DepuisOctets(const uint8_t* ASource) {
  TypeEnteteOrdre e;
  e.Version = ASource[0];
  // Byte 1 is not read, so any value there is accepted.
  e.OrdreID = qFromLittleEndian<uint32_t>(ASource + 2);
  e.Infos.IdentConnexion = int32_t(qFromLittleEndian<uint32_t>(ASource + 6));
  e.Infos.Genre = TypeGenreEchange(ASource[10]);
  e.Taille = qFromLittleEndian<uint32_t>(ASource + 11);
  return e;
}

QByteArray ConstruireOrdre(uint32_t AOrdreID, const TypeInfosEchange& ADestination, const void* ADonnees,
                           uint32_t ATaille, uint8_t AVersion) {
  // A null data pointer forces size 0 whatever ATaille says, so memcpy never reads from it.
  if (!ADonnees) ATaille = 0;  // no data: a record of its header alone
  TypeEnteteOrdre e;
  // Version 0 stands for the default VersionOrdre.
  e.Version = AVersion == 0 ? VersionOrdre : AVersion;
  e.OrdreID = AOrdreID;
  e.Infos = ADestination;
  e.Taille = ATaille;
  // Left uninitialised because the header and the data together fill every byte.
  QByteArray r(TailleEnteteOrdre + qsizetype(ATaille), Qt::Uninitialized);
  e.EcrireOctets(Octets(r));
  if (ATaille > 0) std::memcpy(r.data() + TailleEnteteOrdre, ADonnees, ATaille);
  return r;
}

bool LireOrdre(QByteArrayView ARecord, TypeEnteteOrdre& AEntete, QByteArrayView& ADonnees) {
  // Rejects a record shorter than its header or whose stated size exceeds what follows, keeping
  // the slice in range; bytes after the data are ignored.
  if (ARecord.size() < TailleEnteteOrdre) return false;
  const TypeEnteteOrdre e = TypeEnteteOrdre::DepuisOctets(Octets(ARecord));
  if (qint64(e.Taille) > ARecord.size() - TailleEnteteOrdre) return false;
  AEntete = e;
  ADonnees = ARecord.sliced(TailleEnteteOrdre, e.Taille);
  return true;
}

// --- data of the orders --------------------------------------------------------------------------

QByteArray TypeDonneesDeconnexion::EnOctets() const {
  // Zero-filled: only byte 0 (the mode) and bytes 8-15 (Parametre) are written.
  QByteArray r(Taille, '\0');
  r[0] = char(Mode);
  uint64_t bits = 0;
  // Parametre travels bit for bit through a 64-bit integer, which fixes its byte order to
  // little-endian.
  std::memcpy(&bits, &Parametre, sizeof(bits));
  qToLittleEndian<uint64_t>(bits, Octets(r) + 8);
  return r;
}

bool TypeDonneesDeconnexion::Lire(QByteArrayView AOctets, TypeDonneesDeconnexion& ADonnees) {
  // Only the exact size is accepted.
  if (AOctets.size() != Taille) return false;
  const uint8_t* o = Octets(AOctets);
  ADonnees.Mode = TypeModeDeconnexionApplicatif(o[0]);
  const uint64_t bits = qFromLittleEndian<uint64_t>(o + 8);
  std::memcpy(&ADonnees.Parametre, &bits, sizeof(bits));
  return true;
}

QByteArray TypeEnvoiOrdreReseau::EnOctets() const {
  // Layout: 0 version, 1 zero, 2-5 destination id, 6 exchange kind, the class name from 7, 265
  // ValeurA, 269 ValeurB, 273 the order's length, then the order after TailleEntete.
  QByteArray r(TailleEntete + Ordre.size(), Qt::Uninitialized);
  uint8_t* o = Octets(r);
  o[0] = Version;
  o[1] = 0;
  qToLittleEndian<uint32_t>(uint32_t(Destination.IdentConnexion), o + 2);
  o[6] = uint8_t(Destination.Genre);
  NomClasse.EcrireOctets(r.data() + 7);
  qToLittleEndian<uint32_t>(ValeurA, o + 265);
  qToLittleEndian<uint32_t>(ValeurB, o + 269);
  qToLittleEndian<uint32_t>(uint32_t(Ordre.size()), o + 273);
  if (!Ordre.isEmpty()) std::memcpy(o + TailleEntete, Ordre.data(), size_t(Ordre.size()));
  return r;
}

bool TypeEnvoiOrdreReseau::Lire(QByteArrayView AOctets, TypeEnvoiOrdreReseau& AEnvoi) {
  if (AOctets.size() < TailleEntete) return false;
  const uint8_t* o = Octets(AOctets);
  // The length is checked first, so an order cut short fails before any field is parsed.
  const uint32_t taille = qFromLittleEndian<uint32_t>(o + 273);
  if (qint64(taille) > AOctets.size() - TailleEntete) return false;
  TypeEnvoiOrdreReseau e;
  e.Version = o[0];
  e.Destination.IdentConnexion = int32_t(qFromLittleEndian<uint32_t>(o + 2));
  e.Destination.Genre = TypeGenreEchange(o[6]);
  e.NomClasse = TypeChaineCourte128::DepuisOctets(AOctets.sliced(7, TypeChaineCourte128::Taille));
  // A name whose stored length exceeds its capacity of 128 fails the whole read.
  if (!NomClasseValide(e.NomClasse)) return false;
  e.ValeurA = qFromLittleEndian<uint32_t>(o + 265);
  e.ValeurB = qFromLittleEndian<uint32_t>(o + 269);
  e.Ordre = AOctets.sliced(TailleEntete, taille);
  AEnvoi = e;
  return true;
}

QByteArray TypeReponseOrdreReseau::EnOctets() const {
  // Layout: the class name from byte 0, the order's length at byte 258, the order bytes after
  // TailleEntete.
  QByteArray r(TailleEntete + Ordre.size(), Qt::Uninitialized);
  NomClasse.EcrireOctets(r.data());
  qToLittleEndian<uint32_t>(uint32_t(Ordre.size()), Octets(r) + 258);
  if (!Ordre.isEmpty()) std::memcpy(r.data() + TailleEntete, Ordre.data(), size_t(Ordre.size()));
  return r;
}

bool TypeReponseOrdreReseau::Lire(QByteArrayView AOctets, TypeReponseOrdreReseau& AReponse) {
  if (AOctets.size() < TailleEntete) return false;
  const uint32_t taille = qFromLittleEndian<uint32_t>(Octets(AOctets) + 258);
  if (qint64(taille) > AOctets.size() - TailleEntete) return false;
  TypeReponseOrdreReseau r;
  r.NomClasse = TypeChaineCourte128::DepuisOctets(AOctets.first(TypeChaineCourte128::Taille));
  if (!NomClasseValide(r.NomClasse)) return false;
  r.Ordre = AOctets.sliced(TailleEntete, taille);
  AReponse = r;
  return true;
}

// --- compression ---------------------------------------------------------------------------------

struct TCompresseurTrames::TFlux {
  // Pret records that deflateInit succeeded, so the destructor ends only an initialised stream.
  z_stream Flux{};
  bool Pret = false;
};

TCompresseurTrames::TCompresseurTrames() : FFlux(std::make_unique<TFlux>()) {
  // An init failure is reported as out of memory.
  if (deflateInit(&FFlux->Flux, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
  FFlux->Pret = true;
}

TCompresseurTrames::~TCompresseurTrames() {
  if (FFlux->Pret) deflateEnd(&FFlux->Flux);
}

bool TCompresseurTrames::CompresserTrame(const void* ARecord, qint64 ATaille, QByteArray& ATrame) {
  return Compresser(nullptr, 0, ARecord, ATaille, ATrame);
}

bool TCompresseurTrames::CompresserOrdre(const TypeEnteteOrdre& AEntete, const void* ADonnees, QByteArray& ATrame) {
  uint8_t entete[TailleEnteteOrdre];
  TypeEnteteOrdre e = AEntete;
  // Version 0 stands for VersionOrdre, as in ConstruireOrdre; the header is deflated ahead of the
  // data in the same stream.
  if (e.Version == 0) e.Version = VersionOrdre;
  e.EcrireOctets(entete);
  return Compresser(entete, TailleEnteteOrdre, ADonnees, AEntete.Taille, ATrame);
}

bool TCompresseurTrames::Compresser(const uint8_t* AEntete, qint64 ATailleEntete, const void* ADonnees,
                                    qint64 ATaille, QByteArray& ATrame) {
  const qint64 total = ATailleEntete + ATaille;
  // The record, compressed, must fit the body's signed length.
  if (ATaille < 0 || total > qint64(TailleMaxTrame) + TailleEnteteOrdre || (ATaille > 0 && !ADonnees)) {
    ATrame.clear();
    return false;
  }
  z_stream& z = FFlux->Flux;
  // The stream is reused; the reset makes each frame an independent zlib stream.
  if (deflateReset(&z) != Z_OK) {
    ATrame.clear();
    return false;
  }
  // deflateBound gives the worst compressed size, so the single Z_FINISH call has room; the frame
  // header's bytes are reserved in front.
  const qint64 borne = qint64(deflateBound(&z, uLong(total)));
  ATrame.resize(TailleEnteteTrame + borne);
  uint8_t* sortie = Octets(ATrame);
  z.next_out = sortie + TailleEnteteTrame;
  z.avail_out = uInt(borne);
  int r = Z_OK;
  // Header and data are two inputs of one stream: Z_NO_FLUSH for the header, Z_FINISH for the
  // data.
  if (ATailleEntete > 0) {
    z.next_in = const_cast<Bytef*>(AEntete);
    z.avail_in = uInt(ATailleEntete);
    r = deflate(&z, Z_NO_FLUSH);
  }
  if (r == Z_OK) {
    z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(ADonnees));
    z.avail_in = uInt(ATaille);
    r = deflate(&z, Z_FINISH);
  }
  // The kept stream is left holding no pointer to the caller's memory.
  z.next_in = nullptr;
  z.avail_in = 0;
  const qint64 compresse = borne - qint64(z.avail_out);
  // Anything but a finished stream, or a body past the frame limit, fails with the output cleared.
  if (r != Z_STREAM_END || compresse > qint64(TailleMaxTrame)) {
    ATrame.clear();
    return false;
  }
  sortie[0] = VersionTrame;
  sortie[1] = FormatFluxClair;
  qToLittleEndian<uint32_t>(uint32_t(compresse), sortie + 2);
  // Shrinks from the bound to the header plus the compressed bytes actually written.
  ATrame.resize(TailleEnteteTrame + compresse);
  return true;
}

bool CompresserTrame(const QByteArray& ARecord, QByteArray& ATrame) {
  // A fresh compressor per call: its zlib stream is initialised and ended for this one record.
  TCompresseurTrames c;
  return c.CompresserTrame(ARecord.constData(), ARecord.size(), ATrame);
}

// --- encryption ----------------------------------------------------------------------------------

TChiffreurTrames::TChiffreurTrames() = default;

TChiffreurTrames::~TChiffreurTrames() {
  // Every cached key is wiped before the entries are destroyed.
  for (TypeEntree& entree : FEntrees) EffacerSecret(&entree.Cle, sizeof(entree.Cle));
}

TChiffreurClientServeur& TChiffreurTrames::Chiffreur(const TypeChaineCourte60& ACle) {
  // The same peer usually sends or receives several frames in a row.
  if (FDerniere < FEntrees.size() && FEntrees[FDerniere].Cle == ACle) {
    FEntrees[FDerniere].Usage = ++FUsage;
    return *FEntrees[FDerniere].Chiffreur;
  }
  // Linear search over a cache that holds at most NombreMaxChiffreurs entries.
  for (size_t i = 0; i < FEntrees.size(); ++i) {
    if (FEntrees[i].Cle == ACle) {
      FDerniere = i;
      FEntrees[i].Usage = ++FUsage;
      return *FEntrees[i].Chiffreur;
    }
  }
  std::unique_ptr<TChiffreurClientServeur> chiffreur;
  // The key text is wiped once the cipher is built, and also when construction throws.
  QString texte = ACle.TexteBorne().toString();
  try {
    chiffreur = std::make_unique<TChiffreurClientServeur>(texte);
  } catch (...) {
    EffacerSecret(texte);
    throw;
  }
  EffacerSecret(texte);
  size_t place = FEntrees.size();
  // Below the cap a slot is added; at the cap the entry with the smallest Usage, the least
  // recently used, is replaced.
  if (place < NombreMaxChiffreurs) {
    FEntrees.emplace_back();
  } else {
    place = 0;
    for (size_t i = 1; i < FEntrees.size(); ++i)
      if (FEntrees[i].Usage < FEntrees[place].Usage) place = i;
    // The cipher freed wipes its key schedule; the key text is wiped here.
    EffacerSecret(&FEntrees[place].Cle, sizeof(FEntrees[place].Cle));
  }
  TypeEntree& entree = FEntrees[place];
  // Assigning the new cipher releases the one it replaces.
  entree.Chiffreur = std::move(chiffreur);
  entree.Cle = ACle;
  entree.Usage = ++FUsage;
  FDerniere = place;
  return *entree.Chiffreur;
}

void TChiffreurTrames::Oublier(const TypeChaineCourte60& ACle) {
  for (size_t i = 0; i < FEntrees.size(); ++i) {
    if (!(FEntrees[i].Cle == ACle)) continue;
    EffacerSecret(&FEntrees[i].Cle, sizeof(FEntrees[i].Cle));
    FEntrees.erase(FEntrees.begin() + std::ptrdiff_t(i));
    // Erasing shifts the indexes, so the fast-path index is moved past the end.
    FDerniere = FEntrees.size();
    return;
  }
}

void TChiffreurTrames::ChiffrerTrame(const TypeFormatFlux& AFormat, const QByteArray& ATrameClaire, QByteArray& ATrame) {
  // A clear format passes the frame through unchanged.
  if (AFormat.Genre != FormatFluxChiffre) {
    ATrame = ATrameClaire;
    return;
  }
  const qint64 taille = TChiffreurClientServeur::TailleApresChiffrement(ATrameClaire.size());
  // An envelope above the frame limit is refused before anything is allocated.
  if (taille > qint64(TailleMaxTrame)) {
    ATrame.clear();
    throw EDecodageTrame(LireChaine(Trames_RS_TailleErronee));
  }
  try {
    ATrame.resize(TailleEnteteTrame + taille);
    uint8_t* sortie = Octets(ATrame);
    sortie[0] = VersionTrame;
    sortie[1] = FormatFluxChiffre;
    qToLittleEndian<uint32_t>(uint32_t(taille), sortie + 2);
    // The cipher is found or built for the direction's key; any failure clears the output and
    // propagates.
    Chiffreur(AFormat.Cle).Chiffrer(ATrameClaire.constData(), ATrameClaire.size(), sortie + TailleEnteteTrame, taille);
  } catch (...) {
    ATrame.clear();
    throw;
  }
}

void ChiffrerTrame(const TypeFormatFlux& AFormat, const QByteArray& ATrameClaire, QByteArray& ATrame) {
  // A temporary cache: the cipher is built for this one frame.
  TChiffreurTrames c;
  c.ChiffrerTrame(AFormat, ATrameClaire, ATrame);
}

// --- decompression -------------------------------------------------------------------------------

struct TDecompresseurTrames::TFlux {
  z_stream Flux{};
  bool Pret = false;
  // Scratch output for data and trailing bytes that are inflated only to be discarded.
  std::array<uint8_t, 16384> Rebut{};

  // Inflates into [ASortie, ASortie + ATaille) until it is full or the stream ends; the number of
  // bytes written. A stream that breaks, or that stops before its end with no input left, raises.
  qint64 Remplir(uint8_t* ASortie, qint64 ATaille, bool& AFin) {
    Flux.next_out = ASortie;
    Flux.avail_out = uInt(ATaille);
    AFin = false;
    while (Flux.avail_out > 0) {
      const uInt avant = Flux.avail_out;
      const uInt entree = Flux.avail_in;
      const int r = inflate(&Flux, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        AFin = true;
        break;
      }
      // Z_BUF_ERROR, or Z_OK with neither input nor output moving, means the input ran out before
      // the stream's end.
      if (r == Z_BUF_ERROR || (r == Z_OK && Flux.avail_out == avant && Flux.avail_in == entree)) {
        // No progress possible: the body ends inside the stream.
        ErreurZlib(Z_BUF_ERROR);
      }
      // A preset-dictionary request counts as bad data; other codes are reported as they come.
      if (r != Z_OK) ErreurZlib(r == Z_NEED_DICT ? Z_DATA_ERROR : r);
    }
    // Falls short of ATaille only when the stream ended.
    return ATaille - qint64(Flux.avail_out);
  }
};

TDecompresseurTrames::TDecompresseurTrames() : FFlux(std::make_unique<TFlux>()) {
  if (inflateInit(&FFlux->Flux) != Z_OK) throw std::bad_alloc();
  FFlux->Pret = true;
}

TDecompresseurTrames::~TDecompresseurTrames() {
  if (FFlux->Pret) inflateEnd(&FFlux->Flux);
}

void TDecompresseurTrames::Decompresser(const uint8_t* ACorps, qint64 ATaille,
                                        const std::function<uint32_t(uint32_t)>& ATailleMaxDonnees,
                                        uint32_t ATailleMaxAbsolue, TypeEnteteOrdre& AEntete, QByteArray& ADonnees,
                                        bool& ADonneesIgnorees) {
  try {
    DecompresserBrut(ACorps, ATaille, ATailleMaxDonnees, ATailleMaxAbsolue, AEntete, ADonnees, ADonneesIgnorees);
  } catch (const TErreurDecodage& e) {
    // Same work as DecompresserSansMessage, but a failure leaves as an exception carrying its
    // message.
    throw EDecodageTrame(MessageErreurDecodage(e.Detail));
  }
}

bool TDecompresseurTrames::DecompresserSansMessage(const uint8_t* ACorps, qint64 ATaille,
                                                   const std::function<uint32_t(uint32_t)>& ATailleMaxDonnees,
                                                   uint32_t ATailleMaxAbsolue, TypeEnteteOrdre& AEntete,
                                                   QByteArray& ADonnees, bool& ADonneesIgnorees,
                                                   TypeDetailErreurDecodage& ADetail) {
  try {
    DecompresserBrut(ACorps, ATaille, ATailleMaxDonnees, ATailleMaxAbsolue, AEntete, ADonnees, ADonneesIgnorees);
  } catch (const TErreurDecodage& e) {
    ADetail = e.Detail;
    return false;
  }
  return true;
}

void TDecompresseurTrames::DecompresserBrut(const uint8_t* ACorps, qint64 ATaille,
                                            const std::function<uint32_t(uint32_t)>& ATailleMaxDonnees,
                                            uint32_t ATailleMaxAbsolue, TypeEnteteOrdre& AEntete,
                                            QByteArray& ADonnees, bool& ADonneesIgnorees) {
  TFlux& f = *FFlux;
  // The body length is bounded before it goes into zlib's unsigned input counter.
  if (ATaille < 0 || ATaille > qint64(TailleMaxTrame)) TailleErronee();
  if (inflateReset(&f.Flux) != Z_OK) ErreurZlib(Z_STREAM_ERROR);
  f.Flux.next_in = const_cast<Bytef*>(ACorps);
  f.Flux.avail_in = uInt(ATaille);
  ADonnees.clear();
  ADonneesIgnorees = false;

  bool fin = false;
  uint8_t entete[TailleEnteteOrdre];
  // A stream too short to hold the inner header is a truncated order.
  if (f.Remplir(entete, TailleEnteteOrdre, fin) < TailleEnteteOrdre) OrdreTronque();
  AEntete = TypeEnteteOrdre::DepuisOctets(entete);
  const uint32_t taille = AEntete.Taille;
  // No order carries more than a frame's limit; a connection may set a lower cap of its own.
  const uint32_t limite = std::min(ATailleMaxAbsolue, TailleMaxTrame);
  if (taille > TailleMaxTrame) TailleErronee();
  // E.g. a stated size of 5000 against a limit of 4096 fails with both numbers in the message.
  if (taille > limite) Echouer(TypeErreurDecodage::TailleHorsLimite, qint64(taille), qint64(limite));
  // Data that the body cannot hold, or a stream already ended, are a truncated record.
  if (taille > 0 && (fin || qint64(taille) > TailleMaxInflatee(ATaille))) OrdreTronque();

  qint64 obtenu = 0;
  // The per-order limit picks the path: data within it are kept, larger data are inflated into the
  // scratch block and dropped, with ADonneesIgnorees set.
  if (taille <= (ATailleMaxDonnees ? ATailleMaxDonnees(AEntete.OrdreID) : TailleMaxTrame)) {
    ADonnees.resize(qsizetype(taille));
    if (taille > 0) obtenu = f.Remplir(Octets(ADonnees), taille, fin);
  } else {
    ADonneesIgnorees = true;
    while (obtenu < qint64(taille) && !fin)
      obtenu += f.Remplir(f.Rebut.data(), std::min<qint64>(qint64(taille) - obtenu, qint64(f.Rebut.size())), fin);
  }
  // Either path stops early only when the stream ended, so fewer bytes than stated is a truncated
  // order.
  if (obtenu < qint64(taille)) OrdreTronque();
  // Bytes after the data are inflated into the scratch block and skipped, up to the same limit as
  // the data: the data and what follows them never exceed it together. A stream that breaks or
  // stops early still raises, and the stream's checksum is still verified at its end.
  const qint64 reste = qint64(limite) - qint64(taille);
  qint64 ignores = 0;
  while (!fin && ignores <= reste)
    ignores += f.Remplir(f.Rebut.data(), std::min<qint64>(reste - ignores + 1, qint64(f.Rebut.size())), fin);
  if (ignores > reste) Echouer(TypeErreurDecodage::OctetsEnTrop);
  // The kept stream is left holding no pointer to the caller's body.
  f.Flux.next_in = nullptr;
  f.Flux.avail_in = 0;
  // Ignored data leave ADonnees empty.
  if (ADonneesIgnorees) ADonnees.clear();
}

// --- decoding ------------------------------------------------------------------------------------

TDecodeurTrames::TDecodeurTrames() = default;

TDecodeurTrames::TDecodeurTrames(TypeRechercheTailleMax ARecherche) : FRecherche(std::move(ARecherche)) {}

TDecodeurTrames::~TDecodeurTrames() = default;

uint32_t TDecodeurTrames::TailleMaxDonnees(uint32_t AOrdreID) const {
  // Without a lookup every order may carry up to the frame limit; a lookup above it is capped.
  const uint32_t m = FRecherche ? FRecherche(AOrdreID) : TailleMaxTrame;
  return std::min(m, TailleMaxTrame);
}

qint64 TDecodeurTrames::TailleMaxCorps() const {
  // No global cap: the body may reach the frame limit.
  if (FTailleMaxGlobale == 0) return TailleMaxTrame;
  // Room for the inner header, the worst deflate overhead and the envelope around the record.
  const qint64 c = qint64(FTailleMaxGlobale) + FTailleMaxGlobale / 1000 + TailleEnteteOrdre + 64 +
                   TailleEnteteTrame + TChiffreurClientServeur::TailleEntete + 16;
  return std::min<qint64>(c, TailleMaxTrame);
}

void TDecodeurTrames::Inflater(const uint8_t* ACorps, qint64 ATaille, TypeOrdreDecode& AOrdre) {
  TypeEnteteOrdre e;
  // 0 means no global cap, so the frame limit applies.
  const uint32_t absolue = FTailleMaxGlobale == 0 ? TailleMaxTrame : FTailleMaxGlobale;
  FDecompresseur.DecompresserBrut(
      ACorps, ATaille, [this](uint32_t ACode) { return TailleMaxDonnees(ACode); }, absolue, e, AOrdre.Donnees,
      AOrdre.DonneesIgnorees);
  AOrdre.OrdreID = e.OrdreID;
  AOrdre.Origine = e.Infos;
  AOrdre.Taille = e.Taille;
}

TypeResultatDecodage TDecodeurTrames::Decoder(TBufferDynamique& ABuffer, const TypeFormatFlux& AFormatReception) {
  TypeResultatDecodage r;
  // Waiting rewinds the buffer to the mark, so the header is read again from its first byte when
  // more bytes arrive.
  auto attendre = [&]() {
    ABuffer.Restaurer();
    r.Etat = TypeEtatDecodage::Attente;
    return r;
  };
  // A protocol error empties the buffer and reports that through BufferVide.
  auto erreur = [&](TypeErreurDecodage AGenre, qint64 A) {
    ABuffer.Clear();
    r.Etat = TypeEtatDecodage::Erreur;
    r.Detail = {AGenre, A, 0, QString()};
    r.BufferVide = true;
    return r;
  };

  // The mark covers the six header bytes and the body, so any shortfall rewinds to the frame's
  // start.
  ABuffer.Sauver();
  uint8_t version = 0;
  if (!ABuffer.Get(&version, 1)) return attendre();
  if (version != VersionTrame) return erreur(TypeErreurDecodage::VersionNonSupportee, version);
  uint8_t format = 0;
  if (!ABuffer.Get(&format, 1)) return attendre();
  if (format > FormatFluxChiffre) return erreur(TypeErreurDecodage::FormatInconnu, format);

  uint8_t longueur[4];
  if (!ABuffer.Get(longueur, 4)) return attendre();
  // The length is read as signed, so a value with its top bit set is refused as negative.
  const int32_t taille = int32_t(qFromLittleEndian<uint32_t>(longueur));
  // A length no frame could have sets TailleImpossible as well as clearing the buffer.
  if (taille < 0 || qint64(taille) > qint64(TailleMaxTrame) || qint64(taille) > TailleMaxCorps()) {
    r = erreur(TypeErreurDecodage::TailleErronee, 0);
    r.TailleImpossible = true;
    return r;
  }
  // Only once the whole body is present is it copied out and the mark dropped, freeing the frame's
  // chunks.
  if (ABuffer.Size() < taille) return attendre();
  FCorps.resize(taille);
  ABuffer.Get(FCorps.data(), taille);
  ABuffer.ReInitSauvegarde();
  // TraiterCorps can raise TErreurDecodage; DecoderOrdre turns that into an error result.
  TraiterCorps(format, Octets(FCorps), taille, AFormatReception, nullptr, r);
  return r;
}

void TDecodeurTrames::TraiterCorps(uint8_t AFormat, const uint8_t* ACorps, qint64 ATaille,
                                   const TypeFormatFlux& AFormatReception, TChiffreurClientServeur* AChiffreur,
                                   TypeResultatDecodage& AResultat) {
  // Set before any return, so an encrypted frame dropped below still reports Ordre with FormatRecu
  // set and nothing inflated.
  AResultat.Etat = TypeEtatDecodage::Ordre;
  AResultat.Ordre.FormatRecu = AFormat;
  if (AFormat != FormatFluxChiffre) {
    Inflater(ACorps, ATaille, AResultat.Ordre);
    return;
  }
  // An encrypted frame is dropped when the direction is clear or the envelope does not open.
  if (AFormatReception.Genre != FormatFluxChiffre) return;
  const qint64 claire = TChiffreurClientServeur::TailleClaire(ACorps, ATaille);
  // A negative clear size means a malformed envelope; the frame is dropped the same way.
  if (claire < 0) return;
  // The deciphered frame is wiped whatever becomes of it; the block itself is kept for the next one.
  struct TEffaceur {
    QByteArray& Bloc;
    // Runs on every exit, throws included, so no deciphered byte outlives the call.
    ~TEffaceur() {
      if (!Bloc.isEmpty()) EffacerSecret(Bloc.data(), size_t(Bloc.size()));
    }
  } effaceur{FClair};
  FClair.resize(claire);
  bool ouverte = false;
  try {
    // A cipher passed by the caller is used as given; otherwise the cache supplies one for the
    // reception key.
    TChiffreurClientServeur& chiffreur = AChiffreur ? *AChiffreur : FChiffreur.Chiffreur(AFormatReception.Cle);
    // A failed check or a cipher exception leaves ouverte false and the frame is dropped.
    ouverte = chiffreur.TryDechiffrer(ACorps, ATaille, FClair.data(), claire);
  } catch (const EExceptionChiffrement&) {
    ouverte = false;
  }
  if (!ouverte) return;
  // Only the length and the body of the inner clear frame count.
  if (FClair.size() < TailleEnteteTrame) TailleErronee();
  // Signed for the same reason as the outer length; bytes beyond the inner body are ignored.
  const int32_t tailleInterne = int32_t(qFromLittleEndian<uint32_t>(Octets(FClair) + 2));
  if (tailleInterne < 0 || qint64(tailleInterne) > FClair.size() - TailleEnteteTrame) TailleErronee();
  Inflater(Octets(FClair) + TailleEnteteTrame, tailleInterne, AResultat.Ordre);
}

TypeResultatDecodage TDecodeurTrames::DecoderOrdre(TBufferDynamique& ABuffer, const TypeFormatFlux& AFormatReception) {
  TypeResultatDecodage r;
  auto echec = [&](const TypeDetailErreurDecodage& ADetail) {
    ABuffer.Clear();
    r = TypeResultatDecodage();
    r.Etat = TypeEtatDecodage::Erreur;
    r.Detail = ADetail;
    r.BufferVide = true;
  };
  try {
    r = Decoder(ABuffer, AFormatReception);
  } catch (const EOutOfMemory&) {
    ABuffer.Clear();
    Reduire(FCorps);
    Reduire(FClair);
    throw;
  } catch (const std::bad_alloc&) {
    ABuffer.Clear();
    Reduire(FCorps);
    Reduire(FClair);
    throw;
  } catch (const TErreurDecodage& e) {
    // Any other failure becomes an error result, reset first, with the buffer cleared.
    echec(e.Detail);
  } catch (const Exception& e) {
    echec({TypeErreurDecodage::Exception, 0, 0, e.Message()});
  } catch (const std::exception& e) {
    echec({TypeErreurDecodage::Exception, 0, 0, QString::fromUtf8(e.what())});
  }
  // The message text is built once, for error results only.
  if (r.Etat == TypeEtatDecodage::Erreur) r.Erreur = TexteErreurDecodage(r.Detail);
  // Oversized blocks are released after each decode whatever its outcome.
  Reduire(FCorps);
  Reduire(FClair);
  return r;
}

TypeResultatDecodage TDecodeurTrames::DecoderContigu(const uint8_t* AOctets, qint64 ATaille, qint64& AConsommes,
                                                     const TypeFormatFlux& AFormatReception,
                                                     TChiffreurClientServeur* AChiffreur) {
  TypeResultatDecodage r;
  AConsommes = 0;
  auto echec = [&](const TypeDetailErreurDecodage& ADetail) {
    AConsommes = ATaille;
    r = TypeResultatDecodage();
    r.Etat = TypeEtatDecodage::Erreur;
    r.Detail = ADetail;
    r.BufferVide = true;
  };
  // Too few bytes for the next header field: the result stays as constructed and nothing is
  // consumed, so the caller retries with more bytes.
  if (ATaille < 1) return r;
  // Each header byte is checked as soon as it is present, so a bad version is reported from a
  // single byte.
  if (AOctets[0] != VersionTrame) {
    echec({TypeErreurDecodage::VersionNonSupportee, AOctets[0], 0, QString()});
    return r;
  }
  if (ATaille < 2) return r;
  const uint8_t format = AOctets[1];
  if (format > FormatFluxChiffre) {
    echec({TypeErreurDecodage::FormatInconnu, format, 0, QString()});
    return r;
  }
  if (ATaille < TailleEnteteTrame) return r;
  const int32_t taille = int32_t(qFromLittleEndian<uint32_t>(AOctets + 2));
  if (taille < 0 || qint64(taille) > qint64(TailleMaxTrame) || qint64(taille) > TailleMaxCorps()) {
    echec({TypeErreurDecodage::TailleErronee, 0, 0, QString()});
    r.TailleImpossible = true;
    return r;
  }
  if (ATaille - TailleEnteteTrame < taille) return r;
  try {
    TraiterCorps(format, AOctets + TailleEnteteTrame, taille, AFormatReception, AChiffreur, r);
    // Set only after the body was processed, so a throw never reports the frame as consumed.
    AConsommes = TailleEnteteTrame + qint64(taille);
  } catch (const EOutOfMemory&) {
    // Out of memory consumes the whole block and shrinks the clear block before propagating.
    AConsommes = ATaille;
    Reduire(FClair);
    throw;
  } catch (const std::bad_alloc&) {
    AConsommes = ATaille;
    Reduire(FClair);
    throw;
  } catch (const TErreurDecodage& e) {
    echec(e.Detail);
  } catch (const std::exception& e) {
    echec({TypeErreurDecodage::Exception, 0, 0, QString::fromUtf8(e.what())});
  }
  Reduire(FClair);
  return r;
}
