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
// order. A check that nobody waits for any more (the connections that asked went, or their order
// could not wait) ends without cutting anyone.
//
// What may wait is bounded, since nothing else counts these received bytes any more: per
// connection (MaxOrdresEnAttenteParConnexion orders, MaxOctetsEnAttenteParConnexion bytes), per
// account (the user the connection proved) and per address (its machine's: its direct
// connection's), so that one user, or one machine, cannot take the room others need, and in all
// (MaxOctetsEnAttenteTotal). A connection's first waiting order is never refused for the total
// alone: it may pass it, up to twice it, within its account's share, so that a data server coming
// back for its planning gets its turn whatever others have waiting; nor for its address's share
// when its account has nothing waiting from that address yet (what one account filled there, a
// plain user's machine or the peers of a relay, holds back no other account). An order
// that may not wait is refused, never taken for a fault of its connection: the refusal is its
// answer, in its turn (one behind the connection's waiting orders waits as a refusal, without its
// bytes). Only a connection that sends more orders behind its waiting one than may wait is no data
// server waiting for its answer: it is cut (TypeAttente::Coupee).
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
  // What one connection may have waiting at most (orders and refusals, and their bytes): a peer
  // that goes on sending while its order waits is no data server waiting for its answer.
  static constexpr size_t MaxOrdresEnAttenteParConnexion = 16;
  static constexpr qsizetype MaxOctetsEnAttenteParConnexion = 4 * 1024 * 1024;
  // What the connections of one account, and those of one address, may have waiting together
  // (bytes): a quarter of the total each.
  static constexpr qsizetype MaxOctetsEnAttenteParCompte = 16 * 1024 * 1024;
  static constexpr qsizetype MaxOctetsEnAttenteParAdresse = 16 * 1024 * 1024;
  // What all connections together may have waiting (bytes), a connection's first order apart (up
  // to twice it).
  static constexpr qsizetype MaxOctetsEnAttenteTotal = 64 * 1024 * 1024;

  // An order as it was received, to be run again.
  struct TypeOrdreDiffere {
    sockaddr_in Adresse{};
    TypeInfosEchange Origine{};
    QString NomClasse;
    uint32_t ValeurA = 0;
    uint32_t ValeurB = 0;
    QByteArray Ordre;
    // Whose it is, for the shares: the account its connection proved (0: none) and the address of
    // its machine (host order; its direct connection's).
    uint32_t Compte = 0;
    uint32_t AdresseMachine = 0;
    // An order that could not wait behind its connection's: only its refusal waits for its turn
    // (Ordre empty), with whether its sender waits for an answer. Set here.
    bool Refuse = false;
    bool AttendReponse = false;
  };
  // The bound an order could not wait within, and the connection that holds most of what that
  // bound counts (the one that filled it; 0 for the connection's own bounds) with its bytes.
  enum class TypeBorne : uint8_t { Aucune, OctetsConnexion, Compte, Adresse, Total };
  struct TypePlace {
    TypeBorne Borne = TypeBorne::Aucune;
    qsizetype Occupe = 0;  // what that bound counts, with the order
    int32_t Occupant = 0;
    qsizetype OctetsOccupant = 0;
    bool Libre() const { return Borne == TypeBorne::Aucune; }
  };
  // Whether the sender of a serialised order (its class name, then its "synchronous now" Boolean)
  // waits for an answer; one that cannot be read counts as waiting.
  static bool AttendUneReponse(const QByteArray& AOrdre);
  struct TypeActions {
    // Sends the connection a request it must answer; false when it cannot be sent.
    std::function<bool(int32_t AIdentConnexion)> Sonder;
    // When bytes were last read from the connection (steady ms); -1 when it is gone.
    std::function<int64_t(int32_t AIdentConnexion)> DerniereLecture;
    // The connection did not answer: it is cut.
    std::function<void(int32_t AIdentConnexion)> Couper;
    // Runs a waiting order again (or answers its refusal, AOrdre.Refuse).
    std::function<void(const TypeOrdreDiffere& AOrdre)> Rejouer;
    // Every waiting order of the connection has run again (or gone).
    std::function<void(int32_t AIdentConnexion)> OrdresTermines;
  };

  explicit TVerificationDetenteurs(TypeActions AActions);
  ~TVerificationDetenteurs();
  TVerificationDetenteurs(const TVerificationDetenteurs&) = delete;
  TVerificationDetenteurs& operator=(const TVerificationDetenteurs&) = delete;

  void SetDelaiReponse(int AMillisecondes) { FDelaiReponse = AMillisecondes; }
  int GetDelaiReponse() const { return FDelaiReponse; }
  void SetMaxOctetsEnAttenteTotal(qsizetype AOctets) { FMaxOctetsEnAttenteTotal = AOctets; }
  void SetMaxOctetsEnAttenteParCompte(qsizetype AOctets) { FMaxOctetsEnAttenteParCompte = AOctets; }
  void SetMaxOctetsEnAttenteParAdresse(qsizetype AOctets) { FMaxOctetsEnAttenteParAdresse = AOctets; }

  // While the orders that waited for a check of the connection run again: whether it answered.
  // Any other order starts a check of its own.
  bool ARepondu(int32_t AIdentConnexion) const;
  // Starts a check of the connection unless one runs.
  void Verifier(int32_t AIdentConnexion);
  bool EnVerification(int32_t AIdentConnexion) const { return FEnCours.count(AIdentConnexion) != 0; }
  // The first waiting order of its connection waits for the end of the check of ADetenteur (started
  // when none runs): the place it took (Libre). Refused, nothing kept, when its connection, its
  // account or its address (its account having something waiting from there already) have as much
  // waiting as they may, or all connections twice the total: the check then ends when nobody else
  // waits for it.
  TypePlace Differer(int32_t ADetenteur, TypeOrdreDiffere AOrdre);
  enum class TypeAttente : uint8_t { Aucune, Derriere, Refusee, Coupee };
  // Whether an order of that connection waits already: AOrdre then waits behind it (Derriere), or
  // only its refusal does when the connection, its account, its address or all of them together
  // have as much waiting as they may (Refusee, APlace saying which); Coupee when the connection has
  // as many orders waiting as it may (nothing kept); Aucune: nothing waits, the order is not kept.
  TypeAttente DiffererDerriere(const TypeOrdreDiffere& AOrdre, TypePlace& APlace);
  // While the orders that waited run again: an order whose connection has an order waiting again
  // (an earlier one of its that had to wait anew) waits behind it as it was, a refusal as a refusal,
  // so that its connection's answers keep their order; false when nothing of its connection waits.
  // It was let wait already: no bound refuses it now.
  bool RemettreDerriere(const TypeOrdreDiffere& AOrdre);
  // How many orders (and refusals) of the connection wait.
  size_t OrdresEnAttente(int32_t AIdentConnexion) const;
  // The connection answered something (an answer to an order, or an order of its own).
  void SigneDeVie(int32_t AIdentConnexion);
  // The connection went: what it had waiting is dropped, its check ends (nothing left to cut) and
  // what waited for it runs again; a check nobody waits for any more ends, its holder uncut.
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
  // Whether one more order fits in what its connection, its account, its address and all of them
  // together may have waiting (the total twice over for a connection's first order, its address's
  // share not at all for the first order of its account there).
  TypePlace Place(const TypeOrdreDiffere& AOrdre, bool APremier) const;
  void Terminer(int32_t AIdentConnexion, bool ARepondu, bool ACouper);
  // Ends the check of that connection when no order waits for it (its holder uncut).
  void TerminerSiPersonne(int32_t ADetenteur);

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
  qsizetype FMaxOctetsEnAttenteParCompte = MaxOctetsEnAttenteParCompte;
  qsizetype FMaxOctetsEnAttenteParAdresse = MaxOctetsEnAttenteParAdresse;
};
