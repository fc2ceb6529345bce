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
// Protections of its own:
// - a connection that has not authenticated itself (TypeClientIP::Authentifie, set by the server
//   component) is closed once its grace delay (120 s from its acceptance) is over, whatever
//   DeconnexionClientsInactifs says; for an authenticated one that flag decides, as for any;
// - until a peer is logged in (record status below DemandeModif), a frame's body and an order's
//   data are capped (GetTailleMaxReceptionNonAuthentifie), and every connection's receive queue is
//   bounded: a peer that floods loses its own connection, journalled;
// - the send queue of each connection is bounded by the TCP transport, and more tightly until the
//   peer is logged in (GetTailleMaxFileEmissionNonLogue): a peer that does not read loses its own
//   connection, journalled;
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
//   socket whose closing would remove it).
//
// - a connection not logged in (authenticated or not) is closed once its grace delay is over;
// - a frame header announcing a length no frame of the connection can have closes it at once;
// - after login a frame's body and an order's data are capped too (GetTailleMaxReceptionLogue,
//   the largest the orders peers send need), and the bytes all connections hold in their receive
//   queues together are capped (GetTailleMaxReceptionTotale): the connection whose frame would
//   pass it is closed, journalled, and the others go on;
// - accepted connections are capped per source address (all of them, and those not logged in)
//   and per account (direct connections identified as one user: not logged in, and logged in);
//   the defaults are generous, and a site raises them with the machine settings values of
//   CleReglagesConnexions read at activation (NomReglage* below). A refusal is journalled
//   ("Sécurité") at most once per address and minute;
// - when accept fails for want of descriptors, accepting stops for DelaiRepriseAcceptation
//   instead of failing again at once (journalled once until an accept succeeds again).
//
// Every admitted connection (accepted, or contacted by the server) has TCP_NODELAY (see
// communication_tcp.h: the frames of one turn leave together, at once).
//
// Main thread only. A connection can disappear between two events, and within one (a hook, a
// send that finds a full queue): every operation reads its record again by ident or socket.
// Sockets and timers are released with deleteLater.

#include "communication_tcp.h"
#include "horloge_injectable.h"
#include "journal_par_source.h"
#include "tables_pairs.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QString>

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

class TCommunicationTcpServeur : public TCommunicationTcp {
 public:
  static constexpr int IntervalleContact = 10000;
  static constexpr int DelaiInactiviteParDefaut = 120000;
  // How long a close with a cause waits for the peer to take what was sent before it is cut.
  static constexpr int DelaiFermetureGracieuse = 5000;
  // Caps before authentication: an order's data and a frame's body.
  static constexpr uint32_t TailleMaxReceptionNonAuthentifieParDefaut = 64 * 1024;
  // The send queue's cap before login.
  static constexpr qint64 TailleMaxFileEmissionNonLogueParDefaut = 1024 * 1024;
  // What Qt reads ahead of the receive queue, per socket.
  static constexpr qint64 TailleTamponLectureSocket = 256 * 1024;
  static constexpr int NbMaxConnexionsFillesParDefaut = 1000;
  // After login: a frame's body and an order's data (the service calls and base reports peers
  // send stay far below; inflating this much holds the main thread a few milliseconds), and the
  // receive queues of all connections together.
  static constexpr uint32_t TailleMaxReceptionLogueParDefaut = 2 * 1024 * 1024;
  static constexpr qint64 TailleMaxReceptionTotaleParDefaut = qint64(256) * 1024 * 1024;
  // Direct connections from one address (all, and not logged in), and per account.
  static constexpr int NbMaxConnexionsParAdresseParDefaut = 1000;
  static constexpr int NbMaxConnexionsNonLogueesParAdresseParDefaut = 32;
  static constexpr int NbMaxConnexionsNonLogueesParCompteParDefaut = 16;
  static constexpr int NbMaxConnexionsLogueesParCompteParDefaut = 256;
  static constexpr int DelaiRepriseAcceptation = 1000;
  // Where a site changes the caps above (machine settings, integers).
  static constexpr const char* CleReglagesConnexions = "Software\\Velmora\\Orbalis\\Controleur\\Connexion";
  static constexpr const char* NomReglageConnexionsParAdresse = "Connexions par adresse";
  static constexpr const char* NomReglageConnexionsNonLogueesParAdresse = "Connexions non loguees par adresse";
  static constexpr const char* NomReglageConnexionsParCompte = "Connexions par compte";
  static constexpr const char* NomReglageConnexionsNonLogueesParCompte = "Connexions non loguees par compte";
  static constexpr const char* NomReglageTailleMaxTrameLogue = "Taille maximale des trames";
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
  void SetTailleMaxReceptionTotale(qint64 AValeur) { FTailleMaxReceptionTotale = AValeur; }
  // What the receive queues held at their last reads, together.
  qint64 GetReceptionTotale() const { return FReceptionTotale; }
  int GetNbMaxConnexionsParAdresse() const { return FNbMaxConnexionsParAdresse; }
  void SetNbMaxConnexionsParAdresse(int AValeur) { FNbMaxConnexionsParAdresse = AValeur; }
  int GetNbMaxConnexionsNonLogueesParAdresse() const { return FNbMaxConnexionsNonLogueesParAdresse; }
  void SetNbMaxConnexionsNonLogueesParAdresse(int AValeur) { FNbMaxConnexionsNonLogueesParAdresse = AValeur; }
  int GetNbMaxConnexionsParCompte() const { return FNbMaxConnexionsParCompte; }
  void SetNbMaxConnexionsParCompte(int AValeur) { FNbMaxConnexionsParCompte = AValeur; }
  int GetNbMaxConnexionsNonLogueesParCompte() const { return FNbMaxConnexionsNonLogueesParCompte; }
  void SetNbMaxConnexionsNonLogueesParCompte(int AValeur) { FNbMaxConnexionsNonLogueesParCompte = AValeur; }
  // Accepting is paused after a failure for want of descriptors.
  bool GetAcceptationSuspendue() const { return FAcceptationSuspendue; }
  // The listening socket's accept failed (Qt's acceptError): pauses accepting for a moment.
  void SurErreurAcceptation(int AErreur);

  // --- hooks (all empty at creation) ---
  TSurChangementClientsConnectes SurChangementClientsConnectes;
  TSurChangementClientsAContacter SurChangementClientsAContacter;
  TSurAutoriserOrdre SurAutoriserOrdre;
  TSurConnexionTcp SurConnexion;
  TSurConnexionTcp SurDeconnexion;
  TSurNouvelleConnexion SurNouvelleConnexion;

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
  bool GetInfosConnexion(QTcpSocket* ASocket, int ADirection, QString& AHost, TBufferDynamique*& AFile,
                         TypeFormatFlux& AFormat, int32_t& AIdentConnexion) override;
  bool EstOrdreAutorise(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                        uint32_t AValeurB) override;
  bool AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                        int32_t AIdentConnexion) override;
  void ConnexionSocket(QTcpSocket* ASocket) override;
  void DeconnexionSocket(QTcpSocket* ASocket) override;
  void GererExceptionLecture(QTcpSocket* ASocket, const Exception& AException) override;
  void DeconnecterSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif ACause) override;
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
  void NoterReceptionEnAttente(int32_t AIdentConnexion, qint64 AOctets) override;

  // --- connections ---
  // Lookups by ident, address and socket; false when inactive or when nothing matches.
  bool LireClient(int32_t AIdentConnexion, uint32_t& AArticle, TypeClientIP& AClient) const;
  bool LireClientParAdresse(const sockaddr_in& AAdresse, uint32_t& AArticle, TypeClientIP& AClient) const;
  bool LireClientParSocket(const QTcpSocket* ASocket, uint32_t& AArticle, TypeClientIP& AClient) const;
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

  // --- disconnection and removal ---
  // With a cause, CM_DECONNEXION first (pushed out before the close); a direct connection's
  // socket is then closed, and its record goes with the socket's disconnect event; a peer
  // behind an intermediary is removed at once.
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

 private:
  // What admitting a socket as a connection needs to say.
  struct TypeAdmission {
    QString TraceAdmise;     // the trace of an admitted connection (ident and address, or address)
    QString RaisonCreee;     // the blacklist reason when the record was made
    QString RaisonEchec;     // the blacklist reason when it could not be
    bool SignalerCreation;   // GCCC_Creation
  };
  // Steps 2 to 5 of an accepted or contacted socket; the new ident, 0 when refused.
  int32_t AdmettreSocket(QTcpSocket* ASocket, const TypeAdmission& AAdmission);
  void RelierSocket(QTcpSocket* ASocket);
  // A new TCP record, ready and not yet authorised, with its queues, its silence delay counting;
  // the caller stores it or frees its objects.
  TypeClientIP NouveauClientTcp(const sockaddr_in& AAdresse, int32_t AIdent, int32_t AIdentParent);
  void SurInactiviteClient(int32_t AIdentConnexion);
  void SurNouvellesConnexions();
  void ClientContacte(QTcpSocket* ASocket);
  void ErreurClientAContacter(QTcpSocket* ASocket);
  void RecalculerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat);
  // Frees what a removed record held (queues, timer, and the socket unless it belongs to a client
  // to contact).
  void LibererObjetsClient(const TypeClientIP& AClient);
  void ReinitialiserClientAContacter(const QTcpSocket* ASocket);
  void FermerTableClients();
  void DechargerPlanningServeur(uint32_t AIdentProfilServeur);
  uint16_t ConvertirPort(const QString& APort) const;
  QTcpServer* Serveur() const;
  // Whether one more connection from that address may be accepted (journalled when not).
  bool AdmissionParAdresse(const sockaddr_in& AAdresse);
  void OublierConnexionAdresse(const TypeClientIP& AClient);
  // After a record changed (its user and logged-in state before): closes it at the next turn when
  // its account holds too many connections in its state.
  void ControlerCompte(uint32_t AAncienUtilisateur, bool AAncienLogue, const TypeClientIP& ANouveau);
  void JournaliserRefus(uint32_t AAdresse, const QString& ATexte);
  void LireReglagesConnexions();
  void ReprendreAcceptation();

  std::unique_ptr<TTraceSimple> FDebugME;
  std::unique_ptr<TXiClientConnecte> FClientsConnectes;
  // The envelope ciphers of the frames sent, kept from one frame to the next.
  TChiffreurTrames FChiffreurEmission;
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
  int FNbMaxConnexionsParAdresse = NbMaxConnexionsParAdresseParDefaut;
  int FNbMaxConnexionsNonLogueesParAdresse = NbMaxConnexionsNonLogueesParAdresseParDefaut;
  int FNbMaxConnexionsParCompte = NbMaxConnexionsLogueesParCompteParDefaut;
  int FNbMaxConnexionsNonLogueesParCompte = NbMaxConnexionsNonLogueesParCompteParDefaut;
  // The accepted direct connections of each source address (host order).
  std::unordered_map<uint32_t, std::vector<int32_t>> FConnexionsParAdresse;
  // Each connection's receive queue at its last read, and their sum.
  std::unordered_map<int32_t, qint64> FReceptionEnAttente;
  qint64 FReceptionTotale = 0;
  bool FAcceptationSuspendue = false;
  bool FSuspensionJournalisee = false;
  // The listening socket's own cap on pending connections, set to 0 during a pause (see SurErreurAcceptation).
  int FMaxConnexionsEnAttente = 0;
  TJournalParSource FJournalRefus;
  // The context of the signal connections of the sockets and timers this transport makes.
  std::unique_ptr<QObject> FContexte;
};
