/*
 * A rounded dialog box with a violet title band, a content panel that may hold a frame built by a
 * class function, and a row of buttons at its bottom right. SetBoutons recreates the buttons. A
 * click, Escape or the band's close button records the pressed button and ends through reject,
 * which maps that button to a modal result. The layout runs in order: DisposerBoutons sizes the
 * row, AjusterAuContenu sizes the window from the frame and the row, and Disposer places the
 * panels. The skinned variant recolours the box when its skin data is initialised.
 */
#include "boite_dialogue.h"

#include "jeux_couleurs.h"

#include <QMouseEvent>
#include <QWindow>

#include <algorithm>

namespace {

// The colour set of an unskinned box.
constexpr int BoiteJeuViolette = 8;

// The palette's Window colour is painted only because autoFillBackground is turned on.
void BoiteRemplirFond(QWidget* AControle, TColor ACouleur) {
  QPalette p = AControle->palette();
  p.setColor(QPalette::Window, VersQColor(ACouleur));
  AControle->setPalette(p);
  AControle->setAutoFillBackground(true);
}

}  // namespace

// Registers with TCatalogueChaines every string that CaptionBDBouton reads.
void DeclarerChainesBoiteDeDialogue() {
  TCatalogueChaines::Declarer({&Vcl_Consts_SYesButton, &Vcl_Consts_SNoButton, &Vcl_Consts_SCloseButton,
                               &ChainesStd_RS_OuiTous, &ChainesStd_RS_NonTous, &ChainesStd_RS_Annuler,
                               &ChainesStd_RS_Valider, &ChainesStd_RS_Reessayer, &ChainesStd_RS_Creer,
                               &ChainesStd_RS_Interrompre, &ChainesStd_RS_Exporter});
}

// VmBAucun, and any value not listed, yields an empty caption.
QString CaptionBDBouton(TVmBDBouton ABouton) {
  switch (ABouton) {
    case VmBYes: return LireChaine(Vcl_Consts_SYesButton);
    case VmBYesToAll: return LireChaine(ChainesStd_RS_OuiTous);
    case VmBNo: return LireChaine(Vcl_Consts_SNoButton);
    case VmBNoToAll: return LireChaine(ChainesStd_RS_NonTous);
    case VmBCancel: return LireChaine(ChainesStd_RS_Annuler);
    case VmBOK: return LireChaine(ChainesStd_RS_Valider);
    case VmBRetry: return LireChaine(ChainesStd_RS_Reessayer);
    case VmBFermer: return LireChaine(Vcl_Consts_SCloseButton);
    case VmBCreer: return LireChaine(ChainesStd_RS_Creer);
    case VmBInterrompre: return LireChaine(ChainesStd_RS_Interrompre);
    case VmBExporter: return LireChaine(ChainesStd_RS_Exporter);
    case VmBAucun: break;
  }
  return QString();
}

// VmBFermer and VmBExporter answer mrOk. VmBCreer, VmBInterrompre and VmBAucun answer mrNone, so a
// box left through them reports no result.
int ResultatModalBDBouton(TVmBDBouton ABouton) {
  switch (ABouton) {
    case VmBYes: return mrYes;
    case VmBYesToAll: return mrYesToAll;
    case VmBNo: return mrNo;
    case VmBNoToAll: return mrNoToAll;
    case VmBCancel: return mrCancel;
    case VmBOK: return mrOk;
    case VmBRetry: return mrRetry;
    case VmBFermer: return mrOk;
    case VmBExporter: return mrOk;
    case VmBCreer:
    case VmBInterrompre:
    case VmBAucun: break;
  }
  return mrNone;
}

// Returns the first of Cancel, NoToAll, No and Close found in the set. For example {Yes, No} gives
// VmBNo, while {OK} alone gives VmBAucun, so Escape then closes the box with mrNone.
TVmBDBouton BoutonAnnulationBD(TVmBDBoutons ABoutons) {
  for (TVmBDBouton b : {VmBCancel, VmBNoToAll, VmBNo, VmBFermer})
    if (ABoutons.Contient(b)) return b;
  return VmBAucun;
}

// Starts at the control itself and walks up its parents, so a control inside a frame finds its
// box; returns null when no ancestor is a box.
TVmCustomBoiteDeDialogue* BoiteDeDialogueDe(QWidget* AControle) {
  for (QWidget* w = AControle; w != nullptr; w = w->parentWidget())
    if (auto* boite = dynamic_cast<TVmCustomBoiteDeDialogue*>(w)) return boite;
  return nullptr;
}

TVmCustomBoiteDeDialogue::TVmCustomBoiteDeDialogue(QWidget* AParent) : TVmCustomFormArrondie(AParent) {}

TVmCustomBoiteDeDialogue::~TVmCustomBoiteDeDialogue() {
  delete FCadre;
  FCadre = nullptr;
}

void TVmCustomBoiteDeDialogue::InitialiserBoite(TVmBDBoutons ABoutons, const QString& ACaption,
                                                TVmCustomFrameClass AClasseCadre, const QImage& AImage,
                                                TVmbsSkinData* ASkinData) {
  const TJeuxCouleurs violette = JeuCouleursPredefini(BoiteJeuViolette);
  // From here on Disposer can lay out, and FPanelContenu is made before the first call.
  FEnDisposition = false;
  GetCouleurBordure()->SetCouleurActive(violette.CouleurFoncee);
  SetBorderWidth(8);
  resize(424, 211);
  // Escape presses the cancel button; the band's close button too.
  OnKeyDown = [this](QKeyEvent* AEvenement) {
    if (AEvenement->key() == Qt::Key_Escape) AppuyerAnnulation();
  };
  if (TVmCustomPanelTitre* barre = BarreDeTitre()) {
    barre->SetColor(violette.CouleurFoncee);
    barre->OnFermerClick = [this](QObject*) {
      FBoutonPresse = BoutonAnnulationBD(FBoutons);
      if (OnBoutonFermerTitreClick) OnBoutonFermerTitreClick(this);
      reject();
    };
  }
  FPanelContenu = new TVmCustomPanelArrondi(Client());
  FPanelContenu->setObjectName(QStringLiteral("_PanelContenu"));
  FPanelContenu->SetParentCoinsArrondis(false);
  FPanelContenu->SetCoinsArrondis(TCoinsArrondis());
  FPanelContenu->SetBordure(false);
  BoiteRemplirFond(FPanelContenu, violette.CouleurClaire);
  FPanelContenu->show();
  SetCaption(ACaption);
  // Starts from no buttons and no pressed button. Every button is enabled except VmBAucun, and the
  // widths are zeroed, before SetBoutons fills them.
  FBoutons = TVmBDBoutons();
  FBoutonPresse = VmBAucun;
  FActifs.fill(true);
  FActifs[VmBAucun] = false;
  FLargeurs.fill(0);
  FPanelBoutons = new QWidget(Client());
  FPanelBoutons->setObjectName(QStringLiteral("_PanelBoutons"));
  FPanelBoutons->show();
  Disposer();
  // The skin data is set before the buttons are made and laid out. The row's 2 px gaps depend on
  // whether the buttons have skin data.
  if (ASkinData != nullptr) {
    if (auto* skinnable = dynamic_cast<ISkinnable*>(this)) skinnable->SetVmSkinData(ASkinData);
    DisposerBoutons();
  }
  // With an empty set the row is still laid out, at zero size, which resets the minimum width.
  if (!ABoutons.Vide())
    SetBoutons(ABoutons);
  else
    DisposerBoutons();
  if (!AImage.isNull()) SetImage(AImage);
  // With a frame class the frame gives the content size. Without one, AjusterAuContenu falls back
  // to a 300 x 100 content.
  if (AClasseCadre != nullptr)
    SetClassOfCadre(AClasseCadre);
  else
    AjusterAuContenu();
  Disposer();
}

TVmCustomPanelTitre* TVmCustomBoiteDeDialogue::CreerBarreDeTitre() {
  // The band is violet, and a left press on it hands the move to the window system.
  TVmCustomPanelTitre* barre = TVmCustomFormArrondie::CreerBarreDeTitre();
  barre->SetColor(JeuCouleursPredefini(BoiteJeuViolette).CouleurFoncee);
  barre->OnMouseDown = [this](QObject*, Qt::MouseButton ABouton, int, int) {
    if (ABouton == Qt::LeftButton) DemarrerDeplacementSysteme(this);
  };
  return barre;
}

void TVmCustomBoiteDeDialogue::SetBoutons(TVmBDBoutons ABoutons) {
  // VmBAucun is removed, so it never gets a button. The old buttons are deleted and their slots
  // nulled, so the loops over FBoutonsCrees skip them.
  ABoutons.Retirer(VmBAucun);
  FBoutons = ABoutons;
  FLargeurs.fill(0);
  for (TVmbsSkinButton*& b : FBoutonsCrees) {
    delete b;
    b = nullptr;
  }
  CreerBoutons();
}

void TVmCustomBoiteDeDialogue::CreerBoutons() {
  if (FPanelBoutons == nullptr) return;
  // The row is hidden while its buttons are rebuilt, then given back the visibility it had within
  // the client.
  const bool visible = FPanelBoutons->isVisibleTo(Client());
  FPanelBoutons->hide();
  // Buttons are created from VmBExporter down to VmBYes. Each one takes its enabled state from
  // FActifs, a width fitted to its caption, and a height of 25.
  for (int v = VmBExporter; v >= VmBYes; --v) {
    const auto valeur = TVmBDBouton(v);
    if (!FBoutons.Contient(valeur)) continue;
    auto* bouton = new TVmbsSkinButton(FPanelBoutons);
    bouton->setObjectName(QStringLiteral("_Bouton%1").arg(v));
    bouton->SetCharteGraphique(false);
    bouton->setText(CaptionBDBouton(valeur));
    QObject::connect(bouton, &QPushButton::clicked, this, [this, valeur] { CliquerBouton(valeur); });
    bouton->setEnabled(FActifs[valeur]);
    FLargeurs[valeur] = TVmbsSkinButton::LargeurAjustee(bouton->font(), bouton->text());
    bouton->resize(FLargeurs[valeur], 25);
    bouton->show();
    FBoutonsCrees[valeur] = bouton;
  }
  QWidget* precedent = nullptr;
  // The tab order runs in ascending button value, whatever the creation order.
  for (int v = VmBYes; v <= VmBExporter; ++v) {
    if (FBoutonsCrees[v] == nullptr) continue;
    if (precedent != nullptr) QWidget::setTabOrder(precedent, FBoutonsCrees[v]);
    precedent = FBoutonsCrees[v];
  }
  DisposerBoutons();
  FPanelBoutons->setVisible(visible);
}

// The state is stored first, so a button created later by CreerBoutons also takes it.
void TVmCustomBoiteDeDialogue::SetBoutonActif(TVmBDBouton ABouton, bool AValeur) {
  if (ABouton == VmBAucun) return;
  FActifs[ABouton] = AValeur;
  for (int v = VmBYes; v <= VmBExporter; ++v)
    if (FBoutonsCrees[v]) FBoutonsCrees[v]->setEnabled(FActifs[v]);
  update();
}

void TVmCustomBoiteDeDialogue::SetOnBoutonClick(TVmBDBouton ABouton, TNotifyEvent AEvenement) {
  // A handler is kept even for a button not in the set; CliquerBouton calls it only when that
  // button is present.
  if (ABouton != VmBAucun) FSurClic[ABouton] = std::move(AEvenement);
}

void TVmCustomBoiteDeDialogue::CliquerBouton(TVmBDBouton ABouton) {
  // The handler runs while the box is still open and sees FBoutonPresse already set; the box
  // closes afterwards.
  FBoutonPresse = ABouton;
  if (FBoutons.Contient(ABouton) && FSurClic[ABouton]) FSurClic[ABouton](this);
  reject();
}

void TVmCustomBoiteDeDialogue::AppuyerAnnulation() {
  FBoutonPresse = BoutonAnnulationBD(FBoutons);
  reject();
}

void TVmCustomBoiteDeDialogue::reject() {
  // Every way out answers the pressed button's result, never QDialog's own.
  QDialog::done(ResultatModalBDBouton(FBoutonPresse));
}

void TVmCustomBoiteDeDialogue::SetClassOfCadre(TVmCustomFrameClass AClasse) {
  // The old frame is removed and the window refitted first. A null class, or a class returning
  // null, therefore leaves a box sized for the default content.
  delete FCadre;
  FCadre = nullptr;
  FClasseCadre = nullptr;
  AjusterAuContenu();
  if (AClasse == nullptr) return;
  FClasseCadre = AClasse;
  // The frame is a child of the content panel and is placed by Disposer inside FBordureContenu.
  FCadre = AClasse(FPanelContenu, SkinDataBoutons());
  if (FCadre == nullptr) return;
  FCadre->move(0, 0);
  FCadre->show();
  AjusterAuContenu();
}

void TVmCustomBoiteDeDialogue::SetCaption(const QString& ACaption) {
  if (BarreDeTitre()) BarreDeTitre()->SetCaption(ACaption);
  setWindowTitle(ACaption);
  PosterMessageBandeau();
}

void TVmCustomBoiteDeDialogue::SetAide(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonAide(AValeur);
  PosterMessageBandeau();
}

void TVmCustomBoiteDeDialogue::SetBoutonFermerTitre(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonFermer(AValeur);
  PosterMessageBandeau();
}

void TVmCustomBoiteDeDialogue::SetConfiguration(bool AValeur) {
  if (BarreDeTitre()) BarreDeTitre()->SetBoutonConfiguration(AValeur);
  PosterMessageBandeau();
}

void TVmCustomBoiteDeDialogue::SetImage(const QImage& AImage) {
  if (BarreDeTitre()) BarreDeTitre()->SetImage(AImage);
  PosterMessageBandeau();
}

int TVmCustomBoiteDeDialogue::ClientHeight() const {
  // Excludes the button row and its 4 px gap whenever buttons exist.
  return RectangleClient().height() - (FBoutons.Vide() || FPanelBoutons == nullptr ? 0 : FPanelBoutons->height() + 4);
}

int TVmCustomBoiteDeDialogue::ClientWidth() const { return RectangleClient().width(); }

// Changes the window by the difference. For example, a client of 150 set to 200 makes the window
// 50 px taller.
void TVmCustomBoiteDeDialogue::SetClientHeight(int AValeur) { resize(width(), height() + AValeur - ClientHeight()); }

void TVmCustomBoiteDeDialogue::SetClientWidth(int AValeur) { resize(width() + AValeur - ClientWidth(), height()); }

int TVmCustomBoiteDeDialogue::ShowModal() {
  // A box already shown is shown again as a modal one.
  if (isVisible()) hide();
  // exec blocks until reject ends the box. The result is then mapped again from the recorded
  // button.
  exec();
  return ResultatModalBDBouton(FBoutonPresse);
}

// The flag is ignored: the box is always shown modally.
int TVmCustomBoiteDeDialogue::Afficher(bool) { return ShowModal(); }

void TVmCustomBoiteDeDialogue::DisposerBoutons() {
  if (FPanelBoutons == nullptr) {
    setMinimumWidth(0);
    AjusterAuContenu();
    return;
  }
  // The row is 30 high and 1 wide plus each created button's width, plus 2 per button without skin
  // data. For example, two unskinned 75 px buttons give 1 + 77 + 77 = 155, and a minimum window
  // width of 171.
  int largeur = 0, hauteur = 0;
  if (!FBoutons.Vide()) {
    hauteur = 30;
    largeur = 1;
    for (int v = VmBYes; v <= VmBExporter; ++v)
      if (FBoutonsCrees[v]) largeur += FLargeurs[v] + (SkinDataBoutons() == nullptr ? 2 : 0);
  }
  FPanelBoutons->resize(largeur, hauteur);
  setMinimumWidth(largeur + 16);
  AjusterAuContenu();
  PlacerBoutons();
}

void TVmCustomBoiteDeDialogue::PlacerBoutons() {
  if (FPanelBoutons == nullptr) return;
  // Buttons are placed from the right edge, the highest value rightmost. With a 155 px row and two
  // unskinned 75 px buttons, one sits at 80..155, x becomes 78, and the other sits at 3..78.
  int x = FPanelBoutons->width();
  for (int v = VmBExporter; v >= VmBYes; --v) {
    TVmbsSkinButton* b = FBoutonsCrees[v];
    if (b == nullptr) continue;
    b->setGeometry(x - FLargeurs[v], 0, FLargeurs[v], b->height());
    x = b->x() - (SkinDataBoutons() == nullptr ? 2 : 0);
  }
}

void TVmCustomBoiteDeDialogue::AjusterAuContenu() {
  // The content is the frame, or 300 x 100, plus FBordureContenu on each side. The width adds the
  // border on both sides; the height adds the row with its gap, the client top and the bottom
  // border.
  const QSize contenu = (FCadre ? FCadre->size() : QSize(300, 100)) + QSize(2 * FBordureContenu, 2 * FBordureContenu);
  const int hauteurBoutons = FBoutons.Vide() || FPanelBoutons == nullptr ? 0 : FPanelBoutons->height() + 4;
  const int w = contenu.width() + 2 * BorderWidth();
  const int h = contenu.height() + hauteurBoutons + (RectangleClient().top() + BorderWidth());
  // The width never drops below the minimum set by DisposerBoutons. For example, with no frame, no
  // content border and border 8, the width is 316.
  resize(std::max(w, minimumWidth()), h);
  Disposer();
}

void TVmCustomBoiteDeDialogue::SetBordureContenu(int AValeur) {
  // Negative values become 0, and an unchanged value causes no resize.
  AValeur = std::max(0, AValeur);
  if (AValeur == FBordureContenu) return;
  FBordureContenu = AValeur;
  AjusterAuContenu();
}

void TVmCustomBoiteDeDialogue::Disposer() {
  // Returns at once while a layout is running or before the content panel exists.
  if (FEnDisposition || FPanelContenu == nullptr) return;
  FEnDisposition = true;
  const QRect client = RectangleClient();
  const bool avecBoutons = !FBoutons.Vide() && FPanelBoutons != nullptr;
  const int hauteurBoutons = avecBoutons ? FPanelBoutons->height() + 4 : 0;
  // The content panel fills the client above the row and its 4 px gap, and never gets a negative
  // height.
  FPanelContenu->setGeometry(0, 0, client.width(), std::max(0, client.height() - hauteurBoutons));
  if (FCadre)
    FCadre->setGeometry(FPanelContenu->rect().adjusted(FBordureContenu, FBordureContenu, -FBordureContenu, -FBordureContenu));
  if (FPanelBoutons) {
    const int l = FPanelBoutons->width();
    // The row keeps its width and sits at the right, 4 px above the border.
    FPanelBoutons->setGeometry(client.width() - l, client.height() - FPanelBoutons->height(), l, FPanelBoutons->height());
    // The row stays hidden when the box has no buttons.
    FPanelBoutons->setVisible(avecBoutons);
  }
  FEnDisposition = false;
}

void TVmCustomBoiteDeDialogue::resizeEvent(QResizeEvent* AEvenement) {
  TVmCustomFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

void TVmCustomBoiteDeDialogue::mousePressEvent(QMouseEvent* AEvenement) {
  // A press on the box itself (outside the band) drags the window.
  if (AEvenement->button() == Qt::LeftButton && TestZoneFenetre(AEvenement->position().toPoint()) == HTCLIENT) {
    // When the window system cannot take the move, FGlisse makes the following mouse moves drag
    // the window by hand.
    const bool systeme = DemarrerDeplacementSysteme(this);
    FGlisse = !systeme;
    FOrigineGlisse = AEvenement->globalPosition().toPoint();
    FOrigineFenetre = pos();
    AEvenement->accept();
    return;
  }
  TVmCustomFormArrondie::mousePressEvent(AEvenement);
}

void TVmCustomBoiteDeDialogue::mouseMoveEvent(QMouseEvent* AEvenement) {
  if (FGlisse && (AEvenement->buttons() & Qt::LeftButton)) {
    // The new position is the window's position at the press plus the mouse's displacement since
    // then.
    move(FOrigineFenetre + AEvenement->globalPosition().toPoint() - FOrigineGlisse);
    return;
  }
  TVmCustomFormArrondie::mouseMoveEvent(AEvenement);
}

void TVmCustomBoiteDeDialogue::mouseReleaseEvent(QMouseEvent* AEvenement) {
  // Any release ends the manual drag.
  FGlisse = false;
  TVmCustomFormArrondie::mouseReleaseEvent(AEvenement);
}

// ---- skinned box -------------------------------------------------------------------------------

TVmCustomSkinBoiteDeDialogue::TVmCustomSkinBoiteDeDialogue(QWidget* AParent)
    : TVmCustomBoiteDeDialogue(AParent), FSkin(this) {}

void TVmCustomSkinBoiteDeDialogue::InitialiserBoite(TVmBDBoutons ABoutons, const QString& ACaption,
                                                    TVmCustomFrameClass AClasseCadre, const QImage& AImage,
                                                    TVmbsSkinData* ASkinData) {
  // The hook is installed before the base initialisation, which sets the skin data when it is
  // given.
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkin) { AppliquerSkinBoite(ASkin); });
  TVmCustomBoiteDeDialogue::InitialiserBoite(ABoutons, ACaption, AClasseCadre, AImage, ASkinData);
}

TVmCustomPanelTitre* TVmCustomSkinBoiteDeDialogue::CreerBarreDeTitre() {
  auto* barre = new TVmSkinPanelTitreDlg(this);
  QFont police = barre->font();
  police.setPointSize(9);
  barre->setFont(police);
  barre->OnMouseDown = [this](QObject*, Qt::MouseButton ABouton, int, int) {
    if (ABouton == Qt::LeftButton) DemarrerDeplacementSysteme(this);
  };
  return barre;
}

void TVmCustomSkinBoiteDeDialogue::AppliquerSkinBoite(TVmbsSkinData* ASkinData) {
  // A null skin is ignored. The buttons are laid out again because their gaps depend on the skin
  // data.
  if (ASkinData == nullptr) return;
  const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
  SetColor(jeu.CouleurLight);
  GetCouleurBordure()->SetCouleurActive(jeu.CouleurFoncee);
  DisposerBoutons();
  update();
}

bool TVmCustomSkinBoiteDeDialogue::event(QEvent* AEvenement) {
  // The skin helper sees every event before the box does, and on a paint it initialises its skin
  // if that is still needed.
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomBoiteDeDialogue::event(AEvenement);
}

void TVmCustomSkinBoiteDeDialogue::changeEvent(QEvent* AEvenement) {
  TVmCustomBoiteDeDialogue::changeEvent(AEvenement);
  if (AEvenement->type() != QEvent::ActivationChange) return;
  // The skinned band's active look follows the window's activation, and it is changed only when it
  // differs.
  if (auto* barre = dynamic_cast<TVmSkinPanelTitreDlg*>(BarreDeTitre())) {
    const bool actif = isActiveWindow();
    if (barre->Active() != actif) barre->SetActive(actif);
  }
  update();
}
