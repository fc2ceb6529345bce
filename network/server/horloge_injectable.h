#pragma once
// The time the server's protection rules run on. THorloge gives the wall time (shown to the
// administrator, stamped on records) and a steady count of milliseconds (every delay is measured
// on it, so that a change of the system clock neither lifts nor prolongs a ban). The rules take a
// clock at construction; tests hand them one they move forward themselves.

#include <QDateTime>

#include <cstdint>

class THorloge {
 public:
  virtual ~THorloge() = default;
  // The local wall time (the system clock may hand out one reading for a few milliseconds).
  virtual QDateTime Maintenant() const = 0;
  // Milliseconds on a steady clock, from an arbitrary origin.
  virtual int64_t MillisecondesMonotones() const = 0;
};

// The system's clocks.
class THorlogeSysteme : public THorloge {
 public:
  QDateTime Maintenant() const override;
  int64_t MillisecondesMonotones() const override;
};

// One shared system clock, for rules given none.
const THorloge& HorlogeSysteme();
