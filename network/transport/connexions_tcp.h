#pragma once
// The bytes of the TCP server's connections, apart from every decision about them.
//
// A connection's descriptor is read with recv and written with sendmsg by exactly one loop: the
// main thread's (through the epoll dispatcher's direct descriptors when it is ours, Qt socket
// notifiers under Qt's own loop), or one of a few worker threads, each with an epoll loop of its
// own (TBoucleEpoll); connections go to the workers in turn. A loop reads, cuts frames out of what
// it read, opens them (the connection's own cipher context, kept while its key stays) and
// inflates them; it compresses the records the main thread gives it (a small record it already
// compressed for this connection is taken from its cache: zlib's default level gives the same
// bytes for the same record), enciphers them with the connection's send key and sends them, the
// frames of one batch in one call.
//
// Everything the frames ask for is decided on the main thread, in order: a loop hands the main
// thread one unit of a connection at a time (an order, a decoding error, the end of the stream)
// and decodes that connection's next frame only once the main thread has handled it and said
// whether to go on (Reprendre), after the stream formats, keys and caps the handling changed; the
// main thread's own loop handles at most TFluxConnexion::TramesParTour frames of a connection a
// turn. Either way, a peer that pipelines thousands of frames in one read waits behind the others. A
// frame is thus decoded with the state its predecessor left, as on a single thread, and the
// connection's orders run one after the other. The main thread never waits for a loop: its
// commands (sends, state changes, closes) are queued and handed over together at the end of what
// it is doing, and the units come back through one queue that a descriptor of the main loop
// announces, unless the main thread is taking units already (it then looks again before it
// waits).
//
// Caps the loops enforce, with the values the main thread gives: a connection's unread bytes
// (its frame cap plus one header and a socket read), the unread bytes of all connections together
// (whoever passes it is closed, only when it holds more than a socket read), and, checked on the
// main thread before each send, a connection's bytes waiting to be sent, and those of all
// connections together (TEmissionTotale). While a unit of a connection is with the main thread, its
// loop reads at most one socket read's worth of bytes ahead of it and then leaves the rest in the
// system (reading pauses), as the main loop does; the pause is decided after each read and on each
// resumption, so that a peer that pipelines is served alike by every loop and a slow main thread
// never makes a loop buffer without bound. A connection a loop closes leaves its tables at once and
// its state is freed at the end of the loop's pass (the handler that closed it may still hold it).
//
// A worker may also work out, for an order it decoded, what the handling of that order will need
// and decides nothing (IPretraiteurOrdres: the search of the keys that open an identification
// envelope); the result goes with the unit, and the main thread's handler uses it only while it
// still holds, doing the work itself otherwise.
//
// Thread rules: a TFluxConnexion belongs to one loop's thread; TConnexionTcp and TBouclesConnexions'
// public operations belong to the main thread; TPartageConnexion is what both see (atomics).

#include "chiffrement_aes.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class QObject;
class QSocketNotifier;
class QTcpSocket;
class TBufferDynamique;
class TBouclesConnexions;

namespace plateforme {
class TBoucleEpoll;
class TDistributeurEvenementsEpoll;
}  // namespace plateforme

// The bytes waiting to be sent over all the connections of a server, and the part of them that
// belongs to connections already cut and not yet freed by their loop (gone for every decision).
struct TEmissionTotale {
  std::atomic<int64_t> Octets{0};
  std::atomic<int64_t> EnSortie{0};
  // What the connections still served hold.
  int64_t Servie() const { return Octets.load(std::memory_order_relaxed) - EnSortie.load(std::memory_order_relaxed); }
};

// What the main thread and a connection's loop both see.
struct TPartageConnexion {
  // The bytes the main thread handed over for sending and the system has not taken yet.
  std::atomic<int64_t> OctetsEmission{0};
  // When bytes were last read (steady milliseconds, plateforme::TBoucleEpoll::MaintenantMs).
  std::atomic<int64_t> DerniereLecture{0};
  // The bytes the system has taken from the send queue since the connection opened, and when it
  // last took some (steady milliseconds): how much and how lately the peer reads.
  std::atomic<int64_t> OctetsPris{0};
  std::atomic<int64_t> DernierePrise{0};
  // When the oldest byte still waiting was first offered to the system and refused (steady
  // milliseconds; 0: nothing offered waits). Bytes queued and not yet offered (those of the
  // current turn) do not count: how long a peer has failed to take what it was given.
  std::atomic<int64_t> AttenteDepuis{0};
  // The total these bytes count in (set before the connection reaches its loop), and what of
  // them was counted as leaving when the main thread cut the connection.
  std::shared_ptr<TEmissionTotale> Totale;
  std::atomic<int64_t> EnSortie{0};

  void AjouterEmission(int64_t ANombre) {
    OctetsEmission.fetch_add(ANombre, std::memory_order_relaxed);
    if (Totale) Totale->Octets.fetch_add(ANombre, std::memory_order_relaxed);
  }
  // The connection's queue is gone (its loop freed it): nothing of it counts any more.
  void OublierEmission() {
    const int64_t reste = OctetsEmission.exchange(0);
    const int64_t sortie = EnSortie.exchange(0);
    if (!Totale) return;
    Totale->Octets.fetch_sub(reste);
    Totale->EnSortie.fetch_sub(sortie);
  }
};

// One connection as the main thread knows it: what the connection record (TypeClientIP::
// SocketClient) points to. Made by the server transport at admission, freed once the record is
// gone and its loop has closed the descriptor.
class TConnexionTcp {
 public:
  enum class TypeEtat : uint8_t {
    Ouverte,
    Fermeture,  // a close that lets the queued bytes leave first is under way
    Fermee,
  };

  // A handle with no descriptor (a key for the tables, in tests).
  TConnexionTcp() = default;
  TConnexionTcp(int32_t AIdent, int ADescripteur, const sockaddr_in& AAdresse);
  TConnexionTcp(const TConnexionTcp&) = delete;
  TConnexionTcp& operator=(const TConnexionTcp&) = delete;

  int32_t Ident() const { return FIdent; }
  // The descriptor while the connection is open; -1 afterwards (its loop closed it).
  int Descripteur() const { return FEtat == TypeEtat::Ouverte ? FDescripteur : -1; }
  const sockaddr_in& Adresse() const { return FAdresse; }
  // "a.b.c.d", made once.
  const QString& TexteAdresse() const { return FTexteAdresse; }
  TypeEtat Etat() const { return FEtat; }
  bool EstOuverte() const { return FEtat == TypeEtat::Ouverte; }
  // Served by a worker loop (not the main thread's).
  bool SurUnFil() const { return FBoucle >= 0; }
  TPartageConnexion& Partage() const { return *FPartage; }
  const std::shared_ptr<TPartageConnexion>& PartagePointeur() const { return FPartage; }

  // The peer ended its stream in order: the connection is closing while its answers leave.
  bool FinParPair = false;
  // The client-to-contact socket it came from (nil for an accepted connection).
  QTcpSocket* Contact = nullptr;
  // An accepted connection, counted among its address's ones while its record exists; whether it
  // is counted now, and as logged in or not.
  bool ParAdresse = false;
  bool AdresseComptee = false;
  bool AdresseLogue = false;
  // Counted among its account's connections: the account and the logged-in state it is counted
  // with (0: not counted).
  uint32_t CompteUtilisateur = 0;
  bool CompteLogue = false;
  // The read admission last granted: by which blacklist, at which generation, for which machine.
  bool AdmissionValide = false;
  const void* ListeAdmise = nullptr;
  uint64_t GenerationAdmise = 0;
  QString MachineAdmise;
  // The receiving state last handed to the loop, and its version.
  TypeFormatFlux FormatReception;
  uint32_t TailleMaxReception = 0;
  uint64_t VersionReception = 0;
  // The sending format last handed to the loop.
  TypeFormatFlux FormatEmission;
  // The hint last handed to the loop for the work it does ahead of the main thread (see
  // IPretraiteurOrdres; 0: none).
  uint32_t IndicePretraitement = 0;

 private:
  friend class TBouclesConnexions;
  int32_t FIdent = 0;
  int FDescripteur = -1;
  sockaddr_in FAdresse{};
  QString FTexteAdresse;
  TypeEtat FEtat = TypeEtat::Ouverte;
  int FBoucle = -1;  // the worker; -1: the main thread
  std::shared_ptr<TPartageConnexion> FPartage = std::make_shared<TPartageConnexion>();
};

// What a worker worked out for an order ahead of its handling (see IPretraiteurOrdres).
struct TPretraitement {
  virtual ~TPretraitement() = default;
};

// Work a worker does for the orders it decodes, before the main thread handles them: only what
// decides nothing and reads nothing the main thread changes without the pre-treater's own care.
// Called on the workers' threads, several at once.
class IPretraiteurOrdres {
 public:
  virtual ~IPretraiteurOrdres() = default;
  // For an order decoded from a connection whose hint the main thread set to AIndice (never 0):
  // what goes with its unit, or nil. Whatever it raises is dropped (the unit goes without).
  virtual std::shared_ptr<const TPretraitement> Pretraiter(uint32_t AOrdreID, const QByteArray& ADonnees,
                                                           uint32_t AIndice) = 0;
  // Whether Pretraiter may work on such an order (true when it cannot tell): the loop hands the
  // main thread the units it holds before that work, not after.
  virtual bool Concerne(uint32_t /*AOrdreID*/, uint32_t /*AIndice*/) const { return true; }
};

// What a loop hands the main thread.
struct TUniteConnexion {
  enum class TypeGenre : uint8_t {
    Ordre,                // a frame, decoded
    Erreur,               // a frame that does not decode (its bytes, and those after it, dropped)
    Fin,                  // the peer closed, or the connection failed (Errno; 0: closed in order)
    FileReceptionPleine,  // past a receive cap (Octets: what the connection held)
    FermetureTerminee,    // a close asked by the main thread is done
  };
  TypeGenre Genre = TypeGenre::Ordre;
  int32_t Ident = 0;
  TypeOrdreDecode Ordre;
  // The version of the receiving state the frame was decoded with.
  uint64_t VersionReception = 0;
  // What the worker worked out for the order (nil: nothing).
  std::shared_ptr<const TPretraitement> Pretraitement;
  TypeDetailErreurDecodage Erreur;
  bool TailleImpossible = false;
  int Errno = 0;
  bool ErreurEcriture = false;  // the failure came from a send
  qint64 Octets = 0;
  // For the transfer-time trace, while it is on (0 otherwise): when the reads that brought the
  // frame's first and last bytes came (steady milliseconds, plateforme::TBoucleEpoll::MaintenantMs).
  int64_t DebutLecture = 0;
  int64_t FinLecture = 0;
};

// The sizes the orders accept, by code (for the loops' decoders).
using TypeTableTailles = std::unordered_map<uint32_t, uint32_t>;

// A loop's work areas for what it sends: a compressed frame and an enciphered one.
struct TZonesEmission {
  QByteArray Claire;
  QByteArray Chiffree;
};

// A connection's bytes, in the thread of its loop.
class TFluxConnexion {
 public:
  // The send queue's gathering: up to this much small frames wait for one write.
  static constexpr qint64 TailleEcritureGroupeeMax = 64 * 1024;
  static constexpr qint64 TailleEnvoiDirectMax = 16 * 1024;
  // The records whose compressed frame is kept for the next identical record, and how many.
  static constexpr qsizetype TailleMaxRecordCache = 64;
  static constexpr size_t NombreReponsesCachees = 4;
  // The frames of one connection a loop's turn handles at most: a peer that pipelines thousands
  // of them in one read waits its turn behind the other connections' events.
  static constexpr int TramesParTour = 32;

  TFluxConnexion(int32_t AIdent, int ADescripteur, std::shared_ptr<TPartageConnexion> APartage,
                 std::atomic<int64_t>* AReceptionTotale);
  // Gives back its unread bytes to the total and wipes its keys; the descriptor is the loop's.
  ~TFluxConnexion();
  TFluxConnexion(const TFluxConnexion&) = delete;
  TFluxConnexion& operator=(const TFluxConnexion&) = delete;

  int32_t Ident() const { return FIdent; }
  int Descripteur() const { return FDescripteur; }
  TPartageConnexion& Partage() { return *FPartage; }

  // --- receiving ---
  enum class TypeLecture : uint8_t { Rien, Octets, Fin, Erreur, Pleine };
  // Reads what the socket holds (at most AMaxLecture, itself at most 256 KiB, a call), into AZone first when nothing waits
  // (the loop's read area; what a unit does not take is then kept by the connection), else at the
  // end of its own bytes. Pleine: past the connection's own cap, or past the total (ALimiteTotale)
  // while holding more than a socket read; the bytes are then dropped and AOctets says how many.
  TypeLecture Lire(QByteArray& AZone, qint64 ALimiteTotale, int& AErrno, qint64& AOctets, qint64 AMaxLecture);
  // Cuts one unit out of the unread bytes: an order or an error; false when no frame is whole.
  bool Decoder(TDecodeurTrames& ADecodeur, TUniteConnexion& AUnite);
  // After a pass: keeps what remains of the loop's read area.
  void AncrerZone();
  qint64 EnAttente() const { return FFin - FDebut; }
  // Drops the unread bytes (a half frame no later read can complete) and gives them back to the total.
  void AbandonnerReste() { Consommer(EnAttente()); }
  void ChangerReception(const TypeFormatFlux& AFormat, uint32_t ATailleMax, uint64_t AVersion);
  uint32_t TailleMaxReception() const { return FTailleMaxReception; }

  // --- sending ---
  void ChangerEmission(const TypeFormatFlux& AFormat);
  // A whole inner record: compressed (or its kept frame), enciphered when the direction is, queued.
  // AComptePoste is what the main thread counted for it in OctetsEmission (made exact here). False
  // when compression failed (nothing queued).
  bool AjouterOrdre(const QByteArray& ARecord, TCompresseurTrames& ACompresseur, TZonesEmission& AZones,
                    int64_t AComptePoste);
  // A clear frame (compressed once for several connections): enciphered when the direction is.
  void AjouterTrame(const QByteArray& ATrameClaire, TZonesEmission& AZones, int64_t AComptePoste);
  // Hands the system what waits; the bytes taken, -1 with AErrno on a failure.
  qint64 Ecrire(int& AErrno);
  bool EmissionVide() const;
  qint64 TailleEmission() const;
  // The queue itself (the main thread's records alias it while the connection is on the main loop).
  TBufferDynamique* FileEmission() const { return FEmission; }
  // The kept compressions (for the tests).
  size_t NombreReponsesEnCache() const { return FCache.size(); }

  // --- the loop's bookkeeping ---
  bool UniteEnCours = false;       // a unit is with the main thread
  bool AttendreLecture = false;    // the main thread said to stop until new bytes come
  bool FinLue = false;             // the stream ended (or failed: ErrnoFin, ErreurEcriture)
  int ErrnoFin = 0;
  bool ErreurEcriture = false;
  bool FinSignalee = false;
  bool LectureSuspendue = false;   // reading paused while a unit is away and bytes pile up
  bool EcritureArmee = false;      // waits for the socket to take more
  bool EnvoiDiffere = false;       // small frames wait for the end of the turn (main loop)
  bool Fermeture = false;          // the main thread asked for a close that lets the queue leave
  uint64_t EcheanceFermeture = 0;
  bool Fermee = false;
  uint32_t MasqueCourant = 0;
  uint32_t IndicePretraitement = 0;  // the main thread's hint for IPretraiteurOrdres (0: none)

 private:
  void NoterLus(qint64 ANombre);
  void Consommer(qint64 ANombre);
  // The transfer-time trace's marks: a read that came at AInstant, and the marks of the bytes
  // consumed forgotten.
  void NoterMarqueLecture(int64_t AInstant);
  void OublierMarquesLues();
  // Puts ATrame (a clear frame) into the queue in the sending format.
  void FileTrame(const QByteArray& ATrame, QByteArray& AZone);
  void AjusterCompte(int64_t AComptePoste, int64_t AReel);

  int32_t FIdent;
  int FDescripteur;
  std::shared_ptr<TPartageConnexion> FPartage;
  std::atomic<int64_t>* FReceptionTotale;
  // The unread bytes: [FDebut, FFin) of FRecu, or of the loop's area while FDansZone.
  QByteArray FRecu;
  const QByteArray* FZone = nullptr;
  bool FDansZone = false;
  qint64 FDebut = 0;
  qint64 FFin = 0;
  // The bytes read since the connection opened.
  int64_t FOctetsLus = 0;
  // While the transfer-time trace is on, when the unread bytes came: for the last reads, oldest
  // first, the count of bytes read once each was done and its time. Past NombreMarquesMaxLecture
  // reads the newest mark takes the later ones (its end and time move on), so that the first read
  // of what waits and the last one stay exact whatever the number of pieces.
  struct TypeMarqueLecture {
    int64_t Fin = 0;
    int64_t Instant = 0;
  };
  static constexpr int NombreMarquesMaxLecture = 8;
  TypeMarqueLecture FMarquesLecture[NombreMarquesMaxLecture];
  int FPremiereMarque = 0;
  int FNombreMarques = 0;
  // Receiving state.
  TypeFormatFlux FFormatReception;
  uint32_t FTailleMaxReception = 0;
  uint64_t FVersionReception = 0;
  std::shared_ptr<TChiffreurClientServeur> FChiffreurReception;
  // Sending state.
  TypeFormatFlux FFormatEmission;
  std::shared_ptr<TChiffreurClientServeur> FChiffreurEmission;
  TBufferDynamique* FEmission;
  struct TypeReponseCachee {
    QByteArray Record;
    QByteArray Trame;  // the clear frame
    uint64_t Usage = 0;
  };
  std::vector<TypeReponseCachee> FCache;
  uint64_t FUsage = 0;
  // The bytes the system has taken since the connection opened, and the marks of the refused
  // ones: up to which of them (counted from the first byte ever queued) an offer was refused, and
  // when. At most NombreMarquesMax marks: past it, the newest mark grows.
  struct TypeMarqueRefus {
    int64_t Fin;
    int64_t Instant;
  };
  static constexpr size_t NombreMarquesMax = 64;
  int64_t FEcrits = 0;
  std::deque<TypeMarqueRefus> FRefus;
  void NoterRefus(int64_t AMaintenant);
};

// The loops of a server's connections: the main thread's alone (ANombreFils 0), or that many
// worker threads. Every public operation belongs to the main thread.
class TBouclesConnexions {
 public:
  // The main thread's handler of each unit: true goes on with that connection's frames, false
  // waits for its next bytes (an order's handler asked it, or an error).
  using TypeGestionnaireUnite = std::function<bool(TUniteConnexion& AUnite)>;
  // The sizes the orders accept, for the main loop's decoder.
  using TypeRechercheTaille = std::function<uint32_t(uint32_t AOrdreID)>;

  TBouclesConnexions(int ANombreFils, TypeGestionnaireUnite AGestionnaire, TypeRechercheTaille ARecherche);
  // Stops the workers (what was queued is carried out first) and closes every descriptor left.
  ~TBouclesConnexions();
  TBouclesConnexions(const TBouclesConnexions&) = delete;
  TBouclesConnexions& operator=(const TBouclesConnexions&) = delete;

  int NombreFils() const { return int(FFils.size()); }
  size_t NombreConnexions() const { return FConnexions.size(); }

  // --- settings (taken at once by every loop) ---
  void SetTailleMaxReceptionTotale(qint64 AValeur) { FTailleMaxReceptionTotale.store(AValeur); }
  // The unread bytes of all connections.
  qint64 ReceptionTotale() const { return FReceptionTotale.load(); }
  // The bytes waiting to be sent to the connections still served (those cut by Fermer no longer
  // count, though their loop may not have freed them yet), and to all of them.
  qint64 EmissionTotale() const { return FEmissionTotale->Servie(); }
  qint64 EmissionTotaleRetenue() const { return FEmissionTotale->Octets.load(std::memory_order_relaxed); }
  // When the main thread's event loop last began a pass (steady milliseconds,
  // plateforme::TBoucleEpoll::MaintenantMs): what was sent or refused since belongs to the current
  // turn.
  int64_t DebutTour() const { return FDebutTour; }
  // The gathering of small frames into one write at the end of the main loop's turn (on by
  // default); the workers gather what one batch of commands sends.
  void SetRegroupementEnvois(bool AValeur) { FRegroupement = AValeur; }
  int64_t NombreEcrituresGroupees() const { return FEcrituresGroupees.load(); }
  // The order sizes for the workers' decoders (a new table after a declaration).
  void ChangerTableTailles(std::shared_ptr<const TypeTableTailles> ATable);
  // The workers' pre-treater (nil: none); the main thread's own loop has none.
  void ChangerPretraiteur(std::shared_ptr<IPretraiteurOrdres> APretraiteur);

  // --- connections ---
  // Takes the descriptor (non-blocking) into a loop, with its first states.
  void Ajouter(TConnexionTcp* AConnexion, const TypeFormatFlux& AReception, uint32_t ATailleMaxReception,
               const TypeFormatFlux& AEmission);
  // Closes it: at once (what waits is dropped), or once the queue has left (at most ADelaiMs; a
  // FermetureTerminee unit then says it is done). The handle stays the caller's.
  void Fermer(TConnexionTcp* AConnexion, bool AGracieux, int ADelaiMs);
  // Handed over to a worker at once, or, with AAvecReprise, together with the go-ahead of the unit
  // of that connection being handled (the state that unit's handling leaves: the go-ahead follows
  // it in the same hand-over, and nothing of the connection is decoded before it).
  void ChangerReception(TConnexionTcp* AConnexion, const TypeFormatFlux& AFormat, uint32_t ATailleMax,
                        bool AAvecReprise = false);
  void ChangerEmission(TConnexionTcp* AConnexion, const TypeFormatFlux& AFormat);
  // The connection's hint for the pre-treater, in force for the frames decoded after the unit
  // being handled.
  void ChangerIndicePretraitement(TConnexionTcp* AConnexion, uint32_t AIndice);
  // Sends a whole inner record (compressed and enciphered by the loop), or a clear frame.
  void EnvoyerOrdre(TConnexionTcp* AConnexion, QByteArray ARecord);
  void EnvoyerTrame(TConnexionTcp* AConnexion, const std::shared_ptr<const QByteArray>& ATrame);
  // What waits for the connection leaves now.
  void Vider(TConnexionTcp* AConnexion);
  // The main loop's send queue of a connection (nil on a worker).
  TBufferDynamique* FileEmissionPrincipale(const TConnexionTcp* AConnexion) const;
  // Hands the workers what was queued for them; the main loop's gathered frames leave too.
  void Pousser();

 private:
  class TFil;
  class TObservateurPrincipal;
  struct TCommande;
  struct TEtatPrincipal;

  // --- the main loop ---
  void SurPretPrincipal(int32_t AIdent, uint32_t AEvenements);
  // Reads the units of a connection's bytes and hands them over, one after the other.
  void AvancerPrincipal(TEtatPrincipal& AEtat);
  void EcrirePrincipal(TEtatPrincipal& AEtat, bool AGroupee);
  // Puts what AAjout adds into a main-loop connection's queue (nothing when it answers false, the
  // connection closed when it throws), then writes it now, or at the end of the turn with the other
  // small sends. False when the connection no longer takes anything (AAjout not called).
  template <typename TAjout>
  bool AjouterPrincipal(int32_t AIdent, TAjout&& AAjout);
  void MasquePrincipal(TEtatPrincipal& AEtat);
  // Stops watching and closes (properly: after a shutdown, what the peer still sent read).
  void FermerPrincipal(int32_t AIdent, bool AProprement);
  void FinirFermeturePrincipal(int32_t AIdent, bool AProprement);
  // A unit told at the end of the turn (what a send found, a close that ended).
  void SignalerPrincipal(TUniteConnexion AUnite);
  void PlanifierTour();
  void Tour();
  // --- the workers ---
  void Poster(int AFil, TCommande&& ACommande);
  void SurUnitesFils();
  void TraiterUnites();
  // The main thread's loop begins a pass or is about to wait: commands left go, and units
  // published meanwhile are signalled.
  void EntreePasse();
  void CesserAttention();
  void SignalerUnites();
  // How many times the main thread takes the units published while it handled the previous ones
  // before it lets its loop's other events pass.
  static constexpr int ToursUnitesParSignal = 8;

  TypeGestionnaireUnite FGestionnaire;
  TypeRechercheTaille FRecherche;
  std::vector<std::unique_ptr<TFil>> FFils;
  int FProchainFil = 0;
  // The connections by ident: their loop (main thread's bookkeeping).
  std::unordered_map<int32_t, int> FConnexions;
  std::atomic<int64_t> FReceptionTotale{0};
  std::shared_ptr<TEmissionTotale> FEmissionTotale = std::make_shared<TEmissionTotale>();
  std::atomic<int64_t> FTailleMaxReceptionTotale{int64_t(256) * 1024 * 1024};
  std::atomic<int64_t> FEcrituresGroupees{0};
  bool FRegroupement = true;

  // The main loop's connections.
  std::unordered_map<int32_t, std::unique_ptr<TEtatPrincipal>> FPrincipales;
  std::vector<std::unique_ptr<TEtatPrincipal>> FPrincipalesFermees;  // freed at the end of the turn
  std::vector<int32_t> FDifferes;
  // The main loop's connections whose frames wait for the next turn.
  std::vector<int32_t> FReprises;
  TDecodeurTrames FDecodeurPrincipal;
  TCompresseurTrames FCompresseurPrincipal;
  TZonesEmission FZonesPrincipales;
  QByteArray FZonePrincipale;
  plateforme::TDistributeurEvenementsEpoll* FDistributeur = nullptr;
  std::unique_ptr<QObject> FContexte;
  bool FTourPlanifie = false;
  int64_t FDebutTour = 0;

  // Units from the workers: the queue they fill, its descriptor, and what is being handled.
  std::mutex FVerrouUnites;
  std::vector<TUniteConnexion> FUnitesRecues;
  bool FUnitesSignalees = false;
  int FSignalUnites = -1;
  bool FSignalDirect = false;  // on the program's dispatcher (else a Qt notifier)
  // The main thread's loop is the program's dispatcher (see the constructor); commands wait for
  // its next pass; the main thread is taking units (the workers then publish without signalling).
  bool FPasseSignalee = false;
  bool FPousseeAttendue = false;
  std::atomic<bool> FPrincipalAttentif{false};
  // The main loop's observer of the connections and of the units' descriptor.
  std::unique_ptr<TObservateurPrincipal> FObservateurUnites;
  QObject* FNotificateurUnites = nullptr;
  std::deque<TUniteConnexion> FUnitesATraiter;
  bool FEnTraitement = false;
  // The commands for each worker, handed over by Pousser.
  std::vector<std::vector<TCommande>> FCommandes;
};
