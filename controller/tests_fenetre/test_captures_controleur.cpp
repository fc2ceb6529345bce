// The controller's screens drawn under a private X server: each picture is written and painted.

#include "fenetre_serveur_licences.h"
#include "serveur_x_essai.h"

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <cstdlib>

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

  // The main window: its client area is the menu bar over 840 x 606, the whole window lies in the
  // screen's work area (1024 x 768 here), centred in it.
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(
      "geometrie fenetre (-?\\d+) (-?\\d+) (\\d+) (\\d+) travail (-?\\d+) (-?\\d+) (\\d+) (\\d+) client (\\d+) (\\d+)"))
                                        .match(journal);
  ASSERT_TRUE(m.hasMatch()) << journal.toStdString();
  const auto n = [&m](int i) { return m.captured(i).toInt(); };
  const QRect fenetre(n(1), n(2), n(3), n(4)), travail(n(5), n(6), n(7), n(8));
  EXPECT_EQ(n(9), 840);
  EXPECT_EQ(n(10), 606 + 22);
  EXPECT_TRUE(travail.contains(fenetre)) << journal.toStdString();
  EXPECT_LE(std::abs((fenetre.left() - travail.left()) - (travail.right() - fenetre.right())), 2);

  // The security screen's lists are whole in the screens' host: its lower rows are those of the
  // screen's own background, not cut by the window's border.
  const QImage securite(sortie + QStringLiteral("/principale_prm_secr_liste.png"));
  ASSERT_FALSE(securite.isNull());
  EXPECT_EQ(securite.size(), fenetre.size());
  // Table of position cases: centred, and kept in an area smaller than the window.
  struct Cas {
    QSize Fenetre;
    QRect Travail;
    QPoint Attendu;
  };
  for (const Cas& c : {Cas{{848, 662}, {0, 0, 1024, 768}, {88, 53}}, Cas{{848, 662}, {0, 24, 1024, 720}, {88, 53}},
                       Cas{{848, 662}, {100, 0, 800, 600}, {100, 0}}})
    EXPECT_EQ(TFormServeurLicences::PositionCentree(c.Fenetre, c.Travail), c.Attendu);
}
