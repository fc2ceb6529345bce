// The text operations of TDessinImp: placing, cutting, fitting, turning and splitting texts.

#include "dessin_imp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Blanks and control characters removed at both ends.
QString TexteRogner(const QString& ATexte) {
  qsizetype debut = 0, fin = ATexte.size();
  while (debut < fin && ATexte[debut].unicode() <= 32) ++debut;
  while (fin > debut && ATexte[fin - 1].unicode() <= 32) --fin;
  return ATexte.mid(debut, fin - debut);
}

// Restores the font's height when the scope ends.
class TTexteHauteurSauvee {
 public:
  explicit TTexteHauteurSauvee(TCanevas& ACanvas) : FCanvas(ACanvas), FHauteur(ACanvas.Font().Height) {}
  ~TTexteHauteurSauvee() { FCanvas.Font().Height = FHauteur; }

 private:
  TCanevas& FCanvas;
  int32_t FHauteur;
};

class TTextePoliceSauvee {
 public:
  explicit TTextePoliceSauvee(TCanevas& ACanvas) : FCanvas(ACanvas), FPolice(ACanvas.Font()) {}
  ~TTextePoliceSauvee() { FCanvas.Font() = FPolice; }

 private:
  TCanevas& FCanvas;
  TFontImp FPolice;
};

// The largest height at which the text fits the length, the height being capped at the limit.
int32_t TexteTaillePolice(TCanevas& ACanvas, int32_t ALimiteHauteur, int32_t ALongueur, const QString& ATexte) {
  TTexteHauteurSauvee hauteur(ACanvas);
  TFontImp& f = ACanvas.Font();
  if (ALimiteHauteur < std::abs(f.Height)) f.Height = -ALimiteHauteur;
  int32_t largeur = ACanvas.TextWidth(ATexte);
  if (largeur <= ALongueur) return std::abs(f.Height);
  f.Height = -std::max(int32_t(std::floor(double(ALongueur) / largeur * std::abs(f.Height))), 1);
  largeur = ACanvas.TextWidth(ATexte);
  if (largeur <= ALongueur) return std::abs(f.Height);
  return std::max(std::abs(f.Height) - 1, 1);
}

// Splits paragraphs into lines of at most a width, the lines appended to a list (no more than a
// number of them).
//
// A line ends where the text may break: after one of the separators, the blanks and control
// characters before the break left out; a line is the longest beginning of the text, so ended,
// that fits. It is found by a forward fill: the width of each piece between two breaks (with the
// gap before it) is measured once and added up to the longest line the sums allow; that line and
// the next longer one are then measured whole, and whole measures move the end if the sums were
// off (kerning, rounding), so the lines break where measuring every line whole would break them.
// What follows a line is its pieces joined by single blanks. When the piece after the line is
// wider than a line by itself, the line is instead the longest beginning that fits and ends after
// a blank, else the longest beginning that fits at all (found by halving), and the rest carries on
// from there: a word too long for a line fills lines with its characters. A line never stays empty
// while text is left: narrower than one character, it takes one, and the split then answers false.
// A string longer than a line is measured by growing beginnings until one is too wide, so no long
// word or text is measured whole to learn that it does not fit.
class TDecoupeurLignes {
 public:
  TDecoupeurLignes(const TypeMesureTexte& AMesure, int32_t ALargeurMax, const QString& ASeparateurs,
                   QStringList& ALignes, qsizetype ANombreMax)
      : FMesure(AMesure), FLargeurMax(ALargeurMax), FSeparateurs(ASeparateurs), FLignes(ALignes),
        FNombreMax(ANombreMax) {}

  bool Plein() const { return FLignes.size() >= FNombreMax; }

  // One paragraph; false when a line had to hold a character wider than the width.
  bool Paragraphe(const QString& ATexte) {
    bool resultat = true;
    const QString texte = TexteRogner(ATexte);
    if (texte.isEmpty()) {
      if (!Plein()) FLignes.append(QString());
      return true;
    }
    Charger(texte, texte.size());
    while (!Plein()) {
      const qsizetype dernier = qsizetype(FFins.size()) - 1;
      const qsizetype premier = std::upper_bound(FFins.begin(), FFins.end(), FDebut) - FFins.begin();
      // The forward fill: j is the last end the summed widths keep within the line.
      qsizetype j = premier - 1;
      int64_t somme = 0;
      for (qsizetype k = premier; k <= dernier; ++k) {
        somme += k == premier ? Largeur(FDebut, FFins[size_t(k)]) : LargeurMorceau(k);
        if (somme > FLargeurMax) break;
        j = k;
      }
      // Whole measures decide.
      if (j >= premier && !Tient(FDebut, FFins[size_t(j)])) {
        do --j;
        while (j >= premier && !Tient(FDebut, FFins[size_t(j)]));
      } else {
        while (j < dernier && Tient(FDebut, FFins[size_t(j + 1)])) ++j;
      }
      if (j == dernier) {
        FLignes.append(FTexte.mid(FDebut));
        return resultat;
      }
      const qsizetype finSuivante = FFins[size_t(j + 1)];
      if (j >= premier) {
        const qsizetype debutMorceau = DebutMorceau(FFins[size_t(j)]);
        if (Tient(debutMorceau, finSuivante)) {
          FLignes.append(FTexte.mid(FDebut, FFins[size_t(j)] - FDebut));
          ContinuerApres(FFins[size_t(j)]);
          if (FDebut >= FTexte.size()) return resultat;
          continue;
        }
      }
      // The piece after the line does not fit a line by itself: the longest beginning that fits,
      // ended after a blank when one lies within it.
      const qsizetype tient = PlusLongDebutQuiTient(FDebut, finSuivante);
      qsizetype coupe = -1;
      for (qsizetype i = FDebut + tient; i > FDebut; --i)
        if (FTexte[i - 1] == u' ') {
          coupe = i;
          break;
        }
      if (coupe < 0) {
        coupe = FDebut + tient;
        if (tient == 0) {
          // Not one character fits: the line takes one all the same.
          coupe = FDebut + (FTexte[FDebut].isHighSurrogate() && FDebut + 1 < finSuivante ? 2 : 1);
          resultat = false;
        }
      }
      qsizetype finLigne = coupe;
      while (finLigne > FDebut && FTexte[finLigne - 1].unicode() <= 32) --finLigne;
      FLignes.append(FTexte.mid(FDebut, finLigne - FDebut));
      ContinuerApresCoupe(std::min(DebutMorceau(coupe), finSuivante), finSuivante);
      if (FDebut >= FTexte.size()) return resultat;
    }
    return resultat;
  }

 private:
  // The text to split from here on; positions from AJointDepuis on have the pieces joined by
  // single blanks.
  void Charger(QString ATexte, qsizetype AJointDepuis) {
    FTexte = std::move(ATexte);
    FDebut = 0;
    FJointDepuis = AJointDepuis;
    const qsizetype n = FTexte.size();
    FFins.clear();
    qsizetype finSansBlanc = 0;  // the end of the text up to p without its blanks at the end
    for (qsizetype p = 1; p < n; ++p) {
      if (FTexte[p - 1].unicode() > 32) finSansBlanc = p;
      if (!FSeparateurs.contains(FTexte[p - 1])) continue;
      if (finSansBlanc > 0 && (FFins.empty() || finSansBlanc > FFins.back())) FFins.push_back(finSansBlanc);
    }
    FFins.push_back(n);
    FLargeurs.assign(FFins.size(), -1);
  }

  qsizetype DebutMorceau(qsizetype APosition) const {
    while (APosition < FTexte.size() && FTexte[APosition].unicode() <= 32) ++APosition;
    return APosition;
  }

  // The width of the text from ADebut to AFin, or one more than the line's width when it is wider
  // (a long string is measured by growing beginnings until one is too wide).
  int64_t Largeur(qsizetype ADebut, qsizetype AFin) const {
    const qsizetype n = AFin - ADebut;
    if (n <= 0) return 0;
    if (n > DecoupageLongueurDirecte)
      for (qsizetype l = 32; l < n; l *= 2)
        if (FMesure(FTexte.mid(ADebut, l)) > FLargeurMax) return int64_t(FLargeurMax) + 1;
    return FMesure(FTexte.mid(ADebut, n));
  }
  bool Tient(qsizetype ADebut, qsizetype AFin) const { return Largeur(ADebut, AFin) <= FLargeurMax; }

  // The piece ending at FFins[k] with the gap before it, measured once per text.
  int64_t LargeurMorceau(qsizetype k) const {
    int32_t& l = FLargeurs[size_t(k)];
    if (l < 0) l = int32_t(std::min<int64_t>(Largeur(FFins[size_t(k - 1)], FFins[size_t(k)]),
                                                std::numeric_limits<int32_t>::max()));
    return l;
  }

  // The longest beginning of the text from ADebut (up to AFin, exclusive) whose trimmed form fits:
  // growing lengths, then halving.
  qsizetype PlusLongDebutQuiTient(qsizetype ADebut, qsizetype AFin) const {
    const auto tient = [&](qsizetype ALongueur) {
      qsizetype fin = ADebut + ALongueur;
      while (fin > ADebut && FTexte[fin - 1].unicode() <= 32) --fin;
      if (fin == ADebut) return FLargeurMax >= 0;
      return FMesure(FTexte.mid(ADebut, fin - ADebut)) <= FLargeurMax;
    };
    const qsizetype n = AFin - ADebut;
    qsizetype bas = 0;      // a length that fits (0: none is known to)
    qsizetype haut = n + 1;  // a length that does not (n + 1: none is known not to)
    for (qsizetype l = 1; l <= n; l *= 2) {
      if (!tient(l)) {
        haut = l;
        break;
      }
      bas = l;
    }
    if (haut > n) {
      if (bas == n || tient(n)) return n;
      haut = n;
    }
    while (haut - bas > 1) {
      const qsizetype milieu = bas + (haut - bas) / 2;
      if (tient(milieu))
        bas = milieu;
      else
        haut = milieu;
    }
    return bas;
  }

  // Carries on with the pieces after the line ended at AFinLigne, joined by single blanks.
  void ContinuerApres(qsizetype AFinLigne) {
    if (AFinLigne >= FJointDepuis) {
      FDebut = DebutMorceau(AFinLigne);
      return;
    }
    Charger(Joindre(AFinLigne), 0);
  }

  // Carries on with the text from ADebut to AFin as it is, then the pieces after AFin joined by
  // single blanks.
  void ContinuerApresCoupe(qsizetype ADebut, qsizetype AFin) {
    if (ADebut >= AFin) {
      ContinuerApres(AFin);
      return;
    }
    if (AFin >= FJointDepuis) {
      FDebut = ADebut;
      return;
    }
    const QString debut = FTexte.mid(ADebut, AFin - ADebut);
    const QString suite = Joindre(AFin);
    Charger(suite.isEmpty() ? debut : debut + QLatin1Char(' ') + suite, debut.size());
  }

  // The pieces after APosition (an end), trimmed and joined by single blanks.
  QString Joindre(qsizetype APosition) const {
    QString r;
    qsizetype debut = APosition;
    for (auto it = std::upper_bound(FFins.begin(), FFins.end(), APosition); it != FFins.end(); ++it) {
      const qsizetype d = DebutMorceau(debut);
      if (d < *it) {
        if (!r.isEmpty()) r += QLatin1Char(' ');
        r += QStringView(FTexte).mid(d, *it - d);
      }
      debut = *it;
    }
    return r;
  }

  static constexpr qsizetype DecoupageLongueurDirecte = 256;

  const TypeMesureTexte& FMesure;
  const int32_t FLargeurMax;
  const QString& FSeparateurs;
  QStringList& FLignes;
  const qsizetype FNombreMax;
  QString FTexte;
  qsizetype FDebut = 0;
  qsizetype FJointDepuis = 0;
  // Where a line may end (the blanks before a break left out), ascending, the text's end last.
  std::vector<qsizetype> FFins;
  // The width of the piece ending at each end, from the end before (-1 when not measured yet).
  mutable std::vector<int32_t> FLargeurs;
};

}  // namespace

QString TDessinImp::CouperTexte(const TCanevas& ACanvas, const QString& ATexte, int32_t ALargeur,
                                const QString& ATexteCoupure) {
  // The longest beginning that fits with the mark after it (the mark alone when none does), found
  // by halving: widths grow with the beginning's length.
  const qsizetype n = ATexte.size();
  // Beginnings of growing length first: one wider than the width settles that the text does not
  // fit without measuring it all.
  qsizetype borne = 16;
  while (borne < n && ACanvas.TextWidth(ATexte.left(borne)) <= ALargeur) borne *= 2;
  if (borne >= n) {
    if (ACanvas.TextWidth(ATexte) <= ALargeur) return ATexte;
    borne = n;
  }
  // Beginnings of borne characters or more are too wide even without the mark.
  qsizetype bas = 0, haut = borne - 1;
  while (bas < haut) {
    const qsizetype milieu = bas + (haut - bas + 1) / 2;
    if (ACanvas.TextWidth(ATexte.left(milieu) + ATexteCoupure) <= ALargeur)
      bas = milieu;
    else
      haut = milieu - 1;
  }
  return ATexte.left(bas) + ATexteCoupure;
}

void TDessinImp::EcrireTexte(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, TAlignment AAlignHoriz,
                             TAlignment AAlignVert, bool ACouperSiDepasse, const QString& ATexteCoupure) {
  const QString texte = ACouperSiDepasse ? CouperTexte(ACanvas, ATexte, ARect.Width(), ATexteCoupure) : ATexte;
  const QSize extent = ACanvas.TextExtent(texte);
  const int32_t cx = extent.width(), cy = extent.height();
  int32_t y;
  switch (AAlignVert) {
    case taLeftJustify: y = ARect.Top; break;
    case taRightJustify: y = ARect.Bottom - cy; break;
    default:
      y = ACanvas.Font().Orientation == 900 ? (ARect.Top + ARect.Bottom + cx) / 2 : (ARect.Top + ARect.Bottom - cy) / 2;
      break;
  }
  int32_t x;
  switch (AAlignHoriz) {
    case taLeftJustify: x = ARect.Left; break;
    case taRightJustify: x = ARect.Right - cx; break;
    default: x = (ARect.Left + ARect.Right - cx) / 2; break;
  }
  const TBrushStyle style = ACanvas.Brush().Style;
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(x, y, texte);
  ACanvas.Brush().Style = style;
}

void TDessinImp::EcrireTexteAjuste(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, int32_t ATailleMin,
                                   TAlignment AAlignHoriz, TAlignment AAlignVert, bool ACouperSiDepasse,
                                   const QString& ATexteCoupure) {
  TTexteHauteurSauvee hauteur(ACanvas);
  if (ATailleMin > 0) ACanvas.Font().Height = -std::max(CalculerTaillePolice(ACanvas, ARect, ATexte), ATailleMin);
  EcrireTexte(ACanvas, ARect, ATexte, AAlignHoriz, AAlignVert, ACouperSiDepasse, ATexteCoupure);
}

void TDessinImp::EcrireTexteVerticalAjuste(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                           int32_t ATailleMin, TAlignment AAlignHoriz, TAlignment AAlignVert,
                                           bool ACouperSiDepasse, const QString& ATexteCoupure) {
  TTexteHauteurSauvee hauteur(ACanvas);
  if (ATailleMin > 0) {
    const TRect tourne = Rect(ARect.Left, ARect.Bottom - ARect.Width(), ARect.Left + ARect.Height(), ARect.Bottom);
    ACanvas.Font().Height = -std::max(CalculerTaillePolice(ACanvas, tourne, ATexte), ATailleMin);
  }
  EcrireTexteVertical(ACanvas, ARect, ATexte, AAlignHoriz, AAlignVert, ACouperSiDepasse, ATexteCoupure);
}

void TDessinImp::EcrireTextesDroiteEtGaucheAjustes(TCanevas& ACanvas, const TRect& ARect, const QString& ATexteDroite,
                                                   const QString& ATexteGauche, int32_t ATailleMin,
                                                   TAlignment AAlignVert) {
  const QString blanc = QStringLiteral(" ");
  const int32_t disponible = ARect.Width();
  if (disponible <= 0) return;  // no room at all: nothing to fit
  const double ratio =
      double(ACanvas.TextWidth(ATexteGauche) + ACanvas.TextWidth(ATexteDroite) + ACanvas.TextWidth(blanc)) / disponible;
  if (ratio > 0.999) {
    TFontImp& f = ACanvas.Font();
    f.Height = -std::max(int32_t(std::floor(std::abs(f.Height) / ratio)), std::abs(ATailleMin));
  }
  if (!ATexteGauche.isEmpty()) {
    const int32_t r = ARect.Right - ACanvas.TextWidth(ATexteDroite) - ACanvas.TextWidth(blanc);
    if (ARect.Left < r)
      EcrireTexte(ACanvas, Rect(ARect.Left, ARect.Top, r, ARect.Bottom), ATexteGauche, taLeftJustify, AAlignVert, true,
                  QStringLiteral("."));
  }
  if (!ATexteDroite.isEmpty())
    EcrireTexte(ACanvas, ARect, ATexteDroite, taRightJustify, AAlignVert, true, QStringLiteral("."));
}

bool TDessinImp::EcrireTexteMultiligne(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                       TAlignment AAlignHoriz, TAlignment AAlignVert, int32_t AMargeVertical,
                                       const QString& ASeparateur, const QString& ATexteCoupure) {
  const int32_t lh = std::abs(ACanvas.Font().Height) + AMargeVertical;
  // A line of no height would hold any number of lines: nothing sensible can be drawn.
  if (lh <= 0) return false;
  const int32_t m = (ARect.Bottom - ARect.Top) / lh;
  if (m <= 0 || TexteRogner(ATexte).isEmpty()) return false;
  // Only the lines that can be drawn, and the one joined to the last of them.
  QStringList lignes;
  if (DecomposerTexteAvecRetourChariot([&ACanvas](const QString& s) { return ACanvas.TextWidth(s); }, ATexte,
                                       ARect.Width(), ASeparateur, lignes, qsizetype(m) + 1)) {
    if (lignes.size() > m) {
      lignes[m - 1] = lignes[m - 1] + ASeparateur + lignes[m];
      lignes.erase(lignes.begin() + m, lignes.end());
    }
    const int32_t n = int32_t(std::min<qsizetype>(lignes.size(), m));
    TRect r = ARect;
    bool depuisLeHaut = AAlignVert != taRightJustify;
    if (AAlignVert == taCenter) {
      const int32_t demi = (ARect.Bottom - ARect.Top) / 2;
      r = Rect(ARect.Left, ARect.Top + demi - (lh * n) / 2, ARect.Right, ARect.Bottom - demi + (lh * n) / 2);
      depuisLeHaut = true;
    }
    for (int32_t k = 0; k < n; ++k) {
      const TRect boite = depuisLeHaut
                              ? Rect(r.Left, r.Top + k * lh, r.Right, std::min(r.Top + (k + 1) * lh, r.Bottom))
                              : Rect(r.Left, std::max(r.Bottom - (n - k) * lh, r.Top), r.Right,
                                     r.Bottom - (n - k - 1) * lh);
      EcrireTexte(ACanvas, boite, lignes[k], AAlignHoriz, taCenter, true, ATexteCoupure);
    }
    return true;
  }
  TRect boite = ARect;
  if (AAlignVert == taLeftJustify)
    boite.Bottom = std::min(ARect.Bottom, ARect.Top + lh);
  else if (AAlignVert == taRightJustify)
    boite.Top = std::max(ARect.Top, ARect.Bottom - lh);
  EcrireTexte(ACanvas, boite, ATexte, AAlignHoriz, taCenter, true, ATexteCoupure);
  return false;
}

int32_t TDessinImp::CalculerTaillePolice(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte) {
  if (ARect.Top >= ARect.Bottom || ARect.Left >= ARect.Right) return 0;
  return TexteTaillePolice(ACanvas, ARect.Height(), ARect.Width(), ATexte);
}

int32_t TDessinImp::CalculerTaillePolice(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                         bool AEstTexteVertical) {
  if (!AEstTexteVertical) return CalculerTaillePolice(ACanvas, ARect, ATexte);
  if (ARect.Top >= ARect.Bottom || ARect.Left >= ARect.Right) return 0;
  return TexteTaillePolice(ACanvas, ARect.Width(), ARect.Height(), ATexte);
}

int32_t TDessinImp::CalculerTaillePoliceAvecAngle(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                                  long double AAngle) {
  if (ARect.Top >= ARect.Bottom || ARect.Left >= ARect.Right) return 0;
  TTextePoliceSauvee police(ACanvas);
  TFontImp& f = ACanvas.Font();
  for (;;) {
    f.Height = -CalculerTaillePolice(ACanvas, ARect, ATexte);
    const QSize extent = ACanvas.TextExtent(ATexte);
    const long double cx = extent.width(), cy = extent.height();
    const int32_t e = ArrondiPair(std::hypot(cx, cy) *
                                  std::sin(std::atan2(cy, cx) + AAngle * std::numbers::pi_v<long double> / 180));
    if (e <= ARect.Height() || f.Size() <= 1 || std::abs(f.Height) <= 1) break;
    f.SetSize(f.Size() - 1);
  }
  return -std::abs(f.Height);
}

int32_t TDessinImp::CalculerTaillePoliceMultiLigne(TCanevas& ACanvas, int32_t ALargeur, const QStringList& AStrs) {
  const int32_t hauteur = std::abs(ACanvas.Font().Height);
  if (AStrs.isEmpty()) return hauteur;
  qsizetype plusLarge = 0;
  int32_t largeurMax = -1;
  for (qsizetype i = 0; i < AStrs.size(); ++i) {
    const int32_t w = ACanvas.TextWidth(AStrs[i]);
    if (w > largeurMax) {
      largeurMax = w;
      plusLarge = i;
    }
  }
  return CalculerTaillePolice(ACanvas, Rect(0, 0, ALargeur, hauteur + 1), AStrs[plusLarge]);
}

void TDessinImp::EcrireTexteIncline(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, long double AAngle) {
  TTextePoliceSauvee police(ACanvas);
  ACanvas.Font() = *CreerPoliceInclinee(ACanvas.Font(), ArrondiPair(AAngle * 10));
  ACanvas.TextRect(ARect, ARect.Left, ARect.Bottom - std::abs(ACanvas.Font().Height), ATexte);
}

void TDessinImp::EcrireTexteAvecAngle(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, long double AAngle,
                                      TAlignment AAlignHoriz) {
  TTextePoliceSauvee police(ACanvas);
  ACanvas.Font().Orientation = int32_t(std::ceil(AAngle * 10));
  ACanvas.Font().Pitch = fpFixed;
  ACanvas.Brush().Style = bsClear;
  const int32_t h = ACanvas.TextHeight(QStringLiteral("T")) / 2;
  const int32_t y = ARect.Bottom - h;
  int32_t x;
  switch (AAlignHoriz) {
    case taLeftJustify: x = ARect.Left + h; break;
    case taRightJustify: x = ARect.Right - (3 * h) / 2; break;
    default: x = ARect.Left + (ARect.Right - ARect.Left - h) / 2; break;
  }
  ACanvas.TextOut(x, y, ATexte);
}

void TDessinImp::EcrireTexteVertical(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                     TAlignment AAlignHoriz, TAlignment AAlignVert, bool ACouperTexte,
                                     const QString& ATexteCoupure) {
  const QString texte = ACouperTexte ? CouperTexte(ACanvas, ATexte, ARect.Height(), ATexteCoupure) : ATexte;
  TTextePoliceSauvee police(ACanvas);
  ACanvas.Font().Orientation = 900;
  ACanvas.Font().Pitch = fpFixed;
  const QSize extent = ACanvas.TextExtent(texte);
  const int32_t w = extent.width(), h = extent.height();
  int32_t y;
  switch (AAlignVert) {
    case taRightJustify: y = ARect.Bottom; break;
    case taCenter: y = (ARect.Top + ARect.Bottom) / 2 + w / 2; break;
    default: y = ARect.Top + w; break;
  }
  int32_t x;
  switch (AAlignHoriz) {
    case taRightJustify: x = ARect.Right - h; break;
    case taCenter: x = (ARect.Left + ARect.Right) / 2 - h / 2; break;
    default: x = ARect.Left; break;
  }
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(x, y, texte);
}

// ---------------------------------------------------------------------------------------------

bool TDessinImp::DecomposerTexte(const TCanevas& ACanvas, const QString& AChaineADecouper, int32_t ALargeurMax,
                                 const QString& ASeparateur, QStringList& ATableauChaine) {
  return DecomposerTexte([&ACanvas](const QString& s) { return ACanvas.TextWidth(s); }, AChaineADecouper, ALargeurMax,
                         ASeparateur, ATableauChaine);
}

bool TDessinImp::DecomposerTexte(const TypeMesureTexte& AMesure, const QString& AChaineADecouper, int32_t ALargeurMax,
                                 const QString& ASeparateur, QStringList& ATableauChaine, qsizetype ANombreMaxLignes) {
  TDecoupeurLignes decoupeur(AMesure, ALargeurMax, ASeparateur, ATableauChaine, ANombreMaxLignes);
  return decoupeur.Paragraphe(AChaineADecouper);
}

bool TDessinImp::DecomposerTexteAvecRetourChariot(const TCanevas& ACanvas, const QString& AChaineADecouper,
                                                  int32_t ALargeurMax, const QString& ASeparateur,
                                                  QStringList& ATableauChaine) {
  return DecomposerTexteAvecRetourChariot([&ACanvas](const QString& s) { return ACanvas.TextWidth(s); },
                                          AChaineADecouper, ALargeurMax, ASeparateur, ATableauChaine);
}

bool TDessinImp::DecomposerTexteAvecRetourChariot(const TypeMesureTexte& AMesure, const QString& AChaineADecouper,
                                                  int32_t ALargeurMax, const QString& ASeparateur,
                                                  QStringList& ATableauChaine, qsizetype ANombreMaxLignes) {
  const QString texte = TexteRogner(AChaineADecouper);
  const QStringList paragraphes = texte.isEmpty() ? QStringList{QString()} : texte.split(QStringLiteral("\r\n"));
  TDecoupeurLignes decoupeur(AMesure, ALargeurMax, ASeparateur, ATableauChaine, ANombreMaxLignes);
  bool resultat = true;
  for (const QString& paragraphe : paragraphes) {
    if (decoupeur.Plein()) break;
    if (!decoupeur.Paragraphe(paragraphe)) resultat = false;
  }
  return resultat;
}

bool TDessinImp::DecomposerTexteAvecRetourChariot(const TCanevas& ACanvas, const QString& AChaineADecouper,
                                                  int32_t ALargeurMax, const QString& ASeparateur,
                                                  TypeListeString& ATableauChaine) {
  ATableauChaine.Clear();
  QStringList lignes;
  const bool resultat = DecomposerTexteAvecRetourChariot(ACanvas, AChaineADecouper, ALargeurMax, ASeparateur, lignes);
  for (const QString& ligne : lignes) ATableauChaine.Append(ligne);
  return resultat;
}
