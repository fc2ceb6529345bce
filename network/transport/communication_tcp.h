#pragma once
// TCommunicationTcp, the part of the TCP transport that does not depend on being a server. It
// plugs the frame machinery of TCommunicationIp onto Qt sockets: a read event of a connection
// reads what the socket holds into the connection's receive queue and decodes it; a send goes to
// the socket directly while the connection's send queue is empty, else behind the waiting bytes,
// and the socket's write event (bytesWritten) drains the queue. It registers the two orders that
// carry serialised network orders and their answers, decides which received orders may run (none
// here: the server asks its component), answers a refused order whose sender waits with an
// exception, keeps the long-treatment state, and signals application-level disconnections.
//
// The connections themselves (their records, sockets, queues and stream formats) belong to the
// server transport, which gives them through GetInfosConnexion and fills in the operations left
// abstract here. The socket Qt objects are never owned here except the transport's own socket
// object (the listening socket of the server).
//
// The frames one turn of the event loop sends to a connection leave together: a small frame that
// finds the connection idle waits in its send queue, the following ones of the same turn join it,
// and one write hands them all to the system once the turn's work is done (a posted event, sent
// before the loop waits again). With TCP_NODELAY on every connection (TCP delays a second small
// write until the first is acknowledged, and the peer delays its acknowledgement), an answer and
// the notification that follows it reach the peer in one segment, at once. ViderFileSocket (before
// a close) sends what waits at once.
//
// A Qt socket buffers whatever it is given; so that a peer that does not read holds neither
// unbounded memory nor the controller, this transport hands a socket at most
// GetTailleMaxTamponSocket bytes beyond what it has not yet written (a socket "takes" no more),
// keeps the rest in the connection's send queue, and disconnects a connection whose queue grows
// past GetTailleMaxFileEmission.
//
// Main thread only. A handler may remove the connection whose buffer is being read or written:
// the queues are referenced for the time of the work, and the socket is re-checked after anything
// that can re-enter. The destructor cannot reach a derived class's deactivation: a derived class
// deactivates itself in its own destructor.

#include "communication_ip.h"
#include "exceptions_reseau.h"
#include "tampon_dynamique.h"
#include "trames_reseau.h"
#include "types_application.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QTimer;
class TCommunicationTcp;

ORB_CHAINE_RESSOURCE(VclCommTcp_RS_ReponseForcee, "VclCommTcp", "VclCommTcp_RS_ReponseForcee",
                     " Réponse forcée sur requete non autorisée");
ORB_CHAINE_NOMBRE(VclCommTcp_RS_OrdreReseauMalForme_D, "VclCommTcp", "VclCommTcp_RS_OrdreReseauMalForme_D",
                  "Ordre réseau mal formé (%d octet)", "Ordre réseau mal formé (%d octets)");
ORB_CHAINE_RESSOURCE(VclCommTcp_RS_FileEmissionPleine_DD, "VclCommTcp", "VclCommTcp_RS_FileEmissionPleine_DD",
                     "File d'émission de la connexion #%d pleine (%d octets) : connexion fermée");

// A connection's or the transport's long treatment, as CM_ENVOYER_TRAITEMENT_LONG and
// CM_SIGNALER_TRAITEMENT_LONG carry it (403 bytes): Active (byte 0, any value but 0 is set), then
// InfosDemandeur (a TypeChaineCourte200).
struct TypeEtatTraitementLong {
  static constexpr int Taille = 403;
  uint8_t Active = 0;
  TypeChaineCourte200 InfosDemandeur;

  bool EstActif() const { return Active != 0; }
  QByteArray EnOctets() const;
  // False, AEtat unchanged, unless exactly 403 bytes whose short string holds at most 200 units.
  static bool Lire(QByteArrayView AOctets, TypeEtatTraitementLong& AEtat);
};

// The kinds of long-treatment change.
inline constexpr uint8_t GenreTraitementLongGlobal = 2;    // the transport's own state
inline constexpr uint8_t GenreTraitementLongConnexion = 3;  // one connection's state

// A waiting message a server shows its clients.
struct TypeInfosMessageAttente {
  uint32_t Numero = 0;
  QString LibelleMessage;
};

// --- events ---
using TSurDeconnexionApplicatif = std::function<void(TCommunicationTcp* ASender, int32_t aIdentConnexion,
                                                     TypeModeDeconnexionApplicatif aCause, double aParam)>;
using TSurTraitementLongChange = std::function<void(TCommunicationTcp* ASender, const TypeEtatTraitementLong& aDemande)>;
using TSurReceptionMessageAttente =
    std::function<void(TCommunicationTcp* ASender, const TypeInfosMessageAttente& AInfosMessage)>;
// The component's hook on a change of the long-treatment state (AGenre: 2 or 3).
using TSurChangementTraitementLong =
    std::function<void(TCommunicationTcp* ASender, const TypeEtatTraitementLong& AEtat, uint8_t AGenre)>;
// A socket error: the handler may clear ACodeErreur (a code left set is only recorded).
using TSocketErrorEvent = std::function<void(TCommunicationTcp* ASender, QTcpSocket* ASocket,
                                             TypeGenreErreurSocket AErreurEvenement, int& ACodeErreur)>;
// An authorised order: the transport, the peer's address, the origin, the class name, values A
// (send options) and B (interlocutor number), the order serialised in the request format.
using TSurOrdreRecu =
    std::function<void(TCommunicationTcp* ASender, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                       const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre)>;
// An answer: the origin, the whole CM_REPONDRE_OrdreReseau payload, the serialised answer in it.
using TSurReponseRecue =
    std::function<void(const TypeInfosEchange& AOrigine, QByteArrayView APayload, QByteArrayView AReponse)>;

class TCommunicationTcp : public TCommunicationIp {
 public:
  // The transport's default cap on a connection's send queue.
  static constexpr qint64 TailleMaxFileEmissionParDefaut = TailleMaxTrame;
  // What a socket is given beyond the bytes it has not written yet, by default.
  static constexpr qint64 TailleMaxTamponSocketParDefaut = 256 * 1024;
  static constexpr int IntervalleTemporisation = 60000;
  // The directions of GetInfosConnexion.
  static constexpr int DirectionEmission = 0;
  static constexpr int DirectionReception = 1;

  // Protocol TCP, CM_ENVOYER_OrdreReseau and CM_REPONDRE_OrdreReseau registered, the 60-second
  // timer made (disabled).
  TCommunicationTcp();
  // Deactivates with cause 0 when still active (this class's deactivation only), frees the
  // socket object and the timer.
  ~TCommunicationTcp() override;

  // --- published fields ---
  const QString& GetIpServeur() const { return FIpServeur; }
  void SetIpServeur(const QString& AValeur) { FIpServeur = AValeur; }
  // The last socket error (code and kind).
  int GetCodeErreur() const { return FCodeErreur; }
  TypeGenreErreurSocket GetErreurEvenement() const { return FErreurEvenement; }
  bool GetTemporisationTcpActive() const { return FTemporisationTcpActive; }
  void SetTemporisationTcpActive(bool AValeur) { FTemporisationTcpActive = AValeur; }
  // The transport's own long-treatment state.
  bool GetTraitementLongEnCours() const { return FTraitementLongEnCours; }
  // Whether the socket object exists, and the object (nil when it does not).
  bool GetSocketExiste() const { return FSocketExiste; }
  QObject* GetObjetSocket() const { return FObjetSocket.get(); }

  // Caps (see the header comment). A queue above the first disconnects its connection.
  qint64 GetTailleMaxFileEmission() const { return FTailleMaxFileEmission; }
  void SetTailleMaxFileEmission(qint64 AValeur) { FTailleMaxFileEmission = AValeur; }
  qint64 GetTailleMaxTamponSocket() const { return FTailleMaxTamponSocket; }
  void SetTailleMaxTamponSocket(qint64 AValeur) { FTailleMaxTamponSocket = AValeur > 0 ? AValeur : 1; }

  QTimer* GetTimerTemporisation() const { return FTimer.get(); }

  // --- events and hooks (all empty at creation) ---
  TSurDeconnexionApplicatif OnDeconnexionApplicatif;
  TSurTraitementLongChange OnTraitementLongChange;
  TSurReceptionMessageAttente OnReceptionMessageAttente;
  TSurChangementTraitementLong SurChangementTraitementLong;
  TSocketErrorEvent SurErreurSocket;
  TSurOrdreRecu SurOrdreRecu;
  TSurReponseRecue SurReponseRecue;

  // --- virtual operations added here ---
  // 1. Sets one connection's long-treatment state; true when it changed.
  virtual bool ChangerTraitementLongConnexion(const TypeEtatTraitementLong& AEtat, int32_t AIdentConnexion) = 0;
  // 2. Sets the own state; true when it changed.
  virtual bool ChangerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) = 0;
  // 3. Calls SurChangementTraitementLong when assigned.
  virtual void SignalerChangementTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre);
  // 4. Nothing here.
  virtual void DiffuserTraitementLong(const TypeInfosEchange& ADestination, const TypeEtatTraitementLong& AEtat,
                                      uint8_t AGenre);
  // 5. The connection of a socket in one direction (DirectionEmission or DirectionReception): its
  // host text, that direction's queue and stream format, its ident. False here.
  virtual bool GetInfosConnexion(QTcpSocket* ASocket, int ADirection, QString& AHost, TBufferDynamique*& AFile,
                                 TypeFormatFlux& AFormat, int32_t& AIdentConnexion);
  // 6. Whether a received network order may run; false here.
  virtual bool EstOrdreAutorise(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                uint32_t AValeurB);
  // 7. Whether the peer may still be read from.
  virtual bool AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                int32_t AIdentConnexion) = 0;
  // 8., 9. A socket connected or disconnected; nothing here.
  // What a connection's receive queue holds once a read has been decoded: nothing here.
  virtual void NoterReceptionEnAttente(int32_t AIdentConnexion, qint64 AOctets);
  virtual void ConnexionSocket(QTcpSocket* ASocket);
  virtual void DeconnexionSocket(QTcpSocket* ASocket);
  // 10. A send met a closed socket; nothing here.
  virtual void EnvoiSurSocketFermee(QTcpSocket* ASocket);
  // 11. An exception while decoding a read: DeconnecterSocket with cause 0.
  virtual void GererExceptionLecture(QTcpSocket* ASocket, const Exception& AException);
  // 12. Disconnects a socket's connection; nothing here.
  virtual void DeconnecterSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif ACause);
  // 13. The 60-second timer; nothing.
  virtual void SurTemporisation();
  // 14. Marks the socket object as existing (a derived class creates it first, SetObjetSocket).
  virtual void CreerSocket();
  // 15. Frees the socket object at once (never call it from one of that object's own signals)
  // and clears the mark.
  virtual void LibererSocket();
  // 16. The kind of process of a connection's peer.
  virtual TypeGenreProcess GetGenreProcessConnexion(int32_t AIdentConnexion) = 0;
  // 17. to 20. The destinations the server gives.
  virtual TypeInfosEchange GetDestinataireTousLogues() = 0;
  virtual TypeInfosEchange GetDestinataireTousLoguesAvecBasePubliee() = 0;
  virtual TypeInfosEchange GetDestinatairePresent() = 0;
  virtual TypeInfosEchange GetDestinataireUnique(int32_t AIdentConnexion) = 0;
  // 21., 22. Copy a connection's stream formats out or in; false (nothing) here.
  virtual bool LireInfosFluxDonnees(int32_t AIdentConnexion, TypeInfosFluxDonnees& AInfos);
  virtual bool EcrireInfosFluxDonnees(int32_t AIdentConnexion, const TypeInfosFluxDonnees& AInfos);
  // The overall cap on a frame's body and an order's data read from a connection (0: only the
  // bounds of the orders); the server lowers it until the peer is logged in. 0 here.
  virtual uint32_t GetTailleMaxReception(int32_t AIdentConnexion);
  // The cap of a connection's send queue: GetTailleMaxFileEmission here; the server lowers it until
  // the peer is logged in.
  virtual qint64 GetTailleMaxFileEmissionConnexion(int32_t AIdentConnexion);

  // --- overrides ---
  // Traces around the inherited activation.
  bool ActiverCommunication() override;
  // Traces, the inherited deactivation, the timer stopped, the own long treatment cleared.
  bool DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) override;
  // CM_DECONNEXION of 16 bytes: OnDeconnexionApplicatif (origin ident, cause, parameter) when
  // assigned; false (the decoding of that read stops).
  bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                          const void* AParametre, uint32_t ATaille) override;

  // --- socket events (wired by the derived transport) ---
  // The read event of a connection's socket.
  void SurLectureSocket(QTcpSocket* ASocket);
  // The write event of a connection's socket: drains its send queue.
  void SurEcritureSocket(QTcpSocket* ASocket);
  // The error event of a connection's socket. With the socket object, records the code and kind
  // and calls SurErreurSocket; the code the handler leaves is answered (and kept in CodeErreur).
  // Without it the error is ignored (0). The Qt form takes a QAbstractSocket::SocketError: the
  // kind follows from it, the code is that number plus one (so that 0 keeps meaning "cleared").
  int SurErreurSocketClient(QTcpSocket* ASocket, TypeGenreErreurSocket AErreurEvenement, int ACodeErreur);
  int SurErreurSocketClient(QTcpSocket* ASocket, int AErreurQt);
  // The kind of a QAbstractSocket::SocketError, and the code the handlers see for it (never 0).
  static TypeGenreErreurSocket GenreErreurSocketQt(int AErreurQt);
  static int CodeErreurSocketQt(int AErreurQt) { return AErreurQt < 0 ? 1 : AErreurQt + 1; }

  // --- sending ---
  // Sends bytes to one connection's socket (see the header comment); false when they neither
  // left nor wait in the queue (closed socket, failed send, queue over its cap).
  bool EnvoyerSurSocket(QTcpSocket* ASocket, const void* AOctets, qint64 ANombre);
  bool EnvoyerSurSocket(QTcpSocket* ASocket, const QByteArray& AOctets) {
    return EnvoyerSurSocket(ASocket, AOctets.constData(), AOctets.size());
  }
  // Kind 2: the own state, signalled to every logged-in peer; kind 3: the connection's state,
  // signalled to that connection alone (the default destination without a connection). When it
  // changed, SignalerChangementTraitementLong then DiffuserTraitementLong.
  void ChangerTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre, int32_t AIdentConnexion = 0);
  // CM_ENVOYER_MESSAGE with a 424-byte message; false for another size.
  bool EnvoyerMessageServeur(const TypeInfosEchange& ADestination, QByteArrayView AMessage);
  // CM_DEMANDER_LOGIN (the server-profile ident, the status byte, 3 zero bytes) to a connection.
  bool TransmettreDemandeLogin(uint32_t AIdentProfilServeur, int32_t AIdentConnexion, uint8_t AStatut);

  // --- handlers of the orders registered here ---
  bool RecevoirOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                           uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  bool RecevoirReponseOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                  uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  // The line of the transfer-time trace for a serialised order or answer received whole.
  void TracerTempsTransfert(const QString& AGenre, const QString& ANomClasse, int32_t AIdentConnexion,
                            uint32_t ATaille) const;

  // The peer address of a Qt socket as the socket layer gives it (0.0.0.0:0 when unknown).
  static sockaddr_in AdresseDistanteSocket(const QTcpSocket* ASocket);
  // Whether a socket is open and connected.
  static bool EstSocketConnecte(const QTcpSocket* ASocket);

 protected:
  // The machine identifier that the handlers' protocol errors name: the host of the connection
  // whose frames are being handled.
  const QString& GetHostLecture() const { return FHostLecture; }
  void SetHostLecture(const QString& AHost) { FHostLecture = AHost; }
  // For the transfer-time trace, the frames being handled: when the reads that brought their first
  // and last bytes came (steady milliseconds; a start of 0 traces nothing, an end of 0 is the
  // moment the line is written).
  struct TypeTempsLecture {
    qint64 Debut = 0;
    qint64 Fin = 0;
  };
  TypeTempsLecture GetTempsLecture() const { return {FDebutFluxLecture, FFinFluxLecture}; }
  void SetTempsLecture(const TypeTempsLecture& ATemps) {
    FDebutFluxLecture = ATemps.Debut;
    FFinFluxLecture = ATemps.Fin;
  }
  // The transport's socket object, owned (the listening socket of the server).
  void SetObjetSocket(std::unique_ptr<QObject> AObjet);
  void SetTraitementLongEnCours(bool AValeur) { FTraitementLongEnCours = AValeur; }
  // A new connection starts with no error.
  void EffacerCodeErreur() { FCodeErreur = 0; }
  // Records a connection's error as the socket errors are (CodeErreur, ErreurEvenement).
  void NoterErreurSocket(int ACodeErreur, TypeGenreErreurSocket AErreurEvenement) {
    FCodeErreur = ACodeErreur;
    FErreurEvenement = AErreurEvenement;
  }
  // Hands a socket everything its send queue holds, whatever the socket cap, and asks it to write:
  // what a connection must send before it is closed (the derived ViderEmission).
  void ViderFileSocket(QTcpSocket* ASocket);
  // Sets TCP_NODELAY on a connection's socket (accepted or connected); false when it failed.
  static bool ActiverSansDelai(QTcpSocket* ASocket);

 public:
  // Whether the frames of one turn are gathered into one write (on by default; off, each frame
  // goes to the socket as it is sent).
  bool GetRegroupementEnvois() const { return FRegroupementEnvois; }
  void SetRegroupementEnvois(bool AValeur) { FRegroupementEnvois = AValeur; }
  // Sends now what the turn's frames left waiting for their write (the posted event does it).
  void EnvoyerEnvoisDifferes();
  // The writes handed to the system by the gathered sends since creation (for the tests).
  int64_t NombreEcrituresGroupees() const { return FEcrituresGroupees; }

 protected:
  // Whether a received network order's sender waits for an answer (an order that cannot be read
  // counts as waiting).
  static bool EmetteurAttendReponse(QByteArrayView AOrdre);

 private:
  void ArreterTemporisation();
  void RelancerTemporisation();
  // Offers the queue to the socket (nothing when it is closed); without cap, all of it.
  void EcrireFile(QTcpSocket* ASocket, TBufferDynamique* AFile, bool ASansPlafond);
  // The gathered frames of one connection: one write of what its queue holds (up to
  // TailleEcritureGroupeeMax), the rest as any waiting bytes.
  void EnvoyerDiffere(QTcpSocket* ASocket);

  std::unique_ptr<QObject> FObjetSocket;
  bool FSocketExiste = false;
  bool FTraitementLongEnCours = false;
  QString FIpServeur;
  // The machine identifier of the read being decoded.
  QString FHostLecture;
  // When the first bytes of the frame being decoded arrived, and its last ones when that is known
  // (steady milliseconds), for the transfer-time trace.
  qint64 FDebutFluxLecture = 0;
  qint64 FFinFluxLecture = 0;
  int FCodeErreur = 0;
  TypeGenreErreurSocket FErreurEvenement = TypeGenreErreurSocket::Generale;
  std::unique_ptr<QTimer> FTimer;
  bool FTemporisationTcpActive = false;
  qint64 FTailleMaxFileEmission = TailleMaxFileEmissionParDefaut;
  qint64 FTailleMaxTamponSocket = TailleMaxTamponSocketParDefaut;
  // The gathering of one turn's frames: the sockets whose queue waits for its write, in the order
  // of their first frame, and whether the event that writes them is posted.
  bool FRegroupementEnvois = true;
  std::vector<QPointer<QTcpSocket>> FEnvoisDifferes;
  bool FEnvoiDifferePoste = false;
  int64_t FEcrituresGroupees = 0;
};
