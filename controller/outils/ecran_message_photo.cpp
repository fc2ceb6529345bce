/*
 * Builds and shows a rounded skin window without a title bar: a 472 x 305 picture with a bold
 * white title and a white text over it, a 10 x 10 closing cross at its top right and a Fermer
 * button on a black patch. Initialiser lays out every widget at fixed client coordinates and
 * installs the window as event filter on the picture, the cross and both labels. Through that
 * filter, eventFilter turns a left press on the cross into a rejection and a left press anywhere
 * else into a drag by hand, tracked in FGlisse and FOrigineGlisse. AfficherMessageAvecPhoto
 * creates the window, fills it with Remplir, runs it modally and frees it.
 */
#include "ecran_message_photo.h"

#include "controles_pack.h"
#include "gestion_skin.h"
#include "images.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace {
// The closing cross, 10 x 10, white on the picture: the program's picture "CroixFermeture", or the
// same cross drawn here where the program's pictures are not linked in.
QPixmap CroixFermeturePhoto() {
  // Falls back to the drawn cross when the loader answers null or an image that is empty.
  if (const std::unique_ptr<TGraphique> image = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage,
                                                                          QStringLiteral("CroixFermeture"));
      image && !image->Image.isNull())
    return QPixmap::fromImage(image->Image);
  // Two white diagonals 2 pixels wide, from 1 to 8 on each axis, on a transparent square, so the
  // pen stays inside the 10 x 10 pixmap.
  QPixmap p(10, 10);
  p.fill(Qt::transparent);
  QPainter c(&p);
  c.setPen(QPen(Qt::white, 2));
  c.drawLine(1, 1, 8, 8);
  c.drawLine(8, 1, 1, 8);
  return p;
}
}  // namespace

TFicheAffichageMessageAvecPhoto::TFicheAffichageMessageAvecPhoto(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TFicheAffichageMessageAvecPhoto::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  SetAvecTitre(false);
  const QRect r = RectangleClient();
  // Keeps the frame's own extra size (window size minus client rectangle) and adds 472 x 305, so
  // the client area matches the picture exactly.
  resize(width() - r.width() + 472, height() - r.height() + 305);
  QWidget* client = Client();
  Image = new QLabel(client);
  Image->setGeometry(0, 0, 472, 305);
  Image->setScaledContents(true);
  Image->installEventFilter(this);
  ImagePetiteCroix = new QLabel(client);
  // 454 + 10 leaves 8 pixels to the picture's right edge, the same as the 8-pixel top margin.
  ImagePetiteCroix->setGeometry(454, 8, 10, 10);
  ImagePetiteCroix->setPixmap(CroixFermeturePhoto());
  ImagePetiteCroix->installEventFilter(this);
  Label2 = new QLabel(client);
  Label2->setGeometry(31, 160, 418, 17);
  Label1 = new QLabel(client);
  Label1->setGeometry(31, 183, 418, 92);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLabel* l : {Label1, Label2}) {
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The filter on the labels lets a press over the text start a drag too.
    l->installEventFilter(this);
  }
  QFont gras = Label2->font();
  gras.setBold(true);
  Label2->setFont(gras);
  PanelContainer = new QWidget(client);
  PanelContainer->setGeometry(362, 257, 75, 26);
  PanelContainer->setAutoFillBackground(true);
  QPalette noir = PanelContainer->palette();
  noir.setColor(QPalette::Window, Qt::black);
  PanelContainer->setPalette(noir);
  BtnFermer = new TVmbsSkinButton(PanelContainer);
  BtnFermer->setGeometry(0, 0, 75, 26);
  // The only control that takes keyboard focus; being the default button, it answers Enter.
  BtnFermer->setText(LireChaine(RS_Fermer));
  BtnFermer->SetDefault(true);
  BtnFermer->SetModalResult(QDialog::Rejected);
  // Its click rejects, so every way out of the window (cross or button) ends exec the same way.
  QObject::connect(BtnFermer, &QAbstractButton::clicked, this, [this] { reject(); });
}

void TFicheAffichageMessageAvecPhoto::Remplir(const QString& ATitre, const QString& ATexte, const QImage& APhoto) {
  Label2->setText(ATitre);
  Label1->setText(ATexte);
  Image->setPixmap(QPixmap::fromImage(APhoto));
}

bool TFicheAffichageMessageAvecPhoto::SurLaCroix(const QPoint& APoint) const {
  return ImagePetiteCroix->geometry().contains(APoint);
}

bool TFicheAffichageMessageAvecPhoto::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  auto* w = qobject_cast<QWidget*>(AObjet);
  if (w && (AEvenement->type() == QEvent::MouseButtonPress || AEvenement->type() == QEvent::MouseMove ||
            AEvenement->type() == QEvent::MouseButtonRelease)) {
    auto* m = static_cast<QMouseEvent*>(AEvenement);
    // Brings the point from the receiving widget (picture, cross or label) into client
    // coordinates, where SurLaCroix compares it with the cross's geometry.
    const QPoint point = w->mapTo(Client(), m->position().toPoint());
    if (AEvenement->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
      if (SurLaCroix(point)) {
        reject();
        return true;
      }
      // Anywhere else drags the window, by hand (the platform may refuse a system move).
      FGlisse = true;
      // Offset from the window's corner to the cursor; each move puts the window at cursor minus
      // offset, so the grabbed point stays under the cursor. Example: cursor at 500,400 with the
      // window at 300,300 gives 200,100, and a move to 520,410 puts the window at 320,310.
      FOrigineGlisse = m->globalPosition().toPoint() - pos();
      return true;
    }
    if (AEvenement->type() == QEvent::MouseMove && FGlisse) {
      move(m->globalPosition().toPoint() - FOrigineGlisse);
      return true;
    }
    // Ends the drag, then lets the base filter see the release.
    if (AEvenement->type() == QEvent::MouseButtonRelease) FGlisse = false;
  }
  return TVmSkinFormArrondie::eventFilter(AObjet, AEvenement);
}

void AfficherMessageAvecPhoto(const QString& ATitre, const QString& ATexte, const QImage& APhoto) {
  QWidget* w = nullptr;
  if (TRef<IGestionSkin> g = GetGestionSkin())
    w = g->CreerFiche(ClasseFiche<TFicheAffichageMessageAvecPhoto>(), nullptr, 1);
  else
    w = ClasseFiche<TFicheAffichageMessageAvecPhoto>()(nullptr);
  // Owns the window from here, so it is deleted once exec returns.
  std::unique_ptr<TFicheAffichageMessageAvecPhoto> fiche(static_cast<TFicheAffichageMessageAvecPhoto*>(w));
  // Detaches it from any parent its creator gave it, keeping its window flags, so it shows as a
  // top-level window and only the unique_ptr frees it.
  fiche->setParent(nullptr, fiche->windowFlags());
  fiche->Remplir(ATitre, ATexte, APhoto);
  fiche->exec();
}
