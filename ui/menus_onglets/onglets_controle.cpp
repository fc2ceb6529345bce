/*
 * Shows the items of a display collection as a row of custom-painted tabs, opens a menu of an
 * item's children when the cursor rests on its tab, and in the derived control adds a button under
 * the current tab for each of its visible displays. SetCollectionAffichage or Actualiser builds
 * one TGraphicTab per visible item. Disposer measures them, calls DisposerOnglets for their
 * positions and has OrdonnerOnglets set the paint and hit-test order. Hover goes through the
 * shared TUTabTimer, whose ticks read the cursor and menu state and let TMachineSurvolOnglet
 * choose to open, close or leave. Every activation first passes DemanderActivation, which may
 * refuse and keep a retry for later.
 */
#include "onglets_controle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Room left at each end of the tab row, used both for laying out the tabs and for the band drawn
// under them.
constexpr int OngletsMarge = 8;
// Height of the band below the tabs in TVmControleOngletsEtAffichages: the control is this much
// taller, and PeindreFond draws from 15 pixels above its bottom.
constexpr int OngletsBande = 15;

// The ellipse inscribed in the box (x1, y1) to (x2, y2), so its width is x2 - x1 and its height is
// y2 - y1.
QRegion OngletsEllipse(int x1, int y1, int x2, int y2) { return QRegion(x1, y1, x2 - x1, y2 - y1, QRegion::Ellipse); }

// (x1, y1) to (x2, y2), right and bottom excluded, as the regions and fills of the tabs count.
QRect OngletsRect(int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1, y2 - y1); }

// Moves a colour in HSL space by the given offsets to saturation and luminance; CreerMenu uses
// (-0.07, -0.3) for a darker bar and (+0.07, +0.3) for a lighter gradient end.
TColor OngletsHSL(TColor ACouleur, double ASaturation, double ALuminance) {
  double h, s, l;
  TUtilitairesCouleur::RGBtoHSL(ACouleur, h, s, l);
  return TUtilitairesCouleur::HSLtoRGB(h, s + ASaturation, l + ALuminance);
}

// A hover menu's item chosen: the child is activated with its ancestors once the tab's owner
// agrees (a refusal may hand the same choice back for later).
void OngletsActiverEnfant(const QPointer<TVmControleCollectionAffichage>& AControle, TObjetAffichage* AEnfant,
                          TObjetAffichage* AObjetOnglet) {
  // The control may be destroyed while its menu is open; the QPointer is then null and the choice
  // is dropped.
  if (!AControle) return;
  // The retry calls this same function again, so a deferred choice repeats the null check and the
  // request to the owner.
  const auto refaire = [AControle, AEnfant, AObjetOnglet] { OngletsActiverEnfant(AControle, AEnfant, AObjetOnglet); };
  // On refusal DemanderActivation may have handed the retry to OnActivationRefusee; nothing more
  // is done now.
  if (!AControle->DemanderActivation(AObjetOnglet, refaire)) return;
  // Only a successful activation refreshes the control, and Actualiser(true) keeps the existing
  // tabs instead of rebuilding them.
  if (AEnfant->Activer(true, true)) AControle->Actualiser(true);
}

// Fills the menu with the visible children of a collection, recursively.
void OngletsRemplirMenu(TVmPopupMenu* AMenu, TCollectionAffichage* AEnfants, TVmControleCollectionAffichage* AControle,
                        TObjetAffichage* AObjetOnglet) {
  // Walks every item by index and skips hidden ones, so hidden children never appear and hidden
  // branches are never entered.
  for (int i = 0; i < AEnfants->Nombre(); ++i) {
    TObjetAffichage* enfant = AEnfants->GetItemFromIndex(i);
    if (!enfant->Visible()) continue;
    // An item with no caption shows its ID followed by a reminder, so the entry is never blank.
    const QString libelle =
        enfant->Libelle.isEmpty() ? enfant->ID + QStringLiteral(" Oubli de la description !") : enfant->Libelle;
    // A child becomes a sub-menu only when it has at least one visible child; a child whose
    // children are all hidden is a plain item.
    const bool sousMenu = enfant->Enfants() != nullptr && enfant->Enfants()->NombreVisibles() > 0;
    if (sousMenu) {
      // The sub-menu is parented to the menu above it, so it is deleted together with it.
      auto* sous = new TVmPopupMenu(AMenu);
      sous->setTitle(libelle);
      OngletsRemplirMenu(sous, enfant->Enfants(), AControle, AObjetOnglet);
      QAction* a = AMenu->addMenu(sous);
      // Sub-menus carry their image as the action's icon, while plain items carry it in
      // TVmMenuItem::Bitmap.
      if (const TGraphique* image = enfant->GetImageMenu()) a->setIcon(QPixmap::fromImage(image->Image));
      continue;
    }
    auto* item = new TVmMenuItem(libelle, AMenu);
    if (const TGraphique* image = enfant->GetImageMenu()) item->Bitmap = image->Image;
    // The check mark is shown only when the control asks for it and the child is the current one.
    if (AControle->CocheSurMenuObjetCourant && enfant->EstCourant()) {
      item->setCheckable(true);
      item->setChecked(true);
    }
    // A QPointer, so a click arriving after the control is gone reaches OngletsActiverEnfant with
    // a null control and does nothing.
    QPointer<TVmControleCollectionAffichage> controle(AControle);
    item->SetOnClick([controle, enfant, AObjetOnglet] { OngletsActiverEnfant(controle, enfant, AObjetOnglet); });
    AMenu->addAction(item);
  }
}

}  // namespace

// ----------------------------------------------------------------------------------------------

int LargeurLibelleOnglet(int ALargeurTexte, int AMargeTexte, int ARayonCourbure) {
  // Caption width plus margin plus radius, never under 40: text 50, margin 6, radius 5 gives 61;
  // text 20 gives 31, raised to 40.
  return std::max(40, ALargeurTexte + AMargeTexte + ARayonCourbure);
}

// The width of a tab that also shows its displays. An active current tab gets 28 pixels per
// display plus 10 when there is any: caption 61 with 3 displays gives 61 + 84 + 10 = 155. Other
// tabs need room for their 5-pixel marks spaced 7 apart: margin 6, radius 5, 3 displays gives 12 +
// 5 + 21 - 2 = 36, so the caption's 61 is kept.
int LargeurOngletAffichages(int ALargeurLibelle, int ANombreAffichages, bool ACourantActif, int AMargeTexte,
                            int ARayonCourbure) {
  if (ACourantActif) return ALargeurLibelle + 28 * ANombreAffichages + (ANombreAffichages > 0 ? 10 : 0);
  return std::max(ALargeurLibelle, 2 * AMargeTexte + ARayonCourbure + 7 * ANombreAffichages - 2);
}

// Each entry holds a tab's width with full captions (mode 0) and with short captions (mode 1).
// Mode 0 is kept when its total is strictly below the control's width, else mode 1 is tried; when
// neither fits, mode 1 stays from the default. The total is the margin plus all widths minus one
// overlap per tab after the first: widths 60 and 70, no overlap, gives 138, so mode 0 fits a
// control 150 wide.
TDispositionOnglets DisposerOnglets(const std::vector<std::array<int, 2>>& ALargeurs, int ALargeurControle,
                                    int AChevauchement, TAlignementOnglets AAlignement) {
  TDispositionOnglets d;
  const int n = int(ALargeurs.size());
  d.Mode = 1;
  for (int mode = 0; mode < 2; ++mode) {
    int besoin = OngletsMarge;
    for (int i = 0; i < n; ++i) besoin += ALargeurs[std::size_t(i)][std::size_t(mode)] - (i > 0 ? AChevauchement : 0);
    if (besoin < ALargeurControle) {
      d.Mode = mode;
      break;
    }
  }
  d.Gauches.resize(std::size_t(n));
  d.Largeurs.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) d.Largeurs[std::size_t(i)] = ALargeurs[std::size_t(i)][std::size_t(d.Mode)];
  // Left alignment starts at the margin and packs rightward, each tab starting one overlap before
  // the previous one ends; any other alignment is packed from the right.
  if (AAlignement == aoGauche) {
    int x = OngletsMarge;
    for (int i = 0; i < n; ++i) {
      d.Gauches[std::size_t(i)] = x;
      x += d.Largeurs[std::size_t(i)] - AChevauchement;
    }
  } else {
    // Right packing walks backward from the right margin: width 200, widths 60 and 70, no overlap
    // gives lefts 62 and 122.
    int droite = ALargeurControle - OngletsMarge;
    for (int i = n - 1; i >= 0; --i) {
      d.Gauches[std::size_t(i)] = droite - d.Largeurs[std::size_t(i)];
      droite = d.Gauches[std::size_t(i)] + AChevauchement;
    }
  }
  return d;
}

// The rectangle up to W - R plus an ellipse centred on the bottom edge at W - R with radii R and
// H. The right end is thus one curve running from (W - R, 0) at the top to (W, H) at the bottom.
QRegion RegionGraphicTab(int W, int H, int R) {
  // The lower half of the ellipse lies below the tab.
  return (QRegion(OngletsRect(0, 0, W - R, H)) | OngletsEllipse(W - 2 * R, 0, W, 2 * H)) & QRegion(0, 0, W, H);
}

// Here the ellipse is only 2R tall, so just the top-right corner is rounded and a strip fills the
// rest of the right edge: W 80, H 21, R 5 gives an ellipse at x 70 to 80, y 0 to 10, and a strip
// at x 75 to 80, y 5 to 21.
QRegion RegionGraphicOnglet(int W, int H, int R) {
  QRegion r = QRegion(OngletsRect(0, 0, W - R, H)) | OngletsEllipse(W - 2 * R, 0, W, 2 * R);
  if (R < H) r |= QRegion(OngletsRect(W - R, R, W, H));
  // The ellipse reaches below the tab when the radius is larger than the height.
  return r & QRegion(0, 0, W, H);
}

// Chooses one action per tick; the order of the tests matters. An inactive application stops the
// timer, and a held button or a tab being destroyed changes nothing. An open menu stays open while
// the cursor is on the tab, its menu zone or any menu; otherwise it is closed. Without a menu, a
// cursor off the tab means leaving. Otherwise FAccumule grows by Intervalle each tick until it
// reaches Delai: were Delai three intervals, ticks 1 to 3 accumulate and tick 4 opens.
TActionSurvolOnglet TMachineSurvolOnglet::Tick(qint64 AMaintenant, const TEntreesSurvolOnglet& AEntrees) {
  if (!AEntrees.ApplicationActive) return TActionSurvolOnglet::Arreter;
  if (AEntrees.BoutonGaucheEnfonce || AEntrees.EnDestruction) return TActionSurvolOnglet::Rien;
  if (AEntrees.MenuVisible) {
    if (AEntrees.CurseurDansOngletOuZone || AEntrees.CurseurSurMenu) return TActionSurvolOnglet::Rien;
    return TActionSurvolOnglet::FermerMenu;
  }
  if (!AEntrees.CurseurDansOnglet) return TActionSurvolOnglet::Quitter;
  // Shortly after a menu was closed (within Delai of FFermeA), the menu opens again on the first
  // tick, without any wait.
  if (FFermeA && AMaintenant - *FFermeA < Delai) return TActionSurvolOnglet::Ouvrir;
  if (FAccumule >= Delai) return TActionSurvolOnglet::Ouvrir;
  FAccumule += Intervalle;
  return TActionSurvolOnglet::Rien;
}

// ----------------------------------------------------------------------------------------------

TUTabTimer& TUTabTimer::Instance() {
  // Created on first use, freed with the application (and made again if asked for afterwards).
  static QPointer<TUTabTimer> instance;
  // The instance is parented to the application object, so it is freed with it; the QPointer then
  // turns null and the next call builds a new one.
  if (instance.isNull()) {
    instance = new TUTabTimer();
    if (QCoreApplication::instance()) instance->setParent(QCoreApplication::instance());
  }
  return *instance;
}

TUTabTimer::TUTabTimer() {
  // The timer fires every Intervalle, the same step Tick adds to FAccumule, so FAccumule follows
  // the time spent on the tab.
  Timer.setInterval(TMachineSurvolOnglet::Intervalle);
  connect(&Timer, &QTimer::timeout, this, &TUTabTimer::Tick);
  // One clock for all instances, started again by each construction; Horloge returns milliseconds
  // since the latest start.
  static QElapsedTimer depart;
  depart.start();
  Horloge = [] { return depart.elapsed(); };
  // Takes a snapshot of everything the state machine needs for one tab; Tick reads it once per
  // tick.
  LireEntrees = [this](TGraphicTab* AOnglet) {
    TEntreesSurvolOnglet e;
    TVmControleCollectionAffichage* controle = AOnglet->Controle();
    e.ApplicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    e.BoutonGaucheEnfonce = AOnglet->BoutonGauche;
    e.EnDestruction = AOnglet->EnDestruction;
    // Any open QMenu popup counts as a visible menu, not only the one stored in Menu.
    e.MenuVisible = (Menu && Menu->isVisible()) || qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    const QPoint curseur = QCursor::pos();
    const QPoint local = controle->mapFromGlobal(curseur);
    QWidget* dessous = QApplication::widgetAt(curseur);
    // The cursor counts as over the control when the widget under it is the control or one of its
    // children; with no widget under the cursor, the control's rectangle decides.
    const bool surControle = dessous == controle || (dessous != nullptr && controle->isAncestorOf(dessous)) ||
                             (dessous == nullptr && controle->rect().contains(local));
    // Inside the tab means inside the tab's shaped region, so a point beyond its rounded corner is
    // outside.
    e.CurseurDansOnglet = controle->isVisible() && controle->rect().contains(local) && AOnglet->ContientPoint(local);
    // The menu zone is the strip below a TGraphicOnglet; the base tab has none.
    e.CurseurDansOngletOuZone = surControle && (AOnglet->ContientPoint(local) || AOnglet->DansZoneMenu(local));
    // Any widget inside a QMenu window, such as one of its items, counts as being over a menu.
    e.CurseurSurMenu = dessous != nullptr && qobject_cast<QMenu*>(dessous->window()) != nullptr;
    return e;
  };
}

// Switches the timer to the tab just entered and resets the machine with Entrer before the ticks
// start.
void TUTabTimer::Demarrer(TGraphicTab* AOnglet) {
  FOnglet = AOnglet;
  Machine.Entrer();
  Timer.start();
}

// Stops the ticks but keeps the tab and the machine's state, so Demarrer or a hover can resume.
void TUTabTimer::Arreter() { Timer.stop(); }

void TUTabTimer::Oublier(TGraphicTab* AOnglet) {
  // Only the tab being followed can stop the timer, so leaving one tab does not cancel the hover
  // just begun on another.
  if (FOnglet != AOnglet) return;
  FOnglet = nullptr;
  Timer.stop();
  Machine.Quitter();
}

void TUTabTimer::Tick() {
  TGraphicTab* onglet = FOnglet;
  // A tab forgotten between ticks leaves nothing to watch.
  if (onglet == nullptr) {
    Timer.stop();
    return;
  }
  switch (Machine.Tick(Horloge(), LireEntrees(onglet))) {
    case TActionSurvolOnglet::Arreter:
      Timer.stop();
      break;
    case TActionSurvolOnglet::Ouvrir:
      // OuvrirMenu stops the timer itself; ticks start again only when a tab is entered.
      onglet->Controle()->OuvrirMenu(onglet);
      break;
    case TActionSurvolOnglet::FermerMenu:
      // Closes the control's own menu, or else whatever popup is active.
      if (Menu)
        Menu->close();
      else if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
      break;
    case TActionSurvolOnglet::Quitter:
      onglet->Controle()->QuitterOnglet(onglet);
      break;
    case TActionSurvolOnglet::Rien:
      break;
  }
}

// ----------------------------------------------------------------------------------------------

TGraphicTab::TGraphicTab(TVmControleCollectionAffichage* AControle, TObjetAffichage* AObjet)
    : FControle(AControle), FObjet(AObjet) {
  // A placeholder 40 pixels wide until Disposer places the tab; y 3 is the same top Disposer uses.
  Geometrie = QRect(0, 3, 40, AControle->HauteurOnglet());
  // A tab is enabled only when its item is active and the control is enabled.
  Enabled = AObjet->Actif() && AControle->isEnabled();
  Caption = AObjet->Libelle;
}

TGraphicTab::~TGraphicTab() {
  // Marked first, then taken off the timer, which lets go of it only if this is the tab it
  // follows.
  EnDestruction = true;
  TUTabTimer::Instance().Oublier(this);
}

QString TGraphicTab::CaptionPourMode(int AMode) const {
  // Mode 1 uses the short caption when there is one, else the full caption as in mode 0.
  if (AMode == 1 && !FObjet->LibelleCourt.isEmpty()) return FObjet->LibelleCourt;
  return FObjet->Libelle;
}

const QFont& TGraphicTab::PoliceEtat() const {
  // Precedence: disabled, then current, then hovered, then normal.
  if (!Enabled || !FControle->isEnabled()) return FControle->PoliceDesactive;
  if (EstCourant()) return FControle->PoliceSelection;
  if (Survole) return FControle->PoliceSurvol;
  return FControle->Police;
}

int TGraphicTab::LargeurPourMode(int AMode) const {
  // Measured with the font of the tab's current state, so a bold current tab measures wider than
  // the same tab at rest.
  return LargeurLibelleOnglet(QFontMetrics(PoliceEtat()).horizontalAdvance(CaptionPourMode(AMode)),
                              FControle->MargeTexte, FControle->RayonCourbure);
}

QRegion TGraphicTab::CreerRegion() const {
  return RegionGraphicTab(Geometrie.width(), Geometrie.height(), FControle->RayonCourbure);
}

bool TGraphicTab::ContientPoint(const QPoint& APoint) const {
  // The region is built at the origin and moved to the tab's place before testing a point in
  // control coordinates.
  return CreerRegion().translated(Geometrie.topLeft()).contains(APoint);
}

bool TGraphicTab::DansZoneMenu(const QPoint&) const { return false; }

// A hovered base tab takes its item's selection colour; TGraphicOnglet overrides this with the
// unselected colour.
TColor TGraphicTab::CouleurSurvol() const { return FObjet->GetCouleurSelection(); }

QPoint TGraphicTab::PositionTexte(const QFontMetrics& AMetriques) const {
  // Vertically centred: height 20 and font height 14 give y = 10 - 7 = 3.
  return {FControle->MargeTexte, Geometrie.height() / 2 - AMetriques.height() / 2};
}

// Just below the tab, since QRect::bottom is the last row inside it.
QPoint TGraphicTab::PositionMenu() const { return {Geometrie.left(), Geometrie.bottom() + 1}; }

void TGraphicTab::Peindre(QPainter& ACanvas) {
  const bool actif = Enabled && FControle->isEnabled();
  TColor fond = FControle->CouleurNonSelectionne;
  // Current wins over hovered; a disabled tab keeps the unselected colour.
  if (actif && EstCourant())
    fond = FObjet->GetCouleurSelection();
  else if (actif && Survole)
    fond = CouleurSurvol();
  // Saved and restored so that the translation and the clip do not carry over to the next tab
  // painted.
  ACanvas.save();
  ACanvas.translate(Geometrie.topLeft());
  ACanvas.setClipRegion(CreerRegion());
  ACanvas.fillRect(QRect(QPoint(0, 0), Geometrie.size()), VersQColor(fond));
  const QFont& police = PoliceEtat();
  TColor couleur = FControle->CouleurPolice;
  if (!actif)
    couleur = FControle->CouleurPoliceDesactive;
  else if (EstCourant())
    couleur = FControle->CouleurPoliceSelection;
  else if (Survole)
    couleur = FControle->CouleurPoliceSurvol;
  const QFontMetrics m(police);
  const QPoint p = PositionTexte(m);
  ACanvas.setFont(police);
  ACanvas.setPen(VersQColor(couleur));
  // drawText takes a baseline, hence the ascent added to the top of the text.
  ACanvas.drawText(p.x(), p.y() + m.ascent(), Caption);
  ACanvas.restore();
}

void TGraphicTab::Clic() {
  // Disabled and already current tabs ignore clicks.
  if (!Enabled || !FControle->isEnabled() || EstCourant()) return;
  // A click is a choice, taken or refused: no hover menu comes after it (the cursor still on the
  // tab, it would drop over the screen and take the next click on the tab for itself).
  TUTabTimer::Instance().Arreter();
  QPointer<TVmControleCollectionAffichage> controle(FControle);
  TObjetAffichage* objet = FObjet;
  // The retry finds the tab again by its item, since tabs may have been rebuilt by the time it
  // runs.
  const auto refaire = [controle, objet] {
    if (!controle) return;
    if (TGraphicTab* t = controle->GraphicsObjetAffichage(objet)) t->Clic();
  };
  if (!FControle->DemanderActivation(FObjet, refaire)) return;
  // The layout and the notice are skipped when the item will not activate.
  if (!FObjet->Activer(false, true)) return;
  // Laid out again first, since a current tab's width and font differ from those it had at rest.
  FControle->Disposer();
  FControle->SignalerActivation(this, false);
}

// Builds a fresh menu on each call, parented to the control, with colours derived from the item's
// own colours.
TVmPopupMenu* TGraphicTab::CreerMenu() {
  auto* menu = new TVmPopupMenu(FControle);
  menu->setObjectName(FObjet->ID);
  // The bar is the border colour made darker; the background starts with that colour and fades to
  // the item's background colour made lighter.
  menu->BarColor = OngletsHSL(FObjet->GetCouleurBordure(), -0.07, -0.3);
  menu->Color = menu->BarColor;
  menu->EndGradientColor = OngletsHSL(FObjet->GetCouleurFond(), 0.07, 0.3);
  menu->BorderColor = FObjet->GetCouleurBordure();
  menu->CheckedColor = menu->BorderColor;
  menu->SelectedColor = FObjet->GetCouleurSurbrillance();
  menu->SelectedBorderColor = menu->SelectedColor;
  menu->SeparatorColor = menu->SelectedColor;
  menu->MenuItemHeight = 20;
  menu->BarWidth = 26;
  menu->FlatMenu = true;
  menu->Degrade = true;
  menu->PositionnementLikeBarMenu = true;
  menu->setLayoutDirection(Qt::LeftToRight);
  // Items without a children collection give an empty menu.
  if (FObjet->Enfants() != nullptr) OngletsRemplirMenu(menu, FObjet->Enfants(), FControle, FObjet);
  return menu;
}

// ----------------------------------------------------------------------------------------------

int TGraphicOnglet::NombreAffichagesVisibles() const {
  // Zero when the item has no children collection.
  return FObjet->Enfants() ? FObjet->Enfants()->NombreVisibles() : 0;
}

// Calls the base measure explicitly to get the caption's width alone, without the room for
// displays.
int TGraphicOnglet::LargeurLibelle(int AMode) const { return TGraphicTab::LargeurPourMode(AMode); }

int TGraphicOnglet::LargeurPourMode(int AMode) const {
  // Only an active current tab widens for its display buttons; the others leave room for their
  // marks.
  return LargeurOngletAffichages(LargeurLibelle(AMode), NombreAffichagesVisibles(),
                                 EstCourant() && Enabled && FControle->isEnabled(), FControle->MargeTexte,
                                 FControle->RayonCourbure);
}

QRegion TGraphicOnglet::CreerRegion() const {
  return RegionGraphicOnglet(Geometrie.width(), Geometrie.height(), FControle->RayonCourbure);
}

bool TGraphicOnglet::DansZoneMenu(const QPoint& APoint) const {
  // A 5-pixel strip below the tab counts as part of it for the hover menu, so the cursor can move
  // to the menu without leaving.
  return QRect(Geometrie.left(), Geometrie.bottom() + 1, Geometrie.width(), 5).contains(APoint);
}

TColor TGraphicOnglet::CouleurSurvol() const { return FControle->CouleurNonSelectionne; }

// With displays, the text rises to make room for the marks and an active current tab drops 1 pixel
// lower. With H 21 and font height 14 the text is at y 1 at rest, 2 when current, and 3 with no
// displays.
QPoint TGraphicOnglet::PositionTexte(const QFontMetrics& AMetriques) const {
  const int a = NombreAffichagesVisibles() > 0 ? 1 : 0;
  const int e = (EstCourant() && Enabled && FControle->isEnabled()) ? 2 * a : a;
  return {FControle->MargeTexte, (Geometrie.height() - 7 * a) / 2 + e - AMetriques.height() / 2};
}

// Opens below the 5-pixel menu zone.
QPoint TGraphicOnglet::PositionMenu() const { return {Geometrie.left(), Geometrie.bottom() + 1 + 5}; }

void TGraphicOnglet::Peindre(QPainter& ACanvas) {
  TGraphicTab::Peindre(ACanvas);
  auto* controle = static_cast<TVmControleOngletsEtAffichages*>(FControle);
  TGroupeDeTravail* groupe = controle->GroupeDeTravail();
  // Without a work group there is no colour set, so only the base painting shows.
  if (groupe == nullptr) return;
  const TJeuxCouleurs jeu = groupe->GetJeuCouleurs();
  const int H = Geometrie.height();
  ACanvas.save();
  ACanvas.translate(Geometrie.topLeft());
  ACanvas.setClipRegion(CreerRegion());
  if (EstCourant() && Enabled && FControle->isEnabled()) {
    // While the buttons are being rebuilt, no highlight is drawn behind the pressed button.
    if (!controle->Reconstruction()) {
      // A current item that is not active gets a dark 2-pixel line at its left edge.
      if (!FObjet->Actif()) ACanvas.fillRect(OngletsRect(0, 0, 2, H), VersQColor(jeu.CouleurFoncee));
      if (TVmFlatBoutonImageOptim* b = controle->BoutonPresse(); b != nullptr && b->isVisible()) {
        // The button's geometry moved into tab coordinates; the highlight spans 4 pixels beyond
        // each side of it and runs from 2 pixels above it to the bottom of the tab.
        const QRect g = b->geometry().translated(-Geometrie.topLeft());
        ACanvas.fillRect(OngletsRect(g.left() - 4, g.top() - 2, g.right() + 1 + 4, H), VersQColor(jeu.CouleurLight));
      }
    }
  } else {
    // One 5 x 5 mark per visible display, 7 pixels apart and 2 pixels above the bottom, dark for
    // an active item and light otherwise.
    const TColor marque = FObjet->Actif() ? jeu.CouleurFoncee : jeu.CouleurLegere;
    const int b = NombreAffichagesVisibles();
    for (int i = 0; i < b; ++i) {
      const int x = FControle->MargeTexte + 2 + 7 * i;
      ACanvas.fillRect(OngletsRect(x, H - 7, x + 5, H - 2), VersQColor(marque));
    }
    // The separator, but on the first visible tab and on the one after an active current tab.
    const int indexVisible = FObjet->GetIndexVisible();
    bool apresCourantActif = false;
    if (TCollectionAffichage* c = FObjet->Collection()) {
      // Finds the nearest visible item before this one in the collection.
      for (int i = FObjet->GetIndex() - 1; i >= 0; --i) {
        TObjetAffichage* avant = c->GetItemFromIndex(i);
        if (!avant->Visible()) continue;
        apresCourantActif = avant->EstCourant() && avant->Actif();
        break;
      }
    }
    if (indexVisible > 0 && !apresCourantActif)
      ACanvas.fillRect(OngletsRect(0, 0, 2, H), VersQColor(jeu.CouleurFoncee));
  }
  ACanvas.restore();
}

// ----------------------------------------------------------------------------------------------

TVmControleCollectionAffichage::TVmControleCollectionAffichage(QWidget* AParent) : QWidget(AParent) {
  // The background starts as the palette's button colour.
  Color = DepuisQColor(QApplication::palette().color(QPalette::Button));
  Police = QFont(QStringLiteral("Arial"));
  Police.setPointSize(9);
  PoliceSelection = Police;
  PoliceSelection.setBold(true);
  // The disabled and hover fonts start as bold copies, like the selection font.
  PoliceDesactive = PoliceSelection;
  PoliceSurvol = PoliceSelection;
  setMouseTracking(true);
  // The paint event fills the whole area itself through PeindreFond.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Inside a constructor these calls reach this class's versions; the derived constructor calls
  // its own again.
  SetHauteurOnglet(20);
  DefinirCouleursPolices();
}

TVmControleCollectionAffichage::~TVmControleCollectionAffichage() {
  // The shared timer's menu is parented to this control, so it is closed before the control goes.
  if (TUTabTimer::Instance().Menu && TUTabTimer::Instance().Menu->parent() == this)
    TUTabTimer::Instance().Menu->close();
  // FOrdre holds plain pointers to the tabs owned by FOnglets, so it is emptied first.
  FOrdre.clear();
  FOnglets.clear();
}

void TVmControleCollectionAffichage::DefinirCouleursPolices() {
  CouleurPolice = 0;
  CouleurPoliceSelection = 0;
  CouleurPoliceDesactive = 0x808080;
  CouleurPoliceSurvol = 0xFFFFFF;
}

void TVmControleCollectionAffichage::SetHauteurOnglet(int AHauteur) {
  FHauteurOnglet = AHauteur;
  // The tabs sit at y 3, so the control is 3 pixels taller than them.
  setFixedHeight(AHauteur + 3);
  for (auto& o : FOnglets) o->Geometrie.setHeight(AHauteur);
}

// The derived control overrides this to make TGraphicOnglet tabs.
std::unique_ptr<TGraphicTab> TVmControleCollectionAffichage::CreerOnglet(TObjetAffichage* AObjet) {
  return std::make_unique<TGraphicTab>(this, AObjet);
}

void TVmControleCollectionAffichage::ViderOnglets() {
  FOrdre.clear();
  FOnglets.clear();
}

TGraphicTab* TVmControleCollectionAffichage::GraphicsObjetAffichage(const TObjetAffichage* AObjetAffichage) const {
  for (const auto& o : FOnglets)
    if (o->Objet() == AObjetAffichage) return o.get();
  return nullptr;
}

void TVmControleCollectionAffichage::SetCollectionAffichage(TCollectionAffichage* ACollection) {
  FCollection = ACollection;
  // Stops any hover on the tabs about to be deleted.
  TUTabTimer::Instance().Arreter();
  ViderOnglets();
  if (ACollection == nullptr) {
    update();
    return;
  }
  TObjetAffichage* courant = ACollection->ObjetAffichageCourant;
  // Set when the control is enabled and the current item is missing, hidden or inactive; the first
  // tab made then becomes current.
  bool nouveauCourant = isEnabled() && (courant == nullptr || !courant->Visible() || !courant->Actif());
  // Walks from the last item to the first, so FOnglets runs in reverse collection order, and the
  // last visible item is the one made current: with A, B and C visible and none current, C becomes
  // current.
  for (int i = ACollection->Nombre() - 1; i >= 0; --i) {
    TObjetAffichage* o = ACollection->GetItemFromIndex(i);
    if (!o->Visible()) continue;
    FOnglets.push_back(CreerOnglet(o));
    if (nouveauCourant) {
      ACollection->ObjetAffichageCourant = o;
      nouveauCourant = false;
    }
  }
  Disposer();
  // A current item of an enabled control is signalled at once.
  if (TObjetAffichage* c = ACollection->ObjetAffichageCourant; c != nullptr && isEnabled())
    if (TGraphicTab* t = GraphicsObjetAffichage(c)) SignalerActivation(t, true);
}

void TVmControleCollectionAffichage::Disposer() {
  if (FCollection == nullptr || FOnglets.empty()) {
    update();
    return;
  }
  // The tabs in collection order (their list runs the other way).
  std::vector<TGraphicTab*> ordre;
  // The tabs in collection order, as DisposerOnglets expects them.
  for (auto i = FOnglets.rbegin(); i != FOnglets.rend(); ++i) ordre.push_back(i->get());
  std::vector<std::array<int, 2>> largeurs;
  for (TGraphicTab* t : ordre) largeurs.push_back({t->LargeurPourMode(0), t->LargeurPourMode(1)});
  const TDispositionOnglets d = DisposerOnglets(largeurs, width(), Chevauchement, Alignement);
  // A change of caption mode is reported after the tabs are placed.
  const bool change = d.Mode != FMode;
  FMode = d.Mode;
  for (std::size_t i = 0; i < ordre.size(); ++i) {
    ordre[i]->Caption = ordre[i]->CaptionPourMode(FMode);
    ordre[i]->Geometrie = QRect(d.Gauches[i], 3, d.Largeurs[i], FHauteurOnglet);
  }
  OrdonnerOnglets();
  if (change) ModeLibellesChange();
  update();
}

// FOnglets runs from the last item to the first, so with overlap each tab is painted over the one
// to its right, and the current tab is painted last, on top.
void TVmControleCollectionAffichage::OrdonnerOnglets() {
  // In list order each one to the front, then the current one on top.
  FOrdre.clear();
  TGraphicTab* courant = nullptr;
  for (auto& o : FOnglets) {
    if (o->EstCourant())
      courant = o.get();
    else
      FOrdre.push_back(o.get());
  }
  if (courant) FOrdre.push_back(courant);
}

TGraphicTab* TVmControleCollectionAffichage::OngletEn(const QPoint& APoint) const {
  // Walks the paint order backward so the tab painted on top wins where tabs overlap.
  for (auto i = FOrdre.rbegin(); i != FOrdre.rend(); ++i)
    if ((*i)->ContientPoint(APoint)) return *i;
  return nullptr;
}

bool TVmControleCollectionAffichage::DemanderActivation(TObjetAffichage* AObjet, std::function<void()> ARefaire) {
  bool activer = true;
  // OnQueryPageActivate may set activer to false to refuse.
  if (OnQueryPageActivate) OnQueryPageActivate(this, AObjet, activer);
  // The retry is handed over only on refusal and only when both it and OnActivationRefusee are
  // set.
  if (!activer && ARefaire && OnActivationRefusee) OnActivationRefusee(std::move(ARefaire));
  return activer;
}

// The second argument is not used here; the derived control uses it.
void TVmControleCollectionAffichage::SignalerActivation(TGraphicTab* AOnglet, bool) {
  if (OnPageActivate) OnPageActivate(this, AOnglet->Objet());
}

void TVmControleCollectionAffichage::Actualiser(bool ASansReconstruire) {
  if (FCollection == nullptr) return;
  if (!ASansReconstruire) {
    // From the last item to the first, the tabs of the visible items in that order.
    std::vector<std::unique_ptr<TGraphicTab>> anciens = std::move(FOnglets);
    FOnglets.clear();
    FOrdre.clear();
    for (int i = FCollection->Nombre() - 1; i >= 0; --i) {
      TObjetAffichage* o = FCollection->GetItemFromIndex(i);
      auto existant = std::find_if(anciens.begin(), anciens.end(), [o](const auto& t) { return t && t->Objet() == o; });
      if (!o->Visible()) continue;
      if (existant != anciens.end()) {
        (*existant)->Enabled = o->Actif();
        FOnglets.push_back(std::move(*existant));
      } else {
        FOnglets.push_back(CreerOnglet(o));
      }
    }
    anciens.clear();
  }
  // A current item with a tab is laid out and signalled; the layout at the end runs in every case.
  if (TObjetAffichage* c = FCollection->ObjetAffichageCourant)
    if (TGraphicTab* t = GraphicsObjetAffichage(c)) {
      Disposer();
      SignalerActivation(t, false);
    }
  Disposer();
}

void TVmControleCollectionAffichage::PeindreFond(QPainter& ACanvas) { ACanvas.fillRect(rect(), VersQColor(Color)); }

void TVmControleCollectionAffichage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PeindreFond(p);
  for (TGraphicTab* t : FOrdre) t->Peindre(p);
}

void TVmControleCollectionAffichage::mousePressEvent(QMouseEvent* AEvenement) {
  // A press marks the tab under the cursor; the click happens only on release.
  if (AEvenement->button() == Qt::LeftButton)
    if (TGraphicTab* t = OngletEn(AEvenement->position().toPoint())) t->BoutonGauche = true;
  QWidget::mousePressEvent(AEvenement);
}

void TVmControleCollectionAffichage::mouseReleaseEvent(QMouseEvent* AEvenement) {
  // Only the left button clicks; the other buttons leave the marks as they are.
  if (AEvenement->button() != Qt::LeftButton) return;
  TGraphicTab* clique = nullptr;
  for (auto& o : FOnglets)
    if (o->BoutonGauche) {
      o->BoutonGauche = false;
      // Every mark is cleared, but only a release inside the same pressed tab's shape clicks it.
      if (o->ContientPoint(AEvenement->position().toPoint())) clique = o.get();
    }
  if (clique) clique->Clic();
}

void TVmControleCollectionAffichage::mouseMoveEvent(QMouseEvent* AEvenement) {
  TGraphicTab* t = OngletEn(AEvenement->position().toPoint());
  // Enters the tab under the cursor if it is not hovered yet, then leaves every other hovered tab.
  if (t != nullptr && !t->Survole && t->Enabled && isEnabled()) EntrerOnglet(t);
  for (auto& o : FOnglets)
    if (o.get() != t && o->Survole) QuitterOnglet(o.get());
  QWidget::mouseMoveEvent(AEvenement);
}

void TVmControleCollectionAffichage::leaveEvent(QEvent* AEvenement) {
  for (auto& o : FOnglets)
    if (o->Survole) QuitterOnglet(o.get());
  QWidget::leaveEvent(AEvenement);
}

void TVmControleCollectionAffichage::contextMenuEvent(QContextMenuEvent* AEvenement) {
  // A context request opens the tab's menu at once, without the hover delay.
  if (TGraphicTab* t = OngletEn(AEvenement->pos())) OuvrirMenu(t);
}

void TVmControleCollectionAffichage::EntrerOnglet(TGraphicTab* AOnglet) {
  if (!isEnabled() || !AOnglet->Enabled) return;
  for (auto& o : FOnglets)
    if (o.get() != AOnglet && o->Survole) QuitterOnglet(o.get());
  AOnglet->Survole = true;
  if (OnPageEnter) OnPageEnter(this, AOnglet->Objet());
  update();
  // The timer now follows this tab and counts towards its menu.
  TUTabTimer::Instance().Demarrer(AOnglet);
}

void TVmControleCollectionAffichage::QuitterOnglet(TGraphicTab* AOnglet) {
  TUTabTimer& timer = TUTabTimer::Instance();
  // Nothing while a menu is open: the timer decides when it closes.
  if ((timer.Menu && timer.Menu->isVisible()) || qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr)
    return;
  // Taken off the timer before the hover check, so the timer stops even for a tab not marked as
  // hovered.
  timer.Oublier(AOnglet);
  if (!AOnglet->Survole) return;
  AOnglet->Survole = false;
  if (OnPageLeave) OnPageLeave(this, AOnglet->Objet());
  update();
}

void TVmControleCollectionAffichage::OuvrirMenu(TGraphicTab* AOnglet) {
  TUTabTimer& timer = TUTabTimer::Instance();
  // A previous menu is closed; its own hide handler deletes it.
  if (timer.Menu) timer.Menu->close();
  TVmPopupMenu* menu = AOnglet->CreerMenu();
  timer.Menu = menu;
  // No ticks while the menu is up until a tab is entered again.
  timer.Arreter();
  QPointer<TVmControleCollectionAffichage> controle(this);
  TObjetAffichage* objet = AOnglet->Objet();
  connect(menu, &QMenu::aboutToHide, this, [menu, controle, objet] {
    TUTabTimer& t = TUTabTimer::Instance();
    // Records when the menu closed, so a quick return to the tab reopens it without waiting.
    t.Machine.MenuFerme(t.Horloge());
    t.Arreter();
    // Our own menu, freed once it has closed.
    menu->deleteLater();
    if (!controle) return;
    // Once the menu has gone, the tab is left unless the cursor is still on it.
    QMetaObject::invokeMethod(
        controle.data(),
        [controle, objet] {
          if (!controle) return;
          TGraphicTab* o = controle->GraphicsObjetAffichage(objet);
          if (o != nullptr && !o->ContientPoint(controle->mapFromGlobal(QCursor::pos()))) controle->QuitterOnglet(o);
        },
        Qt::QueuedConnection);
  });
  // Only the menu's top-level actions; items of sub-menus are not walked here.
  for (QAction* a : menu->actions()) TMenuUtilitaires::Menu_SetItemEvent(a, menu);
  // popup does not block; the menu is placed at the tab's menu position in screen coordinates.
  menu->popup(mapToGlobal(AOnglet->PositionMenu()));
}

void TVmControleCollectionAffichage::changeEvent(QEvent* AEvenement) {
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) EnabledChange();
}

void TVmControleCollectionAffichage::EnabledChange() {
  // A tab is enabled only when the control is enabled and its item is active.
  for (auto& o : FOnglets) o->Enabled = isEnabled() && o->Objet()->Actif();
  // A disabled control has no current item.
  if (!isEnabled() && FCollection != nullptr) FCollection->ObjetAffichageCourant = nullptr;
  Disposer();
}

void TVmControleCollectionAffichage::resizeEvent(QResizeEvent* AEvenement) {
  QWidget::resizeEvent(AEvenement);
  Disposer();
}

// ----------------------------------------------------------------------------------------------

TVmControleOngletsEtAffichages::TVmControleOngletsEtAffichages(QWidget* AParent)
    : TVmControleCollectionAffichage(AParent) {
  // No overlap, narrower margins and a 21-pixel tab height for this control.
  Chevauchement = 0;
  MargeTexte = 6;
  RayonCourbure = 5;
  // Reaches this class's version, which adds the band below the tabs.
  SetHauteurOnglet(21);
  DefinirCouleursPolices();
  // One button placed every 10 milliseconds during a step-by-step placement.
  FTimerPlacement.setInterval(10);
  connect(&FTimerPlacement, &QTimer::timeout, this, &TVmControleOngletsEtAffichages::EtapePlacement);
}

TVmControleOngletsEtAffichages::~TVmControleOngletsEtAffichages() {
  // Stops placement before the buttons are deleted, so no step touches a deleted button.
  FTimerPlacement.stop();
  FPlacement.Onglet = nullptr;
  ViderBoutons();
}

void TVmControleOngletsEtAffichages::DefinirCouleursPolices() {
  CouleurPolice = 0;
  CouleurPoliceSelection = 0xFFFFFF;
  CouleurPoliceDesactive = 0x808080;
  CouleurPoliceSurvol = 0;
}

void TVmControleOngletsEtAffichages::SetHauteurOnglet(int AHauteur) {
  TVmControleCollectionAffichage::SetHauteurOnglet(AHauteur);
  // Overrides the height the base just set: tab height 21 gives 21 + 3 + 15 = 39.
  setFixedHeight(AHauteur + 3 + OngletsBande);
}

std::unique_ptr<TGraphicTab> TVmControleOngletsEtAffichages::CreerOnglet(TObjetAffichage* AObjet) {
  return std::make_unique<TGraphicOnglet>(this, AObjet);
}

void TVmControleOngletsEtAffichages::SetOnglets(TOnglets* AOnglets) {
  // Colours come from the owner of the collection when it is a work group; otherwise the present
  // colours stay.
  FGroupe = AOnglets ? dynamic_cast<TGroupeDeTravail*>(AOnglets->OwnerAffichage()) : nullptr;
  if (FGroupe != nullptr) {
    const TJeuxCouleurs jeu = FGroupe->GetJeuCouleurs();
    CouleurPoliceDesactive = jeu.CouleurLegere;
    Color = jeu.CouleurMoyen1;
    CouleurNonSelectionne = jeu.CouleurMoyen1;
  }
  SetCollectionAffichage(AOnglets);
}

void TVmControleOngletsEtAffichages::ViderOnglets() {
  // The buttons belong to the current tab, so they go before the tabs.
  FTimerPlacement.stop();
  FPlacement.Onglet = nullptr;
  ViderBoutons();
  TVmControleCollectionAffichage::ViderOnglets();
}

void TVmControleOngletsEtAffichages::ViderBoutons() {
  // Cleared first, since it points at one of the buttons deleted below.
  FBoutonSurvole = nullptr;
  for (TVmFlatBoutonImageOptim* b : FBoutons) delete b;
  FBoutons.clear();
}

TGraphicTab* TVmControleOngletsEtAffichages::OngletCourant() const {
  return FCollection ? GraphicsObjetAffichage(FCollection->ObjetAffichageCourant) : nullptr;
}

TVmFlatBoutonImageOptim* TVmControleOngletsEtAffichages::BoutonPresse() const {
  // The first button in the down state, or null when none is.
  for (TVmFlatBoutonImageOptim* b : FBoutons)
    if (b->Down()) return b;
  return nullptr;
}

bool TVmControleOngletsEtAffichages::DemanderActivation(TObjetAffichage* AObjet, std::function<void()> ARefaire) {
  // No activation while the buttons of a tab are being placed.
  if (PlacementEnCours()) return false;
  return TVmControleCollectionAffichage::DemanderActivation(AObjet, std::move(ARefaire));
}

void TVmControleOngletsEtAffichages::OrdonnerOnglets() {
  TVmControleCollectionAffichage::OrdonnerOnglets();
  for (TVmFlatBoutonImageOptim* b : FBoutons) b->raise();
}

void TVmControleOngletsEtAffichages::ModeLibellesChange() {
  // A new caption width moves the buttons, so they are placed again at once.
  if (TGraphicTab* t = OngletCourant()) PlacerBoutonsAffichages(t, true);
}

void TVmControleOngletsEtAffichages::SignalerActivation(TGraphicTab* AOnglet, bool AImmediat) {
  TVmControleCollectionAffichage::SignalerActivation(AOnglet, AImmediat);
  // Until placement ends, the buttons stay hidden and neither the background nor the tab draws the
  // pressed highlight or triangles.
  FReconstruction = true;
  for (TVmFlatBoutonImageOptim* b : FBoutons) b->hide();
  update();
  if (OnAffichageActivate) {
    auto* onglet = dynamic_cast<TOnglet*>(AOnglet->Objet());
    // Reports the tab's current display, or null when the item is not a TOnglet.
    OnAffichageActivate(this, onglet ? onglet->GetAffichages()->AffichageCourant() : nullptr);
  }
  ConstruireBoutonsAffichages(AOnglet, AImmediat);
}

void TVmControleOngletsEtAffichages::Actualiser(bool ASansReconstruire) {
  TVmControleCollectionAffichage::Actualiser(ASansReconstruire);
  if (TGraphicTab* t = OngletCourant()) PlacerBoutonsAffichages(t, true);
}

void TVmControleOngletsEtAffichages::EnabledChange() {
  TVmControleCollectionAffichage::EnabledChange();
  if (TGraphicTab* t = OngletCourant()) ConstruireBoutonsAffichages(t, true);
}

void TVmControleOngletsEtAffichages::ConstruireBoutonsAffichages(TGraphicTab* AOnglet, bool AImmediat) {
  // The area around the previously pressed button is repainted before it is deleted, so its
  // highlight goes with it.
  if (TVmFlatBoutonImageOptim* b = BoutonPresse()) update(QRect(b->x() - 4, 0, b->width() + 8, height()));
  FTimerPlacement.stop();
  FPlacement.Onglet = nullptr;
  ViderBoutons();
  auto* onglet = dynamic_cast<TOnglet*>(AOnglet->Objet());
  if (onglet == nullptr) return;
  TAffichages* affichages = onglet->GetAffichages();
  // Tag is the display's index in the whole collection, hidden ones included, so GetItemFromIndex
  // finds it again on a click.
  for (int i = 0; i < affichages->Nombre(); ++i) {
    TAffichage* a = affichages->GetItemFromIndex(i);
    if (!a->Visible()) continue;
    auto* b = new TVmFlatBoutonImageOptim(this);
    b->SetTransparent(a->Transparent);
    b->SetTransparentColor(a->TransparentColor);
    if (a->Image()) b->SetImage(a->Image());
    b->setToolTip(a->Bulle);
    b->SetGroupIndex(1);
    b->SetDown(a->EstCourant());
    b->Tag = i;
    b->hide();
    // Kept hidden and parked left of the control until placed; vertically centred below the tab:
    // top 3, height 21, button 16 gives y 3 + 13 - 8 = 8.
    b->move(-20, AOnglet->Geometrie.top() + (AOnglet->Geometrie.height() + 5) / 2 - b->height() / 2);
    b->OnClick = [this, b](QObject*) { ClicBoutonAffichage(b); };
    b->OnMouseEnter = [this, b](QObject*) {
      // A pressed button never becomes the hovered one, and the band below it is repainted to show
      // or hide its triangle.
      if (!b->Down()) FBoutonSurvole = b;
      InvaliderBande(b);
    };
    b->OnMouseLeave = [this, b](QObject*) {
      if (FBoutonSurvole == b) FBoutonSurvole = nullptr;
      InvaliderBande(b);
    };
    FBoutons.push_back(b);
  }
  PlacerBoutonsAffichages(AOnglet, AImmediat);
}

void TVmControleOngletsEtAffichages::InvaliderBande(const TVmFlatBoutonImageOptim* ABouton) {
  // Only the 10-pixel band below the button, where its triangle is drawn.
  update(QRect(ABouton->x(), height() - 10, ABouton->width(), 10));
}

void TVmControleOngletsEtAffichages::PlacerBouton(std::size_t AIndex, int& x) {
  TVmFlatBoutonImageOptim* b = FBoutons[AIndex];
  TGraphicTab* onglet = FPlacement.Onglet;
  b->move(x, b->y());
  b->raise();
  b->show();
  // Enabled unless the tab being placed for is disabled.
  b->setEnabled(onglet == nullptr || onglet->Enabled);
  if (b->Down()) {
    // Showing the pressed button ends the rebuild, so its highlight is drawn again.
    FReconstruction = false;
    update(QRect(b->x() - 4, 0, b->width() + 8, height()));
  }
  // Each next button starts 10 pixels after this one.
  x += b->width() + 10;
}

void TVmControleOngletsEtAffichages::PlacerBoutonsAffichages(TGraphicTab* AOnglet, bool AImmediat) {
  // Ignored while a placement is running, on a disabled control, or for a missing or disabled tab.
  if (PlacementEnCours() || !isEnabled() || AOnglet == nullptr || !AOnglet->Enabled) return;
  // Tabs of this control come from its CreerOnglet, which makes TGraphicOnglet.
  auto* onglet = static_cast<TGraphicOnglet*>(AOnglet);
  FPlacement.Onglet = AOnglet;
  FPlacement.Suivant = 0;
  // The first button sits 10 pixels after the caption: tab left 8 and caption 61 give x 79, and a
  // 16-pixel button puts the next at 105.
  FPlacement.x = AOnglet->Geometrie.left() + onglet->LargeurLibelle(FMode) + 10;
  if (AImmediat) {
    for (std::size_t i = 0; i < FBoutons.size(); ++i) PlacerBouton(i, FPlacement.x);
    FPlacement.Onglet = nullptr;
    FReconstruction = false;
    update();
    return;
  }
  // One button every 10 ms, the application running meanwhile.
  FTimerPlacement.start();
}

void TVmControleOngletsEtAffichages::EtapePlacement() {
  // Ends one tick after the last button is placed: 3 buttons take 4 ticks.
  if (FPlacement.Onglet == nullptr || FPlacement.Suivant >= FBoutons.size()) {
    FTimerPlacement.stop();
    FPlacement.Onglet = nullptr;
    FReconstruction = false;
    update();
    return;
  }
  PlacerBouton(FPlacement.Suivant++, FPlacement.x);
  // Painted at once, so each button appears as it is placed rather than all together.
  FBoutons[FPlacement.Suivant - 1]->repaint();
}

void TVmControleOngletsEtAffichages::ClicBoutonAffichage(TVmFlatBoutonImageOptim* ABouton) {
  TGraphicTab* t = OngletCourant();
  auto* onglet = t ? dynamic_cast<TOnglet*>(t->Objet()) : nullptr;
  if (onglet == nullptr) return;
  // The display is found from the button's tag.
  TAffichage* affichage = onglet->GetAffichages()->GetItemFromIndex(ABouton->Tag);
  // Asked again later: the same display's button of the same tab, if both are still there.
  QPointer<TVmControleOngletsEtAffichages> controle(this);
  const int tag = ABouton->Tag;
  // The retry checks that the same tab is still current and presses its button with the same tag
  // again.
  const auto refaire = [controle, onglet, tag] {
    if (!controle) return;
    const TGraphicTab* courant = controle->OngletCourant();
    if (courant == nullptr || courant->Objet() != onglet) return;
    for (TVmFlatBoutonImageOptim* b : controle->FBoutons)
      if (b->Tag == tag) {
        b->SetDown(true);
        controle->ClicBoutonAffichage(b);
        return;
      }
  };
  bool fait = false;
  if (affichage != nullptr && DemanderActivation(affichage, refaire) && affichage->Activer(false, true)) {
    fait = true;
    if (OnAffichageActivate) OnAffichageActivate(this, affichage);
  }
  // On refusal or failure, the button of the current display is pressed again, matching tag with
  // the display's index.
  if (!fait) {
    const int courant =
        onglet->GetAffichages()->AffichageCourant() ? onglet->GetAffichages()->AffichageCourant()->GetIndex() : -1;
    for (TVmFlatBoutonImageOptim* b : FBoutons)
      if (b->Tag == courant) b->SetDown(true);
  }
  FBoutonSurvole = nullptr;
  update();
}

void TVmControleOngletsEtAffichages::PeindreFond(QPainter& ACanvas) {
  TVmControleCollectionAffichage::PeindreFond(ACanvas);
  if (FGroupe == nullptr) return;
  const TJeuxCouleurs jeu = FGroupe->GetJeuCouleurs();
  const int B = height();
  // The band's right end is rounded by an ellipse 20 wide that reaches 10 pixels below the
  // control.
  const int gauche = OngletsMarge, droite = width() - OngletsMarge;
  auto forme = [&](int ADessus, TColor ACouleur) {
    QRegion r(OngletsRect(gauche, ADessus, droite - 10, B));
    r |= OngletsEllipse(droite - 20, ADessus, droite, B + 10);
    r &= QRegion(OngletsRect(gauche, ADessus, droite, B));
    ACanvas.save();
    ACanvas.setClipRegion(r);
    ACanvas.fillRect(OngletsRect(gauche, ADessus, droite, B), VersQColor(ACouleur));
    ACanvas.restore();
  };
  // A dark band 15 pixels tall with a light one 10 pixels tall over it, leaving a 5-pixel dark
  // line on top.
  forme(B - 15, jeu.CouleurSombre);
  forme(B - 10, jeu.CouleurLight);
  // While rebuilding, only the band is drawn.
  if (FReconstruction) return;
  auto triangle = [&](const TVmFlatBoutonImageOptim* AB) {
    const int bl = AB->x(), br = AB->x() + AB->width();
    QPolygon p;
    // A triangle with a 17-pixel base at the top of the light band and its tip at the button's
    // middle, 1 pixel above the bottom.
    p << QPoint(bl + 1, B - 10) << QPoint(bl + 18, B - 10) << QPoint((bl + br) / 2, B - 1);
    ACanvas.save();
    ACanvas.setPen(Qt::NoPen);
    ACanvas.setBrush(VersQColor(jeu.CouleurFoncee));
    ACanvas.drawPolygon(p);
    ACanvas.restore();
  };
  if (TVmFlatBoutonImageOptim* b = BoutonPresse(); b != nullptr && b->isVisible()) {
    // A light block 4 pixels wider than the pressed button on each side covers the dark line,
    // joining the button to the band.
    ACanvas.fillRect(OngletsRect(b->x() - 4, B - 15, b->x() + b->width() + 4, B - 5), VersQColor(jeu.CouleurLight));
    triangle(b);
  }
  // A hovered button gets its triangle only.
  if (FBoutonSurvole != nullptr && FBoutonSurvole->isVisible()) triangle(FBoutonSurvole);
}
