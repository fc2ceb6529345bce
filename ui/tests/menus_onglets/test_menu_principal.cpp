// The owner-drawn main menu: which items are titles, what the items measure, a drop-down grabbed
// on screen (its gradient from top to bottom and its side bar), its outline, the menu loop hook.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "menu_principal.h"

namespace {

// Here an item on the drop-down that has no click handler is a title. A plain QAction, a
// separator, a sub-menu's action and an item placed on the bar itself are not titles.
TEST(MenuPrincipal, Titres) {
  TVmMainMenu barre;
  QMenu* fichier = barre.AjouterMenu(QStringLiteral("&Fichier"));
  auto* titre = new TVmMenuItem(QStringLiteral("Récents && favoris"), fichier);
  auto* commande = new TVmMenuItem(QStringLiteral("&Ouvrir"), fichier);
  commande->SetOnClick([] {});
  auto* separateur = new TVmMenuItem(QStringLiteral("-"), fichier);
  auto* simple = new QAction(QStringLiteral("Simple"), fichier);
  auto* surBarre = new TVmMenuItem(QStringLiteral("Aide"), &barre);
  for (QAction* a :
       {static_cast<QAction*>(titre), static_cast<QAction*>(commande), static_cast<QAction*>(separateur), simple})
    fichier->addAction(a);
  QMenu* sous = fichier->addMenu(QStringLiteral("Suite"));
  barre.addAction(surBarre);
  struct Cas {
    const char* Nom;
    const QAction* Item;
    bool Titre;
  };
  for (const Cas& c : std::vector<Cas>{{"sans clic", titre, true},
                                       {"avec clic", commande, false},
                                       {"séparateur", separateur, false},
                                       {"action ordinaire", simple, false},
                                       {"sous-menu", sous->menuAction(), false},
                                       {"sur la barre", surBarre, false}})
    EXPECT_EQ(barre.EstTitre(c.Item), c.Titre) << c.Nom;
  // A sub-menu added later draws with the bar's style too.
  EXPECT_EQ(sous->style(), fichier->style());
  // Taken together with the line above, every level of the menu draws with the bar's own style
  // object.
  EXPECT_EQ(fichier->style(), barre.style());
}

// Widths use the caption's advance without its ampersand. A drop-down item adds 26 + 40, so an
// advance of 40 gives 106, and a shortcut adds its own advance. The first item is 4 pixels taller
// (25 against 21). A separator is 66 wide and 10 high. On the bar, only MargeBarre on each side is
// added to the text.
TEST(MenuPrincipal, Mesures) {
  TVmMainMenu barre;
  const QFontMetrics m(barre.PoliceItems());
  struct Cas {
    const char* Nom;
    QString Caption, Raccourci;
    bool Separateur, SurBarre, Premier;
    QSize Taille;
  };
  const int ouvrir = m.horizontalAdvance(QStringLiteral("Ouvrir"));
  const int ctrl = m.horizontalAdvance(QStringLiteral("Ctrl+O"));
  for (const Cas& c :
       std::vector<Cas>{{"item", "&Ouvrir", "", false, false, false, {ouvrir + 26 + 40, 21}},
                        {"premier", "&Ouvrir", "", false, false, true, {ouvrir + 26 + 40, 25}},
                        {"raccourci", "&Ouvrir", "Ctrl+O", false, false, false, {ouvrir + ctrl + 26 + 40, 21}},
                        {"séparateur", "", "", true, false, false, {26 + 40, 10}},
                        {"barre", "&Ouvrir", "", false, true, false, {ouvrir + 2 * TVmMainMenu::MargeBarre, 21}}})
    EXPECT_EQ(barre.MesurerItem(c.Caption, c.Raccourci, c.Separateur, c.SurBarre, c.Premier), c.Taille) << c.Nom;

  // On screen: the first item lies 4 pixels down, the separator is 10 high.
  QMenu* menu = barre.AjouterMenu(QStringLiteral("Fichier"));
  auto* a = new TVmMenuItem(QStringLiteral("&Ouvrir"), menu);
  a->SetOnClick([] {});
  menu->addAction(a);
  QAction* s = menu->addSeparator();
  auto* b = new TVmMenuItem(QStringLiteral("Fermer"), menu);
  b->SetOnClick([] {});
  menu->addAction(b);
  menu->popup(QPoint(50, 50));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // On screen the first row is 21 high and starts at y = 5, four pixels plus one below the top.
  EXPECT_EQ(menu->actionGeometry(a).top(), 4 + 1);
  EXPECT_EQ(menu->actionGeometry(a).height(), 21);
  EXPECT_EQ(menu->actionGeometry(s).height(), 10);
  EXPECT_GE(menu->width(), ouvrir + 26 + 40);
  menu->close();
}

// Keeps only the RGB bytes so a pixel compares with a 0xRRGGBB value.
QRgb MenuPixel(const QImage& AImage, int x, int y) { return AImage.pixel(x, y) & 0xFFFFFF; }

TEST(MenuPrincipal, DegradeBarreEtContour) {
  // Each pass builds a fresh bar. Its fields are set, then AppliquerReglages is called, and only
  // then is the drop-down added, an order every test here keeps.
  for (int rayon : {8, 0}) {
    TVmMainMenu barre;
    barre.Color = 0xF0E0D0;
    barre.EndGradientColor = 0x402010;
    barre.BarColor = 0x00A000;
    barre.FlatMenu = true;
    barre.RayonCourbure = rayon;
    barre.AppliquerReglages();
    QMenu* menu = barre.AjouterMenu(QStringLiteral("Fichier"));
    for (const char* texte : {"Un", "Deux", "Trois", "Quatre", "Cinq", "Six"}) {
      auto* a = new TVmMenuItem(QString::fromLatin1(texte), menu);
      a->SetOnClick([] {});
      menu->addAction(a);
    }
    menu->popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The samples are taken 12 pixels from the right edge, away from the side bar and the item
    // text.
    const int droite = image.width() - 12;
    // The gradient runs over the whole drop-down: its start at the top, its end at the bottom.
    auto ecart = [](QRgb a, TColor b) {
      const QColor q = VersQColor(b);
      return std::abs(qRed(a) - q.red()) + std::abs(qGreen(a) - q.green()) + std::abs(qBlue(a) - q.blue());
    };
    EXPECT_LE(ecart(MenuPixel(image, droite, 1), barre.Color), 12) << rayon;
    EXPECT_LE(ecart(MenuPixel(image, droite, image.height() - 2), barre.EndGradientColor), 12) << rayon;
    EXPECT_GT(ecart(MenuPixel(image, droite, image.height() / 2), barre.Color), 60) << rayon;
    EXPECT_GT(ecart(MenuPixel(image, droite, image.height() / 2), barre.EndGradientColor), 60) << rayon;
    // The side bar under the images, from the first item to the bottom.
    for (int y : {8, image.height() / 2, image.height() - 3})
      EXPECT_EQ(CouleurPixel(image.pixel(5, y)), barre.BarColor) << rayon << " " << y;
    // Rounded but for the top-left corner; square without radius.
    if (rayon > 0) {
      // The mask keeps the top-left corner and clips the top-right and bottom-right corners.
      EXPECT_TRUE(menu->mask().contains(QPoint(0, 0)));
      EXPECT_FALSE(menu->mask().contains(QPoint(menu->width() - 1, 0)));
      EXPECT_FALSE(menu->mask().contains(QPoint(menu->width() - 1, menu->height() - 1)));
    } else {
      EXPECT_TRUE(menu->mask().isEmpty());
    }
    menu->close();
  }
}

// The title gets the active action, yet its row, sampled every 3 pixels, must never show the blue
// selection colour.
TEST(MenuPrincipal, TitreJamaisSelectionneEtCoche) {
  TVmMainMenu barre;
  barre.Degrade = false;
  barre.Color = 0xFFFFFF;
  barre.BarColor = 0xC0C0C0;
  barre.SelectedColor = 0x0000FF;
  barre.SelectedBorderColor = 0x0000FF;
  barre.AppliquerReglages();
  QMenu* menu = barre.AjouterMenu(QStringLiteral("Fichier"));
  auto* titre = new TVmMenuItem(QStringLiteral("Titre"), menu);
  auto* coche = new TVmMenuItem(QStringLiteral("Grille"), menu);
  coche->SetOnClick([] {});
  coche->setCheckable(true);
  coche->setChecked(true);
  menu->addAction(titre);
  menu->addAction(coche);
  menu->popup(QPoint(20, 20));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  menu->setActiveAction(titre);
  const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The title's row shows no selection; the checked item without image shows the check mark
  // in the side bar.
  const QRect ligneTitre = menu->actionGeometry(titre);
  for (int x = 0; x < image.width(); x += 3)
    EXPECT_NE(CouleurPixel(image.pixel(x, ligneTitre.top() + 2)), 0x0000FFu) << x;
  const QRect ligneCoche = menu->actionGeometry(coche);
  int sombres = 0;
  // The check mark is found by counting dark pixels (grey below 64) in the first 26 columns of the
  // checked row, the bar width used by the measures. More than five such pixels count as a mark.
  for (int y = ligneCoche.top(); y <= ligneCoche.bottom(); ++y)
    for (int x = 0; x < 26; ++x)
      if (qGray(image.pixel(x, y)) < 64) ++sombres;
  EXPECT_GT(sombres, 5);
  menu->close();
}

// The loop hook is called with true when the drop-down opens and with false when it closes. The
// handler forwards each call to GererAnimationMenu, which turns menu animation off for as long as
// the menu is open.
TEST(MenuPrincipal, BoucleDeMenuEtAnimation) {
  TVmMainMenu barre;
  std::vector<bool> boucle;
  barre.NotifyEnterLoop = [&](bool AEntree) {
    boucle.push_back(AEntree);
    barre.GererAnimationMenu(AEntree);
  };
  QMenu* menu = barre.AjouterMenu(QStringLiteral("Fichier"));
  auto* a = new TVmMenuItem(QStringLiteral("Un"), menu);
  a->SetOnClick([] {});
  menu->addAction(a);
  // Only UI_General is saved. UI_AnimateMenu is set back to false at the end, not to its earlier
  // value.
  const bool general = QApplication::isEffectEnabled(Qt::UI_General);
  QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
  menu->popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
  menu->close();
  EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
  EXPECT_EQ(boucle, (std::vector<bool>{true, false}));
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  QApplication::setEffectEnabled(Qt::UI_General, general);
}

}  // namespace
