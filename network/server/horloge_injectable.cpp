#include "horloge_injectable.h"

#include <chrono>

QDateTime THorlogeSysteme::Maintenant() const {
  // Each reading of the local time makes the C library check the time zone file again, which
  // weighed on every connection admitted (its record and the blacklist stamp the wall time): a
  // value read is handed out again for a few milliseconds of the steady clock, far finer than the
  // wall times are shown or kept (delays are measured on the steady clock).
  constexpr int64_t DureeValeurMurale = 10;
  thread_local int64_t lue = 0;
  thread_local QDateTime valeur;
  const int64_t maintenant = MillisecondesMonotones();
  if (!valeur.isValid() || maintenant - lue >= DureeValeurMurale || maintenant < lue) {
    valeur = QDateTime::currentDateTime();
    lue = maintenant;
  }
  return valeur;
}

int64_t THorlogeSysteme::MillisecondesMonotones() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const THorloge& HorlogeSysteme() {
  static const THorlogeSysteme horloge;
  return horloge;
}
