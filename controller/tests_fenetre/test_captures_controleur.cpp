// The controller's screens drawn under a private X server: each picture is written and painted.

#include "serveur_x_essai.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

TEST(CapturesControleur, APropos) {
  ServeurXEssai serveur;
  if (!serveur.Pret()) GTEST_SKIP() << serveur.Erreur().toStdString();
  const QString sortie = QStringLiteral(ORB_BINARY_DIR "/controller/captures");
  QProcess captures;
  captures.setProcessEnvironment(serveur.Environnement());
  captures.setProcessChannelMode(QProcess::MergedChannels);
  captures.start(QStringLiteral(ORB_CAPTURES_CONTROLEUR), {QStringLiteral(ORB_BINARY_DIR "/ui"), sortie});
  ASSERT_TRUE(captures.waitForFinished(120000));
  const QString journal = QString::fromUtf8(captures.readAll());
  ASSERT_EQ(captures.exitCode(), 0) << journal.toStdString();
  const QImage image(sortie + QStringLiteral("/a_propos.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 345);
  EXPECT_GE(image.height(), 620);
  // The logo is drawn near the top.
  int bleus = 0;
  for (int x = 0; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, 80);
    if (c.blue() > c.red() + 40) ++bleus;
  }
  EXPECT_GT(bleus, 200);
}
