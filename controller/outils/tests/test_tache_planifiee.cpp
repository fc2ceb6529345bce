/*
 * Tests scheduled tasks against a test clock. IntervalleTimer turns the next run time into a timer
 * delay in milliseconds with a small margin. Executer runs a task only when it is active and due,
 * then plans the next run. A run that is several periods late happens once, and a task with no
 * period stops after it runs. Timer-driven tasks cap long delays and plan again when they wake
 * early, and they publish their errors as an event. The service runs every due task and gathers
 * their errors under one parent.
 */
#include "aide_horloge.h"
#include "date_heure.h"
#include "exceptions.h"
#include "tache_planifiee.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Dates are day numbers with the time as a fraction, so one hour is 1/24; 46000.5 is noon of some
// day.
constexpr double UneHeure = 1.0 / 24;

// A task that counts its runs and the exceptions handed to SurException; Travail, when set, does
// the work.
class TTacheEssai : public TCustomTachePlanifiee {
 public:
  using TCustomTachePlanifiee::TCustomTachePlanifiee;
  std::function<void(TRef<IErreur>&)> Travail;
  int Executions = 0;
  int Exceptions = 0;
  void Traiter(TRef<IErreur>& AErreur) override {
    ++Executions;
    if (Travail) Travail(AErreur);
  }
  void SurException(const std::exception&) override { ++Exceptions; }
};

struct TTacheTest : ::testing::Test {
  // A fixed wall clock that tests move forward by reassigning Murale.
  THorlogeOutilsEssai Horloge{QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
  double Maintenant() const { return DateHeureDepuisQDateTime(Horloge.Murale); }
  // Tasks made with AParService true are run here through Executer or the service, and those made
  // with false through their own timer.
  TTacheEssai* Nouvelle(bool AParService) {
    Taches.push_back(Creer<TTacheEssai>(nullptr, AParService, &Horloge));
    return Taches.back();
  }
  // Tasks are released with Liberer rather than deleted.
  ~TTacheTest() override {
    for (TTacheEssai* t : Taches) t->Liberer();
  }
  std::vector<TTacheEssai*> Taches;
};

// Expected delay plus margin: a one-hour delay gives 3,600,000 + 60,000, ten seconds give 10,000 +
// 500, and one second gives 1,000 + 50. A start 2.5 h in the past with an hourly period lands on
// the next boundary, 0.5 h away (1,800,000). A start exactly on a boundary counts as past, giving
// a full hour.
TEST(TacheIntervalle, DelaiEtMarge) {
  const double t = 46000.5;
  struct Cas {
    double Prochaine, Debut, Periode, Maintenant;
    int64_t Attendu;
  } cas[] = {
      {t + UneHeure, t + UneHeure, 1.0, t, 3'600'000 + 60'000},      // an hour ahead, daily
      {t + 10.0 / 86400, t + 10.0 / 86400, 1.0, t, 10'000 + 500},    // ten seconds ahead
      {t + UneHeure, t + UneHeure, 0.0, t, 1'000 + 50},              // no period: one second
      {0, t + UneHeure, 1.0, t, 1'050},                              // never planned: one second
      {t, t - 2.5 * UneHeure, UneHeure, t, 1'800'000 + 60'000},      // past start: next boundary
      {t, t - 2 * UneHeure, UneHeure, t, 3'600'000 + 60'000},        // exactly on a boundary: the next one
  };
  for (const Cas& c : cas)
    EXPECT_EQ(TCustomTachePlanifiee::IntervalleTimer(c.Prochaine, c.Debut, c.Periode, c.Maintenant), c.Attendu)
        << c.Debut - t;
}

// Three periods and ten minutes late, the task runs only once, and a second call at the same time
// does nothing. The next run keeps the start's phase: it is set to now + 1 h − 10 min, not now + 1
// h.
TEST_F(TTacheTest, EnRetardDeTroisPeriodesTourneUneFois) {
  TTacheEssai* tache = Nouvelle(true);
  tache->SetPeriode(TypeDuree(UneHeure));
  tache->SetDebut(Maintenant() - 3 * UneHeure - 10.0 / 1440);
  tache->SetActive(true);
  TRef<IErreur> erreur;
  tache->Executer(erreur);
  tache->Executer(erreur);
  EXPECT_EQ(tache->Executions, 1);
  EXPECT_NEAR(tache->ProchaineExecution(), Maintenant() + UneHeure - 10.0 / 1440, 1e-9);
  EXPECT_TRUE(tache->GetActive());
}

// With no period the task runs once and then deactivates, so the second call does nothing.
TEST_F(TTacheTest, SansPeriodeTourneUneFoisPuisSArrete) {
  TTacheEssai* tache = Nouvelle(true);
  tache->SetDebut(Maintenant() - UneHeure);
  tache->SetActive(true);
  TRef<IErreur> erreur;
  tache->Executer(erreur);
  tache->Executer(erreur);
  EXPECT_EQ(tache->Executions, 1);
  EXPECT_FALSE(tache->GetActive());
}

// A start 0.5e-6 day (about 43 ms) in the past is not yet due, 1.5e-6 day (about 130 ms) is due,
// and a start an hour ahead is not.
TEST_F(TTacheTest, ToleranceDEcheance) {
  for (auto [ecart, attendu] : {std::pair{0.5e-6, 0}, std::pair{1.5e-6, 1}, std::pair{-UneHeure, 0}}) {
    TTacheEssai* tache = Nouvelle(true);
    tache->SetDebut(Maintenant() - ecart);
    tache->SetActive(true);
    TRef<IErreur> erreur;
    tache->Executer(erreur);
    EXPECT_EQ(tache->Executions, attendu) << ecart;
  }
}

// The task was never activated, so it does not run even though it is an hour overdue.
TEST_F(TTacheTest, InactiveNeTournePas) {
  TTacheEssai* tache = Nouvelle(true);
  tache->SetDebut(Maintenant() - UneHeure);
  TRef<IErreur> erreur;
  tache->Executer(erreur);
  EXPECT_EQ(tache->Executions, 0);
}

TEST_F(TTacheTest, ExceptionsDuTravail) {
  TTacheEssai* tache = Nouvelle(true);
  tache->SetPeriode(TypeDuree(UneHeure));
  tache->SetDebut(Maintenant() - UneHeure);
  tache->SetActive(true);
  tache->Travail = [](TRef<IErreur>&) { throw Exception(QStringLiteral("panne")); };
  TRef<IErreur> erreur;
  // An Exception from the work is caught and passed to SurException rather than thrown.
  EXPECT_NO_THROW(tache->Executer(erreur));
  EXPECT_EQ(tache->Exceptions, 1);
  // Other exceptions pass on.
  Horloge.Murale = Horloge.Murale.addSecs(2 * 3600);
  tache->Travail = [](TRef<IErreur>&) { throw std::runtime_error("autre"); };
  EXPECT_THROW(tache->Executer(erreur), std::runtime_error);
}

TEST_F(TTacheTest, InterrupteursImmediatEtUneSeuleFois) {
  TTacheEssai* tache = Nouvelle(false);
  tache->SetPeriode(TypeDuree(1.0));
  // Setting Immediate also makes the task active and one-shot, with period 0 and a start of now.
  // Its timer is then 1,050 ms, the one-second case above.
  tache->SetImmediate(true);
  EXPECT_TRUE(tache->GetActive());
  EXPECT_TRUE(tache->GetUneSeuleFois());
  EXPECT_EQ(double(tache->GetPeriode()), 0.0);
  EXPECT_DOUBLE_EQ(tache->GetDebut(), Maintenant());
  ASSERT_TRUE(tache->Timer()->isActive());
  EXPECT_EQ(tache->Timer()->interval(), 1050);
  Horloge.Murale = Horloge.Murale.addSecs(1);
  // Once the second has passed the timer fires, the task runs once, deactivates and stops its
  // timer.
  tache->SurTimer();
  EXPECT_EQ(tache->Executions, 1);
  EXPECT_FALSE(tache->GetActive());
  EXPECT_FALSE(tache->Timer()->isActive());
  // Switching off only stores.
  tache->SetUneSeuleFois(false);
  EXPECT_FALSE(tache->GetActive());
}

TEST_F(TTacheTest, TimerPlanifieEtReplanifieLesLongsDelais) {
  TTacheEssai* tache = Nouvelle(false);
  tache->SetPeriode(TypeDuree(1.0));
  tache->SetDebut(Maintenant() + UneHeure);
  tache->SetActive(true);
  // One hour ahead with a daily period gives 3,600,000 + 60,000 ms.
  EXPECT_EQ(tache->Timer()->interval(), 3'660'000);
  // Sixty days ahead is beyond what a timer holds: the timer wakes within its range, finds the
  // task not due and plans again.
  tache->SetDebut(Maintenant() + 60);
  tache->SetActive(true);
  EXPECT_EQ(tache->Timer()->interval(), TCustomTachePlanifiee::IntervalleMaximumTimer);
  Horloge.Murale = Horloge.Murale.addDays(1);
  // Woken after one day, the task is not yet due, so it does not run and its timer is armed again.
  tache->SurTimer();
  EXPECT_EQ(tache->Executions, 0);
  EXPECT_TRUE(tache->Timer()->isActive());
  Horloge.Murale = Horloge.Murale.addDays(59).addSecs(1);
  tache->SurTimer();
  EXPECT_EQ(tache->Executions, 1);
  // After the run the next one is a day away, which is still beyond the cap.
  EXPECT_EQ(tache->Timer()->interval(), TCustomTachePlanifiee::IntervalleMaximumTimer);
  tache->SetActive(false);
  EXPECT_FALSE(tache->Timer()->isActive());
}

TEST_F(TTacheTest, ErreurDUneTacheATimerPubliee) {
  TTacheEssai* tache = Nouvelle(false);
  tache->SetDebut(Maintenant() - UneHeure);
  tache->SetActive(true);
  // The work reports an error through its out parameter rather than by throwing.
  tache->Travail = [](TRef<IErreur>& e) { e = CreerErreur(QStringLiteral("échec")); };
  QString recu;
  // The error is delivered through the TErreurTachePlanifiee event of the task's manager, together
  // with the task.
  tache->Gestionnaire()->Event<TErreurTachePlanifiee>().Add(
      this, std::function<void(const TRef<ITachePlanifiee>&, const TRef<IErreur>&)>(
                [&](const TRef<ITachePlanifiee>& t, const TRef<IErreur>& e) {
                  EXPECT_TRUE(t);
                  recu = e->GetMessage();
                }));
  tache->SurTimer();
  EXPECT_EQ(recu, QStringLiteral("échec"));
}

// An object registered as a task that does not implement ITachePlanifiee.
class TObjetSansTache : public TObject {};

// Both tasks are due; only b reports an error, and the intruder adds a second child error after
// it.
TEST_F(TTacheTest, ServiceRassembleLesErreurs) {
  TTacheEssai* a = Nouvelle(true);
  TTacheEssai* b = Nouvelle(true);
  for (TTacheEssai* t : {a, b}) {
    t->SetDebut(Maintenant() - UneHeure);
    t->SetActive(true);
  }
  b->Travail = [](TRef<IErreur>& e) { e = CreerErreur(QStringLiteral("b en panne")); };
  TObjetSansTache intrus;
  ASSERT_TRUE(TSingletonTachesPlanifiees::Ajouter(&intrus));
  EXPECT_EQ(TServicesApplication::Nombre(S_Defaut, 1), 1);
  EXPECT_EQ(TSingletonTachesPlanifiees::Service(false)->GetNom(), QStringLiteral("TSingletonTachesPlanifiees"));
  TRef<IErreur> resultat;
  TSingletonService::Invoquer(&TSingletonTachesPlanifiees::Service, resultat);
  TSingletonTachesPlanifiees::Enlever(&intrus);
  EXPECT_EQ(a->Executions, 1);
  EXPECT_EQ(b->Executions, 1);
  ASSERT_TRUE(resultat);
  EXPECT_EQ(resultat->GetMessage(), QStringLiteral("Erreur de TServiceTachesPlanifiees"));
  ASSERT_EQ(resultat->NombreResultats(), 2);
  EXPECT_EQ(resultat->GetResultats()[0]->GetMessage(), QStringLiteral("b en panne"));
  EXPECT_EQ(resultat->GetResultats()[1]->GetMessage(), QStringLiteral("Tâche n'implémentant pas ITachePlanifiee"));
  // Nothing due: no result.
  TSingletonService::Invoquer(&TSingletonTachesPlanifiees::Service, resultat);
  // Neither task has a period, so both went inactive after their run; with the intruder removed
  // nothing is due, and the result is null.
  EXPECT_FALSE(resultat);
}

}  // namespace
