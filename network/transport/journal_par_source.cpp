/*
 * Limits journal lines per source with one map whose entries hold when their source's period began
 * and how many events it has held back since. Journaliser gets the entry through Entree, writes a
 * line only for a new entry or one whose period is over, and then restarts the period and zeroes
 * the count.
 */
#include "journal_par_source.h"

#include "format.h"
#include "journal_evenements.h"

TJournalParSource::TJournalParSource(const THorloge* AHorloge, int64_t APeriode)
    : FHorloge(AHorloge ? AHorloge : &HorlogeSysteme()), FPeriode(APeriode > 0 ? APeriode : 1) {}

TJournalParSource::TypeSource& TJournalParSource::Entree(uint32_t ASource, int64_t AMaintenant, bool& ANouvelle) {
  ANouvelle = false;
  const auto it = FSources.find(ASource);
  if (it != FSources.end()) return it->second;
  if (FSources.size() >= NombreMaximumSources) {
    // Sources whose period is over and that have nothing left to tell make room.
    for (auto i = FSources.begin(); i != FSources.end();) {
      // The sweep runs only when the table is full; an entry still holding unwritten events is
      // kept so its count is not lost.
      if (AMaintenant - i->second.DebutPeriode >= FPeriode && i->second.NonJournalises == 0)
        i = FSources.erase(i);
      else
        ++i;
    }
  }
  if (FSources.size() >= NombreMaximumSources) {
    // The shared bucket counts as new only on its first use.
    ANouvelle = !FAutresUtilise;
    FAutresUtilise = true;
    return FAutres;
  }
  ANouvelle = true;
  return FSources[ASource];
}

bool TJournalParSource::Journaliser(uint32_t ASource, const QString& ACategorie, const QString& APriorite,
                                    const QString& AAction, const QString& ATexte) {
  const int64_t maintenant = FHorloge->MillisecondesMonotones();
  bool nouvelle = false;
  TypeSource& source = Entree(ASource, maintenant, nouvelle);
  // Period 60000, last line at 1000: an event at 30000 is counted, one at 61000 is written.
  if (!nouvelle && maintenant - source.DebutPeriode < FPeriode) {
    ++source.NonJournalises;
    return false;
  }
  QString texte = ATexte;
  if (source.NonJournalises > 0)
    texte += FormatNombre(JournalParSource_RS_NonJournalises_D, source.NonJournalises);
  // The period restarts even when no journal exists below, so the held-back count is dropped then.
  source.DebutPeriode = maintenant;
  source.NonJournalises = 0;
  if (!ExisteJournauxEvenements()) return false;
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (!journaux) return false;
  journaux->AjouterEvenement(ACategorie, APriorite, AAction, texte, 1);
  return true;
}
