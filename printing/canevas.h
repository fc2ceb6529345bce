#pragma once
// The canvas the report draws on. It keeps a drawing state (pen, brush, font with its pixel height,
// resolution and escapement, clipping) and records every operation as a display list in device
// pixels of the target, measuring texts against the target's resolution; a recorded page is then
// replayed onto any QPainter (printer, PDF, image, preview) at that device's scale. Recording
// rather than drawing through a picture keeps the layout that was measured: a font is set by its
// pixel height, so replaying at another resolution scales the page as a whole instead of
// choosing other glyph sizes.

#include "types_impression.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QBrush>
#include <QPolygon>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

// A font: a negative Height is the character height in pixels without the internal leading, a
// positive one the cell height; Orientation is the escapement in tenths of a degree (900: text
// rising from bottom to top).
struct TFontImp {
  QString Nom = QStringLiteral("Arial");
  int32_t Height = -11;
  int32_t PixelsPerInch = 96;
  TFontStyles Style = 0;
  TColor Color = clBlack;
  int32_t Orientation = 0;
  TFontPitch Pitch = fpDefault;
  uint8_t Charset = 1;

  // The size in points (rounded as the system does), and its setter keeping the resolution.
  int32_t Size() const;
  void SetSize(int32_t APoints);
  QFont EnQFont() const;
  friend bool operator==(const TFontImp&, const TFontImp&) = default;
};

struct TPenImp {
  TColor Color = clBlack;
  TPenStyle Style = psSolid;
  int32_t Width = 1;
  friend bool operator==(const TPenImp&, const TPenImp&) = default;
};

struct TBrushImp {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TBrushImp&, const TBrushImp&) = default;
};

// One recorded page: the drawing states met and the operations, in device pixels.
class TPageEnregistree {
 public:
  enum TypeOperation : uint8_t { opLigne, opPolyligne, opPolygone, opRectangle, opRemplir, opEllipse, opTexte, opImage };
  struct TEtat {
    QPen Pen;
    QBrush Brush;
    QFont Font;
    QPen PenTexte;
    bool AvecClip = false;
    QRect Clip;
  };
  struct TOperation {
    TypeOperation Genre;
    int32_t Etat;
    int32_t A, B, C, D;      // points or rectangle
    int32_t Donnee = -1;     // index of the text, polygon or image
    int32_t Angle = 0;       // text escapement, tenths of a degree
    bool FondTexte = false;  // a solid brush behind the text
    int32_t LargeurTexte = 0, HauteurTexte = 0;
    bool ClipTexte = false;  // the text is clipped to C, D (right, bottom) from its rectangle's A', B'
    QRect RectClipTexte;
  };

  int32_t PixelsParPouceX = 96;
  int32_t PixelsParPouceY = 96;
  QSize Taille;  // the page in device pixels
  std::vector<TEtat> Etats;
  std::vector<TOperation> Operations;
  std::vector<QString> Textes;
  std::vector<QPolygon> Polygones;
  std::vector<QImage> Images;

  // Draws the page on the painter, scaled from the recording's resolution to the painter's
  // device (its logical dots per inch); the painter's state is saved and restored.
  void Rejouer(QPainter& APainter) const;
  // The same with a given scale on each axis.
  void Rejouer(QPainter& APainter, double AEchelleX, double AEchelleY) const;
};

class TCanevas {
 public:
  // A canvas recording into APage (kept, not owned) at the page's resolution.
  explicit TCanevas(TPageEnregistree& APage);
  virtual ~TCanevas() = default;
  TCanevas(const TCanevas&) = delete;
  TCanevas& operator=(const TCanevas&) = delete;

  TFontImp& Font() { return FFont; }
  TPenImp& Pen() { return FPen; }
  TBrushImp& Brush() { return FBrush; }
  const TFontImp& Font() const { return FFont; }
  const TPenImp& Pen() const { return FPen; }
  const TBrushImp& Brush() const { return FBrush; }
  void SetClipRect(std::optional<TRect> AClip) { FClip = AClip; }
  std::optional<TRect> ClipRect() const { return FClip; }
  TPageEnregistree& Page() { return *FPage; }
  int32_t PixelsParPouceY() const { return FPage->PixelsParPouceY; }

  void MoveTo(int32_t X, int32_t Y) { FPosX = X; FPosY = Y; }
  void LineTo(int32_t X, int32_t Y);
  void Polyline(const QPolygon& APoints);
  void Polygon(const QPolygon& APoints);
  void Rectangle(const TRect& ARect);  // outline with the pen, inside with the brush
  void FillRect(const TRect& ARect);   // the brush only
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void TextOut(int32_t X, int32_t Y, const QString& ATexte);
  // The text at (X, Y), clipped to the rectangle.
  void TextRect(const TRect& ARect, int32_t X, int32_t Y, const QString& ATexte);
  void StretchDraw(const TRect& ARect, const QImage& AImage);

  // The text's extent with the current font, in device pixels.
  virtual QSize TextExtent(const QString& ATexte) const;
  int32_t TextWidth(const QString& ATexte) const { return TextExtent(ATexte).width(); }
  int32_t TextHeight(const QString& ATexte) const { return TextExtent(ATexte).height(); }
  // The ascent of the current font (the distance from a text's top to its base line).
  virtual int32_t Ascent() const;

 private:
  int32_t EtatCourant(bool APourTexte);
  void Ajouter(TPageEnregistree::TypeOperation AGenre, int32_t A, int32_t B, int32_t C, int32_t D, int32_t ADonnee = -1);
  void AjouterTexte(int32_t X, int32_t Y, const QString& ATexte, const std::optional<TRect>& AClip);

  TPageEnregistree* FPage;
  TFontImp FFont;
  TPenImp FPen;
  TBrushImp FBrush;
  std::optional<TRect> FClip;
  int32_t FPosX = 0, FPosY = 0;
  // The last recorded state, to record a new one only when something changed.
  TFontImp FFontEtat;
  TPenImp FPenEtat;
  TBrushImp FBrushEtat;
  std::optional<TRect> FClipEtat;
  int32_t FEtat = -1;
  // The measuring font, built again only when the font changes.
  mutable TFontImp FFontMesure;
  mutable std::unique_ptr<class QFontMetrics> FMetriques;
  const QFontMetrics& Metriques() const;
};
