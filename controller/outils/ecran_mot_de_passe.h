#pragma once
// The password change window of the supervisor (login "SPR"). The current password is checked when
// the operator validates it or leaves its field: Enter, Tab or Shift+Tab in it, a click on the new
// password or its confirmation (which its check opens), a click on another control but "Annuler"
// and the user code.
// Each check counts, a failure is journalled and followed by a pause that doubles at each failure,
// and the third failure closes the window. The new password and its confirmation open once the current one was accepted, and
// "Valider" once the confirmation equals a new password that is not empty. The password fields
// take no more characters than a stored password holds. The new password is written through the
// user treatments with the force flag. Main thread only.

#include "forme_arrondie.h"
#include "traitements_utilisateurs.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QWidget;
class TVmbsSkinButton;
class TVmbsSkinEdit;
class TVmbsSkinPasswordEdit;
class TXiUtilisateur;

// What the window needs of the user base.
class ISourceMotDePasse {
 public:
  virtual ~ISourceMotDePasse() = default;
  // The user with that login (trimmed, upper-cased), 0 when none.
  virtual uint32_t RechercherParLogin(const QString& ALogin) = 0;
  virtual QString LoginClair(uint32_t ANumero) = 0;
  // Whether the typed text is the user's password (compared without case).
  virtual bool MotDePasseEgal(uint32_t ANumero, const QString& AMotDePasse) = 0;
  virtual bool MDPModifiable(uint32_t ANumero) = 0;
  // Writes the new password; false (with what refused it) when the service refused.
  virtual TypeResultatTraitement ModifierMotDePasse(uint32_t ANumero, const QString& AMotDePasse) = 0;
};

// The source over the users table of the open base and the user treatments.
std::unique_ptr<ISourceMotDePasse> CreerSourceMotDePasse(TXiUtilisateur* AUtilisateurs);

class TEcranMotDePasse : public TVmSkinFormArrondie {
 public:
  explicit TEcranMotDePasse(QWidget* AParent = nullptr);
  ~TEcranMotDePasse() override;
  void Initialiser() override;

  // The source must be set before the window is shown, and outlive it.
  void SetSource(ISourceMotDePasse* ASource) { FSource = ASource; }
  // The information boxes (tests capture them; by default the message service).
  std::function<void(const QString& AMessage)> OnMessage;
  // The pause after a failure (ms) for its rank from 1; by default 1 s doubled each time.
  std::function<int(int AEchecs)> DelaiApresEchec;

  // Forgets the failures counted so far and any pause still due (a fresh start, as in a new process).
  static void OublierEchecs();

  int Etat() const { return FEtat; }
  int EssaisRestants() const { return FEssaisRestants; }
  uint32_t NumeroUtilisateur() const { return FNumeroUtilisateur; }
  bool EnPause() const { return FEnPause; }

  TVmbsSkinEdit* PUserName = nullptr;
  TVmbsSkinPasswordEdit* POldPassword = nullptr;
  TVmbsSkinPasswordEdit* PNewPassword = nullptr;
  TVmbsSkinPasswordEdit* PConfirmation = nullptr;
  TVmbsSkinButton* BAnnuler = nullptr;
  TVmbsSkinButton* BValider = nullptr;

  // The handlers (also called by the tests' key sequences through real key events).
  void ControlerEtatEdition();
  void BValiderClick();

 protected:
  void showEvent(QShowEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void AppliquerEtat();
  bool VerifierAncienMotDePasse();
  // A current password typed and not checked yet, which a check may accept.
  bool AncienAVerifier() const;
  void QuitterAncienMotDePasse();
  void Message(const QString& ATexte);
  void FinPause();

  ISourceMotDePasse* FSource = nullptr;
  QWidget* FPanel3 = nullptr;
  QWidget* FPanel4 = nullptr;
  QLabel* FLabels[4] = {};
  int FEtat = 0;
  uint32_t FNumeroUtilisateur = 0;
  int FEssaisRestants = 3;
  int FEchecs = 0;
  bool FAncienAccepte = false;
  bool FEnPause = false;
  bool FMiseAJour = false;
};

ORB_CHAINE_RESSOURCE(RS_TitreMotDePasse, "EcrMotDePasse", "RS_TitreMotDePasse", "Édition du mot de passe");
ORB_CHAINE_RESSOURCE(RS_CodeUtilisateur, "EcrMotDePasse", "RS_CodeUtilisateur", "Code utilisateur");
ORB_CHAINE_RESSOURCE(RS_AncienMotDePasse, "EcrMotDePasse", "RS_AncienMotDePasse", "Ancien mot de passe");
ORB_CHAINE_RESSOURCE(RS_NouveauMotDePasse, "EcrMotDePasse", "RS_NouveauMotDePasse", "Nouveau mot de passe");
ORB_CHAINE_RESSOURCE(RS_ConfirmationNouveau, "EcrMotDePasse", "RS_ConfirmationNouveau", "Confirmation du nouveau");
ORB_CHAINE_RESSOURCE(RS_Annuler, "EcrMotDePasse", "RS_Annuler", "Annuler");
ORB_CHAINE_RESSOURCE(RS_Valider, "EcrMotDePasse", "RS_Valider", "Valider");
ORB_CHAINE_RESSOURCE(RS_MdpNonModifiable, "EcrMotDePasse", "RS_MdpNonModifiable",
                     "Le mot de passe de cet utilisateur n'est pas modifiable !");
ORB_CHAINE_RESSOURCE(RS_MdpActuelIncorrect, "EcrMotDePasse", "RS_MdpActuelIncorrect", "Mot de passe actuel incorrect !");
ORB_CHAINE_RESSOURCE(RS_ConfirmationDifferente, "EcrMotDePasse", "RS_ConfirmationDifferente",
                     "La confirmation ne correspond pas au nouveau mot de passe !");
ORB_CHAINE_RESSOURCE(RS_NouveauMdpVide, "EcrMotDePasse", "RS_NouveauMdpVide",
                     "Le nouveau mot de passe ne peut pas être vide !");
ORB_CHAINE_RESSOURCE(RS_JournalEchecMdp, "EcrMotDePasse", "RS_JournalEchecMdp",
                     "Changement du mot de passe : mot de passe actuel incorrect (essai %d)");
