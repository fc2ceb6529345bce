/*
 * Keeps two program-wide lists and routes every message box through them: the queue of boxes
 * waiting to show, and the stack of boxes shown modally. Afficher either shows a box at once and
 * then empties the queue, or queues the box and lets a flush show it, after the boxes on screen
 * finish. CreerMessage builds each box in a fixed order, and the makers hand the boxes back to
 * their caller.
 */
#include "messages.h"

#include "images.h"
#include "information_application.h"
#include "jeux_couleurs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <deque>
#include <vector>

namespace {

// The boxes waiting to be shown, and the boxes on screen, for the whole program.
std::deque<QPointer<TVmCustomMessage>>& MessagesFile() {
  static std::deque<QPointer<TVmCustomMessage>> file;
  return file;
}

std::vector<QPointer<TVmCustomMessage>>& MessagesAffiches() {
  static std::vector<QPointer<TVmCustomMessage>> liste;
  return liste;
}

// True while a flush waits in the event queue, so any number of non-modal boxes posted together
// cause a single flush.
bool MessagesVidangePostee = false;

// Searches from the newest entry and skips deleted and hidden boxes, so a box already closed but
// not yet popped does not count as on screen.
TVmCustomMessage* MessageVisibleLePlusRecent() {
  auto& liste = MessagesAffiches();
  for (auto it = liste.rbegin(); it != liste.rend(); ++it)
    if (*it && (*it)->isVisible()) return it->data();
  return nullptr;
}

int MessageMontrerModal(TVmCustomMessage* AMessage) {
  MessagesAffiches().emplace_back(AMessage);
  const int resultat = AMessage->ShowModal();
  // The last entry is this box's own, because any box shown inside its ShowModal has been popped
  // before ShowModal returns.
  MessagesAffiches().pop_back();
  return resultat;
}

void MessagePosterVidange() {
  if (MessagesVidangePostee) return;
  MessagesVidangePostee = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        MessagesVidangePostee = false;
        // A tracked box still on screen leaves the queue alone: every path that shows one through
        // MessageMontrerModal goes on to empty the queue once it returns.
        if (MessageVisibleLePlusRecent() == nullptr) AfficherMessagesEnAttente();
      },
      Qt::QueuedConnection);
}

}  // namespace

void DeclarerChainesMessages() {
  TCatalogueChaines::Declarer(
      {&VmMessages_VmMessageInformation, &VmMessages_VmMessageConfiramtion, &VmMessages_VmMessageErreur});
}

QString TitreApplicationMessages() {
  if (const TRef<IInformationApplication> information = GetInformationApplication())
    return information->GetNomApplication();
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TVmCustomMessage::CreerMessage(TVmBDBoutons ABoutons, const QString& ACaption, TVmCustomFrameClass AClasseCadre,
                                    TVmbsSkinData* ASkinData) {
  // Runs after construction, so the virtual style and image steps reach the subclass overrides;
  // the size is taken last, once band, icon and frame are set.
  Initialiser();
  InitialiserBoite(ABoutons, ACaption, AClasseCadre, QImage(), ASkinData);
  InitialiserStyle();
  InitialiserImage();
  AjusterAuContenu();
}

void TVmCustomMessage::InitialiserStyle() {
  if (TVmCustomPanelTitre* barre = BarreDeTitre()) {
    barre->SetBoutonFermer(false);
    QFont police = barre->font();
    police.setPointSize(9);
    police.setBold(true);
    barre->SetPolice(police, 0x000000);
  }
  QPalette p = PanelContenu()->palette();
  p.setColor(QPalette::Window, Qt::white);
  PanelContenu()->setPalette(p);
  PanelContenu()->SetParentRayonCourbure(true);
  PanelContenu()->SetParentCoinsArrondis(true);
  SetBordureContenu(6);
  SetBordure(true);
  SetLargeurBordure(3);
  // The skin's colour set when the box has skin data, else the mouse colour set; the callback
  // below keeps its own copy of the mouse colour set.
  const TJeuxCouleurs souris = JeuCouleursSouris();
  const TJeuxCouleurs jeu = GetVmSkinData() ? GetVmSkinData()->SkinJeuxCouleurs() : souris;
  SetOnInitialiseSkinData([this, souris](TVmbsSkinData* ASkin) {
    SetColor(ASkin->SkinJeuxCouleurs().CouleurLight);
    GetCouleurBordure()->SetCouleurActive(souris.CouleurFoncee);
    GetCouleurBordure()->SetCouleurInactive(souris.CouleurFoncee);
    DisposerBoutons();
  });
  FCouleurBandeau = jeu.CouleurClaire;
  SetColor(jeu.CouleurLight);
  GetCouleurBordure()->SetCouleurActive(jeu.CouleurFoncee);
  GetCouleurBordure()->SetCouleurInactive(jeu.CouleurFoncee);
  if (BarreDeTitre()) BarreDeTitre()->SetColor(FCouleurBandeau);
  // The base never queues; a subclass that queues sets FEnFile after calling this, since this line
  // resets it.
  FEnFile = false;
}

void TVmCustomMessage::DonnerFocusBoutonDefaut() {
  TVmbsSkinButton* bouton = nullptr;
  // Fermer gets the focus only when it is the box's sole button; otherwise Yes gets it if present,
  // and without either the button row takes it.
  if (Boutons() == TVmBDBoutons{VmBFermer})
    bouton = Bouton(VmBFermer);
  else if (Boutons().Contient(VmBYes))
    bouton = Bouton(VmBYes);
  if (bouton)
    bouton->setFocus();
  else if (PanelBoutons())
    PanelBoutons()->setFocus();
}

void TVmCustomMessage::showEvent(QShowEvent* AEvenement) {
  TVmSkinBoiteDeDialogue::showEvent(AEvenement);
  DonnerFocusBoutonDefaut();
}

int TVmCustomMessage::Afficher(bool AModal) {
  // A queued box always goes to the back of the queue, even with nothing on screen, and only a
  // flush shows it.
  if (FEnFile) {
    MessagesFile().emplace_back(this);
    if (!AModal) {
      // The box is deleted once it closes, because the caller has already returned with mrNone.
      setAttribute(Qt::WA_DeleteOnClose);
      // Nothing may be on screen to show it afterwards: it is shown once the current event is done.
      MessagePosterVidange();
      return mrNone;
    }
    // Waits for the boxes on screen, one event loop at a time, never spinning.
    while (TVmCustomMessage* visible = MessageVisibleLePlusRecent()) {
      QEventLoop boucle;
      // Quitting on destruction too keeps the loop from waiting forever on a box deleted without
      // finishing; the connections end with the loop object.
      QObject::connect(visible, &QDialog::finished, &boucle, &QEventLoop::quit);
      QObject::connect(visible, &QObject::destroyed, &boucle, &QEventLoop::quit);
      // Each turn waits for the newest visible box only, then looks again, since boxes under it
      // may still be open.
      boucle.exec();
    }
    // This box sits behind the boxes queued before it, and those are shown and answered first.
    AfficherMessagesEnAttente();
    // The box was shown inside the flush, so its answer is read back from the button it recorded.
    return ResultatModalBDBouton(BoutonPresse());
  }
  // A box shown at once still empties the queue afterwards, so information boxes that queued
  // behind it appear as soon as it is answered.
  const int resultat = MessageMontrerModal(this);
  AfficherMessagesEnAttente();
  return resultat;
}

void TVmMessagesInformations::CreerInformation(const QString& ACaption, TVmCustomFrameClass AClasseCadre,
                                               TVmbsSkinData* ASkinData) {
  CreerMessage({VmBFermer}, ACaption, AClasseCadre, ASkinData);
  SetBoutonFermerTitre(true);
}

void TVmMessagesInformations::DonnerFocusBoutonDefaut() {
  if (TVmbsSkinButton* b = Bouton(VmBFermer))
    b->setFocus();
  else if (PanelBoutons())
    PanelBoutons()->setFocus();
}

void TVmCustomInformation::InitialiserStyle() {
  TVmMessagesInformations::InitialiserStyle();
  // Replaces the band colour the base set, then queues: information boxes wait for the boxes on
  // screen.
  FCouleurBandeau = 0x99CC99;
  if (BarreDeTitre()) BarreDeTitre()->SetColor(FCouleurBandeau);
  FEnFile = true;
}

void TVmCustomInformation::InitialiserImage() {
  if (auto image = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, QStringLiteral("MessageInformationIcone")))
    SetImage(image->Image);
}

void TVmcustomConfirmation::InitialiserStyle() {
  TVmCustomMessage::InitialiserStyle();
  FCouleurBandeau = 0x9999CC;
  if (BarreDeTitre()) BarreDeTitre()->SetColor(FCouleurBandeau);
  FEnFile = false;
}

void TVmcustomConfirmation::InitialiserImage() {
  if (auto image = ChargerGraphiqueRessource(TClasseGraphique::TVmPngImage, QStringLiteral("MessageConfirmationIcone")))
    SetImage(image->Image);
}

void TVmCustomMrFiche::InitialiserStyle() {
  TVmMessagesInformations::InitialiserStyle();
  FCouleurBandeau = 0x77E4FC;
  if (BarreDeTitre()) BarreDeTitre()->SetColor(FCouleurBandeau);
  FEnFile = false;
}

void TVmCustomMrFiche::InitialiserImage() {
  auto bande = ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("MonsieurFiche"));
  // The bitmap is read as a row of 18 x 18 squares, and the fourth square (from x = 54) becomes
  // the icon; this happens only when the row is at least 72 pixels wide, so the copy stays inside
  // it.
  if (bande && bande->Image.width() >= 4 * 18) SetImage(bande->Image.copy(3 * 18, 0, 18, 18));
}

std::unique_ptr<TVmInformation> CreerInformation(QWidget* AParent, TVmCustomFrameClass AClasseCadre,
                                                 TVmbsSkinData* ASkinData) {
  auto boite = std::make_unique<TVmInformation>(AParent);
  boite->CreerInformation(LireChaine(VmMessages_VmMessageInformation) + QStringLiteral(" - ") + TitreApplicationMessages(),
                          AClasseCadre, ASkinData);
  return boite;
}

std::unique_ptr<TVmConfirmation> CreerConfirmation(QWidget* AParent, TVmBDBoutons ABoutons,
                                                   TVmCustomFrameClass AClasseCadre, TVmbsSkinData* ASkinData) {
  auto boite = std::make_unique<TVmConfirmation>(AParent);
  boite->CreerMessage(ABoutons,
                      LireChaine(VmMessages_VmMessageConfiramtion) + QStringLiteral(" - ") + TitreApplicationMessages(),
                      AClasseCadre, ASkinData);
  return boite;
}

std::unique_ptr<TVmMrFiche> CreerMrFiche(QWidget* AParent, const QString& ACaption, TVmCustomFrameClass AClasseCadre,
                                         TVmbsSkinData* ASkinData) {
  auto boite = std::make_unique<TVmMrFiche>(AParent);
  boite->CreerInformation(ACaption, AClasseCadre, ASkinData);
  return boite;
}

void AfficherMessagesEnAttente() {
  auto& file = MessagesFile();
  while (!file.empty()) {
    // The entry leaves the queue before its show, so a box queued while this one is on screen
    // joins the back and the same loop shows it next.
    QPointer<TVmCustomMessage> message = file.front();
    file.pop_front();
    // A box deleted while waiting leaves a null pointer and is skipped; each show is modal, so the
    // boxes appear one after another.
    if (message) MessageMontrerModal(message);
  }
}

// Entries whose box has since been deleted still count, until a flush pops them.
int NombreMessagesEnAttente() { return int(MessagesFile().size()); }
