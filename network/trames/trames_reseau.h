#pragma once
// Frames and orders on the wire. Every transport sends the same frame:
//
//   offset  size  field
//        0     1  version: 1
//        1     1  format: 1 clear (0 is read as clear too), 2 encrypted
//        2     4  body length L, 0 to TailleMaxTrame (little-endian, signed)
//        6     L  body
//
// A clear body is the zlib stream (default level) of the inner order record; an encrypted body is
// the envelope of chiffrement_aes.h around a whole clear frame. The inner order record:
//
//   offset  size  field
//        0     1  version: 1 (not checked on receipt)
//        1     1  0
//        2     4  order code
//        6     4  connection identifier of the destination (of the origin, on receipt)
//       10     1  kind of the destination (TypeGenreEchange)
//       11     4  data length N
//       15     N  data
//
// Bytes that follow the N data bytes inside the record are skipped on receipt.
//
// Here are the codes, the records carried by the orders the base transport sends itself, the
// compressor and the decompressor (one zlib stream each, reset between frames), and the decoder
// that takes frames out of a connection's receive buffer. The decoder never allocates more than
// the bytes present allow and the caller's bounds accept: the inner header is inflated first, then
// the data up to the order's maximum (the caller's order table) and the connection's overall cap.
// Main thread, or one object per thread.

#include "chaine_courte.h"
#include "chaines_ressources.h"
#include "exceptions.h"
#include "tampon_dynamique.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TChiffreurClientServeur;

ORB_CHAINE_RESSOURCE(Trames_RS_VersionNonSupportee_D, "Trames", "Trames_RS_VersionNonSupportee_D",
                     "Version %d non supportée");
ORB_CHAINE_RESSOURCE(Trames_RS_FormatInconnu_D, "Trames", "Trames_RS_FormatInconnu_D", "Format %d inconnu");
ORB_CHAINE_RESSOURCE(Trames_RS_TailleErronee, "Trames", "Trames_RS_TailleErronee", "Taille erronée !");
ORB_CHAINE_RESSOURCE(Trames_RS_ExceptionDecodage_S, "Trames", "Trames_RS_ExceptionDecodage_S",
                     "Exception (%s) pendant le décodége de l'ordre");
ORB_CHAINE_RESSOURCE(Trames_RS_ErreurDecompression_D, "Trames", "Trames_RS_ErreurDecompression_D",
                     "Erreur de décompression (%d)");
ORB_CHAINE_RESSOURCE(Trames_RS_OrdreTronque, "Trames", "Trames_RS_OrdreTronque",
                     "Ordre tronqué : l'entête ou les données manquent");
ORB_CHAINE_RESSOURCE(Trames_RS_OctetsEnTrop, "Trames", "Trames_RS_OctetsEnTrop",
                     "Ordre mal formé : octets en trop après les données");
ORB_CHAINE_RESSOURCE(Trames_RS_TailleHorsLimite_DD, "Trames", "Trames_RS_TailleHorsLimite_DD",
                     "Taille %d au-delà de la limite de la connexion (%d)");

// A frame that cannot be decoded (a bad length, a broken zlib stream, a malformed record).
ORB_DECLARER_EXCEPTION(EDecodageTrame, Exception)

// The kinds of decoding failure.
enum class TypeErreurDecodage : uint8_t {
  Aucune = 0,
  VersionNonSupportee,  // A: the version byte
  FormatInconnu,        // A: the format byte
  TailleErronee,        // a length outside its bounds
  OrdreTronque,         // the record's header or data are missing
  ErreurDecompression,  // A: zlib's code
  TailleHorsLimite,     // A: the data length, B: the connection's limit
  OctetsEnTrop,         // the record goes on past the limit after its data
  Exception,            // Texte: what a library raised
};

// A decoding failure as the decoder saw it. Its text (the report of the protocol error) is made by
// TexteErreurDecodage on the thread that reports it: the system's messages are read there, never
// on a thread that only reads frames.
struct TypeDetailErreurDecodage {
  TypeErreurDecodage Genre = TypeErreurDecodage::Aucune;
  qint64 A = 0;
  qint64 B = 0;
  QString Texte;
};
// "Version %d non supportée", "Format %d inconnu", or "Exception (%s) pendant le décodége de
// l'ordre" around the failure's own message.
QString TexteErreurDecodage(const TypeDetailErreurDecodage& ADetail);

// --- sizes and codes ---------------------------------------------------------------------------

// The largest body, and the largest order data, the transports accept (209,715,200 bytes).
inline constexpr uint32_t TailleMaxTrame = 0xC800000;
inline constexpr int TailleEnteteTrame = 6;
inline constexpr int TailleEnteteOrdre = 15;
inline constexpr uint8_t VersionTrame = 1;
inline constexpr uint8_t VersionOrdre = 1;

// Codes the transports and components register.
inline constexpr uint32_t CM_DEMANDER_PRESENCE = 0x1;
inline constexpr uint32_t CM_SIGNALER_PRESENCE = 0x2;
inline constexpr uint32_t CM_DEMANDER_HOST = 0x3;
inline constexpr uint32_t CM_ENVOYER_HOST = 0x6;
inline constexpr uint32_t CM_ENVOYER_MESSAGE = 0x12;
inline constexpr uint32_t CM_DEMANDER_LOGIN = 0x40001;
inline constexpr uint32_t CM_ANNULER_LOGIN = 0x40002;
inline constexpr uint32_t CM_DEMANDER_IDENTIFICATION = 0x40101;
inline constexpr uint32_t CM_DEMANDER_AUTHENTIFICATION = 0x40103;
inline constexpr uint32_t CM_ENVOYER_OrdreReseau = 0x70003;
inline constexpr uint32_t CM_REPONDRE_OrdreReseau = 0x70004;
inline constexpr uint32_t CM_DECONNEXION = 0xA0001;
inline constexpr uint32_t CM_ENVOYER_TRAITEMENT_LONG = 0xC0001;
inline constexpr uint32_t CM_DEMANDER_IDENT_CONNEXION = 0x110001;
// Codes the controller sends and never receives (its peers register them).
inline constexpr uint32_t CM_REPONDRE_LOGIN = 0x40003;
inline constexpr uint32_t CM_REPONDRE_IDENTIFICATION = 0x40102;
inline constexpr uint32_t CM_REPONDRE_AUTHENTIFICATION = 0x40104;
inline constexpr uint32_t CM_REPONDRE_TRAITEMENT_LONG = 0xC0002;
inline constexpr uint32_t CM_SIGNALER_TRAITEMENT_LONG = 0xC0003;
inline constexpr uint32_t CM_REPONDRE_IDENT_CONNEXION = 0x110002;

// --- addressing and stream formats -------------------------------------------------------------

enum TypeGenreEchange : uint8_t {
  GE_TousConnectes = 0,
  GE_TousLogues = 1,
  GE_Unique = 2,
  GE_TousConnectesSauf = 3,
  GE_TousLoguesSauf = 4,
  GE_Diffusion = 5,
  GE_TousLoguesAvecBasePublieeDemandee = 6,
};

// The destination of an order, or its origin on receipt. GE_Unique addresses IdentConnexion; the
// "Sauf" kinds address their whole set but IdentConnexion.
struct TypeInfosEchange {
  int32_t IdentConnexion = 0;
  TypeGenreEchange Genre = GE_TousConnectes;
  friend bool operator==(const TypeInfosEchange&, const TypeInfosEchange&) = default;
};

inline constexpr uint8_t FormatFluxClair = 1;
inline constexpr uint8_t FormatFluxChiffre = 2;

// One direction of a connection: Genre 1 clear, 2 encrypted with the key made from Cle.
struct TypeFormatFlux {
  uint8_t Genre = FormatFluxClair;
  TypeChaineCourte60 Cle;
};

inline constexpr int IndiceFluxEnvoi = 0;
inline constexpr int IndiceFluxReception = 1;

// Kept per connection: Format[0] for sending, Format[1] for receiving.
struct TypeInfosFluxDonnees {
  TypeFormatFlux Format[2];
};

// Both directions clear with an empty key (the key text is wiped): how a connection starts.
void InitialiserInfosFlux(TypeInfosFluxDonnees& AInfos);

// The cause carried by CM_DECONNEXION; 3 is reserved and never sent.
enum TypeModeDeconnexionApplicatif : uint8_t {
  MDA_Aucun = 0,
  MDA_Silencieux = 1,
  MDA_DeconnexionParAdministrateur = 2,
  MDA_ArretFonctionServeur = 4,
  MDA_VersionsIncompatibles = 5,
  MDA_AdresseIpInterdite = 6,
  MDA_AdresseIpInterditeACeTypeDeClient = 7,
  MDA_AdresseIpBlacklistee = 8,
  MDA_DeconnexionParAdministrateurAvantRedemarrage = 9,
};

enum TypeDefinitionProtocole : uint8_t { UDP = 0, TCP = 1 };

// --- the inner order record --------------------------------------------------------------------

struct TypeEnteteOrdre {
  uint8_t Version = VersionOrdre;
  uint32_t OrdreID = 0;
  TypeInfosEchange Infos;
  uint32_t Taille = 0;

  // The 15 header bytes (byte 1 written 0).
  void EcrireOctets(uint8_t* ADestination) const;
  // From 15 bytes; version and byte 1 are taken as they are.
  static TypeEnteteOrdre DepuisOctets(const uint8_t* ASource);
};

// The whole record: header (version 0 is written 1) and the data; without data (null), a 15-byte
// record of length 0.
QByteArray ConstruireOrdre(uint32_t AOrdreID, const TypeInfosEchange& ADestination, const void* ADonnees,
                           uint32_t ATaille, uint8_t AVersion = VersionOrdre);
// Reads a whole record: false when it is shorter than 15 bytes or when its data length exceeds what
// follows. ADonnees points into ARecord and holds exactly the data length; bytes after it are skipped.
bool LireOrdre(QByteArrayView ARecord, TypeEnteteOrdre& AEntete, QByteArrayView& ADonnees);

// --- data of the orders the base transport sends ------------------------------------------------

// CM_DECONNEXION: the cause, 7 reserved bytes, a parameter (a date as an 8-byte double).
struct TypeDonneesDeconnexion {
  static constexpr int Taille = 16;
  TypeModeDeconnexionApplicatif Mode = MDA_Aucun;
  double Parametre = 0.0;

  QByteArray EnOctets() const;
  // False unless exactly 16 bytes; the reserved bytes are ignored.
  static bool Lire(QByteArrayView AOctets, TypeDonneesDeconnexion& ADonnees);
};

// CM_ENVOYER_OrdreReseau: version, 0, destination (4 + 1 bytes), class name, values A and B, the
// length N and the serialised order (request format).
struct TypeEnvoiOrdreReseau {
  static constexpr int TailleEntete = 277;
  uint8_t Version = 1;
  TypeInfosEchange Destination;
  TypeChaineCourte128 NomClasse;
  uint32_t ValeurA = 0;  // the order's send options
  uint32_t ValeurB = 0;  // the number of the interlocutor that sends it
  QByteArrayView Ordre;  // on reading, points into the data given to Lire

  QByteArray EnOctets() const;
  // False when fewer than 277 bytes, when N exceeds what follows, or when the class name's stored
  // length exceeds 128. Ordre holds exactly N bytes; bytes after them are skipped.
  static bool Lire(QByteArrayView AOctets, TypeEnvoiOrdreReseau& AEnvoi);
};

// CM_REPONDRE_OrdreReseau: class name, length N, the serialised order (response format).
struct TypeReponseOrdreReseau {
  static constexpr int TailleEntete = 262;
  TypeChaineCourte128 NomClasse;
  QByteArrayView Ordre;

  QByteArray EnOctets() const;
  // The same checks as TypeEnvoiOrdreReseau::Lire.
  static bool Lire(QByteArrayView AOctets, TypeReponseOrdreReseau& AReponse);
};

// --- compression -------------------------------------------------------------------------------

// One deflate stream, reset for every frame; one object can serve a whole transport, since a body
// is compressed once per send. ATrame's storage is reused from one call to the next.
class TCompresseurTrames {
 public:
  TCompresseurTrames();
  ~TCompresseurTrames();
  TCompresseurTrames(const TCompresseurTrames&) = delete;
  TCompresseurTrames& operator=(const TCompresseurTrames&) = delete;

  // The clear frame of a whole inner record; false (ATrame emptied) when zlib fails.
  bool CompresserTrame(const void* ARecord, qint64 ATaille, QByteArray& ATrame);
  // The clear frame of the record built from a header and data, without copying the data first.
  bool CompresserOrdre(const TypeEnteteOrdre& AEntete, const void* ADonnees, QByteArray& ATrame);

 private:
  bool Compresser(const uint8_t* AEntete, qint64 ATailleEntete, const void* ADonnees, qint64 ATaille,
                  QByteArray& ATrame);
  struct TFlux;
  std::unique_ptr<TFlux> FFlux;
};

// A one-off compressor: the clear frame of a whole inner record; false when zlib fails.
bool CompresserTrame(const QByteArray& ARecord, QByteArray& ATrame);

// --- encryption --------------------------------------------------------------------------------

// The envelope ciphers of one direction, one per key text: the last NombreMaxChiffreurs key texts
// used keep theirs (the least recently used one goes first), so that frames of many peers in turn
// do not set a cipher up again for each frame.
class TChiffreurTrames {
 public:
  TChiffreurTrames();
  ~TChiffreurTrames();
  TChiffreurTrames(const TChiffreurTrames&) = delete;
  TChiffreurTrames& operator=(const TChiffreurTrames&) = delete;

  // The frame to send for a clear frame: the clear frame itself for Genre 1 (shared, not copied);
  // for Genre 2, version 1, format 2, the envelope size E, the envelope of the whole clear frame.
  // Raises what the cipher raises (ATrame is then emptied).
  void ChiffrerTrame(const TypeFormatFlux& AFormat, const QByteArray& ATrameClaire, QByteArray& ATrame);
  // The cipher keyed by the text (made when the text has none kept); valid until the next call.
  TChiffreurClientServeur& Chiffreur(const TypeChaineCourte60& ACle);
  // Drops the cipher of that key text when one is kept (its key schedule and its text are wiped):
  // a connection that goes leaves no session key behind.
  void Oublier(const TypeChaineCourte60& ACle);

  static constexpr size_t NombreMaxChiffreurs = 64;
  size_t NombreChiffreurs() const { return FEntrees.size(); }

 private:
  struct TypeEntree {
    TypeChaineCourte60 Cle;
    std::unique_ptr<TChiffreurClientServeur> Chiffreur;
    uint64_t Usage = 0;
  };
  std::vector<TypeEntree> FEntrees;
  size_t FDerniere = 0;  // the entry used last
  uint64_t FUsage = 0;
};

// A one-off form of TChiffreurTrames::ChiffrerTrame.
void ChiffrerTrame(const TypeFormatFlux& AFormat, const QByteArray& ATrameClaire, QByteArray& ATrame);

// --- decoding ----------------------------------------------------------------------------------

// One inflate stream, reset for every frame. Inflates the 15-byte header, then at most the data
// length, into AOrdre's data when that length is within ATailleMaxDonnees; past it, the data are
// inflated into a scratch block and dropped (ADonneesIgnorees), so that the caller can report the
// size as it reports any other. Bytes after the data are inflated into the scratch block and
// skipped, as long as the data and they stay within the limit below. Raises EDecodageTrame for a
// broken stream, a record shorter than 15 bytes, a data length that does not fit ("Taille
// erronée !" above TailleMaxTrame), or a record that goes past the limit.
class TDecompresseurTrames {
 public:
  TDecompresseurTrames();
  ~TDecompresseurTrames();
  TDecompresseurTrames(const TDecompresseurTrames&) = delete;
  TDecompresseurTrames& operator=(const TDecompresseurTrames&) = delete;

  // ATailleMaxDonnees gives the largest data length kept for a code; a data length above
  // ATailleMaxAbsolue (at most TailleMaxTrame), or above what the body can hold, raises, and so do
  // data and the bytes after them longer together than that limit.
  void Decompresser(const uint8_t* ACorps, qint64 ATaille, const std::function<uint32_t(uint32_t)>& ATailleMaxDonnees,
                    uint32_t ATailleMaxAbsolue, TypeEnteteOrdre& AEntete, QByteArray& ADonnees,
                    bool& ADonneesIgnorees);
  // The same, reporting a failure in ADetail (false) instead of raising: no message is made, so
  // that a thread that only reads frames may call it. A failed allocation still raises.
  bool DecompresserSansMessage(const uint8_t* ACorps, qint64 ATaille,
                               const std::function<uint32_t(uint32_t)>& ATailleMaxDonnees, uint32_t ATailleMaxAbsolue,
                               TypeEnteteOrdre& AEntete, QByteArray& ADonnees, bool& ADonneesIgnorees,
                               TypeDetailErreurDecodage& ADetail);

 private:
  friend class TDecodeurTrames;
  // What both forms do; a failure raises the decoder's own failure (see the source).
  void DecompresserBrut(const uint8_t* ACorps, qint64 ATaille, const std::function<uint32_t(uint32_t)>& ATailleMaxDonnees,
                        uint32_t ATailleMaxAbsolue, TypeEnteteOrdre& AEntete, QByteArray& ADonnees,
                        bool& ADonneesIgnorees);
  struct TFlux;
  std::unique_ptr<TFlux> FFlux;
};

enum class TypeEtatDecodage : uint8_t {
  Attente,  // no complete frame: the buffer is as it was
  Ordre,    // a frame was consumed (code 0 and no data for a dropped encrypted frame)
  Erreur,   // a protocol error: Erreur holds the report text
};

struct TypeOrdreDecode {
  uint32_t OrdreID = 0;
  TypeInfosEchange Origine;
  // The data length as the record gives it; Donnees holds that many bytes unless DonneesIgnorees.
  uint32_t Taille = 0;
  QByteArray Donnees;
  // The length exceeded the order's maximum: the data were checked and dropped.
  bool DonneesIgnorees = false;
  // The format byte of the outer frame the order came in: 0 or 1 clear, 2 encrypted (a dropped
  // encrypted frame too). Lets a connection that must be encrypted refuse what came in clear.
  uint8_t FormatRecu = 0;
};

struct TypeResultatDecodage {
  TypeEtatDecodage Etat = TypeEtatDecodage::Attente;
  TypeOrdreDecode Ordre;
  // The report's text (DecoderOrdre), and the failure it was made from (both entry points).
  QString Erreur;
  TypeDetailErreurDecodage Detail;
  bool BufferVide = false;  // the whole buffer was cleared
  // The frame's header announced a length no frame of this connection can have (above
  // TailleMaxTrame or the connection's cap): the stream cannot be followed any more.
  bool TailleImpossible = false;
};

// Takes frames out of a connection's receive buffer.
class TDecodeurTrames {
 public:
  // The largest data length accepted for a code (its TailleMax when it is registered, 0 when not);
  // without a lookup, TailleMaxTrame.
  using TypeRechercheTailleMax = std::function<uint32_t(uint32_t AOrdreID)>;

  TDecodeurTrames();
  explicit TDecodeurTrames(TypeRechercheTailleMax ARecherche);
  ~TDecodeurTrames();
  TDecodeurTrames(const TDecodeurTrames&) = delete;
  TDecodeurTrames& operator=(const TDecodeurTrames&) = delete;

  void SetRechercheTailleMax(TypeRechercheTailleMax ARecherche) { FRecherche = std::move(ARecherche); }
  // An overall cap on a frame's body and on an order's data (0: none, only TailleMaxTrame). A
  // larger body or data length, or data and the bytes skipped after them longer together, is a
  // decoding error. Set by the transport before login.
  void SetTailleMaxGlobale(uint32_t ATaille) { FTailleMaxGlobale = ATaille; }
  uint32_t GetTailleMaxGlobale() const { return FTailleMaxGlobale; }

  // Decodes one frame (see TypeEtatDecodage). AFormatReception is the receiving direction's.
  // Re-raises EOutOfMemory and std::bad_alloc after clearing the buffer.
  TypeResultatDecodage DecoderOrdre(TBufferDynamique& ABuffer, const TypeFormatFlux& AFormatReception);
  // The same on contiguous bytes: AConsommes is what the frame took (0 while it is incomplete, all
  // of them after an error, as the buffer form clears its buffer). Encrypted frames are opened with
  // AChiffreur when given (a connection's own cipher, keyed by AFormatReception.Cle), else with a
  // cipher kept here for that key text. An error is given as Detail only (no message is made:
  // see TypeDetailErreurDecodage). A failed allocation raises, with AConsommes at ATaille.
  TypeResultatDecodage DecoderContigu(const uint8_t* AOctets, qint64 ATaille, qint64& AConsommes,
                                      const TypeFormatFlux& AFormatReception,
                                      TChiffreurClientServeur* AChiffreur = nullptr);
  // Drops the cipher kept for that key text.
  void OublierCle(const TypeChaineCourte60& ACle) { FChiffreur.Oublier(ACle); }

 private:
  TypeResultatDecodage Decoder(TBufferDynamique& ABuffer, const TypeFormatFlux& AFormatReception);
  // The frame's body (whole): inflated, or opened then inflated; raises the failures.
  void TraiterCorps(uint8_t AFormat, const uint8_t* ACorps, qint64 ATaille, const TypeFormatFlux& AFormatReception,
                    TChiffreurClientServeur* AChiffreur, TypeResultatDecodage& AResultat);
  void Inflater(const uint8_t* ACorps, qint64 ATaille, TypeOrdreDecode& AOrdre);
  uint32_t TailleMaxDonnees(uint32_t AOrdreID) const;
  qint64 TailleMaxCorps() const;

  TypeRechercheTailleMax FRecherche;
  uint32_t FTailleMaxGlobale = 0;
  TDecompresseurTrames FDecompresseur;
  TChiffreurTrames FChiffreur;
  QByteArray FCorps;    // reused: the body read from the buffer
  QByteArray FClair;    // reused: the deciphered clear frame, wiped after each frame
};
