#pragma once
// Small helpers the screens lay out their plain controls with: a label at its place, a control put
// to the right of another.

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// A label of AParent showing ATexte at AGeometrie; named ANom when one is given (the screens find
// some of their labels by name).
QLabel* CreerLibellePlace(QWidget* AParent, const QString& ATexte, const QRect& AGeometrie, const char* ANom = nullptr);

// Sets the control's left to the gap plus, with a reference, the reference's left and width; its
// top stays.
void PlacerADroiteDe(QWidget* AControle, const QWidget* AReference, int AEcart);
