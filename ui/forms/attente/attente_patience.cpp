/*
 * Provides the application's progress wait window and the helpers around it. TProgressionPatience
 * holds the value, range and options. On each change it copies them to displayed values, at most
 * once per DelaiRafraichissement when limited, then calls OnRafraichi. TVmMerePatience listens to
 * that and shows either an infinite gauge or a progress bar. It sizes itself with
 * CalculerTaillePatience and lays its controls out beside a square logo.
 * TVmCustomPatienceSkinnable swaps in skinned controls through the Creer* and PreparerFiche hooks.
 * CreerFenetreAttente ties a window to a counted IProgression whose release hides and deletes it.
 * AnimerFenetresAttente, called by the windows' setters, animates the gauges and processes pending
 * events at a bounded rate. TPatienter is a plain frameless logo window used by
 * ExecuterAvecAttenteSimple.
 */
#include "attente_patience.h"

#include "controles_pack.h"
#include "gestion_skin.h"
#include "images.h"
#include "jauge_infinie.h"
#include "jeux_couleurs.h"
#include "messages_service.h"
#include "placement_fenetres.h"
#include "skin_data.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>

// Registers the four wait-window strings with the string catalogue.
void DeclarerChainesAttente() {
  TCatalogueChaines::Declarer(
      {&Patience_RS_TraitementEnCours, &Patience_RS_VeuillezPatienter, &Patience_RS_Interrompre, &Patience_RS_Patientez});
}

// ---- values

TProgressionPatience::TProgressionPatience(std::function<int64_t()> AHorloge) : FHorloge(std::move(AHorloge)) {
  // Without a clock, it counts milliseconds since construction, from a QElapsedTimer that the
  // lambda keeps alive through its shared_ptr.
  if (!FHorloge) {
    auto chrono = std::make_shared<QElapsedTimer>();
    chrono->start();
    FHorloge = [chrono] { return chrono->elapsed(); };
  }
}

// Back to the value 0 in a 0 to 100 range, and the next refresh is not limited.
void TProgressionPatience::Reinitialiser() {
  FValeur = 0;
  FValeurMin = 0;
  FValeurMax = 100;
  FDejaRafraichi = false;
  FDernier = 0;
}

void TProgressionPatience::SetValeur(uint32_t AValeur) {
  // An equal value changes nothing, not even the display.
  if (AValeur == FValeur) return;
  FValeur = AValeur;
  Rafraichir(true);
}

void TProgressionPatience::SetValeurMin(uint32_t AValeur) {
  FValeurMin = AValeur;
  // Counting up restarts from the new minimum, while counting down keeps the value. A range change
  // is refreshed with no rate limit.
  if (!(FOptions & opDecroissant)) FValeur = FValeurMin;
  Rafraichir(false);
}

void TProgressionPatience::SetValeurMax(uint32_t AValeur) {
  if (AValeur == FValeurMax) return;
  FValeurMax = AValeur;
  // Counting down restarts from the new maximum.
  if (FOptions & opDecroissant) FValeur = FValeurMax;
  Rafraichir(false);
}

void TProgressionPatience::Incrementer(int32_t ADelta) {
  // Done in 64 bits so that a negative delta or a sum past 2^32 does not wrap. Counting down
  // subtracts with a floor of 0, then the value is clamped into [min, max(min, max)]. Examples: 5
  // minus 8 with min 0 gives 0, and counting up, 8 plus 5 with max 10 gives 10.
  int64_t v = FValeur;
  if (FOptions & opDecroissant)
    v = std::max<int64_t>(0, v - ADelta);
  else
    v += ADelta;
  v = std::clamp<int64_t>(v, FValeurMin, std::max(FValeurMin, FValeurMax));
  FValeur = uint32_t(v);
  Rafraichir(true);
}

void TProgressionPatience::Rafraichir(bool ALimite) {
  const int64_t maintenant = FHorloge();
  // With opRafraichissementLimite, a value change within DelaiRafraichissement of the last refresh
  // is dropped, though the first refresh after Reinitialiser always passes. A dropped value stays
  // in FValeur and appears with the next refresh that passes.
  if (ALimite && (FOptions & opRafraichissementLimite) && FDejaRafraichi && maintenant - FDernier < DelaiRafraichissement)
    return;
  FDernier = maintenant;
  FDejaRafraichi = true;
  // The displayed values are a snapshot taken only here, which RafraichirProgression and
  // TexteProgression read.
  FAfficheMin = FValeurMin;
  FAfficheMax = FValeurMax;
  FAfficheValeur = FValeur;
  ++FRafraichissements;
  if (OnRafraichi) OnRafraichi();
}

QString TProgressionPatience::TexteProgression() const {
  // When counting up, this gives what remains: max 100 with value 40 gives "60". The "40 / 100"
  // form needs a non-empty range; otherwise only the value is shown.
  if ((FOptions & opAfficherReste) && !(FOptions & opDecroissant))
    return QString::number(int64_t(FAfficheMax) - int64_t(FAfficheValeur));
  // Counting up towards a known end: how far of how much (lines done of lines read).
  if ((FOptions & opAfficherTexteProgression) && !(FOptions & opDecroissant) && FAfficheMax > FAfficheMin)
    return QStringLiteral("%1 / %2").arg(FAfficheValeur).arg(FAfficheMax);
  return QString::number(FAfficheValeur);
}

QSize CalculerTaillePatience(const TypeMesuresPatience& M) {
  // The height stacks the caption and each shown part with 4-pixel gaps, then the bottom row,
  // which is the taller of Patientez and the button. The width adds the height, because Disposer
  // puts a logo square as tall as the client at the left. Example: caption 200 x 20, gauge 16,
  // other parts hidden, Patientez 120 x 15 gives height 59 and width 263, raised to 400 x 80.
  int h = M.Caption.height();
  if (M.InfoVisible) h += M.Info.height() + 4;
  if (M.JaugeVisible) h += M.HauteurJauge + 4;
  if (M.ProgressionVisible) h += M.HauteurProgression + 4;
  int r = M.Patientez.height();
  if (M.BoutonVisible) r = std::max(r, M.Bouton.height());
  const int hauteur = h + r + 4;
  int contenu = std::max(M.Caption.width(), M.InfoVisible ? M.Info.width() : 0);
  contenu = std::max(contenu, (M.BoutonVisible ? M.Bouton.width() + 4 : 0) + M.Patientez.width());
  return QSize(std::max(400, contenu + hauteur + 4), std::max(80, hauteur));
}

// ---- the window

namespace {
// The width at which the caption and info texts wrap.
constexpr int AttenteLargeurTexte = 316;

}  // namespace

// Without a primary screen, the screen fields keep their defaults. FichePrincipale is the geometry
// of the last visible QMainWindow in the top-level list, other than this window.
Registre::TypeGeometriePositionDefaut AttenteGeometrie(const QWidget* AFenetre) {
  Registre::TypeGeometriePositionDefaut g;
  g.Fiche = AFenetre->size();
  if (const QScreen* ecran = QGuiApplication::primaryScreen()) {
    g.Ecran = ecran->geometry();
    g.Bureau = ecran->virtualGeometry();
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != AFenetre && w->isVisible() && qobject_cast<QMainWindow*>(w)) g.FichePrincipale = w->geometry();
  return g;
}

namespace {
QSize AttenteTailleTexte(const QLabel* ALabel) {
  // An empty text measures zero wide and one line high.
  if (ALabel->text().isEmpty()) return QSize(0, ALabel->fontMetrics().height());
  // Words wrap at AttenteLargeurTexte; the tall box leaves the height free.
  const QRect r = ALabel->fontMetrics().boundingRect(QRect(0, 0, AttenteLargeurTexte, 100000), Qt::TextWordWrap,
                                                     ALabel->text());
  return r.size();
}
}  // namespace

TVmMerePatience::TVmMerePatience(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}
TVmMerePatience::~TVmMerePatience() = default;

void TVmMerePatience::Initialiser() { Initialiser(LireChaine(Patience_RS_TraitementEnCours), opJaugeInfinie); }

void TVmMerePatience::PreparerFiche() {}

// May be called again on the same window. The base initialisation and the creation of the controls
// happen once, guarded by FInitialise and FLabelCaption, while the text, options, values and
// interruption flag are reset on every call. PreparerFiche is the subclass hook run before the
// settings.
void TVmMerePatience::Initialiser(const QString& ATexte, uint8_t AOptions) {
  if (!FInitialise) {
    TVmSkinFormArrondie::Initialiser();
    FInitialise = true;
  }
  PreparerFiche();
  SetAvecTitre(false);
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(9);
  setFont(police);
  setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  // Escape asks for an interruption, only where the window offers one; nothing closes the window
  // but Masquer.
  OnKeyDown = [this](QKeyEvent* AEvenement) {
    if (AEvenement->key() == Qt::Key_Escape && (FValeurs.Options() & opBoutonInterrompre)) FInterrompu = true;
  };
  FValeurs.Reinitialiser();
  FValeurs.SetOptions(AOptions);
  FInterrompu = false;
  FValeurs.OnRafraichi = [this] { RafraichirProgression(); };
  QWidget* client = Client();
  if (!FLabelCaption) {
    FLabelCaption = new QLabel(client);
    FLabelInfo = new QLabel(client);
    for (QLabel* l : {FLabelCaption, FLabelInfo}) {
      l->setWordWrap(true);
      l->setMaximumWidth(AttenteLargeurTexte);
    }
    FLabelPatientez = new QLabel(LireChaine(Patience_RS_VeuillezPatienter), client);
    // The controls come from the virtual Creer* factories, so a subclass chooses their kind; here
    // they are reparented to the client area.
    FProgression = CreerProgression();
    FProgression->setParent(client);
    FJauge = CreerJauge();
    FJauge->setParent(client);
    FLogo = new QLabel(client);
    FLogo->setScaledContents(true);
    const std::unique_ptr<TGraphique> logo =
        ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, QStringLiteral("LogoVelmoraFairePatienter"));
    if (logo) FLogo->setPixmap(QPixmap::fromImage(logo->Image));
    FBouton = CreerBouton();
    FBouton->setParent(client);
    // The button only sets the flag; the caller learns of it through GetInterrompu.
    QObject::connect(FBouton, &QPushButton::clicked, this, [this] { FInterrompu = true; });
  }
  FLabelCaption->setText(ATexte);
  FLabelInfo->clear();
  // The options decide what is visible, which CalculerTaille then measures, so this order matters.
  AppliquerOptions();
  RafraichirProgression();
  CalculerTaille();
}

void TVmMerePatience::AppliquerOptions() {
  const uint8_t o = FValeurs.Options();
  // Either the infinite gauge or the progress bar is shown, never both, and the gauge starts on
  // its own only when it is shown.
  FJauge->setVisible(o & opJaugeInfinie);
  FJauge->SetStartAuto(o & opJaugeInfinie);
  FProgression->setVisible(!(o & opJaugeInfinie));
  FLabelInfo->setVisible(o & opTexteInfo);
  FBouton->setVisible(o & opBoutonInterrompre);
  FProgression->setTextVisible(o & (opAfficherPourcentage | opAfficherTexteProgression));
  FProgression->setFormat((o & opAfficherTexteProgression) ? QStringLiteral("%v") : QStringLiteral("%p%"));
}

void TVmMerePatience::RafraichirProgression() {
  if (!FProgression) return;
  // QProgressBar takes int, so values above INT32_MAX are capped, and the maximum is raised to the
  // minimum so the range is never inverted.
  FProgression->setRange(int(std::min<uint32_t>(FValeurs.AfficheMin(), INT32_MAX)),
                         int(std::min<uint32_t>(std::max(FValeurs.AfficheMin(), FValeurs.AfficheMax()), INT32_MAX)));
  FProgression->setValue(int(std::min<uint32_t>(FValeurs.AfficheValeur(), INT32_MAX)));
  // The format becomes a literal text such as "40 / 100", because it contains no QProgressBar
  // placeholder.
  if (FValeurs.Options() & opAfficherTexteProgression) FProgression->setFormat(FValeurs.TexteProgression());
}

void TVmMerePatience::CalculerTaille() {
  TypeMesuresPatience m;
  m.Caption = AttenteTailleTexte(FLabelCaption);
  m.Info = AttenteTailleTexte(FLabelInfo);
  m.InfoVisible = !FLabelInfo->isHidden();
  m.HauteurJauge = FJauge->height();
  m.JaugeVisible = !FJauge->isHidden();
  m.HauteurProgression = FProgression->height();
  m.ProgressionVisible = !FProgression->isHidden();
  m.Patientez = FLabelPatientez->sizeHint();
  m.Bouton = FBouton->size();
  m.BoutonVisible = !FBouton->isHidden();
  const QSize client = CalculerTaillePatience(m);
  const QRect c = RectangleClient();
  // The client size is turned into a window size by adding the frame, and the result never goes
  // below the minimum size (416 x 96 on the skinned window).
  resize(std::max(minimumWidth(), client.width() + width() - c.width()),
         std::max(minimumHeight(), client.height() + height() - c.height()));
  Disposer();
}

void TVmMerePatience::Disposer() {
  // A resize can arrive before the controls exist.
  if (!FLabelCaption) return;
  const int hauteur = Client()->height();
  // The logo is a square as tall as the client; everything else starts 4 pixels to its right.
  FLogo->setGeometry(0, 0, hauteur, hauteur);
  const int x0 = hauteur + 4;
  const int largeur = std::max(0, Client()->width() - x0);
  int y = 0;
  FLabelCaption->setGeometry(QRect(QPoint(x0, y), AttenteTailleTexte(FLabelCaption)));
  y += FLabelCaption->height() + 4;
  // A hidden control is moved above the client area (y = -100) and takes no vertical room; each
  // shown one advances y by its height plus 4.
  const auto placer = [&](QWidget* AControle, int AHauteur, int ALargeur) {
    if (AControle->isHidden()) {
      AControle->move(x0, -100);
      return;
    }
    AControle->setGeometry(x0, y, ALargeur, AHauteur);
    y += AHauteur + 4;
  };
  placer(FLabelInfo, AttenteTailleTexte(FLabelInfo).height(), AttenteTailleTexte(FLabelInfo).width());
  placer(FJauge, FJauge->height(), largeur);
  placer(FProgression, FProgression->height(), largeur);
  FLabelPatientez->setGeometry(QRect(QPoint(x0, y), FLabelPatientez->sizeHint()));
  // The button sits on the same row as Patientez, 4 pixels to its right.
  FBouton->move(x0 + FLabelPatientez->width() + 4, y);
}

void TVmMerePatience::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

QProgressBar* TVmMerePatience::CreerProgression() {
  auto* p = new QProgressBar;
  // The heights are fixed here because CalculerTaille and Disposer read height() rather than a
  // size hint.
  p->resize(100, 16);
  return p;
}

TVmGaugeInfinie* TVmMerePatience::CreerJauge() {
  auto* j = new TVmGaugeInfinie;
  j->SetStartAuto(false);
  return j;
}

QPushButton* TVmMerePatience::CreerBouton() {
  auto* b = new QPushButton(LireChaine(Patience_RS_Interrompre));
  b->resize(b->sizeHint().width(), 25);
  return b;
}

bool TVmMerePatience::GetInterrompu() const {
  // Lets pending painting happen before the caller reads the flag.
  AnimerFenetresAttente();
  return FInterrompu;
}

void TVmMerePatience::SetValeur(uint32_t AValeur) {
  // FValeurs may hold the display back under the rate limit; the animation is still given its
  // turn.
  FValeurs.SetValeur(AValeur);
  AnimerFenetresAttente();
}

void TVmMerePatience::SetValeurMin(uint32_t AValeur) {
  FValeurs.SetValeurMin(AValeur);
  AnimerFenetresAttente();
}

void TVmMerePatience::SetValeurMax(uint32_t AValeur) {
  FValeurs.SetValeurMax(AValeur);
  AnimerFenetresAttente();
}

void TVmMerePatience::Incrementer(int32_t ADelta) {
  FValeurs.Incrementer(ADelta);
  AnimerFenetresAttente();
}

void TVmMerePatience::SetTexte(const QString& ATexte) {
  FLabelCaption->setText(ATexte);
  // A text change can wrap onto more lines, so the window is measured again.
  CalculerTaille();
  repaint();
  AnimerFenetresAttente();
}
QString TVmMerePatience::Texte() const { return FLabelCaption->text(); }

void TVmMerePatience::SetTexteInfoProgression(const QString& ATexte) {
  FLabelInfo->setText(ATexte);
  CalculerTaille();
  repaint();
  AnimerFenetresAttente();
}
QString TVmMerePatience::TexteInfoProgression() const { return FLabelInfo->text(); }

void TVmMerePatience::SetOptions(uint8_t AOptions) {
  FValeurs.SetOptions(AOptions);
  AppliquerOptions();
  RafraichirProgression();
  // A visible window is resized and repainted at once.
  if (isVisible()) {
    CalculerTaille();
    repaint();
  }
  AnimerFenetresAttente();
}

void TVmMerePatience::Afficher() {
  // The modality is set before show so that it applies to this showing.
  setWindowModality(Qt::ApplicationModal);
  // Centred on the screen.
  if (!isVisible())
    if (const auto pos = Registre::CalculerPositionDefaut(4, AttenteGeometrie(this))) move(*pos);
  show();
  raise();
  // On screen and painted before the caller's task goes on.
  AttendreFenetreAffichee(this);
}

void TVmMerePatience::Masquer() { hide(); }

void TVmMerePatience::closeEvent(QCloseEvent* AEvenement) {
  // Only Masquer ends the window's time on screen (a system close is an interruption request).
  if (FValeurs.Options() & opBoutonInterrompre) FInterrompu = true;
  // Ignoring the event keeps the window open; Masquer uses hide, which this handler does not
  // block.
  AEvenement->ignore();
}

void TVmMerePatience::mousePressEvent(QMouseEvent* AEvenement) {
  // A press anywhere drags the window: through the window manager, else by hand.
  if (AEvenement->button() != Qt::LeftButton) return;
  // Cleared first, so that after a drag by the window manager mouse moves do not also move the
  // window.
  FGlisser = false;
  if (DemarrerDeplacementSysteme(this)) return;
  FGlisser = true;
  // The press's offset from the window's top-left corner, kept while dragging.
  FOrigineGlisser = AEvenement->globalPosition().toPoint() - pos();
}

void TVmMerePatience::mouseMoveEvent(QMouseEvent* AEvenement) {
  if (FGlisser && (AEvenement->buttons() & Qt::LeftButton)) move(AEvenement->globalPosition().toPoint() - FOrigineGlisser);
}

void TVmMerePatience::mouseReleaseEvent(QMouseEvent*) { FGlisser = false; }

// ---- skinned

void TVmCustomPatienceSkinnable::Initialiser(const QString& ATexte, uint8_t AOptions, TVmbsSkinData* ASkinData) {
  Initialiser(ATexte, AOptions);
  // The skin is applied after the layout and is skipped when there is no skin data.
  if (ASkinData) SetVmSkinData(ASkinData);
}

void TVmCustomPatienceSkinnable::PreparerFiche() {
  Arrondi().SetRayonCourbure(8);
  Arrondi().SetParentRayonCourbure(false);
  Arrondi().SetParentCoinsArrondis(false);
  Arrondi().SetBordure(true);
  Arrondi().SetLargeurBordure(2);
  GetCouleurBordure()->SetCouleurActive(JeuCouleursPredefini(0).CouleurFoncee);
  SetBorderWidth(8);
  // This minimum is kept by CalculerTaille.
  setMinimumSize(416, 96);
  SetColor(JeuCouleursPredefini(0).CouleurClaire);
}

QProgressBar* TVmCustomPatienceSkinnable::CreerProgression() {
  auto* p = new TVmbsSkinGauge;
  QFont police(QStringLiteral("Arial"));
  police.setPixelSize(14);
  p->setFont(police);
  p->setTextVisible(false);
  p->SetVmCouleur(0x33FF33);
  p->resize(100, 16);
  return p;
}

TVmGaugeInfinie* TVmCustomPatienceSkinnable::CreerJauge() {
  auto* j = new TVmGaugeInfinie;
  j->SetStartAuto(false);
  j->SetCouleurFond(0xFFFFFF);
  j->SetNbImage(3);
  j->SetTransparentColor(0xFF00FF);
  j->SetChangeCouleurPicture(true);
  j->SetCouleur(0x0000FF);
  j->resize(100, 16);
  return j;
}

QPushButton* TVmCustomPatienceSkinnable::CreerBouton() {
  auto* b = new TVmbsSkinButton;
  QFont police(QStringLiteral("Arial"));
  police.setPixelSize(14);
  b->setFont(police);
  b->setFocusPolicy(Qt::StrongFocus);
  b->SetCaption(LireChaine(Patience_RS_Interrompre));
  // At least 90 pixels wide, whatever the caption.
  b->resize(std::max(90, b->sizeHint().width()), 25);
  return b;
}

// ---- showing that work goes on

namespace {

// Milliseconds of a coarse steady clock: a few nanoseconds to read, which the hooks do at each
// call, where a precise clock would cost a task that calls its window very often.
int64_t AttenteMillisecondes() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

void AnimerFenetresAttente() {
  // prochaine is the time before which calls return at once. enCours stops re-entry, because
  // processEvents can run code that calls this function again.
  static std::atomic<int64_t> prochaine{0};
  static bool enCours = false;
  const int64_t maintenant = AttenteMillisecondes();
  if (maintenant < prochaine.load(std::memory_order_relaxed)) return;
  // While MessagesEcranDisponible is false nothing runs and prochaine is not moved, so the next
  // call tries again.
  if (enCours || !MessagesEcranDisponible()) return;
  prochaine.store(maintenant + IntervalleAnimationAttente, std::memory_order_relaxed);
  // The guard clears enCours on every exit from the function, including one by exception.
  struct TEnCours {
    TEnCours() { enCours = true; }
    ~TEnCours() { enCours = false; }
  } garde;
  TVmGaugeInfinie::AnimerToutes();
  // What changed is painted; the window system's own events (expose, moves) are answered.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// True when any visible top-level window is a TVmMerePatience or one of its subclasses.
bool FenetreAttenteAffichee() {
  const QWidgetList fenetres = QApplication::topLevelWidgets();
  return std::any_of(fenetres.begin(), fenetres.end(), [](const QWidget* AFenetre) {
    return AFenetre->isVisible() && dynamic_cast<const TVmMerePatience*>(AFenetre) != nullptr;
  });
}

// ---- the counted progression

namespace {
// A counted progression that owns its window. When the last reference goes, the destructor hides
// the window and schedules its deletion, and the QPointer skips both if the window is already
// gone.
class TAttenteProgression : public TProgressionRelayee<QPointer<TVmMerePatience>> {
 public:
  explicit TAttenteProgression(TVmMerePatience* AFenetre) : TProgressionRelayee(AFenetre) {}
  TVmMerePatience* Fenetre() const { return FFenetre.data(); }

 protected:
  ~TAttenteProgression() override {
    if (FFenetre) {
      FFenetre->Masquer();
      // deleteLater: the window is deleted once control is back in the event loop, not inside the
      // release of the last reference.
      FFenetre->deleteLater();
    }
  }
};
}  // namespace

TRef<IProgression> CreerFenetreAttente(const QString& ATexte, uint8_t AOptions, bool AAfficher) {
  // From here the window's lifetime belongs to the returned progression; without skin management
  // it gets no skin data.
  auto* fenetre = new TVmSkinPatience;
  TVmbsSkinData* skin = nullptr;
  if (const TRef<IGestionSkin> gestion = GetGestionSkin()) skin = gestion->GetSkinDataFiches();
  fenetre->Initialiser(ATexte, AOptions, skin);
  TRef<IProgression> progression(Creer<TAttenteProgression>(fenetre));
  if (AAfficher) progression->Afficher();
  return progression;
}

TVmMerePatience* FenetreDeProgression(IProgression* AProgression) {
  auto* p = dynamic_cast<TAttenteProgression*>(AProgression);
  // Gives nullptr for any progression not made by CreerFenetreAttente.
  return p ? p->Fenetre() : nullptr;
}

void ExecuterAvecAttenteSkinnee(const QString& ATexte, const std::function<void()>& ATache) {
  TRef<IProgression> progression = CreerFenetreAttente(ATexte, opJaugeInfinie, true);
  // fin is declared after progression, so it is destroyed first, also when ATache throws.
  const TMasquageProgression fin(progression.get());
  // An empty function only shows the window and then releases it.
  if (ATache) ATache();
}

// ---- the plain form

TPatienter::TPatienter(const QString& ATexte, QWidget* AParent)
    : QDialog(AParent, Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), FTexte(ATexte) {
  setObjectName(QStringLiteral("Patienter"));
  setWindowTitle(LireChaine(Patience_RS_Patientez));
  const std::unique_ptr<TGraphique> logo =
      ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, QStringLiteral("LogoVelmoraFairePatienter"));
  if (logo) FImage = logo->Image;
  QFont police(QStringLiteral("Arial"));
  police.setPointSize(10);
  police.setBold(true);
  setFont(police);
  const int largeurTexte = fontMetrics().horizontalAdvance(ATexte);
  // The width is 172 unless the text needs more: a text 200 wide gives 216, and one 100 wide gives
  // 172. The height is always 203.
  resize(172 < largeurTexte + 4 ? largeurTexte + 16 : 172, 203);
  // Centred on the main form, else on the screen.
  QWidget* principale = QApplication::activeWindow();
  // With no active window it uses the screen, and with neither an empty rectangle.
  const QRect sur = principale ? principale->geometry() : (screen() ? screen()->geometry() : QRect());
  move(sur.center() - rect().center());
  setWindowModality(Qt::ApplicationModal);
}

void TPatienter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The top part is white with the logo; the bottom band, 31 pixels high, is dark blue with the
  // text.
  const QRect haut(0, 0, width(), height() - 31);
  p.fillRect(haut, Qt::white);
  // A 2-pixel bevel.
  p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 2));
  p.drawRect(haut.adjusted(1, 1, -1, -1));
  if (!FImage.isNull()) {
    QPixmap image = QPixmap::fromImage(FImage);
    // Magenta pixels of the logo become transparent.
    image.setMask(image.createMaskFromColor(QColor(255, 0, 255)));
    p.drawPixmap(haut.center() - QPoint(image.width() / 2, image.height() / 2), image);
  }
  const QRect bas(0, height() - 31, width(), 31);
  p.fillRect(bas, QColor(0, 0, 0x80));
  p.setPen(Qt::white);
  p.drawText(bas, Qt::AlignCenter, FTexte);
}

void ExecuterAvecAttenteSimple(const QString& ATexte, const std::function<void()>& ATache) {
  auto* fiche = new TPatienter(ATexte);
  struct TFinPatienter {
    TPatienter* F;
    // Hides and deletes the form on every way out, including when the task throws.
    ~TFinPatienter() {
      F->hide();
      delete F;
    }
  } fin{fiche};
  fiche->show();
  // Painted before the task blocks the event loop.
  AttendreFenetreAffichee(fiche);
  if (ATache) ATache();
}
