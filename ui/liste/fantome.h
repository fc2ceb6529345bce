#pragma once
// The ghost: a borderless label window that follows the mouse while a list drags or selects, as a
// plain label or a rounded bubble with an optional pointer. It never takes the activation nor the
// mouse.

#include "couleurs.h"

#include <QRegion>
#include <QWidget>

class QFontMetrics;

class TFantome : public QWidget {
 public:
  explicit TFantome(QWidget* AParent = nullptr);

  bool StyleBulle = false;
  bool AvecPointe = false;
  bool PointeADroite = false;
  bool SansCadre = false;
  bool FondClair = false;
  bool AncreEnBas = false;

  QString Texte() const { return FTexte; }
  void SetTexte(const QString& ATexte);
  TColor Couleur() const { return FCouleur; }
  void SetCouleur(TColor ACouleur);
  TColor CouleurTexte() const { return FCouleurTexte; }
  void SetCouleurTexte(TColor ACouleur);
  // Asks the window region to be rebuilt at the next paint.
  void DemanderRegion() { FMajRegion = true; }

  // The bubble's outline for a window of W x H: a rounded rectangle (corner 16, or the smaller side
  // when the window is smaller) and, with a pointer, the pointer's triangle at the bottom.
  static QRegion RegionBulle(int ALargeur, int AHauteur, bool AAvecPointe, bool APointeADroite);
  // The size the text asks for, or an invalid size when it keeps its size (one-line case).
  QSize TailleVoulue() const;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  void AdapterTaille();

  QString FTexte;
  TColor FCouleur;
  TColor FCouleurTexte;
  bool FMajRegion = true;
};

// What placing a ghost gives: its window and the side of its pointer.
struct TPlacementFantome {
  QRect Fenetre;
  bool PointeADroite = false;
};

// Placement as a pure function: AZone is the monitor holding the point (bubble style) or the whole
// desktop (plain style); ALargeurTexte the widest text line; AHauteur the ghost's height.
TPlacementFantome CalculerPlacementFantome(const QRect& AZone, QPoint APoint, int AHauteur, int ALargeurTexte,
                                           bool AStyleBulle, bool AAvecPointe, bool ASansCadre, bool AAjuster);

// Places the ghost next to the point (screen coordinates).
void PlacerFantome(TFantome* AFantome, QPoint APoint, bool AAjuster);
// Places the ghost at the point without adjusting; yellow with black text when ASouris lies in
// (0, 0, ALargeur, AHauteur), red with white text otherwise.
void ColorerFantome(TFantome* AFantome, QPoint APoint, QPoint ASouris, int AHauteur, int ALargeur);
// Hides and frees the ghost, and clears the reference.
void LibererFantome(TFantome*& AFantome);
// The widest line of a text split at line ends (0 without metrics).
int LargeurTexteMultiligne(const QFontMetrics* AMetriques, const QString& ATexte);
