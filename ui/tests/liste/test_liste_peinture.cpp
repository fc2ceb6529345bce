// Painting of the list: the owner's data cursor saved, walked and restored per pass holding data
// rows; a cell whose drawing throws is left blank while the others are drawn; selection colours
// (none with SansSelection); the data lines grey on a silver list; the widget paints its viewport.

#include "liste_moteur.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Three columns whose cells paint a black square in their middle (column 2 throws on row 2 when asked).
void PeintureTroisColonnes(TKrVListeColonnes& l, bool& ALever, QPainter*& ACanvas) {
  for (int i = 0; i < 3; ++i)
    l.AjouterColonne(QStringLiteral("C%1").arg(i), 60, {}, {},
                     [&ALever, &ACanvas, i](TKrVListeColonnes*, int, int ARow, QRect& ARect, TListKrVDrawState) {
                       if (ALever && i == 2 && ARow == 2) throw std::runtime_error("article inexistant");
                       ACanvas->fillRect(ARect.adjusted(10, 5, -10, -5), Qt::black);
                     });
  l.SetNbLignes(3);
  l.SetFixedCols(1);  // the columns' rebuild leaves none fixed
  l.LargeurControle = 400;
  l.HauteurClient = 200;
}

TEST(ListePeinture, CurseurParPasse) {
  struct Cas {
    int Lignes;
    QStringList Appels;
  };
  const Cas cas[] = {
      {3, {"sauver", "premier 0,1", "avancer 0,2", "avancer 0,3", "restaurer", "sauver", "premier 1,1",
           "avancer 1,2", "avancer 1,3", "restaurer"}},
      {0, {}},  // no data rows: no cursor call
  };
  for (const Cas& c : cas) {
    TKrVListeColonnes l;
    bool lever = false;
    QPainter* canvas = nullptr;
    PeintureTroisColonnes(l, lever, canvas);
    l.SetNbLignes(c.Lignes);
    TKrVPeintureListe p;
    QStringList appels;
    p.SurSauverPointeurs = [&] { appels << QStringLiteral("sauver"); };
    p.SurAccederAuPremier = [&](TListCoord k) { return appels << QStringLiteral("premier %1,%2").arg(k.X).arg(k.Y), true; };
    p.SurAvancer = [&](TListCoord k) { return appels << QStringLiteral("avancer %1,%2").arg(k.X).arg(k.Y), true; };
    p.SurRestaurerPointeurs = [&] { appels << QStringLiteral("restaurer"); };
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    canvas = &painter;
    PeindreListe(l, p, painter, image.rect());
    EXPECT_EQ(appels, c.Appels) << c.Lignes;
  }
}

TEST(ListePeinture, CelluleEnEchecLaisseeVide) {
  TKrVListeColonnes l;
  bool lever = true;
  QPainter* canvas = nullptr;
  PeintureTroisColonnes(l, lever, canvas);
  TKrVPeintureListe p;
  QImage image(400, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  canvas = &painter;
  PeindreListe(l, p, painter, image.rect());
  painter.end();
  EXPECT_EQ(p.EchecsCellules, 1);
  auto milieu = [&](int col, int row) { return image.pixelColor(l.CellRect(col, row).center()); };
  EXPECT_EQ(milieu(2, 2), QColor(Qt::white));  // left blank
  EXPECT_EQ(milieu(1, 2), QColor(Qt::black));  // the row's other cells drawn
  EXPECT_EQ(milieu(2, 3), QColor(Qt::black));  // and the rows after
  EXPECT_EQ(milieu(0, 2), QColor(Qt::black));
}

TEST(ListePeinture, SelectionEtLignes) {
  struct Cas {
    TKrVOptions Options;
    TColor Color;
    QColor FondSelection, Ligne;
  };
  const Cas cas[] = {{AvecMultiSelec, 0xFFFFFF, QColor(0x00, 0x78, 0xD7), QColor(0xC0, 0xC0, 0xC0)},
                     {SansSelection, 0xFFFFFF, QColor(Qt::white), QColor(0xC0, 0xC0, 0xC0)},
                     {AvecMultiSelec, 0xC0C0C0, QColor(0x00, 0x78, 0xD7), QColor(0x80, 0x80, 0x80)}};
  for (const Cas& c : cas) {
    TKrVListeColonnes l;
    l.AjouterColonne(QStringLiteral("A"), 60);
    l.AjouterColonne(QStringLiteral("B"), 60);
    l.SetNbLignes(3);
    l.SetFixedCols(1);
    l.LargeurControle = 400;
    l.HauteurClient = 200;
    l.SetKrVOptions(c.Options);
    l.SelectionnerLigne(2);
    TKrVPeintureListe p;
    p.Color = c.Color;
    QImage image(400, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    PeindreListe(l, p, painter, image.rect());
    painter.end();
    const QRect selection = l.CellRect(1, 2);
    EXPECT_EQ(image.pixelColor(selection.center()), c.FondSelection == QColor(Qt::white) ? VersQColor(c.Color) : c.FondSelection);
    EXPECT_EQ(image.pixelColor(selection.right() + 1, selection.center().y()), c.Ligne);
    // The fixed column is never painted as selected.
    EXPECT_EQ(image.pixelColor(l.CellRect(0, 2).center()), VersQColor(p.FixedColor));
    // Beyond the last row: the list's colour (the set's light colour only in skinned mode).
    EXPECT_EQ(image.pixelColor(10, 190), VersQColor(c.Color));
  }
}

TEST(ListePeinture, RangeeDeCreation) {
  struct Cas {
    int Largeur;
    bool Longue;
  };
  // The long text fits a wide list; a narrow one shows the short form.
  const Cas cas[] = {{400, true}, {120, false}};
  for (const Cas& c : cas) {
    TKrVListeColonnes l;
    l.AjouterColonne(QStringLiteral("A"), 60);
    l.AjouterColonne(QStringLiteral("B"), 300);
    l.SetNbLignes(2);
    l.SetFixedRows(2);
    l.SetKrVOptions(AvecCreation);
    l.LargeurControle = c.Largeur;
    l.HauteurClient = 150;
    TKrVPeintureListe p;
    p.CreateBitmap = cbNone;
    p.Skinne = true;
    p.LibelleCreationLong = QStringLiteral("Cliquer ici pour créer un nouvel élève");
    p.LibelleCreationCourt = QStringLiteral("Créer");
    p.CouleurTexteCreation = 0x0000FF;
    QImage image(c.Largeur, 150, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    PeindreListe(l, p, painter, image.rect());
    painter.end();
    // Row 1 is the creation row, filled with the creation colour; row 0 is a plain title row.
    const QRect creation = l.CellRect(1, 1);
    const int x = std::min(creation.right(), image.width() - 1) - 2;
    EXPECT_EQ(image.pixelColor(x, creation.center().y()), VersQColor(p.CreateColor));
    EXPECT_EQ(image.pixelColor(x, l.CellRect(1, 0).center().y()), VersQColor(p.FixedColor));
    // Red text pixels only as far as the text chosen reaches.
    QFont gras = p.Police;
    gras.setBold(true);
    const int largeurLongue = QFontMetrics(gras).horizontalAdvance(QStringLiteral("< %1 >").arg(p.LibelleCreationLong));
    int droiteRouge = -1;
    for (int x = 0; x < image.width(); ++x)
      for (int y = creation.top(); y <= creation.bottom(); ++y) {
        const QColor px = image.pixelColor(x, y);
        if (px.red() > 200 && px.green() < 120 && px.blue() < 120) droiteRouge = x;
      }
    ASSERT_GE(droiteRouge, 0) << c.Largeur;
    if (c.Longue)
      EXPECT_GT(droiteRouge, largeurLongue / 2) << c.Largeur;
    else
      EXPECT_LT(droiteRouge, largeurLongue / 2) << c.Largeur;
  }
}

// The creation row's indicators: the arrows at both ends (the left one in grid column 0, the right
// one at the end of the last scrolling column), the plus sign alone, or nothing; the picture's light
// grey is transparent.
TEST(ListePeinture, IndicateursDeCreation) {
  struct Cas {
    TCreateBitmap Genre;
    bool Gauche, Droite;
  };
  const Cas cas[] = {{cbIndicators, true, true}, {cbPlus, true, false}, {cbNone, false, false}};
  for (const Cas& c : cas) {
    TKrVListeColonnes l;
    l.AjouterColonne(QStringLiteral("A"), 60);
    l.AjouterColonne(QStringLiteral("B"), 80);
    l.SetNbLignes(2);
    l.SetKrVOptions(AvecCreation);
    l.LargeurControle = 300;
    l.HauteurClient = 100;
    TKrVPeintureListe p;
    p.CreateBitmap = c.Genre;
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    PeindreListe(l, p, painter, image.rect());
    painter.end();
    const auto sombre = [&](QRect zone) {
      int n = 0, gris = 0;
      for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
          const QColor px = image.pixelColor(x, y);
          if (px.red() < 120 && px.blue() < 60) ++n;
          if (px == QColor(192, 192, 192)) ++gris;
        }
      EXPECT_EQ(gris, 0);
      return n > 0;
    };
    const QRect g = l.CellRect(0, 0), d = l.CellRect(1, 0);
    EXPECT_EQ(sombre(QRect(g.left() + 1, g.top(), 9, g.height())), c.Gauche) << c.Genre;
    EXPECT_EQ(sombre(QRect(d.right() - 10, d.top(), 10, d.height())), c.Droite) << c.Genre;
  }
}

TEST(ListePeinture, WidgetPeintSaVue) {
  TKrVStringList liste;
  EXPECT_EQ(liste.size(), QSize(320, 95));
  liste.Liste.AjouterColonne(QStringLiteral("A"), 60);
  liste.Liste.AjouterColonne(QStringLiteral("B"), 80);
  liste.Liste.SetNbLignes(2);
  liste.Liste.SetFixedCols(1);
  int afficher = 0;
  liste.Peinture.SurAfficherInfos = [&] { ++afficher; };
  liste.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&liste));
  const QImage image = liste.viewport()->grab().toImage();
  EXPECT_GE(afficher, 1);
  EXPECT_EQ(image.pixelColor(liste.Liste.CellRect(1, 1).center()), VersQColor(liste.Peinture.Color));
  EXPECT_EQ(image.pixelColor(liste.Liste.CellRect(0, 1).center()), VersQColor(liste.Peinture.FixedColor));
  EXPECT_EQ(liste.Canvas(), nullptr);
}

}  // namespace
