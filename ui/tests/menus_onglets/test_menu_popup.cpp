// The owner-drawn popup menu: item rules and measures, the colours of a grabbed menu with a
// selected item, the skin colours, the window's outline, and the menu animation restored.

#include "menu_popup.h"
#include "skinnable.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QRgb Pixel(const QImage& AImage, int x, int y) { return AImage.pixel(x, y) & 0xFFFFFF; }

// The item rules read in this test: an item with no click handler counts as a title, whatever its
// text (here "A && B"). An item with a handler, the "-" separator and the action of an added
// sub-menu do not count as titles.
TEST(MenuPopup, TitresSeparateursEtMesures) {
  TVmPopupMenu menu;
  auto* titre = new TVmMenuItem(QStringLiteral("A && B"), &menu);
  auto* action = new TVmMenuItem(QStringLiteral("&Ouvrir"), &menu);
  action->SetOnClick([] {});
  auto* separateur = new TVmMenuItem(QStringLiteral("-"), &menu);
  auto* sousMenu = new TVmPopupMenu(&menu);
  sousMenu->setTitle(QStringLiteral("Suite"));
  menu.addAction(titre);
  menu.addAction(action);
  menu.addAction(separateur);
  QAction* suite = menu.addMenu(sousMenu);
  EXPECT_TRUE(menu.EstTitre(titre));
  EXPECT_FALSE(menu.EstTitre(action));
  EXPECT_FALSE(menu.EstTitre(separateur));
  EXPECT_TRUE(TVmPopupMenu::EstSeparateur(separateur));
  EXPECT_FALSE(menu.EstTitre(suite));

  TPolice systeme;
  TMenuUtilitaires::Menu_GetSystemFont(systeme);
  const QFontMetrics m(systeme.Font);
  // The width takes the advance of the caption as written, ampersand included, plus 20 and 20, and
  // the row is 21 high. Passing true asks for 4 more pixels of height, so 21 becomes 25.
  EXPECT_EQ(menu.MesurerItem(action, false), QSize(m.horizontalAdvance(QStringLiteral("&Ouvrir")) + 20 + 20, 21));
  EXPECT_EQ(menu.MesurerItem(action, true).height(), 25);
  // A separator's height is not fixed: it follows SeparatorHeight, so 9 here gives a 9-pixel row.
  menu.SeparatorHeight = 9;
  EXPECT_EQ(menu.MesurerItem(separateur, false).height(), 9);

  // The bar is 20 wide without images. With 24 x 24 images it becomes 26, the image width plus 2.
  EXPECT_EQ(menu.LargeurBarre(), 20);
  menu.SetImages({}, QSize(24, 24));
  EXPECT_EQ(menu.LargeurBarre(), 26);
  // The requested animation does not stick: it reads back as maNone.
  menu.SetMenuAnimation(maLeftToRight);
  EXPECT_EQ(menu.MenuAnimation(), maNone);

  // The menu has four actions at indices 0 to 3. Once the sub-menu's action is hidden, the last
  // visible index drops to 2, which makes the separator the last visible item. A null menu gives
  // 0.
  EXPECT_EQ(TMenuUtilitaires::GetFirstVisibleMenuIndex(&menu), 0);
  EXPECT_EQ(TMenuUtilitaires::GetLastVisibleMenuIndex(&menu), 3);
  suite->setVisible(false);
  EXPECT_EQ(TMenuUtilitaires::GetLastVisibleMenuIndex(&menu), 2);
  EXPECT_TRUE(TMenuUtilitaires::IsLastMenuVisible(separateur));
  EXPECT_FALSE(TMenuUtilitaires::IsLastMenuVisible(action));
  EXPECT_FALSE(TMenuUtilitaires::IsLastMenuVisible(suite));
  EXPECT_EQ(TMenuUtilitaires::GetLastVisibleMenuIndex(nullptr), 0);
  // The sub-menu of ours takes the menu's drawing settings.
  menu.SelectedColor = 0x123456;
  // Linking the sub-menu's action copies the parent's drawing settings, and SelectedColor is the
  // one checked.
  TMenuUtilitaires::Menu_SetItemEvent(suite, &menu);
  EXPECT_EQ(sousMenu->SelectedColor, 0x123456u);
}

// With radius 8 on 100 x 60, the top-left corner stays square and the other three corners are cut.
// A zero radius gives an empty region, so no outline at all.
TEST(MenuPopup, ContourDeLaFenetre) {
  const QRegion r = TVmPopupMenu::RegionFenetre(QSize(100, 60), 8);
  EXPECT_TRUE(r.contains(QPoint(0, 0)));
  EXPECT_FALSE(r.contains(QPoint(99, 0)));
  EXPECT_FALSE(r.contains(QPoint(0, 59)));
  EXPECT_FALSE(r.contains(QPoint(99, 59)));
  EXPECT_TRUE(TVmPopupMenu::RegionFenetre(QSize(100, 60), 0).isEmpty());
}

TEST(MenuPopup, MenuSaisiAvecUnItemSelectionne) {
  // The effects are the whole test program's: put back as they were for the tests that follow
  // (an animated QMenu is not visible at once when it pops up).
  struct TEffetsRemis {
    // The effects are read when the struct is built and put back in its destructor, so they are
    // restored even when an ASSERT below leaves the test early.
    bool General = QApplication::isEffectEnabled(Qt::UI_General);
    bool Animation = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    ~TEffetsRemis() {
      QApplication::setEffectEnabled(Qt::UI_AnimateMenu, Animation);
      QApplication::setEffectEnabled(Qt::UI_General, General);
    }
  } effets;
  // Animation is switched on first so the test can see the menu turn it off while it is up.
  QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
  TVmPopupMenu menu;
  menu.Degrade = false;
  menu.Color = 0xF2F2F2;
  menu.BarColor = 0xB3B3B3;
  menu.SelectedColor = 0x737373;
  menu.SelectedBorderColor = 0xB3B3B3;
  menu.SeparatorColor = 0x4D4D4D;
  auto* titre = new TVmMenuItem(QStringLiteral("Titre"), &menu);
  auto* item = new TVmMenuItem(QStringLiteral("Élément"), &menu);
  item->SetOnClick([] {});
  auto* coche = new TVmMenuItem(QStringLiteral("Coché"), &menu);
  coche->SetOnClick([] {});
  coche->setCheckable(true);
  coche->setChecked(true);
  menu.addAction(titre);
  menu.addAction(item);
  menu.addSeparator();
  menu.addAction(coche);
  QImage image;
  bool animationPendant = true;
  int fermetures = 0;
  menu.OnPopupClosed = [&](TVmPopupMenu*) { ++fermetures; };
  // Popup is expected to return only once the menu is hidden, so the shot taken by this timer 50
  // ms after opening is already there at the ASSERT.
  QTimer::singleShot(50, [&] {
    menu.setActiveAction(item);
    image = menu.grab().toImage();
    animationPendant = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    menu.hide();
  });
  menu.Popup(100, 100);
  ASSERT_FALSE(image.isNull());
  // Animation was off while the menu was shown and is on again afterwards, and the close callback
  // ran exactly once.
  EXPECT_FALSE(animationPendant);
  EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateMenu));
  EXPECT_EQ(fermetures, 1);
  EXPECT_FALSE(menu.mask().isEmpty());
  image.save(QStringLiteral(ORB_BINARY_DIR "/ui/menu_popup.png"));
  // Geometries are read after closing and used to place each sample. x = 5 falls in the side bar,
  // 10 pixels from an item's right edge falls in its body, and the selected item's left edge is
  // its frame.
  const QRect rTitre = menu.actionGeometry(titre), rItem = menu.actionGeometry(item);
  const QRect rSep = menu.actionGeometry(menu.actions()[2]);
  EXPECT_EQ(Pixel(image, 5, rTitre.center().y()), 0xB3B3B3u);                // side bar
  EXPECT_EQ(Pixel(image, rTitre.right() - 10, rTitre.center().y()), 0xF2F2F2u);  // background
  EXPECT_EQ(Pixel(image, rItem.right() - 10, rItem.center().y()), 0x737373u);    // selection fill
  EXPECT_EQ(Pixel(image, rItem.left(), rItem.center().y()), 0xB3B3B3u);         // selection frame
  const int ySep = rSep.top() + rSep.height() / 2;
  EXPECT_EQ(Pixel(image, 40, ySep), 0x4D4D4Du);  // separator line, after the bar
  EXPECT_EQ(Pixel(image, 10, ySep), 0xB3B3B3u);
}

// PrendreCouleurs fails and leaves Color alone while the form has no skin data. With skin data it
// takes the Banquise set: Color becomes CouleurMoyen1, SelectedColor becomes CouleurFoncee, and
// the bar is 10 wide. With a gradient, BarColor matches Color. Once PopupComponent points to a
// widget outside the skinnable form, it fails again and keeps the value 1.
TEST(MenuPopup, CouleursDeLaSkinDuControle) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  TVmWidgetSkinnable fiche;
  auto* controle = new QWidget(&fiche);
  TVmSkinPopupMenu menu(controle);
  menu.Degrade = false;
  const TColor avant = menu.Color;
  EXPECT_FALSE(menu.PrendreCouleurs());
  EXPECT_EQ(menu.Color, avant);
  fiche.SetVmSkinData(&skin);
  EXPECT_TRUE(menu.PrendreCouleurs());
  const TJeuxCouleurs banquise = JeuCouleursPredefini(JC_Banquise);
  EXPECT_EQ(menu.Color, banquise.CouleurMoyen1);
  EXPECT_EQ(menu.BarWidth, 10);
  EXPECT_EQ(menu.SelectedColor, banquise.CouleurFoncee);
  menu.Degrade = true;
  menu.PrendreCouleurs();
  EXPECT_EQ(menu.BarColor, menu.Color);
  QWidget ailleurs;
  menu.PopupComponent = &ailleurs;
  menu.Color = 1;
  EXPECT_FALSE(menu.PrendreCouleurs());
  EXPECT_EQ(menu.Color, 1u);
}

}  // namespace
