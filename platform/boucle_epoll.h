#pragma once
// A plain epoll loop for a thread of its own: no Qt object and no event dispatcher, so that a
// worker thread serves its descriptors without the cost of events and notifiers. Descriptors are
// watched once, each with an observer called with the ready events; a wake-up (an eventfd) may be
// asked from any thread and makes the current or the next wait return; deadlines on the loop's
// steady clock run a handler once, in the loop's thread. Everything but Reveiller belongs to the
// thread that turns the loop.
//
// The same observer interface serves the direct descriptors of the main thread's dispatcher
// (TDistributeurEvenementsEpoll::SurveillerDirect), so that a connection's code is the same
// whichever loop runs it.

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace plateforme {

// What a loop calls when a descriptor is ready.
class IObservateurDescripteur {
 public:
  // AEvenements: the epoll events (EPOLLIN, EPOLLOUT, EPOLLHUP, EPOLLERR, ...). The observer may
  // stop watching this descriptor, or any other, from here.
  virtual void SurDescripteurPret(int ADescripteur, uint32_t AEvenements) = 0;

 protected:
  ~IObservateurDescripteur() = default;
};

class TBoucleEpoll {
 public:
  TBoucleEpoll();
  ~TBoucleEpoll();
  TBoucleEpoll(const TBoucleEpoll&) = delete;
  TBoucleEpoll& operator=(const TBoucleEpoll&) = delete;

  // Watches a descriptor for AMasque (EPOLLIN, EPOLLOUT; hang-ups and errors always come) with
  // its observer; false when epoll refuses it or it is already watched.
  bool Surveiller(int ADescripteur, uint32_t AMasque, IObservateurDescripteur* AObservateur);
  bool ChangerMasque(int ADescripteur, uint32_t AMasque);
  // Stops watching (before the descriptor is closed); events of it still pending in the current
  // pass are dropped.
  void Retirer(int ADescripteur);
  size_t NombreDescripteurs() const { return FObservateurs.size(); }

  // From any thread: the wait in progress, or the next one, returns at once. The descriptor is
  // written only while the loop waits or is about to: a loop at work sees the request before it
  // waits again, without a system call on either side.
  void Reveiller();

  // Runs AAction once, in the loop's thread, at the first pass at or after AMomentMs (MaintenantMs
  // clock). The identifier for Annuler (never 0).
  uint64_t Programmer(int64_t AMomentMs, std::function<void()> AAction);
  void Annuler(uint64_t AIdentifiant);

  // One wait (at most ADelaiMs, -1: until something happens, shortened by the nearest deadline),
  // then the ready descriptors' observers and the deadlines due. True when a wake-up was asked
  // since the previous pass (it is consumed).
  bool Passe(int ADelaiMs);

  // The steady clock in milliseconds (CLOCK_MONOTONIC, as std::chrono::steady_clock).
  static int64_t MaintenantMs();

 private:
  struct TypeObservateur {
    IObservateurDescripteur* Observateur = nullptr;
    uint32_t Generation = 0;
  };
  struct TypeEcheance {
    int64_t Moment;
    uint64_t Identifiant;
  };
  void ViderReveil();
  int DelaiEcheances(int ADelaiMs) const;
  void ExecuterEcheances();

  int FEpoll = -1;
  int FReveil = -1;
  std::atomic<bool> FReveilEcrit{false};
  // A wake-up asked and not yet seen by a pass, and whether the loop waits (or is about to).
  std::atomic<bool> FReveilDemande{false};
  std::atomic<bool> FEnAttente{false};
  std::unordered_map<int, TypeObservateur> FObservateurs;
  uint32_t FGeneration = 0;
  std::vector<TypeEcheance> FTas;  // the earliest on top
  std::unordered_map<uint64_t, std::function<void()>> FActions;
  uint64_t FProchaineEcheance = 1;
};

}  // namespace plateforme
