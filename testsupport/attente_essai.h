#pragma once
// Waiting in tests: the event loop turns in short steps until a condition holds or the delay runs
// out, so that a test never sleeps blindly and never hangs.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

inline bool Attendre(const std::function<bool()>& ACondition, int ADelai = 20000) {
  QElapsedTimer chrono;
  chrono.start();
  while (!ACondition()) {
    if (chrono.elapsed() > ADelai) return false;
    QEventLoop boucle;
    QTimer::singleShot(5, &boucle, &QEventLoop::quit);
    boucle.exec();
  }
  return true;
}
