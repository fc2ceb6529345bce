#pragma once
// Rounded outlines: TVmCustomArrondi keeps a control's corner radius, its rounded corners and its
// border, computes the outline region (a pure function, CalculerRegion), sets it as the control's
// mask and frames the border. A control that owns one answers IArrondissable (an uncounted mixin
// found with dynamic_cast) so that rounded controls follow the radius and corners of their nearest
// rounded ancestor. TVmCustomPanelArrondi is the rounded panel many controls derive from.

#include "couleurs.h"

#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

enum TCoinsArrondisKind { akHautGauche = 1, akBasGauche = 2, akHautDroit = 4, akBasDroit = 8 };
using TCoinsArrondis = int;  // a set of TCoinsArrondisKind bits
inline constexpr TCoinsArrondis CoinsArrondisParDefaut = akBasGauche | akHautDroit | akBasDroit;
inline constexpr TCoinsArrondis TousLesCoins = akHautGauche | akBasGauche | akHautDroit | akBasDroit;

class IArrondissable {
 public:
  virtual int GetRayonCourbure() const = 0;
  virtual void SetRayonCourbure(int ARayonCourbure) = 0;
  virtual bool GetParentRayonCourbure() const = 0;
  virtual void SetParentRayonCourbure(bool AValeur) = 0;
  virtual TCoinsArrondis GetCoinsArrondis() const = 0;
  virtual void SetCoinsArrondis(TCoinsArrondis ACoins) = 0;
  virtual bool GetParentCoinsArrondis() const = 0;
  virtual void SetParentCoinsArrondis(bool AValeur) = 0;
  virtual bool GetBordure() const = 0;
  virtual void SetBordure(bool AValeur) = 0;
  virtual unsigned GetLargeurBordure() const = 0;
  virtual void SetLargeurBordure(unsigned ALargeur) = 0;
  virtual TVmCouleurActive* GetCouleurBordure() = 0;
  virtual void SetCouleurBordure(const TVmCouleurActive& ACouleur) = 0;
  virtual bool GetMAJRegion() const = 0;
  virtual void SetMAJRegion(bool AValeur) = 0;
  virtual void AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion, const QRect& ARect,
                                 bool APaint) = 0;
  virtual void InvalidateNC() = 0;

 protected:
  ~IArrondissable() = default;
};

class TVmCustomArrondi {
 public:
  explicit TVmCustomArrondi(QWidget* AParent);

  // The outline of a rectangle (right and bottom exclusive) with rounded corners: the radius
  // becomes the smaller side when a side is under twice the radius; corners not rounded are squared
  // with a radius-sized square. Empty when it cannot be made.
  static QRegion CalculerRegion(const QRect& ARect, int ARayonCourbure, TCoinsArrondis ACoinsArrondis);
  // The pixels of a region within AEpaisseur of its edge (what framing a region paints).
  static QRegion RegionCadre(const QRegion& ARegion, int AEpaisseur);

  int RayonCourbure() const { return FRayonCourbure; }
  void SetRayonCourbure(int ARayonCourbure);
  bool ParentRayonCourbure() const { return FParentRayonCourbure; }
  void SetParentRayonCourbure(bool AValeur);
  TCoinsArrondis CoinsArrondis() const { return FCoinsArrondis; }
  void SetCoinsArrondis(TCoinsArrondis ACoins);
  bool ParentCoinsArrondis() const { return FParentCoinsArrondis; }
  void SetParentCoinsArrondis(bool AValeur);
  bool Bordure() const { return FBordure; }
  void SetBordure(bool AValeur);
  unsigned LargeurBordure() const { return FLargeurBordure; }
  void SetLargeurBordure(unsigned ALargeur);
  TVmCouleurActive* CouleurBordure() { return FCouleurBordure.get(); }
  void SetCouleurBordure(const TVmCouleurActive& ACouleur);
  bool MAJRegion() const { return FMAJregion; }
  void SetMAJRegion(bool AValeur) { FMAJregion = AValeur; }
  void InvalidateNC();
  void AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion, const QRect& ARect, bool APaint);

 private:
  static IArrondissable* AncetreArrondi(QWidget* AControle);
  static void PousserRayon(QWidget* AControle, int ARayon);
  static void PousserCoins(QWidget* AControle, TCoinsArrondis ACoins);

  int FRayonCourbure = 8;
  bool FParentRayonCourbure = true;
  TCoinsArrondis FCoinsArrondis = CoinsArrondisParDefaut;
  bool FParentCoinsArrondis = true;
  bool FBordure = false;
  unsigned FLargeurBordure = 2;
  std::unique_ptr<TVmCouleurActive> FCouleurBordure;
  bool FMAJregion = true;
  bool FWindowRgn = false;
  QPointer<QWidget> FParent;
};

// Forwards IArrondissable to a TVmCustomArrondi; mixed into the rounded controls.
class TArrondissableDelegue : public IArrondissable {
 public:
  int GetRayonCourbure() const override { return Arrondi().RayonCourbure(); }
  void SetRayonCourbure(int ARayonCourbure) override { Arrondi().SetRayonCourbure(ARayonCourbure); }
  bool GetParentRayonCourbure() const override { return Arrondi().ParentRayonCourbure(); }
  void SetParentRayonCourbure(bool AValeur) override { Arrondi().SetParentRayonCourbure(AValeur); }
  TCoinsArrondis GetCoinsArrondis() const override { return Arrondi().CoinsArrondis(); }
  void SetCoinsArrondis(TCoinsArrondis ACoins) override { Arrondi().SetCoinsArrondis(ACoins); }
  bool GetParentCoinsArrondis() const override { return Arrondi().ParentCoinsArrondis(); }
  void SetParentCoinsArrondis(bool AValeur) override { Arrondi().SetParentCoinsArrondis(AValeur); }
  bool GetBordure() const override { return Arrondi().Bordure(); }
  void SetBordure(bool AValeur) override { Arrondi().SetBordure(AValeur); }
  unsigned GetLargeurBordure() const override { return Arrondi().LargeurBordure(); }
  void SetLargeurBordure(unsigned ALargeur) override { Arrondi().SetLargeurBordure(ALargeur); }
  TVmCouleurActive* GetCouleurBordure() override { return Arrondi().CouleurBordure(); }
  void SetCouleurBordure(const TVmCouleurActive& ACouleur) override { Arrondi().SetCouleurBordure(ACouleur); }
  bool GetMAJRegion() const override { return Arrondi().MAJRegion(); }
  void SetMAJRegion(bool AValeur) override { Arrondi().SetMAJRegion(AValeur); }
  void AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion, const QRect& ARect,
                         bool APaint) override {
    Arrondi().AppliquerArrondis(APourContour, ACanvas, Aregion, ARect, APaint);
  }
  void InvalidateNC() override { Arrondi().InvalidateNC(); }

 protected:
  ~TArrondissableDelegue() = default;
  virtual TVmCustomArrondi& Arrondi() const = 0;
};

// The rounded panel: no bevel, "Arial" 8 black, the parent's colour; its outline follows its
// rounding object at every paint.
class TVmCustomPanelArrondi : public QWidget, public TArrondissableDelegue {
 public:
  explicit TVmCustomPanelArrondi(QWidget* AParent = nullptr);
  ~TVmCustomPanelArrondi() override;
  TVmCustomArrondi& Arrondi() const override { return *FArrondi; }
  const QRegion& Region() const { return FRegion; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  // Placed under a rounded ancestor, the panel takes its radius and corners where it follows them.
  bool event(QEvent* AEvenement) override;

 private:
  std::unique_ptr<TVmCustomArrondi> FArrondi;
  QRegion FRegion;
};

using TVmPanelArrondi = TVmCustomPanelArrondi;
