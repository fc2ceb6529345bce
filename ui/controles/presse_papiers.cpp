/*
 * Picture helpers over QClipboard, all in static functions. Every entry point first asks
 * PressePapiers for the clipboard and answers empty or false when there is none. Screen captures
 * are built on CaptureEcran, which paints each screen's share into one picture and hands it to
 * CopyGraphicToClipboard.
 */
#include "presse_papiers.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// Null when the application object is missing or is not a QGuiApplication, since
// QGuiApplication::clipboard needs a GUI application.
QClipboard* PressePapiers() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

QImage TVmClipboard::ImageDuPressePapiers() {
  QClipboard* pressePapiers = PressePapiers();
  if (!pressePapiers) return {};
  const QMimeData* donnees = pressePapiers->mimeData();
  if (!donnees || !donnees->hasImage()) return {};
  return pressePapiers->image();
}

QByteArray TVmClipboard::CreateGraphicFromClipboard(const char* AClassGraphic) {
  const QImage image = ImageDuPressePapiers();
  if (image.isNull()) return {};
  QByteArray octets;
  QBuffer tampon(&octets);
  if (!tampon.open(QIODevice::WriteOnly) || !image.save(&tampon, AClassGraphic)) return {};
  return octets;
}

bool TVmClipboard::CopyGraphicToClipboard(const QImage& AGraphic) {
  QClipboard* pressePapiers = PressePapiers();
  if (AGraphic.isNull() || !pressePapiers) return false;
  pressePapiers->setImage(AGraphic);
  return true;
}

bool TVmClipboard::CaptureEcran(const QRect& ARect) {
  if (!PressePapiers()) return false;
  // The desktop is the union of the screens; each one's part of the rectangle is grabbed from it.
  const QList<QScreen*> ecrans = QGuiApplication::screens();
  if (ecrans.isEmpty()) return false;
  QRect bureau;
  for (const QScreen* e : ecrans) bureau |= e->geometry();
  // A rectangle with no width or no height selects the whole desktop; for example, QRect()
  // captures the union of all screens.
  const QRect zone = ARect.width() > 0 && ARect.height() > 0 ? ARect : bureau;
  QImage capture(zone.size(), QImage::Format_RGB32);
  capture.fill(Qt::black);
  bool pris = false;
  {
    QPainter peintre(&capture);
    for (QScreen* e : ecrans) {
      const QRect partie = zone & e->geometry();
      if (partie.isEmpty()) continue;
      // grabWindow takes coordinates relative to its screen, so a part at (2000,100) on a screen
      // placed at (1920,0) is grabbed at (80,100).
      const QPoint local = partie.topLeft() - e->geometry().topLeft();
      const QPixmap image = e->grabWindow(0, local.x(), local.y(), partie.width(), partie.height());
      if (image.isNull()) continue;
      peintre.drawPixmap(QRect(partie.topLeft() - zone.topLeft(), partie.size()), image);
      pris = true;
    }
  }
  // Parts on no screen stay black; if no screen delivered a picture, nothing is put on the
  // clipboard.
  return pris && CopyGraphicToClipboard(capture);
}

bool TVmClipboard::CaptureEcranForm(const QWidget* AForm) {
  if (!AForm || !AForm->isVisible()) return false;
  const QRect cadre = AForm->window()->frameGeometry();
  if (cadre.width() <= 0 || cadre.height() <= 0) return false;
  return CaptureEcran(cadre);
}
