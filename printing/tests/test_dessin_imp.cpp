/*
 * These tests check unit conversion and drawing helpers. TConvertisseurUnitesImp converts
 * centimetres, inches, picas and millimetres to and from device and screen pixels, each with its
 * own rounding, and TConvertisseurUnitesCourantPortee sets the current converter for a scope.
 * TDessinImp helpers draw onto a TCanevasEssai that records into a TPageEnregistree, and
 * RejouerEnImage replays the page into an image checked pixel by pixel. The last test replays a
 * real TCanevas page into an image, scaled from the page's resolution to the image's.
 */
#include "aide_canevas.h"
#include "convertisseur_unites.h"
#include "dessin_imp.h"
#include "rapport.h"

#include <gtest/gtest.h>

namespace {

const QRgb BlancDessin = qRgb(255, 255, 255);
const QRgb NoirDessin = qRgb(0, 0, 0);

TEST(ConvertisseurUnites, ConversionsA600Points) {
  // A device at 600 dpi, with a screen at 96 dpi.
  const TConvertisseurUnitesImp c(QSize(600, 600), QSize(96, 96));
  EXPECT_EQ(c.CentimetresEnPixelsX(2.54L), 600);
  // 1 cm is 600 / 2.54 = 236.2 pixels, rounded to 236.
  EXPECT_EQ(c.CentimetresEnPixelsY(1), 236);
  // 12 × 600 / 72 = 100, with the unit taken as 1/72 inch.
  EXPECT_EQ(c.PicasEnPixelsY(12), 100);
  const TConvertisseurUnitesImp unPoint(QSize(1, 1), QSize(96, 96));
  EXPECT_EQ(unPoint.InchesEnPixelsX(2.5L), 2);  // a tie goes to the even neighbour
  EXPECT_EQ(unPoint.InchesEnPixelsY(3.5L), 4);
  // 600 device pixels make one inch, so 254 tenths of a millimetre.
  EXPECT_DOUBLE_EQ(double(c.PixelsEnMillimetresX(600)), 254.0);  // tenths of a millimetre
  // 600 × 96 / 600 = 96.
  EXPECT_EQ(c.PixelsEnPixelsEcranX(600), 96);
  EXPECT_EQ(c.PixelsEcranEnPixelsX(97), 606);  // floor(606.25): downwards, unlike the other way
  // 100 × 72 / 600 = 12.
  EXPECT_DOUBLE_EQ(double(c.PixelsYEnPicas(100)), 12.0);
  // 25.4 mm is one inch, so 96 screen pixels.
  EXPECT_EQ(c.MillimetresEnPixelsEcranX(25.4L), 96);
  EXPECT_NEAR(double(c.PixelsEcranYEnMillimetres(96)), 25.4, 1e-9);
}

TEST(ConvertisseurUnites, LeConvertisseurCourantEstCeluiDeLaPortee) {
  // A 300 dpi converter, left at the default screen resolution.
  TConvertisseurUnitesImp imprimante(QSize(300, 300));
  {
    // Inside this scope the printer converter is the current one. When the scope ends, the current
    // converter is no longer it.
    TConvertisseurUnitesCourantPortee portee(imprimante);
    EXPECT_EQ(&ConvertisseurUnitesCourant(), &imprimante);
    TFontImp f;
    TDessinImp::FixerPolice(f, QStringLiteral("Arial"), 12);
    // 12 points at 300 dpi: 12 × 300 / 72 = 50, stored as a negative height.
    EXPECT_EQ(f.Height, -50);
  }
  EXPECT_NE(&ConvertisseurUnitesCourant(), &imprimante);
}

TEST(DessinImp, CouleursEtRectangles) {
  // Colours are written as 0xBBGGRR, so 0x00FFFF is yellow and 0x800000 is navy. The text colour
  // turns black when the luminance is 128 or more.
  EXPECT_EQ(TDessinImp::CouleurTexteSurFond(0x00FFFF), clBlack);  // yellow
  EXPECT_EQ(TDessinImp::CouleurTexteSurFond(0x800000), clWhite);  // navy
  EXPECT_EQ(TDessinImp::CouleurTexteSurFond(0x808080), clBlack);  // luminance 128
  EXPECT_EQ(TDessinImp::GetCouleurPalette(13), 0xFF0000u);
  EXPECT_EQ(TDessinImp::GetCouleurPalette(12), 0xF0CAA6u);
  EXPECT_EQ(TDessinImp::GetCouleurPalette(-1), 0xFFFFFFu);
  // The square's side is 0.5 × min(100, 40) = 20, centred on (50, 20), which gives (40, 10, 60,
  // 30).
  EXPECT_EQ(TDessinImp::ReductionCarre(Rect(0, 0, 100, 40), 0.5L), Rect(40, 10, 60, 30));
}

// The drawing's reduction and the printables' own give the same rectangle: each side loses half of
// what the rate takes off, to the nearest with a tie going to the even neighbour, never inverting it.
TEST(DessinImp, ReductionDUnRectangle) {
  struct Cas {
    TRect Avant;
    long double Taux;
    TRect Apres;
  };
  const Cas cas[] = {
      {Rect(0, 0, 100, 40), 0.5L, Rect(25, 10, 75, 30)},
      {Rect(0, 0, 10, 14), 0.5L, Rect(2, 4, 8, 10)},  // 2.5 gives 2, 3.5 gives 4
      {Rect(10, 20, 16, 30), 0.5L, Rect(12, 22, 14, 28)},  // 1.5 gives 2, 2.5 gives 2
      {Rect(0, 0, 10, 10), 1, Rect(0, 0, 10, 10)},
      {Rect(0, 0, 10, 10), -1, Rect(10, 10, 10, 10)},  // wider than the rectangle: empty, not inverted
  };
  for (const Cas& c : cas) {
    // The same cases run through both implementations, which must agree.
    EXPECT_EQ(TDessinImp::ReduireRect(c.Avant, c.Taux), c.Apres) << c.Avant.Width() << "x" << c.Avant.Height();
    TRect r = c.Avant;
    TImprimable::ReduireRect(r, c.Taux);
    EXPECT_EQ(r, c.Apres) << c.Avant.Width() << "x" << c.Avant.Height();
  }
}

TEST(DessinImp, CadresReliesAuxTraitsDemandes) {
  struct Cas {
    TypeTraitsCellule traits;
    bool haut, droite, bas, gauche;
  };
  // impTraitCadre draws all four sides, whatever other sides are requested. Otherwise only the
  // requested sides are drawn.
  const Cas cas[] = {
      {Traits({impTraitCadre, impTraitHaut}), true, true, true, true},
      {Traits({impTraitHaut, impTraitGauche}), true, false, false, true},
      {Traits({impTraitBas, impTraitDroite}), false, true, true, false},
  };
  for (const Cas& c : cas) {
    TPageEnregistree page;
    TCanevasEssai canevas(page);
    TDessinImp::EncadrerRect(canevas, Rect(10, 10, 50, 40), c.traits);
    const QImage image = RejouerEnImage(page, QSize(60, 60));
    // Samples the middle of each side of the 10..50 × 10..40 rectangle. The centre checked next
    // must stay white.
    EXPECT_EQ(image.pixel(30, 10) == NoirDessin, c.haut) << int(c.traits);
    EXPECT_EQ(image.pixel(50, 25) == NoirDessin, c.droite) << int(c.traits);
    EXPECT_EQ(image.pixel(30, 40) == NoirDessin, c.bas) << int(c.traits);
    EXPECT_EQ(image.pixel(10, 25) == NoirDessin, c.gauche) << int(c.traits);
    EXPECT_EQ(image.pixel(30, 25), BlancDessin);
  }
}

TEST(DessinImp, EllipseSansFondLaisseLInterieur) {
  TPageEnregistree page;
  TCanevasEssai canevas(page);
  // Drawing the ellipse and the circle must leave the canvas brush as it was.
  const TBrushImp brushAvant = canevas.Brush();
  // A red outline with no fill (clNone), centred at (30, 30) with radii 20 × 10, so its left end
  // is at x = 10.
  TDessinImp::DessinerEllipseSurCanvas(canevas, 30, 30, 20, 10, psSolid, 0x0000FF, clNone);
  TDessinImp::DessinerCercleSurCanvas(canevas, 80, 30, 10, psSolid, 0x0000FF, 0x00FFFF);
  EXPECT_EQ(canevas.Brush(), brushAvant);
  // A green background shows whether the ellipse's interior was painted.
  const QImage image = RejouerEnImage(page, QSize(100, 60), Qt::green);
  EXPECT_EQ(image.pixel(30, 30), QColor(Qt::green).rgb());   // inside left untouched
  EXPECT_EQ(image.pixel(10, 30), qRgb(255, 0, 0));           // the outline, left end
  EXPECT_EQ(image.pixel(80, 30), qRgb(255, 255, 0));         // the filled circle
  EXPECT_EQ(image.pixel(45, 55), QColor(Qt::green).rgb());
}

TEST(DessinImp, ImageAjusteeEtCentree) {
  QImage source(100, 50, QImage::Format_RGB32);
  source.fill(Qt::blue);
  // The 100 × 50 image fitted into 200 × 200 becomes 200 × 100, centred vertically at y 50..150.
  const TRect r = TDessinImp::GetRectangleLimiteImage(Rect(0, 0, 200, 200), &source, taCenter);
  EXPECT_EQ(r, Rect(0, 50, 200, 150));
  // In 200 × 300, the fitted image stays centred vertically (y 100..200). Right justification
  // moves it only along x, as in 400 × 100 where it goes to x 200..400.
  EXPECT_EQ(TDessinImp::GetRectangleLimiteImage(Rect(0, 0, 200, 300), &source, taRightJustify), Rect(0, 100, 200, 200));
  EXPECT_EQ(TDessinImp::GetRectangleLimiteImage(Rect(0, 0, 400, 100), &source, taRightJustify), Rect(200, 0, 400, 100));

  TPageEnregistree page;
  TCanevasEssai canevas(page);
  TDessinImp::DessinerImageSurCanvas(canevas, r, &source, false, clNone);
  QImage image = RejouerEnImage(page, QSize(200, 200));
  // The bottom edge is excluded: rows 50 to 149 are blue, rows 49 and 150 white.
  EXPECT_EQ(image.pixel(100, 49), BlancDessin);
  EXPECT_EQ(image.pixel(100, 50), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(100, 149), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(100, 150), BlancDessin);

  // Grey levels: 0.11 × 255 = 28.05 → 28; a transparent image lies on the background colour.
  QImage transparente(10, 10, QImage::Format_ARGB32);
  transparente.fill(Qt::transparent);
  TPageEnregistree page2;
  TCanevasEssai canevas2(page2);
  TDessinImp::DessinerImageSurCanvas(canevas2, Rect(0, 0, 10, 10), &source, true, clNone);
  TDessinImp::DessinerImageSurCanvas(canevas2, Rect(10, 0, 20, 10), &transparente, false, 0x0000FF);
  image = RejouerEnImage(page2, QSize(20, 10));
  EXPECT_EQ(image.pixel(5, 5), qRgb(28, 28, 28));
  // The transparent image shows the background colour 0x0000FF, which is red.
  EXPECT_EQ(image.pixel(15, 5), qRgb(255, 0, 0));
}

TEST(DessinImp, HachuresParBandesEtEspacementTropFaible) {
  TPageEnregistree page;
  TCanevasEssai canevas(page);
  canevas.Pen().Color = 0x00FF00;
  // Hatching spaced 10 pixels apart with a thickness of 2. The pen colour must be restored
  // afterwards.
  TDessinImp::TracerHachureRect(canevas, Rect(0, 0, 40, 40), 10, clBlack, 2, 0);
  EXPECT_EQ(canevas.Pen().Color, 0x00FF00u);
  const QImage image = RejouerEnImage(page, QSize(41, 41));
  // Stripes of two lines (x + y = 10, 11, 20, 21 ...), every ten pixels.
  EXPECT_EQ(image.pixel(5, 5), NoirDessin);
  EXPECT_EQ(image.pixel(5, 6), NoirDessin);
  EXPECT_EQ(image.pixel(5, 10), BlancDessin);
  EXPECT_EQ(image.pixel(10, 10), NoirDessin);

  // A spacing below the thickness still ends, every line one pixel further.
  TPageEnregistree page2;
  TCanevasEssai canevas2(page2);
  // A spacing of 1 under a thickness of 5 over 20 × 20 must still finish, recording 40 operations.
  TDessinImp::TracerHachureRect(canevas2, Rect(0, 0, 20, 20), 1, clBlack, 5, 0);
  EXPECT_EQ(page2.Operations.size(), 40u);
}

TEST(DessinImp, ParallelogrammeEtPoliceInclinee) {
  TPageEnregistree page;
  TCanevasEssai canevas(page);
  // A 45° slant over a height of 10 shifts the top edge by 10, so the top corners move from 0 and
  // 20 to 10 and 30.
  TDessinImp::EncadrerParallelogramme(canevas, Rect(0, 0, 20, 10), 45, 1, 0x0000FF);
  ASSERT_EQ(page.Polygones.size(), 1u);
  EXPECT_EQ(page.Polygones[0], QPolygon({QPoint(0, 10), QPoint(10, 0), QPoint(30, 0), QPoint(20, 10)}));

  TFontImp modele;
  modele.PixelsPerInch = 600;
  modele.SetSize(10);
  modele.Style = fsBold;
  // The angle is in tenths of a degree: 450 is 45°. The height and the style are kept.
  const auto turned = TDessinImp::CreerPoliceInclinee(modele, 450);
  EXPECT_EQ(turned->Orientation, 450);
  EXPECT_EQ(turned->Height, modele.Height);
  EXPECT_EQ(turned->Style, fsBold);

  TFontImp f;
  f.PixelsPerInch = 96;
  f.SetSize(12);
  // Returns false when the font already has the requested resolution. A conversion to 600 dpi
  // gives 12 × 600 / 72 = 100, so a height of -100, with the point size still 12.
  EXPECT_FALSE(TDessinImp::AdapterResolutionFont(96, f));
  EXPECT_TRUE(TDessinImp::AdapterResolutionFont(600, f));
  EXPECT_EQ(f.Height, -100);
  EXPECT_EQ(f.Size(), 12);
}

TEST(CanevasEnregistreur, RejoueALEchelleDeLAppareil) {
  TPageEnregistree page;
  // A page recorded at 600 dpi and replayed into an image at 150 dpi is scaled by 1/4. The
  // rectangle 600..1200 becomes 150..300.
  page.PixelsParPouceX = page.PixelsParPouceY = 600;
  TCanevas canevas(page);
  TDessinImp::PeindreRect(canevas, Rect(600, 600, 1200, 1200), 0x0000FF);
  QImage image(400, 400, QImage::Format_RGB32);
  // 150 / 0.0254 = 5905.5 dots per metre, rounded to 5906, that is 150 dpi.
  image.setDotsPerMeterX(int(std::lround(150 / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(150 / 0.0254)));
  image.fill(Qt::white);
  {
    QPainter p(&image);
    page.Rejouer(p);
  }
  // Just left of the square's left edge at 150.
  EXPECT_EQ(image.pixel(149, 160), BlancDessin);
  EXPECT_EQ(image.pixel(150, 150), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(299, 299), qRgb(255, 0, 0));
  // The right edge is excluded: column 299 is red and column 300 white.
  EXPECT_EQ(image.pixel(300, 299), BlancDessin);
}

}  // namespace
