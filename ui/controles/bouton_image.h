#pragma once
// TVmFlatBoutonImage: a flat button drawn from one picture, a strip of six frames side by side
// (0 normal, 1 disabled, 2 pressed, 3 down, 4 hover, 5 down and hover), with an optional caption
// and the radio behaviour of a group of buttons under the same parent (same GroupIndex).
// TVmTransmetteurActivation: how a container enables or disables all its descendants at once; a
// container that owns one answers ITransmetteurActivable and relays for its own children.

#include "couleurs.h"
#include "images.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

using TNotifyEvent = std::function<void(QObject* ASender)>;

class TVmFlatBoutonImage : public QWidget {
  Q_OBJECT

 public:
  explicit TVmFlatBoutonImage(QWidget* AParent = nullptr);
  ~TVmFlatBoutonImage() override;

  // The strip; nil frees the pictures. The button takes a sixth of its width and its height.
  // A PNG, with Transparent on, is drawn over TransparentColor; any other picture is taken as is.
  void SetImage(const TGraphique* AImage);
  const QImage* Image() const { return FImage.get(); }
  // Loads the strip from a PNG resource (":/..." or an image name) / a bitmap resource.
  static bool ChargerImageBouton(TVmFlatBoutonImage* ABouton, const QString& ANomRessource);
  static bool ChargerImageBoutonBitmap(TVmFlatBoutonImage* ABouton, const QString& ANomRessource);

  bool Down() const { return FDown; }
  void SetDown(bool AValeur);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int AIndex) { FGroupIndex = AIndex; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool AValeur);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);
  void SetFont(const QFont& AFont);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValeur);
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor ACouleur);
  // Where the caption goes; the whole client area when empty.
  void SetRectangleTexte(const QRect& ARect);
  bool Survol() const { return FSurvol; }
  bool Presse() const { return FPresse; }
  // The frame of the strip the present state shows.
  int NumeroEtat() const;

  TNotifyEvent OnClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  std::function<void(QObject* ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)>
      OnMouseMove;
  std::function<void(QObject* ASender, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)>
      OnMouseDown;

  // The click: Down follows the group's rule, the group hears of it, then OnClick.
  void Click();

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void enterEvent(QEnterEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

 private:
  void DessinerEtat();
  void NotifierGroupe();
  void RecevoirBoutonPresse(int AGroupIndex, TVmFlatBoutonImage* AEmetteur);

  std::unique_ptr<QImage> FImage;
  std::unique_ptr<QImage> FImageEtat;
  bool FTransparent = true;
  TColor FTransparentColor = clFuchsia;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  QString FCaption;
  QRect FRectangleTexte;
  bool FPresse = false;
  bool FDown = false;
  bool FSurvol = false;
};

class ITransmetteurActivable {
 public:
  virtual TNotifyEvent GetSurActivationB() const = 0;
  virtual void SetSurActivationB(TNotifyEvent AEvenement) = 0;
  virtual void MAJActivationDesDescandants(bool AActivation) = 0;

 protected:
  ~ITransmetteurActivable() = default;
};

class TVmTransmetteurActivation {
 public:
  explicit TVmTransmetteurActivation(QWidget* AParent) : FParent(AParent) {}
  TNotifyEvent GetSurActivationB() const { return FSurActivation; }
  void SetSurActivationB(TNotifyEvent AEvenement) { FSurActivation = std::move(AEvenement); }
  // Every direct child not listed takes the state; one that owns a transmitter relays for its own
  // children, the others are gone through in turn.
  static void TransmettreActivation(QWidget* AControl, bool AActivation);
  static void TransmettreActivation(QWidget* AControl, bool AActivation, const std::vector<QWidget*>& AExclus);
  // Relays to the descendants of the served control; on activation, SurActivation; repaints.
  void MAJActivationDesDescandants(bool AActivation);

 private:
  QPointer<QWidget> FParent;
  TNotifyEvent FSurActivation;
};
