/*
 * Draws a heading made of a bullet, a one-line caption, then a rule filling the rest of the width,
 * mirrored in right-to-left layout. CalculerRectanglesPuceTitre computes the three rectangles from
 * plain numbers. The widget measures its font and bullet, asks for the rectangles and paints them.
 * It keeps its height at the larger of bullet and text height plus 3 whenever the font, bullet or
 * size changes. The skinned variant finds its bullet among the skin's images by name and takes its
 * colours and font from the skin. A label with four margins insetting its text completes the file.
 */
#include "titre_puce.h"

#include "jeux_couleurs.h"
#include "utilitaires_affichage.h"

#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>

namespace {

// A rectangle from left, top, right and bottom (right and bottom exclusive).
QRect TitrePuceLTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// The picture is returned unchanged; the magenta background is masked out at paint time instead.
QImage TitrePuceMasquee(const QImage& AImage) { return AImage; }

}  // namespace

TRectanglesPuceTitre CalculerRectanglesPuceTitre(int ALargeur, int AHauteur, int AHauteurW, int ALargeurTexte,
                                                 int ALargeurPuce, int AHauteurPuce, int ALargeurTrait,
                                                 bool ADroiteAGauche) {
  TRectanglesPuceTitre r;
  // g is the vertical centre of the text band, which sits at the bottom: height 17 and a W height
  // of 14 give g = 10, so an 8-pixel bullet spans 6 to 14.
  const int g = AHauteur - AHauteurW / 2;
  if (!ADroiteAGauche) {
    // The bullet box is the bullet width plus 6 pixels of gap, and the rule starts 2 pixels past
    // the caption and stops 3 above the bottom; with an 8-wide bullet and a 50-wide caption, the
    // rule begins at x 66.
    r.Puce = TitrePuceLTRB(0, g - AHauteurPuce / 2, ALargeurPuce + 6, g + AHauteurPuce / 2);
    const int x = ALargeurPuce + 6;
    r.Texte = TitrePuceLTRB(x, AHauteur - AHauteurW, x + ALargeurTexte, AHauteur);
    r.Trait = TitrePuceLTRB(x + ALargeurTexte + 2, AHauteur - ALargeurTrait - 3, ALargeur, AHauteur - 3);
  } else {
    const int gauche = ALargeur - ALargeurPuce - 6;
    r.Puce = TitrePuceLTRB(gauche, g - AHauteurPuce / 2, ALargeur - 1, g + AHauteurPuce / 2);
    // A caption wider than the room is clamped at 0, which leaves the rule a negative width that
    // paintEvent skips.
    const int debut = std::max(0, gauche - ALargeurTexte);
    r.Texte = TitrePuceLTRB(debut, AHauteur - AHauteurW, gauche, AHauteur);
    r.Trait = TitrePuceLTRB(0, AHauteur - ALargeurTrait - 3, debut - 5, AHauteur - 3);
  }
  return r;
}

TVmCustomPuceTitre::TVmCustomPuceTitre(QWidget* AParent) : QWidget(AParent) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(8);
  setFont(f);
  // Only a starting size; AjusterHauteur replaces the height when vertical auto-size is on.
  resize(200, 17);
  AjusterHauteur();
}

void TVmCustomPuceTitre::SetVertAutoSize(bool AValeur) {
  FVertAutoSize = AValeur;
  AjusterHauteur();
}

void TVmCustomPuceTitre::SetCouleurTrait(TColor AValeur) {
  FCouleurTrait = AValeur;
  update();
}

void TVmCustomPuceTitre::SetLargeurTrait(int AValeur) {
  FLargeurTrait = AValeur;
  update();
}

void TVmCustomPuceTitre::SetPicture(const QImage& AImage) {
  FPicture = AImage;
  AjusterHauteur();
  update();
}

void TVmCustomPuceTitre::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  update();
}

void TVmCustomPuceTitre::SetTransparent(bool AValeur) {
  FTransparent = AValeur;
  update();
}

void TVmCustomPuceTitre::SetColor(TColor AValeur) {
  FColor = AValeur;
  update();
}

int TVmCustomPuceTitre::HauteurW() const {
  return TVmRetaillageObjet::HauteurTexteSelonPolice(font(), QStringLiteral("W"));
}

// An 8-pixel bullet and a W 14 pixels high give 17.
int TVmCustomPuceTitre::HauteurAuto() { return std::max(HauteurPuce(), HauteurW()) + 3; }

void TVmCustomPuceTitre::AjusterHauteur() {
  // The resize triggers resizeEvent, which calls this again; the height then matches, so the
  // recursion stops.
  if (FVertAutoSize && height() != HauteurAuto()) resize(width(), HauteurAuto());
}

TRectanglesPuceTitre TVmCustomPuceTitre::Rectangles() {
  const int tw = TVmRetaillageObjet::LargeurTexteSelonPolice(font(), FCaption);
  return CalculerRectanglesPuceTitre(width(), height(), HauteurW(), tw, LargeurPuce(), HauteurPuce(), FLargeurTrait,
                                     layoutDirection() == Qt::RightToLeft);
}

void TVmCustomPuceTitre::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter p(this);
  if (!FTransparent) p.fillRect(rect(), VersQColor(FColor));
  const TRectanglesPuceTitre r = Rectangles();
  const QImage puce = GraphiquePuce();
  if (!puce.isNull()) {
    QPixmap pixmap = QPixmap::fromImage(puce);
    // Magenta pixels become transparent, matching the background of the default bullet.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
    p.drawPixmap(r.Puce.topLeft(), pixmap);
  }
  if (r.Trait.width() > 0 && r.Trait.height() > 0) p.fillRect(r.Trait, VersQColor(FCouleurTrait));
  if (FCaption.isEmpty()) return;
  p.setFont(font());
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const Qt::Alignment a = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
  // TextDontClip lets a caption larger than its rectangle spill over rather than be cut.
  p.drawText(r.Texte, int(a | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip), FCaption);
}

void TVmCustomPuceTitre::changeEvent(QEvent* AEvenement) {
  QWidget::changeEvent(AEvenement);
  // A new font changes the W height and the caption width, so the height and the layout are
  // recomputed.
  if (AEvenement->type() == QEvent::FontChange || AEvenement->type() == QEvent::LayoutDirectionChange) {
    AjusterHauteur();
    update();
  }
}

void TVmCustomPuceTitre::resizeEvent(QResizeEvent* AEvenement) {
  QWidget::resizeEvent(AEvenement);
  // The height follows font and bullet.
  AjusterHauteur();
}

// ----------------------------------------------------------------------------------------------

TVmSkinPuceTitre::TVmSkinPuceTitre(QWidget* AParent) : TVmCustomPuceTitre(AParent), TRelaisSkinnable(this) {
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) { InitialiserSkin(ASkinData); });
  // Repeated because, during the base constructor, the virtual bullet calls reach only the base
  // versions; now the skin bullet's size counts.
  AjusterHauteur();
}

void TVmSkinPuceTitre::ChercherElementPuce() {
  // Once found, the index is kept and the skin is not searched again.
  if (FPosition != -1) return;
  ++FRecherches;
  TVmbsSkinData* skin = GetVmSkinData();
  if (skin == nullptr) return;
  const QStringList& noms = skin->NomsImagesSkin();
  for (int i = 0; i < noms.size(); ++i) {
    // Names match on the base name without extension, ignoring case, so "Puce.png" matches "puce".
    if (QFileInfo(noms[i]).completeBaseName().compare(FNomElement, Qt::CaseInsensitive) != 0) continue;
    // A name with no picture at that index ends the search without caching it, so the lookup runs
    // again on the next call.
    if (i < int(skin->ImagesSkin().size())) {
      FPosition = i;
      FSource = skin->ImagesSkin()[size_t(i)];
    }
    return;
  }
}

int TVmSkinPuceTitre::LargeurPuce() {
  ChercherElementPuce();
  // Until a skin bullet is found, the default 8 x 8 size is used.
  return FPosition == -1 ? 8 : FSource.width();
}

int TVmSkinPuceTitre::HauteurPuce() {
  ChercherElementPuce();
  return FPosition == -1 ? 8 : FSource.height();
}

QImage TVmSkinPuceTitre::GraphiquePuce() {
  ChercherElementPuce();
  if (FPosition != -1 && !FSource.isNull()) {
    FPicture = FSource;
    return FPicture;
  }
  // The default bullet: a grey dot on magenta.
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(VersQColor(clFuchsia));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(VersQColor(JeuCouleursSouris().CouleurMoyen1));
  p.drawEllipse(QRect(0, 0, 8, 8));
  p.end();
  FPicture = TitrePuceMasquee(image);
  return FPicture;
}

void TVmSkinPuceTitre::InitialiserSkin(TVmbsSkinData* ASkinData) {
  ChercherElementPuce();
  const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
  SetColor(jeu.CouleurLight);
  SetCouleurTrait(jeu.CouleurMoyen1);
  if (FSkin.GetUseSkinFont()) {
    if (const TPolice* police = ASkinData->GetPolice(2)) {
      QFont f = font();
      if (f.family() != police->Font.family()) f.setFamily(police->Font.family());
      // A pixel-sized skin font reports a point size of -1, so only a positive point size is
      // copied.
      if (police->Font.pointSize() > 0 && f.pointSize() != police->Font.pointSize())
        f.setPointSize(police->Font.pointSize());
      f.setBold(police->Font.bold());
      f.setItalic(police->Font.italic());
      setFont(f);
      // The text colour changes only when the slot carries one.
      if (police->Couleur) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, VersQColor(*police->Couleur));
        setPalette(pal);
      }
    }
  }
  // setFont already readjusts through changeEvent when the font differs; this call covers a bullet
  // whose size changed while the font stayed the same.
  AjusterHauteur();
}

bool TVmSkinPuceTitre::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomPuceTitre::event(AEvenement);
}

// ----------------------------------------------------------------------------------------------

void TVmMarges::Changer(int AIndex, int AValeur) {
  // Any margin change repaints the owner, whose text rectangle depends on the margins.
  FValeurs[AIndex] = AValeur;
  if (FOwner) FOwner->update();
}

TVmCustomLabel::TVmCustomLabel(QWidget* AParent) : QLabel(AParent), FMarges(this) {}

QRect TVmCustomLabel::RectangleTexte() const {
  const QRect c = contentsRect();
  // Each side keeps the larger inset of contents rectangle and margin: contents starting at 2 with
  // a left margin of 5 start the text at x 5.
  const int haut = std::max(c.top(), FMarges.Top());
  // bottom() + 1 turns QRect's inclusive bottom into an exclusive edge so that it compares with
  // the height minus the margin.
  const int bas = std::min(c.bottom() + 1, height() - FMarges.Bottom());
  const int gauche = std::max(c.left(), FMarges.Left());
  const int droite = std::min(c.right() + 1, width() - FMarges.Right());
  return QRect(gauche, haut, droite - gauche, bas - haut);
}

void TVmCustomLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // QLabel's own painting is replaced, so only the background and plain text are drawn here.
  if (autoFillBackground()) p.fillRect(rect(), palette().brush(backgroundRole()));
  const QRect r = RectangleTexte();
  if (r.width() <= 0 || r.height() <= 0 || text().isEmpty()) return;
  int flags = int(alignment());
  if (wordWrap()) flags |= Qt::TextWordWrap;
  // The enabled flag selects the palette group, so a disabled label draws its text greyed.
  style()->drawItemText(&p, r, flags, palette(), isEnabled(), text(), foregroundRole());
}
