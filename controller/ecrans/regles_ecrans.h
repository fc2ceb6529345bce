#pragma once
// The rules of the users, plannings and assignments screens, without widgets: for an operator, a
// row and a column, what the screen does (a refusal with its message, an editor, a switch, a
// confirmation before a service call). The screens read the tables, ask these functions, then call
// the user-base treatments; a failure the treatments report is journalled by them.

#include "chaines_ressources.h"

#include <QString>

#include <cstdint>
#include <functional>

// Who works on a screen.
enum class TypeOperateurEcran : uint8_t {
  Superviseur,             // the user whose login is "SPR"
  AdministrateurPlanning,  // an administrator of the planning concerned
  Autre,                   // any other connected user (or none)
};

// What a screen does for an action.
enum class TypeActionEcran : uint8_t {
  Rien,              // nothing, without message
  Refus,             // the information box Message (titled Titre), nothing changes
  Editeur,           // an in-place editor opens (LongueurMax, VideAccepte, TexteInitial, Masque)
  Basculer,          // the flag switches at once through its treatment
  Confirmer,         // a Yes/No question (Message, Titre); on Yes the treatment
  Appeler,           // the treatment is called at once
  ChoisirListe,      // a pick list opens (administrators, users to assign)
};

struct TypeDecisionEcran {
  TypeActionEcran Action = TypeActionEcran::Rien;
  QString Message;
  QString Titre;
  int LongueurMax = 0;
  bool VideAccepte = false;
  bool Masque = false;  // a password editor
  bool SansControle = false;  // a text with a control character (tab, line break) is refused
  QString TexteInitial;
  bool ContinuerEdition = false;
  bool operator==(const TypeDecisionEcran&) const = default;
};

// ---- users screen

// The columns of the users list, in the order they are added.
enum class TypeColonneUtilisateurs : uint8_t {
  Login, Nom, Prenom, Civilite, Admin, MotDePasse, Verrou, Email, TelFixe, TelPortable, Ldap
};

// The row's user, as the rules need it.
struct TypeLigneUtilisateur {
  bool Creation = false;         // the creation row
  bool Superviseur = false;      // the row of "SPR"
  QString Nom;
  QString TexteCellule;          // the cell's current value (login, name, ...)
  bool AdminPotentiel = false;
  bool AdministreUnPlanning = false;
};

// The password column's text: a fixed mask when a password is set, nothing otherwise (never the
// password nor its length).
QString TexteMotDePasseEcran(bool AMotDePasseDefini);
inline constexpr const char* MasqueMotDePasseEcran = "********";

// What an edit or a click on a cell of the users list does.
TypeDecisionEcran DecisionEditionUtilisateur(TypeOperateurEcran AOperateur, const TypeLigneUtilisateur& ALigne,
                                             TypeColonneUtilisateurs AColonne);
// The delete command on a user (login: clear).
TypeDecisionEcran DecisionSuppressionUtilisateur(TypeOperateurEcran AOperateur, bool ALigneSuperviseur,
                                                 bool AEstSuperUtilisateur, bool AEstAffecte, const QString& ALogin);

// Where editing goes on after a cell of an existing user row (grid rows ALigne to ADerniereLigne):
// the row offset to the first following row whose value in that column is empty (login, name,
// password); past the last row for the other columns, or when no row qualifies, so that editing
// ends. AValeurVide tells whether a row's value in the column is empty.
int DecalageContinuationUtilisateur(TypeColonneUtilisateurs AColonne, int ALigne, int ADerniereLigne,
                                    const std::function<bool(int ALigne)>& AValeurVide);

// ---- plannings screen

enum class TypeColonnePlannings : uint8_t { Etat, Label, Base, Poste, Administrateurs, PortTcp };

struct TypeLignePlanning {
  QString Nom;
  bool Charge = false;     // open
  bool EnService = false;
  bool AvecPoste = false;  // a workstation is associated
  QString PortTcp;
};

// The request before an edit: refused (with the operator's login in the message) unless the
// operator administers the planning; then what the edit of that column does.
TypeDecisionEcran DecisionEditionPlanning(TypeOperateurEcran AOperateur, const QString& ALoginOperateur,
                                          const TypeLignePlanning& ALigne, TypeColonnePlannings AColonne);
// A rename: the entry trimmed (in ANom); refused when another planning has that name.
TypeDecisionEcran DecisionRenommagePlanning(const QString& AEntree,
                                            const std::function<bool(const QString&)>& AUtiliseParUnAutre, QString& ANom);
// A port entry: every blank removed (in APort); nothing when unchanged; refused when another
// planning uses that port text.
TypeDecisionEcran DecisionPortPlanning(const QString& AEntree, const QString& APortCourant,
                                       const std::function<bool(const QString&)>& AUtiliseParUnAutre, QString& APort);

// ---- assignments screen

enum class TypeLigneAffectation : uint8_t { Aucune, Profil, Utilisateur };

// A release after a press: a click on a profile row opens the pick list; a drag of a user row onto
// a profile (or onto a user of a profile) moves the user there unless the target is the
// administration profile and the user may not become administrator.
TypeDecisionEcran DecisionRelachementAffectation(TypeLigneAffectation APresse, TypeLigneAffectation ARelache,
                                                 bool AMemeLigne, bool ACibleLisible, bool ACibleAdmin,
                                                 bool AUtilisateurAdminPotentiel);
// The delete command: refused for a profile row; a user row is confirmed first.
TypeDecisionEcran DecisionSuppressionAffectation(TypeLigneAffectation ALigne, const QString& ANomAffichage);
