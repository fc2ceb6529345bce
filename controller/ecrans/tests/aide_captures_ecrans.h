#pragma once
// Pictures of the screens for people to look at: saved under the build folder.

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

inline QString EnregistrerCaptureEcrans(QWidget* AFenetre, const QString& ANom) {
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/controller/ecrans/captures");
  QDir().mkpath(dossier);
  const QString chemin = dossier + QLatin1Char('/') + ANom + QStringLiteral(".png");
  AFenetre->grab().toImage().save(chemin);
  return chemin;
}
