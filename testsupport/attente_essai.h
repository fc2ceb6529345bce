#pragma once
// Waiting in tests: the event loop turns in short steps until a condition holds or the delay runs
// out, so that a test never sleeps blindly and never hangs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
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

// The next whole line a child process writes (a peer announcing its port, ...): waited for until it
// comes or the process ends; empty then, or after ADelai (which only bounds a failure: a busy
// machine may take many seconds to start an interpreter).
inline QByteArray LireLigneProcessus(QProcess& AProcessus, int ADelai = 120000) {
  QElapsedTimer chrono;
  chrono.start();
  while (!AProcessus.canReadLine()) {
    if (AProcessus.state() == QProcess::NotRunning || chrono.elapsed() > ADelai) return {};
    AProcessus.waitForReadyRead(500);
  }
  return AProcessus.readLine();
}
