#pragma once
// Journal lines caused by what a datagram says. A UDP source address proves nothing about its
// sender, so anyone on the network can make the server write about "events" as fast as it can send
// datagrams, and rotate the journal's backups away. This keeps at most one line per source and per
// period: the first event of a source in a period is written (with how many of its events went
// unwritten since its last line), the others of the period are only counted. At most
// NombreMaximumSources sources are followed; past that, events of sources not followed share one
// line per period, so a flood from any number of addresses costs bounded memory and lines.
// Main thread only.

#include "chaines_ressources.h"
#include "horloge_injectable.h"

#include <QString>

#include <cstdint>
#include <unordered_map>

// What a line adds for the events of its source that went unwritten since its last line.
ORB_CHAINE_NOMBRE(JournalParSource_RS_NonJournalises_D, "JournalParSource", "JournalParSource_RS_NonJournalises_D",
                  " (%d autre depuis le dernier message)", " (%d autres depuis le dernier message)");

class TJournalParSource {
 public:
  static constexpr int64_t PeriodeParDefaut = 60000;
  static constexpr size_t NombreMaximumSources = 256;

  // AHorloge, which must outlive the object, gives the time; the system's clock when nil.
  explicit TJournalParSource(const THorloge* AHorloge = nullptr, int64_t APeriode = PeriodeParDefaut);

  // The event of a source (host-order address): written to the event journal in category
  // ACategorie with APriorite, AAction and ATexte when it is its source's first in the period
  // (ATexte then gets " (n autres depuis le dernier message)", "autre" for one, when some went
  // unwritten); otherwise
  // counted. True when a line was written.
  bool Journaliser(uint32_t ASource, const QString& ACategorie, const QString& APriorite, const QString& AAction,
                   const QString& ATexte);

  int64_t GetPeriode() const { return FPeriode; }
  void SetPeriode(int64_t AMillisecondes) { FPeriode = AMillisecondes > 0 ? AMillisecondes : 1; }
  void SetHorloge(const THorloge* AHorloge) { FHorloge = AHorloge ? AHorloge : &HorlogeSysteme(); }

 private:
  struct TypeSource {
    int64_t DebutPeriode = 0;
    int64_t NonJournalises = 0;
  };
  // The entry of a source, or of the shared bucket when the table is full; nil never.
  TypeSource& Entree(uint32_t ASource, int64_t AMaintenant, bool& ANouvelle);

  const THorloge* FHorloge;
  int64_t FPeriode;
  std::unordered_map<uint32_t, TypeSource> FSources;
  TypeSource FAutres;
  bool FAutresUtilise = false;
};
