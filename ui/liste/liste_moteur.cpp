/*
 * Drives the list as a scrolling Qt widget around the structure held in Liste. Actualiser copies
 * the window's size, frame and bar width into that structure, and MajBarres maps its top-left cell
 * onto bars of 0 to 32,767, or onto pixels when there is one single column. paintEvent hands the
 * drawing to PeindreListe, then draws the white edit cell, the focus frame and the sizing or
 * moving lines. Mouse and keys select data rows (numbered from 1 in Liste's set), arm a timed
 * ghost for a deletion or move drag, open title hints and start the in-place edit loops of Creer
 * and Modifier. FMode, FEtatGrille, FEditionEnCours and the FMajBarres guard are the state these
 * paths share. Every top-left change goes through ChangerTopLeft so its two events fire, and after
 * each handler call a QPointer check stops the work once the widget has been destroyed.
 */
#include "liste_moteur.h"

#include "liste_saisies.h"
#include "controles_pack.h"
#include "hint.h"
#include "curseurs.h"
#include "frame.h"
#include "fin_saisie.h"
#include "jeux_couleurs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// Ghost colours as the code uses them: MoteurRouge for a deletion drag and MoteurVert for a move
// drag once the pointer is outside the viewport, MoteurMarine while it is inside, and MoteurBlanc
// for the text.
constexpr TColor MoteurRouge = 0x0000FF;
constexpr TColor MoteurVert = 0x008000;
constexpr TColor MoteurMarine = 0x800000;
constexpr TColor MoteurBlanc = 0xFFFFFF;
// Screen pixels the pointer may stray on either axis, while a drag is armed, before the ghost
// comes without waiting for the delay (see mouseMoveEvent).
constexpr int MoteurSeuilDrag = 5;

// An exception must not leave a Qt event handler: it goes to the application's handler.
template <typename F>
void MoteurProteger(F&& AAction) {
  // Any exception type is caught and shown, so nothing unwinds through Qt's event loop; the event
  // handlers, timers and bar signals all run their work through here.
  try {
    AAction();
  } catch (...) {
    MontrerExceptionEnCours();
  }
}

// One process-wide monotonic clock, started on its first call, giving milliseconds since then; it
// is used only when no Horloge function is set.
qint64 MoteurHorlogeParDefaut() {
  static QElapsedTimer minuterie;
  if (!minuterie.isValid()) minuterie.start();
  return minuterie.elapsed();
}

}  // namespace

// Liste.Controle lets the structure reach its widget. The sunken two-pixel panel is what
// Actualiser reads as BordureSimple, and mouse tracking on both widget and viewport delivers moves
// with no button held, which cursor changes and hints need.
TKrVStringList::TKrVStringList(QWidget* AParent) : QAbstractScrollArea(AParent) {
  Liste.Controle = this;
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  FBarreV = new TVmbsSkinScrollBar(Qt::Vertical);
  FBarreH = new TVmbsSkinScrollBar(Qt::Horizontal);
  setVerticalScrollBar(FBarreV);
  setHorizontalScrollBar(FBarreH);
  // ActionBarre works from the action code and sets the slider back itself, so the bar's own value
  // never decides the top-left cell directly.
  connect(FBarreV, &QAbstractSlider::actionTriggered, this,
          [this](int a) { MoteurProteger([&] { ActionBarre(Qt::Vertical, a); }); });
  connect(FBarreH, &QAbstractSlider::actionTriggered, this,
          [this](int a) { MoteurProteger([&] { ActionBarre(Qt::Horizontal, a); }); });
  // A released thumb is passed as the pseudo-action -1, which applies the thumb's final position;
  // without goThumbTracking this is the only time a drag of the thumb scrolls.
  connect(FBarreV, &QAbstractSlider::sliderReleased, this,
          [this] { MoteurProteger([&] { ActionBarre(Qt::Vertical, -1); }); });
  connect(FBarreH, &QAbstractSlider::sliderReleased, this,
          [this] { MoteurProteger([&] { ActionBarre(Qt::Horizontal, -1); }); });
  // The repeating timer steps the range selection's scroll while the pointer stays outside the
  // data area.
  connect(&FMinuterieDefilement, &QTimer::timeout, this, [this] { MoteurProteger([&] { PasDefilement(); }); });
  FMinuterie.setSingleShot(true);
  // The single-shot timer shows the drag ghost once the press delay ends; DeclencherFantome does
  // nothing when FMinuterieActive was cleared meanwhile.
  connect(&FMinuterie, &QTimer::timeout, this, [this] { MoteurProteger([&] { DeclencherFantome(); }); });
  Peinture.Police = font();
  NormalCursor = viewport()->cursor();
  HintCursor = CurseurPerso(2);
  // The same figures as the structure's defaults for LargeurControle and HauteurClient, until the
  // resize reaches Actualiser.
  resize(320, 95);
}

TKrVStringList::~TKrVStringList() {
  Liste.Controle = nullptr;  // the columns die after the widget's own parts
  FMinuterie.stop();
  FMinuterieDefilement.stop();
  // The ghost and the hint are parentless windows (created with nullptr), so Qt's parent deletion
  // never reaches them and the destructor deletes them itself.
  if (FFantome) delete FFantome.data();
  if (FHint) delete FHint.data();
}

// Every delay the engine measures (drag, scroll, type-ahead) goes through this clock, so a set
// Horloge replaces the time for all of them at once.
qint64 TKrVStringList::Maintenant() const { return Horloge ? Horloge() : MoteurHorlogeParDefaut(); }

// ---- layout and scrolling

void TKrVStringList::resizeEvent(QResizeEvent* AEvent) {
  QAbstractScrollArea::resizeEvent(AEvent);
  // A new size changes the extents the structure computes with, so the bars and the painting are
  // recomputed.
  Actualiser();
}

// The widget-side facts must reach Liste before MajBarres, because MaxTopRow, MaxLeftCol and the
// bar positions are all computed from the client height, the control width and the vertical bar's
// width.
void TKrVStringList::Actualiser() {
  Liste.BordureSimple = frameShape() != QFrame::NoFrame;
  Liste.LargeurControle = width();
  Liste.HauteurClient = viewport()->height();
  // A hidden vertical bar counts as width 0, so the horizontal extent reclaims its place.
  Liste.LargeurBarreVerticale = FBarreV->isVisible() ? FBarreV->width() : 0;
  Liste.Skinne = Peinture.Skinne;
  MajBarres();
  viewport()->update();
}

void TKrVStringList::MajBarres() {
  // ActionBarre returns at once while this is set, so no bar action raised during the reset is
  // taken for a user scroll.
  FMajBarres = true;
  // The vertical bar only has a range when the furthest top row lies past the first data row;
  // otherwise a 0..0 range leaves nothing to scroll. The page step is a tenth of the scale, 32,767
  // / 10 = 3,276.
  const bool vertical = Liste.MaxTopRow() > Liste.FixedRows();
  FBarreV->setRange(0, vertical ? ListeEchelleBarre : 0);
  FBarreV->setPageStep(vertical ? std::max(1, ListeEchelleBarre / 10) : 0);
  FBarreV->setValue(vertical ? Liste.PositionBarreVerticale() : 0);
  FBarreV->setTracking(Liste.Options() & goThumbTracking);
  // A single column scrolls by pixels: the range is the column's width beyond the scrolling area,
  // a page the scrolling width and a line two widths of the digit 0 (14 pixels if that digit is 7
  // wide).
  if (Liste.ColCount() == 1) {
    // One single column: the bar counts its pixels.
    FBarreH->setRange(0, Liste.MaxDecalageColonne());
    FBarreH->setPageStep(std::max(1, Liste.LargeurZoneDefilante()));
    FBarreH->setSingleStep(2 * fontMetrics().horizontalAdvance(QLatin1Char('0')));
    FBarreH->setValue(Liste.DecalageColonne());
  } else {
    const bool horizontal = Liste.MaxLeftCol() > Liste.FixedCols();
    FBarreH->setRange(0, horizontal ? ListeEchelleBarre : 0);
    FBarreH->setPageStep(horizontal ? std::max(1, ListeEchelleBarre / 10) : 0);
    FBarreH->setValue(horizontal ? Liste.PositionBarreHorizontale() : 0);
  }
  FBarreH->setTracking(Liste.Options() & goThumbTracking);
  FMajBarres = false;
}

// Turns a bar action into a new top-left cell (or a pixel offset for one column), applies it
// through ChangerTopLeft and puts the thumb where the resulting cell sits.
void TKrVStringList::ActionBarre(Qt::Orientation AOrientation, int AAction) {
  if (FMajBarres) return;
  // During an in-place edit the bar is only put back on the current position.
  if (FEditionEnCours) {
    MajBarres();  // scrolling waits for the edit to end
    return;
  }
  const bool vertical = AOrientation == Qt::Vertical;
  // The same switch as below, counted in pixels instead of cells; ChangerDecalageColonne clamps
  // the offset to 0 .. MaxDecalageColonne.
  if (!vertical && Liste.ColCount() == 1) {
    // Pixels of the single column: a line is two digits, a page the scrolling area.
    int d = Liste.DecalageColonne();
    const int ligne = 2 * fontMetrics().horizontalAdvance(QLatin1Char('0'));
    switch (AAction) {
      case QAbstractSlider::SliderSingleStepAdd: d += ligne; break;
      case QAbstractSlider::SliderSingleStepSub: d -= ligne; break;
      case QAbstractSlider::SliderPageStepAdd: d += Liste.LargeurZoneDefilante(); break;
      case QAbstractSlider::SliderPageStepSub: d -= Liste.LargeurZoneDefilante(); break;
      case QAbstractSlider::SliderToMinimum: d = 0; break;
      case QAbstractSlider::SliderToMaximum: d = Liste.MaxDecalageColonne(); break;
      case QAbstractSlider::SliderMove:
        if (!(Liste.Options() & goThumbTracking)) return;
        [[fallthrough]];
      // A released thumb, or a tracked move, takes the thumb's position as the offset.
      case -1: d = FBarreH->sliderPosition(); break;
      default: return;
    }
    // The slider is reset to the clamped offset under the guard, so a thumb dragged past the end
    // snaps back to the real maximum.
    ChangerDecalageColonne(d);
    FMajBarres = true;
    FBarreH->setSliderPosition(Liste.DecalageColonne());
    FMajBarres = false;
    return;
  }
  // v refers to the coordinate of the copy that the action changes, Y for the vertical bar and X
  // for the horizontal one.
  TListCoord nouveau = Liste.TopLeft();
  int& v = vertical ? nouveau.Y : nouveau.X;
  // A page keeps one row or column of context: with 10 visible rows a page moves 9; it never drops
  // below 1.
  const int page = std::max(1, vertical ? Liste.VisibleRowCount() - 1 : Liste.VisibleColCount() - 1);
  QScrollBar* barre = vertical ? static_cast<QScrollBar*>(FBarreV) : static_cast<QScrollBar*>(FBarreH);
  switch (AAction) {
    case QAbstractSlider::SliderSingleStepAdd: ++v; break;
    case QAbstractSlider::SliderSingleStepSub: --v; break;
    case QAbstractSlider::SliderPageStepAdd: v += page; break;
    case QAbstractSlider::SliderPageStepSub: v -= page; break;
    case QAbstractSlider::SliderToMinimum: v = vertical ? Liste.FixedRows() : Liste.FixedCols(); break;
    case QAbstractSlider::SliderToMaximum: v = vertical ? Liste.MaxTopRow() : Liste.MaxLeftCol(); break;
    case QAbstractSlider::SliderMove:
      if (!(Liste.Options() & goThumbTracking)) return;
      [[fallthrough]];
    case -1:  // the thumb released
      // Vertical positions go back through the structure; horizontal ones are scaled here: with
      // FixedCols 1, MaxLeftCol 11 and a thumb at 16,384, MulDivListe(16384, 10, 32767) gives 5,
      // so the left column becomes 6.
      if (vertical)
        v = Liste.TopRowDePosition(barre->sliderPosition());
      else
        v = Liste.FixedCols() +
            MulDivListe(barre->sliderPosition(), Liste.MaxLeftCol() - Liste.FixedCols(), ListeEchelleBarre);
      break;
    default: return;
  }
  // Clamped to the first data row or column up to the furthest top-left, the max() keeping the
  // range valid when there is nothing to scroll.
  if (vertical)
    v = std::clamp(v, Liste.FixedRows(), std::max(Liste.FixedRows(), Liste.MaxTopRow()));
  else
    v = std::clamp(v, Liste.FixedCols(), std::max(Liste.FixedCols(), Liste.MaxLeftCol()));
  ChangerTopLeft(nouveau);
  FMajBarres = true;
  // The thumb is snapped to the position of the cell actually reached, so it rests on a cell
  // boundary instead of where the user let it go.
  barre->setSliderPosition(vertical ? Liste.PositionBarreVerticale() : Liste.PositionBarreHorizontale());
  FMajBarres = false;
}

// Order matters: the pre-change event (which may destroy the widget), a full repaint of the old
// view, the move in Liste, the bars, then a pixel scroll or a full update, and last the
// post-change event.
void TKrVStringList::ChangerTopLeft(TListCoord ANouveau) {
  const TListCoord ancien = Liste.TopLeft();
  // No events fire when nothing moves.
  if (ancien == ANouveau) return;
  QPointer<TKrVStringList> moi(this);
  // A handler may destroy the list, hence the QPointer checks that follow.
  TopLeftChanging(ancien, ANouveau);
  if (!moi) return;
  viewport()->repaint();  // the window is up to date before it scrolls
  if (!moi) return;
  // Liste clamps both coordinates again, so the cell reached can differ from the one asked for.
  Liste.SetTopRow(ANouveau.Y);
  Liste.SetLeftCol(ANouveau.X);
  MajBarres();
  // Only the rows moved, the window holds no other control and the distance is below the scrolling
  // area: the pixels move, and only the uncovered rows are painted.
  const int hautZone = Liste.FixedRows() > 0 ? Liste.BoxRect(0, 0, Liste.ColCount() - 1, Liste.FixedRows() - 1).bottom() + 1 + Liste.ListLineWidth() : 0;
  const QRect zone(0, hautZone, viewport()->width(), viewport()->height() - hautZone);
  // Pixels are moved only when the column did not change, no child widget (such as an editor) lies
  // on the viewport and there is a zone to move.
  bool defile = ancien.X == Liste.TopLeft().X && viewport()->findChildren<QWidget*>().isEmpty() && zone.height() > 0;
  int dy = 0;
  if (defile) {
    const int de = std::min(ancien.Y, Liste.TopRow()), a = std::max(ancien.Y, Liste.TopRow());
    // The distance is the height of every row passed plus a grid line where lines are drawn; the
    // loop stops once a screen's height is reached. Rows 5 and 6 of height 19 with line width 1
    // give 40.
    for (int r = de; r < a && std::abs(dy) < zone.height(); ++r) dy += Liste.RowHeights(r) + ((Liste.Options() & (goHorzLine | goFixedHorzLine)) ? Liste.ListLineWidth() : 0);
    // Moving down the list moves the pixels up, so the distance turns negative (-40 in the
    // example).
    if (Liste.TopRow() > ancien.Y) dy = -dy;
    // A distance of a whole zone or more leaves nothing reusable on screen, so the full update is
    // taken instead.
    defile = std::abs(dy) < zone.height();
  }
  if (defile)
    viewport()->scroll(0, dy, zone);
  else
    viewport()->update();
  TopLeftChanged();
}

void TKrVStringList::ChangerDecalageColonne(int ADecalage) {
  const int avant = Liste.DecalageColonne();
  Liste.SetDecalageColonne(ADecalage);
  if (Liste.DecalageColonne() != avant) viewport()->update();
}

// Clamps to the data rows, up to the last row, and goes through ChangerTopLeft so the top-left
// events fire and the bars follow.
void TKrVStringList::SetTopRow(int ARow) {
  TListCoord n = Liste.TopLeft();
  n.Y = std::clamp(ARow, Liste.FixedRows(), std::max(Liste.FixedRows(), Liste.RowCount() - 1));
  ChangerTopLeft(n);
}

void TKrVStringList::SetLeftCol(int ACol) {
  TListCoord n = Liste.TopLeft();
  n.X = std::clamp(ACol, Liste.FixedCols(), std::max(Liste.FixedCols(), Liste.ColCount() - 1));
  ChangerTopLeft(n);
}

void TKrVStringList::SetBordureSimple(bool ASimple) {
  if (ASimple) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  Actualiser();
}

void TKrVStringList::SetScrollBars(Qt::Orientations ABarres) {
  setVerticalScrollBarPolicy((ABarres & Qt::Vertical) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy((ABarres & Qt::Horizontal) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  Actualiser();
}

// Liste.AfficherSelection moves the top row itself; the old row is put back and the move replayed
// through ChangerTopLeft so the events, repainting and bars follow as for any scroll.
void TKrVStringList::AfficherSelection() {
  const TListCoord avant = Liste.TopLeft();
  if (Liste.AfficherSelection()) {
    const TListCoord apres = Liste.TopLeft();
    // Through the events of a top-left change.
    Liste.SetTopRow(avant.Y);
    ChangerTopLeft(apres);
  }
}

// The row count's change is made first, then the window geometry; only with AMode 2 is the view
// scrolled to the selection afterwards.
void TKrVStringList::SetNbLignes(int n, int AMode, int APremierVisible) {
  Liste.SetNbLignes(n, APremierVisible);  // the row count's event through RowCountChanged
  Actualiser();
  if (AMode == 2) AfficherSelection();
}

void TKrVStringList::SetSelection(const std::vector<unsigned>& AValeurs) {
  Liste.SetSelection(AValeurs);
  viewport()->update();
}

// BoxRect is clipped to what is visible, so a row out of view repaints nothing; the rectangle
// grows by one line width to the right and below to cover the row's grid lines.
void TKrVStringList::InvaliderLigne(int ARow) {
  QRect r = Liste.BoxRect(0, ARow, Liste.ColCount() - 1, ARow);
  if (!r.isEmpty()) viewport()->update(r.adjusted(0, 0, Liste.ListLineWidth(), Liste.ListLineWidth()));
}

// The rectangle moves into screen coordinates keeping its size; an empty rectangle (a cell out of
// view) comes back unchanged.
QRect TKrVStringList::CellRectEcran(int ACol, int ARow) const {
  const QRect r = Liste.CellRect(ACol, ARow);
  if (r.isEmpty()) return r;
  return QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
}

// Sets the skinned look and takes the background, line and title colours from the colour set, then
// refreshes the geometry, since Liste.Skinne follows Peinture.Skinne.
void TKrVStringList::AppliquerCouleursSkin(const TJeuxCouleurs& AJeu) {
  Peinture.Skinne = true;
  Peinture.CouleurFond = AJeu.GetCouleur(fcLight);
  Peinture.CouleurLignesDonnees = AJeu.GetCouleur(fcMoyen1);
  Peinture.CouleurLignesFixes = AJeu.GetCouleur(fcMoyen1);
  Peinture.CouleurTitre = AJeu.GetCouleur(fcFoncee);
  Actualiser();
}

// Answers nullptr when the sender is not a list or no window or custom frame lies above it; a
// top-level list itself is not checked, only its parents.
QWidget* TKrVStringList::GetClientGraphique(QObject* ASender) {
  auto* liste = dynamic_cast<TKrVStringList*>(ASender);
  if (liste == nullptr) return nullptr;
  // The first frame or window up the parents.
  for (QWidget* w = liste->parentWidget(); w != nullptr; w = w->parentWidget())
    if (w->isWindow() || dynamic_cast<TVmCustomFrame*>(w) != nullptr) return w;
  return nullptr;
}

// With goTabs, returning false keeps Qt from moving the focus, so Tab reaches the list.
bool TKrVStringList::focusNextPrevChild(bool ANext) {
  if (Liste.Options() & goTabs) return false;
  return QAbstractScrollArea::focusNextPrevChild(ANext);
}

// ---- painting

void TKrVStringList::paintEvent(QPaintEvent* AEvent) {
  // FCanvas points at this painter only while the paint runs; the Garde clears it on every way
  // out, exceptions included.
  QPainter p(viewport());
  FCanvas = &p;
  struct Garde {
    QPainter*& Canvas;
    ~Garde() { Canvas = nullptr; }
  } garde{FCanvas};
  Peinture.EditionCreationEnCours = FMode == meCreation;
  // A failure in PeindreListe is shown and the overlays below are still drawn.
  MoteurProteger([&] { PeindreListe(Liste, Peinture, p, AEvent->rect()); });
  // The cell an editor is about to open on is white.
  if (FCelluleBlanche.X >= 0) p.fillRect(Liste.CellRect(FCelluleBlanche.X, FCelluleBlanche.Y), Qt::white);
  // The focus mark: a dotted frame inside the list's edge while it has the keyboard (an in-place
  // editor over a cell has it then, with its caret).
  if (hasFocus()) TVmbsUtils::DessinerRectangleFocus(p, viewport()->rect().adjusted(1, 1, -2, -2), 0x000000, true);
  // Sizing shows a dotted line at the pointer's last position; moving shows a thicker line at the
  // top (or left) edge of the row or column under the pointer, where the move would land.
  if (FEtatGrille == egTailleColonne) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(FXGere, 0, FXGere, viewport()->height());
  } else if (FEtatGrille == egTailleLigne) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(0, FYGere, viewport()->width(), FYGere);
  } else if (FEtatGrille == egDeplacementLigne) {
    const TListCoord cible = Liste.MouseCoord(0, FYGere);
    if (cible.Y >= 0) {
      const int y = Liste.CellRect(0, cible.Y).top();
      p.setPen(QPen(Qt::black, 3, Qt::DotLine));
      p.drawLine(0, y, viewport()->width(), y);
    }
  } else if (FEtatGrille == egDeplacementColonne) {
    const TListCoord cible = Liste.MouseCoord(FXGere, 0);
    if (cible.X >= 0) {
      const int x = Liste.CellRect(cible.X, 0).left();
      p.setPen(QPen(Qt::black, 3, Qt::DotLine));
      p.drawLine(x, 0, x, viewport()->height());
    }
  }
}

// ---- the engine's operations

bool TKrVStringList::AccepteEditionEnPlace() const { return Liste.KrVOptions() & (AvecCreation | AvecModification); }

// Without a handler no creation is asked for.
bool TKrVStringList::DemandeCreation() { return SurCreation ? SurCreation(this) : false; }

void TKrVStringList::ModificationCommencee() {
  if (SurModification) SurModification(this);
}

void TKrVStringList::SuppressionConfirmee() {
  if (SurSuppression) SurSuppression(this);
}

void TKrVStringList::DeplacementTermine(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y) {
  if (SurDeplacement) SurDeplacement(this, AButton, AShift, X, Y);
}

namespace {
// A data cell lies below the fixed rows and right of the fixed columns, inside the counts; right
// fixed columns count as data here.
bool MoteurCelluleDonnee(const TKrVListeColonnes& l, TListCoord c) {
  return c.Y >= l.FixedRows() && c.Y < l.RowCount() && c.X >= l.FixedCols() && c.X < l.ColCount();
}
}  // namespace

// The option, then the cell, then the handler's veto; with no handler the answer is yes.
bool TKrVStringList::PeutSupprimer(TListCoord ACellule) {
  if (!(Liste.KrVOptions() & AvecSuppression) || !MoteurCelluleDonnee(Liste, ACellule)) return false;
  return SurRequeteSuppression ? SurRequeteSuppression(this, ACellule) : true;
}

bool TKrVStringList::PeutDeplacer(TListCoord ACellule) {
  if (!(Liste.KrVOptions() & AvecDeplacement) || !MoteurCelluleDonnee(Liste, ACellule)) return false;
  return SurRequeteDeplacement ? SurRequeteDeplacement(this, ACellule) : true;
}

// Any selection tried while an edit runs ends that edit (TerminerSaisieEnCours(false)) and is
// refused; SansSelection refuses every cell.
bool TKrVStringList::PeutSelectionner(TListCoord ACellule) {
  if (FEditionEnCours) {
    TerminerSaisieEnCours(false);
    return false;
  }
  if (Liste.KrVOptions() & SansSelection) return false;
  if (!MoteurCelluleDonnee(Liste, ACellule)) return false;
  return SurRequeteSelection ? SurRequeteSelection(this, ACellule) : true;
}

// Only the last fixed row serves as the creation row: with FixedRows 2 that is grid row 1.
bool TKrVStringList::PeutCreer(TListCoord ACellule) {
  if (!(Liste.KrVOptions() & AvecCreation) || ACellule.Y != Liste.FixedRows() - 1) return false;
  return SurRequeteCreation ? SurRequeteCreation(this, ACellule) : true;
}

bool TKrVStringList::PeutModifier(TListCoord ACellule) {
  if (!(Liste.KrVOptions() & AvecModification)) return false;
  return SurRequeteModification ? SurRequeteModification(this, ACellule) : true;
}

void TKrVStringList::TopLeftChanging(TListCoord AAncien, TListCoord ANouveau) {
  if (OnPreTopLeftChanged) OnPreTopLeftChanged(this, AAncien, ANouveau);
}

void TKrVStringList::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

// The default continuation of a creation: Return moves one place further in the edit order (X
// offset 1); every other key gives a zero offset.
void TKrVStringList::ContinuerEditionColonneSuivante(TKrVStringList*, TListCoord, TypeToucheDeValidation ToucheFinale,
                                                     TListCoord& OffsetSuivant) {
  OffsetSuivant = ToucheFinale == tvRetour ? TListCoord{1, 0} : TListCoord{0, 0};
}

// The offset always starts at zero; a SurContinuerEdition handler replaces all the rules, then
// creation mode uses ContinuerEditionColonneSuivante, and otherwise the key gives one step: down,
// right, left or up.
void TKrVStringList::ContinuationEdition(TListCoord ACellule, TypeToucheDeValidation AToucheFinale,
                                         TListCoord& AOffset) {
  AOffset = {0, 0};
  if (SurContinuerEdition) {
    SurContinuerEdition(this, ACellule, AToucheFinale, AOffset);
    return;
  }
  if (FMode == meCreation) {
    ContinuerEditionColonneSuivante(this, ACellule, AToucheFinale, AOffset);
    return;
  }
  switch (AToucheFinale) {
    case tvRetour:
    case tvFlecheBas:
    case tvPageBas: AOffset = {0, 1}; break;
    case tvTabulationAvant:
    case tvFin:
    case tvFlecheDroite: AOffset = {1, 0}; break;
    case tvTabulationArriere:
    case tvDebut:
    case tvFlecheGauche: AOffset = {-1, 0}; break;
    case tvFlecheHaut:
    case tvPageHaut: AOffset = {0, -1}; break;
    default: break;
  }
}

void TKrVStringList::EditionTerminee() {
  if (SurTerminerEdition) SurTerminerEdition(this);
}

bool TKrVStringList::LigneCreeeTerminee() { return SurTerminerCreation ? SurTerminerCreation(this) : true; }

// The structure reorders its columns first, so the repaint and the handler already see the new
// order.
void TKrVStringList::ColonneDeplacee(int AFrom, int ATo) {
  Liste.ColonneDeplaceeParUtilisateur(AFrom, ATo);
  viewport()->update();
  if (OnColumnMoved) OnColumnMoved(this, AFrom, ATo);
}

void TKrVStringList::LigneDeplacee(int AFrom, int ATo) {
  viewport()->update();
  if (OnRowMoved) OnRowMoved(this, AFrom, ATo);
}

// The handler vetoes the move of the current cell by clearing the flag; without one every cell is
// allowed.
bool TKrVStringList::SelectCell(int ACol, int ARow) {
  bool peut = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, peut);
  return peut;
}

// An open ghost is closed first; then the bars are recomputed, since column widths change
// MaxLeftCol and the single column's pixel range.
void TKrVStringList::ColWidthsChanged() {
  if (FFantome) FermerFantome();
  MajBarres();
  viewport()->update();
  if (OnColWidthsChanged) OnColWidthsChanged(this);
}

void TKrVStringList::RowHeightsChanged() {
  MajBarres();
  viewport()->update();
  if (OnRowHeightsChanged) OnRowHeightsChanged(this);
}

void TKrVStringList::RowCountChanged() {
  if (OnRowCountChanged) OnRowCountChanged(this);
}

void TKrVStringList::EditerUneCellule(TInfoColonne* AColonne, int ACol, int ARow, bool& AContinuer,
                                      TypeToucheDeValidation& AToucheFinale) {
  if (AColonne != nullptr) AColonne->AppliquerProcedureEdition(ACol, ARow, AToucheFinale, AContinuer);
}

// ---- selection

void TKrVStringList::ChangerSelection(const std::set<unsigned>& ANouvelle) {
  const std::set<unsigned> ancienne = Liste.Selection();
  std::set<unsigned> lignes = ancienne;
  lignes.insert(ANouvelle.begin(), ANouvelle.end());
  // Repainting happens before the set changes; the paint itself comes later from the event loop
  // and sees the new set.
  for (unsigned k : lignes) InvaliderLigne(static_cast<int>(k) + Liste.FixedRows() - 1);
  Liste.ViderSelection();
  for (unsigned k : ANouvelle) Liste.SelectionnerLigne(k);
  // SurAfficherInfos only runs when SurSelection left the widget alive.
  QPointer<TKrVStringList> moi(this);
  if (SurSelection) SurSelection(this);
  if (moi && Peinture.SurAfficherInfos) Peinture.SurAfficherInfos();
}

// Permission is asked for the current column, or the first data column when the current cell lies
// in a fixed column. With FixedRows 1 grid row 4 becomes data row 4.
void TKrVStringList::SelectionnerSeule(int ARow) {
  const TListCoord cellule{std::max(Liste.Courante().X, Liste.FixedCols()), ARow};
  if (ARow < Liste.FixedRows() || ARow >= Liste.RowCount() || !PeutSelectionner(cellule)) return;
  ChangerSelection({static_cast<unsigned>(ARow - Liste.FixedRows() + 1)});
}

// Extends the selection to data row k from the set's ends: selection {3, 5} with k = 8 gives 3..8;
// with k = 1 gives 1..5; with k = 4 it gives 4..5, since only a row past the last keeps the first
// as the start.
void TKrVStringList::SelectionnerPlage(int ARow) {
  if (!(Liste.KrVOptions() & AvecMultiSelec)) return;
  const std::set<unsigned>& s = Liste.Selection();
  const int k = ARow - Liste.FixedRows() + 1;
  // Nothing happens with an empty selection, a fixed row (k < 1) or a row already selected.
  if (s.empty() || k < 1 || s.count(static_cast<unsigned>(k))) return;
  const int premier = static_cast<int>(*s.begin());
  const int dernier = static_cast<int>(*s.rbegin());
  const int de = k > dernier ? premier : k;
  const int a = k > dernier ? k : dernier;
  const int col = std::max(Liste.Courante().X, Liste.FixedCols());
  std::set<unsigned> nouvelle;
  QPointer<TKrVStringList> moi(this);
  for (int i = de; i <= a; ++i) {
    // Each row is asked for separately, so a refused row leaves a gap in the run; a handler that
    // destroyed the list stops the loop.
    if (PeutSelectionner({col, i + Liste.FixedRows() - 1})) nouvelle.insert(static_cast<unsigned>(i));
    if (!moi) return;
  }
  ChangerSelection(nouvelle);
}

// Takes grid rows, not data numbers: anchor 7 and ARow 4 with FixedRows 1 select data rows 4
// through 7, the bounds kept within the data rows.
void TKrVStringList::SelectionnerEntre(int AAncre, int ARow) {
  if (!(Liste.KrVOptions() & AvecMultiSelec)) return;
  const int col = std::max(Liste.Courante().X, Liste.FixedCols());
  std::set<unsigned> nouvelle;
  QPointer<TKrVStringList> moi(this);
  for (int r = std::max(Liste.FixedRows(), std::min(AAncre, ARow)); r <= std::min(Liste.RowCount() - 1, std::max(AAncre, ARow)); ++r) {
    if (PeutSelectionner({col, r})) nouvelle.insert(static_cast<unsigned>(r - Liste.FixedRows() + 1));
    if (!moi) return;
  }
  ChangerSelection(nouvelle);
}

// Removing a row is never asked for; adding one asks PeutSelectionner first and a refusal leaves
// the selection as it was.
void TKrVStringList::Basculer(int ARow) {
  const int k = ARow - Liste.FixedRows() + 1;
  if (k < 1 || ARow >= Liste.RowCount()) return;
  std::set<unsigned> nouvelle = Liste.Selection();
  if (nouvelle.count(static_cast<unsigned>(k))) {
    nouvelle.erase(static_cast<unsigned>(k));
  } else {
    if (!PeutSelectionner({std::max(Liste.Courante().X, Liste.FixedCols()), ARow})) return;
    nouvelle.insert(static_cast<unsigned>(k));
  }
  ChangerSelection(nouvelle);
}

// Cells outside the grid are ignored and SelectCell may veto; the old and new current rows are
// repainted so the mark moves.
void TKrVStringList::DeplacerCourante(TListCoord ACellule, bool AGarderAncre) {
  if (ACellule.X < 0 || ACellule.Y < 0 || ACellule.X >= Liste.ColCount() || ACellule.Y >= Liste.RowCount()) return;
  if (!SelectCell(ACellule.X, ACellule.Y)) return;
  const TListCoord avant = Liste.Courante();
  Liste.SetCourante(ACellule, AGarderAncre);
  InvaliderLigne(avant.Y);
  InvaliderLigne(ACellule.Y);
}

// ---- hints and the ghost

void TKrVStringList::SuspendreHints() {
  if (FHintsSuspendus) return;
  FHintsSuspendus = true;
  FHintSauve = toolTip();
  setToolTip({});
  CacherHintControle();
}

void TKrVStringList::ReprendreHints() {
  if (!FHintsSuspendus) return;
  FHintsSuspendus = false;
  setToolTip(FHintSauve);
}

// Reached from the timer or from an early move; clearing FMinuterieActive makes it act only once
// per press, and no second ghost is made while one is shown.
void TKrVStringList::DeclencherFantome() {
  FMinuterie.stop();
  // The timer's expiry after a release or focus loss finds the flag cleared and does nothing.
  if (!FMinuterieActive) return;
  FMinuterieActive = false;
  const bool permis = FMode == meSuppression   ? PeutSupprimer(FCellulePressee)
                      : FMode == meDeplacement ? PeutDeplacer(FCellulePressee)
                                               : false;
  // Permission comes from the armed mode; any other mode refuses.
  if (!permis || FFantome) return;
  SuspendreHints();
  // A parentless window, owned only through FFantome: FermerFantome or the destructor deletes it.
  auto* fantome = new TFantome(nullptr);
  fantome->setWindowTitle(QStringLiteral("Sélection"));
  fantome->setFont(Peinture.Police);
  fantome->SetCouleurTexte(MoteurBlanc);
  fantome->SetCouleur(FMode == meSuppression ? MoteurRouge : MoteurVert);
  // One default cell in size, 16 pixels wider in the skinned look.
  fantome->resize(Liste.DefaultColWidth() + (Peinture.Skinne ? 16 : 0), Liste.DefaultRowHeight());
  QString texte = SurAccederInfoFantome ? SurAccederInfoFantome(this, FCellulePressee.X, FCellulePressee.Y) : QString();
  // Without text the ghost still shows, with twelve spaces, so it keeps its width.
  fantome->SetTexte(texte.isEmpty() ? QString(12, QLatin1Char(' ')) : texte);
  FFantome = fantome;
  FCelluleFantome = FCellulePressee;
  fantome->show();
  PlacerFantomeDrag(FPointPresse);
}

// Two ways: with ShowKrvLigne and an info handler the text follows the cell under the pointer and
// ColorerFantome colours it; otherwise the colour tells inside from outside the viewport, where
// releasing a deletion confirms it (see TerminerDrag).
void TKrVStringList::PlacerFantomeDrag(QPoint AEcran) {
  if (!FFantome) return;
  const QPoint local = mapFromGlobal(AEcran);
  // FCelluleFantome holds the cell whose text is shown, so the handler is called only when the
  // pointer reaches another cell.
  if (ShowKrvLigne && SurAccederInfoFantome) {
    const TListCoord cellule = Liste.MouseCoord(viewport()->mapFromGlobal(AEcran).x(), viewport()->mapFromGlobal(AEcran).y());
    if (cellule.X >= 0 && !(cellule == FCelluleFantome)) {
      FFantome->hide();
      FFantome->SetTexte(SurAccederInfoFantome(this, cellule.X, cellule.Y));
      // The text handler may have closed the ghost.
      if (!FFantome) return;
      FFantome->show();
      FCelluleFantome = cellule;
    }
    ColorerFantome(FFantome, AEcran, local, height(), width());
    return;
  }
  const bool dedans = viewport()->rect().contains(viewport()->mapFromGlobal(AEcran));
  // A SurAccederCouleursFantome handler gets the ghost's present colours and may replace both; it
  // too may close the ghost.
  TColor fond = dedans ? MoteurMarine : (FMode == meSuppression ? MoteurRouge : MoteurVert);
  TColor forme = MoteurBlanc;
  if (SurAccederCouleursFantome) {
    fond = FFantome->Couleur();
    forme = FFantome->CouleurTexte();
    SurAccederCouleursFantome(this, fond, forme);
    if (!FFantome) return;
  }
  FFantome->SetCouleur(fond);
  FFantome->SetCouleurTexte(forme);
  PlacerFantome(FFantome, AEcran, false);
}

// FFantome is cleared before hiding, so any call made meanwhile sees no ghost; deleteLater leaves
// the deletion to the event loop. The tooltips come back in every case.
void TKrVStringList::FermerFantome() {
  if (FFantome) {
    TFantome* f = FFantome.data();
    FFantome = nullptr;
    f->hide();
    f->deleteLater();
  }
  ReprendreHints();
}

// ---- title hints

bool TKrVStringList::CelluleAvecHint(TListCoord ACellule) {
  if (ACellule.X < 0 || ACellule.Y < 0 || ACellule.Y >= Liste.FixedRows()) return false;
  // Grid row 0, and the title rows above the creation row.
  const int derniere = (Liste.KrVOptions() & AvecCreation) ? Liste.FixedRows() - 2 : Liste.FixedRows() - 1;
  if (ACellule.Y != 0 && ACellule.Y > derniere) return false;
  return !Liste.GetHintCellule(ACellule.X, ACellule.Y).trimmed().isEmpty();
}

// The hint window is made once and reused; tooltips stay suspended until FermerHint.
void TKrVStringList::OuvrirHint(TListCoord ACellule, QPoint AEcran) {
  SuspendreHints();
  if (!FHint) {
    auto* hint = new TFantome(nullptr);
    QFont police(QStringLiteral("Arial"));
    police.setPointSize(8);
    hint->setFont(police);
    hint->SetCouleurTexte(0x000000);
    hint->SetCouleur(Peinture.Skinne ? 0xFFFFFF : 0xE1FFFF);  // RGB (255, 255, 225)
    FHint = hint;
  }
  PlacerHint(ACellule, AEcran);
  FHint->show();
}

// Skinned, the hint is a fixed size (default width + 21 by default height + 5) centred above the
// cell; otherwise it takes the cell's size and hangs from the bottom-right corner of the cell
// under the pointer, one row lower when there is room.
void TKrVStringList::PlacerHint(TListCoord ACellule, QPoint AEcran) {
  if (!FHint) return;
  FCelluleHint = ACellule;
  FHint->SetTexte(Liste.GetHintCellule(ACellule.X, ACellule.Y));
  // Setting the text may have closed the hint.
  if (!FHint) return;
  const QRect cellule = Liste.CellRect(ACellule.X, ACellule.Y);
  if (Peinture.Skinne) {
    const QSize taille(Liste.DefaultColWidth() + 21, Liste.DefaultRowHeight() + 5);
    FHint->resize(taille);
    // Centred above the cell, its bottom at the cell's top.
    const QPoint haut = viewport()->mapToGlobal(QPoint(cellule.center().x(), cellule.top()));
    FHint->move(haut.x() - taille.width() / 2, haut.y() - taille.height());
  } else {
    FHint->resize(cellule.size());
    const QPoint p = viewport()->mapFromGlobal(AEcran);
    TListCoord sous = Liste.MouseCoord(p.x(), p.y());
    if (sous.X < 0) sous = ACellule;
    // There must be room for the fixed rows plus one row: with FixedRows 1 and rows of 19, a
    // viewport at least 38 high; the row below must also exist.
    if (viewport()->height() >= (Liste.FixedRows() + 1) * Liste.DefaultRowHeight() && sous.Y + 1 < Liste.RowCount())
      ++sous.Y;
    const QRect r = Liste.CellRect(sous.X, sous.Y);
    FHint->move(viewport()->mapToGlobal(r.isEmpty() ? cellule.bottomRight() : r.bottomRight()));
  }
}

void TKrVStringList::FermerHint() {
  if (FHint) {
    TFantome* f = FHint.data();
    FHint = nullptr;
    f->hide();
    f->deleteLater();
  }
  FCelluleHint = {-1, -1};
  ReprendreHints();
}

// ---- the mouse

int TKrVStringList::ZoneTailleColonne(QPoint APoint) const {
  // Sizing needs goColSizing and at least one title row, whose band the point must lie in.
  if (!(Liste.Options() & goColSizing) || Liste.FixedRows() == 0) return -1;
  const QRect titre = Liste.CellRect(Liste.LeftCol(), Liste.FixedRows() - 1);
  if (APoint.y() < 0 || APoint.y() > titre.bottom() + Liste.ListLineWidth()) return -1;
  // The tolerance is 3 pixels each side, or half the line width for lines wider than 6 (a line of
  // 10 gives 5).
  const int demi = std::max(3, Liste.ListLineWidth() > 6 ? Liste.ListLineWidth() / 2 : 3);
  for (int col = Liste.FixedCols(); col < Liste.ColCount(); ++col) {
    const QRect r = Liste.CellRect(col, 0);
    if (r.isEmpty()) continue;
    // The edge is taken at the middle of the grid line after the column: a column ending at x 99
    // with line width 1 has its edge at 100.
    const int bord = r.right() + 1 + Liste.ListLineWidth() / 2;
    if (std::abs(APoint.x() - bord) <= demi) return col;
  }
  return -1;
}

// The same test for rows: the band is the fixed columns, the edge the bottom of each data row, and
// it needs goRowSizing and at least one fixed column.
int TKrVStringList::ZoneTailleLigne(QPoint APoint) const {
  if (!(Liste.Options() & goRowSizing) || Liste.FixedCols() == 0) return -1;
  const QRect fixe = Liste.CellRect(Liste.FixedCols() - 1, Liste.TopRow());
  if (APoint.x() < 0 || fixe.isEmpty() || APoint.x() > fixe.right() + Liste.ListLineWidth()) return -1;
  const int demi = std::max(3, Liste.ListLineWidth() > 6 ? Liste.ListLineWidth() / 2 : 3);
  for (int row = Liste.FixedRows(); row < Liste.RowCount(); ++row) {
    const QRect r = Liste.CellRect(0, row);
    if (r.isEmpty()) continue;
    const int bord = r.bottom() + 1 + Liste.ListLineWidth() / 2;
    if (std::abs(APoint.y() - bord) <= demi) return row;
  }
  return -1;
}

void TKrVStringList::mousePressEvent(QMouseEvent* AEvent) {
  MoteurProteger([&] {
    // A right click only opens a title hint; it never selects.
    if (AEvent->button() == Qt::RightButton && ShowKrVHint) {
      const QPoint p = AEvent->position().toPoint();
      const TListCoord cellule = Liste.MouseCoord(p.x(), p.y());
      if (CelluleAvecHint(cellule)) OuvrirHint(cellule, AEvent->globalPosition().toPoint());
      return;
    }
    // Only the left button acts, and not while a hint is shown.
    if (AEvent->button() != Qt::LeftButton || FHint) return;
    // An open dynamic editor takes the click as the end of its entry, and nothing else happens.
    if (IControleDynamiqueSaisie* editeur = CrochetSaisie()) {
      editeur->TerminerSaisie(true);
      return;
    }
    // While an edit runs the click only takes the focus back.
    if (FEditionEnCours || SaisieEnCours()) {
      setFocus(Qt::MouseFocusReason);
      return;
    }
    setFocus(Qt::MouseFocusReason);
    // A click restarts the type-ahead search.
    FTampon.clear();
    const QPoint p = AEvent->position().toPoint();
    // The sizing edges are tested before the cells, so a press on a column edge sizes it instead
    // of selecting.
    const int taille = ZoneTailleColonne(p);
    if (taille >= 0) {
      FEtatGrille = egTailleColonne;
      FColonneGeree = taille;
      FXGere = p.x();
      viewport()->update();
      return;
    }
    const int ligneTaille = ZoneTailleLigne(p);
    if (ligneTaille >= 0) {
      FEtatGrille = egTailleLigne;
      FColonneGeree = ligneTaille;
      FYGere = p.y();
      viewport()->update();
      return;
    }
    // Points over no cell do nothing.
    const TListCoord cellule = Liste.MouseCoord(p.x(), p.y());
    if (cellule.X < 0 || cellule.Y < 0) return;
    const Qt::KeyboardModifiers m = AEvent->modifiers();
    // Fixed cells: a fixed column on a data row starts a row move, the creation row may start a
    // creation, a title over a data column starts a column move.
    if (cellule.Y < Liste.FixedRows() || cellule.X < Liste.FixedCols()) {
      if (cellule.Y >= Liste.FixedRows() && (Liste.Options() & goRowMoving)) {
        FEtatGrille = egDeplacementLigne;
        FColonneGeree = cellule.Y;
        FYGere = p.y();
        viewport()->update();
        return;
      }
      if ((Liste.KrVOptions() & AvecCreation) && Editable && cellule.Y == Liste.FixedRows() - 1 &&
          PeutCreer(cellule)) {
        Creer(cellule);
      } else if ((Liste.Options() & goColMoving) && cellule.Y < Liste.FixedRows() && cellule.X >= Liste.FixedCols()) {
        FEtatGrille = egDeplacementColonne;
        FColonneGeree = cellule.X;
        FXGere = p.x();
        viewport()->update();
      }
      return;
    }
    // A press in a data cell leaves editing options and restores goRangeSelect.
    FMode = meAucun;
    Liste.SetOptions((Liste.Options() & ~goEditing) | goRangeSelect);
    const bool multi = Liste.KrVOptions() & AvecMultiSelec;
    // Whether the pressed row was selected before this press; it decides the toggles below.
    const bool selectionnee = Liste.EstLigneSelectionnee(static_cast<unsigned>(cellule.Y - Liste.FixedRows() + 1));
    QPointer<TKrVStringList> moi(this);
    // Ctrl with Alt only arms a move drag; the selection is left as it is.
    if ((m & Qt::ControlModifier) && (m & Qt::AltModifier)) {
      if (Liste.KrVOptions() & AvecDeplacement) {
        FMode = meDeplacement;
        FDelai = DelaiDeplacement;
      }
    } else if ((m & Qt::ShiftModifier) && multi) {
      SelectionnerPlage(cellule.Y);
    } else if (m & Qt::ControlModifier) {
      // Ctrl toggles the row; a list of one selection can only toggle off the row already
      // selected.
      if (multi || selectionnee) Basculer(cellule.Y);
    } else if ((Liste.KrVOptions() & AvecToggle) && (multi || selectionnee)) {
      // With AvecToggle a plain click toggles under the same rule as Ctrl.
      Basculer(cellule.Y);
    } else {
      // A plain click selects the row alone and, in an editable list allowing deletion, arms a
      // deletion drag.
      SelectionnerSeule(cellule.Y);
      if (moi && Editable && (Liste.KrVOptions() & AvecSuppression)) {
        FMode = meSuppression;
        FDelai = DelaiSuppression;
      }
    }
    if (!moi) return;
    // An armed drag remembers the cell and screen point of the press; the ghost comes after FDelai
    // milliseconds unless the mouse moves on first or the button is released.
    if (FMode == meSuppression || FMode == meDeplacement) {
      FCellulePressee = cellule;
      FPointPresse = AEvent->globalPosition().toPoint();
      FInstantPresse = Maintenant();
      FMinuterieActive = true;
      FMinuterie.start(FDelai);
    }
    // Shift keeps the anchor, so the current cell moves alone.
    DeplacerCourante(cellule, m & Qt::ShiftModifier);
    // Plain clicks start the mouse range selection, which moves the anchor and scrolls while the
    // button stays down.
    if (moi && FMode == meAucun && (Liste.Options() & goRangeSelect)) {
      FSelectionSouris = true;
      FPointDefilement = p;
    }
    if (moi && OnClick) OnClick(this);
  });
}

void TKrVStringList::mouseMoveEvent(QMouseEvent* AEvent) {
  MoteurProteger([&] {
    const QPoint p = AEvent->position().toPoint();
    const QPoint ecran = AEvent->globalPosition().toPoint();
    // While sizing or moving, moves only track the pointer for the feedback lines and the release.
    if (FEtatGrille != egNormal) {
      FXGere = p.x();
      FYGere = p.y();
      viewport()->update();
      return;
    }
    // A move with the left button up means the release was not seen here, so the range selection
    // ends.
    if (FSelectionSouris && !(AEvent->buttons() & Qt::LeftButton)) ArreterSelectionSouris();
    if (FSelectionSouris) {
      FPointDefilement = p;
      // Inside the data area the timed scroll stops and the anchor follows the pointer; outside it
      // the scroll starts.
      if (Liste.DirectionsHorsZone(p.x(), p.y()) == 0) {
        FMinuterieDefilement.stop();
        const TListCoord c = Liste.MouseCoord(p.x(), p.y());
        // The anchor only goes to scrolling data cells, never to fixed or right fixed columns.
        if (c.X >= Liste.FixedCols() && c.X < Liste.ColCount() - Liste.RightFixedCols() && c.Y >= Liste.FixedRows())
          Liste.SetAncre(c);
      } else if (!FMinuterieDefilement.isActive()) {
        // The first move outside starts the timer; later moves take a step themselves once a full
        // delay has passed since the last step, in case the timer lags.
        FInstantDefilement = Maintenant();
        FMinuterieDefilement.start(DelaiDefilement);
      } else if (Maintenant() - FInstantDefilement >= DelaiDefilement) {
        PasDefilement();
      }
      return;
    }
    const TListCoord sous = Liste.MouseCoord(p.x(), p.y());
    // The cursor tells what a press would do: size a column, size a row, or show a title hint.
    if (ZoneTailleColonne(p) >= 0) {
      viewport()->setCursor(Qt::SplitHCursor);
    } else if (ZoneTailleLigne(p) >= 0) {
      viewport()->setCursor(Qt::SplitVCursor);
    } else if (ShowKrVHint && CelluleAvecHint(sous)) {
      viewport()->setCursor(HintCursor);
      // An open hint moves to a new title cell only when the hint text differs.
      if (FHint && !(sous == FCelluleHint) &&
          Liste.GetHintCellule(sous.X, sous.Y) != Liste.GetHintCellule(FCelluleHint.X, FCelluleHint.Y))
        PlacerHint(sous, ecran);
    } else {
      viewport()->setCursor(NormalCursor);
      if (FHint) FHint->hide();
    }
    // An armed drag starts its ghost early when the pointer moves more than 5 screen pixels or the
    // delay has passed.
    if (FMinuterieActive) {
      const QPoint d = ecran - FPointPresse;
      if (std::abs(d.x()) > MoteurSeuilDrag || std::abs(d.y()) > MoteurSeuilDrag ||
          Maintenant() - FInstantPresse >= FDelai) {
        // The ghost is placed at the point reached, not at the press.
        FPointPresse = ecran;
        DeclencherFantome();
      }
    }
    // An open ghost follows the pointer on each move.
    if (FFantome) PlacerFantomeDrag(ecran);
  });
}

// A release before the ghost came cancels the armed drag; with a ghost the mode is reset before
// its handler runs.
void TKrVStringList::TerminerDrag(QMouseEvent* AEvent) {
  const QPoint ecran = AEvent->globalPosition().toPoint();
  if (FMinuterieActive) {
    FMinuterie.stop();
    FMinuterieActive = false;
    FMode = meAucun;
    return;
  }
  // A drag whose ghost was refused ends here too.
  if (!FFantome) {
    // The drag was refused (no ghost came): the list is back at rest.
    if (FMode == meSuppression || FMode == meDeplacement) FMode = meAucun;
    return;
  }
  FermerFantome();
  // The mode is copied and cleared before the handlers, so they see a list at rest.
  const int mode = FMode;
  FMode = meAucun;
  if (mode == meSuppression) {
    // A deletion is confirmed only when released outside the widget's rectangle; a move is always
    // reported with the release point.
    if (!rect().contains(mapFromGlobal(ecran))) SuppressionConfirmee();
  } else {
    const QPoint p = AEvent->position().toPoint();
    DeplacementTermine(AEvent->button(), AEvent->modifiers(), p.x(), p.y());
  }
}

void TKrVStringList::mouseReleaseEvent(QMouseEvent* AEvent) {
  MoteurProteger([&] {
    // Releasing the right button closes the title hint its press opened.
    if (AEvent->button() == Qt::RightButton && FHint) {
      FermerHint();
      return;
    }
    if (AEvent->button() != Qt::LeftButton) return;
    // Any release ends the mouse range selection and its timed scroll.
    ArreterSelectionSouris();
    QWidget* forme = window();
    // The window's activation is noted before any handler runs, so it can be given back at the
    // end.
    const bool active = forme != nullptr && forme->isActiveWindow();
    QPointer<QWidget> garde(forme);
    QPointer<TKrVStringList> moi(this);
    if (FEtatGrille == egTailleColonne) {
      FEtatGrille = egNormal;
      // The new width runs from the column's left edge to the pointer: left edge 100 and a release
      // at 160 give 60; a release at 101 gives 1, which is not taken.
      const int largeur = FXGere - Liste.CellRect(FColonneGeree, 0).left();
      if (largeur > 1) Liste.SetColWidths(FColonneGeree, largeur);
      if (moi) viewport()->update();
      return;
    }
    if (FEtatGrille == egDeplacementColonne) {
      FEtatGrille = egNormal;
      const int de = FColonneGeree;
      const TListCoord cible = Liste.MouseCoord(FXGere, 0);
      // A column is moved only onto another data column; the widths then count as changed.
      if (cible.X >= Liste.FixedCols() && cible.X != de) {
        ColonneDeplacee(de, cible.X);
        if (moi) ColWidthsChanged();
      }
      if (moi) viewport()->update();
      return;
    }
    if (FEtatGrille == egTailleLigne) {
      FEtatGrille = egNormal;
      // The same rule for a row's height, from the row's top edge to the pointer.
      const int hauteur = FYGere - Liste.CellRect(0, FColonneGeree).top();
      if (hauteur > 1) Liste.SetRowHeights(FColonneGeree, hauteur);
      if (moi) viewport()->update();
      return;
    }
    if (FEtatGrille == egDeplacementLigne) {
      FEtatGrille = egNormal;
      const int de = FColonneGeree;
      // A row is moved only onto another data row.
      const TListCoord cible = Liste.MouseCoord(0, FYGere);
      if (cible.Y >= Liste.FixedRows() && cible.Y != de) LigneDeplacee(de, cible.Y);
      if (moi) viewport()->update();
      return;
    }
    // A plain release ends a deletion or move drag.
    TerminerDrag(AEvent);
    // The ghost or a handler may have taken the activation: the form gets it back.
    if (active && garde && !garde->isActiveWindow()) garde->activateWindow();
  });
}

// A double click edits a data cell, selecting its row alone first when it is not selected;
// OnDblClick fires whether or not an edit took place.
void TKrVStringList::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  MoteurProteger([&] {
    if (AEvent->button() != Qt::LeftButton) return;
    // An open dynamic editor takes the double click as the end of its entry.
    if (IControleDynamiqueSaisie* editeur = CrochetSaisie()) {
      editeur->TerminerSaisie(true);
      return;
    }
    if (FEditionEnCours || SaisieEnCours()) return;
    const QPoint p = AEvent->position().toPoint();
    const TListCoord cellule = Liste.MouseCoord(p.x(), p.y());
    QPointer<TKrVStringList> moi(this);
    // Any of Shift, Ctrl or Alt turns the double click into a plain one, with no edit.
    const bool sansTouche = !(AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (cellule.Y >= Liste.FixedRows() && cellule.X >= Liste.FixedCols() && cellule.Y < Liste.RowCount() &&
        (Liste.KrVOptions() & AvecModification) && Editable && sansTouche && PeutModifier(cellule)) {
      if (!moi) return;
      if (!Liste.EstLigneSelectionnee(static_cast<unsigned>(cellule.Y - Liste.FixedRows() + 1)))
        SelectionnerSeule(cellule.Y);
      if (moi) Modifier(cellule);
    }
    if (moi && OnDblClick) OnDblClick(this);
  });
}

void TKrVStringList::focusInEvent(QFocusEvent* AEvent) {
  QAbstractScrollArea::focusInEvent(AEvent);
  viewport()->update();
}

// Losing focus stops the range selection, cancels an armed or shown drag, closes the hint and
// repaints the current row without its focus look.
void TKrVStringList::focusOutEvent(QFocusEvent* AEvent) {
  QAbstractScrollArea::focusOutEvent(AEvent);
  viewport()->update();
  ArreterSelectionSouris();
  if (FFantome || FMinuterieActive) {
    FMinuterie.stop();
    FMinuterieActive = false;
    FermerFantome();
  }
  FermerHint();
  InvaliderLigne(Liste.Courante().Y);
}

void TKrVStringList::enterEvent(QEnterEvent* AEvent) {
  QAbstractScrollArea::enterEvent(AEvent);
  if (OnMouseEnter) MoteurProteger([&] { OnMouseEnter(this); });
}

void TKrVStringList::leaveEvent(QEvent* AEvent) {
  QAbstractScrollArea::leaveEvent(AEvent);
  // While the button is held the drag goes on outside the list.
  if (QApplication::mouseButtons() == Qt::NoButton) {
    // Closing the ghost also brings the tooltips back.
    FermerFantome();
    FermerHint();
    viewport()->setCursor(NormalCursor);
  }
  if (OnMouseLeave) MoteurProteger([&] { OnMouseLeave(this); });
}

void TKrVStringList::contextMenuEvent(QContextMenuEvent* AEvent) {
  // The event is taken in every case, so it never goes on to the parent.
  AEvent->accept();
  // Only a menu asked for with the mouse, under the default policy, is handled.
  if (AEvent->reason() != QContextMenuEvent::Mouse || contextMenuPolicy() != Qt::DefaultContextMenu) return;
  const QPoint p = AEvent->pos();  // the viewport's coordinates
  const TListCoord cellule = Liste.MouseCoord(p.x(), p.y());
  // The menu appears only over a selected data row.
  if (cellule.Y < Liste.FixedRows() ||
      !Liste.EstLigneSelectionnee(static_cast<unsigned>(cellule.Y - Liste.FixedRows() + 1)))
    return;
  bool traite = false;
  // The handler sets traite to keep PopupMenu from opening.
  if (OnContextPopup) MoteurProteger([&] { OnContextPopup(this, p, traite); });
  if (!traite && PopupMenu) PopupMenu->popup(AEvent->globalPos());
}

// The wheel only moves the top row, never the selection or the current cell.
void TKrVStringList::wheelEvent(QWheelEvent* AEvent) {
  AEvent->accept();
  if (FEditionEnCours) return;
  // The angle adds up and each 120 makes a notch, the rest kept: two deltas of 60 give one notch
  // on the second.
  FCransMolette += AEvent->angleDelta().y();
  // A positive angle gives positive notches, which lower the top row and show rows above.
  const int crans = FCransMolette / 120;
  FCransMolette -= crans * 120;
  if (crans == 0) return;
  MoteurProteger([&] {
    TListCoord n = Liste.TopLeft();
    const TListCoord avant = n;
    // One row per notch, down while the last row is not at its furthest place, up to the first data row.
    n.Y = std::clamp(avant.Y - crans, Liste.FixedRows(), std::max(Liste.FixedRows(), Liste.MaxTopRow()));
    // A top row already past the furthest place stays put on a downward notch instead of being
    // pulled back up by the clamp.
    if (crans < 0 && avant.Y >= Liste.MaxTopRow()) n.Y = avant.Y;
    ChangerTopLeft(n);
  });
}

// ---- the keyboard

void TKrVStringList::keyPressEvent(QKeyEvent* AEvent) {
  // With Ctrl the keys move the current cell or scroll without touching the selection; without it
  // they move the selection from the first selected row, and unused keys go to the type-ahead
  // search.
  MoteurProteger([&] {
    const int k = AEvent->key();
    const Qt::KeyboardModifiers m = AEvent->modifiers();
    // GrilleAccepteTouche can drop any key before the list sees it.
    if (!GrilleAccepteTouche(k, m)) return;
    QPointer<TKrVStringList> moi(this);
    if (m & Qt::ControlModifier) {
      const TListCoord c = Liste.Courante();
      switch (k) {
        case Qt::Key_PageUp: DeplacerCourante({c.X, Liste.TopRow()}, false); return;
        case Qt::Key_PageDown:
          // Ctrl+PageDown goes to the last visible row: top row + visible rows - 1, no further
          // than the last row.
          DeplacerCourante({c.X, std::min(Liste.RowCount() - 1, Liste.TopRow() + Liste.VisibleRowCount() - 1)}, false);
          return;
        // Ctrl+End and Ctrl+Home take the current cell to the last or first data cell and scroll
        // there.
        case Qt::Key_End:
          DeplacerCourante({Liste.ColCount() - 1, Liste.RowCount() - 1}, false);
          SetTopRow(Liste.MaxTopRow());
          return;
        case Qt::Key_Home:
          DeplacerCourante({Liste.FixedCols(), Liste.FixedRows()}, false);
          SetTopRow(Liste.FixedRows());
          return;
        case Qt::Key_Up: SetTopRow(Liste.TopRow() - 1); return;
        case Qt::Key_Down:
          // Scrolling down stops once the last row sits at the bottom.
          if (Liste.TopRow() < Liste.MaxTopRow()) SetTopRow(Liste.TopRow() + 1);
          return;
        default: break;
      }
    } else {
      // The selection's data numbers become grid rows here with FixedRows - 1 added.
      const std::set<unsigned>& s = Liste.Selection();
      const bool vide = s.empty();
      // Shift with a move key extends the run of rows from its anchor (the end the current row is
      // not on) to the row reached, in a list that takes several rows.
      const bool etendre = (m & Qt::ShiftModifier) && (Liste.KrVOptions() & AvecMultiSelec) && !vide &&
                           Liste.Courante().Y >= Liste.FixedRows();
      // The anchor is the run's far end from the current row: with FixedRows 1 and rows 3..6
      // selected, a current row of 3 anchors at 6, any other at 3.
      const int ancre = vide ? -1
                        : Liste.Courante().Y == static_cast<int>(*s.begin()) + Liste.FixedRows() - 1
                            ? static_cast<int>(*s.rbegin()) + Liste.FixedRows() - 1
                            : static_cast<int>(*s.begin()) + Liste.FixedRows() - 1;
      // The reference row is the current row when extending or with nothing selected, otherwise
      // the first selected row.
      const int ref = etendre ? Liste.Courante().Y
                      : vide  ? Liste.Courante().Y
                              : static_cast<int>(*s.begin()) + Liste.FixedRows() - 1;
      const int premier = Liste.FixedRows();
      const int dernier = Liste.RowCount() - 1;
      int page = 0;
      // A page is the count of rows from the top row that fit wholly in the client height, at
      // least 1.
      for (int r = Liste.TopRow(); r < Liste.RowCount(); ++r) {
        const QRect cr = Liste.CellRect(Liste.FixedCols(), r);
        if (cr.isEmpty() || cr.bottom() >= Liste.HauteurClient) break;
        ++page;
      }
      page = std::max(1, page);
      int nouvelle = -1;
      switch (k) {
        case Qt::Key_Escape:
          // Escape during a creation only reports the selection; otherwise the event is ignored so
          // it can reach the window.
          if (FMode == meCreation && AccepteEditionEnPlace()) {
            if (SurSelection) SurSelection(this);
            if (moi && Peinture.SurAfficherInfos) Peinture.SurAfficherInfos();
          } else {
            AEvent->ignore();  // the list has no use for it: the window's Cancel button may
          }
          return;
        case Qt::Key_PageUp: nouvelle = std::max(premier, ref - page); break;
        case Qt::Key_PageDown: nouvelle = std::min(dernier, ref + page); break;
        case Qt::Key_Home: nouvelle = premier; break;
        case Qt::Key_End: nouvelle = dernier; break;
        case Qt::Key_Up:
          if (ref > premier) nouvelle = ref - 1;
          break;
        case Qt::Key_Down:
          // Down with nothing selected selects the reference row itself rather than the next one.
          if (vide)
            nouvelle = ref;
          else if (ref < dernier)
            nouvelle = ref + 1;
          break;
        case Qt::Key_Delete:
          // Delete asks permission for the first selected row, at the first data column, before
          // confirming.
          if (!vide && PeutSupprimer({Liste.FixedCols(), ref}) && moi) SuppressionConfirmee();
          return;
        default: break;
      }
      // Only data rows are taken; a key that found none falls to the type-ahead search.
      if (nouvelle >= premier && nouvelle <= dernier) {
        FTampon.clear();
        if (etendre)
          SelectionnerEntre(ancre, nouvelle);
        else
          SelectionnerSeule(nouvelle);
        if (!moi) return;
        // The view scrolls only when the new row lies outside the page, and never past the
        // furthest top row.
        if (nouvelle < Liste.TopRow() || nouvelle >= Liste.TopRow() + page) SetTopRow(std::min(nouvelle, Liste.MaxTopRow()));
        const TListCoord c = Liste.Courante();
        if (!(AccepteEditionEnPlace() && c.Y != nouvelle)) {
          DeplacerCourante({c.X, nouvelle}, m & Qt::ShiftModifier);
          if (moi && OnClick) OnClick(this);
        }
        return;
      }
    }
    // Type-ahead search.
    if (!SurParseur) return;
    // Return is left for in-place editing.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && AccepteEditionEnPlace()) return;
    const QString texte = AEvent->text();
    const bool retour = k == Qt::Key_Backspace;
    // Only one printable character or Backspace counts; Backspace removes the buffer's last
    // character.
    if (!retour && (texte.size() != 1 || !(texte[0].isLetterOrNumber() || texte[0].isPunct() ||
                                           texte[0].isSymbol() || texte[0] == QLatin1Char(' '))))
      return;
    const qint64 maintenant = Maintenant();
    // A pause longer than DelaiRecherche starts a new search: "a" then "b" in time give "ab",
    // while "c" after a pause gives "c".
    if (maintenant - FInstantTampon > DelaiRecherche) FTampon.clear();
    if (retour)
      FTampon.chop(1);
    else
      FTampon += texte;
    FInstantTampon = maintenant;
    // The handler answers a data row from 1; below 1 means no match and nothing moves.
    const int r = SurParseur(this, FTampon);
    if (!moi || r < 1) return;
    // The match becomes a grid row, clamped to the data rows.
    const int g = std::clamp(r + Liste.FixedRows() - 1, Liste.FixedRows(), std::max(Liste.FixedRows(), Liste.RowCount() - 1));
    const std::set<unsigned>& s = Liste.Selection();
    const int ref = s.empty() ? Liste.Courante().Y : static_cast<int>(*s.begin()) + Liste.FixedRows() - 1;
    // The row is reselected only when it differs from the first selected row, or when nothing is
    // selected.
    if (g != ref || s.empty()) SelectionnerSeule(g);
    if (!moi) return;
    if (g < Liste.TopRow() || g >= Liste.TopRow() + Liste.VisibleRowCount() - 1) SetTopRow(std::min(g, Liste.MaxTopRow()));
  });
}

// ---- in-place editing

bool TKrVStringList::EditerCellule(int ACol, int ARow, bool& AContinuer, TypeToucheDeValidation& AToucheFinale) {
  // Edits one cell: the current cell moves there, the row is shown and painted white at once,
  // FEditionEnCours is raised, and the column's edit procedure runs; the answer is false when the
  // widget was destroyed meanwhile, and callers must stop then.
  QPointer<TKrVStringList> moi(this);
  DeplacerCourante({ACol, ARow}, false);
  if (Liste.MontrerLigne(ARow)) MajBarres();
  FCelluleBlanche = {ACol, ARow};
  // repaint, not update, so the white cell shows before the editor opens.
  viewport()->repaint();
  AToucheFinale = tvRetour;
  const bool avant = FEditionEnCours;
  // The previous value is kept, so the restore puts back the state of an edit that encloses this
  // one.
  FEditionEnCours = true;
  const bool modification = FMode == meModification;
  if (modification) {
    SuspendreHints();
    FCelluleModifiee = {ACol, ARow};
  }
  // The restore runs on every way out, exceptions included, and touches nothing once the widget is
  // gone.
  struct Restaurer {
    QPointer<TKrVStringList> Liste;
    bool Avant;
    bool Modification;
    ~Restaurer() {
      if (!Liste) return;
      Liste->FEditionEnCours = Avant;
      Liste->FCelluleBlanche = {-1, -1};
      if (Modification) {
        Liste->FCelluleModifiee = {-1, -1};
        Liste->ReprendreHints();
      }
      Liste->viewport()->update();
    }
  } restaurer{moi, avant, modification};
  // Columns are taken by display rank, counted from 1; a cell beyond the column list has no column
  // and nothing is edited.
  TInfoColonne* colonne = ACol < Liste.GetNbColonnes() ? Liste.GetColParRangAffiche(ACol + 1) : nullptr;
  EditerUneCellule(colonne, ACol, ARow, AContinuer, AToucheFinale);
  return !moi.isNull();
}

namespace {
// Ends an editing loop whatever way it ends: the mode and options come back and the end of the edit
// is announced once; nothing is touched when the list went away.
struct MoteurFinEdition {
  // The restore only runs while this list still exists.
  QPointer<TKrVStringList> Liste;
  std::function<void()> Restaurer;
  // Exceptions from the restore are swallowed: a destructor that throws ends the program, all the
  // more while another exception unwinds.
  ~MoteurFinEdition() {
    if (!Liste) return;
    try {
      Restaurer();
    } catch (...) {
    }
  }
};
}  // namespace

// Loops over creation rows: each pass clears the selection and edits the columns in OrdreEdition's
// order, then LigneCreeeTerminee decides whether another row follows.
void TKrVStringList::Creer(TListCoord ACellule) {
  QPointer<TKrVStringList> moi(this);
  const TListOptions options = Liste.Options();
  // Without columns the list only enters creation mode on the cell, with editing options, and
  // reports the click.
  if (Liste.GetNbColonnes() == 0) {
    ChangerSelection({});
    if (!moi) return;
    FMode = meCreation;
    Liste.SetOptions((options & ~goRangeSelect) | goEditing);
    DeplacerCourante(ACellule, false);
    if (OnClick) OnClick(this);
    return;
  }
  // Clamps a cell into the grid, whose counts may have changed during the edits.
  const auto borner = [this](TListCoord c) {
    return TListCoord{std::clamp(c.X, 0, std::max(0, Liste.ColCount() - 1)),
                      std::clamp(c.Y, 0, std::max(0, Liste.RowCount() - 1))};
  };
  // The current cell before the creation, put back after each pass.
  const TListCoord notee = borner(Liste.Courante());
  FMode = meCreation;
  Liste.SetOptions((options & ~goRangeSelect) | goEditing);
  // Runs at every exit while the list lives: the end is announced, the mode and options come back
  // and the creation row is repainted.
  MoteurFinEdition fin{moi, [this] {
                         EditionTerminee();
                         if (FMode == meCreation) FMode = meAucun;
                         Liste.SetOptions((Liste.Options() | goRangeSelect) & ~goEditing);
                         if (Liste.FixedRows() > 0) InvaliderLigne(Liste.FixedRows() - 1);
                       }};
  bool continuer = true;
  const int ligne = Liste.FixedRows() - 1;
  // Each pass is one new row on the creation row, the last fixed row.
  while (continuer) {
    ChangerSelection({});
    if (!moi) return;
    int position = 1;
    bool edite = false;
    TListCoord derniere{-1, ligne};
    while (continuer) {
      const int n = Liste.GetNbColonnes();
      // A position outside 1 .. column count ends the row, as does a column number out of range.
      if (position < 1 || position > n) break;
      // OrdreEdition maps a position (from 1) to a column number (from 1), which
      // GetRangAfficheColParNum turns into a display rank; a rank of 0 or less skips the column.
      const int numero = Liste.OrdreEdition()[static_cast<size_t>(position - 1)];
      if (numero < 1 || numero > n) break;
      TypeToucheDeValidation touche = tvRetour;
      const int rang = Liste.GetRangAfficheColParNum(numero);
      if (rang > 0 && Liste.GetColParNum(numero)->EditableAvecProcedureEdition()) {
        derniere = {rang - 1, ligne};
        // A destroyed list stops everything.
        if (!EditerCellule(derniere.X, ligne, continuer, touche)) return;
        edite = true;
      }
      if (continuer) {
        TListCoord offset{0, 0};
        ContinuationEdition(derniere, touche, offset);
        if (!moi) return;
        // Only the X offset counts here: 1 goes on to the next position, -1 back, 0 stays on the
        // same position.
        position += offset.X;
      }
    }
    // A pass with no editable column ends the loop, so it cannot run forever.
    if (!edite) continuer = false;
    if (continuer) {
      continuer = LigneCreeeTerminee();
      if (!moi) return;
    }
    // The noted cell is clamped again, since rows may have been added.
    DeplacerCourante(borner(notee), false);
    if (Liste.MontrerLigne(Liste.Courante().Y)) MajBarres();
  }
}

// Edits a data row from a cell, moving cell by cell as the final keys ask, until a key leads off
// the grid or to no editable column.
void TKrVStringList::Modifier(TListCoord ACellule) {
  QPointer<TKrVStringList> moi(this);
  // The start is announced first; its handler may destroy the list.
  ModificationCommencee();
  if (!moi) return;
  const TListOptions options = Liste.Options();
  FMode = meModification;
  Liste.SetOptions((options & ~goRangeSelect) | goEditing);
  // Without columns the row is only selected alone.
  if (Liste.GetNbColonnes() == 0) {
    ChangerSelection({static_cast<unsigned>(ACellule.Y - Liste.FixedRows() + 1)});
    return;
  }
  bool annoncee = false;
  // On every exit the mode is cleared and the options come back.
  MoteurFinEdition fin{moi, [this] {
                         FMode = meAucun;
                         Liste.SetOptions((Liste.Options() | goRangeSelect) & ~goEditing);
                       }};
  const auto editable = [this](int ACol) {
    TInfoColonne* c = ACol >= 0 && ACol < Liste.GetNbColonnes() ? Liste.GetColParRangAffiche(ACol + 1) : nullptr;
    return c != nullptr && c->EditableAvecProcedureEdition();
  };
  TListCoord cellule = ACellule;
  // Nothing is edited when the first cell's column is not editable; lance records whether an edit
  // began, for the catch below.
  bool continuer = editable(cellule.X);
  bool lance = continuer;
  try {
    while (continuer) {
      TypeToucheDeValidation touche = tvRetour;
      // A destroyed list ends the loop.
      if (!EditerCellule(cellule.X, cellule.Y, continuer, touche)) return;
      TListCoord suivante = cellule;
      if (continuer) {
        TListCoord offset{0, 0};
        ContinuationEdition(cellule, touche, offset);
        if (!moi) return;
        // The next cell is the offset from this one; it must stay in the data rows and the grid.
        suivante = {cellule.X + offset.X, cellule.Y + offset.Y};
        // A move of one column passes over uneditable columns in its direction: with column 0
        // editable, 1 not and 2 editable, Tab from 0 lands on 2. A larger column move must land on
        // an editable column; a row move keeps the column.
        continuer = suivante.X >= 0 && suivante.X < Liste.ColCount() && suivante.Y >= Liste.FixedRows() &&
                    suivante.Y < Liste.RowCount();
        if (continuer && (offset.X == 1 || offset.X == -1)) {
          while (suivante.X >= 0 && suivante.X < Liste.GetNbColonnes() && !editable(suivante.X)) suivante.X += offset.X;
          continuer = suivante.X >= 0 && suivante.X < Liste.GetNbColonnes();
        } else if (continuer && offset.X != 0) {
          continuer = editable(suivante.X);
        }
      }
      // The next cell's row becomes the only selection and the view follows it.
      if (continuer) {
        cellule = suivante;
        ChangerSelection({static_cast<unsigned>(cellule.Y - Liste.FixedRows() + 1)});
        if (!moi) return;
        DeplacerCourante(cellule, false);
        AfficherSelection();
      } else {
        // Flagged before the announcement, so a handler that throws is not announced a second
        // time.
        annoncee = true;
        EditionTerminee();
        if (!moi) return;
      }
    }
  } catch (...) {
    // The edit ends: announced once, then the failure goes on.
    if (moi && lance && !annoncee) {
      annoncee = true;
      EditionTerminee();
    }
    throw;
  }
}

// ---- a built-in cell editor's hooks (unused)

bool TKrVStringList::EditeurAccepteTouche(QChar) { return true; }

// Lets every key through to keyPressEvent's handling.
bool TKrVStringList::GrilleAccepteTouche(int, Qt::KeyboardModifiers) { return true; }

bool TKrVStringList::EditeurPeutModifier() { return true; }

int TKrVStringList::LimiteEditeur() { return 0; }

// ---- the range selection's timed scroll

void TKrVStringList::DefilementMinute(int ADirections) {
  // Moves the anchor one cell per direction flag, within the scrolling data cells, then scrolls
  // the least needed to show it.
  TListCoord a = Liste.Ancre();
  const TListCoord avant = a;
  if ((ADirections & ddGauche) && a.X > Liste.FixedCols()) --a.X;
  if ((ADirections & ddDroite) && a.X < Liste.ColCount() - Liste.RightFixedCols() - 1) ++a.X;
  if ((ADirections & ddHaut) && a.Y > Liste.FixedRows()) --a.Y;
  if ((ADirections & ddBas) && a.Y < Liste.RowCount() - 1) ++a.Y;
  // At an edge nothing moves and nothing scrolls.
  if (a == avant) return;
  Liste.SetAncre(a);
  // The view follows the anchor, through the events of a top-left change.
  const TListCoord haut = Liste.TopLeft();
  Liste.MontrerLigne(a.Y);
  Liste.MontrerColonne(a.X);
  const TListCoord nouveau = Liste.TopLeft();
  if (nouveau == haut) return;
  Liste.SetTopRow(haut.Y);
  Liste.SetLeftCol(haut.X);
  ChangerTopLeft(nouveau);
}

// Runs from the timer and from mouse moves; the timestamp stops mouseMoveEvent stepping again
// before a full delay.
void TKrVStringList::PasDefilement() {
  FInstantDefilement = Maintenant();
  if (!FSelectionSouris) {
    FMinuterieDefilement.stop();
    return;
  }
  // The directions come from the pointer's last point, which stays until the next move.
  const int d = Liste.DirectionsHorsZone(FPointDefilement.x(), FPointDefilement.y());
  if (d != 0) DefilementMinute(d);
}

// Stops the range selection and its timed scroll; the anchor stays where it was.
void TKrVStringList::ArreterSelectionSouris() {
  FSelectionSouris = false;
  FMinuterieDefilement.stop();
}
