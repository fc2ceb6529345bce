/*
 * Keeps the connected operator (0 means locked) and decides whether an operator, or the program's
 * own start or stop, may act. It also filters commands while locked and decides a close.
 * SetUtilisateurConnecte is the one place the operator changes, and VerifierAcces calls it when
 * the password dialog confirms someone, so a granted interactive check also unlocks. The rights
 * reader, the dialog and the window's callbacks are injected functions, each tested before use, so
 * the service runs with none set.
 */
#include "noyau_acces.h"

#include "autorisation_utilisateur_actif.h"
#include "pile_gestion_message_simple.h"

#include <QStringList>

void TNoyauServeurLicences::SetUtilisateurConnecte(uint32_t AIdent) {
  // Setting the same Ident again returns here, so no callback fires and the acting user is not set
  // again.
  if (AIdent == FUtilisateur) return;
  FUtilisateur = AIdent;
  // The operator becomes the acting user of the user-base services (the screens' treatments, the
  // imports, the mail profiles): connected with the modification status as the connection dialog
  // does, or disconnected at the lock. While the server runs an order for a peer, the peer's user
  // stays acting until the order ends, and the operator's is what the server puts back.
  if (GetOperationsUtilisateurConnecte())
    TPorteeUtilisateurActif::DefinirHorsPortees(AIdent != 0 ? TypeUtilisateurActif{AutoriseModif, 0, AIdent, 0}
                                                            : TypeUtilisateurActif{});
  // The callback gets true when the new Ident is 0, meaning locked.
  if (SurVerrouillage) SurVerrouillage(AIdent == 0);
  if (SurTitre) SurTitre();
}

bool TNoyauServeurLicences::VerifierAcces(TypeContexteAcces AContexte, bool AReserveSuperviseur, uint32_t APlanning,
                                          bool AActualiser) {
  // A connected operator is judged only by the base's rights, never by the dialog. With no reader,
  // the default rights have Existe false and refuse.
  if (FUtilisateur != 0) {
    const TypeDroitsOperateur droits = FLectureDroits ? FLectureDroits(FUtilisateur, APlanning) : TypeDroitsOperateur{};
    bool accorde = false;
    // Precedence: the supervisor reservation first, then a named planning, then general
    // administration. Example: with no reservation and APlanning 7, only AdminSurPlanning counts.
    if (!droits.Existe)
      accorde = false;
    else if (AReserveSuperviseur)
      accorde = droits.Superviseur;
    else if (APlanning != 0)
      accorde = droits.AdminSurPlanning;
    else
      accorde = droits.AdminPotentiel;
    if (!accorde)
      AfficherMessageSimple(true, LireChaine(FormServeurLicences_RS_DroitsInsuffisants),
                            LireChaine(FormServeurLicences_RS_AccesImpossible), GMS_Dialogue, GMS_BoutonFermer);
    return accorde;
  }
  bool accorde = false;
  switch (AContexte) {
    case TypeContexteAcces::Interactif: {
      // With no dialog set, as in the service, an interactive check with nobody connected refuses.
      if (!FConfirmation) break;
      const TypeModeConfirmation mode = AReserveSuperviseur ? TypeModeConfirmation::Superviseur
                                        : APlanning != 0    ? TypeModeConfirmation::DroitsPlanning
                                                            : TypeModeConfirmation::AdministrateurPlanning;
      // A non-zero Ident becomes the connected user, which fires the lock and title callbacks
      // before the access is granted.
      const uint32_t confirme = FConfirmation(mode, APlanning);
      if (confirme != 0) {
        SetUtilisateurConnecte(confirme);
        accorde = true;
      }
      break;
    }
    case TypeContexteAcces::DemarrageService:
    case TypeContexteAcces::ArretService:
      accorde = true;
      break;
    case TypeContexteAcces::Inconnu:
      break;
  }
  // The display is reactivated only on a grant that asked for a refresh.
  if (accorde && AActualiser && SurReactiverAffichage) SurReactiverAffichage();
  return accorde;
}

bool TNoyauServeurLicences::CommandeLibreVerrouille(const QString& ANomCommande) {
  static const QStringList libres = {QStringLiteral("CmdQuitter"), QStringLiteral("CmdApropos"),
                                     QStringLiteral("BoutonVerrou")};
  return libres.contains(ANomCommande);
}

bool TNoyauServeurLicences::CommandeReserveeSuperviseur(const QString& ANomCommande) {
  static const QStringList reservees = {QStringLiteral("CmdGererProfilsMessagerie"), QStringLiteral("CmdMAJOb"),
                                        QStringLiteral("CmdActiverDesactiverMAJAuto")};
  return reservees.contains(ANomCommande);
}

bool TNoyauServeurLicences::AutoriserCommande(const QString& ANomCommande) {
  if (CommandeLibreVerrouille(ANomCommande)) return true;
  // Unlocked, only the reserved commands reach the check. Locked, every command but the free ones
  // does, always asking for the supervisor.
  if (!EstVerrouille() && !CommandeReserveeSuperviseur(ANomCommande)) return true;
  return VerifierAcces(TypeContexteAcces::Interactif, true, 0, true);
}

bool TNoyauServeurLicences::DemanderFermeture(bool AClientsQuiComptent, const std::function<void()>& AArreterServeur,
                                              const std::function<bool()>& AServeurActif) {
  // The question is asked only when clients that count are connected, and any answer but Yes
  // cancels the close.
  if (AClientsQuiComptent &&
      AfficherMessageSimple(true, LireChaine(FormServeurLicences_RS_VraimentQuitter), QString(), GMS_Confirmation,
                            GMS_BoutonOui | GMS_BoutonNon) != mrYes)
    return false;
  if (AArreterServeur) AArreterServeur();
  // Without AServeurActif, the close is allowed once the stop has been asked.
  return !(AServeurActif && AServeurActif());
}
