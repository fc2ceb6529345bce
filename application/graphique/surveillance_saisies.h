#pragma once
// The input watch of the inactivity controller: an event filter on the whole application that
// hands the keyboard and mouse events of the main thread (those of modal dialogs included) to the
// current controller. EnregistrerModuleGraphique installs it as the controller's watch.

#include "controleur_activite_utilisateur.h"

#include <QObject>

class TFiltreSaisies : public QObject, public TSurveillanceSaisies {
  Q_OBJECT
 public:
  TFiltreSaisies();
  ~TFiltreSaisies() override;

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
};
