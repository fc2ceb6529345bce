#pragma once
// The acting user of the user-base services and the checks every service makes before it changes
// anything.
//
// The acting user is the connected user (utilisateur_connecte.h): whoever logged in at the main
// window, or the peer's own user while the server runs an order for that peer. Whoever runs an
// order for somebody sets that person as the acting user with a TPorteeUtilisateurActif, which
// restores the previous acting user when it goes, whatever happens: a return, an exception, or a
// nested event loop that ran other orders with scopes of their own in between. A scope closed
// before scopes opened inside it (heap scopes) sets at once the state saved by the outermost open
// scope, hands what it saved to the scope opened inside it and is journalled: nobody keeps acting
// for a closed scope, and once all are closed the state from before them is back. Nothing ever turns a
// guest into the super user: the checks look at the real identity given to the scope. While no
// connected-user service is registered (tools, tests, a base opened alone), the scopes keep the
// acting user themselves and the checks read it there.
//
// The checks (they raise an Exception whose text is a French literal, which travels back to a
// calling peer and rolls its call back):
// - VerifierModificationBaseAutorisee: creating, changing or deleting users, groups, rights and
//   assignments needs the super user or an administrator, that is a user of the users table, not
//   the guest, whose group on some planning is an "Admin" group;
// - VerifierModificationMotDePasseAutorisee: the super user changes any password; any other user
//   (never the guest) only his own, and only while his MDPModifiable is set;
// - VerifierSessionAuthentifiee: a logged-in session that is not the guest's (the online-service
//   account reports).
// Nobody acting (disconnected) passes none of them.
//
// Main thread only.

#include "utilisateur_connecte.h"

#include <QString>

#include <cstdint>

class TBaseXiUtilisateurs;
class TXiUtilisateur;

// Refusal texts.
inline const QString TexteModificationBaseRefusee =
    QStringLiteral("Modification de la base des utilisateurs refusée : il faut être administrateur");
inline const QString TexteModificationMotDePasseRefusee =
    QStringLiteral("Autorisation de modification du mot de passe refusée");
inline const QString TexteSessionNonAuthentifiee =
    QStringLiteral("Opération refusée : aucun utilisateur authentifié");

// The acting user: the four values of the connected user.
struct TypeUtilisateurActif {
  TypeStatutConnection Statut = NonAutorise;
  uint8_t GenreUtilisateur = 0;  // 0: a user of the users table
  uint32_t IdentUtilisateur = 0;
  uint32_t IdentEtendu = 0;
  bool operator==(const TypeUtilisateurActif&) const = default;
};

// The acting user now (from the connected-user service when registered, else from the scopes).
TypeUtilisateurActif LireUtilisateurActif();

// Sets the acting user for its lifetime and restores the previous one when it goes. Not copyable,
// not movable: it lives on the stack of whoever runs the order.
class TPorteeUtilisateurActif {
 public:
  explicit TPorteeUtilisateurActif(const TypeUtilisateurActif& AUtilisateur);
  TPorteeUtilisateurActif(TypeStatutConnection AStatut, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur,
                          uint32_t AIdentEtendu)
      : TPorteeUtilisateurActif(TypeUtilisateurActif{AStatut, AGenreUtilisateur, AIdentUtilisateur, AIdentEtendu}) {}
  // The super user of the table (the controller's own treatments: initial articles, import);
  // nobody when the table has no super user.
  static TypeUtilisateurActif SuperUtilisateur(TXiUtilisateur* AUtilisateurs);
  // The acting user outside every order run for somebody (the user logged in at the main window;
  // nobody for the disconnected state): set at once when no scope is open; otherwise kept as the
  // state the outermost open scope puts back when it closes, so that an order running meanwhile
  // keeps its own user and leaves this one acting, never the state from before.
  static void DefinirHorsPortees(const TypeUtilisateurActif& AUtilisateur);
  ~TPorteeUtilisateurActif();

  TPorteeUtilisateurActif(const TPorteeUtilisateurActif&) = delete;
  TPorteeUtilisateurActif& operator=(const TPorteeUtilisateurActif&) = delete;

  const TypeUtilisateurActif& Precedent() const { return FPrecedent; }

 private:
  TypeUtilisateurActif FPrecedent;
  TPorteeUtilisateurActif* FEnglobante;
};

// How many scopes are open now (0 outside any order).
int32_t NombrePorteesUtilisateurActif();

// ---- what the acting user is, against the user base ABase

// The article number of the acting user in the users table; 0 for nobody, a user that is not from
// the users table, or an Ident the table does not know.
uint32_t NumeroUtilisateurActif(TBaseXiUtilisateurs* ABase);
bool EstSuperUtilisateurActif(TBaseXiUtilisateurs* ABase);
bool EstInviteActif(TBaseXiUtilisateurs* ABase);
// The super user, or a user (not the guest) who administers a planning.
bool EstAdministrateurActif(TBaseXiUtilisateurs* ABase);

// ---- the checks (raise Exception with the texts above)

void VerifierModificationBaseAutorisee(TBaseXiUtilisateurs* ABase);
// ANumeroUtilisateur: the user whose password changes (he must exist: the missing-article
// exception otherwise).
void VerifierModificationMotDePasseAutorisee(TBaseXiUtilisateurs* ABase, uint32_t ANumeroUtilisateur);
void VerifierSessionAuthentifiee(TBaseXiUtilisateurs* ABase);
