/*
 * Paints a panel from the outside in: an optional one-pixel border in colour 0, the outer bevel,
 * BorderWidth rings in Color and the inner bevel; it then fills what remains and draws the
 * caption. MettreAJourMarges keeps the contents margins equal to that same frame, so children
 * placed by the alignment layout sit inside it; each setter of a width, bevel or style recomputes
 * them. An Enabled change is pushed to every child widget that is not a window, then
 * ApresTransmission runs. Resizes run the before and after hooks around Qt's own handling.
 */
#include "panel_perso.h"

#include "utilitaires_affichage.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>

QString TronquerLibellePanel(const QString& ACaption) { return ACaption.left(255); }

namespace {

// A 3-D frame of AEpaisseur pixels: top and left in the light colour, bottom and right in the
// shadow; the rectangle shrinks by the thickness.
void PanelPersoCadre3D(QPainter& p, QRect& r, TColor AClair, TColor AOmbre, int AEpaisseur) {
  // The loop stops once the rectangle is empty, so a thickness too large for the panel draws only
  // what fits. E.g. a 20x10 rectangle at thickness 3 shrinks to 18x8, 16x6, then 14x4. The shadow
  // edges are drawn last, so they cover the two corners shared with the light edges.
  for (int i = 0; i < AEpaisseur && r.width() > 0 && r.height() > 0; ++i) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), VersQColor(AClair));
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), VersQColor(AClair));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), VersQColor(AOmbre));
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), VersQColor(AOmbre));
    r.adjust(1, 1, -1, -1);
  }
}

}  // namespace

TKrVCustomPanel::TKrVCustomPanel(QWidget* AParent) : QWidget(AParent) {
  const QPalette pal = palette();
  // The colours are copied from the widget's palette: Color and DisabledColor from Button, both
  // lights from Light, both shadows from Dark.
  FColor = FDisabledColor = DepuisQColor(pal.color(QPalette::Button));
  FInnerLight = FOuterLight = DepuisQColor(pal.color(QPalette::Light));
  FInnerShadow = FOuterShadow = DepuisQColor(pal.color(QPalette::Dark));
  // This tells Qt the paint covers the whole widget, which holds because paintEvent fills whatever
  // rectangle is left after the frames.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  setFont(police);
  resize(185, 41);
  FLayout = new TVmAlignLayout(this);
  MettreAJourMarges();
}

void TKrVCustomPanel::SetBevelInner(TBevelCut AValeur) {
  if (FBevelInner == AValeur) return;
  FBevelInner = AValeur;
  MettreAJourMarges();
}

void TKrVCustomPanel::SetBevelOuter(TBevelCut AValeur) {
  if (FBevelOuter == AValeur) return;
  FBevelOuter = AValeur;
  MettreAJourMarges();
}

void TKrVCustomPanel::SetBevelWidth(int AValeur) {
  if (FBevelWidth == AValeur) return;
  FBevelWidth = AValeur;
  MettreAJourMarges();
}

void TKrVCustomPanel::SetBorderWidth(int AValeur) {
  if (FBorderWidth == AValeur) return;
  FBorderWidth = AValeur;
  MettreAJourMarges();
}

void TKrVCustomPanel::SetBorderStyle(TBorderStyleKrV AValeur) {
  if (FBorderStyle == AValeur) return;
  FBorderStyle = AValeur;
  MettreAJourMarges();
}

void TKrVCustomPanel::SetAlignment(TAlignementTexte AValeur) {
  FAlignment = AValeur;
  update();
}

void TKrVCustomPanel::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  update();
}

void TKrVCustomPanel::MettreAJourMarges() {
  // The single border is a one-pixel frame outside the client area.
  int m = FBorderWidth + (FBorderStyle == TBorderStyleKrV::bsSingle ? 1 : 0);
  if (FBevelOuter != TBevelCut::bvNone) m += FBevelWidth;
  if (FBevelInner != TBevelCut::bvNone) m += FBevelWidth;
  setContentsMargins(m, m, m, m);
  update();
}

void TKrVCustomPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  if (FBorderStyle == TBorderStyleKrV::bsSingle) {
    PanelPersoCadre3D(p, r, 0, 0, 1);
  }
  if (FBevelOuter != TBevelCut::bvNone) {
    const bool leve = FBevelOuter == TBevelCut::bvRaised;
    PanelPersoCadre3D(p, r, leve ? FOuterLight : FOuterShadow, leve ? FOuterShadow : FOuterLight, FBevelWidth);
  }
  // The border in Color.
  for (int i = 0; i < FBorderWidth && r.width() > 0 && r.height() > 0; ++i) {
    PanelPersoCadre3D(p, r, FColor, FColor, 1);
  }
  if (FBevelInner != TBevelCut::bvNone) {
    const bool leve = FBevelInner == TBevelCut::bvRaised;
    PanelPersoCadre3D(p, r, leve ? FInnerLight : FInnerShadow, leve ? FInnerShadow : FInnerLight, FBevelWidth);
  }
  // A DisabledColor of clNoneKrV keeps Color while disabled.
  const TColor fond = isEnabled() || FDisabledColor == clNoneKrV ? FColor : FDisabledColor;
  if (r.width() > 0 && r.height() > 0) p.fillRect(r, VersQColor(fond));
  if (FCaption.isEmpty()) return;
  p.setFont(font());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const int h = TVmRetaillageObjet::HauteurTexteSelonPolice(font(), QStringLiteral("W"));
  QRect texte = r;
  // r.top() + r.bottom() + 1 equals the widget's full height, because the frames shrink r equally
  // at top and bottom. The caption is therefore centred on the whole panel. E.g. height 41 and
  // text height 14 give a top of 13.
  if (h < r.top() + r.bottom() + 1) {
    const int haut = (r.top() + r.bottom() + 1 - h) / 2;
    texte = QRect(r.left(), haut, r.width(), h);
  }
  const Qt::Alignment horizontal = FAlignment == TAlignementTexte::taGauche   ? Qt::AlignLeft
                                   : FAlignment == TAlignementTexte::taDroite ? Qt::AlignRight
                                                                              : Qt::AlignHCenter;
  // TextSingleLine keeps line breaks from splitting the caption over lines; the caption is cut to
  // 255 characters.
  p.drawText(texte, int(horizontal | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextSingleLine),
             TronquerLibellePanel(FCaption));
}

void TKrVCustomPanel::resizeEvent(QResizeEvent* AEvenement) {
  AvantRedimensionnement();
  QWidget::resizeEvent(AEvenement);
  ApresRedimensionnement();
}

void TKrVCustomPanel::changeEvent(QEvent* AEvenement) {
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() != QEvent::EnabledChange) return;
  update();
  if (!TransmetActivation()) return;
  const bool actif = isEnabled();
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) w->setEnabled(actif);
  ApresTransmission(actif);
}
