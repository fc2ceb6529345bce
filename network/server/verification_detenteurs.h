#pragma once
// The checks of the connections that hold a loaded planning, and the orders that wait for them.
//
// A data server that comes back from the machine that holds its planning (its machine lost power or
// its link, and the controller still holds the former connection, which says nothing) and a second
// data server of that machine look alike: both ask to load a planning loaded from their machine on
// another connection. The connection that holds it is asked for an answer (a request every peer
// answers); the order that asked waits, unanswered, without anything kept of it, and runs again,
// whole, once the check is over: refused when the holder answered, done when the holder was cut
// for not answering within DelaiReponse (its plannings are unloaded as it goes), or went meanwhile.
// The later orders of a connection whose order waits wait behind it, so that its answers keep their
// order.
//
// Main thread only.

#include "trames_reseau.h"

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class QTimer;

class TVerificationDetenteurs {
 public:
  // How long the holder has to answer (ms).
  static constexpr int DelaiReponse = 5000;
  // What one connection may have waiting at most (orders, and their bytes): a peer that goes on
  // sending while its order waits is no data server waiting for its answer.
  static constexpr size_t MaxOrdresEnAttenteParConnexion = 16;
  static constexpr qsizetype MaxOctetsEnAttenteParConnexion = 4 * 1024 * 1024;
  // What all connections together may have waiting (bytes): the orders held here are received
  // bytes that no bound of the transport counts any more, and every connection of a machine may
  // have some. An order that would pass it is refused as one past its connection's share.
  static constexpr qsizetype MaxOctetsEnAttenteTotal = 64 * 1024 * 1024;

  // An order as it was received, to be run again.
  struct TypeOrdreDiffere {
    sockaddr_in Adresse{};
    TypeInfosEchange Origine{};
    QString NomClasse;
    uint32_t ValeurA = 0;
    uint32_t ValeurB = 0;
    QByteArray Ordre;
  };
  struct TypeActions {
    // Sends the connection a request it must answer; false when it cannot be sent.
    std::function<bool(int32_t AIdentConnexion)> Sonder;
    // When bytes were last read from the connection (steady ms); -1 when it is gone.
    std::function<int64_t(int32_t AIdentConnexion)> DerniereLecture;
    // The connection did not answer: it is cut.
    std::function<void(int32_t AIdentConnexion)> Couper;
    // Runs a waiting order again.
    std::function<void(const TypeOrdreDiffere& AOrdre)> Rejouer;
  };

  explicit TVerificationDetenteurs(TypeActions AActions);
  ~TVerificationDetenteurs();
  TVerificationDetenteurs(const TVerificationDetenteurs&) = delete;
  TVerificationDetenteurs& operator=(const TVerificationDetenteurs&) = delete;

  void SetDelaiReponse(int AMillisecondes) { FDelaiReponse = AMillisecondes; }
  int GetDelaiReponse() const { return FDelaiReponse; }
  void SetMaxOctetsEnAttenteTotal(qsizetype AOctets) { FMaxOctetsEnAttenteTotal = AOctets; }

  // While the orders that waited for a check of the connection run again: whether it answered.
  // Any other order starts a check of its own.
  bool ARepondu(int32_t AIdentConnexion) const;
  // Starts a check of the connection unless one runs.
  void Verifier(int32_t AIdentConnexion);
  bool EnVerification(int32_t AIdentConnexion) const { return FEnCours.count(AIdentConnexion) != 0; }
  // The order waits for the end of the check of ADetenteur (started when none runs). False, and
  // nothing kept, when its connection has as much waiting as it may, or all of them together.
  bool Differer(int32_t ADetenteur, TypeOrdreDiffere AOrdre);
  enum class TypeAttente : uint8_t { Aucune, Derriere, Refusee };
  // Whether an order of that connection waits already: AOrdre then waits behind it (Derriere), or
  // is refused when the connection, or all of them together, have as much waiting as they may
  // (Refusee); Aucune: nothing waits,
  // the order is not kept.
  TypeAttente DiffererDerriere(const TypeOrdreDiffere& AOrdre);
  // The connection answered something (an answer to an order, or an order of its own).
  void SigneDeVie(int32_t AIdentConnexion);
  // The connection went: what it had waiting is dropped, its check ends (nothing left to cut) and
  // what waited for it runs again.
  void ConnexionPartie(int32_t AIdentConnexion);
  // Forgets every check and every waiting order (the server stops).
  void Vider();
  size_t NombreOrdresEnAttente() const { return FDifferes.size(); }
  qsizetype OctetsEnAttente() const { return FOctetsEnAttente; }

 private:
  struct TypeVerification {
    int64_t Debut = 0;
    std::unique_ptr<QTimer> Minuteur;
  };
  void Echeance(int32_t AIdentConnexion);
  // Whether one more order of that size fits in what its connection, and all of them together, may
  // have waiting.
  bool Place(int32_t AIdentConnexion, qsizetype ATaille) const;
  void Terminer(int32_t AIdentConnexion, bool ARepondu, bool ACouper);

  TypeActions FActions;
  int FDelaiReponse = DelaiReponse;
  std::map<int32_t, TypeVerification> FEnCours;
  // The check whose waiting orders run again now (connection 0: none), and its outcome.
  int32_t FRejeuDetenteur = 0;
  bool FRejeuRepondu = false;
  // The waiting orders, in arrival order, each with the connection whose check it waits for.
  std::deque<std::pair<int32_t, TypeOrdreDiffere>> FDifferes;
  // Their bytes, and the bound of that sum.
  qsizetype FOctetsEnAttente = 0;
  qsizetype FMaxOctetsEnAttenteTotal = MaxOctetsEnAttenteTotal;
};
