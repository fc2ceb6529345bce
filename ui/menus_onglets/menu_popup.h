#pragma once
// Context menus drawn by the toolkit: TVmPopupMenu paints every item itself (a coloured side bar,
// a gradient or flat background, a selection box, separator lines, centred title items, check
// marks and images) in a flat window with rounded corners. TVmSkinPopupMenu takes its colours
// from the skin of the control it pops up on. TMenuUtilitaires holds the drawing primitives and
// item helpers the main menu shares.
//
// An item is a title when it has no click handler, is not a separator ("-") and has no sub-menu.
// While a menu is open, the menu animation of our own application is off; it comes back when the
// menu closes (nothing outside the application is touched).

#include "couleurs.h"
#include "skin_data.h"

#include <QAction>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>

#include <functional>
#include <vector>

// An item of the toolkit's menus: a click handler is a connection to triggered; an image of the
// menu's image list by index, or a bitmap of its own.
class TVmMenuItem : public QAction {
  Q_OBJECT
 public:
  explicit TVmMenuItem(const QString& ACaption, QObject* AParent = nullptr);
  // The item's click handler, run when the item is triggered.
  void SetOnClick(std::function<void()> AOnClick) { FOnClick = std::move(AOnClick); }
  bool AOnClick() const { return bool(FOnClick); }
  int ImageIndex = -1;
  QImage Bitmap;

 private:
  std::function<void()> FOnClick;
};

enum TMenuAnimation { maNone, maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop };

class TVmPopupMenu;

// Sizes of the owner-drawn items and a window without margins.
class TVmStyleMenu : public QProxyStyle {
 public:
  explicit TVmStyleMenu(TVmPopupMenu* AMenu);
  QSize sizeFromContents(ContentsType AType, const QStyleOption* AOption, const QSize& ATaille,
                         const QWidget* AWidget) const override;
  int pixelMetric(PixelMetric AMetrique, const QStyleOption* AOption, const QWidget* AWidget) const override;

 private:
  TVmPopupMenu* FMenu;
};

class TVmPopupMenu : public QMenu {
  Q_OBJECT
 public:
  explicit TVmPopupMenu(QWidget* AOwner = nullptr);
  ~TVmPopupMenu() override;

  // Shows the menu at a screen point and returns when it has closed.
  virtual void Popup(int x, int y);

  // The images of the menu's items (one size for all).
  void SetImages(const std::vector<QPixmap>& AImages, QSize ATaille);
  QSize TailleImages() const { return FTailleImages; }

  bool OwnerDraw() const { return true; }
  void SetOwnerDraw(bool) {}
  void SetMenuAnimation(TMenuAnimation AAnimation) {
    if (AAnimation == maNone) FMenuAnimation = AAnimation;
  }
  TMenuAnimation MenuAnimation() const { return FMenuAnimation; }

  // The item's helpers.
  bool EstTitre(const QAction* AItem) const;
  static bool EstSeparateur(const QAction* AItem);
  // The side bar's width: BarWidth, widened to the images' width + 2 when they are wider.
  int LargeurBarre() const;
  // The height and width an item measures (the first item of a menu 4 pixels taller).
  QSize MesurerItem(const QAction* AItem, bool APremier) const;
  // The text shown for an item (OnCustomText, else its caption).
  QString TexteItem(QAction* AItem) const;

  int MenuItemHeight = 21;
  int SeparatorHeight = 21;
  int BarWidth = 20;
  TColor BarColor;
  TColor Color = 0x008000;
  TColor EndGradientColor = 0;
  bool Degrade = true;
  TColor SeparatorColor = 0xFF0000;
  TColor CheckedColor = 0;
  TColor SelectedColor = 0x0000FF;
  TColor SelectedBorderColor = 0xFF00FF;
  TColor SelectedFontColor = 0xFFFFFF;
  TColor FontColor = 0;
  TColor BorderColor = 0x00FFFF;
  bool FlatMenu = true;
  int RayonCourbure = 8;
  QString FontName = QStringLiteral("Arial");
  int FontSize = 9;
  bool UseSystemFont = true;
  QFont FontMenuTitre;
  bool PositionnementLikeBarMenu = false;
  std::function<void(TVmPopupMenu*)> OnPopupClosed;
  std::function<void(TVmPopupMenu*)> OnInitBeforePopup;
  std::function<QString(QAction*)> OnCustomText;
  std::function<TColor(QAction*)> OnCustomFontColorNonSelected;
  std::function<QFont::Weight(QAction*)> OnCustomStyleColorNonSelected;

  // The menu window's outline: a rounded rectangle whose top-left corner is square.
  static QRegion RegionFenetre(const QSize& ATaille, int ARayonCourbure);

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void hideEvent(QHideEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void actionEvent(QActionEvent* AEvenement) override;
  // Draws one item in its rectangle.
  void DessinerItem(QPainter& ACanvas, QAction* AItem, QRect ARect, bool ASelectionne, bool APremier, bool ADernier);

 private:
  void AjusterFenetre();
  void CouperAnimation();
  void RestaurerAnimation();
  void AppliquerFond();
  TVmStyleMenu* FStyle;
  TMenuAnimation FMenuAnimation = maNone;
  std::vector<QPixmap> FImages;
  QSize FTailleImages;
  bool FAjustementEnAttente = false;
  bool FEnPopup = false;
  QPoint FPointPopup;
  // The application's menu effects while a menu is open, restored when it closes.
  bool FAnimationCoupee = false;
  bool FAnimationEtait = false;
  bool FFonduEtait = false;
};

// Colours of a popup menu from a colour set (the flat and the gradient looks).
void AppliquerCouleursMenuJeu(TVmPopupMenu& AMenu, const TJeuxCouleurs& AJeu, bool ADegrade);

// A popup menu dressed in the skin of the control it pops up on.
class TVmSkinPopupMenu : public TVmPopupMenu {
  Q_OBJECT
 public:
  using TVmPopupMenu::TVmPopupMenu;
  void Popup(int x, int y) override;
  // The control the menu pops up for (else the menu's owner).
  QPointer<QWidget> PopupComponent;
  // Takes the colours from the control's skin; false (colours kept) without a skinned ancestor.
  bool PrendreCouleurs();
};

class TMenuUtilitaires {
 public:
  TMenuUtilitaires() = delete;
  // Gives the menu's drawing to an item and, recursively, to its sub-items.
  static void Menu_SetItemEvent(QAction* AMenuItem, TVmPopupMenu* AMenu);
  static void Menu_DrawBackGround(QPainter& ACanvas, const QRect& ARect, TColor AColor);
  static void Menu_DrawBorder(QPainter& ACanvas, const QRect& ARect, TColor AColor);
  static void Menu_DrawLineItem(QPainter& ACanvas, const QRect& ARect, bool AGaucheADroite, int ABarWidth,
                                TColor AColor);
  // The system's menu font and the menu text colour.
  static void Menu_GetSystemFont(TPolice& AFont);
  static int GetLastVisibleMenuIndex(const QMenu* AMenuItem);
  static int GetFirstVisibleMenuIndex(const QMenu* AMenuItem);
  static bool IsLastMenuVisible(const QAction* AMenuItem);
};
