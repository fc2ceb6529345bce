/*
 * Confirms a suspected rival controller through a TCP exchange, keyed by the UDP address and port
 * its presence answer came from. PresenceSignalee creates the pending entry, subject to the cap,
 * and AnnonceRecue only completes an entry that already exists. Once both flags are set, Lancer
 * opens a socket, sends a host request when it connects and arms a timeout. Lire gathers the
 * reply, walks its frames and passes the first host announce to Conclure. Conclure is the one
 * exit: it tears the socket down, erases the entry, then either calls SurConfirmation or journals
 * the failure.
 */
#include "verification_autre_controleur.h"

#include "communication_ip.h"
#include "journal_evenements.h"
#include "trames_reseau.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <chrono>

namespace {

// What is read of the peer's answer at most: a host announce is a few hundred bytes.
constexpr qsizetype TailleMaxReponse = 64 * 1024;

sockaddr_in AdresseDeCle(uint64_t ACle) { return AdresseSocketIPv4(uint32_t(ACle >> 16), uint16_t(ACle & 0xFFFF)); }

// A monotonic clock, so a candidate's age does not depend on wall-clock changes.
int64_t MaintenantMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// FContexte is the receiver of every socket connection, so disconnecting a socket from it silences
// all of this object's slots at once.
TVerificationAutreControleur::TVerificationAutreControleur() : FContexte(std::make_unique<QObject>()) {}

TVerificationAutreControleur::~TVerificationAutreControleur() {
  SurConfirmation = nullptr;
  Vider();
}

TVerificationAutreControleur::TCle TVerificationAutreControleur::Cle(const sockaddr_in& AAdresse) {
  // A 32-bit address shifted by 16 plus a 16-bit port fits in 48 bits, so two distinct sources
  // never share a key.
  return (uint64_t(AdresseHoteDe(AAdresse)) << 16) | PortHoteDe(AAdresse);
}

// Returns the existing entry; otherwise it purges stale entries, then creates one, or returns null
// once the cap is reached.
TVerificationAutreControleur::TypeCandidat* TVerificationAutreControleur::Candidat(TCle ACle) {
  const auto it = FCandidats.find(ACle);
  if (it != FCandidats.end()) return &it->second;
  // Answers whose announce never came make room.
  const int64_t maintenant = MaintenantMs();
  for (auto i = FCandidats.begin(); i != FCandidats.end();) {
    // Only entries without a socket are purged, since a running check ends through its own
    // timeout. An entry started at 1000 ms and seen at 4500 ms is 3500 ms old, which is over 3000,
    // so it is erased.
    if (!i->second.Socket && maintenant - i->second.Debut > DelaiVerification)
      i = FCandidats.erase(i);
    else
      ++i;
  }
  if (FCandidats.size() >= NombreMaximumVerifications) return nullptr;
  TypeCandidat& candidat = FCandidats[ACle];
  candidat.Debut = maintenant;
  return &candidat;
}

void TVerificationAutreControleur::Vider() {
  for (auto& [cle, candidat] : FCandidats) {
    if (!candidat.Socket) continue;
    // Disconnecting before the abort keeps any signal it raises from reaching Conclure, which
    // erases entries, while this loop walks the map.
    QObject::disconnect(candidat.Socket, nullptr, FContexte.get(), nullptr);
    candidat.Socket->abort();
    candidat.Socket->deleteLater();
  }
  FCandidats.clear();
}

void TVerificationAutreControleur::PresenceSignalee(const sockaddr_in& AAdresse) {
  const TCle cle = Cle(AAdresse);
  TypeCandidat* candidat = Candidat(cle);
  // With the table full, the presence answer is dropped.
  if (!candidat) return;
  candidat->Presence = true;
  if (candidat->Annonce && !candidat->Socket) Lancer(cle);
}

void TVerificationAutreControleur::AnnonceRecue(const sockaddr_in& AAdresse, const TypeEnvoiHostServeur& AHost) {
  const TCle cle = Cle(AAdresse);
  // An announce alone starts nothing.
  const auto it = FCandidats.find(cle);
  // An announce with no pending presence, or one arriving while a check runs, is dropped, so it
  // can neither create an entry nor change the port under test.
  if (it == FCandidats.end() || it->second.Socket) return;
  TypeCandidat* candidat = &it->second;
  candidat->Annonce = true;
  candidat->PortTcp = AHost.PortTCP;
  if (candidat->Presence) Lancer(cle);
}

void TVerificationAutreControleur::Lancer(TCle ACle) {
  TypeCandidat& candidat = FCandidats[ACle];
  if (candidat.PortTcp == 0) {
    Conclure(ACle, false, QStringLiteral("son annonce ne donne aucun port TCP"));
    return;
  }
  // The socket has no Qt parent; it lives through candidat.Socket until Conclure or Vider releases
  // it with deleteLater.
  auto* socket = new QTcpSocket();
  candidat.Socket = socket;
  QObject* contexte = FContexte.get();
  QObject::connect(socket, &QTcpSocket::connected, contexte, [socket] {
    // A host request, as any peer sends it: the order alone, no data.
    TypeEnteteOrdre entete;
    entete.OrdreID = CM_DEMANDER_HOST;
    entete.Infos = TypeInfosEchange{0, GE_Unique};
    entete.Taille = 0;
    TCompresseurTrames compresseur;
    QByteArray trame;
    if (compresseur.CompresserOrdre(entete, nullptr, trame)) socket->write(trame);
  });
  QObject::connect(socket, &QTcpSocket::readyRead, contexte, [this, ACle] { Lire(ACle); });
  QObject::connect(socket, &QTcpSocket::errorOccurred, contexte, [this, ACle](QAbstractSocket::SocketError) {
    Conclure(ACle, false, QStringLiteral("la connexion TCP a échoué"));
  });
  // The timer's context is the socket, so it dies with it. A timeout that still fires after an
  // earlier conclusion finds no entry, and Conclure returns.
  QTimer::singleShot(DelaiVerification, socket, [this, ACle] {
    Conclure(ACle, false, QStringLiteral("pas de réponse de contrôleur par TCP"));
  });
  // The address is the UDP source from the key; only the port comes from the announce.
  socket->connectToHost(QHostAddress(uint32_t(ACle >> 16)), candidat.PortTcp);
}

void TVerificationAutreControleur::Lire(TCle ACle) {
  const auto it = FCandidats.find(ACle);
  if (it == FCandidats.end() || !it->second.Socket) return;
  TypeCandidat& candidat = it->second;
  // Reads only what still fits under TailleMaxReponse, so Recu never grows past it.
  candidat.Recu += candidat.Socket->read(TailleMaxReponse - candidat.Recu.size());
  TDecompresseurTrames decompresseur;
  // Every whole clear frame received, in order: the first host announce decides.
  qsizetype position = 0;
  while (candidat.Recu.size() - position >= TailleEnteteTrame) {
    const auto* octets = reinterpret_cast<const uint8_t*>(candidat.Recu.constData()) + position;
    // The length is read as signed, so a value at or above 2^31 turns negative and is rejected
    // below.
    const int64_t longueur = int32_t(qFromLittleEndian<uint32_t>(octets + 2));
    if (octets[0] != VersionTrame || octets[1] > 1 || longueur < 0 || longueur > TailleMaxReponse) {
      Conclure(ACle, false, QStringLiteral("la réponse TCP n'est pas celle d'un contrôleur"));
      return;
    }
    // An incomplete frame waits for more data.
    if (candidat.Recu.size() - position - TailleEnteteTrame < longueur) break;
    TypeEnteteOrdre entete;
    QByteArray donnees;
    bool ignorees = false;
    try {
      decompresseur.Decompresser(
          octets + TailleEnteteTrame, longueur,
          [](uint32_t ACode) { return ACode == CM_ENVOYER_HOST ? uint32_t(TypeEnvoiHostServeur::Taille) : 0u; },
          uint32_t(TailleMaxReponse), entete, donnees, ignorees);
    } catch (const Exception&) {
      Conclure(ACle, false, QStringLiteral("la réponse TCP n'est pas celle d'un contrôleur"));
      return;
    }
    position += TailleEnteteTrame + longueur;
    // Other orders and frames marked ignorees are skipped, and the next frame is examined.
    if (entete.OrdreID != CM_ENVOYER_HOST || ignorees) continue;
    TypeEnvoiHostServeur host;
    // A confirmation needs exact size, a successful parse and the same TCP port the connection
    // used.
    const bool serveur = donnees.size() == TypeEnvoiHostServeur::Taille &&
                         TypeEnvoiHostServeur::Lire(QByteArrayView(donnees), host) && host.PortTCP == candidat.PortTcp;
    Conclure(ACle, serveur, QStringLiteral("la réponse TCP n'est pas celle d'un contrôleur"));
    return;
  }
  // A full buffer with no decision fails at once rather than waiting for the timeout.
  if (candidat.Recu.size() >= TailleMaxReponse)
    Conclure(ACle, false, QStringLiteral("la réponse TCP n'est pas celle d'un contrôleur"));
}

void TVerificationAutreControleur::Conclure(TCle ACle, bool AConfirme, const QString& ARaison) {
  const auto it = FCandidats.find(ACle);
  // Erasing here makes any later call for the same key, such as an error followed by the timeout,
  // a no-op.
  if (it == FCandidats.end()) return;
  if (QTcpSocket* socket = it->second.Socket) {
    QObject::disconnect(socket, nullptr, FContexte.get(), nullptr);
    socket->abort();
    socket->deleteLater();
  }
  FCandidats.erase(it);
  const sockaddr_in adresse = AdresseDeCle(ACle);
  if (AConfirme) {
    if (SurConfirmation) SurConfirmation(adresse);
    return;
  }
  // Only failures are journalled, with the peer's address as the source.
  FJournal.Journaliser(uint32_t(ACle >> 16), QString::fromUtf8("Sécurité"), LireChaine(PrioriteWarning),
                       QStringLiteral("Détection d'un autre contrôleur"),
                       QStringLiteral("Autre contrôleur non confirmé (adresse %1) : %2")
                           .arg(TCommunicationIp::AdresseEnTexte(adresse), ARaison));
}
