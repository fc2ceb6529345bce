#pragma once
// What the messaging windows' tests share: the skin manager over the built skin file (skin data 1,
// the forms'), and the picture of a window saved where people look at it.

#include "gestion_skin.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

class TSkinFenetresEssai {
 public:
  TSkinFenetresEssai() {
    QFile::copy(QStringLiteral(ORB_BINARY_DIR "/ui/RuRova2012.skn"), FDossier.filePath(QStringLiteral("RuRova2012.skn")));
    FGestion = TRef<TGestionSkinOb>(Creer<TGestionSkinOb>(QStringLiteral("RuRova2012.skn"), nullptr, FDossier.path()));
  }
  void Appliquer(QWidget* AFiche) { FGestion->AppliquerSkin(AFiche, 1); }

 private:
  QTemporaryDir FDossier;
  TRef<TGestionSkinOb> FGestion;
};

// Grabs the window into build/messaging/fenetres/captures/<name>.png; answers the picture.
inline QImage CapturerFenetreEssai(QWidget* AFiche, const QString& ANom) {
  const QString dossier = QStringLiteral(ORB_BINARY_DIR "/messaging/fenetres/captures");
  QDir().mkpath(dossier);
  const QImage image = AFiche->grab().toImage();
  image.save(QDir(dossier).filePath(ANom + QStringLiteral(".png")));
  return image;
}
