/*
 * Gives a widget rounded corners: TVmCustomArrondi computes a rounded region from a rectangle,
 * radius and corner flags, sets it as the parent widget's mask and paints a border frame along it.
 * Radius and corners can be inherited from the nearest rounded ancestor (IArrondissable) and are
 * pushed down to descendants that follow their parent. Every setter only marks the region stale
 * (FMAJregion) and requests a repaint; the mask is rebuilt during the next paint.
 * TVmCustomPanelArrondi owns one such helper, calls it from paintEvent, re-reads inherited values
 * on re-parenting and marks the region stale on resize.
 */
#include "arrondi.h"

#include "jeux_couleurs.h"

#include <QPaintEvent>

#include <algorithm>

// Active and inactive border colours both start as the mouse colour set's CouleurMoyen1, so the
// frame does not change with the enabled state until SetCouleurBordure is called.
TVmCustomArrondi::TVmCustomArrondi(QWidget* AParent)
    : FCouleurBordure(std::make_unique<TVmCouleurActive>(AParent)), FParent(AParent) {
  const TColor moyen = JeuCouleursSouris().CouleurMoyen1;
  FCouleurBordure->SetCouleurActive(moyen);
  FCouleurBordure->SetCouleurInactive(moyen);
}

QRegion TVmCustomArrondi::CalculerRegion(const QRect& ARect, int ARayonCourbure, TCoinsArrondis ACoinsArrondis) {
  // r and b are exclusive edges, so QRect(0,0,100,30) gives l=0, r=100, width 100, height 30.
  const int l = ARect.left(), t = ARect.top(), r = ARect.right() + 1, b = ARect.bottom() + 1;
  const int largeur = r - l, hauteur = b - t;
  if (largeur <= 0 || hauteur <= 0) return {};
  int rayon = std::max(0, ARayonCourbure);
  // A rectangle too small for two corners takes the shorter side as radius: 100x20 with radius 13
  // gives rayon=20, ew=min(41,100)=41 and eh=min(41,20)=20, so the vertical band is empty and the
  // ellipses alone round the ends.
  if (largeur < 2 * rayon || hauteur < 2 * rayon) rayon = std::min(largeur, hauteur);
  // The corner ellipses are 2r + 1 wide and high, never beyond the rectangle; two bands join them.
  const int ew = std::min(2 * rayon + 1, largeur), eh = std::min(2 * rayon + 1, hauteur);
  QRegion region;
  if (rayon == 0) {
    region = QRegion(l, t, largeur, hauteur);
  } else {
    region |= QRegion(l + ew / 2, t, largeur - 2 * (ew / 2), hauteur);
    region |= QRegion(l, t + eh / 2, largeur, hauteur - 2 * (eh / 2));
    region |= QRegion(QRect(l, t, ew, eh), QRegion::Ellipse);
    region |= QRegion(QRect(r - ew, t, ew, eh), QRegion::Ellipse);
    region |= QRegion(QRect(l, b - eh, ew, eh), QRegion::Ellipse);
    region |= QRegion(QRect(r - ew, b - eh, ew, eh), QRegion::Ellipse);
    // The ellipses and bands may overshoot the rectangle, so the union is clipped back to it.
    region &= QRegion(l, t, largeur, hauteur);
  }
  // Each corner missing from ACoinsArrondis gets a rayon by rayon square added back, restoring its
  // right angle; the square is clipped to the rectangle when the radius was shrunk.
  if (rayon > 0) {
    const QRegion tout(l, t, largeur, hauteur);
    if (!(ACoinsArrondis & akHautGauche)) region |= QRegion(l, t, rayon, rayon) & tout;
    if (!(ACoinsArrondis & akHautDroit)) region |= QRegion(r - rayon, t, rayon, rayon) & tout;
    if (!(ACoinsArrondis & akBasGauche)) region |= QRegion(l, b - rayon, rayon, rayon) & tout;
    if (!(ACoinsArrondis & akBasDroit)) region |= QRegion(r - rayon, b - rayon, rayon, rayon) & tout;
  }
  return region;
}

// Erodes the region one pixel at a time up to the thickness: a point stays inside only if it is
// still in the region when shifted by d in all four directions. What the erosion removes is the
// frame; a zero or negative thickness gives no frame.
QRegion TVmCustomArrondi::RegionCadre(const QRegion& ARegion, int AEpaisseur) {
  if (AEpaisseur <= 0) return {};
  QRegion interieur = ARegion;
  for (int d = 1; d <= AEpaisseur; ++d)
    interieur &= ARegion.translated(d, 0) & ARegion.translated(-d, 0) & ARegion.translated(0, d) &
                 ARegion.translated(0, -d);
  return ARegion - interieur;
}

// The search starts at the parent, so a rounded widget never finds itself as its own ancestor.
IArrondissable* TVmCustomArrondi::AncetreArrondi(QWidget* AControle) {
  for (QWidget* p = AControle ? AControle->parentWidget() : nullptr; p != nullptr; p = p->parentWidget())
    if (auto* a = dynamic_cast<IArrondissable*>(p)) return a;
  return nullptr;
}

// Looks through plain widgets to reach nested rounded ones, but stops at each rounded child; only
// children that follow their parent's radius take the value.
void TVmCustomArrondi::PousserRayon(QWidget* AControle, int ARayon) {
  if (AControle == nullptr) return;
  for (QWidget* fils : AControle->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* a = dynamic_cast<IArrondissable*>(fils)) {
      if (a->GetParentRayonCourbure()) a->SetRayonCourbure(ARayon);
    } else {
      PousserRayon(fils, ARayon);
    }
  }
}

void TVmCustomArrondi::PousserCoins(QWidget* AControle, TCoinsArrondis ACoins) {
  if (AControle == nullptr) return;
  for (QWidget* fils : AControle->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* a = dynamic_cast<IArrondissable*>(fils)) {
      if (a->GetParentCoinsArrondis()) a->SetCoinsArrondis(ACoins);
    } else {
      PousserCoins(fils, ACoins);
    }
  }
}

// A radius that differs from the ancestor's ends inheritance; an unchanged value returns at once,
// with no push and no repaint.
void TVmCustomArrondi::SetRayonCourbure(int ARayonCourbure) {
  if (ARayonCourbure == FRayonCourbure) return;
  if (FParentRayonCourbure) {
    IArrondissable* ancetre = AncetreArrondi(FParent);
    if (ancetre != nullptr && ancetre->GetRayonCourbure() != ARayonCourbure) FParentRayonCourbure = false;
  }
  FRayonCourbure = ARayonCourbure;
  PousserRayon(FParent, ARayonCourbure);
  FMAJregion = true;
  if (FParent) FParent->update();
}

// Turning inheritance on copies the ancestor's radius at once; without an ancestor the flag stays
// on and the own radius is kept.
void TVmCustomArrondi::SetParentRayonCourbure(bool AValeur) {
  FParentRayonCourbure = AValeur;
  if (!AValeur) return;
  if (IArrondissable* ancetre = AncetreArrondi(FParent)) {
    FRayonCourbure = ancetre->GetRayonCourbure();
    PousserRayon(FParent, FRayonCourbure);
    FMAJregion = true;
    if (FParent) FParent->update();
  }
}

void TVmCustomArrondi::SetCoinsArrondis(TCoinsArrondis ACoins) {
  if (ACoins == FCoinsArrondis) return;
  if (FParentCoinsArrondis) {
    IArrondissable* ancetre = AncetreArrondi(FParent);
    if (ancetre != nullptr && ancetre->GetCoinsArrondis() != ACoins) FParentCoinsArrondis = false;
  }
  FCoinsArrondis = ACoins;
  PousserCoins(FParent, ACoins);
  FMAJregion = true;
  if (FParent) FParent->update();
}

void TVmCustomArrondi::SetParentCoinsArrondis(bool AValeur) {
  FParentCoinsArrondis = AValeur;
  if (!AValeur) return;
  if (IArrondissable* ancetre = AncetreArrondi(FParent)) {
    FCoinsArrondis = ancetre->GetCoinsArrondis();
    PousserCoins(FParent, FCoinsArrondis);
    FMAJregion = true;
    if (FParent) FParent->update();
  }
}

void TVmCustomArrondi::SetBordure(bool AValeur) {
  if (AValeur == FBordure) return;
  FBordure = AValeur;
  FMAJregion = true;
  if (FParent) FParent->update();
}

void TVmCustomArrondi::SetLargeurBordure(unsigned ALargeur) {
  if (ALargeur == FLargeurBordure) return;
  FLargeurBordure = ALargeur;
  FMAJregion = true;
  if (FParent) FParent->update();
}

// Both colours are copied into the owned colour object; no repaint is requested here.
void TVmCustomArrondi::SetCouleurBordure(const TVmCouleurActive& ACouleur) {
  FCouleurBordure->SetCouleurActive(ACouleur.CouleurActive());
  FCouleurBordure->SetCouleurInactive(ACouleur.CouleurInactive());
}

void TVmCustomArrondi::InvalidateNC() {
  if (FParent) FParent->update();
}

void TVmCustomArrondi::AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion, const QRect& ARect,
                                         bool APaint) {
  // FWindowRgn is set around setMask, so a call that arrives while the mask is being set returns
  // at once.
  if (FWindowRgn || !FParent) return;
  const TColor couleur =
      FCouleurBordure ? FCouleurBordure->GetCouleur(FParent->isEnabled()) : TColor(0);
  auto encadrer = [&](const QRegion& ARegion) {
    const QRegion cadre = RegionCadre(ARegion, int(FLargeurBordure));
    if (ACanvas != nullptr && APaint) {
      ACanvas->save();
      ACanvas->setClipRegion(cadre);
      ACanvas->fillRect(cadre.boundingRect(), VersQColor(couleur));
      ACanvas->restore();
    } else {
      // Outside a paint, the frame is drawn at the next one.
      FParent->update(cadre);
    }
  };
  // Contour mode rebuilds the mask only when stale; an empty region leaves the previous mask in
  // place.
  if (APourContour) {
    if (FMAJregion) {
      const QRegion region = CalculerRegion(ARect, FRayonCourbure, FCoinsArrondis);
      FWindowRgn = true;
      if (!region.isEmpty()) FParent->setMask(region);
      FWindowRgn = false;
      FMAJregion = false;
      FParent->update();
    }
    if (FBordure && FLargeurBordure != 0) {
      // An empty mask means none is set, so the frame follows the widget's whole rectangle.
      const QRegion fenetre = FParent->mask().isEmpty() ? QRegion(FParent->rect()) : FParent->mask();
      encadrer(fenetre);
    }
  } else if (FBordure && FLargeurBordure != 0) {
    if (FMAJregion) {
      Aregion = CalculerRegion(ARect, FRayonCourbure, FCoinsArrondis);
      FMAJregion = false;
    }
    encadrer(Aregion);
  }
}

// ----------------------------------------------------------------------------------------------

TVmCustomPanelArrondi::TVmCustomPanelArrondi(QWidget* AParent)
    : QWidget(AParent), FArrondi(std::make_unique<TVmCustomArrondi>(this)) {
  // Arial 8 pt with black text.
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  setFont(police);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  setPalette(palette);
  FArrondi->SetLargeurBordure(1);
  // Created inside a rounded ancestor: its radius and corners at once (no re-parenting is announced
  // to a widget under construction).
  FArrondi->SetParentRayonCourbure(true);
  FArrondi->SetParentCoinsArrondis(true);
  // Marks the region stale, so the first paint sets the mask even when no ancestor supplied
  // values.
  FArrondi->SetMAJRegion(true);
}

TVmCustomPanelArrondi::~TVmCustomPanelArrondi() = default;

void TVmCustomPanelArrondi::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is filled before the frame, so the frame is painted over it.
  if (autoFillBackground()) p.fillRect(rect(), palette().brush(backgroundRole()));
  FArrondi->AppliquerArrondis(true, &p, FRegion, rect(), true);
}

bool TVmCustomPanelArrondi::event(QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::ParentChange) {
    // After re-parenting, only the properties that follow the parent are re-read from the new
    // ancestor.
    if (FArrondi->ParentRayonCourbure()) FArrondi->SetParentRayonCourbure(true);
    if (FArrondi->ParentCoinsArrondis()) FArrondi->SetParentCoinsArrondis(true);
  }
  return QWidget::event(AEvenement);
}

void TVmCustomPanelArrondi::resizeEvent(QResizeEvent* AEvenement) {
  // The mask depends on the size, so it is rebuilt at the next paint.
  FArrondi->SetMAJRegion(true);
  QWidget::resizeEvent(AEvenement);
}
