/*
 * A plain-text edit with its own scroll bars off, a 1-pixel rounded outline drawn over its
 * viewport, and an external skinned vertical bar set by SetVScrollBar. Synchroniser runs on text
 * changes, internal scrolling, show, hide and resize, and sets the bar from the line count against
 * the visible lines; moving the bar scrolls the internal one. The wheel scrolls by whole lines,
 * and the edit menu comes from OuvrirMenuEditionMemo, which both memos use.
 */
#include "memo.h"

#include "jeux_couleurs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

TVmSkinMemo::TVmSkinMemo(QWidget* AParent)
    : QPlainTextEdit(AParent), FArrondi(std::make_unique<TVmCustomArrondi>(this)), FSkin(this) {
  FArrondi->SetRayonCourbure(2);
  FArrondi->SetCoinsArrondis(TousLesCoins);
  FArrondi->SetParentRayonCourbure(false);
  FArrondi->SetParentCoinsArrondis(false);
  FArrondi->SetBordure(true);
  FArrondi->SetLargeurBordure(1);
  // Same colour active or inactive, so focus leaves the outline unchanged.
  TVmCouleurActive bord(this);
  bord.SetCouleurActive(JeuCouleursSouris().CouleurMoyen1);
  bord.SetCouleurInactive(JeuCouleursSouris().CouleurMoyen1);
  FArrondi->SetCouleurBordure(bord);
  FArrondi->SetMAJRegion(true);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // An edit may change the line count, so the bar is resynchronised.
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    viewport()->update();
    Synchroniser();
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Synchroniser(); });
}

TVmSkinMemo::~TVmSkinMemo() = default;

void TVmSkinMemo::SetVScrollBar(TVmbsSkinScrollBar* ABarre) {
  // The previous bar is disconnected so it no longer scrolls this memo.
  if (FBarre) disconnect(FBarre, nullptr, this, nullptr);
  FBarre = ABarre;
  if (FBarre) {
    FBarre->setRange(0, 0);
    FBarre->setValue(0);
    connect(FBarre, &QScrollBar::valueChanged, this, [this](int APosition) {
      verticalScrollBar()->setValue(APosition);
      viewport()->update();
    });
  }
  Synchroniser();
}

int TVmSkinMemo::LignesVisibles() const {
  // A zero line height gives 1 instead of dividing by zero. Example: a 100-pixel viewport with
  // 16-pixel lines gives 6.
  const int h = QFontMetrics(font()).boundingRect(QStringLiteral("Wq")).height();
  return h == 0 ? 1 : viewport()->height() / h;
}

void TVmSkinMemo::Synchroniser() {
  if (!FBarre) return;
  if (!isVisible()) {
    FBarre->hide();
    return;
  }
  const int l = LignesVisibles();
  const int n = document()->lineCount();
  const int f = verticalScrollBar()->value();
  // Blocked so that setting the bar here does not feed back through its valueChanged into the
  // internal bar.
  const QSignalBlocker silence(FBarre);
  // Example: 20 lines with 6 visible give a range of 0 to 20 and a page step of 7; when all lines
  // fit, the bar is emptied and hidden.
  if (l < n) {
    FBarre->setRange(0, n);
    FBarre->setPageStep(l + 1);
    FBarre->setValue(f);
    FBarre->show();
  } else {
    FBarre->setRange(0, 0);
    FBarre->setPageStep(0);
    FBarre->setValue(0);
    FBarre->hide();
  }
}

bool TVmSkinMemo::event(QEvent* AEvenement) {
  // The skin sees each event first and, on a paint, is initialised if needed before the base class
  // draws.
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  const bool r = QPlainTextEdit::event(AEvenement);
  // Synchroniser hides the bar while the memo is not visible, so it runs again on show and hide.
  if (AEvenement->type() == QEvent::Show || AEvenement->type() == QEvent::Hide) Synchroniser();
  return r;
}

void TVmSkinMemo::paintEvent(QPaintEvent* AEvenement) {
  QPlainTextEdit::paintEvent(AEvenement);
  // The outline, over the text's viewport.
  QPainter p(viewport());
  FArrondi->SetMAJRegion(false);
  // Drawn after the text as one-pixel frame rectangles of the viewport's rounded region, in the
  // border's active colour.
  QRegion region = TVmCustomArrondi::CalculerRegion(viewport()->rect(), FArrondi->RayonCourbure(), TousLesCoins);
  for (const QRect& r : TVmCustomArrondi::RegionCadre(region, 1))
    p.fillRect(r, VersQColor(FArrondi->CouleurBordure()->CouleurActive()));
}

void TVmSkinMemo::resizeEvent(QResizeEvent* AEvenement) {
  FArrondi->SetMAJRegion(true);
  QPlainTextEdit::resizeEvent(AEvenement);
  // The number of visible lines follows the viewport's height.
  Synchroniser();
}

void TVmSkinMemo::wheelEvent(QWheelEvent* AEvenement) {
  // One line per notch of the wheel (120 eighths of a degree), or per line height of the pixels a
  // touchpad gives; smaller steps add up until they make a line, and a turn the other way starts
  // afresh. A horizontal turn is not the memo's.
  const QPoint pixels = AEvenement->pixelDelta();
  const bool enPixels = !pixels.isNull();
  const QPoint delta = enPixels ? pixels : AEvenement->angleDelta();
  if (std::abs(delta.x()) > std::abs(delta.y()) || delta.y() == 0) {
    AEvenement->ignore();
    return;
  }
  const int unite = enPixels ? std::max(1, QFontMetrics(font()).lineSpacing()) : 120;
  // Example: two 60-unit steps: the first leaves 60, and the second reaches 120 and scrolls one
  // line, leaving 0.
  if (enPixels != FResteEnPixels || (FResteMolette > 0) != (delta.y() > 0)) FResteMolette = 0;
  FResteEnPixels = enPixels;
  FResteMolette += delta.y();
  const int lignes = FResteMolette / unite;  // towards zero: what is left keeps its sign
  FResteMolette -= lignes * unite;
  // A positive delta, the wheel turned away, lowers the value and scrolls up.
  if (lignes != 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - lignes);
  AEvenement->accept();
}

void TVmSkinMemo::contextMenuEvent(QContextMenuEvent* AEvenement) {
  if (PopupMenu) {
    PopupMenu->popup(AEvenement->globalPos());
    return;
  }
  // Paste is offered when the clipboard holds text, and it runs the base class's paste.
  const bool texte = QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText();
  OuvrirMenuEditionMemo(this, FMenu, texte, [this] { paste(); }, OnPopup, AEvenement);
}

void OuvrirMenuEditionMemo(QPlainTextEdit* AMemo, QPointer<TVmSkinPopupMenu>& AMenu, bool ACollerPossible,
                           std::function<void()> AColler, const std::function<void(QObject*)>& AOnPopup,
                           const QContextMenuEvent* AEvenement) {
  const QTextCursor curseur = AMemo->textCursor();
  TVmbsMenuEdition::TypeCommandes commandes;
  commandes.AnnulerPossible = AMemo->document()->isUndoAvailable();
  commandes.Selection = curseur.hasSelection();
  commandes.LectureSeule = AMemo->isReadOnly();
  commandes.CollerPossible = ACollerPossible;
  // selectedText() returns breaks as U+2029, so the plain text is converted the same way; an empty
  // memo counts as all selected.
  commandes.ToutSelectionne =
      curseur.selectedText() == AMemo->toPlainText().replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
  commandes.Annuler = [AMemo] { AMemo->undo(); };
  commandes.Couper = [AMemo] { AMemo->cut(); };
  commandes.Copier = [AMemo] { AMemo->copy(); };
  commandes.Coller = std::move(AColler);
  commandes.Supprimer = [AMemo] { AMemo->textCursor().removeSelectedText(); };
  commandes.SelectionnerTout = [AMemo] { AMemo->selectAll(); };
  // The previous menu, if still alive, is destroyed before a new one is built.
  delete AMenu;
  AMenu = TVmbsMenuEdition::Construire(commandes, AMemo);
  TVmSkinPopupMenu* menu = AMenu;
  // The handler gets the menu before it is coloured and shown.
  if (AOnPopup) AOnPopup(menu);
  menu->PrendreCouleurs();
  // From the keyboard: at the memo's centre.
  const QPoint position = AEvenement->reason() == QContextMenuEvent::Keyboard ? AMemo->mapToGlobal(AMemo->rect().center())
                                                                                : AEvenement->globalPos();
  menu->popup(position);
}
