/*
 * Creates a child label with its text, geometry and optional object name, and moves a control
 * horizontally to sit a gap right of a reference.
 */
#include "disposition_controles.h"

#include <QLabel>
#include <QWidget>

QLabel* CreerLibellePlace(QWidget* AParent, const QString& ATexte, const QRect& AGeometrie, const char* ANom) {
  auto* l = new QLabel(ATexte, AParent);
  if (ANom) l->setObjectName(QString::fromLatin1(ANom));
  l->setGeometry(AGeometrie);
  return l;
}

void PlacerADroiteDe(QWidget* AControle, const QWidget* AReference, int AEcart) {
  if (!AControle) return;
  const int x = AEcart + (AReference ? AReference->x() + AReference->width() : 0);
  AControle->move(x, AControle->y());
}
