/*
 * Sends any exception that escapes the delivery of a Qt event to the global application's handler,
 * or logs it when there is none, and reports the event as not handled.
 */
#include "application_qt.h"

#include "application_velmora.h"

bool TApplicationQt::notify(QObject* AReceveur, QEvent* AEvenement) {
  try {
    return QCoreApplication::notify(AReceveur, AEvenement);
  } catch (...) {
    try {
      if (TInstanceApplicationVelmora::Existe())
        TInstanceApplicationVelmora::Instance()->GererException(std::current_exception());
      else
        qCritical("Exception non traitée dans la boucle de messages");
    } catch (...) {
    }
    return false;
  }
}
