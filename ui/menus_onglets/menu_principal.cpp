/*
 * Styles and draws the application's main menu bar and every drop-down hanging from it.
 * TVmMainMenu gives each drop-down, and each sub-menu found later, its own TVmStyleMenuPrincipal,
 * which measures and paints through the bar's colour fields, MesurerItem, DessinerItem and
 * DessinerItemBarre. The bar also masks flat drop-downs to rounded corners on each show or resize.
 * It counts open drop-downs so NotifyEnterLoop hears once when the first opens and once when the
 * last closes. The menu effects it turns off are restored by GererAnimationMenu(false) or by the
 * destructor.
 */
#include "menu_principal.h"

#include <QActionEvent>
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Text colour of disabled items, on the bar and in the drop-downs.
constexpr TColor MenuPrincipalGris = 0x808080;

// The check mark of the menu's own image list: a tick on a transparent 16 x 16 image.
QPixmap MenuPrincipalCoche() {
  // Index 0 of FImagesPropres; DessinerItem draws it at x, top + 3 for checked items that have no
  // image of their own.
  QImage i(16, 16, QImage::Format_ARGB32);
  i.fill(Qt::transparent);
  QPainter p(&i);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.drawPolyline(QPolygonF{QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)});
  p.end();
  return QPixmap::fromImage(i);
}

// The option's text holds caption and shortcut separated by a tab: "Open\tCtrl+O" gives "Open"
// here and "Ctrl+O" below. Without a tab the caption is the whole text and the shortcut is empty.
QString MenuPrincipalCaption(const QStyleOptionMenuItem& AOption) {
  return AOption.text.section(QLatin1Char('\t'), 0, 0);
}
QString MenuPrincipalRaccourci(const QStyleOptionMenuItem& AOption) {
  return AOption.text.contains(QLatin1Char('\t')) ? AOption.text.section(QLatin1Char('\t'), 1) : QString();
}

// The action an option draws, found at the middle of its rectangle.
QAction* MenuPrincipalAction(const QStyleOption& AOption, const QWidget* AWidget) {
  // The style option carries no pointer to its action, so the action is found again from the
  // widget's geometry. Any other widget gives null, and callers must then treat the item as having
  // no image and not being a title.
  if (const auto* menu = qobject_cast<const QMenu*>(AWidget)) return menu->actionAt(AOption.rect.center());
  if (const auto* barre = qobject_cast<const QMenuBar*>(AWidget)) return barre->actionAt(AOption.rect.center());
  return nullptr;
}

}  // namespace

// ----------------------------------------------------------------------------------------------

TVmStyleMenuPrincipal::TVmStyleMenuPrincipal(TVmMainMenu* AMenu) : FMenu(AMenu) {}

QSize TVmStyleMenuPrincipal::sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ATaille,
                                              const QWidget* AWidget) const {
  const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
  if (o != nullptr && AType == CT_MenuItem) {
    const bool separateur = o->menuItemType == QStyleOptionMenuItem::Separator;
    // The width already includes the shortcut's advance. Example: advances 30 and 40 with BarWidth
    // 20 give 130, minus the column the menu reserves and adds back. The first-item band comes
    // from the contents margin, not from APremier.
    const QSize t = FMenu->MesurerItem(MenuPrincipalCaption(*o), MenuPrincipalRaccourci(*o), separateur, false, false);
    // The menu adds the room of the shortcut column itself.
    return {t.width() - o->reservedShortcutWidth, t.height()};
  }
  // Bar items are one MenuItemHeight tall and never show a shortcut.
  if (o != nullptr && AType == CT_MenuBarItem)
    return FMenu->MesurerItem(MenuPrincipalCaption(*o), {}, false, true, false);
  return QProxyStyle::sizeFromContents(AType, AOption, ATaille, AWidget);
}

int TVmStyleMenuPrincipal::pixelMetric(PixelMetric AMetrique, const QStyleOption* AOption,
                                       const QWidget* AWidget) const {
  switch (AMetrique) {
    case PM_MenuPanelWidth:
      // One pixel of panel leaves room for the border PE_FrameMenu draws when the menu is not
      // flat. A flat menu has none.
      return FMenu->FlatMenu ? 0 : 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
    case PM_MenuBarPanelWidth:
    case PM_MenuBarItemSpacing:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
      return 0;
    default:
      return QProxyStyle::pixelMetric(AMetrique, AOption, AWidget);
  }
}

int TVmStyleMenuPrincipal::styleHint(StyleHint AIndice, const QStyleOption* AOption, const QWidget* AWidget,
                                     QStyleHintReturn* ARetour) const {
  // Captions follow the items' own alignment; the mnemonic underline as the platform shows it.
  if (AIndice == SH_Menu_AllowActiveAndDisabled) return 0;
  // Alt pressed and released alone puts the bar in keyboard mode (its first title highlighted),
  // as Alt with a title's letter opens that menu: the menus are reachable without the mouse.
  if (AIndice == SH_MenuBar_AltKeyNavigation) return 1;
  return QProxyStyle::styleHint(AIndice, AOption, AWidget, ARetour);
}

void TVmStyleMenuPrincipal::drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                                          const QWidget* AWidget) const {
  switch (AElement) {
    case PE_PanelMenu:
      // The whole drop-down: one vertical gradient, or the plain colour.
      if (FMenu->Degrade) {
        // Gradient from Color at the top to EndGradientColor at the bottom of the whole drop-down.
        // Items left unselected let it show through.
        QLinearGradient g(0, AOption->rect.top(), 0, AOption->rect.bottom());
        g.setColorAt(0, VersQColor(FMenu->Color));
        g.setColorAt(1, VersQColor(FMenu->EndGradientColor));
        APainter->fillRect(AOption->rect, g);
      } else {
        APainter->fillRect(AOption->rect, VersQColor(FMenu->Color));
      }
      return;
    case PE_FrameMenu:
      if (!FMenu->FlatMenu) TMenuUtilitaires::Menu_DrawBorder(*APainter, AOption->rect, FMenu->BorderColor);
      return;
    case PE_PanelMenuBar:
      APainter->fillRect(AOption->rect, VersQColor(FMenu->Color));
      return;
    default:
      QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
  }
}

void TVmStyleMenuPrincipal::drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                                        const QWidget* AWidget) const {
  const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption);
  if (o != nullptr && AElement == CE_MenuItem) {
    FMenu->DessinerItem(*APainter, *o, AWidget);
    return;
  }
  if (o != nullptr && AElement == CE_MenuBarItem) {
    FMenu->DessinerItemBarre(*APainter, *o);
    return;
  }
  // The empty area of a drop-down is left unpainted so the panel's gradient stays visible. The
  // bar's empty area gets the plain Color.
  if (AElement == CE_MenuBarEmptyArea || AElement == CE_MenuEmptyArea) {
    if (AElement == CE_MenuBarEmptyArea) APainter->fillRect(AOption->rect, VersQColor(FMenu->Color));
    return;
  }
  QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
}

// ----------------------------------------------------------------------------------------------

TVmMainMenu::TVmMainMenu(QWidget* AOwner) : QMenuBar(AOwner), FStyle(new TVmStyleMenuPrincipal(this)) {
  // The bar owns the style and deletes it, so the drop-downs must drop it in the destructor.
  FStyle->setParent(this);
  BarColor = DepuisQColor(QApplication::palette().color(QPalette::Button));
  SelectedColor = DepuisQColor(QApplication::palette().color(QPalette::Highlight));
  SelectedBorderColor = SelectedColor;
  FontMenuTitre = QFont(QStringLiteral("Arial"));
  FontMenuTitre.setPointSize(8);
  FontMenuTitre.setBold(true);
  FImagesPropres.push_back(MenuPrincipalCoche());
  // The bar is drawn by this widget even on platforms with a global native menu bar; otherwise the
  // style would never paint it.
  setNativeMenuBar(false);
  setStyle(FStyle);
  setAutoFillBackground(true);
  AppliquerReglages();
}

TVmMainMenu::~TVmMainMenu() {
  // Puts back the menu effects this bar turned off, if a drop-down was still open.
  if (FAnimationCoupee) GererAnimationMenu(false);
  // The drop-downs die with the bar; they must not draw with its style meanwhile.
  for (const QPointer<QMenu>& m : FMenus)
    if (m) {
      m->removeEventFilter(this);
      // A null style returns the drop-down to the application's style.
      m->setStyle(nullptr);
    }
  setStyle(nullptr);
}

QMenu* TVmMainMenu::AjouterMenu(const QString& ACaption) {
  auto* menu = new QMenu(ACaption, this);
  // addMenu already goes through actionEvent and installs the menu. The call below is then a no-op
  // because of the duplicate check, and covers the case where that path did not install it.
  addMenu(menu);
  InstallerMenu(menu);
  return menu;
}

const std::vector<QPixmap>* TVmMainMenu::Images() const { return FImagesDonnees ? &FImages : nullptr; }

void TVmMainMenu::SetImages(const std::vector<QPixmap>* AImages) {
  // The flag tells an empty list given apart from no list. Images() returns null only for the
  // latter.
  FImagesDonnees = AImages != nullptr;
  FImages = AImages ? *AImages : std::vector<QPixmap>{};
  for (const QPointer<QMenu>& m : FMenus)
    if (m) m->update();
}

void TVmMainMenu::InstallerMenu(QMenu* AMenu) {
  if (AMenu == nullptr) return;
  // Installing twice would connect the counters twice and double every open/close count.
  for (const QPointer<QMenu>& m : FMenus)
    if (m == AMenu) return;
  FMenus.emplace_back(AMenu);
  AMenu->setStyle(FStyle);
  AMenu->setWindowFlags(AMenu->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  // The first item measures 4 pixels more: the band above it belongs to it.
  AMenu->setContentsMargins(0, 4, 0, 0);
  AMenu->installEventFilter(this);
  connect(AMenu, &QMenu::aboutToShow, this, [this] {
    // Only the transition from zero to one open drop-down is reported. Example: opening a sub-menu
    // of an open menu takes the count from 1 to 2 and reports nothing.
    if (FMenusOuverts++ == 0 && NotifyEnterLoop) NotifyEnterLoop(true);
  });
  connect(AMenu, &QMenu::aboutToHide, this, [this] {
    // The check against zero keeps a hide without a matching show from driving the count negative
    // and from reporting a second close.
    if (FMenusOuverts > 0 && --FMenusOuverts == 0 && NotifyEnterLoop) NotifyEnterLoop(false);
  });
  QPalette palette = AMenu->palette();
  // The Window role matches the bottom colour of the gradient, or the plain colour.
  palette.setColor(QPalette::Window, VersQColor(Degrade ? EndGradientColor : Color));
  AMenu->setPalette(palette);
  // Sub-menus present now are installed recursively. Those added later come through the event
  // filter.
  for (QAction* a : AMenu->actions()) InstallerMenu(a->menu());
}

void TVmMainMenu::AppliquerReglages() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, VersQColor(Color));
  palette.setColor(QPalette::Button, VersQColor(Color));
  setPalette(palette);
  for (const QPointer<QMenu>& m : FMenus)
    if (m) {
      QPalette p = m->palette();
      p.setColor(QPalette::Window, VersQColor(Degrade ? EndGradientColor : Color));
      m->setPalette(p);
      AjusterFenetre(m);
    }
  update();
}

void TVmMainMenu::actionEvent(QActionEvent* AEvenement) {
  QMenuBar::actionEvent(AEvenement);
  // Covers menus put on the bar by addAction or addMenu, not only through AjouterMenu.
  if (AEvenement->type() == QEvent::ActionAdded) InstallerMenu(AEvenement->action()->menu());
}

bool TVmMainMenu::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  auto* menu = qobject_cast<QMenu*>(AObjet);
  if (menu != nullptr) {
    switch (AEvenement->type()) {
      case QEvent::ActionAdded:
        // Sub-menus added to an already installed drop-down get the same style, filter and
        // counters.
        InstallerMenu(static_cast<QActionEvent*>(AEvenement)->action()->menu());
        break;
      case QEvent::Show:
      case QEvent::Resize:
        // The mask depends on the size, so it is rebuilt whenever the drop-down is shown or
        // resized.
        AjusterFenetre(menu);
        break;
      default:
        break;
    }
  }
  // Nothing is filtered out; every event continues to the drop-down.
  return QMenuBar::eventFilter(AObjet, AEvenement);
}

void TVmMainMenu::AjusterFenetre(QMenu* AMenu) {
  // Only a flat menu with a positive radius is clipped. Otherwise any earlier mask is removed so
  // the full rectangle shows again.
  if (FlatMenu && RayonCourbure > 0)
    AMenu->setMask(TVmPopupMenu::RegionFenetre(AMenu->size(), RayonCourbure));
  else
    AMenu->clearMask();
}

void TVmMainMenu::GererAnimationMenu(bool AEntree) {
  if (AEntree) {
    // Entering twice would overwrite the saved states with the already turned-off ones, so a
    // second entry is ignored.
    if (FAnimationCoupee) return;
    FAnimationCoupee = true;
    FAnimationEtait = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    FFonduEtait = QApplication::isEffectEnabled(Qt::UI_FadeMenu);
    if (FAnimationEtait) QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    if (FFonduEtait) QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
  } else {
    if (!FAnimationCoupee) return;
    FAnimationCoupee = false;
    // Only the effects that were on and were turned off here are switched back on.
    if (FAnimationEtait) QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    if (FFonduEtait) QApplication::setEffectEnabled(Qt::UI_FadeMenu, true);
  }
}

bool TVmMainMenu::EstTitre(const QAction* AItem) const {
  // Separators, sub-menu entries and null are never titles.
  if (AItem == nullptr || TVmPopupMenu::EstSeparateur(AItem) || AItem->menu() != nullptr) return false;
  // Items sitting directly on the bar are never titles, even without a handler.
  if (actions().contains(const_cast<QAction*>(AItem))) return false;
  const auto* item = qobject_cast<const TVmMenuItem*>(AItem);
  // Only a TVmMenuItem without a click handler is a title. A plain QAction never is.
  return item != nullptr && !item->AOnClick();
}

QFont TVmMainMenu::PoliceItems() const {
  if (UseSystemFont) {
    TPolice systeme;
    TMenuUtilitaires::Menu_GetSystemFont(systeme);
    // With UseSystemFont, FontName and FontSize are ignored.
    return systeme.Font;
  }
  QFont police(FontName);
  police.setPointSize(FontSize);
  return police;
}

QSize TVmMainMenu::MesurerItem(const QString& ACaption, const QString& ARaccourci, bool ASeparateur, bool ASurBarre,
                               bool APremier) const {
  int hauteur = ASeparateur ? SeparatorHeight : MenuItemHeight;
  if (APremier) hauteur += 4;
  const QFontMetrics m(PoliceItems());
  QString texte = ACaption;
  // Ampersands are removed before measuring because they are shown as an underline, not as a
  // character.
  texte.remove(QLatin1Char('&'));
  // The bar's items get the room the platform's own bar leaves around a caption.
  if (ASurBarre) return {m.horizontalAdvance(texte) + 2 * MargeBarre, MenuItemHeight};
  // The 40 pixels are room beyond the side bar, caption and shortcut.
  return {m.horizontalAdvance(texte) + m.horizontalAdvance(ARaccourci) + BarWidth + 40, hauteur};
}

int TVmMainMenu::LargeurBarre(const QAction* AItem) const {
  int largeur = 0;
  if (const auto* item = qobject_cast<const TVmMenuItem*>(AItem)) {
    if (!item->Bitmap.isNull())
      largeur = item->Bitmap.width();
    else if (item->ImageIndex >= 0 && item->ImageIndex < int(ListeImages().size()))
      largeur = ListeImages()[std::size_t(item->ImageIndex)].width();
  }
  // The side bar is at least BarWidth and grows to the image plus 2. Example: a 24-pixel bitmap
  // with BarWidth 20 gives 26. An item's own bitmap takes precedence over its list index, and an
  // index outside the list counts as no image.
  return std::max(BarWidth, largeur + 2);
}

void TVmMainMenu::DessinerItemBarre(QPainter& ACanvas, const QStyleOptionMenuItem& AOption) const {
  const QRect r = AOption.rect;
  // A highlighted but disabled bar item is drawn as unselected.
  const bool selectionne = (AOption.state & QStyle::State_Selected) && (AOption.state & QStyle::State_Enabled);
  if (selectionne) {
    TMenuUtilitaires::Menu_DrawBackGround(ACanvas, r, SelectedColor);
    TMenuUtilitaires::Menu_DrawBorder(ACanvas, r, SelectedBorderColor);
  } else {
    TMenuUtilitaires::Menu_DrawBackGround(ACanvas, r, Color);
  }
  ACanvas.save();
  ACanvas.setFont(PoliceItems());
  ACanvas.setPen(VersQColor(!(AOption.state & QStyle::State_Enabled) ? MenuPrincipalGris
                            : selectionne                            ? SelectedFontColor
                                                                     : FontColor));
  ACanvas.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, MenuPrincipalCaption(AOption));
  ACanvas.restore();
}

void TVmMainMenu::DessinerItem(QPainter& ACanvas, const QStyleOptionMenuItem& AOption, const QWidget* AWidget) const {
  QAction* action = MenuPrincipalAction(AOption, AWidget);
  const auto* menu = qobject_cast<const QMenu*>(AWidget);
  const bool droiteAGauche = AOption.direction == Qt::RightToLeft;
  const int e = LargeurBarre(action);
  QRect contenu = AOption.rect;
  // The last visible item reaches down to the bottom of the drop-down, unless selected.
  const bool selectionneBrut = AOption.state & QStyle::State_Selected;
  if (menu != nullptr && action != nullptr && !selectionneBrut) {
    const auto liste = menu->actions();
    // GetLastVisibleMenuIndex is compared with the index in actions(), so both count hidden items
    // alike.
    if (liste.indexOf(action) == TMenuUtilitaires::GetLastVisibleMenuIndex(menu))
      contenu.setBottom(menu->rect().bottom() - (FlatMenu ? 0 : 1));
  }
  // The side bar sits on the right in right-to-left layouts and is e pixels wide. Example: right
  // 199, e 20 gives x 180.
  const QRect zoneBarre = droiteAGauche ? QRect(contenu.right() - e + 1, contenu.top(), e, contenu.height())
                                        : QRect(contenu.left(), contenu.top(), e, contenu.height());
  const bool titre = EstTitre(action);
  const bool actif = AOption.state & QStyle::State_Enabled;
  ACanvas.save();
  // A separator shows only the bar band and a line, never a selection.
  if (AOption.menuItemType == QStyleOptionMenuItem::Separator) {
    TMenuUtilitaires::Menu_DrawBackGround(ACanvas, zoneBarre, BarColor);
    TMenuUtilitaires::Menu_DrawLineItem(ACanvas, contenu, !droiteAGauche, e, SeparatorColor);
    ACanvas.restore();
    return;
  }
  // Titles and disabled items are never drawn as selected, whatever the option's state.
  const bool selectionne = selectionneBrut && actif && !titre;
  if (selectionne) {
    TMenuUtilitaires::Menu_DrawBackGround(ACanvas, contenu, SelectedColor);
    TMenuUtilitaires::Menu_DrawBorder(ACanvas, contenu, SelectedBorderColor);
  } else {
    TMenuUtilitaires::Menu_DrawBackGround(ACanvas, zoneBarre, BarColor);
    // The rest shows the drop-down's background (gradient or plain colour) painted below.
  }
  // The text uses the option's own rectangle, not the one stretched to the drop-down's bottom, so
  // the caption stays centred in its row.
  const QRect ligne = AOption.rect;
  QString caption = MenuPrincipalCaption(AOption);
  ACanvas.setBackgroundMode(Qt::TransparentMode);
  if (titre) {
    // Ampersands are removed because titles are drawn without mnemonic handling.
    caption.remove(QLatin1Char('&'));
    ACanvas.setFont(FontMenuTitre);
    ACanvas.setPen(VersQColor(FontColor));
    ACanvas.drawText(ligne, Qt::AlignCenter | Qt::TextSingleLine, caption);
  } else {
    QFont police = PoliceItems();
    // The menu's default action is shown in bold.
    if (menu != nullptr && action != nullptr && menu->defaultAction() == action) police.setBold(true);
    ACanvas.setFont(police);
    ACanvas.setPen(VersQColor(!actif ? MenuPrincipalGris : selectionne ? SelectedFontColor : FontColor));
    const QRect zoneTexte = droiteAGauche
                                ? QRect(ligne.left(), ligne.top(), ligne.width() - e - 4, ligne.height())
                                : QRect(ligne.left() + e + 4, ligne.top(), ligne.width() - e - 4, ligne.height());
    ACanvas.drawText(
        zoneTexte,
        Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic | (droiteAGauche ? Qt::AlignRight : Qt::AlignLeft),
        caption);
    const QString raccourci = MenuPrincipalRaccourci(AOption);
    if (!raccourci.isEmpty()) {
      const int l = QFontMetrics(police).horizontalAdvance(raccourci);
      // The shortcut ends 16 pixels from the far edge, leaving room for the sub-menu arrow.
      // Example: right 199 and width 40 give x 144.
      const int x = droiteAGauche ? ligne.left() + 16 : ligne.right() + 1 - 16 - l;
      ACanvas.drawText(QRect(x, ligne.top(), l, ligne.height()), Qt::AlignVCenter | Qt::TextSingleLine, raccourci);
    }
    if (AOption.menuItemType == QStyleOptionMenuItem::SubMenu) {
      // The arrow to the sub-menu, at the far edge.
      const int xf = droiteAGauche ? ligne.left() + 8 : ligne.right() - 8;
      const int yc = ligne.center().y();
      const int sens = droiteAGauche ? 1 : -1;
      QPolygon fleche;
      fleche << QPoint(xf, yc) << QPoint(xf + 4 * sens, yc - 4) << QPoint(xf + 4 * sens, yc + 4);
      ACanvas.setPen(Qt::NoPen);
      ACanvas.setBrush(ACanvas.pen().color());
      ACanvas.drawPolygon(fleche);
    }
  }
  // The image, and the checked state.
  const auto* item = qobject_cast<const TVmMenuItem*>(action);
  // The image or check mark is drawn 4 pixels in from the bar's outer edge, in a 16-pixel slot.
  const int x = droiteAGauche ? ligne.right() + 1 - 4 - 16 : ligne.left() + 4;
  const std::vector<QPixmap>& liste = ListeImages();
  const bool avecBitmap = item != nullptr && !item->Bitmap.isNull();
  const bool avecImage =
      !avecBitmap && item != nullptr && item->ImageIndex >= 0 && item->ImageIndex < int(liste.size());
  const bool coche = AOption.checkType != QStyleOptionMenuItem::NotCheckable && AOption.checked;
  if (coche) {
    if (avecBitmap) {
      // A checked bitmap item gets a CheckedColor box 2 pixels around the bitmap instead of the
      // tick.
      ACanvas.fillRect(QRect(QPoint(x - 2, ligne.top() + 1), QPoint(x + item->Bitmap.width() + 1, ligne.bottom() - 1)),
                       VersQColor(CheckedColor));
    } else if (avecImage) {
      // A checked list image gets a black frame around a CheckedColor square, sized for 16-pixel
      // images.
      ACanvas.fillRect(QRect(QPoint(x - 2, ligne.top() + 1), QPoint(x + 16, ligne.top() + 19)), Qt::black);
      ACanvas.fillRect(QRect(QPoint(x - 1, ligne.top() + 2), QPoint(x + 15, ligne.top() + 18)),
                       VersQColor(CheckedColor));
    } else {
      ACanvas.drawPixmap(x, ligne.top() + 3, FImagesPropres.front());
    }
  }
  QPixmap image;
  if (avecBitmap) {
    image = QPixmap::fromImage(item->Bitmap);
    // Fuchsia pixels of the item's bitmap become transparent.
    image.setMask(image.createMaskFromColor(VersQColor(clFuchsia)));
  } else if (avecImage) {
    image = liste[std::size_t(item->ImageIndex)];
  }
  if (!image.isNull()) {
    // Disabled items draw their image at 40 % opacity. The opacity is reset before restore so the
    // next drawing is unaffected.
    if (!actif) ACanvas.setOpacity(0.4);
    ACanvas.drawPixmap(x, ligne.top() + (ligne.height() - image.height()) / 2, image);
    ACanvas.setOpacity(1);
  }
  ACanvas.restore();
}
