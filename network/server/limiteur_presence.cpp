/*
 * Implements the presence-request limiter with two stages. AutoriserSignalerPresence(source) first
 * runs the source's own counter; only a datagram that passes it reaches the shared per-second
 * counter. Sources live in a hash map plus a most-recent-first list capped at
 * NombreMaximumSources, and the least recently heard source is evicted. Pauses are measured in
 * whole seconds on the steady clock, while seconds are grouped by the wall clock's seconds field.
 * Every pause start pushes a wall-time event onto a deque capped at NombreMaximumEvenements, and
 * journal lines for source pauses are throttled to one per pause length.
 */
#include "limiteur_presence.h"

#include "format.h"
#include "journal_evenements.h"

#include <algorithm>

namespace {

QString TexteDate(const QDateTime& AMoment) { return AMoment.date().toString(QStringLiteral("dd/MM/yyyy")); }
QString TexteHeure(const QDateTime& AMoment) { return AMoment.time().toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

// FHorloge is declared before the other members it initialises, so it can be used in the later
// initialisers.
TClassLimitationDemandeDePresence::TClassLimitationDemandeDePresence(const THorloge* AHorloge)
    : FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()),
      FDateSortieLimitationSignalerPresence(FHorloge->Maintenant()),
      FDebutLimitationMonotone(FHorloge->MillisecondesMonotones()) {}

bool TClassLimitationDemandeDePresence::AutoriserSignalerPresence() {
  if (FSignalerPresenceEnLimitation) {
    // Whole seconds since the pause started, on the steady clock.
    const int64_t ecoule = (FHorloge->MillisecondesMonotones() - FDebutLimitationMonotone) / 1000;
    if (ecoule <= FDelaiLimitationPourLesDemandesDePresenceEnSecondes) return false;
    // Leaving the pause restarts the count, and the datagram that ends the pause is accepted.
    FSignalerPresenceEnLimitation = false;
    FSecondeCourantePourSignalerPresence = 0;
    FNombreSignalerPresenceDansSecondeCourante = 0;
    return true;
  }
  const QDateTime maintenant = FHorloge->Maintenant();
  const int32_t seconde = maintenant.time().second();
  if (seconde != FSecondeCourantePourSignalerPresence) {
    // The first datagram of a new second is not counted.
    FSecondeCourantePourSignalerPresence = seconde;
    FNombreSignalerPresenceDansSecondeCourante = 0;
    return true;
  }
  ++FNombreSignalerPresenceDansSecondeCourante;
  // With a maximum of 5, the first datagram of a second is not counted and the next five reach 1
  // to 5. The seventh datagram brings the count to 6 and starts the pause.
  if (FNombreSignalerPresenceDansSecondeCourante <= FNombreSignalerPresenceParSecondeMaximum) return true;
  // Saturation: the pause starts now; this datagram is still handled.
  FSignalerPresenceEnLimitation = true;
  FDateSortieLimitationSignalerPresence = maintenant;
  FDebutLimitationMonotone = FHorloge->MillisecondesMonotones();
  AjouterEvenement(maintenant);
  return true;
}

void TClassLimitationDemandeDePresence::AjouterEvenement(const QDateTime& AMoment) {
  // The newest event goes to the front, and the oldest events are dropped past the cap.
  FTableEvenementLimitationDemandeDePresence.push_front({AMoment});
  while (int(FTableEvenementLimitationDemandeDePresence.size()) > NombreMaximumEvenements)
    FTableEvenementLimitationDemandeDePresence.pop_back();
}

void TClassLimitationDemandeDePresence::JournaliserSource(uint32_t AAdresseSource, int64_t AMonotone) {
  // The interval is the pause in milliseconds, raised to 1000 when the pause is 0 or negative.
  const int64_t intervalle = std::max<int64_t>(FDelaiLimitationPourLesDemandesDePresenceEnSecondes, 1) * 1000;
  if (FSourceJournalisee && AMonotone - FDernierJournalSourceMonotone < intervalle) {
    ++FSourcesNonJournalisees;
    return;
  }
  // With no journal nothing is written and the throttling state stays as it was.
  if (!ExisteJournauxEvenements()) return;
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (!journaux) return;
  // The address is in host order, so 0x0A000005 prints as 10.0.0.5.
  const QString adresse = QStringLiteral("%1.%2.%3.%4")
                              .arg(AAdresseSource >> 24)
                              .arg((AAdresseSource >> 16) & 0xFF)
                              .arg((AAdresseSource >> 8) & 0xFF)
                              .arg(AAdresseSource & 0xFF);
  QString texte = Format(LireChaine(LimitationDemandeDePresence_RS_SourceSuspendue), adresse,
                         FDelaiLimitationPourLesDemandesDePresenceEnSecondes);
  if (FSourcesNonJournalisees > 0)
    texte += FormatNombre(LimitationDemandeDePresence_RS_SourcesSansMessage, FSourcesNonJournalisees);
  journaux->AjouterEvenement(QString::fromUtf8("Sécurité"), LireChaine(PrioriteWarning),
                             LireChaine(LimitationDemandeDePresence_RS_Action), texte, 1);
  FSourceJournalisee = true;
  FDernierJournalSourceMonotone = AMonotone;
  FSourcesNonJournalisees = 0;
}

int32_t TClassLimitationDemandeDePresence::GetNombreParSourceMaximum() const {
  // A maximum of 5 gives 5 / 4 = 1, raised to 4; a maximum of 40 gives 10.
  return std::max<int32_t>(FNombreSignalerPresenceParSecondeMaximum / 4, 4);
}

bool TClassLimitationDemandeDePresence::AutoriserSignalerPresence(uint32_t AAdresseSource) {
  // Without a pause a source could not be paused either: the shared count alone applies.
  if (FDelaiLimitationPourLesDemandesDePresenceEnSecondes <= 0) return AutoriserSignalerPresence();
  // A refused source never touches the shared count or its pause.
  if (!AutoriserSource(AAdresseSource)) return false;
  return AutoriserSignalerPresence();
}

bool TClassLimitationDemandeDePresence::AutoriserSource(uint32_t AAdresseSource) {
  auto it = FSources.find(AAdresseSource);
  if (it == FSources.end()) {
    // The least recently heard source, at the back of the list, is evicted before the new one is
    // added.
    if (int(FSources.size()) >= NombreMaximumSources) {
      FSources.erase(FOrdreSources.back());
      FOrdreSources.pop_back();
    }
    FOrdreSources.push_front(AAdresseSource);
    it = FSources.emplace(AAdresseSource, TSource{}).first;
    // std::list iterators stay valid across splices and other insertions or removals, so the
    // stored position stays usable.
    it->second.Position = FOrdreSources.begin();
  } else {
    // Moves the source to the front without invalidating its stored iterator.
    FOrdreSources.splice(FOrdreSources.begin(), FOrdreSources, it->second.Position);
  }
  TSource& source = it->second;
  const int64_t monotone = FHorloge->MillisecondesMonotones();
  if (source.EnLimitation) {
    if ((monotone - source.Debut) / 1000 <= FDelaiLimitationPourLesDemandesDePresenceEnSecondes) return false;
    source.EnLimitation = false;
    // Setting -1 makes the next test treat the current second as a new one.
    source.Seconde = -1;
  }
  const int32_t seconde = FHorloge->Maintenant().time().second();
  if (seconde != source.Seconde) {
    source.Seconde = seconde;
    source.Nombre = 0;
    return true;
  }
  if (++source.Nombre <= GetNombreParSourceMaximum()) return true;
  // This source alone passed its share: it is refused for the pause, the others go on.
  source.EnLimitation = true;
  source.Debut = monotone;
  // The wall time is read again here for the event; the pause itself starts at the steady time
  // read above.
  AjouterEvenement(FHorloge->Maintenant());
  JournaliserSource(AAdresseSource, monotone);
  return false;
}

QString TClassLimitationDemandeDePresence::ProduireChainePourAffichageEvenementLimitationDemandeDePresence() const {
  QString r;
  for (const auto& e : FTableEvenementLimitationDemandeDePresence)
    r += TexteDate(e.HeureEvenement) + u' ' + TexteHeure(e.HeureEvenement) + u';';
  return r;
}

QString TClassLimitationDemandeDePresence::ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence()
    const {
  // Empty when there are no events, so the report shows no table at all.
  if (FTableEvenementLimitationDemandeDePresence.empty()) return QString();
  QString r = QStringLiteral(
      "<BR><TABLE cellspacing=\"0\" cellpadding=\"0\" width=300px>"
      "<TR><TD COLSPAN=2 class=titreborddroit>Saturation du serveur sur le réseau local</TD></TR>");
  for (const auto& e : FTableEvenementLimitationDemandeDePresence)
    r += QStringLiteral("<TR><TD class=contenubordgauche >") + TexteDate(e.HeureEvenement) +
         QStringLiteral("</TD><TD class=contenuborddroit>") + TexteHeure(e.HeureEvenement) +
         QStringLiteral("</TD></TR>");
  r += QStringLiteral("</TABLE><BR>");
  return r;
}
