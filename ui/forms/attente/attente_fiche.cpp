/*
 * Builds the wait window with a trace and connects it to the application's wait-window interface.
 * CreerFichePatienceFenetre makes a hidden TVmFichePatience. Its Initialiser creates the text,
 * trace, gauge and button panels, and Disposer stacks them again on every resize. On each show,
 * showEvent sizes the window from CalculerTailleFichePatience. TFichePatienceSkinnee forwards each
 * call of the application's wait window to its own TVmFichePatience, turning the value into a
 * percentage of the range it keeps in FMin and FMax. The flags FInterrompu and FTermine tie the
 * button, hiding and TerminerEtAttendre together: a click or a hide sets FInterrompu and ends the
 * nested loop that TerminerEtAttendre runs.
 */
#include "attente_fiche.h"

#include "attente_patience.h"
#include "controles_pack.h"
#include "gestion_skin.h"
#include "memo.h"
#include "placement_fenetres.h"
#include "skin_data.h"

#include <QEventLoop>
#include <QLabel>

#include <algorithm>

// Registers this window's two resource strings with the string catalogue.
void DeclarerChainesFichePatience() {
  TCatalogueChaines::Declarer({&FichePatience_RS_Fermer, &FichePatience_RS_Chargement});
}

QSize CalculerTailleFichePatience(int ALargeurTexte, bool ABoutonActif, bool AAvecJauge, bool AAvecTrace) {
  // Each shown part adds its height: 45 for the button panel and 44 for the gauge panel, as
  // Disposer gives them, and 300 for the trace. The width is the text plus margins, with a floor.
  // Example: text 200 wide with a button and no gauge or trace gives height 51 + 45 = 96 and width
  // max(230, 250) = 250. With the trace the width floor becomes 590.
  const int hauteur = 51 + (ABoutonActif ? 45 : 0) + (AAvecJauge ? 44 : 0) + (AAvecTrace ? 300 : 0);
  const int largeur = std::max(ALargeurTexte + 2 * 10 + 10, AAvecTrace ? 590 : 250);
  return QSize(largeur, hauteur);
}

TVmFichePatience::TVmFichePatience(QWidget* AParent) : TVmSkinFormArrondie(AParent) {}

void TVmFichePatience::Initialiser() {
  TVmSkinFormArrondie::Initialiser();
  setObjectName(QStringLiteral("FichePatience"));
  SetResizeable(true);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Application-modal while shown (set before its native window exists: a dialog over the others).
  setWindowModality(Qt::ApplicationModal);
  SetCaption(QStringLiteral("Patientez"));
  SetAide(false);
  SetConfiguration(false);
  SetFermer(true);
  QFont police(QStringLiteral("Arial"));
  police.setPixelSize(16);
  police.setBold(true);
  setFont(police);
  QWidget* client = Client();
  FPanelPere = new QWidget(client);
  FPanelTexte = new QLabel(LireChaine(FichePatience_RS_Chargement), FPanelPere);
  QFont texte(QStringLiteral("Arial"));
  texte.setPixelSize(11);
  texte.setBold(true);
  FPanelTexte->setFont(texte);
  FPanelTexte->setAlignment(Qt::AlignCenter);
  FPanelTrace = new QWidget(FPanelPere);
  FMemo = new TVmSkinMemo(FPanelTrace);
  QFont memo(QStringLiteral("Arial"));
  memo.setPixelSize(11);
  FMemo->setFont(memo);
  FMemo->setReadOnly(true);
  FMemo->SetRayonCourbure(2);
  FMemo->SetLargeurBordure(1);
  FMemo->GetCouleurBordure()->SetCouleurActive(0xB3B3B3);
  FMemo->GetCouleurBordure()->SetCouleurInactive(0xB3B3B3);
  FPanelGauge = new QWidget(FPanelPere);
  FPanelPourcent = new QLabel(QStringLiteral("0%"), FPanelGauge);
  FPanelPourcent->setAlignment(Qt::AlignCenter);
  FPanelPourcent->setFont(texte);
  FProgressBar = new TVmbsSkinGauge(FPanelGauge);
  FProgressBar->setRange(0, 100);
  FProgressBar->setTextVisible(false);
  FProgressBar->SetVmCouleur(0x33FF33);
  FPanelBouton = new QWidget(FPanelPere);
  FBtnInterrompre = new TVmbsSkinButton(FPanelBouton);
  FBtnInterrompre->SetDefault(true);
  QObject::connect(FBtnInterrompre, &QPushButton::clicked, this, [this] { InterrompreClick(); });
  // Both flags start cleared, so the button interrupts until it is turned into a close button.
  FInterrompu = false;
  FTermine = false;
  FPlusRecentEnPremier = false;
  FProgressBar->setValue(0);
  FBtnInterrompre->SetCaption(LireChaine(Patience_RS_Interrompre));
  // The client area starts at 587 x 450; the frame is added back from the difference between the
  // window size and RectangleClient.
  const QRect c = RectangleClient();
  resize(587 + width() - c.width(), 450 + height() - c.height());
  Disposer();
}

void TVmFichePatience::Disposer() {
  // A resizeEvent can arrive before Initialiser has created the panels; there is nothing to place
  // then.
  if (!FPanelPere) return;
  FPanelPere->setGeometry(Client()->rect());
  const QRect interieur = FPanelPere->rect().adjusted(10, 10, -10, -10);
  // The text goes at the top, then the button and gauge panels are taken from the bottom upwards,
  // and the trace fills the rest. With the 587 x 450 client, the interior is 567 x 430 from (10,
  // 10). The text ends at 51, the button takes 395 to 440, the gauge 351 to 395, and the trace 51
  // to 351, which is 300 high.
  int haut = interieur.top();
  int bas = interieur.bottom() + 1;
  FPanelTexte->setGeometry(interieur.left(), haut, interieur.width(), 41);
  haut += 41;
  // A hidden panel takes no room, because bas only moves for the shown ones.
  if (!FPanelBouton->isHidden()) {
    bas -= 45;
    FPanelBouton->setGeometry(interieur.left(), bas, interieur.width(), 45);
    FBtnInterrompre->setGeometry(4, 6, std::max(0, interieur.width() - 14), 32);
  }
  if (!FPanelGauge->isHidden()) {
    bas -= 44;
    FPanelGauge->setGeometry(interieur.left(), bas, interieur.width(), 44);
    FPanelPourcent->setGeometry(4, 4, interieur.width() - 8, 26);
    // The bar's 16 pixels under the percentage, inside the panel's 4-pixel border.
    FProgressBar->setGeometry(4, 4 + 26, interieur.width() - 8, std::min(16, 44 - 4 - 26));
  }
  // Clamped at zero, so a window that is too small gives an empty trace rather than a negative
  // height.
  FPanelTrace->setGeometry(interieur.left(), haut, interieur.width(), std::max(0, bas - haut));
  FMemo->setGeometry(FPanelTrace->rect().adjusted(4, 4, -4, -4));
}

void TVmFichePatience::resizeEvent(QResizeEvent* AEvenement) {
  TVmSkinFormArrondie::resizeEvent(AEvenement);
  Disposer();
}

TVmFichePatience* CreerFichePatienceFenetre(TVmbsSkinData* ASkinData, const QString& ACaption, const QString& ATexte,
                                            bool AAvecJauge, bool AInterruptible, bool AAvecTrace,
                                            bool APlusRecentEnPremier) {
  auto* f = new TVmFichePatience;
  f->Initialiser();
  if (ASkinData) f->SetVmSkinData(ASkinData);
  f->SetCaption(ACaption);
  f->FPanelTexte->setText(ATexte);
  f->FPanelGauge->setVisible(AAvecJauge);
  f->FBtnInterrompre->setEnabled(AInterruptible);
  // The button panel is shown for a trace alone too, because it holds the close button once the
  // treatment ends.
  f->FPanelBouton->setVisible(AInterruptible || AAvecTrace);
  // When the window is not interruptible, the button stays disabled until TerminerEtAttendre
  // enables it, and then it closes the window directly.
  f->FTermine = !AInterruptible;
  f->FPanelTrace->setVisible(AAvecTrace);
  f->FPlusRecentEnPremier = APlusRecentEnPremier;
  if (f->FTermine) f->FBtnInterrompre->SetCaption(LireChaine(FichePatience_RS_Fermer));
  f->Disposer();
  return f;
}

void TVmFichePatience::SetTexte(const QString& ATexte) {
  FPanelTexte->setText(ATexte);
  // Painted at once, because the caller is busy and the event loop may not run before the next
  // AnimerFenetresAttente.
  FPanelTexte->repaint();
  AnimerFenetresAttente();
}
QString TVmFichePatience::Texte() const { return FPanelTexte->text(); }

void TVmFichePatience::SetValeur(int AValeur) {
  FProgressBar->setValue(AValeur);
  // The percentage comes from the value read back from the bar, so the label matches what the bar
  // shows within its 0 to 100 range.
  FPanelPourcent->setText(QString::number(FProgressBar->value()) + QStringLiteral("%"));
  AnimerFenetresAttente();
}

void TVmFichePatience::AjouterTrace(const QString& ATexte) {
  // FTrace keeps every line ever added, newest first or last, and the memo is refilled from the
  // whole text each time. Example: adding "a\r\n" then "b\r\n" with the newest first gives
  // "b\r\na\r\n". Only the displayed copy has "\r\n" turned into "\n".
  FTrace = FPlusRecentEnPremier ? ATexte + FTrace : FTrace + ATexte;
  QString affiche = FTrace;
  affiche.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  FMemo->setPlainText(affiche);
  FMemo->repaint();
  AnimerFenetresAttente();
}

void TVmFichePatience::InterrompreClick() {
  // Once the treatment is over, the button closes the window (which interrupts, too).
  FInterrompu = true;
  // hide also sets FInterrompu and calls Quitter through hideEvent.
  if (FTermine) hide();
  Quitter();
}

// Ends the nested loop of TerminerEtAttendre when one is running; otherwise it does nothing.
void TVmFichePatience::Quitter() {
  if (FAttente) FAttente->quit();
}

void TVmFichePatience::showEvent(QShowEvent* AEvenement) {
  // Resized on every show, from the current text width and from which parts are shown or enabled.
  const QSize client = CalculerTailleFichePatience(FPanelTexte->fontMetrics().horizontalAdvance(FPanelTexte->text()),
                                                   FBtnInterrompre->isEnabled(), !FPanelGauge->isHidden(),
                                                   !FPanelTrace->isHidden());
  const QRect c = RectangleClient();
  resize(client.width() + width() - c.width(), client.height() + height() - c.height());
  // Centred on the main form, else on the screen.
  if (const auto pos = Registre::CalculerPositionDefaut(6, AttenteGeometrie(this))) move(*pos);
  TVmSkinFormArrondie::showEvent(AEvenement);
}

void TVmFichePatience::hideEvent(QHideEvent* AEvenement) {
  TVmSkinFormArrondie::hideEvent(AEvenement);
  // Any hide, by the button or by anything else, counts as an interruption and releases
  // TerminerEtAttendre.
  FInterrompu = true;
  Quitter();
}

void TVmFichePatience::TerminerEtAttendre() {
  FTermine = true;
  // Cleared so that only a click or a hide after this point ends the wait.
  FInterrompu = false;
  FBtnInterrompre->setEnabled(true);
  FBtnInterrompre->SetCaption(LireChaine(FichePatience_RS_Fermer));
  AjouterTrace(LireChaine(RS_FinDeTraitement) + QStringLiteral("\r\n"));
  // Nobody can close a window that is not shown.
  if (!isVisible() || FAttente) return;
  QEventLoop attente;
  FAttente = &attente;
  while (!FInterrompu && isVisible()) attente.exec();
  FAttente = nullptr;
}

// ---- the application's wait window

TFichePatienceSkinnee::TFichePatienceSkinnee(const QString& ACaption, const QString& ATexte, bool AOccupe,
                                             bool AJaugeVisible, bool ABoutonInterrompre, bool APanneauTrace,
                                             bool APlusRecentEnTete)
    : TFichePatience(ACaption, ATexte, AOccupe, AJaugeVisible, ABoutonInterrompre, APanneauTrace, APlusRecentEnTete) {
  TVmbsSkinData* skin = nullptr;
  // Without skin management, the window is made with no skin data.
  if (const TRef<IGestionSkin> gestion = GetGestionSkin()) skin = gestion->GetSkinDataFiches();
  FFenetre = CreerFichePatienceFenetre(skin, ACaption, ATexte, AJaugeVisible, ABoutonInterrompre, APanneauTrace,
                                       APlusRecentEnTete);
}

TFichePatienceSkinnee::~TFichePatienceSkinnee() {
  // Freed whatever happened between showing and hiding: the other windows take input again.
  delete FFenetre.data();
}

void TFichePatienceSkinnee::AjouterTrace(const QString& ATexte) {
  TFichePatience::AjouterTrace(ATexte);
  // The base class records the trace first; the window gets it only while it still exists.
  if (FFenetre) FFenetre->AjouterTrace(ATexte);
}

void TFichePatienceSkinnee::TerminerEtAttendre() {
  if (FFenetre) FFenetre->TerminerEtAttendre();
}

void TFichePatienceSkinnee::SetTexte(const QString& ATexte) {
  TFichePatience::SetTexte(ATexte);
  if (FFenetre) FFenetre->SetTexte(ATexte);
}

int PourcentageProgression(uint32_t AValeur, uint32_t AMin, uint32_t AMax) {
  // An empty or inverted range gives only 0 or 100: with min = max = 10, a value of 10 gives 0 and
  // 11 gives 100. Otherwise the product is formed in 64 bits so that a range near 2^32 cannot
  // overflow. Example: 150 in [100, 300] gives 50 * 100 / 200 = 25.
  if (AMax <= AMin) return AValeur > AMin ? 100 : 0;
  if (AValeur <= AMin) return 0;
  if (AValeur >= AMax) return 100;
  return int((uint64_t(AValeur - AMin) * 100) / uint64_t(AMax - AMin));
}

void TFichePatienceSkinnee::MontrerValeur() {
  // Valeur() is the base class's value, while FMin and FMax copy the range set through this class,
  // 0 and 100 by default.
  if (FFenetre) FFenetre->SetValeur(PourcentageProgression(Valeur(), FMin, FMax));
}

void TFichePatienceSkinnee::SetValeur(uint32_t AValeur) {
  TFichePatience::SetValeur(AValeur);
  MontrerValeur();
}

void TFichePatienceSkinnee::SetValeurMin(uint32_t AValeur) {
  TFichePatience::SetValeurMin(AValeur);
  // The range is recorded here because the gauge percentage is computed against it.
  FMin = AValeur;
  MontrerValeur();
}

void TFichePatienceSkinnee::SetValeurMax(uint32_t AValeur) {
  TFichePatience::SetValeurMax(AValeur);
  FMax = AValeur;
  MontrerValeur();
}

void TFichePatienceSkinnee::Incrementer(int32_t ADelta) {
  // The base class changes the value; MontrerValeur then reads it back.
  TFichePatience::Incrementer(ADelta);
  MontrerValeur();
}

void TFichePatienceSkinnee::Afficher() {
  TFichePatience::Afficher();
  if (!FFenetre) return;
  FFenetre->show();
  // On screen and painted before the caller's work goes on.
  AttendreFenetreAffichee(FFenetre);
}

bool TFichePatienceSkinnee::GetInterrompu() {
  AnimerFenetresAttente();
  // Lets the windows repaint before answering; once the window is gone the answer is false.
  return FFenetre && FFenetre->Interrompu();
}

void TFichePatienceSkinnee::Masquer() {
  TFichePatience::Masquer();
  // Hiding ends the window's modality and, through hideEvent, marks it as interrupted.
  if (FFenetre) FFenetre->hide();
}

void InstallerFichePatienceSkinnee() {
  // From here on, every wait window the application creates is a TFichePatienceSkinnee built from
  // the same arguments.
  DefinirFabriqueFichePatience([](const QString& ACaption, const QString& ATexte, bool AOccupe, bool AJaugeVisible,
                                  bool ABoutonInterrompre, bool APanneauTrace, bool APlusRecentEnTete) -> TFichePatience* {
    return Creer<TFichePatienceSkinnee>(ACaption, ATexte, AOccupe, AJaugeVisible, ABoutonInterrompre, APanneauTrace,
                                        APlusRecentEnTete);
  });
}
