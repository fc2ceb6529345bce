// The text operations of TDessinImp: placing, cutting, fitting, turning and splitting texts.

#include "dessin_imp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Blanks and control characters removed at both ends.
QString TexteRogner(const QString& ATexte) {
  qsizetype debut = 0, fin = ATexte.size();
  while (debut < fin && ATexte[debut].unicode() <= 32) ++debut;
  while (fin > debut && ATexte[fin - 1].unicode() <= 32) --fin;
  return ATexte.mid(debut, fin - debut);
}

// Position (from 1) of the last character of ATexte that is one of the separators; 0 when none.
qsizetype TexteDernierSeparateur(QStringView ATexte, const QString& ASeparateurs) {
  for (qsizetype i = ATexte.size(); i > 0; --i)
    if (ASeparateurs.contains(ATexte[i - 1])) return i;
  return 0;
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

}  // namespace

QString TDessinImp::CouperTexte(const TCanevas& ACanvas, const QString& ATexte, int32_t ALargeur,
                                const QString& ATexteCoupure) {
  QString texte = ATexte;
  QString r = texte;
  while (!texte.isEmpty() && ACanvas.TextWidth(r) > ALargeur) {
    texte.chop(1);
    r = texte + ATexteCoupure;
  }
  return r;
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
  QStringList lignes;
  if (DecomposerTexteAvecRetourChariot(ACanvas, ATexte, ARect.Width(), ASeparateur, lignes)) {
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
                                 const QString& ASeparateur, QStringList& ATableauChaine) {
  bool resultat = true;
  const int32_t W = ALargeurMax;
  QString S = TexteRogner(AChaineADecouper);
  if (S.isEmpty()) ATableauChaine.append(QString());
  QString R;
  while (!S.isEmpty()) {
    if (AMesure(S) <= W) {
      ATableauChaine.append(S);
      return resultat;
    }
    qsizetype a = TexteDernierSeparateur(S, ASeparateur);
    if (a == S.size() && S.size() > 1) a = TexteDernierSeparateur(QStringView(S).left(S.size() - 1), ASeparateur);
    QString F = a == 0 ? TexteRogner(S) : TexteRogner(S.mid(a));
    if (F.isEmpty()) return false;
    QString D = TexteRogner(S.left(a));
    if (AMesure(F) > W && AMesure(D) <= W) {
      // A word that fits no line: it is cut between characters.
      D = S;
      F.clear();
      while (!D.isEmpty() && AMesure(D) > W) {
        const QString rogne = TexteRogner(D);
        qsizetype b = rogne.lastIndexOf(u' ') + 1;
        if (b == 0 || b == rogne.size()) b = D.size() - 1;
        F = TexteRogner(D.mid(b)) + F;
        D = TexteRogner(D.left(b));
      }
      resultat = false;
    }
    R = R.isEmpty() ? F : F + QStringLiteral(" ") + R;
    S = D;
    if (!S.isEmpty() && AMesure(S) <= W) {
      ATableauChaine.append(S);
      S = R;
      R.clear();
      resultat = true;
    }
  }
  return resultat;
}

bool TDessinImp::DecomposerTexteAvecRetourChariot(const TCanevas& ACanvas, const QString& AChaineADecouper,
                                                  int32_t ALargeurMax, const QString& ASeparateur,
                                                  QStringList& ATableauChaine) {
  return DecomposerTexteAvecRetourChariot([&ACanvas](const QString& s) { return ACanvas.TextWidth(s); },
                                          AChaineADecouper, ALargeurMax, ASeparateur, ATableauChaine);
}

bool TDessinImp::DecomposerTexteAvecRetourChariot(const TypeMesureTexte& AMesure, const QString& AChaineADecouper,
                                                  int32_t ALargeurMax, const QString& ASeparateur,
                                                  QStringList& ATableauChaine) {
  const QString texte = TexteRogner(AChaineADecouper);
  const QStringList paragraphes = texte.isEmpty() ? QStringList{QString()} : texte.split(QStringLiteral("\r\n"));
  bool resultat = true;
  for (const QString& paragraphe : paragraphes)
    if (!DecomposerTexte(AMesure, paragraphe, ALargeurMax, ASeparateur, ATableauChaine)) resultat = false;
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
