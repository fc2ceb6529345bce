#include "boucle_locale.h"

#include "application_velmora.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

bool TBoucleLocale::ArretDemande() { return TApplicationPlateforme::Terminated(); }

bool TBoucleLocale::ConditionRemplie() const {
  try {
    return FFini && FFini();
  } catch (...) {
    return false;
  }
}

void TBoucleLocale::Verifier() {
  // Once asked to end, the loop is left alone: asking again would interrupt every pass of a loop
  // nested inside this one.
  if (!FEnCours || FQuittee || FArret) return;
  if (ConditionRemplie()) {
    FQuittee = true;
    FBoucle.quit();
  } else if (ArretDemande()) {
    FArret = true;
    FBoucle.quit();
  }
}

void TBoucleLocale::Quitter() {
  if (!FEnCours || FQuittee) return;
  FQuittee = true;
  FBoucle.quit();
}

bool TBoucleLocale::Executer(std::function<bool()> AFini) {
  if (FEnCours) return false;
  FFini = std::move(AFini);
  FQuittee = false;
  FArret = false;
  if (ConditionRemplie()) return true;
  if (ArretDemande()) return false;
  // The condition is asked whenever the loop has handled what was waiting and before it waits
  // again (a stop asked from a signal wakes the loop up).
  QAbstractEventDispatcher* distributeur = QAbstractEventDispatcher::instance();
  QMetaObject::Connection avant, apres;
  if (distributeur) {
    avant = QObject::connect(distributeur, &QAbstractEventDispatcher::aboutToBlock, &FBoucle, [this] { Verifier(); });
    apres = QObject::connect(distributeur, &QAbstractEventDispatcher::awake, &FBoucle, [this] { Verifier(); });
  }
  struct TFin {
    TBoucleLocale& Boucle;
    QMetaObject::Connection& Avant;
    QMetaObject::Connection& Apres;
    ~TFin() {
      Boucle.FEnCours = false;
      QObject::disconnect(Avant);
      QObject::disconnect(Apres);
    }
  } fin{*this, avant, apres};
  FEnCours = true;
  // Returns at once (-1) when Qt's application has ended its loops already.
  FBoucle.exec();
  // Ended by the condition or by hand; otherwise by the program's stop, or by Qt's application
  // ending every loop.
  return FQuittee || ConditionRemplie();
}
