#pragma once
// The wait object of the code that waits for a peer's answer on the main thread: each Attendre
// handles the events of the thread's loop (for at most a short while, so that the waiter checks its
// own conditions and its time limit again), Reveiller wakes the loop from any thread, Interrompre
// makes the next Attendre raise EAbort. AttendreAuPlus is the bounded wait built on it: no answer
// is ever waited for without a limit.

#include "attente_retour_asynchrone.h"
#include "chaines_ressources.h"
#include "objet_interfacable.h"

#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>

ORB_CHAINE_RESSOURCE(STraitementInterrompu, "Ordres", "STraitementInterrompu", "Le traitement a été interrompu.");
ORB_CHAINE_RESSOURCE(SFermetureApplicationEnCours, "Ordres", "SFermetureApplicationEnCours",
                     "Fermeture de l'application en cours");

// Whether the application is closing; the application layer installs its own test. Without one,
// the application is closing when the Qt application object is shutting down.
using TypeTestFermetureApplication = bool (*)();
void DefinirTestFermetureApplication(TypeTestFermetureApplication ATest);
bool ApplicationEnFermeture();

class TAttenteRetourAsynchrone : public TObjetInterfacable, public IAttenteRetourAsynchrone {
  ORB_INTERFACES(TObjetInterfacable, IAttenteRetourAsynchrone)
 public:
  // The longest one Attendre handles events before it returns to its caller.
  static constexpr int DureeMaximaleAttenteMs = 100;

  // The thread whose loop is waited on is the main thread (the Qt application's), or the creating
  // thread when there is no application object.
  explicit TAttenteRetourAsynchrone(bool ALibererAZero = true);

  // Raises EAbort "Le traitement a été interrompu." once interrupted, EAbort "Fermeture de
  // l'application en cours" while the application closes; else handles the pending events of the
  // loop, waiting for one at most DureeMaximaleAttenteMs.
  void Attendre() override;
  void Reveiller() override;
  void Interrompre() override;

  bool EstInterrompu() const { return FInterrompu.load(); }

 protected:
  ~TAttenteRetourAsynchrone() override = default;

 private:
  std::atomic<bool> FInterrompu{false};
  QPointer<QThread> FThread;
};

// Calls AAttente->Attendre until ATermine answers true (true) or ADelaiMs milliseconds have passed
// (false). The exceptions of Attendre (interruption, closing application) pass through.
bool AttendreAuPlus(IAttenteRetourAsynchrone* AAttente, const std::function<bool()>& ATermine, int ADelaiMs);
