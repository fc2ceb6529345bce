#pragma once
// The mail settings window: the sender's identity and the kept copies in its own fields, the
// server part in TFrameParametresMessagerie (also used by the mail profiles window). It tests the
// settings against the server, takes the server part from a mail profile of the controller, and
// tests the connection to the SMS service.
//
// The trace of a test asked with Ctrl+Alt holds the exchange with the server (the login and the
// password are masked by the client): it is written in the user's data folder, readable by its
// owner only. A port that is not a number from 1 to 65535 is refused by the checks.
//
// Messages go through OnMessage (by default the message service), opening the trace through
// OnOuvrirFichier (by default the desktop's "open"), so that a test can watch them.

#include "case_a_cocher.h"
#include "chaines_ressources.h"
#include "controles_pack.h"
#include "frame.h"
#include "forme_arrondie.h"
#include "parametres_internet.h"
#include "menu_popup.h"
#include "profils_messagerie.h"

#include <QLabel>

#include <functional>

class QWidget;
class TCustomTraceur;

ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Titre, "FicheParametresInternet", "Titre", "Paramètres de connexion");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_NomVide, "FicheParametresInternet", "NomVide",
                     "Vous devez spécifier le nom de l'expéditeur.");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_EmailVide, "FicheParametresInternet", "EmailVide",
                     "Vous devez spécifier l'adresse électronique de l'expéditeur.");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_CopiesVide, "FicheParametresInternet", "CopiesVide",
                     "Vous devez spécifier l'adresse électronique de destination des copies.");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_ServeurVide, "FrameParametresMessagerie", "ServeurVide",
                     "Vous devez spécifier le nom ou l'adresse IP du serveur de messagerie.");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_IdentifiantVide, "FrameParametresMessagerie", "IdentifiantVide",
                     "Vous devez spécifier un identifiant pour la connexion au serveur de messagerie.");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_PortInvalide_S, "FrameParametresMessagerie", "PortInvalide",
                     "Le numéro de port du serveur de messagerie doit être un nombre de 1 à 65535 (%s).");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_AuthentificationEnClair, "FrameParametresMessagerie",
                     "AuthentificationEnClair",
                     "Attention : sans chiffrement, l'identifiant et le mot de passe passent en clair sur le réseau.");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_Secondes_D, "FrameParametresMessagerie", "Secondes", "%d secondes");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_SmtpReussi, "FicheParametresInternet", "SmtpReussi",
                     "La connexion avec le serveur de messagerie a pu être établie à partir de ce poste.");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_SmtpEchoue, "FicheParametresInternet", "SmtpEchoue",
                     "La connexion avec le serveur de messagerie a échoué");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_SmsReussi, "FicheParametresInternet", "SmsReussi",
                     "La communication avec le serveur de SMS a pu être établie à partir de ce poste");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_SmsReussiTexte, "FicheParametresInternet", "SmsReussiTexte",
                     "Vous pourrez envoyer des SMS dès que le numéro d'identification sera renseigné dans "
                     "« Paramètres > Etablissement > Identité ».");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_SmsImpossible, "FicheParametresInternet", "SmsImpossible",
                     "L'envoi de SMS est impossible");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_ConseilsProxy_SSD, "FicheParametresInternet", "ConseilsProxy",
                     "- Si vous utilisez un proxy, vérifiez que ce dernier est bien déclaré dans les paramètres "
                     "internet de windows.\r\nDans une version précédente vous aviez déclaré le proxy : %1:s sur le "
                     "port %2:d\r\nCe dernier n'est pas déclaré dans les paramètres internet de windows.\r\nAllez dans "
                     "« Panneau de configuration > Options internet > Connexion > Paramètres réseau ».\r\nEt "
                     "reportez-y l'adresse et le numéro de port ci-dessus avant de relancer le test d'envoi de "
                     "SMS.\r\n\r\n- Vérifiez que votre anti-virus ne bloque pas le processus %0:s.\r\n\r\n- Vérifiez "
                     "que le pare-feu de votre ordinateur autorise le processus %0:s à utiliser le port http "
                     "(80).\r\n\r\n- Le cas échéant, vérifiez que le pare-feu de votre réseau ne filtre pas ce qui "
                     "transite par le port http (80).");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Conseils_S, "FicheParametresInternet", "Conseils",
                     "- Si vous utilisez un proxy, vérifiez que ce dernier est bien déclaré dans les paramètres "
                     "internet de windows.\r\n  Allez dans « Panneau de configuration > Options internet > Connexion "
                     "> Paramètres réseau ».\r\n\r\n- Vérifiez que votre anti-virus ne bloque pas le processus "
                     "%0:s.\r\n\r\n- Vérifiez que le pare-feu de votre ordinateur autorise le processus %0:s à "
                     "utiliser le port http (80).\r\n\r\n- Le cas échéant, vérifiez que le pare-feu de votre réseau "
                     "ne filtre pas ce qui transite par le port http (80).");

// The captions of the frame and of the window.
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_ServeurSmtp, "FrameParametresMessagerie", "LabelServeurSMTP",
                     "Courrier sortant (SMTP) :");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_PortSmtp, "FrameParametresMessagerie", "LabelPortSMTP",
                     "Numéro de port du courrier sortant (SMTP) :");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_Timeout, "FrameParametresMessagerie", "LabelTimeout",
                     "Délai d'attente du serveur :");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_RequiertAuthentification, "FrameParametresMessagerie",
                     "CheckBoxRequiertAuthentification", "Mon serveur requiert une authentification");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_NomCompte, "FrameParametresMessagerie", "LabelNomCompteSMTP",
                     "Nom de compte :");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_MotDePasse, "FrameParametresMessagerie", "LabelMotDePasseSMTP",
                     "Mot de passe :");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_GroupeTLS, "FrameParametresMessagerie", "GroupBoxTLS",
                     "Chiffrement de la communication avec TLS (SSL)");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_TLSImplicite, "FrameParametresMessagerie", "rbTLSImplicite",
                     "Communication chiffrée dès la connexion");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_TLSExplicite, "FrameParametresMessagerie", "rbTLSExplicite",
                     "Communication chiffrée sur demande du serveur (commande STARTTLS)");
ORB_CHAINE_RESSOURCE(FrameParametresMessagerie_RS_IgnorerStartTls, "FrameParametresMessagerie", "rbIgnorerStartTls",
                     "Communication non chiffrée");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_EnvoiEmails, "FicheParametresInternet", "GroupBoxSmtp",
                     "Envoi d'e-mails");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_ParametresUtilisateurs, "FicheParametresInternet",
                     "PuceParametresUtilisateurs", "Paramètres utilisateurs");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Nom, "FicheParametresInternet", "LabelNom", "Nom :");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Email, "FicheParametresInternet", "LabelEmail",
                     "Adresse de messagerie :");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Reponse, "FicheParametresInternet", "LabelReply",
                     "Adresse de réponse :");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_ConserverUneCopie, "FicheParametresInternet", "CBConserverUneCopie",
                     "Conserver une copie des e-mails envoyés dans la boite mail :");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_EnCopieCachee, "FicheParametresInternet", "CBEnCopieCachee",
                     "Masquer les adresses des destinataires des e-mails (Copie Cachée)");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_ParametresServeur, "FicheParametresInternet",
                     "PuceParametresServeurSMTP", "Paramètres du serveur de messagerie");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_RecuperationProfils, "FicheParametresInternet",
                     "BtnRecuperationProfils", "Récupérer un profil de messagerie");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_TesterSmtp, "FicheParametresInternet", "BtnTesterSmtp",
                     "Tester les paramètres de messagerie");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_EnvoiSms, "FicheParametresInternet", "GroupBoxSMS", "Envoi de SMS");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_TesterSms, "FicheParametresInternet", "BtnTesterSMS",
                     "Tester l'envoi de SMS");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Annuler, "FicheParametresInternet", "BtnAnnuler", "Annuler");
ORB_CHAINE_RESSOURCE(FicheParametresInternet_RS_Valider, "FicheParametresInternet", "BtnValider", "Valider");

// The trace file of a test asked with Ctrl+Alt.
inline constexpr const char16_t* NomTraceTestSmtp = u"TestParametresSmtp.log";
// Its place: the user's data folder (created when missing); empty when there is none.
QString CheminTraceTestSmtp();

// A message box of a messaging window: title, text, error (the error sign, messages_service.h),
// else an information.
using TypeMessageFenetreMessagerie = std::function<void(const QString& ATitre, const QString& ATexte, bool AErreur)>;
void MessageFenetreMessagerie(const QString& ATitre, const QString& ATexte, bool AErreur);

// Sizes a rounded window so that its client area is AWidth x AHeight.
void AjusterClientFenetreMessagerie(TVmCustomFormArrondie* AFiche, int ALargeur, int AHauteur);
// A label in the forms' font of the skin data ("Arial" 8 points), sized to its text, at (AX, AY).
QLabel* EtiquetteFenetreMessagerie(QWidget* AParent, const QString& ATexte, int AX, int AY, bool AGras = false);
// A skinned button sized to its caption.
TVmbsSkinButton* BoutonFenetreMessagerie(QWidget* AParent, const QString& ACaption);

class TFrameParametresMessagerie : public TVmSkinFrame {
 public:
  explicit TFrameParametresMessagerie(QWidget* AParent = nullptr);

  // The server part (server, port, time-out, TLS choice, login, password, authentication).
  void EcrireServeur(const TypeParametresSmtp& AParametres);
  // Reads the server part into AParametres; a port that is not a number raises EConvertError.
  void LireServeur(TypeParametresSmtp& AParametres) const;
  // The checks of the server part: false with the message and the control to focus.
  bool Verifier(QString& AMessage, QWidget*& AFocus);

  QLabel* LabelServeurSMTP = nullptr;
  TVmbsSkinEdit* EditSmtp = nullptr;
  QLabel* LabelPortSMTP = nullptr;
  TVmbsSkinEdit* EditPortSmtp = nullptr;
  QLabel* LabelTimeout = nullptr;
  TVmbsSkinSlider* RegletteTimeout = nullptr;
  QLabel* LabelValeurTimeout = nullptr;
  TVmSkinCheckBox* CheckBoxRequiertAuthentification = nullptr;
  TVmbsSkinPanel* PanelAuthentificationSMTP = nullptr;
  QLabel* LabelNomCompteSMTP = nullptr;
  TVmbsSkinEdit* EditNomCompteSMTP = nullptr;
  QLabel* LabelMotDePasseSMTP = nullptr;
  TVmbsSkinEdit* EditMotDePasseSMTP = nullptr;
  TVmbsSkinPanel* GroupBoxTLS = nullptr;
  TVmSkinRadioButton* rbTLSImplicite = nullptr;
  TVmSkinRadioButton* rbTLSExplicite = nullptr;
  TVmSkinRadioButton* rbIgnorerStartTls = nullptr;
  // Shown while authentication goes with the plain connection.
  QLabel* LabelAvertissementClair = nullptr;

 protected:
  bool ChargerRessourceFiche() override;

 private:
  void AfficherDelai();
  void AfficherAvertissementClair();
};

class TFicheParametresInternet : public TVmSkinFormArrondie {
 public:
  explicit TFicheParametresInternet(QWidget* AParent = nullptr);
  void Initialiser() override;

  void ChargerParametres(const TypeParametresSmtp& AParametres);
  // The window's settings; a port that is not a number raises EConvertError.
  TypeParametresSmtp LireParametres() const;
  // The checks in their order; the first failure focuses its control and shows its message.
  bool VerifierSaisies();

  // The buttons' actions.
  void Valider();
  // AAvecTrace: the test was asked with Ctrl+Alt.
  void TesterSmtp(bool AAvecTrace);
  void TesterSms();
  // The profiles the popup offers; the button shows when there is at least one.
  void SetProfils(const TArrayProfilMessagerie& AProfils);
  const TArrayProfilMessagerie& Profils() const { return FProfils; }
  // A profile of the popup chosen: its server part goes into the frame.
  void ChoisirProfil(int AIndex);
  void SetTraceur(TCustomTraceur* ATraceur) { FTraceur = ATraceur; }

  TypeMessageFenetreMessagerie OnMessage = &MessageFenetreMessagerie;
  std::function<void(const QString& AFichier)> OnOuvrirFichier;

  TVmbsSkinPanel* GroupBoxSmtp = nullptr;
  QLabel* PuceParametresUtilisateurs = nullptr;
  QLabel* LabelNom = nullptr;
  TVmbsSkinEdit* EditName = nullptr;
  QLabel* LabelEmail = nullptr;
  TVmbsSkinEdit* EditEmail = nullptr;
  QLabel* LabelReply = nullptr;
  TVmbsSkinEdit* EditReplyTo = nullptr;
  TVmSkinCheckBox* CBConserverUneCopie = nullptr;
  TVmbsSkinEdit* EditAdresseDesCopies = nullptr;
  TVmSkinCheckBox* CBEnCopieCachee = nullptr;
  QWidget* PanelServeurSMTP = nullptr;
  QLabel* PuceParametresServeurSMTP = nullptr;
  TVmbsSkinButton* BtnRecuperationProfils = nullptr;
  TFrameParametresMessagerie* Frame = nullptr;
  TVmbsSkinButton* BtnTesterSmtp = nullptr;
  TVmSkinPopupMenu* PopupChoixChoixProfil = nullptr;
  TVmbsSkinPanel* GroupBoxSMS = nullptr;
  TVmbsSkinButton* BtnTesterSMS = nullptr;
  QWidget* PanelBoutons = nullptr;
  TVmbsSkinButton* BtnAnnuler = nullptr;
  TVmbsSkinButton* BtnValider = nullptr;

 protected:
  void showEvent(QShowEvent* AEvenement) override;

 private:
  void Disposer();
  void OuvrirMenuProfils();
  bool FConfirmes = false;
  TCustomTraceur* FTraceur = nullptr;
  TArrayProfilMessagerie FProfils;
};

class TDemandeParametresInternet {
 public:
  TDemandeParametresInternet() = delete;
  // Shows the window modally on the settings; true, with the settings replaced, when validated.
  static bool EditerParametres(TypeParametresSmtp& AParametres, TCustomTraceur* ATraceur);
};

// The completion of incomplete settings by the window, for the settings storage.
void InstallerCompletionParametresSmtp();

// The main window's mail settings command: the stored settings in the window, written back when
// validated.
bool EditerParametresSmtp();
