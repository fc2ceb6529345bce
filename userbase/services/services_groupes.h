#pragma once
// The services of the user groups (user profiles on screen) and of the assignments: the only way
// the groups and assignments tables change. Both are invocable services of the user base over the
// base's proxy list, with the article parameters travelling as Idents, every change announced on
// the groups or assignments notifier list after the outermost commit, and refusals raised as
// Exceptions with French literal texts.
//
// Every change needs the super user or an administrator as the acting user
// (autorisation_utilisateur_actif.h). The rules that keep the base administrable: only one group
// of the "Admin" kind is made, by creation or by a change of its authorisation; the administration
// group and the last "Admin" group keep that kind; a user enters the administration group, by a new
// assignment or by moving an existing one, only when his AdminPotentiel is set.
//
// Main thread only.

#include "autorisation_utilisateur_actif.h"
#include "enregistrements_utilisateurs.h"
#include "service_invocable.h"
#include "transaction_appel_service.h"

#include <QString>

#include <cstdint>
#include <vector>

class TBaseXiUtilisateurs;
class TXiGroupeUtilisateurs;
class TXiAffectationUtilisateur;

inline const QString TexteGroupeAdminExistant =
    QStringLiteral("un groupe utilisateurs de type \"Admin\" existe déjà !!");
inline const QString TexteUtilisateurNonAdministrateur = QStringLiteral("utilisateur non administrateur !!!");
inline const QString TexteDelaiDeconnexionNegatif = QStringLiteral("Délai de déconnexion négatif refusé");

// ---------------------------------------------------------------------------------------------
// Interfaces (methods in slot order)

class IServiceGroupeUtilisateurs : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{CB0D3342-BFD7-4E40-BF10-0431D89D0CD8}");
  virtual void Creer(TypeGenreAutorisation aAutorisation, const QString& aNom, const std::vector<uint8_t>& aDroits,
                     const std::vector<uint8_t>& aDroitsKRV, uint32_t& aNumeroCree) = 0;
  virtual void ModifierNom(uint32_t aNumeroGroupe, const QString& aNom) = 0;
  virtual void ModifierDroits(uint32_t aNumeroGroupe, const std::vector<uint8_t>& aDroits) = 0;
  virtual void ModifierDroitsKRV(uint32_t aNumeroGroupe, const std::vector<uint8_t>& aDroitsKRV) = 0;
  virtual void ModifierAutorisations(uint32_t aNumeroGroupe, TypeGenreAutorisation aAutorisations) = 0;
  virtual void ModifierOptionsDeconnexionAutomatique(uint32_t aNumeroGroupe, bool aActive, int32_t aDelai) = 0;
  virtual void Supprimer(uint32_t aNumeroGroupeUtilisateurs) = 0;

 protected:
  ~IServiceGroupeUtilisateurs() = default;
};

class IServiceAffectationUtilisateur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C6BA8A4C-97B3-4F82-9057-4BC9C5B9449B}");
  virtual void Creer(uint32_t aNumeroProfilServeur, uint32_t aNumeroUtilisateur, uint32_t aNumeroGroupe,
                     uint32_t& aNumeroCree) = 0;
  virtual void ModifierGroupe(uint32_t aNumeroAffectation, uint32_t aNumeroGroupe) = 0;
  virtual void Supprimer(uint32_t aNumeroAffectation) = 0;

 protected:
  ~IServiceAffectationUtilisateur() = default;
};

const TDeclarationInterface& DeclarationServiceGroupeUtilisateurs();
const TDeclarationInterface& DeclarationServiceAffectationUtilisateur();

// Binds the article parameters of a proxy of the interface to their tables in ABase.
void DeclarerArticlesServiceGroupeUtilisateurs(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase);
void DeclarerArticlesServiceAffectationUtilisateur(TProxyGeneriqueServiceInvocable* AProxy,
                                                   TBaseXiUtilisateurs* ABase);

// ---------------------------------------------------------------------------------------------
// Implementations

class TServiceGroupeUtilisateurs : public TServiceBaseUtilisateurs, public IServiceGroupeUtilisateurs {
  ORB_INTERFACES(TServiceBaseUtilisateurs, IServiceGroupeUtilisateurs)
 public:
  TServiceGroupeUtilisateurs(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI)
      : TServiceBaseUtilisateurs(AListe, ABaseXiUTI) {}

  void Creer(TypeGenreAutorisation aAutorisation, const QString& aNom, const std::vector<uint8_t>& aDroits,
             const std::vector<uint8_t>& aDroitsKRV, uint32_t& aNumeroCree) override;
  void ModifierNom(uint32_t aNumeroGroupe, const QString& aNom) override;
  void ModifierDroits(uint32_t aNumeroGroupe, const std::vector<uint8_t>& aDroits) override;
  void ModifierDroitsKRV(uint32_t aNumeroGroupe, const std::vector<uint8_t>& aDroitsKRV) override;
  // A second "Admin" group is refused as at creation; the administration group and the last
  // "Admin" group keep their kind.
  void ModifierAutorisations(uint32_t aNumeroGroupe, TypeGenreAutorisation aAutorisations) override;
  // A negative aDelai is refused (TexteDelaiDeconnexionNegatif).
  void ModifierOptionsDeconnexionAutomatique(uint32_t aNumeroGroupe, bool aActive, int32_t aDelai) override;
  void Supprimer(uint32_t aNumeroGroupeUtilisateurs) override;

 protected:
  ~TServiceGroupeUtilisateurs() override = default;
  void DeclarerProxies() override;

 private:
  TXiGroupeUtilisateurs* Table() const;
  template <class F>
  void Modifier(uint32_t aNumeroGroupe, F AChangement);
};

class TServiceAffectationUtilisateur : public TServiceBaseUtilisateurs, public IServiceAffectationUtilisateur {
  ORB_INTERFACES(TServiceBaseUtilisateurs, IServiceAffectationUtilisateur)
 public:
  TServiceAffectationUtilisateur(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI)
      : TServiceBaseUtilisateurs(AListe, ABaseXiUTI) {}

  void Creer(uint32_t aNumeroProfilServeur, uint32_t aNumeroUtilisateur, uint32_t aNumeroGroupe,
             uint32_t& aNumeroCree) override;
  // Moving a user into the administration group needs his AdminPotentiel, as at creation.
  void ModifierGroupe(uint32_t aNumeroAffectation, uint32_t aNumeroGroupe) override;
  void Supprimer(uint32_t aNumeroAffectation) override;

 protected:
  ~TServiceAffectationUtilisateur() override = default;
  void DeclarerProxies() override;

 private:
  TXiAffectationUtilisateur* Table() const;
  // The user must exist (missing-article exception) and have AdminPotentiel when AGroupe is the
  // administration group.
  void VerifierEntreeGroupe(uint32_t aNumeroUtilisateur, uint32_t aNumeroGroupe);
};
