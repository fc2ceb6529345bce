/*
 * Records the main thread as a weak token under a mutex. Until one is recorded, the check compares
 * the current thread with the Qt application's thread, and answers false when there is no
 * application.
 */
#include "thread_principal.h"

#include "jeton_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <mutex>

namespace {
std::mutex GVerrou;
std::weak_ptr<void> GThreadPrincipal;
bool GDefini = false;
}  // namespace

void DefinirThreadPrincipal() {
  std::lock_guard v(GVerrou);
  GThreadPrincipal = plateforme::JetonThreadCourant();
  GDefini = true;
}

bool EstThreadPrincipal() {
  {
    std::lock_guard v(GVerrou);
    if (GDefini) return plateforme::EstThreadCourant(GThreadPrincipal);
  }
  QCoreApplication* app = QCoreApplication::instance();
  return app && app->thread() == QThread::currentThread();
}
