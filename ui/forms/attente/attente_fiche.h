#pragma once
// The wait screen with a trace: a text line, an optional progress gauge, an optional scrolling
// trace and a button that first interrupts the treatment and, once it is over, closes the window.
// Application-modal and on top while shown (the other windows take no input); hiding it ends that
// and counts as an interruption. TerminerEtAttendre waits in a nested event loop, not a spin,
// until the window is closed; a window that is not shown does not wait.
//
// TFichePatienceSkinnee is the application's wait window (application/services) drawn by this
// screen; InstallerFichePatienceSkinnee makes the application create it. Shown, it is on screen
// and painted before the caller goes on; its trace, text, value and interruption test let the
// wait windows show that work goes on while the caller works (AnimerFenetresAttente).

#include "forme_arrondie.h"
#include "services_interface_utilisateur.h"

#include <QPointer>
#include <QSize>
#include <QString>

class QLabel;
class TVmSkinMemo;
class TVmbsSkinButton;
class TVmbsSkinGauge;
class TVmbsSkinData;

ORB_CHAINE_RESSOURCE(FichePatience_RS_Fermer, "FichePatience", "FichePatience_RS_Fermer", "&Fermer");
ORB_CHAINE_RESSOURCE(FichePatience_RS_Chargement, "FichePatience", "FichePatience_RS_Chargement", "Chargement...");
void DeclarerChainesFichePatience();

// The client size on showing, from the width of the text line.
QSize CalculerTailleFichePatience(int ALargeurTexte, bool ABoutonActif, bool AAvecJauge, bool AAvecTrace);

class TVmFichePatience : public TVmSkinFormArrondie {
 public:
  explicit TVmFichePatience(QWidget* AParent = nullptr);
  void Initialiser() override;

  void AjouterTrace(const QString& ATexte);
  void TerminerEtAttendre();

  bool Interrompu() const { return FInterrompu; }
  bool Termine() const { return FTermine; }
  bool PlusRecentEnPremier() const { return FPlusRecentEnPremier; }
  QString Trace() const { return FTrace; }
  void SetTexte(const QString& ATexte);
  QString Texte() const;
  void SetValeur(int AValeur);

  QLabel* PanelTexte() const { return FPanelTexte; }
  QWidget* PanelTrace() const { return FPanelTrace; }
  QWidget* PanelGauge() const { return FPanelGauge; }
  QWidget* PanelBouton() const { return FPanelBouton; }
  TVmSkinMemo* Memo1() const { return FMemo; }
  TVmbsSkinGauge* ProgressBar() const { return FProgressBar; }
  TVmbsSkinButton* BtnInterrompre() const { return FBtnInterrompre; }

  // The window (not shown) with its settings.
  friend TVmFichePatience* CreerFichePatienceFenetre(TVmbsSkinData* ASkinData, const QString& ACaption,
                                                     const QString& ATexte, bool AAvecJauge, bool AInterruptible,
                                                     bool AAvecTrace, bool APlusRecentEnPremier);

 protected:
  void showEvent(QShowEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

 private:
  void InterrompreClick();
  void Disposer();
  void Quitter();

  QWidget* FPanelPere = nullptr;
  QLabel* FPanelTexte = nullptr;
  QWidget* FPanelTrace = nullptr;
  TVmSkinMemo* FMemo = nullptr;
  QWidget* FPanelGauge = nullptr;
  QLabel* FPanelPourcent = nullptr;
  TVmbsSkinGauge* FProgressBar = nullptr;
  QWidget* FPanelBouton = nullptr;
  TVmbsSkinButton* FBtnInterrompre = nullptr;
  bool FInterrompu = false;
  bool FTermine = false;
  bool FPlusRecentEnPremier = false;
  QString FTrace;
  class QEventLoop* FAttente = nullptr;
};

TVmFichePatience* CreerFichePatienceFenetre(TVmbsSkinData* ASkinData, const QString& ACaption, const QString& ATexte,
                                            bool AAvecJauge, bool AInterruptible, bool AAvecTrace,
                                            bool APlusRecentEnPremier);

// The application's wait window on this screen.
class TFichePatienceSkinnee : public TFichePatience {
 public:
  TFichePatienceSkinnee(const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                        bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete);
  void AjouterTrace(const QString& ATexte) override;
  void TerminerEtAttendre() override;
  bool GetInterrompu() override;
  void SetTexte(const QString& ATexte) override;
  // The window's gauge shows the value as a share of the range, in percent.
  void SetValeur(uint32_t AValeur) override;
  void SetValeurMin(uint32_t AValeur) override;
  void SetValeurMax(uint32_t AValeur) override;
  void Incrementer(int32_t ADelta) override;
  void Afficher() override;
  void Masquer() override;
  TVmFichePatience* Fenetre() const { return FFenetre.data(); }

 protected:
  ~TFichePatienceSkinnee() override;

 private:
  void MontrerValeur();

  QPointer<TVmFichePatience> FFenetre;
  uint32_t FMin = 0;
  uint32_t FMax = 100;
};

// The share of [AMin, AMax] that AValeur has reached, in percent (0 to 100).
int PourcentageProgression(uint32_t AValeur, uint32_t AMin, uint32_t AMax);

// Makes the application create TFichePatienceSkinnee for its wait windows.
void InstallerFichePatienceSkinnee();
