/*
 * Implements the hint windows and the manager that shows them. HintMesure measures word-wrapped
 * text, and each window class's CalcHintRect grows that box to fit its shape; ActivateHintData
 * then places the window, sets its mask and shows it. The manager filters every application event.
 * A tooltip event on a widget with a non-empty toolTip creates a window of the class ClassePour
 * picks, 16 pixels below the cursor, and starts a 2.5 second single-shot timer that closes it.
 * Events accepted by IsHintMsg close it sooner. Managers stack through one static pointer: each
 * new one becomes current and hands back to the previous one when destroyed.
 */
#include "hint.h"

#include "arrondi.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QToolTip>

namespace {

constexpr int HintFlagsTexte = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QRect HintMesure(const QFont& AFont, int AMaxWidth, const QString& AHint) {
  // The 100000-high box leaves the height to word wrap, and max(1, …) keeps the width positive.
  // The 6 and 2 pixels of padding match the 2 and 1 pixel insets used by paintEvent. Example: text
  // measuring 100 x 14 gives 106 x 16.
  QRect r = QFontMetrics(AFont).boundingRect(QRect(0, 0, std::max(1, AMaxWidth), 100000), HintFlagsTexte, AHint);
  return QRect(0, 0, r.width() + 6, r.height() + 2);
}

// Frames a region one pixel wide in black.
void HintEncadrer(QPainter& ACanvas, const QRegion& ARegion) {
  for (const QRect& r : TVmCustomArrondi::RegionCadre(ARegion, 1)) ACanvas.fillRect(r, Qt::black);
}

}  // namespace

// A parentless frameless tooltip window. WA_DeleteOnClose makes close() free it, so the manager's
// QPointer becomes null. WA_ShowWithoutActivating leaves the focus where it was.
TVmHint::TVmHint() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  QPalette p = palette();
  // The background comes from the application's tooltip colour and is filled by autoFillBackground
  // before each paintEvent. The subclasses' paintEvent does not fill it again, except
  // TVmHintArrondi.
  p.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
}

QRect TVmHint::CalcHintRect(int AMaxWidth, const QString& AHint) const { return HintMesure(font(), AMaxWidth, AHint); }

void TVmHint::ActivateHint(const QRect& ARect, const QString& AHint) {
  FTexte = AHint;
  setGeometry(ARect);
  show();
  update();
}

// AData may be null. Only its two fields are copied; the structure itself is freed when this
// returns. The properties pointer is not owned, so it must outlive the window.
void TVmHint::ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TVmHintData> AData) {
  ActivateHint(ARect, AHint);
  if (AData) {
    FProprietes = AData->Proprietes;
    FControle = AData->HintControl;
  }
}

// Clicks, the wheel, non-client mouse events, application (de)activation and shortcuts always hide
// the hint; plain mouse moves never do. Keys hide it when there are no properties or when
// SensibleClavier is set.
bool TVmHint::IsHintMsg(const QEvent* AEvenement) const {
  switch (AEvenement->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
    case QEvent::Shortcut:
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return FProprietes == nullptr || FProprietes->SensibleClavier;
    default:
      return false;
  }
}

bool TVmHint::ShouldHideHint() const { return QThread::currentThread() == qApp->thread(); }

void TVmHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(rect().adjusted(2, 1, -2, -1), HintFlagsTexte, FTexte);
}

// The tooltip animation is switched off only while showing, and switched back on only if it was on
// before.
void TVmHintSansAnimation::ActivateHint(const QRect& ARect, const QString& AHint) {
  const bool animation = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
  if (animation) QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
  TVmHint::ActivateHint(ARect, AHint);
  if (animation) QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
}

// ---- balloon -----------------------------------------------------------------------------------

QRegion TVmHintBulle::RegionBulle(int W, int H, int r, int AOrientation) {
  // Rounded rectangle (right and bottom exclusive) and pointer triangle of each orientation.
  QRect rond;
  // Orientation 0 is a worked case: the rounded body spans from (10, 10) to (W, H), and the
  // triangle runs from the corner (0, 0) to points r + 10 along its top and left edges. The other
  // cases mirror this. The final intersection trims the inclusive right and bottom edges back to
  // the W x H window.
  QPolygon triangle;
  switch (AOrientation) {
    case 0:
      rond = QRect(QPoint(10, 10), QPoint(W, H));
      triangle << QPoint(10, r + 10) << QPoint(0, 0) << QPoint(r + 10, 10);
      break;
    case 1:
      rond = QRect(QPoint(0, 10), QPoint(W - 10, H));
      triangle << QPoint(W - r - 10, 10) << QPoint(W, 0) << QPoint(W - 10, r + 10);
      break;
    case 2:
      rond = QRect(QPoint(10, 0), QPoint(W, H - 10));
      triangle << QPoint(10, H - r - 10) << QPoint(0, H) << QPoint(r + 10, H - 10);
      break;
    default:
      rond = QRect(QPoint(0, 0), QPoint(W - 10, H - 10));
      triangle << QPoint(W - 10, H - r - 10) << QPoint(W, H) << QPoint(W - r - 10, H - 10);
      break;
  }
  const QRegion region = TVmCustomArrondi::CalculerRegion(rond, r, TousLesCoins) + QRegion(triangle, Qt::OddEvenFill);
  return region.intersected(QRect(0, 0, W, H));
}

// The steps run in a fixed order. First the rectangle is snapped vertically against the control,
// then clamped to the screen; left and top come last, so they win when the hint is larger than the
// screen. Example: control (100, 100, 50 x 20), proposal (120, 136, 80 x 30): the top is moved up
// to 120. Then r.x 120 ≥ 100 and r.y 120 ≥ 100, so the orientation is 0 (pointer top-left).
QRect TVmHintBulle::Placer(const QRect& APropose, const QRect& AControle, const QRect& AEcran, int& AOrientation) {
  QRect r = APropose;
  const QPoint p1 = AControle.topLeft();
  const QPoint p2(AControle.x() + AControle.width(), AControle.y() + AControle.height());  // exclusive
  auto bas = [&r] { return r.y() + r.height(); };
  auto droite = [&r] { return r.x() + r.width(); };
  if (r.y() > p2.y()) r.moveTop(p2.y());
  if (bas() < p1.y()) r.moveTop(p1.y() - r.height());
  const int ecranBas = AEcran.y() + AEcran.height(), ecranDroite = AEcran.x() + AEcran.width();
  if (bas() > ecranBas) r.moveTop(ecranBas - r.height());
  if (droite() > ecranDroite) r.moveLeft(ecranDroite - r.width());
  if (r.x() < AEcran.x()) r.moveLeft(AEcran.x());
  if (r.y() < AEcran.y()) r.moveTop(AEcran.y());
  // Straddling the control horizontally, the hint is moved so that its right edge sits at the
  // control's middle, which turns the pointer to the right.
  if (r.x() < p1.x() && droite() > p2.x()) r.moveLeft((p1.x() + p2.x()) / 2 - r.width());
  const bool gauche = !(r.x() < p1.x());
  const bool haut = r.y() >= p1.y();
  // The same vertical rule: a hint starting above the control and ending below it gets its bottom
  // edge at the control's middle.
  if (!haut && bas() > p2.y()) r.moveTop((p1.y() + p2.y()) / 2 - r.height());
  AOrientation = (haut ? 0 : 2) + (gauche ? 0 : 1);
  return r;
}

// Removes 10 pixels on the pointer's side, then the radius on the left and right, 1 pixel at the
// top and 2 at the bottom. Example: W 120, H 40, radius 8, orientation 0 gives (18, 11) to (101,
// 38).
QRect TVmHintBulle::RectangleTexte(int W, int H, int ARayon, int AOrientation) {
  int gauche = 0, haut = 0, droite = W, bas = H;
  if (AOrientation == 0 || AOrientation == 2)
    gauche += 10;
  else
    droite -= 10;
  if (AOrientation == 0 || AOrientation == 1)
    haut += 10;
  else
    bas -= 10;
  return QRect(QPoint(gauche + ARayon, haut + 1), QPoint(droite - ARayon - 1, bas - 2));
}

// The width given is ignored; the text always wraps at 200. The radius is kept in FRayon for
// activation and painting. Example: 106 x 16 gives radius 8, so 106 + 16 + 10 = 132 by 26.
QRect TVmHintBulle::CalcHintRect(int, const QString& AHint) const {
  QRect r = HintMesure(font(), 200, AHint);
  const int rayon = Rayon(r.width(), r.height());
  FRayon = rayon;
  r.setWidth(r.width() + 2 * rayon + 10);
  r.setHeight(r.height() + 10);
  return r;
}

void TVmHintBulle::ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TVmHintData> AData) {
  QRect r = ARect;
  QWidget* controle = AData ? AData->HintControl.data() : nullptr;
  // Without a prior CalcHintRect, the radius is taken from the given rectangle minus the pointer's
  // 10-pixel margins.
  if (FRayon < 0) FRayon = Rayon(r.width() - 10, r.height() - 10);
  if (controle != nullptr) {
    const QRect client(controle->mapToGlobal(QPoint(0, 0)), controle->size());
    // The screen is found under the proposed top-left; if there is none, the primary screen is
    // used, and if that is missing too, a practically unbounded rectangle.
    QScreen* ecran = QGuiApplication::screenAt(r.topLeft());
    if (ecran == nullptr) ecran = QGuiApplication::primaryScreen();
    r = Placer(r, client, ecran ? ecran->geometry() : QRect(0, 0, 100000, 100000), FOrientation);
  }
  // The mask is set before showing, so the window first appears as a balloon.
  setMask(RegionBulle(r.width(), r.height(), FRayon, FOrientation));
  TVmHintSansAnimation::ActivateHintData(r, AHint, std::move(AData));
}

void TVmHintBulle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The outline is recomputed from the current size and orientation, so it matches the mask set at
  // activation.
  HintEncadrer(p, RegionBulle(width(), height(), FRayon, FOrientation));
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(RectangleTexte(width(), height(), FRayon, FOrientation), HintFlagsTexte, FTexte);
}

// ---- rounded hints -----------------------------------------------------------------------------

QRect TVmHintArrondi::CalcHintRect(int AMaxWidth, const QString& AHint) const {
  QRect r = HintMesure(font(), AMaxWidth, AHint);
  // Only the width grows, by the radius on each side. Example: 106 x 16 becomes 122 x 16.
  r.setWidth(r.width() + 2 * TVmHintBulle::Rayon(r.width(), r.height()));
  return r;
}

void TVmHintArrondi::ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TVmHintData> AData) {
  TVmHintSansAnimation::ActivateHintData(ARect, AHint, std::move(AData));
}

void TVmHintArrondi::paintEvent(QPaintEvent*) {
  // Runs first, so a palette change made by a subclass already applies to this paint.
  AvantPeinture();
  const int rayon = TVmHintBulle::Rayon(width(), height());
  const QRegion region = TVmCustomArrondi::CalculerRegion(rect(), rayon, TousLesCoins);
  // The mask is reset only when the size gives a different region, so repaints at the same size
  // leave it alone.
  if (mask() != region) setMask(region);
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  HintEncadrer(p, region);
  p.setPen(palette().color(QPalette::WindowText));
  // The radius is kept free on both sides; the net offsets are 2 pixels at the top and 0 at the
  // bottom.
  const QRect texte = rect().adjusted(rayon, 1 + 1, -rayon, -1 + 1);
  p.drawText(texte, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FTexte);
}

void TVmHintArrondiBlanc::AvantPeinture() {
  QPalette p = palette();
  // Compared first, so the palette is set once and not on every paint.
  if (p.color(QPalette::Window) != Qt::white) {
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
  }
}

// ---- manager -----------------------------------------------------------------------------------

namespace {
QPointer<TVmHintManager>& HintGestionnaireCourant() {
  // A QPointer, so a freed manager reads as null and never dangles.
  static QPointer<TVmHintManager> courant;
  return courant;
}
}  // namespace

TVmHintManager::TVmHintManager(QObject* AParent) : QObject(AParent) {
  // Each hint closes itself after 2.5 seconds unless another one restarts the timer.
  FMinuterieCacher.setSingleShot(true);
  FMinuterieCacher.setInterval(2500);
  connect(&FMinuterieCacher, &QTimer::timeout, this, [this] { CacherHint(); });
  // The manager sees the events of every object in the application.
  qApp->installEventFilter(this);
  FPrecedent = HintGestionnaireCourant();
  HintGestionnaireCourant() = this;
}

TVmHintManager::~TVmHintManager() {
  // The previous manager is restored only if this one is still current; a newer manager stays in
  // place.
  if (HintGestionnaireCourant() == this) HintGestionnaireCourant() = FPrecedent;
  qApp->removeEventFilter(this);
  CacherHint();
}

TVmHintManager* TVmHintManager::Courant() { return HintGestionnaireCourant().data(); }

void TVmHintManager::AjouterAssociationObjetHint(QObject* AObject, TClasseHint AClasse) {
  if (AObject == nullptr) return;
  // The destroyed signal is connected only on the first association, so calling again with the
  // same object just replaces its class. A null object is ignored.
  if (FAssociationObjetHint.find(AObject) == FAssociationObjetHint.end())
    connect(AObject, &QObject::destroyed, this, [this](QObject* AObjet) { FAssociationObjetHint.erase(AObjet); });
  FAssociationObjetHint[AObject] = std::move(AClasse);
}

void TVmHintManager::SupprimerAssociationObjetHint(QObject* AObject) {
  // Disconnects only when an entry existed.
  if (FAssociationObjetHint.erase(AObject) > 0) disconnect(AObject, &QObject::destroyed, this, nullptr);
}

TClasseHint TVmHintManager::ClassePour(QWidget* AControle) const {
  if (AControle == nullptr) return DefautTypeHint;
  // An association holding an empty function is skipped.
  if (auto i = FAssociationObjetHint.find(AControle); i != FAssociationObjetHint.end() && i->second) return i->second;
  // typeid gives the widget's exact dynamic class, so associations made for a base class do not
  // match.
  if (auto i = FAssociationClasseHint.find(std::type_index(typeid(*AControle)));
      i != FAssociationClasseHint.end() && i->second)
    return i->second;
  return DefautTypeHint;
}

bool TVmHintManager::OnShowHint(QWidget* AControle, const QPoint& APositionEcran) {
  if (AControle == nullptr) return false;
  return AfficherHint(AControle, AControle->toolTip(), APositionEcran);
}

bool TVmHintManager::AfficherHint(QWidget* AControle, const QString& ATexte, const QPoint& APositionEcran) {
  if (AControle == nullptr || ATexte.isEmpty()) return false;
  CacherHint();
  const TClasseHint classe = ClassePour(AControle);
  // If DefautTypeHint itself is empty, a plain TVmHint is used.
  TVmHint* hint = classe ? classe() : new TVmHint();
  const QString texte = ATexte;
  // The text may wrap at the primary screen's width, or at 800 pixels when there is no screen.
  QRect r = hint->CalcHintRect(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() : 800,
                               texte);
  r.moveTopLeft(APositionEcran + QPoint(0, 16));
  auto data = std::make_unique<TVmHintData>();
  // Points at the manager's own properties, so later changes to them affect the hint already
  // shown.
  data->Proprietes = &FHintPropriete;
  data->HintControl = AControle;
  hint->ActivateHintData(r, texte, std::move(data));
  FHint = hint;
  FMinuterieCacher.start();
  return true;
}

void TVmHintManager::CacherHint() {
  FMinuterieCacher.stop();
  if (FHint) FHint->close();
  FHint = nullptr;
}

bool TVmHintManager::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // Returning true means the tooltip event is consumed and Qt shows nothing of its own. An empty
  // toolTip is passed on untouched.
  if (AEvenement->type() == QEvent::ToolTip) {
    auto* controle = qobject_cast<QWidget*>(AObjet);
    auto* aide = static_cast<QHelpEvent*>(AEvenement);
    if (controle != nullptr && !controle->toolTip().isEmpty()) return OnShowHint(controle, aide->globalPos());
    return false;
  }
  // Any other event is checked against the shown hint and always passed on.
  if (FHint && FHint->IsHintMsg(AEvenement) && FHint->ShouldHideHint()) CacherHint();
  return false;
}

void AfficherHintControle(QWidget* AControle, const QString& ATexte, const QPoint& APositionEcran) {
  if (TVmHintManager* gestion = TVmHintManager::Courant()) {
    // An empty text makes AfficherHint fail, which hides the current hint.
    if (!gestion->AfficherHint(AControle, ATexte, APositionEcran)) gestion->CacherHint();
    return;
  }
  if (ATexte.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(APositionEcran, ATexte, AControle);
}

void CacherHintControle() {
  if (TVmHintManager* gestion = TVmHintManager::Courant())
    gestion->CacherHint();
  else
    QToolTip::hideText();
}
