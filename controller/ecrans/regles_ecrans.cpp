/*
 * Screen rules as pure functions: each takes the operator, a row's state and a column or an entry,
 * and returns a TypeDecisionEcran that the screen carries out. All the texts are resource strings,
 * declared to the translation catalogue by DeclarerChainesReglesEcrans. Local builders in the
 * anonymous namespace make the refusals, editors and bare actions. A default decision (Rien) means
 * the screen does nothing and shows nothing. The entry functions for rename and port also hand
 * back the cleaned entry through an out parameter, for the treatment the screen then calls.
 */
#include "regles_ecrans.h"

#include "enregistrements_utilisateurs.h"

#include <algorithm>

// The name is passed both as the identifier and, through #Nom, as its own text key, so renaming a
// variable also changes the key it has in the catalogue.
#define ORB_RS_REGLES(Nom, Module, Texte) ORB_CHAINE_RESSOURCE(Nom, Module, #Nom, Texte)

// Users screen.
ORB_RS_REGLES(ListeUtilisateurs_RS_LoginIntouchable, "EcrListeUtilisateurs", "Impossible de modifier l'identifiant de connexion");
ORB_RS_REGLES(ListeUtilisateurs_RS_NomIntouchable, "EcrListeUtilisateurs", "Impossible de modifier le nom de l'utilisateur");
ORB_RS_REGLES(ListeUtilisateurs_RS_PrenomIntouchable, "EcrListeUtilisateurs", "Impossible de modifier le prénom de l'utilisateur");
ORB_RS_REGLES(ListeUtilisateurs_RS_CiviliteIntouchable, "EcrListeUtilisateurs",
              "Impossible de modifier la civilité de l'utilisateur");
ORB_RS_REGLES(ListeUtilisateurs_RS_SuperviseurAdmin, "EcrListeUtilisateurs", "Le superviseur est toujours administrateur !");
ORB_RS_REGLES(ListeUtilisateurs_RS_SeulSprAdmin, "EcrListeUtilisateurs",
              "Seul le SPR peut permettre à un utilisateur de devenir administrateur.");
ORB_RS_REGLES(ListeUtilisateurs_RS_ModificationImpossible, "EcrListeUtilisateurs", "Modification impossible !");
ORB_RS_REGLES(ListeUtilisateurs_RS_DejaAdministrateur, "EcrListeUtilisateurs",
              "Cet utilisateur est déjà administrateur d'un planning.");
ORB_RS_REGLES(ListeUtilisateurs_RS_MotDePasseIntouchable, "EcrListeUtilisateurs",
              "Impossible de modifier le mot de passe de l'utilisateur");
ORB_RS_REGLES(ListeUtilisateurs_RS_SeulSprMotDePasse, "EcrListeUtilisateurs", "Seul le SPR peut modifier les mots de passe.");
ORB_RS_REGLES(ListeUtilisateurs_RS_VerrouIntouchable, "EcrListeUtilisateurs",
              "Impossible de modifier le verrouillage du mot de passe pour l'utilisateur");
ORB_RS_REGLES(ListeUtilisateurs_RS_SuppressionSpr, "EcrListeUtilisateurs", "Il est impossible de supprimer l'utilisateur SPR.");
ORB_RS_REGLES(ListeUtilisateurs_RS_SuppressionAffecte, "EcrListeUtilisateurs",
              "Impossible de supprimer un utilisateur affecté à un profil d'utilisation pour au moins un planning !");
ORB_RS_REGLES(ListeUtilisateurs_RS_ConfirmerSuppression, "EcrListeUtilisateurs", "Voulez-vous vraiment supprimer l'utilisateur");
// Plannings screen.
ORB_RS_REGLES(ListeProfilsServeur_RS_Utilisateur, "EcrListeProfilsServeur", "L'utilisateur");
ORB_RS_REGLES(ListeProfilsServeur_RS_PasAdministrateur, "EcrListeProfilsServeur", "n'est pas un administrateur de ce planning !");
ORB_RS_REGLES(ListeProfilsServeur_RS_NomUtilise, "EcrListeProfilsServeur", "Ce nom est déjà utilisé dans la liste !");
ORB_RS_REGLES(ListeProfilsServeur_RS_ModificationImpossible, "EcrListeProfilsServeur", "Modification impossible !");
ORB_RS_REGLES(ListeProfilsServeur_RS_PlanningOuvert, "EcrListeProfilsServeur", "Ce planning est ouvert.");
ORB_RS_REGLES(ListeProfilsServeur_RS_TitrePoste, "EcrListeProfilsServeur",
              "Impossible de modifier le poste associé à un planning !");
ORB_RS_REGLES(ListeProfilsServeur_RS_TextePoste, "EcrListeProfilsServeur",
              "Pour modifier le poste associé à un planning, vous devez le supprimer afin de pouvoir charger le planning à "
              "partir du nouveau poste à associer.");
ORB_RS_REGLES(ListeProfilsServeur_RS_SupprimerPoste, "EcrListeProfilsServeur",
              "Voulez-vous supprimer le poste associé à ce planning ?");
ORB_RS_REGLES(ListeProfilsServeur_RS_PlanningEnService, "EcrListeProfilsServeur", "Ce planning est en service.");
ORB_RS_REGLES(ListeProfilsServeur_RS_PortUtilise, "EcrListeProfilsServeur",
              "Ce numéro de port TCP est déjà utilisé par un autre planning !");
// Assignments screen.
ORB_RS_REGLES(ListesAffectation_RS_AffectationImpossible, "EcrListesAffectationUtilisateurs", "Affectation impossible !");
ORB_RS_REGLES(ListesAffectation_RS_AdminRequis, "EcrListesAffectationUtilisateurs",
              "Un utilisateur doit être désigné comme administrateur (cf liste des utilisateurs) pour appartenir au profil "
              "d'utilisation \"Administration\"");
ORB_RS_REGLES(ListesAffectation_RS_ConfirmerRetrait, "EcrListesAffectationUtilisateurs",
              "Voulez-vous vraiment retirer l'utilisateur '%1' de ce planning ?");

namespace {

// A refusal; the title stays empty unless one is given.
TypeDecisionEcran RefusRegles(const QString& AMessage, const QString& ATitre = QString()) {
  TypeDecisionEcran d;
  d.Action = TypeActionEcran::Refus;
  d.Message = AMessage;
  d.Titre = ATitre;
  return d;
}

// A message naming the user: the text, " '", the name and "' !".
QString NommantRegles(const TypeChaineRessource& ATexte, const QString& ANom) {
  // For example, "Impossible de modifier le nom de l'utilisateur" with the name SPR gives
  // "Impossible de modifier le nom de l'utilisateur 'SPR' !".
  return LireChaine(ATexte) + QStringLiteral(" '") + ANom + QStringLiteral("' !");
}

// SansControle and Masque stay false here; the callers that need them set them on the result.
TypeDecisionEcran EditeurRegles(int ALongueur, bool AVide, const QString& AInitial, bool AContinuer) {
  TypeDecisionEcran d;
  d.Action = TypeActionEcran::Editeur;
  d.LongueurMax = ALongueur;
  d.VideAccepte = AVide;
  d.TexteInitial = AInitial;
  d.ContinuerEdition = AContinuer;
  return d;
}

// An action without message, title or editor settings.
TypeDecisionEcran ActionRegles(TypeActionEcran AAction) {
  TypeDecisionEcran d;
  d.Action = AAction;
  return d;
}

}  // namespace

QString TexteMotDePasseEcran(bool AMotDePasseDefini) {
  return AMotDePasseDefini ? QString::fromLatin1(MasqueMotDePasseEcran) : QString();
}

TypeDecisionEcran DecisionEditionUtilisateur(TypeOperateurEcran AOperateur, const TypeLigneUtilisateur& ALigne,
                                             TypeColonneUtilisateurs AColonne) {
  using C = TypeColonneUtilisateurs;
  // Only the "SPR" operator counts here; an administrator of a planning gets the same refusals as
  // any other user.
  const bool spr = AOperateur == TypeOperateurEcran::Superviseur;
  // In an existing row the list moves on only from a cell that was empty; the creation row runs
  // login, name and first name.
  const bool continuer = ALigne.Creation || ALigne.TexteCellule.isEmpty();
  // The creation row's editor always opens empty, whatever its cell shows.
  const QString initial = ALigne.Creation ? QString() : ALigne.TexteCellule;
  // Logins and names take no control character: nobody could type such a login at a workstation.
  const auto sansControle = [](TypeDecisionEcran ADecision) {
    ADecision.SansControle = true;
    return ADecision;
  };
  switch (AColonne) {
    case C::Login:
      // The supervisor's login, name and first name are locked only in existing rows; in the
      // creation row the Superviseur flag is ignored.
      if (!ALigne.Creation && ALigne.Superviseur) return RefusRegles(NommantRegles(ListeUtilisateurs_RS_LoginIntouchable, ALigne.Nom));
      return sansControle(EditeurRegles(LongueurMaxLogin, false, initial, continuer));
    case C::Nom:
      if (!ALigne.Creation && ALigne.Superviseur) return RefusRegles(NommantRegles(ListeUtilisateurs_RS_NomIntouchable, ALigne.Nom));
      return sansControle(EditeurRegles(LongueurMaxNom, false, initial, continuer));
    case C::Prenom:
      if (!ALigne.Creation && ALigne.Superviseur)
        return RefusRegles(NommantRegles(ListeUtilisateurs_RS_PrenomIntouchable, ALigne.Nom));
      // The first name may be left empty; login and name may not.
      return sansControle(EditeurRegles(LongueurMaxPrenom, true, initial, continuer));
    default: break;
  }
  // In the creation row only the login, name and first name open; every other column gives Rien.
  if (ALigne.Creation) return {};
  switch (AColonne) {
    case C::Civilite:
      if (ALigne.Superviseur) return RefusRegles(NommantRegles(ListeUtilisateurs_RS_CiviliteIntouchable, ALigne.Nom));
      return EditeurRegles(LongueurMaxCivilite, true, initial, continuer);
    case C::Admin:
      // The order fixes which message shows: the supervisor's row first, then a non-SPR operator,
      // then a potential administrator who already administers a planning, refused with the title
      // "Modification impossible".
      if (ALigne.Superviseur) return RefusRegles(LireChaine(ListeUtilisateurs_RS_SuperviseurAdmin));
      if (!spr) return RefusRegles(LireChaine(ListeUtilisateurs_RS_SeulSprAdmin));
      if (ALigne.AdminPotentiel && ALigne.AdministreUnPlanning)
        return RefusRegles(LireChaine(ListeUtilisateurs_RS_DejaAdministrateur), LireChaine(ListeUtilisateurs_RS_ModificationImpossible));
      return ActionRegles(TypeActionEcran::Basculer);
    case C::MotDePasse: {
      // A non-SPR operator on the supervisor's row gets the message naming the user; the SPR
      // operator passes on every row, including his own.
      if (ALigne.Superviseur && !spr)
        return RefusRegles(NommantRegles(ListeUtilisateurs_RS_MotDePasseIntouchable, ALigne.Nom));
      if (!spr) return RefusRegles(LireChaine(ListeUtilisateurs_RS_SeulSprMotDePasse));
      // The editor opens empty: the stored password is never shown.
      TypeDecisionEcran d = EditeurRegles(LongueurMaxMotDePasse, true, QString(), continuer);
      // Continuation still follows the cell's text: with a password set the cell holds the mask,
      // so editing does not move on; with none set it is empty and it does.
      d.Masque = true;
      return d;
    }
    case C::Verrou:
      // Only the supervisor's row is refused; the operator is not checked, so any operator may
      // switch another user's lock.
      if (ALigne.Superviseur) return RefusRegles(NommantRegles(ListeUtilisateurs_RS_VerrouIntouchable, ALigne.Nom));
      return ActionRegles(TypeActionEcran::Basculer);
    // Email and phones open for any operator, accept empty text and keep control characters
    // allowed.
    case C::Email: return EditeurRegles(LongueurMaxEmail, true, initial, continuer);
    case C::TelFixe:
    case C::TelPortable: return EditeurRegles(LongueurMaxTelephone, true, initial, continuer);
    // The Ldap column and any other give Rien.
    default: return {};
  }
}

int DecalageContinuationUtilisateur(TypeColonneUtilisateurs AColonne, int ALigne, int ADerniereLigne,
                                    const std::function<bool(int ALigne)>& AValeurVide) {
  using C = TypeColonneUtilisateurs;
  // The number of rows from ALigne to the last, at least 1, so ALigne plus the offset lands past
  // the last row: rows 3 to 7 give 5, reaching row 8; a row beyond the last still gives 1.
  const int auDela = std::max(1, ADerniereLigne - ALigne + 1);
  // Only the login, name and password columns look for a following empty row.
  if (AColonne != C::Login && AColonne != C::Nom && AColonne != C::MotDePasse) return auDela;
  // The search starts on the next row: from row 3 with row 5 empty the offset is 2. Without an
  // AValeurVide no row qualifies and the offset goes past the end.
  for (int l = ALigne + 1; l <= ADerniereLigne; ++l)
    if (AValeurVide && AValeurVide(l)) return l - ALigne;
  return auDela;
}

TypeDecisionEcran DecisionSuppressionUtilisateur(TypeOperateurEcran AOperateur, bool ALigneSuperviseur,
                                                 bool AEstSuperUtilisateur, bool AEstAffecte, const QString& ALogin) {
  // The supervisor's row is refused for every operator, before any other check.
  if (ALigneSuperviseur) return RefusRegles(LireChaine(ListeUtilisateurs_RS_SuppressionSpr));
  // A super-user or an assigned user may be deleted only by the SPR operator.
  if (AOperateur != TypeOperateurEcran::Superviseur && (AEstSuperUtilisateur || AEstAffecte))
    return RefusRegles(LireChaine(ListeUtilisateurs_RS_SuppressionAffecte));
  TypeDecisionEcran d = ActionRegles(TypeActionEcran::Confirmer);
  // The question ends in "'?" with no space before the mark: login abc gives "...supprimer
  // l'utilisateur 'abc'?".
  d.Message = LireChaine(ListeUtilisateurs_RS_ConfirmerSuppression) + QStringLiteral(" '") + ALogin + QStringLiteral("'?");
  return d;
}

TypeDecisionEcran DecisionEditionPlanning(TypeOperateurEcran AOperateur, const QString& ALoginOperateur,
                                          const TypeLignePlanning& ALigne, TypeColonnePlannings AColonne) {
  using C = TypeColonnePlannings;
  // The state column gives Rien before the operator check, so not even a non-administrator gets a
  // message there.
  if (AColonne == C::Etat) return {};
  // Only Autre is refused; the message is the first text, a space, the login, a space and the
  // second text.
  if (AOperateur == TypeOperateurEcran::Autre)
    return RefusRegles(LireChaine(ListeProfilsServeur_RS_Utilisateur) + QLatin1Char(' ') + ALoginOperateur + QLatin1Char(' ') +
                       LireChaine(ListeProfilsServeur_RS_PasAdministrateur));
  switch (AColonne) {
    // The label editor takes at most 32 characters, no empty text, starts on the planning's name
    // and never continues to another row.
    case C::Label: return EditeurRegles(32, false, ALigne.Nom, false);
    case C::Poste: {
      // An open planning is refused first; without a workstation the explanation is shown as a
      // refusal; with one, the same title and explanation open a Yes/No question followed by the
      // deletion prompt.
      if (ALigne.Charge)
        return RefusRegles(LireChaine(ListeProfilsServeur_RS_PlanningOuvert), LireChaine(ListeProfilsServeur_RS_ModificationImpossible));
      if (!ALigne.AvecPoste)
        return RefusRegles(LireChaine(ListeProfilsServeur_RS_TextePoste), LireChaine(ListeProfilsServeur_RS_TitrePoste));
      TypeDecisionEcran d = ActionRegles(TypeActionEcran::Confirmer);
      d.Titre = LireChaine(ListeProfilsServeur_RS_TitrePoste);
      d.Message = LireChaine(ListeProfilsServeur_RS_TextePoste) + QLatin1Char(' ') + LireChaine(ListeProfilsServeur_RS_SupprimerPoste);
      return d;
    }
    // The Base column falls to the default and gives Rien.
    case C::Administrateurs: return ActionRegles(TypeActionEcran::ChoisirListe);
    case C::PortTcp:
      // A planning in service keeps its port; otherwise the editor starts on the current port text
      // and refuses empty text.
      if (ALigne.EnService)
        return RefusRegles(LireChaine(ListeProfilsServeur_RS_PlanningEnService),
                           LireChaine(ListeProfilsServeur_RS_ModificationImpossible));
      return EditeurRegles(0, false, ALigne.PortTcp, false);
    default: return {};
  }
}

TypeDecisionEcran DecisionRenommagePlanning(const QString& AEntree,
                                            const std::function<bool(const QString&)>& AUtiliseParUnAutre, QString& ANom) {
  // The trimmed name is written to ANom before any check, so the caller gets it even when the
  // decision is Rien. An empty name gives Rien without message; without a predicate no conflict is
  // checked.
  ANom = AEntree.trimmed();
  if (ANom.isEmpty()) return {};
  if (AUtiliseParUnAutre && AUtiliseParUnAutre(ANom)) return RefusRegles(LireChaine(ListeProfilsServeur_RS_NomUtilise));
  return ActionRegles(TypeActionEcran::Appeler);
}

TypeDecisionEcran DecisionPortPlanning(const QString& AEntree, const QString& APortCourant,
                                       const std::function<bool(const QString&)>& AUtiliseParUnAutre, QString& APort) {
  // Every whitespace character is removed, inside the text too: " 50 01 " becomes "5001". Digits
  // are not checked here.
  APort.clear();
  for (const QChar c : AEntree)
    if (!c.isSpace()) APort += c;
  // An entry equal to the current port after cleaning changes nothing, and is not checked against
  // the other plannings.
  if (APort == APortCourant) return {};
  if (AUtiliseParUnAutre && AUtiliseParUnAutre(APort)) return RefusRegles(LireChaine(ListeProfilsServeur_RS_PortUtilise));
  return ActionRegles(TypeActionEcran::Appeler);
}

TypeDecisionEcran DecisionRelachementAffectation(TypeLigneAffectation APresse, TypeLigneAffectation ARelache,
                                                 bool AMemeLigne, bool ACibleLisible, bool ACibleAdmin,
                                                 bool AUtilisateurAdminPotentiel) {
  using L = TypeLigneAffectation;
  // A press and release on the same row is a click: a profile opens the pick list; a user row or
  // no row gives Rien.
  if (AMemeLigne) return APresse == L::Profil ? ActionRegles(TypeActionEcran::ChoisirListe) : TypeDecisionEcran{};
  // Only a user row dropped onto some row, whose target could be read, goes further; every other
  // drag gives Rien.
  if (APresse != L::Utilisateur || ARelache == L::Aucune || !ACibleLisible) return {};
  // The administration profile takes only a potential administrator; the refusal is titled
  // "Affectation impossible !".
  if (ACibleAdmin && !AUtilisateurAdminPotentiel)
    return RefusRegles(LireChaine(ListesAffectation_RS_AdminRequis), LireChaine(ListesAffectation_RS_AffectationImpossible));
  return ActionRegles(TypeActionEcran::Appeler);
}

TypeDecisionEcran DecisionSuppressionAffectation(TypeLigneAffectation ALigne, const QString& ANomAffichage) {
  // Profile rows and empty space give Rien, without message.
  if (ALigne != TypeLigneAffectation::Utilisateur) return {};
  TypeDecisionEcran d = ActionRegles(TypeActionEcran::Confirmer);
  // %1 becomes the display name inside the quotes of the question.
  d.Message = LireChaine(ListesAffectation_RS_ConfirmerRetrait).arg(ANomAffichage);
  return d;
}

// Declares the texts of this file to the translation catalogue.
void DeclarerChainesReglesEcrans();
// The list must hold each of the 27 texts defined above; a text left out is not declared to the
// translation catalogue.
void DeclarerChainesReglesEcrans() {
  TCatalogueChaines::Declarer({&ListeUtilisateurs_RS_LoginIntouchable, &ListeUtilisateurs_RS_NomIntouchable,
                               &ListeUtilisateurs_RS_PrenomIntouchable,
                               &ListeUtilisateurs_RS_CiviliteIntouchable,
                               &ListeUtilisateurs_RS_SuperviseurAdmin, &ListeUtilisateurs_RS_SeulSprAdmin,
                               &ListeUtilisateurs_RS_ModificationImpossible,
                               &ListeUtilisateurs_RS_DejaAdministrateur,
                               &ListeUtilisateurs_RS_MotDePasseIntouchable,
                               &ListeUtilisateurs_RS_SeulSprMotDePasse, &ListeUtilisateurs_RS_VerrouIntouchable,
                               &ListeUtilisateurs_RS_SuppressionSpr, &ListeUtilisateurs_RS_SuppressionAffecte,
                               &ListeUtilisateurs_RS_ConfirmerSuppression, &ListeProfilsServeur_RS_Utilisateur,
                               &ListeProfilsServeur_RS_PasAdministrateur, &ListeProfilsServeur_RS_NomUtilise,
                               &ListeProfilsServeur_RS_ModificationImpossible,
                               &ListeProfilsServeur_RS_PlanningOuvert, &ListeProfilsServeur_RS_TitrePoste,
                               &ListeProfilsServeur_RS_TextePoste, &ListeProfilsServeur_RS_SupprimerPoste,
                               &ListeProfilsServeur_RS_PlanningEnService, &ListeProfilsServeur_RS_PortUtilise,
                               &ListesAffectation_RS_AffectationImpossible, &ListesAffectation_RS_AdminRequis,
                               &ListesAffectation_RS_ConfirmerRetrait});
}
