/*
 * Accepts TCP peers and runs the server side of the transport on top of TCommunicationTcp. A
 * descriptor, from the listening socket or from a contact socket that connected, becomes a
 * TConnexionTcp kept in FConnexions and a record in FClientsConnectes. It is then handed to the
 * connection loops (FBoucles), which decode on their threads and give back units that TraiterUnite
 * handles on the main thread. Peers carried by a relay or HTTP server have records without a
 * socket of their own, and sends reach them through their root connection. Sends pass a
 * per-connection cap and a total cap before the loops take them. Removal runs DeconnecterClient,
 * the loop's close, ConnexionTerminee, ClientNumeroDeconnecte, LibererObjetsClient and
 * OublierConnexion, and the objects are freed at the end of the turn.
 */
#include "communication_tcp_serveur.h"

#include "adresses_ip.h"
#include "boucle_epoll.h"
#include "chemins.h"
#include "date_heure.h"
#include "echeancier_inactivite.h"
#include "format.h"
#include "gestionnaire_utilisateurs.h"
#include "journal_evenements.h"
#include "journal_evenements_systeme.h"
#include "liste_noire_ip.h"
#include "net_base_utilisateurs.h"
#include "registre.h"
#include "service_profils_serveur.h"
#include "tables_utilisateurs.h"
#include "tampon_dynamique.h"
#include "trace_simple.h"
#include "traitements_utilisateurs.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A margin of descriptors below the limit at which accepting pauses (one pass of the listening
// socket may still take a few of them).
constexpr rlim_t ReserveDescripteurs = 16;

// Whether new connections would take the last descriptors: the lowest free one (the next the
// system gives) lies within the reserve below the process's limit, or none is free. The listening
// socket's own failure cannot tell it: once its backlog has been found empty, Qt reports every
// later accept failure (descriptors out included) as temporary and keeps the socket watched, so
// the loop would turn without a pause for as long as descriptors lack.
bool DescripteursEpuises(int ADescripteurOuvert) {
  // No pause is asked when the descriptor is invalid, when the limit cannot be read, or when the
  // process has no limit: in each case the function gives false.
  rlimit limite{};
  if (ADescripteurOuvert < 0 || getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY)
    return false;
  // F_DUPFD_CLOEXEC with a minimum of 0 returns the lowest free descriptor number, which is then
  // closed at once. EMFILE means that no descriptor is free at all. Any other failure counts as
  // not exhausted.
  const int libre = ::fcntl(ADescripteurOuvert, F_DUPFD_CLOEXEC, 0);
  if (libre < 0) return errno == EMFILE;
  ::close(libre);
  // With a limit of 1024, a lowest free descriptor of 1010 gives 1010 + 16 = 1026 ≥ 1024, so the
  // descriptors are exhausted. A lowest free descriptor of 1000 gives 1016 < 1024, so accepting
  // goes on.
  return rlim_t(libre) + ReserveDescripteurs >= limite.rlim_cur;
}

using trace_communication::NiveauTrace;
using trace_communication::NomTrace;
using trace_communication::Tracer;

// The four bytes of a socket address in dotted order.
void OctetsAdresse(const sockaddr_in& AAdresse, int AOctets[4]) {
  const auto* o = reinterpret_cast<const uint8_t*>(&AAdresse.sin_addr.s_addr);
  for (int i = 0; i < 4; ++i) AOctets[i] = o[i];
}

// The peer's IPv4 address and port of a descriptor (0.0.0.0:0 when unknown), with the zero bytes.
sockaddr_in AdresseDistanteDescripteur(int ADescripteur) {
  sockaddr_in adresse{};
  socklen_t longueur = sizeof adresse;
  if (::getpeername(ADescripteur, reinterpret_cast<sockaddr*>(&adresse), &longueur) != 0 ||
      adresse.sin_family != AF_INET)
    return AdresseSocketIPv4(0, 0);
  return AdresseSocketIPv4(ntohl(adresse.sin_addr.s_addr), ntohs(adresse.sin_port));
}

// The cores the process may run on.
int CoeursPermis() {
  // The process's affinity mask when it can be read, else Qt's ideal thread count; either way
  // never below 1.
  cpu_set_t coeurs;
  CPU_ZERO(&coeurs);
  if (sched_getaffinity(0, sizeof coeurs, &coeurs) == 0) return std::max(1, CPU_COUNT(&coeurs));
  return std::max(1, QThread::idealThreadCount());
}

// What the socket layer's failure of a connection is, as Qt's socket errors name them.
int ErreurQtDeErrno(int AErrno) {
  // errno 0 is the peer's orderly end of stream. Like ECONNRESET and EPIPE, it becomes
  // RemoteHostClosedError. Any errno not listed becomes UnknownSocketError.
  switch (AErrno) {
    case 0:
    case ECONNRESET:
    case EPIPE:
      return int(QAbstractSocket::RemoteHostClosedError);
    case ETIMEDOUT:
      return int(QAbstractSocket::SocketTimeoutError);
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ECONNABORTED:
      return int(QAbstractSocket::NetworkError);
    case ENOMEM:
    case ENOBUFS:
      return int(QAbstractSocket::SocketResourceError);
    default:
      return int(QAbstractSocket::UnknownSocketError);
  }
}

}  // namespace

// The listening socket: the descriptors it accepts are taken as they are (no Qt socket is made).
class TCommunicationTcpServeur::TServeurEcoute final : public QTcpServer {
 public:
  // The transport owns this object through SetObjetSocket, so the raw pointer back to it lives no
  // longer than the transport.
  explicit TServeurEcoute(TCommunicationTcpServeur* ATransport) : FTransport(ATransport) {}

 protected:
  // Overriding incomingConnection keeps QTcpServer from wrapping the descriptor in a QTcpSocket or
  // queuing it as pending. From here SurDescripteurAccepte owns the descriptor, and the admission
  // closes it when it refuses it.
  void incomingConnection(qintptr ADescripteur) override { FTransport->SurDescripteurAccepte(int(ADescripteur)); }

 private:
  // Not owned: the transport this listening socket reports to.
  TCommunicationTcpServeur* FTransport;
};

// ---------------------------------------------------------------------------------------------
// Construction

TCommunicationTcpServeur::TCommunicationTcpServeur()
    : FClientsAContacter(std::make_unique<TXiClientAContacter>()),
      FTimerContact(std::make_unique<QTimer>()),
      FEcheancesInactivite(std::make_unique<TEcheancierInactivite>(
          [this](int32_t AIdent) { SurInactiviteClient(AIdent); })),
      FContexte(std::make_unique<QObject>()) {
  // FContexte is the receiver of every lambda connection in this class, so that freeing it cuts
  // them all. The contact timer only starts at activation.
  FTimerContact->setInterval(IntervalleContact);
  QObject::connect(FTimerContact.get(), &QTimer::timeout, FContexte.get(), [this] { ContacterClients(); });
  // The registration takes 4 to 20 bytes. The handler itself refuses any size other than 4 or 20.
  DeclarerOrdre(CM_DEMANDER_IDENT_CONNEXION, QStringLiteral("CM_DEMANDER_IDENT_CONNEXION"), 4, 20,
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return TraiterDemandeIdentConnexion(a, i, o, p, t);
                });
  // Only the exact wire size of TypeEtatTraitementLong (403 bytes) is let through to the handler.
  DeclarerOrdre(CM_ENVOYER_TRAITEMENT_LONG, QStringLiteral("CM_ENVOYER_TRAITEMENT_LONG"), TypeEtatTraitementLong::Taille,
                TypeEtatTraitementLong::Taille,
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return TraiterEnvoiTraitementLong(a, i, o, p, t);
                });
}

// The call is qualified because a destructor cannot dispatch to a derived override, and the base
// destructor cannot reach this class's deactivation. Exceptions are swallowed so that the
// destructor always goes on.
TCommunicationTcpServeur::~TCommunicationTcpServeur() {
  if (GetActive()) {
    try {
      TCommunicationTcpServeur::DesactiverCommunication(MDA_Aucun);
    } catch (...) {
    }
  }
  // Records and connections are closed while the loops still exist to close them. The loops then
  // go before the connection objects they were handed.
  FermerTableClients();
  FBoucles.reset();
  FConnexions.clear();
  FConnexionsFermees.clear();
  FTimerContact.reset();
  // The contact sockets were made with new in AjouterClientAContacter and are owned here. They are
  // disconnected from FContexte before abort, so that abort's signals do not call back into a
  // transport being destroyed.
  if (FClientsAContacter) {
    for (const uint32_t numero : FClientsAContacter->GetNumerosArticles()) {
      const TypeClientAContacter* client = FClientsAContacter->Article(numero);
      if (client && client->Socket) {
        QObject::disconnect(client->Socket, nullptr, FContexte.get(), nullptr);
        client->Socket->abort();
        delete client->Socket;
      }
    }
    FClientsAContacter.reset();
  }
  // Frees the listening socket object last, after everything that could still use it.
  LibererSocket();
}

// Null when no socket object exists or when it is not a QTcpServer.
QTcpServer* TCommunicationTcpServeur::Serveur() const { return qobject_cast<QTcpServer*>(GetObjetSocket()); }

// 0 whenever the server does not listen, even when a port is set.
uint16_t TCommunicationTcpServeur::GetPortServeur() const {
  const QTcpServer* serveur = Serveur();
  return serveur && serveur->isListening() ? serveur->serverPort() : 0;
}

QString TCommunicationTcpServeur::GetPortEcoute() { return GetPortLocal(); }

// While active, the loops' real count. Otherwise the count asked (any value ≥ 0, 0 included), else
// min(cores, NombreMaxFilsAutomatique). Unlike LireReglagesConnexions, the registry setting is not
// consulted here.
int TCommunicationTcpServeur::GetNombreFils() const {
  if (FBoucles) return FBoucles->NombreFils();
  if (FNombreFilsDemande >= 0) return FNombreFilsDemande;
  return std::min(CoeursPermis(), NombreMaxFilsAutomatique);
}

// Kept so that the next loops get it at activation, and passed at once to running loops.
void TCommunicationTcpServeur::SetTailleMaxReceptionTotale(qint64 AValeur) {
  FTailleMaxReceptionTotale = AValeur;
  if (FBoucles) FBoucles->SetTailleMaxReceptionTotale(AValeur);
}

qint64 TCommunicationTcpServeur::GetReceptionTotale() const { return FBoucles ? FBoucles->ReceptionTotale() : 0; }

qint64 TCommunicationTcpServeur::GetEmissionTotale() const { return FBoucles ? FBoucles->EmissionTotale() : 0; }

// Stored for the loops made at the next activation, in the base class for its own sends, and
// passed to the running loops.
void TCommunicationTcpServeur::SetRegroupementEnvois(bool AValeur) {
  FRegroupementEnvois = AValeur;
  TCommunicationTcp::SetRegroupementEnvois(AValeur);
  if (FBoucles) FBoucles->SetRegroupementEnvois(AValeur);
}

int64_t TCommunicationTcpServeur::NombreEcrituresGroupees() const {
  return FBoucles ? FBoucles->NombreEcrituresGroupees() : 0;
}

// The connection's main send queue as its loop holds it; null for an unknown ident or without
// loops.
TBufferDynamique* TCommunicationTcpServeur::FileEmission(int32_t AIdentConnexion) const {
  const TConnexionTcp* connexion = Connexion(AIdentConnexion);
  return connexion && FBoucles ? FBoucles->FileEmissionPrincipale(connexion) : nullptr;
}

// -1 for an unknown ident. The loop thread writes the time of the last read, so it is read
// atomically here.
int64_t TCommunicationTcpServeur::DerniereLectureConnexion(int32_t AIdentConnexion) const {
  const TConnexionTcp* connexion = Connexion(AIdentConnexion);
  return connexion ? connexion->Partage().DerniereLecture.load(std::memory_order_relaxed) : -1;
}

// 0 for an unknown ident. Otherwise the bytes the loop still holds for the connection.
qint64 TCommunicationTcpServeur::OctetsEmissionEnAttente(int32_t AIdentConnexion) const {
  const TConnexionTcp* connexion = Connexion(AIdentConnexion);
  return connexion ? connexion->Partage().OctetsEmission.load() : 0;
}

// Once OublierConnexion has run, the ident finds nothing, even though the object may live on until
// the end of the turn.
TConnexionTcp* TCommunicationTcpServeur::Connexion(int32_t AIdent) const {
  const auto trouve = FConnexions.find(AIdent);
  return trouve == FConnexions.end() ? nullptr : trouve->second.get();
}

// ---------------------------------------------------------------------------------------------
// Lookups and records

bool TCommunicationTcpServeur::LireClient(int32_t AIdentConnexion, uint32_t& AArticle, TypeClientIP& AClient) const {
  // The record comes out as a copy, with its article number. Article 0 means not found, and the
  // result is then false.
  if (!FClientsConnectes) return false;
  AArticle = FClientsConnectes->RechercherParIdentConnexion(AIdentConnexion, AClient);
  return AArticle != 0;
}

bool TCommunicationTcpServeur::LireClientParAdresse(const sockaddr_in& AAdresse, uint32_t& AArticle,
                                                    TypeClientIP& AClient) const {
  if (!FClientsConnectes) return false;
  AArticle = FClientsConnectes->RechercherParAdresse(AAdresse, AClient);
  return AArticle != 0;
}

bool TCommunicationTcpServeur::LireClientParSocket(const TConnexionTcp* AConnexion, uint32_t& AArticle,
                                                   TypeClientIP& AClient) const {
  // A null connection or a missing table gives false without a search.
  if (!FClientsConnectes || !AConnexion) return false;
  AArticle = FClientsConnectes->RechercherParSocket(AConnexion, AClient);
  return AArticle != 0;
}

bool TCommunicationTcpServeur::LireClientRacine(int32_t AIdentConnexion, uint32_t& AArticle,
                                                TypeClientIP& AClient) const {
  // Climbs IdentConnexionParent links up to the direct record. For peer 7 carried by relay 3, the
  // loop reads 7, then 3, and returns 3's record. The loop runs at most as many times as the table
  // has records, so a cycle of links ends with false, as does a missing link.
  if (!FClientsConnectes) return false;
  int32_t ident = AIdentConnexion;
  // A chain never holds more links than the table has records.
  for (int32_t reste = FClientsConnectes->NombreArticles(); reste > 0; --reste) {
    if (!LireClient(ident, AArticle, AClient)) return false;
    if (AClient.EstDirect()) return true;
    ident = AClient.IdentConnexionParent;
  }
  return false;
}

const TypeClientIP* TCommunicationTcpServeur::ClientStocke(int32_t AIdentConnexion) const {
  // A pointer to the stored record, not a copy. Callers read it again after anything that can
  // remove records, as TraiterOrdreRecu does after AdmettreLecture.
  return FClientsConnectes ? FClientsConnectes->ClientParIdentConnexion(AIdentConnexion) : nullptr;
}

const TypeClientIP* TCommunicationTcpServeur::ClientStockeRacine(int32_t AIdentConnexion) const {
  // Same climb as LireClientRacine, without copying; null on a missing link or when the bound is
  // reached.
  if (!FClientsConnectes) return nullptr;
  int32_t ident = AIdentConnexion;
  for (int32_t reste = FClientsConnectes->NombreArticles(); reste > 0; --reste) {
    const TypeClientIP* client = ClientStocke(ident);
    if (!client) return nullptr;
    if (client->EstDirect()) return client;
    ident = client->IdentConnexionParent;
  }
  return nullptr;
}

uint32_t TCommunicationTcpServeur::CreerEnregistrement(const TypeClientIP& AClient) {
  // The connection is counted only when the record is the connection's own, its SocketClient being
  // the connection under its ident. A carried peer's ident has no entry in FConnexions, so it
  // never counts against an address or an account.
  if (!FClientsConnectes) return 0;
  const uint32_t article = FClientsConnectes->Creer(AClient);
  if (article == 0) return 0;
  TConnexionTcp* connexion = Connexion(AClient.IdentConnexion);
  if (connexion && connexion == AClient.SocketClient) Compter(*connexion, &AClient);
  return article;
}

bool TCommunicationTcpServeur::EcrireEnregistrement(uint32_t AArticle, const TypeClientIP& AClient) {
  // The old SocketClient is taken before the write, so that the counters follow a record that
  // leaves its connection.
  if (!FClientsConnectes) return false;
  const TypeClientIP* ancien = FClientsConnectes->Article(AArticle);
  if (!ancien) return false;
  TConnexionTcp* avant = ancien->SocketClient;
  if (!FClientsConnectes->Modifier(AArticle, AClient)) return false;
  TConnexionTcp* connexion = Connexion(AClient.IdentConnexion);
  // A record that no longer points to the connection it had is uncounted there, with null, which
  // removes the address and account counts the connection held.
  if (avant != AClient.SocketClient && avant && avant == connexion) Compter(*avant, nullptr);
  // Counted again with its new state; on a login this moves the address from not logged to logged.
  // The connection's loop then receives any change in the record's stream formats or reception
  // cap.
  if (connexion && connexion == AClient.SocketClient) {
    Compter(*connexion, &AClient);
    SynchroniserFlux(*connexion, AClient);
  }
  return true;
}

// The account a record counts against: its user once the password is proven (identifying needs
// only a login), a direct connection only.
uint32_t TCommunicationTcpServeur::CompteDe(const TypeClientIP* AClient) {
  // 0 for a null record, a carried peer, or a peer not yet authenticated: such connections count
  // against no account.
  return AClient && AClient->EstDirect() && AClient->Authentifie ? AClient->IdentUtilisateur : 0;
}

void TCommunicationTcpServeur::Compter(TConnexionTcp& AConnexion, const TypeClientIP* AClient) {
  // Address counts only apply to ParAdresse connections, those accepted from the listening socket.
  // AdresseComptee and AdresseLogue remember what was added, so that removal subtracts exactly
  // that. A null AClient means the connection is uncounted.
  const uint32_t adresse = AdresseHoteDe(AConnexion.Adresse());
  const bool logue = AClient && AClient->EstLogue();
  if (AConnexion.ParAdresse) {
    if (!AClient) {
      if (AConnexion.AdresseComptee) FCompteurs.RetirerAdresse(adresse, AConnexion.AdresseLogue);
      AConnexion.AdresseComptee = false;
    } else if (!AConnexion.AdresseComptee) {
      FCompteurs.AjouterAdresse(adresse, logue);
      AConnexion.AdresseComptee = true;
      AConnexion.AdresseLogue = logue;
    } else if (AConnexion.AdresseLogue != logue) {
      FCompteurs.ChangerAdresse(adresse, AConnexion.AdresseLogue, logue);
      AConnexion.AdresseLogue = logue;
    }
  }
  const uint32_t compte = CompteDe(AClient);
  // Nothing changes when the account is the same and either there is no account or its logged
  // state is the same.
  if (compte == AConnexion.CompteUtilisateur && (compte == 0 || logue == AConnexion.CompteLogue)) return;
  // The old entry leaves before the new one comes in. User 12 authenticated but not logged holds
  // (12, not logged); after login, RetirerCompte(12, false) then AjouterCompte(12, true).
  if (AConnexion.CompteUtilisateur != 0) FCompteurs.RetirerCompte(AConnexion.CompteUtilisateur, AConnexion.CompteLogue);
  if (compte != 0) FCompteurs.AjouterCompte(compte, logue);
  AConnexion.CompteUtilisateur = compte;
  AConnexion.CompteLogue = logue;
}

namespace {

bool FormatsDifferents(const TypeFormatFlux& A, const TypeFormatFlux& B) {
  // Two formats differ when their kinds differ, or when both are encrypted under different keys.
  // The keys of unencrypted formats are not compared.
  return A.Genre != B.Genre || (A.Genre == FormatFluxChiffre && !(A.Cle == B.Cle));
}

}  // namespace

void TCommunicationTcpServeur::SynchroniserFlux(TConnexionTcp& AConnexion, const TypeClientIP& AClient) {
  // Without loops or on a connection no longer open there is nothing to hand over.
  if (!FBoucles || !AConnexion.EstOuverte()) return;
  // What decodes the connection's next frames waits, while one of its frames is being handled on
  // a worker, for the end of that handling: its loop decodes nothing of it meanwhile, and the
  // states a handler goes through (a login's transient status) are not each handed over.
  if (FReceptionDifferee && FReceptionDifferee->Ident == AConnexion.Ident() && AConnexion.SurUnFil())
    FReceptionDifferee->EnAttente = true;
  else
    SynchroniserReception(AConnexion, AClient);
  // The sending format goes to the loop as soon as it differs, whether or not the reception part
  // was deferred.
  const TypeFormatFlux& emission = AClient.InfosFluxDonnees.Format[IndiceFluxEnvoi];
  if (FormatsDifferents(emission, AConnexion.FormatEmission)) FBoucles->ChangerEmission(&AConnexion, emission);
}

void TCommunicationTcpServeur::SynchroniserReception(TConnexionTcp& AConnexion, const TypeClientIP& AClient,
                                                     bool AAvecReprise) {
  // The reception cap follows the logged state. Logged, it is min(FTailleMaxReceptionLogue,
  // TailleMaxTrame); otherwise it is FTailleMaxReceptionNonAuthentifie.
  const TypeFormatFlux& reception = AClient.InfosFluxDonnees.Format[IndiceFluxReception];
  const uint32_t cap = AClient.EstLogue() ? std::min(FTailleMaxReceptionLogue, TailleMaxTrame)
                                          : FTailleMaxReceptionNonAuthentifie;
  // The loop is asked only when the format or the cap really changes. AAvecReprise is passed
  // through, and the deferred path gives it as true.
  if (FormatsDifferents(reception, AConnexion.FormatReception) || cap != AConnexion.TailleMaxReception)
    FBoucles->ChangerReception(&AConnexion, reception, cap, AAvecReprise);
  // The preprocessing index is 0 without an index hook.
  const uint32_t indice = FIndicePretraitement ? FIndicePretraitement(AClient) : 0;
  if (indice != AConnexion.IndicePretraitement) FBoucles->ChangerIndicePretraitement(&AConnexion, indice);
}

void TCommunicationTcpServeur::SetPretraiteur(std::shared_ptr<IPretraiteurOrdres> APretraiteur,
                                              std::function<uint32_t(const TypeClientIP&)> AIndice) {
  // The index hook is kept only together with a preprocessor. Without loops, both are stored and
  // ActiverCommunication hands the preprocessor to the new loops.
  FPretraiteur = std::move(APretraiteur);
  FIndicePretraitement = FPretraiteur ? std::move(AIndice) : nullptr;
  if (!FBoucles) return;
  FBoucles->ChangerPretraiteur(FPretraiteur);
  // The hints of the connections already there.
  for (const auto& [ident, connexion] : FConnexions) {
    if (!connexion->EstOuverte()) continue;
    const TypeClientIP* client = ClientStocke(ident);
    // Only a connection whose record is its own gets an index from the hook; any other open
    // connection goes back to 0.
    const uint32_t indice = client && FIndicePretraitement && client->SocketClient == connexion.get()
                                ? FIndicePretraitement(*client)
                                : 0;
    if (indice != connexion->IndicePretraitement) FBoucles->ChangerIndicePretraitement(connexion.get(), indice);
  }
  FBoucles->Pousser();
}

bool TCommunicationTcpServeur::ModifierClient(uint32_t AArticle, const TypeClientIP& AClient) {
  // The old account and logged state are taken before the write, because EcrireEnregistrement
  // updates the counters. ControlerCompte compares them with the new record to decide whether the
  // account cap must be checked.
  if (!FClientsConnectes) return false;
  const TypeClientIP* ancien = FClientsConnectes->Article(AArticle);
  if (!ancien) return false;
  const uint32_t ancienUtilisateur = CompteDe(ancien);
  const bool ancienLogue = ancien->EstLogue();
  if (!EcrireEnregistrement(AArticle, AClient)) return false;
  // The grace delay of a connection not logged in is over: silence counts from now on.
  if (AClient.EstLogue() && !ancienLogue) FEcheancesInactivite->Relancer(AClient.IdentConnexion);
  ControlerCompte(ancienUtilisateur, ancienLogue, AClient);
  // Every modification is signalled with the record's profile and ident, after the account check.
  SignalerChangementClientsConnectes(AClient.IdentProfilServeur, GCCC_Modification, uint32_t(AClient.IdentConnexion));
  return true;
}

bool TCommunicationTcpServeur::ModifierBaseDemandee(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre,
                                                    const QString& ANom) {
  // Read, change and write through ModifierClient, so that counters, the inactivity deadline and
  // the signal follow as for any modification.
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client)) return false;
  client.GenreBaseDemandee = AGenre;
  client.StrBaseDemandee = ANom;
  return ModifierClient(article, client);
}

bool TCommunicationTcpServeur::ExisteClientDeStatuts(TypeGenreProcess AGenre, uint32_t AIdentProfilServeur,
                                                     uint16_t AStatuts) const {
  // AStatuts is a mask with bit n for status n: 0x0006 matches statuses 1 and 2. A status above 15
  // never matches. Records are listed by kind and profile through a model record.
  if (!FClientsConnectes) return false;
  TypeClientIP modele;
  modele.GenreClient = AGenre;
  modele.IdentProfilServeur = AIdentProfilServeur;
  for (const uint32_t numero : FClientsConnectes->Lister(TXiClientConnecte::KCleGenreEtProfil, modele)) {
    const TypeClientIP* client = FClientsConnectes->Article(numero);
    if (client && uint8_t(client->Statut) <= 15 && (AStatuts & (1u << uint8_t(client->Statut))) != 0) return true;
  }
  return false;
}

TypeGenreProcess TCommunicationTcpServeur::GetGenreProcessConnexion(int32_t AIdentConnexion) {
  // GP_Inconnu for an ident with no record.
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  return client ? client->GenreClient : GP_Inconnu;
}

// The broadcast destinations carry ident 0. EmettreTrame skips the record whose ident equals the
// destination's ident, which is how GE_TousLoguesSauf leaves one out.
TypeInfosEchange TCommunicationTcpServeur::GetDestinataireTousLogues() { return {0, GE_TousLogues}; }
TypeInfosEchange TCommunicationTcpServeur::GetDestinataireTousLoguesAvecBasePubliee() {
  return {0, GE_TousLoguesAvecBasePublieeDemandee};
}
TypeInfosEchange TCommunicationTcpServeur::GetDestinatairePresent() { return {0, GE_TousConnectes}; }
TypeInfosEchange TCommunicationTcpServeur::GetDestinataireUnique(int32_t AIdentConnexion) {
  return {AIdentConnexion, GE_Unique};
}

bool TCommunicationTcpServeur::LireInfosFluxDonnees(int32_t AIdentConnexion, TypeInfosFluxDonnees& AInfos) {
  // A copy of the record's stream information; false for an unknown ident.
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client) return false;
  AInfos = client->InfosFluxDonnees;
  return true;
}

bool TCommunicationTcpServeur::EcrireInfosFluxDonnees(int32_t AIdentConnexion, const TypeInfosFluxDonnees& AInfos) {
  // Written through EcrireEnregistrement, so that a changed format also reaches the connection's
  // loop.
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client)) return false;
  client.InfosFluxDonnees = AInfos;
  return EcrireEnregistrement(article, client);
}

// The tight caps last until login; after it, the orders peers send need no more than the logged cap.
uint32_t TCommunicationTcpServeur::GetTailleMaxReception(int32_t AIdentConnexion) {
  // An unknown ident gets the tight cap. A logged one gets the logged setting bounded by
  // TailleMaxTrame, even when the setting is larger.
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client || !client->EstLogue()) return FTailleMaxReceptionNonAuthentifie;
  return std::min(FTailleMaxReceptionLogue, TailleMaxTrame);
}

void TCommunicationTcpServeur::SurTailleImpossible(int32_t AIdentConnexion) {
  // The stream cannot be followed past such a header: waiting for the rest would only hold memory.
  const TypeClientIP* client = ClientStockeRacine(AIdentConnexion);
  if (!client) return;
  Tracer(QStringLiteral("Taille de trame impossible sur la connexion #%d : connexion fermée"), {client->IdentConnexion});
  DeconnecterClientParIdent(client->IdentConnexion, MDA_Aucun);
}

qint64 TCommunicationTcpServeur::GetTailleMaxFileEmissionConnexion(int32_t AIdentConnexion) {
  // Before login, the smaller of the non-logged cap and the transport's cap; after it, the
  // transport's cap.
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (client && client->EstLogue()) return GetTailleMaxFileEmission();
  return std::min(FTailleMaxFileEmissionNonLogue, GetTailleMaxFileEmission());
}

bool TCommunicationTcpServeur::EstOrdreAutorise(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                                uint32_t AValeurB) {
  // An unknown connection, or no SurAutoriserOrdre hook, refuses every order.
  if (!ClientStocke(AIdentConnexion)) return false;
  return SurAutoriserOrdre ? SurAutoriserOrdre(AIdentConnexion, ANomClasse, AValeurA, AValeurB) : false;
}

QString TCommunicationTcpServeur::ControlerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine) {
  // An origin is a single connection, whatever kind the frame names.
  AOrigine.Genre = GE_Unique;
  if (AOrigine.IdentConnexion == 0) AOrigine.IdentConnexion = AIdentConnexion;
  if (AOrigine.IdentConnexion == AIdentConnexion) return QString();
  // A peer carried by this connection.
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClient(AOrigine.IdentConnexion, article, client) && !client.EstDirect() &&
      client.IdentConnexionParent == AIdentConnexion)
    return QString();
  return Format(LireChaine(VclCommTcp_RS_OrigineRefusee_DD), AOrigine.IdentConnexion, AIdentConnexion);
}

TypeControleOrigine TCommunicationTcpServeur::EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine,
                                                             QString& ARaison) {
  // Origins from 1 to FProchainIdent - 1 were given out at some point. With FProchainIdent 10,
  // origin 7 without a record is Ignoree. Origin 12 is Refusee, and so is origin 9 when it exists
  // under another parent.
  ARaison = ControlerOrigine(AIdentConnexion, AOrigine);
  if (ARaison.isEmpty()) return TypeControleOrigine::Acceptee;
  // A carried peer the server has removed (administrator, grace delay) while its intermediary
  // still had orders of it in flight: nobody is at fault.
  uint32_t article = 0;
  TypeClientIP client;
  // Idents are never reused: one never given out is no peer that has gone.
  if (AOrigine.IdentConnexion > 0 && AOrigine.IdentConnexion < FProchainIdent &&
      !LireClient(AOrigine.IdentConnexion, article, client))
    return TypeControleOrigine::Ignoree;
  return TypeControleOrigine::Refusee;
}

// True while the ident has a record, direct or carried.
bool TCommunicationTcpServeur::ConnexionExiste(int32_t AIdentConnexion) { return ClientStocke(AIdentConnexion) != nullptr; }

bool TCommunicationTcpServeur::EtatReceptionConnexion(int32_t AIdentConnexion, TypeFormatFlux& AFormat,
                                                      uint32_t& ATailleMax) {
  // The format and cap a decoder would use for the ident now; false when it has no record.
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client) return false;
  AFormat = client->InfosFluxDonnees.Format[IndiceFluxReception];
  ATailleMax = GetTailleMaxReception(AIdentConnexion);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading: what the connection loops hand over

bool TCommunicationTcpServeur::AutoriserLecture(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                                int32_t AIdentConnexion) {
  // Without a blacklist every read is allowed. A refusal disconnects with the blacklisted cause
  // and the exit delay the list gave, so the peer is told why before the close.
  TClassBlackListageClientServeur* liste = GetBlackListe();
  if (!liste) return true;
  double delaiSortie = 0.0;
  if (liste->AutoriserEvenement(AdresseEnTexte(AAdresse), AIdentifiantMachine, delaiSortie)) return true;
  DeconnecterClientParIdent(AIdentConnexion, MDA_AdresseIpBlacklistee, delaiSortie);
  return false;
}

bool TCommunicationTcpServeur::AdmettreLecture(TConnexionTcp& AConnexion, const TypeClientIP& AClient) {
  // Caches the list's answer per connection, so that the list is not asked for every frame.
  TClassBlackListageClientServeur* liste = GetBlackListe();
  if (!liste) return true;
  // Asked again only when the blacklist or the connection's machine changed since it allowed it.
  if (AConnexion.AdmissionValide && AConnexion.ListeAdmise == liste && AConnexion.GenerationAdmise == liste->Generation() &&
      AConnexion.MachineAdmise == AClient.Host)
    return true;
  // Invalidated before asking, so that a refusal, or a handler re-entering during the question,
  // never finds an old admission still marked valid.
  AConnexion.AdmissionValide = false;
  double delaiSortie = 0.0;
  const QString machine = AClient.Host;
  if (!liste->AutoriserEvenement(AConnexion.TexteAdresse(), machine, delaiSortie)) {
    DeconnecterClientParIdent(AConnexion.Ident(), MDA_AdresseIpBlacklistee, delaiSortie);
    return false;
  }
  // A later change of the list's generation, of the list object, or of the record's host brings
  // the question back.
  AConnexion.AdmissionValide = true;
  AConnexion.ListeAdmise = liste;
  AConnexion.GenerationAdmise = liste->Generation();
  AConnexion.MachineAdmise = machine;
  return true;
}

bool TCommunicationTcpServeur::TraiterUnite(TUniteConnexion& AUnite) {
  // The return value is the order handler's result for Ordre units, and false otherwise. A unit
  // for a connection already forgotten gives false and does nothing.
  TConnexionTcp* connexion = Connexion(AUnite.Ident);
  if (!connexion) return false;
  const int32_t ident = AUnite.Ident;
  switch (AUnite.Genre) {
    // The loop finished a graceful close. A peer that had ended its own stream is reported to the
    // hooks as a socket error first, then the record goes.
    case TUniteConnexion::TypeGenre::FermetureTerminee:
      if (connexion->FinParPair) {
        // The answers to a peer that ended its stream have left (or their delay is over): the
        // hooks learn of its end now.
        const int erreurQt = ErreurQtDeErrno(0);
        SurErreurConnexionClient(connexion, GenreErreurSocketQt(erreurQt), CodeErreurSocketQt(erreurQt));
      }
      // Removes the record, calls the disconnection hook and forgets the connection.
      ConnexionTerminee(ident);
      return false;
    case TUniteConnexion::TypeGenre::Fin: {
      if (!connexion->EstOuverte()) return false;
      if (AUnite.Errno == 0 && !AUnite.ErreurEcriture) {
        // The peer ended its stream in order (it may still read): every request it sent before
        // has been handled, for the end comes after them, and their answers leave before the
        // close, within the graceful close's delay. Orders of its that wait for their turn are
        // answered first, within their own delay.
        connexion->FinParPair = true;
        // SurOrdresEnAttente gives a delay in ms when orders of the connection still wait, and -1
        // otherwise. Each deferral gets a new generation, so an older timer for the same ident
        // finds another number and does nothing. Two ends for ident 5 stamped 3 and 4 leave only
        // 4's timer acting. A timer also does nothing when OrdresEnAttenteTermines or
        // OublierConnexion has removed the entry.
        if (const int attente = SurOrdresEnAttente ? SurOrdresEnAttente(ident) : -1; attente >= 0) {
          const uint64_t generation = ++FGenerationFinsDifferees;
          FFinsDifferees[ident] = generation;
          QTimer::singleShot(attente, FContexte.get(), [this, ident, generation] {
            const auto trouve = FFinsDifferees.find(ident);
            if (trouve == FFinsDifferees.end() || trouve->second != generation) return;
            FFinsDifferees.erase(trouve);
            if (TConnexionTcp* encore = Connexion(ident); encore && encore->EstOuverte() && FBoucles)
              FBoucles->Fermer(encore, true, FDelaiFermetureGracieuse);
          });
          return false;
        }
        // With nothing waiting, the graceful close starts now; its answers have
        // FDelaiFermetureGracieuse to leave.
        FBoucles->Fermer(connexion, true, FDelaiFermetureGracieuse);
        return false;
      }
      // The connection failed: a socket error for the hooks, then it goes.
      const int erreurQt = ErreurQtDeErrno(AUnite.Errno);
      SurErreurConnexionClient(connexion, GenreErreurSocketQt(erreurQt), CodeErreurSocketQt(erreurQt));
      // The error hook may already have disconnected, so the connection is looked up again before
      // it is closed hard and its record removed.
      if (TConnexionTcp* encore = Connexion(ident); encore && encore->EstOuverte()) {
        FBoucles->Fermer(encore, false, 0);
        ConnexionTerminee(ident);
      }
      return false;
    }
    case TUniteConnexion::TypeGenre::FileReceptionPleine: {
      // The loop's receive queue passed its cap. The event is traced and logged, and the
      // connection is closed without a cause, since its peer is not being read.
      if (!connexion->EstOuverte()) return false;
      const QString texte = Format(LireChaine(VclCommTcp_RS_FileReceptionPleine_DD), ident, AUnite.Octets);
      Tracer(QStringLiteral("%s"), {texte});
      JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("AutoriserLecture"));
      DeconnecterConnexion(connexion, MDA_Aucun);
      return false;
    }
    case TUniteConnexion::TypeGenre::Ordre:
    case TUniteConnexion::TypeGenre::Erreur:
      // Order and decoding-error units take the same path. Any Exception, or bad_alloc (logged
      // under the EOutOfMemory name), closes the connection and is logged instead of reaching the
      // loops.
      try {
        return TraiterOrdreRecu(*connexion, AUnite);
      } catch (const Exception& e) {
        GererExceptionConnexion(ident, e.NomClasse(), e.Message());
      } catch (const std::bad_alloc&) {
        GererExceptionConnexion(ident, QStringLiteral("EOutOfMemory"), LireChaine(SOutOfMemory));
      }
      return false;
  }
  return false;
}

void TCommunicationTcpServeur::GererExceptionConnexion(int32_t AIdent, const QString& AClasse, const QString& AMessage) {
  // The connection may already be gone when the exception came from its removal; the log line is
  // written all the same.
  if (TConnexionTcp* connexion = Connexion(AIdent)) DeconnecterConnexion(connexion, MDA_Aucun);
  JournaliserEvenementReseau(LireChaine(PrioriteErreur), Format(LireChaine(VclCommTcp_RS_ExceptionLecture_SS), AClasse, AMessage),
                             QStringLiteral("GestionExceptionErreurCommunication"));
}

bool TCommunicationTcpServeur::TraiterOrdreRecu(TConnexionTcp& AConnexion, TUniteConnexion& AUnite) {
  const int32_t ident = AConnexion.Ident();
  // Only active transports handle orders, and only for open connections.
  if (!GetActive() || !AConnexion.EstOuverte()) return false;
  // The receiving state the handling leaves goes to the loop once it is over (SynchroniserFlux),
  // before the loop is told to go on with the connection's frames.
  struct TReception {
    // Restores the outer FReceptionDifferee when handlings nest. If a record change came while the
    // connection was on a worker (EnAttente), the loop's receiving state is handed over once here,
    // with reprise, and only when the record is still the connection's own.
    TCommunicationTcpServeur* Transport;
    TypeReceptionDifferee Differee;
    TypeReceptionDifferee* Precedente;
    ~TReception() {
      Transport->FReceptionDifferee = Precedente;
      if (!Differee.EnAttente || !Transport->FBoucles) return;
      TConnexionTcp* connexion = Transport->Connexion(Differee.Ident);
      const TypeClientIP* client = connexion ? Transport->ClientStocke(Differee.Ident) : nullptr;
      if (client && connexion->EstOuverte() && client->SocketClient == connexion)
        Transport->SynchroniserReception(*connexion, *client, true);
    }
  } reception{this, {ident, false}, FReceptionDifferee};
  // From here on, SynchroniserFlux for this connection only marks EnAttente instead of telling the
  // loop.
  FReceptionDifferee = &reception.Differee;
  const TypeClientIP* client = ClientStocke(ident);
  if (!client) return false;
  // The admission may disconnect, removing the record; the pointer is therefore read again.
  if (!AdmettreLecture(AConnexion, *client)) return false;
  client = ClientStocke(ident);
  if (!client) return false;
  const sockaddr_in adresse = AConnexion.Adresse();
  const QString machine = client->Host;
  // Copied before any handler runs, so the plain-frame check uses the format in force when the
  // unit arrived.
  const TypeFormatFlux format = client->InfosFluxDonnees.Format[IndiceFluxReception];
  // The handlers report protocol errors with the machine of the frames being handled (handlings
  // nest when a handler runs a nested event loop).
  struct TRestaurer {
    // Host, read times and preprocessing of the outer handling, put back when this one leaves,
    // whichever return it takes.
    TCommunicationTcpServeur* Transport;
    QString Precedent;
    TypeTempsLecture TempsPrecedents;
    const TPretraitement* PretraitementPrecedent;
    ~TRestaurer() {
      Transport->SetHostLecture(Precedent);
      Transport->SetTempsLecture(TempsPrecedents);
      Transport->FPretraitementCourant = PretraitementPrecedent;
    }
  } restaurer{this, GetHostLecture(), GetTempsLecture(), FPretraitementCourant};
  SetHostLecture(machine);
  // When the loop read the frame, for the transfer-time trace (0 while it is off).
  SetTempsLecture({AUnite.DebutLecture, AUnite.FinLecture});
  // Cleared so that the error path and the refused-frame paths run without the preprocessing
  // result of the previous unit.
  FPretraitementCourant = nullptr;
  if (AUnite.Genre == TUniteConnexion::TypeGenre::Erreur) {
    // A decoding error counts as a protocol error. An impossible size also closes the connection,
    // if a hook has not removed it already.
    SignalerErreurProtocole(adresse, machine, TexteErreurDecodage(AUnite.Erreur));
    if (AUnite.TailleImpossible && ConnexionExiste(ident)) SurTailleImpossible(ident);
    return false;
  }
  // A reference into the unit, so that resetting it below changes what the handlers receive.
  TypeOrdreDecode& ordre = AUnite.Ordre;
  // Once a connection receives encrypted frames, a clear one is not its peer's: dropped, and
  // counted as a protocol error.
  if (format.Genre == FormatFluxChiffre && ordre.FormatRecu != FormatFluxChiffre) {
    SignalerErreurProtocole(adresse, machine, LireChaine(CommunicationIp_RS_TrameClaireRefusee));
    // True: the frame is dropped, and the connection goes on.
    return true;
  }
  if (AUnite.VersionReception != AConnexion.VersionReception) {
    // Decoded before a change of the connection's state that came from elsewhere: an encrypted
    // frame is dropped as a frame under another key is, and data past the cap now in force are
    // refused as the decoder refuses them.
    const uint32_t cap = AConnexion.TailleMaxReception;
    if (ordre.FormatRecu == FormatFluxChiffre) {
      ordre = TypeOrdreDecode();
      ordre.FormatRecu = FormatFluxChiffre;
    } else if (cap != 0 && ordre.Taille > cap) {
      SignalerErreurProtocole(adresse, machine,
                              TexteErreurDecodage({TypeErreurDecodage::TailleHorsLimite, ordre.Taille, cap, QString()}));
      return false;
    }
  }
  // An order whose data the loop skipped reaches its handler with a null pointer but its declared
  // size.
  const void* donnees = ordre.DonneesIgnorees ? nullptr : ordre.Donnees.constData();
  // The handlers can read the loop's preprocessing result through FPretraitementCourant until
  // TRestaurer puts back the outer one.
  FPretraitementCourant = AUnite.Pretraitement.get();
  return TraiterOrdreConnexion(adresse, machine, ordre.Taille, donnees, ordre.OrdreID, ordre.Origine, ident);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool TCommunicationTcpServeur::AdmettreEmission(TConnexionTcp& AConnexion, int32_t AIdent, qint64 ATaille) {
  // The queue's own cap plus the socket allowance. With 900 KiB waiting, a 200 KiB send, a 1 MiB
  // cap and a 256 KiB allowance, 1100 KiB ≤ 1280 KiB and the send goes on to the total check. Over
  // the sum, only this connection is disconnected, without a cause, and false is returned.
  const qint64 enAttente = AConnexion.Partage().OctetsEmission.load(std::memory_order_relaxed);
  // What the socket takes (its send buffer) comes on top of the queue's own cap.
  if (enAttente + ATaille <= GetTailleMaxFileEmissionConnexion(AIdent) + GetTailleMaxTamponSocket())
    return AdmettreEmissionTotale(AConnexion, ATaille);
  // The peer does not read: only its own connection goes.
  const QString texte = Format(LireChaine(VclCommTcp_RS_FileEmissionPleine_DD), int(AConnexion.Ident()), enAttente + ATaille);
  Tracer(QStringLiteral("%s"), {texte});
  JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("EnvoyerSurSocket"));
  DeconnecterConnexion(&AConnexion, MDA_Aucun);
  return false;
}

bool TCommunicationTcpServeur::AdmettreEmissionTotale(TConnexionTcp& AConnexion, qint64 ATaille) {
  // Without loops, or while the total plus this send stays within the bound, nothing is cut.
  if (!FBoucles || FBoucles->EmissionTotale() + ATaille <= FTailleMaxEmissionTotale) return true;
  // Past the bound: connections go until the send fits with room to spare (a margin, so that the
  // next sends do not cut again at once), or, for a send too large to leave that room, until it
  // fits within the bound: no more go than make room for it.
  const qint64 marge = FTailleMaxEmissionTotale / 8;
  // With a bound of 64 MiB, the margin is 8 MiB. A 1 MiB send aims at max(56, min(64, 9)) = 56
  // MiB. A 60 MiB send aims at max(56, min(64, 68)) = 64 MiB.
  const qint64 objectif =
      std::max(FTailleMaxEmissionTotale - marge, std::min(FTailleMaxEmissionTotale, ATaille + marge));
  // Who goes first: the connections the server is closing (their bytes are leaving for no one's
  // benefit, their close ends at once), then those whose peers have failed longest to take what
  // they were given (a peer that ended its own stream is ranked so too: it may still read) (the age of the oldest byte the system refused them). Bytes of the current turn of the
  // event loop (not yet offered, or refused since the turn began), and bytes refused less than
  // AttenteMinCoupure ago, cut nobody: a peer that reads is never cut for what it was just sent. Among alike waits, the account holding most (a connection not
  // counted against an account is its own) goes first, then the connection holding most (waits are
  // alike within PasAttente).
  const int64_t maintenant = plateforme::TBoucleEpoll::MaintenantMs();
  // Bytes refused since the start of the current turn make no connection guilty.
  const int64_t debutTour = FBoucles->DebutTour();
  // Fermeture marks a connection the server is closing; Coupable marks one refused since before
  // this turn for at least AttenteMinCoupure. OctetsCompte is its account's total, or its own
  // bytes without an account.
  struct TCandidat {
    bool Fermeture;
    bool Coupable;
    int64_t Attente;
    int64_t OctetsCompte;
    int64_t Octets;
    int32_t Ident;
  };
  std::vector<TCandidat> candidats;
  candidats.reserve(FConnexions.size());
  std::unordered_map<uint32_t, int64_t> parCompte;
  for (const auto& [ident, connexion] : FConnexions) {
    // Closed connections and those holding nothing are no candidates.
    if (connexion->Etat() == TConnexionTcp::TypeEtat::Fermee) continue;
    const TPartageConnexion& partage = connexion->Partage();
    const int64_t octets = partage.OctetsEmission.load(std::memory_order_relaxed);
    if (octets <= 0) continue;
    const int64_t depuis = partage.AttenteDepuis.load(std::memory_order_relaxed);
    const int64_t attente = AttenteEmission(partage, maintenant);
    const bool coupable = depuis > 0 && depuis < debutTour && attente >= AttenteMinCoupure;
    // A connection not open whose peer did not end the stream is one the server is closing. A peer
    // that ended its stream is ranked by its wait like any other.
    candidats.push_back({!connexion->EstOuverte() && !connexion->FinParPair, coupable, attente, 0, octets, ident});
    if (connexion->CompteUtilisateur != 0) parCompte[connexion->CompteUtilisateur] += octets;
  }
  // A second pass, because an account's total is only known once every connection has been summed.
  for (TCandidat& c : candidats) {
    const TConnexionTcp* connexion = Connexion(c.Ident);
    const uint32_t compte = connexion ? connexion->CompteUtilisateur : 0;
    c.OctetsCompte = compte != 0 ? parCompte[compte] : c.Octets;
  }
  std::sort(candidats.begin(), candidats.end(), [](const TCandidat& A, const TCandidat& B) {
    // Closing connections sort first, whatever their bytes.
    if (A.Fermeture != B.Fermeture) return A.Fermeture;
    // Waits compared by steps: a few milliseconds between two loops' first offers say nothing.
    if (A.Attente / PasAttente != B.Attente / PasAttente) return A.Attente > B.Attente;
    // Two waits in the same PasAttente step fall through to the account's bytes, then the
    // connection's bytes, then the smaller ident.
    if (A.OctetsCompte != B.OctetsCompte) return A.OctetsCompte > B.OctetsCompte;
    if (A.Octets != B.Octets) return A.Octets > B.Octets;
    return A.Ident < B.Ident;
  });
  const int32_t identEmission = AConnexion.Ident();
  bool emissionCoupee = false;
  // Skips a connection a previous cut already closed. When the sending connection itself is cut,
  // its send no longer counts in the total.
  const auto couper = [&](const TCandidat& c) {
    TConnexionTcp* connexion = Connexion(c.Ident);
    if (!connexion || connexion->Etat() == TConnexionTcp::TypeEtat::Fermee) return;
    const QString texte = Format(LireChaine(VclCommTcp_RS_EmissionTotalePleine_DDD), FTailleMaxEmissionTotale,
                                 int(c.Ident), c.Octets);
    Tracer(QStringLiteral("%s"), {texte});
    JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("EnvoyerSurSocket"));
    if (c.Ident == identEmission) emissionCoupee = true;
    DeconnecterConnexion(connexion, MDA_Aucun);
  };
  // What the loops hold, plus this send unless its own connection is gone; 0 once the loops are
  // gone.
  const auto total = [&] { return FBoucles ? FBoucles->EmissionTotale() + (emissionCoupee ? 0 : ATaille) : 0; };
  // First pass: only closing or guilty connections are cut, in rank order, until the total reaches
  // the aim.
  for (const TCandidat& c : candidats) {
    if (total() <= objectif) break;
    if (c.Fermeture || c.Coupable) couper(c);
  }
  // What is left holds only bytes just sent: they pass the bound for a while, up to twice it; past
  // that, the server's memory comes first and they go in the same order.
  if (total() > 2 * FTailleMaxEmissionTotale) {
    // Second pass: any candidate goes, in the same order, until the total reaches the aim.
    for (const TCandidat& c : candidats) {
      if (total() <= objectif) break;
      couper(c);
    }
  }
  // The send's own connection was cut, so nothing is sent.
  if (emissionCoupee) return false;
  // A send larger than the bound itself can never be served: it is refused, and its connection goes.
  if (FBoucles && ATaille > FTailleMaxEmissionTotale && AConnexion.EstOuverte()) {
    const QString texte = Format(LireChaine(VclCommTcp_RS_EmissionTotalePleine_DDD), FTailleMaxEmissionTotale,
                                 int(identEmission), ATaille);
    Tracer(QStringLiteral("%s"), {texte});
    JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("EnvoyerSurSocket"));
    DeconnecterConnexion(&AConnexion, MDA_Aucun);
    return false;
  }
  // Even when the total still lies above the aim, but no more than twice the bound, the send is
  // admitted while its connection is open.
  return AConnexion.EstOuverte();
}

int64_t TCommunicationTcpServeur::AttenteEmission(const TPartageConnexion& APartage, int64_t AMaintenant) {
  // 0 while nothing has been refused (AttenteDepuis 0). A start later than the caller's now, taken
  // on another loop's clock reading, also gives 0.
  const int64_t depuis = APartage.AttenteDepuis.load(std::memory_order_relaxed);
  return depuis > 0 ? std::max<int64_t>(AMaintenant - depuis, 0) : 0;
}

int64_t TCommunicationTcpServeur::AttenteEmissionConnexion(int32_t AIdentConnexion) const {
  // -1 for an unknown ident.
  const auto trouve = FConnexions.find(AIdentConnexion);
  if (trouve == FConnexions.end()) return -1;
  return AttenteEmission(trouve->second->Partage(), plateforme::TBoucleEpoll::MaintenantMs());
}

bool TCommunicationTcpServeur::EmettreOrdre(const TypeInfosEchange& ADestination, const TypeEnteteOrdre& AEntete,
                                            const void* ADonnees) {
  // Without a table or loops nothing can be sent.
  if (!FClientsConnectes || !FBoucles) return false;
  // Several destinations: the order is compressed once here and sent as a frame through
  // EmettreTrame.
  if (ADestination.Genre != GE_Unique) {
    QByteArray trame;
    if (!CompresserOrdre(AEntete, ADonnees, trame)) return false;
    return EmettreTrame(ADestination, trame);
  }
  // A single destination is served through its root connection, so a carried peer's order travels
  // on its intermediary's stream.
  const TypeClientIP* racine = ClientStockeRacine(ADestination.IdentConnexion);
  TConnexionTcp* connexion = racine ? Connexion(racine->IdentConnexion) : nullptr;
  if (!connexion || connexion != racine->SocketClient) return false;
  if (!connexion->EstOuverte()) return false;
  // Null data sends a header with size 0, whatever the header says.
  const uint32_t taille = ADonnees ? AEntete.Taille : 0;
  // Data longer than TailleMaxTrame are refused before admission.
  if (qint64(taille) + TailleEnteteOrdre > qint64(TailleMaxTrame) + TailleEnteteOrdre) return false;
  // The header and the data count against both caps.
  if (!AdmettreEmission(*connexion, racine->IdentConnexion, qint64(TailleEnteteOrdre) + taille)) return false;
  // The record as it is; the connection's loop compresses it (or takes its kept frame).
  QByteArray record(TailleEnteteOrdre + qsizetype(taille), Qt::Uninitialized);
  TypeEnteteOrdre entete = AEntete;
  // Version 0 stands for the current VersionOrdre.
  if (entete.Version == 0) entete.Version = VersionOrdre;
  entete.Taille = taille;
  entete.EcrireOctets(reinterpret_cast<uint8_t*>(record.data()));
  if (taille > 0) std::memcpy(record.data() + TailleEnteteOrdre, ADonnees, taille);
  // The loop takes the record by move and compresses or enciphers it for the connection.
  FBoucles->EnvoyerOrdre(connexion, std::move(record));
  return true;
}

bool TCommunicationTcpServeur::EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) {
  if (!FClientsConnectes || !FBoucles) return false;
  std::vector<int32_t> cibles;
  if (ADestination.Genre == GE_Unique) {
    const TypeClientIP* racine = ClientStockeRacine(ADestination.IdentConnexion);
    if (!racine) return false;
    cibles.push_back(racine->IdentConnexion);
  } else if (ADestination.Genre == GE_Diffusion || ADestination.Genre > GE_TousLoguesAvecBasePublieeDemandee) {
    return true;
  } else {
    for (const uint32_t numero : FClientsConnectes->GetNumerosArticles()) {
      const TypeClientIP* client = FClientsConnectes->Article(numero);
      // Only direct records are targets; carried peers get nothing from a broadcast here. The
      // record whose ident equals the destination's ident is left out.
      if (!client || !client->EstDirect() || client->IdentConnexion == ADestination.IdentConnexion) continue;
      bool retenu = true;
      // The two logged kinds need a logged record, and the published-base kind also needs
      // GBD_BasePubliee. Any other kind, GE_TousConnectes included, takes every direct record.
      switch (ADestination.Genre) {
        case GE_TousLogues:
        case GE_TousLoguesSauf:
          retenu = client->EstLogue();
          break;
        case GE_TousLoguesAvecBasePublieeDemandee:
          retenu = client->EstLogue() && client->GenreBaseDemandee == GBD_BasePubliee;
          break;
        default:
          break;
      }
      if (retenu) cibles.push_back(client->IdentConnexion);
    }
  }
  // One frame for all the loops, each enciphering it for its connections.
  const auto trame = std::make_shared<const QByteArray>(ATrame.constData(), ATrame.size());
  bool resultat = true;
  for (const int32_t ident : cibles) {
    // A send may close a connection (a full queue): each target is read again.
    const TypeClientIP* client = ClientStocke(ident);
    TConnexionTcp* connexion = client ? Connexion(ident) : nullptr;
    if (!connexion || connexion != client->SocketClient || !connexion->EstOuverte()) continue;
    // A refused target makes the result false, but the others still get the frame.
    if (!AdmettreEmission(*connexion, ident, trame->size())) {
      resultat = false;
      continue;
    }
    FBoucles->EnvoyerTrame(connexion, trame);
  }
  return resultat;
}

void TCommunicationTcpServeur::ViderEmission(const TypeInfosEchange& ADestination) {
  // A single destination flushes its root connection's queue; any other flushes every open
  // connection. FBoucles->Pousser follows either way.
  if (!FClientsConnectes || !FBoucles) return;
  if (ADestination.Genre == GE_Unique) {
    const TypeClientIP* racine = ClientStockeRacine(ADestination.IdentConnexion);
    if (TConnexionTcp* connexion = racine ? Connexion(racine->IdentConnexion) : nullptr) FBoucles->Vider(connexion);
  } else {
    for (const auto& [ident, connexion] : FConnexions)
      if (connexion->EstOuverte()) FBoucles->Vider(connexion.get());
  }
  FBoucles->Pousser();
}

bool TCommunicationTcpServeur::EnvoyerReponseIdentConnexion(int32_t AIdentDemande, int32_t AIdentNouveau) {
  // Four little-endian 32-bit values: requested number, new ident, then both again. The answer
  // goes to the new ident, so it travels through its intermediary's connection.
  QByteArray donnees(16, '\0');
  qToLittleEndian<uint32_t>(uint32_t(AIdentDemande), donnees.data() + 0);
  qToLittleEndian<uint32_t>(uint32_t(AIdentNouveau), donnees.data() + 4);
  qToLittleEndian<uint32_t>(uint32_t(AIdentDemande), donnees.data() + 8);
  qToLittleEndian<uint32_t>(uint32_t(AIdentNouveau), donnees.data() + 12);
  return EnvoyerOrdre(GetDestinataireUnique(AIdentNouveau), CM_REPONDRE_IDENT_CONNEXION, donnees.constData(),
                      uint32_t(donnees.size()));
}

bool TCommunicationTcpServeur::EnvoyerReponseIdentification(int32_t AIdentConnexion, const QByteArray& AReponse) {
  // Only an answer of exactly 154 bytes is sent; any other size sends nothing and gives false.
  if (AReponse.size() != 154) return false;
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_REPONDRE_IDENTIFICATION, AReponse.constData(),
                      uint32_t(AReponse.size()));
}

bool TCommunicationTcpServeur::EnvoyerReponseAuthentification(int32_t AIdentConnexion, const QByteArray& AReponse) {
  // Only an answer of exactly 342 bytes is sent; any other size sends nothing and gives false.
  if (AReponse.size() != 342) return false;
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_REPONDRE_AUTHENTIFICATION, AReponse.constData(),
                      uint32_t(AReponse.size()));
}

bool TCommunicationTcpServeur::EnvoyerReponseLogin(int32_t AIdentConnexion, uint8_t AStatut, uint8_t AResultat) {
  // Two bytes: the status, then the result.
  const char donnees[2] = {char(AStatut), char(AResultat)};
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_REPONDRE_LOGIN, donnees, 2);
}

// ---------------------------------------------------------------------------------------------
// Long treatments

bool TCommunicationTcpServeur::ChangerTraitementLongConnexion(const TypeEtatTraitementLong& AEtat,
                                                              int32_t AIdentConnexion) {
  // False, and nothing written, when the record is missing or its flag already matches. Otherwise
  // the written record is the result.
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client) || client.TraitementLongEnCours == AEtat.EstActif()) return false;
  client.TraitementLongEnCours = AEtat.EstActif();
  return EcrireEnregistrement(article, client);
}

bool TCommunicationTcpServeur::ChangerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) {
  // False when the transport's own flag already matches the asked state.
  if (GetTraitementLongEnCours() == AEtat.EstActif()) return false;
  SetTraitementLongEnCours(AEtat.EstActif());
  return true;
}

void TCommunicationTcpServeur::SignalerChangementTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre) {
  // A connection's change may change the global state, so the global state is recomputed after the
  // hook.
  TCommunicationTcp::SignalerChangementTraitementLong(AEtat, AGenre);
  if (AGenre == GenreTraitementLongConnexion) RecalculerTraitementLongGlobal(AEtat);
}

void TCommunicationTcpServeur::RecalculerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) {
  // The global state is on while any record has a long treatment active. On a change it goes
  // through ChangerTraitementLong as kind 2, keeping the requester information of AEtat.
  if (!FClientsConnectes) return;
  const bool actif = FClientsConnectes->TraitementLongEnCoursQuelconque();
  if (actif == GetTraitementLongEnCours()) return;
  TypeEtatTraitementLong global = AEtat;
  global.Active = actif ? 1 : 0;
  ChangerTraitementLong(global, GenreTraitementLongGlobal);
}

void TCommunicationTcpServeur::DiffuserTraitementLong(const TypeInfosEchange& ADestination,
                                                      const TypeEtatTraitementLong& AEtat, uint8_t AGenre) {
  // Only the transport's own state is broadcast; a connection's change is sent to nobody here.
  if (AGenre != GenreTraitementLongGlobal) return;
  const QByteArray octets = AEtat.EnOctets();
  EnvoyerOrdre(ADestination, CM_SIGNALER_TRAITEMENT_LONG, octets.constData(), uint32_t(octets.size()));
}

bool TCommunicationTcpServeur::TraiterEnvoiTraitementLong(const sockaddr_in&, const TypeInfosEchange& AInfosEchange,
                                                          uint32_t, const void* AParametre, uint32_t ATaille) {
  // An unknown connection or a payload Lire refuses is ignored, and true lets decoding go on.
  uint32_t article = 0;
  TypeClientIP client;
  TypeEtatTraitementLong etat;
  if (!LireClient(AInfosEchange.IdentConnexion, article, client) ||
      !TypeEtatTraitementLong::Lire(QByteArrayView(static_cast<const char*>(AParametre), ATaille), etat))
    return true;
  // The one-byte answer is 0 unless the asked state differs from the transport's own. With the
  // global state off and Active = 1 asked, the connection's state changes and the answer is 1.
  // With the global state already on, the answer is 0 and nothing changes.
  char reponse = 0;
  if (etat.EstActif() != GetTraitementLongEnCours()) {
    ChangerTraitementLong(etat, GenreTraitementLongConnexion, AInfosEchange.IdentConnexion);
    reponse = char(etat.Active);
  }
  EnvoyerOrdre(GetDestinataireUnique(AInfosEchange.IdentConnexion), CM_REPONDRE_TRAITEMENT_LONG, &reponse, 1);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Host exchange

QByteArray TCommunicationTcpServeur::AncienneAnnonceServeur(const TypeEnvoiHostServeur& AHost, const QString& ANomPoste) {
  // A zero-filled 109-byte announce: file name from byte 0, station name (at most 31 characters)
  // from 51, TCP port at 83, the four version numbers at 89, 93, 97 and 101, and the profile ident
  // at 105. The other bytes stay zero.
  QByteArray octets(109, '\0');
  AHost.NomFichier.EcrireOctets(octets.data());
  TypeChaineCourte31Ansi(ANomPoste.left(31)).EcrireOctets(octets.data() + 51);
  qToLittleEndian<uint16_t>(AHost.PortTCP, octets.data() + 83);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoVersion, octets.data() + 89);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoSousVersion, octets.data() + 93);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoRelease, octets.data() + 97);
  qToLittleEndian<uint32_t>(AHost.VersionBase.NoSousRelease, octets.data() + 101);
  qToLittleEndian<uint32_t>(AHost.IdentProfilServeur, octets.data() + 105);
  return octets;
}

bool TCommunicationTcpServeur::TraiterDemandeHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                  const void*, uint32_t) {
  // Any payload is accepted; the answer goes to the origin.
  RepondreDemandeHost(AInfosEchange);
  return true;
}

bool TCommunicationTcpServeur::TraiterEnvoiHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                                const void* AParametre, uint32_t ATaille) {
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AInfosEchange.IdentConnexion, article, client)) return true;
  TypeEnvoiHostClient host;
  if (!ConvertirHostClient(AParametre, ATaille, host)) return true;
  const int32_t ident = client.IdentConnexion;
  const bool direct = client.EstDirect();
  // A peer whose kind is fixed and that now announces another one is logged as a security event
  // and disconnected; false stops the rest of the read.
  if (client.GenreFixe && host.GenreProcess != uint8_t(client.GenreClient)) {
    // Who the peer may identify as, what it may send and see were decided for the kind it had when
    // it identified: another kind now is refused, and the connection goes.
    if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
      journaux->AjouterEvenement(QString::fromUtf8("Sécurité"), LireChaine(PrioriteEchecSecurite),
                                 Format(LireChaine(VclCommTcp_RS_ChangementGenreRefuse_DDD), int64_t(ident),
                                        int64_t(client.GenreClient), int64_t(host.GenreProcess)),
                                 QStringLiteral("TraiterEnvoiHost"), 0);
    DeconnecterClient(article, MDA_Aucun);
    return false;
  }
  // Only kinds from GP_Serveur to GP_ServiceWeb with an accepted product code are taken; anything
  // else leaves the record unchanged but is still answered.
  bool accepte = host.GenreProcess >= GP_Serveur && host.GenreProcess <= GP_ServiceWeb &&
                 EstCodeProduitAccepte(host.Version.NomApplication.Texte());
  // Per-kind address checks apply only to direct connections; a carried peer's address is the one
  // its intermediary gave.
  if (accepte && direct) {
    if (TClassBlackListageClientServeur* liste = GetBlackListe()) {
      const QString adresse = AdresseEnTexte(client.Adresse);
      liste->EnregistrerResultatEvenement(QStringLiteral("IdentificationMachine"), adresse, host.Host.Texte(), true,
                                          QStringLiteral("Identification machine"));
      bool autorise = true;
      switch (host.GenreProcess) {
        case GP_Serveur: autorise = liste->EstUneIPServeurAutorise(adresse); break;
        case GP_Client: autorise = liste->EstUneIPClientAutorise(adresse); break;
        case GP_ServeurHttp: autorise = liste->EstUneIPServeurHttpAutorise(adresse); break;
        case GP_Relais: autorise = liste->EstUneIPRelaisAutorise(adresse); break;
        case GP_ServiceWeb: autorise = liste->EstUneIPServiceWebAutorise(adresse); break;
        default: break;
      }
      if (!autorise) {
        DeconnecterClient(article, MDA_AdresseIpInterditeACeTypeDeClient);
        return false;
      }
    }
  }
  // The record takes the announced kind, product, host and version before the hooks learn of it.
  if (accepte) {
    client.GenreClient = TypeGenreProcess(host.GenreProcess);
    client.GenreProduit = TypeProduitVelmora(host.GenreProduit);
    client.Host = host.Host.Texte();
    client.Version = host.Version;
    ModifierClient(article, client);
    SignalerReceptionHostClient(ident, host);
  }
  // The hooks may have closed the connection.
  if (!direct || !LireClient(ident, article, client)) return true;
  const TypeInfosEchange destination = GetDestinataireUnique(ident);
  // A 53-byte announce is answered with the 109-byte announce built above; any other size goes
  // through RepondreDemandeHost.
  if (ATaille == 53) {
    TypeEnvoiHostServeur serveur;
    if (SurRemplirHost) SurRemplirHost(this, ident, serveur);
    const QByteArray octets = AncienneAnnonceServeur(serveur, GetNomPosteLocal());
    EnvoyerOrdre(destination, CM_ENVOYER_HOST, octets.constData(), uint32_t(octets.size()));
  } else {
    RepondreDemandeHost(destination);
  }
  return true;
}

bool TCommunicationTcpServeur::TraiterDeconnexion(const sockaddr_in& AAdresseDistant,
                                                  const TypeInfosEchange& AInfosEchange, uint32_t AOrdreId,
                                                  const void* AParametre, uint32_t ATaille) {
  // Handed to the base only when the sender is known, by its origin ident or else by its address.
  // False either way stops the decoding of that read.
  uint32_t article = 0;
  TypeClientIP client;
  if ((AInfosEchange.IdentConnexion != 0 && LireClient(AInfosEchange.IdentConnexion, article, client)) ||
      LireClientParAdresse(AAdresseDistant, article, client))
    TCommunicationTcp::TraiterDeconnexion(AAdresseDistant, AInfosEchange, AOrdreId, AParametre, ATaille);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Accepting connections

void TCommunicationTcpServeur::CreerSocket() {
  // TServeurEcoute sends accepted descriptors straight to SurDescripteurAccepte.
  auto serveur = std::make_unique<TServeurEcoute>(this);
  TServeurEcoute* brut = serveur.get();
  // Thousands of peers may come back together (after a restart): the system's largest backlog,
  // not Qt's 50.
  brut->setListenBacklogSize(SOMAXCONN);
  // Accept failures pause accepting for a while.
  QObject::connect(brut, &QTcpServer::acceptError, FContexte.get(),
                   [this](QAbstractSocket::SocketError AErreur) { SurErreurAcceptation(int(AErreur)); });
  SetObjetSocket(std::move(serveur));
  // The base marks the socket object as existing once it has been set.
  TCommunicationTcp::CreerSocket();
}

// Accepted descriptors are made non-blocking and close-on-exec before anything else uses them.
void TCommunicationTcpServeur::SurDescripteurAccepte(int ADescripteur) {
  ::fcntl(ADescripteur, F_SETFL, ::fcntl(ADescripteur, F_GETFL) | O_NONBLOCK);
  ::fcntl(ADescripteur, F_SETFD, FD_CLOEXEC);
  // A later suspension is logged again once a connection has been accepted.
  FSuspensionJournalisee = false;
  Tracer(QStringLiteral("TCommunicationTcpServeur.ConnexionSocket () --->"));
  TTraceSimple::Indenter(NomTrace());
  EffacerCodeErreur();
  // The admission texts for an accepted peer; the trace carries the new ident because it holds
  // "#%d". The creation is signalled.
  AdmettreDescripteur(ADescripteur, nullptr,
                      {QStringLiteral("Connexion tcp acceptée (cnx #%d, adresse:%d.%d.%d.%d)"),
                       QStringLiteral("Connexion Client"), QStringLiteral("Connexion Client (?)"), true});
  TTraceSimple::Desindenter(NomTrace());
  Tracer(QStringLiteral("TCommunicationTcpServeur.ConnexionSocket () <---"));
  // Out of descriptors: accepting pauses before the system refuses.
  QTcpServer* ecoute = Serveur();
  // Checked after each accept, so that accepting pauses before the system starts refusing
  // descriptors.
  if (ecoute && ecoute->isListening() && DescripteursEpuises(int(ecoute->socketDescriptor())))
    SurErreurAcceptation(int(QAbstractSocket::SocketResourceError));
}

TypeClientIP TCommunicationTcpServeur::NouveauClientTcp(const sockaddr_in& AAdresse, int32_t AIdent,
                                                      int32_t AIdentParent) {
  // A new record starts NonAutorise. Its inactivity deadline, FDelaiInactivite, is its grace delay
  // to log in. A caller whose record creation fails removes that deadline, as AdmettreDescripteur
  // and LibererObjetsClient do.
  TypeClientIP client;
  client.Adresse = AAdresse;
  client.ConnexionPrete = true;
  client.IdentConnexion = AIdent;
  client.IdentConnexionParent = AIdentParent;
  client.HeureConnexion = DateHeureDepuisQDateTime(FHorloge->Maintenant());
  client.Proto = TCP;
  client.Statut = NonAutorise;
  InitialiserInfosFlux(client.InfosFluxDonnees);
  FEcheancesInactivite->Ajouter(AIdent, FDelaiInactivite);
  return client;
}

int32_t TCommunicationTcpServeur::AdmettreDescripteur(int ADescripteur, QTcpSocket* AContact,
                                                      const TypeAdmission& AAdmission) {
  // Every refusal closes the descriptor and returns 0: no table, no loops, a blacklist refusal, a
  // filtered address, or, for accepted peers only, the per-address caps. Contacts skip the
  // per-address caps.
  const sockaddr_in adresse = AdresseDistanteDescripteur(ADescripteur);
  const QString texteAdresse = AdresseEnTexte(adresse);
  TClassBlackListageClientServeur* liste = GetBlackListe();
  double delaiSortie = 0.0;
  const bool estContact = AContact != nullptr;
  if (!FClientsConnectes || !FBoucles || (liste && !liste->AutoriserEvenement(texteAdresse, QString(), delaiSortie)) ||
      !FiltrerAdresse(adresse) || (!estContact && !AdmissionParAdresse(adresse))) {
    ::close(ADescripteur);
    return 0;
  }
  // Small frames leave at once: an answer followed by a notification must not wait for the
  // peer's delayed acknowledgement of the first. What the system holds for a peer that does not
  // read is bounded as the queue's allowance says.
  const int oui = 1;
  ::setsockopt(ADescripteur, IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
  // A peer whose machine lost power or its link says nothing: the system probes a silent
  // connection, and one that stays unanswered goes (with the plannings it loaded).
  const int sansSigne = DelaiSansSigneTcp, intervalle = IntervalleSondesTcp, sondes = NombreSondesTcp;
  ::setsockopt(ADescripteur, SOL_SOCKET, SO_KEEPALIVE, &oui, sizeof oui);
  ::setsockopt(ADescripteur, IPPROTO_TCP, TCP_KEEPIDLE, &sansSigne, sizeof sansSigne);
  ::setsockopt(ADescripteur, IPPROTO_TCP, TCP_KEEPINTVL, &intervalle, sizeof intervalle);
  ::setsockopt(ADescripteur, IPPROTO_TCP, TCP_KEEPCNT, &sondes, sizeof sondes);
  // The socket allowance also bounds the system's send buffer, held under INT32_MAX / 2 for
  // setsockopt's int.
  const int tampon = int(std::min<qint64>(GetTailleMaxTamponSocket(), INT32_MAX / 2));
  ::setsockopt(ADescripteur, SOL_SOCKET, SO_SNDBUF, &tampon, sizeof tampon);
  // The ident is taken now but FProchainIdent only advances once the record and the loop exist, so
  // a failed admission gives its ident to the next one.
  const int32_t ident = FProchainIdent;
  auto nouvelle = std::make_unique<TConnexionTcp>(ident, ADescripteur, adresse);
  TConnexionTcp* connexion = nouvelle.get();
  connexion->Contact = AContact;
  // Only connections the server accepted count per address.
  connexion->ParAdresse = !estContact;
  FConnexions[ident] = std::move(nouvelle);
  if (AContact) FConnexionsContacts[AContact] = ident;
  TypeClientIP client = NouveauClientTcp(adresse, ident, ident);
  client.SocketClient = connexion;
  // Creating the record counts the connection against its address.
  const uint32_t article = CreerEnregistrement(client);
  if (article == 0) {
    FEcheancesInactivite->Retirer(ident);
    FConnexions.erase(ident);
    if (AContact) FConnexionsContacts.erase(AContact);
    ::close(ADescripteur);
    if (liste)
      liste->EnregistrerResultatEvenement(QStringLiteral("Connexion"), texteAdresse, QString(), true,
                                          AAdmission.RaisonEchec);
    return 0;
  }
  // The descriptor is its loop's from here.
  PublierTableTailles();
  // The loop starts with the tight cap of a peer not logged in and the record's initial formats.
  FBoucles->Ajouter(connexion, client.InfosFluxDonnees.Format[IndiceFluxReception], FTailleMaxReceptionNonAuthentifie,
                    client.InfosFluxDonnees.Format[IndiceFluxEnvoi]);
  if (TBufferDynamique* file = FBoucles->FileEmissionPrincipale(connexion)) {
    // On the main loop, the record shows the connection's send queue.
    file->AddRef();
    client.BuffersCommunication.Emission = file;
  }
  int octets[4];
  OctetsAdresse(adresse, octets);
  // Only a trace text holding "#%d" gets the ident as its first argument.
  if (AAdmission.TraceAdmise.contains(QStringLiteral("#%d")))
    Tracer(AAdmission.TraceAdmise, {ident, octets[0], octets[1], octets[2], octets[3]});
  else
    Tracer(AAdmission.TraceAdmise, {octets[0], octets[1], octets[2], octets[3]});
  ++FProchainIdent;
  // The list is asked again once the connection exists. A refusal writes the record first, then
  // disconnects with the cause, so the peer is sent CM_DECONNEXION before the close.
  if (liste && !liste->AutoriserEvenement(texteAdresse, QString(), delaiSortie)) {
    EcrireEnregistrement(article, client);
    DeconnecterClient(article, MDA_AdresseIpInterdite);
    return 0;
  }
  if (liste)
    liste->EnregistrerResultatEvenement(QStringLiteral("Connexion"), texteAdresse, QString(), true,
                                        AAdmission.RaisonCreee);
  client.PointsBlackListageConnexionARecuperer = true;
  EcrireEnregistrement(article, client);
  // Each hook may disconnect the new peer; the record is read again after each, and 0 is returned
  // once it is gone.
  if (SurConnexion) SurConnexion(this, ident, 0);
  uint32_t relu = 0;
  if (!LireClient(ident, relu, client)) return 0;
  if (SurNouvelleConnexion) SurNouvelleConnexion(0, ident);
  if (!LireClient(ident, relu, client)) return 0;
  if (AAdmission.SignalerCreation)
    SignalerChangementClientsConnectes(client.IdentProfilServeur, GCCC_Creation, uint32_t(ident));
  return ident;
}

bool TCommunicationTcpServeur::TraiterDemandeIdentConnexion(const sockaddr_in& AAdresseDistant,
                                                            const TypeInfosEchange& AInfosEchange, uint32_t,
                                                            const void* AParametre, uint32_t ATaille) {
  // Every path returns true through retour, which also traces the exit.
  Tracer(QStringLiteral("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () --->"));
  auto retour = [] {
    Tracer(QStringLiteral("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () <---"));
    return true;
  };
  // Only the 4- and 20-byte forms are handled.
  if ((ATaille != 4 && ATaille != 20) || !FClientsConnectes) return retour();
  uint32_t articleParent = 0;
  TypeClientIP parent;
  // Only a relay or HTTP server, on its own connection, that identified as such (its user chosen by
  // that kind's rule, and its kind fixed since) and authenticated, carries peers.
  const bool intermediaire = LireClient(AInfosEchange.IdentConnexion, articleParent, parent) && parent.EstDirect() &&
                             parent.Authentifie && parent.GenreFixe &&
                             (parent.GenreClient == GP_Relais || parent.GenreClient == GP_ServeurHttp) &&
                             int(FClientsConnectes->ConnexionsFilles(parent.IdentConnexion).size()) <
                                 FNbMaxConnexionsFilles;
  // Bytes 0 to 3 hold the number the intermediary gave its peer; the 20-byte form adds the peer's
  // socket address from byte 4.
  const auto* octets = static_cast<const uint8_t*>(AParametre);
  // The relay sends the peer's raw socket address: only its address and port are kept, so that junk
  // in the other bytes cannot make two records of one peer.
  sockaddr_in adresse{};
  if (ATaille == 20) {
    sockaddr_in brute;
    std::memcpy(&brute, octets + 4, sizeof brute);
    adresse = AdresseSocketIPv4(AdresseHoteDe(brute), PortHoteDe(brute));
  }
  // A refusal is a protocol error of the intermediary, reported with its host, and no record is
  // made.
  if (!intermediaire || (ATaille == 20 && !FiltrerAdresse(adresse))) {
    SignalerErreurProtocole(AAdresseDistant, parent.Host,
                            Format(LireChaine(VclCommTcp_RS_IntermediaireRefuse_D), AInfosEchange.IdentConnexion));
    return retour();
  }
  const int32_t numero = qFromLittleEndian<int32_t>(octets);
  // The carried peer's parent is the intermediary's ident, and its record has no socket of its
  // own.
  const int32_t ident = FProchainIdent;
  TypeClientIP client = NouveauClientTcp(adresse, ident, parent.IdentConnexion);
  const uint32_t article = CreerEnregistrement(client);
  // LibererObjetsClient removes the deadline NouveauClientTcp armed; with no connection under that
  // ident it stops there.
  if (article == 0) {
    LibererObjetsClient(client);
    return retour();
  }
  int o[4];
  OctetsAdresse(adresse, o);
  Tracer(QStringLiteral("Client #%d connecté à travers un intermédiaire (adresse:%d.%d.%d.%d)"),
         {ident, o[0], o[1], o[2], o[3]});
  // The carried peer inherits its intermediary's profile. It is written only when non-zero, since
  // the new record already holds 0.
  client.IdentProfilServeur = parent.IdentProfilServeur;
  if (client.IdentProfilServeur != 0) EcrireEnregistrement(article, client);
  ++FProchainIdent;
  // The hook receives the intermediary's number for its peer and the new ident.
  if (SurNouvelleConnexion) SurNouvelleConnexion(numero, ident);
  // The hook sends: a full queue may have closed the intermediary and its new peer.
  uint32_t relu = 0;
  if (!LireClient(ident, relu, client)) return retour();
  SignalerChangementClientsConnectes(parent.IdentProfilServeur, GCCC_Creation, uint32_t(ident));
  return retour();
}

void TCommunicationTcpServeur::SignalerChangementClientsConnectes(uint32_t AIdentProfilServeur,
                                                                  TypeGenreChangementClientsConnectes AChangement,
                                                                  uint32_t AIdentConnexion) {
  // The global long-treatment state is recomputed first, with an empty state as its template.
  RecalculerTraitementLongGlobal(TypeEtatTraitementLong());
  if (SurChangementClientsConnectes) SurChangementClientsConnectes(AIdentProfilServeur, AChangement, AIdentConnexion);
}

// ---------------------------------------------------------------------------------------------
// Inactivity, errors, disconnection, removal

void TCommunicationTcpServeur::SurInactiviteClient(int32_t AIdentConnexion) {
  // A deadline for an ident with no record is dropped.
  uint32_t article = 0;
  TypeClientIP client;
  if (!LireClient(AIdentConnexion, article, client)) {
    FEcheancesInactivite->Retirer(AIdentConnexion);
    return;
  }
  if (!client.EstLogue()) {
    // The grace delay of a peer that did not log in is over, authenticated or not.
    Tracer(QStringLiteral("Le client #%d ne s'est pas logué à temps. On le déconnecte."), {AIdentConnexion});
    DeconnecterClient(article, MDA_Aucun);
    return;
  }
  // With this option off, a logged peer is never cut for silence.
  if (!FDeconnexionClientsInactifs) return;
  // Every read restarts a logged-in connection's count: its loop notes when it last read.
  if (const TConnexionTcp* connexion = Connexion(AIdentConnexion)) {
    const int64_t derniere = connexion->Partage().DerniereLecture.load(std::memory_order_relaxed);
    // A read since the deadline was set makes RelancerDepuis count again from that read; only a
    // connection with no such read goes.
    if (derniere > 0 && FEcheancesInactivite->RelancerDepuis(AIdentConnexion, derniere)) return;
  }
  TTraceSimple::FormatterEtTracer(QStringLiteral("DebugDeconnexionClientsMorts"),
                                  QStringLiteral("Le client #%d n'est pas actif. On le déconnecte."),
                                  {AIdentConnexion}, NiveauTrace);
  DeconnecterClient(article, MDA_Aucun);
}

int TCommunicationTcpServeur::SurErreurConnexionClient(TConnexionTcp* AConnexion, TypeGenreErreurSocket AErreurEvenement,
                                                       int ACodeErreur) {
  // Without the socket object the error is ignored and 0 returned.
  if (!GetSocketExiste()) return 0;
  // Recorded before the hook, so the hook sees it through GetCodeErreur. The code the hook leaves
  // is then recorded and returned.
  NoterErreurSocket(ACodeErreur, AErreurEvenement);
  int code = ACodeErreur;
  if (SurErreurConnexion) SurErreurConnexion(this, AConnexion, AErreurEvenement, code);
  NoterErreurSocket(code, AErreurEvenement);
  return code;
}

void TCommunicationTcpServeur::DeconnecterConnexion(TConnexionTcp* AConnexion, TypeModeDeconnexionApplicatif ACause) {
  // Through the record when one points to the connection, so that the record, its children and the
  // counters go too.
  if (!AConnexion) return;
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClientParSocket(AConnexion, article, client)) {
    DeconnecterClient(article, ACause);
    return;
  }
  // No record (it went already): the connection, when it is still ours, is closed.
  if (Connexion(AConnexion->Ident()) == AConnexion && AConnexion->Etat() != TConnexionTcp::TypeEtat::Fermee) {
    if (FBoucles) FBoucles->Fermer(AConnexion, false, 0);
    OublierConnexion(AConnexion->Ident());
  }
}

void TCommunicationTcpServeur::DeconnecterClientParIdent(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                                         double AParametre) {
  // An unknown ident does nothing.
  uint32_t article = 0;
  TypeClientIP client;
  if (LireClient(AIdentConnexion, article, client)) DeconnecterClient(article, ACause, AParametre);
}

void TCommunicationTcpServeur::DeconnecterClient(uint32_t AArticle, TypeModeDeconnexionApplicatif ACause,
                                                 double AParametre) {
  // A cause first sends CM_DECONNEXION to the record's root connection.
  if (!FClientsConnectes) return;
  TypeClientIP client;
  if (!FClientsConnectes->Lire(AArticle, client)) return;
  const int32_t ident = client.IdentConnexion;
  if (ACause != MDA_Aucun) {
    EnvoyerDeconnexion(GetDestinataireUnique(ident), ACause, AParametre);
    // The send may have closed the connection (a full queue).
    if (!LireClient(ident, AArticle, client)) return;
  }
  // A carried peer is removed at once, children and notification included.
  if (!client.EstDirect()) {
    // No socket of its own will tell that it went.
    ClientNumeroDeconnecte(AArticle, true);
    return;
  }
  TConnexionTcp* connexion = Connexion(ident);
  if (!connexion || connexion != client.SocketClient) return;
  // A contact connection becomes contactable again.
  ReinitialiserClientAContacter(connexion->Contact);
  if (connexion->Etat() == TConnexionTcp::TypeEtat::Fermee || !FBoucles) return;
  // With a cause, a graceful close lets the CM_DECONNEXION leave; the record goes on
  // FermetureTerminee. Without one, the close is hard and the record goes at once.
  if (ACause != MDA_Aucun && connexion->EstOuverte()) {
    // What was sent leaves before the close; a peer that reads nothing is cut. The record goes
    // once the close is done.
    FBoucles->Fermer(connexion, true, FDelaiFermetureGracieuse);
    return;
  }
  FBoucles->Fermer(connexion, false, 0);
  ConnexionTerminee(ident);
}

void TCommunicationTcpServeur::ConnexionTerminee(int32_t AIdent) {
  // A connection already forgotten (its end handled by a hook in the meantime) ends no more.
  TConnexionTcp* connexion = Connexion(AIdent);
  if (!connexion) return;
  Tracer(QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() --->"));
  uint32_t article = 0;
  TypeClientIP client;
  // The record is removed only while it still points to this connection; the hook hears of it
  // after the removal.
  if (LireClient(AIdent, article, client) && client.SocketClient == connexion) {
    ClientNumeroDeconnecte(article, true);
    if (SurDeconnexion) SurDeconnexion(this, client.IdentConnexion, client.IdentConnexionServeur);
  }
  OublierConnexion(AIdent);
  Tracer(QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() <---"));
}

void TCommunicationTcpServeur::OrdresEnAttenteTermines(int32_t AIdentConnexion) {
  // Only a connection with a deferred end is closed here. Erasing the entry also makes the pending
  // timer do nothing.
  if (FFinsDifferees.erase(AIdentConnexion) == 0) return;
  if (TConnexionTcp* connexion = Connexion(AIdentConnexion); connexion && connexion->EstOuverte() && FBoucles)
    FBoucles->Fermer(connexion, true, FDelaiFermetureGracieuse);
}

void TCommunicationTcpServeur::OublierConnexion(int32_t AIdent) {
  // Drops any deferred end, so that its timer does nothing.
  FFinsDifferees.erase(AIdent);
  const auto trouve = FConnexions.find(AIdent);
  if (trouve == FConnexions.end()) return;
  TConnexionTcp* connexion = trouve->second.get();
  // The contact's entry is dropped only while it still names this ident; a newer connection of the
  // same contact socket keeps its own.
  if (connexion->Contact) {
    const auto contact = FConnexionsContacts.find(connexion->Contact);
    if (contact != FConnexionsContacts.end() && contact->second == AIdent) FConnexionsContacts.erase(contact);
  }
  // Records copied by the handlers on the stack may still point to it: freed at the end of the turn.
  FConnexionsFermees.push_back(std::move(trouve->second));
  FConnexions.erase(trouve);
  // One queued free per turn is enough; it also frees the loops put aside by an activation or
  // deactivation.
  if (FLiberationPlanifiee) return;
  FLiberationPlanifiee = true;
  QMetaObject::invokeMethod(
      FContexte.get(),
      [this] {
        FLiberationPlanifiee = false;
        FConnexionsFermees.clear();
        FBouclesAnciennes.clear();
      },
      Qt::QueuedConnection);
}

void TCommunicationTcpServeur::LibererObjetsClient(const TypeClientIP& AClient) {
  // The record's references to its queues are released, and its deadline removed, before the
  // connection is closed.
  if (AClient.BuffersCommunication.Reception) {
    // A decoding loop may still hold it: emptied, it stops there.
    AClient.BuffersCommunication.Reception->Clear();
    AClient.BuffersCommunication.Reception->ReleaseRef();
  }
  if (AClient.BuffersCommunication.Emission) AClient.BuffersCommunication.Emission->ReleaseRef();
  FEcheancesInactivite->Retirer(AClient.IdentConnexion);
  TConnexionTcp* connexion = Connexion(AClient.IdentConnexion);
  // Only the record's own connection is closed hard and forgotten; a carried peer stops here.
  if (!connexion || connexion != AClient.SocketClient) return;
  if (connexion->Etat() != TConnexionTcp::TypeEtat::Fermee && FBoucles) FBoucles->Fermer(connexion, false, 0);
  OublierConnexion(AClient.IdentConnexion);
}

void TCommunicationTcpServeur::ClientNumeroDeconnecte(uint32_t AArticle, bool ANotifier) {
  // Removes a record and everything hanging from it. Children go first, recursively and without a
  // change signal each, then the record is read again because their hooks may have removed it.
  if (!FClientsConnectes) return;
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() --->"));
  TypeClientIP client;
  if (FClientsConnectes->Lire(AArticle, client)) {
    const int32_t ident = client.IdentConnexion;
    for (const int32_t fille : FClientsConnectes->ConnexionsFilles(ident)) {
      if (!FClientsConnectes) break;
      if (const uint32_t numero = FClientsConnectes->RechercherParIdentConnexion(fille))
        ClientNumeroDeconnecte(numero, false);
    }
    // The children's hooks may have removed this record, or closed the table.
    if (!FClientsConnectes || !FClientsConnectes->Lire(AArticle, client) || client.IdentConnexion != ident) {
      Tracer(QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() <---"));
      return;
    }
    Tracer(QStringLiteral("Suppression du client #%d --->"), {client.IdentConnexion});
    // Removal order: the record, its counts, the hook, its objects and connection, the plannings
    // it held, the removal signal, then the change signal when ANotifier is set.
    if (!FClientsConnectes->Supprimer(AArticle)) return;
    if (TConnexionTcp* connexion = Connexion(ident); connexion && connexion == client.SocketClient)
      Compter(*connexion, nullptr);
    if (SurEnregistrementSupprime) SurEnregistrementSupprime(ident);
    LibererObjetsClient(client);
    // Every planning the connection loaded goes with it, whatever kind of peer it said it was.
    for (const uint32_t profil : RetirerPlanningsDetenus(ident)) DechargerPlanningServeur(profil);
    SignalerSuppressionConnexion(client.IdentConnexion, client.IdentConnexionServeur);
    if (ANotifier)
      SignalerChangementClientsConnectes(client.IdentProfilServeur, GCCC_Suppression, uint32_t(client.IdentConnexion));
    // The secrets in the local copy are wiped before it leaves the stack.
    client.EffacerSecrets();
  }
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientNumeroDeconnecte() <---"));
}

bool TCommunicationTcpServeur::AttacherPlanning(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) {
  // One holder per profile: a later call for the same profile replaces the holder.
  if (AIdentProfilServeur == 0 || !ClientStocke(AIdentConnexion)) return false;
  FDetenteursPlannings[AIdentProfilServeur] = AIdentConnexion;
  return true;
}

namespace {
// The profile is loaded with the connection's address as its host.
bool DetientPlanning(const TypeClientIP& AClient, TXiProfilServeur* AProfils, uint32_t AIdentProfil) {
  // The profile must exist, be loaded, and have the connection's address and port as its host.
  const uint32_t numero = AProfils ? AProfils->NumeroParIdent(AIdentProfil) : 0;
  TypeProfilServeur profil;
  if (numero == 0 || !AProfils->Lire(numero, &profil) || !profil.Charge) return false;
  return TServiceProfilServeur::EstPosteHote(
      profil, TypeAdresseSocketIPv4::Depuis(AdresseHoteDe(AClient.Adresse), PortHoteDe(AClient.Adresse)));
}
}  // namespace

int32_t TCommunicationTcpServeur::DetenteurPlanning(uint32_t AIdentProfilServeur) const {
  // 0 when the profile has no holder, when the holder's record is gone, or when the profile is no
  // longer loaded on the holder's address.
  const auto trouve = FDetenteursPlannings.find(AIdentProfilServeur);
  if (trouve == FDetenteursPlannings.end()) return 0;
  const TypeClientIP* client = ClientStocke(trouve->second);
  return client && DetientPlanning(*client, GetTableProfilServeur(), AIdentProfilServeur) ? trouve->second : 0;
}

std::vector<uint32_t> TCommunicationTcpServeur::RetirerPlanningsDetenus(int32_t AIdentConnexion) {
  // Every profile the connection held is removed from the map; the list comes back sorted
  // ascending, so plannings are unloaded in a fixed order.
  std::vector<uint32_t> profils;
  for (auto i = FDetenteursPlannings.begin(); i != FDetenteursPlannings.end();) {
    if (i->second == AIdentConnexion) {
      profils.push_back(i->first);
      i = FDetenteursPlannings.erase(i);
    } else {
      ++i;
    }
  }
  std::sort(profils.begin(), profils.end());
  return profils;
}

void TCommunicationTcpServeur::DechargerPlanningServeur(uint32_t AIdentProfilServeur) {
  // Profile 0, a missing table, service or base, or a profile not loaded does nothing.
  if (AIdentProfilServeur == 0) return;
  TXiProfilServeur* profils = GetTableProfilServeur();
  const TRef<IGestionNetBaseUtilisateurs> gestion = GetGestionNetBaseUtilisateurs();
  if (!profils || !gestion || !gestion->GetNetBase()) return;
  try {
    const uint32_t numero = profils->NumeroParIdent(AIdentProfilServeur);
    TypeProfilServeur profil;
    if (numero == 0 || !profils->Lire(numero, &profil) || !profil.Charge) return;
    const TRef<IServiceProfilServeur> service =
        GetServiceProfilServeur(gestion->GetNetBase()->GetListeProxiesLocale());
    if (!service) return;
    TPorteeAppelControleur portee;
    // The service is asked to change the planning's loaded state, with false, for the local
    // controller ident, inside a TPorteeAppelControleur scope.
    service->ModifierPlanningCharge(numero, IdentConnexionControleurLocal, false, QString());
  } catch (const Exception& e) {
    JournaliserEvenementReseau(LireChaine(PrioriteErreur),
                Format(LireChaine(VclCommTcp_RS_ExceptionLecture_SS), e.NomClasse(), e.Message()),
                QStringLiteral("ClientNumeroDeconnecte"));
  }
}

// ---------------------------------------------------------------------------------------------
// Clients to contact

void TCommunicationTcpServeur::ReinitialiserClientAContacter(const QTcpSocket* ASocket) {
  // Clearing the ident and the in-progress flag makes the next ContacterClients try the contact
  // again.
  if (!FClientsAContacter || !ASocket) return;
  TypeClientAContacter contact;
  if (const uint32_t numero = FClientsAContacter->RechercherParWinSocket(ASocket, contact)) {
    contact.IdentConnexion = 0;
    contact.CnxEnCours = false;
    FClientsAContacter->Modifier(numero, contact);
  }
}

bool TCommunicationTcpServeur::ContactEnFermeture(const QTcpSocket* ASocket) const {
  // True while the connection made from that contact socket is in the Fermeture state.
  const auto trouve = FConnexionsContacts.find(ASocket);
  if (trouve == FConnexionsContacts.end()) return false;
  const TConnexionTcp* connexion = Connexion(trouve->second);
  return connexion && connexion->Etat() == TConnexionTcp::TypeEtat::Fermeture;
}

void TCommunicationTcpServeur::AjouterClientAContacter(const TypeClientAContacter& AClient) {
  // The record owns the socket. It is deleted when the record cannot be created, and freed in the
  // destructor otherwise.
  TypeClientAContacter contact = AClient;
  auto* socket = new QTcpSocket();
  contact.Socket = socket;
  contact.WinSocket = socket;
  contact.IdentConnexion = 0;
  contact.CnxEnCours = false;
  if (FClientsAContacter->Creer(contact) == 0) {
    delete socket;
    return;
  }
  // The socket only connects: the connection is then the server's like any other.
  QObject* contexte = FContexte.get();
  QObject::connect(socket, &QTcpSocket::connected, contexte, [this, socket] { ClientContacte(socket); });
  QObject::connect(socket, &QTcpSocket::errorOccurred, contexte, [this, socket] { ErreurClientAContacter(socket); });
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
}

void TCommunicationTcpServeur::ContacterClients() {
  // Runs on each tick of FTimerContact, and only while active.
  if (!FClientsAContacter || !GetActive()) return;
  bool lance = false;
  for (const uint32_t numero : FClientsAContacter->GetNumerosArticles()) {
    TypeClientAContacter contact;
    // Records in progress, already connected (ident ≠ 0) or without a socket are skipped.
    if (!FClientsAContacter->Lire(numero, contact) || contact.CnxEnCours || contact.IdentConnexion != 0 ||
        !contact.Socket)
      continue;
    // A connection still closing (a close with a cause under way) is left until it is done.
    if (contact.Socket->state() != QAbstractSocket::UnconnectedState || ContactEnFermeture(contact.Socket)) continue;
    // The port: a number, or else a service name.
    const QString texte = contact.Port.Texte().trimmed();
    bool nombre = false;
    // "8080" gives 8080. A name is looked up as a TCP service, and an unknown name gives port 0.
    uint16_t port = texte.toUShort(&nombre);
    if (!nombre) {
      const auto service = GetServiceParNom(texte, QStringLiteral("tcp"));
      port = service ? ntohs(service->Port) : 0;
    }
    // The address: an IPv4 address when it parses (blanks removed), else a host name.
    QString adresse = contact.Adresse.Texte();
    adresse.remove(QLatin1Char(' '));
    if (const std::unique_ptr<TIPAddress> ip = TIPAddress::Parse(adresse)) adresse = ip->ToString();
    // Marked in progress and stored before connectToHost, so the record already shows it when
    // connected or errorOccurred fires.
    contact.CnxEnCours = true;
    FClientsAContacter->Modifier(numero, contact);
    lance = true;
    contact.Socket->connectToHost(adresse, port);
  }
  if (lance && SurChangementClientsAContacter) SurChangementClientsAContacter();
}

void TCommunicationTcpServeur::ClientContacte(QTcpSocket* ASocket) {
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientContacte () --->"));
  TTraceSimple::Indenter(NomTrace());
  // A contact starts without an error recorded, as an accepted connection does.
  EffacerCodeErreur();
  // The connection is taken from Qt's socket, which lets it go and is ready for a later contact.
  const int descripteur =
      ASocket->socketDescriptor() >= 0 ? ::fcntl(int(ASocket->socketDescriptor()), F_DUPFD_CLOEXEC, 0) : -1;
  // Aborting closes Qt's own descriptor and leaves the duplicate to the transport.
  ASocket->abort();
  int32_t ident = 0;
  if (descripteur >= 0) {
    ::fcntl(descripteur, F_SETFL, ::fcntl(descripteur, F_GETFL) | O_NONBLOCK);
    // The duplicate is made non-blocking and admitted as a contact: no per-address caps, and no
    // creation signal.
    ident = AdmettreDescripteur(descripteur, ASocket,
                                {QStringLiteral("Client contacté (adresse:%d.%d.%d.%d)"), QStringLiteral("Connexion"),
                                 QStringLiteral("Connexion (?)"), false});
  }
  TypeClientAContacter contact;
  if (const uint32_t numero = FClientsAContacter ? FClientsAContacter->RechercherParWinSocket(ASocket, contact) : 0) {
    // The record keeps the new ident; a refusal stores 0, so the next tick tries again.
    contact.IdentConnexion = uint32_t(ident);
    contact.CnxEnCours = false;
    FClientsAContacter->Modifier(numero, contact);
  }
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
  TTraceSimple::Desindenter(NomTrace());
  Tracer(QStringLiteral("TCommunicationTcpServeur.ClientContacte () <---"));
}

void TCommunicationTcpServeur::ErreurClientAContacter(QTcpSocket* ASocket) {
  // Clearing the in-progress flag lets the next tick retry; the socket stays the record's.
  TypeClientAContacter contact;
  const uint32_t numero = FClientsAContacter ? FClientsAContacter->RechercherParWinSocket(ASocket, contact) : 0;
  if (numero == 0) return;
  contact.CnxEnCours = false;
  FClientsAContacter->Modifier(numero, contact);
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
}

// ---------------------------------------------------------------------------------------------
// Activation

uint16_t TCommunicationTcpServeur::ConvertirPort(const QString& APort) const {
  // "8080" gives 8080. "70000" is no port number, so it is looked up as a service name. Empty or
  // unknown text throws EConversionPortImpossible.
  const QString texte = APort.trimmed();
  bool nombre = false;
  const uint port = texte.toUInt(&nombre);
  if (nombre && port <= 0xFFFF) return uint16_t(port);
  const auto service = GetServiceParNom(texte, QStringLiteral("tcp"));
  if (!service || texte.isEmpty()) throw EConversionPortImpossible(APort);
  return ntohs(service->Port);
}

void TCommunicationTcpServeur::FermerTableClients() {
  // Each article is checked again before it is disconnected, because disconnecting one also
  // removes its children.
  if (!FClientsConnectes) return;
  for (const uint32_t numero : FClientsConnectes->GetNumerosArticles())
    if (FClientsConnectes && FClientsConnectes->ArticleExiste(numero)) DeconnecterClient(numero, MDA_Aucun);
  // What no close removed (peers behind an intermediary, connections still closing).
  while (FClientsConnectes && FClientsConnectes->NombreArticles() > 0)
    ClientNumeroDeconnecte(FClientsConnectes->GetNumerosArticles().front(), true);
  FClientsConnectes.reset();
  FEcheancesInactivite->Vider();
  FCompteurs.Vider();
  // Connections whose record went by another way (a close under way) go too.
  std::vector<int32_t> restantes;
  for (const auto& [ident, connexion] : FConnexions) restantes.push_back(ident);
  for (const int32_t ident : restantes) {
    TConnexionTcp* connexion = Connexion(ident);
    if (connexion && connexion->Etat() != TConnexionTcp::TypeEtat::Fermee && FBoucles)
      FBoucles->Fermer(connexion, false, 0);
    OublierConnexion(ident);
  }
}

void TCommunicationTcpServeur::PublierTableTailles() {
  // Published only when the order list changed version since the last publication.
  if (!FBoucles || FVersionTablePubliee == VersionListeOrdres()) return;
  auto table = std::make_shared<TypeTableTailles>();
  // Each declared order code maps to its maximum size.
  for (const auto& [code, ordre] : ListeOrdres().Ordres()) (*table)[code] = ordre.TailleMax;
  FBoucles->ChangerTableTailles(std::move(table));
  FVersionTablePubliee = VersionListeOrdres();
}

bool TCommunicationTcpServeur::ActiverCommunication() {
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).ActiverCommunication (port serveur = \"%s\", adresse serveur = "
                        "\"%s\") --->"),
         {quintptr(this), GetPortLocal(), GetAdresseLocale()});
  // Order of activation: socket object, a fresh table, contact timer, port, settings, loops and
  // size table, listening, base activation, then the DebugME trace. abandonner undoes the first
  // steps, and its loops are put aside rather than destroyed.
  CreerSocket();
  FermerTableClients();
  FClientsConnectes = std::make_unique<TXiClientConnecte>();
  SignalerChangementClientsConnectes(0, GCCC_Initialisation, 0);
  FTimerContact->start();
  bool active = false;
  auto abandonner = [this] {
    FTimerContact->stop();
    FermerTableClients();
    if (QTcpServer* serveur = Serveur()) serveur->close();
    LibererSocket();
    if (FBoucles) FBouclesAnciennes.push_back(std::move(FBoucles));
  };
  uint16_t port = 0;
  try {
    // A port that cannot be converted is rethrown as it is.
    port = ConvertirPort(GetPortLocal());
  } catch (...) {
    abandonner();
    throw;
  }
  try {
    LireReglagesConnexions();
    FBoucles = std::make_unique<TBouclesConnexions>(
        FNombreFils, [this](TUniteConnexion& AUnite) { return TraiterUnite(AUnite); },
        [this](uint32_t AOrdreID) -> uint32_t {
          TypeOrdreReseau ordre;
          return ChercherOrdre(AOrdreID, ordre) ? ordre.TailleMax : 0;
        });
    FBoucles->SetTailleMaxReceptionTotale(FTailleMaxReceptionTotale);
    FBoucles->SetRegroupementEnvois(FRegroupementEnvois);
    if (FPretraiteur) FBoucles->ChangerPretraiteur(FPretraiteur);
    // Reset so that PublierTableTailles publishes for the new loops.
    FVersionTablePubliee = 0;
    PublierTableTailles();
    // Every IPv4 interface unless the local address parses.
    QHostAddress adresse(QHostAddress::AnyIPv4);
    if (const std::unique_ptr<TIPAddress> ip = TIPAddress::Parse(GetAdresseLocale()))
      adresse = QHostAddress(ntohl(ip->GetAddressBytes()));
    QTcpServer* serveur = Serveur();
    if (!serveur || !serveur->listen(adresse, port)) throw EActivationImpossible(TCP, port);
    // A suspension left by the previous activation does not block this one.
    FAcceptationSuspendue = false;
    active = TCommunicationTcp::ActiverCommunication();
    if (active) {
      TRegistre registre;
      registre.FPath = QStringLiteral("Software\\Velmora\\Traces");
      const int niveau = registre.LireClefsInt(QStringLiteral("DebugME"), 0, OLC_MachineUser);
      FDebugME = std::make_unique<TTraceSimple>(QStringLiteral("DebugME"),
                                                FichierTraceDuProgramme(QStringLiteral(".DebugME.traces")), true, 3, false);
      FDebugME->Activer(niveau);
    }
  } catch (const EActivationImpossible&) {
    abandonner();
    throw;
  } catch (const Exception&) {
    abandonner();
    throw EActivationImpossible(TCP, port);
  }
  if (!active) abandonner();
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).ActiverCommunication () <---"), {quintptr(this)});
  return active;
}

bool TCommunicationTcpServeur::DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) {
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).DesactiverCommunication () --->"), {quintptr(this)});
  // The base deactivates first; its sends still find the connections and loops in place.
  const bool resultat = TCommunicationTcp::DesactiverCommunication(ACause);
  // The CM_DECONNEXION just sent leaves before the connections close.
  if (ACause != MDA_Aucun) ViderEmission(GetDestinataireParDefaut());
  // The trace is dropped only when the deactivation succeeded.
  if (resultat) FDebugME.reset();
  FTimerContact->stop();
  // Records and connections close before the finalisation signal, which is followed by the
  // listening socket closing.
  FermerTableClients();
  SignalerChangementClientsConnectes(0, GCCC_Finalisation, 0);
  if (QTcpServer* serveur = Serveur()) serveur->close();
  LibererSocket();
  // The loops stop once what they were asked is done; this may run from one of their units'
  // handling, so they go at the end of the turn.
  if (FBoucles) {
    // The loops get what was asked of them before they are put aside.
    FBoucles->Pousser();
    FBouclesAnciennes.push_back(std::move(FBoucles));
    if (!FLiberationPlanifiee) {
      FLiberationPlanifiee = true;
      QMetaObject::invokeMethod(
          FContexte.get(),
          [this] {
            FLiberationPlanifiee = false;
            FConnexionsFermees.clear();
            FBouclesAnciennes.clear();
          },
          Qt::QueuedConnection);
    }
  }
  Tracer(QStringLiteral("TCommunicationTcpServeur(%x).DesactiverCommunication () <---"), {quintptr(this)});
  return resultat;
}

// ---------------------------------------------------------------------------------------------
// Resources: accept failures, caps per address and per account

qint64 TCommunicationTcpServeur::PlancherEmissionTotale() const {
  // The largest frame after login: frame header, order header, and the logged cap bounded by
  // TailleMaxTrame.
  const qint64 trame = qint64(TailleEnteteTrame) + TailleEnteteOrdre + std::min(FTailleMaxReceptionLogue, TailleMaxTrame);
  // Below the bound, the cutting keeps an eighth of it free: the frame must fit in the rest.
  return (trame * 8 + 6) / 7;
}

void TCommunicationTcpServeur::LireReglagesConnexions() {
  TRegistre registre;
  registre.FPath = QString::fromLatin1(CleReglagesConnexions);
  // An absent or non-positive setting keeps the current value.
  auto lire = [&](const char* ANom, int AValeur) {
    const int v = registre.LireClefsInt(QString::fromLatin1(ANom), AValeur, OLC_MachineUser);
    return v > 0 ? v : AValeur;
  };
  FNbMaxConnexionsParAdresse = lire(NomReglageConnexionsParAdresse, FNbMaxConnexionsParAdresse);
  FNbMaxConnexionsNonLogueesParAdresse =
      lire(NomReglageConnexionsNonLogueesParAdresse, FNbMaxConnexionsNonLogueesParAdresse);
  FNbMaxConnexionsParCompte = lire(NomReglageConnexionsParCompte, FNbMaxConnexionsParCompte);
  FNbMaxConnexionsNonLogueesParCompte =
      lire(NomReglageConnexionsNonLogueesParCompte, FNbMaxConnexionsNonLogueesParCompte);
  // Both reception caps are bounded by TailleMaxTrame, whatever the setting says.
  FTailleMaxReceptionLogue =
      uint32_t(std::min<int64_t>(lire(NomReglageTailleMaxTrameLogue, int(FTailleMaxReceptionLogue)), TailleMaxTrame));
  FTailleMaxReceptionNonAuthentifie = uint32_t(std::min<int64_t>(
      lire(NomReglageTailleMaxTrameNonLogue, int(FTailleMaxReceptionNonAuthentifie)), TailleMaxTrame));
  // The 64-bit values serve as defaults bounded by INT32_MAX, since settings are read as int.
  FTailleMaxFileEmissionNonLogue =
      lire(NomReglageTailleMaxFileEmissionNonLogue, int(std::min<qint64>(FTailleMaxFileEmissionNonLogue, INT32_MAX)));
  FTailleMaxReceptionTotale =
      lire(NomReglageTailleMaxReceptionTotale, int(std::min<qint64>(FTailleMaxReceptionTotale, INT32_MAX)));
  FTailleMaxEmissionTotale =
      lire(NomReglageTailleMaxEmissionTotale, int(std::min<qint64>(FTailleMaxEmissionTotale, INT32_MAX)));
  // The largest frame sent after login, with the margin the cutting keeps below the bound, must
  // fit: a lower value would cut every peer to make room for one such frame.
  if (const qint64 plancher = PlancherEmissionTotale(); FTailleMaxEmissionTotale < plancher) {
    JournaliserEvenementReseau(
        LireChaine(PrioriteWarning),
        QString::fromUtf8("Réglage « %1 » (%2) inférieur à la plus grande trame après login et sa marge : "
                          "%3 retenus")
            .arg(QString::fromLatin1(NomReglageTailleMaxEmissionTotale),
                 FormatNombre(CommunicationIp_RS_Octets_D, FTailleMaxEmissionTotale),
                 FormatNombre(CommunicationIp_RS_Octets_D, plancher)),
        QStringLiteral("LireReglagesConnexions"));
    FTailleMaxEmissionTotale = plancher;
  }
  FNbMaxConnexionsFilles = lire(NomReglageConnexionsFilles, FNbMaxConnexionsFilles);
  // The worker loops: the value set here, else the setting (0 is a value: the main thread alone),
  // else the cores the process may use.
  FNombreFils = FNombreFilsDemande;
  if (FNombreFils < 0) {
    // The setting's 0 means the main thread alone, and any value is bounded by NombreMaxFils;
    // without a setting the count is automatic.
    const int reglage = registre.LireClefsInt(QString::fromLatin1(NomReglageFilsReseau), -1, OLC_MachineUser);
    FNombreFils = reglage >= 0 ? std::min(reglage, NombreMaxFils) : std::min(CoeursPermis(), NombreMaxFilsAutomatique);
  }
}

void TCommunicationTcpServeur::SurErreurAcceptation(int AErreur) {
  // Also called after an accept that left the descriptors near their limit.
  QTcpServer* serveur = Serveur();
  if (!serveur || !serveur->isListening()) return;
  // Out of descriptors (or another resource): accepting again at once would fail again at once.
  serveur->pauseAccepting();
  // Qt's pass over the backlog goes on accepting after a pause asked from within it, until it
  // finds no more pending slot: none is left, so that the pass ends at once.
  if (serveur->maxPendingConnections() > 0) {
    // The previous maximum is kept so that ReprendreAcceptation can put it back.
    FMaxConnexionsEnAttente = serveur->maxPendingConnections();
    serveur->setMaxPendingConnections(0);
  }
  // One log line per suspension; SurDescripteurAccepte clears the flag when a connection is
  // accepted.
  if (!FSuspensionJournalisee) {
    FSuspensionJournalisee = true;
    JournaliserEvenementReseau(
        LireChaine(PrioriteErreur),
        QStringLiteral("Acceptation des connexions tcp impossible (erreur %1 : %2) : reprise dans %3 ms")
            .arg(AErreur)
            .arg(serveur->errorString())
            .arg(DelaiRepriseAcceptation),
        QStringLiteral("SurErreurAcceptation"));
  }
  // At most one resume timer at a time.
  if (FAcceptationSuspendue) return;
  FAcceptationSuspendue = true;
  QTimer::singleShot(DelaiRepriseAcceptation, FContexte.get(), [this] { ReprendreAcceptation(); });
}

void TCommunicationTcpServeur::ReprendreAcceptation() {
  // Runs only as the timer of a suspension.
  if (!FAcceptationSuspendue) return;
  FAcceptationSuspendue = false;
  QTcpServer* serveur = Serveur();
  if (!serveur || !serveur->isListening()) return;
  // Still short of descriptors: a new timer is armed instead of resuming.
  if (DescripteursEpuises(int(serveur->socketDescriptor()))) {
    // Still none to spare: the pause goes on.
    FAcceptationSuspendue = true;
    QTimer::singleShot(DelaiRepriseAcceptation, FContexte.get(), [this] { ReprendreAcceptation(); });
    return;
  }
  // The pending maximum comes back before accepting resumes.
  if (FMaxConnexionsEnAttente > 0) serveur->setMaxPendingConnections(FMaxConnexionsEnAttente);
  serveur->resumeAccepting();
}

void TCommunicationTcpServeur::JournaliserRefus(uint32_t AAdresse, const QString& ATexte) {
  // Traced, then logged under the host address as a security refusal.
  Tracer(QStringLiteral("%s"), {ATexte});
  FJournalRefus.Journaliser(AAdresse, QString::fromUtf8("Sécurité"), LireChaine(PrioriteWarning),
                            QStringLiteral("Connexion refusée"), ATexte);
}

bool TCommunicationTcpServeur::AdmissionParAdresse(const sockaddr_in& AAdresse) {
  // The total count is checked first, then the count of connections not logged in. With a cap of
  // 10 and 10 connections already there, the reason names 10 connections.
  const uint32_t ip = AdresseHoteDe(AAdresse);
  const TCompteursConnexions::TypeCompte compte = FCompteurs.Adresse(ip);
  QString raison;
  if (compte.Total >= FNbMaxConnexionsParAdresse)
    raison = FormatNombre(VclCommTcp_RS_Connexions_D, compte.Total);
  else if (compte.NonLoguees >= FNbMaxConnexionsNonLogueesParAdresse)
    raison = FormatNombre(VclCommTcp_RS_ConnexionsNonLoguees_D, compte.NonLoguees);
  if (raison.isEmpty()) return true;
  JournaliserRefus(ip, QStringLiteral("Connexion tcp refusée (adresse %1) : elle tient déjà %2")
                           .arg(AdresseEnTexte(AAdresse), raison));
  return false;
}

bool TCommunicationTcpServeur::AdmettreCompte(int32_t AIdentConnexion, uint32_t AIdentUtilisateur, bool ALogue) {
  // Asked before a step that would count the connection against an account. An unknown or carried
  // record, or user 0, is always admitted.
  const TypeClientIP* client = ClientStocke(AIdentConnexion);
  if (!client || !client->EstDirect() || AIdentUtilisateur == 0) return true;
  const TConnexionTcp* connexion = Connexion(AIdentConnexion);
  // A connection already counted for that account in that state does not count twice.
  if (connexion && connexion->CompteUtilisateur == AIdentUtilisateur && connexion->CompteLogue == ALogue) return true;
  const int nombre = FCompteurs.Compte(AIdentUtilisateur, ALogue);
  const int maximum = ALogue ? FNbMaxConnexionsParCompte : FNbMaxConnexionsNonLogueesParCompte;
  // With a logged cap of 3 and an account already holding 3 logged connections, a fourth login is
  // refused and logged.
  if (nombre < maximum) return true;
  JournaliserRefus(AdresseHoteDe(client->Adresse),
                   QStringLiteral("%1 de la connexion #%2 refusé%3 (adresse %4) : le compte %5 tient déjà %6")
                       .arg(ALogue ? QStringLiteral("Login") : QStringLiteral("Authentification"))
                       .arg(AIdentConnexion)
                       .arg(ALogue ? QString() : QStringLiteral("e"))
                       .arg(AdresseEnTexte(client->Adresse))
                       .arg(AIdentUtilisateur)
                       .arg(FormatNombre(ALogue ? VclCommTcp_RS_Connexions_D : VclCommTcp_RS_ConnexionsNonLoguees_D,
                                         maximum)));
  return false;
}

void TCommunicationTcpServeur::ControlerCompte(uint32_t AAncienUtilisateur, bool AAncienLogue,
                                               const TypeClientIP& ANouveau) {
  const uint32_t compte = CompteDe(&ANouveau);
  if (!FClientsConnectes || compte == 0) return;
  // A change that leaves the account and its logged state alone needs no check.
  if (AAncienUtilisateur == compte && AAncienLogue == ANouveau.EstLogue()) return;
  // The account's direct connections in the same state as this one, this one included.
  const bool logue = ANouveau.EstLogue();
  const int nombre = FCompteurs.Compte(compte, logue);
  const int maximum = logue ? FNbMaxConnexionsParCompte : FNbMaxConnexionsNonLogueesParCompte;
  if (nombre <= maximum) return;
  JournaliserRefus(AdresseHoteDe(ANouveau.Adresse),
                   QStringLiteral("Connexion #%1 fermée (adresse %2) : le compte %3 tient déjà %4")
                       .arg(ANouveau.IdentConnexion)
                       .arg(AdresseEnTexte(ANouveau.Adresse))
                       .arg(ANouveau.IdentUtilisateur)
                       .arg(FormatNombre(logue ? VclCommTcp_RS_Connexions_D : VclCommTcp_RS_ConnexionsNonLoguees_D,
                                         maximum)));
  // Closed at the next turn: the handshake step that made the change is still running.
  const int32_t ident = ANouveau.IdentConnexion;
  QTimer::singleShot(0, FContexte.get(), [this, ident] { DeconnecterClientParIdent(ident, MDA_Aucun); });
}
