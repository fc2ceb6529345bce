#include "communication_tcp.h"

#include "boucle_epoll.h"
#include "format.h"
#include "formatteur.h"
#include "formatteur_binaire.h"
#include "interlocuteurs_reseau.h"
#include "journal_evenements.h"
#include "journal_evenements_html.h"
#include "journal_evenements_systeme.h"
#include "meta_info.h"
#include "ordre_reseau.h"
#include "trace_simple.h"
#include "traces_reseau.h"

#include <QAbstractSocket>
#include <QBuffer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using trace_communication::NiveauTrace;
using trace_communication::Tracer;

// The most one gathered write hands the system at once (what the system does not take goes through
// the socket's own buffer).
constexpr qint64 TailleEcritureGroupeeMax = 64 * 1024;

// A connection's Qt socket as the queues see it. The socket takes at most what keeps its own
// unwritten bytes within the cap (no cap when APlafond is 0 or less), and nothing once it is
// closed or no longer connected.
class TFluxSocketTcp : public ISocketFlux {
 public:
  TFluxSocketTcp(QTcpSocket* ASocket, qint64 APlafond) : FSocket(ASocket), FPlafond(APlafond) {}

  qint64 OctetsEnAttente() override { return FSocket ? FSocket->bytesAvailable() : -1; }
  qint64 Lire(void* ADestination, qint64 ATaille) override {
    return FSocket ? FSocket->read(static_cast<char*>(ADestination), ATaille) : -1;
  }
  qint64 Ecrire(const void* ASource, qint64 ATaille) override {
    if (!TCommunicationTcp::EstSocketConnecte(FSocket)) return -1;
    qint64 n = ATaille;
    if (FPlafond > 0) n = std::min(n, FPlafond - FSocket->bytesToWrite());
    if (n <= 0) return 0;
    return FSocket->write(static_cast<const char*>(ASource), n);
  }
  // A whole small frame while nothing waits in Qt's buffer: it goes to the kernel at once, so that
  // an idle connection that was sent a few frames keeps no write buffer (Qt keeps one for good
  // after its first write). What the kernel does not take, or an error (which Qt then meets and
  // reports), goes through Qt as usual. The bytes taken.
  qint64 EcrireDirect(const void* ASource, qint64 ATaille) {
    if (!TCommunicationTcp::EstSocketConnecte(FSocket) || FSocket->bytesToWrite() != 0) return 0;
    if (ATaille > TailleEnvoiDirectMax || (FPlafond > 0 && ATaille > FPlafond)) return 0;
    const ssize_t k = ::send(int(FSocket->socketDescriptor()), ASource, size_t(ATaille), MSG_NOSIGNAL | MSG_DONTWAIT);
    return k > 0 ? qint64(k) : 0;
  }
  static constexpr qint64 TailleEnvoiDirectMax = 16 * 1024;

 private:
  QPointer<QTcpSocket> FSocket;
  qint64 FPlafond;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TypeEtatTraitementLong

QByteArray TypeEtatTraitementLong::EnOctets() const {
  QByteArray r(Taille, '\0');
  r[0] = char(Active);
  InfosDemandeur.EcrireOctets(r.data() + 1);
  return r;
}

bool TypeEtatTraitementLong::Lire(QByteArrayView AOctets, TypeEtatTraitementLong& AEtat) {
  if (AOctets.size() != Taille) return false;
  const auto infos = TypeChaineCourte200::DepuisOctets(AOctets.sliced(1));
  if (infos.FLongueur > TypeChaineCourte200::Capacite) return false;
  AEtat.Active = uint8_t(AOctets[0]);
  AEtat.InfosDemandeur = infos;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Life

TCommunicationTcp::TCommunicationTcp() : TCommunicationIp(TCP) {
  DeclarerOrdre(CM_ENVOYER_OrdreReseau, QStringLiteral("CM_ENVOYER_OrdreReseau"), TypeEnvoiOrdreReseau::TailleEntete,
                uint32_t(-1),
                [this](const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AOrdreId,
                       const void* AParametre, uint32_t ATaille) {
                  return RecevoirOrdreReseau(AAdresse, AInfos, AOrdreId, AParametre, ATaille);
                });
  DeclarerOrdre(CM_REPONDRE_OrdreReseau, QStringLiteral("CM_REPONDRE_OrdreReseau"),
                TypeReponseOrdreReseau::TailleEntete, uint32_t(-1),
                [this](const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AOrdreId,
                       const void* AParametre, uint32_t ATaille) {
                  return RecevoirReponseOrdreReseau(AAdresse, AInfos, AOrdreId, AParametre, ATaille);
                });
  FTimer = std::make_unique<QTimer>();
  FTimer->setInterval(IntervalleTemporisation);
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { SurTemporisation(); });
}

TCommunicationTcp::~TCommunicationTcp() {
  if (GetActive()) {
    try {
      TCommunicationTcp::DesactiverCommunication(MDA_Aucun);
    } catch (...) {
    }
  }
  FObjetSocket.reset();
  FSocketExiste = false;
  FTimer.reset();
}

void TCommunicationTcp::SetObjetSocket(std::unique_ptr<QObject> AObjet) { FObjetSocket = std::move(AObjet); }

// ---------------------------------------------------------------------------------------------------
// Virtual operations with a body here

void TCommunicationTcp::SignalerChangementTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre) {
  if (SurChangementTraitementLong) SurChangementTraitementLong(this, AEtat, AGenre);
}

void TCommunicationTcp::DiffuserTraitementLong(const TypeInfosEchange&, const TypeEtatTraitementLong&, uint8_t) {}

bool TCommunicationTcp::GetInfosConnexion(QTcpSocket*, int, QString&, TBufferDynamique*&, TypeFormatFlux&, int32_t&) {
  return false;
}

bool TCommunicationTcp::EstOrdreAutorise(int32_t, const QString&, uint32_t, uint32_t) { return false; }

void TCommunicationTcp::ConnexionSocket(QTcpSocket*) {}
void TCommunicationTcp::DeconnexionSocket(QTcpSocket*) {}
void TCommunicationTcp::EnvoiSurSocketFermee(QTcpSocket*) {}

void TCommunicationTcp::GererExceptionLecture(QTcpSocket* ASocket, const Exception&) {
  DeconnecterSocket(ASocket, MDA_Aucun);
}

void TCommunicationTcp::DeconnecterSocket(QTcpSocket*, TypeModeDeconnexionApplicatif) {}
void TCommunicationTcp::SurTemporisation() {}

void TCommunicationTcp::CreerSocket() { FSocketExiste = true; }

void TCommunicationTcp::LibererSocket() {
  FObjetSocket.reset();
  FSocketExiste = false;
}

bool TCommunicationTcp::LireInfosFluxDonnees(int32_t, TypeInfosFluxDonnees&) { return false; }
bool TCommunicationTcp::EcrireInfosFluxDonnees(int32_t, const TypeInfosFluxDonnees&) { return false; }
uint32_t TCommunicationTcp::GetTailleMaxReception(int32_t) { return 0; }

void TCommunicationTcp::NoterReceptionEnAttente(int32_t, qint64) {}

qint64 TCommunicationTcp::GetTailleMaxFileEmissionConnexion(int32_t) { return FTailleMaxFileEmission; }

// ---------------------------------------------------------------------------------------------------
// Activation

bool TCommunicationTcp::ActiverCommunication() {
  const QString tete = QStringLiteral("TCommunicationTcp(%x).ActiverCommunication");
  Tracer(tete + QStringLiteral(" (port local = \"%s\", adresse locale = \"%s\") --->"),
         {quintptr(this), GetPortLocal(), GetAdresseLocale()});
  const bool resultat = TCommunicationIp::ActiverCommunication();
  Tracer(tete + QStringLiteral(" () <--- (%s)"), {quintptr(this), resultat ? QStringLiteral("vrai") : QStringLiteral("faux")});
  return resultat;
}

bool TCommunicationTcp::DesactiverCommunication(TypeModeDeconnexionApplicatif ACause) {
  const QString tete = QStringLiteral("TCommunicationTcp(%x).DesactiverCommunication (mode = %d)");
  Tracer(tete + QStringLiteral(" --->"), {quintptr(this), int(ACause)});
  const bool resultat = TCommunicationIp::DesactiverCommunication(ACause);
  if (FTimer) FTimer->stop();
  FTraitementLongEnCours = false;
  Tracer(tete + QStringLiteral(" <---"), {quintptr(this), int(ACause)});
  return resultat;
}

// ---------------------------------------------------------------------------------------------------
// Timer

void TCommunicationTcp::ArreterTemporisation() {
  if (FTimer) FTimer->stop();
}

void TCommunicationTcp::RelancerTemporisation() {
  if (FTimer && FTemporisationTcpActive) FTimer->start();
}

// ---------------------------------------------------------------------------------------------------
// Sockets

sockaddr_in TCommunicationTcp::AdresseDistanteSocket(const QTcpSocket* ASocket) {
  if (!ASocket) return AdresseSocketIPv4(0, 0);
  bool ok = false;
  const uint32_t ip = ASocket->peerAddress().toIPv4Address(&ok);
  return AdresseSocketIPv4(ok ? ip : 0, ASocket->peerPort());
}

bool TCommunicationTcp::EstSocketConnecte(const QTcpSocket* ASocket) {
  return ASocket && ASocket->isOpen() && ASocket->state() == QAbstractSocket::ConnectedState;
}

void TCommunicationTcp::SurLectureSocket(QTcpSocket* ASocket) {
  QString host;
  TBufferDynamique* file = nullptr;
  TypeFormatFlux format;
  int32_t ident = 0;
  if (!ASocket || !GetInfosConnexion(ASocket, DirectionReception, host, file, format, ident) || !file) return;
  const sockaddr_in adresse = AdresseDistanteSocket(ASocket);
  // The peer was refused (the server disconnects it itself).
  if (!AutoriserLecture(adresse, host, ident)) return;
  QPointer<QTcpSocket> garde(ASocket);
  TReferenceBuffer reference(file);
  // The handlers report protocol errors with the machine of the read in progress (reads nest
  // when a handler runs a nested event loop).
  const QString hostPrecedent = FHostLecture;
  FHostLecture = host;
  struct TRestaurer {
    QString& Cible;
    const QString& Valeur;
    ~TRestaurer() { Cible = Valeur; }
  } restaurer{FHostLecture, hostPrecedent};
  // The transfer-time trace: a frame's first bytes came with the read that found the queue empty
  // (the socket keeps that moment while a frame is incomplete); the frames this read completes are
  // timed up to the moment their line is written.
  const bool tempsTransfert = trace_reseau::Active(NomTraceTempsTransfertFlux, 1);
  struct TRestaurerTemps {
    TCommunicationTcp* Transport;
    TypeTempsLecture Valeur;
    ~TRestaurerTemps() { Transport->SetTempsLecture(Valeur); }
  } restaurerTemps{this, GetTempsLecture()};
  SetTempsLecture({});
  if (tempsTransfert) {
    const QVariant debut = ASocket->property("DebutFlux");
    FDebutFluxLecture =
        file->EstVide() || !debut.isValid() ? plateforme::TBoucleEpoll::MaintenantMs() : debut.toLongLong();
  }
  try {
    TFluxSocketTcp flux(ASocket, 0);
    const qint64 avant = file->Size();
    file->LireSocket(flux);
    const qint64 lus = file->Size() - avant;
    TraiterBuffer(file, adresse, host, ident, format, GetTailleMaxReception(ident));
    // What is left began with this read when a frame was taken from the queue, else where the
    // frame still incomplete began.
    const bool pris = file->Size() < avant + lus;
    if (tempsTransfert && garde)
      garde->setProperty("DebutFlux", file->EstVide() ? QVariant()
                                                      : QVariant(qint64(pris ? plateforme::TBoucleEpoll::MaintenantMs()
                                                                             : FDebutFluxLecture)));
    if (garde) NoterReceptionEnAttente(ident, file->Size());
  } catch (const Exception& e) {
    // A handler may have closed and freed the socket meanwhile: nothing more to do with it then.
    if (garde) GererExceptionLecture(ASocket, e);
    return;
  }
  // Bytes that came while a handler ran a nested event loop raised no read event of their own
  // (a socket does not signal a read again from inside its own read event): one more read event
  // is posted for them, as the system posts one for data left in a socket.
  if (garde && GetActive() && garde->bytesAvailable() > 0 && FTimer) {
    QTimer::singleShot(0, FTimer.get(), [this, garde] {
      if (garde) SurLectureSocket(garde.data());
    });
  }
}

void TCommunicationTcp::EcrireFile(QTcpSocket* ASocket, TBufferDynamique* AFile, bool ASansPlafond) {
  if (!AFile || AFile->EstVide() || !EstSocketConnecte(ASocket)) return;
  TFluxSocketTcp flux(ASocket, ASansPlafond ? 0 : FTailleMaxTamponSocket);
  AFile->EcrireSocket(flux);
}

void TCommunicationTcp::SurEcritureSocket(QTcpSocket* ASocket) {
  ArreterTemporisation();
  QString host;
  TBufferDynamique* file = nullptr;
  TypeFormatFlux format;
  int32_t ident = 0;
  if (ASocket && GetInfosConnexion(ASocket, DirectionEmission, host, file, format, ident) && file) {
    TReferenceBuffer reference(file);
    EcrireFile(ASocket, file, false);
  }
  RelancerTemporisation();
}

void TCommunicationTcp::ViderFileSocket(QTcpSocket* ASocket) {
  QString host;
  TBufferDynamique* file = nullptr;
  TypeFormatFlux format;
  int32_t ident = 0;
  if (!ASocket || !GetInfosConnexion(ASocket, DirectionEmission, host, file, format, ident) || !file) return;
  TReferenceBuffer reference(file);
  file->SetEnvoiDiffere(false);
  EcrireFile(ASocket, file, true);
  if (EstSocketConnecte(ASocket)) ASocket->flush();
}

bool TCommunicationTcp::ActiverSansDelai(QTcpSocket* ASocket) {
  if (!ASocket || ASocket->socketDescriptor() < 0) return false;
  const int oui = 1;
  return ::setsockopt(int(ASocket->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui) == 0;
}

void TCommunicationTcp::EnvoyerEnvoisDifferes() {
  FEnvoiDifferePoste = false;
  const std::vector<QPointer<QTcpSocket>> sockets = std::exchange(FEnvoisDifferes, {});
  for (const QPointer<QTcpSocket>& socket : sockets)
    if (socket) EnvoyerDiffere(socket.data());
}

void TCommunicationTcp::EnvoyerDiffere(QTcpSocket* ASocket) {
  QString host;
  TBufferDynamique* file = nullptr;
  TypeFormatFlux format;
  int32_t ident = 0;
  if (!ASocket || !GetInfosConnexion(ASocket, DirectionEmission, host, file, format, ident) || !file) return;
  TReferenceBuffer reference(file);
  if (!file->GetEnvoiDiffere()) return;
  file->SetEnvoiDiffere(false);
  if (file->EstVide() || !EstSocketConnecte(ASocket)) return;
  ArreterTemporisation();
  if (ASocket->bytesToWrite() == 0) {
    // The frames of the turn, in one write to the system.
    const qint64 n = std::min(file->Size(), TailleEcritureGroupeeMax);
    QByteArray bloc(n, Qt::Uninitialized);
    file->Sauver();
    file->Get(bloc.data(), n);
    const ssize_t k =
        ::send(int(ASocket->socketDescriptor()), bloc.constData(), size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
    file->Restaurer();
    if (k > 0) {
      file->Get(bloc.data(), qint64(k));
      ++FEcrituresGroupees;
    }
    file->ReInitSauvegarde();
  }
  // What the system did not take (or an error, which the socket then meets and reports) goes
  // through the socket's own buffer, drained by its write events.
  EcrireFile(ASocket, file, false);
  RelancerTemporisation();
}

bool TCommunicationTcp::EnvoyerSurSocket(QTcpSocket* ASocket, const void* AOctets, qint64 ANombre) {
  ArreterTemporisation();
  QString host;
  TBufferDynamique* file = nullptr;
  TypeFormatFlux format;
  int32_t ident = 0;
  if (ASocket && !GetInfosConnexion(ASocket, DirectionEmission, host, file, format, ident)) file = nullptr;
  QPointer<QTcpSocket> garde(ASocket);
  TReferenceBuffer reference(file);
  const auto* octets = static_cast<const char*>(AOctets);
  const bool differe = file && file->GetEnvoiDiffere();
  // A small frame for an idle connection waits for the end of the turn, with the turn's next ones.
  if (FRegroupementEnvois && file && (file->EstVide() || differe) && EstSocketConnecte(ASocket) &&
      ASocket->bytesToWrite() == 0 && ANombre > 0 && ANombre <= TFluxSocketTcp::TailleEnvoiDirectMax &&
      ANombre <= FTailleMaxTamponSocket && file->Size() + ANombre <= TailleEcritureGroupeeMax &&
      file->Size() + ANombre <= GetTailleMaxFileEmissionConnexion(ident)) {
    file->Put(octets, ANombre);
    if (!differe) {
      file->SetEnvoiDiffere(true);
      FEnvoisDifferes.emplace_back(ASocket);
      if (!FEnvoiDifferePoste && FTimer) {
        FEnvoiDifferePoste = true;
        QMetaObject::invokeMethod(FTimer.get(), [this] { EnvoyerEnvoisDifferes(); }, Qt::QueuedConnection);
      }
    }
    RelancerTemporisation();
    return true;
  }
  // A frame that cannot join them: the gathered ones leave first.
  if (differe) EnvoyerDiffere(ASocket);
  qint64 envoyes = 0;
  bool echec = false;
  if (!file || file->EstVide()) {
    // Straight to the socket, by blocks, while it takes them whole.
    TFluxSocketTcp flux(ASocket, FTailleMaxTamponSocket);
    envoyes = flux.EcrireDirect(octets, ANombre);
    while (envoyes < ANombre) {
      if (!garde || !EstSocketConnecte(ASocket)) {
        if (garde) EnvoiSurSocketFermee(ASocket);
        break;
      }
      const qint64 bloc = std::min<qint64>(TBufferDynamique::TailleBlocEcriture, ANombre - envoyes);
      const qint64 pris = flux.Ecrire(octets + envoyes, bloc);
      if (pris < 0) {
        // The send failed: the rest is dropped.
        echec = true;
        break;
      }
      envoyes += pris;
      if (pris < bloc) break;
    }
  } else if (!EstSocketConnecte(ASocket)) {
    // The connection went while data waited: told as a send on a closed socket too.
    EnvoiSurSocketFermee(ASocket);
  } else {
    // Behind what already waits: that goes first.
    EcrireFile(ASocket, file, false);
  }
  bool resultat = envoyes == ANombre;
  const qint64 reste = ANombre - envoyes;
  if (reste > 0 && !echec && file && garde && EstSocketConnecte(ASocket)) {
    if (file->Size() + reste > GetTailleMaxFileEmissionConnexion(ident)) {
      // The peer does not read: only its own connection goes.
      const QString texte = Format(LireChaine(VclCommTcp_RS_FileEmissionPleine_DD), int(ident), file->Size() + reste);
      Tracer(QStringLiteral("%s"), {texte});
      JournaliserEvenementReseau(LireChaine(PrioriteErreur), texte, QStringLiteral("EnvoyerSurSocket"));
      DeconnecterSocket(ASocket, MDA_Aucun);
    } else {
      file->Put(octets + envoyes, reste);
      resultat = true;
    }
  }
  RelancerTemporisation();
  return resultat;
}

int TCommunicationTcp::SurErreurSocketClient(QTcpSocket* ASocket, TypeGenreErreurSocket AErreurEvenement,
                                             int ACodeErreur) {
  if (!FSocketExiste) return 0;
  FCodeErreur = ACodeErreur;
  FErreurEvenement = AErreurEvenement;
  int code = ACodeErreur;
  if (SurErreurSocket) SurErreurSocket(this, ASocket, AErreurEvenement, code);
  FCodeErreur = code;
  return code;
}

int TCommunicationTcp::SurErreurSocketClient(QTcpSocket* ASocket, int AErreurQt) {
  // The code seen by the handlers: never 0, which means "handled".
  return SurErreurSocketClient(ASocket, GenreErreurSocketQt(AErreurQt), CodeErreurSocketQt(AErreurQt));
}

TypeGenreErreurSocket TCommunicationTcp::GenreErreurSocketQt(int AErreurQt) {
  TypeGenreErreurSocket genre = TypeGenreErreurSocket::Generale;
  switch (QAbstractSocket::SocketError(AErreurQt)) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
      genre = TypeGenreErreurSocket::Connexion;
      break;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
      genre = TypeGenreErreurSocket::Deconnexion;
      break;
    case QAbstractSocket::DatagramTooLargeError:
      genre = TypeGenreErreurSocket::Envoi;
      break;
    case QAbstractSocket::TemporaryError:
      genre = TypeGenreErreurSocket::Acceptation;
      break;
    case QAbstractSocket::UnknownSocketError:
      genre = TypeGenreErreurSocket::Autre;
      break;
    default:
      break;
  }
  return genre;
}

// ---------------------------------------------------------------------------------------------------
// Long treatments, messages, logins

void TCommunicationTcp::ChangerTraitementLong(const TypeEtatTraitementLong& AEtat, uint8_t AGenre,
                                              int32_t AIdentConnexion) {
  bool change = false;
  TypeInfosEchange destination;
  if (AGenre == GenreTraitementLongGlobal) {
    change = ChangerTraitementLongGlobal(AEtat);
    destination = GetDestinataireTousLogues();
  } else if (AGenre == GenreTraitementLongConnexion) {
    change = ChangerTraitementLongConnexion(AEtat, AIdentConnexion);
    destination = AIdentConnexion != 0 ? GetDestinataireUnique(AIdentConnexion) : GetDestinataireParDefaut();
  }
  if (!change) return;
  SignalerChangementTraitementLong(AEtat, AGenre);
  DiffuserTraitementLong(destination, AEtat, AGenre);
}

bool TCommunicationTcp::EnvoyerMessageServeur(const TypeInfosEchange& ADestination, QByteArrayView AMessage) {
  constexpr qsizetype TailleMessage = 424;
  if (AMessage.size() != TailleMessage) return false;
  return EnvoyerOrdre(ADestination, CM_ENVOYER_MESSAGE, AMessage.data(), uint32_t(AMessage.size()));
}

bool TCommunicationTcp::TransmettreDemandeLogin(uint32_t AIdentProfilServeur, int32_t AIdentConnexion,
                                                uint8_t AStatut) {
  uint8_t donnees[8] = {};
  qToLittleEndian(AIdentProfilServeur, donnees);
  donnees[4] = AStatut;
  return EnvoyerOrdre(GetDestinataireUnique(AIdentConnexion), CM_DEMANDER_LOGIN, donnees, sizeof donnees);
}

// ---------------------------------------------------------------------------------------------------
// Order handlers

bool TCommunicationTcp::TraiterDeconnexion(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t,
                                           const void* AParametre, uint32_t ATaille) {
  TypeDonneesDeconnexion donnees;
  if (ATaille == TypeDonneesDeconnexion::Taille && OnDeconnexionApplicatif &&
      TypeDonneesDeconnexion::Lire(QByteArrayView(static_cast<const char*>(AParametre), ATaille), donnees))
    OnDeconnexionApplicatif(this, AInfosEchange.IdentConnexion, donnees.Mode, donnees.Parametre);
  return false;
}

bool TCommunicationTcp::EmetteurAttendReponse(QByteArrayView AOrdre) {
  QByteArray octets = AOrdre.toByteArray();
  QBuffer tampon(&octets);
  tampon.open(QIODevice::ReadOnly);
  TBinaryFormatter* formateur = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  bool attend = true;
  TOrdreReseau* ordre = nullptr;
  try {
    QString nom;
    formateur->CommeFormatter()->ReadString(nom);
    // Only an order class registered here is read; any other cannot be read, and so waits.
    const TRef<IMetaInfoClasse> meta = ChercherClasseAttendue(nom, &TOrdreReseau::DescripteurClasse);
    const TRef<IInstanciateur> fabrique = meta ? Supports<IInstanciateur>(meta) : TRef<IInstanciateur>();
    TObject* objet = fabrique ? fabrique->Instancier() : nullptr;
    ordre = dynamic_cast<TOrdreReseau*>(objet);
    if (objet && !ordre) LibererInstance(objet);
    if (ordre) {
      ordre->DeserialiserRequete(formateur->CommeFormatter(), TFSModeRequete::Classe());
      attend = ordre->SynchroneMaintenant();
    }
  } catch (const std::exception&) {
    attend = true;
  }
  if (ordre) TLibererOrdre()(ordre);
  formateur->Liberer();
  return attend;
}

void TCommunicationTcp::TracerTempsTransfert(const QString& AGenre, const QString& ANomClasse, int32_t AIdentConnexion,
                                             uint32_t ATaille) const {
  if (!trace_reseau::Active(NomTraceTempsTransfertFlux, 1) || FDebutFluxLecture == 0) return;
  // The class name is the peer's own text: escaped, so that it can neither break the line nor forge
  // another.
  const qint64 fin = FFinFluxLecture != 0 ? FFinFluxLecture : plateforme::TBoucleEpoll::MaintenantMs();
  trace_reseau::Tracer(NomTraceTempsTransfertFlux, QStringLiteral("%s %s reçu de #%d : %s en %d ms"),
                       {AGenre, EchapperChaineScript(ANomClasse), AIdentConnexion,
                        FormatNombre(CommunicationIp_RS_Octets_D, ATaille), std::max<qint64>(0, fin - FDebutFluxLecture)});
}

bool TCommunicationTcp::RecevoirOrdreReseau(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                            uint32_t, const void* AParametre, uint32_t ATaille) {
  const QByteArrayView donnees(static_cast<const char*>(AParametre), qsizetype(ATaille));
  // Another version of the payload is ignored.
  if (donnees.isEmpty() || uint8_t(donnees[0]) != 1) return true;
  TypeEnvoiOrdreReseau envoi;
  if (!TypeEnvoiOrdreReseau::Lire(donnees, envoi)) {
    SignalerErreurProtocole(AAdresseDistant, FHostLecture,
                            FormatNombre(VclCommTcp_RS_OrdreReseauMalForme_D, ATaille));
    return true;
  }
  const QString nom = envoi.NomClasse.Texte();
  TracerTempsTransfert(QStringLiteral("Ordre réseau"), nom, AInfosEchange.IdentConnexion, ATaille);
  if (EstOrdreAutorise(AInfosEchange.IdentConnexion, nom, envoi.ValeurA, envoi.ValeurB)) {
    if (SurOrdreRecu)
      SurOrdreRecu(this, AAdresseDistant, AInfosEchange, nom, envoi.ValeurA, envoi.ValeurB, envoi.Ordre);
    return true;
  }
  // Refused: a sender that waits is told so, one that does not gets nothing.
  if (!EmetteurAttendReponse(envoi.Ordre)) return true;
  const Exception refus(LireChaine(VclCommTcp_RS_ReponseForcee));
  const TReponseOrdreReseau reponse =
      ConstruireReponseException(refus, nullptr, 0, uint32_t(AInfosEchange.IdentConnexion), SelecteurTransportTcp);
  // To the connection it came from alone, whatever kind of destination the frame claims, under the
  // class name of what the bytes hold, so that the waiting peer reads the exception order.
  RepondreOrdreReseau(GetDestinataireUnique(AInfosEchange.IdentConnexion), reponse.NomClasse, reponse.Octets);
  return true;
}

bool TCommunicationTcp::RecevoirReponseOrdreReseau(const sockaddr_in& AAdresseDistant,
                                                   const TypeInfosEchange& AInfosEchange, uint32_t,
                                                   const void* AParametre, uint32_t ATaille) {
  const QByteArrayView donnees(static_cast<const char*>(AParametre), qsizetype(ATaille));
  TypeReponseOrdreReseau reponse;
  if (!TypeReponseOrdreReseau::Lire(donnees, reponse)) {
    SignalerErreurProtocole(AAdresseDistant, FHostLecture,
                            FormatNombre(VclCommTcp_RS_OrdreReseauMalForme_D, ATaille));
    return true;
  }
  TracerTempsTransfert(QStringLiteral("Réponse"), reponse.NomClasse.Texte(), AInfosEchange.IdentConnexion, ATaille);
  if (SurReponseRecue) SurReponseRecue(AInfosEchange, donnees, reponse.Ordre);
  return true;
}
