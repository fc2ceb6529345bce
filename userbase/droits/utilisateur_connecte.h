#pragma once
// The connected user: the identity under which the controller acts (the user logged in at the main
// window, or, while the server runs an order received from a peer, that peer's user, set before the
// order and restored after it by the server), and the check of a login and password against the
// users table. One process-wide object, registered under IGestionUtilisateurConnecte; main thread
// only. The users table is taken from the user-base manager on every call, never kept.
//
// The password check deciphers the stored and the given password into fixed buffers, compares them
// in constant time and wipes them at once. Its two failure codes (unknown login, wrong password)
// tell which logins exist: whatever reaches a peer goes through ResultatLoginPourPair, which gives
// both as MotDePasseIncorrect. Access decisions about the connected user (GetNiveauAccesSurProfil,
// NiveauAccesUtilisateur) grant nothing to an unknown or unassigned user.

#include "enregistrements_utilisateurs.h"
#include "interface.h"
#include "login_chiffre.h"
#include "objet_interfacable.h"
#include "services_partages.h"

#include <cstdint>
#include <optional>

class IGestionBaseUtilisateurs;
class TXiUtilisateur;
class TXiAffectationUtilisateur;

// The status of a connection (also the status of a peer record); one byte.
enum TypeStatutConnection : uint8_t {
  AutoriseModif = 0,
  AutoriseModifRestreinte = 1,
  AutoriseConsult = 2,
  DemandeModif = 3,
  DemandeModifRestreinte = 4,
  DemandeConsult = 5,
  NonAutorise = 6,
  DemandeInvite = 7,
  DemandeAdmin = 8,
  DemandeAutomatique = 9,
};
inline constexpr uint32_t NombreStatutsConnection = 10;

// The result codes of a login answer; one byte. 6 and 9 are reserved.
enum TypeResultatReponseLogin : uint8_t {
  LoginOk = 0,
  UtilisateurDejaLogue = 1,
  LoginDejaConnecte = 2,
  MotDePasseIncorrect = 3,
  LoginInconnu = 4,
  GroupeInconnu = 5,
  ConnexionInternetInterdite = 7,
  ConnexionRefusee = 8,
};

// The result as a peer may see it: LoginInconnu becomes MotDePasseIncorrect, so that a peer cannot
// tell an existing login from an unknown one; every other code is kept.
TypeResultatReponseLogin ResultatLoginPourPair(TypeResultatReponseLogin AResultat);

// The operations of the connected-user service, in slot order. The registered object answers
// IGestionUtilisateurConnecte; GetOperationsUtilisateurConnecte gives these operations.
class IOperationsUtilisateurConnecte : public IGestionUtilisateurConnecte {
 public:
  virtual uint8_t GetGenreUtilisateur() = 0;
  virtual TypeLoginCrypte GetLogin() = 0;
  virtual uint32_t GetIdentUtilisateur() = 0;
  // The article number of the connected user in the users table, 0 when none (IdentUtilisateur 0
  // is nobody).
  virtual uint32_t GetNumeroUtilisateur() = 0;
  virtual uint32_t GetIdentEtendu() = 0;
  // IdentEtendu for a user that is not from the users table (genre not 0), else IdentUtilisateur.
  virtual uint32_t GetIdentEffectif() = 0;
  virtual TypeStatutConnection GetStatut() = 0;
  // The four values at once, for saving and restoring around an order run for a peer.
  virtual void GetEtat(TypeStatutConnection& AStatut, uint8_t& AGenreUtilisateur, uint32_t& AIdentUtilisateur,
                       uint32_t& AIdentEtendu) = 0;
  // Stores the four values; the login becomes that of the user of that Ident (empty when none or
  // for Ident 0).
  virtual void Connecter(TypeStatutConnection AStatut, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                         uint32_t AIdentEtendu) = 0;
  // AutoriseModif as the super user of the users table (Ident 0 and an empty login when none).
  virtual void ConnecterSuperUtilisateur() = 0;
  // Back to the disconnected state: NonAutorise, genre 0, idents 0, empty login.
  virtual void Deconnecter() = 0;
  // True when the users table holds a user with IdentUtilisateur and he is the super user.
  virtual bool EstSuperUtilisateurConnecte() = 0;
  virtual bool EstOperationnel() = 0;
  // Checks a login and password against the users table; never raises for an unknown login or a
  // wrong password. True and LoginOk when they match; false with MotDePasseIncorrect (ANumero
  // still the user's number, which the caller must not use) or LoginInconnu (ANumero 0).
  virtual bool ControlerIdentification(const TypeLoginCrypte& ALogin, const TypeMotDePasseCrypte& AMotDePasse,
                                       uint32_t& ANumeroUtilisateur, TypeResultatReponseLogin& AResultat) = 0;

 protected:
  ~IOperationsUtilisateurConnecte() = default;
};

// The registered connected-user service with its operations; nil when none is registered or when
// the registered object lacks them.
TRef<IOperationsUtilisateurConnecte> GetOperationsUtilisateurConnecte();

class TGestionUtilisateurConnecte : public TObjetInterfacable, public IOperationsUtilisateurConnecte {
  ORB_INTERFACES(TObjetInterfacable, IGestionUtilisateurConnecte)
 public:
  // Freed when its last reference goes; disconnected.
  explicit TGestionUtilisateurConnecte(IGestionBaseUtilisateurs* AGestionBase);

  uint8_t GetGenreUtilisateur() override { return FGenreUtilisateur; }
  TypeLoginCrypte GetLogin() override { return FLogin; }
  uint32_t GetIdentUtilisateur() override { return FIdentUtilisateur; }
  uint32_t GetNumeroUtilisateur() override;
  uint32_t GetIdentEtendu() override { return FIdentEtendu; }
  uint32_t GetIdentEffectif() override { return FGenreUtilisateur != 0 ? FIdentEtendu : FIdentUtilisateur; }
  TypeStatutConnection GetStatut() override { return FStatut; }
  void GetEtat(TypeStatutConnection& AStatut, uint8_t& AGenreUtilisateur, uint32_t& AIdentUtilisateur,
               uint32_t& AIdentEtendu) override;
  void Connecter(TypeStatutConnection AStatut, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                 uint32_t AIdentEtendu) override;
  void ConnecterSuperUtilisateur() override;
  void Deconnecter() override;
  bool EstSuperUtilisateurConnecte() override;
  bool EstOperationnel() override { return true; }
  bool ControlerIdentification(const TypeLoginCrypte& ALogin, const TypeMotDePasseCrypte& AMotDePasse,
                               uint32_t& ANumeroUtilisateur, TypeResultatReponseLogin& AResultat) override;

  // The authorisation of the connected user on a server profile: nullopt (no access) when nobody
  // from the users table is connected, when his Ident names no user, or when he has no group there.
  std::optional<TypeGenreAutorisation> GetNiveauAccesSurProfil(uint32_t ANumeroProfil);

 protected:
  ~TGestionUtilisateurConnecte() override;

 private:
  TXiUtilisateur* TableUtilisateurs() const;
  TXiAffectationUtilisateur* TableAffectations() const;

  TRef<IGestionBaseUtilisateurs> FGestionBase;
  uint8_t FGenreUtilisateur = 0;
  uint32_t FIdentUtilisateur = 0;
  TypeLoginCrypte FLogin;
  uint32_t FIdentEtendu = 0;
  TypeStatutConnection FStatut = NonAutorise;
};

// The authorisation of user ANumeroUtilisateur on server profile ANumeroProfil for an access
// decision: nullopt (no access) for no user, an unknown user, or a user without a group there (the
// super user has the administration group's, when it exists).
std::optional<TypeGenreAutorisation> NiveauAccesUtilisateur(TXiAffectationUtilisateur* AAffectations,
                                                            uint32_t ANumeroUtilisateur, uint32_t ANumeroProfil);

// Checks a clear password against a stored one, exactly, in constant time over the fixed carrier
// capacity; the clear texts are wiped before it returns.
bool MotsDePasseEgaux(const TypeMotDePasseCrypte& AStocke, const TypeMotDePasseCrypte& ADonne);
