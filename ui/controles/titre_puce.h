#pragma once
// Bullet titles and labels with margins.
// TVmCustomPuceTitre heads a section of a screen: a small bullet picture, the caption, then a rule
// line running to the right edge (mirrored right to left). Its rectangles come from a pure
// function (CalculerRectanglesPuceTitre). TVmSkinPuceTitre takes its bullet from the skin picture
// "puce" when the skin data has one, else draws an 8 x 8 grey dot, and its colours and font from
// the skin. TVmCustomLabel is a label whose text stays inside four margins (measuring ignores
// them).

#include "couleurs.h"
#include "skinnable.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <optional>

// Rectangles of a bullet title (right and bottom exclusive, as the drawing uses them).
struct TRectanglesPuceTitre {
  QRect Puce;
  QRect Texte;
  QRect Trait;
};
// AHauteur: the control's height; AHauteurW: the height of "W"; ALargeurTexte: the caption's width;
// ALargeurPuce/AHauteurPuce: the bullet's size.
TRectanglesPuceTitre CalculerRectanglesPuceTitre(int ALargeur, int AHauteur, int AHauteurW, int ALargeurTexte,
                                                 int ALargeurPuce, int AHauteurPuce, int ALargeurTrait,
                                                 bool ADroiteAGauche);

class TVmCustomPuceTitre : public QWidget {
 public:
  explicit TVmCustomPuceTitre(QWidget* AParent = nullptr);

  bool VertAutoSize() const { return FVertAutoSize; }
  void SetVertAutoSize(bool AValeur);
  TColor CouleurTrait() const { return FCouleurTrait; }
  void SetCouleurTrait(TColor AValeur);
  int LargeurTrait() const { return FLargeurTrait; }
  void SetLargeurTrait(int AValeur);
  // The bullet; magenta is transparent.
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& AImage);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  // Transparent: the parent shows through; otherwise the control is filled with Color.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValeur);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValeur);

  virtual int LargeurPuce() { return FPicture.width(); }
  virtual int HauteurPuce() { return FPicture.height(); }
  virtual QImage GraphiquePuce() { return FPicture; }

  // The height of "W" in the control's font.
  int HauteurW() const;
  // The height the control takes with VertAutoSize.
  int HauteurAuto();
  TRectanglesPuceTitre Rectangles();

 protected:
  void AjusterHauteur();
  void paintEvent(QPaintEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;

  QImage FPicture;

 private:
  bool FVertAutoSize = true;
  TColor FCouleurTrait = 0xB3B3B3;
  int FLargeurTrait = 1;
  QString FCaption;
  bool FTransparent = true;
  TColor FColor = 0xFFFFFF;
};

using TVmPuceTitre = TVmCustomPuceTitre;

class TVmSkinPuceTitre : public TVmCustomPuceTitre, public TRelaisSkinnable {
 public:
  explicit TVmSkinPuceTitre(QWidget* AParent = nullptr);

  // Looks the skin picture "puce" up while it was not found; -1 while not found.
  void ChercherElementPuce();
  int PositionElement() const { return FPosition; }
  int Recherches() const { return FRecherches; }

  int LargeurPuce() override;
  int HauteurPuce() override;
  QImage GraphiquePuce() override;

 protected:
  virtual void InitialiserSkin(TVmbsSkinData* ASkinData);
  bool event(QEvent* AEvenement) override;

 private:
  QString FNomElement = QStringLiteral("puce");
  int FPosition = -1;
  int FRecherches = 0;
  QImage FSource;
};

// The four margins of a label; a change repaints it.
class TVmMarges {
 public:
  explicit TVmMarges(QWidget* AOwner) : FOwner(AOwner) {}
  int Top() const { return FValeurs[0]; }
  int Left() const { return FValeurs[1]; }
  int Bottom() const { return FValeurs[2]; }
  int Right() const { return FValeurs[3]; }
  void SetTop(int V) { Changer(0, V); }
  void SetLeft(int V) { Changer(1, V); }
  void SetBottom(int V) { Changer(2, V); }
  void SetRight(int V) { Changer(3, V); }

 private:
  void Changer(int AIndex, int AValeur);
  QWidget* FOwner;
  int FValeurs[4] = {0, 0, 0, 0};
};

class TVmCustomLabel : public QLabel {
 public:
  explicit TVmCustomLabel(QWidget* AParent = nullptr);
  TVmMarges& Marges() { return FMarges; }
  // The rectangle the text is drawn in: the client area inside the margins (may be empty).
  QRect RectangleTexte() const;

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  TVmMarges FMarges;
};

using TVmLabel = TVmCustomLabel;
