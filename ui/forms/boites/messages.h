#pragma once
// Message boxes: dialog boxes with a fixed look (a coloured band with an icon, a white content
// area holding a frame, a button row). Information boxes (one "&Fermer" button) never interrupt a
// box on screen: they wait in a queue, shown in arrival order once the boxes on screen are
// answered. Confirmation boxes ("&Oui", "&Non" by default) and picture boxes show at once.

#include "boite_dialogue.h"

#include <QPointer>

ORB_CHAINE_RESSOURCE(VmMessages_VmMessageInformation, "VmMessages", "VmMessages_VmMessageInformation", "Information");
ORB_CHAINE_RESSOURCE(VmMessages_VmMessageConfiramtion, "VmMessages", "VmMessages_VmMessageConfiramtion", "Confirmation");
// The caption of an error's box when its caller gives no title (messages_service.h).
ORB_CHAINE_RESSOURCE(VmMessages_VmMessageErreur, "VmMessages", "VmMessages_VmMessageErreur", "Erreur");
void DeclarerChainesMessages();

// The application's title in box captions: the application's name from the application-information
// service, else the program file's name without folder and extension.
QString TitreApplicationMessages();

class TVmCustomMessage : public TVmSkinBoiteDeDialogue {
 public:
  explicit TVmCustomMessage(QWidget* AParent = nullptr) : TVmSkinBoiteDeDialogue(AParent) {}
  // Construction of every message box: the dialog box, then the style, the icon and the size.
  void CreerMessage(TVmBDBoutons ABoutons, const QString& ACaption, TVmCustomFrameClass AClasseCadre,
                    TVmbsSkinData* ASkinData);
  virtual void InitialiserStyle();
  virtual void InitialiserImage() {}
  virtual void DonnerFocusBoutonDefaut();
  int Afficher(bool AModal) override;
  bool EnFile() const { return FEnFile; }
  TColor CouleurBandeau() const { return FCouleurBandeau; }

 protected:
  void showEvent(QShowEvent* AEvenement) override;
  bool FEnFile = false;
  TColor FCouleurBandeau = 0;
};

class TVmMessagesInformations : public TVmCustomMessage {
 public:
  using TVmCustomMessage::TVmCustomMessage;
  virtual void CreerInformation(const QString& ACaption, TVmCustomFrameClass AClasseCadre, TVmbsSkinData* ASkinData);
  void DonnerFocusBoutonDefaut() override;
};

class TVmCustomInformation : public TVmMessagesInformations {
 public:
  using TVmMessagesInformations::TVmMessagesInformations;
  void InitialiserStyle() override;
  void InitialiserImage() override;
};
using TVmInformation = TVmCustomInformation;

class TVmcustomConfirmation : public TVmCustomMessage {
 public:
  using TVmCustomMessage::TVmCustomMessage;
  void InitialiserStyle() override;
  void InitialiserImage() override;
};
using TVmConfirmation = TVmcustomConfirmation;

class TVmCustomMrFiche : public TVmMessagesInformations {
 public:
  using TVmMessagesInformations::TVmMessagesInformations;
  void InitialiserStyle() override;
  void InitialiserImage() override;
};
using TVmMrFiche = TVmCustomMrFiche;

// The makers (the constructors of the boxes).
std::unique_ptr<TVmInformation> CreerInformation(QWidget* AParent, TVmCustomFrameClass AClasseCadre = nullptr,
                                                 TVmbsSkinData* ASkinData = nullptr);
std::unique_ptr<TVmConfirmation> CreerConfirmation(QWidget* AParent, TVmBDBoutons ABoutons = {VmBYes, VmBNo},
                                                   TVmCustomFrameClass AClasseCadre = nullptr,
                                                   TVmbsSkinData* ASkinData = nullptr);
std::unique_ptr<TVmMrFiche> CreerMrFiche(QWidget* AParent, const QString& ACaption = QString(),
                                         TVmCustomFrameClass AClasseCadre = nullptr, TVmbsSkinData* ASkinData = nullptr);

// Shows every queued box, oldest first.
void AfficherMessagesEnAttente();
// The number of boxes waiting (for the program's checks and the tests).
int NombreMessagesEnAttente();
