#include "horloge_injectable.h"

#include <chrono>

QDateTime THorlogeSysteme::Maintenant() const { return QDateTime::currentDateTime(); }

int64_t THorlogeSysteme::MillisecondesMonotones() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const THorloge& HorlogeSysteme() {
  static const THorlogeSysteme horloge;
  return horloge;
}
