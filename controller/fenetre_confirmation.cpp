/*
 * Runs the toolkit's identity confirmation through a connection dialog and turns the confirmed
 * user's number into the user's Ident. ConfirmationIdentiteFenetre gives the core a function that
 * makes a fresh password dialog at each call. That function wraps the dialog in
 * TDemandeConfirmationControleur so it carries the confirmation's caption, and frees it on return.
 */
#include "fenetre_confirmation.h"

#include "gestion_skin.h"
#include "gestionnaire_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

uint32_t ConfirmerIdentiteControleur(IDemandeConnexion& ADialog, TypeModeConfirmation AMode, uint32_t APlanning,
                                     const TContexteConnexion& AContexte) {
  uint32_t numero = 0;
  // A refused or cancelled confirmation returns 0 at once; numero is meaningful only on success.
  if (!ConfirmerIdentiteUtilisateur(ADialog, APlanning, static_cast<int>(AMode), false, numero, AContexte)) return 0;
  // The context's base comes first; the user-base service's base is used only when the context has
  // none.
  TBaseXiUtilisateurs* base = AContexte.Base;
  if (!base) {
    const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
    base = gestion ? gestion->GetBaseXi() : nullptr;
  }
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  // No users' table or a zero number gives 0, the same answer as a refusal.
  return utilisateurs && numero != 0 ? utilisateurs->IdentParNumero(numero) : 0;
}

namespace {
// The dialog under the caption of the confirmation, set once the connection prepared it (which
// gives it its own).
class TDemandeConfirmationControleur : public IDemandeConnexion {
 public:
  static QString Caption() { return LireChaine(FormServeurLicences_RS_ConfirmationMotDePasse); }
  explicit TDemandeConfirmationControleur(TPasswordDlgSkinee& ADialog) : FDialog(ADialog) {}
  void Preparer(const QString& ALogin, const QString& AMotDePasse, bool AMotDePasseSeul) override {
    FDialog.Preparer(ALogin, AMotDePasse, AMotDePasseSeul);
    // Preparer gives the dialog a caption of its own, so the confirmation's caption is set after
    // it.
    FDialog.SetCaption(Caption());
  }
  // The dialog names itself each time it is shown: the confirmation's caption comes back once
  // it is on screen.
  bool Demander() override {
    // The zero-delay timer fires once the dialog's own loop runs, after the dialog has named
    // itself. It is bound to the dialog, so it is dropped if the dialog goes first.
    QTimer::singleShot(0, &FDialog, [dialog = &FDialog] { dialog->SetCaption(Caption()); });
    return FDialog.Demander();
  }
  QString Login() const override { return FDialog.Login(); }
  QString MotDePasse() const override { return FDialog.MotDePasse(); }
  void EffacerMotDePasse() override { FDialog.EffacerMotDePasse(); }
  void Signaler(const QString& AMessage) override { FDialog.Signaler(AMessage); }

 private:
  // A reference: the dialog must outlive this wrapper, as it does in ConfirmationIdentiteFenetre.
  TPasswordDlgSkinee& FDialog;
};
}  // namespace

TNoyauServeurLicences::TypeConfirmationIdentite ConfirmationIdentiteFenetre(QWidget* AParent) {
  // The parent is held through a QPointer: once the window is gone, the dialog is made without a
  // parent rather than over a dead pointer.
  return [parent = QPointer<QWidget>(AParent)](TypeModeConfirmation AMode, uint32_t APlanning) -> uint32_t {
    QWidget* fiche = nullptr;
    if (const TRef<IGestionSkin> skin = GetGestionSkin())
      fiche = skin->CreerFiche(ClasseFiche<TPasswordDlgSkinee>(), parent.data(), 0);
    else
      fiche = ClasseFiche<TPasswordDlgSkinee>()(parent.data());
    // The guard owns the form from the start, so a form of the wrong class is freed too, and every
    // return path frees it.
    std::unique_ptr<QWidget> garde(fiche);
    auto* dialogue = dynamic_cast<TPasswordDlgSkinee*>(fiche);
    if (!dialogue) return 0;
    TDemandeConfirmationControleur demande(*dialogue);
    // No context is given, so the base comes from the user-base service.
    return ConfirmerIdentiteControleur(demande, AMode, APlanning);
  };
}
