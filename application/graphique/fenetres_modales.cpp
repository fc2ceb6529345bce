/*
 * Closes every secondary window of the process in two passes. The first pass walks the top-level
 * widgets: it spares the main form and FicheProfile and cancels the other forms. The second pass
 * walks the top-level QWindows, skips those the first pass spared or handled, and posts Escape and
 * a queued close to each visible one. The two handle sets carry the first pass's choices into the
 * second, so a cancelled form is not also sent Escape.
 */
#include "fenetres_modales.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace {

const QString FicheProfile = QStringLiteral("FicheProfile");
const QString AttenteReponseServeur = QStringLiteral("AttenteReponseServeur");

QWidget* FichePrincipaleParDefaut() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) return w;
  return nullptr;
}

}  // namespace

bool FermerFenetresModales(QWidget* AFichePrincipale) {
  // A given widget is raised to its top-level window, so passing any child of the main form still
  // spares that form.
  QWidget* principale = AFichePrincipale ? AFichePrincipale->window() : FichePrincipaleParDefaut();
  bool touche = false;
  QSet<QWindow*> retenues;
  QSet<QWindow*> epargnees;
  if (principale && principale->windowHandle()) epargnees << principale->windowHandle();

  // 1. The forms: cancelled; hidden unless shown modally (those close through their result).
  for (QWidget* fiche : QApplication::topLevelWidgets()) {
    if (fiche == principale || !fiche->isWindow()) continue;
    if (fiche->objectName() == FicheProfile) {
      if (fiche->windowHandle()) epargnees << fiche->windowHandle();
      continue;
    }
    // A hidden form is skipped unless it is AttenteReponseServeur, which is cancelled even when
    // hidden so that its result reads Rejected.
    if (!fiche->isVisible() && fiche->objectName() != AttenteReponseServeur) continue;
    if (fiche->windowHandle()) retenues << fiche->windowHandle();
    touche = true;
    if (auto* dialogue = qobject_cast<QDialog*>(fiche)) {
      if (dialogue->isVisible() && dialogue->isModal())
        dialogue->reject();
      else {
        dialogue->setResult(QDialog::Rejected);
        dialogue->hide();
      }
    } else {
      fiche->hide();
    }
  }

  // 2. and 3. The other visible windows of the process: Escape, then a request to close.
  for (QWindow* fenetre : QGuiApplication::topLevelWindows()) {
    if (!fenetre->isVisible() || epargnees.contains(fenetre) || retenues.contains(fenetre)) continue;
    QCoreApplication::postEvent(fenetre, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(fenetre, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    // Queued like the two posted key events, so the close runs after Escape, and only once the
    // event loop runs.
    QMetaObject::invokeMethod(fenetre, &QWindow::close, Qt::QueuedConnection);
    touche = true;
  }
  return touche;
}
