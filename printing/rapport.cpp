/*
 * Lays report pages out from a list of registered printables, each of which prints through blocks
 * handed out one at a time. TRapport asks its target for a recorded page and a canvas per page and
 * computes the printable area from margins, header and footer. It then gives each printable, once
 * per printable source, blocks placed left to right in rows down the page, with a new page when a
 * block no longer fits. The page-flow state is shared by GetBloc, ReleaseBloc and page creation:
 * the free position, the row's lowest edge, the page origin and size, and the single reserved
 * block. The caller sets a target, calls GenererPages, then previews or launches, and frees the
 * pages through TerminerSortie or LibererPages.
 */
#include "rapport.h"

#include "aides_impression.h"
#include "cible_rapport.h"
#include "progression.h"
#include "proprietes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// Colours of the debug frames traced around the header band and around the page-number rectangles.
constexpr TColor RapportCouleurBleue = 0xFF0000;
constexpr TColor RapportCouleurVerte = 0x008000;

// Appends the operations of ASource to ACible, moved by (ADx, ADy): the page a guillotine sheet
// repeats in each of its cells.
void RapportIncrusterPage(TPageEnregistree& ACible, const TPageEnregistree& ASource, int32_t ADx, int32_t ADy) {
  // Operations refer to states, texts, polygons and images by index, so each copied index is
  // shifted by the target's count before the append. For example, with 3 texts already in the
  // target, a source text operation with Donnee 0 becomes 3.
  const int32_t baseEtats = int32_t(ACible.Etats.size());
  const int32_t baseTextes = int32_t(ACible.Textes.size());
  const int32_t basePolygones = int32_t(ACible.Polygones.size());
  const int32_t baseImages = int32_t(ACible.Images.size());
  // Each state's clip moves with the page so that clipping still covers the same drawing.
  for (TPageEnregistree::TEtat e : ASource.Etats) {
    e.Clip.translate(ADx, ADy);
    ACible.Etats.push_back(e);
  }
  // Texts are copied unmoved: their positions live in the text operations, which are shifted
  // below.
  ACible.Textes.insert(ACible.Textes.end(), ASource.Textes.begin(), ASource.Textes.end());
  // Polygons carry their own points, so they are translated here and their operations only need a
  // new index.
  for (const QPolygon& p : ASource.Polygones) ACible.Polygones.push_back(p.translated(ADx, ADy));
  ACible.Images.insert(ACible.Images.end(), ASource.Images.begin(), ASource.Images.end());
  // Each operation is a copy, so the source page stays unchanged and can be repeated in the next
  // cell.
  for (TPageEnregistree::TOperation op : ASource.Operations) {
    op.Etat += baseEtats;
    switch (op.Genre) {
      // A text's anchor is A,B and its clip rectangle is separate; both move, and Donnee points
      // into Textes.
      case TPageEnregistree::opTexte:
        op.A += ADx;
        op.B += ADy;
        op.RectClipTexte.translate(ADx, ADy);
        op.Donnee += baseTextes;
        break;
      // The points are already translated with their polygon, so only the index changes.
      case TPageEnregistree::opPolyligne:
      case TPageEnregistree::opPolygone:
        op.Donnee += basePolygones;
        break;
      // An image also gets a new index, then moves its A..D rectangle like every other kind of
      // operation.
      case TPageEnregistree::opImage:
        op.Donnee += baseImages;
        [[fallthrough]];
      // The remaining kinds hold two points, A,B and C,D, which both move by the offset.
      default:
        op.A += ADx;
        op.B += ADy;
        op.C += ADx;
        op.D += ADy;
        break;
    }
    ACible.Operations.push_back(op);
  }
}

// The window takes no input for the lifetime of the object, when it had some.
class RapportFenetreDesactivee {
 public:
  // The window is disabled only when it was enabled, so a nested guard on an already disabled
  // window never re-enables it early.
  explicit RapportFenetreDesactivee(QObject* AFenetre) : FFenetre(AFenetre) {
    FActive = FFenetre && FFenetre->property("enabled").toBool();
    if (FActive) FFenetre->setProperty("enabled", false);
  }
  ~RapportFenetreDesactivee() {
    // The QPointer becomes null if the window is destroyed meanwhile, and then nothing is set.
    if (FActive && FFenetre) FFenetre->setProperty("enabled", true);
  }
  // Not copyable, so the window is re-enabled exactly once, by the single guard that disabled it.
  RapportFenetreDesactivee(const RapportFenetreDesactivee&) = delete;
  RapportFenetreDesactivee& operator=(const RapportFenetreDesactivee&) = delete;

 private:
  QPointer<QObject> FFenetre;
  bool FActive = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBlocImpression

void TBlocImpression::Reset(TCanevas* ACanvas, const TRect& ARect) {
  // A fresh block starts with its line reference at the top, one cell as high as the whole block,
  // and no columns.
  FCanvas = ACanvas;
  FRect = ARect;
  FTaille = QSize(ARect.Width(), ARect.Height());
  InitPositions();
  SetHauteurCellule(FTaille.height());
  FColonnes = nullptr;
}

// Line FNumLigneRef sits at FPosLigneRef pixels below the block's top; FReserve is kept free at
// the bottom.
void TBlocImpression::InitPositions() {
  FNumLigneRef = 0;
  FPosLigneRef = 0;
  FReserve = 0;
}

void TBlocImpression::SetHauteurCellule(int32_t AValue) {
  // -1 stands for all the free height left. For example, height 1000, reserve 100 and line
  // position 300 give a cell of 600.
  FHauteurCellule = AValue == -1 ? FTaille.height() - FReserve - FPosLigneRef : AValue;
}

void TBlocImpression::SetColonnes(TColonnesImprimable* AVal) {
  FColonnes = AVal;
  if (FColonnes) FColonnes->SetLargeurVisible(FTaille.width());
}

int32_t TBlocImpression::NbLignesLibres() const {
  // A cell of zero height would divide by zero. The count is truncated: 600 free pixels with cells
  // of 50 give 12 lines, and 620 also give 12.
  if (FHauteurCellule == 0) throw EExceptionImpression(LireChaine(SDecoupageImpossible));
  return (FTaille.height() - FReserve - FPosLigneRef) / FHauteurCellule;
}

void TBlocImpression::SetNbLignesLibres(int32_t AValue) {
  // This is the inverse of NbLignesLibres: 600 free pixels split into 7 lines give cells of 85,
  // truncated, which leaves 5 pixels unused.
  if (AValue <= 0) throw EExceptionImpression(LireChaine(SDecoupageImpossible));
  FHauteurCellule = (FTaille.height() - FReserve - FPosLigneRef) / AValue;
}

void TBlocImpression::AvancerLigneRef(int32_t ADeltaLignes, bool ANumeroSuit) {
  // With ANumeroSuit the line numbers move with the reference, so existing cell numbers keep their
  // places. Without it, the reference number stays the same, so the numbering restarts at the new
  // position.
  FPosLigneRef += ADeltaLignes * FHauteurCellule;
  if (ANumeroSuit) FNumLigneRef += ADeltaLignes;
}

void TBlocImpression::AvancerLigneRef(long double ADeltaLignes) {
  // This advance is a fraction of a cell, truncated toward zero, and leaves the line number
  // unchanged. For example, cells of 40 and 1.5 lines give 60 pixels.
  FPosLigneRef += int32_t(std::trunc(FHauteurCellule * ADeltaLignes));
}

void TBlocImpression::AvancerALaReserve() {
  FPosLigneRef = FTaille.height() - FReserve;
  FNumLigneRef = 0;
  FHauteurCellule = FReserve;
}

TRect TBlocImpression::GetCellulesParNombre(int32_t ANumLigne, int32_t ANumCol, int32_t ANbLignes,
                                            int32_t ANbCols) const {
  TRect r;
  r.Top = FRect.Top + FPosLigneRef + (ANumLigne - FNumLigneRef) * FHauteurCellule;
  r.Bottom = r.Top + ANbLignes * FHauteurCellule;
  if (!FColonnes) {
    // Without columns only the whole width is defined.
    r.Left = FRect.Left;
    // ANumCol and ANbCols are ignored here.
    r.Right = FRect.Right;
    return r;
  }
  r.Left = FRect.Left + FColonnes->GetOffsetColonne(ANumCol);
  // A negative column count stretches the cell to the block's right edge; otherwise the cell ends
  // at the offset of the column that follows the last one.
  r.Right = ANbCols < 0 ? FRect.Right : FRect.Left + FColonnes->GetOffsetColonne(ANumCol + ANbCols);
  return r;
}

TRect TBlocImpression::GetCellulesParRange(int32_t ANumLigne1, int32_t ANumCol1, int32_t ANumLigne2,
                                           int32_t ANumCol2) const {
  return GetCellulesParNombre(ANumLigne1, ANumCol1, ANumLigne2 - ANumLigne1 + 1, ANumCol2 - ANumCol1 + 1);
}

// Edges that touch the block count as inside.
bool TBlocImpression::ContientRect(const TRect& ARect) const {
  return ARect.Left >= FRect.Left && ARect.Right <= FRect.Right && ARect.Top >= FRect.Top &&
         ARect.Bottom <= FRect.Bottom;
}

void TBlocImpression::EncadrerRect(const TRect& ARect, TypeTraitsCellule ATraits) {
  // With no traits nothing is drawn, so even a rectangle outside the block is accepted. Otherwise,
  // a rectangle that overflows the block raises the announced exception.
  if (ATraits == 0) return;
  if (!ContientRect(ARect)) throw EExceptionImpressionAnnoncee(LireChaine(SZoneImpressionInsuffisante));
  TDessinImp::EncadrerRect(*FCanvas, ARect, ATraits);
}

void TBlocImpression::PeindreRect(const TRect& ARect, TColor AColor) { TDessinImp::PeindreRect(*FCanvas, ARect, AColor); }

// ---------------------------------------------------------------------------------------------
// TRepartiteurBloc

QSize TRepartiteurBloc::RepartirBlocs(int32_t ANbBlocTotal, TPrinterOrientation AOrientation) const {
  struct TLigneGrille {
    int32_t Jusqua, Colonnes, Lignes;
  };
  // The first row whose Jusqua reaches the count gives the grid, as columns by rows. For example,
  // 5 picks {6,2,3}: 2 columns and 3 rows, which leaves one cell unused.
  static constexpr TLigneGrille grille[] = {{1, 1, 1},   {2, 1, 2},   {3, 1, 3},   {4, 2, 2},   {6, 2, 3},
                                            {8, 2, 4},   {9, 3, 3},   {10, 2, 5},  {12, 3, 4},  {15, 3, 5},
                                            {16, 4, 4},  {18, 3, 6},  {20, 4, 5},  {25, 5, 5},  {36, 6, 6},
                                            {49, 7, 7},  {64, 8, 8}};
  QSize r(1, 1);
  // Counts below 2 or above 64 keep the single cell.
  if (ANbBlocTotal >= 2 && ANbBlocTotal <= 64)
    for (const TLigneGrille& l : grille)
      if (ANbBlocTotal <= l.Jusqua) {
        r = QSize(l.Colonnes, l.Lignes);
        break;
      }
  // Landscape swaps the grid: 5 then gives 3 columns and 2 rows.
  if (AOrientation == poLandscape) r.transpose();
  return r;
}

bool TRepartiteurBloc::NbExactsPourRepartirBlocs(int32_t ANombre) const {
  // These are the counts equal to a grid's capacity (columns times rows) in RepartirBlocs' table,
  // so such a count fills its grid with no empty cell; the two lists have to stay in step.
  static constexpr int32_t exacts[] = {1, 2, 3, 4, 6, 8, 9, 10, 12, 15, 16, 18, 20, 25, 36, 49, 64};
  return std::find(std::begin(exacts), std::end(exacts), ANombre) != std::end(exacts);
}

// ---------------------------------------------------------------------------------------------
// TReservationRectsNumeroPage

TReservationRectsNumeroPage::TReservationRectsNumeroPage() = default;

// There is one entry per page number. A duplicate returns false and keeps the earlier rectangle.
bool TReservationRectsNumeroPage::AjouterPage(int32_t ANumeroPage) {
  for (const TCouple& c : FCouples)
    if (c.NumeroPage == ANumeroPage) return false;
  FCouples.push_back({ANumeroPage, RectParDefaut()});
  return true;
}

// This is the entry of the latest added page, the one that SetDernierRect edits. With no entry,
// the default rectangle is returned.
TRect TReservationRectsNumeroPage::DernierRect() const { return FCouples.empty() ? RectParDefaut() : FCouples.back().Rect; }

void TReservationRectsNumeroPage::SetDernierRect(const TRect& ARect) {
  if (!FCouples.empty()) FCouples.back().Rect = ARect;
}

// A page that was never added gets the default rectangle, which EcrireNumerosPages skips when it
// is empty.
TRect TReservationRectsNumeroPage::GetRectPageNumero(int32_t ANumeroPage) const {
  for (const TCouple& c : FCouples)
    if (c.NumeroPage == ANumeroPage) return c.Rect;
  return RectParDefaut();
}

QString TReservationRectsNumeroPage::StrPage() { return LireChaine(SPage); }

// The width is measured with the page-number font on the canvas, for the widest text expected: two
// digits, or two digits over two, after the optional label.
int32_t TReservationRectsNumeroPage::LargeurTexteEnPixels(TCanevas& ACanvas) const {
  TFontSauvegarde sauvegarde(&ACanvas.Font());
  ACanvas.Font().Nom = FPolice.Nom;
  ACanvas.Font().Height = -FPolice.TailleSouhaiteeEnPixels();
  ACanvas.Font().Style = FStyle;
  QString texte = FAvecPageTotale ? QStringLiteral("99/99") : QStringLiteral("99");
  if (FLibellePage) texte = StrPage() + QLatin1Char(' ') + texte;
  return ACanvas.TextWidth(texte);
}

// ---------------------------------------------------------------------------------------------
// TImprimable

TImprimable::TImprimable(TRapport* ARapport) : FRapport(ARapport) {
  // The report only keeps a pointer: the printable unregisters itself when destroyed.
  if (FRapport) FRapport->AjouterImprimable(this);
}

// Unregistering last also clears the report's current printable if it is this one, so generation
// never uses a destroyed object.
TImprimable::~TImprimable() {
  ViderDonnees();
  FOptions.reset();
  if (FRapport) FRapport->RetirerImprimable(this);
}

void TImprimable::SetOptions(std::unique_ptr<TOptionsImprimable> AOptions) {
  // Passing the object already held leaves it in place.
  if (AOptions.get() != FOptions.get()) FOptions = std::move(AOptions);
}

// With 0 the height check of an obControleHauteur block never triggers a page break.
int32_t TImprimable::HauteurMinimale(TBlocImpression& ABloc) {
  (void)ABloc;
  return 0;
}

void TImprimable::ImprimerRenvois(TBlocImpression& ABloc, bool ARenvoisSurPage) {
  (void)ABloc;
  (void)ARenvoisSurPage;
}

void TImprimable::DemanderBloc(bool AEstDebutPage, bool AAvecRenvois, TypeOptionBlocImp& AOptions, QSize& ATaille) {
  (void)AEstDebutPage;
  (void)AAvecRenvois;
  // By default every request is a fixed-height block filling the whole page inside the block
  // gutters.
  AOptions = OptionBloc(obHauteurFixe);
  ATaille = FRapport->DecoupageRegulierDeLaPage(1, 1, FOptions ? FOptions->GouttieresBlocs : TGouttieres{});
}

void TImprimable::InitialiserImpression() {
  // The progress bar is reset to an empty range before each print.
  FRapport->InitProgression(0);
  ViderDonnees();
}

// This is called through a guard in GenererImprimables, so the source link is dropped even when
// printing throws.
void TImprimable::TerminerImpression() { FSourceImprimable = nullptr; }

bool TImprimable::DoitImprimerRenvois() {
  // Nothing is due when there are no pending notes, no options, or when notes are delegated.
  if (!IlResteDesRenvois() || !FOptions || FOptions->RenvoisSontDelegues) return false;
  // Under-block and after-page handling print notes whenever some are pending; other modes wait
  // until the elements are exhausted.
  if (FOptions->GestionRenvois == impRenvoisSousBloc || FOptions->GestionRenvois == impRenvoisApresPage) return true;
  return EstEpuise() && FOptions->GestionRenvois != impRenvoisAucun;
}

// This is called by CommencerPage with a block covering the whole page. An override may move the
// origin or shrink the size for this page only.
void TImprimable::DebutDePage(TBlocImpression& ABloc, TPoint& AOrigine, QSize& ATaille) {
  (void)ABloc;
  (void)AOrigine;
  (void)ATaille;
}

void TImprimable::LireOptions(const TProprietes& AProprietes) {
  // A missing node raises EListError with its name; a node that is present is ignored when the
  // printable has no options.
  const TProprietes* noeud = AProprietes.Get(QStringLiteral("OptionsImprimable"), static_cast<const TProprietes*>(nullptr));
  if (!noeud) throw EListError(QStringLiteral("OptionsImprimable"));
  if (FOptions) FOptions->LireProps(*noeud);
}

void TImprimable::EcrireOptions(TProprietes& AProprietes) {
  // The sub-node is added even without options, so a later LireOptions finds it and does not
  // raise.
  AProprietes.Ajouter(QStringLiteral("OptionsImprimable"), TypeValeurProp(TProprietes()));
  if (FOptions) FOptions->EcrireProps(*AProprietes.SousProprietes(QStringLiteral("OptionsImprimable")));
}

bool TImprimable::NouveauDocument(int32_t ANumeroPage, QString& ANomDocument) {
  (void)ANumeroPage;
  // By default no page ever opens a new document.
  ANomDocument.clear();
  return false;
}

QString TImprimable::CleTriDocument(int32_t ANumeroPage) {
  (void)ANumeroPage;
  return QString();
}

// An override that differs from the report makes GenererImprimables break the page and
// NouvellePage reorient the target.
TPrinterOrientation TImprimable::GetOrientationCourante() { return FRapport->Options().Orientation; }

bool TImprimable::IlResteAImprimer() {
  if (!EstEpuise()) return true;
  // Pending footnotes keep the printable going only when this report is the one to print them:
  // delegated, or with no footnote handling at all, they are never drawn here and would otherwise
  // keep the generation asking for blocks for ever.
  if (!FOptions || FOptions->RenvoisSontDelegues || FOptions->GestionRenvois == impRenvoisAucun) return false;
  return IlResteDesRenvois();
}

void TImprimable::AffecterPoliceParDefaut(TBlocImpression& ABloc) {
  TFontImp& f = ABloc.Canvas().Font();
  // FOptions has to be set: GenererImprimables gives default options to any printable without its
  // own before printing.
  f.Height = -FOptions->Police.TailleSouhaiteeEnPixels(0);
  f.Nom = FOptions->Police.Nom;
  f.Style = 0;
  f.Color = clBlack;
}

// The far edges are clamped to the near ones, so the result can be empty but is never inverted.
// For example, Left 0, Right 100 and margins 30 and 90 give Left 30, Right 30.
TRect TImprimable::RectReduitDesMarges(const TRect& ARect, bool AReductionHorizontale, bool AReductionVerticale) const {
  TRect r = ARect;
  if (!FOptions) return r;
  if (AReductionHorizontale) {
    r.Left += FOptions->MargesTexte.GaucheEnPixels();
    r.Right = std::max(r.Left, r.Right - FOptions->MargesTexte.DroiteEnPixels());
  }
  if (AReductionVerticale) {
    r.Top += FOptions->MargesTexte.HautEnPixels();
    r.Bottom = std::max(r.Top, r.Bottom - FOptions->MargesTexte.BasEnPixels());
  }
  return r;
}

void TImprimable::ReduireRect(TRect& ARect, long double ATauxReduction) {
  // The shrink is split evenly between both sides. For example, a rate of 0.8 on a width of 1000
  // gives 100 per side before ArrondiPair.
  const int32_t dx = ArrondiPair((1 - ATauxReduction) * ARect.Width() / 2);
  const int32_t dy = ArrondiPair((1 - ATauxReduction) * ARect.Height() / 2);
  ARect.Left += dx;
  ARect.Right = std::max(ARect.Left, ARect.Right - dx);
  ARect.Top += dy;
  ARect.Bottom = std::max(ARect.Top, ARect.Bottom - dy);
}

int32_t TImprimable::CalculerTaillePoliceAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte) const {
  return TDessinImp::CalculerTaillePolice(ACanvas, RectReduitDesMarges(ARect, true, true), ATexte);
}

void TImprimable::EcrireTexteAjusteAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                              int32_t ATailleMin, TAlignment AAlignHoriz, TAlignment AAlignVert,
                                              bool ACouperSiDepasse, const QString& ATexteCoupure) const {
  const TRect r = RectReduitDesMarges(ARect, true, true);
  // When the margins leave no room, nothing is drawn.
  if (r.EstVide()) return;
  // A minimum size of 0 means the printable's own minimum font size.
  TDessinImp::EcrireTexteAjuste(ACanvas, r, ATexte, ATailleMin == 0 ? FOptions->Police.TailleMinEnPixels() : ATailleMin,
                                AAlignHoriz, AAlignVert, ACouperSiDepasse, ATexteCoupure);
}

void TImprimable::EcrireTexteVerticalAjusteAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                                      int32_t ATailleMin, TAlignment AAlignHoriz,
                                                      TAlignment AAlignVert, bool ACouperSiDepasse,
                                                      const QString& ATexteCoupure) const {
  const TRect r = RectReduitDesMarges(ARect, true, true);
  if (r.EstVide()) return;
  TDessinImp::EcrireTexteVerticalAjuste(ACanvas, r, ATexte,
                                        ATailleMin == 0 ? FOptions->Police.TailleMinEnPixels() : ATailleMin,
                                        AAlignHoriz, AAlignVert, ACouperSiDepasse, ATexteCoupure);
}

void TImprimable::EcrireTexteAvecMarges(TCanevas& ACanvas, const TRect& ARect, const QString& ATexte,
                                        TAlignment AAlignHoriz, TAlignment AAlignVert, bool ACouperSiDepasse,
                                        const QString& ATexteCoupure) const {
  const TRect r = RectReduitDesMarges(ARect, true, true);
  if (r.EstVide()) return;
  TDessinImp::EcrireTexte(ACanvas, r, ATexte, AAlignHoriz, AAlignVert, ACouperSiDepasse, ATexteCoupure);
}

// Without a report, this is false.
bool TImprimable::GetEstFormatA4() const { return FRapport && FRapport->EstFormatA4(); }

// ---------------------------------------------------------------------------------------------
// TRapport

TRapport::TRapport()
    : FReservationRectsNumeroPage(std::make_unique<TReservationRectsNumeroPage>()),
      FRepartiteurBloc(std::make_unique<TRepartiteurBloc>()),
      FOptions(std::make_unique<TOptionsRapport>()) {
  // This saves the starting orientation, which ConstruirePages restores after each generation.
  FSauvegardeOrientation = FOptions->Orientation;
}

TRapport::~TRapport() {
  // The printables belong to whoever made them: those still here only forget the report.
  for (TImprimable* imprimable : FImprimables) imprimable->OublierRapport();
  FImprimables.clear();
  FSourcesImprimable.clear();
  FListeCanevasPages.clear();
  FListePages.clear();
  LibererConvertisseur();
  FCanvasTampon.reset();
  FMetafileTampon.reset();
}

void TRapport::AjouterImprimable(TImprimable* AImprimable) {
  // Duplicates are ignored; the registration order is the printing order.
  if (std::find(FImprimables.begin(), FImprimables.end(), AImprimable) == FImprimables.end())
    FImprimables.push_back(AImprimable);
}

void TRapport::RetirerImprimable(TImprimable* AImprimable) {
  // This also drops the current printable, so generation never keeps a dangling pointer.
  std::erase(FImprimables, AImprimable);
  if (FImprimableCourant == AImprimable) FImprimableCourant = nullptr;
}

TImprimable* TRapport::GetImprimable(int32_t ANum) const {
  if (ANum < 0 || ANum >= NombreImprimables()) return nullptr;
  return FImprimables[size_t(ANum)];
}

int32_t TRapport::AjouterSourceImprimable(std::unique_ptr<TSourceImprimable> ASource) {
  FSourcesImprimable.push_back(std::move(ASource));
  // The index of the new source is returned; every source runs all printables, in this order.
  return int32_t(FSourcesImprimable.size()) - 1;
}

void TRapport::SetOptions(std::unique_ptr<TOptionsRapport> AOptions) {
  // Null or identical options are ignored, so FOptions is never null.
  if (AOptions && AOptions.get() != FOptions.get()) FOptions = std::move(AOptions);
}

TypeCibleRapport TRapport::GetTypeCibleRapport() const { return FTypeCibleCourante; }

void TRapport::SetCibleRapport(TCibleRapport* ACible, TypeCibleRapport AType) {
  // The target cannot change while pages are generated or events are processed.
  VerifierHorsGeneration();
  FCibleCourante = ACible;
  FTypeCibleCourante = AType;
}

void TRapport::SetRepartiteurBloc(std::unique_ptr<TRepartiteurBloc> ARepartiteur) {
  // A null distributor is ignored, so one is always available for the grid computations.
  if (ARepartiteur) FRepartiteurBloc = std::move(ARepartiteur);
}

void TRapport::VerifierHorsGeneration() const {
  // Refused also while Progresser is processing events: a call from the interface at that moment
  // would otherwise start a nested generation.
  if (FGenerationEnCours || FMessagesEnCours) throw EExceptionImpression(LireChaine(SGenerationDejaEnCours));
}

void TRapport::LibererConvertisseur() {
  // The scope is released before the converter it was built on.
  FPorteeConvertisseur.reset();
  FConvertisseur.reset();
}

void TRapport::GenererPages() {
  VerifierHorsGeneration();
  if (!FCibleCourante) throw EExceptionImpression(LireChaine(SImpressionImpossible));
  // The owning window takes no input while messages are processed during the generation.
  const RapportFenetreDesactivee desactivee(FFenetreProprietaire);
  try {
    ConfigurerCible();
    LibererConvertisseur();
    // A new converter is made current for the unit conversions of the whole run.
    FConvertisseur = FCibleCourante->CreerConvertisseur();
    FPorteeConvertisseur = std::make_unique<TConvertisseurUnitesCourantPortee>(*FConvertisseur);
    // The device handle is captured so PrinterHandle returns this same handle during the run.
    FPrinterHandle = FCibleCourante->HandlePeripherique();
    FGenerationEnCours = true;
    ConstruirePages(false);
    FGenerationEnCours = false;
  } catch (...) {
    // The flag has to be cleared before LibererPages, which refuses to run while a generation is
    // flagged.
    FGenerationEnCours = false;
    LibererPages();
    LibererConvertisseur();
    throw;
  }
}

void TRapport::ConstruirePages(bool APageVierge) {
  // A blank page only gets its page start, with the first printable allowed to set its origin and
  // size through DebutDePage.
  if (APageVierge) {
    NouvellePage(true);
    CalculerGeometriePage();
    if (!FImprimables.empty()) FImprimableCourant = FImprimables.front();
    CommencerPage();
    FImprimableCourant = nullptr;
    return;
  }
  // These are per-run state: reserved page-number rectangles, the last finished page, and whether
  // anything was printed.
  FReservationRectsNumeroPage->Vider();
  FDernierePageTerminee = 0;
  FQuelqueChoseImprime = false;
  FSauvegardeOrientation = FOptions->Orientation;
  // NouvellePage overwrites the orientation for each printable; this guard puts the saved one back
  // at exit, even when an exception leaves.
  struct TRestaurationOrientation {
    TRapport* R;
    ~TRestaurationOrientation() { R->FOptions->Orientation = R->FSauvegardeOrientation; }
  } restauration{this};

  bool resultat = false;
  bool imprime = true, debutPage = true, enRenvois = false, pageSupprimee = false;
  TBlocImpression* bloc = nullptr;
  if (FSourcesImprimable.empty()) {
    // With no sources, the printables run once with a null source, which makes each printable
    // after the first start on a new page.
    resultat = GenererImprimables(nullptr, bloc, imprime, debutPage, enRenvois, pageSupprimee);
  } else {
    for (const auto& source : FSourcesImprimable) {
      try {
        // Each source runs every printable. One source's success is enough for the result, and
        // evaluating the call first keeps later sources from being skipped.
        resultat = GenererImprimables(source.get(), bloc, imprime, debutPage, enRenvois, pageSupprimee) || resultat;
      } catch (const EAbortImpressionSource&) {
        // Only this source stops: the block it held goes back blank.
        if (FBlocEstReserve) ReleaseBloc(bloc, true);
      }
    }
  }
  // A block still held at the end is kept as printed.
  if (FBlocEstReserve) ReleaseBloc(bloc, false);
  // A source that gave up keeps what it printed before.
  if (!resultat && !FQuelqueChoseImprime) throw EExceptionImpressionAucuneDonnee();
  // The last page is finished unless it was removed or is still an empty page start.
  if (NumeroDernierePage() > 0 && !pageSupprimee && (!debutPage || imprime)) TerminerPage();
  // Numbers are drawn only once every page exists, since they need each document's page count.
  EcrireNumerosPages();
  FReservationRectsNumeroPage->Vider();
}

bool TRapport::GenererImprimables(TSourceImprimable* ASource, TBlocImpression*& ABloc, bool& Imprime,
                                  bool& DebutPage, bool& EnRenvois, bool& PageSupprimee) {
  bool resultat = false;
  for (int32_t i = 0; i < NombreImprimables(); ++i) {
    // TerminerPage does nothing for a page already finished, so calling it before each printable
    // is harmless.
    if (NumeroDernierePage() > 0 && !PageSupprimee) TerminerPage();
    TImprimable* imprimable = FImprimables[size_t(i)];
    // A printable that made no options of its own prints with the default ones.
    if (!imprimable->Options()) imprimable->SetOptions(std::make_unique<TOptionsImprimable>());
    FImprimableCourant = imprimable;
    imprimable->SetSourceImprimable(ASource);
    imprimable->InitialiserImpression();
    struct TFinImpression {
      TImprimable* I;
      // TerminerImpression runs on every exit, including exceptions from printing.
      ~TFinImpression() { I->TerminerImpression(); }
    } fin{imprimable};

    // This is the report's very first page: NouvellePage skips the page start then, so geometry
    // and page start are done here.
    if (NumeroDernierePage() == 0) {
      NouvellePage(true);
      CalculerGeometriePage();
      CommencerPage();
    } else if (!ASource || (ASource->SautPageForcer && i == 0) ||
               (!DebutPage && imprimable->GetOrientationCourante() != FOptions->Orientation)) {
      if (FBlocEstReserve) ReleaseBloc(ABloc, false);
      Imprime = false;
      DebutPage = true;
      EnRenvois = false;
      NouvellePage(true);
    }

    const TGouttieres& gouttieres = imprimable->Options()->GouttieresBlocs;
    // Each turn asks the printable for one block, places it, lets it print, then keeps or rolls
    // back the space.
    while (imprimable->IlResteAImprimer()) {
      TypeOptionBlocImp options = 0;
      QSize taille;
      imprimable->DemanderBloc(DebutPage, EnRenvois, options, taille);
      // A skipped element consumes no space and is not printed; during notes or once exhausted the
      // skip is ignored.
      if (ContientOptionBloc(options, obSauter) && !EnRenvois && !imprimable->EstEpuise()) {
        Imprime = false;
        imprimable->PasserALaSuite();
        continue;
      }
      // obNouvelleLigne forces the block to the left edge, on a new row.
      ABloc = GetBloc(gouttieres, taille, ContientOptionBloc(options, obNouvelleLigne));
      // At a page start, an exhausted printable with notes due gives its block back blank and asks
      // for a notes block instead.
      if (imprimable->EstEpuise() && DebutPage && imprimable->DoitImprimerRenvois()) {
        if (ABloc) ReleaseBloc(ABloc, true);
        EnRenvois = true;
        imprimable->DemanderBloc(DebutPage, EnRenvois, options, taille);
        ABloc = GetBloc(gouttieres, taille, ContientOptionBloc(options, obNouvelleLigne));
      } else if (!DebutPage && (!ABloc || ContientOptionBloc(options, obNouvellePage))) {
        if (ABloc) ReleaseBloc(ABloc, false);
        NouvellePage(false);
        DebutPage = true;
        EnRenvois = imprimable->DoitImprimerRenvois();
        imprimable->DemanderBloc(DebutPage, EnRenvois, options, taille);
        ABloc = GetBloc(gouttieres, taille, ContientOptionBloc(options, obNouvelleLigne));
      }
      // When the requested size cannot fit, the block falls back to the whole free page.
      if (!ABloc) {
        taille = DecoupageRegulierDeLaPage(1, 1, gouttieres);
        ABloc = GetBloc(gouttieres, taille, ContientOptionBloc(options, obNouvelleLigne));
      }
      if (!ABloc) {
        // Not even the whole page fits (a page smaller than its gutters): nothing can be placed.
        throw EExceptionImpressionEspaceRestreint(LireChaine(SZoneImpressionInsuffisante));
      }
      ABloc->Canvas().Font().Nom = imprimable->Options()->Police.Nom;
      // The check applies only when obControleHauteur is the sole option: a block shorter than the
      // printable's minimum height moves it to a new page.
      if (options == OptionBloc(obControleHauteur) && !DebutPage && imprimable->HauteurMinimale(*ABloc) > taille.height()) {
        ReleaseBloc(ABloc, false);
        NouvellePage(false);
        DebutPage = true;
        EnRenvois = imprimable->DoitImprimerRenvois();
        imprimable->DemanderBloc(DebutPage, EnRenvois, options, taille);
        ABloc = GetBloc(gouttieres, taille, ContientOptionBloc(options, obNouvelleLigne));
        if (!ABloc) {
          taille = DecoupageRegulierDeLaPage(1, 1, gouttieres);
          ABloc = GetBloc(gouttieres, taille, ContientOptionBloc(options, obNouvelleLigne));
        }
        if (!ABloc) throw EExceptionImpressionEspaceRestreint(LireChaine(SZoneImpressionInsuffisante));
      }
      if (EnRenvois) {
        // The second argument tells the printable whether notes go on the page rather than per
        // block.
        imprimable->ImprimerRenvois(*ABloc, !imprimable->Options()->EstRenvoisParBloc);
        Imprime = true;
        // Once the carried-over notes are written, the rest of the page takes elements again;
        // notes that did not all fit go on in the next block.
        EnRenvois = imprimable->DoitImprimerRenvois();
      } else if (imprimable->EstEpuise()) {
        Imprime = true;
      } else {
        // A print error counts as nothing printed, and the element is still passed over so it is
        // not retried endlessly.
        try {
          Imprime = imprimable->ImprimerBloc(*ABloc, DebutPage);
        } catch (const EExceptionImpressionErreur&) {
          Imprime = false;
        }
        imprimable->PasserALaSuite();
      }
      if (ABloc) {
        // A printed block keeps its space; a block without a fixed height is first adjusted by
        // AppliquerBlocAdaptatif. A blank block gives its space back.
        if (Imprime) {
          resultat = true;
          FQuelqueChoseImprime = true;
          DebutPage = false;
          if (!ContientOptionBloc(options, obHauteurFixe)) AppliquerBlocAdaptatif(*ABloc);
          ReleaseBloc(ABloc, false);
        } else {
          ReleaseBloc(ABloc, true);
        }
      }
    }
    // A page this printable started but left blank is removed; the flags then treat the previous
    // page as in progress, so it is finished normally.
    PageSupprimee = !Imprime && DebutPage;
    if (PageSupprimee) {
      SupprimerDernierePage();
      if (FBlocEstReserve) ReleaseBloc(ABloc, false);
      Imprime = true;
      DebutPage = false;
    }
  }
  return resultat;
}

void TRapport::NouvellePage(bool APremierePage) {
  // Only a page break, not a first page, finishes the previous page here.
  if (NumeroDernierePage() > 0 && !APremierePage) TerminerPage();
  bool orientationChangee = false;
  // The page takes the current printable's orientation, and the target is reoriented before it
  // creates the page.
  if (FImprimableCourant) {
    const TPrinterOrientation o = FImprimableCourant->GetOrientationCourante();
    orientationChangee = o != FOptions->Orientation;
    FOptions->Orientation = o;
    FCibleCourante->OrienterCible(o);
  }
  std::unique_ptr<TPageEnregistree> page;
  std::unique_ptr<TCanevas> canevas;
  FCibleCourante->CreerMetafileEtCanvas(page, canevas);
  // The target has to provide both a recording and a canvas, otherwise printing stops.
  if (!page || !canevas) throw EExceptionImpression(LireChaine(SImpressionImpossible));
  FListePages.push_back(std::move(page));
  FListeCanevasPages.push_back(std::move(canevas));
  // Geometry is recomputed only on an orientation change; otherwise the saved origin and size
  // still hold.
  if (orientationChangee) CalculerGeometriePage();
  // Only the report's very first page skips the page start, because the caller runs geometry and
  // page start itself.
  if (NumeroDernierePage() > 1 || !APremierePage) CommencerPage();
}

void TRapport::SupprimerDernierePage() {
  if (FListePages.empty()) return;
  FListeCanevasPages.pop_back();
  FListePages.pop_back();
  // The finished mark cannot stay above the last page, otherwise a new page with that number would
  // never be finished. For example, mark 3 and 2 pages left give 2.
  FDernierePageTerminee = std::min(FDernierePageTerminee, NumeroDernierePage());
  // The buffer of a guillotine page belongs to the page just removed.
  FCanvasTampon.reset();
  FMetafileTampon.reset();
}

void TRapport::ValiderGenerationPage() {
  // After a preview starts, the canvases are released and the recordings stay for display;
  // GetCanvasApercu then returns null for those pages.
  for (auto& c : FListeCanevasPages) c.reset();
}

void TRapport::LibererPages() {
  // Refused during a generation, like every other reset of the pages.
  VerifierHorsGeneration();
  FListeCanevasPages.clear();
  FListePages.clear();
  FDernierePageTerminee = 0;
  FCanvasTampon.reset();
  FMetafileTampon.reset();
  LibererConvertisseur();
  if (FCibleCourante) FCibleCourante->RestaurerCible();
  FImprimableCourant = nullptr;
  if (FCibleCourante) FCibleCourante->ListeDocuments().Clear();
}

void TRapport::TerminerSortie() {
  // Outside a preview everything is freed; in a preview the pages stay for display and only the
  // target is restored.
  if (!FEstApercu) {
    LibererPages();
    return;
  }
  if (FCibleCourante) FCibleCourante->RestaurerCible();
}

void TRapport::LancerApercu() {
  VerifierHorsGeneration();
  FEstApercu = true;
  FCibleCourante->LancerApercu();
  ValiderGenerationPage();
}

void TRapport::LibererApercu() {
  VerifierHorsGeneration();
  FEstApercu = false;
  if (FCibleCourante) FCibleCourante->LibererApercu();
}

bool TRapport::Lancer() {
  VerifierHorsGeneration();
  if (!FCibleCourante) return false;
  // The owner window takes no input while the target runs.
  const RapportFenetreDesactivee desactivee(FFenetreProprietaire);
  return FCibleCourante->Lancer();
}

void TRapport::SetRangePage(int32_t APremierePage, int32_t ADernierePage) {
  if (!FCibleCourante) return;
  FCibleCourante->ListeDocuments().SetPremierePage(APremierePage);
  FCibleCourante->ListeDocuments().SetDernierePage(ADernierePage);
}

TPageEnregistree* TRapport::GetPageApercu(int32_t ANum) const {
  // Page numbers start at 1.
  if (ANum < 1 || ANum > NumeroDernierePage()) return nullptr;
  return FListePages[size_t(ANum - 1)].get();
}

TCanevas* TRapport::GetCanvasApercu(int32_t ANum) const {
  if (ANum < 1 || ANum > int32_t(FListeCanevasPages.size())) return nullptr;
  return FListeCanevasPages[size_t(ANum - 1)].get();
}

TPageEnregistree* TRapport::GetPageApercuParOrdre(int32_t AOrdre) const {
  if (!FCibleCourante || AOrdre < 1) return nullptr;
  const TListeDocuments& docs = FCibleCourante->ListeDocuments();
  // The position counts across documents in list order. For example, documents of 3 and 2 pages
  // map position 4 to the second document's first page.
  int32_t reste = AOrdre;
  for (int32_t d = 0; d < docs.Count(); ++d) {
    const TDocument* doc = docs.GetValeur(d);
    if (reste <= doc->FPages.Count()) return GetPageApercu(doc->FPages[reste - 1].FNumeroPage);
    reste -= doc->FPages.Count();
  }
  return nullptr;
}

void TRapport::AffecterPageDansStreamImage(int32_t ANumeroPage, QIODevice& AFluxImage, bool AVersionImprimable) {
  (void)AVersionImprimable;
  const TPageEnregistree* page = GetPageApercu(ANumeroPage);
  if (!page) return;
  // The recording's resolution against the screen's, as the generation's converter does it.
  const TConvertisseurUnitesImp conversion(QSize(page->PixelsParPouceX, page->PixelsParPouceY));
  const QSize ecran = conversion.FPixelsPerInchScreen;
  const QSize taille(conversion.PixelsEnPixelsEcranX(page->Taille.width()),
                     conversion.PixelsEnPixelsEcranY(page->Taille.height()));
  // The image is at least 1 by 1, so a page of no size still gives a valid PNG.
  QImage image(taille.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    page->Rejouer(p, double(ecran.width()) / std::max(1, page->PixelsParPouceX),
                  double(ecran.height()) / std::max(1, page->PixelsParPouceY));
  }
  image.save(&AFluxImage, "PNG");
}

TCanevas* TRapport::CanevasCourant() const {
  // While a guillotine page is built, drawing goes into its buffer; otherwise it goes to the
  // latest canvas that has not been released.
  if (FCanvasTampon) return FCanvasTampon.get();
  for (auto it = FListeCanevasPages.rbegin(); it != FListeCanevasPages.rend(); ++it)
    if (*it) return it->get();
  return nullptr;
}

void TRapport::InitProgression(uint32_t AMax) {
  if (!FProgression) return;
  FProgression->SetValeurMin(0);
  FProgression->SetValeurMax(AMax);
  FProgression->SetValeur(0);
}

void TRapport::Progresser(int32_t AVariation) {
  if (!FProgression) return;
  // Interruption is checked before moving, so a cancelled run stops at its next step.
  if (FProgression->GetInterrompu()) throw EExceptionImpressionInterruption();
  FProgression->Incrementer(AVariation);
  struct TFinMessages {
    bool& F;
    ~TFinMessages() { F = false; }
  } fin{FMessagesEnCours};
  // While events are processed, VerifierHorsGeneration rejects new operations; the guard clears
  // the flag even when processing throws.
  FMessagesEnCours = true;
  QCoreApplication::processEvents();
}

void TRapport::TitreInfoProgression(const QString& ATitre) {
  if (FProgression) FProgression->SetTexte(ATitre);
}

void TRapport::TextInfoProgression(const QString& ATexte) {
  if (FProgression) FProgression->SetTexteInfoProgression(ATexte);
}

void TRapport::AfficherProgression() {
  if (FProgression) FProgression->Afficher();
}

void TRapport::MasquerProgression() {
  if (FProgression) FProgression->Masquer();
}

bool TRapport::LireOptions(const TProprietes& AProprietes) {
  const TProprietes* noeud = AProprietes.Get(QStringLiteral("OptionsRapport"), static_cast<const TProprietes*>(nullptr));
  if (!noeud) throw EListError(QStringLiteral("OptionsRapport"));
  FOptions->LireProps(*noeud);
  for (int32_t i = 0; i < NombreImprimables(); ++i) {
    // Printables are read from nodes named Imprimable1, Imprimable2 and so on, in registration
    // order; a missing node raises with its name.
    const QString nom = QStringLiteral("Imprimable") + QString::number(i + 1);
    const TProprietes* fils = AProprietes.Get(nom, static_cast<const TProprietes*>(nullptr));
    if (!fils) throw EListError(nom);
    FImprimables[size_t(i)]->LireOptions(*fils);
  }
  return true;
}

bool TRapport::EcrireOptions(TProprietes& AProprietes) {
  try {
    AProprietes.Ajouter(QStringLiteral("OptionsRapport"), TypeValeurProp(TProprietes()));
    FOptions->EcrireProps(*AProprietes.SousProprietes(QStringLiteral("OptionsRapport")));
    for (int32_t i = 0; i < NombreImprimables(); ++i) {
      const QString nom = QStringLiteral("Imprimable") + QString::number(i + 1);
      AProprietes.Ajouter(nom, TypeValeurProp(TProprietes()));
      FImprimables[size_t(i)]->EcrireOptions(*AProprietes.SousProprietes(nom));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

const QPaintDevice* TRapport::PrinterHandle() const {
  // During a generation this is the handle captured at its start, even if the target changes.
  if (FGenerationEnCours || !FCibleCourante) return FPrinterHandle;
  return FCibleCourante->HandlePeripherique();
}

bool TRapport::EstFormatA4() const {
  // The paper size has to be within 100 of 2100 by 2970, with the height against the larger value.
  return std::abs(FTaillePapier.height() - 2970) <= 100 && std::abs(FTaillePapier.width() - 2100) <= 100;
}

bool TRapport::EstFormatEnveloppeAutorise() const {
  // Envelopes are allowed only on printer or PDF output, in portrait, on A4 paper.
  return FCibleCourante && (FTypeCibleCourante == impCibleImprimante || FTypeCibleCourante == impCiblePDF) &&
         FOptions->Orientation == poPortrait && EstFormatA4();
}

// --- Blocks ---

TBlocImpression* TRapport::GetBloc(const TGouttieres& AGouttieres, QSize ATailleBloc, bool AForceAGauche) {
  // Only one block can be out at a time; each has to be released before the next request.
  if (FBlocEstReserve) throw EExceptionImpression(LireChaine(SBlocVerrouille));
  // The old positions are saved so a block released blank can give its space back.
  FAnciennePosBlocLibre = FPosBlocLibre;
  FAnciennePosLigneLibreY = FPosLigneLibreY;
  const int32_t gH = AGouttieres.HorizontalEnPixels();
  const int32_t gV = AGouttieres.VerticalEnPixels();
  const int32_t bordDroit = FOriginePage.X + FTaillePage.width();
  const int32_t bordBas = FOriginePage.Y + FTaillePage.height();
  TRect r;
  // A gutter is added only away from the page's left or top edge.
  r.Left = FPosBlocLibre.X + (FPosBlocLibre.X > FOriginePage.X ? gH : 0);
  r.Top = FPosBlocLibre.Y + (FPosBlocLibre.Y > FOriginePage.Y ? gV : 0);
  r.Right = r.Left + ATailleBloc.width();
  r.Bottom = r.Top + ATailleBloc.height();
  // The block goes right of the previous one when it fits. For example, free X 400, gutter 10 and
  // width 300 give 410 to 710 on a 1000 page; another 300 would reach 1020, so it starts a new
  // row.
  if (AForceAGauche || r.Right > bordDroit || r.Bottom > bordBas) {
    r.Left = FOriginePage.X;
    // A new row starts at the left, below the lowest block of the current row.
    r.Top = FPosLigneLibreY + (FPosLigneLibreY > FOriginePage.Y ? gV : 0);
    r.Right = r.Left + ATailleBloc.width();
    r.Bottom = r.Top + ATailleBloc.height();
    if (r.Right > bordDroit || r.Bottom > bordBas) {
      // When nothing fits, nothing is reserved and there is no row position to restore.
      FAnciennePosLigneLibreY = -1;
      return nullptr;
    }
    // The row's top stays the free Y, so the next block in this row lines up with this one.
    FPosBlocLibre = TPoint{r.Right, FPosLigneLibreY};
    FPosLigneLibreY = r.Bottom;
  } else {
    FPosBlocLibre.X = r.Right;
    // The row's bottom is its tallest block so far.
    FPosLigneLibreY = std::max(FPosLigneLibreY, r.Bottom);
  }
  TCanevas* canevas = CanevasCourant();
  // Any clip left by a previous block is removed before the printable draws.
  if (canevas) canevas->SetClipRect(std::nullopt);
  FBloc.Reset(canevas, r);
  FBlocEstReserve = true;
  return &FBloc;
}

void TRapport::ReleaseBloc(TBlocImpression*& ABloc, bool AEstResteVierge) {
  FBlocEstReserve = false;
  if (AEstResteVierge) {
    // A blank release restores both positions saved by GetBloc.
    FPosBlocLibre = FAnciennePosBlocLibre;
    FPosLigneLibreY = FAnciennePosLigneLibreY;
  } else {
    FAnciennePosLigneLibreY = -1;
  }
  ABloc = nullptr;
}

QSize TRapport::TailleLibrePage() const {
  // This is the page height left below the lowest row so far.
  return QSize(FTaillePage.width(), FTaillePage.height() + FOriginePage.Y - FPosLigneLibreY);
}

QSize TRapport::DecoupageRegulierDeLaPage(int32_t ANbBlocsX, int32_t ANbBlocsY, const TGouttieres& AGouttieres) const {
  return DecoupageRegulier(ANbBlocsX, ANbBlocsY, AGouttieres, FTaillePage);
}

QSize TRapport::DecoupageRegulier(int32_t ANbBlocsX, int32_t ANbBlocsY, const TGouttieres& AGouttieres, QSize ATaille) {
  if (ANbBlocsX <= 0 || ANbBlocsY <= 0) throw EExceptionImpression(LireChaine(SDecoupageImpossible));
  // The gutters between blocks come out first. For example, width 1000, 3 blocks and gutter 20
  // give (1000 - 40) / 3 = 320.
  return QSize((ATaille.width() - AGouttieres.HorizontalEnPixels() * (ANbBlocsX - 1)) / ANbBlocsX,
               (ATaille.height() - AGouttieres.VerticalEnPixels() * (ANbBlocsY - 1)) / ANbBlocsY);
}

void TRapport::InitialiserPositionsLibres() {
  FPosBlocLibre = FOriginePage;
  FPosLigneLibreY = FOriginePage.Y;
  FAnciennePosLigneLibreY = -1;
}

void TRapport::RepeterPageMassicotage() {
  // The page is tiled over the target's whole page, from the origin, with no gutters.
  FTaillePage = FCibleCourante->TaillePageCible();
  const QSize grille = FRepartiteurBloc->RepartirBlocs(FOptions->NbRepetitionsPourMassicotage, FOptions->Orientation);
  const QSize cellule(FTaillePage.width() / grille.width(), FTaillePage.height() / grille.height());
  // A cell of no size would always fit, and the loop below would never end.
  if (cellule.isEmpty()) throw EExceptionImpressionEspaceRestreint(LireChaine(SZoneImpressionInsuffisante));
  FOriginePage = TPoint{0, 0};
  InitialiserPositionsLibres();
  // The buffer canvas is dropped first, so GetBloc hands out blocks on the real last page.
  FCanvasTampon.reset();
  std::unique_ptr<TPageEnregistree> tampon = std::move(FMetafileTampon);
  TPageEnregistree& page = *FListePages.back();
  const TGouttieres sansGouttieres(0, 0);
  // Cells are taken left to right, row by row, until GetBloc finds no room; each cell receives a
  // shifted copy of the buffer page.
  while (TBlocImpression* bloc = GetBloc(sansGouttieres, cellule, false)) {
    RapportIncrusterPage(page, *tampon, bloc->Rect().Left, bloc->Rect().Top);
    ReleaseBloc(bloc, false);
  }
}

// --- Page geometry ---

bool TRapport::EnTetePagePresente(const TOptionsRapport& AOptions) {
  // The header band is kept when at least one element would appear in it.
  return AOptions.AvecDate || AOptions.AvecPage || AOptions.AvecLogo ||
         (AOptions.AvecBase && !AOptions.NomBase.trimmed().isEmpty()) ||
         (AOptions.AvecEtab() && !AOptions.EnteteGauche.trimmed().isEmpty()) ||
         AOptions.VersionTemporaireOrigineClientServeur;
}

void TRapport::ConfigurerCible() {
  FCibleCourante->ConfigurerCible();
  // The paper's long side follows the orientation: landscape puts it across.
  const int32_t grand = std::max(FTaillePapier.width(), FTaillePapier.height());
  const int32_t petit = std::min(FTaillePapier.width(), FTaillePapier.height());
  FTaillePapier = FOptions->Orientation == poLandscape ? QSize(grand, petit) : QSize(petit, grand);
}

void TRapport::CalculerGeometriePage() {
  TOptionsRapport& o = *FOptions;
  const TConvertisseurUnitesImp& conv = ConvertisseurUnitesCourant();
  // The header band is one header-font line high, or nothing when there is no header.
  const int32_t hautEntete = EnTetePagePresente(o) ? o.PoliceEntete.TailleSouhaiteeEnPixels() : 0;
  o.TaillesEnteteEtPied.SetValeurEnPixels(1, hautEntete);
  o.TaillesEnteteEtPied.SetValeurEnPixels(3, o.PolicePied.TailleSouhaiteeEnPixels());

  const QSize physique = FCibleCourante->TaillePhysiquePage();
  FTaillePapier = QSize(int32_t(std::floor(conv.PixelsEnMillimetresX(physique.width()))),
                        int32_t(std::floor(conv.PixelsEnMillimetresY(physique.height()))));
  const QSize grille = FRepartiteurBloc->RepartirBlocs(o.NbRepetitionsPourMassicotage, o.Orientation);
  // With guillotine repetition, each cell gets its share of the physical page and of the page
  // margins.
  const QSize cellule(physique.width() / grille.width(), physique.height() / grille.height());
  const int32_t mGauche = o.MargesPage.GaucheEnPixels() / grille.width();
  const int32_t mDroite = o.MargesPage.DroiteEnPixels() / grille.width();
  const int32_t mHaut = o.MargesPage.HautEnPixels() / grille.height();
  const int32_t mBas = o.MargesPage.BasEnPixels() / grille.height();

  const TMarges& ni = FCibleCourante->Options().MargesNonImprimable;
  const int32_t niGauche = ni.GaucheEnPixels(), niHaut = ni.HautEnPixels();
  const int32_t niDroite = ni.DroiteEnPixels(), niBas = ni.BasEnPixels();
  int32_t largeur = cellule.width() - std::max(mDroite, niDroite);
  int32_t hauteur = cellule.height() - std::max(mBas, niBas);
  // Only the part of a margin beyond the non-printable margin moves the origin. For example,
  // margin 50 and non-printable 20 give origin X 30.
  FOriginePage.X = std::max(0, mGauche - niGauche);
  FOriginePage.Y = std::max(0, mHaut - niHaut);
  largeur -= niGauche + FOriginePage.X;
  hauteur -= niHaut + FOriginePage.Y;
  FTaillePage = QSize(std::min(FTaillePage.width(), largeur), std::min(FTaillePage.height(), hauteur));
  // Margins wider than the page, or a page or guillotine cell of no size, leave nothing to place
  // anything in (and a repetition of cells of no size would never end).
  if (cellule.isEmpty() || FTaillePage.isEmpty())
    throw EExceptionImpressionEspaceRestreint(LireChaine(SZoneImpressionInsuffisante));

  FCanvasTampon.reset();
  FMetafileTampon.reset();

  // The maker's line is as high as one footer line.
  const int32_t taillePied = o.PolicePied.TailleSouhaiteeEnPixels();
  FHauteurReelPiedPage = std::max(o.MargePiedPage.VerticalEnPixels() +
                                      taillePied * int32_t(o.Pied.size()) * (o.AvecPied ? 1 : 0) +
                                      taillePied * (o.AvecCopyright ? 1 : 0),
                                  o.TaillesEnteteEtPied.BasEnPixels());
  // The header band sits above the new origin, and the area shrinks by both bands.
  FOriginePage.Y += o.TaillesEnteteEtPied.HautEnPixels();
  FTaillePage.setHeight(FTaillePage.height() - o.TaillesEnteteEtPied.HautEnPixels() - FHauteurReelPiedPage);
  if (FTaillePage.height() <= 0) throw EExceptionImpressionEspaceRestreint(LireChaine(SZoneImpressionInsuffisante));
  // Each page start restores these, since DebutDePage may change the working ones for a single
  // page.
  FOriginePourNouvellePage = FOriginePage;
  FTaillePourNouvellePage = FTaillePage;
  InitialiserPositionsLibres();
}

void TRapport::CommencerPage() {
  // With repetition, the page is first drawn into a separate buffer, which TerminerPage tiles over
  // the real page.
  if (FOptions->NbRepetitionsPourMassicotage > 1) {
    FCanvasTampon.reset();
    FMetafileTampon.reset();
    FCibleCourante->CreerMetafileEtCanvas(FMetafileTampon, FCanvasTampon);
  }
  FOriginePage = FOriginePourNouvellePage;
  FTaillePage = FTaillePourNouvellePage;
  InitialiserPositionsLibres();
  if (FImprimableCourant) {
    // The printable's page start gets a block covering the whole page, and the free positions are
    // reset afterwards so that block takes no space.
    TBlocImpression* bloc = GetBloc(TGouttieres(0, 0), FTaillePage, false);
    if (bloc) {
      FImprimableCourant->DebutDePage(*bloc, FOriginePage, FTaillePage);
      ReleaseBloc(bloc, false);
    }
    InitialiserPositionsLibres();
  }
}

void TRapport::TerminerPage() {
  // Each printable finishes the page it found before going on; the header is drawn only once.
  if (NumeroDernierePage() == FDernierePageTerminee) return;
  FDernierePageTerminee = NumeroDernierePage();
  // The target records the page before the header, whose page count depends on the target's
  // document list.
  FCibleCourante->EnregistrerPage(NumeroDernierePage());
  TCanevas* canevas = CanevasCourant();
  if (!canevas) return;
  TOptionsRapport& o = *FOptions;
  {
    TFontSauvegarde sauvegarde(&canevas->Font());
    // The bands are placed from the saved origin and size, whatever the last page start changed.
    FOriginePage = FOriginePourNouvellePage;
    FTaillePage = FTaillePourNouvellePage;
    if (EnTetePagePresente(o)) {
      if (!o.PoliceEntete.Nom.isEmpty()) canevas->Font().Nom = o.PoliceEntete.Nom;
      if (o.PoliceEntete.TailleSouhaitee > 0) canevas->Font().Height = -o.PoliceEntete.TailleSouhaiteeEnPixels();
      QStringList droite;
      if (o.AvecDate) droite << Horloge().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
      if (o.AvecPage) {
        const TListeDocuments& docs = FCibleCourante->ListeDocuments();
        // The count shown is that of the current document, or of the single document when
        // documents are not split per resource.
        const int32_t n = FCibleCourante->Options().UnDocumentParRessource ? docs.NombrePagesDocumentCourant()
                                                                            : docs.DocumentUnique().FPages.Count();
        droite << LireChaine(SPage) + QStringLiteral(" %1").arg(n);
      }
      if (o.AvecBase && !o.NomBase.isEmpty()) droite << o.NomBase;
      // Empty entries are removed so the join leaves no empty separators.
      droite.removeAll(QString());
      const QString gauche = o.AvecEtab() ? o.EnteteGauche : QString();
      const TRect bande{FOriginePage.X, FOriginePage.Y - o.TaillesEnteteEtPied.HautEnPixels(),
                        FOriginePage.X + FTaillePage.width(), FOriginePage.Y};
      if (o.DebugTrace) TTraceDebug::TraceZone(*canevas, bande, RapportCouleurBleue, QStringLiteral("debug entete"));
      TDessinImp::EcrireTextesDroiteEtGaucheAjustes(*canevas, bande, droite.join(QStringLiteral(" - ")), gauche,
                                                    o.PoliceEntete.TailleMinEnPixels(), taLeftJustify);
    }
    FOriginePage = FOriginePourNouvellePage;
    FTaillePage = FTaillePourNouvellePage;
    // Footer lines stack upward from this bottom edge. For example, 2 lines of 30 with bottom 1000
    // occupy 940 to 970 and 970 to 1000.
    const int32_t bas = FOriginePage.Y + FTaillePage.height() + FHauteurReelPiedPage;
    TDessinImp::FixerPolice(canevas->Font(), o.PolicePied.Nom, std::max(1, o.PolicePied.TailleMin));
    canevas->Font().Color = clBlack;
    canevas->Font().Style = 0;
    const int32_t n = int32_t(o.Pied.size());
    if (o.VersionTemporaireOrigineClientServeur || (o.AvecPied && n > 0)) {
      const int32_t h = o.PolicePied.TailleSouhaiteeEnPixels();
      canevas->Font().Height = -h;
      for (int32_t i = 0; i < n; ++i) {
        const TRect boite{FOriginePage.X, bas - h * (n - i), FOriginePage.X + FTaillePage.width(), bas - h * (n - i - 1)};
        TDessinImp::EcrireTexte(*canevas, boite, o.Pied[i], taLeftJustify, taCenter, true, QStringLiteral("."));
      }
    }
  }
  // Only a complete buffer page, with its header and footer, is tiled over the real page.
  if (FCanvasTampon) RepeterPageMassicotage();
}

void TRapport::EcrireNumerosPages() {
  TReservationRectsNumeroPage& res = *FReservationRectsNumeroPage;
  if (res.Count() == 0 || !FCibleCourante) return;
  const TListeDocuments& docs = FCibleCourante->ListeDocuments();
  for (int32_t d = 0; d < docs.Count(); ++d) {
    const TDocument* doc = docs.GetValeur(d);
    const int32_t n = doc->FPages.Count();
    // k is the page's position within its own document and n that document's page count, so
    // numbering restarts for each document.
    for (int32_t k = 1; k <= n; ++k) {
      const int32_t numero = doc->FPages[k - 1].FNumeroPage;
      const TRect rect = res.GetRectPageNumero(numero);
      TCanevas* canevas = GetCanvasApercu(numero);
      // A document of one page gets no number unless the option asks for one; pages whose canvas
      // is released or whose rectangle is empty are skipped.
      if (!(res.FAvecPageDeDocumentUnique || n > 1) || !canevas || rect.EstVide()) continue;
      TFontSauvegarde sauvegarde(&canevas->Font());
      canevas->Font().Nom = res.FPolice.Nom;
      canevas->Font().Height = -res.FPolice.TailleSouhaiteeEnPixels();
      canevas->Font().Style = res.FStyle;
      if (FOptions->DebugTrace) TTraceDebug::TraceZone(*canevas, rect, RapportCouleurVerte, QStringLiteral("debug no page"));
      QString texte = res.FAvecPageTotale ? QStringLiteral("%1/%2").arg(k).arg(n) : QString::number(k);
      if (res.FLibellePage) texte = TReservationRectsNumeroPage::StrPage() + QLatin1Char(' ') + texte;
      TDessinImp::EcrireTexteAjuste(*canevas, rect, texte, 1, res.Alignment, taCenter, false, QStringLiteral("."));
    }
  }
}

void TRapport::EffacerPageComplete() {
  TCanevas* canevas = CanevasCourant();
  if (!canevas) return;
  const TConvertisseurUnitesImp& c = ConvertisseurUnitesCourant();
  // The rectangle covers the whole paper from the canvas origin, converting the paper size divided
  // by 100 as centimetres.
  const TRect r{0, 0, int32_t(std::floor(c.CentimetresEnPixelsX(FTaillePapier.width() / 100.0L))),
                int32_t(std::floor(c.CentimetresEnPixelsY(FTaillePapier.height() / 100.0L)))};
  TDessinImp::PeindreRect(*canevas, r, clWhite);
}
