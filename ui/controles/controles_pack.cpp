/*
 * Implements a pack of skinned controls built on Qt widgets: a push button with a glyph strip,
 * click groups, alignment groups, a Cancel key and a modal result, plus a scroll bar, gauge,
 * panel, slider, popup list, combo box, line edits with an edit menu, and a scroll box. Each
 * control's event() first hands the event to TVmbsControleSkinne::TraiterEvenementSkin, which
 * feeds the skin relay, loads the skin on the first paint and reshapes the control on resize.
 * Painting reads the colour set of the control's skin data through PackJeu, with a built-in set
 * when there is none. The scroll bar and gauge get their pictures through a TVmbsImageSkin cache,
 * which is refreshed on each paint and reloads only when the skin or its colours change. The
 * TVmbsUtils helpers lay out and draw a glyph with its caption, draw dotted focus rectangles and
 * build the corner-cut regions.
 */
#include "controles_pack.h"

#include "fin_saisie.h"
#include "images.h"
#include "jeux_couleurs.h"
#include "skin_data.h"
#include "utilitaires_affichage.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

namespace {

constexpr TColor PackNavy = 0x800000;             // frame of a hovered, focused or down button
constexpr QRgb PackFondEnfonce = 0x8593B5;         // fill when down
constexpr QRgb PackFondSurvol = 0xB6BDD2;          // fill when hovered or focused
constexpr QRgb PackBtnShadow = 0xA0A0A0;           // clBtnShadow
constexpr QRgb PackBtnFace = 0xF0F0F0;             // clBtnFace

// A control without skin data still paints, using JeuCouleursSouris in place of a skin's colours.
TJeuxCouleurs PackJeu(const TbsSkinControle& AControle) {
  return AControle.SkinData() ? AControle.SkinData()->SkinJeuxCouleurs() : JeuCouleursSouris();
}

// Both Window and Base are set so the colour shows on plain widgets and on the viewport of scroll
// areas alike; autoFillBackground makes Qt paint that colour before the control's own painting.
void PackFond(QWidget* AControle, TColor ACouleur) {
  QPalette p = AControle->palette();
  p.setColor(QPalette::Window, VersQColor(ACouleur));
  p.setColor(QPalette::Base, VersQColor(ACouleur));
  AControle->setPalette(p);
  AControle->setAutoFillBackground(true);
}

// The default Arial 8-point font of the button, and the bold one of the panel edit.
QFont PackPolice(bool AGras = false) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(8);
  f.setBold(AGras);
  return f;
}

// Draws a picture over a rectangle, its one-pixel edges kept and its middle stretched.
void PackDessinerEtire(QPainter& ACanvas, const QRect& ADest, const QPixmap& ASource) {
  const int b = 1;
  // When either rectangle is 2 pixels or less across, there is no middle to stretch and the 3 x 3
  // split would give empty slices, so the picture is drawn scaled whole.
  if (ADest.width() <= 2 * b || ADest.height() <= 2 * b || ASource.width() <= 2 * b || ASource.height() <= 2 * b) {
    ACanvas.drawPixmap(ADest, ASource);
    return;
  }
  // The four cut positions on each axis. For a 10-pixel-wide source drawn at x = 20 over 50
  // pixels: source 0, 1, 9, 10 and destination 20, 21, 69, 70.
  const int xs[] = {0, b, ASource.width() - b, ASource.width()};
  const int ys[] = {0, b, ASource.height() - b, ASource.height()};
  const int xd[] = {ADest.x(), ADest.x() + b, ADest.x() + ADest.width() - b, ADest.x() + ADest.width()};
  const int yd[] = {ADest.y(), ADest.y() + b, ADest.y() + ADest.height() - b, ADest.y() + ADest.height()};
  // Nine pieces: the corners are copied pixel for pixel, the edge pieces are stretched along one
  // axis and the middle along both. A QRect built from two points includes both corners, hence the
  // -1 on the far ones.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ACanvas.drawPixmap(QRect(QPoint(xd[i], yd[j]), QPoint(xd[i + 1] - 1, yd[j + 1] - 1)), ASource,
                         QRect(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1)));
}

}  // namespace

// Registers the six strings that TVmbsMenuEdition::Construire reads with LireChaine.
void DeclarerChainesControlesPack() {
  TCatalogueChaines::Declarer({&VmbsUtils_RS_Annuler, &VmbsUtils_RS_Couper, &VmbsUtils_RS_Copier, &VmbsUtils_RS_Coller,
                               &VmbsUtils_RS_Supprimer, &VmbsUtils_RS_SelectionnerTout});
}

// ---- helpers -----------------------------------------------------------------------------------

void TVmbsUtils::DessinerFondParent(QPainter& ACanvas, QWidget* AControl, bool APeindre) {
  TVmDessinerObjet::DoTrans(ACanvas, AControl, APeindre);
}

// Places a glyph and its caption together in ARect. AMarge -1 centres the whole block along the
// layout's axis; any other value puts it AMarge pixels from the left or top edge. Example:
// blGlyphLeft, rect 75 x 26, glyph 16 x 16, text 30 x 14, spacing 4: the block is 50 x 16, so
// debutX = 12, the glyph goes to (12, 5) and the text rectangle to (32, 0, 30, 26).
void TVmbsUtils::CalculerDispositionGlyphe(const QFont& AFont, const QRect& ARect, int AMarge, bool APresse,
                                           const QSize& AGlyphe, const QString& ACaption, TButtonLayout ALayout,
                                           int AEspacement, QPoint& APositionGlyphe, QRect& ARectTexte) {
  const QFontMetrics fm(AFont);
  // The caption is measured with the accelerator's & hidden, as it will be drawn, and an empty
  // caption takes no room.
  const QSize texte = ACaption.isEmpty() ? QSize(0, 0)
                                         : fm.boundingRect(QRect(0, 0, ARect.width(), 0), Qt::TextShowMnemonic, ACaption).size();
  const bool horizontal = ALayout == blGlyphLeft || ALayout == blGlyphRight;
  // The spacing counts only when both a glyph and a caption are present, so a lone glyph or a lone
  // caption is centred exactly.
  const int espace = (AGlyphe.isEmpty() || ACaption.isEmpty()) ? 0 : AEspacement;
  const QSize total = horizontal ? QSize(AGlyphe.width() + espace + texte.width(), std::max(AGlyphe.height(), texte.height()))
                                 : QSize(std::max(AGlyphe.width(), texte.width()), AGlyphe.height() + espace + texte.height());
  const int debutX = AMarge == -1 ? ARect.x() + (ARect.width() - total.width()) / 2 : ARect.x() + AMarge;
  const int debutY = AMarge == -1 ? ARect.y() + (ARect.height() - total.height()) / 2 : ARect.y() + AMarge;
  const int centreX = ARect.x() + (ARect.width() - AGlyphe.width()) / 2;
  const int centreY = ARect.y() + (ARect.height() - AGlyphe.height()) / 2;
  switch (ALayout) {
    case blGlyphLeft:
      APositionGlyphe = QPoint(debutX, centreY);
      // The text rectangle keeps the full height (or width) of ARect across the layout's axis, and
      // drawText centres the caption inside it.
      ARectTexte = QRect(debutX + AGlyphe.width() + espace, ARect.y(), texte.width(), ARect.height());
      break;
    case blGlyphRight:
      APositionGlyphe = QPoint(debutX + texte.width() + espace, centreY);
      ARectTexte = QRect(debutX, ARect.y(), texte.width(), ARect.height());
      break;
    case blGlyphTop:
      APositionGlyphe = QPoint(centreX, debutY);
      ARectTexte = QRect(ARect.x(), debutY + AGlyphe.height() + espace, ARect.width(), texte.height());
      break;
    case blGlyphBottom:
      APositionGlyphe = QPoint(centreX, debutY + texte.height() + espace);
      ARectTexte = QRect(ARect.x(), debutY, ARect.width(), texte.height());
      break;
  }
  // A pressed button shifts its content one pixel down and right.
  if (APresse) {
    APositionGlyphe += QPoint(1, 1);
    ARectTexte.translate(1, 1);
  }
}

void TVmbsUtils::DessinerGlypheEtTexte(QPainter& ACanvas, const QRect& ARect, int AMarge, bool APresse,
                                       int ANumeroImage, int ANombreImages, const QImage& AGlyphe,
                                       const QString& ACaption, TButtonLayout ALayout, int AEspacement) {
  // The glyph image is a strip of n frames of equal width side by side. n is kept at 1 or more so
  // the division below is defined.
  const int n = std::max(1, ANombreImages);
  const QSize glyphe = AGlyphe.isNull() ? QSize() : QSize(AGlyphe.width() / n, AGlyphe.height());
  QPoint pos;
  QRect texte;
  CalculerDispositionGlyphe(ACanvas.font(), ARect, AMarge, APresse, glyphe, ACaption, ALayout, AEspacement, pos, texte);
  if (!glyphe.isEmpty()) {
    // The frame index is clamped to 0..n-1. Example: a 64-pixel strip of 4 frames gives 16-pixel
    // frames, and frame 2 starts at x = 32.
    QPixmap image = QPixmap::fromImage(AGlyphe.copy(QRect(glyphe.width() * std::clamp(ANumeroImage, 0, n - 1), 0,
                                                           glyphe.width(), glyphe.height())));
    // Fuchsia pixels become transparent through the mask.
    image.setMask(image.createMaskFromColor(VersQColor(clFuchsia)));
    ACanvas.drawPixmap(pos, image);
  }
  if (!ACaption.isEmpty()) ACanvas.drawText(texte, Qt::AlignCenter | Qt::TextShowMnemonic, ACaption);
}

// Draws a dotted rectangle one pixel at a time, clockwise from the top-left corner, lighting every
// other pixel. The counter runs on across the sides so the dots keep alternating around the
// corners. ADebut chooses whether the first pixel is lit. Each side's loop starts one pixel past
// the previous side's end, so no pixel is counted twice.
void TVmbsUtils::DessinerRectangleFocus(QPainter& ACanvas, const QRect& ARect, TColor ACouleur, bool ADebut) {
  const QColor c = VersQColor(ACouleur);
  int i = ADebut ? 0 : 1;
  auto point = [&](int x, int y) {
    if (i++ % 2 == 0) ACanvas.fillRect(QRect(x, y, 1, 1), c);
  };
  for (int x = ARect.left(); x <= ARect.right(); ++x) point(x, ARect.top());
  for (int y = ARect.top() + 1; y <= ARect.bottom(); ++y) point(ARect.right(), y);
  for (int x = ARect.right() - 1; x >= ARect.left(); --x) point(x, ARect.bottom());
  for (int y = ARect.bottom() - 1; y > ARect.top(); --y) point(ARect.left(), y);
}

// Builds the mask region of a control. A size with no area gives an empty region, which
// TraiterEvenementSkin does not apply.
QRegion TVmbsUtils::CreerRegionControle(const QSize& ATaille, int AMode) {
  const int w = ATaille.width(), h = ATaille.height();
  if (w <= 0 || h <= 0) return {};
  if (AMode == 0) {
    // A 5 x 5 ellipse at the corners: two pixels cut on the outer row, one on the next.
    QRegion r(0, 0, w, h);
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}}) {
      r -= QRegion(dx, dy, 1, 1);
      r -= QRegion(w - 1 - dx, dy, 1, 1);
      r -= QRegion(dx, h - 1 - dy, 1, 1);
      r -= QRegion(w - 1 - dx, h - 1 - dy, 1, 1);
    }
    return r;
  }
  // The other modes cut the left corners as mode 0 does, and the right ones as a slant: 3 pixels
  // on the outer row, then 2, then 1. For i = 0, 1, 2 the cut starts at w - 3 + i and is 3 - i
  // wide.
  QRegion r(0, 0, w, h);
  r -= QRegion(0, 0, 2, 1);
  r -= QRegion(0, 1, 1, 1);
  r -= QRegion(0, h - 1, 2, 1);
  r -= QRegion(0, h - 2, 1, 1);
  for (int i = 0; i < 3; ++i) {
    r -= QRegion(w - 3 + i, i, 3 - i, 1);
    r -= QRegion(w - 3 + i, h - 1 - i, 3 - i, 1);
  }
  return r;
}

// FModeRegion -1 leaves the control rectangular. Otherwise each resize recomputes the region for
// the new size, since a mask does not follow the widget's size.
void TVmbsControleSkinne::TraiterEvenementSkin(QWidget* AControle, QEvent* AEvenement) {
  FSkinnable.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkinnable.InitSiNecessaire();
  if (AEvenement->type() == QEvent::Resize && FModeRegion >= 0) {
    const QRegion r = TVmbsUtils::CreerRegionControle(AControle->size(), FModeRegion);
    if (!r.isEmpty()) AControle->setMask(r);
  }
}

// ---- button ------------------------------------------------------------------------------------

TVmbsSkinButton::TVmbsSkinButton(QWidget* AParent) : QPushButton(AParent), TVmbsControleSkinne(this, 0) {
  setFont(PackPolice());
  // Hover events are needed for the HoverEnter and HoverLeave handling in event(). autoDefault is
  // off, so focus alone does not make the button the dialog's default.
  setAttribute(Qt::WA_Hover);
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  // 75 pixels is also the minimum width LargeurAjustee gives.
  resize(75, 26);
  // First handler of every click, whoever presses the button: a dialog's default button on Enter
  // is pressed through QAbstractButton::click().
  connect(this, &QAbstractButton::clicked, this, &TVmbsSkinButton::AppliquerClic);
}

TVmbsSkinButton::~TVmbsSkinButton() {
  // FFenetreFiltre records where SetCancel installed the filter, so it is removed when the button
  // goes.
  if (FFenetreFiltre) FFenetreFiltre->removeEventFilter(this);
}

void TVmbsSkinButton::SetCanFocused(bool AValeur) {
  FCanFocused = AValeur;
  // FCanFocused also governs the keyboard handling, the focus drawing, the modal result and the
  // Escape key; NoFocus keeps both Tab and mouse clicks from focusing the button.
  setFocusPolicy(AValeur ? Qt::StrongFocus : Qt::NoFocus);
}

void TVmbsSkinButton::SetCancel(bool AValeur) {
  FCancel = AValeur;
  // Any earlier filter is removed first, so a repeated SetCancel leaves at most one installed.
  if (FFenetreFiltre) FFenetreFiltre->removeEventFilter(this);
  FFenetreFiltre = nullptr;
  if (AValeur) {
    // Escape that no control of the window used presses the Cancel button.
    FFenetreFiltre = qApp;
    // The filter goes on the application, so it sees the key events of every object; eventFilter
    // keeps only those delivered to this button's own window.
    qApp->installEventFilter(this);
  }
}

void TVmbsSkinButton::SetDefault(bool AValeur) {
  setDefault(AValeur);
  update();
}

void TVmbsSkinButton::SetDown(bool AValeur) {
  FDown = AValeur;
  update();
  // In a click group without AllowAllUp, pressing a button releases every other down button of the
  // same parent and group index, as radio buttons do. Their FDown is cleared directly, so no click
  // is emitted for them.
  if (FGroupIndex != 0 && AValeur && !FAllowAllUp)
    for (TVmbsSkinButton* b : Freres(false))
      if (b->FGroupIndex == FGroupIndex && b->FDown) {
        b->FDown = false;
        b->update();
      }
}

void TVmbsSkinButton::SetGroupIndex(int AValeur) {
  FGroupIndex = AValeur;
  // Grouped buttons cannot take the focus, so Space and Enter do not act on them.
  if (AValeur != 0) SetCanFocused(false);
}

void TVmbsSkinButton::SetGlyph(const QImage& AGlyphe, int ANumGlyphs) {
  FGlyph = AGlyphe;
  // At most four frames: normal, disabled, down and hot, in that order, as paintEvent picks them.
  FNumGlyphs = std::clamp(ANumGlyphs, 1, 4);
  update();
}

void TVmbsSkinButton::SetLayout(TButtonLayout ALayout) {
  FLayout = ALayout;
  update();
}

bool TVmbsSkinButton::SetMargin(int AMarge) {
  // -1 means centred; smaller values are refused and change nothing.
  if (AMarge < -1) return false;
  FMargin = AMarge;
  update();
  return true;
}

void TVmbsSkinButton::SetSpacing(int AEspacement) {
  FSpacing = AEspacement;
  update();
}

void TVmbsSkinButton::SetCharteGraphique(bool AValeur) {
  FCharteGraphique = AValeur;
  // Turning the graphic charter on resizes the button to its caption at once.
  AjusterLargeur();
}

void TVmbsSkinButton::SetGroupeAlignement(TLeftRight AValeur) {
  FGroupeAlignement = AValeur;
  // Without an alignment group (index -1) only this button changes. Otherwise every button of its
  // group takes the same side, without being moved.
  if (FGroupeAlignementIndex == -1) return;
  for (TVmbsSkinButton* b : Freres(true)) b->FGroupeAlignement = AValeur;
}

void TVmbsSkinButton::SetCaption(const QString& ACaption) {
  setText(ACaption);
  AjusterLargeur();
}

void TVmbsSkinButton::SetPolice(const QFont& AFont) {
  setFont(AFont);
  AjusterLargeur();
}

// The other TVmbsSkinButton children of the same parent that share this button's alignment group
// index (AAlignement) or click group index. A button without a parent has none.
std::vector<TVmbsSkinButton*> TVmbsSkinButton::Freres(bool AAlignement) const {
  std::vector<TVmbsSkinButton*> freres;
  if (parentWidget() == nullptr) return freres;
  for (QObject* o : parentWidget()->children()) {
    auto* b = qobject_cast<TVmbsSkinButton*>(o);
    if (b == nullptr || b == this) continue;
    if (AAlignement ? b->FGroupeAlignementIndex == FGroupeAlignementIndex : b->FGroupIndex == FGroupIndex)
      freres.push_back(b);
  }
  return freres;
}

int TVmbsSkinButton::LargeurAjustee(const QFont& APolice, const QString& ACaption) {
  // The caption's width plus 30 pixels for captions under 26 characters, 60 for longer ones, and
  // never less than 75. Example: a 40-pixel caption gives 75; a 60-pixel one gives 90.
  const int w = TVmRetaillageObjet::LargeurTexteSelonPolice(APolice, ACaption) + (ACaption.size() < 26 ? 30 : 60);
  return std::max(w, 75);
}

void TVmbsSkinButton::AjusterLargeur() {
  // FEnAjustement blocks nested calls while the button is being resized.
  if (!FCharteGraphique || FEnAjustement) return;
  const int w = LargeurAjustee(font(), text());
  if (w == width()) return;
  FEnAjustement = true;
  const int ancienne = width();
  // A right-aligned button keeps its right edge. Example: x = 200, width 75 growing to 90 moves it
  // to x = 185.
  if (FGroupeAlignement == taRightJustify)
    setGeometry(x() + ancienne - w, y(), w, height());
  else
    resize(w, height());
  FEnAjustement = false;
  if (FGroupeAlignementIndex != -1) DisposerGroupeAlignement();
}

void TVmbsSkinButton::DisposerGroupeAlignement() {
  std::vector<TVmbsSkinButton*> groupe = Freres(true);
  groupe.push_back(this);
  // Packed right, the changed button kept its right edge: the order is the right edges' (packed
  // left, the left edges'), which a grown button cannot upset.
  const bool droite = FGroupeAlignement == taRightJustify;
  // Sorting by one edge finds this button's place in the row even after its width has changed.
  std::sort(groupe.begin(), groupe.end(), [droite](auto* a, auto* b) {
    return droite ? a->x() + a->width() < b->x() + b->width() : a->x() < b->x();
  });
  const auto ici = std::find(groupe.begin(), groupe.end(), this) - groupe.begin();
  const int n = int(groupe.size());
  if (FGroupeAlignement == taRightJustify) {
    // Right-packed: from the second button from the right, going leftwards, each button at or left
    // of this one is moved until its right edge touches its neighbour's left edge. Buttons to its
    // right stay put, and every button keeps its y.
    for (int i = n - 2; i >= 0; --i)
      if (i <= ici) groupe[i]->move(groupe[i + 1]->x() - groupe[i]->width(), groupe[i]->y());
  } else {
    // Left-packed, the mirror: from this button rightwards, each one is moved to start where its
    // left neighbour ends.
    for (int i = 1; i < n; ++i)
      if (i >= ici) groupe[i]->move(groupe[i - 1]->x() + groupe[i - 1]->width(), groupe[i]->y());
  }
}

// Emits clicked with the down state as its checked argument; AppliquerClic, connected in the
// constructor, is its first receiver.
void TVmbsSkinButton::Click() { emit clicked(FDown); }

void TVmbsSkinButton::AppliquerClic() {
  // Only a focusable button with a non-zero modal result in a QDialog window closes or marks the
  // dialog. Other windows and grouped buttons ignore it.
  if (FCanFocused && FModalResult != 0)
    if (auto* dialogue = qobject_cast<QDialog*>(window())) {
      // A modal form ends with the result; one shown without waiting only keeps it.
      if (dialogue->isModal() || dialogue->testAttribute(Qt::WA_ShowModal))
        dialogue->done(FModalResult);
      else
        dialogue->setResult(FModalResult);
    }
  // The action runs when no other handler answers the click (this one is always connected).
  if (FAction && receivers(SIGNAL(clicked(bool))) <= 1) FAction->trigger();
}

void TVmbsSkinButton::SetAction(QAction* AAction) {
  // Drops the previous action's connection, so an earlier action no longer drives the button.
  if (FLienAction) disconnect(FLienAction);
  FAction = AAction;
  if (AAction == nullptr) return;
  FLienAction = connect(AAction, &QAction::changed, this, &TVmbsSkinButton::SuivreAction);
  SuivreAction();
  // The action's image is used only when the button has no glyph of its own, as GlypheDepuisAction
  // checks.
  GlypheDepuisAction();
}

void TVmbsSkinButton::SuivreAction() {
  if (!FAction) return;
  // The caption goes through SetCaption, so the width follows the action's text.
  SetCaption(FAction->text());
  setEnabled(FAction->isEnabled());
  // A widget without a parent would open as a window of its own when made visible, so visibility
  // is copied only once the button has a parent.
  if (parentWidget() != nullptr) setVisible(FAction->isVisible());
  setToolTip(FAction->toolTip());
}

void TVmbsSkinButton::GlypheDepuisAction() {
  auto* action = qobject_cast<TVmbsAction*>(FAction.data());
  if (action == nullptr || !FGlyph.isNull()) return;
  // Only a TVmbsAction with an index inside its image list supplies a glyph.
  if (action->ImageIndex < 0 || action->ImageIndex >= int(action->Images.size())) return;
  // The image on magenta, at the list's size.
  QImage glyphe(action->TailleImages, QImage::Format_RGB32);
  // Transparent parts of the action's image leave the fuchsia background showing, and the drawing
  // masks that colour out.
  glyphe.fill(VersQColor(clFuchsia));
  QPainter p(&glyphe);
  p.drawImage(0, 0, action->Images[std::size_t(action->ImageIndex)]);
  p.end();
  SetGlyph(glyphe, FNumGlyphs);
}

bool TVmbsSkinButton::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  switch (AEvenement->type()) {
    case QEvent::HoverEnter:
      FSurvol = true;
      // The picture of a down grouped button does not depend on hover, so it is not repainted.
      if (!(FGroupIndex != 0 && FDown)) update();
      break;
    case QEvent::HoverLeave:
      FSurvol = false;
      if (!(FGroupIndex != 0 && FDown)) update();
      break;
    case QEvent::Shortcut:
      // The caption's accelerator focuses and clicks.
      if (FCanFocused) setFocus(Qt::ShortcutFocusReason);
      // The event is consumed, so QPushButton's own shortcut handling does not run; Click emits
      // clicked directly.
      Click();
      return true;
    default:
      break;
  }
  return QPushButton::event(AEvenement);
}

void TVmbsSkinButton::mousePressEvent(QMouseEvent* AEvenement) {
  // The press is handled here entirely: buttons other than the left are dropped, and QPushButton's
  // press handling is not called.
  if (AEvenement->button() != Qt::LeftButton) return;
  if (FCanFocused && !hasFocus()) {
    setFocus(Qt::MouseFocusReason);
    // The press is swallowed only when the focus was refused (a control that keeps it while its
    // input is wrong). In a window the system has not made active yet (the press that activates it
    // comes first on X11), the focus is kept for the window until it is: the press counts, unless
    // an input runs in place, which no focus change ends there: it is asked to end (what was typed
    // kept) and the press goes no further, as when the focus had to wait for it.
    const bool focusGardee = !isActiveWindow() && window()->focusWidget() == this;
    if (!hasFocus() && !focusGardee) return;
    if (focusGardee) {
      activateWindow();
      if (TerminerSaisieEnCours(false)) return;
    }
  }
  // FPresse ties the release to a press that started on this button.
  FPresse = true;
  if (!FDown) {
    FSurvol = true;
    FDown = true;
    // A grouped button is pressed, its siblings released and the click emitted on the press
    // itself; an ungrouped button clicks on release.
    if (FGroupIndex != 0) {
      SetDown(true);
      Click();
    }
    FLeverAuRelachement = false;
  } else {
    // A grouped button already down may be lifted by this press's release, when AllowAllUp is set.
    FLeverAuRelachement = FGroupIndex != 0;
  }
  update();
}

void TVmbsSkinButton::mouseReleaseEvent(QMouseEvent* AEvenement) {
  // A release without a matching press on this button is ignored.
  if (AEvenement->button() != Qt::LeftButton || !FPresse) return;
  FPresse = false;
  const bool dedans = rect().contains(AEvenement->position().toPoint());
  // An ungrouped button always comes back up; it clicks only when released inside, so dragging out
  // cancels. A grouped button with AllowAllUp comes up only on the second click of a down button,
  // released inside.
  if (FGroupIndex == 0) {
    FDown = false;
    if (dedans) {
      update();
      Click();
    }
  } else if (FDown && FAllowAllUp && FLeverAuRelachement && dedans) {
    FDown = false;
    update();
    Click();
  }
  update();
}

void TVmbsSkinButton::keyPressEvent(QKeyEvent* AEvenement) {
  // A button that cannot take the focus leaves keys to QWidget.
  if (!FCanFocused) return QWidget::keyPressEvent(AEvenement);
  // Space shows the button down and the release clicks it. Auto-repeat is skipped, so holding
  // Space gives one click.
  if (AEvenement->key() == Qt::Key_Space && !AEvenement->isAutoRepeat()) {
    FDown = true;
    update();
    return;
  }
  if (AEvenement->key() == Qt::Key_Return || AEvenement->key() == Qt::Key_Enter) {
    Click();
    return;
  }
  QWidget::keyPressEvent(AEvenement);
}

void TVmbsSkinButton::keyReleaseEvent(QKeyEvent* AEvenement) {
  if (FCanFocused && AEvenement->key() == Qt::Key_Space && !AEvenement->isAutoRepeat()) {
    FDown = false;
    update();
    Click();
    return;
  }
  QWidget::keyReleaseEvent(AEvenement);
}

void TVmbsSkinButton::focusOutEvent(QFocusEvent* AEvenement) {
  // An ungrouped button held down by Space comes back up without a click when the focus leaves it;
  // grouped buttons keep their state.
  if (FGroupIndex == 0) FDown = false;
  QPushButton::focusOutEvent(AEvenement);
  update();
}

bool TVmbsSkinButton::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Escape goes to the focused control first, then up through its parents; it cancels only once it
  // reaches the window unused (an in-place editor ends its edit with it and keeps it).
  if (AEvenement->type() == QEvent::KeyPress && FCancel && AObjet == window()) {
    // Unused key presses travel from the focused widget up to its window. A filter on the
    // application runs before the window's own handler, so returning true here also stops a
    // dialog's own Escape handling.
    auto* touche = static_cast<QKeyEvent*>(AEvenement);
    // Escape with Shift, Ctrl or Alt held is left alone.
    const Qt::KeyboardModifiers decalages = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (touche->key() == Qt::Key_Escape && !(touche->modifiers() & decalages) && FCanFocused && isEnabled() &&
        isVisible()) {
      Click();
      return true;
    }
  }
  return QPushButton::eventFilter(AObjet, AEvenement);
}

void TVmbsSkinButton::changeEvent(QEvent* AEvenement) {
  QPushButton::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) {
    // The hot look is cleared when the enabled state changes.
    FSurvol = false;
    update();
  }
  // Widths also follow font changes that come from outside SetPolice.
  if (AEvenement->type() == QEvent::FontChange) AjusterLargeur();
}

void TVmbsSkinButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  // The focus is shown only on a button that can take it.
  const bool focus = hasFocus() && FCanFocused;
  // A grouped button shows its down state as it is; an ungrouped one shows down only while it is
  // hovered, focused or pressed by the mouse.
  const bool enfonce = FGroupIndex != 0 ? FDown : FDown && (FSurvol || (focus && !FPresse) || FPresse);
  const QRect r = rect();
  if (SkinData() == nullptr) {
    // Without skin: navy on 8593B5 when down, navy on B6BDD2 when hovered or focused, else the
    // system's button colours.
    QColor cadre, fond;
    if (enfonce) {
      cadre = VersQColor(PackNavy);
      fond = QColor::fromRgb(PackFondEnfonce);
    } else if (FSurvol || focus) {
      cadre = VersQColor(PackNavy);
      fond = QColor::fromRgb(PackFondSurvol);
    } else {
      cadre = QColor::fromRgb(PackBtnShadow);
      fond = QColor::fromRgb(PackBtnFace);
    }
    p.fillRect(r, fond);
    p.setPen(cadre);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor::fromRgb(PackBtnShadow));
  } else {
    // Skinned: the set's face, hot and down faces in its darker colours, a dotted white focus.
    const TJeuxCouleurs jeu = PackJeu(*this);
    TVmbsUtils::DessinerFondParent(p, this, false);
    const std::vector<TColor> face = enfonce  ? std::vector<TColor>{jeu.CouleurMoyen1, jeu.CouleurClaire}
                                     : FSurvol ? std::vector<TColor>{jeu.CouleurLight, jeu.CouleurClaire}
                                               : std::vector<TColor>{jeu.CouleurLight, jeu.CouleurLegere};
    TVmDessinerObjet::DrawGradient(p, r, face, false);
    p.setPen(VersQColor(isEnabled() ? jeu.CouleurFoncee : jeu.CouleurMoyen1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QFont f = font();
    f.setBold(enfonce || FSurvol);
    p.setFont(f);
    p.setPen(isEnabled() ? QColor(Qt::black) : VersQColor(jeu.CouleurMoyen1));
    // Around the face's content (6 pixels in), grown by 1 pixel, 3 when hot, 5 when down.
    if (focus) {
      // Example: on a 75 x 26 button that is not hot, marge is 5 and the dotted rectangle runs
      // from (5, 5) to (68, 19).
      const int marge = 6 - (enfonce ? 5 : FSurvol ? 3 : 1);
      TVmbsUtils::DessinerRectangleFocus(p, r.adjusted(marge, marge, -marge - 1, -marge - 1), 0xFFFFFF, true);
    }
  }
  int image = 0;
  // The disabled frame wins over the down frame, which wins over the hot one; each is used only
  // when the strip has enough frames, and frame 0 is used otherwise.
  if (!isEnabled() && FNumGlyphs >= 2)
    image = 1;
  else if (enfonce && FNumGlyphs >= 3)
    image = 2;
  else if (FSurvol && FNumGlyphs >= 4)
    image = 3;
  TVmbsUtils::DessinerGlypheEtTexte(p, r, FMargin, enfonce, image, FNumGlyphs, FGlyph, text(), FLayout, FSpacing);
}

// ---- the other members -------------------------------------------------------------------------

TVmbsSkinScrollBar::TVmbsSkinScrollBar(Qt::Orientation AOrientation, QWidget* AParent)
    : QScrollBar(AOrientation, AParent), TVmbsControleSkinne(this, 0) {}

bool TVmbsSkinScrollBar::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QScrollBar::event(AEvenement);
}

// The picture is a strip of square frames as wide as it is high, paired as track and thumb. A
// disabled bar uses the second pair when there are at least four frames. Fewer than two frames
// gives empty rectangles, and the bar then paints in colours. Example: a 64 x 16 strip, disabled,
// gives (32, 0, 16, 16) and (48, 0, 16, 16).
std::pair<QRect, QRect> TVmbsSkinScrollBar::RectanglesImage(const QImage& AImage, bool AActif) {
  const int cote = AImage.height();
  if (AImage.isNull() || cote <= 0) return {};
  const int images = AImage.width() / cote;
  if (images < 2) return {};
  const int premiere = !AActif && images >= 4 ? 2 : 0;
  return {QRect(premiere * cote, 0, cote, cote), QRect((premiere + 1) * cote, 0, cote, cote)};
}

// The thumb: its frame stretched to the thumb, and its grip (the picture's middle, between its
// frame's sides) at its own length in the thumb's middle, so that a long thumb does not spread the
// grip's marks along it. The picture is drawn for a horizontal bar; a vertical one turns it.
void TVmbsSkinScrollBar::DessinerCurseur(QPainter& ACanvas, const QRect& ACurseur, const QImage& APouce) const {
  const int cote = APouce.width();
  const int bord = 3;  // the frame's side, kept out of the grip
  auto tournee = [this](const QImage& AImage) {
    QPixmap image = QPixmap::fromImage(AImage);
    if (orientation() == Qt::Vertical) image = image.transformed(QTransform().rotate(90));
    image.setMask(image.createMaskFromColor(VersQColor(clFuchsia)));
    return image;
  };
  // A frame 6 pixels wide or less has no grip between its sides and is stretched whole.
  if (cote <= 2 * bord) {
    PackDessinerEtire(ACanvas, ACurseur, tournee(APouce));
    return;
  }
  // The frame without its grip: the middle columns take the column beside the side.
  QImage cadre = APouce;
  // Each middle column is overwritten with the column just inside the side, so stretching the
  // frame spreads a plain fill.
  for (int x = bord; x < cote - bord; ++x)
    for (int y = 0; y < cadre.height(); ++y) cadre.setPixel(x, y, APouce.pixel(bord - 1, y));
  PackDessinerEtire(ACanvas, ACurseur, tournee(cadre));
  const bool horizontale = orientation() == Qt::Horizontal;
  const int longueur = horizontale ? ACurseur.width() : ACurseur.height();
  const int poignee = cote - 2 * bord;
  // Example: with a 16-pixel frame the grip is 10 pixels long; a thumb 40 pixels long gets it from
  // 15 pixels in. A thumb shorter than 16 shows no grip.
  if (longueur < poignee + 2 * bord) return;  // too short for its grip
  QRect zone = ACurseur;
  if (horizontale)
    zone = QRect(ACurseur.left() + (ACurseur.width() - poignee) / 2, ACurseur.top(), poignee, ACurseur.height());
  else
    zone = QRect(ACurseur.left(), ACurseur.top() + (ACurseur.height() - poignee) / 2, ACurseur.width(), poignee);
  // Across the bar the grip follows the thumb's thickness (its first and last rows are the frame).
  const QImage milieu = APouce.copy(bord, 0, poignee, APouce.height());
  PackDessinerEtire(ACanvas, zone, tournee(milieu));
}

void TVmbsSkinScrollBar::paintEvent(QPaintEvent*) {
  const TJeuxCouleurs jeu = PackJeu(*this);
  QPainter p(this);
  const bool actif = isEnabled();
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The thumb rectangle comes from the style, so it matches the area Qt uses for dragging.
  const QRect curseur = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  // The picture is reloaded only when the skin or its colours have changed since the last paint.
  FImage.Actualiser(SkinData(), NomImageSkin);
  const auto [piste, pouce] = RectanglesImage(FImage.Image, actif);
  if (!piste.isEmpty()) {
    // The frames of the state, stretched; a vertical bar turns them a quarter.
    auto cadre = [this](const QRect& ARect) {
      QPixmap image = QPixmap::fromImage(FImage.Image.copy(ARect));
      if (orientation() == Qt::Vertical) image = image.transformed(QTransform().rotate(90));
      image.setMask(image.createMaskFromColor(VersQColor(clFuchsia)));
      return image;
    };
    PackDessinerEtire(p, rect(), cadre(piste));
    if (curseur.isValid()) DessinerCurseur(p, curseur, FImage.Image.copy(pouce));
    return;
  }
  // Without a picture: track and thumb in the set's colours; disabled, the pale ones.
  p.fillRect(rect(), VersQColor(actif ? jeu.CouleurLegere : jeu.CouleurLight));
  p.fillRect(curseur, VersQColor(actif ? jeu.CouleurMoyen1 : jeu.CouleurClaire));
  p.setPen(VersQColor(actif ? jeu.CouleurFoncee : jeu.CouleurMoyen1));
  p.drawRect(curseur.adjusted(0, 0, -1, -1));
}

bool TVmbsImageSkin::Actualiser(TVmbsSkinData* ASkinData, const QString& ANom) {
  // Returns false when nothing changed: the same skin data and, if there is one, the same colours.
  // Otherwise it reloads and returns true, even when no picture is found and Image stays null.
  if (FFait && ASkinData == FSkinData && (ASkinData == nullptr || ASkinData->SkinJeuxCouleurs().MemesCouleurs(FJeu)))
    return false;
  FFait = true;
  FSkinData = ASkinData;
  Image = QImage();
  if (ASkinData == nullptr) return true;
  FJeu = ASkinData->SkinJeuxCouleurs();
  const QStringList& noms = ASkinData->NomsImagesSkin();
  // The skin's own pictures come first, matched by name plus ".bmp" without regard to case; the
  // loop stays inside both lists.
  for (qsizetype i = 0; i < noms.size() && std::size_t(i) < ASkinData->ImagesSkin().size(); ++i)
    if (noms[i].compare(ANom + QStringLiteral(".bmp"), Qt::CaseInsensitive) == 0) {
      Image = ASkinData->ImagesSkin()[std::size_t(i)];
      return true;
    }
  const std::unique_ptr<TGraphique> charge = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, ANom);
  // A resource 2 pixels wide or less counts as no picture.
  if (!charge || charge->Image.width() <= 2) return true;  // no such picture
  Image = charge->Image.convertToFormat(QImage::Format_RGB32);
  // A resource picture is recoloured from the olive set to the skin's colours, unless the skin's
  // set is empty or already olive. If the recolouring fails, the picture is dropped and the
  // control paints in colours.
  if (!FJeu.EstVide() && !FJeu.MemesCouleurs(JeuCouleursOlive())) {
    TCibleRecoloration cible = TCibleRecoloration::DeBitmap(Image);
    if (!ASkinData->Recolorer(cible, JeuCouleursOlive(), &FJeu, false)) Image = QImage();
  }
  return true;
}

TVmbsSkinGauge::TVmbsSkinGauge(QWidget* AParent) : QProgressBar(AParent), TVmbsControleSkinne(this, 0) {
  resize(width(), 17);
  setTextVisible(false);
}

const QImage& TVmbsSkinGauge::ImageSkin() {
  // The progress bar is recoloured only right after a reload, from its dominant colour to the
  // gauge's colour. Later changes go through SetVmCouleur.
  if (FImage.Actualiser(SkinData(), NomImageSkin) && !FImage.Image.isNull()) {
    // The progress bar takes the gauge's colour, from the colour that fills most of it.
    QImage zone = FImage.Image.copy(ZoneProgression(FImage.Image));
    const TColor dominante = TUtilitairesCouleur::CouleurDominante(zone);
    if (dominante != FVmCouleur) RecolorerProgression(dominante, FVmCouleur);
  }
  return FImage.Image;
}

void TVmbsSkinGauge::RecolorerProgression(TColor ASource, TColor ADestination) {
  // One colour pair over the progress bar only, so that the track keeps the set's colours; a grey
  // bar (a grey set) is recoloured too, else the gauge's colour would never show there.
  QImage zone = FImage.Image.copy(ZoneProgression(FImage.Image));
  TBitmapChangeColor recoloreur;
  recoloreur.AjouterCouleursEnCorrespondance(ASource, ADestination);
  recoloreur.IgnoreNiveauxGris = !TUtilitairesCouleur::EstUnNiveauDeGris(ASource);
  // When the recolourer changes nothing, the picture is left as it was.
  if (!recoloreur.ChangeImage(zone)) return;
  QPainter p(&FImage.Image);
  p.drawImage(ZoneProgression(FImage.Image).topLeft(), zone);
}

void TVmbsSkinGauge::SetVmCouleur(TColor ACouleur) {
  const TColor ancienne = FVmCouleur;
  FVmCouleur = ACouleur;
  // A loaded picture is recoloured from the old colour to the new one in place. Without a picture,
  // the colour is used directly when painting.
  if (!FImage.Image.isNull() && ancienne != ACouleur) RecolorerProgression(ancienne, ACouleur);
  update();
}

bool TVmbsSkinGauge::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QProgressBar::event(AEvenement);
}

void TVmbsSkinGauge::paintEvent(QPaintEvent*) {
  const TJeuxCouleurs jeu = PackJeu(*this);
  QPainter p(this);
  // At least 1, so a range with minimum equal to maximum does not divide by zero.
  const int etendue = std::max(1, maximum() - minimum());
  // The part done, in pixels of the inside between the 1-pixel borders. Example: a gauge 102 wide,
  // range 0..200, value 50: 100 * 50 / 200 = 25 pixels.
  const int largeur = (width() - 2) * (value() - minimum()) / etendue;
  if (const QImage& image = ImageSkin(); !image.isNull()) {
    // The track stretched over the gauge, the progress bar over the part done.
    auto partie = [&image](const QRect& ARect) {
      QPixmap pm = QPixmap::fromImage(image.copy(ARect));
      pm.setMask(pm.createMaskFromColor(VersQColor(clFuchsia)));
      return pm;
    };
    const QRect progression = ZoneProgression(image);
    // The track is the part of the picture left of the progress zone, stretched over the whole
    // gauge.
    PackDessinerEtire(p, rect(), partie(QRect(0, 0, progression.x(), image.height())));
    // The progress bar covers the part done plus the two border pixels.
    if (largeur > 0) PackDessinerEtire(p, QRect(0, 0, largeur + 2, height()), partie(progression));
  } else {
    p.fillRect(rect(), VersQColor(jeu.CouleurLight));
    p.fillRect(QRect(1, 1, std::max(0, largeur), height() - 2), VersQColor(FVmCouleur));
    p.setPen(VersQColor(jeu.CouleurFoncee));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // The count asked for (an import's lines done of lines read), over the bar.
  if (isTextVisible() && !text().isEmpty()) {
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
}

TVmbsSkinPanel::TVmbsSkinPanel(QWidget* AParent) : QWidget(AParent), TVmbsControleSkinne(this, 0) {
  resize(width(), 17);
}

bool TVmbsSkinPanel::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QWidget::event(AEvenement);
}

void TVmbsSkinPanel::paintEvent(QPaintEvent*) {
  const TJeuxCouleurs jeu = PackJeu(*this);
  QPainter p(this);
  // A fill of the light colour, a frame, and the caption inset 2 pixels from the sides and 1 from
  // the top and bottom.
  p.fillRect(rect(), VersQColor(jeu.CouleurLegere));
  p.setPen(VersQColor(jeu.CouleurMoyen1));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!Caption.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignVCenter | Qt::AlignLeft, Caption);
  }
}

TVmbsSkinPanelEdit::TVmbsSkinPanelEdit(QWidget* AParent) : TVmbsSkinPanel(AParent) {
  // The same insets the panel uses for its caption.
  setContentsMargins(2, 1, 2, 1);
  setFont(PackPolice(true));
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
}

// Gives the rectangle the panel draws its caption in, whatever the index passed, and reports
// success.
bool TVmbsSkinPanelEdit::GetRectEdition(int, QRect& ARect) {
  ARect = rect().adjusted(2, 1, -2, -1);
  return true;
}

// Region mode -1: the slider stays rectangular, and the skin's light colour fills its background.
TVmbsSkinSlider::TVmbsSkinSlider(QWidget* AParent) : QSlider(Qt::Horizontal, AParent), TVmbsControleSkinne(this, -1) {
  resize(width(), 17);
  FSkinnable.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    PackFond(this, ASkinData->SkinJeuxCouleurs().CouleurLight);
  });
}

bool TVmbsSkinSlider::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QSlider::event(AEvenement);
}

TVmbsPopupListBox::TVmbsPopupListBox(QWidget* AParent) : QListView(AParent), TVmbsControleSkinne(this, 0) {
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  setPalette(p);
  // The list shows the pack's skinned vertical scroll bar, which the view takes ownership of.
  setVerticalScrollBar(new TVmbsSkinScrollBar(Qt::Vertical));
}

bool TVmbsPopupListBox::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QListView::event(AEvenement);
}

TVmbsSkinComboBox::TVmbsSkinComboBox(QWidget* AParent)
    : QComboBox(AParent), TVmbsControleSkinne(this, 1), FListe(new TVmbsPopupListBox(this)) {
  resize(width(), 17);
  setView(FListe);
}

int TVmbsSkinComboBox::LargeurListe() const {
  // Without AutoListSize the list is as wide as the combo box.
  if (!AutoListSize) return width();
  const QFontMetrics fm(view()->font());
  int besoin = 0;
  for (int i = 0; i < count(); ++i) besoin = std::max(besoin, fm.horizontalAdvance(itemText(i)));
  besoin += 20;
  // The widest item plus 20 pixels, never narrower than the combo box. When that is wider and
  // there are more items than visible rows, the scroll bar's width is added. The total is capped
  // at three times the combo box's width. Example: a combo 100 wide whose widest item is 180 gives
  // 200, plus a 17-pixel bar gives 217.
  if (width() >= besoin) return width();
  if (count() > maxVisibleItems()) besoin += LargeurBarreListe();
  return std::min(besoin, 3 * width());
}

int TVmbsSkinComboBox::LargeurBarreListe() const {
  const QScrollBar* barre = view()->verticalScrollBar();
  // The bar's own width when the view has one, else the style's standard scroll bar width.
  return barre ? barre->sizeHint().width() : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TVmbsSkinComboBox::Vider() {
  setCurrentIndex(-1);
  clear();
}

void TVmbsSkinComboBox::showPopup() {
  QComboBox::showPopup();
  // The popup's container is widened only once Qt has shown it and only when it is a window of its
  // own, so the combo box's window is never resized.
  if (QWidget* conteneur = view()->window(); conteneur != nullptr && conteneur != window())
    conteneur->resize(LargeurListe(), conteneur->height());
}

bool TVmbsSkinComboBox::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QComboBox::event(AEvenement);
}

TVmSkinPopupMenu* TVmbsMenuEdition::Construire(const TypeCommandes& ACommandes, QWidget* AParent) {
  auto* menu = new TVmSkinPopupMenu(AParent);
  // Each item runs its command when clicked; the enabled flag only greys it out.
  auto ajouter = [menu](const QString& ATexte, bool AActif, std::function<void()> AAction) {
    auto* item = new TVmMenuItem(ATexte, menu);
    item->SetOnClick(std::move(AAction));
    item->setEnabled(AActif);
    menu->addAction(item);
  };
  const bool selection = ACommandes.Selection;
  const bool lecture = ACommandes.LectureSeule;
  ajouter(LireChaine(VmbsUtils_RS_Annuler), ACommandes.AnnulerPossible, ACommandes.Annuler);
  menu->addSeparator();
  // Cut and Delete need a selection and a writable text, Copy a selection, and Paste text on the
  // clipboard and a writable text.
  ajouter(LireChaine(VmbsUtils_RS_Couper), selection && !lecture, ACommandes.Couper);
  ajouter(LireChaine(VmbsUtils_RS_Copier), selection, ACommandes.Copier);
  ajouter(LireChaine(VmbsUtils_RS_Coller), ACommandes.CollerPossible && !lecture, ACommandes.Coller);
  ajouter(LireChaine(VmbsUtils_RS_Supprimer), selection && !lecture, ACommandes.Supprimer);
  menu->addSeparator();
  // Select All is greyed when everything is already selected, which includes an empty edit.
  ajouter(LireChaine(VmbsUtils_RS_SelectionnerTout), !ACommandes.ToutSelectionne, ACommandes.SelectionnerTout);
  return menu;
}

TVmSkinPopupMenu* TVmbsMenuEdition::Construire(QLineEdit* AEdit, QWidget* AParent) {
  // The commands hold a guarded pointer, so an item run after the edit is deleted does nothing.
  QPointer<QLineEdit> edit(AEdit);
  TypeCommandes commandes;
  commandes.AnnulerPossible = AEdit->isUndoAvailable();
  commandes.Selection = AEdit->hasSelectedText();
  commandes.LectureSeule = AEdit->isReadOnly();
  // The clipboard may have no data; that counts as nothing to paste.
  commandes.CollerPossible = QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
  commandes.ToutSelectionne = AEdit->selectedText() == AEdit->text();
  commandes.Annuler = [edit] { if (edit) edit->undo(); };
  // The selection's commands act only on a selection (without one, "del" would take the character
  // after the caret).
  commandes.Couper = [edit] {
    if (edit && edit->hasSelectedText()) edit->cut();
  };
  commandes.Copier = [edit] {
    if (edit && edit->hasSelectedText()) edit->copy();
  };
  commandes.Coller = [edit] { if (edit) edit->paste(); };
  commandes.Supprimer = [edit] {
    if (edit && edit->hasSelectedText()) edit->del();
  };
  commandes.SelectionnerTout = [edit] { if (edit) edit->selectAll(); };
  return Construire(commandes, AParent);
}

TVmbsSkinEdit::TVmbsSkinEdit(QWidget* AParent) : QLineEdit(AParent), TVmbsControleSkinne(this, 0) {
  resize(width(), 17);
  setFrame(false);
}

bool TVmbsSkinEdit::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QLineEdit::event(AEvenement);
}

void TVmbsSkinEdit::focusOutEvent(QFocusEvent* AEvenement) {
  // The text scrolls back to its start when the focus goes to another control; a popup (the
  // edit's own context menu among them) takes it only for its time on screen and leaves the caret
  // and the selection it works on.
  if (AEvenement->reason() != Qt::PopupFocusReason) home(false);
  QLineEdit::focusOutEvent(AEvenement);
}

void TVmbsSkinEdit::contextMenuEvent(QContextMenuEvent* AEvenement) {
  // Each right-click replaces the previous menu, which is owned by the edit, so menus do not pile
  // up.
  delete FMenu;
  FMenu = TVmbsMenuEdition::Construire(this, this);
  FMenu->PrendreCouleurs();
  FMenu->popup(AEvenement->globalPos());
}

void TVmbsSkinNumericEdit::keyPressEvent(QKeyEvent* AEvenement) {
  // A typed "." is replaced by the locale's decimal separator, for example "," in a French locale.
  // The replacement key has code 0, so only its text is inserted.
  if (AEvenement->text() == QStringLiteral(".")) {
    const QString separateur = QLocale().decimalPoint();
    QKeyEvent remplace(AEvenement->type(), 0, AEvenement->modifiers(), separateur);
    return TVmbsSkinEdit::keyPressEvent(&remplace);
  }
  TVmbsSkinEdit::keyPressEvent(AEvenement);
}

void TVmbsSkinNumericEdit::focusOutEvent(QFocusEvent* AEvenement) {
  // While a popup has the focus, the value is neither checked nor corrected.
  if (AEvenement->reason() == Qt::PopupFocusReason) return TVmbsSkinEdit::focusOutEvent(AEvenement);
  home(false);
  // Equal MinValue and MaxValue mean no range. The value is read only when there is a range or a
  // correction handler.
  if (OnAutoCorrectionMinMax || MinValue != MaxValue) {
    bool ok = false;
    double v = Flottant ? QLocale().toDouble(text(), &ok) : double(text().toLongLong(&ok));
    // Text that does not parse as a number falls back to the current Value. In integer mode a
    // decimal such as "12.5" does not parse.
    if (!ok) v = Value;
    // The handler is called before the value is clamped. Without a range (min equal to max), it
    // still runs for a value outside min..max, but nothing is clamped.
    if ((v < MinValue || v > MaxValue) && OnAutoCorrectionMinMax) OnAutoCorrectionMinMax(this);
    // The value is then brought into its range.
    if (MinValue != MaxValue) {
      // Example: range 0..100 and "150" typed: the handler runs, Value becomes 100, and the text
      // becomes "100".
      Value = std::clamp(v, MinValue, MaxValue);
      setText(Flottant ? QLocale().toString(Value) : QString::number(qint64(Value)));
    }
  }
  TVmbsSkinEdit::focusOutEvent(AEvenement);
}

// Region mode -1: the scroll box stays rectangular, and the skin's light colour fills its
// background.
TVmbsSkinScrollBox::TVmbsSkinScrollBox(QWidget* AParent) : QScrollArea(AParent), TVmbsControleSkinne(this, -1) {
  FSkinnable.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    PackFond(this, ASkinData->SkinJeuxCouleurs().CouleurLight);
  });
}

bool TVmbsSkinScrollBox::event(QEvent* AEvenement) {
  TraiterEvenementSkin(this, AEvenement);
  return QScrollArea::event(AEvenement);
}
