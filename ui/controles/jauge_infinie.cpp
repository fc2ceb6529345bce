/*
 * Draws an indeterminate progress bar: a block of FNbImage squares, or of copies of a picture,
 * enters from the left, slides right one pixel per step and starts over. The steps come from
 * elapsed clock time, not from counting timer ticks, so a late tick catches up. A registry of
 * running gauges lets AnimerToutes drive all of them at once. A picture is recoloured to FCouleur
 * and assembled into a strip with 2-pixel gaps; the strip's transparent colour is masked when
 * painting. Demarrer needs the widget visible. Hiding stops the timer but keeps FEnMarche, so
 * showing it again resumes.
 */
#include "jauge_infinie.h"

#include "images.h"
#include "jeux_couleurs.h"
#include "utilitaires_affichage.h"

#include <QBitmap>
#include <QElapsedTimer>
#include <QPainter>
#include <QResizeEvent>

#include <set>

namespace {

// The gauges moving on screen (GUI thread only).
std::set<TVmGaugeInfinie*>& JaugesEnMarche() {
  // Raw pointers. Each gauge removes itself when stopped, hidden or destroyed.
  static std::set<TVmGaugeInfinie*> jauges;
  return jauges;
}

int64_t JaugeHorlogeStable() {
  // A monotonic millisecond clock, started on the first call.
  static const QElapsedTimer chrono = [] {
    QElapsedTimer c;
    c.start();
    return c;
  }();
  return chrono.elapsed();
}

}  // namespace

// The first position puts the whole block left of the bar. Example: 3 squares 13 wide give 2 − 3 ×
// 15 = −43.
int DebutJaugeInfinie(int ANbImage, int ALargeurCarre) { return 2 - ANbImage * (ALargeurCarre + 2); }

int EtapeJaugeInfinie(int APosition, int ALargeurJauge, int ANbImage, int ALargeurCarre) {
  const int position = APosition + 1;
  // Example with a bar 100 wide: position 97 becomes 98, which is ≥ 98, so the block starts over
  // at −43.
  return position >= ALargeurJauge - 2 ? DebutJaugeInfinie(ANbImage, ALargeurCarre) : position;
}

TVmGaugeInfinie::TVmGaugeInfinie(QWidget* AParent) : QWidget(AParent), FArrondi(std::make_unique<TVmCustomArrondi>(this)) {
  // Square 2-pixel corners; the widget's own region is shaped in resizeEvent.
  FArrondi->SetRayonCourbure(2);
  FArrondi->SetCoinsArrondis(TousLesCoins);
  FArrondi->SetParentRayonCourbure(false);
  FArrondi->SetParentCoinsArrondis(false);
  FArrondi->SetBordure(false);
  FArrondi->SetMAJRegion(true);
  // It paints every pixel of its rectangle: what lies below is not repainted at each step.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FTimer.setTimerType(Qt::PreciseTimer);
  FTimer.setInterval(PeriodeEtape);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Animer(); });
  // A height of 17 gives squares 13 high (height − 4).
  resize(100, 17);
  const std::unique_ptr<TGraphique> png = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, QStringLiteral("ImageJaugeInfinie"));
  TGraphique bitmap(TClasseGraphique::TBitmap);
  // A missing resource loads as a 2 x 2 picture: no picture then, the squares show.
  if (png && png->Width() > 2) {
    static_cast<const TVmPngImage&>(*png).InitTransparentBitmap(bitmap, FTransparentColor);
    SetPicture(bitmap.Image);
  }
}

TVmGaugeInfinie::~TVmGaugeInfinie() {
  // Leaves the registry, so AnimerToutes never reaches a freed gauge.
  FTimer.stop();
  Inscrire(false);
}

void TVmGaugeInfinie::SetHorloge(std::function<int64_t()> AHorloge) {
  FHorloge = std::move(AHorloge);
  // Restarting the reference on the new clock keeps the next Animer from counting against another
  // clock's time.
  FDerniereEtape = Maintenant();
}

int64_t TVmGaugeInfinie::Maintenant() const { return FHorloge ? FHorloge() : JaugeHorlogeStable(); }

void TVmGaugeInfinie::Inscrire(bool AEnMarche) {
  if (AEnMarche)
    JaugesEnMarche().insert(this);
  else
    JaugesEnMarche().erase(this);
}

void TVmGaugeInfinie::AnimerToutes() {
  // A copy: a gauge's repaint may hide or free another one.
  const std::set<TVmGaugeInfinie*> jauges = JaugesEnMarche();
  for (TVmGaugeInfinie* jauge : jauges)
    if (JaugesEnMarche().count(jauge) != 0) jauge->Animer();
}

void TVmGaugeInfinie::SetStartAuto(bool AValeur) {
  if (AValeur == FStartAuto) return;
  FStartAuto = AValeur;
  if (AValeur)
    Demarrer();
  else
    Arreter();
}

void TVmGaugeInfinie::SetCouleur(TColor ACouleur) {
  if (ACouleur == FCouleur) return;
  FCouleur = ACouleur;
  if (FChangeCouleurPicture && !FPicture.isNull()) Recolorer();
  update();
}

void TVmGaugeInfinie::SetCouleurFond(TColor ACouleur) {
  FCouleurFond = ACouleur;
  update();
}

void TVmGaugeInfinie::SetNbImage(int AValeur) {
  // Negative values are ignored. Zero is allowed: the strip is cleared and no square is drawn.
  if (AValeur == FNbImage || AValeur < 0) return;
  FNbImage = AValeur;
  if (!FBande.isNull()) ConstruireBande();
  update();
}

void TVmGaugeInfinie::SetChangeCouleurPicture(bool AValeur) {
  if (AValeur == FChangeCouleurPicture) return;
  FChangeCouleurPicture = AValeur;
  if (!FPicture.isNull()) Recolorer();
}

void TVmGaugeInfinie::SetPicture(const QImage& AImage) {
  // RGB32 drops alpha; transparency comes only from the transparent colour. A null image brings
  // back the plain squares.
  FPictureOrigine = AImage.convertToFormat(QImage::Format_RGB32);
  FPicture = FPictureOrigine;
  if (FPicture.isNull()) {
    FBande = QImage();
    return;
  }
  // A 2-pixel margin on each side; resizeEvent then makes the squares as high as the picture.
  resize(width(), FPicture.height() + 4);
  if (FChangeCouleurPicture) Recolorer();
  ConstruireBande();
}

void TVmGaugeInfinie::Recolorer() {
  // From the picture as given, so that recolourings never accumulate.
  FPicture = FPictureOrigine;
  if (FChangeCouleurPicture) {
    // The picture's dominant colour is mapped to FCouleur; nothing is changed when they are
    // already equal.
    const TColor dominante = TUtilitairesCouleur::CouleurDominante(FPicture);
    if (dominante != FCouleur) {
      TBitmapChangeColor changement;
      changement.AjouterCouleursEnCorrespondance(dominante, FCouleur);
      changement.ChangeImage(FPicture);
    }
  }
  ConstruireBande();
}

void TVmGaugeInfinie::ConstruireBande() {
  // Drops the cached masked pixmap, so the next paint rebuilds it from the new strip.
  FBandeMasquee = QPixmap();
  if (FPicture.isNull() || FNbImage <= 0) {
    FBande = QImage();
    return;
  }
  const int w = FPicture.width();
  // The copies are laid out with 2-pixel gaps and no trailing gap. Example: 3 copies 13 wide give
  // 3 × 15 − 2 = 43. The fill turns the gaps transparent once masked.
  FBande = QImage(FNbImage * (w + 2) - 2, FPicture.height(), QImage::Format_RGB32);
  FBande.fill(VersQColor(FTransparentColor));
  QPainter p(&FBande);
  for (int i = 0; i < FNbImage; ++i) p.drawImage(i * (w + 2), 0, FPicture);
}

void TVmGaugeInfinie::Demarrer() {
  if (!isVisible()) return;
  FHauteurCarre = std::max(1, height() - 4);
  FLargeurCarre = FHauteurCarre;
  // Only the first start sets the starting position; later starts keep FPosition.
  if (!FDemarre) FPosition = DebutJaugeInfinie(FNbImage, FLargeurCarre);
  FDemarre = true;
  FEnMarche = true;
  FDerniereEtape = Maintenant();
  FTimer.start();
  Inscrire(true);
}

void TVmGaugeInfinie::Arreter() {
  FTimer.stop();
  Inscrire(false);
  FEnMarche = false;
  // With FEnMarche false, paintEvent draws only the frame.
  FPosition = 2;
  update();
}

QRect TVmGaugeInfinie::RectangleBloc() const {
  // The extra pixel covers squares drawn one pixel wider than FLargeurCarre. The result is clipped
  // to the bar's interior.
  const int largeur = FBande.isNull() ? FNbImage * (FLargeurCarre + 2) : FBande.width();
  return QRect(2 + FPosition, 2, largeur + 1, FHauteurCarre + 1).intersected(QRect(2, 2, width() - 4, FHauteurCarre));
}

void TVmGaugeInfinie::DessinerEtape() { Avancer(1); }

void TVmGaugeInfinie::Avancer(int64_t AEtapes) {
  if (AEtapes <= 0) return;
  // The block takes one position per step and comes back to the start: a whole tour changes
  // nothing, so at most one tour is walked.
  const int tour = std::max(1, width() - 2 - DebutJaugeInfinie(FNbImage, FLargeurCarre));
  const int etapes = int(AEtapes % tour);
  QRect zone = RectangleBloc();
  for (int i = 0; i < etapes; ++i) {
    FPosition = EtapeJaugeInfinie(FPosition, width(), FNbImage, FLargeurCarre);
    zone = zone.united(RectangleBloc());
  }
  // Only where the block was and where it is now changes.
  if (FEnMarche && etapes > 0) update(zone);
}

void TVmGaugeInfinie::Animer() {
  if (!FEnMarche || !isVisible()) return;
  const int64_t maintenant = Maintenant();
  // Whole periods only. FDerniereEtape advances by exactly those periods, so the remainder counts
  // towards the next call and the pace does not drift.
  const int64_t etapes = (maintenant - FDerniereEtape) / PeriodeEtape;
  if (etapes <= 0) return;
  FDerniereEtape += etapes * PeriodeEtape;
  Avancer(etapes);
}

void TVmGaugeInfinie::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  // The frame uses the first predefined colour set. The four points one pixel inside the corners
  // are drawn in the frame colour too.
  const TColor bord = JeuCouleursPredefini(0).CouleurMoyen2;
  p.setPen(VersQColor(bord));
  p.setBrush(VersQColor(FCouleurFond));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  const int w = r.width(), h = r.height();
  for (const QPoint& coin : {QPoint(1, 1), QPoint(1, h - 2), QPoint(w - 2, 1), QPoint(w - 2, h - 2)}) p.drawPoint(coin);
  if (!FEnMarche) return;
  // The moving block, inside the bar at (2, 2).
  p.setClipRect(2, 2, w - 4, FHauteurCarre);
  p.translate(2, 2);
  if (FBande.isNull()) {
    p.setPen(Qt::NoPen);
    p.setBrush(VersQColor(FCouleur));
    p.setRenderHint(QPainter::Antialiasing, false);
    // Squares are spaced FLargeurCarre + 2 apart and shifted by FPosition; the clip hides the
    // parts outside the bar.
    for (int i = 0; i < FNbImage; ++i)
      p.drawRoundedRect(QRect(i * (FLargeurCarre + 2) + FPosition, 0, FLargeurCarre + 1, FHauteurCarre + 1), 2.5, 2.5);
  } else {
    if (FBandeMasquee.isNull()) {
      // The masked pixmap is built once per strip and reused at each step.
      FBandeMasquee = QPixmap::fromImage(FBande);
      FBandeMasquee.setMask(FBandeMasquee.createMaskFromColor(VersQColor(FTransparentColor)));
    }
    p.drawPixmap(FPosition, 0, FBandeMasquee);
  }
}

void TVmGaugeInfinie::resizeEvent(QResizeEvent* AEvenement) {
  QWidget::resizeEvent(AEvenement);
  QRegion region;
  FArrondi->SetMAJRegion(true);
  // The rounded region follows the new size, and the square size is recomputed from the new height
  // (at least 1).
  FArrondi->AppliquerArrondis(true, nullptr, region, rect(), false);
  FHauteurCarre = std::max(1, height() - 4);
  FLargeurCarre = FHauteurCarre;
}

void TVmGaugeInfinie::showEvent(QShowEvent* AEvenement) {
  QWidget::showEvent(AEvenement);
  // Resumes when auto-start is on or the gauge was running, unless the timer is already active.
  if ((FStartAuto || FEnMarche) && !FTimer.isActive()) Demarrer();
}

void TVmGaugeInfinie::hideEvent(QHideEvent* AEvenement) {
  QWidget::hideEvent(AEvenement);
  // Nothing to move while nobody sees it; showing it again resumes (FEnMarche stays).
  FTimer.stop();
  Inscrire(false);
}
