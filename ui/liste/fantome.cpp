/*
 * Shows and places the ghost window. TFantome holds its text and two colours; SetTexte resizes
 * through AdapterTaille, which asks TailleVoulue, and paintEvent resizes again before drawing the
 * text in one of three layouts: one line, framed and wrapped, or bubble. In bubble style the
 * window mask comes from RegionBulle, and it is set only while FMajRegion is raised by resizeEvent
 * or DemanderRegion. PlacerFantome picks the zone, measures the text and leaves the geometry to
 * the pure CalculerPlacementFantome; ColorerFantome places without adjusting, then colours by the
 * mouse position.
 */
#include "fantome.h"

#include "arrondi.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

#include <algorithm>

namespace {

// Default face and text colours; SetCouleur and SetCouleurTexte replace them.
constexpr TColor FantomeFaceBouton = 0xF0F0F0;
constexpr TColor FantomeTexteFenetre = 0x000000;
// Bubble corner size, halved into the rounding radius by RegionBulle.
constexpr int FantomeCoin = 16;
// Gap kept between the ghost and the zone's edges, also added to the point's offset in plain
// style.
constexpr int FantomeMarge = 3;
const int FantomeDrapeauxTexte = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// The screen under the point; off every screen, the screen whose rectangle lies nearest, by
// squared distance in qint64. Point (2000, 100) and screen (0, 0)-(1919, 1079) give dx = 81, dy =
// 0, d = 6561. With no screen at all, a 1024 x 768 area.
QRect FantomeEcranDe(QPoint APoint) {
  QScreen* ecran = QGuiApplication::screenAt(APoint);
  if (ecran == nullptr) {
    // The nearest screen.
    qint64 meilleure = -1;
    for (QScreen* e : QGuiApplication::screens()) {
      const QRect g = e->geometry();
      const qint64 dx = std::max({0, g.left() - APoint.x(), APoint.x() - g.right()});
      const qint64 dy = std::max({0, g.top() - APoint.y(), APoint.y() - g.bottom()});
      const qint64 d = dx * dx + dy * dy;
      if (meilleure < 0 || d < meilleure) {
        meilleure = d;
        ecran = e;
      }
    }
  }
  return ecran != nullptr ? ecran->geometry() : QRect(0, 0, 1024, 768);
}

// The union of all screens; an empty union (no screen) falls back to 1024 x 768.
QRect FantomeBureau() {
  QRect bureau;
  for (QScreen* e : QGuiApplication::screens()) bureau |= e->geometry();
  return bureau.isEmpty() ? QRect(0, 0, 1024, 768) : bureau;
}

}  // namespace

TFantome::TFantome(QWidget* AParent)
    : QWidget(AParent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FCouleur(FantomeFaceBouton),
      FCouleurTexte(FantomeTexteFenetre) {
  // A tool-tip window that takes neither the focus nor the mouse, so the list under it keeps
  // receiving the drag.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  QFont police = font();
  police.setPixelSize(13);
  setFont(police);
  // Starting size, which the one-line style keeps: TailleVoulue gives an invalid size there and
  // AdapterTaille leaves the size alone.
  resize(132, 23);
}

void TFantome::SetTexte(const QString& ATexte) {
  // Setting the same text again skips the resize and the repaint.
  if (ATexte == FTexte) return;
  FTexte = ATexte;
  AdapterTaille();
  update();
}

void TFantome::SetCouleur(TColor ACouleur) {
  FCouleur = ACouleur;
  update();
}

void TFantome::SetCouleurTexte(TColor ACouleur) {
  FCouleurTexte = ACouleur;
  update();
}

QRegion TFantome::RegionBulle(int ALargeur, int AHauteur, bool AAvecPointe, bool APointeADroite) {
  const int W = ALargeur, H = AHauteur;
  // The corner shrinks to the smaller side for windows under 16 pixels. With the pointer on the
  // right (W = 100, H = 30), the body is (0, 0, 96, 26) and the triangle (95, 17), (100, 30), (87,
  // 25) juts out at the bottom right; on the left the body starts at x = 5.
  const int coin = (W < FantomeCoin || H < FantomeCoin) ? std::min(W, H) : FantomeCoin;
  const int rayon = coin / 2;
  if (!AAvecPointe) return TVmCustomArrondi::CalculerRegion(QRect(0, 0, W + 1, H + 1), rayon, TousLesCoins);
  QRegion region;
  QPolygon pointe;
  if (APointeADroite) {
    region = TVmCustomArrondi::CalculerRegion(QRect(0, 0, W - 4, H - 4), rayon, TousLesCoins);
    pointe << QPoint(W - 5, H - 13) << QPoint(W, H) << QPoint(W - 13, H - 5);
  } else {
    region = TVmCustomArrondi::CalculerRegion(QRect(5, 0, W + 1 - 5, H - 4), rayon, TousLesCoins);
    pointe << QPoint(5, H - 13) << QPoint(0, H) << QPoint(13, H - 5);
  }
  return region | QRegion(pointe);
}

QSize TFantome::TailleVoulue() const {
  // Only the wrapped layouts (light background or pointer) ask for a size. The text wraps at the
  // current width (at least 1); a text of 80 x 15 asks for 107 x 24 as a bubble, 86 x 19
  // otherwise.
  if (!(FondClair || AvecPointe)) return {};
  const QFontMetrics fm(font());
  if (StyleBulle) {
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width()), 10000), FantomeDrapeauxTexte, FTexte);
    return {r.width() + 27, r.height() + 9};
  }
  const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width()), 10000), FantomeDrapeauxTexte, FTexte);
  return {r.width() + 6, r.height() + 4};
}

// A bubble keeps its anchored edges. For g = (100, 200, 120, 30) and a wanted 150 x 40, pointer on
// the right and anchored at the bottom: droite = 220 and bas = 230, so the window becomes (70,
// 190, 150, 40).
void TFantome::AdapterTaille() {
  const QSize voulue = TailleVoulue();
  if (!voulue.isValid() || voulue == size()) return;
  QRect g = geometry();
  if (StyleBulle) {
    // The left edge stays (the right one with the pointer on the right), the top too (the bottom
    // when anchored there).
    const int droite = g.left() + g.width(), bas = g.top() + g.height();
    const int gauche = (AvecPointe && PointeADroite) ? droite - voulue.width() : g.left();
    const int haut = AncreEnBas ? bas - voulue.height() : g.top();
    setGeometry(gauche, haut, voulue.width(), voulue.height());
  } else {
    setGeometry(g.left(), g.top(), voulue.width(), voulue.height());
  }
}

void TFantome::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  // The mask must follow the new size, so it is rebuilt at the next paint.
  if (StyleBulle) FMajRegion = true;
}

void TFantome::paintEvent(QPaintEvent*) {
  // Sizes the window first, as the wrapping depends on the current width.
  AdapterTaille();
  QPainter p(this);
  p.fillRect(rect(), VersQColor(FCouleur));
  p.setPen(VersQColor(FCouleurTexte));
  const QFontMetrics fm(font());
  const bool multiligne = FondClair || AvecPointe;
  if (multiligne) {
    if (StyleBulle) {
      // The text starts 11 pixels in with the pointer on the right, else 16, and is centred
      // vertically, one pixel low.
      const int gauche = (AvecPointe && PointeADroite) ? 11 : 16;
      const QRect texte = fm.boundingRect(QRect(0, 0, width(), 10000), FantomeDrapeauxTexte, FTexte);
      const int haut = (height() - texte.height()) / 2 + 1;
      p.drawText(QRect(gauche, haut, width() - gauche, texte.height()), FantomeDrapeauxTexte, FTexte);
    } else {
      p.drawText(QRect(3, 1, width() - 3, height() - 1), FantomeDrapeauxTexte, FTexte);
      // Light background: white top and left edges, text-coloured right and bottom edges.
      // Otherwise a plain frame in the text colour.
      if (FondClair) {
        p.setPen(Qt::white);
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(VersQColor(FCouleurTexte));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
      } else {
        p.drawRect(0, 0, width() - 1, height() - 1);
      }
    }
  } else {
    const int largeurTexte = fm.horizontalAdvance(FTexte);
    // Centred when the width leaves at least 2 pixels beside the text, else left-aligned so its
    // start stays visible.
    const int alignement = (width() >= largeurTexte + 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    p.drawText(rect(), alignement, FTexte);
    if (!SansCadre) p.drawRect(0, 0, width() - 1, height() - 1);
  }
  if (StyleBulle) {
    const QRegion region = RegionBulle(width(), height(), AvecPointe, PointeADroite);
    // The outline is drawn at every paint, but the mask is applied only after a resize or
    // DemanderRegion.
    if (FMajRegion) {
      setMask(region);
      FMajRegion = false;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRect& r : TVmCustomArrondi::RegionCadre(region, 1)) p.drawRect(r);
  }
}

TPlacementFantome CalculerPlacementFantome(const QRect& AZone, QPoint APoint, int AHauteur, int ALargeurTexte,
                                           bool AStyleBulle, bool AAvecPointe, bool ASansCadre, bool AAjuster) {
  TPlacementFantome res;
  // zd and zb lie one pixel past the zone. The window is the text width plus 26 as a bubble, plus
  // 10 otherwise.
  const int zg = AZone.left(), zh = AZone.top(), zd = AZone.left() + AZone.width(),
            zb = AZone.top() + AZone.height();
  const int largeur = AStyleBulle ? ALargeurTexte + 26 : ALargeurTexte + 10;
  const int hauteur = AHauteur;
  int x = APoint.x(), y = APoint.y();
  if (!AStyleBulle) x += FantomeMarge;
  if (AStyleBulle && AAvecPointe) y += 5;
  int gauche;
  // A point left of the zone snaps inside it. A window that would cross the right margin is pulled
  // back, unless adjusting, which deals with it below.
  if (x < zg)
    gauche = zg + FantomeMarge;
  else if (x <= zd - largeur - FantomeMarge || AAjuster)
    gauche = x;
  else
    gauche = zd - largeur - FantomeMarge;
  int haut;
  if (ASansCadre) {
    if (!AStyleBulle) y += FantomeMarge;
    if (y < zh)
      haut = zh + FantomeMarge;
    else if (y > zb - hauteur - FantomeMarge)
      haut = zb - hauteur - FantomeMarge;
    else
      haut = y;
  } else {
    // Framed ghosts rise by three quarters of their height: hauteur 24 gives q = 18, so y = 500
    // puts the top at 482.
    const int q = hauteur * 3 / 4;
    if (y < zh)
      haut = zh + q;
    else if (y - q > zb - hauteur - q)
      haut = zb - hauteur - q;
    else
      haut = y - q;
  }
  // When adjusting, a bubble that overflows on the right flips its pointer to the right and moves
  // left by its width. With zone right 1920, x = 1850 and width 126: 1976 > 1917, so gauche
  // becomes 1724. The top is clamped last, so it wins when the window is taller than the zone.
  if (AAjuster) {
    if (AStyleBulle) {
      res.PointeADroite = gauche + largeur > zd - FantomeMarge;
      if (res.PointeADroite) gauche -= largeur;
    } else if (gauche + largeur > zd - FantomeMarge) {
      gauche = zd - FantomeMarge - largeur;
    }
    gauche = std::max(gauche, zg + FantomeMarge);
    if (haut + hauteur > zb - FantomeMarge) haut = zb - FantomeMarge - hauteur;
    haut = std::max(haut, zh + FantomeMarge);
  }
  res.Fenetre = QRect(gauche, haut, largeur, hauteur);
  return res;
}

int LargeurTexteMultiligne(const QFontMetrics* AMetriques, const QString& ATexte) {
  // Without metrics the width is 0. CRLF becomes LF before splitting, so the CR is not measured; a
  // lone CR stays in its line.
  if (AMetriques == nullptr) return 0;
  int largeur = 0;
  QString texte = ATexte;
  texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& ligne : texte.split(QLatin1Char('\n')))
    largeur = std::max(largeur, AMetriques->horizontalAdvance(ligne));
  return largeur;
}

void PlacerFantome(TFantome* AFantome, QPoint APoint, bool AAjuster) {
  if (AFantome == nullptr) return;
  const QFontMetrics fm(AFantome->font());
  const QRect zone = AFantome->StyleBulle ? FantomeEcranDe(APoint) : FantomeBureau();
  // A bubble wraps its text, so its widest line counts; the plain ghost measures the text as one
  // line. The height is the window's current one.
  const int largeurTexte = AFantome->StyleBulle ? LargeurTexteMultiligne(&fm, AFantome->Texte())
                                                : fm.horizontalAdvance(AFantome->Texte());
  const TPlacementFantome p = CalculerPlacementFantome(zone, APoint, AFantome->height(), largeurTexte,
                                                       AFantome->StyleBulle, AFantome->AvecPointe,
                                                       AFantome->SansCadre, AAjuster);
  // The pointer side is taken only when adjusting, the only case where the placement decides it.
  if (AFantome->StyleBulle && AAjuster) AFantome->PointeADroite = p.PointeADroite;
  AFantome->setGeometry(p.Fenetre);
  // The pointer side may change while the size does not, and then no resize raises the flag, so
  // the region is requested here.
  AFantome->DemanderRegion();
  AFantome->update();
}

void ColorerFantome(TFantome* AFantome, QPoint APoint, QPoint ASouris, int AHauteur, int ALargeur) {
  if (AFantome == nullptr) return;
  PlacerFantome(AFantome, APoint, false);
  // Right and bottom edges are outside: with ALargeur 100, ASouris.x = 100 gets the outside
  // colours.
  const bool dedans = ASouris.x() >= 0 && ASouris.y() >= 0 && ASouris.x() < ALargeur && ASouris.y() < AHauteur;
  AFantome->SetCouleur(dedans ? 0x00FFFF : 0x0000FF);
  AFantome->SetCouleurTexte(dedans ? 0x000000 : 0xFFFFFF);
}

void LibererFantome(TFantome*& AFantome) {
  if (AFantome == nullptr) return;
  // The reference is cleared, so a second call does nothing.
  AFantome->hide();
  delete AFantome;
  AFantome = nullptr;
}
