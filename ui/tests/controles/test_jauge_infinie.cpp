// The indeterminate gauge: the block's steps, its painting, stopping and resuming.

#include "jauge_infinie.h"

#include "jeux_couleurs.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(JaugeInfinie, EtapesDuBloc) {
  // 3 squares of 13 pixels: the block starts just left of the bar.
  EXPECT_EQ(DebutJaugeInfinie(3, 13), 2 - 3 * 15);
  struct Cas {
    int Position, Largeur, Attendu;
  };
  const Cas cas[] = {{-43, 100, -42}, {0, 100, 1}, {96, 100, 97}, {97, 100, -43}, {150, 100, -43}};
  for (const Cas& c : cas) EXPECT_EQ(EtapeJaugeInfinie(c.Position, c.Largeur, 3, 13), c.Attendu) << c.Position;
}

int JaugePixelsDeCouleur(const QImage& AImage, QRgb ACouleur, int AY) {
  int n = 0;
  for (int x = 0; x < AImage.width(); ++x) n += (AImage.pixel(x, AY) & 0xFFFFFF) == (ACouleur & 0xFFFFFF);
  return n;
}

TEST(JaugeInfinie, CarresRougesSansImagePuisArretEtReprise) {
  auto jauge = std::make_unique<TVmGaugeInfinie>();
  jauge->SetPicture(QImage());
  jauge->resize(100, 17);
  jauge->show();
  ASSERT_TRUE(jauge->Anime());
  EXPECT_EQ(jauge->HauteurCarre(), 13);
  EXPECT_EQ(jauge->Position(), DebutJaugeInfinie(3, 13));
  for (int i = 0; i < 45 + 10; ++i) jauge->DessinerEtape();
  EXPECT_EQ(jauge->Position(), 12);
  const QImage image = jauge->grab().toImage();
  // Row 8: the bar's inside, three red squares of 14 pixels from x = 2 + 12, the rest white.
  EXPECT_EQ(JaugePixelsDeCouleur(image, qRgb(255, 0, 0), 8), 3 * 14);
  EXPECT_EQ(image.pixel(2 + 12 + 1, 8) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(image.pixel(2 + 12 - 2, 8) & 0xFFFFFF, 0xFFFFFFu);
  // The frame in the first set's CouleurMoyen2.
  EXPECT_EQ(QColor(image.pixel(50, 0)), VersQColor(JeuCouleursPredefini(0).CouleurMoyen2));
  // Stopped: the bar without the block; a new start moves on from x = 2.
  jauge->Arreter();
  EXPECT_FALSE(jauge->Anime());
  EXPECT_EQ(JaugePixelsDeCouleur(jauge->grab().toImage(), qRgb(255, 0, 0), 8), 0);
  jauge->Demarrer();
  EXPECT_EQ(jauge->Position(), 2);
  jauge->DessinerEtape();
  EXPECT_EQ(jauge->Position(), 3);
  // Destroying a running gauge stops its timer with it.
  QPointer<QWidget> garde(jauge.get());
  jauge.reset();
  QApplication::processEvents();
  EXPECT_TRUE(garde.isNull());
}

TEST(JaugeInfinie, BandeEtRecoloration) {
  TVmGaugeInfinie jauge;
  QImage image(9, 9, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 7; ++x) image.setPixel(x, y, qRgb(0, 0, 200));
  jauge.SetPicture(image);
  EXPECT_EQ(jauge.height(), 9 + 4);
  EXPECT_EQ(jauge.Bande().size(), QSize(3 * 11 - 2, 9));
  EXPECT_EQ(jauge.Bande().pixel(11 + 4, 4) & 0xFFFFFF, 0x0000C8u);
  EXPECT_EQ(jauge.Bande().pixel(9, 4) & 0xFFFFFF, 0xFF00FFu);  // the gap is transparent
  jauge.SetNbImage(2);
  EXPECT_EQ(jauge.Bande().width(), 2 * 11 - 2);
  // Recoloured towards Couleur (red), and back when switched off.
  jauge.SetChangeCouleurPicture(true);
  const QColor rouge(jauge.Picture().pixel(4, 4));
  EXPECT_GT(rouge.red(), rouge.blue());
  EXPECT_EQ(jauge.Picture().pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
  jauge.SetChangeCouleurPicture(false);
  EXPECT_EQ(jauge.Picture().pixel(4, 4) & 0xFFFFFF, 0x0000C8u);
}

}  // namespace
