#pragma once
// TVmClipboard: pictures to and from the clipboard, and screen captures put on it (what the
// support question attaches when the administrator took one). Everything answers false or an
// empty result rather than raising: no clipboard (a program without a display), no picture on it,
// a picture that cannot be encoded. Main thread only, like the clipboard itself.

#include "objet.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

class QWidget;

class TVmClipboard : public TClasseNonInstanciable {
 public:
  // When the clipboard holds a picture, that picture encoded in the format of the class asked
  // ("PNG", "BMP", "JPG": Qt's image format names); else empty.
  static QByteArray CreateGraphicFromClipboard(const char* AClassGraphic = "PNG");
  // The picture itself, null when the clipboard holds none.
  static QImage ImageDuPressePapiers();
  // Puts the picture on the clipboard; false for a null picture or when there is no clipboard.
  static bool CopyGraphicToClipboard(const QImage& AGraphic);
  // Copies that rectangle of the desktop (the whole desktop when it has no width or no height)
  // into a picture of its size and puts it on the clipboard; false when nothing could be grabbed.
  static bool CaptureEcran(const QRect& ARect);
  // CaptureEcran of the window's frame rectangle; false for no window or a hidden one.
  static bool CaptureEcranForm(const QWidget* AForm);
};
