/*
 * Draws a flat button from a strip of six frames and keeps its state. Hover, press, the enabled
 * state and Down pick the frame (NumeroEtat). DessinerEtat composes that frame and the caption
 * into a picture at the button's size, and paintEvent shows it with the transparent colour masked
 * out. The picture is dropped on any change of size or transparency and made again at the next
 * paint. Buttons with the same GroupIndex under one parent talk through NotifierGroupe and
 * RecevoirBoutonPresse: a button going down brings the others of its group up, and all share
 * AllowAllUp. TVmTransmetteurActivation walks a widget's children to enable or disable them,
 * handing over to any child that relays for itself.
 */
#include "bouton_image.h"

#include "utilitaires_affichage.h"

#include <QMouseEvent>
#include <QPainter>

TVmFlatBoutonImage::TVmFlatBoutonImage(QWidget* AParent) : QWidget(AParent) {
  // The hover attribute brings enter and leave events; mouse tracking sends moves with no button
  // held, which OnMouseMove needs.
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  resize(20, 20);
}

TVmFlatBoutonImage::~TVmFlatBoutonImage() = default;

void TVmFlatBoutonImage::SetImage(const TGraphique* AImage) {
  if (AImage != nullptr) {
    TGraphique bande(TClasseGraphique::TBitmap);
    // Only a PNG with Transparent on goes through InitTransparentBitmap. Transparent is read here,
    // when the picture is set, so changing it later does not redo this conversion.
    if (AImage->Classe == TClasseGraphique::TVmPngImage && FTransparent)
      static_cast<const TVmPngImage*>(AImage)->InitTransparentBitmap(bande, FTransparentColor);
    else
      bande.Assign(*AImage);
    // RGB32 drops any alpha: transparency comes only from the mask that paintEvent makes from
    // TransparentColor.
    FImage = std::make_unique<QImage>(bande.Image.convertToFormat(QImage::Format_RGB32));
    // Example: a strip 120 by 20 gives a button 20 by 20.
    resize(FImage->width() / 6, FImage->height());
    FImageEtat.reset();
  } else {
    FImage.reset();
    FImageEtat.reset();
  }
  DessinerEtat();
}

bool TVmFlatBoutonImage::ChargerImageBouton(TVmFlatBoutonImage* ABouton, const QString& ANomRessource) {
  if (ABouton == nullptr) return false;
  // The answer is true whenever a button is given, whatever the loader yields: a null result
  // reaches SetImage and clears the pictures.
  const auto image = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, ANomRessource);
  ABouton->SetImage(image.get());
  return true;
}

bool TVmFlatBoutonImage::ChargerImageBoutonBitmap(TVmFlatBoutonImage* ABouton, const QString& ANomRessource) {
  if (ABouton == nullptr) return false;
  const auto image = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, ANomRessource);
  ABouton->SetImage(image.get());
  return true;
}

void TVmFlatBoutonImage::SetDown(bool AValeur) {
  // Down holds only in a group. With GroupIndex 0, or with false, a button that is down comes up
  // and nothing else happens. Going down tells the group, whose other down button comes up.
  if (FGroupIndex != 0 && AValeur) {
    if (FDown) return;
    FDown = true;
    DessinerEtat();
    NotifierGroupe();
  } else if (FDown) {
    FDown = false;
    DessinerEtat();
  }
}

void TVmFlatBoutonImage::SetAllowAllUp(bool AValeur) {
  if (AValeur == FAllowAllUp) return;
  FAllowAllUp = AValeur;
  // The group hears of it, so every other button with the same GroupIndex takes the same
  // AllowAllUp.
  NotifierGroupe();
}

void TVmFlatBoutonImage::SetCaption(const QString& ACaption) {
  if (ACaption == FCaption) return;
  FCaption = ACaption;
  DessinerEtat();
}

void TVmFlatBoutonImage::SetFont(const QFont& AFont) {
  setFont(AFont);
  DessinerEtat();
}

void TVmFlatBoutonImage::SetTransparent(bool AValeur) {
  if (AValeur == FTransparent) return;
  FTransparent = AValeur;
  // Only the state picture is made again; the strip keeps the conversion SetImage made under the
  // earlier setting.
  FImageEtat.reset();
  update();
}

void TVmFlatBoutonImage::SetTransparentColor(TColor ACouleur) {
  FTransparentColor = ACouleur;
  FImageEtat.reset();
  update();
}

void TVmFlatBoutonImage::SetRectangleTexte(const QRect& ARect) {
  FRectangleTexte = ARect;
  DessinerEtat();
}

int TVmFlatBoutonImage::NumeroEtat() const {
  // Disabled wins over everything, Down over pressed, and pressed over hover. Example: down with
  // the pointer over it gives frame 5.
  if (!isEnabled()) return 1;
  if (FDown) return FSurvol ? 5 : 3;
  if (FPresse) return 2;
  return FSurvol ? 4 : 0;
}

void TVmFlatBoutonImage::DessinerEtat() {
  if (!FImage) {
    FImageEtat.reset();
    update();
    return;
  }
  if (size().isEmpty()) {
    // Not laid out yet: drawn at the first paint, once the button has its size.
    FImageEtat.reset();
    return;
  }
  // Example: a strip 120 wide gives frames 20 wide; in hover (frame 4) the source starts at x 80.
  const int largeur = FImage->width() / 6;
  FImageEtat = std::make_unique<QImage>(size(), QImage::Format_RGB32);
  // The fill shows wherever the button is larger than the frame, and it is masked out at paint
  // when Transparent is on.
  FImageEtat->fill(VersQColor(FTransparentColor));
  {
    QPainter p(FImageEtat.get());
    p.drawImage(QPoint(0, 0), *FImage, QRect(NumeroEtat() * largeur, 0, largeur, FImage->height()));
    if (!FCaption.isEmpty()) {
      p.setFont(font());
      p.setPen(palette().color(QPalette::WindowText));
      const QRect r = FRectangleTexte.isEmpty() ? rect() : FRectangleTexte;
      TVmEcrireTexte::AfficherChaineDansCanvas(p, r, Qt::AlignHCenter | Qt::AlignVCenter, FCaption);
    }
  }
  update();
}

void TVmFlatBoutonImage::resizeEvent(QResizeEvent* AEvenement) {
  QWidget::resizeEvent(AEvenement);
  // The state picture is made at the button's size: made again at the next paint.
  FImageEtat.reset();
}

void TVmFlatBoutonImage::paintEvent(QPaintEvent*) {
  if (!FImage) return;
  if (!FImageEtat) DessinerEtat();
  if (!FImageEtat) return;
  QPixmap pixmap = QPixmap::fromImage(*FImageEtat);
  // createMaskFromColor makes every pixel of exactly that colour transparent.
  if (FTransparent) pixmap.setMask(pixmap.createMaskFromColor(VersQColor(FTransparentColor)));
  QPainter(this).drawPixmap(0, 0, pixmap);
}

void TVmFlatBoutonImage::enterEvent(QEnterEvent* AEvenement) {
  QWidget::enterEvent(AEvenement);
  FSurvol = true;
  DessinerEtat();
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVmFlatBoutonImage::leaveEvent(QEvent* AEvenement) {
  QWidget::leaveEvent(AEvenement);
  FSurvol = false;
  DessinerEtat();
  if (OnMouseLeave) OnMouseLeave(this);
}

void TVmFlatBoutonImage::mousePressEvent(QMouseEvent* AEvenement) {
  const QPoint pos = AEvenement->position().toPoint();
  // A press on a down or disabled button, or with another mouse button, changes no frame.
  // OnMouseDown still fires for every press.
  if (AEvenement->button() == Qt::LeftButton && isEnabled() && !FDown) {
    FPresse = true;
    FSurvol = false;
    DessinerEtat();
  }
  if (OnMouseDown) OnMouseDown(this, AEvenement->button(), AEvenement->modifiers(), pos.x(), pos.y());
}

void TVmFlatBoutonImage::mouseReleaseEvent(QMouseEvent* AEvenement) {
  if (AEvenement->button() != Qt::LeftButton) return;
  // The click needs a release inside the button, not a press seen here. A down button takes no
  // press state yet still clicks, which is how it comes up with AllowAllUp.
  const bool clic = rect().contains(AEvenement->position().toPoint()) && isEnabled();
  if (FPresse) {
    FPresse = false;
    DessinerEtat();
  }
  if (clic) Click();
}

void TVmFlatBoutonImage::mouseMoveEvent(QMouseEvent* AEvenement) {
  const QPoint pos = AEvenement->position().toPoint();
  // For a move, Qt gives Qt::NoButton as the button.
  if (OnMouseMove) OnMouseMove(this, AEvenement->button(), AEvenement->modifiers(), pos.x(), pos.y());
}

void TVmFlatBoutonImage::changeEvent(QEvent* AEvenement) {
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) DessinerEtat();
}

void TVmFlatBoutonImage::Click() {
  // With GroupIndex 0 the button never stays down. In a group, a click puts it down, and takes it
  // up again only with AllowAllUp.
  if (FGroupIndex == 0)
    FDown = false;
  else if (!FDown)
    FDown = true;
  else if (FAllowAllUp)
    FDown = false;
  DessinerEtat();
  NotifierGroupe();
  if (OnClick) OnClick(this);
}

void TVmFlatBoutonImage::NotifierGroupe() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  // Every sibling of this class hears of it, this one included, which RecevoirBoutonPresse
  // ignores.
  for (QObject* o : parent->children())
    if (auto* b = qobject_cast<TVmFlatBoutonImage*>(o)) b->RecevoirBoutonPresse(FGroupIndex, this);
}

void TVmFlatBoutonImage::RecevoirBoutonPresse(int AGroupIndex, TVmFlatBoutonImage* AEmetteur) {
  if (AEmetteur == this || AGroupIndex != FGroupIndex) return;
  // When both are down this one comes up, so the sender is left down.
  if (FDown && AEmetteur->FDown) {
    FDown = false;
    DessinerEtat();
  }
  FAllowAllUp = AEmetteur->FAllowAllUp;
}

// ---- activation transmitter --------------------------------------------------------------------

void TVmTransmetteurActivation::TransmettreActivation(QWidget* AControl, bool AActivation) {
  TransmettreActivation(AControl, AActivation, {});
}

void TVmTransmetteurActivation::TransmettreActivation(QWidget* AControl, bool AActivation,
                                                      const std::vector<QWidget*>& AExclus) {
  if (AControl == nullptr) return;
  for (QObject* o : AControl->children()) {
    auto* enfant = qobject_cast<QWidget*>(o);
    // Separate windows parented here are left as they are, and so are listed widgets together with
    // all their descendants.
    if (enfant == nullptr || enfant->isWindow()) continue;
    if (std::find(AExclus.begin(), AExclus.end(), enfant) != AExclus.end()) continue;
    enfant->setEnabled(AActivation);
    // A child that relays takes over its own descendants and its activation handler, so they are
    // not walked twice.
    if (auto* activable = dynamic_cast<ITransmetteurActivable*>(enfant))
      activable->MAJActivationDesDescandants(AActivation);
    else
      TransmettreActivation(enfant, AActivation, AExclus);
  }
}

void TVmTransmetteurActivation::MAJActivationDesDescandants(bool AActivation) {
  // FParent is a QPointer, null once the served widget is destroyed; then nothing happens. The
  // served widget itself is not enabled or disabled here, only its descendants.
  if (!FParent) return;
  TransmettreActivation(FParent, AActivation);
  if (AActivation && FSurActivation) FSurActivation(FParent);
  FParent->update();
}
