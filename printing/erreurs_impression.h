#pragma once
// The failures of printing and the one handler that decides which of them the user sees: an
// interruption and an error already dealt with end quietly, "nothing to print", too little space
// and announced failures are shown, anything else is left to the caller.

#include "chaines_ressources.h"
#include "exceptions.h"

#include <exception>

ORB_DECLARER_EXCEPTION(EAbortImpression, EAbort)                 // a printing step stopped silently
ORB_DECLARER_EXCEPTION(EAbortImpressionSource, EAbortImpression) // only the current source stops
ORB_DECLARER_EXCEPTION(EExceptionImpression, Exception)          // any printing failure
ORB_DECLARER_EXCEPTION(EExceptionImpressionAnnoncee, EExceptionImpression)  // the user must see it
ORB_DECLARER_EXCEPTION(EExceptionImpressionErreur, EExceptionImpressionAnnoncee)  // already dealt with
// Too little space on the page for what must be drawn there.
ORB_DECLARER_EXCEPTION(EExceptionImpressionEspaceRestreint, EExceptionImpression)
// A stored print option whose value no page can be made of; the options read keep what they held.
ORB_DECLARER_EXCEPTION(EExceptionOptionImpression, EExceptionImpressionAnnoncee)

ORB_CHAINE_RESSOURCE(SInterruptionImpression, "Impression", "SInterruptionImpression",
                     "Interruption impression utilisateur");
ORB_CHAINE_RESSOURCE(SAucuneDonneeAImprimer, "Impression", "SAucuneDonneeAImprimer", "Aucune donnée à imprimer !");
ORB_CHAINE_RESSOURCE(SEspaceTropRestreint, "Impression", "SEspaceTropRestreint", "Espace trop restreint sur la page.");
ORB_CHAINE_RESSOURCE(SImpressionImpossible, "Impression", "SImpressionImpossible", "Impression impossible !");
ORB_CHAINE_RESSOURCE(SOptionImpressionHorsLimites, "Impression", "SOptionImpressionHorsLimites",
                     "L'option d'impression \"%1\" ne peut pas valoir %2 (valeurs admises : de %3 à %4).");

// The user stopped the output or refused it.
class EExceptionImpressionInterruption : public EExceptionImpression {
 public:
  EExceptionImpressionInterruption() : EExceptionImpression(LireChaine(SInterruptionImpression)) {}
  explicit EExceptionImpressionInterruption(const QString& AMessage) : EExceptionImpression(AMessage) {}
  QString NomClasse() const override { return QStringLiteral("EExceptionImpressionInterruption"); }
};

// Nothing to print.
class EExceptionImpressionAucuneDonnee : public EExceptionImpressionAnnoncee {
 public:
  EExceptionImpressionAucuneDonnee() : EExceptionImpressionAnnoncee(LireChaine(SAucuneDonneeAImprimer)) {}
  QString NomClasse() const override { return QStringLiteral("EExceptionImpressionAucuneDonnee"); }
};

class TExceptionImpression {
 public:
  // True when the failure has been dealt with (shown or deliberately silent): the caller ends
  // quietly; false when it must let the failure pass on.
  static bool Traiter(const std::exception& E);
};

// Shows the text (with the title, which may be empty) as an information box; true.
bool AfficherErreurImpression(const QString& ATitre, const QString& ATexte);
