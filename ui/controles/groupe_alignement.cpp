/*
 * Lays out the children of one container widget in two ways. Aligner registers a child (wrapping
 * it in an item the layout owns) and records its alignment, anchors and geometry. The first
 * registration fixes the reference container size, and later anchored children are brought back to
 * that size. setGeometry gathers the records, has the static Disposer compute every place from the
 * zone and the reference size, and applies them to the visible children.
 */
#include "groupe_alignement.h"

#include <QWidget>
#include <QWidgetItem>

TVmAlignLayout::TVmAlignLayout(QWidget* AParent) : QLayout(AParent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // No margins or spacing of its own and no size constraint, so the layout never resizes the
  // container; the container's contents rectangle is the zone.
  setSizeConstraint(QLayout::SetNoConstraint);
}

TVmAlignLayout::~TVmAlignLayout() {
  // Items wrapped by Aligner or received by addItem belong to the layout; takeAt hands an item
  // back without deleting it.
  for (TEntree& e : FElements) delete e.Item;
}

void TVmAlignLayout::Aligner(QWidget* AWidget, TAlign AAlign, int AAncres) {
  if (AWidget == nullptr) return;
  TEntree* entree = nullptr;
  for (TEntree& e : FElements)
    if (e.Item->widget() == AWidget) entree = &e;
  if (entree == nullptr) {
    addChildWidget(AWidget);
    FElements.push_back({new QWidgetItem(AWidget), {}});
    entree = &FElements.back();
  }
  entree->Element.Align = AAlign;
  entree->Element.Ancres = AAncres;
  entree->Element.Geometrie = AWidget->geometry();
  // The reference of the anchors: this geometry against the container as it is now.
  const QWidget* parent = parentWidget();
  const QSize taille = parent ? parent->contentsRect().size() : QSize();
  QRect reference = AWidget->geometry();
  // E.g. a reference width of 400, a container now 500, and a child anchored right at x 450: its
  // reference x becomes 350, and Disposer's dx of +100 puts it back at 450.
  if (FReferencePrise && taille != FTailleReference) {
    // Bring the geometry back to the reference size, so every child shares one reference.
    if (AAncres & ancDroite && !(AAncres & ancGauche))
      reference.moveLeft(reference.left() - (taille.width() - FTailleReference.width()));
    if (AAncres & ancBas && !(AAncres & ancHaut))
      reference.moveTop(reference.top() - (taille.height() - FTailleReference.height()));
  }
  // The first call fixes the reference size. Every later layout measures dx and dy against it.
  if (!FReferencePrise) {
    FTailleReference = taille;
    FReferencePrise = true;
  }
  entree->Element.Reference = reference;
  invalidate();
  // The layout is applied at once, so a change of alignment shows without waiting for a resize.
  if (parent) setGeometry(parent->contentsRect());
}

TAlign TVmAlignLayout::Alignement(QWidget* AWidget) const {
  for (const TEntree& e : FElements)
    if (e.Item->widget() == AWidget) return e.Element.Align;
  return TAlign::alNone;
}

std::vector<QRect> TVmAlignLayout::Disposer(const std::vector<TElement>& AElements, const QRect& AZone,
                                            const QSize& ATailleReference) {
  std::vector<QRect> resultat(AElements.size());
  QRect reste = AZone;
  // Alignments are served in this order, and children of one alignment in registration order. In a
  // zone of 200x100, a top child 20 high gets (0,0,200,20), a bottom child 10 high gets y 90, and
  // a left child 30 wide then gets (0,20,30,70).
  const TAlign ordre[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient};
  for (TAlign a : ordre) {
    for (size_t i = 0; i < AElements.size(); ++i) {
      const TElement& e = AElements[i];
      if (e.Align != a) continue;
      const int w = e.Geometrie.width();
      const int h = e.Geometrie.height();
      QRect r;
      switch (a) {
        case TAlign::alTop:
          r = QRect(reste.left(), reste.top(), reste.width(), h);
          reste.setTop(reste.top() + h);
          break;
        case TAlign::alBottom:
          r = QRect(reste.left(), reste.bottom() + 1 - h, reste.width(), h);
          reste.setBottom(reste.bottom() - h);
          break;
        case TAlign::alLeft:
          r = QRect(reste.left(), reste.top(), w, reste.height());
          reste.setLeft(reste.left() + w);
          break;
        case TAlign::alRight:
          r = QRect(reste.right() + 1 - w, reste.top(), w, reste.height());
          reste.setRight(reste.right() - w);
          break;
        default:
          // A client child takes all that remains, and several clients would each get the same
          // rectangle.
          r = reste;
          break;
      }
      // When earlier children use more than the zone, the rest goes negative; such sizes are
      // clamped to zero.
      if (r.width() < 0) r.setWidth(0);
      if (r.height() < 0) r.setHeight(0);
      resultat[i] = r;
    }
  }
  // Anchored children: the change of the container's size moves or stretches them.
  const int dx = AZone.width() - ATailleReference.width();
  const int dy = AZone.height() - ATailleReference.height();
  for (size_t i = 0; i < AElements.size(); ++i) {
    const TElement& e = AElements[i];
    if (e.Align != TAlign::alNone) continue;
    QRect r = e.Reference;
    // Anchored children start from Reference, not their present geometry, so a hand-moved anchored
    // child returns to its reference place at the next layout.
    const bool g = e.Ancres & ancGauche, d = e.Ancres & ancDroite, hh = e.Ancres & ancHaut, b = e.Ancres & ancBas;
    if (g && d)
      r.setWidth(std::max(0, r.width() + dx));
    else if (d)
      r.translate(dx, 0);
    else if (!g)
      r.translate(dx / 2, 0);
    if (hh && b)
      r.setHeight(std::max(0, r.height() + dy));
    else if (b)
      r.translate(0, dy);
    else if (!hh)
      r.translate(0, dy / 2);
    resultat[i] = r;
  }
  return resultat;
}

void TVmAlignLayout::addItem(QLayoutItem* AItem) {
  TElement e;
  // A child added through QLayout rather than Aligner is unaligned with the default anchors, and
  // its present geometry serves as its reference.
  if (AItem->widget()) e.Geometrie = e.Reference = AItem->widget()->geometry();
  FElements.push_back({AItem, e});
}

QLayoutItem* TVmAlignLayout::itemAt(int AIndex) const {
  return AIndex >= 0 && AIndex < count() ? FElements[size_t(AIndex)].Item : nullptr;
}

QLayoutItem* TVmAlignLayout::takeAt(int AIndex) {
  if (AIndex < 0 || AIndex >= count()) return nullptr;
  QLayoutItem* item = FElements[size_t(AIndex)].Item;
  FElements.erase(FElements.begin() + AIndex);
  return item;
}

// The hint is the container's own size, so the layout asks for no change.
QSize TVmAlignLayout::sizeHint() const {
  const QWidget* parent = parentWidget();
  return parent ? parent->size() : QSize();
}

void TVmAlignLayout::setGeometry(const QRect& ARect) {
  QLayout::setGeometry(ARect);
  std::vector<TElement> elements;
  elements.reserve(FElements.size());
  for (TEntree& e : FElements) {
    // A child resized by hand keeps its new size along its stacking axis.
    if (QWidget* w = e.Item->widget(); w && e.Element.Align != TAlign::alNone) e.Element.Geometrie = w->geometry();
    elements.push_back(e.Element);
  }
  // Before any Aligner call the zone's own size is the reference, which gives dx and dy of zero.
  const std::vector<QRect> places = Disposer(elements, ARect, FReferencePrise ? FTailleReference : ARect.size());
  for (size_t i = 0; i < FElements.size(); ++i) {
    // Hidden children are not moved, and their recorded geometry is left as it was.
    if (QWidget* w = FElements[i].Item->widget(); w && w->isHidden()) continue;
    FElements[i].Item->setGeometry(places[i]);
    FElements[i].Element.Geometrie = places[i];
  }
}
