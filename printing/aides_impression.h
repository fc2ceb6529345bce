#pragma once
// Small helpers shared by the printing modules and a few screens: TFontSauvegarde puts a font back
// as it was; TTraceDebug outlines the zones of a page when the report's debug option is on; the
// setters change a check box, radio button or memo without firing its change event (templates,
// so that this library needs no widget: modifications_sans_evenement.h); and the option set of the
// printing debug switches.

#include "canevas.h"
#include "modifications_sans_evenement.h"
#include "options_wrapper.h"
#include "types_impression.h"

#include <QString>
#include <QStringList>

class TFontSauvegarde {
 public:
  explicit TFontSauvegarde(TFontImp* AFont) : FFontReference(AFont), FFontSauvegarde(AFont ? *AFont : TFontImp{}) {}
  ~TFontSauvegarde() {
    if (FFontReference) *FFontReference = FFontSauvegarde;
  }
  TFontSauvegarde(const TFontSauvegarde&) = delete;
  TFontSauvegarde& operator=(const TFontSauvegarde&) = delete;

 private:
  TFontImp* FFontReference;
  TFontImp FFontSauvegarde;
};

class TTraceDebug {
 public:
  static void TraceTexte(TCanevas& ACanvas, const TRect& ARect, TColor AColor, const QString& ATexte);
  static void TraceZone(TCanevas& ACanvas, const TRect& ARect, TColor AColor, const QString& ATexte);
  static void TraceTrait(TCanevas& ACanvas, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TColor AColor,
                         const QString& ATexte, bool ATexteDessous);
  static void TracerCadreDebug(TCanevas& ACanvas, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom,
                               TColor AColor);
};

// --- "Options Ob Impression" ---

struct TypeOptionsObImpression {
  bool TraceCadre = false;
  bool ReinitialisationParametres = false;
};
TypeOptionsObImpression& OptionsObImpression();

class TOptionsWrapperImpressionOb : public TOptionsWrapper {
 public:
  TOptionsWrapperImpressionOb();
  void BindOptions(TypeModeLiaison AMode) override;
  QString NomClasse() const override { return QStringLiteral("TOptionsWrapperImpressionOb"); }
};
