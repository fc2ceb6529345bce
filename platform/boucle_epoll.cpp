/*
 * Runs an epoll loop over descriptors and timed actions. Each watched descriptor is registered
 * with its observer and a generation, packed with it into the event's data. Deadlines sit in a
 * min-heap of (moment, identifier), and their actions in a map keyed by identifier. Each Passe
 * waits no longer than the nearest deadline, drains the eventfd when a wake-up was written, hands
 * descriptor events whose generation still matches to their observers, then runs the deadlines
 * that are due. Only Reveiller and the flags it touches use atomics; the observer map, the heap
 * and the actions have no lock.
 */
#include "boucle_epoll.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace plateforme {

namespace {

constexpr int EvenementsParPasseBoucle = 128;
// The mark of the eventfd in the events' data (descriptor generations start at 1).
constexpr uint64_t MarqueReveilBoucle = ~uint64_t{0};

// Descriptor in the low 32 bits, generation in the high 32: descriptor 7 with generation 3 gives
// 0x0000000300000007. A descriptor is never negative, so the low word never has all its bits set
// and the data never equals the wake-up mark.
uint64_t DonneeBoucle(int ADescripteur, uint32_t AGeneration) {
  return static_cast<uint32_t>(ADescripteur) | (uint64_t{AGeneration} << 32);
}

// The greater-than order turns the standard heap into a min-heap: the front is the earliest
// moment, and among equal moments the lowest identifier, which is the first one programmed.
struct EcheancePlusTard {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return a.Moment != b.Moment ? a.Moment > b.Moment : a.Identifiant > b.Identifiant;
  }
};

}  // namespace

int64_t TBoucleEpoll::MaintenantMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // A monotonic clock, so a change of the wall clock moves no deadline.
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

TBoucleEpoll::TBoucleEpoll() {
  FEpoll = epoll_create1(EPOLL_CLOEXEC);
  FReveil = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event evenement{};
  evenement.events = EPOLLIN;
  evenement.data.u64 = MarqueReveilBoucle;
  if (FEpoll < 0 || FReveil < 0 || epoll_ctl(FEpoll, EPOLL_CTL_ADD, FReveil, &evenement) < 0) {
    std::fprintf(stderr, "Boucle epoll : epoll ou eventfd indisponible (errno %d)\n", errno);
    std::abort();
  }
}

TBoucleEpoll::~TBoucleEpoll() {
  if (FReveil >= 0) close(FReveil);
  if (FEpoll >= 0) close(FEpoll);
}

bool TBoucleEpoll::Surveiller(int ADescripteur, uint32_t AMasque, IObservateurDescripteur* AObservateur) {
  // Refuses a negative descriptor, a null observer and a descriptor that is already watched.
  if (ADescripteur < 0 || !AObservateur || FObservateurs.count(ADescripteur)) return false;
  uint32_t generation = ++FGeneration;
  // Generation 0 is skipped when the counter wraps around.
  if (generation == 0) generation = ++FGeneration;
  epoll_event evenement{};
  evenement.events = AMasque;
  evenement.data.u64 = DonneeBoucle(ADescripteur, generation);
  if (epoll_ctl(FEpoll, EPOLL_CTL_ADD, ADescripteur, &evenement) < 0) return false;
  FObservateurs[ADescripteur] = {AObservateur, generation};
  return true;
}

bool TBoucleEpoll::ChangerMasque(int ADescripteur, uint32_t AMasque) {
  const auto trouve = FObservateurs.find(ADescripteur);
  if (trouve == FObservateurs.end()) return false;
  epoll_event evenement{};
  evenement.events = AMasque;
  evenement.data.u64 = DonneeBoucle(ADescripteur, trouve->second.Generation);
  // Keeps the descriptor's generation, so events already queued under it still match.
  return epoll_ctl(FEpoll, EPOLL_CTL_MOD, ADescripteur, &evenement) == 0;
}

void TBoucleEpoll::Retirer(int ADescripteur) {
  const auto trouve = FObservateurs.find(ADescripteur);
  if (trouve == FObservateurs.end()) return;
  // Events of this descriptor already returned in the current pass are dropped in Passe, because
  // the lookup no longer finds it.
  epoll_ctl(FEpoll, EPOLL_CTL_DEL, ADescripteur, nullptr);
  FObservateurs.erase(trouve);
}

void TBoucleEpoll::Reveiller() {
  // The request first, then whether the loop waits: either this sees it waiting (and writes), or
  // the loop sees the request before it waits (both sequentially consistent).
  FReveilDemande.store(true);
  if (!FEnAttente.load()) return;
  // Only the first caller since the last drain writes, so the eventfd's counter stays at 1 until
  // ViderReveil clears the flag.
  if (FReveilEcrit.exchange(true, std::memory_order_acq_rel)) return;
  const uint64_t un = 1;
  while (write(FReveil, &un, sizeof un) < 0 && errno == EINTR) {
  }
}

void TBoucleEpoll::ViderReveil() {
  uint64_t valeur;
  while (read(FReveil, &valeur, sizeof valeur) < 0 && errno == EINTR) {
  }
  // Cleared after the read: a wake-up asked in between finds the flag set and writes nothing, and
  // what it announced is seen by this pass's caller.
  FReveilEcrit.store(false, std::memory_order_release);
}

uint64_t TBoucleEpoll::Programmer(int64_t AMomentMs, std::function<void()> AAction) {
  const uint64_t identifiant = FProchaineEcheance++;
  FActions.emplace(identifiant, std::move(AAction));
  FTas.push_back({AMomentMs, identifiant});
  std::push_heap(FTas.begin(), FTas.end(), EcheancePlusTard{});
  return identifiant;
}

void TBoucleEpoll::Annuler(uint64_t AIdentifiant) {
  // Its heap entry stays and is skipped when it comes up.
  FActions.erase(AIdentifiant);
  // With no action left, every heap entry is stale, so the heap is cleared at once.
  if (FActions.empty()) FTas.clear();
}

int TBoucleEpoll::DelaiEcheances(int ADelaiMs) const {
  if (FTas.empty()) return ADelaiMs;
  // Example: the front falls due at 1500 and it is now 1200; with ADelaiMs 100 the answer is 100,
  // and with -1 (no limit) it is 300. An overdue deadline gives 0.
  const int64_t reste = std::max<int64_t>(0, FTas.front().Moment - MaintenantMs());
  const int delai = int(std::min<int64_t>(reste, INT_MAX));
  return ADelaiMs < 0 ? delai : std::min(ADelaiMs, delai);
}

void TBoucleEpoll::ExecuterEcheances() {
  if (FTas.empty()) return;
  const int64_t maintenant = MaintenantMs();
  while (!FTas.empty() && FTas.front().Moment <= maintenant) {
    std::pop_heap(FTas.begin(), FTas.end(), EcheancePlusTard{});
    const uint64_t identifiant = FTas.back().Identifiant;
    FTas.pop_back();
    const auto trouve = FActions.find(identifiant);
    if (trouve == FActions.end()) continue;
    // Moved out and erased before it runs, so the action may call Programmer or Annuler. An action
    // it programs at or before maintenant runs in this same pass.
    std::function<void()> action = std::move(trouve->second);
    FActions.erase(trouve);
    action();
  }
}

bool TBoucleEpoll::Passe(int ADelaiMs) {
  epoll_event evenements[EvenementsParPasseBoucle];
  FEnAttente.store(true);
  // When a wake-up was asked or written, the wait does not block.
  const int delai = FReveilDemande.load() || FReveilEcrit.load(std::memory_order_acquire) ? 0 : DelaiEcheances(ADelaiMs);
  int nombre = epoll_wait(FEpoll, evenements, EvenementsParPasseBoucle, delai);
  FEnAttente.store(false);
  if (nombre < 0) nombre = 0;  // EINTR
  bool reveille = FReveilDemande.exchange(false);
  bool ecrit = false;
  for (int i = 0; i < nombre; ++i)
    if (evenements[i].data.u64 == MarqueReveilBoucle) ecrit = true;
  // Also drains when an earlier write left the flag set but its event was not among this pass's
  // events, so the eventfd does not stay readable.
  if (ecrit || FReveilEcrit.load(std::memory_order_acquire)) {
    ViderReveil();
    reveille = true;
  }
  for (int i = 0; i < nombre; ++i) {
    const uint64_t donnee = evenements[i].data.u64;
    if (donnee == MarqueReveilBoucle) continue;
    const int descripteur = static_cast<int>(static_cast<uint32_t>(donnee));
    const uint32_t generation = static_cast<uint32_t>(donnee >> 32);
    // An observer of this pass may have stopped watching it, or another descriptor taken its number.
    const auto trouve = FObservateurs.find(descripteur);
    if (trouve == FObservateurs.end() || trouve->second.Generation != generation) continue;
    trouve->second.Observateur->SurDescripteurPret(descripteur, evenements[i].events);
  }
  ExecuterEcheances();
  // True when the pass was woken, by a request or by the eventfd.
  return reveille;
}

}  // namespace plateforme
