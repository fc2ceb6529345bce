#pragma once
// Scheduled tasks: a piece of work done at a start instant and then every period, or once. A task
// is driven either by its own timer or by the scheduled-task service, which the message loop runs
// whenever it has nothing else to do. Instants are date-time values (days since 30 December 1899
// with the fraction of the day); the period is a duration in days, 0 meaning no period. Missed
// runs are not caught up: a late task runs once and is next due at the first period boundary
// after now. Timer delays longer than a timer can hold are planned in steps: the timer wakes
// earlier, finds the task not yet due and plans again. Main thread only.

#include "duree.h"
#include "evenements_multicast.h"
#include "horloge_injectable.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "resultat.h"
#include "services_application.h"

#include <QTimer>

#include <cstdint>
#include <exception>
#include <memory>

class ITachePlanifiee : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{F1DF3CB4-DF40-464E-8101-F9A0A39EEBBA}");
  // Runs the work when the task is active and due; AErreur receives its error.
  virtual void Executer(TRef<IErreur>& AErreur) = 0;
  virtual double GetDebut() = 0;
  virtual void SetDebut(double AValeur) = 0;
  virtual bool GetActive() = 0;
  virtual void SetActiveTache(bool AValeur) = 0;
  virtual bool GetImmediate() = 0;
  virtual void SetImmediate(bool AValeur) = 0;
  virtual bool GetUneSeuleFois() = 0;
  virtual void SetUneSeuleFois(bool AValeur) = 0;
  virtual TypeDuree GetPeriode() = 0;
  virtual void SetPeriode(TypeDuree AValeur) = 0;
  virtual void Traiter(TRef<IErreur>& AErreur) = 0;

 protected:
  ~ITachePlanifiee() = default;
};

// The event raised when a timer-driven task's run gave an error.
struct TErreurTachePlanifiee {
  using Signature = void(const TRef<ITachePlanifiee>& ATachePlanifiee, const TRef<IErreur>& AErreur);
};

class TCustomTachePlanifiee : public TObjetInterfacable, public ITachePlanifiee {
  ORB_INTERFACES(TObjetInterfacable, ITachePlanifiee)
 public:
  // The longest interval given to the timer at once (a timer holds at most 2^31 - 1 ms).
  static constexpr int64_t IntervalleMaximumTimer = 24LL * 3600 * 1000;
  // A task is not due while now minus its next instant is at most this (about 86 ms).
  static constexpr double ToleranceEcheance = 0.000001;

  // Without an events manager the task makes its own. AHorloge (which must outlive the task)
  // gives now; the system's clock when nil. Created without free-at-zero: its creator frees it.
  TCustomTachePlanifiee(TMulticastEventsManager* AGestionnaire, bool AParService, const THorloge* AHorloge = nullptr);

  void Executer(TRef<IErreur>& AErreur) override;
  double GetDebut() override { return FDebut; }
  void SetDebut(double AValeur) override;
  bool GetActive() override { return FActive; }
  void SetActiveTache(bool AValeur) override { SetActive(AValeur); }
  bool GetImmediate() override { return FImmediate; }
  void SetImmediate(bool AValeur) override;
  bool GetUneSeuleFois() override { return FUneSeuleFois; }
  void SetUneSeuleFois(bool AValeur) override;
  TypeDuree GetPeriode() override { return FPeriode; }
  void SetPeriode(TypeDuree AValeur) override { FPeriode = AValeur; }

  virtual void SetActive(bool AValeur);
  virtual void SurException(const std::exception& E);

  double ProchaineExecution() const { return FProchaineExecution; }
  bool ParService() const { return FParService; }
  TMulticastEventsManager* Gestionnaire() const { return FGestionnaire; }
  // The task's own timer (nil for a service-driven task).
  const QTimer* Timer() const { return FTimer.get(); }
  // The timer's event: runs the task, plans the timer again and publishes an error.
  void SurTimer();

  // The interval (ms) the timer planning gives for a next instant, a start, a period and now:
  // the delay to the next period boundary plus a margin of 5 % (60 s past 12,000 hundredths).
  static int64_t IntervalleTimer(double AProchaineExecution, double ADebut, double APeriode, double AMaintenant);

 protected:
  ~TCustomTachePlanifiee() override;
  double Maintenant() const;
  void PlanifierTimer();

 private:
  TMulticastEventsManager* FGestionnaire;
  std::unique_ptr<TMulticastEventsManager> FGestionnairePossede;
  const THorloge* FHorloge;
  double FDebut = 0;
  double FProchaineExecution = 0;
  bool FActive = false;
  bool FImmediate = false;
  bool FUneSeuleFois = false;
  TypeDuree FPeriode;
  std::unique_ptr<QTimer> FTimer;
  bool FParService;
};

// The application service that runs the service-driven tasks of the calling thread at each idle
// moment (kind S_Defaut, priority 1).
class TServiceTachesPlanifiees : public TServiceObjets {
 public:
  TServiceTachesPlanifiees();

 protected:
  ~TServiceTachesPlanifiees() override = default;
  void Travailler(TRef<IErreur>& AErreur) override;
};

// The scheduled-task service, made on demand and registered in the application services; released
// at the end of the process.
class TSingletonTachesPlanifiees : public TSingletonServiceObjets {
 public:
  static TRef<IServiceVelmora> Service(bool ACreer);
  static bool Ajouter(TObject* AObjet) { return TSingletonServiceObjets::Ajouter(&Service, AObjet); }
  static bool Enlever(TObject* AObjet) { return TSingletonServiceObjets::Enlever(&Service, AObjet); }
  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TSingletonTachesPlanifiees", &Finaliser};
};

ORB_CHAINE_RESSOURCE(STacheSansInterface, "TachePlanifiee", "STacheSansInterface",
                     "Tâche n'implémentant pas ITachePlanifiee");
ORB_CHAINE_RESSOURCE(SErreurServiceTaches, "TachePlanifiee", "SErreurServiceTaches",
                     "Erreur de TServiceTachesPlanifiees");
