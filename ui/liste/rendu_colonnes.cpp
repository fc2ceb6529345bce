/*
 * Draws the cells and titles of a list's columns: text is measured (with a shared cache of word
 * widths), split into lines, placed in a rectangle, centred or embossed when the list is disabled,
 * and images are drawn with one colour made transparent. The column methods find the list that
 * shows their column set and draw on that list's painter, throwing when it has none. Each method
 * saves the painter on entry and restores it on leaving, so pen, brush, font and clip changes
 * never outlive one cell. A cell is drawn by first filling it with the painter's brush, then
 * drawing its text inside the margins.
 */
#include "rendu_colonnes.h"

#include "dessin_imp.h"
#include "liste_moteur.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace {

// Fills with the painter's brush; without a brush the list's own background stays.
void RenduColonnesRemplir(QPainter& ACanvas, const QRect& ARect) {
  // Callers choose the background by setting the brush first (the non-editable colour, a given
  // background colour); a painter with no brush leaves what the list has already painted.
  if (ACanvas.brush().style() != Qt::NoBrush) ACanvas.fillRect(ARect, ACanvas.brush());
}

// Saves the painter on entry and restores it on every way out.
class RenduColonnesEtat {
 public:
  // Saves may nest (a coloured title saves, then AfficherTitre saves again); each restore undoes
  // only its own save, in reverse order.
  explicit RenduColonnesEtat(QPainter& ACanvas) : FCanvas(ACanvas) { FCanvas.save(); }
  ~RenduColonnesEtat() { FCanvas.restore(); }
  RenduColonnesEtat(const RenduColonnesEtat&) = delete;
  RenduColonnesEtat& operator=(const RenduColonnesEtat&) = delete;

 private:
  QPainter& FCanvas;
};

// The widths of words per font, bounded (emptied when full).
struct RenduColonnesMots {
  // The font key plus the device's resolution; a measurer built for another key empties the table
  // before using it.
  QString CleFont;
  QHash<QString, int32_t> Largeurs;
};
// When the table holds this many words, the whole table is cleared before the next word is added,
// so it starts again from one entry.
constexpr int RenduColonnesMotsMax = 20000;

// Words wrap inside the rectangle that RectangleTexteCentre has already narrowed to the text's
// size, hence top alignment.
constexpr int RenduColonnesFlagsCentre = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

// ---- cell text drawing

std::function<int32_t(const QString&)> MesureTexteCellule(const QFont& AFont, int ALargeurMax,
                                                          const QPaintDevice* ADevice) {
  // Shared, so every copy of the returned function uses the same metrics object, and it lives as
  // long as the last copy.
  auto mesures = std::make_shared<QFontMetrics>(AFont, ADevice);
  // The widths depend on the font and on the device's resolution.
  const QString cle = AFont.key() + QStringLiteral("@%1").arg(ADevice != nullptr ? ADevice->logicalDpiY() : 0);
  // One cache for every measurer: two measurers with different keys used in turn clear each
  // other's widths.
  static RenduColonnesMots mots;
  const int32_t espace = mesures->horizontalAdvance(QStringLiteral(" "));
  // Sums the cached word widths plus one space width per space; only when that sum lies within the
  // kerning margin of ALargeurMax, where the true width could decide whether the text fits, is the
  // whole text measured.
  return [mesures, espace, ALargeurMax, cle](const QString& ATexte) -> int32_t {
    if (mots.CleFont != cle) {
      mots.CleFont = cle;
      mots.Largeurs.clear();
    }
    int64_t somme = 0;
    int espaces = 0;
    qsizetype debut = 0;
    const qsizetype n = ATexte.size();
    // Runs up to i == n so that the last word is closed; two spaces in a row give an empty word,
    // which is skipped, while each space is still counted.
    for (qsizetype i = 0; i <= n; ++i) {
      if (i < n && ATexte.at(i) != u' ') continue;
      if (i > debut) {
        const QString mot = ATexte.sliced(debut, i - debut);
        auto it = mots.Largeurs.constFind(mot);
        if (it == mots.Largeurs.cend()) {
          if (mots.Largeurs.size() >= RenduColonnesMotsMax) mots.Largeurs.clear();
          it = mots.Largeurs.insert(mot, mesures->horizontalAdvance(mot));
        }
        somme += *it;
      }
      if (i < n) {
        ++espaces;
        somme += espace;
      }
      debut = i + 1;
    }
    // Each join of a word and a space may be kerned: up to two pixels each way.
    const int64_t marge = 2 * (int64_t(espaces) + 1) + 2;
    if (somme > ALargeurMax + marge || somme < ALargeurMax - marge)
      return int32_t(std::min<int64_t>(somme, INT32_MAX));
    return mesures->horizontalAdvance(ATexte);
  };
}

// Splits on spaces and line breaks with the given measure, keeping at most ANombreMaxLignes lines
// as the drawing helper applies it.
QStringList DecouperTexteCellule(const std::function<int32_t(const QString&)>& AMesure, const QString& ATexte,
                                 int ALargeurMax, qsizetype ANombreMaxLignes) {
  QStringList lignes;
  TDessinImp::DecomposerTexteAvecRetourChariot(AMesure, ATexte, ALargeurMax, QStringLiteral(" "), lignes,
                                               ANombreMaxLignes);
  return lignes;
}

namespace {

// Without TextShowMnemonic an "&" is drawn as it is. Width 50 and text 48: 48+4 = 52 > 51, so the
// rectangle loses 3 pixels each side and, without wrapping, the text turns left-aligned so that
// its start stays in view.
QRect RenduColonnesRectangleTexte(const QFontMetrics& AMesures, const QRect& ARect, const QString& ATexte, int& AFlags) {
  QRect r = ARect;
  AFlags &= ~int(Qt::TextShowMnemonic);
  if ((AFlags & Qt::AlignHCenter) != 0 && AMesures.horizontalAdvance(ATexte) + 4 > ARect.width() + 1) {
    r.adjust(3, 0, -3, 0);
    if ((AFlags & Qt::TextWordWrap) == 0) AFlags = (AFlags & ~int(Qt::AlignHCenter)) | Qt::AlignLeft;
  }
  // Without wrapping the text stays on one line, even when it holds line breaks.
  if ((AFlags & Qt::TextWordWrap) == 0) AFlags |= Qt::TextSingleLine;
  return r;
}

}  // namespace

QRect RectangleDessinTexte(const QFont& AFont, const QRect& ARect, const QString& ATexte, int& AFlags) {
  return RenduColonnesRectangleTexte(QFontMetrics(AFont), ARect, ATexte, AFlags);
}

void DessinerTexte(QPainter& ACanvas, const QRect& ARect, const QString& ATexte, int AFlags) {
  int flags = AFlags;
  const QRect r = RenduColonnesRectangleTexte(ACanvas.fontMetrics(), ARect, ATexte, flags);
  const Qt::BGMode mode = ACanvas.backgroundMode();
  // Transparent, so that drawText paints no background box behind the glyphs; the caller's mode is
  // put back because no save guards this function.
  ACanvas.setBackgroundMode(Qt::TransparentMode);
  ACanvas.drawText(r, flags, ATexte);
  ACanvas.setBackgroundMode(mode);
}

void DessinerTexteCellule(QPainter& ACanvas, const QRect& ARect, int AMargeHorizontale, int AMargeHaut,
                          const QString& ATexte, int AFlags) {
  RenduColonnesRemplir(ACanvas, ARect);
  // Only the sides and the top take a margin; the bottom edge is kept.
  DessinerTexte(ACanvas, ARect.adjusted(AMargeHorizontale, AMargeHaut, -AMargeHorizontale, 0), ATexte, AFlags);
}

QRect RectangleTexteCentre(const QRect& ARect, const QSize& AMesure, bool AEnabled) {
  // The enabled text sits one pixel further up and to the left, the room the disabled look takes
  // for its shifted copy.
  const int e = AEnabled ? 1 : 0;
  const int w = ARect.width() - AMesure.width() - 4;
  const int h = ARect.height() - AMesure.height();
  QRect r = ARect;
  // Width 100, text 60: w = 36; enabled gives (36-1)/2 = 17 each side, disabled 18. A text wider
  // or taller than the cell leaves that side unchanged.
  if (w > 0) r.adjust((w - e) / 2, 0, -((w - e) / 2), 0);
  if (h > 0) r.adjust(0, (h - e) / 2, 0, -((h - e) / 2));
  return r;
}

void DessinerTexteCentre(QPainter& ACanvas, const QRect& ARect, const QString& ATexte, bool AEnabled) {
  RenduColonnesRemplir(ACanvas, ARect);
  // The width is bounded by the cell, at least 1, and the height is left almost unbounded so that
  // the wrapped text's full height is measured.
  const QRect mesure = ACanvas.fontMetrics().boundingRect(QRect(0, 0, std::max(ARect.width(), 1), 1 << 20), RenduColonnesFlagsCentre,
                                         ATexte);
  const QRect r = RectangleTexteCentre(ARect, mesure.size(), AEnabled);
  if (AEnabled) {
    DessinerTexte(ACanvas, r, ATexte, RenduColonnesFlagsCentre);
    return;
  }
  // Disabled text looks embossed: a light copy shifted one pixel down and right, then the dark
  // text over it; the pen is restored because nothing here saves the painter.
  const QPen stylo = ACanvas.pen();
  const QPalette palette = QApplication::palette();
  ACanvas.setPen(palette.color(QPalette::Disabled, QPalette::Light));
  DessinerTexte(ACanvas, r.translated(1, 1), ATexte, RenduColonnesFlagsCentre);
  ACanvas.setPen(palette.color(QPalette::Disabled, QPalette::Dark));
  DessinerTexte(ACanvas, r, ATexte, RenduColonnesFlagsCentre);
  ACanvas.setPen(stylo);
}

void DessinerGraphique(QPainter& ACanvas, const QPoint& APosition, const TGraphique& AImage) {
  QPixmap pixmap = QPixmap::fromImage(AImage.Image);
  // Pixels of the image's transparent colour are masked out rather than drawn.
  pixmap.setMask(pixmap.createMaskFromColor(VersQColor(AImage.TransparentColor)));
  ACanvas.drawPixmap(APosition, pixmap);
}

// ---- the column classes

TKrVStringList* TVmInfoColonneClientGraphique::ListeGraphique() const {
  // Searches every widget for the list whose Liste member is this column set and keeps the first
  // one found; while none is found, each call searches again, and without a column set the answer
  // is null.
  if (!FListeGraphique && KrvStringList != nullptr) {
    // The list that shows this column set, remembered once found.
    for (QWidget* w : QApplication::allWidgets()) {
      auto* liste = dynamic_cast<TKrVStringList*>(w);
      if (liste != nullptr && &liste->Liste == KrvStringList) {
        FListeGraphique = liste;
        break;
      }
    }
  }
  return FListeGraphique.data();
}

// Sets the list directly, so no search is needed.
void TVmInfoColonneClientGraphique::SetListeGraphique(TKrVStringList* AListe) { FListeGraphique = AListe; }

QPainter* TVmInfoColonneClientGraphique::Canvas() const {
  TKrVStringList* liste = ListeGraphique();
  return liste != nullptr ? liste->Canvas() : nullptr;
}

QPainter& TVmInfoColonneClientGraphique::CanvasCourant() const {
  QPainter* canvas = Canvas();
  // Drawing methods call this, so drawing while the list has no painter (outside its painting)
  // fails with this exception rather than drawing nowhere.
  if (canvas == nullptr) throw std::logic_error("colonne dessinée hors de la peinture de sa liste");
  return *canvas;
}

bool TVmInfoColonneClientGraphique::ListeActive() const {
  TKrVStringList* liste = ListeGraphique();
  // With no list found the columns draw as enabled.
  return liste == nullptr || liste->isEnabled();
}

void TVmInfoColonneClientGraphique::InitialiserParametresCellule(TypeInfosCellule& AInfosCellule, int ACol, int ARow,
                                                                 const QRect& ARect, TListKrVDrawState AState) {
  AInfosCellule.Col = ACol;
  AInfosCellule.Row = ARow;
  AInfosCellule.Rect = ARect;
  AInfosCellule.State = AState;
}

void TVmInfoColonneClientGraphique::RestituerParametresCellule(QRect& ARect, const TypeInfosCellule& AInfosCellule) {
  // Only the rectangle is given back; a method that narrowed it (AfficherImageGauche) is undone by
  // this.
  ARect = AInfosCellule.Rect;
}

void TVmInfoColonneClientGraphique::InitialiserParametresEdition(TypeInfosEdition& AInfosEdition, int ACol, int ARow,
                                                                 TypeToucheDeValidation AToucheFinale,
                                                                 bool AContinuerEdition, bool ATrier) {
  AInfosEdition.Col = ACol;
  AInfosEdition.Row = ARow;
  AInfosEdition.ToucheFinale = AToucheFinale;
  AInfosEdition.ContinuerEdition = AContinuerEdition;
  AInfosEdition.Trier = ATrier;
}

void TVmInfoColonneClientGraphique::RestituerParametresEdition(TypeToucheDeValidation& AToucheFinale,
                                                               bool& AContinuerEdition,
                                                               const TypeInfosEdition& AInfosEdition) {
  // Col, Row and Trier are not read back.
  AToucheFinale = AInfosEdition.ToucheFinale;
  AContinuerEdition = AInfosEdition.ContinuerEdition;
}

void TVmInfoColonneClientGraphique::AppliquerFondNonEditable(QPainter& ACanvas, const TypeInfosCellule& AInfosCellule,
                                                             bool ACouleurNonEditable) const {
  // A selected cell keeps the painter's brush, so the selection colour is not covered.
  if (ACouleurNonEditable && (AInfosCellule.State & gdSelected) == 0)
    ACanvas.setBrush(VersQColor(GetCouleurNonEditable()));
}

void TVmInfoColonneClientGraphique::AfficherTitre(const QRect& ARect, const QString& AChaine) const {
  QPainter& c = CanvasCourant();
  // The bold font is undone when the title is done.
  RenduColonnesEtat etat(c);
  QFont police = c.font();
  police.setBold(true);
  c.setFont(police);
  DessinerTexteCentre(c, ARect, AChaine, ListeActive());
}

void TVmInfoColonneClientGraphique::AfficherTitreEnCouleurSurFondEnCouleur(const QRect& ARect, const QString& AChaine,
                                                                           TColor ACouleurTexte,
                                                                           TColor ACouleurFond) const {
  QPainter& c = CanvasCourant();
  // The background colour becomes the brush that DessinerTexteCentre fills with; this save undoes
  // both pen and brush afterwards.
  RenduColonnesEtat etat(c);
  c.setPen(VersQColor(ACouleurTexte));
  c.setBrush(VersQColor(ACouleurFond));
  AfficherTitre(ARect, AChaine);
}

void TVmInfoColonneClientGraphique::AfficherCouleur(const TypeInfosCellule& AInfosCellule, TColor ACouleur) const {
  // Only fills, so the painter's state is left as it was and no save is needed.
  CanvasCourant().fillRect(AInfosCellule.Rect, VersQColor(ACouleur));
}

void TVmInfoColonneClientGraphique::AfficherChaine(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable,
                                                   const QString& ATexte, int AFormat) const {
  QPainter& c = CanvasCourant();
  RenduColonnesEtat etat(c);
  AppliquerFondNonEditable(c, AInfosCellule, ACouleurNonEditable);
  DessinerTexteCellule(c, AInfosCellule.Rect, 2, 2, ATexte, AFormat);
}

void TVmInfoColonneClientGraphique::AfficherChaineEnCouleur(const TypeInfosCellule& AInfosCellule,
                                                            bool ACouleurNonEditable, TColor ACouleurTexte,
                                                            bool AConditionCouleurTxt, const QString& ATexte,
                                                            int AFormat) const {
  QPainter& c = CanvasCourant();
  RenduColonnesEtat etat(c);
  // Without the condition the text uses the painter's current pen.
  if (AConditionCouleurTxt) c.setPen(VersQColor(ACouleurTexte));
  AfficherChaine(AInfosCellule, ACouleurNonEditable, ATexte, AFormat);
}

void TVmInfoColonneClientGraphique::AfficherChaineSurFondDeCouleur(const TypeInfosCellule& AInfosCellule,
                                                                   bool ACouleurNonEditable, TColor ACouleurFond,
                                                                   bool AConditionCouleurFond, const QString& ATexte,
                                                                   int AFormat,
                                                                   TypeStylesPoliceCellule AStyleFont) const {
  QPainter& c = CanvasCourant();
  RenduColonnesEtat etat(c);
  if (AConditionCouleurFond) c.setBrush(VersQColor(ACouleurFond));
  QFont police = c.font();
  // Each style bit sets or clears its attribute, so a style of 0 makes a bold painter font plain.
  police.setBold((AStyleFont & StylePoliceGras) != 0);
  police.setItalic((AStyleFont & StylePoliceItalique) != 0);
  police.setUnderline((AStyleFont & StylePoliceSouligne) != 0);
  police.setStrikeOut((AStyleFont & StylePoliceBarre) != 0);
  c.setFont(police);
  AfficherChaine(AInfosCellule, ACouleurNonEditable, ATexte, AFormat);
}

void TVmInfoColonneClientGraphique::AfficherChaineMultiLigne(const TypeInfosCellule& AInfosCellule,
                                                             bool ACouleurNonEditable, const QString& ATexte,
                                                             int AFormat) const {
  QPainter& c = CanvasCourant();
  RenduColonnesEtat etat(c);
  QFont police = c.font();
  // Every style is cleared, so none inherited from the painter carries into the lines.
  police.setBold(false);
  police.setItalic(false);
  police.setUnderline(false);
  police.setStrikeOut(false);
  c.setFont(police);
  // The lines below the first lie in the rows that follow unless the row is tall enough: nothing
  // is drawn outside the cell, and only the lines the cell shows are split off the text.
  const int hauteur =
      std::max(1, KrvStringList != nullptr ? KrvStringList->DefaultRowHeight() : AInfosCellule.Rect.height());
  // Cell height 54 and rows 18: 53/18+1 = 3 lines shown; a height of 18 shows one.
  const qsizetype visibles = std::max(1, (AInfosCellule.Rect.height() - 1) / hauteur + 1);
  const QStringList lignes =
      DecouperTexteCellule(MesureTexteCellule(police, Largeur - 4, c.device()), ATexte, Largeur - 4, visibles);
  AppliquerFondNonEditable(c, AInfosCellule, ACouleurNonEditable);
  // Combined with the clip already set, and undone by the saved painter, so lines that do not fit
  // are cut at the cell.
  c.setClipRect(AInfosCellule.Rect, Qt::IntersectClip);
  if (lignes.isEmpty()) {
    // An empty text still fills the cell's background.
    DessinerTexteCellule(c, AInfosCellule.Rect, 2, 2, QString(), AFormat);
    return;
  }
  for (int i = 0; i < lignes.size(); ++i) {
    // Line i is drawn in a copy of the cell moved down i row heights; each copy fills its own
    // background, and the clip keeps it all inside the cell.
    const QRect r = AInfosCellule.Rect.translated(0, i * hauteur);
    if (r.top() > AInfosCellule.Rect.bottom()) break;
    DessinerTexteCellule(c, r, 2, 2, lignes.at(i), AFormat);
  }
}

void TVmInfoColonneClientGraphique::AfficherImage(const TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable,
                                                  const TGraphique* AImage) const {
  QPainter& c = CanvasCourant();
  RenduColonnesEtat etat(c);
  AppliquerFondNonEditable(c, AInfosCellule, ACouleurNonEditable);
  RenduColonnesRemplir(c, AInfosCellule.Rect);
  if (AImage == nullptr) return;
  const QRect& r = AInfosCellule.Rect;
  // Centred by integer division; an image larger than the cell starts left of or above the cell.
  DessinerGraphique(c, QPoint(r.left() + (r.width() - AImage->Width()) / 2, r.top() + (r.height() - AImage->Height()) / 2),
                    *AImage);
}

void TVmInfoColonneClientGraphique::AfficherImageGauche(TypeInfosCellule& AInfosCellule, bool ACouleurNonEditable,
                                                        const TGraphique* AImage) const {
  QPainter& c = CanvasCourant();
  {
    RenduColonnesEtat etat(c);
    AppliquerFondNonEditable(c, AInfosCellule, ACouleurNonEditable);
    RenduColonnesRemplir(c, AInfosCellule.Rect);
    if (AImage == nullptr) return;
    const QRect& r = AInfosCellule.Rect;
    DessinerGraphique(c, QPoint(r.left() + 3, r.top() + (r.height() - AImage->Height()) / 2), *AImage);
  }
  // Leaves the rest of the cell for text beside the image: left 10 and an image 16 wide give a new
  // left of 10+16+5 = 31, i.e. 3 pixels before and 2 after the image.
  AInfosCellule.Rect.setLeft(AInfosCellule.Rect.left() + AImage->Width() + 5);
}

TColor TVmInfoColonneSkinnee::GetCouleurNonEditable() const {
  // Takes the colour from the list or its nearest parent that answers IListeCouleurLegere; with
  // none of them, RenduCouleurBlanche is used.
  for (QWidget* w = ListeGraphique(); w != nullptr; w = w->parentWidget())
    if (const auto* liste = dynamic_cast<const IListeCouleurLegere*>(w)) return liste->GetCouleurLegereListe();
  return RenduCouleurBlanche;
}
