/*
 * Drives a skinned list: a rounded panel that holds an inner grid and lays out around it a
 * right-hand bar, a bottom bar, a sort band with up to two draggable cursors, and a free-text zone
 * under the last row. The free functions only compute: DisposerSkinListe and DisposerBarreListe
 * turn sizes into rectangles, and the scroll functions convert between pixel positions and the
 * first shown column or row. The widget classes feed them sizes and apply the results. Disposer is
 * the central re-layout and runs after every change of size, columns, rows, buttons or sorts. Each
 * button image and cursor image is kept as an olive-coloured master and recoloured whenever the
 * skin changes. A sort is held as a column number in FColonnesTri, 0 meaning none;
 * DonnerColonneTri picks the column and Notifier announces the change.
 */
#include "skin_liste.h"

#include "controles_pack.h"
#include "fin_saisie.h"
#include "hint.h"
#include "images.h"
#include "jeux_couleurs.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Thickness of the bars: the width of the right-hand bar and the height of the bottom bar. The
// list rectangle's width W − 18 is this plus the one-pixel left border.
constexpr int skinliste_LargeurBarre = 17;
// The sort band starts at y = 1 and covers rows 1 to 13, so the right-hand bar starts at 14 and
// the list at 15 when the band is shown.
constexpr int skinliste_HauteurBande = 13;
constexpr TColor skinliste_Blanc = 0xFFFFFF;
constexpr TColor skinliste_Gris = 0x808080;
constexpr TColor skinliste_Rouge = 0x0000FF;
constexpr TColor skinliste_Vert = 0x008000;

// Resource names indexed by the tool-button number i of SetAvecBouton and ClicBouton; index 4 is
// the button captioned "%".
const char* const skinliste_ImagesBoutons[5] = {"ClefPourListe", "CrayonPourListe", "PoubellePourListe",
                                                 "DeployerPourListe", "BtnListeVide"};
// Indexed by the level button index i of SetNombreNiveaux, which is why that method refuses more
// than five levels.
const char* const skinliste_ImagesNiveaux[5] = {"CumulLight", "CumulClair", "CumulMoyen", "CumulFonce", "CumulSombre"};

// Autofill is needed as well as the palette colour: without it a plain QWidget does not paint its
// Window colour at all.
void skinliste_Fond(QWidget* AWidget, TColor ACouleur) {
  QPalette p = AWidget->palette();
  p.setColor(QPalette::Window, VersQColor(ACouleur));
  AWidget->setPalette(p);
  AWidget->setAutoFillBackground(true);
}

// QLabel draws its text with the WindowText role, so this sets a label's text colour.
void skinliste_Texte(QWidget* AWidget, TColor ACouleur) {
  QPalette p = AWidget->palette();
  p.setColor(QPalette::WindowText, VersQColor(ACouleur));
  AWidget->setPalette(p);
}

QFont skinliste_PoliceGrasse(int APoints) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(APoints);
  f.setBold(true);
  return f;
}

// A missing resource gives a null image. skinliste_Bande and Recolorer both hand a null image back
// unchanged, so a missing picture leaves a blank button instead of failing. The RGB32 conversion
// gives the strip painter and the recolouring one known pixel format.
QImage skinliste_ImageRessource(const QString& ANom) {
  const auto g = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, ANom);
  return g ? g->Image.convertToFormat(QImage::Format_RGB32) : QImage();
}

// A six-frame button strip (normal, disabled, pressed, down, hover, down and hover) from a single
// glyph; a picture already wider than six of its height is taken as a strip.
QImage skinliste_Bande(const QImage& AGlyphe) {
  // Returned unchanged when null, when already a strip, or when under 4 pixels wide (too narrow
  // for a one-pixel frame plus the one-pixel shift). Example: a 16×16 glyph becomes a 96×16 strip,
  // one 16-pixel frame per state.
  if (AGlyphe.isNull() || AGlyphe.width() >= 6 * AGlyphe.height() || AGlyphe.width() < 4) return AGlyphe;
  const int l = AGlyphe.width(), h = AGlyphe.height();
  QImage bande(6 * l, h, QImage::Format_RGB32);
  // The unused background stays magenta, the same key colour the glyph's mask is built from below,
  // so glyph and strip share one transparent colour.
  bande.fill(QColor(255, 0, 255));
  QPixmap glyphe = QPixmap::fromImage(AGlyphe);
  glyphe.setMask(glyphe.createMaskFromColor(QColor(255, 0, 255)));
  const TJeuxCouleurs olive = JeuCouleursOlive();
  QPainter p(&bande);
  for (int i = 0; i < 6; ++i) {
    const int x0 = i * l;
    // Frames 2, 3 and 5 are the pressed looks: a light background and a frame, with the glyph
    // shifted one pixel right and down. Frame 4 (hover) gets the lighter background and the frame,
    // with no shift.
    const bool enfonce = i == 2 || i == 3 || i == 5;
    // The clip keeps a glyph inside its own frame. On framed states the clip is narrowed to the
    // inside of the border, so the shifted glyph cannot paint over the frame's right or bottom
    // edge.
    p.setClipRect(x0, 0, l, h);
    if (enfonce || i == 4) {
      p.fillRect(x0, 0, l, h, VersQColor(enfonce ? olive.CouleurClaire : olive.CouleurLegere));
      p.setPen(VersQColor(olive.CouleurFoncee));
      // With a one-pixel pen, drawRect of (l − 1, h − 1) outlines exactly the l × h frame.
      p.drawRect(x0, 0, l - 1, h - 1);
      p.setClipRect(x0 + 1, 1, l - 2, h - 2);
    }
    p.drawPixmap(x0 + (enfonce ? 1 : 0), enfonce ? 1 : 0, glyphe);
  }
  return bande;
}

// The sizes of the scrolling columns (rows) of a list.
std::vector<int> skinliste_TaillesColonnes(const TKrVStringList& AListe) {
  // Index 0 of the result is the first scrolling column, so an index into this vector counts
  // columns scrolled past the fixed ones. Glisser and SuivrePosition rely on that.
  std::vector<int> t;
  for (int i = AListe.FixedCols(); i < AListe.ColCount(); ++i) t.push_back(AListe.ColWidths(i));
  return t;
}

std::vector<int> skinliste_TaillesLignes(const TKrVStringList& AListe) {
  std::vector<int> t;
  for (int i = AListe.FixedRows(); i < AListe.RowCount(); ++i) t.push_back(AListe.RowHeights(i));
  return t;
}

// The grid line counts in pixel sums only when its option is on. Example: goVertLine set with
// ListLineWidth 1 gives 1, otherwise 0.
int skinliste_Ligne(const TKrVStringList& AListe, TListOption AOption) {
  return (AListe.Options() & AOption) ? AListe.ListLineWidth() : 0;
}

}  // namespace

// ---- pure layout

TDispositionSkinListe DisposerSkinListe(const TEntreeDispositionSkinListe& e) {
  // Example with W = 200, H = 100 and all three parts shown: BandeTri (1,1,198,13), BarreDroite
  // (183,14,17,69), BarreBas (0,83,183,17), Liste (1,15,182,68). The right-hand bar stops where
  // the bottom bar starts, so the two never overlap.
  TDispositionSkinListe d;
  const int W = e.Largeur, H = e.Hauteur;
  if (e.BandeTri) d.BandeTri = QRect(1, 1, W - 2, skinliste_HauteurBande);
  const int basDroite = e.BarreBas ? H - skinliste_LargeurBarre : H;
  if (e.BarreDroite) {
    const int y = e.BandeTri ? 14 : 0;
    d.BarreDroite = QRect(W - skinliste_LargeurBarre, y, skinliste_LargeurBarre, basDroite - y);
  }
  if (e.BarreBas)
    d.BarreBas = QRect(0, H - skinliste_LargeurBarre, e.BarreDroite ? W - skinliste_LargeurBarre : W,
                       skinliste_LargeurBarre);
  const int y = e.BandeTri ? 15 : 1;
  // Without a bottom bar the list stops one pixel short of the bottom, leaving the border. With a
  // bottom bar it ends exactly at the bar's top edge.
  const int bas = e.BarreBas ? H - skinliste_LargeurBarre : H - 1;
  d.Liste = QRect(1, y, e.BarreDroite ? W - 18 : W - 2, bas - y);
  // Only when both bars meet in the lower-right corner is that corner rounded; Disposer applies
  // this.
  d.CoinArrondi = e.BarreDroite && e.BarreBas;
  return d;
}

TDispositionBarreListe DisposerBarreListe(bool AVerticale, QSize ATaille, const std::vector<TElementBarreListe>& AElements) {
  TDispositionBarreListe d;
  // Elements are laid out one after another from pixel 1 across a thickness of s = bar thickness −
  // 2. A hidden element gets an empty rectangle, so Elements[i] always matches input element i and
  // callers can index by their own order.
  const int s = (AVerticale ? ATaille.width() : ATaille.height()) - 2;
  int p = 1;
  for (const TElementBarreListe& e : AElements) {
    if (!e.Visible) {
      d.Elements.emplace_back();
      continue;
    }
    if (AVerticale) {
      d.Elements.emplace_back(1, p, s, s);
      p += s + e.Ecart;
    } else {
      // A horizontal element of Longueur 0 becomes a square of side s, which is how the extra
      // buttons are sized.
      const int l = e.Longueur > 0 ? e.Longueur : s;
      d.Elements.emplace_back(p, 1, l, s);
      p += l + e.Ecart;
    }
  }
  // The scroll bar takes whatever is left, starting one pixel back over the last gap. Example:
  // horizontal bar 300×17 with labels 20 and 50 wide and gaps of 1: labels at (1,1,20,15) and
  // (22,1,50,15), bar (72,0,228,16).
  if (AVerticale)
    d.Barre = QRect(0, p - 1, ATaille.width() - 1, ATaille.height() - (p - 1));
  else
    d.Barre = QRect(p - 1, 0, ATaille.width() - (p - 1), ATaille.height() - 1);
  return d;
}

// ---- pixel scroll bars

TPlageBarreListe CalculerPlageBarreListe(const std::vector<int>& ATailles, int ALigne, int AEtendueVisible) {
  TPlageBarreListe p;
  int total = 0;
  for (size_t i = 0; i < ATailles.size(); ++i) total += ATailles[i] + (i > 0 ? ALigne : 0);
  p.Min = 1;
  // Max is at least 1, so an empty list still gives the valid range 1..1.
  p.Max = std::max(1, total);
  p.Page = std::clamp(AEtendueVisible, 1, p.Max);
  p.Active = p.Max - p.Min >= p.Page;
  return p;
}

int PositionBarreListe(const std::vector<int>& ATailles, int ALigne, int ADefiles) {
  int p = 1;
  for (int i = 0; i < ADefiles && i < static_cast<int>(ATailles.size()); ++i) p += ATailles[i] + ALigne;
  return p;
}

int ElementDePositionBarreListe(const std::vector<int>& ATailles, int ALigne, int APosition,
                                const TPlageBarreListe& APlage) {
  // Walks the same running sum as PositionBarreListe and answers the first element whose end
  // reaches the position.
  int total = 1;
  const int n = static_cast<int>(ATailles.size());
  for (int i = 0; i < n; ++i) {
    total += ATailles[i] + ALigne;
    if (total >= APosition) {
      // At the bar's top value (Max − Page + 1, as AppliquerPlage sets it) the next element is
      // taken, so dragging to the end can reach the last elements. Example: sizes {100,100,100},
      // Max 302, Page 150: position 150 gives 1, position 153 gives 2.
      if (APosition >= APlage.Max - APlage.Page + 1 && i + 1 < n) return i + 1;
      return i;
    }
  }
  // A position past every element gives the last index; an empty vector gives 0.
  return std::max(0, n - 1);
}

// ---- bars

TVmAscenseurListe::TVmAscenseurListe(TVmSkinListe* AListe, Qt::Orientation AOrientation)
    : QWidget(AListe), FListe(AListe), FBarre(new TVmbsSkinScrollBar(AOrientation, this)) {
  // No focus, so clicking the bar leaves the keyboard focus in the grid.
  FBarre->setFocusPolicy(Qt::NoFocus);
  FBarre->setRange(1, 1);
  // While the thumb is held, SuivrePosition leaves the value alone, so the thumb follows the mouse
  // and not the list's own idea of its position.
  QObject::connect(FBarre, &QScrollBar::sliderPressed, this, [this] { FGlissement = true; });
  QObject::connect(FBarre, &QScrollBar::sliderReleased, this, [this] { FGlissement = false; });
  // FReglage is set while this class writes range and value; any action raised meanwhile is not
  // turned into scrolling.
  QObject::connect(FBarre, &QScrollBar::actionTriggered, this, [this](int AAction) {
    if (!FReglage) DefilerListe(AAction);
  });
  // Dragging is handled here, pixel for pixel. DefilerListe ignores SliderMove, so a drag is never
  // acted on twice.
  QObject::connect(FBarre, &QScrollBar::sliderMoved, this, [this](int p) { Glisser(p); });
}

std::vector<TVmFlatBoutonImage*> TVmAscenseurListe::BoutonsSupplementaires() {
  // FExtras holds guarded pointers, so buttons deleted elsewhere drop out here instead of leaving
  // dangling entries.
  std::vector<TVmFlatBoutonImage*> b;
  for (const auto& p : FExtras)
    if (p) b.push_back(p.data());
  return b;
}

void TVmAscenseurListe::InsererBouton(TVmFlatBoutonImage* ABouton, int APosition) {
  // Dead entries go first, so APosition counts live buttons only. A negative or too large position
  // appends.
  FExtras.erase(std::remove(FExtras.begin(), FExtras.end(), nullptr), FExtras.end());
  if (APosition < 0 || APosition >= static_cast<int>(FExtras.size()))
    FExtras.emplace_back(ABouton);
  else
    FExtras.emplace(FExtras.begin() + APosition, ABouton);
}

void TVmAscenseurListe::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Fills with the palette's Window colour, which AppliquerSkin sets through skinliste_Fond.
  p.fillRect(rect(), palette().window());
}

bool TVmAscenseurListe::Horizontal() const { return FBarre->orientation() == Qt::Horizontal; }

std::vector<int> TVmAscenseurListe::Tailles(const TKrVStringList& AListe) const {
  return Horizontal() ? skinliste_TaillesColonnes(AListe) : skinliste_TaillesLignes(AListe);
}

int TVmAscenseurListe::Trait(const TKrVStringList& AListe) const {
  return skinliste_Ligne(AListe, Horizontal() ? goVertLine : goHorzLine);
}

int TVmAscenseurListe::Fixes(const TKrVStringList& AListe) const {
  return Horizontal() ? AListe.FixedCols() : AListe.FixedRows();
}

int TVmAscenseurListe::Premier(const TKrVStringList& AListe) const {
  return Horizontal() ? AListe.LeftCol() : AListe.TopRow();
}

void TVmAscenseurListe::DefinirPremier(TKrVStringList& AListe, int APremier) const {
  if (Horizontal())
    AListe.SetLeftCol(APremier);
  else
    AListe.SetTopRow(APremier);
}

void TVmAscenseurListe::MajPlage() {
  TKrVStringList* l = FListe->ListeInterne();
  // After rows or columns shrink, the first shown column and row are brought back within their
  // maxima before the range is computed from them.
  if (l->LeftCol() > l->Liste.MaxLeftCol()) l->SetLeftCol(l->Liste.MaxLeftCol());
  if (l->TopRow() > l->Liste.MaxTopRow()) l->SetTopRow(l->Liste.MaxTopRow());
  // The range: the columns (rows) beyond the fixed ones against what the view shows of them.
  const int trait = Trait(*l);
  int fixes = 0;
  // The fixed columns (rows) and their lines are taken from the viewport's extent, so the page is
  // the room the scrolling ones actually get.
  for (int i = 0; i < Fixes(*l); ++i) fixes += (Horizontal() ? l->ColWidths(i) : l->RowHeights(i)) + trait;
  const int vue = Horizontal() ? l->viewport()->width() : l->viewport()->height();
  AppliquerPlage(CalculerPlageBarreListe(Tailles(*l), trait, vue - fixes));
  SuivrePosition();
}

void TVmAscenseurListe::SuivrePosition() {
  // A held thumb is not moved: see the constructor's slider connections.
  if (FGlissement) return;
  const TKrVStringList& l = *FListe->ListeInterne();
  FReglage = true;
  // The first shown element minus the fixed ones is the number scrolled; PositionBarreListe turns
  // it into the pixel value.
  FBarre->setValue(PositionBarreListe(Tailles(l), Trait(l), Premier(l) - Fixes(l)));
  FReglage = false;
}

void TVmAscenseurListe::Glisser(int APosition) {
  TKrVStringList* l = FListe->ListeInterne();
  // No scrolling while a cell is being edited, so the editor stays on its cell.
  if (l == nullptr || l->EditionEnCours()) return;
  DefinirPremier(*l, Fixes(*l) + ElementDePositionBarreListe(Tailles(*l), Trait(*l), APosition, FPlage));
}

void TVmAscenseurListe::DefilerListe(int AAction) {
  TKrVStringList* l = FListe->ListeInterne();
  if (l == nullptr || l->EditionEnCours() || !FPlage.Active) return;
  if (AAction == QAbstractSlider::SliderMove || AAction == QAbstractSlider::SliderNoAction) return;
  // True once the last pixel is shown (value + page − 1 reaches Max). From then on, every action
  // other than a single step back returns here.
  const bool finAtteinte = FBarre->value() + FPlage.Page - 1 >= FPlage.Max;
  if (finAtteinte && AAction != QAbstractSlider::SliderSingleStepSub) return;
  const int visibles = Horizontal() ? l->Liste.VisibleColCount() : l->Liste.VisibleRowCount();
  // A page moves by the number of fully visible columns (rows), at least 1, so a list showing none
  // still moves.
  const int pas = (AAction == QAbstractSlider::SliderPageStepAdd || AAction == QAbstractSlider::SliderPageStepSub)
                      ? std::max(1, visibles)
                      : 1;
  const bool arriere =
      AAction == QAbstractSlider::SliderSingleStepSub || AAction == QAbstractSlider::SliderPageStepSub;
  DefinirPremier(*l, Premier(*l) + (arriere ? -pas : pas));
}

void TVmAscenseurListe::AppliquerPlage(const TPlageBarreListe& APlage) {
  FPlage = APlage;
  FReglage = true;
  // The top value is Max − Page + 1, so at the end value + Page − 1 equals Max. Example: Max 302,
  // Page 150 give the range 1..153. Max stays ≥ Min even when the page covers everything.
  FBarre->setRange(APlage.Min, std::max(APlage.Min, APlage.Max - APlage.Page + 1));
  FBarre->setPageStep(APlage.Page);
  // Disabled when everything fits (Active false); DefilerListe also refuses to act then.
  FBarre->setEnabled(APlage.Active);
  FReglage = false;
}

TVmAscenseurHListe::TVmAscenseurHListe(TVmSkinListe* AListe)
    : TVmAscenseurListe(AListe, Qt::Horizontal), FSelection(new QLabel(this)), FExtraction(new QLabel(this)) {
  FBarre->setObjectName(QStringLiteral("hscrollbar"));
  for (QLabel* l : {FSelection, FExtraction}) {
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
  }
  // Initial sizes. Their widths are the element lengths Disposer gives DisposerBarreListe; their
  // heights are overridden by the bar's thickness.
  FSelection->resize(20, 15);
  FExtraction->resize(50, 15);
}

bool TVmAscenseurHListe::AQuelqueChose() const {
  // Extra buttons do not count here: a bottom bar holding only extras stays hidden.
  return !FBarre->isHidden() || !FSelection->isHidden() || !FExtraction->isHidden();
}

void TVmAscenseurHListe::Disposer() {
  // Order matters: selection, extraction, then the extras, so Elements[0], [1] and [i + 2] below
  // address the same widgets.
  std::vector<TElementBarreListe> e{{!FSelection->isHidden(), FSelection->width(), 1},
                                    {!FExtraction->isHidden(), FExtraction->width(), 1}};
  const std::vector<TVmFlatBoutonImage*> extras = BoutonsSupplementaires();
  for (auto* b : extras) e.push_back({!b->isHidden(), 0, 1});
  const TDispositionBarreListe d = DisposerBarreListe(false, size(), e);
  if (!FSelection->isHidden()) FSelection->setGeometry(d.Elements[0]);
  if (!FExtraction->isHidden()) FExtraction->setGeometry(d.Elements[1]);
  for (size_t i = 0; i < extras.size(); ++i)
    if (!extras[i]->isHidden()) extras[i]->setGeometry(d.Elements[i + 2]);
  FBarre->setGeometry(d.Barre);
}

TVmAscenseurVListe::TVmAscenseurVListe(TVmSkinListe* AListe) : TVmAscenseurListe(AListe, Qt::Vertical) {
  FBarre->setObjectName(QStringLiteral("vscrollbar"));
}

bool TVmAscenseurVListe::AQuelqueChose() const {
  // Any level count above zero keeps the bar shown, whatever the level buttons' own visibility.
  if (!FBarre->isHidden() || FListe->NombreNiveaux() > 0) return true;
  for (int i = 0; i < 5; ++i)
    if (FListe->BoutonOutil(i) != nullptr && !FListe->BoutonOutil(i)->isHidden()) return true;
  return false;
}

void TVmAscenseurVListe::Disposer() {
  std::vector<TElementBarreListe> e;
  std::vector<QWidget*> w;
  // The five tool-button slots always take an entry, even when empty, with a 4-pixel gap after
  // each visible one. w keeps a null beside each empty slot so indices stay aligned with e.
  for (int i = 0; i < 5; ++i) {
    TVmFlatBoutonImage* b = FListe->BoutonOutil(i);
    e.push_back({b != nullptr && !b->isHidden(), 0, 4});
    w.push_back(b);
  }
  // The levels from the no-accumulation button down to level 0.
  std::vector<QWidget*> niveaux;
  niveaux.push_back(FListe->BoutonNiveau(5));
  // Level i carries caption n − i, so walking from n − 1 down to 0 shows captions 1, 2, …, n top
  // to bottom. Example: with 3 levels, buttons 2, 1, 0 read "1", "2", "3".
  for (int i = FListe->NombreNiveaux() - 1; i >= 0; --i) niveaux.push_back(FListe->BoutonNiveau(i));
  int dernier = -1;
  for (QWidget* n : niveaux) {
    e.push_back({n != nullptr && !n->isHidden(), 0, 1});
    w.push_back(n);
    if (e.back().Visible) dernier = static_cast<int>(e.size()) - 1;
  }
  // The last visible level button gets 3 more pixels, separating the level group from the extra
  // buttons.
  if (dernier >= 0) e[dernier].Ecart += 3;
  for (auto* b : BoutonsSupplementaires()) {
    e.push_back({!b->isHidden(), 0, 1});
    w.push_back(b);
  }
  const TDispositionBarreListe d = DisposerBarreListe(true, size(), e);
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] != nullptr && e[i].Visible) w[i]->setGeometry(d.Elements[i]);
  FBarre->setGeometry(d.Barre);
}

// ---- sort cursor

TCurseurTri::TCurseurTri(TVmSkinListe* AListe, int ANumero, QWidget* AParent)
    : QWidget(AParent), FListe(AListe), FNumero(ANumero), FImage(new QLabel(this)), FLibelle(new QLabel(this)) {
  // The label stays hidden until SetLibelle gives it text. Both children are filtered, so a press
  // on either the picture or the label starts a drag.
  FLibelle->hide();
  FImage->installEventFilter(this);
  FLibelle->installEventFilter(this);
}

void TCurseurTri::SetImage(const QImage& AImage) {
  QPixmap p = QPixmap::fromImage(AImage);
  // Magenta, the strip's key colour, becomes transparent around the cursor's picture.
  p.setMask(p.createMaskFromColor(QColor(255, 0, 255)));
  FImage->setPixmap(p);
  FImage->resize(p.size());
}

void TCurseurTri::SetLibelle(const QString& ATexte) {
  FLibelle->setText(ATexte);
  FLibelle->adjustSize();
  FLibelle->setVisible(!ATexte.isEmpty());
}

void TCurseurTri::Ajuster(int AHauteur) {
  const int h = std::max(AHauteur, 1);
  // Picture and label are centred vertically in the given height, the label 3 pixels right of the
  // picture. The widget's width includes the label only when it is shown.
  FImage->move(0, (h - FImage->height()) / 2);
  FLibelle->move(FImage->width() + 3, (h - FLibelle->height()) / 2);
  resize(FImage->width() + (FLibelle->isHidden() ? 0 : 3 + FLibelle->width()), h);
}

bool TCurseurTri::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  switch (AEvenement->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(AEvenement);
      if (m->button() != Qt::LeftButton) break;
      // When TerminerSaisieEnCours(false) answers true, the press is swallowed and no drag starts.
      if (TerminerSaisieEnCours(false)) return true;
      FGlisse = true;
      // The distance from the cursor's left edge to the pointer: the press position in the child
      // plus the child's offset. Moves subtract it, so the grabbed point stays under the pointer.
      FDecalage = qRound(m->position().x()) + static_cast<QWidget*>(AObjet)->x();
      // The pressed part keeps the mouse (and hides the pointer) until the release.
      static_cast<QWidget*>(AObjet)->grabMouse(Qt::BlankCursor);
      return true;
    }
    case QEvent::MouseMove:
      if (FGlisse) {
        auto* m = static_cast<QMouseEvent*>(AEvenement);
        // The pointer taken in the band's coordinates (the cursor's parent), since GlisserCurseur
        // positions the cursor within the band.
        const int x = parentWidget()->mapFromGlobal(m->globalPosition().toPoint()).x();
        FListe->GlisserCurseur(this, x - FDecalage);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (FGlisse) {
        FGlisse = false;
        static_cast<QWidget*>(AObjet)->releaseMouse();
        auto* m = static_cast<QMouseEvent*>(AEvenement);
        // The drop uses the pointer's own abscissa, not the cursor's edge, so the column under the
        // pointer is the one chosen.
        const int x = parentWidget()->mapFromGlobal(m->globalPosition().toPoint()).x();
        FListe->DeposerCurseur(this, x);
        return true;
      }
      break;
    case QEvent::MouseButtonDblClick:
      // Only a double click on the picture is acted on; a double click on the label goes on to the
      // base filter.
      if (AObjet == FImage) {
        FListe->DoubleCliqueCurseur(FNumero);
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(AObjet, AEvenement);
}

// ---- published faces

Qt::Alignment TInfosLibelle::Alignment() const { return FLabel->alignment(); }
void TInfosLibelle::SetAlignment(Qt::Alignment A) { FLabel->setAlignment(A); }
QFont TInfosLibelle::Font() const { return FLabel->font(); }
void TInfosLibelle::SetFont(const QFont& AFont) { FLabel->setFont(AFont); }
QString TInfosLibelle::Caption() const { return FLabel->text(); }
void TInfosLibelle::SetCaption(const QString& ATexte) {
  FLabel->setText(ATexte);
  if (FAutosize) {
    // With autosize the width follows the text plus 10 pixels, and the bottom bar is laid out
    // again for the new length.
    FLabel->resize(QFontMetrics(FLabel->font()).horizontalAdvance(ATexte) + 10, FLabel->height());
    FListeMere->Disposer();
  }
}
int TInfosLibelle::Width() const { return FLabel->width(); }
void TInfosLibelle::SetWidth(int ALargeur) {
  // A set width is ignored while autosize is on: the text decides the width.
  if (FAutosize) return;
  FLabel->resize(std::max(0, ALargeur), FLabel->height());
  FListeMere->Disposer();
}
void TInfosLibelle::SetVisible(bool AVisible) {
  FVisible = AVisible;
  // Hiding the label changes what AQuelqueChose and the bar's layout see, hence the re-layout.
  FLabel->setHidden(!AVisible);
  FListeMere->Disposer();
}
void TInfosLibelle::SetAutosize(bool A) {
  FAutosize = A;
  if (A) {
    FLabel->resize(QFontMetrics(FLabel->font()).horizontalAdvance(FLabel->text()), FLabel->height());
    FListeMere->Disposer();
  }
}
QString TInfosLibelle::Hint() const { return FLabel->toolTip(); }
void TInfosLibelle::SetHint(const QString& A) { FLabel->setToolTip(A); }

// The label's single alignment holds two properties: Alignment is its horizontal part and Layout
// its vertical part. Each setter keeps the other part as it was.
Qt::Alignment TInfosZoneLibre::Alignment() const { return FLabel->alignment() & Qt::AlignHorizontal_Mask; }
void TInfosZoneLibre::SetAlignment(Qt::Alignment A) {
  FLabel->setAlignment((A & Qt::AlignHorizontal_Mask) | (FLabel->alignment() & Qt::AlignVertical_Mask));
}
Qt::Alignment TInfosZoneLibre::Layout() const { return FLabel->alignment() & Qt::AlignVertical_Mask; }
void TInfosZoneLibre::SetLayout(Qt::Alignment A) {
  FLabel->setAlignment((A & Qt::AlignVertical_Mask) | (FLabel->alignment() & Qt::AlignHorizontal_Mask));
}
QFont TInfosZoneLibre::Font() const { return FLabel->font(); }
void TInfosZoneLibre::SetFont(const QFont& AFont) { FLabel->setFont(AFont); }
QString TInfosZoneLibre::Caption() const { return FLabel->text(); }
void TInfosZoneLibre::SetCaption(const QString& ATexte) {
  // The same text again neither changes nor re-places the zone.
  if (ATexte == FLabel->text()) return;
  FLabel->setText(ATexte);
  FListeMere->PlacerZoneLibre();
}
void TInfosZoneLibre::SetVisible(bool AVisible) {
  // Visibility is not applied to the panel here: PlacerZoneLibre decides whether it is shown.
  FVisible = AVisible;
  FListeMere->PlacerZoneLibre();
}
QString TInfosZoneLibre::Hint() const { return FPanel->toolTip(); }
void TInfosZoneLibre::SetHint(const QString& A) {
  // Set on both, so the hint shows over the label and over the panel's margins.
  FPanel->setToolTip(A);
  FLabel->setToolTip(A);
}
void TInfosZoneLibre::SetCouleurFond(TColor ACouleur) {
  FCouleurFond = ACouleur;
  skinliste_Fond(FPanel, ACouleur);
}

TRestaurationVisibilite::~TRestaurationVisibilite() {
  // When the object goes, the control hidden by ViderColonnes is shown again, provided FControle
  // is still set.
  if (FControle) FControle->show();
}

// ---- the skinned list

TVmSkinListe::TVmSkinListe(QWidget* AParent) : TVmSkinListe(AParent, true) {}

TVmSkinListe::TVmSkinListe(QWidget* AParent, bool AConstruire)
    : TVmCustomPanelArrondi(AParent), TRelaisSkinnable(this) {
  // With false nothing is built until Construire is called; a second Construire returns at once
  // once the inner list exists.
  if (AConstruire) Construire();
}

TVmSkinListe::~TVmSkinListe() {
  // The inner list's events point here: cut them before the children go.
  if (FListe != nullptr) {
    // Filters and callbacks capture this object. The inner grid is a child, deleted only after
    // this body has run, so anything it raised meanwhile would reach a half-destroyed object.
    FListe->removeEventFilter(this);
    FListe->viewport()->removeEventFilter(this);
    FListe->Peinture = TKrVPeintureListe{};
    FListe->Liste.OnKrVHint = {};
    FListe->Liste.SurTailleColonneChangee = {};
    FListe->OnClick = {};
    FListe->OnColWidthsChanged = {};
    FListe->OnColumnMoved = {};
    FListe->OnDblClick = {};
    FListe->OnMouseEnter = {};
    FListe->OnMouseLeave = {};
    FListe->OnPreTopLeftChanged = {};
    FListe->OnRowCountChanged = {};
    FListe->OnRowHeightsChanged = {};
    FListe->OnRowMoved = {};
    FListe->OnSelectCell = {};
    FListe->OnTopLeftChanged = {};
    FListe->SurAccederCouleursFantome = {};
    FListe->SurAccederInfoFantome = {};
    FListe->SurContinuerEdition = {};
    FListe->SurCreation = {};
    FListe->SurDeplacement = {};
    FListe->SurModification = {};
    FListe->SurParseur = {};
    FListe->SurRequeteCreation = {};
    FListe->SurRequeteDeplacement = {};
    FListe->SurRequeteModification = {};
    FListe->SurRequeteSelection = {};
    FListe->SurRequeteSuppression = {};
    FListe->SurSelection = {};
    FListe->SurSuppression = {};
    FListe->SurTerminerCreation = {};
    FListe->SurTerminerEdition = {};
  }
}

TKrVStringList* TVmSkinListe::CreerListe() { return new TKrVStringList(this); }

bool TVmSkinListe::event(QEvent* AEvenement) {
  // The skin handler sees every event before the panel does.
  FSkin.TraiterEvenement(AEvenement);
  return TVmCustomPanelArrondi::event(AEvenement);
}

void TVmSkinListe::Construire() {
  if (FListe != nullptr) return;
  Arrondi().SetParentRayonCourbure(false);
  Arrondi().SetParentCoinsArrondis(false);
  // Radius 8 on the lower-right corner only; Disposer later switches that corner on or off with
  // the bars.
  Arrondi().SetRayonCourbure(8);
  Arrondi().SetCoinsArrondis(akBasDroit);
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* s) { AppliquerSkin(s); });
  setFocusPolicy(Qt::NoFocus);

  FBandeTri = new QWidget(this);
  FBandeTri->installEventFilter(this);
  FBandeTri->hide();

  FListe = CreerListe();
  FListe->setParent(this);
  // The grid's own bars are off: the bars of this panel scroll it, counted in pixels.
  FListe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FListe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FListe->Liste.Skinne = true;
  FListe->Peinture.Skinne = true;
  FListe->Peinture.CreateBitmap = cbNone;
  FListe->SetBordureSimple(false);
  // Tab reaches the list too: the screens are worked without the mouse.
  FListe->setFocusPolicy(Qt::StrongFocus);
  FListe->setFont(font());
  FListe->Liste.SetDefaultMinColWidth(16);
  FListe->Liste.SetDefaultRowHeight(24);
  // Thumb tracking is off on the grid; the drag is handled by Glisser.
  FListe->Liste.SetOptions(FListe->Liste.Options() & ~goThumbTracking);
  FListe->installEventFilter(this);
  FListe->viewport()->installEventFilter(this);
  FListe->viewport()->setMouseTracking(true);

  FBarreV = new TVmAscenseurVListe(this);
  FBarreH = new TVmAscenseurHListe(this);
  FInfosSelection = std::make_unique<TInfosLibelle>(this, FBarreH->LabelSelection());
  FInfosExtraction = std::make_unique<TInfosLibelle>(this, FBarreH->LabelExtraction());
  // The free zone lives inside the grid's viewport, under the last row, and scrolls with nothing.
  auto* panel = new QWidget(FListe->viewport());
  panel->setBackgroundRole(QPalette::Window);  // not the viewport's base colour
  auto* label = new QLabel(panel);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(skinliste_PoliceGrasse(9));
  // Black text on the zone's light background.
  skinliste_Texte(label, 0x000000);
  panel->hide();
  panel->installEventFilter(this);
  label->installEventFilter(this);
  FInfosZone = std::make_unique<TInfosZoneLibre>(this, panel, label);

  // Callbacks are wired before the first layout, so the resize and layout steps below already go
  // through them.
  BrancherEvenements();
  FMaitreCurseur = skinliste_ImageRessource(QStringLiteral("TriCurseur"));
  resize(FListe->ColCount() * FListe->DefaultColWidth(), FListe->RowCount() * FListe->DefaultRowHeight());
  // A null skin gives the mouse colour set until the skin handler calls AppliquerSkin with real
  // data. Disposer comes last because it reads the bars' visibility, which the preceding steps set
  // up.
  AppliquerSkin(nullptr);
  Disposer();
}

void TVmSkinListe::BrancherEvenements() {
  TKrVStringList* l = FListe;
  // Handlers receive this panel as sender, not the inner grid, so code written against the panel
  // never sees the grid.
  QObject* const moi = this;
  l->OnClick = [this, moi](TKrVStringList*) { if (OnClick) OnClick(moi); };
  l->OnDblClick = [this, moi](TKrVStringList*) { if (OnDblClick) OnDblClick(moi); };
  l->OnMouseEnter = [this, moi](TKrVStringList*) {
    if (OnMouseEnter) OnMouseEnter(moi);
    FHintCourant.clear();
    FListe->setToolTip({});
  };
  l->OnMouseLeave = [this, moi](TKrVStringList*) { if (OnMouseLeave) OnMouseLeave(moi); };
  l->OnPreTopLeftChanged = [this, moi](TKrVStringList*, TListCoord a, TListCoord n) {
    if (OnPreTopLeftChanged) OnPreTopLeftChanged(moi, a, n);
  };
  l->OnRowMoved = [this, moi](TKrVStringList*, int f, int t) { if (OnRowMoved) OnRowMoved(moi, f, t); };
  l->OnSelectCell = [this, moi](TKrVStringList*, int c, int r, bool& ok) { if (OnSelectCell) OnSelectCell(moi, c, r, ok); };
  l->OnColumnMoved = [this, moi](TKrVStringList*, int f, int t) {
    // Column and size changes re-lay out the panel and reset the horizontal range before the
    // handler runs, so the handler sees bars that match the new columns.
    Disposer();
    if (OnColumnMoved) OnColumnMoved(moi, f, t);
  };
  l->OnColWidthsChanged = [this, moi](TKrVStringList*) {
    Disposer();
    FBarreH->MajPlage();
    if (OnColWidthsChanged) OnColWidthsChanged(moi);
  };
  l->Liste.SurTailleColonneChangee = [this, moi](TKrVListeColonnes*, int n) {
    Disposer();
    FBarreH->MajPlage();
    if (SurTailleColonneChangee) SurTailleColonneChangee(moi, n);
  };
  l->Liste.OnKrVHint = [this, moi](TKrVListeColonnes*, int c, int r) {
    // Without a handler the grid gets an empty hint.
    return OnKrVHint ? OnKrVHint(moi, c, r) : QString();
  };
  l->OnRowHeightsChanged = [this, moi](TKrVStringList*) {
    Disposer();
    FBarreV->MajPlage();
    if (OnRowHeightsChanged) OnRowHeightsChanged(moi);
  };
  l->OnRowCountChanged = [this, moi](TKrVStringList*) {
    FBarreV->MajPlage();
    if (OnRowCountChanged) OnRowCountChanged(moi);
    PlacerZoneLibre();
  };
  l->OnTopLeftChanged = [this, moi](TKrVStringList*) {
    // A scroll repaints, re-places band and zone, and moves both thumbs to the new first column
    // and row.
    FListe->viewport()->update();
    Disposer();
    FBarreH->SuivrePosition();
    FBarreV->SuivrePosition();
    if (OnTopLeftChanged) OnTopLeftChanged(moi);
  };
  l->Peinture.SurAfficherInfos = [this] {
    // Raised from the grid's painting: counters are refreshed on each paint before the handler
    // runs.
    MajCompteurs();
    if (SurAfficherInfos) SurAfficherInfos();
  };
  l->Peinture.SurAccederAuPremier = [this](TListCoord k) { return SurAccederAuPremier ? SurAccederAuPremier(k) : false; };
  l->Peinture.SurAvancer = [this](TListCoord k) { return SurAvancer ? SurAvancer(k) : false; };
  l->Peinture.SurSauverPointeurs = [this] { if (SurSauverPointeurs) SurSauverPointeurs(); };
  l->Peinture.SurRestaurerPointeurs = [this] { if (SurRestaurerPointeurs) SurRestaurerPointeurs(); };
  l->Peinture.OnDrawCell = [this](int c, int r, QRect& rect, TListKrVDrawState s) {
    if (OnDrawCell) OnDrawCell(c, r, rect, s);
  };
  l->SurSelection = [this, moi](TKrVStringList*) { if (SurSelection) SurSelection(moi); };
  l->SurSuppression = [this, moi](TKrVStringList*) { if (SurSuppression) SurSuppression(moi); };
  l->SurModification = [this, moi](TKrVStringList*) { if (SurModification) SurModification(moi); };
  l->SurDeplacement = [this, moi](TKrVStringList*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    if (SurDeplacement) SurDeplacement(moi, b, m, x, y);
  };
  l->SurAccederInfoFantome = [this, moi](TKrVStringList*, int c, int r) {
    return SurAccederInfoFantome ? SurAccederInfoFantome(moi, c, r) : QString();
  };
  l->SurCreation = [this, moi](TKrVStringList*) { return SurCreation ? SurCreation(moi) : false; };
  l->SurParseur = [this, moi](TKrVStringList*, const QString& s) { return SurParseur ? SurParseur(moi, s) : -1; };
  auto requete = [moi](const std::function<bool(QObject*, TListCoord)>& AEvenement, TListCoord k) {
    // Without a handler every request is granted (true).
    return AEvenement ? AEvenement(moi, k) : true;
  };
  l->SurRequeteSelection = [this, requete](TKrVStringList*, TListCoord k) { return requete(SurRequeteSelection, k); };
  l->SurRequeteSuppression = [this, requete](TKrVStringList*, TListCoord k) { return requete(SurRequeteSuppression, k); };
  l->SurRequeteDeplacement = [this, requete](TKrVStringList*, TListCoord k) { return requete(SurRequeteDeplacement, k); };
  l->SurRequeteModification = [this, requete](TKrVStringList*, TListCoord k) {
    return requete(SurRequeteModification, k);
  };
  l->SurRequeteCreation = [this, requete](TKrVStringList*, TListCoord k) { return requete(SurRequeteCreation, k); };
  // Ghost-row colours: a handler decides when present. Otherwise the background is the selection
  // colour while the pointer is over the grid, green outside it in moving mode, red in any other
  // mode; the text is white.
  l->SurAccederCouleursFantome = [this, moi](TKrVStringList*, TColor& fond, TColor& forme) {
    if (SurAccederCouleursFantome) {
      SurAccederCouleursFantome(moi, fond, forme);
      return;
    }
    const bool dedans = FListe->rect().contains(FListe->mapFromGlobal(QCursor::pos()));
    if (dedans)
      fond = FListe->GetCouleurSelection();
    else if (FListe->ModeEdition() == meDeplacement)
      fond = skinliste_Vert;
    else
      fond = skinliste_Rouge;
    forme = skinliste_Blanc;
  };
  // The edition's continuation and ends pass the inner list itself.
  l->SurContinuerEdition = [this](TKrVStringList* s, TListCoord k, TypeToucheDeValidation t, TListCoord& o) {
    // Without a handler the edit goes on to the next column.
    if (SurContinuerEdition)
      SurContinuerEdition(s, k, t, o);
    else
      FListe->ContinuerEditionColonneSuivante(s, k, t, o);
  };
  l->SurTerminerEdition = [this](TKrVStringList* s) { if (SurTerminerEdition) SurTerminerEdition(s); };
  // Without a handler the creation end is accepted (true).
  l->SurTerminerCreation = [this](TKrVStringList* s) { return SurTerminerCreation ? SurTerminerCreation(s) : true; };
}

bool TVmSkinListe::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Viewport mouse events are forwarded but not consumed: each case breaks to the base filter and
  // the grid still receives the event.
  if (FListe != nullptr && AObjet == FListe->viewport()) {
    switch (AEvenement->type()) {
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(AEvenement);
        GererHintCellule(m->position().toPoint());
        if (OnMouseMove) OnMouseMove(this, m->button(), m->modifiers(), m->position().x(), m->position().y());
        break;
      }
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(AEvenement);
        if (OnMouseDown) OnMouseDown(this, m->button(), m->modifiers(), m->position().x(), m->position().y());
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(AEvenement);
        if (OnMouseUp) OnMouseUp(this, m->button(), m->modifiers(), m->position().x(), m->position().y());
        break;
      }
      case QEvent::Resize:
        // A viewport resize changes the visible extents, so both ranges and the free zone are
        // redone.
        MajPlages();
        PlacerZoneLibre();
        break;
      default: break;
    }
  } else if (AObjet == FListe && AEvenement->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(AEvenement);
    if (OnKeyDown) OnKeyDown(this, k->key(), k->modifiers());
  } else if (FBandeTri != nullptr && AObjet == FBandeTri) {
    // Every release on the band is consumed; only the left button chooses a sort column.
    if (AEvenement->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(AEvenement);
      if (m->button() == Qt::LeftButton) CliquerBandeTri(m->position().toPoint().x());
      return true;
    }
    // A band resize re-places the cursors centred on their columns.
    if (AEvenement->type() == QEvent::Resize) PlacerCurseursTri();
  } else if (FInfosZone && (AObjet == FInfosZone->Panel() || AObjet == FInfosZone->Label()) &&
             AEvenement->type() == QEvent::MouseButtonPress) {
    // A press on the free zone ends the input in progress and is consumed, so it does not reach
    // the viewport beneath.
    if (IControleDynamiqueSaisie* c = CrochetSaisie()) c->TerminerSaisie(true);
    return true;
  }
  return TVmCustomPanelArrondi::eventFilter(AObjet, AEvenement);
}

void TVmSkinListe::resizeEvent(QResizeEvent* AEvenement) {
  TVmCustomPanelArrondi::resizeEvent(AEvenement);
  Disposer();
}

// ---- skin

QImage TVmSkinListe::Recolorer(const QImage& AMaitre) const {
  // Pictures are drawn in the olive set. Each of its seven colours is mapped to the same role of
  // the current set, so a master recolours to any skin.
  QImage i = AMaitre;
  if (i.isNull()) return i;
  const TJeuxCouleurs source = JeuCouleursOlive();
  const TJeuxCouleurs& d = FJeuCourant;
  TBitmapChangeColor r;
  r.AjouterCouleursEnCorrespondance(source.CouleurSombre, d.CouleurSombre);
  r.AjouterCouleursEnCorrespondance(source.CouleurFoncee, d.CouleurFoncee);
  r.AjouterCouleursEnCorrespondance(source.CouleurMoyen2, d.CouleurMoyen2);
  r.AjouterCouleursEnCorrespondance(source.CouleurMoyen1, d.CouleurMoyen1);
  r.AjouterCouleursEnCorrespondance(source.CouleurClaire, d.CouleurClaire);
  r.AjouterCouleursEnCorrespondance(source.CouleurLegere, d.CouleurLegere);
  r.AjouterCouleursEnCorrespondance(source.CouleurLight, d.CouleurLight);
  r.IgnoreNiveauxGris = !TUtilitairesCouleur::EstUnNiveauDeGris(d.CouleurSombre);
  r.ChangeImage(i);
  return i;
}

void TVmSkinListe::RecolorerImages() {
  // Each image is recoloured from its untouched master in FMaitres, never from a previous
  // recolouring, so successive skins do not drift.
  for (auto& [w, maitre] : FMaitres) {
    auto* b = static_cast<TVmFlatBoutonImage*>(w);
    TGraphique g(TClasseGraphique::TBitmap);
    g.Image = Recolorer(maitre);
    b->SetImage(&g);
  }
  for (TCurseurTri* c : FCurseurs)
    if (c != nullptr) c->SetImage(Recolorer(FMaitreCurseur));
}

void TVmSkinListe::AppliquerSkin(TVmbsSkinData* ASkinData) {
  // No skin data, or a set with no colours, falls back to the mouse set.
  FJeuCourant = ASkinData != nullptr ? ASkinData->SkinJeuxCouleurs() : JeuCouleursSouris();
  if (FJeuCourant.EstVide()) FJeuCourant = JeuCouleursSouris();
  const TJeuxCouleurs& j = FJeuCourant;
  skinliste_Fond(this, j.CouleurMoyen1);
  FListe->AppliquerCouleursSkin(j);
  TKrVPeintureListe& p = FListe->Peinture;
  p.FixedColor = j.CouleurLight;
  p.CouleurTitre = j.CouleurFoncee;
  // Data rows keep a white background whatever the skin.
  p.Color = skinliste_Blanc;
  // The selection colour is reset to that of a freshly built painter, independent of the skin.
  p.CouleurSelection = TKrVPeintureListe{}.CouleurSelection;
  p.CouleurFond = j.CouleurLight;
  p.CouleurLignesDonnees = j.CouleurMoyen1;
  p.CouleurLignesFixes = j.CouleurMoyen1;
  p.CreateColor = CouleurFondCreation();
  p.CouleurTexteCreation = CouleurTexteCreation();
  skinliste_Fond(FBarreV, j.CouleurMoyen1);
  skinliste_Fond(FBarreH, j.CouleurMoyen1);
  skinliste_Fond(FBarreH->LabelExtraction(), j.CouleurFoncee);
  skinliste_Texte(FBarreH->LabelExtraction(), skinliste_Blanc);
  skinliste_Fond(FBarreH->LabelSelection(), skinliste_Gris);
  skinliste_Texte(FBarreH->LabelSelection(), skinliste_Blanc);
  skinliste_Fond(FBandeTri, j.CouleurLight);
  FInfosZone->SetCouleurFond(j.CouleurLight);
  if (FMenuTri != nullptr) {
    QPalette m = FMenuTri->palette();
    m.setColor(QPalette::Window, VersQColor(j.CouleurMoyen1));
    m.setColor(QPalette::WindowText, VersQColor(j.CouleurFoncee));
    FMenuTri->setPalette(m);
  }
  RecolorerImages();
  FListe->viewport()->update();
  update();
}

TColor TVmSkinListe::GetCouleurLegereListe() const {
  // The skin handler's accessor is non-const, hence the cast. Without skin data the grey is
  // returned.
  TVmbsSkinData* s = const_cast<TVmSkinListe*>(this)->FSkin.GetVmSkinData();
  return s != nullptr ? s->SkinJeuxCouleurs().CouleurLegere : RenduCouleurGrise;
}

TColor TVmSkinListe::GetCouleurLegereListe(const TKrVStringList* AListe) {
  // Only a grid painted skinned whose parent widget is a skinned list gets that list's light
  // colour; any other grid gets white.
  if (AListe != nullptr && AListe->Peinture.Skinne)
    if (auto* s = dynamic_cast<const TVmSkinListe*>(AListe->parentWidget())) return s->GetCouleurLegereListe();
  return RenduCouleurBlanche;
}

// ---- layout

void TVmSkinListe::Disposer() {
  // Geometry changes raise resize events that lead back here; the flag keeps a call made during
  // layout from starting a second one.
  if (FListe == nullptr || FDisposition) return;
  FDisposition = true;
  // The bars' visibility is settled first because DisposerSkinListe needs it to size the list.
  FBarreH->setVisible(FBarreH->AQuelqueChose());
  FBarreV->setVisible(FBarreV->AQuelqueChose());
  const TDispositionSkinListe d =
      DisposerSkinListe({width(), height(), !FBarreV->isHidden(), !FBarreH->isHidden(), FNombreTris > 0});
  FBandeTri->setVisible(FNombreTris > 0);
  if (FNombreTris > 0) FBandeTri->setGeometry(d.BandeTri);
  if (!FBarreV->isHidden()) {
    FBarreV->setGeometry(d.BarreDroite);
    FBarreV->Disposer();
  }
  if (!FBarreH->isHidden()) {
    FBarreH->setGeometry(d.BarreBas);
    FBarreH->Disposer();
  }
  FListe->setGeometry(d.Liste);
  const TCoinsArrondis coins = d.CoinArrondi ? akBasDroit : 0;
  // The region is refreshed on every layout, since the panel's size may have changed even when the
  // corners have not.
  if (Arrondi().CoinsArrondis() != coins) Arrondi().SetCoinsArrondis(coins);
  Arrondi().SetMAJRegion(true);
  update();
  FDisposition = false;
  // These run after the guard is released, because they depend on the final geometry of the grid
  // and the band.
  PlacerZoneLibre();
  VerifierCurseursTri();
  PlacerCurseursTri();
}

void TVmSkinListe::MajPlages() {
  if (FListe == nullptr) return;
  FBarreH->MajPlage();
  FBarreV->MajPlage();
}

Qt::Orientations TVmSkinListe::ScrollBars() const {
  Qt::Orientations o;
  // These read the inner scroll bars, not the bar widgets: a bar widget may stay shown for its
  // buttons.
  if (!FBarreV->Barre()->isHidden()) o |= Qt::Vertical;
  if (!FBarreH->Barre()->isHidden()) o |= Qt::Horizontal;
  return o;
}

void TVmSkinListe::SetScrollBars(Qt::Orientations ABarres) {
  FBarreV->Barre()->setHidden(!(ABarres & Qt::Vertical));
  FBarreH->Barre()->setHidden(!(ABarres & Qt::Horizontal));
  // Layout first, then ranges, so the ranges are computed from the final viewport size.
  Disposer();
  MajPlages();
}

bool TVmSkinListe::Enabled() const { return FListe->isEnabled(); }
void TVmSkinListe::SetEnabled(bool A) { FListe->setEnabled(A); }

void TVmSkinListe::SetBorderStyle(bool ASimple) {
  // FBordure adds 4 pixels to GetLargeurTotaleColonnes.
  FBordure = ASimple;
  FListe->SetBordureSimple(ASimple);
}
void TVmSkinListe::SetFixedColor(TColor A) {
  FListe->Peinture.FixedColor = A;
  FListe->viewport()->update();
}
void TVmSkinListe::SetCreateColor(TColor A) {
  FListe->Peinture.CreateColor = A;
  FListe->viewport()->update();
}
void TVmSkinListe::SetCreateBitmap(TCreateBitmap A) {
  FListe->Peinture.CreateBitmap = A;
  FListe->viewport()->update();
}
QString TVmSkinListe::LibelleCreationCourt() const { return FListe->Peinture.LibelleCreationCourt; }
void TVmSkinListe::SetLibelleCreationCourt(const QString& A) {
  FListe->Peinture.LibelleCreationCourt = A;
  FListe->viewport()->update();
}
QString TVmSkinListe::LibelleCreationLong() const { return FListe->Peinture.LibelleCreationLong; }
void TVmSkinListe::SetLibelleCreationLong(const QString& A) {
  FListe->Peinture.LibelleCreationLong = A;
  FListe->viewport()->update();
}

// ---- forwarded operations with a step of their own

void TVmSkinListe::SetColCount(int n) {
  FListe->SetColCount(n);
  // Column count and widths change the horizontal pixel range.
  FBarreH->MajPlage();
}

int TVmSkinListe::AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne) {
  const int n = FListe->AjouterInfoColonne(std::move(AColonne));
  FBarreH->MajPlage();
  return n;
}

int TVmSkinListe::AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre, TKrVDrawCellProc ACreation,
                                 TKrVDrawCellProc ACellule, TKrVEditCellProc AEdition, const QString& AHintTitre) {
  const int n = FListe->AjouterColonne(ANom, ALargeur, std::move(ATitre), std::move(ACreation), std::move(ACellule),
                                       std::move(AEdition), AHintTitre);
  FBarreH->MajPlage();
  return n;
}

void TVmSkinListe::SetColVisibleParNum(int n, bool AVisible) {
  FListe->SetColVisibleParNum(n, AVisible);
  VerifierCurseursTri();
  PlacerCurseursTri();
}

void TVmSkinListe::ViderColonnes(bool AMasquer, std::unique_ptr<TRestaurationVisibilite>& ARestauration) {
  // Dropping an earlier restoration object shows the list again before it may be hidden once more.
  ARestauration.reset();
  if (AMasquer && isVisible()) {
    // The list stays hidden while its columns are cleared; the caller shows it again by releasing
    // ARestauration.
    ARestauration = std::make_unique<TRestaurationVisibilite>(this);
    hide();
  }
  FListe->ViderColonnes();
}

TVmFlatBoutonImage* TVmSkinListe::AjouterBoutonAscenseur(bool AVertical, int APosition) {
  TVmAscenseurListe* barre = AVertical ? static_cast<TVmAscenseurListe*>(FBarreV) : FBarreH;
  auto* b = new TVmFlatBoutonImage(barre);
  b->show();
  // Created shown, then inserted and laid out in the chosen bar.
  barre->InsererBouton(b, APosition);
  barre->Disposer();
  return b;
}

int TVmSkinListe::GetLargeurTotaleColonnes() const {
  const int ligne = skinliste_Ligne(*FListe, goVertLine);
  int t = 1;
  for (int i = 0; i < FListe->ColCount(); ++i) t += FListe->ColWidths(i) + (i > 0 ? ligne : 0);
  t += !FBarreV->isHidden() ? FBarreV->width() : 1;
  if (FBordure) t += 4;
  return t;
}

int TVmSkinListe::GetLargeurColIdealeParNum(int n) const {
  // The width column n should get for the columns to fill the panel exactly. Example: panel 200
  // wide, total 129, column 60 wide gives 131.
  return width() + FListe->GetLargeurColParNum(n) - GetLargeurTotaleColonnes();
}

int TVmSkinListe::GetLargeurColIdealeParNom(const QString& ANom) const {
  const int n = FListe->GetNumColParNom(ANom);
  // Column numbers start at 1; a number not above 0 gives 0.
  return n > 0 ? GetLargeurColIdealeParNum(n) : 0;
}

// ---- tool buttons and levels

void TVmSkinListe::SetAvecBouton(int i, bool A) {
  if (!A) {
    if (FBoutons[i] != nullptr) {
      // The master is dropped with its button, so RecolorerImages never touches a deleted widget.
      auto it = std::find_if(FMaitres.begin(), FMaitres.end(), [&](const auto& m) { return m.first == FBoutons[i]; });
      if (it != FMaitres.end()) FMaitres.erase(it);
      delete FBoutons[i];
      FBoutons[i] = nullptr;
      Disposer();
    }
    return;
  }
  // Asking twice for a button keeps the first one.
  if (FBoutons[i] != nullptr) return;
  auto* b = new TVmFlatBoutonImage(FBarreV);
  // A single glyph is turned into the six-state strip, kept as master, then recoloured for the
  // current skin.
  const QImage maitre = skinliste_Bande(skinliste_ImageRessource(QString::fromLatin1(skinliste_ImagesBoutons[i])));
  FMaitres.emplace_back(b, maitre);
  TGraphique g(TClasseGraphique::TBitmap);
  g.Image = Recolorer(maitre);
  b->SetImage(&g);
  // -1 lets Qt pick the tooltip duration from the text's length.
  b->setToolTipDuration(-1);
  // Each group index gives a button its own group. The expand and stat buttons also allow all up,
  // so they toggle down and up.
  if (i == 1) b->SetGroupIndex(1);
  if (i == 3) {
    b->SetGroupIndex(2);
    b->SetAllowAllUp(true);
  }
  if (i == 4) {
    b->SetGroupIndex(3);
    b->SetAllowAllUp(true);
    b->SetCaption(QStringLiteral("%"));
    b->SetFont(skinliste_PoliceGrasse(9));
  }
  b->OnClick = [this, i](QObject*) { ClicBouton(i); };
  b->show();
  FBoutons[i] = b;
  Disposer();
}

void TVmSkinListe::ClicBouton(int i) {
  switch (i) {
    case 0:
      if (OnBoutonCleClick) OnBoutonCleClick(this);
      break;
    case 1:
      // When TerminerSaisieEnCours(false) answers true, the click goes no further.
      if (TerminerSaisieEnCours(false)) return;
      if (OnBoutonCrayonClick) OnBoutonCrayonClick(this);
      // Put back up after the handler, so the pencil acts as a push button despite its group.
      if (FBoutons[1] != nullptr) FBoutons[1]->SetDown(false);
      break;
    case 2:
      if (OnBoutonPoubelleClick) OnBoutonPoubelleClick(this);
      break;
    case 3:
      if (OnBoutonDeploiementClick) {
        // Input in progress is ended only when a handler will act on the click.
        TerminerSaisieEnCours(false);
        OnBoutonDeploiementClick(this);
      }
      break;
    case 4:
      if (OnBoutonStatClick) OnBoutonStatClick(this);
      break;
    default: break;
  }
}

void TVmSkinListe::SetEstDeployee(bool A) {
  if (FBoutons[3] != nullptr) FBoutons[3]->SetDown(A);
}

void TVmSkinListe::SetEstStatistique(bool A) {
  if (FBoutons[4] != nullptr) FBoutons[4]->SetDown(A);
}

TVmFlatBoutonImage* TVmSkinListe::BoutonNiveau(int i) const {
  // Index 5 stands for the no-accumulation button, as its tag and ClicNiveau's case show.
  if (i == 5) return FSansCumul;
  return (i >= 0 && i < static_cast<int>(FNiveaux.size())) ? FNiveaux[i] : nullptr;
}

void TVmSkinListe::SetNombreNiveaux(int n) {
  // Five level images exist, so counts outside 0..5 change nothing.
  if (n < 0 || n > 5) return;
  for (TVmFlatBoutonImage* b : FNiveaux) {
    // Every old level button is deleted together with its master before the set is rebuilt.
    FMaitres.erase(std::remove_if(FMaitres.begin(), FMaitres.end(), [b](const auto& m) { return m.first == b; }),
                   FMaitres.end());
    delete b;
  }
  FNiveaux.clear();
  for (int i = 0; i < n; ++i) {
    auto* b = new TVmFlatBoutonImage(FBarreV);
    const QImage maitre = skinliste_Bande(skinliste_ImageRessource(QString::fromLatin1(skinliste_ImagesNiveaux[i])));
    FMaitres.emplace_back(b, maitre);
    TGraphique g(TClasseGraphique::TBitmap);
    g.Image = Recolorer(maitre);
    b->SetImage(&g);
    b->resize(15, 15);
    b->setProperty("Tag", i);
    // Tag i drives ClicNiveau; the caption n − i is the level the button selects. Example: n = 3,
    // button 0 reads "3" and selects level 3.
    b->SetCaption(QString::number(n - i));
    b->SetFont(skinliste_PoliceGrasse(8));
    b->OnClick = [this, i](QObject*) { ClicNiveau(i); };
    b->show();
    FNiveaux.push_back(b);
  }
  // With no levels left, the no-accumulation button goes too.
  if (n == 0 && FSansCumul != nullptr) {
    FMaitres.erase(std::remove_if(FMaitres.begin(), FMaitres.end(),
                                  [this](const auto& m) { return m.first == FSansCumul; }),
                   FMaitres.end());
    delete FSansCumul;
    FSansCumul = nullptr;
  }
  Disposer();
  // The new set starts at level 1, or 0 without levels. Since SetNiveauCourant ignores an
  // unchanged value, FNiveauCourant simply stays when it already holds that value.
  SetNiveauCourant(n == 0 ? 0 : 1);
}

void TVmSkinListe::SetAvecBoutonSansCumul(bool A) {
  // The no-accumulation button needs levels: with none it is not added.
  if (A && NombreNiveaux() == 0) return;
  // Built once; later calls only show or hide it.
  if (A && FSansCumul == nullptr) {
    FSansCumul = new TVmFlatBoutonImage(FBarreV);
    const QImage maitre = skinliste_Bande(skinliste_ImageRessource(QStringLiteral("CumulSans")));
    FMaitres.emplace_back(FSansCumul, maitre);
    TGraphique g(TClasseGraphique::TBitmap);
    g.Image = Recolorer(maitre);
    FSansCumul->SetImage(&g);
    FSansCumul->resize(15, 15);
    FSansCumul->setProperty("Tag", 5);
    FSansCumul->OnClick = [this](QObject*) { ClicNiveau(5); };
  }
  if (FSansCumul != nullptr) FSansCumul->setVisible(A);
  Disposer();
}

void TVmSkinListe::SetNiveauCourant(int n) {
  // Levels run from 0 to the level count; an unchanged value is ignored.
  if (n < 0 || n > NombreNiveaux() || n == FNiveauCourant) return;
  // Level 0 needs the no-accumulation button unless there are no levels at all.
  if (n == 0 && !AvecBoutonSansCumul() && NombreNiveaux() > 0) return;
  FNiveauCourant = n;
}

void TVmSkinListe::ClicNiveau(int ATag) {
  // Tag 5 gives level 0; tag i gives NombreNiveaux − i, the number on that button. Example: 3
  // levels, tag 2 gives level 1.
  SetNiveauCourant(ATag == 5 ? 0 : NombreNiveaux() - ATag);
  if (OnBoutonNiveauClick) OnBoutonNiveauClick(this);
}

QString TVmSkinListe::GetHintBoutonNiveau(int ANiveau) const {
  // Level 0 is the no-accumulation button; level k is button NombreNiveaux − k.
  TVmFlatBoutonImage* b = ANiveau == 0 ? FSansCumul : BoutonNiveau(NombreNiveaux() - ANiveau);
  return b != nullptr ? b->toolTip() : QString();
}

void TVmSkinListe::SetHintBoutonNiveau(int ANiveau, const QString& ATexte) {
  if (ANiveau > NombreNiveaux() || ANiveau < 0) return;
  TVmFlatBoutonImage* b = ANiveau == 0 ? FSansCumul : BoutonNiveau(NombreNiveaux() - ANiveau);
  if (b != nullptr) b->setToolTip(ATexte);
}

// ---- counters, free zone, hints

void TVmSkinListe::MajCompteurs() {
  if (FInfosExtraction->Visible() && FInfosExtraction->Automatique())
    FBarreH->LabelExtraction()->setText(QString::number(std::max(0, FListe->RowCount() - FListe->FixedRows())));
  // The selection count is shown only when the grid allows selecting.
  if (FInfosSelection->Visible() && FInfosSelection->Automatique() && !(FListe->KrVOptions() & SansSelection))
    FBarreH->LabelSelection()->setText(QString::number(FListe->GetNbLignesSelectionnees()));
}

void TVmSkinListe::PlacerZoneLibre() {
  if (!FInfosZone || FListe == nullptr) return;
  QWidget* panel = FInfosZone->Panel();
  // Hidden first, so every return below leaves the zone hidden.
  panel->hide();
  // Shown only when wanted, with text, and with the grid scrolled to its first data row, since the
  // zone sits under the last row as drawn from the top.
  if (!FInfosZone->Visible() || FInfosZone->Caption().isEmpty() || FListe->TopRow() != FListe->FixedRows()) return;
  int bas = 0;
  const int ligneH = skinliste_Ligne(*FListe, goHorzLine);
  // The zone starts under every row, fixed ones included, each followed by its line.
  for (int i = 0; i < FListe->RowCount(); ++i) bas += FListe->RowHeights(i) + ligneH;
  const int ligneV = skinliste_Ligne(*FListe, goVertLine);
  const QRect zone(ligneV, bas, FListe->viewport()->width() - ligneV, FListe->viewport()->height() - bas);
  const QFontMetrics fm(FInfosZone->Label()->font());
  // Room for one text line plus 4 pixels is needed, else the zone stays hidden.
  if (zone.height() < fm.height() + 4) return;
  panel->setGeometry(zone);
  // The label is inset 2 pixels on each side of the panel.
  FInfosZone->Label()->setGeometry(QRect(QPoint(0, 0), zone.size()).adjusted(2, 2, -2, -2));
  panel->show();
}

bool TVmSkinListe::ZoneLibreAffichee() const { return FInfosZone && FInfosZone->Panel()->isVisibleTo(FListe); }

void TVmSkinListe::GererHintCellule(QPoint APoint) {
  const TListCoord k = FListe->MouseCoord(APoint.x(), APoint.y());
  auto effacer = [this] {
    FHintCourant.clear();
    FListe->setToolTip({});
    CacherHintControle();
    FCelluleHint = {-1, -1};
  };
  // rang is the displayed column's rank, from 1; ligne is the data row's number, from 1 on the
  // first row after the fixed ones.
  const int rang = k.X + 1;
  const int ligne = k.Y - FListe->FixedRows() + 1;
  if (k.X < 0 || FListe->Liste.GetColParRangAffiche(rang) == nullptr || k.Y < FListe->FixedRows()) {
    effacer();
    return;
  }
  // Staying on the same cell keeps the current hint instead of asking again.
  if (k == FCelluleHint) return;
  QString nom = FListe->GetNomColParRangAffiche(rang);
  int sup = 0;
  QString texte;
  if (SurAccederHint) texte = SurAccederHint(this, rang, ligne, nom, sup);
  const bool autorise = SurAutoriserHint && SurAutoriserHint(this, ligne, nom);
  // Unless the handler forces the hint, it is shown only for a non-empty text that does not fit.
  // Example: column 80 wide, text 90 pixels, sup 0: 76 < 90, so it is shown.
  if (!autorise) {
    const int largeur = FListe->ColWidths(k.X);
    if (texte.isEmpty() || largeur - 4 >= QFontMetrics(FListe->font()).horizontalAdvance(texte) + sup) {
      effacer();
      return;
    }
  }
  FHintCourant = texte;
  FListe->setToolTip(texte);
  FCelluleHint = k;
  // The grid's hint: the hint manager chooses its window from the grid's class.
  if (FListe->isVisible()) AfficherHintControle(FListe, texte, FListe->viewport()->mapToGlobal(APoint));
}

// ---- sorting

void TVmSkinListe::SetNombreTris(int n) {
  // At most two sorts.
  n = std::clamp(n, 0, 2);
  FNombreTris = n;
  for (int i = 0; i < 2; ++i) {
    // Cursors are created on first need and kept; a lower count only hides them.
    if (i < n && FCurseurs[i] == nullptr) {
      FCurseurs[i] = new TCurseurTri(this, i + 1, FBandeTri);
      FCurseurs[i]->SetImage(Recolorer(FMaitreCurseur));
      FCurseurs[i]->SetLibelle(FLibellesTri[i]);
    }
    if (FCurseurs[i] != nullptr) FCurseurs[i]->setVisible(i < n);
  }
  // The menu lists one entry per active sort, and Disposer shows or hides the band.
  ReconstruireMenuTri();
  Disposer();
}

QString TVmSkinListe::GetLibelleParNumTri(int n) const { return (n == 1 || n == 2) ? FLibellesTri[n - 1] : QString(); }

void TVmSkinListe::SetLibelleParNumTri(int n, const QString& ATexte) {
  if (n != 1 && n != 2) return;
  FLibellesTri[n - 1] = ATexte;
  if (FCurseurs[n - 1] == nullptr) {
    FCurseurs[n - 1] = new TCurseurTri(this, n, FBandeTri);
    FCurseurs[n - 1]->SetImage(Recolorer(FMaitreCurseur));
    // A cursor created for its label stays hidden while its sort is not active.
    FCurseurs[n - 1]->setVisible(n <= FNombreTris);
  }
  FCurseurs[n - 1]->SetLibelle(ATexte);
  ReconstruireMenuTri();
  PlacerCurseursTri();
}

QString TVmSkinListe::GetNomColParNumTri(int n) const {
  return (n == 1 || n == 2) ? FListe->GetNomColParNum(FColonnesTri[n - 1]) : QString();
}

void TVmSkinListe::SetNomColParNumTri(int n, const QString& ANom) {
  if (n != 1 && n != 2) return;
  DonnerColonneTri(n, FListe->GetNumColParNom(ANom), false);
}

void TVmSkinListe::ChoisirColonneTri(int ANumeroTri, int ANumCol, bool AExclureAutre, bool ADepotUtilisateur) {
  (void)ADepotUtilisateur;
  const int i = ANumeroTri - 1;
  // The other cursor's column is taken into account only when two sorts are active.
  const int autre = (FNombreTris == 2) ? FColonnesTri[1 - i] : 0;
  if (ANumCol < 1 || ANumCol > FListe->GetNbColonnes()) return;
  // A column is acceptable when shown and, when excluding, not the other cursor's column. A column
  // outside 1..GetNbColonnes leaves the sort unchanged, and so does finding no acceptable column
  // at all.
  auto acceptable = [&](int n) { return FListe->GetColVisibleParNum(n) && !(AExclureAutre && n == autre && n != 0); };
  if (acceptable(ANumCol)) {
    FColonnesTri[i] = ANumCol;
    return;
  }
  // The nearest shown column before it in rank order, else after it.
  const int rang = FListe->GetRangColParNum(ANumCol);
  const int total = FListe->GetNbColonnes();
  for (int r = rang - 1; r >= 1; --r)
    if (acceptable(FListe->GetNumColParRang(r))) {
      FColonnesTri[i] = FListe->GetNumColParRang(r);
      return;
    }
  for (int r = rang + 1; r <= total; ++r)
    if (acceptable(FListe->GetNumColParRang(r))) {
      FColonnesTri[i] = FListe->GetNumColParRang(r);
      return;
    }
}

void TVmSkinListe::DonnerColonneTri(int ANumeroTri, int ANumCol, bool ADepotUtilisateur) {
  if (ANumeroTri != 1 && ANumeroTri != 2) return;
  const int i = ANumeroTri - 1;
  const int ancienne = FColonnesTri[i];
  // A sort that had a column starts a fresh set of changed sorts for this announcement.
  if (ancienne != 0) FTypeTrisChanges.clear();
  FDepotUtilisateur = ADepotUtilisateur;
  // Two cursors landing on each other swap, and nothing is announced.
  if (FNombreTris == 2 && ancienne != 0 && ANumCol != 0 && ANumCol == FColonnesTri[1 - i] && ANumCol != ancienne) {
    FColonnesTri[1 - i] = ancienne;
    FColonnesTri[i] = ANumCol;
    FDepotUtilisateur = false;
    PlacerCurseursTri();
    return;
  }
  ChoisirColonneTri(ANumeroTri, ANumCol, FNombreTris == 2, ADepotUtilisateur);
  PlacerCurseursTri();
  // A user drop on the same column is still announced; Notifier turns it into an inversion.
  const bool change = FColonnesTri[i] != ancienne;
  if (change || ADepotUtilisateur) {
    FTypeTrisChanges.insert(ANumeroTri);
    Notifier(ANumeroTri, change);
  }
  FDepotUtilisateur = false;
}

void TVmSkinListe::Notifier(int ANumeroTri, bool AChange) {
  // Nothing is announced with no sorts, or for sort 2 while only one is active.
  if (FNombreTris == 0 || (ANumeroTri == 2 && FNombreTris == 1)) return;
  // A sort is announced only once every active sort has a column.
  const bool avecColonnes = FColonnesTri[0] != 0 && (FNombreTris < 2 || FColonnesTri[1] != 0);
  // A user drop that did not change the column reverses the sort.
  const bool inversion = FDepotUtilisateur && !AChange;
  if (avecColonnes || inversion) {
    const TTypeTris tris = FTypeTrisChanges;
    if (inversion) {
      if (SurInverserTri) SurInverserTri(this, tris);
    } else if (SurTrierColonnes) {
      SurTrierColonnes(this, tris);
    }
  }
  FDepotUtilisateur = false;
  // Repainted and the selection brought back into view after each announcement.
  FListe->viewport()->update();
  FListe->AfficherSelection();
}

void TVmSkinListe::DoubleCliqueCurseur(int ANumeroTri) {
  // A double click announces this sort again as a change, never as an inversion.
  FTypeTrisChanges = {ANumeroTri};
  FDepotUtilisateur = false;
  Notifier(ANumeroTri, true);
}

int TVmSkinListe::ColonneSousAbscisseBande(int AX) const {
  const QPoint p = FListe->mapFrom(this, FBandeTri->mapTo(this, QPoint(AX, 0)));
  // Abscissas of the list's columns count the columns scrolled out of view.
  int decalage = 0;
  const int ligne = skinliste_Ligne(*FListe, goVertLine);
  // Adds back the widths of the columns scrolled out of view.
  for (int c = FListe->FixedCols(); c < FListe->LeftCol(); ++c) decalage += FListe->ColWidths(c) + ligne;
  return FListe->GetNumColParNom(FListe->GetNomColParAbscisse(p.x() + decalage));
}

void TVmSkinListe::CliquerBandeTri(int AX, std::function<int(QMenu*)> AChoix) {
  FColonneCliquee = ColonneSousAbscisseBande(AX);
  // With one sort, a click gives sort 1 the clicked column as a user drop. With two, a menu asks
  // which sort takes it.
  if (FNombreTris == 1) {
    DonnerColonneTri(1, FColonneCliquee, true);
  } else if (FNombreTris == 2) {
    ReconstruireMenuTri();
    int choix = 0;
    if (AChoix) {
      // A caller-provided choice replaces the popup; each menu action's data holds its sort
      // number.
      choix = AChoix(FMenuTri);
    } else if (QAction* a = FMenuTri->exec(FBandeTri->mapToGlobal(QPoint(AX, FBandeTri->height())))) {
      choix = a->data().toInt();
    }
    if (choix == 1 || choix == 2) DonnerColonneTri(choix, FColonneCliquee, true);
  }
}

void TVmSkinListe::ReconstruireMenuTri() {
  if (FMenuTri == nullptr) FMenuTri = new QMenu(this);
  FMenuTri->clear();
  for (int n = 1; n <= FNombreTris; ++n) {
    // A sort without a label is listed as "Trier".
    const QString t = FLibellesTri[n - 1].isEmpty() ? QStringLiteral("Trier") : FLibellesTri[n - 1];
    FMenuTri->addAction(t)->setData(n);
  }
}

int TVmSkinListe::DebutColonneDansBande(int ANumCol) const {
  const QString nom = FListe->GetNomColParNum(ANumCol);
  int x = FListe->GetAbscisseColParNom(nom);
  const int ligne = skinliste_Ligne(*FListe, goVertLine);
  // The inverse of ColonneSousAbscisseBande: the scrolled-out widths are taken away, then the
  // abscissa is mapped into the band.
  for (int c = FListe->FixedCols(); c < FListe->LeftCol(); ++c) x -= FListe->ColWidths(c) + ligne;
  return FBandeTri->mapFrom(this, FListe->mapTo(this, QPoint(x, 0))).x();
}

void TVmSkinListe::PlacerCurseursTri() {
  if (FBandeTri == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    TCurseurTri* c = FCurseurs[i];
    if (c == nullptr) continue;
    // The band's height minus 2 for the cursor.
    c->Ajuster(FBandeTri->height() - 2);
    if (FColonnesTri[i] == 0) {
      c->move(0, 0);
      continue;
    }
    const int largeur = FListe->GetLargeurColParNum(FColonnesTri[i]);
    // The picture is centred on its column. Example: column starting at 40, 60 wide, picture 11
    // wide gives 40 + 24 = 64.
    c->move(DebutColonneDansBande(FColonnesTri[i]) + (largeur - c->Image()->width()) / 2, 0);
  }
}

void TVmSkinListe::VerifierCurseursTri() {
  // After a column is hidden or moved, a sort column that is no longer acceptable moves to its
  // nearest acceptable neighbour, and that is announced as a change.
  for (int n = 1; n <= FNombreTris; ++n) {
    const int ancienne = FColonnesTri[n - 1];
    if (ancienne == 0) continue;
    ChoisirColonneTri(n, ancienne, FNombreTris == 2, false);
    if (FColonnesTri[n - 1] != ancienne) {
      FTypeTrisChanges = {n};
      FDepotUtilisateur = false;
      Notifier(n, true);
    }
  }
}

void TVmSkinListe::GlisserCurseur(TCurseurTri* ACurseur, int AXBande) {
  // The cursor is kept inside the band.
  ACurseur->move(std::clamp(AXBande, 0, std::max(0, FBandeTri->width() - ACurseur->Image()->width())), 0);
  const int centre = ACurseur->x() + ACurseur->Image()->width() / 2;
  if (FBarreH->Barre()->isHidden()) return;
  // With the horizontal scroll bar shown, a cursor whose centre comes within half a picture width
  // of an edge scrolls one column that way. Example: picture 11 wide, a centre at 5 or less
  // scrolls left.
  if (centre <= ACurseur->Image()->width() / 2)
    FListe->SetLeftCol(FListe->LeftCol() - 1);
  else if (centre >= FBandeTri->width() - ACurseur->Image()->width() / 2)
    FListe->SetLeftCol(FListe->LeftCol() + 1);
}

void TVmSkinListe::DeposerCurseur(TCurseurTri* ACurseur, int AXBande) {
  const int n = ColonneSousAbscisseBande(AXBande);
  // A drop where no column is found just puts the cursors back on their columns.
  if (n > 0)
    DonnerColonneTri(ACurseur->Numero(), n, true);
  else
    PlacerCurseursTri();
}
