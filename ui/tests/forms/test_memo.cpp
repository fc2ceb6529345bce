// The skinned memo: its external bar in step with the text, the wheel, and its context menu.

#include "memo.h"

#include <QContextMenuEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Memo, BarreExterneSynchronisee) {
  QWidget fiche;
  auto* memo = new TVmSkinMemo(&fiche);
  memo->resize(200, 80);
  auto* barre = new TVmbsSkinScrollBar(Qt::Vertical, &fiche);
  barre->setGeometry(200, 0, 16, 80);
  memo->SetVScrollBar(barre);
  fiche.show();
  memo->setPlainText(QStringLiteral("une\ndeux"));
  EXPECT_FALSE(barre->isVisible());
  const int visibles = memo->LignesVisibles();
  QStringList lignes;
  for (int i = 0; i < visibles + 5; ++i) lignes << QStringLiteral("ligne %1").arg(i);
  memo->setPlainText(lignes.join(QLatin1Char('\n')));
  EXPECT_TRUE(barre->isVisible());
  EXPECT_EQ(barre->maximum(), visibles + 5);
  EXPECT_EQ(barre->pageStep(), visibles + 1);
  // The bar scrolls the text; the wheel moves one line.
  barre->setValue(3);
  EXPECT_EQ(memo->verticalScrollBar()->value(), 3);
  QWheelEvent molette(QPointF(10, 10), memo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(memo->viewport(), &molette);
  EXPECT_EQ(barre->value(), 4);
}

// The wheel: one line per notch down or up; a horizontal turn does not scroll the text; the small
// steps of a fine wheel or a touchpad (angles below a notch, pixel distances) add up to lines.
TEST(Memo, MoletteParCransEtParPixels) {
  QWidget fiche;
  auto* memo = new TVmSkinMemo(&fiche);
  memo->resize(200, 80);
  fiche.show();
  QStringList lignes;
  for (int i = 0; i < 60; ++i) lignes << QStringLiteral("ligne %1").arg(i);
  memo->setPlainText(lignes.join(QLatin1Char('\n')));
  const int ligne = QFontMetrics(memo->font()).lineSpacing();
  struct Pas {
    QPoint Pixels, Angle;
  };
  struct Cas {
    const char* Nom;
    std::vector<Pas> Etapes;
    int Lignes;  // lines moved down (negative: up)
  };
  const std::vector<Cas> cas = {
      {"un cran vers soi", {{{}, {0, -120}}}, 1},
      {"un cran vers l'avant", {{{}, {0, 120}}}, -1},
      {"cran horizontal", {{{}, {-120, 0}}, {{}, {120, 0}}}, 0},
      {"trois quarts de cran", {{{}, {0, -30}}, {{}, {0, -30}}, {{}, {0, -30}}}, 0},
      {"quatre quarts de cran", {{{}, {0, -30}}, {{}, {0, -30}}, {{}, {0, -30}}, {{}, {0, -30}}}, 1},
      {"pixels d'un pave tactile", std::vector<Pas>(3, Pas{{0, -ligne}, {0, -ligne}}), 3},
      {"un pixel", {{{0, -1}, {0, -1}}}, 0},
      {"pixels horizontaux", {{{-40, -2}, {-120, -8}}}, 0},
  };
  for (const Cas& c : cas) {
    memo->verticalScrollBar()->setValue(10);
    QTest::qWait(0);  // a fresh start: nothing left of the previous case
    for (const Pas& p : c.Etapes) {
      QWheelEvent molette(QPointF(10, 10), memo->mapToGlobal(QPointF(10, 10)), p.Pixels, p.Angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(memo->viewport(), &molette);
    }
    EXPECT_EQ(memo->verticalScrollBar()->value(), 10 + c.Lignes) << c.Nom;
    // Whatever was left goes with a turn the other way.
    QWheelEvent retour(QPointF(10, 10), memo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo->viewport(), &retour);
  }
}

TEST(Memo, MenuContextuel) {
  QWidget fiche;
  auto* memo = new TVmSkinMemo(&fiche);
  memo->setPlainText(QStringLiteral("texte\nsur deux lignes"));
  fiche.show();
  int popups = 0;
  memo->OnPopup = [&](QObject*) { ++popups; };
  auto etats = [memo] {
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(5, 5), memo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(memo->viewport(), &e);
    std::vector<bool> r;
    for (QAction* a : memo->MenuContextuel()->actions()) r.push_back(a->isEnabled());
    memo->MenuContextuel()->hide();
    return r;
  };
  memo->selectAll();
  auto r = etats();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_FALSE(r[7]);  // all selected already
  EXPECT_TRUE(r[2]);
  memo->setReadOnly(true);
  r = etats();
  EXPECT_FALSE(r[2]);
  EXPECT_FALSE(r[4]);
  EXPECT_FALSE(r[5]);
  EXPECT_TRUE(r[3]);
  EXPECT_EQ(popups, 2);
  // Its own menu replaces the built-in one.
  QMenu propre;
  propre.addAction(QStringLiteral("Propre"));
  memo->PopupMenu = &propre;
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), memo->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(memo->viewport(), &e);
  EXPECT_TRUE(propre.isVisible());
  EXPECT_EQ(popups, 2);
  propre.hide();
}

}  // namespace
