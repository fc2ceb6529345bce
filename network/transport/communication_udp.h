#pragma once
// The UDP transports: how stations find the controller on the local network. A station broadcasts
// a presence request (CM_DEMANDER_PRESENCE) and every server that accepts the request's product
// code answers it (CM_SIGNALER_PRESENCE); frames travel in datagrams, never encrypted.
//
// TCommunicationUdp plugs the frame machinery of TCommunicationIp onto a QUdpSocket: activation
// binds the local port (a port held by another program fails), the socket's data event reads each
// datagram, drops our own broadcasts, asks AutoriserReception, finds the sender's connection and
// decodes the frames it holds. It keeps no peers itself.
//
// TCommunicationUdpServeur is the controller's: it keeps one record per station that sent it
// something (the present clients, forgotten after 20 s of silence), asks its presence-request
// limiter before handling a datagram, answers presence and host requests, takes host announces,
// and broadcasts a presence request of its own at activation to detect the other servers.
//
// A source address is anyone's to forge over UDP, so the server runs only what a station that is
// not connected legitimately sends: presence, host requests and announces, disconnection. Network
// orders and their answers are not understood here (they go over the TCP connection, after login);
// any other order, even one registered on this transport later, is refused as a protocol error
// before its handler runs (EstOrdreAdmisSurUdp),
// protocol errors count for nobody in the blacklist, frames are capped at TailleMaxReception, and
// at most NombreMaximumClientsPresents records are kept (the least recently heard one goes first).
//
// Main thread only. A hook may remove the present client being served: records are read again by
// identifier after every call that can re-enter.

#include "chaines_ressources.h"
#include "communication_ip.h"
#include "communication_tcp.h"
#include "enregistrements_pairs.h"
#include "journal_par_source.h"
#include "tables_pairs.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QHostAddress;
class QObject;
class QUdpSocket;
class TBufferDynamique;
class TClassLimitationDemandeDePresence;
class TCommunicationUdp;
class TCommunicationUdpServeur;
class THorloge;

// CM_DEMANDER_PRESENCE's data: the sender's kind of process, then its product code as a
// length-prefixed 8-bit string of at most 10 characters (11 bytes, zero padded).
struct TypeDemandePresence {
  static constexpr int Taille = 12;
  uint8_t GenreProcess = 0;  // TypeGenreProcess as sent
  QString CodeProduit;

  QByteArray EnOctets() const;
  // False unless exactly 12 bytes whose code length is at most 10.
  static bool Lire(QByteArrayView AOctets, TypeDemandePresence& ADemande);
};

// --- hooks ---
// A network order received over UDP: the transport, the sender's address, the origin, the class
// name, values A and B, the order serialised in the request format.
using TSurOrdreRecuUdp =
    std::function<void(TCommunicationUdp* ASender, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                       const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre)>;
// A present client was added or removed, or the table renewed.
using TSurChangementClientsPresents = std::function<void(TCommunicationUdpServeur* ASender)>;
// A station signalled its presence: its address and its record.
using TSurDetectionServeurPresent = std::function<void(const sockaddr_in& AAdresse, const TypeClientIP& AClient)>;
// A server answered our host request over UDP with its own 402-byte announce.
using TSurAnnonceServeurUdp = std::function<void(const sockaddr_in& AAdresse, const TypeEnvoiHostServeur& AHost)>;

class TCommunicationUdp : public TCommunicationIp {
 public:
  // The largest datagram read.
  static constexpr int TailleMaxDatagramme = 20482;
  // The largest frame body and order data read from a station.
  static constexpr uint32_t TailleMaxReception = 16384;

  // Protocol UDP, CM_ENVOYER_OrdreReseau and CM_REPONDRE_OrdreReseau registered, inactive.
  TCommunicationUdp();
  // Deactivates this class's part when still active, frees the socket.
  ~TCommunicationUdp() override;

  // --- fields ---
  // The socket (nil before the first activation).
  QUdpSocket* GetSocket() const { return FSocket.get(); }
  // The port the socket is bound to; 0 when it is not.
  uint16_t GetPortSocket() const;
  // The identifier the next present client gets (from 1).
  int32_t GetIdentConnexionSuivant() const { return FIdentConnexionSuivant; }
  // The transport's own stream formats: clear both ways.
  const TypeInfosFluxDonnees& GetInfosFluxDonnees() const { return FInfosFluxDonnees; }
  // The last socket error code (0: none).
  int GetDerniereErreur() const { return FDerniereErreur; }
  // The port text broadcasts go to (a number or a service name).
  const QString& GetPortDiffusion() const { return FPortDiffusion; }
  void SetPortDiffusion(const QString& AValeur) { FPortDiffusion = AValeur; }

  // --- hooks ---
  TSurOrdreRecuUdp SurOrdreRecu;
  TSurReponseRecue SurReponseRecue;

  // --- virtual operations added here ---
  // 1. Whether a datagram from this address may be handled.
  virtual bool AutoriserReception(const sockaddr_in& AAdresse) = 0;
  // 2. GE_Unique with that identifier.
  virtual TypeInfosEchange GetDestinatairePourConnexion(int32_t AIdentConnexion);
  // 3. The sender's connection: its stream formats, its receive queue and its identifier. False
  // here (a plain UDP transport keeps no peers).
  virtual bool GetConnexionPourAdresse(const sockaddr_in& AAdresse, TypeInfosFluxDonnees& AInfosFlux,
                                       TBufferDynamique*& ABufferReception, int32_t& AIdentConnexion);
  // 4. The handler of CM_SIGNALER_PRESENCE; true here.
  virtual bool TraiterSignalementPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                          uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  // 5. A second handler of the same form; true, and nothing calls it.
  virtual bool TraiterSignalementPresenceComplementaire(const sockaddr_in& AAdresseDistant,
                                                        const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                                                        const void* AParametre, uint32_t ATaille);

  // --- overrides ---
  // Binds the socket to the local address and port and allows it to broadcast. Raises
  // EConversionPortImpossible for a port text that names no port, EActivationImpossible for a port
  // in use, EErreurReseau for any other socket error.
  bool ActiverCommunication() override;
  // The inherited deactivation (CM_DECONNEXION to the default destination with a cause), then the
  // socket is closed.
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) override;

  // --- operations ---
  // Broadcasts CM_DEMANDER_PRESENCE with the transport's kind of process and product code.
  bool DemanderPresence();
  // CM_SIGNALER_PRESENCE to the destination.
  bool SignalerPresence(const TypeInfosEchange& ADestination);

  // --- receiving ---
  // The socket's data event: every waiting datagram.
  void SurDonneesSocket();
  // One datagram from a sender (see the header comment).
  void TraiterDatagramme(const QByteArray& ADatagramme, const sockaddr_in& AEmetteur);

  // --- handlers of the orders registered here ---
  bool RecevoirOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                           uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  bool RecevoirReponseOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                  uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);

  // The port number of a port text for UDP (a number or a service name); false when it names none.
  static bool ConvertirPortUdp(const QString& APort, uint16_t& APortNum);

 protected:
  // The identifier for a new present client (then the next one goes up by 1).
  int32_t ProchainIdentConnexion();
  // Sends one frame to an address, wrapped for the transport's sending format (clear); false when
  // the socket did not take it.
  bool EnvoyerTrame(const QByteArray& ATrame, const QHostAddress& AAdresse, uint16_t APort);
  // Records the socket's last error and raises the matching exception (nothing for "would block").
  void LeverErreurSocket();

 private:
  // Whether a sender is this socket (one of our addresses and our own port).
  bool EstNotreEmission(const sockaddr_in& AEmetteur) const;

 protected:
  // Whether a host-order address is one of this machine's (127.0.0.1 and 0.0.0.0/8 included: a
  // connection to 0.0.0.0 reaches this machine, and a datagram broadcast from the network may carry
  // that source).
  bool EstAdresseLocale(uint32_t AAdresse) const;

 private:

  std::unique_ptr<QObject> FContexteSocket;  // owns the connections to the socket's signals
  std::unique_ptr<QUdpSocket> FSocket;
  int32_t FIdentConnexionSuivant = 1;
  TypeInfosFluxDonnees FInfosFluxDonnees{};
  int FDerniereErreur = 0;
  QString FPortDiffusion;
  std::vector<uint32_t> FAdressesLocales;  // host order, kept at activation
};

class TCommunicationUdpServeur : public TCommunicationUdp {
 public:
  static constexpr int DelaiInactiviteParDefaut = 20000;
  static constexpr int NombreMaximumClientsPresents = 1024;
  // How long after our own presence request the answers of other servers are taken as such.
  static constexpr int64_t DelaiReponsesPresence = 5000;

  // The limiter runs on AHorloge (the system's clock when nil), which must outlive the transport.
  explicit TCommunicationUdpServeur(const THorloge* AHorloge = nullptr);
  // Deactivates when still active, removes every present client, frees the limiter.
  ~TCommunicationUdpServeur() override;

  // --- fields ---
  const TXiClientPresent& ClientsPresents() const { return *FClientsPresents; }
  // The limiter, owned (the security settings set its numbers).
  TClassLimitationDemandeDePresence* GetLimitation() const { return FLimitation.get(); }
  // The silence after which a present client is forgotten, in milliseconds.
  int GetDelaiInactivite() const { return FDelaiInactivite; }
  void SetDelaiInactivite(int AValeur) { FDelaiInactivite = AValeur > 0 ? AValeur : 1; }

  // --- hooks ---
  TSurChangementClientsPresents SurChangementClientsPresents;
  // Called only for a presence answer that can be a rival server's: it came within
  // DelaiReponsesPresence of our own request, from the port we broadcast to, and not from one of
  // our own addresses. Any other is journalled ("Sécurité", once per source and period) and ignored.
  TSurDetectionServeurPresent SurDetectionServeurPresent;
  // A 402-byte server announce received from a present station.
  TSurAnnonceServeurUdp SurAnnonceServeur;

  // --- operations ---
  // Removes a present client by article number: SignalerSuppressionConnexion, its queues and
  // timer released, the record deleted; then SurChangementClientsPresents when ANotifier.
  void SupprimerClientPresent(uint32_t ANumero, bool ANotifier);
  // Removes every present client (one change notice).
  void ViderClientsPresents();
  // The journal of the events datagrams cause (one line per source and period).
  TJournalParSource& JournalDatagrammes() { return FJournalDatagrammes; }
  // The steady time of our last presence request, -1 when none was made since activation.
  int64_t GetInstantDemandePresence() const { return FInstantDemandePresence; }

  // --- overrides ---
  QString GetPortEcoute() override;
  // GE_TousConnectes: every present client in identifier order; GE_Unique: that client;
  // GE_Diffusion: 255.255.255.255 on the broadcast port; anything else: nothing.
  bool EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) override;
  bool TraiterEnvoiHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                        const void* AParametre, uint32_t ATaille) override;
  bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                          uint32_t AOrdreId, const void* AParametre, uint32_t ATaille) override;
  bool TraiterDemandeHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                          uint32_t AOrdreId, const void* AParametre, uint32_t ATaille) override;
  bool ActiverCommunication() override;
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) override;
  // The limiter, the sender's own share first.
  bool AutoriserReception(const sockaddr_in& AAdresse) override;
  bool GetConnexionPourAdresse(const sockaddr_in& AAdresse, TypeInfosFluxDonnees& AInfosFlux,
                               TBufferDynamique*& ABufferReception, int32_t& AIdentConnexion) override;
  bool TraiterSignalementPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                  uint32_t AOrdreId, const void* AParametre, uint32_t ATaille) override;
  // The origin of an order is the present client it came from, whatever the frame says.
  QString ControlerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine) override;
  // Notes the order about to be dispatched, for EvaluerOrigine.
  void AvantTraiterOrdre(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine, uint32_t AOrdreID) override;
  // Refuses every order EstOrdreAdmisSurUdp does not admit, then ControlerOrigine.
  TypeControleOrigine EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine, QString& ARaison) override;
  // The orders a station that is not connected may send: presence, host requests and announces,
  // disconnection.
  static bool EstOrdreAdmisSurUdp(uint32_t AOrdreID);

  // The handler of CM_DEMANDER_PRESENCE.
  bool TraiterDemandePresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                              uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);

 private:
  // The article number of the present client of an identifier, 0 when none.
  uint32_t NumeroClient(int32_t AIdentConnexion) const;
  void SurInactivite(int32_t AIdentConnexion);
  void Entendu(int32_t AIdentConnexion);  // the client is the most recently heard
  void Oublier(int32_t AIdentConnexion);
  void Notifier();

  std::unique_ptr<TClassLimitationDemandeDePresence> FLimitation;
  const THorloge* FHorloge;
  TJournalParSource FJournalDatagrammes;
  int64_t FInstantDemandePresence = -1;
  uint32_t FOrdreEnCours = 0;  // the order being dispatched
  std::unique_ptr<TXiClientPresent> FClientsPresents;
  std::unique_ptr<QObject> FContexte;  // parent of the inactivity timers
  int FDelaiInactivite = DelaiInactiviteParDefaut;
  std::list<int32_t> FOrdreEcoute;  // most recently heard first
  std::unordered_map<int32_t, std::list<int32_t>::iterator> FPositions;
};

// Registration of this unit's resource strings.
void EnregistrerCommunicationUdp();

ORB_CHAINE_RESSOURCE(CommunicationUdp_RS_OrdreNonAdmis, "CommunicationUdp", "CommunicationUdp_RS_OrdreNonAdmis",
                     "Ordre %s (%s) refusé : il n'est pas admis sur UDP");
