#pragma once
// The treatments through which the administration screens (plannings, users, user profiles,
// assignments) change the user base. A screen never calls a user-base service itself: it calls one
// of these treatments, which takes the service from the local proxies of the live user base (the
// registered user-base manager's), makes the call as the connected user and answers a result
// instead of raising. Some treatments first apply a rule of the screens: an administration group
// keeps its authorisation and its rights, a password changes only when allowed, a delay of
// automatic disconnection is never negative.
//
// Each treatment runs in one transaction of the user base: committed when every step returned,
// rolled back when one raised, so that a treatment of several steps (deleting a group with its
// users) is done whole or not at all; the file rewrite and the announcements follow the commit. A
// failure (a service's refusal, a rule of the screens, a missing base) answers false with its
// message and is written to the journal; a treatment with nothing to do answers false without a
// journal entry.
//
// Also here: the typed accessors of the services of a proxy list, the search for a free TCP port
// for a new planning, and the hint of a cell of a list (the decision, over what the list tells).
//
// Main thread only.

#include "chaines_ressources.h"
#include "droits_utilisateurs.h"
#include "enregistrements_utilisateurs.h"
#include "interface.h"

#include <QByteArray>
#include <QPoint>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

class TListeProxiesServicesInvocables;
class TXiProfilServeur;
class IServiceUtilisateur;
class IServiceGroupeUtilisateurs;
class IServiceAffectationUtilisateur;
class IServiceProfilServeur;

// The answer of a treatment: true when the service call was made and returned. Message holds the
// reason of a false answer: a refusal (the service's own text, a rule of the screens, a missing
// base), which the screens show to the operator, or nothing to do (RienAFaire, Message
// TexteAucunChangement), which they do not.
struct TypeResultatTraitement {
  bool Succes = false;
  QString Message;
  bool RienAFaire = false;
  explicit operator bool() const { return Succes; }
  // False because the change was refused (not because there was nothing to do).
  bool Refuse() const { return !Succes && !RienAFaire; }
};

// The journal's text of a failed treatment (category "Base"; the detail holds the reason).
ORB_CHAINE_RESSOURCE(TraitementsUtilisateurs_RS_Echec_S, "TraitementsUtilisateurs", "TraitementsUtilisateurs_RS_Echec_S",
                     "Échec du traitement %s de la base utilisateurs");

// Texts of the screens' own refusals.
inline const QString TexteTraitementSansBase = QStringLiteral("Aucune base utilisateurs n'est ouverte");
inline const QString TexteGroupeAdministrationIntouchable =
    QStringLiteral("Les autorisations et les droits d'un groupe d'administration ne se modifient pas");
inline const QString TexteDroitsTailleIncorrecte = QStringLiteral("Droits de taille incorrecte");
inline const QString TexteDelaiNegatif = QStringLiteral("Le délai de déconnexion ne peut pas être négatif");
inline const QString TexteMotDePasseNonModifiable = QStringLiteral("Le mot de passe de cet utilisateur n'est pas modifiable");
inline const QString TexteAucunChangement = QStringLiteral("Aucun changement");

// ---- typed accessors: the service of the list as its interface; an unknown service raises the
// generic message of a service that is not registered.
TRef<IServiceUtilisateur> GetServiceUtilisateur(TListeProxiesServicesInvocables* AListe);
TRef<IServiceGroupeUtilisateurs> GetServiceGroupeUtilisateurs(TListeProxiesServicesInvocables* AListe);
TRef<IServiceAffectationUtilisateur> GetServiceAffectationUtilisateur(TListeProxiesServicesInvocables* AListe);
TRef<IServiceProfilServeur> GetServiceProfilServeur(TListeProxiesServicesInvocables* AListe);

// ---- treatments (n, g, p, a: article numbers of a user, a group, a server profile, an assignment)

// IServiceAffectationUtilisateur.Creer with the record's profile, user and group.
TypeResultatTraitement CreerAffectation(const TypeAffectationUtilisateur& AAffectation);
// User n enters group g on profile p: a new assignment when he has none there; nothing (true) when
// his assignment there already has group g; otherwise his assignment moves to group g.
TypeResultatTraitement AffecterUtilisateur(uint32_t ANumeroUtilisateur, uint32_t ANumeroGroupe,
                                           uint32_t ANumeroProfilServeur);
TypeResultatTraitement SupprimerAffectation(uint32_t ANumeroAffectation);
// IServiceProfilServeur.Creer with the record's Nom and PortTcpEcoute; the new number in ANumero.
TypeResultatTraitement CreerProfilServeur(const TypeProfilServeur& AProfil, uint32_t& ANumero);
TypeResultatTraitement SupprimerProfilServeur(uint32_t ANumeroProfilServeur);
// IServiceProfilServeur.ModifierNom, ModifierPortTcp and SupprimerAssociationPosteHote (the service
// refuses to drop the workstation of a loaded planning). The screen checks first that no other
// planning holds the name or the port.
TypeResultatTraitement RenommerProfilServeur(uint32_t ANumeroProfilServeur, const QString& ANom);
TypeResultatTraitement ModifierPortTcpProfilServeur(uint32_t ANumeroProfilServeur, const QString& APortTcp);
TypeResultatTraitement SupprimerPosteHoteProfilServeur(uint32_t ANumeroProfilServeur);
TypeResultatTraitement CreerGroupeUtilisateurs(const QString& ANom, TypeGenreAutorisation AAutorisation,
                                               const QByteArray& ADroits, const QByteArray& ADroitsKRV,
                                               uint32_t& ANumero);
TypeResultatTraitement RenommerGroupeUtilisateurs(uint32_t ANumeroGroupe, const QString& ANom);
// Only when the group reads, the authorisation differs from its own and its own is not GA_Admin.
TypeResultatTraitement ModifierAutorisationsGroupe(uint32_t ANumeroGroupe, TypeGenreAutorisation AAutorisation);
// Only when the group reads, is not GA_Admin, and the bytes differ from its Droits with the same
// length (a group with no rights stored takes a 32-byte rights set).
TypeResultatTraitement ModifierDroitsOctetsGroupe(uint32_t ANumeroGroupe, const QByteArray& ADroits);
// A negative delay is refused.
TypeResultatTraitement ModifierDeconnexionAutomatiqueGroupe(uint32_t ANumeroGroupe, bool AActive, int32_t ADelai);
// Deletes the group (and its assignments); with AAvecUtilisateurs, also the users it was assigned
// to that the users table lets be deleted (never the super user nor the guest), in increasing
// number.
TypeResultatTraitement SupprimerGroupeUtilisateurs(uint32_t ANumeroGroupe, bool AAvecUtilisateurs);
// A standard user (empty civility) with its login, name and first name; ANumero its number, 0 on
// failure.
TypeResultatTraitement CreerUtilisateurStandard(const QString& ANom, const QString& APrenom, const TypeLoginCrypte& ALogin,
                                                uint32_t& ANumero);
TypeResultatTraitement ModifierLoginUtilisateur(uint32_t ANumeroUtilisateur, const QString& ALogin);
TypeResultatTraitement ModifierNomUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte);
TypeResultatTraitement ModifierPrenomUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte);
TypeResultatTraitement ModifierCiviliteUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte);
TypeResultatTraitement ModifierEmailUtilisateur(uint32_t ANumeroUtilisateur, const QString& AEmail);
TypeResultatTraitement ModifierTelephoneFixeUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte);
TypeResultatTraitement ModifierTelephonePortableUtilisateur(uint32_t ANumeroUtilisateur, const QString& ATexte);
TypeResultatTraitement ModifierMDPModifiableUtilisateur(uint32_t ANumeroUtilisateur, bool AValeur);
TypeResultatTraitement ModifierAdminPotentielUtilisateur(uint32_t ANumeroUtilisateur, bool AValeur);
// Only when the user reads and (AForce or his MDPModifiable); the service still checks who may
// change it.
TypeResultatTraitement ModifierMotDePasseUtilisateur(uint32_t ANumeroUtilisateur, const QString& AMotDePasse,
                                                     bool AForce);
TypeResultatTraitement SupprimerUtilisateur(uint32_t ANumeroUtilisateur);
// The check boxes of the screen as the group's rights (CochesEnDroits, DroitsEnTableau), then
// ModifierDroitsOctetsGroupe.
TypeResultatTraitement ModifierDroitsGroupe(uint32_t ANumeroGroupe, const TypeCochesDroits& ACoches);

// ---- helpers of the plannings screen

// The default port of a new planning.
inline constexpr int32_t PortTcpParDefautPlanning = 49500;
// A TCP port for a new planning, from the ports of the table's profiles (a number, or the name of
// a TCP service); always within 1 to 65535. A port text that is neither counts for nothing.
int32_t PortTcpLibre(TXiProfilServeur* ATable, int32_t APortParDefaut = PortTcpParDefautPlanning);

// What the hint of a list's cell needs of the list.
class IListeBulleCellule {
 public:
  // The cell under the point: column and row counted from 1 (the row from the first visible one);
  // false when the point is over no cell.
  virtual bool CelluleSousPoint(const QPoint& APoint, int32_t& AColonne, int32_t& ALigne) = 0;
  virtual bool AfficheBulles() = 0;
  virtual int32_t LargeurTexte(const QString& ATexte) = 0;
  virtual int32_t LargeurColonne(int32_t AColonne) = 0;
  // Shows the hint with the text at the mouse position.
  virtual void AfficherBulle(const QString& ATexte, const QPoint& APoint) = 0;
  // Clears the list's hint and cancels any hint shown.
  virtual void EffacerBulle() = 0;

 protected:
  ~IListeBulleCellule() = default;
};

// The cell hinted last (0, 0: none).
struct TypeCelluleBulle {
  int32_t Colonne = 0;
  int32_t Ligne = 0;
};

// Shows, keeps or clears the hint of the cell under APoint: the hint shows the cell's text when the
// column (at most 103) is in AColonnesToujours or when the text is wider than the column minus 4
// pixels; the same cell as last time changes nothing. ATexteCellule gives a cell's text.
void AfficherBulleCellule(IListeBulleCellule& AListe, const QPoint& APoint, const QSet<int32_t>& AColonnesToujours,
                          const std::function<QString(int32_t AColonne, int32_t ALigne)>& ATexteCellule,
                          TypeCelluleBulle& ADerniere);
