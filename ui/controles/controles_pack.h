#pragma once
// The toolkit's skinned controls: each joins the skinnable binding (it takes the skin data of its
// nearest skinned ancestor) and paints itself from the colour set. The button is the toolkit's
// own (width from its caption, Default and Cancel, radio groups, alignment groups, glyph strips);
// the others are Qt controls with the few behaviours the toolkit adds: the gauge's colour, the
// combo box's drop-down width, the edits' context menu and the Home sent on leaving, the numeric
// edit's decimal key and out-of-range event. The drawing helpers they share come first.

#include "alignement.h"
#include "liste_saisies.h"
#include "menu_popup.h"
#include "skinnable.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>

#include <functional>

class QPainter;

ORB_CHAINE_RESSOURCE(VmbsUtils_RS_Annuler, "VmbsUtils", "VmbsUtils_RS_Annuler", "Annuler");
ORB_CHAINE_RESSOURCE(VmbsUtils_RS_Couper, "VmbsUtils", "VmbsUtils_RS_Couper", "Couper");
ORB_CHAINE_RESSOURCE(VmbsUtils_RS_Copier, "VmbsUtils", "VmbsUtils_RS_Copier", "Copier");
ORB_CHAINE_RESSOURCE(VmbsUtils_RS_Coller, "VmbsUtils", "VmbsUtils_RS_Coller", "Coller");
ORB_CHAINE_RESSOURCE(VmbsUtils_RS_Supprimer, "VmbsUtils", "VmbsUtils_RS_Supprimer", "Supprimer");
ORB_CHAINE_RESSOURCE(VmbsUtils_RS_SelectionnerTout, "VmbsUtils", "VmbsUtils_RS_SelectionnerTout", "Sélectionner tout");
void DeclarerChainesControlesPack();

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// An action of an action list that has images: its image is the list's picture of its number, all
// pictures of the list being of one size.
class TVmbsAction : public QAction {
  Q_OBJECT
 public:
  using QAction::QAction;
  int ImageIndex = -1;
  std::vector<QImage> Images;
  QSize TailleImages{16, 16};
};
// Left or right only.
using TLeftRight = TAlignment;

class TVmbsUtils {
 public:
  TVmbsUtils() = delete;
  // The parent's background under the control (and its painting when asked).
  static void DessinerFondParent(QPainter& ACanvas, QWidget* AControl, bool APeindre);
  // Where glyph frame and caption go, as a speed button places them.
  static void CalculerDispositionGlyphe(const QFont& AFont, const QRect& ARect, int AMarge, bool APresse,
                                        const QSize& AGlyphe, const QString& ACaption, TButtonLayout ALayout,
                                        int AEspacement, QPoint& APositionGlyphe, QRect& ARectTexte);
  static void DessinerGlypheEtTexte(QPainter& ACanvas, const QRect& ARect, int AMarge, bool APresse, int ANumeroImage,
                                    int ANombreImages, const QImage& AGlyphe, const QString& ACaption,
                                    TButtonLayout ALayout, int AEspacement);
  // A dotted rectangle (every other pixel of the border) in a colour.
  static void DessinerRectangleFocus(QPainter& ACanvas, const QRect& ARect, TColor ACouleur, bool ADebut);
  // Mode 0: rounded rectangle (0, 0, w + 1, h + 1) with a 5 x 5 ellipse; mode 1: the rectangle
  // less stair-step corners (left 2 then 1 pixels, right 3, 2 then 1).
  static QRegion CreerRegionControle(const QSize& ATaille, int AMode);
};

// What every member shares: the binding on the skinned base, lazy skinning, the region.
class TVmbsControleSkinne : public TbsSkinControle {
 protected:
  TVmbsControleSkinne(QWidget* AControle, int AModeRegion) : FSkinnable(AControle, this), FModeRegion(AModeRegion) {}
  void TraiterEvenementSkin(QWidget* AControle, QEvent* AEvenement);
  TVmBSCustomSkinnable FSkinnable;
  int FModeRegion;  // -1: none
};

#define ORB_ISKINNABLE_PAR(Membre)                                                                          \
  TVmbsSkinData* GetVmSkinData() const override { return Membre.GetVmSkinData(); }                           \
  void SetVmSkinData(TVmbsSkinData* ASkinData) override { Membre.SetVmSkinData(ASkinData); }                \
  bool IsInitialized() const override { return Membre.IsInitialized(); }                                     \
  TOnInitialiseSkinData GetOnInitialiseSkinData() const override { return Membre.GetOnInitialiseSkinData(); } \
  void SetOnInitialiseSkinData(TOnInitialiseSkinData AEvenement) override {                                  \
    Membre.SetOnInitialiseSkinData(std::move(AEvenement));                                                   \
  }                                                                                                          \
  bool GetUseSkinFont() const override { return Membre.GetUseSkinFont(); }                                   \
  void SetUseSkinFont(bool AValeur) override { Membre.SetUseSkinFont(AValeur); }                             \
  void ResetSkinData(bool ATraiteControleFils) override { Membre.ResetSkinData(ATraiteControleFils); }

class TVmbsSkinButton : public QPushButton, public TVmbsControleSkinne, public ISkinnable {
  Q_OBJECT

 public:
  explicit TVmbsSkinButton(QWidget* AParent = nullptr);
  ~TVmbsSkinButton() override;
  ORB_ISKINNABLE_PAR(FSkinnable)

  bool CanFocused() const { return FCanFocused; }
  void SetCanFocused(bool AValeur);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool AValeur);
  void SetDefault(bool AValeur);
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int AValeur) { FModalResult = AValeur; }
  bool Down() const { return FDown; }
  void SetDown(bool AValeur);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int AValeur);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool AValeur) { FAllowAllUp = AValeur; }
  void SetGlyph(const QImage& AGlyphe, int ANumGlyphs = 1);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout ALayout);
  int Margin() const { return FMargin; }
  // Values below -1 are refused (false).
  bool SetMargin(int AMarge);
  void SetSpacing(int AEspacement);
  bool CharteGraphique() const { return FCharteGraphique; }
  void SetCharteGraphique(bool AValeur);
  TLeftRight GroupeAlignement() const { return FGroupeAlignement; }
  void SetGroupeAlignement(TLeftRight AValeur);
  int GroupeAlignementIndex() const { return FGroupeAlignementIndex; }
  void SetGroupeAlignementIndex(int AValeur) { FGroupeAlignementIndex = AValeur; }
  void SetCaption(const QString& ACaption);
  void SetPolice(const QFont& AFont);
  bool Survol() const { return FSurvol; }
  bool UseSkinSize = true;
  // The action the button follows (caption, enabled state, glyph) and runs when clicked; nil: none.
  QAction* Action() const { return FAction; }
  void SetAction(QAction* AAction);
  const QImage& Glyph() const { return FGlyph; }
  int NumGlyphs() const { return FNumGlyphs; }

  // The click, however it comes (the mouse, the keyboard, the dialog's default button): the form's
  // modal result, then the handlers connected to clicked(), or the action when nothing else is.
  void Click();
  // Width from the caption.
  void AjusterLargeur();
  // The width a button fitted to ACaption in APolice takes: the caption's width and a margin (30,
  // 60 from 26 characters up), at least 75 pixels. Also the message boxes' rule for their buttons.
  static int LargeurAjustee(const QFont& APolice, const QString& ACaption);
  // Lays out the alignment group of this button.
  void DisposerGroupeAlignement();

 protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  bool event(QEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void keyReleaseEvent(QKeyEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;

 private:
  std::vector<TVmbsSkinButton*> Freres(bool AAlignement) const;
  void AppliquerClic();
  void SuivreAction();
  void GlypheDepuisAction();
  QPointer<QAction> FAction;
  QMetaObject::Connection FLienAction;
  bool FCanFocused = true;
  bool FCancel = false;
  int FModalResult = 0;
  bool FDown = false;
  bool FPresse = false;
  bool FSurvol = false;
  bool FLeverAuRelachement = false;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  QImage FGlyph;
  int FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 0;
  bool FCharteGraphique = true;
  TLeftRight FGroupeAlignement = taRightJustify;
  int FGroupeAlignementIndex = -1;
  bool FEnAjustement = false;
  QPointer<QObject> FFenetreFiltre;
};

// A control's skin picture in the current colour set of a skin data: the skin's picture of that
// name + ".bmp" when the skin file has one, else the program's bitmap resource of that name (drawn
// in "Olive") recoloured to the set. Null without skin data or picture.
class TVmbsImageSkin {
 public:
  // Brings the copy up to date (skin data or colour set changed); true when it was remade.
  bool Actualiser(TVmbsSkinData* ASkinData, const QString& ANom);
  QImage Image;

 private:
  TVmbsSkinData* FSkinData = nullptr;
  TJeuxCouleurs FJeu;
  bool FFait = false;
};

// Skin picture: horizontal frames of the bar's height (track, thumb, then the disabled track and
// thumb when the skin has them), turned a quarter for a vertical bar.
class TVmbsSkinScrollBar : public QScrollBar, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinScrollBar(Qt::Orientation AOrientation, QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)
  static inline const QString NomImageSkin = QStringLiteral("BarreDefilementSkin");
  // The frame rectangles of the track and the thumb in a state of the skin picture (the normal
  // ones when disabled and the picture has no disabled frames); empty without a picture.
  static std::pair<QRect, QRect> RectanglesImage(const QImage& AImage, bool AActif);

 protected:
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  void DessinerCurseur(QPainter& ACanvas, const QRect& ACurseur, const QImage& APouce) const;
  TVmbsImageSkin FImage;
};

// Skin picture: the track (left half) and the progress bar (right half). The gauge keeps its own
// copy, whose progress bar is recoloured by one colour pair from its dominant colour to VmCouleur,
// then from each colour to the next one set.
class TVmbsSkinGauge : public QProgressBar, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinGauge(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)
  static inline const QString NomImageSkin = QStringLiteral("JaugeSkin");
  TColor VmCouleur() const { return FVmCouleur; }
  // Recolours the gauge's picture from the previous colour to the new one.
  void SetVmCouleur(TColor ACouleur);
  // The gauge's copy of its skin picture (taken again when the skin data or its set changed).
  const QImage& ImageSkin();
  static QRect ZoneProgression(const QImage& AImage) {
    return QRect(AImage.width() / 2, 0, AImage.width() - AImage.width() / 2, AImage.height());
  }

 protected:
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;

 private:
  void RecolorerProgression(TColor ASource, TColor ADestination);
  TColor FVmCouleur = 0x33FF33;
  TVmbsImageSkin FImage;
};

class TVmbsSkinPanel : public QWidget, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinPanel(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)
  QString Caption;

 protected:
  bool event(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
};

// A panel an in-place editor opens over (EditerTexteControleEdition, EditerEntierControleEdition):
// the editor takes the panel's rectangle 2 pixels in at the left and right, 1 at the top and bottom.
class TVmbsSkinPanelEdit : public TVmbsSkinPanel, public IControleFacadeEdition {
 public:
  explicit TVmbsSkinPanelEdit(QWidget* AParent = nullptr);
  // The client area, 2 pixels in at the left and right, 1 at the top and bottom (the contents
  // margins, which children placed in contentsRect() follow).
  QRect ClientRect() const { return contentsRect(); }
  // The editor's rectangle, whatever the kind of editor.
  bool GetRectEdition(int AGenre, QRect& ARect) override;
};

class TVmbsSkinSlider : public QSlider, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinSlider(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)

 protected:
  bool event(QEvent* AEvenement) override;
};

// The combo box's drop-down list: white, rounded (mode 0), with a skinned scroll bar.
class TVmbsPopupListBox : public QListView, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsPopupListBox(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)

 protected:
  bool event(QEvent* AEvenement) override;
};

class TVmbsSkinComboBox : public QComboBox, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinComboBox(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)
  bool AutoListSize = true;
  TVmbsPopupListBox* ListBox() const { return FListe; }
  // The drop-down width the list takes (the rule of AutoListSize).
  int LargeurListe() const;
  // The width of the list's scroll bar.
  int LargeurBarreListe() const;
  // No selection, no items.
  void Vider();
  void showPopup() override;

 protected:
  bool event(QEvent* AEvenement) override;

 private:
  TVmbsPopupListBox* FListe;
};

// The edit menu of the edits and of the memos, built each time: "Annuler"; "Couper", "Copier",
// "Coller", "Supprimer"; "Tout sélectionner", each item enabled by the state of its control.
class TVmbsMenuEdition {
 public:
  // The state of the control the menu edits, and what each item runs.
  struct TypeCommandes {
    bool AnnulerPossible = false;
    bool Selection = false;
    bool LectureSeule = false;
    bool CollerPossible = false;  // text on the clipboard (or what the control accepts)
    bool ToutSelectionne = false;
    std::function<void()> Annuler, Couper, Copier, Coller, Supprimer, SelectionnerTout;
  };
  static TVmSkinPopupMenu* Construire(const TypeCommandes& ACommandes, QWidget* AParent);
  // The menu of a line edit.
  static TVmSkinPopupMenu* Construire(QLineEdit* AEdit, QWidget* AParent);
};

class TVmbsSkinEdit : public QLineEdit, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinEdit(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)
  TVmSkinPopupMenu* MenuContextuel() const { return FMenu; }

 protected:
  bool event(QEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;

 private:
  QPointer<TVmSkinPopupMenu> FMenu;
};

using TVmbsSkinMaskEdit = TVmbsSkinEdit;

class TVmbsSkinPasswordEdit : public TVmbsSkinEdit {
 public:
  // Every character shows as a round mark.
  explicit TVmbsSkinPasswordEdit(QWidget* AParent = nullptr) : TVmbsSkinEdit(AParent) {
    MasquerSaisie(this, QChar(CaractereMasqueMotDePasse));
  }
};

class TVmbsSkinNumericEdit : public TVmbsSkinEdit {
 public:
  explicit TVmbsSkinNumericEdit(QWidget* AParent = nullptr) : TVmbsSkinEdit(AParent) {}
  bool Flottant = false;
  double MinValue = 0;
  double MaxValue = 0;
  double Value = 0;
  std::function<void(QObject* ASender)> OnAutoCorrectionMinMax;

 protected:
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;
};

class TVmbsSkinScrollBox : public QScrollArea, public TVmbsControleSkinne, public ISkinnable {
 public:
  explicit TVmbsSkinScrollBox(QWidget* AParent = nullptr);
  ORB_ISKINNABLE_PAR(FSkinnable)

 protected:
  bool event(QEvent* AEvenement) override;
};
