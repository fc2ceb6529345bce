#pragma once
// The records the transports keep about their peers, and the host records peers exchange.
//
// TypeClientIP is one known peer: a TCP connection (direct, or reached through an intermediary
// such as a relay or an HTTP server) or a station seen by UDP presence. It is a plain value,
// copied in and out of the peer tables; the objects it points to (connection handle, the two byte
// queues, the inactivity timer) belong to the transport, which releases them when it removes the
// record.
// A fresh record is logged out (Statut NonAutorise) and not authenticated.
//
// TypeEnvoiHostClient and TypeEnvoiHostServeur are the host announces of a peer and of a server,
// sent as raw little-endian records of 306 and 402 bytes (the version inside them is the 272-byte
// TypeNetVersion of chaine_courte.h). DepuisOctets reads the first Taille bytes and raises
// ERangeError when fewer are given; Lire accepts exactly Taille bytes whose short strings hold no
// more than their capacity and answers false otherwise, changing nothing.
//
// TypeClientAContacter is one peer the controller connects to itself.

#include "chaine_courte.h"
#include "login_chiffre.h"
#include "trames_reseau.h"
#include "types_application.h"
#include "utilisateur_connecte.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <netinet/in.h>

#include <array>
#include <cstdint>

class QTcpSocket;
class QTimer;
class TBufferDynamique;
class TConnexionTcp;

// How a client logs in (one byte).
enum TypeModeDeLogin : uint8_t {
  ML_ModeAdministratif = 0,
  ML_ModeEnseignant = 1,
  ML_VieScolaire = 2,
};

// Which base a peer asked for (one byte).
enum TypeGenreBaseDemandee : uint8_t {
  GBD_Nul = 0,
  GBD_BasePubliee = 1,
  GBD_BaseAnneePrecedente = 2,
  GBD_BaseArchive = 3,
  GBD_BaseSauvegarde = 4,
};

// The random challenge of the identification and the mask that scatters it: 16 bytes each.
using TypeChallenge = std::array<uint8_t, 16>;
using TypeMasqueCryptage = std::array<uint8_t, 16>;

// Progress of a file being received or sent.
struct TypeInfosReceptionFichier {
  uint32_t Taille = 0;
  uint32_t NbRecu = 0;
  friend bool operator==(const TypeInfosReceptionFichier&, const TypeInfosReceptionFichier&) = default;
};
struct TypeInfosEmissionFichier {
  uint32_t Taille = 0;
  uint32_t NbRecu = 0;
  friend bool operator==(const TypeInfosEmissionFichier&, const TypeInfosEmissionFichier&) = default;
};

// The receive queue and the send queue of a connection.
struct TypeBuffersCommunication {
  TBufferDynamique* Reception = nullptr;
  TBufferDynamique* Emission = nullptr;
};

// The 16 bytes of an IPv4 socket address (family, port and address in network order, 8 zero
// bytes), as the socket layer gives them.
sockaddr_in AdresseSocketIPv4(uint32_t AAdresseHote, uint16_t APortHote);
// The address and the port in host order.
uint32_t AdresseHoteDe(const sockaddr_in& AAdresse);
uint16_t PortHoteDe(const sockaddr_in& AAdresse);
// Byte-wise over the 16 bytes: -1, 0 or 1.
int ComparerAdressesSocket(const sockaddr_in& A, const sockaddr_in& B);

// One known peer.
struct TypeClientIP {
  sockaddr_in Adresse{};
  TypeGenreProcess GenreClient = GP_Inconnu;
  TypeProduitVelmora GenreProduit = PVM_NONASSIGNE;
  QString Host;
  TypeNetVersion Version;
  // The connection's handle (connexions_tcp.h): nil for a peer behind an intermediary, and for
  // records the TCP server does not keep.
  TConnexionTcp* SocketClient = nullptr;
  bool ConnexionPrete = false;
  int32_t IdentConnexion = 0;
  // IdentConnexion itself for a direct connection, else the intermediary's connection.
  int32_t IdentConnexionParent = 0;
  // The connection of the data server this client works with, 0 when none.
  int32_t IdentConnexionServeur = 0;
  uint32_t IdentEtendu = 0;
  uint32_t IdentProfilServeur = 0;
  TypeDefinitionProtocole Proto{};
  // Below DemandeModif (AutoriseModif, AutoriseModifRestreinte, AutoriseConsult): logged in.
  TypeStatutConnection Statut = NonAutorise;
  bool EnService = false;
  uint8_t GenreUtilisateur = 0;
  uint32_t IdentUtilisateur = 0;
  TypeModeDeLogin ModeDeLogin = ML_ModeAdministratif;
  TypeLoginCrypte Login;
  TypeMotDePasseCrypte MotDePasse;
  TypeLoginCrypte LoginEtendu;
  TypeMotDePasseCrypte MotDePasseEtendu;
  double HeureConnexion = 0.0;  // TDateTime
  TypeInfosReceptionFichier InfosReceptionFichier;
  TypeInfosEmissionFichier InfosEmissionFichier;
  bool TraitementLongEnCours = false;
  TypeGenreBaseDemandee GenreBaseDemandee = GBD_Nul;
  QString StrIdentiteClient;
  QString StrBaseDemandee;
  TypeBuffersCommunication BuffersCommunication;
  uint32_t NbEchecsConnexionConsecutifs = 0;
  uint32_t NbEchecsConnexionTotal = 0;
  // A UDP station's own silence timer; the TCP server keeps its connections' delays on one timer
  // of its own instead (nil there).
  QTimer* TimerInactivite = nullptr;
  TypeInfosFluxDonnees InfosFluxDonnees{};
  TypeChallenge Challenge{};
  TypeMasqueCryptage Masque{};
  int32_t NbRequetesHttpEnCours = 0;
  int32_t NbReponsesHttpEnAttente = 0;
  bool PointsBlackListageConnexionARecuperer = false;
  // The peer proved itself (authentication succeeded); set by the server component. Until then
  // the transport caps sizes and drops the connection after its grace delay.
  bool Authentifie = false;
  // The connection has identified once: its GenreClient no longer changes (a host announce of
  // another kind closes it). Set by the server component.
  bool GenreFixe = false;
  // The connection identified under the guest's login (the key form of data servers, HTTP servers
  // and relays, or a client's extended mode as the guest): the user its login names is the guest,
  // the account it proved is IdentUtilisateur. Set by the server component at identification,
  // never from a login's text.
  bool LoginInvite = false;

  // A user is logged in on this connection.
  bool EstLogue() const { return Statut < DemandeModif; }
  // The connection is its own, not reached through an intermediary.
  bool EstDirect() const { return IdentConnexion == IdentConnexionParent; }
  // Wipes the two passwords, the challenge, the mask and the frame keys (both directions back to
  // clear with an empty key).
  void EffacerSecrets();
};

// A peer's host announce: 306 bytes.
struct TypeEnvoiHostClient {
  static constexpr int Taille = 306;
  static constexpr int OffsetGenreProcess = 0;
  static constexpr int OffsetGenreProduit = 1;
  static constexpr int OffsetHost = 2;
  static constexpr int OffsetVersion = 34;

  uint8_t GenreProcess = 0;  // TypeGenreProcess as received
  uint8_t GenreProduit = 0;  // TypeProduitVelmora as received
  TypeChaineCourte31Ansi Host;
  TypeNetVersion Version;

  void EcrireOctets(char* ADestination) const;
  QByteArray EnOctets() const;
  static TypeEnvoiHostClient DepuisOctets(QByteArrayView AOctets);
  static bool Lire(QByteArrayView AOctets, TypeEnvoiHostClient& AEnregistrement);
};

// A server's host announce: 402 bytes.
struct TypeEnvoiHostServeur {
  static constexpr int Taille = 402;
  static constexpr int OffsetNomFichier = 0;
  static constexpr int OffsetHost = 51;
  static constexpr int OffsetPortTCP = 83;
  static constexpr int OffsetVersionBase = 85;
  static constexpr int OffsetIdentProfilServeur = 357;
  static constexpr int OffsetIdentifiantBase = 361;

  TypeChaineCourte50Ansi NomFichier;
  TypeChaineCourte31Ansi Host;
  uint16_t PortTCP = 0;
  TypeNetVersion VersionBase;
  uint32_t IdentProfilServeur = 0;
  TypeChaineCourte40Ansi IdentifiantBase;

  void EcrireOctets(char* ADestination) const;
  QByteArray EnOctets() const;
  static TypeEnvoiHostServeur DepuisOctets(QByteArrayView AOctets);
  static bool Lire(QByteArrayView AOctets, TypeEnvoiHostServeur& AEnregistrement);
};

// A peer the controller connects to.
struct TypeClientAContacter {
  TypeChaineCourte60 Adresse;  // address text or host name
  TypeChaineCourte32 Port;     // port number or service name
  TypeChaineCourte48 Nom;
  uint32_t IdentConnexion = 0;
  bool CnxEnCours = false;  // a connection attempt is running
  // The client socket, owned by the transport through this record, and the socket object its
  // events name (the same object here).
  QTcpSocket* Socket = nullptr;
  QTcpSocket* WinSocket = nullptr;
};
