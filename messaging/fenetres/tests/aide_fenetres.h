#pragma once
// What the messaging windows' tests share: the skin manager over the built skin file (skin data 1,
// the forms'), and the picture of a window saved where people look at it.

#include "gestion_skin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

class TSkinFenetresEssai {
 public:
  TSkinFenetresEssai() {
    QFile::copy(QStringLiteral(ORB_BINARY_DIR "/ui/RuRova2012.skn"),
                FDossier.filePath(QStringLiteral("RuRova2012.skn")));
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

// Acts once on the first modal window of class F that shows (a loop run earlier, a connection
// test's for instance, does not take the action), at most for ASecondes seconds.
template <class F>
void AgirSurFenetreModale(std::function<void(F*)> AAction, int ASecondes = 60) {
  auto* minuterie = new QTimer;
  auto debut = std::make_shared<QElapsedTimer>();
  debut->start();
  QObject::connect(minuterie, &QTimer::timeout, [minuterie, debut, AAction, ASecondes] {
    if (auto* f = dynamic_cast<F*>(QApplication::activeModalWidget())) {
      minuterie->stop();
      minuterie->deleteLater();
      AAction(f);
    } else if (debut->elapsed() > ASecondes * 1000) {
      minuterie->stop();
      minuterie->deleteLater();
      ADD_FAILURE() << "no modal window showed";
    }
  });
  minuterie->start(10);
}
