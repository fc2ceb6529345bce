#pragma once
// The message loop of the headless program and of the tests that start the server: an event
// dispatcher on epoll. Socket notifiers are registered in epoll once (a change of what is watched
// on a descriptor is one epoll_ctl), timers wait in a heap ordered by due time, so one pass of the
// loop costs what is ready, not what is held: with 10,000 idle connections and their timers, a
// pass that has one frame to read reads one descriptor and looks at the top of the heap.
// Posted events are sent at the start of each pass; wakeUp and interrupt, callable from any
// thread, write to an eventfd that the wait watches. It serves the thread that made it (the
// application's main thread when installed by InstallerDistributeurEvenements).

#include "boucle_epoll.h"

#include <QAbstractEventDispatcher>
#include <QList>

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QObject;
class QSocketNotifier;

namespace plateforme {

class TDistributeurEvenementsEpoll final : public QAbstractEventDispatcher {
 public:
  explicit TDistributeurEvenementsEpoll(QObject* AParent = nullptr);
  ~TDistributeurEvenementsEpoll() override;

  bool processEvents(QEventLoop::ProcessEventsFlags AOptions) override;

  void registerSocketNotifier(QSocketNotifier* ANotificateur) override;
  void unregisterSocketNotifier(QSocketNotifier* ANotificateur) override;

  void registerTimer(int AIdentifiant, qint64 AIntervalle, Qt::TimerType AType, QObject* AObjet) override;
  bool unregisterTimer(int AIdentifiant) override;
  bool unregisterTimers(QObject* AObjet) override;
  QList<TimerInfo> registeredTimers(QObject* AObjet) const override;
  int remainingTime(int AIdentifiant) override;

  void wakeUp() override;
  void interrupt() override;

  // Direct descriptors (see above): false when epoll refuses it or it is watched already.
  bool SurveillerDirect(int ADescripteur, uint32_t AMasque, IObservateurDescripteur* AObservateur);
  bool ChangerMasqueDirect(int ADescripteur, uint32_t AMasque);
  void RetirerDirect(int ADescripteur);
  // The calling thread's dispatcher when it is one of these; nil under Qt's own.
  static TDistributeurEvenementsEpoll* DuFilCourant();

  // The number of descriptors and timers held (for the tests).
  size_t NombreDescripteurs() const { return FDescripteurs.size(); }
  size_t NombreMinuteurs() const { return FMinuteurs.size(); }

 private:
  // One watched descriptor: its three notifiers (null when not watched) and the mask given to
  // epoll. The generation tells the events of a descriptor number reused after a close from the
  // ones of the descriptor that was there before.
  struct TypeDescripteur {
    QSocketNotifier* Lecture = nullptr;
    QSocketNotifier* Ecriture = nullptr;
    QSocketNotifier* Exception = nullptr;
    // A direct descriptor's observer and mask (no notifier then).
    IObservateurDescripteur* Direct = nullptr;
    uint32_t MasqueDirect = 0;
    uint32_t Masque = 0;
    uint32_t Generation = 0;
  };
  // One timer: its due time in nanoseconds of the monotonic clock; the generation is bumped each
  // time it is rescheduled, so the heap entries left behind are recognised and skipped.
  struct TypeMinuteur {
    QObject* Objet = nullptr;
    int64_t IntervalleNs = 0;
    int Intervalle = 0;
    Qt::TimerType Type = Qt::CoarseTimer;
    int64_t Echeance = 0;
    uint64_t Generation = 0;
  };
  struct TypeEntreeTas {
    int64_t Echeance;
    uint64_t Ordre;  // ties fire in the order they were scheduled
    int Identifiant;
    uint64_t Generation;
  };

  void MettreAJourEpoll(int ADescripteur, TypeDescripteur& AEntree);
  void Planifier(int AIdentifiant, TypeMinuteur& AMinuteur);
  void NettoyerTas();
  // Milliseconds to wait for the nearest timer (-1: none); drops dead entries from the top.
  int DelaiProchainMinuteur(int64_t AMaintenant);
  int ActiverMinuteurs();
  int ActiverDescripteurs(const epoll_event* AEvenements, int ANombre);
  void ViderReveil();

  int FEpoll = -1;
  int FReveil = -1;
  std::atomic<bool> FReveilEcrit{false};
  std::atomic<bool> FInterrompu{false};
  std::unordered_map<int, TypeDescripteur> FDescripteurs;
  uint32_t FGenerationDescripteurs = 0;
  std::unordered_map<int, TypeMinuteur> FMinuteurs;
  std::unordered_map<QObject*, std::vector<int>> FMinuteursParObjet;
  std::vector<TypeEntreeTas> FTas;
  uint64_t FOrdre = 0;
  uint64_t FGenerationMinuteurs = 0;
  std::vector<TypeEntreeTas> FEchus;  // the capacity kept between passes
};

// Installs the epoll dispatcher as the main thread's before the application object is made.
// Nothing when a dispatcher is already installed (an application object exists).
void InstallerDistributeurEvenements();

}  // namespace plateforme
