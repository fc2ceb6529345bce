#pragma once
// The question to the maker's support service: the form, and the menu command that checks the mail
// server (offering the mail settings window while it does not answer), shows the form and sends the
// mail. The controller attaches neither a database nor a screen capture: the form's file panel is
// hidden and its capture panel is not shown.

#include "case_a_cocher.h"
#include "chaines_ressources.h"
#include "controles_pack.h"
#include "courrier_assistance.h"
#include "fiche_parametres_internet.h"
#include "forme_arrondie.h"
#include "memo.h"

#include <QLabel>

ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Titre, "FicheCourrierAssistance", "Titre",
                     "Poser une question au service d'assistance");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_EnvoiImpossible, "FicheCourrierAssistance", "EnvoiImpossible",
                     "Envoi impossible !");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_ChampsObligatoires, "FicheCourrierAssistance", "ChampsObligatoires",
                     "Un des champs obligatoires n'est pas rempli.");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_BaseInexistante, "FicheCourrierAssistance", "BaseInexistante",
                     "La base de données n'existe pas ou le chemin d'accès n'est pas correct.");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_BaseDeDonneesInexistante, "FicheCourrierAssistance",
                     "BaseDeDonneesInexistante", "Base de données inexistante !");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_VerifierNomBase, "FicheCourrierAssistance", "VerifierNomBase",
                     "Vérifier le nom et le chemin d'accès de la base.");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Legende, "FicheCourrierAssistance", "Legende",
                     "Les champs marqués d'un astérisque (*) sont obligatoires.");
ORB_CHAINE_RESSOURCE(
    FicheCourrierAssistance_RS_Capture, "FicheCourrierAssistance", "Capture",
    "Insérer la capture écran (Vous pouvez faire une capture à tout moment avec [Ctrl + Impr. écran])");

// The captions of the form.
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_EmailDestinataire, "FicheCourrierAssistance", "LabelEmailDest",
                     "E-Mail du destinataire :");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Contact, "FicheCourrierAssistance", "LabelContact",
                     "Nom de votre contact :");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_NomExpediteur, "FicheCourrierAssistance", "LabelNomExpediteur",
                     "Nom de l'expéditeur :");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Telephone, "FicheCourrierAssistance", "LabelTelephone", "Téléphone :");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Direct, "FicheCourrierAssistance", "RBDirect", "Direct");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Standard, "FicheCourrierAssistance", "RBStandard", "Standard");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_NomEtablissement, "FicheCourrierAssistance", "LabelNomEtablissement",
                     "Nom de l'établissement :");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_AvecBase, "FicheCourrierAssistance", "CBAvecBase",
                     "Joindre une base de données");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Parcourir, "FicheCourrierAssistance", "BtnParcourir", "Parcourir...");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Description, "FicheCourrierAssistance", "LabelDescription",
                     "Description du problème :");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Annuler, "FicheCourrierAssistance", "BtnAnnuler", "Annuler");
ORB_CHAINE_RESSOURCE(FicheCourrierAssistance_RS_Envoyer, "FicheCourrierAssistance", "BtnValider", "Envoyer");

class TFicheEnvoiCourrierAssistance : public TVmSkinFormArrondie {
 public:
  static constexpr int LongueurMaxChamp = 200;

  explicit TFicheEnvoiCourrierAssistance(QWidget* AParent = nullptr);
  void Initialiser() override;

  // Binds the object (kept, not owned) and fills every field from it. AFichierFixe: the file is
  // given and cannot be changed; AAvecCapture: the capture panel shows. The controller binds with
  // neither and leaves the file panel hidden.
  void Lier(TCourrierAssistance* ACourrier, bool AFichierFixe = false, bool AAvecCapture = false);
  // Whether the file panel shows (read when the object is bound; hidden unless asked).
  bool PanelFichierVisible = false;
  // "Envoyer": closes with OK when the object is complete, otherwise says why and focuses the field.
  void Envoyer();
  // The telephone field left or Enter pressed in it: the number kept without blanks, shown again.
  void ValiderTelephone();
  // A click in the telephone field past its first empty digit puts the caret there.
  void PlacerCurseurTelephone();
  // "Parcourir...": the file dialog; a chosen file becomes the database to send.
  void Parcourir();
  // The file field left: an existing name or none is kept, any other is refused with a message.
  void ValiderNomFichier();

  TypeMessageFenetreMessagerie OnMessage = &MessageFenetreMessagerie;

  TVmbsSkinEdit* EditEmailDest = nullptr;
  TVmbsSkinEdit* EditContact = nullptr;
  TVmbsSkinEdit* EditNomExpediteur = nullptr;
  TVmbsSkinEdit* EditTelephone = nullptr;
  TVmSkinRadioButton* RBDirect = nullptr;
  TVmSkinRadioButton* RBStandard = nullptr;
  TVmbsSkinEdit* EditNomEtablissement = nullptr;
  QWidget* PanelFichier = nullptr;
  TVmSkinCheckBox* CBAvecBase = nullptr;
  TVmbsSkinEdit* EditNomFichier = nullptr;
  TVmbsSkinButton* BtnParcourir = nullptr;
  TVmSkinMemo* MemoDescription = nullptr;
  QWidget* PanelCapture = nullptr;
  TVmSkinCheckBox* CBAvecCaptureEcran = nullptr;
  QLabel* LabelLegende = nullptr;
  TVmbsSkinButton* BtnAnnuler = nullptr;
  TVmbsSkinButton* BtnValider = nullptr;

 protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void Disposer();
  TCourrierAssistance* FCourrier = nullptr;
  bool FChargement = false;
  bool FTelephoneModifie = false;
  bool FFichierFixe = false;
  bool FVerificationFichier = false;
  QWidget* FBas = nullptr;
};

// The support question command.
bool LancerCourrierAssistanceFenetres(const TypeMessageFenetreMessagerie& AMessage = &MessageFenetreMessagerie);
// Gives the support question the clipboard's picture (TVmClipboard), taken when its object is
// initialised.
void InstallerCaptureEcranAssistance();
