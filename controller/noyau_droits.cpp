/*
 * Answers questions about rights and names for users given by Ident: each lookup turns the Ident
 * into the user table's number, then reads the record. The Enregistre variants fetch the base from
 * the registered manager on every call, so they follow whichever base is open at that moment.
 */
#include "noyau_droits.h"

#include "enregistrements_utilisateurs.h"
#include "gestionnaire_utilisateurs.h"
#include "tables_utilisateurs.h"

namespace {
TBaseXiUtilisateurs* BaseEnregistreeDroits() {
  const TRef<IGestionBaseUtilisateurs> gestion = GetGestionBaseUtilisateurs();
  return gestion ? gestion->GetBaseXi() : nullptr;
}
}  // namespace

TypeDroitsOperateur LireDroitsOperateur(TBaseXiUtilisateurs* ABase, uint32_t AIdent, uint32_t APlanning) {
  TypeDroitsOperateur droits;
  TXiUtilisateur* utilisateurs = ABase ? ABase->GetTableUtilisateur() : nullptr;
  // With no table, an Ident of 0, an unknown Ident or an unreadable record, the
  // default-constructed rights come back.
  if (!utilisateurs || AIdent == 0) return droits;
  const uint32_t numero = utilisateurs->NumeroParIdent(AIdent);
  TypeUtilisateur utilisateur;
  if (numero == 0 || !utilisateurs->EssayerLire(numero, utilisateur)) return droits;
  droits.Existe = true;
  droits.Superviseur = TXiUtilisateur::EstSuperUtilisateur(utilisateur);
  droits.AdminPotentiel = utilisateur.AdminPotentiel;
  if (APlanning != 0) {
    TXiAffectationUtilisateur* affectations = ABase->GetTableAffectationUtilisateur();
    TypeGroupeUtilisateurs groupe;
    // Administration on the planning needs all three: an assignment table, a group found for this
    // user and profile (a nonzero result), and that group's authorisations equal to GA_Admin.
    droits.AdminSurPlanning = affectations && affectations->GetGroupeUtilisateurSurProfil(numero, APlanning, groupe) != 0 &&
                              groupe.Autorisations == GA_Admin;
  }
  return droits;
}

QString NomAffichageOperateur(TBaseXiUtilisateurs* ABase, uint32_t AIdent) {
  TXiUtilisateur* utilisateurs = ABase ? ABase->GetTableUtilisateur() : nullptr;
  const uint32_t numero = utilisateurs && AIdent != 0 ? utilisateurs->NumeroParIdent(AIdent) : 0;
  return numero != 0 ? utilisateurs->GetNomAffichage(numero) : QString();
}

TNoyauServeurLicences::TypeLectureDroits LectureDroitsBaseEnregistree() {
  // The base is looked up inside the lambda, at each check, and not when the reader is made.
  return [](uint32_t AIdent, uint32_t APlanning) { return LireDroitsOperateur(BaseEnregistreeDroits(), AIdent, APlanning); };
}

QString NomAffichageOperateurEnregistre(uint32_t AIdent) {
  return NomAffichageOperateur(BaseEnregistreeDroits(), AIdent);
}

uint32_t NumeroOperateurEnregistre(uint32_t AIdent) {
  TBaseXiUtilisateurs* base = BaseEnregistreeDroits();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  return utilisateurs && AIdent != 0 ? utilisateurs->NumeroParIdent(AIdent) : 0;
}

QString LoginOperateurEnregistre(uint32_t AIdent) {
  TBaseXiUtilisateurs* base = BaseEnregistreeDroits();
  TXiUtilisateur* utilisateurs = base ? base->GetTableUtilisateur() : nullptr;
  const uint32_t numero = NumeroOperateurEnregistre(AIdent);
  TypeUtilisateur utilisateur;
  if (numero == 0 || !utilisateurs->EssayerLire(numero, utilisateur)) return QString();
  return utilisateur.LoginUtilisateur.GetValeur();
}
