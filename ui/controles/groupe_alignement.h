#pragma once
// TVmAlignLayout: the toolkit's alignment of children inside a container (panels, group boxes,
// frames). Children aligned to the top are stacked downwards, then those aligned to the bottom
// upwards, then left, then right, each across the room the earlier ones left; a client child takes
// what remains; the others keep their place, moved or stretched by their anchors as the container
// grows or shrinks. The layout works in the container's contents rectangle, so a container's
// contents margins are the insets its children respect.

#include <QLayout>
#include <QPointer>
#include <QRect>

#include <vector>

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Anchors of a child that is not aligned (a set of bits).
enum TAncreBits { ancGauche = 1, ancHaut = 2, ancDroite = 4, ancBas = 8 };
inline constexpr int AncresParDefaut = ancGauche | ancHaut;

class TVmAlignLayout : public QLayout {
 public:
  explicit TVmAlignLayout(QWidget* AParent = nullptr);
  ~TVmAlignLayout() override;

  // Adds (or changes) a child with its alignment; an anchored child keeps its present geometry as
  // the reference its anchors work from.
  void Aligner(QWidget* AWidget, TAlign AAlign, int AAncres = AncresParDefaut);
  TAlign Alignement(QWidget* AWidget) const;

  // The places a set of children takes in a rectangle, as the layout gives them (a pure function).
  struct TElement {
    TAlign Align = TAlign::alNone;
    int Ancres = AncresParDefaut;
    QRect Geometrie;   // present geometry (size kept along the stacking axis)
    QRect Reference;   // geometry when the reference size was taken (anchored children)
  };
  static std::vector<QRect> Disposer(const std::vector<TElement>& AElements, const QRect& AZone,
                                     const QSize& ATailleReference);

  void addItem(QLayoutItem* AItem) override;
  QLayoutItem* itemAt(int AIndex) const override;
  QLayoutItem* takeAt(int AIndex) override;
  int count() const override { return int(FElements.size()); }
  QSize sizeHint() const override;
  QSize minimumSize() const override { return {0, 0}; }
  void setGeometry(const QRect& ARect) override;

 private:
  struct TEntree {
    QLayoutItem* Item = nullptr;
    TElement Element;
  };
  std::vector<TEntree> FElements;
  QSize FTailleReference;
  bool FReferencePrise = false;
};
