/*
 * Records drawing calls into a TPageEnregistree display list and replays them onto a QPainter.
 * TCanevas holds the current pen, brush, font and clip. Each drawing call goes through Ajouter or
 * AjouterTexte, which ask EtatCourant for the index of a recorded state; a new TEtat is appended
 * only when one of those four changed since the last one. Text is measured when it is recorded,
 * with metrics cached per font, and its width, height and ascent are stored with the operation.
 * Rejouer walks the operations in order, sets clip, brush, font and pen only when the state index
 * changes or the operation switches between text and shapes, and scales everything from the
 * recording's resolution to the device.
 */
#include "canevas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>
#include <cstdlib>

namespace {

// The system's MulDiv: A × B / C rounded half away from zero.
int32_t CanevasMulDiv(int32_t A, int32_t B, int32_t C) {
  // A zero divisor gives -1 instead of faulting. The product is taken in long double so A × B
  // cannot overflow 32 bits; llround sends halves away from zero: (11, 72, 96) is 8.25, giving 8,
  // and -2.5 gives -3.
  if (C == 0) return -1;
  const long double v = static_cast<long double>(A) * B / C;
  return int32_t(std::llround(v));
}

// Maps a system-colour index to the application palette's colour; any index not listed here gives
// black.
QColor CanevasCouleurSysteme(uint32_t AIndice) {
  const QPalette palette = QGuiApplication::palette();
  switch (AIndice) {
    case 5: return palette.color(QPalette::Base);             // window
    case 8: return palette.color(QPalette::Text);             // window text
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);          // button face
    case 16: return palette.color(QPalette::Dark);            // button shadow
    case 17: return palette.color(QPalette::PlaceholderText); // grey text
    case 18: return palette.color(QPalette::ButtonText);
    case 20: return palette.color(QPalette::Light);           // button highlight
    case 24: return palette.color(QPalette::ToolTipBase);
    default: return Qt::black;
  }
}

// psClear becomes NoPen; a value outside the switch falls through to a solid line.
Qt::PenStyle CanevasStyleQt(TPenStyle AStyle) {
  switch (AStyle) {
    case psSolid: return Qt::SolidLine;
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
  }
  return Qt::SolidLine;
}

}  // namespace

// clNone becomes white. When the top byte is 0x80 the value is a system colour and its low byte is
// the index. Otherwise the low byte is red, then green, then blue: 0x00336699 gives red 0x99,
// green 0x66, blue 0x33.
QColor CouleurEnQColor(TColor ACouleur) {
  if (ACouleur == clNone) return Qt::white;
  if ((ACouleur & 0xFF000000u) == 0x80000000u) return CanevasCouleurSysteme(ACouleur & 0xFFu);
  return QColor(int(ACouleur & 0xFF), int((ACouleur >> 8) & 0xFF), int((ACouleur >> 16) & 0xFF));
}

// System colours and clNone are resolved to concrete RGB first, so the result never carries the
// system flag; the bytes are packed back in the same order.
TColor CouleurEnRGB(TColor ACouleur) {
  const QColor c = CouleurEnQColor(ACouleur);
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

// ---------------------------------------------------------------------------------------------

int32_t TFontImp::Size() const { return -CanevasMulDiv(Height, 72, PixelsPerInch); }

// The height is stored negative, as a character height in pixels: 8 points at 96 per inch gives
// -MulDiv(8, 96, 72), which is -round(10.67) = -11; Size() then returns -(-8.25 rounded) = 8.
void TFontImp::SetSize(int32_t APoints) { Height = -CanevasMulDiv(APoints, PixelsPerInch, 72); }

QFont TFontImp::EnQFont() const {
  QFont f(Nom);
  // Hinting is turned off so glyph shapes are not snapped to the device's pixel grid.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setBold(Style & fsBold);
  f.setItalic(Style & fsItalic);
  f.setUnderline(Style & fsUnderline);
  f.setStrikeOut(Style & fsStrikeOut);
  if (Height < 0) {
    f.setPixelSize(-Height);
  } else if (Height > 0) {
    // A cell height: the character height is what is left without the internal leading.
    f.setPixelSize(100);
    // Measured at 100 pixels, then scaled. A cell height of 24, with ascent plus descent of 115 at
    // 100 pixels, gives 24 × 100 / 115 ≈ 20.9, so 21 pixels. Zero metrics fall back to a ratio of
    // 1, and the size is never below 1.
    const QFontMetricsF m(f);
    const qreal cellule = m.ascent() + m.descent();
    f.setPixelSize(std::max(1, int(std::lround(Height * 100.0 / (cellule > 0 ? cellule : 100.0)))));
  } else {
    // A zero height means 8 points at the font's resolution: 11 pixels at 96 per inch.
    f.setPixelSize(std::max(1, CanevasMulDiv(8, PixelsPerInch, 72)));
  }
  return f;
}

// ---------------------------------------------------------------------------------------------

TCanevas::TCanevas(TPageEnregistree& APage) : FPage(&APage) {
  // The resolution is set before SetSize, so the default 8 points converts at the target page's
  // vertical density.
  FFont.PixelsPerInch = APage.PixelsParPouceY;
  FFont.SetSize(8);
}

// The cached QFontMetrics is built on first use and rebuilt whenever the font differs from the
// last one measured, using the defaulted ==. The mutable fields let const measuring fill the
// cache.
const QFontMetrics& TCanevas::Metriques() const {
  if (!FMetriques || !(FFontMesure == FFont)) {
    FFontMesure = FFont;
    FMetriques = std::make_unique<QFontMetrics>(FFont.EnQFont());
  }
  return *FMetriques;
}

QSize TCanevas::TextExtent(const QString& ATexte) const {
  const QFontMetrics& m = Metriques();
  // The width is the horizontal advance and the height is the font's full line height, whatever
  // the string's own glyphs.
  return QSize(m.horizontalAdvance(ATexte), m.height());
}

int32_t TCanevas::Ascent() const { return Metriques().ascent(); }

// Returns an index into the page's Etats. FEtat is reused while font, pen, brush and clip all
// equal the last snapshot; any difference appends a new state. APourTexte has no effect.
int32_t TCanevas::EtatCourant(bool APourTexte) {
  (void)APourTexte;
  if (FEtat >= 0 && FFont == FFontEtat && FPen == FPenEtat && FBrush == FBrushEtat && FClip == FClipEtat) return FEtat;
  TPageEnregistree::TEtat e;
  if (FPen.Style == psClear) {
    e.Pen = QPen(Qt::NoPen);
  } else {
    // A width of 1 or less becomes 0, which is a cosmetic pen one device pixel wide at any scale;
    // wider pens scale with the painter.
    e.Pen = QPen(CouleurEnQColor(FPen.Color), FPen.Width > 1 ? FPen.Width : 0, CanevasStyleQt(FPen.Style));
    e.Pen.setCapStyle(Qt::FlatCap);
    e.Pen.setJoinStyle(Qt::MiterJoin);
  }
  // Every brush style except bsClear is recorded as a solid fill of the brush colour.
  e.Brush = FBrush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(CouleurEnQColor(FBrush.Color));
  e.Font = FFont.EnQFont();
  // Text uses its own pen, in the font colour, separate from the shape pen; Rejouer switches
  // between the two.
  e.PenTexte = QPen(CouleurEnQColor(FFont.Color));
  if (FClip) {
    e.AvecClip = true;
    e.Clip = FClip->EnQRect();
  }
  // The new state is the last element, so FEtat becomes size - 1 once the snapshot fields are
  // updated.
  FPage->Etats.push_back(std::move(e));
  FFontEtat = FFont;
  FPenEtat = FPen;
  FBrushEtat = FBrush;
  FClipEtat = FClip;
  FEtat = int32_t(FPage->Etats.size()) - 1;
  return FEtat;
}

void TCanevas::Ajouter(TPageEnregistree::TypeOperation AGenre, int32_t A, int32_t B, int32_t C, int32_t D,
                       int32_t ADonnee) {
  // Value-initialised, so the text-only fields keep their defaults for shape operations.
  TPageEnregistree::TOperation op{};
  op.Genre = AGenre;
  op.Etat = EtatCourant(false);
  op.A = A;
  op.B = B;
  op.C = C;
  op.D = D;
  op.Donnee = ADonnee;
  FPage->Operations.push_back(op);
}

// Draws from the current position and then moves it to the end point, so successive LineTo calls
// form a chain.
void TCanevas::LineTo(int32_t X, int32_t Y) {
  Ajouter(TPageEnregistree::opLigne, FPosX, FPosY, X, Y);
  FPosX = X;
  FPosY = Y;
}

// The points go into a side vector and Donnee holds their index; A to D are unused.
void TCanevas::Polyline(const QPolygon& APoints) {
  FPage->Polygones.push_back(APoints);
  Ajouter(TPageEnregistree::opPolyligne, 0, 0, 0, 0, int32_t(FPage->Polygones.size()) - 1);
}

void TCanevas::Polygon(const QPolygon& APoints) {
  FPage->Polygones.push_back(APoints);
  Ajouter(TPageEnregistree::opPolygone, 0, 0, 0, 0, int32_t(FPage->Polygones.size()) - 1);
}

void TCanevas::Rectangle(const TRect& ARect) {
  Ajouter(TPageEnregistree::opRectangle, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
}

void TCanevas::FillRect(const TRect& ARect) {
  Ajouter(TPageEnregistree::opRemplir, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
}

void TCanevas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Ajouter(TPageEnregistree::opEllipse, X1, Y1, X2, Y2);
}

// Empty text records nothing, not even a state. The ascent is stored in C because replay draws at
// the baseline, Y plus the ascent.
void TCanevas::AjouterTexte(int32_t X, int32_t Y, const QString& ATexte, const std::optional<TRect>& AClip) {
  if (ATexte.isEmpty()) return;
  const QSize extent = TextExtent(ATexte);
  FPage->Textes.push_back(ATexte);
  TPageEnregistree::TOperation op{};
  op.Genre = TPageEnregistree::opTexte;
  op.Etat = EtatCourant(true);
  op.A = X;
  op.B = Y;
  op.C = Ascent();
  op.Donnee = int32_t(FPage->Textes.size()) - 1;
  op.Angle = FFont.Orientation;
  // Only bsSolid paints the brush behind the text; otherwise the background shows through.
  op.FondTexte = FBrush.Style == bsSolid;
  op.LargeurTexte = extent.width();
  op.HauteurTexte = extent.height();
  if (AClip) {
    op.ClipTexte = true;
    // At replay this rectangle is intersected with the state's clip when the state has one, and
    // replaces the clip otherwise.
    op.RectClipTexte = AClip->EnQRect();
  }
  FPage->Operations.push_back(op);
}

void TCanevas::TextOut(int32_t X, int32_t Y, const QString& ATexte) { AjouterTexte(X, Y, ATexte, std::nullopt); }

void TCanevas::TextRect(const TRect& ARect, int32_t X, int32_t Y, const QString& ATexte) {
  AjouterTexte(X, Y, ATexte, ARect);
}

void TCanevas::StretchDraw(const TRect& ARect, const QImage& AImage) {
  // A null image is skipped entirely.
  if (AImage.isNull()) return;
  FPage->Images.push_back(AImage);
  Ajouter(TPageEnregistree::opImage, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom,
          int32_t(FPage->Images.size()) - 1);
}

// ---------------------------------------------------------------------------------------------

void TPageEnregistree::Rejouer(QPainter& APainter) const {
  const QPaintDevice* d = APainter.device();
  // The scale is the device's logical dpi over the recording's: a page recorded at 600 per inch
  // and shown on a 96-dpi screen gets 0.16. max(1, …) keeps a zero resolution from dividing by
  // zero; with no device the scale is 1.
  const double ex = d ? double(d->logicalDpiX()) / std::max(1, PixelsParPouceX) : 1.0;
  const double ey = d ? double(d->logicalDpiY()) / std::max(1, PixelsParPouceY) : 1.0;
  Rejouer(APainter, ex, ey);
}

void TPageEnregistree::Rejouer(QPainter& APainter, double AEchelleX, double AEchelleY) const {
  // The caller's painter state is saved here and restored at the end; antialiasing and smooth
  // scaling stay off for the whole replay.
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing, false);
  APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  APainter.scale(AEchelleX, AEchelleY);
  int32_t etat = -1;
  bool penTexte = false;
  for (const TOperation& op : Operations) {
    const TEtat& e = Etats[size_t(op.Etat)];
    if (op.Etat != etat) {
      // The clip is touched only on the first state or when it differs from the previous state's;
      // brush, font and pen are always set.
      if (etat < 0 || e.AvecClip != Etats[size_t(etat)].AvecClip || e.Clip != Etats[size_t(etat)].Clip) {
        if (e.AvecClip)
          APainter.setClipRect(e.Clip);
        else
          APainter.setClipping(false);
      }
      APainter.setBrush(e.Brush);
      APainter.setFont(e.Font);
      APainter.setPen(op.Genre == opTexte ? e.PenTexte : e.Pen);
      penTexte = op.Genre == opTexte;
      etat = op.Etat;
    } else if ((op.Genre == opTexte) != penTexte) {
      penTexte = op.Genre == opTexte;
      APainter.setPen(penTexte ? e.PenTexte : e.Pen);
    }
    switch (op.Genre) {
      case opLigne:
        APainter.drawLine(op.A, op.B, op.C, op.D);
        break;
      case opPolyligne:
        APainter.drawPolyline(Polygones[size_t(op.Donnee)]);
        break;
      case opPolygone:
        APainter.drawPolygon(Polygones[size_t(op.Donnee)]);
        break;
      case opRectangle:
        // The outline runs on the pixels inside the rectangle, the right and bottom excluded.
        if (e.Pen.style() == Qt::NoPen) {
          // With no pen, the brush alone covers the whole rectangle from A, B up to C and D.
          if (e.Brush.style() != Qt::NoBrush) APainter.fillRect(QRect(op.A, op.B, op.C - op.A, op.D - op.B), e.Brush);
        } else {
          APainter.drawRect(QRect(op.A, op.B, op.C - op.A - 1, op.D - op.B - 1));
        }
        break;
      case opRemplir:
        if (e.Brush.style() != Qt::NoBrush) APainter.fillRect(QRect(op.A, op.B, op.C - op.A, op.D - op.B), e.Brush);
        break;
      case opEllipse:
        // Same exclusive right and bottom as the rectangle: (10, 10, 20, 20) becomes a 9 × 9 QRect
        // that spans pixels 10 to 19.
        APainter.drawEllipse(QRect(op.A, op.B, op.C - op.A - 1, op.D - op.B - 1));
        break;
      case opTexte: {
        const QString& texte = Textes[size_t(op.Donnee)];
        const bool clip = op.ClipTexte;
        // The painter is saved only when a clip or a rotation has to be undone afterwards.
        if (clip || op.Angle != 0) APainter.save();
        if (clip) APainter.setClipRect(op.RectClipTexte, e.AvecClip ? Qt::IntersectClip : Qt::ReplaceClip);
        if (op.Angle != 0) {
          // The origin moves to (A, B) and the painter turns by minus the tenths divided by ten:
          // 900 gives -90°, which makes text rise on a y-down device. The background and baseline
          // are then placed relative to the new origin.
          APainter.translate(op.A, op.B);
          APainter.rotate(-op.Angle / 10.0);
          if (op.FondTexte) APainter.fillRect(QRect(0, 0, op.LargeurTexte, op.HauteurTexte), e.Brush);
          APainter.drawText(0, op.C, texte);
        } else {
          if (op.FondTexte) APainter.fillRect(QRect(op.A, op.B, op.LargeurTexte, op.HauteurTexte), e.Brush);
          // drawText takes the baseline, which sits at B plus the recorded ascent.
          APainter.drawText(op.A, op.B + op.C, texte);
        }
        if (clip || op.Angle != 0) APainter.restore();
        break;
      }
      case opImage:
        // The image is stretched to fill the rectangle.
        APainter.drawImage(QRect(op.A, op.B, op.C - op.A, op.D - op.B), Images[size_t(op.Donnee)]);
        break;
    }
  }
  APainter.restore();
}
