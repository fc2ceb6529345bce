#include "fenetre_confirmation.h"

#include "gestion_skin.h"
#include "gestionnaire_utilisateurs.h"
#include "tables_utilisateurs.h"

#include <QPointer>
#include <QWidget>

#include <memory>

uint32_t ConfirmerIdentiteControleur(IDemandeConnexion& ADialog, TypeModeConfirmation AMode, uint32_t APlanning,
                                     const TContexteConnexion& AContexte) {
  uint32_t numero = 0;
  if (!ConfirmerIdentiteUtilisateur(ADialog, APlanning, static_cast<int>(AMode), false, numero, AContexte)) return 0;
  TBaseXiUtilisateurs* base = AContexte.Base;
  if (!base) {
    const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
    base = gestion ? gestion->GetBaseXi() : nullptr;
  }
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  return utilisateurs && numero != 0 ? utilisateurs->IdentParNumero(numero) : 0;
}

TNoyauServeurLicences::TypeConfirmationIdentite ConfirmationIdentiteFenetre(QWidget* AParent) {
  return [parent = QPointer<QWidget>(AParent)](TypeModeConfirmation AMode, uint32_t APlanning) -> uint32_t {
    QWidget* fiche = nullptr;
    if (const TRef<IGestionSkin> skin = GetGestionSkin())
      fiche = skin->CreerFiche(ClasseFiche<TPasswordDlgSkinee>(), parent.data(), 0);
    else
      fiche = ClasseFiche<TPasswordDlgSkinee>()(parent.data());
    std::unique_ptr<QWidget> garde(fiche);
    auto* dialogue = dynamic_cast<TPasswordDlgSkinee*>(fiche);
    if (!dialogue) return 0;
    dialogue->SetCaption(LireChaine(FormServeurLicences_RS_ConfirmationMotDePasse));
    return ConfirmerIdentiteControleur(*dialogue, AMode, APlanning);
  };
}
