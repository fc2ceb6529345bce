/*
 * Connects the frame machinery of TCommunicationIp to a QUdpSocket. Activation binds the socket,
 * turns on broadcast and records this machine's IPv4 addresses. After that, each readyRead runs
 * SurDonneesSocket, which passes each datagram to TraiterDatagramme; that drops our own echoes,
 * asks AutoriserReception, finds the sender's connection and hands its queue to TraiterBuffer. The
 * server subclass keeps a bounded table of present clients with a most-recently-heard list and one
 * inactivity timer each. It refuses every order EstOrdreAdmisSurUdp does not list, by noting the
 * order in AvantTraiterOrdre before EvaluerOrigine reads it. On activation it clears the table
 * and, when SurDetectionServeurPresent is set, broadcasts a timestamped presence request so that
 * other servers' answers can be told apart.
 */
#include "communication_udp.h"

#include "adresses_ip.h"
#include "date_heure.h"
#include "format.h"
#include "information_application.h"
#include "journal_evenements.h"
#include "limiteur_presence.h"
#include "tampon_dynamique.h"
#include "trace_simple.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

using trace_communication::NiveauTrace;

// Socket error codes as the screens know them.
constexpr int ErreurOperationBloquante = 10035;
constexpr int ErreurAdresseUtilisee = 10048;
constexpr int ErreurAdresseIndisponible = 10049;
constexpr int ErreurAccesRefuse = 10013;
constexpr int ErreurNomInconnu = 11004;

using trace_communication::NomTrace;
using trace_communication::Tracer;
using trace_communication::ValeurPointeur;

// Traces the closing line of an operation, and takes the indentation back, however it ends.
class TSortieTrace {
 public:
  // The indent happens here, so the caller traces its opening line before building this object, as
  // ActiverCommunication does.
  TSortieTrace(QString AFormat, const void* AObjet) : FFormat(std::move(AFormat)), FObjet(AObjet) {
    TTraceSimple::Indenter(NomTrace());
  }
  // Desindenting before tracing puts the closing line at the opening line's level. Exceptions are
  // swallowed because this destructor also runs while an exception from LeverErreurSocket or
  // EErreurReseau is unwinding the stack.
  ~TSortieTrace() {
    try {
      TTraceSimple::Desindenter(NomTrace());
      Tracer(FFormat, {ValeurPointeur(FObjet)});
    } catch (...) {
    }
  }
  // Copying is disabled so that each Indenter is matched by exactly one Desindenter.
  TSortieTrace(const TSortieTrace&) = delete;
  TSortieTrace& operator=(const TSortieTrace&) = delete;

 private:
  QString FFormat;
  const void* FObjet;
};

// Gives the value stored in TypeClientIP::HeureConnexion for a new present client.
double MaintenantTDateTime() {
  return DateHeureDepuisQDateTime(QDateTime::currentDateTime());
}

// Takes the host-order value from AdresseHoteDe, the form QHostAddress's IPv4 integer constructor
// expects.
QHostAddress AdresseQt(const sockaddr_in& AAdresse) { return QHostAddress(AdresseHoteDe(AAdresse)); }

// The product name the host announces over UDP must carry (empty when the application has none).
QString NomProduitApplication() {
  // Without information the result is empty, so TraiterEnvoiHost then drops every announce that
  // names an application.
  const TRef<IInformationApplication> information = GetInformationApplication();
  return information ? information->GetNomProduit() : QString();
}

}  // namespace

// --- CM_DEMANDER_PRESENCE ---------------------------------------------------------------------------

QByteArray TypeDemandePresence::EnOctets() const {
  // left(10) keeps the code within the 10 characters the short string holds.
  TChaineCourteAnsi<10> code(CodeProduit.left(10));
  // For example, kind 3 with code "AB" gives 3, 2, 'A', 'B' and then eight zero bytes, 12 in all;
  // the zero fill supplies the padding.
  QByteArray r(Taille, '\0');
  r[0] = char(GenreProcess);
  code.EcrireOctets(r.data() + 1);
  return r;
}

// ADemande is written only after both checks pass, so on false it keeps its earlier values.
bool TypeDemandePresence::Lire(QByteArrayView AOctets, TypeDemandePresence& ADemande) {
  if (AOctets.size() != Taille) return false;
  // The length byte is checked before DepuisOctets, so a declared length of 11 or more is rejected
  // instead of being read.
  const auto longueur = uint8_t(AOctets[1]);
  if (longueur > 10) return false;
  const TChaineCourteAnsi<10> code = TChaineCourteAnsi<10>::DepuisOctets(AOctets.sliced(1));
  ADemande.GenreProcess = uint8_t(AOctets[0]);
  ADemande.CodeProduit = code.Texte();
  return true;
}

// --- TCommunicationUdp ----------------------------------------------------------------------------

TCommunicationUdp::TCommunicationUdp() : TCommunicationIp(UDP), FContexteSocket(std::make_unique<QObject>()) {
  // The transport's own formats are set up before any frame can be wrapped by EnvoyerTrame.
  InitialiserInfosFlux(FInfosFluxDonnees);
  // The handlers are lambdas capturing this. TCommunicationUdpServeur removes both registrations
  // again in its constructor.
  DeclarerOrdre(CM_ENVOYER_OrdreReseau, QStringLiteral("CM_ENVOYER_OrdreReseau"), TypeEnvoiOrdreReseau::TailleEntete,
                uint32_t(-1),
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return RecevoirOrdreReseau(a, i, o, p, t);
                });
  DeclarerOrdre(CM_REPONDRE_OrdreReseau, QStringLiteral("CM_REPONDRE_OrdreReseau"),
                TypeReponseOrdreReseau::TailleEntete, uint32_t(-1),
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return RecevoirReponseOrdreReseau(a, i, o, p, t);
                });
}

// The qualified call runs this class's deactivation directly. Its exceptions are swallowed, since
// a destructor must not throw.
TCommunicationUdp::~TCommunicationUdp() {
  if (GetActive()) {
    try {
      TCommunicationUdp::DesactiverCommunication(MDA_Aucun);
    } catch (...) {
    }
  }
  // The readyRead connection is cut before the socket goes, so no lambda reaches a half-destroyed
  // object. The socket is freed before its context.
  if (FSocket) QObject::disconnect(FSocket.get(), nullptr, FContexteSocket.get(), nullptr);
  FSocket.reset();
  FContexteSocket.reset();
}

// Both EstNotreEmission and the rival-server check compare against this value. It is 0 while the
// socket is unbound.
uint16_t TCommunicationUdp::GetPortSocket() const {
  return FSocket && FSocket->state() == QAbstractSocket::BoundState ? FSocket->localPort() : 0;
}

// Returns the current value and then advances. A call made while the counter is INT32_MAX returns
// INT32_MAX, and the next call returns 1.
int32_t TCommunicationUdp::ProchainIdentConnexion() {
  const int32_t ident = FIdentConnexionSuivant;
  // Identifiers stay positive: past the largest one they start again from 1.
  FIdentConnexionSuivant = FIdentConnexionSuivant == INT32_MAX ? 1 : FIdentConnexionSuivant + 1;
  return ident;
}

// EmettreTrame's GE_Unique case resolves this identifier back to a present client.
TypeInfosEchange TCommunicationUdp::GetDestinatairePourConnexion(int32_t AIdentConnexion) {
  return TypeInfosEchange{AIdentConnexion, GE_Unique};
}

// Because this returns false, TraiterDatagramme drops every datagram unless a subclass keeps
// peers.
bool TCommunicationUdp::GetConnexionPourAdresse(const sockaddr_in&, TypeInfosFluxDonnees&, TBufferDynamique*&,
                                                int32_t&) {
  return false;
}

// The data is not read; the order is simply accepted.
bool TCommunicationUdp::TraiterSignalementPresence(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*,
                                                   uint32_t) {
  return true;
}

bool TCommunicationUdp::TraiterSignalementPresenceComplementaire(const sockaddr_in&, const TypeInfosEchange&,
                                                                 uint32_t, const void*, uint32_t) {
  return true;
}

// Numbers come first: " 5000 " trims to 5000. 70000 is refused and APortNum stays untouched. Any
// other text is looked up as a UDP service, whose port is in network order, hence the ntohs.
bool TCommunicationUdp::ConvertirPortUdp(const QString& APort, uint16_t& APortNum) {
  bool nombre = false;
  const uint valeur = APort.trimmed().toUInt(&nombre);
  if (nombre) {
    if (valeur > 65535) return false;
    APortNum = uint16_t(valeur);
    return true;
  }
  const auto service = GetServiceParNom(APort.trimmed(), QStringLiteral("udp"));
  if (!service) return false;
  APortNum = ntohs(service->Port);
  return true;
}

// errno is read at once, before other calls can overwrite it. If the local port text does not
// convert, the port passed to EActivationImpossible stays 0.
void TCommunicationUdp::LeverErreurSocket() {
  const QAbstractSocket::SocketError erreur = FSocket ? FSocket->error() : QAbstractSocket::UnknownSocketError;
  const int systeme = errno;
  uint16_t port = 0;
  ConvertirPortUdp(GetPortLocal(), port);
  switch (erreur) {
    // A would-block error is only recorded and the method returns without closing or throwing, so
    // the caller carries on.
    case QAbstractSocket::TemporaryError:
      FDerniereErreur = ErreurOperationBloquante;
      return;
    case QAbstractSocket::AddressInUseError:
      FDerniereErreur = ErreurAdresseUtilisee;
      if (FSocket) FSocket->close();
      throw EActivationImpossible(UDP, port);
    case QAbstractSocket::HostNotFoundError:
      FDerniereErreur = ErreurNomInconnu;
      if (FSocket) FSocket->close();
      throw EConversionPortImpossible(GetPortLocal());
    case QAbstractSocket::SocketAddressNotAvailableError:
      FDerniereErreur = ErreurAdresseIndisponible;
      break;
    case QAbstractSocket::SocketAccessError:
      FDerniereErreur = ErreurAccesRefuse;
      break;
    default:
      // When errno is 0, the Qt error's enum value is used as the code instead.
      FDerniereErreur = systeme != 0 ? systeme : int(erreur);
      break;
  }
  // Every path that throws closes the socket first, so a failed activation leaves it unbound.
  if (FSocket) FSocket->close();
  throw EErreurReseau(FDerniereErreur, GetAdresseLocale());
}

bool TCommunicationUdp::ActiverCommunication() {
  Tracer(QStringLiteral("TCommunicationUdp(%x).ActiverCommunication (port local = \"%s\", adresse locale = \"%s\") --->"),
         {ValeurPointeur(this), GetPortLocal(), GetAdresseLocale()});
  TSortieTrace sortie(QStringLiteral("TCommunicationUdp(%x).ActiverCommunication () <---"), this);
  // Cleared so that an error left over from an earlier run cannot fail the test before the
  // inherited activation.
  FDerniereErreur = 0;
  uint16_t port = 0;
  if (!ConvertirPortUdp(GetPortLocal(), port)) {
    FDerniereErreur = ErreurNomInconnu;
    throw EConversionPortImpossible(GetPortLocal());
  }
  QHostAddress adresse(QHostAddress::AnyIPv4);
  const QString texteAdresse = GetAdresseLocale().trimmed();
  if (!texteAdresse.isEmpty() && texteAdresse != QLatin1String("0.0.0.0")) {
    adresse = QHostAddress(texteAdresse);
    if (adresse.protocol() != QAbstractSocket::IPv4Protocol) {
      FDerniereErreur = ErreurAdresseIndisponible;
      throw EErreurReseau(FDerniereErreur, GetAdresseLocale());
    }
  }
  // The socket is made once and reused across activations. Its readyRead is tied to
  // FContexteSocket so the destructor can cut that link.
  if (!FSocket) {
    FSocket = std::make_unique<QUdpSocket>();
    QObject::connect(FSocket.get(), &QUdpSocket::readyRead, FContexteSocket.get(), [this] { SurDonneesSocket(); });
  }
  // A socket still bound from an earlier activation is closed before binding again.
  if (FSocket->state() != QAbstractSocket::UnconnectedState) FSocket->close();
  // No shared address: a port another program holds must fail.
  if (!FSocket->bind(adresse, port, QAbstractSocket::DontShareAddress)) LeverErreurSocket();
  // Broadcast permission is needed for the GE_Diffusion sends to 255.255.255.255. It is set on the
  // native descriptor, which exists once bind has succeeded.
  const int un = 1;
  if (::setsockopt(int(FSocket->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &un, sizeof un) != 0) {
    FDerniereErreur = errno;
    FSocket->close();
    throw EErreurReseau(FDerniereErreur, GetAdresseLocale());
  }
  // The list is rebuilt on each activation as host-order IPv4 values, and entries that do not
  // parse as IPv4 are skipped. EstAdresseLocale relies on it.
  FAdressesLocales.clear();
  for (const QString& locale : GetAdressesIPLocales()) {
    bool ok = false;
    const quint32 valeur = QHostAddress(locale).toIPv4Address(&ok);
    if (ok) FAdressesLocales.push_back(valeur);
  }
  // The short-circuit skips the inherited activation when a would-block error was recorded
  // earlier. The socket is closed whenever the result is false.
  const bool resultat = FDerniereErreur == 0 && TCommunicationIp::ActiverCommunication();
  if (!resultat) FSocket->close();
  return resultat;
}

bool TCommunicationUdp::DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) {
  Tracer(QStringLiteral("TCommunicationUdp(%x).DesactiverCommunication () --->"), {ValeurPointeur(this)});
  TSortieTrace sortie(QStringLiteral("TCommunicationUdp(%x).DesactiverCommunication () <---"), this);
  // The inherited step runs first, so whatever it sends still leaves through a bound socket.
  const bool resultat = TCommunicationIp::DesactiverCommunication(ACause);
  if (FSocket) FSocket->close();
  return resultat;
}

bool TCommunicationUdp::DemanderPresence() {
  TypeDemandePresence demande;
  demande.GenreProcess = uint8_t(GetGenreProcess());
  demande.CodeProduit = GetCodeProduit();
  const QByteArray octets = demande.EnOctets();
  // The request goes out as GE_Diffusion with identifier 0; the server's EmettreTrame sends it to
  // the broadcast port.
  return EnvoyerOrdre(TypeInfosEchange{0, GE_Diffusion}, CM_DEMANDER_PRESENCE, octets.constData(),
                      uint32_t(octets.size()));
}

bool TCommunicationUdp::SignalerPresence(const TypeInfosEchange& ADestination) {
  // The order carries no data, matching the server's registration of this order with sizes 0 and
  // 0.
  return EnvoyerOrdre(ADestination, CM_SIGNALER_PRESENCE);
}

bool TCommunicationUdp::EnvoyerTrame(const QByteArray& ATrame, const QHostAddress& AAdresse, uint16_t APort) {
  // An unbound or missing socket fails quietly, without recording an error.
  if (!FSocket || FSocket->state() != QAbstractSocket::BoundState) return false;
  QByteArray enveloppe;
  try {
    // The frame is wrapped with the sending format. A wrapping exception becomes false, and
    // nothing is sent.
    ChiffrerTrame(FInfosFluxDonnees.Format[IndiceFluxEnvoi], ATrame, enveloppe);
  } catch (const Exception&) {
    return false;
  }
  const qint64 ecrit = FSocket->writeDatagram(enveloppe, AAdresse, APort);
  if (ecrit < 0) {
    // A would-block error is recorded without a trace; other errors take errno and are traced.
    FDerniereErreur = FSocket->error() == QAbstractSocket::TemporaryError ? ErreurOperationBloquante : int(errno);
    if (FDerniereErreur != ErreurOperationBloquante)
      Tracer(QStringLiteral("TCommunicationUdp(%x) erreur socket %d"), {ValeurPointeur(this), FDerniereErreur});
    return false;
  }
  // A partial write also counts as a failure.
  return ecrit == enveloppe.size();
}

bool TCommunicationUdp::EstNotreEmission(const sockaddr_in& AEmetteur) const {
  // The port and the address must both match. A station elsewhere using the same port, or a local
  // program on another port, is not treated as this socket.
  if (PortHoteDe(AEmetteur) != GetPortSocket()) return false;
  return EstAdresseLocale(AdresseHoteDe(AEmetteur));
}

bool TCommunicationUdp::EstAdresseLocale(uint32_t AAdresse) const {
  // Our broadcasts come back from the loopback address or from an interface's own address. A source
  // in 0.0.0.0/8 is no other machine: the system takes 0.0.0.0 for this one, so a TCP check of such
  // a "rival" would reach our own server.
  if (AAdresse == 0x7F000001u || (AAdresse >> 24) == 0) return true;
  for (const uint32_t locale : FAdressesLocales)
    if (locale == AAdresse) return true;
  return false;
}

void TCommunicationUdp::SurDonneesSocket() {
  // The conditions are checked again before each read, because a handler may deactivate the
  // transport or close the socket in the middle of the loop.
  while (GetActive() && FSocket && FSocket->state() == QAbstractSocket::BoundState && FSocket->hasPendingDatagrams()) {
    const QNetworkDatagram datagramme = FSocket->receiveDatagram(TailleMaxDatagramme);
    // The loop stops on an invalid datagram; anything still waiting is read on the next readyRead.
    if (!datagramme.isValid()) {
      // An error reported by the system (an earlier send refused by a station, for one): it is
      // recorded and the socket goes on.
      FDerniereErreur = FSocket->error() == QAbstractSocket::TemporaryError ? ErreurOperationBloquante : int(errno);
      if (FDerniereErreur != ErreurOperationBloquante)
        Tracer(QStringLiteral("TCommunicationUdp(%x) erreur socket %d"), {ValeurPointeur(this), FDerniereErreur});
      break;
    }
    bool ipv4 = false;
    const quint32 adresse = datagramme.senderAddress().toIPv4Address(&ipv4);
    // Senders that are not IPv4 are skipped, and the loop goes on to the next datagram.
    if (!ipv4 || datagramme.senderPort() < 0) continue;
    TraiterDatagramme(datagramme.data(), AdresseSocketIPv4(adresse, uint16_t(datagramme.senderPort())));
  }
}

void TCommunicationUdp::TraiterDatagramme(const QByteArray& ADatagramme, const sockaddr_in& AEmetteur) {
  if (!GetActive()) return;
  // Our own broadcasts are dropped before AutoriserReception, so the echoes of our own requests
  // never reach it.
  if (EstNotreEmission(AEmetteur)) return;
  if (!AutoriserReception(AEmetteur) || ADatagramme.isEmpty()) return;
  TypeInfosFluxDonnees flux{};
  TBufferDynamique* buffer = nullptr;
  int32_t ident = 0;
  // Without a connection or a queue, the datagram is dropped here.
  if (!GetConnexionPourAdresse(AEmetteur, flux, buffer, ident) || !buffer) return;
  // This reference is held across TraiterBuffer, because a hook run from there can remove the
  // client and release its queues.
  TReferenceBuffer reference(buffer);
  buffer->Put(ADatagramme.constData(), ADatagramme.size());
  // The formats come from the copy taken from the record, and TailleMaxReception caps what is
  // read.
  TraiterBuffer(buffer, AEmetteur, QString(), ident, flux.Format[IndiceFluxReception], TailleMaxReception);
}

bool TCommunicationUdp::RecevoirOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                            uint32_t, const void* AParametre, uint32_t ATaille) {
  // Missing or empty data is accepted but does nothing. Data whose first byte is not 1 is also
  // ignored without an error.
  if (!AParametre || ATaille == 0) return true;
  const QByteArrayView octets(static_cast<const char*>(AParametre), qsizetype(ATaille));
  if (uint8_t(octets[0]) != 1) return true;
  TypeEnvoiOrdreReseau envoi;
  // Only a malformed request counts as a protocol error, reported with its size.
  if (!TypeEnvoiOrdreReseau::Lire(octets, envoi)) {
    SignalerErreurProtocole(AAdresseDistant, QString(), FormatNombre(VclCommTcp_RS_OrdreReseauMalForme_D, ATaille));
    return true;
  }
  if (SurOrdreRecu)
    SurOrdreRecu(this, AAdresseDistant, AInfosEchange, envoi.NomClasse.Texte(), envoi.ValeurA, envoi.ValeurB,
                 envoi.Ordre);
  return true;
}

bool TCommunicationUdp::RecevoirReponseOrdreReseau(const sockaddr_in& AAdresseDistant,
                                                   const TypeInfosEchange& AInfosEchange, uint32_t,
                                                   const void* AParametre, uint32_t ATaille) {
  // Only null data is turned away here; every size is left to Lire.
  if (!AParametre) return true;
  const QByteArrayView octets(static_cast<const char*>(AParametre), qsizetype(ATaille));
  TypeReponseOrdreReseau reponse;
  if (!TypeReponseOrdreReseau::Lire(octets, reponse)) {
    SignalerErreurProtocole(AAdresseDistant, QString(), FormatNombre(VclCommTcp_RS_OrdreReseauMalForme_D, ATaille));
    return true;
  }
  if (SurReponseRecue) SurReponseRecue(AInfosEchange, octets, reponse.Ordre);
  return true;
}

// --- TCommunicationUdpServeur ---------------------------------------------------------------------

TCommunicationUdpServeur::TCommunicationUdpServeur(const THorloge* AHorloge)
    : FLimitation(std::make_unique<TClassLimitationDemandeDePresence>(AHorloge)),
      FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()),
      FJournalDatagrammes(FHorloge),
      FClientsPresents(std::make_unique<TXiClientPresent>()),
      FContexte(std::make_unique<QObject>()) {
  // Over UDP anyone can forge the sender: the controller takes network orders only over its TCP
  // connections, from logged-in peers.
  ListeOrdres().Supprimer(CM_ENVOYER_OrdreReseau);
  ListeOrdres().Supprimer(CM_REPONDRE_OrdreReseau);
  // The presence request is registered with 12 as both sizes, the exact length
  // TypeDemandePresence::Lire requires. The presence signal is registered with 0 and 0.
  DeclarerOrdre(CM_DEMANDER_PRESENCE, QStringLiteral("CM_DEMANDER_PRESENCE"), TypeDemandePresence::Taille,
                TypeDemandePresence::Taille,
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return TraiterDemandePresence(a, i, o, p, t);
                });
  DeclarerOrdre(CM_SIGNALER_PRESENCE, QStringLiteral("CM_SIGNALER_PRESENCE"), 0, 0,
                [this](const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const void* p, uint32_t t) {
                  return TraiterSignalementPresence(a, i, o, p, t);
                });
}

// The hooks are cleared first, so the notice sent by the deactivation's ViderClientsPresents
// reaches nobody.
TCommunicationUdpServeur::~TCommunicationUdpServeur() {
  SurChangementClientsPresents = nullptr;
  SurDetectionServeurPresent = nullptr;
  SurAnnonceServeur = nullptr;
  if (GetActive()) {
    try {
      TCommunicationUdpServeur::DesactiverCommunication(MDA_Aucun);
    } catch (...) {
    }
  }
  // This removes any records the deactivation left, without notices. Resetting FContexte then
  // deletes the timers whose deleteLater is still pending.
  for (const uint32_t numero : FClientsPresents->GetNumerosArticles()) SupprimerClientPresent(numero, false);
  FContexte.reset();
}

QString TCommunicationUdpServeur::GetPortEcoute() { return GetPortLocal(); }

// Returns 0 when no present client has that identifier; callers test for that.
uint32_t TCommunicationUdpServeur::NumeroClient(int32_t AIdentConnexion) const {
  return FClientsPresents->RechercherParIdentConnexion(AIdentConnexion);
}

void TCommunicationUdpServeur::Notifier() {
  if (SurChangementClientsPresents) SurChangementClientsPresents(this);
}

// splice moves the node without invalidating its iterator, so FPositions stays correct. Each move
// takes constant time.
void TCommunicationUdpServeur::Entendu(int32_t AIdentConnexion) {
  const auto it = FPositions.find(AIdentConnexion);
  if (it != FPositions.end()) {
    FOrdreEcoute.splice(FOrdreEcoute.begin(), FOrdreEcoute, it->second);
  } else {
    FOrdreEcoute.push_front(AIdentConnexion);
    FPositions.emplace(AIdentConnexion, FOrdreEcoute.begin());
  }
}

// An identifier that is not known is ignored.
void TCommunicationUdpServeur::Oublier(int32_t AIdentConnexion) {
  const auto it = FPositions.find(AIdentConnexion);
  if (it == FPositions.end()) return;
  FOrdreEcoute.erase(it->second);
  FPositions.erase(it);
}

void TCommunicationUdpServeur::SupprimerClientPresent(uint32_t ANumero, bool ANotifier) {
  TypeClientIP client;
  // Lire fills a copy, whose timer and queues stay usable after Supprimer removes the record.
  if (!FClientsPresents->Lire(ANumero, client)) return;
  // The record goes first, so that a hook called below finds it gone.
  FClientsPresents->Supprimer(ANumero);
  Oublier(client.IdentConnexion);
  if (client.TimerInactivite) {
    client.TimerInactivite->stop();
    // Disconnecting stops a queued timeout from calling SurInactivite for a client that is gone.
    QObject::disconnect(client.TimerInactivite, nullptr, nullptr, nullptr);
    // It may be the timer whose signal is running.
    client.TimerInactivite->deleteLater();
  }
  // Each queue gets one ReleaseRef, matching the new in GetConnexionPourAdresse.
  if (client.BuffersCommunication.Reception) client.BuffersCommunication.Reception->ReleaseRef();
  if (client.BuffersCommunication.Emission) client.BuffersCommunication.Emission->ReleaseRef();
  client.EffacerSecrets();
  SignalerSuppressionConnexion(client.IdentConnexion, client.IdentConnexionServeur);
  if (ANotifier) Notifier();
}

void TCommunicationUdpServeur::ViderClientsPresents() {
  // Exactly one notice is sent, even when the table was already empty.
  for (const uint32_t numero : FClientsPresents->GetNumerosArticles()) SupprimerClientPresent(numero, false);
  Notifier();
}

void TCommunicationUdpServeur::SurInactivite(int32_t AIdentConnexion) {
  // A client already removed gives 0, so a late timeout does nothing.
  const uint32_t numero = NumeroClient(AIdentConnexion);
  if (numero) SupprimerClientPresent(numero, true);
}

bool TCommunicationUdpServeur::AutoriserReception(const sockaddr_in& AAdresse) {
  return FLimitation->AutoriserSignalerPresence(AdresseHoteDe(AAdresse));
}

bool TCommunicationUdpServeur::GetConnexionPourAdresse(const sockaddr_in& AAdresse, TypeInfosFluxDonnees& AInfosFlux,
                                                       TBufferDynamique*& ABufferReception,
                                                       int32_t& AIdentConnexion) {
  // For a known sender, start() restarts the single-shot timer, so the client is forgotten only
  // after a full delay of silence.
  uint32_t numero = FClientsPresents->RechercherParAdresse(AAdresse);
  if (numero) {
    const TypeClientIP* client = FClientsPresents->Article(numero);
    if (client->TimerInactivite) client->TimerInactivite->start();
    Entendu(client->IdentConnexion);
  } else {
    // An unknown sender must pass FiltrerAdresse before a record is made for it.
    if (!FiltrerAdresse(AAdresse)) return false;
    // A full table forgets the station heard least recently.
    while (FClientsPresents->NombreArticles() >= NombreMaximumClientsPresents && !FOrdreEcoute.empty()) {
      const uint32_t ancien = NumeroClient(FOrdreEcoute.back());
      if (ancien)
        SupprimerClientPresent(ancien, true);
      else
        Oublier(FOrdreEcoute.back());
    }
    // The table can still be full if the list ran out before a record was removed, and then the
    // sender is refused.
    if (FClientsPresents->NombreArticles() >= NombreMaximumClientsPresents) return false;
    TypeClientIP client;
    client.Adresse = AAdresse;
    client.Proto = UDP;
    // A new client starts as NonAutorise with an empty login and password; its identifier also
    // serves as its parent identifier.
    client.Statut = NonAutorise;
    client.HeureConnexion = MaintenantTDateTime();
    const int32_t ident = ProchainIdentConnexion();
    client.IdentConnexion = ident;
    client.IdentConnexionParent = ident;
    client.Login.SetValeur(QStringView());
    client.MotDePasse.SetValeur(QStringView());
    InitialiserInfosFlux(client.InfosFluxDonnees);
    client.BuffersCommunication.Reception = new TBufferDynamique();
    client.BuffersCommunication.Emission = new TBufferDynamique();
    auto* timer = new QTimer(FContexte.get());
    timer->setSingleShot(true);
    timer->setInterval(FDelaiInactivite);
    timer->setProperty("Tag", ident);
    // The lambda captures the identifier, not the article number, and SurInactivite looks the
    // client up again, so a removed client makes the timeout do nothing.
    QObject::connect(timer, &QTimer::timeout, FContexte.get(), [this, ident] { SurInactivite(ident); });
    client.TimerInactivite = timer;
    numero = FClientsPresents->Creer(client);
    // If Creer fails, everything just allocated is undone. The timer has not been started, so a
    // plain delete is enough.
    if (!numero) {
      delete timer;
      client.BuffersCommunication.Reception->ReleaseRef();
      client.BuffersCommunication.Emission->ReleaseRef();
      client.EffacerSecrets();
      return false;
    }
    // The timer starts only after the record exists.
    timer->start();
    Entendu(ident);
    Notifier();
    // Asks the new station for its host announce. The record is then looked up again by
    // identifier, because this call and the hook can remove it.
    DemanderHost(GetDestinatairePourConnexion(ident));
    // The hook or the send may have removed it.
    numero = NumeroClient(ident);
    if (!numero) return false;
  }
  // The pointer is fetched again after the calls that can re-enter, rather than kept from earlier.
  const TypeClientIP* client = FClientsPresents->Article(numero);
  AInfosFlux = client->InfosFluxDonnees;
  ABufferReception = client->BuffersCommunication.Reception;
  AIdentConnexion = client->IdentConnexion;
  return true;
}

void TCommunicationUdpServeur::AvantTraiterOrdre(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                                 uint32_t AOrdreID) {
  // EvaluerOrigine reads FOrdreEnCours, so it is set before the inherited step.
  FOrdreEnCours = AOrdreID;
  TCommunicationUdp::AvantTraiterOrdre(AAdresse, AOrigine, AOrdreID);
}

bool TCommunicationUdpServeur::EstOrdreAdmisSurUdp(uint32_t AOrdreID) {
  // This is an allow list: the network orders and every other order fall to false.
  switch (AOrdreID) {
    case CM_DEMANDER_PRESENCE:
    case CM_SIGNALER_PRESENCE:
    case CM_DEMANDER_HOST:
    case CM_ENVOYER_HOST:
    case CM_DECONNEXION:
      return true;
    default:
      return false;
  }
}

TypeControleOrigine TCommunicationUdpServeur::EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine,
                                                             QString& ARaison) {
  // The sender of a datagram is anyone's to forge: whatever was registered on this transport,
  // only what a station that is not connected sends may run.
  if (!EstOrdreAdmisSurUdp(FOrdreEnCours)) {
    ARaison = Format(LireChaine(CommunicationUdp_RS_OrdreNonAdmis), GetNomOrdre(FOrdreEnCours),
                     QStringLiteral("%1").arg(FOrdreEnCours, 0, 16));
    return TypeControleOrigine::Refusee;
  }
  return TCommunicationUdp::EvaluerOrigine(AIdentConnexion, AOrigine, ARaison);
}

QString TCommunicationUdpServeur::ControlerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine) {
  // Identifier 0 leaves AOrigine as it is. The empty string returned is not a refusal.
  if (AIdentConnexion != 0) AOrigine = TypeInfosEchange{AIdentConnexion, GE_Unique};
  return QString();
}

bool TCommunicationUdpServeur::EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) {
  switch (ADestination.Genre) {
    case GE_TousConnectes: {
      bool tous = true;
      for (const uint32_t numero : FClientsPresents->NumerosSelonCle(TXiClientPresent::KCleIdentConnexion)) {
        const TypeClientIP* client = FClientsPresents->Article(numero);
        // The send is placed before && tous, so a failure does not skip the remaining clients; the
        // result is true only if every send succeeded.
        if (client) tous = EnvoyerTrame(ATrame, AdresseQt(client->Adresse), PortHoteDe(client->Adresse)) && tous;
      }
      return tous;
    }
    case GE_Unique: {
      const TypeClientIP* client = FClientsPresents->Article(NumeroClient(ADestination.IdentConnexion));
      // With no article for the identifier, nothing is sent.
      if (!client) return false;
      return EnvoyerTrame(ATrame, AdresseQt(client->Adresse), PortHoteDe(client->Adresse));
    }
    case GE_Diffusion: {
      uint16_t port = 0;
      // A port text that does not convert, or converts to 0, sends nothing.
      if (!ConvertirPortUdp(GetPortDiffusion(), port) || port == 0) return false;
      return EnvoyerTrame(ATrame, QHostAddress(QHostAddress::Broadcast), port);
    }
    default:
      return false;
  }
}

bool TCommunicationUdpServeur::TraiterDemandePresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                      uint32_t, const void* AParametre, uint32_t ATaille) {
  if (!AParametre) return true;
  TypeDemandePresence demande;
  // Null data, a malformed request and an unaccepted product code are all dropped without an
  // error.
  if (!TypeDemandePresence::Lire(QByteArrayView(static_cast<const char*>(AParametre), qsizetype(ATaille)), demande))
    return true;
  if (!EstCodeProduitAccepte(demande.CodeProduit)) return true;
  // Only a sender with a present record gets an answer, sent to it alone. GetConnexionPourAdresse
  // creates that record before the order is dispatched.
  const TypeClientIP* client = FClientsPresents->Article(FClientsPresents->RechercherParAdresse(AAdresseDistant));
  if (client) SignalerPresence(GetDestinatairePourConnexion(client->IdentConnexion));
  return true;
}

bool TCommunicationUdpServeur::TraiterSignalementPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                          uint32_t, const void*, uint32_t) {
  TypeClientIP client;
  // Both the hook and the sender's record are needed. The record is read into a copy whose secrets
  // are wiped before the hook sees it.
  if (!SurDetectionServeurPresent || !FClientsPresents->Lire(FClientsPresents->RechercherParAdresse(AAdresseDistant), client))
    return false;
  // Only an answer to our own request, from a server's presence port, can be another server's;
  // a datagram proves nothing else about its sender.
  QString raison;
  const int64_t ecoule = FHorloge->MillisecondesMonotones() - FInstantDemandePresence;
  // For example, with the request at 1000 ms and an answer at 7000 ms, the 6000 ms elapsed exceeds
  // 5000, so the first reason applies. A negative instant means no request was made since
  // activation.
  if (FInstantDemandePresence < 0 || ecoule > DelaiReponsesPresence)
    raison = QStringLiteral("elle ne répond pas à l'annonce du démarrage");
  else if (PortHoteDe(AAdresseDistant) != GetPortSocket())
    raison = QStringLiteral("elle ne vient pas du port de présence d'un contrôleur");
  else if (EstAdresseLocale(AdresseHoteDe(AAdresseDistant)))
    raison = QStringLiteral("elle vient d'une adresse de ce poste");
  if (!raison.isEmpty()) {
    FJournalDatagrammes.Journaliser(
        AdresseHoteDe(AAdresseDistant), QString::fromUtf8("Sécurité"), LireChaine(PrioriteWarning),
        QStringLiteral("Signalement de présence"),
        QStringLiteral("Signalement de présence ignoré (adresse %1) : %2").arg(AdresseEnTexte(AAdresseDistant), raison));
    return false;
  }
  client.EffacerSecrets();
  SurDetectionServeurPresent(AAdresseDistant, client);
  return false;
}

bool TCommunicationUdpServeur::TraiterDemandeHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                  uint32_t, const void*, uint32_t) {
  // Only a sender with a present record is answered.
  const TypeClientIP* client = FClientsPresents->Article(FClientsPresents->RechercherParAdresse(AAdresseDistant));
  if (client) RepondreDemandeHost(GetDestinatairePourConnexion(client->IdentConnexion));
  return true;
}

bool TCommunicationUdpServeur::TraiterEnvoiHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&, uint32_t,
                                                const void* AParametre, uint32_t ATaille) {
  const uint32_t numero = FClientsPresents->RechercherParAdresse(AAdresseDistant);
  if (!numero) return true;
  // An exact server-announce size marks a server's answer. It goes to SurAnnonceServeur only when
  // the hook is set and the announce reads correctly.
  if (ATaille == TypeEnvoiHostServeur::Taille && AParametre) {
    // A server's answer to our host request.
    TypeEnvoiHostServeur serveur;
    if (SurAnnonceServeur &&
        TypeEnvoiHostServeur::Lire(QByteArrayView(static_cast<const char*>(AParametre), qsizetype(ATaille)), serveur))
      SurAnnonceServeur(AAdresseDistant, serveur);
    return true;
  }
  TypeEnvoiHostClient host;
  if (!ConvertirHostClient(AParametre, ATaille, host)) return true;
  const QString application = host.Version.NomApplication.Texte();
  // An empty application name is accepted; a different one is ignored without an error.
  if (!application.isEmpty() && application != NomProduitApplication()) return true;
  TypeClientIP client;
  if (!FClientsPresents->Lire(numero, client)) return true;
  client.GenreClient = TypeGenreProcess(host.GenreProcess);
  client.GenreProduit = TypeProduitVelmora(host.GenreProduit);
  client.Host = host.Host.Texte();
  client.Version = host.Version;
  FClientsPresents->Modifier(numero, client);
  // The identifier is kept before the copy's secrets are wiped, and the notices come after
  // Modifier has stored the new fields.
  const int32_t ident = client.IdentConnexion;
  client.EffacerSecrets();
  SignalerReceptionHostClient(ident, host);
  Notifier();
  return true;
}

bool TCommunicationUdpServeur::TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                  uint32_t, const void*, uint32_t) {
  const uint32_t numero = FClientsPresents->RechercherParAdresse(AAdresseDistant);
  // The sender's record is removed with a change notice; a sender without one changes nothing.
  if (numero) SupprimerClientPresent(numero, true);
  return false;
}

bool TCommunicationUdpServeur::ActiverCommunication() {
  Tracer(QStringLiteral(
             "TCommunicationUdpServeur(%x).ActiverCommunication (port serveur = \"%s\", adresse serveur = \"%s\") --->"),
         {ValeurPointeur(this), GetPortLocal(), GetAdresseLocale()});
  TSortieTrace sortie(QStringLiteral("TCommunicationUdpServeur(%x).ActiverCommunication () <---"), this);
  // The table is cleared and the instant reset before binding, so nothing from the previous run
  // survives.
  ViderClientsPresents();
  FInstantDemandePresence = -1;
  const bool resultat = TCommunicationUdp::ActiverCommunication();
  if (resultat && SurDetectionServeurPresent) {
    // The broadcast goes to our own local port, where other servers listen. The instant is taken
    // before sending, so quick answers fall inside DelaiReponsesPresence.
    SetPortDiffusion(GetPortLocal());
    FInstantDemandePresence = FHorloge->MillisecondesMonotones();
    DemanderPresence();
  }
  return resultat;
}

bool TCommunicationUdpServeur::DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) {
  Tracer(QStringLiteral("TCommunicationUdpServeur(%x).DesactiverCommunication () --->"), {ValeurPointeur(this)});
  TSortieTrace sortie(QStringLiteral("TCommunicationUdpServeur(%x).DesactiverCommunication () <---"), this);
  // The inherited deactivation runs first, while the records still exist; the table is then
  // cleared with one notice.
  const bool resultat = TCommunicationUdp::DesactiverCommunication(ACause);
  ViderClientsPresents();
  return resultat;
}
