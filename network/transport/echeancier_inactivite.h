#pragma once
// The silence delays of the server's connections on one timer. Each connection has a due time (the
// moment its delay runs out, counted from its admission or its last restart); the due times are
// kept sorted, and one timer is armed for the earliest. A restart only notes the new due time
// beside the connection: the sorted entry moves when the timer reaches it (it then finds the
// connection's later due time and goes there), so a read from a busy peer costs one lookup. A
// connection whose delay ran out is handed to the handler and, as a repeating timer would, counted
// again for one more delay; the handler may close it, or any other, at once.
// Main thread only.

#include "horloge_injectable.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <utility>

class TEcheancierInactivite {
 public:
  using TypeGestionnaire = std::function<void(int32_t AIdent)>;

  // AHorloge, which must outlive the object, gives the time; the system's clock when nil.
  explicit TEcheancierInactivite(TypeGestionnaire AGestionnaire, const THorloge* AHorloge = nullptr);
  ~TEcheancierInactivite() = default;
  TEcheancierInactivite(const TEcheancierInactivite&) = delete;
  TEcheancierInactivite& operator=(const TEcheancierInactivite&) = delete;

  // Starts counting the connection's delay (AIntervalle ms, at least 1) from now; an ident already
  // held starts again with that delay.
  void Ajouter(int32_t AIdent, int AIntervalle);
  // Counts the connection's delay again from now; nothing for an ident not held.
  void Relancer(int32_t AIdent);
  // Counts the delay from AMoment (the clock's steady count, in the past: when the connection
  // last showed life), which may be earlier than its present due time. False, nothing changed,
  // when that delay is already over or the ident is not held.
  bool RelancerDepuis(int32_t AIdent, int64_t AMoment);
  void Retirer(int32_t AIdent);
  void Vider();
  bool Contient(int32_t AIdent) const { return FEcheances.count(AIdent) != 0; }
  size_t Nombre() const { return FEcheances.size(); }
  // The earliest moment the timer is armed for, on the clock's steady count; -1 when none.
  int64_t ProchainReveil() const { return FOrdre.empty() ? -1 : FOrdre.begin()->first; }

  // Hands every connection whose delay has run out to the handler; what the timer runs.
  void TraiterEcheances();

 private:
  struct TypeEcheance {
    int64_t Place = 0;     // where its sorted entry is
    int64_t Echeance = 0;  // when its delay really runs out (never before Place)
    int Intervalle = 1;
  };
  void Placer(int32_t AIdent, int64_t AMoment);
  void Armer();

  TypeGestionnaire FGestionnaire;
  const THorloge* FHorloge;
  std::set<std::pair<int64_t, int32_t>> FOrdre;
  std::unordered_map<int32_t, TypeEcheance> FEcheances;
  QTimer FTimer;
  int64_t FArme = -1;
  bool FEnTraitement = false;
};
