#pragma once
// The internal-use menu: whether it is shown on this workstation, and the commands it can carry to
// check and correct the open database through the verification service. Every command needs the
// supervisor: the window gives the access check, and a command refused by it does nothing.
// Main thread only.

#include "resultat.h"
#include "service_verification.h"

#include <QString>

#include <functional>

class QAction;

class TMenuVelmora {
 public:
  TMenuVelmora() = delete;

  // The registry key (machine root) and its value that allow the menu.
  static constexpr const char* CleUsageInterne = "Software\\Velmora\\UsageInterne\\";
  static constexpr const char* ValeurMenuVelmora = "MenuVelmora";

  // The supervisor check of the window: true when the supervisor is (or has just) logged in.
  using TypeVerificationSuperviseur = std::function<bool()>;
  // The application's report: a title and details (empty for none).
  using TypeRapport = std::function<void(const QString& ATitre, const QString& ADetails)>;
  // The verifier's state operation.
  using TypeEtatVerificateur = std::function<void(bool AValeur)>;

  static bool EstVisible();
  static void ShowDebugLogger() {}
  static void AjouterIdentiteControleActif(QAction*, QAction*) {}
  static void AjouterTraceArborescenceMoteurAffichage(QAction*, QAction*) {}

  // Each answers false when the supervisor check refused (nothing done).
  static bool ActiverDesactiverVerificateurBase(QAction* AMenuItem, const TRef<IVerifiable>& AVerificateur,
                                                const TypeEtatVerificateur& AEtat,
                                                const TypeVerificationSuperviseur& ASuperviseur);
  static bool VerifierBaseManuellement(const TRef<IVerifiable>& AVerificateur, const TypeEtatVerificateur& AEtat,
                                       const TypeRapport& ARapport, const TypeVerificationSuperviseur& ASuperviseur);
  static bool CorrigerBase(const TRef<IVerifiable>& AVerificateur, const TypeEtatVerificateur& AEtat,
                           const TypeRapport& ARapport, const TypeVerificationSuperviseur& ASuperviseur);
};

ORB_CHAINE_RESSOURCE(RS_ErreurBaseDonnees, "MenuVelmora", "RS_ErreurBaseDonnees", "Erreur base de données (%d ms)");
ORB_CHAINE_RESSOURCE(RS_AucuneErreurBase, "MenuVelmora", "RS_AucuneErreurBase",
                     "Aucune erreur base de données détectée ! (%d ms)");
ORB_CHAINE_RESSOURCE(RS_CorrectionBase, "MenuVelmora", "RS_CorrectionBase", "Correction base de données");
ORB_CHAINE_RESSOURCE(RS_AucuneCorrection, "MenuVelmora", "RS_AucuneCorrection",
                     "Aucune correction nécessaire de la base de données !");
