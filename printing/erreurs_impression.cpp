/*
 * Maps a caught exception to what the user sees: a quiet end, an information box for shown
 * failures, or false so the caller lets it pass on.
 */
#include "erreurs_impression.h"

#include "pile_gestion_message_simple.h"

bool AfficherErreurImpression(const QString& ATitre, const QString& ATexte) {
  AfficherMessageSimple(true, ATexte, ATitre, GMS_Information, GMS_BoutonFermer | GMS_BoutonAnnuler);
  return true;
}

bool TExceptionImpression::Traiter(const std::exception& E) {
  // Derived types are tested before their bases: EExceptionImpressionAucuneDonnee and
  // EExceptionImpressionErreur both derive from EExceptionImpressionAnnoncee, whose test must come
  // last.
  if (dynamic_cast<const EExceptionImpressionInterruption*>(&E)) return true;
  if (const auto* e = dynamic_cast<const EExceptionImpressionAucuneDonnee*>(&E))
    return AfficherErreurImpression(QString(), e->Message());
  if (const auto* e = dynamic_cast<const EExceptionImpressionEspaceRestreint*>(&E)) {
    QString texte = LireChaine(SEspaceTropRestreint);
    if (!e->Message().isEmpty()) texte += QStringLiteral("\r\n") + e->Message();
    return AfficherErreurImpression(LireChaine(SImpressionImpossible), texte);
  }
  if (dynamic_cast<const EExceptionImpressionErreur*>(&E)) return true;
  if (const auto* e = dynamic_cast<const EExceptionImpressionAnnoncee*>(&E))
    return AfficherErreurImpression(QString(), e->Message());
  return false;
}
