#pragma once
// The connection dialog: the administrator gives a login and a password to unlock protected
// commands. DemanderConnexion runs the tries (three failures at most) against the connected-user
// service's login check, through a prompt interface so that the rules run without widgets;
// TPasswordDlgSkinee is the skinned dialog that implements it. ConfirmerIdentiteUtilisateur
// confirms who runs a command and checks that user's rights for it.
//
// Every failed try is journalled (category "Sécurité", priority "EchecSecurite", the login only)
// and followed by a pause that doubles with each failure in a row, across calls, up to 30 s; a
// success ends the series. The pause holds back the next check only: the dialog comes back at once
// with its OK button refusing a try until the pause is over, a try made without the dialog waits for
// it, and the program runs on meanwhile. Passwords are upper-cased before the check, as the stored
// ones were: the stored form is kept. The typed password is wiped after each try: the edit's own
// buffer and every copy made here are overwritten before they are released.

#include "chaines_ressources.h"
#include "forme_arrondie.h"
#include "login_chiffre.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class IOperationsUtilisateurConnecte;
class TBaseXiUtilisateurs;
class TVmbsSkinButton;
class TVmbsSkinEdit;
class TVmbsSkinPasswordEdit;
class QLabel;

ORB_CHAINE_RESSOURCE(Connexion_RS_Identification, "Connexion", "Connexion_RS_Identification", "Identification");
ORB_CHAINE_RESSOURCE(Connexion_RS_IdentifiantConnexion, "Connexion", "Connexion_RS_IdentifiantConnexion",
                     "Identifiant de connexion");
ORB_CHAINE_RESSOURCE(Connexion_RS_MotDePasse, "Connexion", "Connexion_RS_MotDePasse", "Mot de passe");
// Validated with an empty login: the dialog says why and stays on the login.
ORB_CHAINE_RESSOURCE(Connexion_RS_LoginVide, "Connexion", "Connexion_RS_LoginVide",
                     "Saisissez votre identifiant de connexion : il ne peut pas être vide.");
ORB_CHAINE_RESSOURCE(Connexion_RS_Valider, "Connexion", "Connexion_RS_Valider", "Valider");
ORB_CHAINE_RESSOURCE(Connexion_RS_Annuler, "Connexion", "Connexion_RS_Annuler", "Annuler");
ORB_CHAINE_RESSOURCE(Connexion_RS_ProfilRefuse, "Connexion", "Connexion_RS_ProfilRefuse",
                     "Cet utilisateur n'est affecté à aucun profil d'utilisation.");
ORB_CHAINE_RESSOURCE(Connexion_RS_LoginIncorrect, "Connexion", "Connexion_RS_LoginIncorrect",
                     "Identifiant ou mot de passe incorrect !");
ORB_CHAINE_RESSOURCE(Connexion_RS_AucuneAutorisation, "Connexion", "Connexion_RS_AucuneAutorisation",
                     "Vous n'avez aucune autorisation pour ce planning.");
ORB_CHAINE_RESSOURCE(Connexion_RS_AutorisationsInsuffisantes, "Connexion", "Connexion_RS_AutorisationsInsuffisantes",
                     "Vous n'avez pas les autorisations suffisantes pour activer cette commande.");
ORB_CHAINE_RESSOURCE(Connexion_RS_PasAdministrateur, "Connexion", "Connexion_RS_PasAdministrateur",
                     "Vous n'avez pas les autorisations pour administrer un planning.");
ORB_CHAINE_RESSOURCE(Connexion_RS_EchecConnexion, "Connexion", "Connexion_RS_EchecConnexion",
                     "Échec d'identification pour l'identifiant \"%s\"");
void DeclarerChainesConnexion();

// What DemanderConnexion asks of its dialog.
class IDemandeConnexion {
 public:
  virtual ~IDemandeConnexion() = default;
  // The texts the dialog starts with; with AMotDePasseSeul the login cannot be changed.
  virtual void Preparer(const QString& ALogin, const QString& AMotDePasse, bool AMotDePasseSeul) = 0;
  // Shows the dialog and waits: true for OK.
  virtual bool Demander() = 0;
  virtual QString Login() const = 0;
  virtual QString MotDePasse() const = 0;
  // Wipes the password typed.
  virtual void EffacerMotDePasse() = 0;
  // Tells the user why a try failed (a message box).
  virtual void Signaler(const QString& AMessage) = 0;
};

// What DemanderConnexion runs against; an empty field takes the process's own.
struct TContexteConnexion {
  // The connected-user service (the registered one when nil).
  IOperationsUtilisateurConnecte* Service = nullptr;
  // The user base (the registered manager's when nil).
  TBaseXiUtilisateurs* Base = nullptr;
  // The "autologin" switch (the command line's when unset).
  std::optional<bool> AutoLogin;
  // The pause after a failure, in milliseconds, waited for at once (when unset, the next check waits
  // for its end and the dialog's OK refuses a try until then, the program running on).
  std::function<void(int AMillisecondes)> Attendre;
};

// The number of tries, and the wait after the n-th failure in a row.
inline constexpr int NombreEssaisConnexion = 3;
int DelaiApresEchecsConnexion(int AEchecsSuccessifs);
// What is left of the pause after the last failure, in milliseconds (0: a try may be checked).
int PauseRestanteConnexion();
// Overwrites a text's buffer with zeros, shared copies included, then empties the text.
void EffacerTexteEnPlace(QString& ATexte);

// The login of the last user connected through DemanderConnexion (enciphered, in memory only).
const TypeLoginCrypte& DernierLogin();
// Forgets it, and the run of failures.
void OublierDernierLogin();

// The user's identifier, 0 when no login succeeded (ANumeroUtilisateur: his article number).
uint32_t DemanderConnexion(IDemandeConnexion& ADialog, const QString& ALogin, bool AConnecter, bool AMotDePasseSeul,
                           const QString& APassword, uint32_t& ANumeroUtilisateur,
                           const TContexteConnexion& AContexte = {});

// AType: 0 the supervisor only, 1 a command on the plannings of the server profile ANumeroProfil,
// 2 planning administration.
bool ConfirmerIdentiteUtilisateur(IDemandeConnexion& ADialog, uint32_t ANumeroProfil, int AType, bool AConnecter,
                                  uint32_t& ANumeroUtilisateur, const TContexteConnexion& AContexte = {});

// The skinned dialog: two edits and two buttons in a rounded form.
class TPasswordDlgSkinee : public TVmSkinFormArrondie, public IDemandeConnexion {
 public:
  explicit TPasswordDlgSkinee(QWidget* AParent = nullptr);
  void Initialiser() override;

  void Preparer(const QString& ALogin, const QString& AMotDePasse, bool AMotDePasseSeul) override;
  bool Demander() override;
  QString Login() const override;
  QString MotDePasse() const override;
  void EffacerMotDePasse() override;
  void Signaler(const QString& AMessage) override;

  TVmbsSkinEdit* EditLogin() const { return FEditLogin; }
  TVmbsSkinPasswordEdit* EditMotDePasse() const { return FEditMotDePasse; }
  TVmbsSkinButton* OKBtn() const { return FOKBtn; }
  TVmbsSkinButton* CancelBtn() const { return FCancelBtn; }

 protected:
  void showEvent(QShowEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void Disposer();
  // With the login to type and nothing typed in it: says so, puts the focus on it and answers true.
  bool RefuserLoginVide();
  QLabel* FLabel1 = nullptr;
  QLabel* FLabel2 = nullptr;
  TVmbsSkinEdit* FEditLogin = nullptr;
  TVmbsSkinPasswordEdit* FEditMotDePasse = nullptr;
  TVmbsSkinButton* FOKBtn = nullptr;
  TVmbsSkinButton* FCancelBtn = nullptr;
};
