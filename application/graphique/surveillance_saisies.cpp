/*
 * Forwards input events to the current inactivity controller through a filter that the constructor
 * installs on the application object and the destructor removes. With no application object,
 * nothing is installed or removed.
 */
#include "surveillance_saisies.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>

TFiltreSaisies::TFiltreSaisies() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

TFiltreSaisies::~TFiltreSaisies() {
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool TFiltreSaisies::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // The controller is looked up at each event, so while none exists, events are only passed on.
  TControleurActiviteUtilisateur* controleur = TControleurActiviteUtilisateur::Courant();
  if (!controleur) return QObject::eventFilter(AObjet, AEvenement);
  switch (AEvenement->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      controleur->SignalerSaisie();
      break;
    case QEvent::MouseMove:
      controleur->SignalerMouvementSouris(static_cast<QMouseEvent*>(AEvenement)->globalPosition().toPoint(),
                                          QGuiApplication::applicationState() == Qt::ApplicationActive);
      break;
    default:
      break;
  }
  // The event always goes on.
  return QObject::eventFilter(AObjet, AEvenement);
}
