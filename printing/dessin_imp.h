#pragma once
// The drawing operations of the report on a canvas: frames, filled rectangles, lines, hatching,
// ellipses, a sheared band, turned fonts, images fitted into a rectangle, a small palette; and the
// text operations: placing a text in a rectangle with its alignments, cutting it with a mark,
// fitting its font height, writing it turned, and splitting it into lines that fit a width. Every
// operation leaves the canvas's pen, brush and font as it found them unless it says otherwise.

#include "canevas.h"
#include "liste_valeurs.h"
#include "types_impression.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

enum TypeTraitCellule : uint8_t { impTraitHaut = 0, impTraitBas, impTraitGauche, impTraitDroite, impTraitCadre };
using TypeTraitsCellule = uint8_t;  // bit (1 << TypeTraitCellule)
inline constexpr TypeTraitsCellule Traits(std::initializer_list<TypeTraitCellule> ATraits) {
  TypeTraitsCellule r = 0;
  for (TypeTraitCellule t : ATraits) r = TypeTraitsCellule(r | (1u << t));
  return r;
}

// The width of a text, for the line splitting outside a canvas (the list columns).
using TypeMesureTexte = std::function<int32_t(const QString&)>;

class TDessinImp {
 public:
  // --- Fonts ---
  static bool AdapterResolutionFont(int32_t APixelsPerInch, TFontImp& AFont);
  // A copy of the model turned by AAngle tenths of a degree, at the model's resolution.
  static std::unique_ptr<TFontImp> CreerPoliceInclinee(const TFontImp& AModele, int32_t AAngle);
  // The name and the height −PicasEnPixelsY(AHauteur) of the current converter.
  static void FixerPolice(TFontImp& APolice, const QString& ANomPolice, long double AHauteur);

  // --- Lines and surfaces ---
  static void EncadrerRect(TCanevas& ACanvas, const TRect& ARect, TypeTraitsCellule ATraits);
  static void PeindreRect(TCanevas& ACanvas, const TRect& ARect, TColor AColor);
  static void PeindreRect(TCanevas& ACanvas, const TRect& ARect, TColor AColor, int32_t AEpaisseurBord);
  static void TracerTrait(TCanevas& ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  static void TracerTraitDeCouleur(TCanevas& ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                                   TColor ACouleurTrait, TPenStyle AStyleTrait);
  static void DessinerEllipseSurCanvas(TCanevas& ACanvas, int32_t Xc, int32_t Yc, int32_t a, int32_t b,
                                       TPenStyle AStylePen, TColor AColorPen, TColor AColorBrush);
  static void DessinerCercleSurCanvas(TCanevas& ACanvas, int32_t Xc, int32_t Yc, int32_t r, TPenStyle AStylePen,
                                      TColor AColorPen, TColor AColorBrush);
  static void TracerHachureRect(TCanevas& ACanvas, const TRect& ARect, int32_t AEspacement, TColor ACouleur,
                                int32_t AEpaisseurPen, int32_t APosXDepart);
  static void EncadrerParallelogramme(TCanevas& ACanvas, const TRect& ARect, long double AAngle,
                                      long double ACoeffHauteur, TColor AColor);

  // --- Colours and rectangles ---
  static TColor CouleurTexteSurFond(TColor ACouleurFond);
  static TColor GetCouleurPalette(int32_t AIndicePalette);
  static TRect ReductionCarre(const TRect& ARect, long double ARapportCarreRect);
  static TRect ReduireRect(const TRect& ARect, long double ATauxReduction);

  // --- Images ---
  static void DessinerImage(TCanevas& Canvas, const TRect& Rect, const QImage& Bmp);
  static void DessinerImageSurCanvas(TCanevas& Canvas, const TRect& ARect, const QImage* AImage, bool ANiveauDeGris,
                                     TColor AColorFondImage);
  static TRect GetRectangleLimiteImage(const TRect& ARect, const QImage* AImage, TAlignment AAlign);

  // --- Texts ---
  // The text cut to the width: its last characters replaced by the mark until it fits.
  static QString CouperTexte(const TCanevas& ACanvas, const QString& ATexte, int32_t ALargeur,
                             const QString& ATexteCoupure);
  static void EcrireTexte(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, TAlignment AAlignHoriz,
                          TAlignment AAlignVert, bool ACouperSiDepasse, const QString& ATexteCoupure);
  static void EcrireTexteAjuste(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, int32_t ATailleMin,
                                TAlignment AAlignHoriz, TAlignment AAlignVert, bool ACouperSiDepasse,
                                const QString& ATexteCoupure);
  static void EcrireTexteVerticalAjuste(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                        int32_t ATailleMin, TAlignment AAlignHoriz, TAlignment AAlignVert,
                                        bool ACouperSiDepasse, const QString& ATexteCoupure);
  static void EcrireTextesDroiteEtGaucheAjustes(TCanevas& ACanvas, const TRect& ARect, const QString& ATexteDroite,
                                                const QString& ATexteGauche, int32_t ATailleMin,
                                                TAlignment AAlignVert);
  static bool EcrireTexteMultiligne(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                    TAlignment AAlignHoriz, TAlignment AAlignVert, int32_t AMargeVertical,
                                    const QString& ASeparateur, const QString& ATexteCoupure);
  static int32_t CalculerTaillePolice(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte);
  static int32_t CalculerTaillePolice(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                      bool AEstTexteVertical);
  static int32_t CalculerTaillePoliceAvecAngle(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                               long double AAngle);
  static int32_t CalculerTaillePoliceMultiLigne(TCanevas& ACanvas, int32_t ALargeur, const QStringList& AStrs);
  static void EcrireTexteIncline(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, long double AAngle);
  static void EcrireTexteAvecAngle(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte, long double AAngle,
                                   TAlignment AAlignHoriz);
  static void EcrireTexteVertical(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                  TAlignment AAlignHoriz, TAlignment AAlignVert, bool ACouperTexte,
                                  const QString& ATexteCoupure);

  // --- Line splitting ---
  static bool DecomposerTexte(const TCanevas& ACanvas, const QString& AChaineADecouper, int32_t ALargeurMax,
                              const QString& ASeparateur, QStringList& ATableauChaine);
  // ANombreMaxLignes: the list gets no more lines than that (the splitting stops there).
  static bool DecomposerTexte(const TypeMesureTexte& AMesure, const QString& AChaineADecouper, int32_t ALargeurMax,
                              const QString& ASeparateur, QStringList& ATableauChaine,
                              qsizetype ANombreMaxLignes = std::numeric_limits<qsizetype>::max());
  static bool DecomposerTexteAvecRetourChariot(const TCanevas& ACanvas, const QString& AChaineADecouper,
                                               int32_t ALargeurMax, const QString& ASeparateur,
                                               QStringList& ATableauChaine);
  static bool DecomposerTexteAvecRetourChariot(const TypeMesureTexte& AMesure, const QString& AChaineADecouper,
                                               int32_t ALargeurMax, const QString& ASeparateur,
                                               QStringList& ATableauChaine,
                                               qsizetype ANombreMaxLignes = std::numeric_limits<qsizetype>::max());
  // Empties the list first.
  static bool DecomposerTexteAvecRetourChariot(const TCanevas& ACanvas, const QString& AChaineADecouper,
                                               int32_t ALargeurMax, const QString& ASeparateur,
                                               TypeListeString& ATableauChaine);
};
