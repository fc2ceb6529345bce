#pragma once
// Colour arithmetic of the toolkit: TColor values (0x00BBGGRR, red in the low byte), their RGB form
// (0x00RRGGBB, how a 32-bit pixel reads), HSL and HSV in whole degrees and percents (halves rounded
// to even), a two-state colour holder, a little plane geometry, a piecewise-linear curve, and the
// recolourer that maps every pixel of a picture from one family of colours onto another.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

using TColor = uint32_t;

// Magenta, the transparent colour of every picture, glyph and strip of the toolkit.
inline constexpr TColor clFuchsia = 0xFF00FF;

// A 32-bit pixel as it lies in memory.
struct TypeCouleurRGB {
  uint8_t Bleu = 0;
  uint8_t Vert = 0;
  uint8_t Rouge = 0;
  uint8_t Reserved = 0;
};

// The painter's colour of a TColor (the only place where the byte order changes).
inline QColor VersQColor(TColor ACouleur) {
  return QColor(int(ACouleur & 0xFF), int((ACouleur >> 8) & 0xFF), int((ACouleur >> 16) & 0xFF));
}
inline TColor DepuisQColor(const QColor& ACouleur) {
  return TColor(ACouleur.red()) | (TColor(ACouleur.green()) << 8) | (TColor(ACouleur.blue()) << 16);
}
// The TColor of a 32-bit pixel (its fourth byte ignored).
inline TColor CouleurPixel(uint32_t APixel) {
  return ((APixel >> 16) & 0xFF) | (APixel & 0xFF00) | ((APixel & 0xFF) << 16);
}

class TUtilitairesCouleur {
 public:
  TUtilitairesCouleur() = delete;
  static uint32_t GetRGB(TColor AColor);
  static TColor SetRGB(uint8_t ARouge, uint8_t AVert, uint8_t ABleu);
  static TColor SetRGB(uint32_t ARGB);
  static void RGBtoHSL(TColor AColor, double& ATeinte, double& ASaturation, double& ALuminance);
  static TColor HSLtoRGB(double ATeinte, double ASaturation, double ALuminance);
  static void RGBtoHSV(TColor AColor, double& ATeinte, double& ASaturation, double& AValue);
  static TColor HSVtoRGB(double ATeinte, double ASaturation, double AValue);
  // True when the three colour bytes are equal (an RGB value or a TColor alike).
  static bool EstUnNiveauDeGris(uint32_t ACouleur);
  static bool CouleursIdentique(uint32_t A, uint32_t B);
  // The most frequent pixel colour (rows top to bottom, columns left to right: the first colour to
  // reach the best count keeps it); 0 for an empty picture. The picture is set to 32 bits.
  static TColor CouleurDominante(QImage& ABitmap);
};

// An active and an inactive colour; a change repaints the control that owns it.
class TVmCouleurActive {
 public:
  explicit TVmCouleurActive(QWidget* AParent);
  TColor CouleurActive() const { return FCouleurActive; }
  TColor CouleurInactive() const { return FCouleurInactive; }
  void SetCouleurActive(TColor AColor);
  void SetCouleurInactive(TColor AColor);
  TColor GetCouleur(bool AActive) const { return AActive ? FCouleurActive : FCouleurInactive; }
  void SetCouleur(bool AActive, TColor AColor);

 private:
  void Invalider();
  QPointer<QWidget> FParent;
  TColor FCouleurActive = 0;
  TColor FCouleurInactive;
};

// A point or a vector of the plane.
class TPoint2D {
 public:
  TPoint2D() = default;
  TPoint2D(double x, double y) : FCoord{x, y} {}
  double x() const { return FCoord[0]; }
  double y() const { return FCoord[1]; }
  void Assign(const TPoint2D& APoint) { *this = APoint; }
  void SetNull() { FCoord[0] = FCoord[1] = 0; }
  TPoint2D Plus(const TPoint2D& APoint) const { return {x() + APoint.x(), y() + APoint.y()}; }
  TPoint2D Moins(const TPoint2D& APoint) const { return {x() - APoint.x(), y() - APoint.y()}; }
  void PlusEgale(const TPoint2D& APoint) { *this = Plus(APoint); }
  void MoinsEgale(const TPoint2D& APoint) { *this = Moins(APoint); }
  TPoint2D Multiplie(double AFacteur) const { return {x() * AFacteur, y() * AFacteur}; }
  void MultiplieEgale(double AFacteur) { *this = Multiplie(AFacteur); }
  // A factor of exactly 0 leaves the coordinates as they are.
  TPoint2D Divise(double AFacteur) const;
  void DiviseEgale(double AFacteur) { *this = Divise(AFacteur); }
  double ProduitScalaire(const TPoint2D& APoint) const { return x() * APoint.x() + y() * APoint.y(); }
  bool EstEgalA(const TPoint2D& APoint) const;
  bool EstVecteurNul() const { return x() == 0 && y() == 0; }
  double Norme() const;
  bool Normalise();
  bool GetVecteurNormal(TPoint2D* AVecteurNormal, bool ANorme) const;
  bool GetVecteurRotated(TPoint2D* AVecteurRotated, double AAngle) const;
  static double Determinant(double AVct1x, double AVct1y, double AVct2x, double AVct2y) {
    return AVct1x * AVct2y - AVct1y * AVct2x;
  }
  static double Determinant(const TPoint2D& AVect1, const TPoint2D& AVect2) {
    return Determinant(AVect1.x(), AVect1.y(), AVect2.x(), AVect2.y());
  }

 private:
  double FCoord[2] = {0, 0};
};

// A line: a direction vector through a point.
class TDroite2D {
 public:
  TDroite2D() = default;
  TDroite2D(const TPoint2D& AVecteur, const TPoint2D& APoint, bool AEstVecteur);
  void Assign(const TDroite2D& ADroite) { *this = ADroite; }
  void ConstructFrom2Point(const TPoint2D& A, const TPoint2D& B);
  void ConstructFromVecteurAndPoint(const TPoint2D& V, const TPoint2D& P);
  const TPoint2D& Vecteur() const { return FVecteur; }
  const TPoint2D& Point() const { return FPoint; }
  bool GetEquationForme(double& a, double& b, double& c) const;
  bool CalcYFromX(double& y, double x) const;
  bool CalcXFromY(double& x, double y) const;
  bool GetOrd0(double& y0) const;
  bool EstParallele(const TDroite2D& ADroite) const;
  bool GetPointIntersection(const TDroite2D& ADroite, TPoint2D* APt) const;
  bool GetVecteurNormal(TPoint2D* AVecteurNormal, bool ANorme) const {
    return FVecteur.GetVecteurNormal(AVecteurNormal, ANorme);
  }
  bool IsPointBelongTo(const TPoint2D& APoint) const;
  bool DistancePoint(const TPoint2D& APoint, double& ADistance, TPoint2D* APtOnDroite) const;

 private:
  TPoint2D FVecteur;
  TPoint2D FPoint;
};

// A curve through points sorted by x, extrapolated by its end segments.
class TDroitesParMorceaux {
 public:
  void AjoutePoint(double x, double y);
  bool CalculeYFromX(double& y, double x);
  int NombrePoints() const { return int(FListePoints.size()); }
  void Clear();

 private:
  std::vector<TPoint2D> FListePoints;
  std::vector<TDroite2D> FListeEquations;
};

// Recolours pictures: every colour keeps nothing of its hue; its value and saturation are carried
// along curves fitted on the given colour pairs, under the single hue of the pass.
class TBitmapChangeColor {
 public:
  TBitmapChangeColor();
  // A later pair with the same source replaces the earlier one.
  void AjouterCouleursEnCorrespondance(TColor AColorSrc, TColor AColorDest);
  // False for an empty picture or a failed pass (pixels already written stay written).
  bool ChangeImage(QImage& ABitmap);
  // Empties the association and both curves (the hue stays).
  void Clear();

  bool Transparent = true;
  TypeCouleurRGB TransparentColor{0xFF, 0x00, 0xFF, 0};
  bool IgnoreNiveauxGris = true;
  bool ChangeSeulementCouleursDuJeuDeCouleur = false;
  double FTeinte = 0;

 private:
  void ConstruireCourbes();
  TDroitesParMorceaux FCourbeValeur;
  TDroitesParMorceaux FCourbeSaturation;
  // The given pairs, in ascending order of their source (the order the curves are fitted in).
  std::map<TColor, TColor> FAssociationCouleurs;
  // The association as the pass reads it: the given pairs, then every colour computed so far, so
  // that each distinct colour is computed once.
  std::unordered_map<TColor, TColor> FMemo;
};
