/*
 * Reads and writes the print options (fonts, margins, report, imprimable and target options) to
 * and from a property tree, and converts font sizes, margins and document sizes between units.
 * Each LireProps copies the object, lets the copy's LireChamps read into it, and assigns the copy
 * back only if no read raised, so a value out of bounds throws EExceptionOptionImpression and
 * leaves the options as they were. A missing key keeps the current value; derived LireChamps and
 * EcrireProps call their base's first. Pixel values come from the unit converter current at the
 * call, so the same margin or font size gives different pixels on screen and on a printer.
 */
#include "options_impression.h"

#include "convertisseur_unites.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Always throws: the key, the value read and the two limits fill the SOptionImpressionHorsLimites
// message.
[[noreturn]] void OptionsRefuser(const QString& ACle, const QString& AValeur, const QString& AMin,
                                 const QString& AMax) {
  throw EExceptionOptionImpression(LireChaine(SOptionImpressionHorsLimites).arg(ACle, AValeur, AMin, AMax));
}

// Null when the path holds no subtree, the null pointer being the default given to Get.
const TProprietes* OptionsSousArbre(const TProprietes& AProps, const QString& AChemin) {
  return AProps.Get(AChemin, static_cast<const TProprietes*>(nullptr));
}

// For bool, uint32_t and QString the current value is the default, so a missing key leaves it
// unchanged and no range is checked.
void OptionsLire(const TProprietes& AProps, const QString& AChemin, bool& AValeur) {
  AValeur = AProps.Get(AChemin, AValeur);
}
void OptionsLire(const TProprietes& AProps, const QString& AChemin, uint32_t& AValeur) {
  AValeur = AProps.Get(AChemin, AValeur);
}
void OptionsLire(const TProprietes& AProps, const QString& AChemin, QString& AValeur) {
  AValeur = AProps.Get(AChemin, AValeur);
}
// An integer read only when the key is there, refused outside [AMin, AMax]; the message names the
// limits the value is held within (those of a setter that brings it within its own, when one does).
void OptionsLireBorne(const TProprietes& AProps, const QString& AChemin, int32_t& AValeur, int32_t AMin,
                      int32_t AMax, std::optional<int32_t> AMinAffiche = {}, std::optional<int32_t> AMaxAffiche = {}) {
  // An absent key leaves the value untouched and is not checked.
  if (!AProps.ProprieteExiste(AChemin)) return;
  const int32_t v = AProps.Get(AChemin, AValeur);
  if (v < AMin || v > AMax)
    OptionsRefuser(AChemin, QString::number(v), QString::number(AMinAffiche.value_or(AMin)),
                   QString::number(AMaxAffiche.value_or(AMax)));
  AValeur = v;
}

// An enumeration, refused when the value names none of its members (0 to ADernier).
template <class E>
void OptionsLireEnum(const TProprietes& AProps, const QString& AChemin, E& AValeur, E ADernier) {
  // The enumeration goes through an int32_t for the bound check and back; e.g. Orientation accepts
  // 0 up to poLandscape.
  int32_t v = int32_t(AValeur);
  OptionsLireBorne(AProps, AChemin, v, 0, int32_t(ADernier));
  AValeur = E(v);
}

// A page margin in its unit, refused when negative, not a number, or wider than
// MargePageMaxCentimetres (in pixels, at the current device's resolution).
void OptionsLireMarge(const TProprietes& AProps, const QString& AChemin, long double& AValeur, TypeUniteImp AUnite,
                      bool AHorizontal) {
  if (!AProps.ProprieteExiste(AChemin)) return;
  const long double v = AProps.Get(AChemin, AValeur);
  // The limit is MargePageMaxCentimetres, converted to inches or to pixels for margins kept in
  // those units.
  long double max = MargePageMaxCentimetres;
  if (AUnite == impInch) max = MargePageMaxCentimetres * InchesParCentimetre;
  if (AUnite == impPixel) {
    // In pixels the limit depends on the converter current at the read, so one stored margin may
    // pass on one device and be refused on another.
    const TConvertisseurUnitesImp& c = ConvertisseurUnitesCourant();
    max = AHorizontal ? c.CentimetresEnPixelsX(MargePageMaxCentimetres) : c.CentimetresEnPixelsY(MargePageMaxCentimetres);
  }
  // NaN fails both comparisons and would pass them, so the finiteness test is what refuses it, as
  // well as infinities.
  if (!std::isfinite(v) || v < 0 || v > max)
    OptionsRefuser(AChemin, QString::number(double(v)), QStringLiteral("0"), QString::number(double(max)));
  AValeur = v;
}

void OptionsLirePolice(const TProprietes& AProps, const QString& AChemin, TPoliceImpression& APolice) {
  // A missing subtree leaves the font as it was; otherwise the font reads its own keys inside it.
  if (const TProprietes* s = OptionsSousArbre(AProps, AChemin)) APolice.LireProps(*s);
}

void OptionsEcrirePolice(TProprietes& AProps, const QString& AChemin, const TPoliceImpression& APolice) {
  // Written as a nested subtree, the shape OptionsLirePolice reads back.
  TProprietes s;
  APolice.EcrireProps(s);
  AProps.Affecter(AChemin, TypeValeurProp(std::move(s)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t TPoliceImpression::TailleSouhaiteeEnPixels(int32_t ADelta) const {
  // The wanted size plus ADelta, converted to pixels on the vertical axis of the current
  // converter.
  return ConvertisseurUnitesCourant().PicasEnPixelsY(TailleSouhaitee + ADelta);
}

int32_t TPoliceImpression::TailleMinEnPixels() const { return ConvertisseurUnitesCourant().PicasEnPixelsY(TailleMin); }

void TPoliceImpression::LireProps(const TProprietes& AProps) {
  // Read into a copy, so a refused size leaves this font untouched.
  TPoliceImpression lu(*this);
  OptionsLireBorne(AProps, QStringLiteral("TailleSouhaitee"), lu.TailleSouhaitee, TailleMinPoliceImpression,
                   TailleMaxPoliceImpression);
  OptionsLireBorne(AProps, QStringLiteral("TailleMin"), lu.TailleMin, TailleMinPoliceImpression,
                   TailleMaxPoliceImpression);
  OptionsLire(AProps, QStringLiteral("Nom"), lu.Nom);
  *this = lu;
}

void TPoliceImpression::EcrireProps(TProprietes& AProps) const {
  AProps.Affecter(QStringLiteral("TailleSouhaitee"), TypeValeurProp(int32_t(TailleSouhaitee)));
  AProps.Affecter(QStringLiteral("TailleMin"), TypeValeurProp(int32_t(TailleMin)));
  AProps.Affecter(QStringLiteral("Nom"), TypeValeurProp(Nom));
}

// ---------------------------------------------------------------------------------------------

int32_t TMargesBase::ValeurEnPixels(int APosition) const {
  // Positions 0 and 2 are horizontal (left and right, as LireChamps stores them), 1 and 3
  // vertical; centimetres and inches convert on their axis, pixels are rounded half up, e.g. 12.5
  // gives 13.
  const TConvertisseurUnitesImp& c = ConvertisseurUnitesCourant();
  const bool horizontal = APosition == 0 || APosition == 2;
  const long double v = Valeur(APosition);
  switch (Unite) {
    case impCentimetre: return horizontal ? c.CentimetresEnPixelsX(v) : c.CentimetresEnPixelsY(v);
    case impPixel: return int32_t(std::floor(v + 0.5L));
    case impInch: return horizontal ? c.InchesEnPixelsX(v) : c.InchesEnPixelsY(v);
  }
  return 0;
}

void TMargesBase::SetValeurEnPixels(int APosition, int32_t AValeur) {
  // Unite is shared by all four positions, so after this every stored value counts as pixels.
  Unite = impPixel;
  SetValeur(APosition, AValeur);
}

long double TMargesBase::ValeurEnMillimetres(int APosition) const {
  const long double v = Valeur(APosition);
  switch (Unite) {
    // Centimetres times 10; inches are divided by InchesParCentimetre to give centimetres, then
    // times 10.
    case impCentimetre: return v * 10;
    case impInch: return v / InchesParCentimetre * 10;
    case impPixel: {
      const TConvertisseurUnitesImp& c = ConvertisseurUnitesCourant();
      // Pixels are rounded, taken to screen pixels, then to millimetres on the position's axis, at
      // the current converter.
      const int32_t pixels = int32_t(std::floor(v + 0.5L));
      return APosition == 0 || APosition == 2 ? c.PixelsEcranXEnMillimetres(c.PixelsEnPixelsEcranX(pixels))
                                              : c.PixelsEcranYEnMillimetres(c.PixelsEnPixelsEcranY(pixels));
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

void TOptionsRapport::LireProps(const TProprietes& AProps) {
  TOptionsRapport lu(*this);
  lu.LireChamps(AProps);
  *this = lu;
}

void TOptionsRapport::LireChamps(const TProprietes& AProps) {
  OptionsLireEnum(AProps, QStringLiteral("Orientation"), Orientation, poLandscape);
  OptionsLire(AProps, QStringLiteral("Page.AvecPied"), AvecPied);
  // The footer is replaced only when its key is there.
  if (AProps.ProprieteExiste(QStringLiteral("Page.Pied"))) {
    QString texte = AProps.Get(QStringLiteral("Page.Pied"), QString());
    // One trailing line end, \n or \r\n, is dropped before splitting, so "A\r\nB\r\n" gives A and
    // B without a third empty line; an empty text gives no lines rather than one empty line.
    if (texte.endsWith(u'\n')) texte.chop(texte.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    Pied = texte.isEmpty() ? QStringList() : texte.split(QRegularExpression(QStringLiteral("\r?\n")));
  }
  OptionsLire(AProps, QStringLiteral("Page.Entete.NomBase"), AvecBase);
  OptionsLire(AProps, QStringLiteral("Page.Entete.Logo"), AvecLogo);
  OptionsLire(AProps, QStringLiteral("Page.Entete.LogoIdent"), LogoIdent);
  OptionsLire(AProps, QStringLiteral("Page.Entete.NomEtablissement"), FAvecEtablissement);
  OptionsLire(AProps, QStringLiteral("Page.Entete.NumPage"), AvecPage);
  OptionsLire(AProps, QStringLiteral("Page.Entete.Date"), AvecDate);
  // Stored by index, 0 left, 1 top, 2 right, 3 bottom, in the unit MargesPage already holds; the
  // unit itself is neither read nor written.
  OptionsLireMarge(AProps, QStringLiteral("Page.Marges.Haut"), MargesPage.FValeurs[1], MargesPage.Unite, false);
  OptionsLireMarge(AProps, QStringLiteral("Page.Marges.Bas"), MargesPage.FValeurs[3], MargesPage.Unite, false);
  OptionsLireMarge(AProps, QStringLiteral("Page.Marges.Gauche"), MargesPage.FValeurs[0], MargesPage.Unite, true);
  OptionsLireMarge(AProps, QStringLiteral("Page.Marges.Droite"), MargesPage.FValeurs[2], MargesPage.Unite, true);
  OptionsLirePolice(AProps, QStringLiteral("PolicePied"), PolicePied);
}

void TOptionsRapport::EcrireProps(TProprietes& AProps) const {
  AProps.Affecter(QStringLiteral("Orientation"), TypeValeurProp(int32_t(Orientation)));
  AProps.Affecter(QStringLiteral("Page.AvecPied"), TypeValeurProp(AvecPied));
  // Lines joined with \r\n, which LireChamps splits back; a list of one empty line also writes an
  // empty text and comes back as no lines.
  AProps.Affecter(QStringLiteral("Page.Pied"), TypeValeurProp(Pied.join(QStringLiteral("\r\n"))));
  AProps.Affecter(QStringLiteral("Page.Entete.NomBase"), TypeValeurProp(AvecBase));
  AProps.Affecter(QStringLiteral("Page.Entete.Logo"), TypeValeurProp(AvecLogo));
  AProps.Affecter(QStringLiteral("Page.Entete.LogoIdent"), TypeValeurProp(LogoIdent));
  AProps.Affecter(QStringLiteral("Page.Entete.NomEtablissement"), TypeValeurProp(FAvecEtablissement));
  AProps.Affecter(QStringLiteral("Page.Entete.NumPage"), TypeValeurProp(AvecPage));
  AProps.Affecter(QStringLiteral("Page.Entete.Date"), TypeValeurProp(AvecDate));
  AProps.Affecter(QStringLiteral("Page.Marges.Haut"), TypeValeurProp(MargesPage.Haut()));
  AProps.Affecter(QStringLiteral("Page.Marges.Bas"), TypeValeurProp(MargesPage.Bas()));
  AProps.Affecter(QStringLiteral("Page.Marges.Gauche"), TypeValeurProp(MargesPage.Gauche()));
  AProps.Affecter(QStringLiteral("Page.Marges.Droite"), TypeValeurProp(MargesPage.Droite()));
  OptionsEcrirePolice(AProps, QStringLiteral("PolicePied"), PolicePied);
}

// ---------------------------------------------------------------------------------------------

void TOptionsImprimable::LireProps(const TProprietes& AProps) {
  TOptionsImprimable lu(*this);
  lu.LireChamps(AProps);
  *this = lu;
}

void TOptionsImprimable::LireChamps(const TProprietes& AProps) {
  // Accepts 0 up to impRenvoisCumulesALaFin.
  OptionsLireEnum(AProps, QStringLiteral("GestionRenvois"), GestionRenvois, impRenvoisCumulesALaFin);
  OptionsLirePolice(AProps, QStringLiteral("Police"), Police);
  OptionsLire(AProps, QStringLiteral("EstRenvoisParBloc"), EstRenvoisParBloc);
  OptionsLirePolice(AProps, QStringLiteral("RenduTitre.Police"), RenduTitre.Police);
  OptionsLirePolice(AProps, QStringLiteral("PoliceCommentaire"), PoliceCommentaire);
}

void TOptionsImprimable::EcrireProps(TProprietes& AProps) const {
  AProps.Affecter(QStringLiteral("GestionRenvois"), TypeValeurProp(int32_t(GestionRenvois)));
  OptionsEcrirePolice(AProps, QStringLiteral("Police"), Police);
  AProps.Affecter(QStringLiteral("EstRenvoisParBloc"), TypeValeurProp(EstRenvoisParBloc));
  OptionsEcrirePolice(AProps, QStringLiteral("RenduTitre.Police"), RenduTitre.Police);
  OptionsEcrirePolice(AProps, QStringLiteral("PoliceCommentaire"), PoliceCommentaire);
}

int32_t TOptionsImprimable::HauteurLigneStd(int32_t ADeltaTaillePolice) const {
  // Font size in pixels plus the top and bottom text margins, all at the current converter.
  return Police.TailleSouhaiteeEnPixels(ADeltaTaillePolice) + MargesTexte.HautEnPixels() + MargesTexte.BasEnPixels();
}

int32_t TOptionsImprimable::HauteurLigneCommentaireStd(int32_t ADeltaTaillePolice) const {
  return PoliceCommentaire.TailleSouhaiteeEnPixels(ADeltaTaillePolice) + MargesTexte.HautEnPixels() +
         MargesTexte.BasEnPixels();
}

int32_t TOptionsImprimable::MiniMargeTexteEnPixels() const {
  const int32_t m = std::min({MargesTexte.GaucheEnPixels(), MargesTexte.HautEnPixels(), MargesTexte.DroiteEnPixels(),
                              MargesTexte.BasEnPixels()});
  // Three quarters of the smallest text margin, at least 1: smallest 8 gives 24 > 3, so 6;
  // smallest 1 gives 3, not above 3, so 1; 0 or less also gives 1.
  return 3 * m > 3 ? (3 * m) / 4 : 1;
}

// ---------------------------------------------------------------------------------------------

void TRenduImage::SetTailleDocumentPersonnaliseX(int32_t AValeur) {
  // The width is only capped from above, at TailleMaxDocPerso.
  FTailleDocumentPersonnaliseX = std::min(AValeur, TailleMaxDocPerso);
}

// The height is only raised from below, to TailleMinDocPerso.
void TRenduImage::SetTailleDocumentPersonnaliseY(int32_t AValeur) {
  FTailleDocumentPersonnaliseY = std::max(AValeur, TailleMinDocPerso);
}

// Portrait sizes in millimetres; the custom format has none and gives an empty QSize.
QSize TRenduImage::TailleFormatMM(TypeFormatDocument AFormat) {
  switch (AFormat) {
    case impA5: return QSize(148, 210);
    case impA4: return QSize(210, 297);
    case impA3: return QSize(297, 420);
    case impPersonnalise: break;
  }
  return QSize();
}

QSize TRenduImage::TailleDocumentPixel() const {
  if (FormatDocument == impPersonnalise) return QSize(FTailleDocumentPersonnaliseX, FTailleDocumentPersonnaliseY);
  // A local converter with its screen-pixel conversions, not ConvertisseurUnitesCourant(), so the
  // size does not depend on the device in use.
  const TConvertisseurUnitesImp ecran;
  const QSize mm = TailleFormatMM(FormatDocument);
  return QSize(ecran.MillimetresEnPixelsEcranX(mm.width()), ecran.MillimetresEnPixelsEcranY(mm.height()));
}

QSize TRenduImage::TailleDocumentMM() const {
  if (FormatDocument == impPersonnalise) return TailleDocumentPersonnaliseMM();
  const QSize mm = TailleFormatMM(FormatDocument);
  // The standard formats come out times 10: A4 gives 2100 × 2970, the same scale
  // TailleDocumentPersonnaliseMM uses.
  return QSize(mm.width() * 10, mm.height() * 10);
}

QSize TRenduImage::TailleDocumentPersonnaliseMM() const {
  const TConvertisseurUnitesImp ecran;
  // Screen pixels to millimetres, times 10, each passed through ArrondiPair.
  return QSize(ArrondiPair(ecran.PixelsEcranXEnMillimetres(FTailleDocumentPersonnaliseX) * 10),
               ArrondiPair(ecran.PixelsEcranYEnMillimetres(FTailleDocumentPersonnaliseY) * 10));
}

// ---------------------------------------------------------------------------------------------

void TOptionsCible::LireProps(const TProprietes& AProps) {
  TOptionsCible lu(*this);
  lu.LireChamps(AProps);
  *this = lu;
}

void TOptionsCible::LireChamps(const TProprietes& AProps) {
  OptionsLire(AProps, QStringLiteral("UnDocumentParRessource"), UnDocumentParRessource);
}

void TOptionsCible::EcrireProps(TProprietes& AProps) const {
  AProps.Affecter(QStringLiteral("UnDocumentParRessource"), TypeValeurProp(UnDocumentParRessource));
}

// Copies the non-printable margins and the three shared settings; derived Assign call this first,
// then copy their own fields.
void TOptionsCible::Assign(const TOptionsCible& ASource) {
  MargesNonImprimable.Assign(ASource.MargesNonImprimable);
  UnDocumentParRessource = ASource.UnDocumentParRessource;
  DeclencherAlerteCible = ASource.DeclencherAlerteCible;
  LimiteAlerteCible = ASource.LimiteAlerteCible;
}

void TOptionsCibleImprimante::LireProps(const TProprietes& AProps) {
  TOptionsCibleImprimante lu(*this);
  lu.LireChamps(AProps);
  *this = lu;
}

void TOptionsCibleImprimante::LireChamps(const TProprietes& AProps) {
  TOptionsCible::LireChamps(AProps);
  OptionsLire(AProps, QStringLiteral("CopiesTriees"), CopiesTriees);
  // Read through int32_t with no range check and narrowed to int16_t; copies and quality are not
  // part of the tree.
  FormatPapier = int16_t(AProps.Get(QStringLiteral("FormatPapier"), int32_t(FormatPapier)));
  OptionsLire(AProps, QStringLiteral("NoirEtBlanc"), NoirEtBlanc);
}

void TOptionsCibleImprimante::EcrireProps(TProprietes& AProps) const {
  TOptionsCible::EcrireProps(AProps);
  AProps.Affecter(QStringLiteral("CopiesTriees"), TypeValeurProp(CopiesTriees));
  AProps.Affecter(QStringLiteral("FormatPapier"), TypeValeurProp(int32_t(FormatPapier)));
  AProps.Affecter(QStringLiteral("NoirEtBlanc"), TypeValeurProp(NoirEtBlanc));
}

void TOptionsCibleImprimante::Assign(const TOptionsCible& ASource) {
  TOptionsCible::Assign(ASource);
  // The printer's own fields are copied only when the source holds printer options; otherwise only
  // the base fields change.
  if (const auto* s = dynamic_cast<const TOptionsCibleImprimante*>(&ASource)) {
    // Papers are appended to those already listed, not replaced.
    FormatPapierDisponible.insert(FormatPapierDisponible.end(), s->FormatPapierDisponible.begin(),
                                  s->FormatPapierDisponible.end());
    NbCopies = s->NbCopies;
    FormatPapier = s->FormatPapier;
    CopiesTriees = s->CopiesTriees;
    Qualite = s->Qualite;
    NoirEtBlanc = s->NoirEtBlanc;
  }
}

void TOptionsCibleImprimante::CalculerMargesNonImprimable(int32_t ADecalageX, int32_t ADecalageY,
                                                          QSize APixelsPerInch) {
  // Each offset goes through a converter at the given pixels per inch, is rounded up and divided
  // by 100, and serves for both sides of its axis, in centimetres.
  const TConvertisseurUnitesImp imprimante(APixelsPerInch);
  const long double x = std::ceil(imprimante.PixelsEnMillimetresX(ADecalageX)) / 100;
  const long double y = std::ceil(imprimante.PixelsEnMillimetresY(ADecalageY)) / 100;
  MargesNonImprimable = TMarges(x, y, x, y, impCentimetre);
}

QString TOptionsCibleImprimante::GetTexteFormatPapier() const {
  // Name of the first listed paper with the current code; empty when the code is not listed.
  for (const auto& [nom, code] : FormatPapierDisponible)
    if (code == FormatPapier) return nom;
  return QString();
}

void TOptionsCibleImage::LireProps(const TProprietes& AProps) {
  TOptionsCibleImage lu(*this);
  lu.LireChamps(AProps);
  *this = lu;
}

void TOptionsCibleImage::LireChamps(const TProprietes& AProps) {
  TOptionsCible::LireChamps(AProps);
  // Read from the ImageHTML subtree when there is one, else from the root; EcrireProps writes
  // these keys at the root.
  const TProprietes* source = OptionsSousArbre(AProps, QStringLiteral("ImageHTML"));
  const TProprietes& p = source ? *source : AProps;
  OptionsLireEnum(p, QStringLiteral("FormatDocument"), RenduImage.FormatDocument, impPersonnalise);
  // Through the setters, which bring a width above the largest and a height below the smallest
  // within their limits; a page narrower than the smallest or taller than what is read is refused.
  int32_t x = RenduImage.TailleDocumentPersonnaliseX();
  // Only a width below TailleMinDocPerso is refused; the message names TailleMaxDocPerso, the
  // setter's cap, as the maximum rather than the int32 limit.
  OptionsLireBorne(p, QStringLiteral("TailleDocumentPersonnaliseX"), x, TRenduImage::TailleMinDocPerso,
                   std::numeric_limits<int32_t>::max(), std::nullopt, TRenduImage::TailleMaxDocPerso);
  RenduImage.SetTailleDocumentPersonnaliseX(x);
  int32_t y = RenduImage.TailleDocumentPersonnaliseY();
  // The height is refused only above TailleMaxLueDocPerso, the message naming TailleMinDocPerso as
  // its minimum, since the setter raises lower values to it.
  OptionsLireBorne(p, QStringLiteral("TailleDocumentPersonnaliseY"), y, std::numeric_limits<int32_t>::min(),
                   TRenduImage::TailleMaxLueDocPerso, TRenduImage::TailleMinDocPerso);
  RenduImage.SetTailleDocumentPersonnaliseY(y);
  // Accepts 0 up to imgPixel.
  OptionsLireEnum(p, QStringLiteral("UniteDocumentPersonnalise"), RenduImage.UniteDocumentPersonnalise, imgPixel);
}

void TOptionsCibleImage::EcrireProps(TProprietes& AProps) const {
  TOptionsCible::EcrireProps(AProps);
  AProps.Affecter(QStringLiteral("FormatDocument"), TypeValeurProp(int32_t(RenduImage.FormatDocument)));
  AProps.Affecter(QStringLiteral("TailleDocumentPersonnaliseX"), TypeValeurProp(RenduImage.TailleDocumentPersonnaliseX()));
  AProps.Affecter(QStringLiteral("TailleDocumentPersonnaliseY"), TypeValeurProp(RenduImage.TailleDocumentPersonnaliseY()));
  AProps.Affecter(QStringLiteral("UniteDocumentPersonnalise"),
                  TypeValeurProp(int32_t(RenduImage.UniteDocumentPersonnalise)));
}

// Through the setters, so the same caps apply as when reading.
void TOptionsCibleImage::SetTailles(int32_t ATailleX, int32_t ATailleY) {
  RenduImage.SetTailleDocumentPersonnaliseX(ATailleX);
  RenduImage.SetTailleDocumentPersonnaliseY(ATailleY);
}

int32_t TOptionsCibleImage::ConvertirTaille(long double ATaille, TypeUniteConversion AConversion, TypeAxeImp AAxe) {
  const TConvertisseurUnitesImp ecran;
  // Millimetres to screen pixels on the chosen axis; any other conversion goes from pixels to
  // millimetres, the size first truncated to whole pixels (12.9 becomes 12), the result passed
  // through ArrondiPair.
  if (AConversion == MillimetreEnPixel)
    return AAxe == impAbscisse ? ecran.MillimetresEnPixelsEcranX(ATaille) : ecran.MillimetresEnPixelsEcranY(ATaille);
  const int32_t pixels = int32_t(ATaille);
  return ArrondiPair(AAxe == impAbscisse ? ecran.PixelsEcranXEnMillimetres(pixels)
                                         : ecran.PixelsEcranYEnMillimetres(pixels));
}

void TOptionsCiblePDF::LireProps(const TProprietes& AProps) {
  TOptionsCiblePDF lu(*this);
  lu.LireChamps(AProps);
  *this = lu;
}

void TOptionsCiblePDF::LireChamps(const TProprietes& AProps) {
  // The image fields first, including the ImageHTML lookup, then the PDF flags at the root.
  TOptionsCibleImage::LireChamps(AProps);
  OptionsLire(AProps, QStringLiteral("OuvertureDossier"), OuvertureDossier);
  OptionsLire(AProps, QStringLiteral("PDFModifiable"), PDFModifiable);
  OptionsLire(AProps, QStringLiteral("PDFImprimable"), PDFImprimable);
}

void TOptionsCiblePDF::EcrireProps(TProprietes& AProps) const {
  TOptionsCibleImage::EcrireProps(AProps);
  AProps.Affecter(QStringLiteral("OuvertureDossier"), TypeValeurProp(OuvertureDossier));
  AProps.Affecter(QStringLiteral("PDFModifiable"), TypeValeurProp(PDFModifiable));
  AProps.Affecter(QStringLiteral("PDFImprimable"), TypeValeurProp(PDFImprimable));
}

void TOptionsCiblePDF::Assign(const TOptionsCible& ASource) {
  TOptionsCibleImage::Assign(ASource);
  // Rendering, folder and confirmation settings are copied only when the source holds PDF options.
  if (const auto* s = dynamic_cast<const TOptionsCiblePDF*>(&ASource)) {
    RenduImage.Assign(s->RenduImage);
    Repertoire = s->Repertoire;
    UnDocumentParRessource = s->UnDocumentParRessource;
    OuvertureDossier = s->OuvertureDossier;
    ConfirmationRepertoire = s->ConfirmationRepertoire;
  }
}
