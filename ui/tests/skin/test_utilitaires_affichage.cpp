// Drawing helpers: gradients, hatching, text in a rectangle, the parent's picture under a control.

#include "utilitaires_affichage.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The top pixel reads red and the bottom one blue, so in these colour values red sits in the low
// byte: 0x0000FF is red and 0xFF0000 is blue. A linear blend puts about 128 of each at the middle
// row.
TEST(Affichage, DegradeDeuxEtTroisCouleurs) {
  QImage image(10, 100, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    TVmDessinerObjet::DrawGradient(p, QRect(0, 0, 10, 100), {0x0000FF, 0xFF0000}, false);
  }
  const QColor haut = image.pixelColor(5, 0);
  EXPECT_GE(haut.red(), 252);
  EXPECT_LE(haut.blue(), 3);
  const QColor milieu = image.pixelColor(5, 50);
  EXPECT_NEAR(milieu.red(), 128, 3);
  EXPECT_NEAR(milieu.blue(), 128, 3);
  EXPECT_GE(image.pixelColor(5, 98).blue(), 250);

  // With three colours over a vertical 100-pixel rectangle, the vertices step down by 100 / 2 = 50
  // and swap sides: the middle one is at (10, 50) on the right edge and the last at (0, 100) on
  // the left.
  const auto sommets = TVmDessinerObjet::SommetsDegrade(QRect(0, 0, 10, 100), {1, 2, 3}, false);
  ASSERT_EQ(sommets.size(), 3u);
  EXPECT_EQ(sommets[1].Position, QPoint(10, 50));
  EXPECT_EQ(sommets[2].Position, QPoint(0, 100));
  {
    QPainter p(&image);
    TVmDessinerObjet::DrawGradient(p, QRect(0, 0, 10, 100), {0x0000FF, 0x00FF00, 0xFF0000}, false);
  }
  const QColor vert = image.pixelColor(5, 50);
  EXPECT_GE(vert.green(), 250);
  EXPECT_LE(vert.red() + vert.blue(), 6);
  // In horizontal mode x takes the steps instead: 4 colours over a width of 7 give rounded steps
  // of 7/3 and 14/3, and y swaps between bottom and top.
  const auto horizontaux = TVmDessinerObjet::SommetsDegrade(QRect(0, 0, 7, 4), {1, 2, 3, 4}, true);
  EXPECT_EQ(horizontaux[1].Position, QPoint(2, 4));  // round(7 / 3) = 2
  EXPECT_EQ(horizontaux[2].Position, QPoint(5, 0));  // round(14 / 3) = 5
}

TEST(Affichage, Hachures) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The expected grid leaves one pixel per row unpainted, moving right one column per row, so 12
  // of the 16 pixels end up black.
  TVmDessinerObjet::DessinerHachures(image, QRect(0, 0, 4, 4), 0x000000, 1, 3);
  const char* attendu[] = {"X.XX", "XX.X", "XXX.", ".XXX"};
  int peints = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool peint = (image.pixel(x, y) & 0xFFFFFF) == 0;
      peints += peint;
      EXPECT_EQ(peint, attendu[y][x] == 'X') << x << "," << y;
    }
  EXPECT_EQ(peints, 12);
}

TEST(Affichage, TexteCentreTropLongALaGauche) {
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  // The flags are passed by reference: RectangleTexte can change them, and the checks below read
  // them after the call.
  int drapeaux = Qt::AlignHCenter | Qt::AlignVCenter;
  const QString court = QStringLiteral("Ok");
  EXPECT_EQ(TVmEcrireTexte::RectangleTexte(police, QRect(0, 0, 100, 20), drapeaux, court), QRect(0, 0, 100, 20));
  EXPECT_TRUE(drapeaux & Qt::AlignHCenter);
  const QString long_ = QStringLiteral("Un texte bien plus long que son rectangle");
  // Too long for 60 pixels, the text gets a rectangle inset by 3 on each side (60 - 6 = 54), and
  // its flags switch from centred to left-aligned.
  EXPECT_EQ(TVmEcrireTexte::RectangleTexte(police, QRect(0, 0, 60, 20), drapeaux, long_), QRect(3, 0, 54, 20));
  EXPECT_TRUE(drapeaux & Qt::AlignLeft);
  EXPECT_FALSE(drapeaux & Qt::AlignHCenter);
  // The width of "&Oui" equals the plain advance of the same string, so the ampersand is measured
  // as an ordinary character.
  EXPECT_EQ(TVmRetaillageObjet::LargeurTexteSelonPolice(police, QStringLiteral("&Oui")),
            QFontMetrics(police).horizontalAdvance(QStringLiteral("&Oui")));
}

// A parent that paints a picture: two colour halves.
class ParentPeint : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width() / 2, height(), Qt::red);
    p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
  }
};

// The child at x = 40 and 20 wide spans parent columns 40 to 59. Its pixel 2 maps to parent x = 42
// in the red half, and its pixel 15 maps to x = 55 in the blue half, which starts at 50.
TEST(Affichage, DoTransMontreLeDessinDuParent) {
  ParentPeint parent;
  parent.resize(100, 40);
  QWidget enfant(&parent);
  enfant.setGeometry(40, 10, 20, 20);
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    TVmDessinerObjet::DoTrans(p, &enfant, true);
  }
  EXPECT_EQ(image.pixel(2, 5) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(15, 5) & 0xFFFFFF, 0x0000FFu);
  QWidget orphelin;
  QPainter p(&image);
  // A widget with no parent has no picture under it to copy.
  TVmDessinerObjet::DoTrans(p, &orphelin, true);  // nothing, no crash
}

}  // namespace
