/*
 * Stateless static helpers: text measured with the font's metrics, the parent's background copied
 * under a control, multi-colour gradients, hatching set pixel by pixel, and a string drawn in a
 * rectangle. DrawGradient fills the band between each consecutive pair of SommetsDegrade's
 * vertices, and AfficherChaineDansCanvas lets RectangleTexte settle the rectangle and alignment
 * before drawing.
 */
#include "utilitaires_affichage.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPixmap>

#include <cmath>

int TVmRetaillageObjet::LargeurTexteSelonPolice(const QFont& AFont, const QString& ATexte) {
  return QFontMetrics(AFont).horizontalAdvance(ATexte);
}

int TVmRetaillageObjet::HauteurTexteSelonPolice(const QFont& AFont, const QString& ATexte) {
  // The text is ignored: the result is the font's line height, the same for every string, even a
  // multi-line one.
  Q_UNUSED(ATexte);
  return QFontMetrics(AFont).height();
}

void TVmDessinerObjet::DoTrans(QPainter& ACanvas, QWidget* AControl, bool APaint) {
  if (AControl == nullptr || AControl->parentWidget() == nullptr) return;
  QWidget* parent = AControl->parentWidget();
  const QRect zone = AControl->geometry().intersected(parent->rect());
  if (zone.isEmpty()) return;
  ACanvas.save();
  if (APaint) {
    // The parent's background and its own painting, without its children (the control among them).
    QPixmap image(zone.size());
    image.fill(Qt::transparent);
    parent->render(&image, QPoint(), QRegion(zone), QWidget::DrawWindowBackground);
    // Parent coordinates become the control's: a control at (-4, 0) gets the zone's left edge at
    // its own x 4.
    ACanvas.drawPixmap(zone.topLeft() - AControl->pos(), image);
  } else {
    // The erased background only.
    ACanvas.fillRect(QRect(zone.topLeft() - AControl->pos(), zone.size()), parent->palette().brush(parent->backgroundRole()));
  }
  ACanvas.restore();
}

std::vector<TSommetDegrade> TVmDessinerObjet::SommetsDegrade(const QRect& ARect, const std::vector<TColor>& ACouleurs,
                                                            bool AHorizontal) {
  std::vector<TSommetDegrade> sommets;
  // Fewer than two colours give no vertex, so DrawGradient paints nothing.
  if (ACouleurs.size() < 2) return sommets;
  const int n = int(ACouleurs.size()) - 1;
  const int longueur = AHorizontal ? ARect.width() : ARect.height();
  const int travers = AHorizontal ? ARect.height() : ARect.width();
  for (int i = 0; i <= n; ++i) {
    // Four colours over a width of 100 give n = 3 and vertices at 0, 33, 67 and 100, measured from
    // 0 and not from ARect's top-left.
    const int le_long = int(std::nearbyint(double(longueur) / n * i));
    const int en_travers = i % 2 == 0 ? 0 : travers;
    sommets.push_back({AHorizontal ? QPoint(le_long, en_travers) : QPoint(en_travers, le_long), ACouleurs[std::size_t(i)]});
  }
  return sommets;
}

void TVmDessinerObjet::DrawGradient(QPainter& ACanvas, const QRect& ARect, const std::vector<TColor>& ACouleurs,
                                    bool AHorizontal) {
  const auto sommets = SommetsDegrade(ARect, ACouleurs, AHorizontal);
  for (std::size_t i = 0; i + 1 < sommets.size(); ++i) {
    const QPoint a = sommets[i].Position, b = sommets[i + 1].Position;
    const QRect bande = QRect(a, b).normalized();
    // Each band blends its two colours along the axis, over [a, b).
    const QRect remplie = AHorizontal ? QRect(bande.left(), 0, bande.width() - 1, ARect.height())
                                      : QRect(0, bande.top(), ARect.width(), bande.height() - 1);
    // Vertices rounded to the same position give an empty band, which is skipped.
    if (remplie.width() <= 0 || remplie.height() <= 0) continue;
    QLinearGradient degrade(AHorizontal ? QPointF(a.x(), 0) : QPointF(0, a.y()),
                            AHorizontal ? QPointF(b.x(), 0) : QPointF(0, b.y()));
    degrade.setColorAt(0, VersQColor(sommets[i].Couleur));
    degrade.setColorAt(1, VersQColor(sommets[i + 1].Couleur));
    ACanvas.fillRect(remplie, degrade);
  }
}

void TVmDessinerObjet::DessinerHachures(QImage& ABitmap, const QRect& ARect, TColor ACouleur, int AEpaisseur,
                                        int AEspacement) {
  const QRgb couleur = 0xFF000000u | TUtilitairesCouleur::GetRGB(ACouleur);
  const QRect zone = ARect.intersected(ABitmap.rect());
  // With both sizes at zero every run would have no pixel, and the loop below would never advance
  // x.
  if (zone.isEmpty() || AEspacement < 0 || AEpaisseur < 0 || AEpaisseur + AEspacement == 0) return;
  for (int r = 0; r < ARect.height(); ++r) {
    const int y = ARect.top() + r;
    if (y < zone.top() || y > zone.bottom()) continue;
    auto peindre = [&](int AX) {
      if (AX >= zone.left() && AX <= zone.right()) ABitmap.setPixel(AX, y, couleur);
    };
    // The leading painted run grows by one pixel a row and wraps after AEspacement + 1 rows, which
    // slants the stripes: with AEpaisseur 2 and AEspacement 3, row 0 paints x 0, 3 to 5 and 8 to
    // 10, and row 1 paints 0 to 1, 4 to 6 and 9 to 11, with AEpaisseur pixels left untouched
    // between runs.
    const int premiers = (r + 1) % (AEspacement + 1);
    int x = ARect.left();
    for (int i = 0; i < premiers && x <= ARect.right(); ++i) peindre(x++);
    bool peint = false;
    while (x <= ARect.right()) {
      const int course = peint ? AEspacement : AEpaisseur;
      for (int i = 0; i < course && x <= ARect.right(); ++i, ++x)
        if (peint) peindre(x);
      peint = !peint;
    }
  }
}

QRect TVmEcrireTexte::RectangleTexte(const QFont& AFont, const QRect& ARect, int& AFlags, const QString& ATexte) {
  QRect r = ARect;
  // The test amounts to an advance above the width minus 3: in a 100-pixel rectangle a 98-pixel
  // text is moved, while a 97-pixel one stays centred.
  if ((AFlags & Qt::AlignHCenter) != 0 &&
      QFontMetrics(AFont).horizontalAdvance(ATexte) + 4 > ARect.width() + 1) {
    r.adjust(3, 0, -3, 0);
    AFlags = (AFlags & ~Qt::AlignHCenter) | Qt::AlignLeft;
  }
  return r;
}

void TVmEcrireTexte::AfficherChaineDansCanvas(QPainter& ACanvas, const QRect& ARect, int AFlags, const QString& ATexte) {
  int drapeaux = AFlags & ~Qt::TextShowMnemonic;
  const QRect r = RectangleTexte(ACanvas.font(), ARect, drapeaux, ATexte);
  if ((drapeaux & Qt::TextWordWrap) == 0) drapeaux |= Qt::TextSingleLine;
  const Qt::BGMode mode = ACanvas.backgroundMode();
  ACanvas.setBackgroundMode(Qt::TransparentMode);
  ACanvas.drawText(r, drapeaux, ATexte);
  ACanvas.setBackgroundMode(mode);
}
