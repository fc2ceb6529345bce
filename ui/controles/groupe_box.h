#pragma once
// Group boxes and the skinned panel.
// TVmCustomGroupBox: a frame with rounded corners (the top-left one square) whose caption sits in
// a band above the client area. The group box paints the band, the caption over the frame's top
// line and the frame; its children go into Client(), an inner widget at (BorderWidth, band +
// BorderWidth), so child coordinates are client coordinates. The window's shape is the rounded
// outline joined with the top of the band.
// TVmCustomCheckBoxGroupBox puts a real check box (CaseTitre) in the band in place of the caption.
// TVmCustomSkinPanel is a panel whose colour comes from the skin, with resize, paint and skin
// events. The skinned group boxes add the skin binding.

#include "arrondi.h"
#include "bouton_image.h"
#include "case_a_cocher.h"
#include "groupe_alignement.h"
#include "panel_perso.h"
#include "skinnable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class TVmCustomGroupBox : public QWidget, public TArrondissableDelegue, public ITransmetteurActivable {
 public:
  explicit TVmCustomGroupBox(QWidget* AParent = nullptr);
  ~TVmCustomGroupBox() override;
  TVmCustomArrondi& Arrondi() const override { return *FArrondi; }

  // Where the children go.
  QWidget* Client() const { return FClient; }
  TVmAlignLayout* Alignement() const { return FAlignement; }

  int BorderWidth() const { return FBorderWidth; }
  // The value kept is at least round(0.3 x radius) + the frame's border width.
  void SetBorderWidth(int AValeur);
  virtual QString Caption() const { return FCaption; }
  virtual void SetCaption(const QString& ACaption);
  bool GestionActivation = true;
  TColor CouleurLibelleInactif = 0xB3B3B3;
  // The background of the band; the parent's colour while none is set.
  TColor Color() const;
  void SetColor(TColor AValeur);
  int Tag() const { return FTag; }
  virtual void SetTag(int AValeur) { FTag = AValeur; }

  // The height of "W" in the control's font.
  int HauteurW() const;
  // The height of the caption band.
  virtual int HauteurBande() const { return HauteurW(); }
  // The rectangle of the frame (the window's coordinates).
  QRect RectangleCadre() const;
  // The window's shape: the rounded outline joined with the top of the band.
  QRegion RegionFenetre() const;

  TNotifyEvent GetSurActivationB() const override { return FTransmetteur.GetSurActivationB(); }
  void SetSurActivationB(TNotifyEvent AEvenement) override { FTransmetteur.SetSurActivationB(std::move(AEvenement)); }
  void MAJActivationDesDescandants(bool AActivation) override { FTransmetteur.MAJActivationDesDescandants(AActivation); }

 protected:
  // Places the client area (and the caption check box) after a change of geometry.
  virtual void Disposer();
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

 private:
  std::unique_ptr<TVmCustomArrondi> FArrondi;
  TVmTransmetteurActivation FTransmetteur;
  QWidget* FClient = nullptr;
  TVmAlignLayout* FAlignement = nullptr;
  int FBorderWidth = 10;
  QString FCaption;
  std::optional<TColor> FColor;
  int FTag = 0;
};

class TVmCustomCheckBoxGroupBox : public TVmCustomGroupBox {
 public:
  explicit TVmCustomCheckBoxGroupBox(QWidget* AParent = nullptr);

  TVmCustomCheckBox* CaseTitre() const { return FCaseTitre; }
  // The height of the caption box.
  int HauteurCase() const { return FCaseTitre ? FCaseTitre->height() : 0; }
  int HauteurBande() const override { return std::max(HauteurW(), HauteurCase()); }

  QString Caption() const override;
  void SetCaption(const QString& ACaption) override;
  bool CBChecked() const { return FCaseTitre->Checked(); }
  // Through the box's setter (OnCBClick fires), then a deferred repaint of the box.
  void SetCBChecked(bool AValeur);
  TCheckBoxState CBState() const { return FCaseTitre->State(); }
  void SetCBState(TCheckBoxState AValeur);
  bool CBAllowGrayed() const { return FCaseTitre->AllowGrayed(); }
  void SetCBAllowGrayed(bool AValeur) { FCaseTitre->SetAllowGrayed(AValeur); }
  void SetCouleurCoche(TColor ACouleur);
  void SetCouleurEnfonce(TColor ACouleur);
  void SetTag(int AValeur) override;
  int TagCase() const { return FTagCase; }
  // The box's click.
  TNotifyEvent OnCBClick;
  // How many deferred repaints of the box were handled (they coalesce).
  int RedessinsCaseTitre() const { return FRedessins; }

 protected:
  void Disposer() override;
  void changeEvent(QEvent* AEvenement) override;

 private:
  void PosterRedessin();
  TVmCustomCheckBox* FCaseTitre = nullptr;
  bool FRedessinPoste = false;
  int FRedessins = 0;
  int FTagCase = 0;
};

// The skin binding of the group boxes: the active frame colour and the font of a slot.
class TVmSkinGroupBox : public TVmCustomGroupBox, public TRelaisSkinnable {
 public:
  explicit TVmSkinGroupBox(QWidget* AParent = nullptr);

 protected:
  bool event(QEvent* AEvenement) override;
};

class TVmSkinCheckBoxGroupBox : public TVmCustomCheckBoxGroupBox, public TRelaisSkinnable {
 public:
  explicit TVmSkinCheckBoxGroupBox(QWidget* AParent = nullptr);

 protected:
  bool event(QEvent* AEvenement) override;
};

// The skinned panel: Color = the set's lightest colour; Enabled is passed on only with
// GestionActivation.
class TVmCustomSkinPanel : public TKrVCustomPanel, public TRelaisSkinnable, public ITransmetteurActivable {
 public:
  explicit TVmCustomSkinPanel(QWidget* AParent = nullptr);

  bool GestionActivation = false;
  std::function<void(TVmbsSkinData* ASkinData)> OnPostInitSkinData;
  std::function<void(QObject* ASender, QPainter& ACanvas)> OnPaint;
  std::function<void(QObject* ASender)> SurChangementAffichage;

  TNotifyEvent GetSurActivationB() const override { return FTransmetteur.GetSurActivationB(); }
  void SetSurActivationB(TNotifyEvent AEvenement) override { FTransmetteur.SetSurActivationB(std::move(AEvenement)); }
  void MAJActivationDesDescandants(bool AActivation) override { FTransmetteur.MAJActivationDesDescandants(AActivation); }

 protected:
  virtual void InitialiserSkin(TVmbsSkinData* ASkinData);
  bool TransmetActivation() const override { return GestionActivation; }
  void ApresTransmission(bool AActif) override;
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  TVmTransmetteurActivation FTransmetteur;
};

using TVmSkinPanel = TVmCustomSkinPanel;
