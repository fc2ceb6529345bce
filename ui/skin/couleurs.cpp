/*
 * Converts colours between TColor, RGB, HSL and HSV, keeps a two-state colour, does line geometry
 * in the plane, and recolours pictures. The recolouring path runs as follows.
 * AjouterCouleursEnCorrespondance stores colour pairs. On the first ChangeImage, ConstruireCourbes
 * turns each pair into HSV. It feeds the value and saturation pairs into two TDroitesParMorceaux
 * curves, which build their TDroite2D segments lazily. Each new pixel colour then passes through
 * both curves and is rebuilt under the single hue FTeinte. The answer is cached in FMemo, so each
 * distinct colour is computed once.
 */
#include "couleurs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Whole numbers as the colour arithmetic rounds them: halves go to the even neighbour.
double CouleursArrondir(double AValeur) { return std::nearbyint(AValeur); }

// Scales a 0..1 fraction to a byte, rounds it and clamps it to 0..255; 0.5 gives 127.5, which
// rounds to 128.
int CouleursCanal(double AValeur) { return int(std::clamp(CouleursArrondir(AValeur * 255.0), 0.0, 255.0)); }

// The hue (0..1) shared by HSV and HSL, from the channels and their extremes.
double CouleursTeinte(double r, double g, double b, double AMax, double ADelta) {
  // Each channel's distance below the maximum, in sixths of the spread and shifted by half of it.
  // For pure green (r 0, g 1, b 0), dR and dB are both 2/3, so h is 1/3, which is 120 degrees.
  const double dR = ((AMax - r) / 6.0 + ADelta / 2.0) / ADelta;
  const double dG = ((AMax - g) / 6.0 + ADelta / 2.0) / ADelta;
  const double dB = ((AMax - b) / 6.0 + ADelta / 2.0) / ADelta;
  double h;
  // When two channels tie for the maximum, red is tested before green. Yellow (1, 1, 0) therefore
  // takes h = dB - dG = 2/3 - 1/2 = 1/6, which is 60 degrees.
  if (r == AMax)
    h = dB - dG;
  else if (g == AMax)
    h = 1.0 / 3.0 + dR - dB;
  else
    h = 2.0 / 3.0 + dG - dR;
  // Magenta (1, 0, 1) gives dB - dG = -1/6 here, and adding 1 brings it to 5/6, which is 300
  // degrees.
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  return h;
}

// The HSL channel curve: it rises from m1 to m2 over the first sixth of the turn, stays at m2
// until the half, falls back until two thirds, then stays at m1.
double CouleursHueVersCanal(double m1, double m2, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return m1 + (m2 - m1) * 6 * t;
  if (2 * t < 1) return m2;
  if (3 * t < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - t) * 6;
  return m1;
}

// The tolerance for point equality, normalising and line membership.
constexpr double CouleursEpsilon = 1e-9;

}  // namespace

// Swaps the red and blue bytes and drops the fourth byte, so the TColor 0x0000FF (red) becomes
// 0xFF0000.
uint32_t TUtilitairesCouleur::GetRGB(TColor AColor) {
  return ((AColor & 0xFF) << 16) | (AColor & 0xFF00) | ((AColor >> 16) & 0xFF);
}

// The factors 65536 and 256 place blue in the third byte and green in the second, leaving red in
// the low byte.
TColor TUtilitairesCouleur::SetRGB(uint8_t ARouge, uint8_t AVert, uint8_t ABleu) {
  return TColor(ABleu) * 65536 + TColor(AVert) * 256 + ARouge;
}

// The byte swap is its own inverse, so reading an RGB value back reuses GetRGB.
TColor TUtilitairesCouleur::SetRGB(uint32_t ARGB) { return GetRGB(ARGB); }

// Red comes from the low byte. A grey (a spread of 0) keeps a hue and saturation of 0, and pure
// red gives 0, 100, 50. A hue just under 1 can round to 360.
void TUtilitairesCouleur::RGBtoHSL(TColor AColor, double& ATeinte, double& ASaturation, double& ALuminance) {
  const double r = (AColor & 0xFF) / 255.0, g = ((AColor >> 8) & 0xFF) / 255.0, b = ((AColor >> 16) & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  const double l = (mx + mn) / 2;
  double h = 0, s = 0;
  if (delta != 0) {
    // Saturation divides the spread by the sum of the extremes below half lightness, and by what
    // remains of 2 above it.
    s = l < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    h = CouleursTeinte(r, g, b, mx, delta);
  }
  ATeinte = CouleursArrondir(h * 360);
  ASaturation = CouleursArrondir(s * 100);
  ALuminance = CouleursArrondir(l * 100);
}

// Inverse of RGBtoHSL, in degrees and percents. With 0, 100, 50, m2 is 1 and m1 is 0. Red at t =
// 1/3 lands on the plateau and gives 255, green at t = 0 gives 0, and blue wraps to 2/3 and gives
// 0.
TColor TUtilitairesCouleur::HSLtoRGB(double ATeinte, double ASaturation, double ALuminance) {
  const double s = ASaturation / 100, l = ALuminance / 100, h = ATeinte / 360;
  if (s == 0) {
    const int v = CouleursCanal(l);
    return SetRGB(uint8_t(v), uint8_t(v), uint8_t(v));
  }
  // m2 and m1 are the highest and lowest channel levels the lightness and saturation allow.
  const double m2 = l < 0.5 ? l * (1 + s) : l + s - s * l;
  const double m1 = 2 * l - m2;
  return SetRGB(uint8_t(CouleursCanal(CouleursHueVersCanal(m1, m2, h + 1.0 / 3.0))),
                uint8_t(CouleursCanal(CouleursHueVersCanal(m1, m2, h))),
                uint8_t(CouleursCanal(CouleursHueVersCanal(m1, m2, h - 1.0 / 3.0))));
}

// Value is the largest channel and saturation is the spread over it. Grey 0x808080 gives 0, 0, 50
// (50.2 rounded).
void TUtilitairesCouleur::RGBtoHSV(TColor AColor, double& ATeinte, double& ASaturation, double& AValue) {
  const double r = (AColor & 0xFF) / 255.0, g = ((AColor >> 8) & 0xFF) / 255.0, b = ((AColor >> 16) & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
  double h = 0, s = 0;
  if (delta != 0) {
    s = delta / mx;
    h = CouleursTeinte(r, g, b, mx, delta);
  }
  ATeinte = CouleursArrondir(h * 360);
  ASaturation = CouleursArrondir(s * 100);
  AValue = CouleursArrondir(mx * 100);
}

// Splits the hue into six sectors: i is the sector and f the position inside it. For 120, 100,
// 100, h is 2 and f is 0, so p = 0, v = 1 and t = 0 give pure green.
TColor TUtilitairesCouleur::HSVtoRGB(double ATeinte, double ASaturation, double AValue) {
  const double s = ASaturation / 100, v = AValue / 100;
  if (s == 0) {
    const int c = CouleursCanal(v);
    return SetRGB(uint8_t(c), uint8_t(c), uint8_t(c));
  }
  double h = ATeinte / 360 * 6;
  if (h >= 6) h = 0;  // a hue of 360 is the hue 0
  const double i = std::floor(h), f = h - i;
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r, g, b;
  // The default branch is the sector from 300 to 360 degrees.
  switch (int(i)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return SetRGB(uint8_t(CouleursCanal(r)), uint8_t(CouleursCanal(g)), uint8_t(CouleursCanal(b)));
}

// All three bytes are compared, so the byte order does not matter.
bool TUtilitairesCouleur::EstUnNiveauDeGris(uint32_t ACouleur) {
  const uint32_t a = ACouleur & 0xFF, b = (ACouleur >> 8) & 0xFF, c = (ACouleur >> 16) & 0xFF;
  return a == b && b == c;
}

// Compares the low 24 bits only, so a pixel's fourth byte or any high byte is ignored.
bool TUtilitairesCouleur::CouleursIdentique(uint32_t A, uint32_t B) { return (A & 0xFFFFFF) == (B & 0xFFFFFF); }

TColor TUtilitairesCouleur::CouleurDominante(QImage& ABitmap) {
  // The picture is a reference: converting it below replaces the caller's picture.
  if (ABitmap.isNull() || ABitmap.width() == 0 || ABitmap.height() == 0) return 0;
  if (ABitmap.format() != QImage::Format_RGB32 && ABitmap.format() != QImage::Format_ARGB32)
    ABitmap = ABitmap.convertToFormat(QImage::Format_RGB32);
  std::unordered_map<TColor, int> comptes;
  TColor meilleure = 0;
  int meilleurCompte = 0;
  for (int y = 0; y < ABitmap.height(); ++y) {
    // Reading the row as 32-bit words is valid because the format is now one of the two 32-bit
    // formats.
    const auto* ligne = reinterpret_cast<const uint32_t*>(ABitmap.constScanLine(y));
    for (int x = 0; x < ABitmap.width(); ++x) {
      const TColor c = CouleurPixel(ligne[x]);
      const int n = ++comptes[c];
      // A strict comparison keeps the first colour to reach a count. For pixels A, B, B, A, B
      // reaches 2 at the third pixel, and A reaching 2 later does not replace it.
      if (n > meilleurCompte) {
        meilleurCompte = n;
        meilleure = c;
      }
    }
  }
  return meilleure;
}

// ----------------------------------------------------------------------------------------------

TVmCouleurActive::TVmCouleurActive(QWidget* AParent)
    : FParent(AParent), FCouleurInactive(TUtilitairesCouleur::SetRGB(0xB3, 0xB3, 0xB3)) {}

// The QPointer becomes null once its widget is destroyed, so a holder that outlives its control
// repaints nothing. Each setter repaints even when the colour is unchanged.
void TVmCouleurActive::Invalider() {
  if (FParent) FParent->update();
}
void TVmCouleurActive::SetCouleurActive(TColor AColor) {
  FCouleurActive = AColor;
  Invalider();
}
void TVmCouleurActive::SetCouleurInactive(TColor AColor) {
  FCouleurInactive = AColor;
  Invalider();
}
void TVmCouleurActive::SetCouleur(bool AActive, TColor AColor) {
  if (AActive)
    SetCouleurActive(AColor);
  else
    SetCouleurInactive(AColor);
}

// ----------------------------------------------------------------------------------------------

TPoint2D TPoint2D::Divise(double AFacteur) const {
  if (AFacteur == 0) return *this;
  return {x() / AFacteur, y() / AFacteur};
}

// Each coordinate is compared within the tolerance separately; this is not a distance test.
bool TPoint2D::EstEgalA(const TPoint2D& APoint) const {
  return std::fabs(x() - APoint.x()) <= CouleursEpsilon && std::fabs(y() - APoint.y()) <= CouleursEpsilon;
}

double TPoint2D::Norme() const { return std::hypot(x(), y()); }

// A vector of length at most 1e-9 is left untouched and reported as false.
bool TPoint2D::Normalise() {
  const double n = Norme();
  if (std::fabs(n) <= CouleursEpsilon) return false;
  FCoord[0] /= n;
  FCoord[1] /= n;
  return true;
}

// (x, y) becomes (y, -x), a quarter turn clockwise in mathematical axes, so (1, 0) gives (0, -1).
bool TPoint2D::GetVecteurNormal(TPoint2D* AVecteurNormal, bool ANorme) const {
  if (AVecteurNormal == nullptr || EstVecteurNul()) return false;
  *AVecteurNormal = TPoint2D(y(), -x());
  if (ANorme) AVecteurNormal->Normalise();
  return true;
}

// The angle is in radians and turns counter-clockwise in mathematical axes.
bool TPoint2D::GetVecteurRotated(TPoint2D* AVecteurRotated, double AAngle) const {
  if (AVecteurRotated == nullptr || EstVecteurNul()) return false;
  const double c = std::cos(AAngle), s = std::sin(AAngle);
  *AVecteurRotated = TPoint2D(x() * c - y() * s, x() * s + y() * c);
  return true;
}

// With AEstVecteur false, the two arguments are two points of the line, and the direction is the
// second minus the first.
TDroite2D::TDroite2D(const TPoint2D& AVecteur, const TPoint2D& APoint, bool AEstVecteur) {
  if (AEstVecteur)
    ConstructFromVecteurAndPoint(AVecteur, APoint);
  else
    ConstructFrom2Point(AVecteur, APoint);
}

void TDroite2D::ConstructFrom2Point(const TPoint2D& A, const TPoint2D& B) {
  FVecteur = B.Moins(A);
  FPoint = A;
}

void TDroite2D::ConstructFromVecteurAndPoint(const TPoint2D& V, const TPoint2D& P) {
  FVecteur = V;
  FPoint = P;
}

// The form is a x + b y + c = 0. Through (0, 1) with direction (1, 1), it gives a = 1, b = -1, c =
// 1, that is y = x + 1.
bool TDroite2D::GetEquationForme(double& a, double& b, double& c) const {
  if (FVecteur.EstVecteurNul()) {
    a = b = c = 0;
    return false;
  }
  a = FVecteur.y();
  b = -FVecteur.x();
  c = FVecteur.x() * FPoint.y() - FVecteur.y() * FPoint.x();
  return true;
}

// Fails on a vertical line (b = 0). On y = x + 1, an x of 2 gives -(2 + 1) / -1 = 3.
bool TDroite2D::CalcYFromX(double& y, double x) const {
  double a, b, c;
  if (!GetEquationForme(a, b, c) || b == 0) return false;
  y = -(a * x + c) / b;
  return true;
}

// Fails on a horizontal line (a = 0).
bool TDroite2D::CalcXFromY(double& x, double y) const {
  double a, b, c;
  if (!GetEquationForme(a, b, c) || a == 0) return false;
  x = -(b * y + c) / a;
  return true;
}

// The y-intercept: through (2, 3) with direction (1, 1), it is 3 - 1 * 2 = 1. For a vertical
// direction, the point's x is stored instead.
bool TDroite2D::GetOrd0(double& y0) const {
  if (FVecteur.EstVecteurNul()) return false;
  if (FVecteur.x() == 0)
    y0 = FPoint.x();
  else
    y0 = FPoint.y() - FVecteur.y() / FVecteur.x() * FPoint.x();
  return true;
}

// Both directions are reduced to unit length and compared both ways, so opposite directions count
// as parallel. A near-zero direction makes this false.
bool TDroite2D::EstParallele(const TDroite2D& ADroite) const {
  TPoint2D u = FVecteur, v = ADroite.FVecteur;
  if (!u.Normalise() || !v.Normalise()) return false;
  return u.EstEgalA(v) || u.EstEgalA(v.Multiplie(-1));
}

// Cramer's rule on the two equations. d is checked as well because the parallel test only catches
// directions within its tolerance. APt may be null to test for a crossing only.
bool TDroite2D::GetPointIntersection(const TDroite2D& ADroite, TPoint2D* APt) const {
  if (FVecteur.EstVecteurNul() || ADroite.FVecteur.EstVecteurNul() || EstParallele(ADroite)) return false;
  double a1, b1, c1, a2, b2, c2;
  GetEquationForme(a1, b1, c1);
  ADroite.GetEquationForme(a2, b2, c2);
  const double d = TPoint2D::Determinant(a1, b1, a2, b2);
  if (d == 0) return false;
  if (APt != nullptr) *APt = TPoint2D(TPoint2D::Determinant(b1, c1, b2, c2) / d, TPoint2D::Determinant(c1, a1, c2, a2) / d);
  return true;
}

// The residual equals the distance to the line times the length of its direction.
bool TDroite2D::IsPointBelongTo(const TPoint2D& APoint) const {
  double a, b, c;
  GetEquationForme(a, b, c);
  return std::fabs(a * APoint.x() + b * APoint.y() + c) <= CouleursEpsilon;
}

// Intersects the line with its perpendicular through the point. For y = x + 1 and the point (0,
// 0), the foot is (-0.5, 0.5) and the distance is about 0.7071.
bool TDroite2D::DistancePoint(const TPoint2D& APoint, double& ADistance, TPoint2D* APtOnDroite) const {
  if (FVecteur.EstVecteurNul()) return false;
  TPoint2D normale;
  GetVecteurNormal(&normale, false);
  const TDroite2D perpendiculaire(normale, APoint, true);
  TPoint2D pied;
  if (!GetPointIntersection(perpendiculaire, &pied)) return false;
  ADistance = pied.Moins(APoint).Norme();
  if (APtOnDroite != nullptr) *APtOnDroite = pied;
  return true;
}

void TDroitesParMorceaux::AjoutePoint(double x, double y) {
  auto it = FListePoints.begin();
  for (; it != FListePoints.end(); ++it) {
    if (it->x() == x) return;  // the first point at this x stays
    if (it->x() > x) break;
  }
  FListePoints.insert(it, TPoint2D(x, y));
  // Dropping the segments makes the next CalculeYFromX rebuild them from the new points.
  FListeEquations.clear();
}

bool TDroitesParMorceaux::CalculeYFromX(double& y, double x) {
  // Segments are built lazily, one between each pair of neighbours; the distinct x values rule out
  // vertical segments.
  if (FListeEquations.empty()) {
    if (FListePoints.size() < 2) return false;
    for (std::size_t i = 0; i + 1 < FListePoints.size(); ++i)
      FListeEquations.emplace_back(FListePoints[i], FListePoints[i + 1], false);
  }
  // The first segment whose right end lies past x is used. Beyond the last point, the last segment
  // is extended, and before the first point, the first one is. Through (0, 0), (50, 80) and (100,
  // 100), x = 25 gives 40, x = 50 gives 80, and x = 120 gives 80 + 0.4 * 70 = 108.
  std::size_t segment = FListeEquations.size() - 1;
  for (std::size_t i = 0; i < FListeEquations.size(); ++i) {
    if (FListePoints[i + 1].x() > x) {
      segment = i;
      break;
    }
  }
  double resultat;
  if (!FListeEquations[segment].CalcYFromX(resultat, x) || !std::isfinite(resultat)) return false;
  y = resultat;
  return true;
}

void TDroitesParMorceaux::Clear() {
  FListePoints.clear();
  FListeEquations.clear();
}

// ----------------------------------------------------------------------------------------------

TBitmapChangeColor::TBitmapChangeColor() = default;

// Both tables store the pair masked to 24 bits, so a pass finds given pairs in FMemo without
// computing them.
void TBitmapChangeColor::AjouterCouleursEnCorrespondance(TColor AColorSrc, TColor AColorDest) {
  FAssociationCouleurs[AColorSrc & 0xFFFFFF] = AColorDest & 0xFFFFFF;
  FMemo[AColorSrc & 0xFFFFFF] = AColorDest & 0xFFFFFF;
}

void TBitmapChangeColor::Clear() {
  FAssociationCouleurs.clear();
  FMemo.clear();
  // With the value curve empty again, the next ChangeImage fits both curves anew.
  FCourbeValeur.Clear();
  FCourbeSaturation.Clear();
}

void TBitmapChangeColor::ConstruireCourbes() {
  // The association is ordered by the source as an unsigned number, which decides which pair wins
  // where two share a value or a saturation.
  for (const auto& [source, destination] : FAssociationCouleurs) {
    double hs, ss, vs, hd, sd, vd;
    TUtilitairesCouleur::RGBtoHSV(source, hs, ss, vs);
    TUtilitairesCouleur::RGBtoHSV(destination, hd, sd, vd);
    // AjoutePoint ignores a repeated x, so the first pair in source order wins. For the same
    // reason, the end points at 0 and 100 below are added only where no pair already placed a
    // point there.
    FCourbeValeur.AjoutePoint(vs, vd);
    FCourbeSaturation.AjoutePoint(ss, sd);
    // The hue becomes the first non-zero destination hue, in source order, unless FTeinte was
    // already set.
    if (FTeinte == 0) FTeinte = hd;
  }
  FCourbeValeur.AjoutePoint(0, 0);
  FCourbeValeur.AjoutePoint(100, 100);
  FCourbeSaturation.AjoutePoint(0, 0);
  FCourbeSaturation.AjoutePoint(100, 100);
}

bool TBitmapChangeColor::ChangeImage(QImage& ABitmap) {
  if (ABitmap.isNull() || ABitmap.width() == 0 || ABitmap.height() == 0) return false;
  try {
    if (ABitmap.format() != QImage::Format_RGB32) ABitmap = ABitmap.convertToFormat(QImage::Format_RGB32);
    // The curves are fitted on the first pass after construction or Clear.
    if (FCourbeValeur.NombrePoints() == 0) {
      ConstruireCourbes();
      FMemo.reserve(4096);
    }
    const TColor transparente = TColor(TransparentColor.Rouge) | (TColor(TransparentColor.Vert) << 8) |
                                (TColor(TransparentColor.Bleu) << 16);
    // The last colour met and its answer: runs of one colour cost one look-up.
    TColor derniere = 0xFFFFFFFF, derniereReponse = 0;
    bool derniereChangee = false;
    for (int y = 0; y < ABitmap.height(); ++y) {
      auto* ligne = reinterpret_cast<uint32_t*>(ABitmap.scanLine(y));
      for (int x = 0; x < ABitmap.width(); ++x) {
        const TColor c = CouleurPixel(ligne[x]);
        // The decision is made once per run of one colour. A skipped colour leaves derniereChangee
        // false, so the whole run stays untouched.
        if (c != derniere) {
          derniere = c;
          derniereChangee = false;
          if (Transparent && c == transparente) continue;
          if (IgnoreNiveauxGris && TUtilitairesCouleur::EstUnNiveauDeGris(c)) continue;
          // Pure white and pure black are always kept, even when greys are not ignored.
          if (c == 0xFFFFFF || c == 0) continue;
          const auto trouvee = FMemo.find(c);
          if (trouvee != FMemo.end()) {
            derniereReponse = trouvee->second;
          } else {
            // With this flag set, only colours already in FMemo are changed: the given pairs, plus
            // any computed in earlier passes.
            if (ChangeSeulementCouleursDuJeuDeCouleur) continue;
            double h, s, v, s2, v2;
            TUtilitairesCouleur::RGBtoHSV(c, h, s, v);
            // A curve that cannot answer leaves the colour unchanged. Such a colour is not stored,
            // so it is tried again at each new run.
            if (!FCourbeValeur.CalculeYFromX(v2, v) || !FCourbeSaturation.CalculeYFromX(s2, s)) continue;
            // The source hue is discarded; only FTeinte colours the result.
            derniereReponse = TUtilitairesCouleur::HSVtoRGB(FTeinte, s2, v2);
            FMemo.emplace(c, derniereReponse);
          }
          derniereChangee = true;
        }
        // The answer is written as an opaque pixel in RGB byte order: the TColor 0x0000FF becomes
        // the word 0xFFFF0000.
        if (derniereChangee) ligne[x] = 0xFF000000u | TUtilitairesCouleur::GetRGB(derniereReponse);
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}
