// Containers: the custom panel's frame, insets and Enabled, the alignment of children, the group
// boxes' border width, caption band, caption box and activation, the skinned panel; bullet titles'
// rectangles and pixels, labels with margins.

#include "groupe_alignement.h"
#include "groupe_box.h"
#include "jeux_couleurs.h"
#include "panel_perso.h"
#include "titre_puce.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TColor PixelGroupe(QWidget& AWidget, int X, int Y) {
  return DepuisQColor(QColor(AWidget.grab().toImage().pixel(X, Y)));
}

TEST(PanelPerso, BiseauxCouleursEtEncarts) {
  TKrVPanel panel;
  panel.SetBevelOuterLightColor(0x0000FF);
  panel.SetBevelOuterShadowColor(0x00FF00);
  panel.SetColor(0xFF0000);
  panel.SetDisabledColor(0x00FFFF);
  panel.show();
  EXPECT_EQ(panel.size(), QSize(185, 41));
  EXPECT_EQ(PixelGroupe(panel, 0, 0), 0x0000FFu);
  EXPECT_EQ(PixelGroupe(panel, 184, 40), 0x00FF00u);
  EXPECT_EQ(PixelGroupe(panel, 20, 20), 0xFF0000u);
  panel.setEnabled(false);
  EXPECT_EQ(PixelGroupe(panel, 20, 20), 0x00FFFFu);
  panel.SetDisabledColor(clNoneKrV);
  EXPECT_EQ(PixelGroupe(panel, 20, 20), 0xFF0000u);
  // BorderWidth 2 and two bevels of 1: the children's area is inset by 4.
  panel.SetBorderWidth(2);
  panel.SetBevelInner(TBevelCut::bvLowered);
  EXPECT_EQ(panel.contentsRect(), QRect(4, 4, 185 - 8, 41 - 8));
  EXPECT_EQ(TronquerLibellePanel(QString(300, QLatin1Char('x'))).size(), 255);
  EXPECT_EQ(TronquerLibellePanel(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(PanelPerso, ActivationPousseeAuxEnfants) {
  TKrVPanel panel;
  auto* a = new QWidget(&panel);
  auto* b = new QWidget(&panel);
  b->setEnabled(false);
  int avant = 0, apres = 0;
  panel.OnPreResize = [&](QObject*) { ++avant; };
  panel.OnPostResize = [&](QObject*) { ++apres; };
  panel.setEnabled(false);
  EXPECT_TRUE(a->testAttribute(Qt::WA_ForceDisabled));
  panel.setEnabled(true);
  // Every child is enabled again, whatever its own state was.
  EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(b->isEnabled());
  panel.show();
  panel.resize(200, 60);
  QApplication::processEvents();
  EXPECT_GE(avant, 1);
  EXPECT_EQ(avant, apres);
}

TEST(Alignement, OrdreDesAlignements) {
  using E = TVmAlignLayout::TElement;
  const QRect zone(4, 4, 100, 80);
  std::vector<E> elements = {
      {TAlign::alClient, AncresParDefaut, QRect(), QRect()},
      {TAlign::alTop, AncresParDefaut, QRect(0, 0, 10, 17), QRect()},
      {TAlign::alBottom, AncresParDefaut, QRect(0, 0, 10, 20), QRect()},
      {TAlign::alLeft, AncresParDefaut, QRect(0, 0, 15, 5), QRect()},
      {TAlign::alRight, AncresParDefaut, QRect(0, 0, 12, 5), QRect()},
      {TAlign::alNone, ancDroite | ancBas, QRect(50, 50, 10, 10), QRect(50, 50, 10, 10)},
      {TAlign::alNone, ancGauche | ancDroite | ancHaut, QRect(5, 5, 10, 10), QRect(5, 5, 10, 10)},
  };
  const std::vector<QRect> places = TVmAlignLayout::Disposer(elements, zone, QSize(90, 70));
  EXPECT_EQ(places[1], QRect(4, 4, 100, 17));
  EXPECT_EQ(places[2], QRect(4, 64, 100, 20));
  EXPECT_EQ(places[3], QRect(4, 21, 15, 43));
  EXPECT_EQ(places[4], QRect(92, 21, 12, 43));
  EXPECT_EQ(places[0], QRect(19, 21, 73, 43));
  EXPECT_EQ(places[5], QRect(60, 60, 10, 10));  // moved by the growth (10, 10)
  EXPECT_EQ(places[6], QRect(5, 5, 20, 10));    // stretched by it
}

TEST(GroupBox, LargeurBordureMinimale) {
  struct Cas {
    int Rayon, Bordure, Demande, Attendu;
  };
  // 0.3 x radius rounds its halves to the even neighbour: 4.5 gives 4, 10.5 gives 10.
  const Cas cas[] = {{8, 1, 0, 3}, {8, 1, 10, 10}, {20, 1, 0, 7}, {8, 2, 3, 4}, {15, 1, 0, 5}, {35, 1, 0, 11}};
  for (const Cas& c : cas) {
    TVmCustomGroupBox boite;
    boite.SetRayonCourbure(c.Rayon);
    boite.SetLargeurBordure(unsigned(c.Bordure));
    boite.SetBorderWidth(c.Demande);
    EXPECT_EQ(boite.BorderWidth(), c.Attendu) << c.Rayon << " " << c.Demande;
  }
}

TEST(GroupBox, BandeEtZoneCliente) {
  // A font whose "W" is shorter than the caption box: the band takes the box's height.
  for (int pixels : {6, 30}) {
    TVmCustomCheckBoxGroupBox boite;
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    boite.setFont(f);
    boite.resize(200, 150);
    boite.show();
    const int h = boite.HauteurW();
    const int bande = std::max(h, boite.CaseTitre()->height());
    EXPECT_EQ(boite.HauteurBande(), bande);
    EXPECT_EQ(boite.Client()->geometry(), QRect(10, bande + 10, 180, 150 - bande - 20)) << pixels;
    if (pixels == 6) {
      EXPECT_GT(boite.CaseTitre()->height(), h);
    }
  }
  // The shape: the rounded frame joined with the top of the band.
  TVmCustomGroupBox simple;
  simple.resize(120, 80);
  simple.show();
  const int h = simple.HauteurW();
  EXPECT_TRUE(simple.mask().contains(QPoint(119, 0)));  // the band's top right
  EXPECT_TRUE(simple.mask().contains(QPoint(0, h / 2 + 3)));  // the square top-left corner
  EXPECT_FALSE(simple.mask().contains(QPoint(119, 79)));  // a rounded corner
}

TEST(GroupBox, CadreSansLibelle) {
  TVmCustomGroupBox boite;
  boite.SetColor(0xFFFFFF);
  boite.resize(120, 80);
  boite.show();
  const int h = boite.HauteurW();
  EXPECT_EQ(PixelGroupe(boite, 30, h / 2 + 3), 0xB3B3B3u);
  EXPECT_EQ(PixelGroupe(boite, 30, h / 2 + 2), 0xFFFFFFu);
  boite.SetCaption(QStringLiteral("WWWWWWWWWW"));
  // The caption covers the frame's line.
  EXPECT_NE(PixelGroupe(boite, 2, h / 2 + 3), 0xB3B3B3u);
}

TEST(GroupBox, CaseDuTitre) {
  TVmCustomCheckBoxGroupBox boite;
  boite.SetCaption(QStringLiteral("Options"));
  boite.resize(200, 100);
  boite.show();
  int clics = 0;
  boite.OnCBClick = [&](QObject*) { ++clics; };
  boite.SetCBChecked(true);
  EXPECT_EQ(clics, 1);
  EXPECT_EQ(boite.RedessinsCaseTitre(), 0);
  QApplication::processEvents();
  EXPECT_EQ(boite.RedessinsCaseTitre(), 1);
  boite.SetCBAllowGrayed(true);
  QApplication::processEvents();
  EXPECT_EQ(boite.RedessinsCaseTitre(), 1);
  // The box is a real child in the band: a click toggles it, a double click twice.
  TVmCustomCheckBox* c = boite.CaseTitre();
  EXPECT_EQ(boite.childAt(c->geometry().center()), c);
  QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(5, c->height() / 2));
  EXPECT_FALSE(boite.CBChecked());
  EXPECT_EQ(clics, 2);
  // A double click: press, release, double-click press, release.
  const QPoint milieu(5, c->height() / 2);
  QTest::mousePress(c, Qt::LeftButton, {}, milieu);
  QTest::mouseRelease(c, Qt::LeftButton, {}, milieu);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, milieu, c->mapToGlobal(milieu), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(c, &dbl);
  QTest::mouseRelease(c, Qt::LeftButton, {}, milieu);
  EXPECT_EQ(clics, 4);
  // Grayed allowed: unchecked, grayed, checked.
  EXPECT_EQ(boite.CBState(), TCheckBoxState::cbChecked);
}

TEST(GroupBox, Activation) {
  TVmCustomGroupBox boite;
  auto* enfant = new QWidget(boite.Client());
  auto* petit = new QWidget(enfant);
  boite.setEnabled(false);
  EXPECT_TRUE(petit->testAttribute(Qt::WA_ForceDisabled));
  boite.setEnabled(true);
  EXPECT_TRUE(petit->isEnabled());

  for (bool gestion : {false, true}) {
    TVmSkinPanel panel;
    panel.GestionActivation = gestion;
    auto* fils = new QWidget(&panel);
    panel.setEnabled(false);
    EXPECT_EQ(fils->testAttribute(Qt::WA_ForceDisabled), gestion);
  }
}

TEST(PuceTitre, Rectangles) {
  struct Cas {
    int W, H, h, tw, bw, bh;
    bool Rtl;
    QRect Puce, Texte, Trait;
  };
  const Cas cas[] = {
      // Empty caption and picture: the rule starts at 8.
      {100, 17, 14, 0, 0, 0, false, QRect(0, 10, 6, 0), QRect(6, 3, 0, 14), QRect(8, 13, 92, 1)},
      {100, 17, 14, 30, 8, 8, false, QRect(0, 6, 14, 8), QRect(14, 3, 30, 14), QRect(46, 13, 54, 1)},
      {100, 17, 14, 30, 8, 8, true, QRect(86, 6, 13, 8), QRect(56, 3, 30, 14), QRect(0, 13, 51, 1)},
  };
  for (const Cas& c : cas) {
    const TRectanglesPuceTitre r = CalculerRectanglesPuceTitre(c.W, c.H, c.h, c.tw, c.bw, c.bh, 1, c.Rtl);
    EXPECT_EQ(r.Puce, c.Puce) << c.tw << c.Rtl;
    EXPECT_EQ(r.Texte, c.Texte) << c.tw << c.Rtl;
    EXPECT_EQ(r.Trait, c.Trait) << c.tw << c.Rtl;
  }
}

TEST(PuceTitre, PixelsDuTraitEtDeLaPuce) {
  TVmSkinPuceTitre titre;
  titre.SetTransparent(false);
  titre.SetColor(0xFFFFFF);
  titre.resize(150, 10);
  titre.show();
  const int H = titre.height();
  EXPECT_EQ(H, std::max(8, titre.HauteurW()) + 3);
  EXPECT_EQ(PixelGroupe(titre, 100, H - 4), 0xB3B3B3u);
  EXPECT_EQ(PixelGroupe(titre, 100, H - 3), 0xFFFFFFu);
  const QRect puce = titre.Rectangles().Puce;
  EXPECT_EQ(PixelGroupe(titre, puce.left() + 4, puce.top() + 4), 0xB3B3B3u);
  // Without skin data, the element is looked for again at each paint.
  const int recherches = titre.Recherches();
  titre.grab();
  EXPECT_GT(titre.Recherches(), recherches);
  EXPECT_EQ(titre.PositionElement(), -1);
}

TEST(LabelMarges, TexteDansLesMarges) {
  TVmLabel label;
  label.setText(QStringLiteral("WWWWWWWW"));
  label.setAutoFillBackground(true);
  QPalette p = label.palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  label.setPalette(p);
  label.resize(120, 20);
  label.Marges().SetLeft(10);
  label.show();
  const QImage image = label.grab().toImage();
  bool avantMarge = false, apresMarge = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 10; ++x) avantMarge |= (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    for (int x = 10; x < 120; ++x) apresMarge |= (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_FALSE(avantMarge);
  EXPECT_TRUE(apresMarge);
  // Margins wider than the client: nothing drawn.
  label.Marges().SetRight(200);
  EXPECT_TRUE(label.RectangleTexte().width() <= 0);
  const QImage vide = label.grab().toImage();
  bool trace = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) trace |= (vide.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_FALSE(trace);
}

}  // namespace
