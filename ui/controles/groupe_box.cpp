/*
 * Draws a group box: a caption line over a frame whose top-left corner is square and whose other
 * corners are rounded, with a client widget inside driven by TVmAlignLayout. Disposer places the
 * client and sets the widget's mask from the frame region; resize, font and direction changes call
 * it again, since each alters those sizes. The check-box variant replaces the drawn caption with a
 * check box over the band and coalesces its repaints. The skinned variants apply skin colours and
 * fonts the first time they paint, and the skinned panel adds show, hide, activation and paint
 * hooks.
 */
#include "groupe_box.h"

#include "jeux_couleurs.h"
#include "utilitaires_affichage.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

QFont GroupeBoxPoliceDefaut() {
  // The default caption font, set before any skin or caller changes it.
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(8);
  return f;
}

// Takes a skin font slot (name, size, style) into a widget's font and text colour.
void GroupeBoxAppliquerPolice(QWidget* AWidget, TVmbsSkinData* ASkinData, int ASlot) {
  // No font in the slot leaves the widget unchanged.
  const TPolice* police = ASkinData->GetPolice(ASlot);
  if (police == nullptr) return;
  QFont f = AWidget->font();
  if (f.family() != police->Font.family()) f.setFamily(police->Font.family());
  // A size of zero or less in the skin keeps the present size.
  if (f.pointSize() != police->Font.pointSize() && police->Font.pointSize() > 0) f.setPointSize(police->Font.pointSize());
  f.setBold(police->Font.bold());
  f.setItalic(police->Font.italic());
  f.setUnderline(police->Font.underline());
  f.setStrikeOut(police->Font.strikeOut());
  AWidget->setFont(f);
  // The text colour changes only when the slot defines one.
  if (police->Couleur) {
    QPalette p = AWidget->palette();
    p.setColor(QPalette::WindowText, VersQColor(*police->Couleur));
    AWidget->setPalette(p);
  }
}

}  // namespace

TVmCustomGroupBox::TVmCustomGroupBox(QWidget* AParent)
    : QWidget(AParent), FArrondi(std::make_unique<TVmCustomArrondi>(this)), FTransmetteur(this) {
  setFont(GroupeBoxPoliceDefaut());
  FArrondi->SetRayonCourbure(8);
  // All corners except the top left are rounded, the one the caption sits against.
  FArrondi->SetCoinsArrondis(akBasGauche | akHautDroit | akBasDroit);
  FArrondi->SetBordure(true);
  FArrondi->SetLargeurBordure(1);
  const TColor bord = JeuCouleursSouris().CouleurMoyen1;
  FArrondi->CouleurBordure()->SetCouleurActive(bord);
  FArrondi->CouleurBordure()->SetCouleurInactive(bord);
  // Children go into this client widget, not the box, so the align layout works only inside the
  // frame.
  FClient = new QWidget(this);
  FAlignement = new TVmAlignLayout(FClient);
  // Default size, then a first layout so the client and mask match it.
  resize(185, 105);
  Disposer();
}

TVmCustomGroupBox::~TVmCustomGroupBox() = default;

void TVmCustomGroupBox::SetBorderWidth(int AValeur) {
  // Halves round to the even neighbour, as everywhere in the toolkit (the rounded forms' rule too).
  const int minimum = int(std::nearbyint(0.3 * FArrondi->RayonCourbure())) + int(FArrondi->LargeurBordure());
  FBorderWidth = std::max(AValeur, minimum);
  Disposer();
  update();
}

void TVmCustomGroupBox::SetCaption(const QString& ACaption) {
  FCaption = ACaption;
  update();
}

TColor TVmCustomGroupBox::Color() const {
  // Without a colour of its own, the box takes the parent's window colour, or its own palette when
  // it has no parent.
  if (FColor) return *FColor;
  const QWidget* parent = parentWidget();
  return DepuisQColor((parent ? parent->palette() : palette()).color(QPalette::Window));
}

void TVmCustomGroupBox::SetColor(TColor AValeur) {
  FColor = AValeur;
  update();
}

int TVmCustomGroupBox::HauteurW() const {
  // The height of a capital W sets the caption band's measures.
  return TVmRetaillageObjet::HauteurTexteSelonPolice(font(), QStringLiteral("W"));
}

QRect TVmCustomGroupBox::RectangleCadre() const {
  // The frame starts half a caption line (plus 3) below the top; its bottom is the client's
  // bottom plus the border width.
  const int h = HauteurW();
  // E.g. with a W height of 14, the frame's top is 7 + 3 = 10.
  return QRect(QPoint(0, h / 2 + 3), QPoint(width() - 1, height() - HauteurBande() + h - 1));
}

QRegion TVmCustomGroupBox::RegionFenetre() const {
  const QRegion cadre = TVmCustomArrondi::CalculerRegion(RectangleCadre(), FArrondi->RayonCourbure(),
                                                         FArrondi->CoinsArrondis());
  // The strip above the frame is added in full width, so the caption band stays visible while the
  // mask clips outside the rounded corners.
  return cadre.united(QRect(0, 0, width(), RectangleCadre().top()));
}

void TVmCustomGroupBox::Disposer() {
  if (FClient == nullptr) return;
  const int bande = HauteurBande();
  // The client is inset by the border width on the left, right and bottom and sits below the band:
  // at width 185 and border 3 it is 179 wide.
  FClient->setGeometry(FBorderWidth, bande + FBorderWidth, std::max(0, width() - 2 * FBorderWidth),
                       std::max(0, height() - bande - 2 * FBorderWidth));
  // The mask depends on the size and the font, so it is rebuilt with every layout.
  setMask(RegionFenetre());
}

void TVmCustomGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int h = HauteurW();
  const QColor fond = VersQColor(Color());
  // The band above the frame is painted in the box colour, since the mask leaves it visible.
  p.fillRect(QRect(0, 0, width(), h + FBorderWidth), fond);
  const QRect cadre = RectangleCadre();
  const QRegion region =
      TVmCustomArrondi::CalculerRegion(cadre, FArrondi->RayonCourbure(), FArrondi->CoinsArrondis());
  if (FArrondi->Bordure() && FArrondi->LargeurBordure() > 0) {
    const QRegion bord = TVmCustomArrondi::RegionCadre(region, int(FArrondi->LargeurBordure()));
    p.save();
    p.setClipRegion(bord);
    // The border colour depends on whether the box is enabled.
    p.fillRect(bord.boundingRect(), VersQColor(FArrondi->CouleurBordure()->GetCouleur(isEnabled())));
    p.restore();
  }
  const QString texte = FCaption;
  if (texte.isEmpty()) return;
  p.setFont(font());
  const QFontMetrics fm(font());
  const int largeur = fm.horizontalAdvance(texte);
  // The caption's width is measured in the box font. Right to left, it sits at the right edge.
  const QRect zone = layoutDirection() == Qt::RightToLeft ? QRect(width() - largeur, 0, largeur, h)
                                                          : QRect(0, 0, largeur, h);
  // The caption's background is filled first, so the caption cuts through the frame line beneath
  // it.
  p.fillRect(zone, fond);
  p.setPen(isEnabled() ? palette().color(QPalette::Active, QPalette::WindowText) : VersQColor(CouleurLibelleInactif));
  p.drawText(zone, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), texte);
}

void TVmCustomGroupBox::resizeEvent(QResizeEvent* AEvenement) {
  // The region is marked stale before the base handling, then the box is laid out for the new
  // size.
  FArrondi->SetMAJRegion(true);
  QWidget::resizeEvent(AEvenement);
  Disposer();
}

void TVmCustomGroupBox::changeEvent(QEvent* AEvenement) {
  QWidget::changeEvent(AEvenement);
  switch (AEvenement->type()) {
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      Disposer();
      update();
      break;
    case QEvent::EnabledChange:
      // Descendants follow the enabled state only when GestionActivation is set; the box is
      // repainted either way.
      if (GestionActivation) FTransmetteur.MAJActivationDesDescandants(isEnabled());
      update();
      break;
    default:
      break;
  }
}

// ----------------------------------------------------------------------------------------------

TVmCustomCheckBoxGroupBox::TVmCustomCheckBoxGroupBox(QWidget* AParent) : TVmCustomGroupBox(AParent) {
  FCaseTitre = new TVmCustomCheckBox(this);
  FCaseTitre->SetTabStop(false);
  FCaseTitre->SetTransparent(false);
  FCaseTitre->SetParentColor(true);
  // The object name is read at construction, so the caption is whatever the name is then;
  // SetCaption replaces it.
  FCaseTitre->SetCaption(objectName());
  // A click first calls the handler, then asks for a deferred repaint of the caption box.
  QObject::connect(FCaseTitre, &TVmCustomCBRB::Clicked, this, [this] {
    if (OnCBClick) OnCBClick(this);
    PosterRedessin();
  });
  Disposer();
}

QString TVmCustomCheckBoxGroupBox::Caption() const { return FCaseTitre->Caption(); }

void TVmCustomCheckBoxGroupBox::SetCaption(const QString& ACaption) {
  FCaseTitre->SetCaption(ACaption);
  Disposer();
  update();
}

void TVmCustomCheckBoxGroupBox::SetCBChecked(bool AValeur) {
  FCaseTitre->SetChecked(AValeur);
  PosterRedessin();
}

void TVmCustomCheckBoxGroupBox::SetCBState(TCheckBoxState AValeur) {
  FCaseTitre->SetState(AValeur);
  PosterRedessin();
}

void TVmCustomCheckBoxGroupBox::SetCouleurCoche(TColor ACouleur) {
  FCaseTitre->SetCouleurCoche(ACouleur);
  PosterRedessin();
}

void TVmCustomCheckBoxGroupBox::SetCouleurEnfonce(TColor ACouleur) {
  FCaseTitre->SetCouleurEnfonce(ACouleur);
  PosterRedessin();
}

void TVmCustomCheckBoxGroupBox::SetTag(int AValeur) {
  TVmCustomGroupBox::SetTag(AValeur);
  FTagCase = AValeur;
}

void TVmCustomCheckBoxGroupBox::PosterRedessin() {
  // The deferred repaint of the caption box: one after the current event, however many ask.
  if (FRedessinPoste) return;
  FRedessinPoste = true;
  // The flag is cleared before the repaint, so a request made afterwards posts a new one;
  // FRedessins counts the repaints done.
  QTimer::singleShot(0, this, [this] {
    FRedessinPoste = false;
    ++FRedessins;
    FCaseTitre->update();
  });
}

void TVmCustomCheckBoxGroupBox::Disposer() {
  // The box sits over the band, its left on the frame's left edge (right to left: at the right).
  if (FCaseTitre != nullptr) {
    const int bord = int(Arrondi().LargeurBordure());
    // Right to left, the box's right sits one border width past the box's right edge.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - FCaseTitre->width() + bord : -bord + bord;
    FCaseTitre->move(x, 0);
    // Kept above the client widget, which also covers this area.
    FCaseTitre->raise();
  }
  TVmCustomGroupBox::Disposer();
}

void TVmCustomCheckBoxGroupBox::changeEvent(QEvent* AEvenement) {
  TVmCustomGroupBox::changeEvent(AEvenement);
  // The caption box follows the group's font, and the new box size changes the layout.
  if (AEvenement->type() == QEvent::FontChange && FCaseTitre != nullptr) {
    FCaseTitre->SetPolice(font());
    Disposer();
  }
}

// ----------------------------------------------------------------------------------------------

TVmSkinGroupBox::TVmSkinGroupBox(QWidget* AParent) : TVmCustomGroupBox(AParent), TRelaisSkinnable(this) {
  // Skin data sets the border colour and, only with UseSkinFont, the font of slot 4.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    Arrondi().CouleurBordure()->SetCouleurActive(ASkinData->SkinJeuxCouleurs().CouleurMoyen1);
    if (FSkin.GetUseSkinFont()) GroupeBoxAppliquerPolice(this, ASkinData, 4);
    update();
  });
}

bool TVmSkinGroupBox::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  // Every event goes to the skin first; the skin data is set up at the first paint before the box
  // draws.
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomGroupBox::event(AEvenement);
}

TVmSkinCheckBoxGroupBox::TVmSkinCheckBoxGroupBox(QWidget* AParent)
    : TVmCustomCheckBoxGroupBox(AParent), TRelaisSkinnable(this) {
  // Skin data sets the box colour, the check and pressed colours, and the border colour.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    SetColor(jeu.CouleurLight);
    SetCouleurCoche(jeu.CouleurFoncee);
    SetCouleurEnfonce(jeu.CouleurMoyen1);
    Arrondi().CouleurBordure()->SetCouleurActive(jeu.CouleurMoyen1);
    // This one takes the font of its slot whatever UseSkinFont says.
    GroupeBoxAppliquerPolice(this, ASkinData, 1);
    update();
  });
}

bool TVmSkinCheckBoxGroupBox::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomCheckBoxGroupBox::event(AEvenement);
}

// ----------------------------------------------------------------------------------------------

TVmCustomSkinPanel::TVmCustomSkinPanel(QWidget* AParent)
    : TKrVCustomPanel(AParent), TRelaisSkinnable(this), FTransmetteur(this) {
  // The panel's skin set-up is InitialiserSkin, which fills the panel with the skin's light colour
  // and then calls OnPostInitSkinData.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) { InitialiserSkin(ASkinData); });
}

void TVmCustomSkinPanel::InitialiserSkin(TVmbsSkinData* ASkinData) {
  SetColor(ASkinData->SkinJeuxCouleurs().CouleurLight);
  if (OnPostInitSkinData) OnPostInitSkinData(ASkinData);
}

void TVmCustomSkinPanel::ApresTransmission(bool AActif) {
  // Only activation calls the handler; deactivation does nothing here.
  if (AActif) {
    const TNotifyEvent sur = FTransmetteur.GetSurActivationB();
    if (sur) sur(this);
  }
}

bool TVmCustomSkinPanel::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  switch (AEvenement->type()) {
    case QEvent::Paint:
      FSkin.InitSiNecessaire();
      break;
    case QEvent::Show:
    case QEvent::Hide:
      // Showing and hiding both call the same hook, which tells them apart by the panel's state.
      if (SurChangementAffichage) SurChangementAffichage(this);
      break;
    default:
      break;
  }
  return TKrVCustomPanel::event(AEvenement);
}

void TVmCustomSkinPanel::paintEvent(QPaintEvent* AEvenement) {
  // OnPaint draws over what the base panel has already painted, with a painter of its own.
  TKrVCustomPanel::paintEvent(AEvenement);
  if (OnPaint) {
    QPainter p(this);
    OnPaint(this, p);
  }
}
