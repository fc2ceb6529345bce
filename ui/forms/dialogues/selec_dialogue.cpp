/*
 * Shows a skinned selection window holding a list and a row of buttons, placed next to an anchor
 * rectangle and kept inside the screen's work area. Creer builds it and stores the anchor. Choisir
 * or ChoisirAvecResultat fills the list and runs the window, modally through exec or otherwise
 * through a local loop that ends once FResultat is non-zero. The list reports back through
 * SelectionChangee, ValidationTerminee and TailleVoulue, and the window resizes itself around the
 * list. A run ends with 1 when the choice is validated, 2 on cancel, and 3 when the list's
 * validation answers 1 or the application quits.
 */
#include "selec_dialogue.h"

#include "boucle_locale.h"
#include "gestion_skin.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScreen>

void DeclarerChainesSelec() {
  TCatalogueChaines::Declarer({&VmSelec_RS_Annuler, &VmSelec_RS_Valider, &VmSelec_RS_Fermer});
}

// The window's top-left starts 5 pixels past the anchor's bottom-right corner, then moves back by
// whatever passes the zone's right edge (b) or bottom edge (f). When both pass, a wide window goes
// to the anchor's left and a tall one goes above it, never past the zone's left or top edge.
// Example: anchor (700,550,20,20), size 200x100, zone (0,0,800,600) gives x=725, y=575, b=125,
// f=75; the window is wider than tall, so x=max(0,495)=495 and y=575-75=500.
QPoint PlacerSelec(const QRect& AAncre, const QSize& ATaille, const QRect& AZoneTravail) {
  const int droiteAncre = AAncre.x() + AAncre.width();
  const int basAncre = AAncre.y() + AAncre.height();
  int x = droiteAncre + 5;
  int y = basAncre + 5;
  const int droiteZone = AZoneTravail.x() + AZoneTravail.width();
  const int basZone = AZoneTravail.y() + AZoneTravail.height();
  const int b = x + ATaille.width() - droiteZone;
  const int f = y + ATaille.height() - basZone;
  if (b > 0 && f > 0) {
    if (ATaille.width() > ATaille.height()) {
      x = std::max(AZoneTravail.x(), AAncre.x() - ATaille.width() - 5);
      y -= f;
    } else {
      x -= b;
      y = std::max(AZoneTravail.y(), AAncre.y() - ATaille.height() - 5);
    }
  } else if (f > 0) {
    y -= f;
  } else if (b > 0) {
    x -= b;
  }
  return {x, y};
}

TVmSelec::TVmSelec() : TVmSkinFormArrondie(nullptr) {}

// The list gives up its content first. The content is deleted only under msLibererContenu;
// otherwise it stays with the caller.
TVmSelec::~TVmSelec() {
  if (FListe == nullptr) return;
  TContenuSelec* contenu = FListe->Contenu();
  FListe->DetacherContenu();
  if (FModes & msLibererContenu) delete contenu;
}

TVmSelec* TVmSelec::Creer(const QString& ACaption, const QRect& AAncre, TVmbsSkinData* ASkinData) {
  auto* dialogue = new TVmSelec();
  dialogue->Initialiser();
  // With no skin data given, the skin manager's GetSkinData(1) is used when a manager exists.
  if (ASkinData == nullptr)
    if (TRef<IGestionSkin> gestion = GetGestionSkin()) ASkinData = gestion->GetSkinData(1);
  if (ASkinData) dialogue->SetVmSkinData(ASkinData);
  dialogue->FAncre = AAncre;
  dialogue->SetCaption(ACaption);
  // The width shrinks to the minimum; the list's wanted size sets the final size later, through
  // TailleVoulue and AjusterALaListe.
  dialogue->resize(dialogue->minimumWidth(), dialogue->height());
  return dialogue;
}

void TVmSelec::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  // Its own rule keeps it on the screen: the list shortens, the window stays by its anchor.
  SetGardeSaPlace(true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  SetFermer(true);
  setMinimumSize(165, 50);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(8);
  setFont(arial);
  SetCaption(QStringLiteral("Choix"));
  FPanelPrincipal = new TVmSkinPanel(Client());
  FPanelPrincipal->SetBevelOuter(TBevelCut::bvNone);
  FListe = new TListeSelec(FPanelPrincipal, this);
  FPanelBoutons = new QWidget(Client());
  FBoutonValider = new TVmbsSkinButton(FPanelBoutons);
  FBoutonFermer = new TVmbsSkinButton(FPanelBoutons);
  FBoutonCustom = new TVmbsSkinButton(FPanelBoutons);
  for (TVmbsSkinButton* b : {FBoutonValider, FBoutonFermer, FBoutonCustom}) {
    b->UseSkinSize = false;
    b->resize(75, 26);
  }
  FBoutonFermer->SetCaption(LireChaine(VmSelec_RS_Annuler));
  FBoutonFermer->SetCancel(true);
  FBoutonValider->SetCaption(LireChaine(VmSelec_RS_Valider));
  // Valider stays disabled until SelectionChangee or showEvent finds that the list allows
  // validation.
  FBoutonValider->setEnabled(false);
  FBoutonCustom->SetCaption(QString());
  FBoutonCustom->hide();
  // Annuler closes with 2, which ChoisirAvecResultat turns into an empty selection. Valider closes
  // nothing by itself: it asks the list, whose answer comes back through ValidationTerminee.
  QObject::connect(FBoutonFermer, &QPushButton::clicked, this, [this] { Fermer(2); });
  QObject::connect(FBoutonValider, &QPushButton::clicked, this, [this] { FListe->Valider(); });
  QObject::connect(FBoutonCustom, &QPushButton::clicked, this, [this] { FListe->Nouveau(); });
  FixerTailleClient(233, 226);
}

// The frame's size is the window's size minus the client rectangle; FixerTailleClient uses it to
// turn a client size into a window size.
QSize TVmSelec::PartieNonCliente() const {
  const QRect client = RectangleClient();
  return {width() - client.width(), height() - client.height()};
}

void TVmSelec::FixerTailleClient(int ALargeur, int AHauteur) {
  const QSize nc = PartieNonCliente();
  // Clamped to the minimum size, so the window can end up wider than asked; AjusterALaListe checks
  // for that.
  resize(std::max(minimumWidth(), ALargeur + nc.width()), std::max(minimumHeight(), AHauteur + nc.height()));
}

// Takes the screen under the anchor's bottom-right corner, then under its top-left, then the
// window's own screen, then the primary one; 800x600 is used only when no screen is found.
QRect TVmSelec::ZoneTravail() const {
  QScreen* ecran = nullptr;
  if (!FAncre.isEmpty()) {
    ecran = QGuiApplication::screenAt(FAncre.bottomRight());
    if (ecran == nullptr) ecran = QGuiApplication::screenAt(FAncre.topLeft());
  }
  if (ecran == nullptr) ecran = screen();
  if (ecran == nullptr) ecran = QGuiApplication::primaryScreen();
  return ecran ? ecran->availableGeometry() : QRect(0, 0, 800, 600);
}

void TVmSelec::Placer() {
  // Each anchor places the window once. Clearing it afterwards makes later calls return at once,
  // until GarderDansEcran sets a new anchor.
  if (FAncre.isEmpty()) return;
  move(PlacerSelec(FAncre, size(), ZoneTravail()));
  FAncre = QRect();
}

void TVmSelec::AjusterALaListe(int AHauteurMin) {
  // While FAjustement is set, resizeEvent ignores the resizes done here.
  FAjustement = true;
  const int hb = 26;
  FPanelPrincipal->setGeometry(3, 3, FListe->width(), FListe->height());
  FListe->move(0, 0);
  // The list has a 3-pixel margin on each side, so the width adds 6. The height adds the 26-pixel
  // button row and three 3-pixel gaps: above, between and below.
  int largeurClient = FListe->width() + 6;
  const int hauteurClient = FListe->height() + hb + 9;
  FixerTailleClient(largeurClient, hauteurClient);
  const QSize nc = PartieNonCliente();
  const int obtenue = width() - nc.width();
  if (obtenue > largeurClient) {
    // The window's minimum width is wider: the list widens to it.
    largeurClient = obtenue;
    FListe->Modele().RepartirLargeurs(largeurClient - 6, false, 0);
    FListe->resize(largeurClient - 6, FListe->height());
    FPanelPrincipal->resize(FListe->size());
  }
  const int hauteurObtenue = height() - nc.height();
  FPanelBoutons->setGeometry(3, hauteurObtenue - hb - 3, largeurClient - 6, hb);
  // Visible buttons line up from the right edge, 3 pixels apart, in the order Valider, Fermer,
  // custom, so Valider ends up rightmost.
  int x = FPanelBoutons->width();
  for (TVmbsSkinButton* b : {FBoutonValider, FBoutonFermer, FBoutonCustom}) {
    if (!b->isVisibleTo(FPanelBoutons)) continue;
    x -= b->width();
    b->move(x, 0);
    x -= 3;
  }
  FAjustement = false;
  GarderDansEcran(AHauteurMin);
}

void TVmSelec::GarderDansEcran(int AHauteurMin) {
  if (!isVisible() && FAncre.isEmpty() && !FEnCours) return;
  const QRect zone = ZoneTravail();
  // d is how many pixels the window's bottom passes the work area's bottom.
  const int d = geometry().bottom() + 1 - (zone.y() + zone.height());
  // While an anchor is pending, Placer has not run yet and will place the window itself.
  if (d <= 0 || !FAncre.isEmpty()) return;
  const int hauteurListe = FListe->height() - d;
  // The list keeps at least its header and two rows.
  const TModeleSelec& m = FListe->Modele();
  // The minimum is the header plus two rows, each with its grid line, plus one more grid line, or
  // AHauteurMin when that is larger.
  const int minimum = std::max(AHauteurMin, m.HauteurEntete() + 2 * (m.HauteurLigne + m.LigneGrille) + m.LigneGrille);
  if (hauteurListe >= minimum) {
    FListe->Ajuster(hauteurListe, true);
    return;
  }
  // When the list is too short to shrink, the window moves up instead. A 1x1 anchor at (x-6,
  // y-d-6) has its bottom-right at (x-5, y-d-5), so PlacerSelec's 5-pixel offset puts the window
  // at (x, y-d), exactly d higher.
  FAncre = QRect(x() - 6, y() - d - 6, 1, 1);
  Placer();
}

void TVmSelec::SelectionChangee(TListeSelec*) {
  FBoutonValider->setEnabled(FListe->ValidationAutorisee());
  if (FBoutonValider->isEnabled())
    FBoutonValider->setFocus();
  else
    setFocus();
}

void TVmSelec::ValidationTerminee(TListeSelec*, int AResultat) {
  // The list's answer: 0 accepts and closes with 1 (FValidee lets done pass it), 1 closes with 3,
  // and any other value keeps the window open.
  if (AResultat == 0) {
    FValidee = true;
    Fermer(1);
  }
  else if (AResultat == 1) Fermer(3);
}

void TVmSelec::TailleVoulue(TListeSelec*, int ALargeur, int AHauteur) {
  FListe->resize(ALargeur, AHauteur);
  AjusterALaListe();
  // An empty list stays hidden when the main panel has a caption to show instead.
  FListe->setVisible(FListe->Modele().Nombre > 0 || FPanelPrincipal->Caption().isEmpty());
}

TypeEnsembleInteger TVmSelec::ChoisirAvecResultat(TContenuSelec* AContenu, int ANombre,
                                                  TypeOptionsListeSelec AOptions, int AModes, int& AResultat,
                                                  const TypeEnsembleInteger& ASelectionInitiale) {
  FModes = AModes & ~(2 | 4);
  const int nc = 6;
  FEnCours = true;
  // The list gets the client width less the 6 pixels of margin.
  FListe->Initialiser(AContenu, ANombre, RectangleClient().width() - nc, AOptions, ASelectionInitiale);
  FBoutonValider->SetModalResult(1);
  SetResizeable(FModes & msRedimensionnable);
  AResultat = Executer();
  FEnCours = false;
  // A cancel (2) gives an empty set; 1 and 3 both return the list's current selection.
  if (AResultat == 2) return {};
  return FListe->Modele().Selection;
}

TypeEnsembleInteger TVmSelec::Choisir(TContenuSelec* AContenu, int ANombre, TypeOptionsListeSelec AOptions,
                                      int AModes, const TypeEnsembleInteger& ASelectionInitiale) {
  int resultat = 0;
  return ChoisirAvecResultat(AContenu, ANombre, AOptions, AModes, resultat, ASelectionInitiale);
}

int TVmSelec::Executer() {
  FResultat = 0;
  FValidee = false;
  if (FModes & msModal) {
    // A modal run is an ordinary window (not on top of every other).
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return exec();
  }
  show();
  activateWindow();
  raise();
  // Showing the window can already end the run, when showEvent or a lost activation calls Fermer;
  // then no loop is entered.
  if (FResultat != 0) return FResultat;
  TBoucleLocale boucle;
  FBoucle = &boucle;
  const QMetaObject::Connection fin =
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        FResultat = 3;
        if (FBoucle) FBoucle->Quitter();
      });
  // The program stopping meanwhile (its run ended, or Qt's application ending every loop) ends
  // the run with 3.
  if (!boucle.Executer([this] { return FResultat != 0; }) && FResultat == 0) FResultat = 3;
  // The connection and FBoucle are dropped because the loop object is gone once Executer returns.
  QObject::disconnect(fin);
  FBoucle = nullptr;
  hide();
  return FResultat;
}

void TVmSelec::Fermer(int AResultat) {
  if (isModal()) {
    done(AResultat);
    return;
  }
  // FResultat is set before hide() so that hideEvent, which cancels only while FResultat is 0,
  // does not overwrite it with 2.
  FResultat = AResultat;
  hide();
  if (FBoucle) FBoucle->Quitter();
}

void TVmSelec::done(int AResultat) {
  // Valider's own result closes nothing: the list's validation decides (a refused one keeps the
  // dialog open).
  if (AResultat == 1 && !FValidee) return;
  FResultat = AResultat;
  if (isModal()) {
    QDialog::done(AResultat);
    return;
  }
  // When not modal, the result is stored and Executer's local loop is ended, not QDialog's.
  setResult(AResultat);
  hide();
  if (FBoucle) FBoucle->Quitter();
}

void TVmSelec::showEvent(QShowEvent* AEvenement) {
  TVmSkinFormArrondie::showEvent(AEvenement);
  const bool custom = FBoutonCustom->isVisibleTo(FPanelBoutons);
  // Two 75-pixel buttons need 156 pixels plus the frame, three need 240 plus the frame, and the
  // window is never narrower than 165.
  const int minimum = custom ? FBoutonFermer->width() + FBoutonValider->width() + FBoutonCustom->width() + 15
                             : FBoutonFermer->width() + FBoutonValider->width() + 6;
  setMinimumWidth(std::max(165, minimum + PartieNonCliente().width()));
  FBoutonValider->setEnabled(FListe->ValidationAutorisee());
  const TypeOptionsListeSelec o = FListe->Options();
  // A list with no selection and no check boxes has nothing to validate, so only a Fermer button
  // remains.
  if ((o & olsSansSelection) && !(o & olsCoches)) {
    FBoutonValider->hide();
    FBoutonFermer->SetCaption(LireChaine(VmSelec_RS_Fermer));
  }
  // The size is fitted first so that Placer and GarderDansEcran work with the final size.
  AjusterALaListe();
  Placer();
  GarderDansEcran();
}

void TVmSelec::changeEvent(QEvent* AEvenement) {
  TVmSkinFormArrondie::changeEvent(AEvenement);
  // Clicking elsewhere cancels a dialog that is not modal.
  if (AEvenement->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !isModal() &&
      FBoucle && FResultat == 0)
    Fermer(2);
}

void TVmSelec::hideEvent(QHideEvent* AEvenement) {
  TVmSkinFormArrondie::hideEvent(AEvenement);
  // Hidden while it runs without a modal loop: cancelled, as when it loses the activation.
  if (!isModal() && FBoucle && FResultat == 0) Fermer(2);
}

void TVmSelec::keyPressEvent(QKeyEvent* AEvenement) {
  const QString texte = AEvenement->text();
  // Only characters from the space upward are sent on. FRenvoi stops an event that the list passes
  // back from being sent again.
  if (!FRenvoi && !texte.isEmpty() && texte.at(0) >= QLatin1Char(' ')) {
    // Typed characters go to the list (its type-ahead).
    FRenvoi = true;
    QKeyEvent copie(AEvenement->type(), AEvenement->key(), AEvenement->modifiers(), texte);
    QCoreApplication::sendEvent(FListe->ListeInterne(), &copie);
    FRenvoi = false;
    return;
  }
  TVmSkinFormArrondie::keyPressEvent(AEvenement);
}

void TVmSelec::closeEvent(QCloseEvent* AEvenement) {
  // Closing through the frame counts as a cancel unless a result is already set.
  if (FResultat == 0) FResultat = 2;
  if (!isModal()) {
    // When not modal, the event is ignored and Fermer hides the window and ends the loop.
    AEvenement->ignore();
    Fermer(FResultat);
    return;
  }
  TVmSkinFormArrondie::closeEvent(AEvenement);
}

void TVmSelec::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  if (FAjustement || FListe == nullptr || !(FModes & msRedimensionnable) || !isVisible()) return;
  // A size given by the user: the list follows it.
  const QRect client = RectangleClient();
  // The list, panel and button row are refitted only when RepartirLargeurs succeeds. The list
  // leaves 26+9 pixels below it for the buttons and gaps.
  if (FListe->Modele().RepartirLargeurs(client.width() - 6, false, 0)) {
    FAjustement = true;
    FListe->resize(client.width() - 6, std::max(0, client.height() - 26 - 9));
    FPanelPrincipal->resize(FListe->size());
    // The number of rows the list may show is recomputed for its new height.
    FListe->Modele().NbLignesChoixMax = FListe->Modele().LignesPourHauteur(FListe->height());
    FPanelBoutons->setGeometry(3, client.height() - 26 - 3, client.width() - 6, 26);
    FAjustement = false;
  }
}
