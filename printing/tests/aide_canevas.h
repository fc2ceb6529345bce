#pragma once
// A canvas whose texts measure |Height| pixels per character and |Height| pixels high, so that
// placements and splits can be checked exactly; and replaying a page into an image.

#include "canevas.h"

#include <QImage>
#include <QPainter>

class TCanevasEssai : public TCanevas {
 public:
  explicit TCanevasEssai(TPageEnregistree& APage) : TCanevas(APage) { Font().Height = -10; }
  QSize TextExtent(const QString& ATexte) const override {
    const int h = std::abs(Font().Height);
    return QSize(int(ATexte.size()) * h, h);
  }
  int32_t Ascent() const override { return std::abs(Font().Height); }
};

// The page drawn at its own resolution on a white image of the given size.
inline QImage RejouerEnImage(const TPageEnregistree& APage, QSize ATaille, QColor AFond = Qt::white) {
  QImage image(ATaille, QImage::Format_RGB32);
  image.fill(AFond);
  QPainter p(&image);
  APage.Rejouer(p, 1.0, 1.0);
  return image;
}

// The texts the page writes, in order.
inline QStringList TextesEcrits(const TPageEnregistree& APage) {
  QStringList r;
  for (const auto& op : APage.Operations)
    if (op.Genre == TPageEnregistree::opTexte) r << APage.Textes[size_t(op.Donnee)];
  return r;
}
