#pragma once
// Drawing and text helpers used across the toolkit: text measurement in a font
// (TVmRetaillageObjet), painting helpers (TVmDessinerObjet: the parent's background under a
// control, multi-colour gradients, hatching) and a string written in a rectangle (TVmEcrireTexte).

#include "couleurs.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class TVmRetaillageObjet {
 public:
  TVmRetaillageObjet() = delete;
  // Measured as the screen measures (the raw text: an "&" counts).
  static int LargeurTexteSelonPolice(const QFont& AFont, const QString& ATexte);
  static int HauteurTexteSelonPolice(const QFont& AFont, const QString& ATexte);
};

// One vertex of a gradient: its place and its colour.
struct TSommetDegrade {
  QPoint Position;
  TColor Couleur;
};

class TVmDessinerObjet {
 public:
  TVmDessinerObjet() = delete;
  // Draws the parent's background (and, with APaint, its painting) under the control, so that the
  // control looks transparent; nothing for a control without parent.
  static void DoTrans(QPainter& ACanvas, QWidget* AControl, bool APaint);
  // The vertices of a gradient through the colours over a rectangle at the origin: vertex i at
  // round(size / n * i) along the axis, at 0 or at the full size across it.
  static std::vector<TSommetDegrade> SommetsDegrade(const QRect& ARect, const std::vector<TColor>& ACouleurs,
                                                    bool AHorizontal);
  // A multi-colour linear gradient: rectangle i joins vertices i and i + 1.
  static void DrawGradient(QPainter& ACanvas, const QRect& ARect, const std::vector<TColor>& ACouleurs,
                           bool AHorizontal);
  // Diagonal hatching inside a rectangle of a bitmap, pixel by pixel.
  static void DessinerHachures(QImage& ABitmap, const QRect& ARect, TColor ACouleur, int AEpaisseur,
                               int AEspacement);
};

// Text flags of AfficherChaineDansCanvas: Qt's alignment and wrapping flags.
class TVmEcrireTexte {
 public:
  TVmEcrireTexte() = delete;
  // The rectangle and flags the text is really drawn with: a centred text wider than its
  // rectangle (width + 4 > rectangle width + 1) is drawn left-aligned 3 pixels inside.
  static QRect RectangleTexte(const QFont& AFont, const QRect& ARect, int& AFlags, const QString& ATexte);
  // Draws the text with a transparent background, "&" shown as it is, on one line unless word
  // wrapping is asked.
  static void AfficherChaineDansCanvas(QPainter& ACanvas, const QRect& ARect, int AFlags, const QString& ATexte);
};
