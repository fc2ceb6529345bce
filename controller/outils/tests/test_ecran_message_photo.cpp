/*
 * Checks the photo message dialog from start to finish. It is filled with a title, a text and a
 * generated picture, then shown so its layout settles, then captured. It is then dragged by its
 * picture and closed by its small cross.
 */
#include "aide_captures.h"
#include "controles_pack.h"
#include "ecran_message_photo.h"
#include "gestion_skin.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The picture is a 472 by 305 gradient, so the client area's size can be checked against the
// picture's.
QImage PhotoEssai() {
  QImage image(472, 305, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 305);
  g.setColorAt(0, QColor(40, 90, 140));
  g.setColorAt(1, QColor(10, 20, 40));
  p.fillRect(image.rect(), g);
  return image;
}

TEST(EcranMessagePhoto, GlisserEtFermer) {
  auto* f = static_cast<TFicheAffichageMessageAvecPhoto*>(ClasseFiche<TFicheAffichageMessageAvecPhoto>()(nullptr));
  f->Remplir(QStringLiteral("Nouvelle version"), QStringLiteral("Le contrôleur a été mis à jour."), PhotoEssai());
  f->move(100, 100);
  f->show();
  QApplication::processEvents();
  EXPECT_EQ(f->Client()->size(), QSize(472, 305));
  EXPECT_EQ(f->BtnFermer->text(), QStringLiteral("Fermer"));
  EnregistrerCaptureOutils(f, QStringLiteral("message_photo"));
  // Dragging the picture moves the window.
  const QPoint avant = f->pos();
  // The press is at (50,50), the move goes to (80,70) with the left button held, then comes the
  // release. The events go straight to the picture with matching global points, so the window
  // should move by (80-50, 70-50) = (30,20).
  QMouseEvent appui(QEvent::MouseButtonPress, QPointF(50, 50), f->Image->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                    Qt::LeftButton, {});
  QApplication::sendEvent(f->Image, &appui);
  QMouseEvent glisse(QEvent::MouseMove, QPointF(80, 70), f->Image->mapToGlobal(QPointF(80, 70)), Qt::NoButton,
                     Qt::LeftButton, {});
  QApplication::sendEvent(f->Image, &glisse);
  QMouseEvent lache(QEvent::MouseButtonRelease, QPointF(80, 70), f->Image->mapToGlobal(QPointF(80, 70)), Qt::LeftButton,
                    Qt::NoButton, {});
  QApplication::sendEvent(f->Image, &lache);
  EXPECT_EQ(f->pos(), avant + QPoint(30, 20));
  // Pressing the cross closes with Cancel.
  QTest::mouseClick(f->ImagePetiteCroix, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->result(), int(QDialog::Rejected));
  // The form was built with no parent, so the test deletes it itself.
  delete f;
}

}  // namespace
