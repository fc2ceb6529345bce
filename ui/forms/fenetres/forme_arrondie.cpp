/*
 * Builds a frameless dialog with rounded corners, a title band, a border and an optional resize
 * grip. It also keeps a small registry of functions that find objects by name. Initialiser creates
 * the band through the virtual CreerBarreDeTitre, and Disposer lays out the band and the client
 * widget FClient. TestZoneFenetre maps a mouse point to an HT* zone code: mousePressEvent either
 * hands that zone to the window system or records it so that Deplacer moves or resizes the window
 * itself. On a non-spontaneous show, the form is first shrunk to the screen and then placed. Band
 * refreshes are gathered into one queued RafraichirBandeau call by PosterMessageBandeau.
 */
#include "forme_arrondie.h"

#include "jeux_couleurs.h"
#include "monsieur_fiche.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Only the Window role of a copy of the palette changes, and the copy is set back, so the other
// roles stay.
void FormeRemplirFond(QWidget* AControle, TColor ACouleur) {
  QPalette p = AControle->palette();
  p.setColor(QPalette::Window, VersQColor(ACouleur));
  AControle->setPalette(p);
}

}  // namespace

// Example: zone (0,0,1920,1040), size 400x300 at (1700,900): x=min(1700,1520)=1520 and
// y=min(900,740)=740. A 2000-wide window gets x=min(x,-80), then max(-80,0)=0.
QPoint ContenirDansZone(const QPoint& APosition, const QSize& ATaille, const QRect& AZone) {
  // The right and bottom edges first, then the left and top ones: a window larger than the zone
  // keeps its top-left corner (and its band) inside it.
  int x = std::min(APosition.x(), AZone.x() + AZone.width() - ATaille.width());
  int y = std::min(APosition.y(), AZone.y() + AZone.height() - ATaille.height());
  x = std::max(x, AZone.x());
  y = std::max(y, AZone.y());
  return QPoint(x, y);
}

// Example: work area 1920x1040, size 424x211 and no owner: the window is centred at ((1920-424)/2,
// (1040-211)/2) = (748,414), since integer division drops the half. It is then clamped into the
// work area.
QPoint CalculerPlacementFenetre(const QSize& ATaille, const QRect& AZoneTravail, const std::optional<QRect>& AProprietaire) {
  const QRect autour = AProprietaire.value_or(AZoneTravail);
  const QPoint centree(autour.x() + (autour.width() - ATaille.width()) / 2,
                       autour.y() + (autour.height() - ATaille.height()) / 2);
  return ContenirDansZone(centree, ATaille, AZoneTravail);
}

namespace {

// Ends a wait once its window is exposed.
class TFinAttenteExposition : public QObject {
 public:
  // The filter is removed in the destructor only while the window still exists, because FFenetre
  // is a QPointer that goes null when the window is destroyed.
  TFinAttenteExposition(QWindow* AFenetre, QEventLoop* ABoucle) : FFenetre(AFenetre), FBoucle(ABoucle) {
    AFenetre->installEventFilter(this);
  }
  ~TFinAttenteExposition() override {
    if (FFenetre) FFenetre->removeEventFilter(this);
  }

 protected:
  // The loop is quit through a queued call, so it ends after the Expose event has been delivered.
  // If the loop is gone by then, the QPointer skips the quit. Returning false lets the window
  // still receive the event.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override {
    if (AObjet == FFenetre && AEvenement->type() == QEvent::Expose)
      QMetaObject::invokeMethod(FBoucle, [boucle = QPointer<QEventLoop>(FBoucle)] {
        if (boucle) boucle->quit();
      }, Qt::QueuedConnection);
    return false;
  }

 private:
  QPointer<QWindow> FFenetre;
  QEventLoop* FBoucle;
};

// All four are needed: visible, a native window exists, that window is exposed, and the widget is
// mapped.
bool FenetreExposee(const QWidget* AFenetre) {
  return AFenetre->isVisible() && AFenetre->windowHandle() != nullptr && AFenetre->windowHandle()->isExposed() &&
         AFenetre->testAttribute(Qt::WA_Mapped);
}

}  // namespace

// Waits up to ADelai milliseconds for the top-level window to be exposed. Each pass runs a local
// loop that ends on Expose or on a timer set to the time left. User input and socket notifiers are
// not processed during the wait. Returns false if the window is hidden, is deleted during the
// wait, has no native window, or times out.
bool AttendreFenetreAffichee(QWidget* AFenetre, int ADelai) {
  if (AFenetre == nullptr || !AFenetre->isVisible()) return false;
  QWidget* fenetre = AFenetre->window();
  // The nested loops can delete the window, so garde is checked before every use of it.
  QPointer<QWidget> garde(fenetre);
  QElapsedTimer chrono;
  chrono.start();
  while (garde && fenetre->isVisible() && !FenetreExposee(fenetre) && chrono.elapsed() < ADelai) {
    QWindow* natif = fenetre->windowHandle();
    // With no native window there is nothing to wait on; the check below then fails, because
    // FenetreExposee needs a handle.
    if (natif == nullptr) break;
    QEventLoop boucle;
    TFinAttenteExposition fin(natif, &boucle);
    // At least 1 ms, so a remaining time of zero or less still gets a timer that ends the loop.
    QTimer::singleShot(int(std::max<qint64>(1, ADelai - chrono.elapsed())), &boucle, &QEventLoop::quit);
    boucle.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
  }
  if (!garde || !FenetreExposee(fenetre)) return false;
  // Painted now, and handed to the window system.
  fenetre->repaint();
  return true;
}

namespace {

// Copies the widget's position into the visible native window when the two differ, so a system
// move or resize starts from where the widget is.
QWindow* FenetreNativeSynchronisee(QWidget* AFenetre) {
  if (AFenetre == nullptr) return nullptr;
  QWidget* fenetre = AFenetre->window();
  QWindow* natif = fenetre->windowHandle();
  if (natif != nullptr && natif->isVisible() && natif->position() != fenetre->pos()) natif->setPosition(fenetre->pos());
  return natif;
}

}  // namespace

// False when there is no native window or the platform refuses; mousePressEvent then tracks the
// mouse itself.
bool DemarrerDeplacementSysteme(QWidget* AFenetre) {
  QWindow* natif = FenetreNativeSynchronisee(AFenetre);
  return natif != nullptr && natif->startSystemMove();
}

bool DemarrerRedimensionnementSysteme(QWidget* AFenetre, Qt::Edges ABords) {
  QWindow* natif = FenetreNativeSynchronisee(AFenetre);
  return natif != nullptr && natif->startSystemResize(ABords);
}

// A window that is owned, modal or on top is a Qt::Dialog; any other is a plain Qt::Window.
Qt::WindowType GenreFenetreArrondie(bool AAvecProprietaire, bool AModale, bool AAuDessus) {
  return AAvecProprietaire || AModale || AAuDessus ? Qt::Dialog : Qt::Window;
}

// The title band does not exist until Initialiser runs; FClient is created here and sized by
// Disposer.
TVmCustomFormArrondie::TVmCustomFormArrondie(QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      FArrondi(std::make_unique<TVmCustomArrondi>(this)),
      FCouleur(JeuCouleursSouris().CouleurLight) {
  FClient = new QWidget(this);
  setMouseTracking(true);
}

TVmCustomFormArrondie::~TVmCustomFormArrondie() = default;

// Sets rounding (radius 8, border 2), the default size 424x211 and Escape-to-close, then rebuilds
// the band and wires its buttons. The border width is set after the rounding values, because
// SetBorderWidth derives its minimum from them.
void TVmCustomFormArrondie::Initialiser() {
  const TJeuxCouleurs souris = JeuCouleursSouris();
  FArrondi->SetRayonCourbure(8);
  FArrondi->SetParentRayonCourbure(false);
  FArrondi->SetParentCoinsArrondis(false);
  FArrondi->SetCoinsArrondis(TousLesCoins);
  FArrondi->SetMAJRegion(true);
  FArrondi->SetBordure(true);
  FArrondi->SetLargeurBordure(2);
  TVmCouleurActive bord(this);
  bord.SetCouleurActive(souris.CouleurFoncee);
  FArrondi->SetCouleurBordure(bord);
  resize(424, 211);
  OnKeyDown = [this](QKeyEvent* AEvenement) {
    if (AEvenement->key() == Qt::Key_Escape) close();
  };
  // Any earlier band is deleted first, so calling Initialiser again does not leave two bands.
  delete FBarre;
  FBarre = CreerBarreDeTitre();
  FBarre->setObjectName(QStringLiteral("_BarreDeTitre"));
  FBarre->ConstruitParSaFenetre = true;
  FBarre->setParent(this);
  FBarre->SetBoutonAide(false);
  // The help sheet is shown only when the help button is on, an identifier is set and the sheet
  // service exists; otherwise the user's callback runs. Both paths post a band refresh.
  FBarre->OnAideClick = [this](QObject*) {
    TRef<IMonsieurFiche> fiche = GetMonsieurFiche();
    if (FBarre->BoutonAide() && !FIdentifiantAide.isEmpty() && fiche)
      fiche->AfficherFiche(FIdentifiantAide);
    else if (OnBoutonAideTitreClick)
      OnBoutonAideTitreClick(this);
    PosterMessageBandeau();
  };
  FBarre->SetBoutonFermer(true);
  FBarre->OnFermerClick = [this](QObject*) {
    if (OnBoutonFermerTitreClick) OnBoutonFermerTitreClick(this);
    close();
  };
  FBarre->SetBoutonMaximiser(false);
  FBarre->OnMaximiserClick = [this](QObject*) { BasculerMaximiser(); };
  FBarre->SetBoutonConfiguration(false);
  FBarre->OnConfigurationClick = [this](QObject*) {
    if (OnBoutonConfigutationTitreClick) OnBoutonConfigutationTitreClick(this);
    PosterMessageBandeau();
  };
  FBarre->SetImage(QImage());
  FBarre->SetVertAutoSize(true);
  FBarre->SetVerticalAlignment(Qt::AlignVCenter);
  FBarre->SetBasculeCours(false);
  // A change in the band's height resizes the window through ChangementHauteurBandeau.
  FBarre->SurHauteurChange = [this](QObject*, int AAncienne, int ANouvelle) {
    ChangementHauteurBandeau(AAncienne, ANouvelle);
  };
  FBarre->SetParentRayonCourbure(false);
  FBarre->SetParentCoinsArrondis(false);
  FBarre->show();
  FIdentifiantAide.clear();
  FAvecTitre = true;
  FResizeable = false;
  FTailleGrip = QSize(16, 16);
  SetColor(souris.CouleurLight);
  // With radius 8 and border 2 the minimum is nearbyint(2+2.4)=4, so 4 is kept.
  SetBorderWidth(4);
  Disposer();
  // Where it opens is decided when it is first shown, at its final size (PlacerALOuverture).
}

// Virtual, so a subclass can supply its own band; the skinned form does.
TVmCustomPanelTitre* TVmCustomFormArrondie::CreerBarreDeTitre() {
  auto* barre = new TVmPanelTitre(this);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  police.setBold(true);
  barre->SetPolice(police, 0xFFFFFF);
  barre->SetColor(JeuCouleursSouris().CouleurFoncee);
  barre->SetDegrade(false);
  return barre;
}

// Returns null when there is no band; a refresh is posted so the band shows the new button.
TVmFlatBoutonImage* TVmCustomFormArrondie::AjouterBoutonPersoTitre(int APosition, const QString& ANom) {
  if (FBarre == nullptr) return nullptr;
  TVmFlatBoutonImage* bouton = FBarre->AjouterBoutonPerso(APosition, ANom);
  PosterMessageBandeau();
  return bouton;
}

void TVmCustomFormArrondie::SupprimerBoutonPersoTitre(const QString& ANom) {
  if (FBarre == nullptr) return;
  FBarre->SupprimerBoutonPerso(ANom);
  PosterMessageBandeau();
}

TVmFlatBoutonImage* TVmCustomFormArrondie::GetBoutonPersoTitre(const QString& ANom) const {
  return FBarre ? FBarre->GetBoutonPerso(ANom) : nullptr;
}

// The band height is read before its visibility changes. Example: a 24-high band gives 28, so
// hiding the title shrinks the window by 28 and showing it grows the window by 28.
void TVmCustomFormArrondie::SetAvecTitre(bool AValeur) {
  if (AValeur == FAvecTitre) return;
  const int bande = FBarre ? FBarre->height() + 4 : 0;
  FAvecTitre = AValeur;
  if (FBarre) FBarre->setVisible(AValeur);
  // The client height stays: the window grows or shrinks by the band.
  resize(width(), height() + (AValeur ? bande : -bande));
  Disposer();
  update();
}

// The width never goes below the border plus 0.3 of the radius. Example: radius 8, border 2:
// SetBorderWidth(1) gives 4.
void TVmCustomFormArrondie::SetBorderWidth(int AValeur) {
  const int minimum = int(std::nearbyint(FArrondi->LargeurBordure() + FArrondi->RayonCourbure() * 0.3));
  FBorderWidth = std::max(AValeur, minimum);
  Disposer();
}

void TVmCustomFormArrondie::SetColor(TColor ACouleur) {
  FCouleur = ACouleur;
  FormeRemplirFond(this, ACouleur);
  update();
}

// Zero when there is no band or the title is hidden.
int TVmCustomFormArrondie::HauteurBandeau() const {
  return FBarre != nullptr && FAvecTitre ? FBarre->height() : 0;
}

// Example: border 4, band 24, window 424x211: the client area is at (4,32) and is 416x175. Width
// and height never go below zero.
QRect TVmCustomFormArrondie::RectangleClient() const {
  const int haut = FBorderWidth + (HauteurBandeau() > 0 ? HauteurBandeau() + 4 : 0);
  return QRect(FBorderWidth, haut, std::max(0, width() - 2 * FBorderWidth), std::max(0, height() - haut - FBorderWidth));
}

// Example with border 4, band 24 and a 424x211 window: l=424, h=183, so the grip is
// (408,167,16,16). TestZone compares it with points relative to the client origin.
QRect TVmCustomFormArrondie::RectangleGrip() const {
  const QRect client = RectangleClient();
  const int l = client.width() + 2 * FBorderWidth, h = client.height() + 2 * FBorderWidth;
  return QRect(l - FTailleGrip.width(), h - FTailleGrip.height(), FTailleGrip.width(), FTailleGrip.height());
}

// AClient is relative to the client origin. A point in the band gives HTBORDER on a band button
// and HTOBJECT elsewhere. When the form is resizeable, the grip and then the bottom, right, top
// and left edges within 8 px override that, in that order. Example: h=211, band 24, y=183:
// |28+183-211|=0 gives HTBOTTOM.
int TVmCustomFormArrondie::TestZone(const QPoint& AClient, const TGeometrieTest& AGeometrie, int ADefaut) {
  int zone = ADefaut;
  const bool bandeau = !AGeometrie.Bandeau.isEmpty();
  if (bandeau && AGeometrie.Bandeau.contains(AClient)) zone = AGeometrie.SurBoutonBandeau ? HTBORDER : HTOBJECT;
  if (AGeometrie.Resizeable) {
    const int v = bandeau ? 1 : 0;
    const int x = AClient.x(), y = AClient.y();
    const int w = AGeometrie.Fenetre.width(), h = AGeometrie.Fenetre.height();
    if (AGeometrie.Grip.contains(AClient))
      zone = HTBOTTOMRIGHT;
    else if (std::abs(v * (AGeometrie.HauteurBandeau + 4) + y - h) < 8)
      zone = HTBOTTOM;
    else if (std::abs(x - w) < 8)
      zone = HTRIGHT;
    else if (std::abs(v * (AGeometrie.HauteurBandeau + 8) + y) < 8)
      zone = HTTOP;
    else if (std::abs(x) < 8)
      zone = HTLEFT;
  }
  return zone;
}

// The band's rectangle is moved into client coordinates. SurBoutonBandeau is set only when the
// point lies on a flat image button of the band. The default zone is HTCLIENT inside the client
// area, else 0.
int TVmCustomFormArrondie::TestZoneFenetre(const QPoint& APoint) const {
  const QRect client = RectangleClient();
  const QPoint origine = client.topLeft();
  TGeometrieTest g;
  g.Fenetre = size();
  g.Resizeable = FResizeable;
  g.HauteurBandeau = HauteurBandeau();
  g.Grip = RectangleGrip();
  if (FBarre != nullptr && FAvecTitre && FBarre->isVisible()) {
    g.Bandeau = QRect(FBarre->geometry().topLeft() - origine, FBarre->size());
    if (FBarre->geometry().contains(APoint)) {
      QWidget* sous = FBarre->ControleEnPosition(APoint.x() - FBarre->x(), APoint.y() - FBarre->y());
      g.SurBoutonBandeau = qobject_cast<TVmFlatBoutonImage*>(sous) != nullptr;
    }
  }
  return TestZone(APoint - origine, g, client.contains(APoint) ? HTCLIENT : 0);
}

// The flag stays set until the queued call runs, so many calls in one event pass give a single
// RafraichirBandeau.
void TVmCustomFormArrondie::PosterMessageBandeau() {
  if (FRafraichissementPoste) return;
  FRafraichissementPoste = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FRafraichissementPoste = false;
        RafraichirBandeau();
      },
      Qt::QueuedConnection);
}

// The counter is increased even when there is no band.
void TVmCustomFormArrondie::RafraichirBandeau() {
  ++FRafraichissements;
  if (FBarre == nullptr) return;
  FBarre->AfficherBoutonMaximiser(!(windowState() & Qt::WindowMaximized));
  FBarre->update();
}

// The user's callback runs before the state changes. A minimized or maximized window returns to
// normal; a normal one is maximized. The band's maximise button is updated to match.
void TVmCustomFormArrondie::BasculerMaximiser() {
  if (OnBoutonMaximiserTitreClick) OnBoutonMaximiserTitreClick(this);
  if (windowState() & Qt::WindowMinimized) {
    showNormal();
    if (FBarre) FBarre->AfficherBoutonMaximiser(false);
  } else if (windowState() & Qt::WindowMaximized) {
    showNormal();
    if (FBarre) FBarre->AfficherBoutonMaximiser(true);
  } else {
    showMaximized();
    if (FBarre) FBarre->AfficherBoutonMaximiser(false);
  }
}

// When the title is shown, the window's height follows the band by the difference: going from 24
// to 30 adds 6. A window whose minimum equals its maximum needs setFixedSize, because resize alone
// would be bounded by the fixed size.
void TVmCustomFormArrondie::ChangementHauteurBandeau(int AAncienne, int ANouvelle) {
  FHauteurBandeauChangee = true;
  FArrondi->SetMAJRegion(true);
  if (FAvecTitre) {
    // A window of fixed size keeps its client area: its fixed size follows the band.
    const int hauteur = height() + ANouvelle - AAncienne;
    if (minimumSize() == maximumSize())
      setFixedSize(width(), hauteur);
    else
      resize(width(), hauteur);
  }
  Disposer();
}

// The band keeps its own height and is inset 4 px on the top, left and right; the client then
// fills RectangleClient.
void TVmCustomFormArrondie::Disposer() {
  if (FBarre != nullptr && FAvecTitre) {
    FBarre->setGeometry(4, 4, std::max(0, width() - 8), FBarre->height());
    PosterMessageBandeau();
  }
  FClient->setGeometry(RectangleClient());
}

// The rounded region is marked for update and the children are laid out before the base handler
// runs.
void TVmCustomFormArrondie::resizeEvent(QResizeEvent* AEvenement) {
  FArrondi->SetMAJRegion(true);
  Disposer();
  QDialog::resizeEvent(AEvenement);
}

void TVmCustomFormArrondie::showEvent(QShowEvent* AEvenement) {
  // Sized and placed before the window reaches the screen (a restore from the task bar is not an
  // opening: it stays where it was).
  if (!AEvenement->spontaneous()) {
    // Shrinking comes first, so the placement is computed from the final size.
    ReduireALEcran();
    PlacerALOuverture();
  }
  QDialog::showEvent(AEvenement);
}

// Example: available area 1280x720 and window 1600x900: p=min(80,80)=80, so the window becomes
// 1280x720. Each direct child of FClient, and each of its descendants, has its geometry scaled
// once. The geometry is relative to the parent, so nested layouts keep their proportions.
void TVmCustomFormArrondie::ReduireALEcran() {
  QScreen* ecran = EcranDOuverture();
  if (ecran == nullptr || width() == 0 || height() == 0) return;
  const QRect zone = ecran->availableGeometry();
  if (width() <= zone.width() && height() <= zone.height()) return;
  const int p = std::min(zone.width() * 100 / width(), zone.height() * 100 / height());
  if (p >= 100) return;
  // The whole form is scaled: its size, then its content's places, sizes and fonts.
  resize(width() * p / 100, height() * p / 100);
  for (QWidget* w : FClient->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QRect g = w->geometry();
    w->setGeometry(g.x() * p / 100, g.y() * p / 100, g.width() * p / 100, g.height() * p / 100);
    for (QWidget* x : w->findChildren<QWidget*>()) {
      const QRect gx = x->geometry();
      x->setGeometry(gx.x() * p / 100, gx.y() * p / 100, gx.width() * p / 100, gx.height() * p / 100);
    }
  }
  // Only the fonts given to a control shrink, each once, from the sizes read before any change: a
  // control without a font of its own inherits its parent's, already shrunk.
  std::vector<std::pair<QWidget*, QFont>> polices;
  for (QWidget* w : FClient->findChildren<QWidget*>())
    if (w->testAttribute(Qt::WA_SetFont) && w->font().pointSizeF() > 0) polices.emplace_back(w, w->font());
  for (auto& [w, f] : polices) {
    f.setPointSizeF(f.pointSizeF() * p / 100);
    w->setFont(f);
  }
}

// The parent's top-level window, if it is visible and is not this form; otherwise null.
QWidget* TVmCustomFormArrondie::ProprietaireOuverture() const {
  QWidget* proprietaire = parentWidget() ? parentWidget()->window() : nullptr;
  return proprietaire != nullptr && proprietaire != this && proprietaire->isVisible() ? proprietaire : nullptr;
}

// Tried in order: the owner's screen, the active window's screen, this form's screen, then the
// primary screen.
QScreen* TVmCustomFormArrondie::EcranDOuverture() const {
  if (const QWidget* proprietaire = ProprietaireOuverture())
    if (QScreen* ecran = proprietaire->screen()) return ecran;
  // The screen of the application's window in use, else the window's own.
  if (const QWidget* active = QApplication::activeWindow(); active != nullptr && active != this)
    if (QScreen* ecran = active->screen()) return ecran;
  if (QScreen* ecran = screen()) return ecran;
  return QGuiApplication::primaryScreen();
}

void TVmCustomFormArrondie::PlacerALOuverture() {
  const QScreen* ecran = EcranDOuverture();
  if (ecran == nullptr) return;
  const QRect zone = ecran->availableGeometry();
  QPoint position = pos();
  // A form its creator placed (a saved placement, next to a control) keeps its place; the others
  // open centred on their owner, else on the work area, the first time they are shown.
  if (!FPlacee && !testAttribute(Qt::WA_Moved)) {
    std::optional<QRect> proprietaire;
    if (const QWidget* p = ProprietaireOuverture()) proprietaire = p->frameGeometry();
    position = CalculerPlacementFenetre(size(), zone, proprietaire);
  } else if (!FGardeSaPlace) {
    position = ContenirDansZone(position, size(), zone);
  }
  // Setting FPlacee means only the first show centres the form.
  FPlacee = true;
  if (position != pos()) move(position);
  // Placed: Qt's own dialog placement keeps its hands off.
  setAttribute(Qt::WA_Moved);
}

// The window kind is recomputed only when going from hidden to shown, since parent, modality or
// on-top state may have changed since construction.
void TVmCustomFormArrondie::setVisible(bool AVisible) {
  if (AVisible && isHidden()) AjusterGenreFenetre();
  QDialog::setVisible(AVisible);
}

// setWindowFlags recreates the native window and resets its geometry, so the geometry and the
// WA_Moved state are saved before it and restored after it.
void TVmCustomFormArrondie::AjusterGenreFenetre() {
  if (!isWindow()) return;
  const Qt::WindowType genre =
      GenreFenetreArrondie(parentWidget() != nullptr, windowModality() != Qt::NonModal || testAttribute(Qt::WA_ShowModal),
                           windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  if (windowType() == genre) return;
  // Changing the kind remakes the native window: the place a creator gave is kept.
  const bool placee = testAttribute(Qt::WA_Moved);
  const QRect geometrie = geometry();
  // Only the type bits change; other flags such as FramelessWindowHint stay.
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | genre);
  setGeometry(geometrie);
  setAttribute(Qt::WA_Moved, placee);
}

// The background is filled with FCouleur before the rounding and border are drawn over it.
void TVmCustomFormArrondie::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), VersQColor(FCouleur));
  FArrondi->AppliquerArrondis(true, &p, FRegion, rect(), true);
}

// The new geometry is the geometry at press time plus the total mouse offset, not a sum of small
// steps. Example: pressing on the right edge and moving 30 px right widens the window by 30. It
// never goes below minimumSize. Returns false when nothing is being tracked, so the base class
// gets the event.
bool TVmCustomFormArrondie::Deplacer(QMouseEvent* AEvenement) {
  if (FZoneSaisie == 0 || !(AEvenement->buttons() & Qt::LeftButton)) return false;
  const QPoint delta = AEvenement->globalPosition().toPoint() - FOrigineSouris;
  QRect g = FOrigineGeometrie;
  switch (FZoneSaisie) {
    case HTOBJECT: g.moveTopLeft(g.topLeft() + delta); break;
    case HTRIGHT: g.setRight(g.right() + delta.x()); break;
    case HTLEFT: g.setLeft(g.left() + delta.x()); break;
    case HTBOTTOM: g.setBottom(g.bottom() + delta.y()); break;
    case HTTOP: g.setTop(g.top() + delta.y()); break;
    case HTBOTTOMRIGHT: g.setBottomRight(g.bottomRight() + delta); break;
    default: return false;
  }
  g.setSize(g.size().expandedTo(minimumSize()));
  setGeometry(g);
  return true;
}

// HTOBJECT asks the system to move the window; edges and the grip ask it to resize. Any other
// zone, and any button but the left one, goes to the base class.
void TVmCustomFormArrondie::mousePressEvent(QMouseEvent* AEvenement) {
  if (AEvenement->button() != Qt::LeftButton) return QDialog::mousePressEvent(AEvenement);
  const int zone = TestZoneFenetre(AEvenement->position().toPoint());
  bool systeme = false;
  Qt::Edges bords;
  switch (zone) {
    case HTOBJECT:
      systeme = DemarrerDeplacementSysteme(this);
      break;
    case HTLEFT: bords = Qt::LeftEdge; break;
    case HTRIGHT: bords = Qt::RightEdge; break;
    case HTTOP: bords = Qt::TopEdge; break;
    case HTBOTTOM: bords = Qt::BottomEdge; break;
    case HTBOTTOMRIGHT: bords = Qt::BottomEdge | Qt::RightEdge; break;
    default: return QDialog::mousePressEvent(AEvenement);
  }
  if (bords) systeme = DemarrerRedimensionnementSysteme(this, bords);
  // Without a window manager that does it, the window follows the mouse itself.
  FZoneSaisie = systeme ? 0 : zone;
  FOrigineSouris = AEvenement->globalPosition().toPoint();
  FOrigineGeometrie = geometry();
  AEvenement->accept();
}

void TVmCustomFormArrondie::mouseMoveEvent(QMouseEvent* AEvenement) {
  if (!Deplacer(AEvenement)) QDialog::mouseMoveEvent(AEvenement);
}

void TVmCustomFormArrondie::mouseReleaseEvent(QMouseEvent* AEvenement) {
  // Releasing any button ends manual tracking.
  FZoneSaisie = 0;
  QDialog::mouseReleaseEvent(AEvenement);
}

void TVmCustomFormArrondie::mouseDoubleClickEvent(QMouseEvent* AEvenement) {
  // The band's caption reports its own double clicks.
  const QPoint pos = AEvenement->position().toPoint();
  // Only a double click on the band outside its caption label, with a handler set, is passed to
  // the band's OnDblClick.
  if (FBarre != nullptr && TestZoneFenetre(pos) == HTOBJECT && childAt(pos) != FBarre->Label() && FBarre->OnDblClick) {
    FBarre->OnDblClick(FBarre);
    PosterMessageBandeau();
    return;
  }
  QDialog::mouseDoubleClickEvent(AEvenement);
}

// Adds nothing to QDialog's own filtering.
bool TVmCustomFormArrondie::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  return QDialog::eventFilter(AObjet, AEvenement);
}

// Escape never reaches QDialog::keyPressEvent, whose reject would close the dialog. When OnKeyDown
// is set, it sees Escape first.
void TVmCustomFormArrondie::keyPressEvent(QKeyEvent* AEvenement) {
  if (OnKeyDown) {
    OnKeyDown(AEvenement);
    if (AEvenement->key() == Qt::Key_Escape) return;  // never the dialog's own reject
  } else if (AEvenement->key() == Qt::Key_Escape) {
    return;
  }
  QDialog::keyPressEvent(AEvenement);
}

// ---- skinned form ------------------------------------------------------------------------------

TVmSkinFormArrondie::TVmSkinFormArrondie(QWidget* AParent) : TVmCustomFormArrondie(AParent), TRelaisSkinnable(this) {}

// The base setup runs first, because it calls CreerBarreDeTitre, which clears OnPostInitSkinData.
// The 100x100 minimum also bounds manual resizing in Deplacer.
void TVmSkinFormArrondie::Initialiser() {
  TVmCustomFormArrondie::Initialiser();
  // When the skin data is initialised, the background and border colours are taken from the skin's
  // colour set, and then the user's OnPostInitSkinData runs.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    SetColor(jeu.CouleurLight);
    GetCouleurBordure()->SetCouleurActive(jeu.CouleurFoncee);
    update();
    if (OnPostInitSkinData) OnPostInitSkinData(ASkinData);
  });
  setMinimumSize(100, 100);
}

// Called during Initialiser, so an OnPostInitSkinData set before Initialiser is dropped.
TVmCustomPanelTitre* TVmSkinFormArrondie::CreerBarreDeTitre() {
  OnPostInitSkinData = nullptr;
  return new TVmSkinPanelTitreDlg(this);
}

// The caption goes both to the band and to the native window title.
void TVmSkinFormArrondie::SetCaption(const QString& ACaption) {
  if (BarreDeTitre()) BarreDeTitre()->SetCaption(ACaption);
  setWindowTitle(ACaption);
  PosterMessageBandeau();
}

void TVmSkinFormArrondie::SetAide(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonAide(AValeur);
  PosterMessageBandeau();
}

void TVmSkinFormArrondie::SetConfiguration(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonConfiguration(AValeur);
  PosterMessageBandeau();
}

void TVmSkinFormArrondie::SetFermer(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonFermer(AValeur);
  PosterMessageBandeau();
}

void TVmSkinFormArrondie::SetMaximiser(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonMaximiser(AValeur);
  PosterMessageBandeau();
}

// mouseDoubleClickEvent calls this OnDblClick for double clicks on the band.
void TVmSkinFormArrondie::SetDblClickTitreMaximiser(bool AValeur) {
  if (BarreDeTitre() == nullptr) return;
  if (AValeur)
    BarreDeTitre()->OnDblClick = [this](QObject*) { BasculerMaximiser(); };
  else
    BarreDeTitre()->OnDblClick = nullptr;
}

void TVmSkinFormArrondie::SetImage(const QImage& AImage) {
  if (BarreDeTitre()) BarreDeTitre()->SetImage(AImage);
  PosterMessageBandeau();
}

// The help button's hint is the sheet's title; it stays empty when the identifier is empty or the
// service is missing.
void TVmSkinFormArrondie::SetIdentifiantAide(const QString& AIdentifiant) {
  SetIdentifiantAideInterne(AIdentifiant);
  if (BarreDeTitre() == nullptr) return;
  QString titre;
  if (!AIdentifiant.isEmpty())
    if (TRef<IMonsieurFiche> fiche = GetMonsieurFiche()) fiche->GetTitreFiche(AIdentifiant, titre);
  BarreDeTitre()->SetHintBoutonAide(titre);
}

// Each event goes to the skin first; a paint triggers the skin's lazy initialisation.
bool TVmSkinFormArrondie::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomFormArrondie::event(AEvenement);
}

// The skinned band's active state follows window activation and is set only when it differs.
void TVmSkinFormArrondie::changeEvent(QEvent* AEvenement) {
  TVmCustomFormArrondie::changeEvent(AEvenement);
  if (AEvenement->type() != QEvent::ActivationChange) return;
  if (auto* barre = dynamic_cast<TVmSkinPanelTitreDlg*>(BarreDeTitre())) {
    const bool actif = isActiveWindow();
    if (barre->Active() != actif) barre->SetActive(actif);
  }
}

// ---- finding a form by name --------------------------------------------------------------------

namespace {

// A function-local static, so the registry exists on first use whatever the order of static
// initialisation.
std::vector<TChercheurComposantGlobal>& FormeChercheurs() {
  static std::vector<TChercheurComposantGlobal> chercheurs;
  return chercheurs;
}

// Registered with qAddPostRoutine, so it runs when the application object is destroyed.
void FormeDesinscrireChercheurFiches() { DesinscrireChercheurComposantGlobal(&ChercherFicheParNom); }

}  // namespace

// Null and duplicate entries are ignored; lookups try finders in the order they were registered.
void InscrireChercheurComposantGlobal(TChercheurComposantGlobal AChercheur) {
  auto& chercheurs = FormeChercheurs();
  if (AChercheur != nullptr && std::find(chercheurs.begin(), chercheurs.end(), AChercheur) == chercheurs.end())
    chercheurs.push_back(AChercheur);
}

void DesinscrireChercheurComposantGlobal(TChercheurComposantGlobal AChercheur) {
  auto& chercheurs = FormeChercheurs();
  chercheurs.erase(std::remove(chercheurs.begin(), chercheurs.end(), AChercheur), chercheurs.end());
}

// The first finder that returns a non-null object wins; null if none does.
QObject* TrouverComposantGlobal(const QString& ANom) {
  for (TChercheurComposantGlobal chercheur : FormeChercheurs())
    if (QObject* trouve = chercheur(ANom)) return trouve;
  return nullptr;
}

// Matches window object names case-insensitively, by lowering both names before a locale-aware
// compare. Returns the first top-level window that matches, or null when there is no application
// object.
QObject* ChercherFicheParNom(const QString& ANom) {
  if (qApp == nullptr) return nullptr;
  const QString cherche = ANom.toLower();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isWindow() && w->objectName().toLower().localeAwareCompare(cherche) == 0) return w;
  return nullptr;
}

// Registers the window finder once and arranges for it to be removed when the application object
// is destroyed.
void InscrireChercheurFiches() {
  const auto& chercheurs = FormeChercheurs();
  if (std::find(chercheurs.begin(), chercheurs.end(), &ChercherFicheParNom) != chercheurs.end()) return;
  InscrireChercheurComposantGlobal(&ChercherFicheParNom);
  qAddPostRoutine(&FormeDesinscrireChercheurFiches);
}
