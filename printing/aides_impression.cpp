/*
 * Keeps the single set of printing debug switches and binds its two fields under the option set
 * "Options Ob Impression". The TTraceDebug helpers draw debug outlines: TraceZone frames a
 * rectangle and labels it, TraceTrait draws a dash-dot line with its label in a band above or
 * below it, both labelling through TraceTexte, and TracerCadreDebug draws the dash-dot frame.
 * TraceTexte and TracerCadreDebug put the canvas font or pen back as they found it.
 */
#include "aides_impression.h"

#include "dessin_imp.h"

TypeOptionsObImpression& OptionsObImpression() {
  // Built on first call and shared by the binding and every reader of the switches.
  static TypeOptionsObImpression options;
  return options;
}

TOptionsWrapperImpressionOb::TOptionsWrapperImpressionOb() : TOptionsWrapper(QStringLiteral("Options Ob Impression")) {}

void TOptionsWrapperImpressionOb::BindOptions(TypeModeLiaison AMode) {
  TypeOptionsObImpression& o = OptionsObImpression();
  Bind(QStringLiteral("TraceCadre"), o.TraceCadre, false, QStringLiteral("trace les cadres d'impression"), AMode);
  Bind(QStringLiteral("ReinitialisationParametres"), o.ReinitialisationParametres, false,
       QStringLiteral("Réinitialise parametres à chaque ouverture de fiche d'impression"), AMode);
}

// ---------------------------------------------------------------------------------------------

void TTraceDebug::TraceTexte(TCanevas& ACanvas, const TRect& ARect, TColor AColor, const QString& ATexte) {
  // Restores the caller's font when the function returns, so the size 60 and the colour do not
  // leak into later drawing.
  TFontSauvegarde police(&ACanvas.Font());
  ACanvas.Font().Color = AColor;
  ACanvas.Font().SetSize(60);
  if (!ATexte.isEmpty())
    TDessinImp::EcrireTexteAjuste(ACanvas, ARect, ATexte, 5, taCenter, taCenter, true, QStringLiteral("."));
}

void TTraceDebug::TraceZone(TCanevas& ACanvas, const TRect& ARect, TColor AColor, const QString& ATexte) {
  TracerCadreDebug(ACanvas, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom, AColor);
  if (!ATexte.isEmpty()) TraceTexte(ACanvas, ARect, AColor, ATexte);
}

void TTraceDebug::TraceTrait(TCanevas& ACanvas, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TColor AColor,
                             const QString& ATexte, bool ATexteDessous) {
  TDessinImp::TracerTraitDeCouleur(ACanvas, AX1, AY1, AX2, AY2, AColor, psDashDot);
  if (ATexte.isEmpty()) return;
  const int32_t h = ACanvas.TextHeight(ATexte);
  // The band is one text line tall from the line's first point: with AY1 = 100 and h = 20 it spans
  // 100 to 120 below, or 80 to 100 above; its width runs from AX1 to AX2.
  const TRect bande = ATexteDessous ? Rect(AX1, AY1, AX2, AY1 + h) : Rect(AX1, AY1 - h, AX2, AY1);
  TraceTexte(ACanvas, bande, AColor, ATexte);
}

void TTraceDebug::TracerCadreDebug(TCanevas& ACanvas, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                                   TColor AColor) {
  // The pen is copied and put back after the frame so the caller's colour and style survive.
  const TPenImp pen = ACanvas.Pen();
  ACanvas.Pen().Color = AColor;
  ACanvas.Pen().Style = psDashDot;
  TDessinImp::EncadrerRect(ACanvas, Rect(ALeft, ATop, ARight, ABottom), Traits({impTraitCadre}));
  ACanvas.Pen() = pen;
}
