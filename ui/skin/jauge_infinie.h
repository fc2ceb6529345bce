#pragma once
// The indeterminate gauge: a block of small pictures (or rounded squares) slides from left to right
// across a rounded white bar and starts again, to show that work goes on. It moves one pixel every
// 10 ms on a timer of the GUI thread (widgets are painted on that thread only), so it moves while
// the events are processed: long work under it pumps events, as the wait windows' work does.
// The block's position is a pure function of the previous one (EtapeJaugeInfinie).

#include "arrondi.h"
#include "couleurs.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <memory>

// The next position of the block: one pixel to the right, back to the start (just left of the bar)
// once it reaches the bar's right end.
int DebutJaugeInfinie(int ANbImage, int ALargeurCarre);
int EtapeJaugeInfinie(int APosition, int ALargeurJauge, int ANbImage, int ALargeurCarre);

class TVmGaugeInfinie : public QWidget, public TArrondissableDelegue {
 public:
  // The period of a step, in milliseconds.
  static constexpr int PeriodeEtape = 10;

  explicit TVmGaugeInfinie(QWidget* AParent = nullptr);
  ~TVmGaugeInfinie() override;

  TVmCustomArrondi& Arrondi() const override { return *FArrondi; }

  bool StartAuto() const { return FStartAuto; }
  void SetStartAuto(bool AValeur);
  TColor Couleur() const { return FCouleur; }
  void SetCouleur(TColor ACouleur);
  TColor CouleurFond() const { return FCouleurFond; }
  void SetCouleurFond(TColor ACouleur);
  int NbImage() const { return FNbImage; }
  void SetNbImage(int AValeur);
  bool ChangeCouleurPicture() const { return FChangeCouleurPicture; }
  void SetChangeCouleurPicture(bool AValeur);
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor ACouleur) { FTransparentColor = ACouleur; }
  // The picture of the block (magenta is transparent); an empty one shows coloured squares.
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& AImage);
  const QImage& Bande() const { return FBande; }

  // Starts the animation (nothing while the gauge is not shown); stops it, the block back at x = 2.
  void Demarrer();
  void Arreter();
  bool Anime() const { return FEnMarche; }
  // One step, as the timer runs it (for the tests and the bench).
  void DessinerEtape();
  int Position() const { return FPosition; }
  int HauteurCarre() const { return FHauteurCarre; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;

 private:
  void ConstruireBande();
  // The part of the bar the block covers.
  QRect RectangleBloc() const;
  void Recolorer();

  std::unique_ptr<TVmCustomArrondi> FArrondi;
  QTimer FTimer;
  bool FStartAuto = true;
  bool FDemarre = false;
  bool FEnMarche = false;   // between Demarrer and Arreter (the timer runs while it is also shown)  // started at least once: a later start resumes from where the block is
  TColor FCouleur = 0x0000FF;
  TColor FCouleurFond = 0xFFFFFF;
  int FNbImage = 3;
  bool FChangeCouleurPicture = false;
  TColor FTransparentColor = 0xFF00FF;
  QImage FPicture;
  QImage FPictureOrigine;
  QImage FBande;
  QPixmap FBandeMasquee;  // the strip with its mask, made at the first paint after a change
  int FPosition = 2;
  int FHauteurCarre = 13;
  int FLargeurCarre = 13;
};
