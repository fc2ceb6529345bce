// Rounded outlines: the region function, the masks the panels get, the inheritance of radius and
// corners, and the border.

#include "arrondi.h"
#include "jeux_couleurs.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// Each case checks three things: the region never leaves its rectangle, it holds every Dedans
// point, and it drops every Dehors point. With all corners rounded at radius 8, (8, 0) and (0, 8)
// are kept while the four corner pixels go. With corners 0 nothing is rounded, so the region
// covers x 0 to 99 and (100, 0) falls just outside.
TEST(Arrondi, Regions) {
  struct Cas {
    QRect Rect;
    int Rayon;
    TCoinsArrondis Coins;
    std::vector<QPoint> Dedans, Dehors;
  };
  const Cas cas[] = {
      // Default corners: the top-left corner stays square.
      {QRect(0, 0, 100, 50), 8, CoinsArrondisParDefaut, {{0, 0}, {50, 25}, {99, 25}}, {{99, 0}, {0, 49}, {99, 49}}},
      {QRect(0, 0, 100, 50), 8, TousLesCoins, {{8, 0}, {0, 8}}, {{0, 0}, {99, 0}, {0, 49}, {99, 49}}},
      {QRect(0, 0, 100, 50), 8, 0, {{0, 0}, {99, 0}, {0, 49}, {99, 49}}, {{100, 0}}},
      // 10 x 40 with radius 8: the radius becomes 10, the short sides fully rounded.
      {QRect(0, 0, 10, 40), 8, TousLesCoins, {{5, 2}, {5, 37}, {5, 20}}, {{0, 2}, {9, 2}, {0, 37}, {9, 37}}},
      {QRect(5, 5, 20, 20), 0, TousLesCoins, {{5, 5}, {24, 24}}, {{4, 4}, {25, 25}}},
  };
  for (const auto& c : cas) {
    const QRegion r = TVmCustomArrondi::CalculerRegion(c.Rect, c.Rayon, c.Coins);
    EXPECT_TRUE(c.Rect.contains(r.boundingRect()));
    // The width and the point go into the failure message because the cases are told apart by
    // them.
    for (const QPoint& p : c.Dedans) EXPECT_TRUE(r.contains(p)) << c.Rect.width() << " " << p.x() << "," << p.y();
    for (const QPoint& p : c.Dehors) EXPECT_FALSE(r.contains(p)) << c.Rect.width() << " " << p.x() << "," << p.y();
  }
  // A rectangle of width zero gives an empty region, whatever the radius and corners.
  EXPECT_TRUE(TVmCustomArrondi::CalculerRegion(QRect(0, 0, 0, 10), 8, TousLesCoins).isEmpty());
  // Framing keeps the pixels within the width of the edge.
  const QRegion cadre = TVmCustomArrondi::RegionCadre(QRegion(0, 0, 10, 10), 2);
  // With an edge of 2 on a 10 x 10 region, columns 0 and 1 belong to the frame and column 2 does
  // not.
  EXPECT_TRUE(cadre.contains(QPoint(1, 5)));
  EXPECT_FALSE(cadre.contains(QPoint(2, 5)));
}

// The mask is not built on show or resize but on the next paint. GetMAJRegion is true while a
// rebuild is pending, and grab() paints, which clears it. The expected masks show that a new panel
// uses radius 8 and the default corners.
TEST(Arrondi, LePanneauPrendSonMasqueALaPeinture) {
  TVmPanelArrondi panneau;
  panneau.resize(100, 50);
  panneau.show();
  EXPECT_TRUE(panneau.GetMAJRegion());
  panneau.grab();
  EXPECT_FALSE(panneau.GetMAJRegion());
  EXPECT_EQ(panneau.mask(), TVmCustomArrondi::CalculerRegion(QRect(0, 0, 100, 50), 8, CoinsArrondisParDefaut));
  // A resize sets the pending flag again, and the next paint builds the mask at 60 x 30.
  panneau.resize(60, 30);
  EXPECT_TRUE(panneau.GetMAJRegion());
  panneau.grab();
  EXPECT_EQ(panneau.mask(), TVmCustomArrondi::CalculerRegion(QRect(0, 0, 60, 30), 8, CoinsArrondisParDefaut));
}

// The panel is placed under a plain QWidget, yet it still takes the form's radius and corners, so
// the lookup passes over that widget.
TEST(Arrondi, HeritageDuRayonEtDesCoins) {
  TVmPanelArrondi fiche;
  fiche.SetRayonCourbure(6);
  fiche.SetCoinsArrondis(akHautGauche);
  auto* intermediaire = new QWidget(&fiche);
  auto* panneau = new TVmPanelArrondi(intermediaire);
  // Placed inside, it takes the form's radius and corners.
  EXPECT_EQ(panneau->GetRayonCourbure(), 6);
  EXPECT_EQ(panneau->GetCoinsArrondis(), akHautGauche);
  auto* deplace = new TVmPanelArrondi(nullptr);
  // Inheritance also applies when the parent is set after construction, not only through the
  // constructor.
  deplace->setParent(&fiche);
  EXPECT_EQ(deplace->GetRayonCourbure(), 6);
  // Later changes on the form reach the children that still follow it.
  fiche.SetRayonCourbure(12);
  EXPECT_EQ(panneau->GetRayonCourbure(), 12);
  fiche.SetCoinsArrondis(TousLesCoins);
  EXPECT_EQ(panneau->GetCoinsArrondis(), TousLesCoins);
  // The parent's value keeps the child following; another value stops it.
  panneau->SetRayonCourbure(12);
  EXPECT_TRUE(panneau->GetParentRayonCourbure());
  panneau->SetRayonCourbure(4);
  EXPECT_FALSE(panneau->GetParentRayonCourbure());
  fiche.SetRayonCourbure(20);
  EXPECT_EQ(panneau->GetRayonCourbure(), 4);
  panneau->SetParentRayonCourbure(true);
  EXPECT_EQ(panneau->GetRayonCourbure(), 20);
  panneau->SetCoinsArrondis(akBasDroit);
  EXPECT_FALSE(panneau->GetParentCoinsArrondis());
}

// The border colours are TColor values with red in the low byte. The inactive colour 0x0000FF is
// therefore red, which reads as 0xFF0000 in QRgb. The grey 0x737373 reads the same either way.
TEST(Arrondi, BordureDansLaCouleurActiveOuInactive) {
  QWidget fond;
  fond.resize(120, 70);
  QPalette palette = fond.palette();
  palette.setColor(QPalette::Window, Qt::white);
  fond.setPalette(palette);
  fond.setAutoFillBackground(true);
  auto* panneau = new TVmPanelArrondi(&fond);
  panneau->setGeometry(10, 10, 100, 50);
  panneau->setAutoFillBackground(true);
  TVmCouleurActive couleurs(nullptr);
  couleurs.SetCouleurActive(0x737373);
  couleurs.SetCouleurInactive(0x0000FF);
  panneau->SetCouleurBordure(couleurs);
  panneau->SetLargeurBordure(2);
  // Without border: the mask, nothing framed.
  QImage image = panneau->grab().toImage();
  EXPECT_NE(image.pixel(50, 0) & 0xFFFFFF, 0x737373u);
  panneau->SetBordure(true);
  image = panneau->grab().toImage();
  // A border width of 2 paints rows 0 and 1 at the top, and row 2 is inside again.
  EXPECT_EQ(image.pixel(50, 0) & 0xFFFFFF, 0x737373u);
  EXPECT_EQ(image.pixel(50, 1) & 0xFFFFFF, 0x737373u);
  EXPECT_NE(image.pixel(50, 2) & 0xFFFFFF, 0x737373u);
  panneau->setEnabled(false);
  image = panneau->grab().toImage();
  // Once disabled, the border takes the inactive colour; the bottom row 49 is checked here.
  EXPECT_EQ(image.pixel(50, 49) & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
