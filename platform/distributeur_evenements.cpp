#include "distributeur_evenements.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

namespace plateforme {

namespace {

// The events one wait takes at most; the others stay ready for the next pass (level-triggered).
constexpr int EvenementsParAttente = 256;
// The mark of the eventfd in the events' data (descriptor generations start at 1).
constexpr uint64_t MarqueReveil = ~uint64_t{0};

int64_t Maintenant() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// The heap keeps its smallest due time (then its oldest entry) on top.
struct PlusTard {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return a.Echeance != b.Echeance ? a.Echeance > b.Echeance : a.Ordre > b.Ordre;
  }
};

uint64_t DonneeDescripteur(int ADescripteur, uint32_t AGeneration) {
  return static_cast<uint32_t>(ADescripteur) | (uint64_t{AGeneration} << 32);
}

}  // namespace

TDistributeurEvenementsEpoll::TDistributeurEvenementsEpoll(QObject* AParent) : QAbstractEventDispatcher(AParent) {
  FEpoll = epoll_create1(EPOLL_CLOEXEC);
  FReveil = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FEpoll < 0 || FReveil < 0) qFatal("Distributeur d'événements : epoll ou eventfd indisponible (errno %d)", errno);
  epoll_event evenement{};
  evenement.events = EPOLLIN;
  evenement.data.u64 = MarqueReveil;
  if (epoll_ctl(FEpoll, EPOLL_CTL_ADD, FReveil, &evenement) < 0)
    qFatal("Distributeur d'événements : eventfd non surveillé (errno %d)", errno);
}

TDistributeurEvenementsEpoll::~TDistributeurEvenementsEpoll() {
  if (FReveil >= 0) close(FReveil);
  if (FEpoll >= 0) close(FEpoll);
}

// --- Socket notifiers ---------------------------------------------------------------------------

void TDistributeurEvenementsEpoll::MettreAJourEpoll(int ADescripteur, TypeDescripteur& AEntree) {
  const uint32_t masque = (AEntree.Lecture ? uint32_t{EPOLLIN} : 0u) | (AEntree.Ecriture ? uint32_t{EPOLLOUT} : 0u) |
                          (AEntree.Exception ? uint32_t{EPOLLPRI} : 0u);
  if (masque == AEntree.Masque) return;
  if (masque == 0) {
    // The descriptor may already be closed (epoll then forgot it by itself): nothing to report.
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, ADescripteur, nullptr);
    FDescripteurs.erase(ADescripteur);
    return;
  }
  epoll_event evenement{};
  evenement.events = masque;
  int resultat;
  if (AEntree.Masque == 0) {
    AEntree.Generation = ++FGenerationDescripteurs;
    if (AEntree.Generation == 0) AEntree.Generation = ++FGenerationDescripteurs;
    evenement.data.u64 = DonneeDescripteur(ADescripteur, AEntree.Generation);
    resultat = epoll_ctl(FEpoll, EPOLL_CTL_ADD, ADescripteur, &evenement);
    if (resultat < 0 && errno == EEXIST) resultat = epoll_ctl(FEpoll, EPOLL_CTL_MOD, ADescripteur, &evenement);
  } else {
    evenement.data.u64 = DonneeDescripteur(ADescripteur, AEntree.Generation);
    resultat = epoll_ctl(FEpoll, EPOLL_CTL_MOD, ADescripteur, &evenement);
    // The descriptor was closed and its number given again without the notifiers going first: a
    // new generation, so that nothing left of the old one reaches the new notifiers.
    if (resultat < 0 && errno == ENOENT) {
      AEntree.Generation = ++FGenerationDescripteurs;
      if (AEntree.Generation == 0) AEntree.Generation = ++FGenerationDescripteurs;
      evenement.data.u64 = DonneeDescripteur(ADescripteur, AEntree.Generation);
      resultat = epoll_ctl(FEpoll, EPOLL_CTL_ADD, ADescripteur, &evenement);
    }
  }
  if (resultat < 0) {
    qWarning("Distributeur d'événements : descripteur %d non surveillé (errno %d)", ADescripteur, errno);
    AEntree.Masque = 0;
    return;
  }
  AEntree.Masque = masque;
}

void TDistributeurEvenementsEpoll::registerSocketNotifier(QSocketNotifier* ANotificateur) {
  if (!ANotificateur) return;
  const int descripteur = static_cast<int>(ANotificateur->socket());
  if (descripteur < 0) return;
  TypeDescripteur& entree = FDescripteurs[descripteur];
  if (entree.Direct) {
    qWarning("Distributeur d'événements : le descripteur %d est déjà surveillé directement", descripteur);
    return;
  }
  QSocketNotifier** place = nullptr;
  switch (ANotificateur->type()) {
    case QSocketNotifier::Read: place = &entree.Lecture; break;
    case QSocketNotifier::Write: place = &entree.Ecriture; break;
    case QSocketNotifier::Exception: place = &entree.Exception; break;
  }
  if (*place && *place != ANotificateur)
    qWarning("Distributeur d'événements : plusieurs notificateurs du même type sur le descripteur %d", descripteur);
  *place = ANotificateur;
  MettreAJourEpoll(descripteur, entree);
}

void TDistributeurEvenementsEpoll::unregisterSocketNotifier(QSocketNotifier* ANotificateur) {
  if (!ANotificateur) return;
  const auto trouve = FDescripteurs.find(static_cast<int>(ANotificateur->socket()));
  if (trouve == FDescripteurs.end() || trouve->second.Direct) return;
  TypeDescripteur& entree = trouve->second;
  for (QSocketNotifier** place : {&entree.Lecture, &entree.Ecriture, &entree.Exception})
    if (*place == ANotificateur) *place = nullptr;
  MettreAJourEpoll(trouve->first, entree);
}

bool TDistributeurEvenementsEpoll::SurveillerDirect(int ADescripteur, uint32_t AMasque,
                                                    IObservateurDescripteur* AObservateur) {
  if (ADescripteur < 0 || !AObservateur) return false;
  const auto trouve = FDescripteurs.find(ADescripteur);
  if (trouve != FDescripteurs.end()) return false;
  TypeDescripteur entree;
  entree.Direct = AObservateur;
  entree.MasqueDirect = AMasque;
  entree.Generation = ++FGenerationDescripteurs;
  if (entree.Generation == 0) entree.Generation = ++FGenerationDescripteurs;
  epoll_event evenement{};
  evenement.events = AMasque;
  evenement.data.u64 = DonneeDescripteur(ADescripteur, entree.Generation);
  if (epoll_ctl(FEpoll, EPOLL_CTL_ADD, ADescripteur, &evenement) < 0) return false;
  FDescripteurs.emplace(ADescripteur, entree);
  return true;
}

bool TDistributeurEvenementsEpoll::ChangerMasqueDirect(int ADescripteur, uint32_t AMasque) {
  const auto trouve = FDescripteurs.find(ADescripteur);
  if (trouve == FDescripteurs.end() || !trouve->second.Direct) return false;
  if (trouve->second.MasqueDirect == AMasque) return true;
  epoll_event evenement{};
  evenement.events = AMasque;
  evenement.data.u64 = DonneeDescripteur(ADescripteur, trouve->second.Generation);
  if (epoll_ctl(FEpoll, EPOLL_CTL_MOD, ADescripteur, &evenement) < 0) return false;
  trouve->second.MasqueDirect = AMasque;
  return true;
}

void TDistributeurEvenementsEpoll::RetirerDirect(int ADescripteur) {
  const auto trouve = FDescripteurs.find(ADescripteur);
  if (trouve == FDescripteurs.end() || !trouve->second.Direct) return;
  epoll_ctl(FEpoll, EPOLL_CTL_DEL, ADescripteur, nullptr);
  FDescripteurs.erase(trouve);
}

TDistributeurEvenementsEpoll* TDistributeurEvenementsEpoll::DuFilCourant() {
  return dynamic_cast<TDistributeurEvenementsEpoll*>(QAbstractEventDispatcher::instance());
}

int TDistributeurEvenementsEpoll::ActiverDescripteurs(const epoll_event* AEvenements, int ANombre) {
  int actives = 0;
  for (int i = 0; i < ANombre; ++i) {
    const uint64_t donnee = AEvenements[i].data.u64;
    if (donnee == MarqueReveil) continue;
    const int descripteur = static_cast<int>(static_cast<uint32_t>(donnee));
    const uint32_t generation = static_cast<uint32_t>(donnee >> 32);
    const uint32_t prets = AEvenements[i].events;
    {
      const auto trouve = FDescripteurs.find(descripteur);
      if (trouve != FDescripteurs.end() && trouve->second.Direct) {
        if (trouve->second.Generation == generation) {
          trouve->second.Direct->SurDescripteurPret(descripteur, prets);
          ++actives;
        }
        continue;
      }
    }
    // Read, write, exception, looked up again before each: a notifier's handler may stop, close or
    // replace the other notifiers of the descriptor (or of any other).
    static constexpr uint32_t Conditions[3] = {EPOLLIN | EPOLLHUP | EPOLLERR, EPOLLOUT | EPOLLHUP | EPOLLERR, EPOLLPRI};
    bool active = false;
    for (int genre = 0; genre < 3; ++genre) {
      if (!(prets & Conditions[genre])) continue;
      const auto trouve = FDescripteurs.find(descripteur);
      if (trouve == FDescripteurs.end() || trouve->second.Generation != generation) break;
      const TypeDescripteur& entree = trouve->second;
      QSocketNotifier* notificateur = genre == 0 ? entree.Lecture : genre == 1 ? entree.Ecriture : entree.Exception;
      if (!notificateur) continue;
      QEvent evenement(QEvent::SockAct);
      QCoreApplication::sendEvent(notificateur, &evenement);
      active = true;
      ++actives;
    }
    // A hang-up or an error on a descriptor watched only for exceptions goes to that notifier, or
    // the wait would return it at once for ever.
    if (!active && (prets & (EPOLLHUP | EPOLLERR))) {
      const auto trouve = FDescripteurs.find(descripteur);
      if (trouve != FDescripteurs.end() && trouve->second.Generation == generation && trouve->second.Exception) {
        QEvent evenement(QEvent::SockAct);
        QCoreApplication::sendEvent(trouve->second.Exception, &evenement);
        ++actives;
      }
    }
  }
  return actives;
}

// --- Timers -------------------------------------------------------------------------------------

void TDistributeurEvenementsEpoll::Planifier(int AIdentifiant, TypeMinuteur& AMinuteur) {
  AMinuteur.Generation = ++FGenerationMinuteurs;
  FTas.push_back({AMinuteur.Echeance, FOrdre++, AIdentifiant, AMinuteur.Generation});
  std::push_heap(FTas.begin(), FTas.end(), PlusTard{});
  // Stopped and restarted timers leave entries behind: past twice the live ones, the heap is
  // made again from the timers themselves.
  if (FTas.size() > 2 * FMinuteurs.size() + 1024) NettoyerTas();
}

void TDistributeurEvenementsEpoll::NettoyerTas() {
  FTas.erase(std::remove_if(FTas.begin(), FTas.end(),
                            [this](const TypeEntreeTas& e) {
                              const auto trouve = FMinuteurs.find(e.Identifiant);
                              return trouve == FMinuteurs.end() || trouve->second.Generation != e.Generation;
                            }),
             FTas.end());
  std::make_heap(FTas.begin(), FTas.end(), PlusTard{});
}

void TDistributeurEvenementsEpoll::registerTimer(int AIdentifiant, qint64 AIntervalle, Qt::TimerType AType,
                                                 QObject* AObjet) {
  if (AIdentifiant <= 0 || AIntervalle < 0 || !AObjet) {
    qWarning("Distributeur d'événements : minuteur refusé (identifiant %d, intervalle %lld)", AIdentifiant,
             static_cast<long long>(AIntervalle));
    return;
  }
  if (FMinuteurs.count(AIdentifiant)) unregisterTimer(AIdentifiant);
  qint64 intervalle = AIntervalle;
  // A very coarse timer keeps only whole seconds.
  if (AType == Qt::VeryCoarseTimer && intervalle > 0) intervalle = std::max<qint64>(1000, (intervalle + 500) / 1000 * 1000);
  TypeMinuteur& minuteur = FMinuteurs[AIdentifiant];
  minuteur.Objet = AObjet;
  minuteur.Intervalle = static_cast<int>(std::min<qint64>(AIntervalle, INT_MAX));
  minuteur.IntervalleNs = intervalle * 1000000;
  minuteur.Type = AType;
  minuteur.Echeance = Maintenant() + minuteur.IntervalleNs;
  FMinuteursParObjet[AObjet].push_back(AIdentifiant);
  Planifier(AIdentifiant, minuteur);
}

bool TDistributeurEvenementsEpoll::unregisterTimer(int AIdentifiant) {
  const auto trouve = FMinuteurs.find(AIdentifiant);
  if (trouve == FMinuteurs.end()) return false;
  const auto parObjet = FMinuteursParObjet.find(trouve->second.Objet);
  if (parObjet != FMinuteursParObjet.end()) {
    std::vector<int>& liste = parObjet->second;
    const auto position = std::find(liste.begin(), liste.end(), AIdentifiant);
    if (position != liste.end()) {
      *position = liste.back();
      liste.pop_back();
    }
    if (liste.empty()) FMinuteursParObjet.erase(parObjet);
  }
  // Its heap entries are left behind: the generation no longer matches.
  FMinuteurs.erase(trouve);
  if (FMinuteurs.empty()) FTas.clear();
  return true;
}

bool TDistributeurEvenementsEpoll::unregisterTimers(QObject* AObjet) {
  const auto parObjet = FMinuteursParObjet.find(AObjet);
  if (parObjet == FMinuteursParObjet.end()) return false;
  for (const int identifiant : parObjet->second) FMinuteurs.erase(identifiant);
  FMinuteursParObjet.erase(parObjet);
  if (FMinuteurs.empty()) FTas.clear();
  return true;
}

QList<QAbstractEventDispatcher::TimerInfo> TDistributeurEvenementsEpoll::registeredTimers(QObject* AObjet) const {
  QList<TimerInfo> liste;
  const auto parObjet = FMinuteursParObjet.find(AObjet);
  if (parObjet == FMinuteursParObjet.end()) return liste;
  for (const int identifiant : parObjet->second) {
    const TypeMinuteur& minuteur = FMinuteurs.at(identifiant);
    liste.append(TimerInfo(identifiant, minuteur.Intervalle, minuteur.Type));
  }
  return liste;
}

int TDistributeurEvenementsEpoll::remainingTime(int AIdentifiant) {
  const auto trouve = FMinuteurs.find(AIdentifiant);
  if (trouve == FMinuteurs.end()) return -1;
  const int64_t reste = trouve->second.Echeance - Maintenant();
  if (reste <= 0) return 0;
  return static_cast<int>(std::min<int64_t>((reste + 999999) / 1000000, INT_MAX));
}

int TDistributeurEvenementsEpoll::DelaiProchainMinuteur(int64_t AMaintenant) {
  while (!FTas.empty()) {
    const TypeEntreeTas& haut = FTas.front();
    const auto trouve = FMinuteurs.find(haut.Identifiant);
    if (trouve != FMinuteurs.end() && trouve->second.Generation == haut.Generation) {
      const int64_t reste = haut.Echeance - AMaintenant;
      if (reste <= 0) return 0;
      // Rounded up: waking before the due time would only turn the loop once for nothing.
      return static_cast<int>(std::min<int64_t>((reste + 999999) / 1000000, INT_MAX));
    }
    std::pop_heap(FTas.begin(), FTas.end(), PlusTard{});
    FTas.pop_back();
  }
  return -1;
}

int TDistributeurEvenementsEpoll::ActiverMinuteurs() {
  if (FTas.empty()) return 0;
  const int64_t maintenant = Maintenant();
  // The timers due now are taken off first: each fires at most once in a pass, however short its
  // interval (a zero timer fires once per pass). The list is a local one, since a handler may run
  // a nested loop that comes back here.
  std::vector<TypeEntreeTas> echus;
  echus.swap(FEchus);
  echus.clear();
  while (!FTas.empty() && FTas.front().Echeance <= maintenant) {
    std::pop_heap(FTas.begin(), FTas.end(), PlusTard{});
    echus.push_back(FTas.back());
    FTas.pop_back();
  }
  int actives = 0;
  for (const TypeEntreeTas& entree : echus) {
    const auto trouve = FMinuteurs.find(entree.Identifiant);
    // Stopped or started again by an earlier handler of this pass.
    if (trouve == FMinuteurs.end() || trouve->second.Generation != entree.Generation) continue;
    TypeMinuteur& minuteur = trouve->second;
    // The next due time, kept in step with the first, unless the loop fell behind.
    minuteur.Echeance += minuteur.IntervalleNs;
    if (minuteur.Echeance < maintenant) minuteur.Echeance = maintenant + minuteur.IntervalleNs;
    QObject* objet = minuteur.Objet;
    Planifier(entree.Identifiant, minuteur);
    QTimerEvent evenement(entree.Identifiant);
    QCoreApplication::sendEvent(objet, &evenement);
    ++actives;
  }
  echus.clear();
  if (echus.capacity() > FEchus.capacity()) echus.swap(FEchus);
  return actives;
}

// --- The pass -----------------------------------------------------------------------------------

void TDistributeurEvenementsEpoll::ViderReveil() {
  uint64_t valeur;
  while (read(FReveil, &valeur, sizeof valeur) < 0 && errno == EINTR) {
  }
  // Cleared after the read: a wake-up that comes in between finds the flag still set and writes
  // nothing, but what it announced was posted before, and the pass sends it next.
  FReveilEcrit.store(false, std::memory_order_release);
}

bool TDistributeurEvenementsEpoll::processEvents(QEventLoop::ProcessEventsFlags AOptions) {
  FInterrompu.store(false, std::memory_order_relaxed);
  emit awake();
  // A wake-up since the last pass: events were posted, and sending them is this pass's event (a
  // caller that turns the loop one pass at a time until a reply comes must see it, not block).
  const bool reveille = FReveilEcrit.load(std::memory_order_acquire);
  if (reveille) ViderReveil();
  QCoreApplication::sendPostedEvents();

  const bool minuteurs = !(AOptions & QEventLoop::X11ExcludeTimers);
  const bool sockets = !(AOptions & QEventLoop::ExcludeSocketNotifiers);
  const bool attendre =
      (AOptions & QEventLoop::WaitForMoreEvents) && !reveille && !FInterrompu.load(std::memory_order_acquire);
  if (attendre) emit aboutToBlock();
  if (FInterrompu.load(std::memory_order_acquire)) return false;

  int delai = 0;
  if (attendre) delai = minuteurs ? DelaiProchainMinuteur(Maintenant()) : -1;

  int actives = 0;
  if (sockets) {
    epoll_event evenements[EvenementsParAttente];
    int nombre = epoll_wait(FEpoll, evenements, EvenementsParAttente, delai);
    if (nombre < 0) nombre = 0;  // EINTR: the pass goes on with the timers
    bool poste = false;
    for (int i = 0; i < nombre; ++i)
      if (evenements[i].data.u64 == MarqueReveil) {
        ViderReveil();
        poste = true;
        ++actives;
      }
    actives += ActiverDescripteurs(evenements, nombre);
    // What woke the wait is sent in this pass.
    if (poste) QCoreApplication::sendPostedEvents();
  } else {
    // Sockets left out: only the wake-up is waited for.
    pollfd attente{FReveil, POLLIN, 0};
    if (poll(&attente, 1, delai) > 0) {
      ViderReveil();
      QCoreApplication::sendPostedEvents();
      ++actives;
    }
  }
  if (minuteurs) actives += ActiverMinuteurs();
  return actives > 0;
}

void TDistributeurEvenementsEpoll::wakeUp() {
  if (FReveilEcrit.exchange(true, std::memory_order_acq_rel)) return;
  const uint64_t un = 1;
  while (write(FReveil, &un, sizeof un) < 0 && errno == EINTR) {
  }
}

void TDistributeurEvenementsEpoll::interrupt() {
  FInterrompu.store(true, std::memory_order_release);
  wakeUp();
}

void InstallerDistributeurEvenements() {
  if (QCoreApplication::instance() || QAbstractEventDispatcher::instance()) return;
  QCoreApplication::setEventDispatcher(new TDistributeurEvenementsEpoll);
}

}  // namespace plateforme
