// Colour arithmetic against Python's colorsys, the recolourer against an independent Python
// reference, and the plane geometry.

#include "aide_python.h"
#include "couleurs.h"
#include "jeux_couleurs.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The seven shades of each built-in set are gathered in a fixed order. The 147 expected below are
// 21 sets times 7.
std::vector<TColor> CouleursDesJeux() {
  std::vector<TColor> couleurs;
  for (int i = 0; i < NombreJeuxCouleursPredefinis; ++i) {
    const TJeuxCouleurs j = JeuCouleursPredefini(i);
    for (auto f : {fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre}) couleurs.push_back(j.GetCouleur(f));
  }
  return couleurs;
}

// Each component is truncated toward zero before formatting, so 359.9 becomes "359". This keeps
// the comparison with the reference on whole numbers.
QString Triplet(double a, double b, double c) {
  return QStringLiteral("%1 %2 %3").arg(int(a)).arg(int(b)).arg(int(c));
}

// The test makes two passes in the same order. The first builds four commands per colour (hsv,
// hsl, dehsv, dehsl) and sends them to the reference in one batch. The second recomputes the
// conversions and reads the answers with k, which advances by four per colour. The two "de"
// commands feed back the truncated triplets, so the round trip starts from the rounded values,
// just as the code's own inverse calls do.
TEST(Couleurs, HsvEtHslDesCouleursDesJeuxCommeColorsys) {
  // The 147 colours of the built-in sets, plus pure red and colours whose saturation falls near a
  // half; each converted both ways and back from the rounded values.
  std::vector<TColor> couleurs = CouleursDesJeux();
  ASSERT_EQ(couleurs.size(), 147u);
  // 0x0000FF is pure red here, because TColor keeps red in the low byte.
  for (TColor c : {0x0000FFu, 0xC3C3C8u, 0x757578u, 0x272728u, 0x010203u, 0xFFFFFFu}) couleurs.push_back(c);
  QStringList commandes;
  for (TColor c : couleurs) {
    double h, s, v, hl, sl, l;
    TUtilitairesCouleur::RGBtoHSV(c, h, s, v);
    TUtilitairesCouleur::RGBtoHSL(c, hl, sl, l);
    commandes << QStringLiteral("hsv ") + HexaRGB(c) << QStringLiteral("hsl ") + HexaRGB(c)
              << QStringLiteral("dehsv ") + Triplet(h, s, v) << QStringLiteral("dehsl ") + Triplet(hl, sl, l);
  }
  const QStringList attendu = ReferenceCouleurs(commandes);
  ASSERT_EQ(attendu.size(), commandes.size());
  int k = 0;
  for (TColor c : couleurs) {
    double h, s, v, hl, sl, l;
    TUtilitairesCouleur::RGBtoHSV(c, h, s, v);
    TUtilitairesCouleur::RGBtoHSL(c, hl, sl, l);
    EXPECT_EQ(Triplet(h, s, v), attendu[k++]) << HexaRGB(c).toStdString();
    EXPECT_EQ(Triplet(hl, sl, l), attendu[k++]) << HexaRGB(c).toStdString();
    EXPECT_EQ(HexaRGB(TUtilitairesCouleur::HSVtoRGB(h, s, v)), attendu[k++]) << HexaRGB(c).toStdString();
    EXPECT_EQ(HexaRGB(TUtilitairesCouleur::HSLtoRGB(hl, sl, l)), attendu[k++]) << HexaRGB(c).toStdString();
  }
}

TEST(Couleurs, LesDemisVontAuPair) {
  // 30 % and 70 % of 255 are 76.5 and 178.5: halves go to the even neighbour, as Python rounds.
  struct Cas { double S, V; };
  const Cas cas[] = {{0, 10}, {0, 30}, {0, 50}, {0, 70}, {0, 90}};
  QStringList commandes;
  // With saturation 0, HSV and HSL both give a grey of the value. The answers alternate, so index
  // 2i holds the HSV answer and 2i + 1 the HSL one.
  for (const auto& c : cas) commandes << QStringLiteral("dehsv 0 %1 %2").arg(c.S).arg(c.V)
                                      << QStringLiteral("dehsl 0 %1 %2").arg(c.S).arg(c.V);
  const QStringList attendu = ReferenceCouleurs(commandes);
  ASSERT_EQ(attendu.size(), commandes.size());
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    EXPECT_EQ(HexaRGB(TUtilitairesCouleur::HSVtoRGB(0, cas[i].S, cas[i].V)), attendu[int(2 * i)]);
    EXPECT_EQ(HexaRGB(TUtilitairesCouleur::HSLtoRGB(0, cas[i].S, cas[i].V)), attendu[int(2 * i + 1)]);
  }
  // 30 % of 255 is 76.5. Rounding a half to the even neighbour gives 76, which is 0x4C. In the
  // same way 10 % gives 25.5 → 26 and 50 % gives 127.5 → 128.
  EXPECT_EQ(TUtilitairesCouleur::HSVtoRGB(0, 0, 30), 0x4C4C4Cu);
}

TEST(Couleurs, ConversionsSimples) {
  // SetRGB puts red in the low byte, so 0x12, 0x34, 0x56 packs to 0x563412. GetRGB and the
  // one-argument SetRGB swap red and blue back.
  EXPECT_EQ(TUtilitairesCouleur::SetRGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(TUtilitairesCouleur::GetRGB(0x563412), 0x123456u);
  EXPECT_EQ(TUtilitairesCouleur::SetRGB(uint32_t(0x123456)), 0x563412u);
  double h, s, v;
  TUtilitairesCouleur::RGBtoHSV(0x0000FF, h, s, v);
  EXPECT_EQ(Triplet(h, s, v), QStringLiteral("0 100 100"));
  // A hue of 360 gives the same colour as 0.
  EXPECT_EQ(TUtilitairesCouleur::HSVtoRGB(360, 100, 100), TUtilitairesCouleur::HSVtoRGB(0, 100, 100));
  EXPECT_TRUE(TUtilitairesCouleur::EstUnNiveauDeGris(0x7F7F7F));
  EXPECT_FALSE(TUtilitairesCouleur::EstUnNiveauDeGris(0x7F7F7E));
  // The top byte is ignored when comparing colours.
  EXPECT_TRUE(TUtilitairesCouleur::CouleursIdentique(0xAA123456, 0x00123456));
}

// All three colours appear twice. In row-major order B reaches 2 at the third pixel, before A
// (fourth) and C (sixth), so B wins. qRgb(4, 5, 6) comes back as TColor 0x060504. An empty image
// gives 0.
TEST(Couleurs, CouleurDominantePremiereAAtteindreLeCompte) {
  QImage image(3, 2, QImage::Format_RGB32);
  // Rows: A B B / A C C: A and B tie at 2 after row 1... B reaches 2 first, then C reaches 2 later.
  const QRgb a = qRgb(1, 2, 3), b = qRgb(4, 5, 6), c = qRgb(7, 8, 9);
  image.setPixel(0, 0, a), image.setPixel(1, 0, b), image.setPixel(2, 0, b);
  image.setPixel(0, 1, a), image.setPixel(1, 1, c), image.setPixel(2, 1, c);
  EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(image), 0x060504u);
  QImage vide;
  EXPECT_EQ(TUtilitairesCouleur::CouleurDominante(vide), 0u);
}

// A picture of the given RGB colours, one pixel each.
QImage ImageDe(const QStringList& ACouleurs) {
  QImage image(int(ACouleurs.size()), 1, QImage::Format_RGB32);
  // The alpha byte is forced opaque, so the pixels compare as plain RGB.
  for (int i = 0; i < ACouleurs.size(); ++i) image.setPixel(i, 0, 0xFF000000u | ACouleurs[i].toUInt(nullptr, 16));
  return image;
}

// The set is written as seven hex values joined by commas, in the same shade order as
// CouleursDesJeux; this is the set argument of the "recolore" command.
QString Sept(const TJeuxCouleurs& j) {
  QStringList l;
  for (auto f : {fcLight, fcLegere, fcClaire, fcMoyen1, fcMoyen2, fcFoncee, fcSombre}) l << HexaRGB(j.GetCouleur(f));
  return l.join(QLatin1Char(','));
}

TEST(Couleurs, RecolorationOliveVersSourisCommeLaReference) {
  const TJeuxCouleurs olive = JeuCouleursOlive(), souris = JeuCouleursSouris();
  QStringList couleurs = {"C9CC66", "808000", "FF0000", "FF00FF", "FFFFFF", "000000", "808080", "63660A",
                          "12AB34", "F0E0D0", "0000FF", "FEFFE5", "AFB33F", "3C3D06"};
  const QStringList attendu = ReferenceCouleurs(
      {QStringLiteral("recolore %1 %2 %3").arg(Sept(olive), Sept(souris), couleurs.join(QLatin1Char(' ')))});
  ASSERT_EQ(attendu.size(), 1);
  const QStringList reference = attendu[0].split(QLatin1Char(' '));
  TBitmapChangeColor r;
  const TJeuxCouleurs* j[2] = {&olive, &souris};
  // The pairs are registered shade by shade, from the darkest to the lightest.
  for (auto f : {fcSombre, fcFoncee, fcMoyen2, fcMoyen1, fcClaire, fcLegere, fcLight})
    r.AjouterCouleursEnCorrespondance(j[0]->GetCouleur(f), j[1]->GetCouleur(f));
  r.IgnoreNiveauxGris = false;  // towards a grey set, as the skin data does
  QImage image = ImageDe(couleurs);
  ASSERT_TRUE(r.ChangeImage(image));
  for (int i = 0; i < couleurs.size(); ++i)
    EXPECT_EQ(QStringLiteral("%1").arg(image.pixel(i, 0) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(), reference[i])
        << couleurs[i].toStdString();
  // These two values pin the reference itself, so a drift on both sides at once would still fail.
  EXPECT_EQ(reference[0], QStringLiteral("B3B3B3"));
  EXPECT_EQ(reference[1], QStringLiteral("660000"));
  // After this pass FTeinte is 0.
  EXPECT_EQ(r.FTeinte, 0);
}

TEST(Couleurs, PixelsLaissesEtPaireExacte) {
  // Magenta, white, black and (by default) greys stay; an exact source takes its destination even
  // where the curves would give another colour; only-set-colours leaves the others.
  TBitmapChangeColor r;
  r.AjouterCouleursEnCorrespondance(0x66CCC9, 0x123456);
  r.AjouterCouleursEnCorrespondance(0x66CCC9, 0x0000FF);  // replaces the first pair
  QImage image = ImageDe({"FF00FF", "FFFFFF", "000000", "777777", "C9CC66", "00FF00"});
  ASSERT_TRUE(r.ChangeImage(image));
  EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(image.pixel(2, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(image.pixel(3, 0) & 0xFFFFFF, 0x777777u);
  // The pixel C9CC66 is the colour of TColor 0x66CCC9, the registered source. It takes the second
  // destination, 0x0000FF, which is red (0xFF0000 in QRgb).
  EXPECT_EQ(image.pixel(4, 0) & 0xFFFFFF, 0xFF0000u);
  // The pass's hue is that of red (0): the green pixel becomes a red of its own value.
  EXPECT_EQ((image.pixel(5, 0) >> 8) & 0xFF, 0u);

  // With only the set's colours changed, the red pixel (TColor 0x0000FF) becomes green, and the
  // green pixel, which is not a source, keeps its colour.
  TBitmapChangeColor seul;
  seul.ChangeSeulementCouleursDuJeuDeCouleur = true;
  seul.AjouterCouleursEnCorrespondance(0x0000FF, 0x00FF00);
  QImage image2 = ImageDe({"FF0000", "00FF00"});
  ASSERT_TRUE(seul.ChangeImage(image2));
  EXPECT_EQ(image2.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(image2.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
  QImage vide;
  // An empty image is refused.
  EXPECT_FALSE(seul.ChangeImage(vide));
}

// The norm of (3, 4) is 5. Dividing by zero returns the point unchanged. A zero vector can neither
// be normalised nor give a normal. The normal asked with true is (4, -3) / 5. A null output
// pointer makes the call fail. The determinant of (1, 2) and (3, 4) is 1·4 − 2·3 = −2.
TEST(Geometrie, PointsEtVecteurs) {
  const TPoint2D p(3, 4);
  EXPECT_DOUBLE_EQ(p.Norme(), 5);
  EXPECT_TRUE(p.Divise(0).EstEgalA(p));
  TPoint2D nul;
  EXPECT_FALSE(nul.Normalise());
  TPoint2D n;
  EXPECT_TRUE(p.GetVecteurNormal(&n, true));
  EXPECT_TRUE(n.EstEgalA(TPoint2D(0.8, -0.6)));
  EXPECT_FALSE(nul.GetVecteurNormal(&n, false));
  EXPECT_FALSE(p.GetVecteurNormal(nullptr, false));
  TPoint2D r;
  EXPECT_TRUE(TPoint2D(1, 0).GetVecteurRotated(&r, M_PI / 2));
  EXPECT_TRUE(r.EstEgalA(TPoint2D(0, 1)));
  EXPECT_DOUBLE_EQ(TPoint2D::Determinant(TPoint2D(1, 2), TPoint2D(3, 4)), -2);
}

TEST(Geometrie, Droites) {
  // The expectations read the flag true as direction first, then a point. d2 thus runs along (1,
  // 1) through (0, 1), parallel to d1. The line "verticale" is x = 2 and meets d1 at (2, 2).
  const TDroite2D d1(TPoint2D(0, 0), TPoint2D(2, 2), false), d2(TPoint2D(1, 1), TPoint2D(0, 1), true),
      oppose(TPoint2D(-1, -1), TPoint2D(5, 0), true);
  double a, b, c;
  ASSERT_TRUE(d1.GetEquationForme(a, b, c));
  // From (0, 0) and (2, 2) the coefficients come out as 2, −2 and 0, that is 2x − 2y = 0.
  EXPECT_EQ(std::make_tuple(a, b, c), std::make_tuple(2.0, -2.0, 0.0));
  EXPECT_TRUE(d1.EstParallele(oppose));
  // Parallel lines give no intersection, even when their directions are opposite.
  EXPECT_FALSE(d1.GetPointIntersection(oppose, nullptr));
  EXPECT_FALSE(d1.GetPointIntersection(d2, nullptr));
  const TDroite2D verticale(TPoint2D(0, 1), TPoint2D(2, 0), true);
  TPoint2D i;
  ASSERT_TRUE(d1.GetPointIntersection(verticale, &i));
  EXPECT_TRUE(i.EstEgalA(TPoint2D(2, 2)));
  double y0;
  ASSERT_TRUE(verticale.GetOrd0(y0));
  EXPECT_EQ(y0, 2);
  double x;
  // On the vertical line x = 2, no y can be computed from an x.
  EXPECT_FALSE(verticale.CalcYFromX(x, 1));
  double dist;
  TPoint2D pied;
  // (0, 2) lies √2 from y = x, and its foot is (1, 1).
  ASSERT_TRUE(d1.DistancePoint(TPoint2D(0, 2), dist, &pied));
  EXPECT_NEAR(dist, std::sqrt(2.0), 1e-12);
  EXPECT_TRUE(pied.EstEgalA(TPoint2D(1, 1)));
  // (7, 7) lies beyond both defining points and still belongs to d1, so the line is unbounded.
  EXPECT_TRUE(d1.IsPointBelongTo(TPoint2D(7, 7)));
  EXPECT_FALSE(TDroite2D().EstParallele(d1));
}

TEST(Geometrie, CourbeParMorceaux) {
  TDroitesParMorceaux courbe;
  double y;
  courbe.AjoutePoint(10, 20);
  // With a single point the curve gives no y.
  EXPECT_FALSE(courbe.CalculeYFromX(y, 10));
  courbe.AjoutePoint(0, 0);
  // Points are kept sorted by x, since (0, 0) lands before (10, 20).
  courbe.AjoutePoint(10, 99);  // the first point at x 10 stays
  courbe.AjoutePoint(20, 30);
  EXPECT_EQ(courbe.NombrePoints(), 3);
  struct Cas { double x, y; };
  // Between points, y is interpolated, so 5 gives 10 and 15 gives 25. Outside the points it
  // extends the end segments: −10 gives −20 on the slope 2 of the first segment, and 30 gives 40
  // on the slope 1 of the last.
  for (const Cas& c : {Cas{5, 10}, Cas{10, 20}, Cas{15, 25}, Cas{-10, -20}, Cas{30, 40}}) {
    ASSERT_TRUE(courbe.CalculeYFromX(y, c.x));
    EXPECT_DOUBLE_EQ(y, c.y) << c.x;
  }
  courbe.Clear();
  EXPECT_EQ(courbe.NombrePoints(), 0);
}

}  // namespace
