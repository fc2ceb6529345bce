#pragma once
// TCommunicationTcpServeur, the controller's TCP server. It listens on the server port, accepts
// the connections of data servers, HTTP servers, relays, web services and clients, and keeps one
// TypeClientIP record per connection in a TXiClientConnecte table (only while active). It admits
// the peers an intermediary (relay or HTTP server) carries over its own connection, sends each
// frame to one connection or to a set of them with each connection's own stream format, watches
// silent connections, connects out to the peers it was told to contact, and removes a connection
// with everything that hangs on it. Every decision about an address goes through the IP blacklist
// and the address filter hook.
//
// The connections' bytes are not read through Qt sockets: each accepted (or contacted) descriptor
// goes to a connection loop (connexions_tcp.h), the main thread's or one of GetNombreFils worker
// threads, which reads it with recv, cuts and opens the frames, compresses and enciphers what is
// sent and writes it. Everything else happens here, on the main thread, in order: each decoded
// frame of a connection is dispatched (the order table, the handshake, the orders) before the next
// one of that connection is decoded, with the formats, keys and caps its handling left. The
// workers' number is the machine setting NomReglageFilsReseau, else the cores the process may use
// (at most NombreMaxFilsAutomatique); 0 keeps everything on the main thread, as the tests of the
// transport itself do (SetNombreFils). Qt's own loop (the window program) runs the workers alike:
// they have loops of their own; the main thread's connections are then watched by Qt notifiers.
//
// Protections of its own:
// - a connection that has not authenticated itself (TypeClientIP::Authentifie, set by the server
//   component) is closed once its grace delay (120 s from its acceptance) is over, whatever
//   DeconnexionClientsInactifs says; for an authenticated one that flag decides, as for any;
// - until a peer is logged in (record status below DemandeModif), a frame's body and an order's
//   data are capped (GetTailleMaxReceptionNonAuthentifie), and every connection's receive queue is
//   bounded: a peer that floods loses its own connection, journalled;
// - the send queue of each connection is bounded (GetTailleMaxFileEmission beyond what its socket
//   takes, GetTailleMaxTamponSocket, which is also its socket's send buffer), and more tightly until
//   the peer is logged in (GetTailleMaxFileEmissionNonLogue): a peer that does not read loses its
//   own connection, journalled; and the bytes waiting to be sent to all connections together are
//   bounded (GetTailleMaxEmissionTotale): a send that would pass the bound first cuts connections,
//   each journalled, until the send fits well below it (or, for a send too large for the margin,
//   within it): those being closed first, then those whose peers have failed longest to take what
//   they were given (the age of the oldest byte the system refused them), the account holding most
//   and the connection holding most first among alike waits; bytes just sent (not yet offered to
//   the system, or refused less than AttenteMinCoupure ago) cut nobody and may pass the bound up
//   to twice it, so that a peer that reads is never cut for what it was just sent, and peers that
//   do not read, however many connections they open, never push out a peer that reads;
// - the connection an order names as its origin must be the connection it arrived on (0 stands
//   for it), or one of the peers that connection carries as an intermediary; anything else is a
//   protocol error and the order is dropped; an order of a carried peer that has already gone is
//   dropped without counting against the intermediary; an origin is always a single connection;
// - only an authenticated relay or HTTP server that identified as such may announce peers it
//   carries, at most GetNbMaxConnexionsFilles of them, and each announced address must pass the
//   address filter;
// - once a connection has identified (TypeClientIP::GenreFixe) its kind is fixed: a host announce
//   of another kind is journalled ("Sécurité") and closes it; one of the same kind still updates it;
// - a peer behind an intermediary that is disconnected loses its record at once (it has no
//   socket whose closing would remove it);
// - a connection not logged in (authenticated or not) is closed once its grace delay is over;
// - a frame header announcing a length no frame of the connection can have closes it at once;
// - after login a frame's body and an order's data are capped too (GetTailleMaxReceptionLogue,
//   the largest the orders peers send need), and the bytes all connections hold in their receive
//   queues together are capped (GetTailleMaxReceptionTotale): the connection whose frame would
//   pass it is closed, journalled, and the others go on;
// - accepted connections are capped per source address (all of them, and those not logged in)
//   and per account (direct connections authenticated as one user: not logged in, and logged in;
//   an identification proves no password and counts against no account),
//   counted as connections come, change and go (compteurs_connexions.h); the defaults are
//   generous, and a site changes them with the machine settings values of CleReglagesConnexions
//   read at activation (NomReglage* below). A refusal is journalled ("Sécurité") at most once per
//   address and minute;
// - the blacklist is asked about a connection's address before its frames are handled whenever it
//   changed since it last allowed it (its generation) or the connection's machine identifier did;
// - when accept fails for want of descriptors, accepting stops for DelaiRepriseAcceptation
//   instead of failing again at once (journalled once until an accept succeeds again).
//
// Every admitted connection (accepted, or contacted by the server) has TCP_NODELAY: the frames of
// one turn of the main loop (one batch of a worker) leave together, at once.
//
// Main thread only, but for the worker loops. A connection can disappear between two events, and
// within one (a hook, a send that finds a full queue): every operation reads its record again by
// ident. Connection handles are freed at the end of the turn that removed their record.

#include "communication_tcp.h"
#include "compteurs_connexions.h"
#include "connexions_tcp.h"
#include "horloge_injectable.h"
#include "journal_par_source.h"
#include "tables_pairs.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QObject;
class QTcpServer;
class QTcpSocket;
class QTimer;
class TEcheancierInactivite;
class TCommunicationTcpServeur;
class TTraceSimple;

ORB_CHAINE_RESSOURCE(VclCommTcp_RS_ExceptionLecture_SS, "VclCommTcp", "VclCommTcp_RS_ExceptionLecture_SS",
                     "Exception %s : %s");
ORB_CHAINE_RESSOURCE(VclCommTcp_RS_OrigineRefusee_DD, "VclCommTcp", "VclCommTcp_RS_OrigineRefusee_DD",
                     "Origine #%d refusée sur la connexion #%d");
ORB_CHAINE_RESSOURCE(VclCommTcp_RS_ChangementGenreRefuse_DDD, "VclCommTcp", "VclCommTcp_RS_ChangementGenreRefuse_DDD",
                     "Connexion #%d : changement de type de correspondant refusé après l'identification (%d vers %d)");
ORB_CHAINE_RESSOURCE(VclCommTcp_RS_IntermediaireRefuse_D, "VclCommTcp", "VclCommTcp_RS_IntermediaireRefuse_D",
                     "Demande d'identifiant de connexion refusée à la connexion #%d");
ORB_CHAINE_RESSOURCE(VclCommTcp_RS_FileReceptionPleine_DD, "VclCommTcp", "VclCommTcp_RS_FileReceptionPleine_DD",
                     "File de réception de la connexion #%d pleine (%d octets) : connexion fermée");
// What an address or an account already holds when a connection is refused for its cap.
ORB_CHAINE_NOMBRE(VclCommTcp_RS_Connexions_D, "VclCommTcp", "VclCommTcp_RS_Connexions_D", "%d connexion",
                  "%d connexions");
ORB_CHAINE_NOMBRE(VclCommTcp_RS_ConnexionsNonLoguees_D, "VclCommTcp", "VclCommTcp_RS_ConnexionsNonLoguees_D",
                  "%d connexion non loguée", "%d connexions non loguées");
ORB_CHAINE_RESSOURCE(VclCommTcp_RS_EmissionTotalePleine_DDD, "VclCommTcp", "VclCommTcp_RS_EmissionTotalePleine_DDD",
                     "Emission totale des connexions au-delà de %d octets : la connexion #%d, qui en tient %d sans les lire, est fermée");

// The kinds of change of the connected-clients table.
enum TypeGenreChangementClientsConnectes : uint8_t {
  GCCC_Initialisation = 0,
  GCCC_Finalisation = 1,
  GCCC_Creation = 2,
  GCCC_Modification = 3,
  GCCC_Suppression = 4,
};

// --- hooks ---
using TSurChangementClientsConnectes = std::function<void(
    uint32_t aIdentProfilServeur, TypeGenreChangementClientsConnectes aChangement, uint32_t aIdentConnexion)>;
using TSurChangementClientsAContacter = std::function<void()>;
// Whether a network order received on a connection may run.
using TSurAutoriserOrdre = std::function<bool(int32_t aIdentConnexion, const QString& aNomClasse, uint32_t aValeurA,
                                              uint32_t aValeurB)>;
// SurConnexion (transport, connection, 0) and SurDeconnexion (transport, connection, the data
// server's connection).
using TSurConnexionTcp =
    std::function<void(TCommunicationTcpServeur* ASender, int32_t aIdentConnexion, int32_t aIdentConnexionServeur)>;
// A new connection: the intermediary's own number for it (0 for a direct one), its identifier.
using TSurNouvelleConnexion = std::function<void(int32_t aIdentDemande, int32_t aIdentNouveau)>;
// A connection's record (direct or carried) has just been removed: what others kept for it goes.
using TSurEnregistrementSupprime = std::function<void(int32_t aIdentConnexion)>;
// An error of one of the server's connections (the handler decides what happens to it and may
// clear ACodeErreur; a code left set is only recorded).
using TSurErreurConnexion = std::function<void(TCommunicationTcpServeur* ASender, TConnexionTcp* AConnexion,
                                               TypeGenreErreurSocket AErreurEvenement, int& ACodeErreur)>;

class TCommunicationTcpServeur : public TCommunicationTcp {
 public:
  static constexpr int IntervalleContact = 10000;
  static constexpr int DelaiInactiviteParDefaut = 120000;
  // How long a close with a cause waits for the peer to take what was sent before it is cut.
  static constexpr int DelaiFermetureGracieuse = 5000;
  // The system's watch of accepted connections (TCP keep-alive): after this many seconds without
  // any segment from the peer, a probe every IntervalleSondesTcp seconds; NombreSondesTcp probes
  // unanswered end the connection. A peer whose machine or link died while its connection was idle
  // is thus noticed within DelaiSansSigneTcp + NombreSondesTcp * IntervalleSondesTcp seconds.
  static constexpr int DelaiSansSigneTcp = 60;
  static constexpr int IntervalleSondesTcp = 10;
  static constexpr int NombreSondesTcp = 6;
  // Caps before authentication: an order's data and a frame's body.
  static constexpr uint32_t TailleMaxReceptionNonAuthentifieParDefaut = 64 * 1024;
  // The send queue's cap before login.
  static constexpr qint64 TailleMaxFileEmissionNonLogueParDefaut = 1024 * 1024;
  // What one read event may bring beyond a connection's frame cap.
  static constexpr qint64 TailleTamponLectureSocket = 256 * 1024;
  static constexpr int NbMaxConnexionsFillesParDefaut = 1000;
  // After login: a frame's body and an order's data (the service calls and base reports peers
  // send stay far below; inflating this much holds a thread a few milliseconds), and the receive
  // queues of all connections together.
  static constexpr uint32_t TailleMaxReceptionLogueParDefaut = 2 * 1024 * 1024;
  static constexpr qint64 TailleMaxReceptionTotaleParDefaut = qint64(256) * 1024 * 1024;
  // The bytes waiting to be sent to all connections together: above one connection's largest
  // queue after login (a whole frame and its socket buffer), so that a single large send still
  // passes.
  static constexpr qint64 TailleMaxEmissionTotaleParDefaut = qint64(256) * 1024 * 1024;
  // When the send total is passed: how long the oldest byte the system refused a connection must
  // have waited before that connection may be cut for it (ms); bytes of the current turn never
  // have.
  static constexpr int64_t AttenteMinCoupure = 100;
  // The steps in which those waits are compared (ms).
  static constexpr int64_t PasAttente = 1000;
  // Direct connections from one address (all, and not logged in), and per account.
  static constexpr int NbMaxConnexionsParAdresseParDefaut = 1000;
  static constexpr int NbMaxConnexionsNonLogueesParAdresseParDefaut = 32;
  static constexpr int NbMaxConnexionsNonLogueesParCompteParDefaut = 16;
  static constexpr int NbMaxConnexionsLogueesParCompteParDefaut = 256;
  static constexpr int DelaiRepriseAcceptation = 1000;
  // The worker loops when nothing says how many: the cores the process may use, at most this.
  static constexpr int NombreMaxFilsAutomatique = 4;
  static constexpr int NombreMaxFils = 64;
  // Where a site changes the caps above (machine settings, integers; a value of 0 or less, or
  // none, keeps the default, except for NomReglageFilsReseau, where 0 keeps every connection on
  // the main thread).
  static constexpr const char* CleReglagesConnexions = "Software\\Velmora\\Orbalis\\Controleur\\Connexion";
  static constexpr const char* NomReglageConnexionsParAdresse = "Connexions par adresse";
  static constexpr const char* NomReglageConnexionsNonLogueesParAdresse = "Connexions non loguees par adresse";
  static constexpr const char* NomReglageConnexionsParCompte = "Connexions par compte";
  static constexpr const char* NomReglageConnexionsNonLogueesParCompte = "Connexions non loguees par compte";
  static constexpr const char* NomReglageTailleMaxTrameLogue = "Taille maximale des trames";
  static constexpr const char* NomReglageTailleMaxTrameNonLogue = "Taille maximale des trames avant login";
  static constexpr const char* NomReglageTailleMaxFileEmissionNonLogue = "File d'emission avant login";
  static constexpr const char* NomReglageTailleMaxReceptionTotale = "Reception totale maximale";
  static constexpr const char* NomReglageTailleMaxEmissionTotale = "Emission totale maximale";
  static constexpr const char* NomReglageConnexionsFilles = "Connexions par intermediaire";
  static constexpr const char* NomReglageFilsReseau = "Fils reseau";
  // The connection identifier of a change made by the controller itself.
  static constexpr int32_t IdentConnexionControleurLocal = 0x7FFFFFFF;

  TCommunicationTcpServeur();
  // Deactivates when still active, frees the contact timer and the clients-to-contact table.
  ~TCommunicationTcpServeur() override;

  // --- fields ---
  // Nil while inactive.
  TXiClientConnecte* GetClientsConnectes() const { return FClientsConnectes.get(); }
  TXiClientAContacter* GetClientsAContacter() const { return FClientsAContacter.get(); }
  int32_t GetProchainIdentConnexion() const { return FProchainIdent; }
  bool GetDeconnexionClientsInactifs() const { return FDeconnexionClientsInactifs; }
  void SetDeconnexionClientsInactifs(bool AValeur) { FDeconnexionClientsInactifs = AValeur; }
  // The port the server socket listens on (0 while inactive): the one the system chose for "0".
  uint16_t GetPortServeur() const;
  QTimer* GetTimerContact() const { return FTimerContact.get(); }

  // The worker loops of the next activation: -1 (by default) takes the machine setting, else the
  // cores the process may use (at most NombreMaxFilsAutomatique); 0 keeps the connections on the
  // main thread. GetNombreFils: the loops in use while active, else what the next activation takes.
  int GetNombreFilsDemande() const { return FNombreFilsDemande; }
  void SetNombreFils(int AValeur) { FNombreFilsDemande = AValeur < 0 ? -1 : std::min(AValeur, NombreMaxFils); }
  int GetNombreFils() const;

  // The inactivity delay of the connections made from now on (120,000 ms).
  int GetDelaiInactivite() const { return FDelaiInactivite; }
  void SetDelaiInactivite(int AMillisecondes) { FDelaiInactivite = AMillisecondes > 0 ? AMillisecondes : 1; }
  uint32_t GetTailleMaxReceptionNonAuthentifie() const { return FTailleMaxReceptionNonAuthentifie; }
  void SetTailleMaxReceptionNonAuthentifie(uint32_t AValeur) { FTailleMaxReceptionNonAuthentifie = AValeur; }
  qint64 GetTailleMaxFileEmissionNonLogue() const { return FTailleMaxFileEmissionNonLogue; }
  void SetTailleMaxFileEmissionNonLogue(qint64 AValeur) { FTailleMaxFileEmissionNonLogue = AValeur; }
  // The clock of the connection times (HeureConnexion); the system's by default. Not owned; nil
  // gives the system's back.
  const THorloge& GetHorloge() const { return *FHorloge; }
  void SetHorloge(const THorloge* AHorloge) { FHorloge = AHorloge ? AHorloge : &HorlogeSysteme(); }
  int GetNbMaxConnexionsFilles() const { return FNbMaxConnexionsFilles; }
  void SetNbMaxConnexionsFilles(int AValeur) { FNbMaxConnexionsFilles = AValeur; }
  uint32_t GetTailleMaxReceptionLogue() const { return FTailleMaxReceptionLogue; }
  void SetTailleMaxReceptionLogue(uint32_t AValeur) { FTailleMaxReceptionLogue = AValeur; }
  qint64 GetTailleMaxReceptionTotale() const { return FTailleMaxReceptionTotale; }
  void SetTailleMaxReceptionTotale(qint64 AValeur);
  // What the receive queues of all connections hold, together.
  qint64 GetReceptionTotale() const;
  qint64 GetTailleMaxEmissionTotale() const { return FTailleMaxEmissionTotale; }
  void SetTailleMaxEmissionTotale(qint64 AValeur) { FTailleMaxEmissionTotale = AValeur > 0 ? AValeur : 1; }
  // What waits to be sent to the connections still served, together.
  qint64 GetEmissionTotale() const;
  int GetNbMaxConnexionsParAdresse() const { return FNbMaxConnexionsParAdresse; }
  void SetNbMaxConnexionsParAdresse(int AValeur) { FNbMaxConnexionsParAdresse = AValeur; }
  int GetNbMaxConnexionsNonLogueesParAdresse() const { return FNbMaxConnexionsNonLogueesParAdresse; }
  void SetNbMaxConnexionsNonLogueesParAdresse(int AValeur) { FNbMaxConnexionsNonLogueesParAdresse = AValeur; }
  int GetNbMaxConnexionsParCompte() const { return FNbMaxConnexionsParCompte; }
  void SetNbMaxConnexionsParCompte(int AValeur) { FNbMaxConnexionsParCompte = AValeur; }
  int GetNbMaxConnexionsNonLogueesParCompte() const { return FNbMaxConnexionsNonLogueesParCompte; }
  void SetNbMaxConnexionsNonLogueesParCompte(int AValeur) { FNbMaxConnexionsNonLogueesParCompte = AValeur; }
  // The connections counted per address and per account.
  const TCompteursConnexions& Compteurs() const { return FCompteurs; }
  // Whether direct connection AIdentConnexion may become one of account AIdentUtilisateur's
  // connections, logged in (ALogue) or not, within that cap; a refusal is journalled. The handshake
  // asks before it answers, so that a peer past a cap is refused, never told it succeeded. True
  // for a carried peer, for account 0, and for a connection already counted so.
  bool AdmettreCompte(int32_t AIdentConnexion, uint32_t AIdentUtilisateur, bool ALogue);
  // Accepting is paused after a failure for want of descriptors.
  bool GetAcceptationSuspendue() const { return FAcceptationSuspendue; }
  // The listening socket's accept failed (Qt's acceptError): pauses accepting for a moment.
  void SurErreurAcceptation(int AErreur);
  // The gathering of one turn's frames into one write (see TBouclesConnexions), and the writes it
  // made since the activation.
  void SetRegroupementEnvois(bool AValeur);
  int64_t NombreEcrituresGroupees() const;
  // A connection on the main loop: its send queue (nil on a worker loop, or unknown).
  TBufferDynamique* FileEmission(int32_t AIdentConnexion) const;
  // The bytes handed to a connection's loop for sending that the system has not taken yet.
  qint64 OctetsEmissionEnAttente(int32_t AIdentConnexion) const;
  // How long the oldest byte the system refused the connection has waited (ms; 0: none waits;
  // -1: no such connection).
  int64_t AttenteEmissionConnexion(int32_t AIdentConnexion) const;
  // When bytes were last read from the connection (steady milliseconds of
  // plateforme::TBoucleEpoll::MaintenantMs, 0 when never); -1 when there is no such connection.
  int64_t DerniereLectureConnexion(int32_t AIdentConnexion) const;
  // The connection loaded the planning of that server profile: it holds it (a later holder takes
  // its place), and it is unloaded when the connection goes, whatever the peer's kind. False, and
  // nothing kept, when there is no such connection.
  bool AttacherPlanning(int32_t AIdentConnexion, uint32_t AIdentProfilServeur);
  // The connection that holds the loaded planning of that profile: the last one attached to it,
  // while the profile is loaded with that connection's address as its host; 0 when none.
  int32_t DetenteurPlanning(uint32_t AIdentProfilServeur) const;
  // Unloads the profile's planning when it is loaded (a call of the controller itself; failures
  // journalled).
  void DechargerPlanningServeur(uint32_t AIdentProfilServeur);
  // How long a graceful close lets the queue leave (ms; DelaiFermetureGracieuse by default).
  int GetDelaiFermetureGracieuse() const { return FDelaiFermetureGracieuse; }
  void SetDelaiFermetureGracieuse(int AValeur) { FDelaiFermetureGracieuse = std::max(AValeur, 0); }
  // Whether orders of that connection wait on the server component's side for their turn (an order
  // that waits for a check of another connection, and those behind it), and how long at most (ms;
  // below 0: none waits): a peer's orderly end of stream then closes its connection only once they
  // are answered (OrdresEnAttenteTermines), or after that delay, and the graceful close's delay
  // after that. Nil: nothing ever waits there.
  std::function<int(int32_t AIdentConnexion)> SurOrdresEnAttente;
  // The waiting orders of the connection are all answered: a close its peer's end of stream put
  // off starts now.
  void OrdresEnAttenteTermines(int32_t AIdentConnexion);
  // The work the worker loops do for the orders they decode before they are handled (see
  // IPretraiteurOrdres), and each connection's hint for it, read from its record whenever the
  // record is written (0: no work for that connection). Nil: none. The handler of an order finds
  // what was worked out for it in PretraitementCourant, while it runs.
  void SetPretraiteur(std::shared_ptr<IPretraiteurOrdres> APretraiteur,
                      std::function<uint32_t(const TypeClientIP& AClient)> AIndice);
  const TPretraitement* PretraitementCourant() const { return FPretraitementCourant; }

  // --- hooks (all empty at creation) ---
  TSurChangementClientsConnectes SurChangementClientsConnectes;
  TSurChangementClientsAContacter SurChangementClientsAContacter;
  TSurAutoriserOrdre SurAutoriserOrdre;
  TSurConnexionTcp SurConnexion;
  TSurConnexionTcp SurDeconnexion;
  TSurNouvelleConnexion SurNouvelleConnexion;
  TSurErreurConnexion SurErreurConnexion;
  // Set by the handshake (poignee_main_serveur.h) for the state it keeps per connection.
  TSurEnregistrementSupprime SurEnregistrementSupprime;

  // --- overrides of TCommunicationIp ---
  QString GetPortEcoute() override;
  bool EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) override;
  bool TraiterEnvoiHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                        const void* AParametre, uint32_t ATaille) override;
  bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                          const void* AParametre, uint32_t ATaille) override;
  bool TraiterDemandeHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                          const void* AParametre, uint32_t ATaille) override;
  // Raises EConversionPortImpossible for a port text that is no number and no TCP service, and
  // EActivationImpossible when the port cannot be listened on.
  bool ActiverCommunication() override;
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) override;
  // Hands the sockets of the destination what waits in their queues.
  void ViderEmission(const TypeInfosEchange& ADestination) override;
  QString ControlerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine) override;
  // ControlerOrigine, except that a carried peer that no longer has a record is Ignoree.
  TypeControleOrigine EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine, QString& ARaison) override;
  bool ConnexionExiste(int32_t AIdentConnexion) override;
  bool EtatReceptionConnexion(int32_t AIdentConnexion, TypeFormatFlux& AFormat, uint32_t& ATailleMax) override;

  // --- overrides of TCommunicationTcp ---
  bool ChangerTraitementLongConnexion(const TypeEtatTraitementLong& AEtat, int32_t AIdentConnexion) override;
  bool ChangerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) override;
  void SignalerChangementTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre) override;
  void DiffuserTraitementLong(const TypeInfosEchange& ADestination, const TypeEtatTraitementLong& AEtat,
                              uint8_t AGenre) override;
  bool EstOrdreAutorise(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                        uint32_t AValeurB) override;
  // The blacklist's word on a connection's address and machine: a refused one is disconnected with
  // MDA_AdresseIpBlacklistee and its exit delay.
  bool AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                        int32_t AIdentConnexion) override;
  void CreerSocket() override;
  TypeGenreProcess GetGenreProcessConnexion(int32_t AIdentConnexion) override;
  TypeInfosEchange GetDestinataireTousLogues() override;
  TypeInfosEchange GetDestinataireTousLoguesAvecBasePubliee() override;
  TypeInfosEchange GetDestinatairePresent() override;
  TypeInfosEchange GetDestinataireUnique(int32_t AIdentConnexion) override;
  bool LireInfosFluxDonnees(int32_t AIdentConnexion, TypeInfosFluxDonnees& AInfos) override;
  bool EcrireInfosFluxDonnees(int32_t AIdentConnexion, const TypeInfosFluxDonnees& AInfos) override;
  // 0 (the orders' own bounds) once the peer is authenticated or logged in; before, the cap.
  uint32_t GetTailleMaxReception(int32_t AIdentConnexion) override;
  qint64 GetTailleMaxFileEmissionConnexion(int32_t AIdentConnexion) override;
  void SurTailleImpossible(int32_t AIdentConnexion) override;

  // --- connections ---
  // Lookups by ident, address and connection handle; false when inactive or when nothing matches.
  bool LireClient(int32_t AIdentConnexion, uint32_t& AArticle, TypeClientIP& AClient) const;
  bool LireClientParAdresse(const sockaddr_in& AAdresse, uint32_t& AArticle, TypeClientIP& AClient) const;
  bool LireClientParSocket(const TConnexionTcp* AConnexion, uint32_t& AArticle, TypeClientIP& AClient) const;
  // The direct connection through which AIdentConnexion is reached (itself when direct); false
  // when a link is missing.
  bool LireClientRacine(int32_t AIdentConnexion, uint32_t& AArticle, TypeClientIP& AClient) const;
  // The stored record, nil when none: for reading a few fields before the table changes again.
  const TypeClientIP* ClientStocke(int32_t AIdentConnexion) const;
  const TypeClientIP* ClientStockeRacine(int32_t AIdentConnexion) const;
  // Writes the record and signals GCCC_Modification. A record that becomes authenticated gets
  // its inactivity delay from now on.
  bool ModifierClient(uint32_t AArticle, const TypeClientIP& AClient);
  bool ModifierBaseDemandee(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre, const QString& ANom);
  // AStatuts: bit n stands for Statut n (n up to 15).
  bool ExisteClientDeStatuts(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur, uint16_t AStatuts) const;

  // --- handshake answers (their contents are made by the server component) ---
  // CM_REPONDRE_IDENTIFICATION: 154 bytes; CM_REPONDRE_AUTHENTIFICATION: 342 bytes. False for
  // another size.
  bool EnvoyerReponseIdentification(int32_t AIdentConnexion, const QByteArray& AReponse);
  bool EnvoyerReponseAuthentification(int32_t AIdentConnexion, const QByteArray& AReponse);
  // CM_REPONDRE_LOGIN: the resulting status and the result code.
  bool EnvoyerReponseLogin(int32_t AIdentConnexion, uint8_t AStatut, uint8_t AResultat);
  // CM_REPONDRE_IDENT_CONNEXION (the intermediary's number, the new ident, both again) to the
  // new connection.
  bool EnvoyerReponseIdentConnexion(int32_t AIdentDemande, int32_t AIdentNouveau);

  // --- errors, disconnection and removal ---
  // An error of a connection: with the socket object, records the code and kind and calls
  // SurErreurConnexion; the code the handler leaves is answered (and kept in CodeErreur).
  int SurErreurConnexionClient(TConnexionTcp* AConnexion, TypeGenreErreurSocket AErreurEvenement, int ACodeErreur);
  // DeconnecterClient for the connection of a handle.
  void DeconnecterConnexion(TConnexionTcp* AConnexion, TypeModeDeconnexionApplicatif ACause);
  // With a cause, CM_DECONNEXION first (pushed out before the close); a direct connection's
  // descriptor is then closed once what it was sent has left (at most GetDelaiFermetureGracieuse),
  // and its record goes then; without a cause at once, record included. A peer behind an
  // intermediary is removed at once. A peer's orderly end of stream closes its connection the same
  // way: the answers to what it sent leave first (those of its orders that wait for their turn
  // included, see SurOrdresEnAttente), and the hooks hear of its end once they have.
  void DeconnecterClient(uint32_t AArticle, TypeModeDeconnexionApplicatif ACause, double AParametre = 0.0);
  void DeconnecterClientParIdent(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                 double AParametre = 0.0);
  // Removes a record, with the peers it carries, its queues and timer.
  void ClientNumeroDeconnecte(uint32_t AArticle, bool ANotifier);

  // --- clients to contact ---
  // Adds an entry with its own client socket; signals SurChangementClientsAContacter.
  void AjouterClientAContacter(const TypeClientAContacter& AClient);
  // The contact timer's work: starts a connection for each idle entry.
  void ContacterClients();

  // --- handlers of the orders registered here ---
  bool TraiterDemandeIdentConnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                    uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  bool TraiterEnvoiTraitementLong(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                  uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);

  void SignalerChangementClientsConnectes(uint32_t AIdentProfilServeur, TypeGenreChangementClientsConnectes AChangement,
                                          uint32_t AIdentConnexion);

  // The old 109-byte server announce (answer to a 53-byte peer announce) of a filled record.
  static QByteArray AncienneAnnonceServeur(const TypeEnvoiHostServeur& AHost, const QString& ANomPoste);

 protected:
  // A record to one connection is handed to its loop as it is (compressed there); to several, its
  // frame is compressed once here.
  bool EmettreOrdre(const TypeInfosEchange& ADestination, const TypeEnteteOrdre& AEntete, const void* ADonnees) override;

 private:
  class TServeurEcoute;
  friend class TServeurEcoute;
  // What admitting a descriptor as a connection needs to say.
  struct TypeAdmission {
    QString TraceAdmise;     // the trace of an admitted connection (ident and address, or address)
    QString RaisonCreee;     // the blacklist reason when the record was made
    QString RaisonEchec;     // the blacklist reason when it could not be
    bool SignalerCreation;   // GCCC_Creation
  };
  // A descriptor the listening socket accepted.
  void SurDescripteurAccepte(int ADescripteur);
  // Steps 2 to 5 of an accepted or contacted descriptor (owned from here); the new ident, 0 when
  // refused (the descriptor is then closed).
  int32_t AdmettreDescripteur(int ADescripteur, QTcpSocket* AContact, const TypeAdmission& AAdmission);
  // A new TCP record, ready and not yet authorised, its silence delay counting; the caller stores
  // it.
  TypeClientIP NouveauClientTcp(const sockaddr_in& AAdresse, int32_t AIdent, int32_t AIdentParent);
  // What a connection's loop hands over: a decoded frame, an error, the stream's end.
  bool TraiterUnite(TUniteConnexion& AUnite);
  bool TraiterOrdreRecu(TConnexionTcp& AConnexion, TUniteConnexion& AUnite);
  // What reading a connection's frame raised outside the orders' handlers (which swallow theirs):
  // the connection is closed without a cause, then the event journal gets "Exception %s : %s"
  // (category "Base", priority "Anomalie", source "GestionExceptionErreurCommunication"); the
  // other connections go on.
  void GererExceptionConnexion(int32_t AIdent, const QString& AClasse, const QString& AMessage);
  // The read admission of a connection (the blacklist, when it or the machine changed since).
  bool AdmettreLecture(TConnexionTcp& AConnexion, const TypeClientIP& AClient);
  // The record's table operations, with what hangs on them: the counters and the loop's states.
  uint32_t CreerEnregistrement(const TypeClientIP& AClient);
  bool EcrireEnregistrement(uint32_t AArticle, const TypeClientIP& AClient);
  void Compter(TConnexionTcp& AConnexion, const TypeClientIP* AClient);
  void SynchroniserFlux(TConnexionTcp& AConnexion, const TypeClientIP& AClient);
  // The receiving part (format, cap, the pre-treater's hint).
  // AAvecReprise: the state the handling of the connection's unit left, handed over with that
  // unit's go-ahead (TBouclesConnexions::ChangerReception).
  void SynchroniserReception(TConnexionTcp& AConnexion, const TypeClientIP& AClient, bool AAvecReprise = false);
  TConnexionTcp* Connexion(int32_t AIdent) const;
  // The end of a direct connection's socket, whoever closed it: after the loop closed the
  // descriptor of a close with a cause, or at once for one without or for a failed connection.
  // The record goes, SurDeconnexion is called, the handle is freed at the end of the turn; traced
  // as the socket's disconnect event ("TCommunicationTcpServeur.DeconnexionSocket() --->"), on
  // the main thread whatever loop served the connection.
  void ConnexionTerminee(int32_t AIdent);
  void OublierConnexion(int32_t AIdent);
  void SurInactiviteClient(int32_t AIdentConnexion);
  void ClientContacte(QTcpSocket* ASocket);
  void ErreurClientAContacter(QTcpSocket* ASocket);
  void RecalculerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat);
  // Frees what a removed record held (queues, timer) and closes its connection when it is open.
  void LibererObjetsClient(const TypeClientIP& AClient);
  void ReinitialiserClientAContacter(const QTcpSocket* ASocket);
  // Whether a client-to-contact entry still has a connection that is closing.
  bool ContactEnFermeture(const QTcpSocket* ASocket) const;
  void FermerTableClients();
  // The plannings the connection holds now, taken out of the holders' table.
  std::vector<uint32_t> RetirerPlanningsDetenus(int32_t AIdentConnexion);
  uint16_t ConvertirPort(const QString& APort) const;
  QTcpServer* Serveur() const;
  // Whether one more connection from that address may be accepted (journalled when not).
  bool AdmissionParAdresse(const sockaddr_in& AAdresse);
  // After a record changed (its user and logged-in state before): closes it at the next turn when
  // its account holds too many connections in its state.
  void ControlerCompte(uint32_t AAncienUtilisateur, bool AAncienLogue, const TypeClientIP& ANouveau);
  static uint32_t CompteDe(const TypeClientIP* AClient);
  void JournaliserRefus(uint32_t AAdresse, const QString& ATexte);
  void LireReglagesConnexions();
  // The least "Emission totale maximale" read from the settings may set: the largest frame after
  // login (GetTailleMaxReceptionLogue) and the margin kept below the bound.
  qint64 PlancherEmissionTotale() const;
  void ReprendreAcceptation();
  // The sizes of the order table for the worker loops, when it changed.
  void PublierTableTailles();
  // The queue cap of a send of ATaille bytes: false (journalled, the connection closed) past it.
  bool AdmettreEmission(TConnexionTcp& AConnexion, int32_t AIdent, qint64 ATaille);
  // The total bound on what waits to be sent: cuts the connections that have failed longest to
  // take their bytes until ATaille more fits well below it; false when AConnexion was one of them.
  bool AdmettreEmissionTotale(TConnexionTcp& AConnexion, qint64 ATaille);
  static int64_t AttenteEmission(const TPartageConnexion& APartage, int64_t AMaintenant);

  std::unique_ptr<TTraceSimple> FDebugME;
  std::unique_ptr<TXiClientConnecte> FClientsConnectes;
  std::unique_ptr<TXiClientAContacter> FClientsAContacter;
  int32_t FProchainIdent = 1;
  std::unique_ptr<QTimer> FTimerContact;
  // The silence delays of the connections, on one timer.
  std::unique_ptr<TEcheancierInactivite> FEcheancesInactivite;
  bool FDeconnexionClientsInactifs = false;
  int FDelaiInactivite = DelaiInactiviteParDefaut;
  uint32_t FTailleMaxReceptionNonAuthentifie = TailleMaxReceptionNonAuthentifieParDefaut;
  qint64 FTailleMaxFileEmissionNonLogue = TailleMaxFileEmissionNonLogueParDefaut;
  const THorloge* FHorloge = &HorlogeSysteme();
  int FNbMaxConnexionsFilles = NbMaxConnexionsFillesParDefaut;
  uint32_t FTailleMaxReceptionLogue = TailleMaxReceptionLogueParDefaut;
  qint64 FTailleMaxReceptionTotale = TailleMaxReceptionTotaleParDefaut;
  qint64 FTailleMaxEmissionTotale = TailleMaxEmissionTotaleParDefaut;
  int FDelaiFermetureGracieuse = DelaiFermetureGracieuse;
  // The connections whose peer ended its stream while orders of theirs waited: the close waits for
  // them (by a generation, so that a deadline of an earlier wait never closes a later one).
  std::unordered_map<int32_t, uint64_t> FFinsDifferees;
  uint64_t FGenerationFinsDifferees = 0;
  int FNbMaxConnexionsParAdresse = NbMaxConnexionsParAdresseParDefaut;
  int FNbMaxConnexionsNonLogueesParAdresse = NbMaxConnexionsNonLogueesParAdresseParDefaut;
  int FNbMaxConnexionsParCompte = NbMaxConnexionsLogueesParCompteParDefaut;
  int FNbMaxConnexionsNonLogueesParCompte = NbMaxConnexionsNonLogueesParCompteParDefaut;
  int FNombreFilsDemande = -1;
  int FNombreFils = 0;
  bool FRegroupementEnvois = true;
  std::shared_ptr<IPretraiteurOrdres> FPretraiteur;
  std::function<uint32_t(const TypeClientIP&)> FIndicePretraitement;
  const TPretraitement* FPretraitementCourant = nullptr;
  // The connection whose frame is being handled, and whether its receiving state changed meanwhile.
  struct TypeReceptionDifferee {
    int32_t Ident = 0;
    bool EnAttente = false;
  };
  TypeReceptionDifferee* FReceptionDifferee = nullptr;
  TCompteursConnexions FCompteurs;
  // The connections' loops (while active) and handles (by ident); the handles of removed
  // connections wait here for the end of the turn.
  std::unique_ptr<TBouclesConnexions> FBoucles;
  // Loops stopped while one of their units was being handled: freed at the end of the turn.
  std::vector<std::unique_ptr<TBouclesConnexions>> FBouclesAnciennes;
  std::unordered_map<int32_t, std::unique_ptr<TConnexionTcp>> FConnexions;
  // The connection of each client to contact (its socket) that has one, open or closing.
  std::unordered_map<const QTcpSocket*, int32_t> FConnexionsContacts;
  std::vector<std::unique_ptr<TConnexionTcp>> FConnexionsFermees;
  bool FLiberationPlanifiee = false;
  // The connection that loaded each server profile's planning (by the profile's Ident).
  std::unordered_map<uint32_t, int32_t> FDetenteursPlannings;
  uint64_t FVersionTablePubliee = 0;
  bool FAcceptationSuspendue = false;
  bool FSuspensionJournalisee = false;
  // The listening socket's own cap on pending connections, set to 0 during a pause (see SurErreurAcceptation).
  int FMaxConnexionsEnAttente = 0;
  TJournalParSource FJournalRefus;
  // The context of the signal connections of the sockets and timers this transport makes.
  std::unique_ptr<QObject> FContexte;
};
