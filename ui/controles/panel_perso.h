#pragma once
// TKrVCustomPanel / TKrVPanel: a plain panel without skin. Its outer and inner bevels have their
// own light and shadow colours; it is filled with DisabledColor while disabled (unless that is
// clNoneKrV); it passes its Enabled state to every child; it tells before and after a change of
// size. Its children are laid out by the toolkit's alignment inside the contents rectangle, which
// is the client area shrunk by BorderWidth and BevelWidth per present bevel.

#include "couleurs.h"
#include "groupe_alignement.h"

#include <QString>
#include <QWidget>

#include <functional>

// "No colour": a disabled panel with this DisabledColor keeps its Color.
inline constexpr TColor clNoneKrV = 0x1FFFFFFF;

enum class TBevelCut { bvNone, bvLowered, bvRaised };
enum class TBorderStyleKrV { bsNone, bsSingle };
enum class TAlignementTexte { taGauche, taDroite, taCentre };

// The caption as it is drawn: at most 255 characters.
QString TronquerLibellePanel(const QString& ACaption);

class TKrVCustomPanel : public QWidget {
 public:
  explicit TKrVCustomPanel(QWidget* AParent = nullptr);

  TColor Color() const { return FColor; }
  void SetColor(TColor AValeur) { Changer(FColor, AValeur); }
  TColor DisabledColor() const { return FDisabledColor; }
  void SetDisabledColor(TColor AValeur) { Changer(FDisabledColor, AValeur); }
  TColor BevelInnerLightColor() const { return FInnerLight; }
  void SetBevelInnerLightColor(TColor AValeur) { Changer(FInnerLight, AValeur); }
  TColor BevelInnerShadowColor() const { return FInnerShadow; }
  void SetBevelInnerShadowColor(TColor AValeur) { Changer(FInnerShadow, AValeur); }
  TColor BevelOuterLightColor() const { return FOuterLight; }
  void SetBevelOuterLightColor(TColor AValeur) { Changer(FOuterLight, AValeur); }
  TColor BevelOuterShadowColor() const { return FOuterShadow; }
  void SetBevelOuterShadowColor(TColor AValeur) { Changer(FOuterShadow, AValeur); }
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut AValeur);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut AValeur);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int AValeur);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int AValeur);
  TBorderStyleKrV BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyleKrV AValeur);
  TAlignementTexte Alignment() const { return FAlignment; }
  void SetAlignment(TAlignementTexte AValeur);
  bool Locked = false;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);

  // The alignment of the children.
  TVmAlignLayout* Alignement() const { return FLayout; }

  std::function<void(QObject* ASender)> OnPreResize;
  std::function<void(QObject* ASender)> OnPostResize;

 protected:
  virtual void AvantRedimensionnement() {
    if (OnPreResize) OnPreResize(this);
  }
  virtual void ApresRedimensionnement() {
    if (OnPostResize) OnPostResize(this);
  }
  // Whether a change of Enabled is passed to every child (always for this panel).
  virtual bool TransmetActivation() const { return true; }
  // Called when a change of Enabled is passed on, after the children.
  virtual void ApresTransmission(bool) {}
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

 private:
  void Changer(TColor& AChamp, TColor AValeur) {
    if (AChamp == AValeur) return;
    AChamp = AValeur;
    update();
  }
  void MettreAJourMarges();

  TColor FColor, FDisabledColor, FInnerLight, FInnerShadow, FOuterLight, FOuterShadow;
  TBevelCut FBevelInner = TBevelCut::bvNone;
  TBevelCut FBevelOuter = TBevelCut::bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TBorderStyleKrV FBorderStyle = TBorderStyleKrV::bsNone;
  TAlignementTexte FAlignment = TAlignementTexte::taCentre;
  QString FCaption;
  TVmAlignLayout* FLayout;
};

using TKrVPanel = TKrVCustomPanel;
