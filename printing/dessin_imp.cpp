/*
 * Drawing helpers for the report canvas: frames, fills, lines, ellipses, hatching, slanted
 * parallelograms, images and font adjustment, plus arithmetic on colours and rectangles. Helpers
 * that change the pen or brush for one drawing keep a saver object on the stack. Its destructor
 * copies the saved value back, so the caller's canvas state survives the call. Font heights come
 * from the current converter, so the result of FixerPolice depends on which converter is installed
 * when it runs.
 */
#include "dessin_imp.h"

#include "convertisseur_unites.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Puts the pen back as it was when the scope ends.
class TDessinPenSauve {
 public:
  // The pen is copied now and assigned back in the destructor, even when drawing leaves the scope
  // early.
  explicit TDessinPenSauve(TCanevas& ACanvas) : FCanvas(ACanvas), FPen(ACanvas.Pen()) {}
  ~TDessinPenSauve() { FCanvas.Pen() = FPen; }

 private:
  TCanevas& FCanvas;
  TPenImp FPen;
};

class TDessinBrushSauve {
 public:
  // Works like the pen saver, for the brush.
  explicit TDessinBrushSauve(TCanevas& ACanvas) : FCanvas(ACanvas), FBrush(ACanvas.Brush()) {}
  ~TDessinBrushSauve() { FCanvas.Brush() = FBrush; }

 private:
  TCanevas& FCanvas;
  TBrushImp FBrush;
};

// ATrait is a bit position in the ATraits mask.
bool DessinTrait(TypeTraitsCellule ATraits, TypeTraitCellule ATrait) { return ATraits & (1u << ATrait); }

}  // namespace

bool TDessinImp::AdapterResolutionFont(int32_t APixelsPerInch, TFontImp& AFont) {
  if (AFont.PixelsPerInch == APixelsPerInch) return false;
  // The point size is read at the old resolution and set again at the new one, so SetSize works
  // from the new PixelsPerInch. When the resolution is already the same, nothing changes and false
  // is returned.
  const int32_t points = AFont.Size();
  AFont.PixelsPerInch = APixelsPerInch;
  AFont.SetSize(points);
  return true;
}

std::unique_ptr<TFontImp> TDessinImp::CreerPoliceInclinee(const TFontImp& AModele, int32_t AAngle) {
  auto police = std::make_unique<TFontImp>(AModele);
  AdapterResolutionFont(AModele.PixelsPerInch, *police);
  // The turned font keeps the model's height, weight, style, face and colour.
  police->Height = AModele.Height;
  police->Orientation = AAngle;
  police->Color = AModele.Color;
  return police;
}

void TDessinImp::FixerPolice(TFontImp& APolice, const QString& ANomPolice, long double AHauteur) {
  APolice.Nom = ANomPolice;
  // The height is stored negated: 12 at 600 dpi gives a height of -100.
  APolice.Height = -ConvertisseurUnitesCourant().PicasEnPixelsY(AHauteur);
}

void TDessinImp::EncadrerRect(TCanevas& ACanvas, const TRect& ARect, TypeTraitsCellule ATraits) {
  const int32_t l = ARect.Left, t = ARect.Top, r = ARect.Right, b = ARect.Bottom;
  // The full-frame bit draws one closed outline and ignores the side bits.
  if (DessinTrait(ATraits, impTraitCadre)) {
    ACanvas.Polyline(QPolygon({QPoint(l, t), QPoint(r, t), QPoint(r, b), QPoint(l, b), QPoint(l, t)}));
    return;
  }
  // Otherwise each requested side is drawn on its own, going clockwise from the top-left corner.
  if (DessinTrait(ATraits, impTraitHaut)) {
    ACanvas.MoveTo(l, t);
    ACanvas.LineTo(r, t);
  }
  if (DessinTrait(ATraits, impTraitDroite)) {
    ACanvas.MoveTo(r, t);
    ACanvas.LineTo(r, b);
  }
  if (DessinTrait(ATraits, impTraitBas)) {
    ACanvas.MoveTo(r, b);
    ACanvas.LineTo(l, b);
  }
  if (DessinTrait(ATraits, impTraitGauche)) {
    ACanvas.MoveTo(l, b);
    ACanvas.LineTo(l, t);
  }
}

void TDessinImp::PeindreRect(TCanevas& ACanvas, const TRect& ARect, TColor AColor) {
  TDessinBrushSauve brush(ACanvas);
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = AColor;
  ACanvas.FillRect(ARect);
}

void TDessinImp::PeindreRect(TCanevas& ACanvas, const TRect& ARect, TColor AColor, int32_t AEpaisseurBord) {
  TRect r = ARect;
  // The fill grows right and down by the border thickness, so it also covers a border of that
  // width.
  r.Right += AEpaisseurBord;
  r.Bottom += AEpaisseurBord;
  PeindreRect(ACanvas, r, AColor);
}

void TDessinImp::TracerTrait(TCanevas& ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  ACanvas.MoveTo(X1, Y1);
  ACanvas.LineTo(X2, Y2);
}

void TDessinImp::TracerTraitDeCouleur(TCanevas& ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                      TColor ACouleurTrait, TPenStyle AStyleTrait) {
  TDessinPenSauve pen(ACanvas);
  ACanvas.Pen().Color = ACouleurTrait;
  ACanvas.Pen().Style = AStyleTrait;
  TracerTrait(ACanvas, X1, Y1, X2, Y2);
}

void TDessinImp::DessinerEllipseSurCanvas(TCanevas& ACanvas, int32_t Xc, int32_t Yc, int32_t a, int32_t b,
                                          TPenStyle AStylePen, TColor AColorPen, TColor AColorBrush) {
  TDessinPenSauve pen(ACanvas);
  TDessinBrushSauve brush(ACanvas);
  ACanvas.Pen().Style = AStylePen;
  ACanvas.Pen().Color = AColorPen;
  // clNone leaves the inside unpainted; any other colour fills it.
  if (AColorBrush == clNone) {
    ACanvas.Brush().Style = bsClear;
  } else {
    ACanvas.Brush().Style = bsSolid;
    ACanvas.Brush().Color = AColorBrush;
  }
  // The ellipse is drawn in the box that reaches a and b on each side of the centre.
  ACanvas.Ellipse(Xc - a, Yc - b, Xc + a, Yc + b);
}

void TDessinImp::DessinerCercleSurCanvas(TCanevas& ACanvas, int32_t Xc, int32_t Yc, int32_t r, TPenStyle AStylePen,
                                         TColor AColorPen, TColor AColorBrush) {
  DessinerEllipseSurCanvas(ACanvas, Xc, Yc, r, r, AStylePen, AColorPen, AColorBrush);
}

void TDessinImp::TracerHachureRect(TCanevas& ACanvas, const TRect& ARect, int32_t AEspacement, TColor ACouleur,
                                   int32_t AEpaisseurPen, int32_t APosXDepart) {
  TDessinPenSauve pen(ACanvas);
  ACanvas.Pen().Color = ACouleur;
  const int32_t l = ARect.Left, t = ARect.Top, r = ARect.Right, b = ARect.Bottom;
  const int32_t h = b - t;
  int64_t p;
  int64_t restant;
  // Each band is AEpaisseurPen lines one pixel apart, and the bands repeat every AEspacement
  // pixels from l + APosXDepart. When the band before, which starts at APosXDepart - AEspacement,
  // still reaches the left edge, its remaining lines are drawn there first. Spacing 10, start 9
  // and thickness 3 give lines at l and l + 1, then the next band at l + 9.
  if (AEspacement < APosXDepart + AEpaisseurPen) {
    p = l;
    restant = int64_t(APosXDepart) + AEpaisseurPen - AEspacement;
  } else {
    p = int64_t(l) + APosXDepart;
    restant = AEpaisseurPen;
  }
  // A spacing below the thickness would not move the position on: every period advances by at
  // least one pixel, so the hatching always ends.
  const int64_t saut = std::max<int64_t>(int64_t(AEspacement) - AEpaisseurPen + 1, 1);
  // p is the constant x + (y - t) of a 45° line running down and to the left. Each line is clipped
  // to the rectangle: it starts on the top or right edge and ends on the left or bottom edge.
  // Lines stop once p reaches r + h, the bottom-right corner.
  while (p < int64_t(r) + b - t) {
    const QPoint debut = p <= r ? QPoint(int(p), t) : QPoint(r, int(t + p - r));
    const QPoint fin = p <= int64_t(l) + h ? QPoint(l, int(t + p - l)) : QPoint(int(p - h), b);
    ACanvas.MoveTo(debut.x(), debut.y());
    ACanvas.LineTo(fin.x(), fin.y());
    // With spacing 10 and thickness 3, lines go at p, p + 1 and p + 2, then saut 8 brings the next
    // band to p + 10.
    if (restant < 2) {
      p += saut;
      restant = AEpaisseurPen;
    } else {
      p += 1;
      --restant;
    }
  }
}

void TDessinImp::EncadrerParallelogramme(TCanevas& ACanvas, const TRect& ARect, long double AAngle,
                                         long double ACoeffHauteur, TColor AColor) {
  // The angle goes from degrees to radians. The top edge sits c * h above the bottom and the lower
  // edge (c - 1) * h above it, each shifted right by tan(angle) times its own height. For example,
  // 45°, c = 1 and h = 20 give a lower edge on the bottom and a top edge 20 pixels up and 20
  // pixels to the right.
  const long double theta = AAngle * std::numbers::pi_v<long double> / 180;
  const int32_t w = ARect.Width(), h = ARect.Height();
  const long double c = ACoeffHauteur;
  const int32_t d1 = int32_t(std::ceil(std::tan(theta) * c * h));
  const int32_t d2 = int32_t(std::ceil(std::tan(theta) * (c - 1) * h));
  const int32_t y1 = ARect.Bottom - int32_t(std::ceil(c * h));
  const int32_t y2 = ARect.Bottom - int32_t(std::ceil((c - 1) * h));
  // Unlike PeindreRect, this leaves the brush solid in AColor after the call.
  ACanvas.Brush().Color = AColor;
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Polygon(QPolygon({QPoint(ARect.Left + d2, y2), QPoint(ARect.Left + d1, y1),
                            QPoint(ARect.Left + d1 + w, y1), QPoint(ARect.Left + d2 + w, y2)}));
}

TColor TDessinImp::CouleurTexteSurFond(TColor ACouleurFond) {
  const TColor c = CouleurEnRGB(ACouleurFond);
  // Red sits in the low byte and blue in the third. A weighted luminance above 100 gives black
  // text, else white: grey 0x808080 gives 128, so black.
  const double luminance = 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
  return luminance > 100 ? 0x000000 : 0xFFFFFF;
}

TColor TDessinImp::GetCouleurPalette(int32_t AIndicePalette) {
  static constexpr TColor palette[12] = {0xF0CAA6, 0xFF0000, 0x008000, 0x008080, 0x800000, 0x800080,
                                         0x808000, 0x0000FF, 0x00FF00, 0x00FFFF, 0x000080, 0xFF00FF};
  // Indices wrap every 12. A negative index with a non-zero remainder gives white, while -12 gives
  // the first entry.
  const int32_t reste = AIndicePalette % 12;
  return reste < 0 ? 0xFFFFFF : palette[reste];
}

TRect TDessinImp::ReductionCarre(const TRect& ARect, long double ARapportCarreRect) {
  const int32_t w = ARect.Width(), h = ARect.Height();
  // The side is the ratio times the shorter dimension, and the square is centred: 100 by 60 at 0.5
  // gives a 30-pixel square moved 35 right and 15 down.
  const int32_t cote = std::min(ArrondiPair(ARapportCarreRect * h), ArrondiPair(ARapportCarreRect * w));
  TRect r;
  r.Left = ARect.Left + (w - cote) / 2;
  r.Top = ARect.Top + (h - cote) / 2;
  r.Right = r.Left + cote;
  r.Bottom = r.Top + cote;
  return r;
}

TRect TDessinImp::ReduireRect(const TRect& ARect, long double ATauxReduction) {
  TRect r = ARect;
  // Half of the reduction comes off each side, and the right and bottom edges never pass the left
  // and top: a width of 100 at 0.8 loses 10 on each side.
  const int32_t bord = ArrondiPair((1 - ATauxReduction) * ARect.Width() / 2);
  r.Left += bord;
  r.Right = std::max(r.Right - bord, r.Left);
  const int32_t v = ArrondiPair(ARect.Height() * (1 - ATauxReduction) / 2);
  r.Top += v;
  r.Bottom = std::max(r.Bottom - v, r.Top);
  return r;
}

void TDessinImp::DessinerImage(TCanevas& Canvas, const TRect& Rect, const QImage& Bmp) { Canvas.StretchDraw(Rect, Bmp); }

void TDessinImp::DessinerImageSurCanvas(TCanevas& Canvas, const TRect& ARect, const QImage* AImage, bool ANiveauDeGris,
                                        TColor AColorFondImage) {
  if (!AImage || AImage->isNull()) return;
  // clNone takes the canvas brush colour as the background.
  const TColor fond = AColorFondImage == clNone ? Canvas.Brush().Color : AColorFondImage;
  QImage travail;
  if (AImage->hasAlphaChannel()) {
    // A transparent image is laid on the background colour.
    travail = QImage(AImage->size(), QImage::Format_RGB32);
    travail.fill(CouleurEnQColor(fond));
    QPainter p(&travail);
    p.drawImage(0, 0, *AImage);
  } else {
    travail = AImage->convertToFormat(QImage::Format_RGB32);
  }
  if (ANiveauDeGris) {
    for (int y = 0; y < travail.height(); ++y) {
      auto* ligne = reinterpret_cast<QRgb*>(travail.scanLine(y));
      for (int x = 0; x < travail.width(); ++x) {
        const QRgb c = ligne[x];
        // The grey is the weighted sum 0.3 red, 0.59 green and 0.11 blue, written to all three
        // channels.
        const int g = ArrondiPair(0.3L * qRed(c) + 0.59L * qGreen(c) + 0.11L * qBlue(c));
        ligne[x] = qRgb(g, g, g);
      }
    }
  }
  Canvas.StretchDraw(ARect, travail);
}

TRect TDessinImp::GetRectangleLimiteImage(const TRect& ARect, const QImage* AImage, TAlignment AAlign) {
  if (!AImage || AImage->isNull()) return ARect;
  TRect r = ARect;
  const int32_t W = ARect.Width(), H = ARect.Height();
  // The image is scaled to fit both ways with its ratio kept: 400 by 100 in a 200 by 100 box gives
  // s = 0.5 and a size of 200 by 50.
  const double s = std::min(double(H) / AImage->height(), double(W) / AImage->width());
  const int32_t w = int32_t(std::trunc(AImage->width() * s));
  const int32_t h = int32_t(std::trunc(AImage->height() * s));
  // Only an image narrower than the box is aligned; any alignment other than the three listed
  // keeps the full width.
  if (w < W) {
    switch (AAlign) {
      case taCenter:
        r.Left += (W - w) / 2;
        r.Right -= (W - w) / 2;
        break;
      case taRightJustify:
        r.Left = r.Right - w;
        break;
      case taLeftJustify:
        r.Right = r.Left + w;
        break;
    }
  }
  // A shorter image is always centred vertically; in the example above, 25 pixels come off the top
  // and the bottom.
  if (h < H) {
    r.Top += (H - h) / 2;
    r.Bottom -= (H - h) / 2;
  }
  return r;
}
