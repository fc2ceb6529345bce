/*
 * An owner-drawn popup menu built on QMenu. TVmPopupMenu installs TVmStyleMenu, a proxy style that
 * removes the panel margins and sizes each item through MesurerItem; paintEvent then draws every
 * visible item through DessinerItem onto an off-screen picture. Popup passes the menu's drawing
 * settings down to its TVmPopupMenu sub-menus, turns the application's menu animations off, runs
 * the menu modally with exec, then restores the animations. AjusterFenetre repositions the window
 * once per popup and sets its mask. TVmSkinPopupMenu and AppliquerCouleursMenuJeu derive the
 * colours from a colour set before the menu opens.
 */
#include "menu_popup.h"

#include "arrondi.h"
#include "skinnable.h"

#include <QActionEvent>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionMenuItem>

namespace {

// Text colour of disabled items; it overrides every other colour choice in DessinerItem.
constexpr TColor MenuGrisInactif = 0x808080;

// The platform's native form of the shortcut, empty without one; MesurerItem and DessinerItem both
// use it, so the measured and drawn widths agree.
QString MenuRaccourci(const QAction* AItem) { return AItem->shortcut().toString(QKeySequence::NativeText); }

// The 13 x 13 check image: a circle from (2, 2) to (11, 11) (there is no system bitmap to copy).
const QImage& MenuImageCoche() {
  // Built once on the first call and shared by every menu afterwards.
  static const QImage image = [] {
    QImage i(13, 13, QImage::Format_ARGB32);
    i.fill(Qt::transparent);
    QPainter p(&i);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(2, 2, 9, 9));
    return i;
  }();
  return image;
}

// Copies the drawing settings of a menu into a sub-menu of ours.
void MenuCopierReglages(const TVmPopupMenu& ASource, TVmPopupMenu& ACible) {
  // Images, the positioning flag and the popup handlers are not copied, so a sub-menu keeps its
  // own.
  ACible.MenuItemHeight = ASource.MenuItemHeight;
  ACible.SeparatorHeight = ASource.SeparatorHeight;
  ACible.BarWidth = ASource.BarWidth;
  ACible.BarColor = ASource.BarColor;
  ACible.Color = ASource.Color;
  ACible.EndGradientColor = ASource.EndGradientColor;
  ACible.Degrade = ASource.Degrade;
  ACible.SeparatorColor = ASource.SeparatorColor;
  ACible.CheckedColor = ASource.CheckedColor;
  ACible.SelectedColor = ASource.SelectedColor;
  ACible.SelectedBorderColor = ASource.SelectedBorderColor;
  ACible.SelectedFontColor = ASource.SelectedFontColor;
  ACible.FontColor = ASource.FontColor;
  ACible.BorderColor = ASource.BorderColor;
  ACible.FlatMenu = ASource.FlatMenu;
  ACible.RayonCourbure = ASource.RayonCourbure;
  ACible.FontName = ASource.FontName;
  ACible.FontSize = ASource.FontSize;
  ACible.UseSystemFont = ASource.UseSystemFont;
  ACible.FontMenuTitre = ASource.FontMenuTitre;
  ACible.OnCustomText = ASource.OnCustomText;
  ACible.OnCustomFontColorNonSelected = ASource.OnCustomFontColorNonSelected;
  ACible.OnCustomStyleColorNonSelected = ASource.OnCustomStyleColorNonSelected;
}

}  // namespace

TVmMenuItem::TVmMenuItem(const QString& ACaption, QObject* AParent) : QAction(ACaption, AParent) {
  // A trigger calls FOnClick only when it is set; an item without a handler does nothing when
  // clicked.
  connect(this, &QAction::triggered, this, [this] {
    if (FOnClick) FOnClick();
  });
}

// ----------------------------------------------------------------------------------------------

TVmStyleMenu::TVmStyleMenu(TVmPopupMenu* AMenu) : FMenu(AMenu) {}

// Sizes this menu's own items only; every other widget and contents type falls through to the base
// style.
QSize TVmStyleMenu::sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ATaille,
                                     const QWidget* AWidget) const {
  if (AType == CT_MenuItem && AWidget == FMenu) {
    // The layout asks item by item, in order; the matching action is found by its place.
    if (const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption)) {
      for (QAction* a : FMenu->actions()) {
        if (!a->isVisible()) continue;
        const bool separateur = TVmPopupMenu::EstSeparateur(a);
        // A separator option matches the first visible separator. Another item matches the first
        // visible non-separator whose text equals the option text before the tab, which is where
        // Qt appends the shortcut. Two items with the same text get the first one's size.
        if (separateur == (o->menuItemType == QStyleOptionMenuItem::Separator) &&
            (separateur || a->text() == o->text.section(QLatin1Char('\t'), 0, 0))) {
          // Measured as a non-first item, because the constructor's 4-pixel top contents margin
          // supplies the extra band. Example: a measured width of 150 with a reservedShortcutWidth
          // of 40 returns 110.
          const QSize t = FMenu->MesurerItem(a, false);
          return QSize(t.width() - o->reservedShortcutWidth, t.height());
        }
      }
    }
  }
  return QProxyStyle::sizeFromContents(AType, AOption, ATaille, AWidget);
}

// Zero frame and margins let the item rectangles reach the window edges, which paintEvent and the
// window mask rely on.
int TVmStyleMenu::pixelMetric(PixelMetric AMetrique, const QStyleOption* AOption, const QWidget* AWidget) const {
  switch (AMetrique) {
    case PM_MenuPanelWidth:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
      return 0;
    default:
      return QProxyStyle::pixelMetric(AMetrique, AOption, AWidget);
  }
}

// ----------------------------------------------------------------------------------------------

TVmPopupMenu::TVmPopupMenu(QWidget* AOwner) : QMenu(AOwner), FStyle(new TVmStyleMenu(this)) {
  // By default the bar takes the palette's button colour.
  BarColor = DepuisQColor(QApplication::palette().color(QPalette::Button));
  FontMenuTitre = QFont(QStringLiteral("Arial"));
  FontMenuTitre.setPointSize(8);
  FontMenuTitre.setBold(true);
  // Parenting the style to the menu frees it with the menu, because setStyle does not take
  // ownership of it.
  FStyle->setParent(this);
  setStyle(FStyle);
  // No frame and no shadow, so that the mask set in AjusterFenetre is the window's whole outline.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  // The first item of the menu measures 4 pixels more: the band above it belongs to it.
  setContentsMargins(0, 4, 0, 0);
  AppliquerFond();
}

// Puts the animation flags back if the menu is destroyed while they are cut; otherwise nothing
// happens.
TVmPopupMenu::~TVmPopupMenu() { RestaurerAnimation(); }

void TVmPopupMenu::SetImages(const std::vector<QPixmap>& AImages, QSize ATaille) {
  // The images are only kept here; LargeurBarre uses their size, and DessinerItem picks one by
  // ImageIndex.
  FImages = AImages;
  FTailleImages = ATaille;
}

bool TVmPopupMenu::EstSeparateur(const QAction* AItem) {
  // An action whose text is "-" counts as a separator, in both measuring and drawing.
  return AItem != nullptr && (AItem->isSeparator() || AItem->text() == QStringLiteral("-"));
}

bool TVmPopupMenu::EstTitre(const QAction* AItem) const {
  // A title is a TVmMenuItem that is neither a separator nor a sub-menu holder and whose
  // AOnClick() tests false; a plain QAction is never a title.
  if (AItem == nullptr || EstSeparateur(AItem) || AItem->menu() != nullptr) return false;
  const auto* item = qobject_cast<const TVmMenuItem*>(AItem);
  return item != nullptr && !item->AOnClick();
}

int TVmPopupMenu::LargeurBarre() const {
  // The bar widens to fit the images with 2 pixels to spare. Example: BarWidth 10 and 16-pixel
  // images give 18.
  int barre = BarWidth;
  if (!FTailleImages.isEmpty() && FTailleImages.width() + 2 > barre) barre = FTailleImages.width() + 2;
  return barre;
}

QString TVmPopupMenu::TexteItem(QAction* AItem) const {
  // Only drawing goes through this hook; measuring and the style's item matching use the action's
  // own text.
  if (OnCustomText) return OnCustomText(AItem);
  return AItem->text();
}

// Width is text plus shortcut plus BarWidth plus 20, in the system font or in FontName and
// FontSize. Example: 60 + 30 + 10 + 20 = 120. Titles are measured in that font too, not in
// FontMenuTitre.
QSize TVmPopupMenu::MesurerItem(const QAction* AItem, bool APremier) const {
  int hauteur = EstSeparateur(AItem) ? SeparatorHeight : MenuItemHeight;
  if (APremier) hauteur += 4;
  QFont police;
  if (UseSystemFont) {
    TPolice p;
    TMenuUtilitaires::Menu_GetSystemFont(p);
    police = p.Font;
  } else {
    police = QFont(FontName, FontSize);
  }
  const QFontMetrics m(police);
  const int largeur = m.horizontalAdvance(AItem->text()) + m.horizontalAdvance(MenuRaccourci(AItem)) + BarWidth + 20;
  return {largeur, hauteur};
}

QRegion TVmPopupMenu::RegionFenetre(const QSize& ATaille, int ARayonCourbure) {
  // A radius of 0 or less answers an empty region.
  if (ARayonCourbure <= 0) return {};
  QPainterPath chemin;
  chemin.addRoundedRect(QRectF(0, 0, ATaille.width(), ATaille.height()), ARayonCourbure, ARayonCourbure);
  QRegion region(chemin.toFillPolygon().toPolygon(), Qt::WindingFill);
  // Adding the radius-sized square at the origin keeps the top-left corner square while the other
  // three corners stay rounded; the last step clips the result to the window.
  region |= QRegion(0, 0, ARayonCourbure, ARayonCourbure);
  return region & QRegion(0, 0, ATaille.width(), ATaille.height());
}

void TVmPopupMenu::AppliquerFond() {
  QPalette palette = this->palette();
  // The window colour matches the flat colour paintEvent fills with: the end colour when there is
  // a gradient.
  palette.setColor(QPalette::Window, VersQColor(Degrade ? EndGradientColor : Color));
  setPalette(palette);
}

void TVmPopupMenu::actionEvent(QActionEvent* AEvenement) {
  QMenu::actionEvent(AEvenement);
  // Every added action passes on the settings to its sub-menu; while the menu is open, the
  // background is applied again.
  if (AEvenement->type() == QEvent::ActionAdded) {
    TMenuUtilitaires::Menu_SetItemEvent(AEvenement->action(), this);
    if (FEnPopup) AppliquerFond();
  }
}

void TVmPopupMenu::Popup(int x, int y) {
  // The handler runs first, so any settings it changes reach the sub-menus in the next loop.
  if (OnInitBeforePopup) OnInitBeforePopup(this);
  for (QAction* a : actions()) TMenuUtilitaires::Menu_SetItemEvent(a, this);
  AppliquerFond();
  // Arms the single reposition in AjusterFenetre; exec then blocks until the menu closes.
  FAjustementEnAttente = true;
  FPointPopup = QPoint(x, y);
  FEnPopup = true;
  CouperAnimation();
  exec(QPoint(x, y));
  RestaurerAnimation();
  FEnPopup = false;
  if (OnPopupClosed) OnPopupClosed(this);
}

void TVmPopupMenu::CouperAnimation() {
  // Our application's menus open without animation while this one is open.
  if (FAnimationCoupee) return;
  FAnimationEtait = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
  FFonduEtait = QApplication::isEffectEnabled(Qt::UI_FadeMenu);
  FAnimationCoupee = true;
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
}

void TVmPopupMenu::RestaurerAnimation() {
  if (!FAnimationCoupee) return;
  FAnimationCoupee = false;
  // Only effects that were on are switched back on; an effect that was off stays off.
  if (FAnimationEtait) QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
  if (FFonduEtait) QApplication::setEffectEnabled(Qt::UI_FadeMenu, true);
}

void TVmPopupMenu::showEvent(QShowEvent* AEvenement) {
  // Animation is cut before the base class shows the window, so the opening itself is not
  // animated.
  CouperAnimation();
  AppliquerFond();
  QMenu::showEvent(AEvenement);
  AjusterFenetre();
}

void TVmPopupMenu::hideEvent(QHideEvent* AEvenement) {
  // Restoring here covers menus that are shown without going through Popup.
  QMenu::hideEvent(AEvenement);
  RestaurerAnimation();
}

void TVmPopupMenu::resizeEvent(QResizeEvent* AEvenement) {
  QMenu::resizeEvent(AEvenement);
  AjusterFenetre();
}

void TVmPopupMenu::AjusterFenetre() {
  // Runs once per Popup and only when PositionnementLikeBarMenu is set. The window moves inside
  // the screen that holds the requested point, keeping its right edge on screen in left-to-right
  // layouts and its left edge in right-to-left ones. Example: a screen whose right edge is at 1919
  // and a menu reaching 2000 move left by 81; the top is then put back to the requested y.
  if (PositionnementLikeBarMenu && FAjustementEnAttente && isVisible()) {
    FAjustementEnAttente = false;
    if (QScreen* ecran = QGuiApplication::screenAt(FPointPopup)) {
      const QRect zone = ecran->geometry();
      QRect g = geometry();
      if (layoutDirection() == Qt::LeftToRight && g.right() > zone.right()) g.moveRight(zone.right());
      if (layoutDirection() == Qt::RightToLeft && g.left() < zone.left()) g.moveLeft(zone.left());
      g.moveTop(FPointPopup.y());
      setGeometry(g);
    }
  }
  // The mask is rebuilt on every resize: rounded for a flat menu with a radius, the full rectangle
  // when bar-positioned, otherwise none.
  if (FlatMenu && RayonCourbure > 0)
    setMask(RegionFenetre(size(), RayonCourbure));
  else if (PositionnementLikeBarMenu)
    setMask(QRegion(rect()));
  else
    clearMask();
}

void TVmPopupMenu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Covers the area outside the items and under hidden actions with the flat colour.
  p.fillRect(rect(), VersQColor(Degrade ? EndGradientColor : Color));
  QAction* premier = nullptr;
  QAction* dernier = nullptr;
  for (QAction* a : actions())
    if (a->isVisible()) {
      if (!premier) premier = a;
      dernier = a;
    }
  for (QAction* a : actions()) {
    if (!a->isVisible()) continue;
    QRect r = actionGeometry(a);
    // The first visible item grows 4 pixels upward over the contents margin, so that it draws the
    // top band.
    if (a == premier) r.setTop(r.top() - 4);
    DessinerItem(p, a, r, a == activeAction(), a == premier, a == dernier);
  }
}

void TVmPopupMenu::DessinerItem(QPainter& ACanvas, QAction* AItem, QRect ARect, bool ASelectionne, bool APremier,
                                bool ADernier) {
  const bool droiteAGauche = layoutDirection() == Qt::RightToLeft;
  const int barre = LargeurBarre();
  // The last visible item draws 7 pixels past its own bottom.
  if (ADernier) ARect.setBottom(ARect.bottom() + 7);
  // Everything is drawn at the origin of the item (an off-screen picture with the gradient).
  QPixmap dessin(ARect.size());
  QPainter p(&dessin);
  const QRect r(QPoint(0, 0), ARect.size());
  // The gradient runs over the picture's height, so it starts again on each item rather than
  // spanning the whole menu.
  auto fond = [&](const QRect& AZone) {
    if (Degrade) {
      QLinearGradient g(0, 0, 0, r.height());
      g.setColorAt(0, VersQColor(Color));
      g.setColorAt(1, VersQColor(EndGradientColor));
      p.fillRect(AZone, g);
    } else {
      p.fillRect(AZone, VersQColor(Color));
    }
  };
  // The first item's top margin is the menu's background in both looks (the picture starts uninitialised).
  if (APremier) fond(r);
  QRect contenu = r;
  // The content starts below the 4-pixel band of the first item.
  if (APremier) contenu.setTop(4);
  // The bar sits on the left in left-to-right layouts and on the right in right-to-left ones; the
  // remaining width gets the background.
  const QRect zoneBarre = droiteAGauche ? QRect(contenu.right() - barre + 1, contenu.top(), barre, contenu.height())
                                        : QRect(contenu.left(), contenu.top(), barre, contenu.height());
  const QRect zoneFond = droiteAGauche ? QRect(contenu.left(), contenu.top(), contenu.width() - barre, contenu.height())
                                       : QRect(contenu.left() + barre, contenu.top(), contenu.width() - barre,
                                               contenu.height());
  const bool titre = EstTitre(AItem);
  if (EstSeparateur(AItem)) {
    TMenuUtilitaires::Menu_DrawBackGround(p, zoneBarre, BarColor);
    fond(zoneFond);
    TMenuUtilitaires::Menu_DrawLineItem(p, contenu, !droiteAGauche, barre, SeparatorColor);
  } else {
    // The highlight covers the bar as well, and only for enabled items that are not titles.
    if (ASelectionne && AItem->isEnabled() && !titre) {
      TMenuUtilitaires::Menu_DrawBackGround(p, contenu, SelectedColor);
      TMenuUtilitaires::Menu_DrawBorder(p, contenu, SelectedBorderColor);
    } else {
      TMenuUtilitaires::Menu_DrawBackGround(p, zoneBarre, BarColor);
      fond(zoneFond);
    }
    QString texte = TexteItem(AItem);
    QFont police;
    TColor couleur = FontColor;
    // A title always uses FontMenuTitre, whatever UseSystemFont says.
    if (titre) {
      police = FontMenuTitre;
    } else if (UseSystemFont) {
      TPolice systeme;
      TMenuUtilitaires::Menu_GetSystemFont(systeme);
      police = systeme.Font;
    } else {
      police = QFont(FontName, FontSize);
    }
    int drapeaux = Qt::AlignVCenter | Qt::TextSingleLine;
    QRect zoneTexte;
    if (titre) {
      // A title shows its "&" as they are, centred.
      drapeaux |= Qt::AlignHCenter;
      zoneTexte = contenu;
      couleur = FontColor;
    } else {
      drapeaux |= Qt::TextShowMnemonic | (droiteAGauche ? Qt::AlignRight : Qt::AlignLeft);
      // Priority: disabled grey, then the selected colour, then the hook's colour, else FontColor.
      if (!AItem->isEnabled())
        couleur = MenuGrisInactif;
      else if (ASelectionne)
        couleur = SelectedFontColor;
      else if (OnCustomFontColorNonSelected)
        couleur = OnCustomFontColorNonSelected(AItem);
      // The hook can only raise the weight, through max. It applies only to unselected items; the
      // default action is bolded when it does not apply.
      if (!ASelectionne && OnCustomStyleColorNonSelected)
        police.setWeight(std::max(police.weight(), OnCustomStyleColorNonSelected(AItem)));
      else if (AItem == defaultAction())
        police.setBold(true);
      // The text starts 4 pixels past the bar.
      zoneTexte = droiteAGauche ? QRect(contenu.left(), contenu.top(), contenu.width() - barre - 4, contenu.height())
                                : QRect(contenu.left() + barre + 4, contenu.top(), contenu.width() - barre - 4,
                                        contenu.height());
    }
    p.setFont(police);
    p.setPen(VersQColor(couleur));
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawText(zoneTexte, drapeaux, texte);
    const QString raccourci = MenuRaccourci(AItem);
    if (!raccourci.isEmpty() && !titre) {
      const int l = QFontMetrics(police).horizontalAdvance(raccourci);
      // The shortcut stays 16 pixels inside the far edge of the content, and its box is exactly as
      // wide as its text.
      const int x = droiteAGauche ? contenu.left() + 16 : contenu.right() + 1 - l - 16;
      p.drawText(QRect(x, contenu.top(), l, contenu.height()), Qt::AlignVCenter | Qt::TextSingleLine, raccourci);
    }
    // The icon sits 4 pixels into the bar, or 20 pixels from the right edge in right-to-left
    // layouts.
    const int x = droiteAGauche ? contenu.right() + 1 - 20 : contenu.left() + 4;
    const auto* item = qobject_cast<const TVmMenuItem*>(AItem);
    // An ImageIndex outside FImages counts as no image, so the item falls back to its Bitmap or to
    // the check image.
    const bool avecImage = item != nullptr && item->ImageIndex >= 0 && item->ImageIndex < int(FImages.size());
    const bool avecBitmap = item != nullptr && !item->Bitmap.isNull();
    if (AItem->isChecked()) {
      if (avecBitmap) {
        p.fillRect(QRect(QPoint(x - 2, contenu.top() + 1), QPoint(x + item->Bitmap.width() + 1, contenu.bottom() - 1)),
                   VersQColor(CheckedColor));
      } else if (avecImage) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // A 1-pixel frame over (x - 2, top + 1) to (x + 17, top + 20), right and bottom excluded.
        p.drawRect(QRect(QPoint(x - 2, contenu.top() + 1), QPoint(x + 15, contenu.top() + 18)));
        // The fill starts one pixel inside the frame's top-left corner.
        p.fillRect(QRect(QPoint(x - 1, contenu.top() + 2), QPoint(x + 15, contenu.top() + 18)), VersQColor(CheckedColor));
      } else {
        QImage coche = MenuImageCoche();
        // A disabled check draws at half opacity; the opacity is reset before the icons are drawn.
        if (!AItem->isEnabled()) {
          p.setOpacity(0.5);
        }
        p.drawImage(x, contenu.top() + 3, coche);
        p.setOpacity(1);
      }
    }
    // The icon is drawn over the check fill; an image list entry wins over the item's Bitmap.
    if (avecImage) {
      p.drawPixmap(x, contenu.top() + 3, FImages[std::size_t(item->ImageIndex)]);
    } else if (avecBitmap) {
      QPixmap bitmap = QPixmap::fromImage(item->Bitmap);
      // Fuchsia pixels become transparent, and the bitmap is centred vertically.
      bitmap.setMask(bitmap.createMaskFromColor(VersQColor(clFuchsia)));
      p.drawPixmap(x, contenu.top() + (contenu.height() - bitmap.height()) / 2, bitmap);
    }
  }
  // The painter ends before the picture is copied to the menu at the item's position.
  p.end();
  ACanvas.drawPixmap(ARect.topLeft(), dessin);
}

// ----------------------------------------------------------------------------------------------

void AppliquerCouleursMenuJeu(TVmPopupMenu& AMenu, const TJeuxCouleurs& AJeu, bool ADegrade) {
  // In gradient mode the start colour is CouleurLight with 0.3 less saturation and 0.07 less
  // lightness, and the end colour is CouleurMoyen1 with 0.3 more saturation and 0.07 more
  // lightness. Example: s 0.5 and l 0.8 become 0.2 and 0.73 at the start. Flat mode leaves
  // BarWidth and EndGradientColor untouched.
  AMenu.Degrade = ADegrade;
  if (ADegrade) {
    double h, s, l;
    TUtilitairesCouleur::RGBtoHSL(AJeu.CouleurLight, h, s, l);
    AMenu.Color = TUtilitairesCouleur::HSLtoRGB(h, s - 0.3, l - 0.07);
    TUtilitairesCouleur::RGBtoHSL(AJeu.CouleurMoyen1, h, s, l);
    AMenu.EndGradientColor = TUtilitairesCouleur::HSLtoRGB(h, s + 0.3, l + 0.07);
    AMenu.BarWidth = 10;
  } else {
    AMenu.Color = AJeu.CouleurMoyen1;
  }
  AMenu.BarColor = AJeu.CouleurMoyen1;
  AMenu.SelectedColor = AJeu.CouleurFoncee;
  AMenu.SelectedBorderColor = AJeu.CouleurMoyen1;
  AMenu.SeparatorColor = AJeu.CouleurFoncee;
}

bool TVmSkinPopupMenu::PrendreCouleurs() {
  // The skin is searched from PopupComponent, else from the parent. Without a skin the method
  // answers false and changes nothing.
  QWidget* controle = PopupComponent ? PopupComponent.data() : parentWidget();
  TVmbsSkinData* skin = nullptr;
  if (controle == nullptr || !TOutilSkinnable::ChercherSkinData(controle, skin) || skin == nullptr) return false;
  const TJeuxCouleurs& jeu = skin->SkinJeuxCouleurs();
  // Reads Degrade without setting it. Unlike AppliquerCouleursMenuJeu, the bar takes the start
  // colour in gradient mode, and BarWidth becomes 10 in both modes.
  if (Degrade) {
    double h, s, l;
    TUtilitairesCouleur::RGBtoHSL(jeu.CouleurLight, h, s, l);
    Color = TUtilitairesCouleur::HSLtoRGB(h, s - 0.3, l - 0.07);
    BarColor = Color;
    TUtilitairesCouleur::RGBtoHSL(jeu.CouleurMoyen1, h, s, l);
    EndGradientColor = TUtilitairesCouleur::HSLtoRGB(h, s + 0.3, l + 0.07);
  } else {
    Color = jeu.CouleurMoyen1;
    BarColor = jeu.CouleurMoyen1;
  }
  BarWidth = 10;
  SelectedColor = jeu.CouleurFoncee;
  SelectedBorderColor = jeu.CouleurMoyen1;
  SeparatorColor = jeu.CouleurFoncee;
  return true;
}

void TVmSkinPopupMenu::Popup(int x, int y) {
  for (QAction* a : actions()) TMenuUtilitaires::Menu_SetItemEvent(a, this);
  PrendreCouleurs();
  // The base Popup passes the settings down again, so the skin colours reach the sub-menus as
  // well.
  TVmPopupMenu::Popup(x, y);
}

// ----------------------------------------------------------------------------------------------

void TMenuUtilitaires::Menu_SetItemEvent(QAction* AMenuItem, TVmPopupMenu* AMenu) {
  if (AMenuItem == nullptr || AMenu == nullptr) return;
  // Only TVmPopupMenu sub-menus are changed, recursively through their own actions; a plain QMenu
  // sub-menu is left as it is.
  if (auto* sousMenu = qobject_cast<TVmPopupMenu*>(AMenuItem->menu())) {
    if (sousMenu != AMenu) {
      MenuCopierReglages(*AMenu, *sousMenu);
      for (QAction* a : sousMenu->actions()) Menu_SetItemEvent(a, sousMenu);
    }
  }
}

void TMenuUtilitaires::Menu_DrawBackGround(QPainter& ACanvas, const QRect& ARect, TColor AColor) {
  ACanvas.fillRect(ARect, VersQColor(AColor));
}

void TMenuUtilitaires::Menu_DrawBorder(QPainter& ACanvas, const QRect& ARect, TColor AColor) {
  ACanvas.save();
  ACanvas.setPen(QPen(VersQColor(AColor), 1));
  ACanvas.setBrush(Qt::NoBrush);
  // Shrinking the rectangle by one keeps the 1-pixel pen inside the item.
  ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
  ACanvas.restore();
}

void TMenuUtilitaires::Menu_DrawLineItem(QPainter& ACanvas, const QRect& ARect, bool AGaucheADroite, int ABarWidth,
                                         TColor AColor) {
  // The line runs at mid-height. In left-to-right layouts it starts 4 pixels after the bar and
  // stops 2 pixels before the right edge; in right-to-left layouts it mirrors this. The end point
  // is inclusive, hence the - 1.
  const int y = ARect.top() + ARect.height() / 2;
  const int droite = ARect.right() + 1;
  ACanvas.save();
  ACanvas.setPen(QPen(VersQColor(AColor), 1));
  if (AGaucheADroite)
    ACanvas.drawLine(ARect.left() + ABarWidth + 4, y, droite - 2 - 1, y);
  else
    ACanvas.drawLine(ARect.left() + 2, y, droite - ABarWidth - 4 - 1, y);
  ACanvas.restore();
}

void TMenuUtilitaires::Menu_GetSystemFont(TPolice& AFont) {
  // The font the application gives to QMenu, and the active palette's text colour.
  AFont.Font = QApplication::font("QMenu");
  AFont.Couleur = DepuisQColor(QApplication::palette().color(QPalette::Active, QPalette::Text));
}

int TMenuUtilitaires::GetLastVisibleMenuIndex(const QMenu* AMenuItem) {
  // Answers 0 for a null menu or when nothing is visible, just as when the first action is the
  // visible one.
  if (AMenuItem == nullptr) return 0;
  const auto actions = AMenuItem->actions();
  for (int i = int(actions.size()) - 1; i >= 0; --i)
    if (actions[i]->isVisible()) return i;
  return 0;
}

int TMenuUtilitaires::GetFirstVisibleMenuIndex(const QMenu* AMenuItem) {
  if (AMenuItem == nullptr) return 0;
  const auto actions = AMenuItem->actions();
  for (int i = 0; i < int(actions.size()); ++i)
    if (actions[i]->isVisible()) return i;
  return 0;
}

bool TMenuUtilitaires::IsLastMenuVisible(const QAction* AMenuItem) {
  // The first QMenu found among the associated objects decides. An action that is visible but
  // belongs to no menu counts as last.
  if (AMenuItem == nullptr || !AMenuItem->isVisible()) return false;
  for (QObject* o : AMenuItem->associatedObjects()) {
    const auto* menu = qobject_cast<const QMenu*>(o);
    if (menu == nullptr) continue;
    const auto actions = menu->actions();
    const auto i = actions.indexOf(const_cast<QAction*>(AMenuItem));
    // Qt menus have no column breaks: the item is last when no later sibling is visible.
    for (auto k = i + 1; k < actions.size(); ++k)
      if (actions[k]->isVisible()) return false;
    return true;
  }
  return true;
}
