#pragma once
// TVmMainMenu: the menu bar of the main window, drawn entirely by the toolkit: a coloured side bar
// under the images, a background in one colour or one vertical gradient over the whole drop-down,
// a selection box with a border, centred bold title items, drop-downs without border and with
// rounded corners. One style draws the bar and every drop-down below it; the items are the
// toolkit's menu items (TVmMenuItem), whose click handler tells a title from a command.
//
// An item is a title when it is not on the bar itself, has no click handler, is not a separator
// ("-") and has no sub-menu. While a menu of the bar is open, the menu animation of our own
// application is off (the installed NotifyEnterLoop hook does it; nothing outside is touched).

#include <QMenuBar>
#include <QProxyStyle>
#include <functional>
#include <vector>

#include "menu_popup.h"

class TVmMainMenu;

// Sizes and drawing of the bar and its drop-downs.
class TVmStyleMenuPrincipal : public QProxyStyle {
 public:
  explicit TVmStyleMenuPrincipal(TVmMainMenu* AMenu);
  QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ATaille,
                         const QWidget* AWidget) const override;
  int pixelMetric(PixelMetric AMetrique, const QStyleOption* AOption, const QWidget* AWidget) const override;
  void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                     const QWidget* AWidget) const override;
  void drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                   const QWidget* AWidget) const override;
  int styleHint(StyleHint AIndice, const QStyleOption* AOption, const QWidget* AWidget,
                QStyleHintReturn* ARetour) const override;

 private:
  TVmMainMenu* FMenu;
};

class TVmMainMenu : public QMenuBar {
  Q_OBJECT
 public:
  explicit TVmMainMenu(QWidget* AOwner = nullptr);
  ~TVmMainMenu() override;

  // A new drop-down on the bar (owned by the bar).
  QMenu* AjouterMenu(const QString& ACaption);

  // The images of the items (16 x 16); nil while the menu's own list (the check mark) is in use.
  const std::vector<QPixmap>* Images() const;
  void SetImages(const std::vector<QPixmap>* AImages);
  // The list in use: the one given, else the menu's own.
  const std::vector<QPixmap>& ListeImages() const { return FImagesDonnees ? FImages : FImagesPropres; }

  // The room left on each side of a caption on the bar.
  static constexpr int MargeBarre = 6;
  int MenuItemHeight = 21;
  int SeparatorHeight = 10;
  int BarWidth = 26;
  TColor BarColor;
  TColor Color = 0xFFFFFF;
  TColor EndGradientColor = 0;
  bool Degrade = true;
  TColor SeparatorColor = 0x808080;
  TColor SelectedBorderColor;
  TColor SelectedColor;
  TColor SelectedFontColor = 0xFFFFFF;
  TColor FontColor = 0xFFFFFF;
  TColor BorderColor = 0;
  TColor CheckedColor = 0;
  bool FlatMenu = false;
  QString FontName = QStringLiteral("Arial");
  int FontSize = 9;
  bool UseSystemFont = true;
  int RayonCourbure = 8;
  QFont FontMenuTitre;
  // Called with true when a menu of the bar opens from nothing, false when the last one closes.
  std::function<void(bool AEntree)> NotifyEnterLoop;

  // The application's handler for NotifyEnterLoop: our menu animation off while a menu is open.
  void GererAnimationMenu(bool AEntree);

  // Whether an item is a title (drawn centred and bold, never selected).
  bool EstTitre(const QAction* AItem) const;
  // The size an item measures: the bar's items their caption; drop-down items their caption, their
  // shortcut, the bar and 40 pixels; the first item of a drop-down 4 pixels taller.
  QSize MesurerItem(const QString& ACaption, const QString& ARaccourci, bool ASeparateur, bool ASurBarre,
                    bool APremier) const;
  // The caption font of the items.
  QFont PoliceItems() const;
  // The side bar's width for an item: BarWidth, or its image's width + 2 when larger.
  int LargeurBarre(const QAction* AItem) const;
  // Applies the colours and the window shape to every drop-down again.
  void AppliquerReglages();

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void actionEvent(QActionEvent* AEvenement) override;

 private:
  friend class TVmStyleMenuPrincipal;
  void InstallerMenu(QMenu* AMenu);
  void AjusterFenetre(QMenu* AMenu);
  void DessinerItem(QPainter& ACanvas, const QStyleOptionMenuItem& AOption, const QWidget* AWidget) const;
  void DessinerItemBarre(QPainter& ACanvas, const QStyleOptionMenuItem& AOption) const;

  TVmStyleMenuPrincipal* FStyle;
  std::vector<QPixmap> FImages;
  std::vector<QPixmap> FImagesPropres;
  bool FImagesDonnees = false;
  std::vector<QPointer<QMenu>> FMenus;
  int FMenusOuverts = 0;
  bool FAnimationCoupee = false;
  bool FAnimationEtait = false;
  bool FFonduEtait = false;
};
