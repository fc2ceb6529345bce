#pragma once
// The tab controls of the display model. TVmControleCollectionAffichage draws any collection as a
// row of windowless tabs with a rounded right end, painted by the panel itself and hit-tested with
// the same region functions; hovering a tab opens, after a delay, a menu of the item's children;
// clicking a tab activates its item. TVmControleOngletsEtAffichages shows the tabs of one work
// group over a coloured band, with marks for the displays of every tab and, beside the caption of
// the current tab, one image button per visible display.
//
// The hover menu runs on one program-wide 100 ms timer; its decisions are a state machine of their
// own (TMachineSurvolOnglet) fed with the time of an injectable clock. A hover menu is closed with
// its own close and freed once closed; nothing else is ever freed on request.

#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "affichage_modele.h"
#include "bouton_image.h"
#include "menu_popup.h"

class TVmControleCollectionAffichage;

using TNotifyQueryActionObjetAffichage =
    std::function<void(QObject* ASender, TObjetAffichage* AObjetAffichage, bool& AActiver)>;
using TNotifyActionObjetAffichage = std::function<void(QObject* ASender, TObjetAffichage* AObjetAffichage)>;

enum TAlignementOnglets { aoGauche, aoDroite };

// The layout of a row of tabs: the caption mode chosen and every tab's left edge and width, in
// collection order.
struct TDispositionOnglets {
  int Mode = 0;
  std::vector<int> Gauches;
  std::vector<int> Largeurs;
};
// AWidths[i] holds the widths of tab i (collection order) in mode 0 (full captions) and mode 1.
TDispositionOnglets DisposerOnglets(const std::vector<std::array<int, 2>>& ALargeurs, int ALargeurControle,
                                    int AChevauchement, TAlignementOnglets AAlignement);
// The width a caption needs: its text width, the margin and the radius, at least 40.
int LargeurLibelleOnglet(int ALargeurTexte, int AMargeTexte, int ARayonCourbure);
// The width of a tab of the work-group control with b visible displays.
int LargeurOngletAffichages(int ALargeurLibelle, int ANombreAffichages, bool ACourantActif, int AMargeTexte,
                            int ARayonCourbure);
// The outlines of the two kinds of tab, at the origin.
QRegion RegionGraphicTab(int W, int H, int R);
QRegion RegionGraphicOnglet(int W, int H, int R);

// The hover rules, without a timer: what one tick of the hover timer does.
struct TEntreesSurvolOnglet {
  bool ApplicationActive = true;
  bool BoutonGaucheEnfonce = false;
  bool EnDestruction = false;
  bool MenuVisible = false;
  // The cursor over the control, inside the tab or its menu zone.
  bool CurseurDansOngletOuZone = false;
  // The cursor over a menu window.
  bool CurseurSurMenu = false;
  bool CurseurDansOnglet = false;
};
enum class TActionSurvolOnglet { Rien, Arreter, Ouvrir, FermerMenu, Quitter };

class TMachineSurvolOnglet {
 public:
  static constexpr int Delai = 1500;
  static constexpr int Intervalle = 100;
  // Entering a tab: the hover time starts again.
  void Entrer() { FAccumule = 0; }
  void Quitter() { FAccumule = 0; }
  TActionSurvolOnglet Tick(qint64 AMaintenant, const TEntreesSurvolOnglet& AEntrees);
  // A hover menu closed at that time.
  void MenuFerme(qint64 AMaintenant) { FFermeA = AMaintenant; }
  int Accumule() const { return FAccumule; }

 private:
  int FAccumule = 0;
  std::optional<qint64> FFermeA;
};

// A windowless tab: the panel paints it and tests points against its region.
class TGraphicTab {
 public:
  TGraphicTab(TVmControleCollectionAffichage* AControle, TObjetAffichage* AObjet);
  virtual ~TGraphicTab();
  TObjetAffichage* Objet() const { return FObjet; }
  TVmControleCollectionAffichage* Controle() const { return FControle; }
  QRect Geometrie;  // in the panel
  QString Caption;
  bool Enabled = true;
  bool Survole = false;
  bool BoutonGauche = false;
  bool EnDestruction = false;

  virtual TVmPopupMenu* CreerMenu();
  // Whether a panel point lies in the strip that leads to the menu (never, here).
  virtual bool DansZoneMenu(const QPoint& APoint) const;
  virtual void Clic();
  virtual QRegion CreerRegion() const;
  virtual TColor CouleurSurvol() const;
  virtual QPoint PositionTexte(const QFontMetrics& AMetriques) const;
  // Where the menu opens, in the panel.
  virtual QPoint PositionMenu() const;
  virtual int LargeurPourMode(int AMode) const;
  // Whether a panel point lies in the tab's outline.
  virtual bool ContientPoint(const QPoint& APoint) const;
  virtual void Peindre(QPainter& ACanvas);
  bool EstCourant() const { return FObjet->EstCourant(); }
  QString CaptionPourMode(int AMode) const;
  const QFont& PoliceEtat() const;

 protected:
  TVmControleCollectionAffichage* FControle;
  TObjetAffichage* FObjet;
};

class TVmControleOngletsEtAffichages;

// A tab of one work group: square with a rounded top-right corner, marks for its displays.
class TGraphicOnglet : public TGraphicTab {
 public:
  using TGraphicTab::TGraphicTab;
  bool DansZoneMenu(const QPoint& APoint) const override;
  QRegion CreerRegion() const override;
  TColor CouleurSurvol() const override;
  QPoint PositionTexte(const QFontMetrics& AMetriques) const override;
  QPoint PositionMenu() const override;
  int LargeurPourMode(int AMode) const override;
  void Peindre(QPainter& ACanvas) override;
  int NombreAffichagesVisibles() const;
  // The caption's own width in a mode (without the room for displays).
  int LargeurLibelle(int AMode) const;
};

// The hover timer shared by every tab of the program.
class TUTabTimer : public QObject {
  Q_OBJECT
 public:
  static TUTabTimer& Instance();
  // The clock in milliseconds (the monotonic clock unless replaced).
  std::function<qint64()> Horloge;
  // The inputs of a tick (read from the cursor and the windows unless replaced).
  std::function<TEntreesSurvolOnglet(TGraphicTab*)> LireEntrees;
  TMachineSurvolOnglet Machine;
  TGraphicTab* Onglet() const { return FOnglet; }
  QTimer Timer;
  void Demarrer(TGraphicTab* AOnglet);
  void Arreter();
  // A tab leaves: it is forgotten.
  void Oublier(TGraphicTab* AOnglet);
  // Runs one tick now.
  void Tick();
  QPointer<TVmPopupMenu> Menu;

 private:
  TUTabTimer();
  TGraphicTab* FOnglet = nullptr;
};

class TVmControleCollectionAffichage : public QWidget {
  Q_OBJECT
 public:
  explicit TVmControleCollectionAffichage(QWidget* AParent = nullptr);
  ~TVmControleCollectionAffichage() override;

  void SetCollectionAffichage(TCollectionAffichage* ACollection);
  TCollectionAffichage* CollectionAffichage() const { return FCollection; }
  virtual void Actualiser(bool ASansReconstruire);
  TGraphicTab* GraphicsObjetAffichage(const TObjetAffichage* AObjetAffichage) const;
  // The tabs, in reverse collection order.
  const std::vector<std::unique_ptr<TGraphicTab>>& Onglets() const { return FOnglets; }
  TGraphicTab* OngletEn(const QPoint& APoint) const;
  int ModeLibelles() const { return FMode; }

  TColor Color;
  TColor CouleurNonSelectionne = 0xC0C0C0;
  TNotifyQueryActionObjetAffichage OnQueryPageActivate;
  // Told when OnQueryPageActivate refused an activation asked on the control (a tab's click, a
  // display button's, a hover menu's item), with what asks for it again: the owner may keep it for
  // when what refused has passed. Without it the click is simply lost.
  std::function<void(std::function<void()> ARefaire)> OnActivationRefusee;
  TNotifyActionObjetAffichage OnPageActivate;
  TNotifyActionObjetAffichage OnPageEnter;
  TNotifyActionObjetAffichage OnPageLeave;
  TAlignementOnglets Alignement = aoGauche;
  int Chevauchement = 5;
  int HauteurOnglet() const { return FHauteurOnglet; }
  virtual void SetHauteurOnglet(int AHauteur);
  int RayonCourbure = 13;
  int MargeTexte = 10;
  bool CocheSurMenuObjetCourant = false;

  QFont Police;
  QFont PoliceSelection;
  QFont PoliceDesactive;
  QFont PoliceSurvol;
  TColor CouleurPolice = 0;
  TColor CouleurPoliceSelection = 0;
  TColor CouleurPoliceDesactive = 0x808080;
  TColor CouleurPoliceSurvol = 0xFFFFFF;

  void Disposer();
  // Hover: the tab under the mouse, leaving the others first.
  void EntrerOnglet(TGraphicTab* AOnglet);
  void QuitterOnglet(TGraphicTab* AOnglet);
  // Opens the hover menu of a tab at once.
  void OuvrirMenu(TGraphicTab* AOnglet);
  // Asks OnQueryPageActivate; refused, hands ARefaire (when given) to OnActivationRefusee.
  virtual bool DemanderActivation(TObjetAffichage* AObjet, std::function<void()> ARefaire = {});
  virtual void SignalerActivation(TGraphicTab* AOnglet, bool AImmediat);

 protected:
  virtual std::unique_ptr<TGraphicTab> CreerOnglet(TObjetAffichage* AObjet);
  virtual void ViderOnglets();
  virtual void OrdonnerOnglets();
  virtual void ModeLibellesChange() {}
  virtual void DefinirCouleursPolices();
  virtual void PeindreFond(QPainter& ACanvas);
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void leaveEvent(QEvent* AEvenement) override;
  void contextMenuEvent(QContextMenuEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  virtual void EnabledChange();

  TCollectionAffichage* FCollection = nullptr;
  std::vector<std::unique_ptr<TGraphicTab>> FOnglets;
  // Painting order, the last on top.
  std::vector<TGraphicTab*> FOrdre;
  int FMode = 0;
  int FHauteurOnglet = 20;
};

class TVmFlatBoutonImageOptim : public TVmFlatBoutonImage {
  Q_OBJECT
 public:
  using TVmFlatBoutonImage::TVmFlatBoutonImage;
  // The display's position in its collection.
  int Tag = 0;
};

class TVmControleOngletsEtAffichages : public TVmControleCollectionAffichage {
  Q_OBJECT
 public:
  explicit TVmControleOngletsEtAffichages(QWidget* AParent = nullptr);
  ~TVmControleOngletsEtAffichages() override;
  void SetOnglets(TOnglets* AOnglets);
  TGroupeDeTravail* GroupeDeTravail() const { return FGroupe; }
  void SetHauteurOnglet(int AHauteur) override;
  void Actualiser(bool ASansReconstruire) override;
  bool DemanderActivation(TObjetAffichage* AObjet, std::function<void()> ARefaire = {}) override;
  void SignalerActivation(TGraphicTab* AOnglet, bool AImmediat) override;

  TNotifyActionObjetAffichage OnAffichageActivate;

  void ConstruireBoutonsAffichages(TGraphicTab* AOnglet, bool AImmediat);
  void PlacerBoutonsAffichages(TGraphicTab* AOnglet, bool AImmediat);
  void ClicBoutonAffichage(TVmFlatBoutonImageOptim* ABouton);
  const std::vector<TVmFlatBoutonImageOptim*>& BoutonsAffichages() const { return FBoutons; }
  TVmFlatBoutonImageOptim* BoutonPresse() const;
  bool Reconstruction() const { return FReconstruction; }
  bool PlacementEnCours() const { return FPlacement.Onglet != nullptr; }

 protected:
  std::unique_ptr<TGraphicTab> CreerOnglet(TObjetAffichage* AObjet) override;
  void OrdonnerOnglets() override;
  void ModeLibellesChange() override;
  void DefinirCouleursPolices() override;
  void PeindreFond(QPainter& ACanvas) override;
  void EnabledChange() override;
  void ViderOnglets() override;

 private:
  void ViderBoutons();
  void PlacerBouton(std::size_t AIndex, int& x);
  void EtapePlacement();
  void InvaliderBande(const TVmFlatBoutonImageOptim* ABouton);
  TGraphicTab* OngletCourant() const;

  TGroupeDeTravail* FGroupe = nullptr;
  std::vector<TVmFlatBoutonImageOptim*> FBoutons;
  bool FReconstruction = false;
  TVmFlatBoutonImageOptim* FBoutonSurvole = nullptr;
  // The placement of the buttons one after the other.
  struct {
    TGraphicTab* Onglet = nullptr;
    std::size_t Suivant = 0;
    int x = 0;
  } FPlacement;
  QTimer FTimerPlacement;

  friend class TGraphicOnglet;
};
