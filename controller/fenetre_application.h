#pragma once
// The controller's application object with its main window: the skin manager and its two colour
// sets, the skinned message boxes, the main window made over the core and the server, shown, its
// start-up activation ended (plannings tab or logo), the waiting messages shown at idle moments,
// the rival controller's warning in a message box; behind the application object, the toolkit's
// hint manager, dialog-text service, wait windows and the per-user registry of placements.

#include "noyau_application.h"

#include <QPointer>
#include <QTimer>

class QWidget;

class TApplicationControleurFenetre : public TApplicationControleur {
 public:
  TApplicationControleurFenetre();
  QWidget* Fenetre() const { return FFenetre; }
  void Initialiser() override;
  void Terminer() override;

 protected:
  ~TApplicationControleurFenetre() override;
  void CreerFenetre() override;
  void MontrerFenetre() override;
  void TerminerActivationFenetre() override;
  void LibererFenetre() override;
  void RafraichirSurInactivite() override;
  void SignalerAutreControleur(const QString& AMessage) override;
  void SignalerErreurReseau(const QString& AMessage) override;
  void SurEtatServeur() override;
  void SurChangementServeur() override;

 private:
  QWidget* FFenetre = nullptr;
  // Closes the modal windows once the system asked the program to stop.
  QPointer<QTimer> FFermetureModales;
};

#include "fenetre_services.h"
