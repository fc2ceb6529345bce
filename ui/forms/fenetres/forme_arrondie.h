#pragma once
// The rounded forms: TVmCustomFormArrondie is the toolkit's borderless top-level window (a
// frameless dialog without drop shadow) with rounded corners and a coloured outline; its title
// band is a real child at (4, 4) and the content goes in Client(), below the band, inside the
// border width. The window moves through its band, resizes through its edges and its grip when
// Resizeable, and Escape closes it (through close(), so a screen can refuse) unless it has its own
// key handler. Every change of the band asks for one coalesced refresh after the current event.
// TVmSkinFormArrondie binds it to the skin data; its band is a dialog band, active with the window.
// Forms are made through ClasseFiche<F>() so that Initialiser runs as the form's own.

#include "arrondi.h"
#include "panel_titre.h"
#include "skinnable.h"

#include <QDialog>
#include <QKeyEvent>

#include <functional>
#include <optional>

class QScreen;

// Where a window opens. ContenirDansZone moves a window of ATaille wholly inside AZone (one larger
// than the zone keeps its top-left corner inside); CalculerPlacementFenetre centres it on its
// owner's rectangle when it has one, else on the work area, then keeps it inside the work area.
QPoint ContenirDansZone(const QPoint& APosition, const QSize& ATaille, const QRect& AZone);
QPoint CalculerPlacementFenetre(const QSize& ATaille, const QRect& AZoneTravail, const std::optional<QRect>& AProprietaire);
// The kind of native window a rounded form is shown as: a dialog (kept above its owner, out of
// the task bar) when it has an owner, is modal or stays on top (a wait screen, a pick list);
// otherwise a window of its own, in the task bar, as a main window is.
Qt::WindowType GenreFenetreArrondie(bool AAvecProprietaire, bool AModale, bool AAuDessus);

// Waits until the window system shows a window that was just shown, then paints it at once: what
// follows (a task on the main thread under a wait window) starts with the window on screen and
// painted. Without waiting, a window shown just before a task stays blank until the task ends:
// nothing is painted before the window system exposes it. The wait turns an event loop that takes
// neither input nor sockets, at most ADelai milliseconds; true when the window was exposed.
bool AttendreFenetreAffichee(QWidget* AFenetre, int ADelai = 1000);

// A move or a resize of a window by the window manager, following the pointer from the press that
// asks for it. The window system's idea of where the window is is first brought back to the
// window's own place: under some managers the first window mapped keeps the place of the frame it
// was put in, and the move would then jump by the window's position. False where the platform
// does not do it (the caller moves the window itself).
bool DemarrerDeplacementSysteme(QWidget* AFenetre);
bool DemarrerRedimensionnementSysteme(QWidget* AFenetre, Qt::Edges ABords);

// Hit-test answers.
enum : int {
  HTCLIENT = 1, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTBOTTOM = 15, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTOBJECT = 19
};

class TVmCustomFormArrondie : public QDialog, public TArrondissableDelegue {
 public:
  explicit TVmCustomFormArrondie(QWidget* AParent = nullptr);
  ~TVmCustomFormArrondie() override;

  // The defaults (run by the factory after construction).
  virtual void Initialiser();
  virtual TVmCustomPanelTitre* CreerBarreDeTitre();
  virtual TVmFlatBoutonImage* AjouterBoutonPersoTitre(int APosition, const QString& ANom);
  virtual void SupprimerBoutonPersoTitre(const QString& ANom);
  TVmFlatBoutonImage* GetBoutonPersoTitre(const QString& ANom) const;

  TVmCustomArrondi& Arrondi() const override { return *FArrondi; }
  TVmCustomPanelTitre* BarreDeTitre() const { return FBarre; }
  QWidget* Client() const { return FClient; }

  bool AvecTitre() const { return FAvecTitre; }
  void SetAvecTitre(bool AValeur);
  bool Resizeable() const { return FResizeable; }
  void SetResizeable(bool AValeur) { FResizeable = AValeur; }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int AValeur);
  TColor Color() const { return FCouleur; }
  void SetColor(TColor ACouleur);
  QString IdentifiantAide() const { return FIdentifiantAide; }
  // Set once the band's height has changed.
  bool HauteurBandeauChangee() const { return FHauteurBandeauChangee; }

  // The band's height when shown, 0 otherwise.
  int HauteurBandeau() const;
  // The client rectangle (below the band, inside the border width) in the window's coordinates.
  QRect RectangleClient() const;
  QRect RectangleGrip() const;
  // The hit test, a pure function of the point in client coordinates and the geometry.
  struct TGeometrieTest {
    QSize Fenetre;       // outer width and height
    QRect Bandeau;       // band rectangle in client coordinates (empty: no band shown)
    bool SurBoutonBandeau = false;  // a visible flat button of the band is under the point
    bool Resizeable = false;
    int HauteurBandeau = 0;
    QRect Grip;          // in client coordinates
  };
  static int TestZone(const QPoint& AClient, const TGeometrieTest& AGeometrie, int ADefaut = HTCLIENT);
  // The hit test of a point of the window.
  int TestZoneFenetre(const QPoint& APoint) const;

  // Asks for one refresh of the band after the current event, however many ask.
  void PosterMessageBandeau();
  int NombreRafraichissementsBandeau() const { return FRafraichissements; }

  // Escape closes the form unless this is assigned (a form's own key handler replaces it).
  std::function<void(QKeyEvent* AEvenement)> OnKeyDown;
  TNotifyEvent OnBoutonAideTitreClick, OnBoutonMaximiserTitreClick, OnBoutonFermerTitreClick,
      OnBoutonConfigutationTitreClick;

 protected:
  void SetIdentifiantAideInterne(const QString& AIdentifiant) { FIdentifiantAide = AIdentifiant; }
  // A form that keeps itself on the screen by its own rule (shortening its content rather than
  // moving) keeps the place its creator gave it when it opens.
  void SetGardeSaPlace(bool AValeur) { FGardeSaPlace = AValeur; }
  void BasculerMaximiser();
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  // Opening: scaled down to the work area when larger, then placed: centred
  // on its owner, else on the work area, the first time, wholly inside the work area every time.
  void showEvent(QShowEvent* AEvenement) override;
  // Before each showing, the native window's kind follows GenreFenetreArrondie.
  void setVisible(bool AVisible) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  virtual void RafraichirBandeau();

 private:
  void Disposer();
  void ReduireALEcran();
  void PlacerALOuverture();
  void AjusterGenreFenetre();
  QWidget* ProprietaireOuverture() const;
  QScreen* EcranDOuverture() const;
  void ChangementHauteurBandeau(int AAncienne, int ANouvelle);
  bool Deplacer(QMouseEvent* AEvenement);

  std::unique_ptr<TVmCustomArrondi> FArrondi;
  QRegion FRegion;
  TVmCustomPanelTitre* FBarre = nullptr;
  QWidget* FClient = nullptr;
  bool FAvecTitre = true;
  bool FResizeable = false;
  int FBorderWidth = 4;
  TColor FCouleur;
  QString FIdentifiantAide;
  QSize FTailleGrip{16, 16};
  bool FHauteurBandeauChangee = false;
  bool FPlacee = false;
  bool FGardeSaPlace = false;
  bool FRafraichissementPoste = false;
  int FRafraichissements = 0;
  // The manual move or resize when the platform does not do it.
  int FZoneSaisie = 0;
  QPoint FOrigineSouris;
  QRect FOrigineGeometrie;
};

class TVmSkinFormArrondie : public TVmCustomFormArrondie, public TRelaisSkinnable {
 public:
  explicit TVmSkinFormArrondie(QWidget* AParent = nullptr);
  void Initialiser() override;
  TVmCustomPanelTitre* CreerBarreDeTitre() override;


  QString Caption() const { return BarreDeTitre() ? BarreDeTitre()->Caption() : QString(); }
  void SetCaption(const QString& ACaption);
  bool Aide() const { return BarreDeTitre() && BarreDeTitre()->BoutonAide(); }
  void SetAide(bool AValeur);
  bool Configuration() const { return BarreDeTitre() && BarreDeTitre()->BoutonConfiguration(); }
  void SetConfiguration(bool AValeur);
  bool Fermer() const { return BarreDeTitre() && BarreDeTitre()->BoutonFermer(); }
  void SetFermer(bool AValeur);
  bool Maximiser() const { return BarreDeTitre() && BarreDeTitre()->BoutonMaximiser(); }
  void SetMaximiser(bool AValeur);
  bool DblClickTitreMaximiser() const { return BarreDeTitre() && bool(BarreDeTitre()->OnDblClick); }
  void SetDblClickTitreMaximiser(bool AValeur);
  void SetImage(const QImage& AImage);
  void SetIdentifiantAide(const QString& AIdentifiant);

  std::function<void(TVmbsSkinData* ASkinData)> OnPostInitSkinData;

 protected:
  bool event(QEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
};

// Finders of components by name, asked in turn by TrouverComposantGlobal (a reference to a
// component of another window); each answers nil when it knows none of that name.
using TChercheurComposantGlobal = QObject* (*)(const QString& ANom);
void InscrireChercheurComposantGlobal(TChercheurComposantGlobal AChercheur);
void DesinscrireChercheurComposantGlobal(TChercheurComposantGlobal AChercheur);
QObject* TrouverComposantGlobal(const QString& ANom);

// The forms' finder: the first window of the application (never a widget placed inside another)
// whose name equals the name, case ignored; nil when none.
QObject* ChercherFicheParNom(const QString& ANom);
// Inscribes the forms' finder for as long as the application runs (taken out when it ends).
void InscrireChercheurFiches();
