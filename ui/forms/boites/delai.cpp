/*
 * Drives a form's delay timer: a nonzero delay (re)starts it, zero frees it, and each tick closes
 * the form only while it is visible and modal.
 */
#include "delai.h"

void TVmCustomDelai::SetDelai(int AMillisecondes) {
  if (FForme == nullptr) return;
  if (AMillisecondes == 0) {
    delete FMinuterie.data();
    return;
  }
  if (FMinuterie == nullptr) {
    FMinuterie = new QTimer(FForme);
    QObject::connect(FMinuterie, &QTimer::timeout, FForme, [this] { TerminerDelai(); });
  }
  FMinuterie->stop();
  FMinuterie->setInterval(AMillisecondes);
  FMinuterie->start();
}

void TVmCustomDelai::TerminerDelai() {
  if (FForme && FForme->isVisible() && FForme->isModal()) FForme->close();
}
