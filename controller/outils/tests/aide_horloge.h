#pragma once
// A wall clock the tests move by hand.

#include "horloge_injectable.h"

#include <QDateTime>

class THorlogeOutilsEssai : public THorloge {
 public:
  explicit THorlogeOutilsEssai(const QDateTime& AMurale) : Murale(AMurale) {}
  QDateTime Murale;
  QDateTime Maintenant() const override { return Murale; }
  int64_t MillisecondesMonotones() const override { return Murale.toMSecsSinceEpoch(); }
};
