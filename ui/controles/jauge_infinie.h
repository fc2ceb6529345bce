#pragma once
// The indeterminate gauge: a block of small pictures (or rounded squares) slides from left to right
// across a rounded white bar and starts again, to show that work goes on. It moves one pixel per
// 10 ms of its clock. Widgets are painted on the GUI thread only, so no thread of its own paints
// it: a timer of the GUI thread moves it while the events are processed, and a long task of the
// main thread moves it through its wait window's calls (AnimerToutes, which the wait windows'
// hooks run): each move catches up with the time passed, so the block keeps its speed however
// often it gets to move. The block's position is a pure function of the previous one
// (EtapeJaugeInfinie).

#include "arrondi.h"
#include "couleurs.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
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
  // One step (for the tests and the bench).
  void DessinerEtape();
  // As many steps as whole periods passed on the clock since the last ones (the timer's work).
  void Animer();
  // Animer for every gauge moving on screen: what a task of the main thread calls through its wait
  // window to keep the gauges going.
  static void AnimerToutes();
  // The clock of the steps, in milliseconds (a steady clock when empty).
  void SetHorloge(std::function<int64_t()> AHorloge);
  int Position() const { return FPosition; }
  int HauteurCarre() const { return FHauteurCarre; }

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;

 private:
  void ConstruireBande();
  void Avancer(int64_t AEtapes);
  int64_t Maintenant() const;
  void Inscrire(bool AEnMarche);
  // The part of the bar the block covers.
  QRect RectangleBloc() const;
  void Recolorer();

  std::unique_ptr<TVmCustomArrondi> FArrondi;
  QTimer FTimer;
  bool FStartAuto = true;
  bool FDemarre = false;
  // FDemarre: started at least once (a later start resumes from where the block is); FEnMarche:
  // between Demarrer and Arreter (it moves while it is also shown).
  bool FEnMarche = false;
  std::function<int64_t()> FHorloge;
  int64_t FDerniereEtape = 0;  // on the clock, the time the last steps account for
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
