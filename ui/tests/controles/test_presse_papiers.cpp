// TVmClipboard on the clipboard of the test's own platform (offscreen): pictures put there come
// back whole in the format asked, an empty clipboard or a text gives nothing, and the screen
// captures put the grabbed part of the screen there at its size.

#include "presse_papiers.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QImage Mire(QSize ATaille) {
  QImage image(ATaille, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x60, 0xA0));
  QPainter p(&image);
  p.fillRect(QRect(QPoint(0, 0), ATaille / 2), QColor(0xE0, 0x30, 0x10));
  return image;
}

// A window of two colours: red on its left half, blue on its right half.
class TFenetreDeuxCouleurs : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width() / 2, height()), QColor(0xD0, 0x10, 0x10));
    p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(0x10, 0x10, 0xD0));
  }
};

TEST(PressePapiers, ImageAllerRetourDansChaqueFormat) {
  const QImage mire = Mire(QSize(40, 30));
  ASSERT_TRUE(TVmClipboard::CopyGraphicToClipboard(mire));
  for (const char* format : {"PNG", "BMP"}) {
    const QByteArray octets = TVmClipboard::CreateGraphicFromClipboard(format);
    ASSERT_FALSE(octets.isEmpty()) << format;
    const QImage relue = QImage::fromData(octets, format);
    EXPECT_EQ(relue.convertToFormat(QImage::Format_RGB32), mire) << format;
  }
  EXPECT_TRUE(TVmClipboard::CreateGraphicFromClipboard("PNG").startsWith("\x89PNG"));
}

TEST(PressePapiers, RienSansImage) {
  EXPECT_FALSE(TVmClipboard::CopyGraphicToClipboard(QImage()));
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(TVmClipboard::CreateGraphicFromClipboard().isEmpty());
  QGuiApplication::clipboard()->setText(QStringLiteral("du texte"));
  EXPECT_TRUE(TVmClipboard::CreateGraphicFromClipboard().isEmpty());
  EXPECT_TRUE(TVmClipboard::ImageDuPressePapiers().isNull());
  // A format Qt cannot write: nothing, not a broken file.
  ASSERT_TRUE(TVmClipboard::CopyGraphicToClipboard(Mire(QSize(4, 4))));
  EXPECT_TRUE(TVmClipboard::CreateGraphicFromClipboard("PASUNFORMAT").isEmpty());
}

TEST(PressePapiers, CaptureDUneFenetreEtDUnRectangle) {
  TFenetreDeuxCouleurs fenetre;
  fenetre.setGeometry(QRect(50, 60, 200, 100));
  fenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(TVmClipboard::CaptureEcranForm(&fenetre));
  const QImage capture = TVmClipboard::ImageDuPressePapiers();
  ASSERT_EQ(capture.size(), fenetre.frameGeometry().size());
  const QPoint origine = fenetre.geometry().topLeft() - fenetre.frameGeometry().topLeft();
  EXPECT_EQ(capture.pixel(origine + QPoint(20, 50)) & 0xFFFFFF, 0xD01010u);
  EXPECT_EQ(capture.pixel(origine + QPoint(180, 50)) & 0xFFFFFF, 0x1010D0u);
  // A rectangle of the screen across the middle of the window: its left half red, right half blue.
  ASSERT_TRUE(TVmClipboard::CaptureEcran(QRect(fenetre.geometry().topLeft() + QPoint(90, 40), QSize(20, 10))));
  const QImage milieu = TVmClipboard::ImageDuPressePapiers();
  ASSERT_EQ(milieu.size(), QSize(20, 10));
  EXPECT_EQ(milieu.pixel(2, 5) & 0xFFFFFF, 0xD01010u);
  EXPECT_EQ(milieu.pixel(17, 5) & 0xFFFFFF, 0x1010D0u);
  // A hidden window has nothing to capture.
  fenetre.hide();
  EXPECT_FALSE(TVmClipboard::CaptureEcranForm(&fenetre));
  EXPECT_FALSE(TVmClipboard::CaptureEcranForm(nullptr));
}

TEST(PressePapiers, CaptureDuBureauEntierSansLargeur) {
  // The whole desktop: here, one window that covers the screen.
  QScreen* ecran = QGuiApplication::primaryScreen();
  ASSERT_TRUE(ecran);
  TFenetreDeuxCouleurs fenetre;
  fenetre.setWindowFlags(Qt::FramelessWindowHint);
  fenetre.setGeometry(ecran->geometry());
  fenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
  for (const QRect vide : {QRect(), QRect(10, 10, 0, 50), QRect(10, 10, 50, 0)}) {
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(TVmClipboard::CaptureEcran(vide));
    const QImage bureau = TVmClipboard::ImageDuPressePapiers();
    EXPECT_EQ(bureau.size(), ecran->geometry().size());
    EXPECT_EQ(bureau.pixel(5, 5) & 0xFFFFFF, 0xD01010u);
    EXPECT_EQ(bureau.pixel(bureau.width() - 5, 5) & 0xFFFFFF, 0x1010D0u);
  }
}

}  // namespace
