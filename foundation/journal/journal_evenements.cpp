/*
 * Implements the journals service and a queue for start-up events. TJournaux keeps one journal per
 * kind in FJournaux, indexed by TypeGenreJournalEvenement, with an enabled flag in FActifs: events
 * reach only created, enabled journals, while declarations and activation levels reach every
 * created one. JournaliserDesQuePossible writes straight to the service on the main thread when
 * logging is not suspended; otherwise it may echo to standard error and queues the event.
 * ReprendreJournalisation, after SuspendreJournalisation, flushes the queue in arrival order.
 */
#include "journal_evenements.h"

#include "journal_evenements_html.h"
#include "journal_evenements_systeme.h"
#include "thread_principal.h"

#include <mutex>
#include <vector>

TJournaux::TJournaux(const QString& ADossierDonnees) : TObjetInterfacable(true), FDossierDonnees(ADossierDonnees) {}

// Assigning into FJournaux releases the journals of any earlier call, so only the new pair
// remains.
void TJournaux::CreerJournaux() {
  FJournaux[GJE_HTML] = TRef<IJournalEvenements>(Creer<TJournalEvenementsHTML>(FDossierDonnees));
  FJournaux[GJE_Windows] = TRef<IJournalEvenements>(Creer<TJournalEvenementsWindows>());
}

void TJournaux::AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                                 const QString& ADetail, uint32_t ANiveau) {
  // Index order makes the file journal (GJE_HTML, 0) receive each event before the system log.
  for (int genre = 0; genre < NbGenresJournalEvenement; ++genre)
    if (FJournaux[genre] && FActifs[genre])
      FJournaux[genre]->AjouterEvenement(ACategorie, APriorite, AInfos, ADetail, ANiveau);
}

void TJournaux::DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                                  bool AObligatoire, uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) {
  // Disabled journals still receive declarations, so enabling one later finds its categories
  // declared.
  for (const TRef<IJournalEvenements>& journal : FJournaux)
    if (journal)
      journal->DeclarerCategorie(AIdent, ANom, ADescription, AObligatoire, ANiveauActivationMax, ANiveauActivation);
}

void TJournaux::SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) {
  for (const TRef<IJournalEvenements>& journal : FJournaux)
    if (journal) journal->SetNiveauActivation(AIdent, ANiveau);
}

void TJournaux::SetJournalActif(TypeGenreJournalEvenement AGenre, bool AActif) {
  // A kind at or above NbGenresJournalEvenement is ignored instead of being written past the
  // array.
  if (AGenre < NbGenresJournalEvenement) FActifs[AGenre] = AActif;
}

TRef<IJournalEvenements> TJournaux::GetJournal(TypeGenreJournalEvenement AGenre) {
  return AGenre < NbGenresJournalEvenement ? FJournaux[AGenre] : nullptr;
}

QString TJournaux::GetNomFichier(TypeGenreJournalEvenement AGenre) {
  // No journal, or one without IJournalEvenementsFichier, yields an empty name.
  const TRef<IJournalEvenementsFichier> fichier = Supports<IJournalEvenementsFichier>(GetJournal(AGenre));
  return fichier ? fichier->GetNomFichier() : QString();
}

QIODevice* TJournaux::GetFlux(TypeGenreJournalEvenement AGenre) {
  const TRef<IJournalEvenementsFichier> fichier = Supports<IJournalEvenementsFichier>(GetJournal(AGenre));
  return fichier ? fichier->GetFlux() : nullptr;
}

void TJournaux::Afficher(TypeGenreJournalEvenement AGenre) {
  if (const TRef<IJournalEvenements> journal = GetJournal(AGenre)) journal->Afficher();
}

TRef<IJournauxEvenements> GetJournauxEvenements() { return GetService<IJournauxEvenements>(); }

bool ExisteJournauxEvenements() { return bool(GetJournauxEvenements()); }

namespace {

struct TypeEvenementEnAttente {
  QString Categorie, Priorite, Infos, Detail;
};
struct TypeAttenteJournal {
  std::mutex Verrou;
  bool Suspendu = false;
  std::vector<TypeEvenementEnAttente> Evenements;
};
TypeAttenteJournal& AttenteJournal() {
  static TypeAttenteJournal attente;
  return attente;
}
constexpr size_t NombreMaximalEnAttente = 256;

}  // namespace

bool JournaliserDesQuePossible(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                               const QString& ADetail, bool ASurSortieErreur) {
  TypeAttenteJournal& a = AttenteJournal();
  bool attendre = true;
  {
    std::lock_guard verrou(a.Verrou);
    attendre = a.Suspendu;
  }
  // Off the main thread the service is not looked up, so such events are always queued.
  const TRef<IJournauxEvenements> journaux = EstThreadPrincipal() ? GetJournauxEvenements() : TRef<IJournauxEvenements>();
  if (!attendre && journaux) {
    journaux->AjouterEvenement(ACategorie, APriorite, AInfos, ADetail, 0);
    return false;
  }
  if (ASurSortieErreur && ADetail.isEmpty())
    qWarning("%s", qUtf8Printable(AInfos));
  else if (ASurSortieErreur)
    qWarning("%s %s", qUtf8Printable(AInfos), qUtf8Printable(ADetail));
  std::lock_guard verrou(a.Verrou);
  // Past 256 waiting events a new one is dropped from the queue, though it may already have gone
  // to standard error above.
  if (a.Evenements.size() < NombreMaximalEnAttente) a.Evenements.push_back({ACategorie, APriorite, AInfos, ADetail});
  return ASurSortieErreur;
}

void SuspendreJournalisation() {
  TypeAttenteJournal& a = AttenteJournal();
  std::lock_guard verrou(a.Verrou);
  a.Suspendu = true;
}

void ReprendreJournalisation() {
  TypeAttenteJournal& a = AttenteJournal();
  std::vector<TypeEvenementEnAttente> evenements;
  {
    std::lock_guard verrou(a.Verrou);
    a.Suspendu = false;
    // Swapping empties the queue under the lock; the journals are then called without it, so a
    // journal that logs through JournaliserDesQuePossible does not block on the non-recursive
    // mutex.
    evenements.swap(a.Evenements);
  }
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  // Without a service the events taken from the queue are written nowhere.
  if (!journaux) return;
  for (const TypeEvenementEnAttente& e : evenements)
    journaux->AjouterEvenement(e.Categorie, e.Priorite, e.Infos, e.Detail, 0);
}
