/*
 * Lets a thread wait for an asynchronous answer by pumping its own events in bounded steps.
 * Attendre runs one nested event pass limited by a timer, Reveiller wakes the event dispatcher of
 * the thread recorded at construction, and Interrompre sets a flag that makes the next Attendre
 * throw. AttendreAuPlus repeats such waits until a condition holds or a delay passes. An installed
 * function can replace the application-closing test.
 */
#include "attente_retour.h"

#include "exceptions.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {
TypeTestFermetureApplication GTestFermeture = nullptr;

// The recorded thread is the application's main thread when one exists, else the constructing
// thread.
QThread* ThreadAttendu() {
  if (QCoreApplication* application = QCoreApplication::instance()) return application->thread();
  return QThread::currentThread();
}
}  // namespace

void DefinirTestFermetureApplication(TypeTestFermetureApplication ATest) { GTestFermeture = ATest; }

bool ApplicationEnFermeture() {
  if (GTestFermeture) return GTestFermeture();
  return QCoreApplication::closingDown();
}

TAttenteRetourAsynchrone::TAttenteRetourAsynchrone(bool ALibererAZero)
    : TObjetInterfacable(ALibererAZero), FThread(ThreadAttendu()) {}

void TAttenteRetourAsynchrone::Attendre() {
  if (FInterrompu.load()) throw EAbort(LireChaine(STraitementInterrompu));
  if (ApplicationEnFermeture()) throw EAbort(LireChaine(SFermetureApplicationEnCours));
  // A nested loop of this thread: the timer bounds the wait when no event comes; a wake-up or any
  // event ends it sooner.
  QEventLoop boucle;
  QTimer limite;
  limite.setSingleShot(true);
  limite.start(DureeMaximaleAttenteMs);
  boucle.processEvents(QEventLoop::WaitForMoreEvents);
  limite.stop();
}

void TAttenteRetourAsynchrone::Reveiller() {
  QThread* thread = FThread.data();
  if (!thread) return;
  if (QAbstractEventDispatcher* repartiteur = QAbstractEventDispatcher::instance(thread)) repartiteur->wakeUp();
}

void TAttenteRetourAsynchrone::Interrompre() {
  FInterrompu.store(true);
  Reveiller();
}

bool AttendreAuPlus(IAttenteRetourAsynchrone* AAttente, const std::function<bool()>& ATermine, int ADelaiMs) {
  QElapsedTimer chrono;
  chrono.start();
  while (!ATermine()) {
    // The delay is checked only between waits, so a return can come up to one wait late; false
    // means ATermine never held.
    if (chrono.elapsed() >= ADelaiMs) return false;
    if (AAttente)
      AAttente->Attendre();
    else
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
