#pragma once
// The widget-free core of the controller's administration window: the connected user and the lock,
// the access check, the commands allowed while locked and the close decision. The window draws
// over it; the service runs it alone, with no widget and nobody to answer a dialog.
//
// The access check always names who asks: an operator working in the window (a password dialog
// may be shown when nobody is connected), or the program's own start or stop as a service (which
// pass without a user). A check with no known context refuses.

#include "chaines_ressources.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_DroitsInsuffisants, "ServeurLicences",
                     "FormServeurLicences_RS_DroitsInsuffisants", "Vos droits sont insuffisants.");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_AccesImpossible, "ServeurLicences", "FormServeurLicences_RS_AccesImpossible",
                     "Accès impossible !");
ORB_CHAINE_RESSOURCE(FormServeurLicences_RS_VraimentQuitter, "ServeurLicences", "FormServeurLicences_RS_VraimentQuitter",
                     "Voulez-vous vraiment quitter ?");

enum class TypeContexteAcces : uint8_t {
  Inconnu,           // nobody says who asks: refused
  Interactif,        // an operator in the window
  DemarrageService,  // the program's own start as a service
  ArretService,      // the program's own stop as a service
};

// The password dialog's modes: the supervisor ("SPR" proposed), rights on a planning, a planning
// administrator.
enum class TypeModeConfirmation : uint8_t { Superviseur = 0, DroitsPlanning = 1, AdministrateurPlanning = 2 };

// What the user base says of a user, for the access check.
struct TypeDroitsOperateur {
  bool Existe = false;
  bool Superviseur = false;      // a user of the super-user kind
  bool AdminPotentiel = false;   // may administer plannings
  bool AdminSurPlanning = false; // has an administration profile on the planning asked about
};

class TNoyauServeurLicences {
 public:
  // The rights of a user (by Ident) on a planning (0: none asked).
  using TypeLectureDroits = std::function<TypeDroitsOperateur(uint32_t AIdentUtilisateur, uint32_t APlanning)>;
  // The password dialog: the Ident of the confirmed user, 0 when cancelled or refused.
  using TypeConfirmationIdentite = std::function<uint32_t(TypeModeConfirmation AMode, uint32_t APlanning)>;

  TNoyauServeurLicences() = default;
  TNoyauServeurLicences(const TNoyauServeurLicences&) = delete;
  TNoyauServeurLicences& operator=(const TNoyauServeurLicences&) = delete;

  void SetLectureDroits(TypeLectureDroits ALecture) { FLectureDroits = std::move(ALecture); }
  // None in the service: nobody is there to answer.
  void SetConfirmationIdentite(TypeConfirmationIdentite AConfirmation) { FConfirmation = std::move(AConfirmation); }

  // The window's reactions: the lock changed (true: locked), the title must be redrawn, the
  // current display must be activated again (after an access granted with a refresh).
  std::function<void(bool AVerrouille)> SurVerrouillage;
  std::function<void()> SurTitre;
  std::function<void()> SurReactiverAffichage;
  // The auto-lock switch read with the connection settings, which the window starts with.
  bool VerrouillageAutomatiqueEnregistre = true;

  // The connected user's Ident, 0 when nobody (the window is then locked). Setting it also makes
  // that user the connected user of the connected-user service (IGestionUtilisateurConnecte), under
  // which the user-base services act; 0 disconnects it.
  uint32_t GetUtilisateurConnecte() const { return FUtilisateur; }
  void SetUtilisateurConnecte(uint32_t AIdent);
  bool EstVerrouille() const { return FUtilisateur == 0; }

  bool VerifierAcces(TypeContexteAcces AContexte, bool AReserveSuperviseur, uint32_t APlanning, bool AActualiser);

  // While locked only quitting, the about box and the lock itself work; every other command needs
  // the supervisor (the check may show the password dialog, which unlocks). Unlocked: true, but for
  // the commands reserved to the supervisor.
  static bool CommandeLibreVerrouille(const QString& ANomCommande);
  // The commands that need the supervisor even when the window is unlocked: the mail profiles,
  // the manual update and the automatic-update switch.
  static bool CommandeReserveeSuperviseur(const QString& ANomCommande);
  bool AutoriserCommande(const QString& ANomCommande);

  // The close decision: AInterrogerClients says whether clients that count (modification,
  // consultation, administration, supervisor) are connected; the question is then asked. The
  // server is then stopped through AArreterServeur (its veto runs the access check), and the close
  // is allowed only when AServeurActif says it no longer runs.
  bool DemanderFermeture(bool AClientsQuiComptent, const std::function<void()>& AArreterServeur,
                         const std::function<bool()>& AServeurActif);

 private:
  uint32_t FUtilisateur = 0;
  TypeLectureDroits FLectureDroits;
  TypeConfirmationIdentite FConfirmation;
};
