/*
 * Runs tasks at a start date-time and optional period, with times as day fractions. A task either
 * registers with a process-wide service, whose Travailler runs every registered task, or owns a
 * coarse QTimer. Executer performs a due task, advances its next execution past now, and turns the
 * task off when it has no period. PlanifierTimer arms the timer for the next boundary plus a
 * margin. SurTimer chains the two and then raises the task's error event. The service is made on
 * demand by TSingletonTachesPlanifiees::Service and released by Finaliser.
 */
#include "tache_planifiee.h"

#include "classe_finalisable.h"
#include "date_heure.h"
#include "exceptions.h"
#include "liste_objets.h"

#include <cmath>

// --- TCustomTachePlanifiee ----------------------------------------------------------------------

TCustomTachePlanifiee::TCustomTachePlanifiee(TMulticastEventsManager* AGestionnaire, bool AParService,
                                             const THorloge* AHorloge)
    : TObjetInterfacable(false), FGestionnaire(AGestionnaire), FHorloge(AHorloge), FParService(AParService) {
  // Without a supplied events manager the task owns one, so FGestionnaire is always usable by
  // SurTimer.
  if (!FGestionnaire) {
    FGestionnairePossede = std::make_unique<TMulticastEventsManager>();
    FGestionnaire = FGestionnairePossede.get();
  }
  if (FParService) {
    // A task run by the service gets no timer; the service's Travailler calls Executer instead.
    TSingletonTachesPlanifiees::Ajouter(this);
  } else {
    FTimer = std::make_unique<QTimer>();
    FTimer->setTimerType(Qt::CoarseTimer);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { SurTimer(); });
  }
}

TCustomTachePlanifiee::~TCustomTachePlanifiee() {
  if (FParService)
    TSingletonTachesPlanifiees::Enlever(this);
  else
    FTimer.reset();
}

double TCustomTachePlanifiee::Maintenant() const {
  // An injected clock replaces the system clock, so a schedule can be driven by a controlled time.
  const THorloge& h = FHorloge ? *FHorloge : HorlogeSysteme();
  return DateHeureDepuisQDateTime(h.Maintenant());
}

void TCustomTachePlanifiee::SetDebut(double AValeur) {
  FDebut = AValeur;
  // Moving the start also moves the next execution onto it.
  FProchaineExecution = AValeur;
}

void TCustomTachePlanifiee::SurException(const std::exception&) {}

void TCustomTachePlanifiee::Executer(TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  if (!FActive) return;
  // The next execution is never earlier than the start.
  FProchaineExecution = std::max(FProchaineExecution, FDebut);
  const double maintenant = Maintenant();
  // A task is only processed once now is past its next execution by more than the tolerance.
  if (maintenant - FProchaineExecution <= ToleranceEcheance) return;
  try {
    Traiter(AErreur);
  } catch (const Exception& e) {
    SurException(e);
  }
  const double p = double(FPeriode);
  if (p == 0) {
    SetActive(false);
  } else {
    // The next execution moves to the first period boundary after now: with next 10.0, period 1
    // and now 12.5, it moves by 3 to 13.0.
    FProchaineExecution += p * std::floor((maintenant - FProchaineExecution) / p + 1);
  }
}

int64_t TCustomTachePlanifiee::IntervalleTimer(double AProchaineExecution, double ADebut, double APeriode,
                                               double AMaintenant) {
  constexpr double uneSeconde = 1.0 / 86400.0;
  double delai = uneSeconde;
  // Without a period or a next execution, the timer simply fires again after one second.
  if (APeriode != 0 && AProchaineExecution != 0) {
    double echeance = ADebut;
    // For example, start 100.0, one-hour period (1/24) and now 100.1 give a due time of 100.125, a
    // delay of 36 minutes.
    if (ADebut < AMaintenant) echeance = ADebut + APeriode * std::floor((AMaintenant - ADebut) / APeriode + 1);
    delai = echeance - AMaintenant;
    if (delai == 0) delai = uneSeconde;
  }
  // Delays are whole milliseconds; a negative one cannot happen past the boundary computed above
  // but is held at 0 against rounding.
  const int64_t ms = std::max<int64_t>(0, std::llround(delai * 86400000.0));
  // The margin is 5% of the delay: 1000 ms gives 1050. It is capped at one minute once the delay
  // reaches 1 200 000 ms, so the 36-minute delay becomes 2 220 000 ms.
  int64_t marge = (ms / 100) * 5;
  if (ms / 100 > 12000) marge = 60000;
  return ms + marge;
}

void TCustomTachePlanifiee::PlanifierTimer() {
  if (!FTimer || !FActive || FDebut <= 0) return;
  const int64_t intervalle = IntervalleTimer(FProchaineExecution, FDebut, double(FPeriode), Maintenant());
  FTimer->stop();
  // The interval is clamped before its conversion to int.
  FTimer->setInterval(int(std::min(intervalle, IntervalleMaximumTimer)));
  FTimer->start();
}

void TCustomTachePlanifiee::SurTimer() {
  TRef<IErreur> erreur;
  Executer(erreur);
  // The timer is armed again before the error event, so a failing run does not stop the schedule.
  PlanifierTimer();
  if (erreur) {
    TRef<ITachePlanifiee> moi(static_cast<ITachePlanifiee*>(this));
    FGestionnaire->Event<TErreurTachePlanifiee>().Invoke(moi, erreur);
  }
}

void TCustomTachePlanifiee::SetActive(bool AValeur) {
  FActive = AValeur;
  if (AValeur)
    PlanifierTimer();
  else if (FTimer)
    FTimer->stop();
}

void TCustomTachePlanifiee::SetImmediate(bool AValeur) {
  FImmediate = AValeur;
  if (!AValeur) return;
  SetActive(true);
  SetUneSeuleFois(true);
  SetDebut(Maintenant());
  // The start has just changed: the timer is planned on it, also when it was 0 before.
  PlanifierTimer();
}

void TCustomTachePlanifiee::SetUneSeuleFois(bool AValeur) {
  FUneSeuleFois = AValeur;
  if (!AValeur) return;
  // With the period cleared, Executer turns the task off after its run.
  FPeriode = TypeDuree();
  SetActive(true);
}

// --- The service --------------------------------------------------------------------------------

// Named after the singleton that makes it, as the application services list it.
TServiceTachesPlanifiees::TServiceTachesPlanifiees() : TServiceObjets(QStringLiteral("TSingletonTachesPlanifiees")) {}

void TServiceTachesPlanifiees::Travailler(TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  TObjectList* liste = Objets();
  if (!liste) return;
  // A task may add or remove tasks while it runs: the walk goes over the list as it stood.
  std::vector<TObject*> taches;
  for (int i = 0; i < liste->Count(); ++i) taches.push_back((*liste)[i]);
  for (TObject* o : taches) {
    if (liste->IndexOf(o) < 0) continue;
    TRef<IErreur> erreur;
    auto* objet = dynamic_cast<TObjetInterfacable*>(o);
    TRef<ITachePlanifiee> tache = objet ? Supports<ITachePlanifiee>(objet->CommeInterface()) : nullptr;
    if (tache)
      tache->Executer(erreur);
    else
      erreur = CreerErreur(LireChaine(STacheSansInterface));
    // Each task's error is attached under AErreur, so one failing task does not stop the others.
    if (erreur) erreur->AjouterAErreurParent(AErreur, LireChaine(SErreurServiceTaches));
  }
}

namespace {
TServiceTachesPlanifiees* GServiceTachesPlanifiees = nullptr;

TRef<IServiceVelmora> RefServiceTaches(TServiceTachesPlanifiees* AService) {
  return TRef<IServiceVelmora>(static_cast<TServiceVelmora*>(AService));
}
}  // namespace

TRef<IServiceVelmora> TSingletonTachesPlanifiees::Service(bool ACreer) {
  // The service is made on the first call asking for it; later calls return the same one, and a
  // call without ACreer before that returns nil.
  if (!GServiceTachesPlanifiees && ACreer) {
    GServiceTachesPlanifiees = Creer<TServiceTachesPlanifiees>();
    TClasseFinalisable::InscrireFinalisation(Classe);
    TServicesApplication::Ajouter(RefServiceTaches(GServiceTachesPlanifiees), S_Defaut, 1, true);
  }
  return GServiceTachesPlanifiees ? RefServiceTaches(GServiceTachesPlanifiees) : nullptr;
}

void TSingletonTachesPlanifiees::Finaliser() {
  if (!GServiceTachesPlanifiees) return;
  TServicesApplication::Enlever(RefServiceTaches(GServiceTachesPlanifiees));
  GServiceTachesPlanifiees->Liberer();
  // The pointer is reset so a later Service(true) makes a new service.
  GServiceTachesPlanifiees = nullptr;
}
