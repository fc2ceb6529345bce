#pragma once
// Whether another controller really runs on our presence port. A presence answer and a host
// announce over UDP prove nothing about their sender, so a rival is believed only once a TCP
// connection to the address the answer came from, on the TCP port its announce gives, succeeds and
// that peer answers a host request as a server does: a 402-byte server announce giving the same
// port. Until then nothing stops; a failed check is journalled ("Sécurité") and forgotten.
//
// The UDP transport hands over only the presence answers that can be a rival's (see
// TCommunicationUdpServeur::SurDetectionServeurPresent). The check starts when both the answer and
// its announce (which answers the host request the transport sends on the presence answer) have
// come. At most NombreMaximumVerifications checks run or wait at once; one whose announce has not
// come within DelaiVerification is forgotten. A failed check is journalled once per source and
// period (the answers that start checks are anyone's to send). Main thread only.

#include "enregistrements_pairs.h"
#include "journal_par_source.h"

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QTcpSocket;

class TVerificationAutreControleur {
 public:
  using TSurConfirmation = std::function<void(const sockaddr_in& AAdresse)>;
  static constexpr int DelaiVerification = 3000;
  static constexpr size_t NombreMaximumVerifications = 16;

  TVerificationAutreControleur();
  ~TVerificationAutreControleur();
  TVerificationAutreControleur(const TVerificationAutreControleur&) = delete;
  TVerificationAutreControleur& operator=(const TVerificationAutreControleur&) = delete;

  // Called with the UDP address of a rival the TCP check confirmed.
  TSurConfirmation SurConfirmation;

  // A presence answer that may be a rival's (its UDP address).
  void PresenceSignalee(const sockaddr_in& AAdresse);
  // A server announce received over UDP from that address.
  void AnnonceRecue(const sockaddr_in& AAdresse, const TypeEnvoiHostServeur& AHost);
  // Forgets every pending check (deactivation).
  void Vider();
  // Checks waiting for their announce or running.
  size_t NombreEnCours() const { return FCandidats.size(); }

 private:
  struct TypeCandidat {
    bool Presence = false;
    bool Annonce = false;
    uint16_t PortTcp = 0;
    QTcpSocket* Socket = nullptr;  // the running check, owned through FContexte
    QByteArray Recu;
    int64_t Debut = 0;  // steady milliseconds of the presence answer
  };
  using TCle = uint64_t;  // address << 16 | port, host order
  static TCle Cle(const sockaddr_in& AAdresse);
  TypeCandidat* Candidat(TCle ACle);
  void Lancer(TCle ACle);
  void Lire(TCle ACle);
  void Conclure(TCle ACle, bool AConfirme, const QString& ARaison);

  std::map<TCle, TypeCandidat> FCandidats;
  TJournalParSource FJournal;
  std::unique_ptr<QObject> FContexte;
};
