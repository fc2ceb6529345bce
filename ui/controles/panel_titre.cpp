/*
 * A title band: a word-wrapped plain-text label, an optional 18-pixel image left of it, and 18x18
 * flat buttons placed from the right edge. The buttons are the fixed slots described by
 * TitreBoutons plus named custom buttons. Every change of content, font, size or alignment goes
 * through Disposer, which places the buttons, gives the label the width left, may change the
 * band's height and aligns everything vertically. An event filter and two single-shot timers (500
 * ms to show, 2500 ms to hide) track hover over the buttons and show the band's own hint bubble.
 * The skinned bands reload glyphs, colours and fonts from skin data once the skin initialises,
 * which is attempted on each paint.
 */
#include "panel_titre.h"

#include "images.h"
#include "jeux_couleurs.h"
#include "journal_evenements.h"
#include "monsieur_fiche.h"
#include "utilitaires_affichage.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <exception>

namespace {

// Groupe 0 makes a plain push button; any other value makes a toggle in that group, and AllowAllUp
// lets a down button be raised by clicking it again.
struct TitreBoutonDef {
  int Groupe;
  const char* Glyphe;
  bool Png;
};

// Per slot: radio group (toggle buttons stay down until clicked again), glyph, PNG or bitmap.
const TitreBoutonDef TitreBoutons[TVmCustomPanelTitre::NombreBoutons] = {
    {0, "MonsieurFiche", false},              // help
    {0, "FenetreTailleMaximiser", true},      // maximise
    {0, "FenetreTaillePersonnalisee", true},  // restore
    {5, "PleinEcranPourBandeauTitre", false}, // full screen
    {0, "OutilsPourBandeauTitre", false},     // configuration
    {3, "ContactPourBandeauTitre", false},    // contact
    {2, "PhotoPourBandeauTitre", false},      // photo
    {1, "PunaisePourBandeauTitre", false},    // pin
    {4, "AssistantSaisieAppreciation", false},// assistant
    {0, "CroixPourFermetureFenetre", false},  // close
    {1, nullptr, false},                      // course toggle
};

QColor TitreCouleur(TColor ACouleur) { return VersQColor(ACouleur); }

}  // namespace

TVmCustomPanelTitre::TVmCustomPanelTitre(QWidget* AParent) : TVmCustomPanelArrondi(AParent), FTransmetteur(this) {
  FLabel = new QLabel(this);
  FLabel->setWordWrap(true);
  FLabel->setAutoFillBackground(false);
  FLabel->setAttribute(Qt::WA_TranslucentBackground);
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FLabel->setTextFormat(Qt::PlainText);
  FLabel->installEventFilter(this);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(8);
  police.setBold(true);
  setFont(police);
  FCouleur = JeuCouleursSouris().CouleurFoncee;
  SetPolice(police, 0xFFFFFF);
  // Every fixed slot starts empty; each call also runs Disposer, so the label is laid out from the
  // start.
  for (int b = 0; b < NombreBoutons; ++b) SetBouton(Bouton(b), false);
  FMinuterieAfficher.setSingleShot(true);
  FMinuterieAfficher.setInterval(500);
  FMinuterieCacher.setSingleShot(true);
  FMinuterieCacher.setInterval(2500);
  // The band is the context of both connections, so their lambdas never run after it is gone.
  connect(&FMinuterieAfficher, &QTimer::timeout, this, [this] { AfficherBulle(); });
  connect(&FMinuterieCacher, &QTimer::timeout, this, [this] { LibererBulle(); });
  setMouseTracking(true);
}

TVmCustomPanelTitre::~TVmCustomPanelTitre() {
  FMinuterieAfficher.stop();
  FMinuterieCacher.stop();
  LibererBulle();
}

void TVmCustomPanelTitre::SetBouton(Bouton ABouton, bool AValeur) {
  if (AValeur) {
    if (FBoutons[ABouton] == nullptr) CreerBouton(ABouton);
  } else if (FBoutons[ABouton] != nullptr) {
    // The hovered pointer is dropped before the delete, so hover tracking never sends events to
    // the deleted button.
    if (FSurvol == FBoutons[ABouton]) FSurvol = nullptr;
    delete FBoutons[ABouton];
    FBoutons[ABouton] = nullptr;
  }
  Disposer();
}

TVmFlatBoutonImage* TVmCustomPanelTitre::CreerBouton(Bouton ABouton) {
  TVmFlatBoutonImage* bouton = nullptr;
  // The slot is filled before the glyph loads, because the loaders read the button from FBoutons.
  // If a std::exception is thrown, the half-made button is deleted and the slot left empty; for
  // the course toggle the flag is cleared too, so Disposer and CliquerBouton ignore it. The caller
  // then gets nullptr.
  try {
    bouton = new TVmFlatBoutonImage(this);
    bouton->SetTransparent(true);
    bouton->resize(18, 18);
    // The lambda captures the slot, so CliquerBouton alone handles every fixed button.
    bouton->OnClick = [this, ABouton](QObject*) { CliquerBouton(ABouton); };
    if (TitreBoutons[ABouton].Groupe != 0) {
      bouton->SetGroupIndex(TitreBoutons[ABouton].Groupe);
      bouton->SetAllowAllUp(true);
    }
    FBoutons[ABouton] = bouton;
    bouton->installEventFilter(this);
    bouton->show();
    ChargerImageDe(ABouton);
  } catch (const std::exception& e) {
    // The band goes on without that button; the failure is traced.
    delete bouton;
    FBoutons[ABouton] = nullptr;
    if (ABouton == bBasculeCours) FBasculeCours = false;
    JournaliserDesQuePossible(QStringLiteral("Interne"), LireChaine(PrioriteWarning),
                              QStringLiteral("Bouton du bandeau de titre non créé"), QString::fromUtf8(e.what()));
    return nullptr;
  }
  return bouton;
}

void TVmCustomPanelTitre::ChargerImageDe(Bouton ABouton) {
  switch (ABouton) {
    case bAide: ChargerImageBoutonAide(); break;
    case bAssistant: ChargerImageBoutonAssistant(); break;
    case bFermer: ChargerImageBoutonFermer(); break;
    case bConfiguration: ChargerImageBoutonConfiguration(); break;
    case bPleinEcran: ChargerImageBoutonPleinEcran(); break;
    case bPhoto: ChargerImageBoutonPhoto(); break;
    case bPunaise: ChargerImageBoutonPunaise(); break;
    case bContact: ChargerImageBoutonContact(); break;
    case bMaximiser:
    case bRestaurer:
      // Not reloaded by the skin: the plain PNG strips.
      TVmCustomPanelTitre::ChargerGlyphe(FBoutons[ABouton], QString::fromLatin1(TitreBoutons[ABouton].Glyphe), true);
      break;
    default: break;
  }
}

void TVmCustomPanelTitre::ChargerGlyphe(TVmFlatBoutonImage* ABouton, const QString& ANom, bool APng) {
  if (ABouton == nullptr) return;
  if (APng)
    TVmFlatBoutonImage::ChargerImageBouton(ABouton, ANom);
  else
    TVmFlatBoutonImage::ChargerImageBoutonBitmap(ABouton, ANom);
}

// Each loader asks for a bitmap glyph; the skinned band's ChargerGlyphe ignores that flag and
// takes the glyph from skin data instead.
#define ORB_CHARGEUR_TITRE(Methode, Slot) \
  void TVmCustomPanelTitre::Methode() { ChargerGlyphe(FBoutons[Slot], QString::fromLatin1(TitreBoutons[Slot].Glyphe), false); }
ORB_CHARGEUR_TITRE(ChargerImageBoutonAide, bAide)
ORB_CHARGEUR_TITRE(ChargerImageBoutonAssistant, bAssistant)
ORB_CHARGEUR_TITRE(ChargerImageBoutonFermer, bFermer)
ORB_CHARGEUR_TITRE(ChargerImageBoutonConfiguration, bConfiguration)
ORB_CHARGEUR_TITRE(ChargerImageBoutonPleinEcran, bPleinEcran)
ORB_CHARGEUR_TITRE(ChargerImageBoutonPhoto, bPhoto)
ORB_CHARGEUR_TITRE(ChargerImageBoutonPunaise, bPunaise)
ORB_CHARGEUR_TITRE(ChargerImageBoutonContact, bContact)
#undef ORB_CHARGEUR_TITRE

void TVmCustomPanelTitre::SetBoutonMaximiser(bool AValeur) {
  if (AValeur) {
    // Maximise and restore are made together; AfficherBoutonMaximiser keeps exactly one visible,
    // maximise first.
    if (FBoutons[bMaximiser] == nullptr) CreerBouton(bMaximiser);
    if (FBoutons[bRestaurer] == nullptr) CreerBouton(bRestaurer);
    AfficherBoutonMaximiser(true);
  } else {
    for (Bouton b : {bMaximiser, bRestaurer}) {
      delete FBoutons[b];
      FBoutons[b] = nullptr;
    }
  }
  Disposer();
}

void TVmCustomPanelTitre::AfficherBoutonMaximiser(bool AMaximiser) {
  if (FBoutons[bMaximiser]) FBoutons[bMaximiser]->setVisible(AMaximiser);
  if (FBoutons[bRestaurer]) FBoutons[bRestaurer]->setVisible(!AMaximiser);
}

void TVmCustomPanelTitre::SetBasculeCours(bool AValeur) {
  FBasculeCours = AValeur;
  SetBouton(bBasculeCours, AValeur);
  if (FBoutons[bBasculeCours]) {
    // The toggle is down while the selection's courses are hidden, the inverse of
    // FAfficherCoursSelection.
    FBoutons[bBasculeCours]->SetDown(!FAfficherCoursSelection);
    FBoutons[bBasculeCours]->setToolTip(QStringLiteral("Afficher les cours de la sélection"));
  }
}

void TVmCustomPanelTitre::SetAfficherCoursSelection(bool AValeur) {
  FAfficherCoursSelection = AValeur;
  if (FBoutons[bBasculeCours]) FBoutons[bBasculeCours]->SetDown(!AValeur);
  Disposer();
}

bool TVmCustomPanelTitre::BoutonConfigurationEnabled() const {
  return FBoutons[bConfiguration] != nullptr && FBoutons[bConfiguration]->isEnabled();
}

void TVmCustomPanelTitre::SetBoutonConfigurationEnabled(bool AValeur) {
  if (FBoutons[bConfiguration]) FBoutons[bConfiguration]->setEnabled(AValeur);
}

void TVmCustomPanelTitre::CliquerBouton(Bouton ABouton) {
  if (FBoutons[ABouton] == nullptr) return;
  auto appeler = [this](const TNotifyEvent& AEvenement) {
    if (AEvenement) AEvenement(this);
  };
  switch (ABouton) {
    case bAide:
      // With a help identifier and a fiche service available, the help card opens and OnAideClick
      // is not called; otherwise the handler runs.
      if (!FIdentifiantAide.isEmpty()) {
        if (TRef<IMonsieurFiche> fiche = GetMonsieurFiche()) {
          fiche->AfficherFiche(FIdentifiantAide);
          return;
        }
      }
      appeler(OnAideClick);
      break;
    case bFermer: appeler(OnFermerClick); break;
    case bMaximiser:
    case bRestaurer: appeler(OnMaximiserClick); break;
    case bConfiguration: appeler(OnConfigurationClick); break;
    case bPleinEcran: appeler(OnPleinEcranClick); break;
    case bPhoto: appeler(OnPhotoClick); break;
    case bAssistant: appeler(OnAssistantClick); break;
    case bPunaise: appeler(OnPunaiseClick); break;
    case bContact: appeler(OnContactClick); break;
    case bBasculeCours:
      if (FBasculeCours) {
        // The flag flips before the handler runs, which also sets the toggle's down state and lays
        // the band out again, so the handler reads the new value.
        SetAfficherCoursSelection(!FAfficherCoursSelection);
        appeler(OnBasculeCoursClick);
      }
      break;
    default: break;
  }
}

void TVmCustomPanelTitre::SetCaption(const QString& ACaption) {
  if (FLabel) FLabel->setText(ACaption);
  Disposer();
}

void TVmCustomPanelTitre::SetAlignment(Qt::Alignment AAlignement) {
  // Only the horizontal bits reach the label; it stays top-aligned inside itself because Disposer
  // places it vertically.
  if (FLabel) FLabel->setAlignment((AAlignement & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

void TVmCustomPanelTitre::SetVerticalAlignment(Qt::Alignment AAlignement) {
  FAlignementVertical = AAlignement & Qt::AlignVertical_Mask;
  Disposer();
}

void TVmCustomPanelTitre::SetImage(const QImage& AImage) {
  FImage = AImage;
  if (FImage.isNull() || FImage.width() == 0) {
    delete FControleImage;
    FControleImage = nullptr;
  } else {
    // FImage is drawn over a fill of the transparent colour, and that colour is then masked out.
    // Transparent pixels of FImage and pixels of that exact colour both let the band show through.
    QImage bitmap(FImage.size(), QImage::Format_RGB32);
    bitmap.fill(VersQColor(FImageTransparentColor));
    {
      QPainter p(&bitmap);
      p.drawImage(0, 0, FImage);
    }
    if (FControleImage == nullptr) {
      FControleImage = new QLabel(this);
      FControleImage->show();
    }
    QPixmap pixmap = QPixmap::fromImage(bitmap);
    pixmap.setMask(pixmap.createMaskFromColor(VersQColor(FImageTransparentColor)));
    FControleImage->setPixmap(pixmap);
    FControleImage->resize(18, 18);
  }
  Disposer();
}

void TVmCustomPanelTitre::SetImageTransparentColor(TColor ACouleur) {
  FImageTransparentColor = ACouleur;
  // SetImage runs again on the kept FImage so the mask uses the new colour.
  SetImage(FImage);
}

void TVmCustomPanelTitre::SetIdentifiantAide(const QString& AIdentifiant) {
  FIdentifiantAide = AIdentifiant;
  QString titre;
  if (!AIdentifiant.isEmpty())
    if (TRef<IMonsieurFiche> fiche = GetMonsieurFiche()) fiche->GetTitreFiche(AIdentifiant, titre);
  SetHintBoutonAide(titre);
}

void TVmCustomPanelTitre::SetHintBoutonAide(const QString& AHint) {
  FHintBoutonAide = AHint;
  if (FBoutons[bAide]) FBoutons[bAide]->setToolTip(AHint);
}

TVmFlatBoutonImage* TVmCustomPanelTitre::GetBoutonPerso(const QString& ANomBoutonPerso) const {
  if (!FBoutonsPerso) return nullptr;
  for (const auto& [nom, bouton] : *FBoutonsPerso)
    if (nom == ANomBoutonPerso) return bouton;
  return nullptr;
}

TVmFlatBoutonImage* TVmCustomPanelTitre::AjouterBoutonPerso(int APosition, const QString& ANom) {
  if (!FBoutonsPerso) FBoutonsPerso = std::make_unique<std::vector<std::pair<QString, TVmFlatBoutonImage*>>>();
  auto* bouton = new TVmFlatBoutonImage(this);
  bouton->setObjectName(ANom);
  bouton->installEventFilter(this);
  bouton->resize(18, 18);
  bouton->show();
  // A position outside 0..size appends; otherwise the button is inserted at that index. Disposer
  // places custom buttons right to left in list order, so index 0 sits nearest the fixed buttons.
  if (APosition < 0 || APosition > int(FBoutonsPerso->size()))
    FBoutonsPerso->emplace_back(ANom, bouton);
  else
    FBoutonsPerso->insert(FBoutonsPerso->begin() + APosition, {ANom, bouton});
  Disposer();
  return bouton;
}

void TVmCustomPanelTitre::SupprimerBoutonPerso(const QString& ANom) {
  if (!FBoutonsPerso) return;
  for (auto i = FBoutonsPerso->begin(); i != FBoutonsPerso->end(); ++i)
    if (i->first == ANom) {
      if (FSurvol == i->second) FSurvol = nullptr;
      delete i->second;
      FBoutonsPerso->erase(i);
      break;
    }
  // The list is dropped once empty, so a null FBoutonsPerso means no custom buttons.
  if (FBoutonsPerso->empty()) FBoutonsPerso.reset();
  Disposer();
}

QWidget* TVmCustomPanelTitre::ControleEnPosition(int X, int Y) const {
  const QPoint p(X, Y);
  // The last child is on top, as the VCL finds graphic controls.
  const QObjectList& enfants = children();
  // Going backwards finds the most recently added child first, the one drawn on top.
  for (auto i = enfants.crbegin(); i != enfants.crend(); ++i) {
    auto* w = qobject_cast<QWidget*>(*i);
    if (w == nullptr || !w->isVisible() || !w->isEnabled() || w->isWindow()) continue;
    // Only flat buttons, the label and the image control take part in hover; other children are
    // skipped.
    if (qobject_cast<TVmFlatBoutonImage*>(w) == nullptr && w != FLabel && w != FControleImage) continue;
    if (w->geometry().contains(p)) return w;
  }
  return nullptr;
}

// Returns true when the control left or the control entered is a flat button, and false when the
// hovered control has not changed.
bool TVmCustomPanelTitre::SuivreSurvol(int X, int Y) {
  QWidget* controle = ControleEnPosition(X, Y);
  if (controle == FSurvol) return false;
  const bool bouton = qobject_cast<TVmFlatBoutonImage*>(FSurvol.data()) != nullptr ||
                      qobject_cast<TVmFlatBoutonImage*>(controle) != nullptr;
  if (FSurvol) {
    QEvent sortie(QEvent::Leave);
    QApplication::sendEvent(FSurvol, &sortie);
  }
  FMinuterieAfficher.stop();
  FMinuterieCacher.stop();
  LibererBulle();
  FSurvol = controle;
  if (controle != nullptr) {
    const QPointF local = controle->mapFrom(this, QPointF(X, Y));
    // The synthetic Enter carries the point in the control's own coordinates and its screen
    // position.
    QEnterEvent entree(local, controle->mapToGlobal(local), controle->mapToGlobal(local));
    QApplication::sendEvent(controle, &entree);
    FMinuterieAfficher.start();
  }
  return bouton;
}

void TVmCustomPanelTitre::AfficherBulle() {
  FMinuterieAfficher.stop();
  QWidget* controle = FSurvol.data();
  // Only a visible control with a non-empty tooltip gets a bubble; the 2.5 s hide timer starts
  // only then.
  if (controle == nullptr || !controle->isVisible() || controle->toolTip().isEmpty()) return;
  FMinuterieCacher.start();
  LibererBulle();
  // FClasseHint, when set, makes the bubble; otherwise a TVmHintBulle is made. The hint is sized
  // for a width of 250 and placed at the cursor.
  TVmHint* bulle = FClasseHint ? FClasseHint() : new TVmHintBulle();
  QRect r = bulle->CalcHintRect(250, controle->toolTip());
  r.moveTopLeft(QCursor::pos());
  auto data = std::make_unique<TVmHintData>();
  // The hint data points at the band's own FHintProprietes rather than a copy.
  data->Proprietes = &FHintProprietes;
  data->HintControl = controle;
  bulle->ActivateHintData(r, controle->toolTip(), std::move(data));
  FBulle = bulle;
}

void TVmCustomPanelTitre::LibererBulle() {
  FMinuterieCacher.stop();
  if (FBulle) FBulle->close();
  FBulle = nullptr;
}

void TVmCustomPanelTitre::SetEnabled(bool AValeur) {
  setEnabled(AValeur);
  FTransmetteur.MAJActivationDesDescandants(AValeur);
}

void TVmCustomPanelTitre::SetColor(TColor ACouleur) {
  FCouleur = ACouleur;
  update();
}

void TVmCustomPanelTitre::SetVertAutoSize(bool AValeur) {
  FVertAutoSize = AValeur;
  Disposer();
}

void TVmCustomPanelTitre::SetDegrade(bool AValeur) {
  FDegrade = AValeur;
  update();
}

void TVmCustomPanelTitre::SetCouleurDebutDegrade(TColor ACouleur) {
  FCouleurDebutDegrade = ACouleur;
  update();
}

void TVmCustomPanelTitre::SetCouleurFinDegrade(TColor ACouleur) {
  FCouleurFinDegrade = ACouleur;
  update();
}

void TVmCustomPanelTitre::SetPolice(const QFont& AFont, TColor ACouleur) {
  setFont(AFont);
  FCouleurPolice = ACouleur;
  if (FLabel) {
    FLabel->setFont(AFont);
    QPalette p = FLabel->palette();
    p.setColor(QPalette::WindowText, TitreCouleur(ACouleur));
    FLabel->setPalette(p);
  }
  Disposer();
}

void TVmCustomPanelTitre::Disposer() {
  // This guard makes a nested call return at once, such as one from resizeEvent when the
  // auto-height step below resizes the band.
  if (FEnDisposition) return;
  FEnDisposition = true;
  int x = width();
  // Each present button lands 26 pixels left of the previous left edge: 18 wide plus an 8-pixel
  // gap. E.g. width 300 puts close at 274, full screen at 248 and maximise at 222.
  auto placer = [&x](TVmFlatBoutonImage* ABouton) {
    if (ABouton == nullptr) return;
    ABouton->setGeometry(x - 26, ABouton->y(), 18, 18);
    x = ABouton->x();
  };
  placer(FBoutons[bFermer]);
  placer(FBoutons[bPleinEcran]);
  placer(FBoutons[bMaximiser]);
  if (FBoutons[bRestaurer]) {
    // Restore shares maximise's place, and x does not move for it, since only one of the two shows
    // at a time.
    const int gauche = FBoutons[bMaximiser] ? FBoutons[bMaximiser]->x() : x - 26;
    FBoutons[bRestaurer]->setGeometry(gauche, FBoutons[bRestaurer]->y(), 18, 18);
  }
  // From right to left: close, full screen, maximise or restore, configuration, help, pin,
  // contact, photo, assistant, the course toggle when on, then the visible custom buttons.
  for (Bouton b : {bConfiguration, bAide, bPunaise, bContact, bPhoto, bAssistant}) placer(FBoutons[b]);
  if (FBasculeCours && FBoutons[bBasculeCours] && FBoutons[bBasculeCours]->isVisibleTo(this))
    placer(FBoutons[bBasculeCours]);
  if (FBoutonsPerso)
    for (const auto& [nom, bouton] : *FBoutonsPerso)
      if (bouton->isVisibleTo(this)) placer(bouton);
  int b = 0;
  if (FControleImage) {
    FControleImage->setGeometry(8, FControleImage->y(), 18, 18);
    b = FControleImage->x() + FControleImage->width();
  }
  // x ends as the leftmost edge of any visible child other than the label and the image, so hidden
  // buttons take no room from the label.
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr || w == FLabel || w == FControleImage || w->isWindow() || !w->isVisibleTo(this)) continue;
    x = std::min(x, w->x());
  }
  if (FLabel) {
    // The label spans from 8 pixels after the image (or from 8) up to x. E.g. width 300 with only
    // close and no image gives x = 8 and width 266; with the image at 8, b is 26, so the label
    // starts at 34 and is 240 wide. At 20 pixels or less the label is hidden.
    const int largeur = std::max(0, x - b - 8);
    const bool visible = largeur > 20;
    FLabel->setWordWrap(visible);
    FLabel->setVisible(visible);
    const int hauteur = visible ? FLabel->heightForWidth(largeur) : FLabel->sizeHint().height();
    FLabel->setGeometry(b + 8, FLabel->y(), largeur, std::max(0, hauteur));
  }
  int h = height();
  if (FVertAutoSize && FLabel) {
    // With auto height the band becomes the label's height plus 8, at least 22. SurHauteurChange
    // receives the old and new heights.
    const int voulue = std::max(22, FLabel->height() + 8);
    if (voulue != h) {
      const int ancienne = h;
      resize(width(), voulue);
      h = voulue;
      if (SurHauteurChange) SurHauteurChange(this, ancienne, voulue);
    }
  }
  int hautBoutons = 0, hautLabel = 0;
  const int hLabel = FLabel ? FLabel->height() : 0;
  // Centred: e.g. height 22 puts the buttons at 2. Bottom: buttons 20 and the label 4 above the
  // bottom edge. Otherwise the label sits at 4 and the buttons at 2, both capped by the height.
  if (FAlignementVertical & Qt::AlignVCenter) {
    hautLabel = (h - hLabel) / 2;
    hautBoutons = (h - 18) / 2;
  } else if (FAlignementVertical & Qt::AlignBottom) {
    hautBoutons = std::max(0, h - 20);
    hautLabel = std::max(0, h - hLabel - 4);
  } else {
    hautLabel = std::min(h, 4);
    hautBoutons = std::min(h, 2);
  }
  if (FLabel) FLabel->move(FLabel->x(), hautLabel);
  if (FControleImage) FControleImage->move(FControleImage->x(), hautBoutons);
  for (TVmFlatBoutonImage* bouton : FBoutons)
    if (bouton && (bouton != FBoutons[bBasculeCours] || FBasculeCours)) bouton->move(bouton->x(), hautBoutons);
  if (FBoutonsPerso)
    for (const auto& [nom, bouton] : *FBoutonsPerso) bouton->move(bouton->x(), hautBoutons);
  update();
  FEnDisposition = false;
}

void TVmCustomPanelTitre::resizeEvent(QResizeEvent* AEvenement) {
  TVmCustomPanelArrondi::resizeEvent(AEvenement);
  Disposer();
}

void TVmCustomPanelTitre::paintEvent(QPaintEvent* AEvenement) {
  {
    QPainter p(this);
    // The painter is closed before the base class paints, so its own painting goes over the fill
    // and the gradient.
    p.fillRect(rect(), VersQColor(FCouleur));
    if (FDegrade) TVmDessinerObjet::DrawGradient(p, rect(), {FCouleurDebutDegrade, FCouleurFinDegrade}, true);
  }
  TVmCustomPanelArrondi::paintEvent(AEvenement);
}

bool TVmCustomPanelTitre::eventFilter(QObject* AObjet, QEvent* AEvenement) {
  // The band's buttons show their hints in the band's own bubbles (the window's tooltips do not).
  if (auto* bouton = qobject_cast<TVmFlatBoutonImage*>(AObjet); bouton != nullptr && bouton->parentWidget() == this) {
    switch (AEvenement->type()) {
      case QEvent::Enter:
        if (FSurvol != bouton) {
          FMinuterieAfficher.stop();
          LibererBulle();
          FSurvol = bouton;
          FMinuterieAfficher.start();
        }
        break;
      case QEvent::Leave:
        if (FSurvol == bouton) {
          FMinuterieAfficher.stop();
          LibererBulle();
          FSurvol = nullptr;
        }
        break;
      case QEvent::ToolTip:
        return true;
      default:
        break;
    }
  }
  // Presses on the label reach OnMouseDown with the label as sender and the label's coordinates;
  // releases and double-clicks reach OnClick and OnDblClick with the band as sender.
  if (AObjet == FLabel) {
    if (AEvenement->type() == QEvent::MouseButtonPress) {
      auto* souris = static_cast<QMouseEvent*>(AEvenement);
      if (OnMouseDown)
        OnMouseDown(FLabel, souris->button(), int(souris->position().x()), int(souris->position().y()));
    } else if (AEvenement->type() == QEvent::MouseButtonRelease) {
      if (OnClick) OnClick(this);
    } else if (AEvenement->type() == QEvent::MouseButtonDblClick) {
      if (OnDblClick) OnDblClick(this);
    }
  }
  return TVmCustomPanelArrondi::eventFilter(AObjet, AEvenement);
}

// ---- skinned bands -----------------------------------------------------------------------------

TVmSkinCustomPanelTitre::TVmSkinCustomPanelTitre(QWidget* AParent) : TVmCustomPanelTitre(AParent), TRelaisSkinnable(this) {
  // Each skin initialisation reloads the skin-driven glyphs through AppliquerSkinData.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) { AppliquerSkinData(ASkinData); });
}

void TVmSkinCustomPanelTitre::ChargerGlyphe(TVmFlatBoutonImage* ABouton, const QString& ANom, bool APng) {
  Q_UNUSED(APng);
  // Before the skin is initialised nothing loads, so the base band's bitmap loader is never used
  // here.
  if (ABouton == nullptr || !FSkin.IsInitialized()) return;
  const QImage* glyphe = FSkin.GetVmSkinData()->GetGlyphe(ANom);
  if (glyphe == nullptr) return;  // the previous glyph stays
  TGraphique bande(TClasseGraphique::TBitmap);
  bande.Image = *glyphe;
  ABouton->SetImage(&bande);
  ABouton->resize(18, 18);
}

void TVmSkinCustomPanelTitre::AppliquerSkinData(TVmbsSkinData*) {
  ChargerImageBoutonAide();
  ChargerImageBoutonFermer();
  ChargerImageBoutonConfiguration();
  ChargerImageBoutonPleinEcran();
  ChargerImageBoutonContact();
  ChargerImageBoutonPhoto();
  ChargerImageBoutonPunaise();
  ChargerImageBoutonAssistant();
}

void TVmSkinCustomPanelTitre::PrendrePolice(TVmbsSkinData* ASkinData, int ASlot, const TColor* ACouleurForcee) {
  const TPolice* police = ASkinData->GetPolice(ASlot);
  if (police == nullptr) return;
  QFont f = font();
  // Family and size are copied only when they differ; the style flags are always copied. The
  // colour is the skin font's own, else the current text colour; a forced colour overrides both.
  if (f.family() != police->Font.family()) f.setFamily(police->Font.family());
  if (f.pointSize() != police->Font.pointSize()) f.setPointSize(police->Font.pointSize());
  f.setBold(police->Font.bold());
  f.setItalic(police->Font.italic());
  f.setUnderline(police->Font.underline());
  f.setStrikeOut(police->Font.strikeOut());
  TColor couleur = police->Couleur.value_or(CouleurPolice());
  if (ACouleurForcee != nullptr && couleur != *ACouleurForcee) couleur = *ACouleurForcee;
  SetPolice(f, couleur);
}

bool TVmSkinCustomPanelTitre::event(QEvent* AEvenement) {
  // Every event reaches the skin first; a paint also initialises it if needed, which runs
  // AppliquerSkinData through the callback.
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomPanelTitre::event(AEvenement);
}

void TVmSkinPanelTitre::SetTypeTitre(EnumTypeTitre AType) {
  FTypeTitre = AType;
  // Before the skin is initialised the type is only stored; the colours follow at initialisation.
  if (FSkin.IsInitialized()) AppliquerSkinData(FSkin.GetVmSkinData());
}

void TVmSkinPanelTitre::AppliquerSkinData(TVmbsSkinData* ASkinData) {
  TVmSkinCustomPanelTitre::AppliquerSkinData(ASkinData);
  const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
  // A principal title uses the dark colour with a gradient to Moyen1 and font slot 3; any other
  // type is flat Moyen1 with font slot 5.
  if (FTypeTitre == EnumTypeTitre::TT_Principal) {
    SetColor(jeu.CouleurFoncee);
    SetCouleurDebutDegrade(jeu.CouleurFoncee);
    SetCouleurFinDegrade(jeu.CouleurMoyen1);
    PrendrePolice(ASkinData, 3);
  } else {
    SetColor(jeu.CouleurMoyen1);
    SetCouleurDebutDegrade(jeu.CouleurMoyen1);
    SetCouleurFinDegrade(jeu.CouleurMoyen1);
    PrendrePolice(ASkinData, 5);
  }
  ChargerImageBoutonAide();
  ChargerImageBoutonFermer();
}

TVmSkinPanelTitreDlg::TVmSkinPanelTitreDlg(QWidget* AParent) : TVmSkinCustomPanelTitre(AParent) { SetDegrade(false); }

void TVmSkinPanelTitreDlg::SetActive(bool AValeur) {
  FActive = AValeur;
  // Before the skin is initialised the state is only stored; it is applied at initialisation.
  if (FSkin.IsInitialized()) AppliquerSkinData(FSkin.GetVmSkinData());
  update();
}

void TVmSkinPanelTitreDlg::AppliquerSkinData(TVmbsSkinData* ASkinData) {
  TVmSkinCustomPanelTitre::AppliquerSkinData(ASkinData);
  const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
  if (FActive) {
    SetColor(jeu.CouleurFoncee);
    PrendrePolice(ASkinData, 3);
  } else {
    SetColor(jeu.CouleurMoyen1);
    // An inactive title takes font slot 6 with the light colour forced over the slot's own.
    PrendrePolice(ASkinData, 6, &jeu.CouleurLight);
  }
  // Both gradient ends equal Color, so the band is flat even if the gradient is switched on.
  SetCouleurDebutDegrade(Color());
  SetCouleurFinDegrade(Color());
  ChargerImageBoutonAide();
  ChargerImageBoutonFermer();
}
