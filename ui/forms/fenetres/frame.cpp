/*
 * Carries out the frames' second phase and their skin binding. Construire builds the content under
 * the loading flag, then calls Loaded. The skinned frame's event handler passes show, polish and
 * parent changes to its skin relay only once loading is over, and fires OnDestroy just before a
 * deferred deletion.
 */
#include "frame.h"

namespace {

// Setting the Window role alone would not show: auto-fill makes the widget paint its background
// with that colour.
void FramePrendreCouleur(QWidget* AControle, TColor ACouleur) {
  QPalette p = AControle->palette();
  p.setColor(QPalette::Window, VersQColor(ACouleur));
  AControle->setPalette(p);
  AControle->setAutoFillBackground(true);
}

}  // namespace

void TVmCustomFrame::Construire() {
  // Raised while ChargerRessourceFiche runs, so TVmSkinFrame::event ignores the show, polish and
  // paint events that building the content causes. It is lowered before Loaded, so Loaded's
  // handlers already see a standing frame.
  FEnChargement = true;
  const bool contenu = ChargerRessourceFiche();
  if (!contenu) resize(320, 240);
  FEnChargement = false;
  Loaded();
}

TVmSkinFrame::TVmSkinFrame(QWidget* AParent) : TVmCustomFrame(AParent), TRelaisSkinnable(this) {
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) { AppliquerSkinData(ASkinData); });
}

TVmSkinFrame::~TVmSkinFrame() { DeclencherOnDestroy(); }

void TVmSkinFrame::DeclencherOnDestroy() {
  // Both the destructors and a deferred deletion call this; the flag keeps the handler to a single
  // call.
  if (FOnDestroyDeclenche) return;
  FOnDestroyDeclenche = true;
  if (OnDestroy) OnDestroy(this);
}

void TVmSkinFrame::Construire(TVmbsSkinData* ASkinData) {
  TVmCustomFrame::Construire();
  setObjectName(QString());
  if (ASkinData != nullptr) FSkin.SetVmSkinData(ASkinData);
  if (OnCreate) OnCreate(this);
}

void TVmSkinFrame::Loaded() {
  if (OnLoaded) OnLoaded(this);
}

bool TVmSkinFrame::event(QEvent* AEvenement) {
  if (AEvenement->type() == QEvent::DeferredDelete) {
    // The deletion comes next: the handler sees the frame whole.
    DeclencherOnDestroy();
    return TVmCustomFrame::event(AEvenement);
  }
  switch (AEvenement->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::Show:
      // Not while the content is being built: the frame is skinned once it stands.
      if (!FEnChargement) FSkin.TraiterEvenement(AEvenement);
      break;
    case QEvent::Paint:
      if (!FEnChargement) FSkin.InitSiNecessaire();
      break;
    default:
      break;
  }
  const bool r = TVmCustomFrame::event(AEvenement);
  // Checked after the base handling, so OnShowingChanged sees the frame's new visibility.
  if ((AEvenement->type() == QEvent::ShowToParent || AEvenement->type() == QEvent::HideToParent) && OnShowingChanged)
    OnShowingChanged(this);
  return r;
}

void TVmSkinFrame::AppliquerSkinData(TVmbsSkinData* ASkinData) {
  FramePrendreCouleur(this, ASkinData->SkinJeuxCouleurs().CouleurLight);
  if (OnPostInitSkinData) OnPostInitSkinData(ASkinData);
}

TVmSkinPanelArrondi::TVmSkinPanelArrondi(QWidget* AParent) : TVmCustomPanelArrondi(AParent), TRelaisSkinnable(this) {
  FSkin.SetOnInitialiseSkinData([this](TVmbsSkinData* ASkinData) {
    const TJeuxCouleurs& jeu = ASkinData->SkinJeuxCouleurs();
    FramePrendreCouleur(this, jeu.CouleurLight);
    TVmCouleurActive bord(this);
    bord.SetCouleurActive(jeu.CouleurFoncee);
    bord.SetCouleurInactive(jeu.CouleurFoncee);
    SetCouleurBordure(bord);
  });
}

// Unlike TVmSkinFrame there is no loading phase here, so every event goes to the relay.
bool TVmSkinPanelArrondi::event(QEvent* AEvenement) {
  FSkin.TraiterEvenement(AEvenement);
  if (AEvenement->type() == QEvent::Paint) FSkin.InitSiNecessaire();
  return TVmCustomPanelArrondi::event(AEvenement);
}
