#pragma once
// Painting of the list: the regions' grid lines and six cell passes (fixed corner, fixed rows,
// fixed columns, data area, and the right fixed columns' title and data rows), the owner's data
// cursor saved, walked row by row and restored around each pass holding data rows, each cell drawn
// by the column shown there. A cell whose drawing fails is left filled and painting goes on.

#include "couleurs.h"
#include "liste_colonnes.h"

#include <QFont>
#include <QPixmap>

#include <functional>

class QPainter;

// The creation row's indicator: none, the arrows at both ends, a plus sign, or a picture given by
// the program.
enum TCreateBitmap { cbNone, cbIndicators, cbPlus, cbCustom };

// The indicators' pictures (light grey is their transparent colour), loaded on first use.
const QPixmap& ImageCreationListe(int AIndex);  // 0 left arrow, 1 right arrow, 2 plus

// What the painting asks of the list's owner, and the colours it paints with.
struct TKrVPeintureListe {
  std::function<void()> SurAfficherInfos;
  std::function<void()> SurSauverPointeurs;
  std::function<bool(TListCoord)> SurAccederAuPremier;
  std::function<bool(TListCoord)> SurAvancer;
  std::function<void()> SurRestaurerPointeurs;
  std::function<void(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState)> OnDrawCell;
  TColor Color = 0xFFFFFF;             // clWindow
  TColor FixedColor = 0xF0F0F0;        // clBtnFace
  TColor CreateColor = 0xFFFF80;       // RGB (128, 255, 255)
  TColor CouleurTexte = 0x000000;      // the list font's colour
  TColor CouleurTitre = 0x000000;      // title text in skinned mode (the set's dark colour)
  TColor CouleurSelection = 0xD77800;  // system highlight
  TColor CouleurTexteSelection = 0xFFFFFF;
  TColor CouleurFond = 0xFFFFFF;       // beyond the cells in skinned mode (the set's light colour); Color otherwise
  TColor CouleurLignesDonnees = 0xC0C0C0;
  TColor CouleurLignesFixes = 0x000000;
  bool DefaulTKrVDrawing = true;
  // Fixed cells get a highlight line along their top edge (and left edge) in the 3D look.
  bool Ctl3D = true;
  TColor CouleurSurbrillance = 0xFFFFFF;  // clBtnHighlight
  TCreateBitmap CreateBitmap = cbIndicators;
  QPixmap ImageCreationPerso;  // cbCustom
  // Skinned mode: the creation texts drawn over the creation row ("< %s >", the long one when it
  // fits), unless a creation edit runs.
  bool Skinne = false;
  QString LibelleCreationLong;
  QString LibelleCreationCourt;
  TColor CouleurTexteCreation = 0x000000;
  bool EditionCreationEnCours = false;
  QFont Police;
  // Cells that failed to draw in the last paint (traced, left filled).
  int EchecsCellules = 0;
};

// Paints the list into the painter within the clip rectangle.
void PeindreListe(TKrVListeColonnes& AListe, TKrVPeintureListe& APeinture, QPainter& ACanvas, const QRect& AClip);
