// The gallery's page of the pack controls drawn from their skin pictures: gauges in their own
// colours, scroll bars enabled and disabled in both directions, a button that takes its glyph from
// its action.

#include "galerie.h"

#include "controles_pack.h"
#include "frame.h"
#include "gestion_skin.h"
#include "skinnable.h"

#include <QPainter>
#include <QTest>

namespace {

bool PageControlesSkin(const ContexteGalerie& c) {
  TVmWidgetSkinnable fond;
  fond.setWindowFlags(Qt::FramelessWindowHint);
  fond.resize(240, 150);
  auto* frame = CreerFrame<TVmSkinFrame>(&fond);
  frame->setGeometry(0, 0, 240, 150);
  const TColor couleurs[] = {0x33FF33, 0xC08040, 0x3030D0};
  for (int i = 0; i < 3; ++i) {
    auto* jauge = new TVmbsSkinGauge(frame);
    jauge->setGeometry(8, 8 + 22 * i, 150, 17);
    jauge->setValue(30 + 30 * i);
    jauge->SetVmCouleur(couleurs[i]);
  }
  for (int i = 0; i < 2; ++i) {
    auto* horizontale = new TVmbsSkinScrollBar(Qt::Horizontal, frame);
    horizontale->setGeometry(8, 76 + 22 * i, 150, 16);
    horizontale->setRange(0, 10);
    horizontale->setValue(4);
    horizontale->setEnabled(i == 0);
    auto* verticale = new TVmbsSkinScrollBar(Qt::Vertical, frame);
    verticale->setGeometry(170 + 22 * i, 8, 16, 110);
    verticale->setRange(0, 10);
    verticale->setValue(6);
    verticale->setEnabled(i == 0);
  }
  // The action's image: a small page on magenta, the list's size larger than the image.
  QImage page(12, 14, QImage::Format_RGB32);
  page.fill(QColor(255, 0, 255));
  {
    QPainter p(&page);
    p.fillRect(QRect(1, 1, 10, 12), QColor(250, 250, 250));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(QRect(1, 1, 9, 11));
    for (int y = 4; y <= 10; y += 3) p.drawLine(3, y, 8, y);
  }
  auto* action = new TVmbsAction(QStringLiteral("Imprimer"), &fond);
  action->Images = {page};
  action->ImageIndex = 0;
  action->TailleImages = QSize(14, 16);
  auto* bouton = new TVmbsSkinButton(frame);
  bouton->move(8, 118);
  bouton->SetAction(action);
  c.Gestion->AppliquerSkin(&fond, c.Numero);
  fond.show();
  if (!QTest::qWaitForWindowExposed(&fond)) return false;
  return c.Enregistrer(fond, QStringLiteral("controles_skin"), 0.6);
}

}  // namespace

ORB_PAGE_GALERIE("controles_skin", PageControlesSkin);
