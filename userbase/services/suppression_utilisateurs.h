#pragma once
// The deletion of many users at once (a range chosen in the users screen, then Delete): the one
// entry through which such a deletion changes the base, whoever asks for it.
//
// It costs what it changes. Each user is deleted by the user service through its treatment
// (SupprimerUtilisateur: the service's rules, the user's assignments with him, the peers told), in
// its own transaction nested in the transaction of a batch, so that the users reach the disk in one
// commit of the journal per batch instead of one per user; a user refused by the service rolls back
// alone and the others of the batch go on. A batch is committed once it holds MaxUtilisateursLot
// users or has been open DureeMaxLotMs. The base's compactions wait for the end of the run (a base
// that shrinks by thousands is not rewritten whole again and again meanwhile).
//
// Users are designated by their Ident, which no other user ever takes, and found again at their
// turn: between two batches the caller lets the peers be served (their changes never enter a
// batch: nothing else runs while one is open), and a user they deleted meanwhile is counted as
// gone, never confused with a user created since in his place. Called inside a transaction of its
// caller, the run does not pause for the peers.
//
// The caller follows the run (the count done, between two users) and may stop it: the users done
// so far stay deleted (their batch is committed), the others stay. A commit that fails (a full disk)
// ends the run: that batch's users stay, what the batches before committed stays done, and the
// reason is answered.
//
// Main thread only.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

struct TSuiviSuppressionUtilisateurs {
  // After each user: how many were handled, of how many; false stops the run once this user's
  // batch is committed.
  std::function<bool(int32_t AFaits, int32_t ATotal)> Progression;
  // Between two batches, the last one committed and none open: the peers may be served; false
  // stops the run there.
  std::function<bool()> EntreLots;
  // The bounds of a batch (the tests set them).
  int32_t MaxUtilisateursLot = 1000;
  std::chrono::milliseconds DureeMaxLot{200};
};

struct TypeBilanSuppressionUtilisateurs {
  int32_t Demandes = 0;    // users asked for
  int32_t Supprimes = 0;   // deleted, committed
  int32_t Disparus = 0;    // gone before their turn (a peer deleted them)
  int32_t Refuses = 0;     // refused by the service (rolled back alone)
  QString PremierRefus;    // the first refusal's reason
  bool Interrompu = false; // stopped by the caller before the end
  QString Echec;           // the failure that ended the run (a commit), empty when none
  // Users left as they were: neither deleted, gone nor refused.
  int32_t Restants() const { return Demandes - Supprimes - Disparus - Refuses; }
};

// Deletes the users of these Idents, in their order, by batches (see above).
TypeBilanSuppressionUtilisateurs SupprimerUtilisateursParLots(const std::vector<uint32_t>& AIdents,
                                                              const TSuiviSuppressionUtilisateurs& ASuivi);
