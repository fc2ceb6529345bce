#pragma once
// Pictures of the windows for people to look at: saved under the build folder, or in the folder
// named by ORB_CAPTURES_XVFB when the tests run on a private X server.

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

inline QString EnregistrerCaptureOutils(QWidget* AFenetre, const QString& ANom) {
  const QString dossierX = qEnvironmentVariable("ORB_CAPTURES_XVFB");
  const QString dossier = dossierX.isEmpty() ? QStringLiteral(ORB_BINARY_DIR "/controller/outils/captures") : dossierX;
  QDir().mkpath(dossier);
  const QString chemin = dossier + QLatin1Char('/') + ANom + QStringLiteral(".png");
  AFenetre->grab().toImage().save(chemin);
  return chemin;
}
