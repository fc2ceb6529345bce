// The ghost: its placement within a monitor or the desktop (pointer flipped at the right edge),
// its bubble outline as the window's mask, its colours over a target, and the cursor table.

#include "curseurs.h"
#include "fantome.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Fantome, PlacementPur) {
  const QRect ecran(0, 0, 1000, 800);
  struct Cas {
    QPoint Point;
    bool Bulle, Pointe, SansCadre, Ajuster;
    QRect Attendu;
    bool PointeADroite;
  };
  // Height 20 (q = 15), text 100 wide: bubble 126 wide, plain 110 wide.
  const Cas cas[] = {
      {{100, 100}, true, false, true, false, {100, 100, 126, 20}, false},
      {{100, 100}, true, false, false, false, {100, 85, 126, 20}, false},
      {{100, 100}, true, true, true, false, {100, 105, 126, 20}, false},
      {{-50, -50}, true, false, true, false, {3, 3, 126, 20}, false},
      {{950, 795}, true, false, true, false, {871, 777, 126, 20}, false},
      {{950, 400}, true, true, true, true, {824, 405, 126, 20}, true},  // right edge: pointer flips
      {{10, 400}, true, true, true, true, {10, 405, 126, 20}, false},
      {{100, 100}, false, false, true, false, {103, 103, 110, 20}, false},
      {{100, 100}, false, false, false, false, {103, 85, 110, 20}, false},
      {{990, 100}, false, false, true, false, {887, 103, 110, 20}, false},
      {{990, 790}, false, false, true, true, {887, 777, 110, 20}, false},
  };
  for (const Cas& c : cas) {
    const TPlacementFantome p =
        CalculerPlacementFantome(ecran, c.Point, 20, 100, c.Bulle, c.Pointe, c.SansCadre, c.Ajuster);
    EXPECT_EQ(p.Fenetre, c.Attendu) << c.Point.x() << "," << c.Point.y() << " bulle " << c.Bulle;
    EXPECT_EQ(p.PointeADroite, c.PointeADroite) << c.Point.x();
  }
}

TEST(Fantome, ContourDeLaBulle) {
  const int W = 120, H = 40;
  const QRegion gauche = TFantome::RegionBulle(W, H, true, false);
  const QRegion droite = TFantome::RegionBulle(W, H, true, true);
  const QRegion sans = TFantome::RegionBulle(W, H, false, false);
  // The pointer's tip is at the bottom corner of its side; the other bottom corner is rounded off.
  EXPECT_TRUE(gauche.contains(QPoint(1, H - 2)));
  EXPECT_FALSE(gauche.contains(QPoint(W - 1, H - 1)));
  EXPECT_FALSE(gauche.contains(QPoint(2, 2)));  // the body starts 5 pixels in
  EXPECT_TRUE(droite.contains(QPoint(W - 2, H - 2)));
  EXPECT_FALSE(droite.contains(QPoint(0, H - 2)));
  EXPECT_FALSE(sans.contains(QPoint(0, 0)));
  EXPECT_TRUE(sans.contains(QPoint(W / 2, H - 1)));
  // A window smaller than the corner takes its smaller side as the corner.
  EXPECT_FALSE(TFantome::RegionBulle(30, 10, false, false).isEmpty());

  TFantome f;
  f.StyleBulle = true;
  f.SetTexte(QStringLiteral("Déplacer 3 cours"));
  f.setGeometry(50, 50, W, H);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.grab();
  EXPECT_EQ(f.mask(), TFantome::RegionBulle(f.width(), f.height(), false, false));
  EXPECT_FALSE(f.isActiveWindow());
  EXPECT_TRUE(f.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(Fantome, CouleursSurLaCibleEtLiberation) {
  auto* f = new TFantome;
  f->SetTexte(QStringLiteral("Cours"));
  struct Cas {
    QPoint Souris;
    TColor Fond, Texte;
  };
  const Cas cas[] = {{{10, 10}, 0x00FFFF, 0x000000}, {{200, 10}, 0x0000FF, 0xFFFFFF}, {{-1, 5}, 0x0000FF, 0xFFFFFF}};
  for (const Cas& c : cas) {
    ColorerFantome(f, QPoint(300, 300), c.Souris, 50, 100);
    EXPECT_EQ(f->Couleur(), c.Fond);
    EXPECT_EQ(f->CouleurTexte(), c.Texte);
  }
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  // Red ghost, white text: a pixel inside the frame away from the text is the fill.
  const QImage image = f->grab().toImage();
  EXPECT_EQ(image.pixelColor(2, image.height() / 2), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));  // the frame in the text colour
  LibererFantome(f);
  EXPECT_EQ(f, nullptr);
}

TEST(Fantome, LargeurMultiligne) {
  const QFontMetrics fm(QApplication::font());
  EXPECT_EQ(LargeurTexteMultiligne(nullptr, QStringLiteral("abc")), 0);
  const QString longue = QStringLiteral("une ligne plus longue");
  EXPECT_EQ(LargeurTexteMultiligne(&fm, QStringLiteral("court\r\n") + longue + QStringLiteral("\r\nx")),
            fm.horizontalAdvance(longue));
}

TEST(Curseurs, TableDesCurseurs) {
  EXPECT_EQ(NomCurseurPerso(1), QStringLiteral("CurseurDoubleClic"));
  EXPECT_EQ(NomCurseurPerso(33), QStringLiteral("CurseurCtrl+Clic"));
  EXPECT_EQ(NomCurseurPerso(35), QStringLiteral("CurseurDeplacerIci"));
  EXPECT_TRUE(NomCurseurPerso(36).isEmpty());
  ChargerCurseurs();
  // No picture among the resources: each position keeps the arrow.
  for (int i : {0, 1, 35, 36}) EXPECT_EQ(CurseurPerso(i).shape(), Qt::ArrowCursor) << i;
}

}  // namespace
