#pragma once
// The services of the users and of the online-service accounts: the only way the users table and
// the accounts table change. The screens call them in this process through the base's proxy list;
// peers call them over the network, each call inside one transaction of the user base
// (transaction_appel_service.h). Each parameter that designates an article travels as the
// article's Ident and is turned back into the local number on arrival; an Ident unknown here
// raises the missing-article exception before the service runs.
//
// Every change of a user is announced on the users notifier list, after the outermost commit.
// Account changes are not announced. A refusal raises an Exception whose text is a French literal;
// it travels back to a calling peer and rolls its call back.
//
// Every change is checked against the acting user (autorisation_utilisateur_actif.h): users are
// created, changed and deleted by the super user or an administrator; a password by the super user,
// or by its owner while his MDPModifiable is set; the guest changes nothing. The account reports
// (success, failure of the creation) need an authenticated session. An account's password is kept
// with its case.
//
// Main thread only.

#include "autorisation_utilisateur_actif.h"
#include "enregistrements_utilisateurs.h"
#include "login_chiffre.h"
#include "resultat.h"
#include "service_invocable.h"
#include "transaction_appel_service.h"

#include <QString>

#include <cstdint>
#include <vector>

class TBaseXiUtilisateurs;
class TXiUtilisateur;
class TXiTessaly;

// The client mask of the user-base services (the online-service account service admits every kind).
inline constexpr uint32_t TypesClientsServicesUtilisateurs = 16;

// Refusal texts of the user service.
inline const QString TexteGenreUniqueExistant = QStringLiteral("Un utilisateur de ce genre \"unique\" existe déjà !!");
inline const QString TexteUtilisateurSansNom = QStringLiteral("Un utilisateur doit avoir un nom !!");
inline const QString TexteLoginVide = QStringLiteral("Un utilisateur ne peut pas avoir un login vide !!");
inline const QString TexteIdentifiantCASDejaAffecte =
    QStringLiteral("Modification de l'identifiant CAS interdite car déjà affecté à un autre utilisateur");
inline const QString TexteIdentifiantCASDejaRenseigne =
    QStringLiteral("Modification de l'identifiant CAS interdite car une valeur est déjà renseignée");

// ---------------------------------------------------------------------------------------------
// Interfaces (methods in slot order)

class IServiceUtilisateur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{962FC43B-DBEB-4C81-901F-C9CC16B65FCD}");
  virtual void Creer(const QString& aCivilite, const QString& aNom, const QString& aPrenom,
                     const TypeLoginCrypte& aLogin, TypeGenreUtilisateur aGenre, uint32_t& aNumeroCree) = 0;
  virtual void ModifierCivilite(uint32_t aNumeroUtilisateur, const QString& aCivilite) = 0;
  virtual void ModifierNom(uint32_t aNumeroUtilisateur, const QString& aNom) = 0;
  virtual void ModifierPrenom(uint32_t aNumeroUtilisateur, const QString& aPrenom) = 0;
  virtual void ModifierLogin(uint32_t aNumeroUtilisateur, const TypeLoginCrypte& aLogin) = 0;
  virtual void ModifierMotDePasse(uint32_t aNumeroUtilisateur, const TypeMotDePasseCrypte& aMotDePasse) = 0;
  virtual void ModifierAdminPotentiel(uint32_t aNumeroUtilisateur, bool aAdminPotentiel) = 0;
  virtual void ModifierMDPModifiable(uint32_t aNumeroUtilisateur, bool aMDPModifiable) = 0;
  virtual void ModifierEmail(uint32_t aNumeroUtilisateur, const QString& AEmail) = 0;
  virtual void ModifierTelephonePortable(uint32_t aNumeroUtilisateur, const QString& aTelPortable) = 0;
  virtual void ModifierTelephoneFixe(uint32_t aNumeroUtilisateur, const QString& aTelFixe) = 0;
  virtual void ModifierIdentifiantLDAP(uint32_t aNumeroUtilisateur, const QString& AIdentifiantLDAP) = 0;
  virtual void ModifierIdentifiantCAS(uint32_t aNumeroUtilisateur, const QString& aIdentifiantCAS) = 0;
  virtual void EffacerIdentifiantCASTableau(const std::vector<uint32_t>& aTableau) = 0;
  virtual void Supprimer(uint32_t aNumeroUtilisateur) = 0;
  virtual void CreerTessalyUtilisateur(uint32_t aNumeroUtilisateur, const QString& aEmail,
                                       const QString& aMotDePasse) = 0;

 protected:
  ~IServiceUtilisateur() = default;
};

class IServiceTessaly : public IInterface {
 public:
  static constexpr TGUID IID = IdServiceTessaly;
  virtual void Creer(const QString& AEmail, const QString& AMotDePasse, uint32_t& ANumeroCree) = 0;
  // Both answer no result (nil).
  virtual TRef<IResultat> ModifierSurSuccesCreation(uint32_t ANumeroTessaly, const QString& AGuid) = 0;
  virtual TRef<IResultat> ModifierSurEchecCreation(uint32_t ANumeroTessaly, const QString& AErreur) = 0;

 protected:
  ~IServiceTessaly() = default;
};

// The declarations of the two interfaces (names as peers know them, methods in slot order).
const TDeclarationInterface& DeclarationServiceUtilisateur();
const TDeclarationInterface& DeclarationServiceTessaly();

// Binds the article parameters of a proxy of IServiceUtilisateur (respectively IServiceTessaly)
// to their tables in ABase: they then travel as Idents. A proxy of another interface is left as
// it is.
void DeclarerArticlesServiceUtilisateur(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase);
void DeclarerArticlesServiceTessaly(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase);

// ---------------------------------------------------------------------------------------------
// Implementations

class TServiceUtilisateur : public TServiceBaseUtilisateurs, public IServiceUtilisateur {
  ORB_INTERFACES(TServiceBaseUtilisateurs, IServiceUtilisateur)
 public:
  TServiceUtilisateur(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI)
      : TServiceBaseUtilisateurs(AListe, ABaseXiUTI) {}

  void Creer(const QString& aCivilite, const QString& aNom, const QString& aPrenom, const TypeLoginCrypte& aLogin,
             TypeGenreUtilisateur aGenre, uint32_t& aNumeroCree) override;
  void ModifierCivilite(uint32_t aNumeroUtilisateur, const QString& aCivilite) override;
  void ModifierNom(uint32_t aNumeroUtilisateur, const QString& aNom) override;
  void ModifierPrenom(uint32_t aNumeroUtilisateur, const QString& aPrenom) override;
  void ModifierLogin(uint32_t aNumeroUtilisateur, const TypeLoginCrypte& aLogin) override;
  void ModifierMotDePasse(uint32_t aNumeroUtilisateur, const TypeMotDePasseCrypte& aMotDePasse) override;
  void ModifierAdminPotentiel(uint32_t aNumeroUtilisateur, bool aAdminPotentiel) override;
  void ModifierMDPModifiable(uint32_t aNumeroUtilisateur, bool aMDPModifiable) override;
  void ModifierEmail(uint32_t aNumeroUtilisateur, const QString& AEmail) override;
  void ModifierTelephonePortable(uint32_t aNumeroUtilisateur, const QString& aTelPortable) override;
  void ModifierTelephoneFixe(uint32_t aNumeroUtilisateur, const QString& aTelFixe) override;
  void ModifierIdentifiantLDAP(uint32_t aNumeroUtilisateur, const QString& AIdentifiantLDAP) override;
  void ModifierIdentifiantCAS(uint32_t aNumeroUtilisateur, const QString& aIdentifiantCAS) override;
  // Each element in turn; the failure of one is journalled (never its values) and the next is done.
  void EffacerIdentifiantCASTableau(const std::vector<uint32_t>& aTableau) override;
  void Supprimer(uint32_t aNumeroUtilisateur) override;
  void CreerTessalyUtilisateur(uint32_t aNumeroUtilisateur, const QString& aEmail, const QString& aMotDePasse) override;

 protected:
  ~TServiceUtilisateur() override = default;
  void DeclarerProxies() override;

 private:
  TXiUtilisateur* Table() const;
  // Reads the user, lets AChangement set the record, writes and announces the modification.
  template <class F>
  void Modifier(uint32_t aNumeroUtilisateur, F AChangement);
  void ModifierIdentifiantCASSansControle(uint32_t aNumeroUtilisateur, const QString& aIdentifiantCAS);
};

class TServiceTessaly : public TServicesBaseTransactionnel, public IServiceTessaly {
  ORB_INTERFACES(TServicesBaseTransactionnel, IServiceTessaly)
 public:
  TServiceTessaly(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI);

  // The password is kept with its case.
  void Creer(const QString& AEmail, const QString& AMotDePasse, uint32_t& ANumeroCree) override;
  TRef<IResultat> ModifierSurSuccesCreation(uint32_t ANumeroTessaly, const QString& AGuid) override;
  TRef<IResultat> ModifierSurEchecCreation(uint32_t ANumeroTessaly, const QString& AErreur) override;

  TXiTessaly* TableTessaly() const { return FTessaly; }

 protected:
  ~TServiceTessaly() override = default;
  void DeclarerProxies() override;

 private:
  void ModifierEtat(uint32_t ANumeroTessaly, const QString* AGuid, const QString* ADetails, TypeEtatTessaly AEtat);

  TBaseXiUtilisateurs* FBaseXiUTI;
  TXiTessaly* FTessaly;
};
