#pragma once
// The presence-request limiter. The UDP server answers every datagram it accepts and any station
// of the local network may send them, so before handling one it asks the limiter: at most a given
// number of datagrams are counted per clock second (the first datagram of a new second is not
// counted); past that number the limiter refuses every datagram for a pause and records the moment
// as a saturation event, shown on the security screen and in the daily connection report. The
// limit is one for the whole server, whatever the sender.
//
// In front of it, so that one flooding station does not mute the server for every other one, each
// source address has its own count (a quarter of the maximum, at least 4, per clock second): a
// source past it is refused for the same pause and its datagrams do not reach the shared count.
// The start of a source's pause is a saturation event too, and goes to the event journal
// (category "Sécurité") with the source's address; so that a flood from many addresses does not
// flood the journal, at most one such line is written per pause length (at least one second), the
// next one telling how many sources were paused without a line. With no pause (level 1) the
// sources are not counted apart: only the shared count applies.
// At most NombreMaximumSources sources are followed, the least recently heard one forgotten first,
// so that a flood from any number of addresses costs bounded memory.
//
// The seconds field of the wall clock decides which datagrams share a second (two datagrams one
// minute apart with nothing between them share one); the pause is measured in whole seconds on the
// steady clock, so that a change of the system clock neither lifts nor prolongs it. The security
// settings set the two numbers by level. Main thread only.

#include "chaines_ressources.h"
#include "horloge_injectable.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>

// One saturation: the moment a pause started.
struct TypeEvenementLimitationDemandeDePresence {
  QDateTime HeureEvenement;
};

class TClassLimitationDemandeDePresence {
 public:
  // Saturation events kept, the newest first.
  static constexpr int NombreMaximumEvenements = 20;

  // AHorloge, which must outlive the limiter, gives every time; the system's clock when nil.
  explicit TClassLimitationDemandeDePresence(const THorloge* AHorloge = nullptr);
  TClassLimitationDemandeDePresence(const TClassLimitationDemandeDePresence&) = delete;
  TClassLimitationDemandeDePresence& operator=(const TClassLimitationDemandeDePresence&) = delete;

  // Source addresses followed at most.
  static constexpr int NombreMaximumSources = 1024;

  // Whether the datagram that has just arrived may be handled (the shared count only).
  bool AutoriserSignalerPresence();
  // The same for a datagram from a source address (host order): the source's own count first.
  bool AutoriserSignalerPresence(uint32_t AAdresseSource);

  // The events, newest first, each as "dd/mm/yyyy hh:nn:ss" followed by ";".
  QString ProduireChainePourAffichageEvenementLimitationDemandeDePresence() const;
  // The events as an HTML table for the connection report; the empty text when there is none.
  QString ProduireChainePourAffichageHTMLEvenementLimitationDemandeDePresence() const;

  // --- Settings (the security level sets them) ---
  // Datagrams counted in one clock second before the pause starts (5 at construction).
  int32_t GetNombreSignalerPresenceParSecondeMaximum() const { return FNombreSignalerPresenceParSecondeMaximum; }
  void SetNombreSignalerPresenceParSecondeMaximum(int32_t AValeur) { FNombreSignalerPresenceParSecondeMaximum = AValeur; }
  // The pause in seconds (10 at construction).
  int32_t GetDelaiLimitationPourLesDemandesDePresenceEnSecondes() const {
    return FDelaiLimitationPourLesDemandesDePresenceEnSecondes;
  }
  void SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(int32_t AValeur) {
    FDelaiLimitationPourLesDemandesDePresenceEnSecondes = AValeur;
  }

  // Datagrams counted per clock second for one source: a quarter of the maximum, at least 4.
  int32_t GetNombreParSourceMaximum() const;

  // --- State as it stands ---
  bool GetSignalerPresenceEnLimitation() const { return FSignalerPresenceEnLimitation; }
  // When the current or last pause started (the construction time when there was none).
  QDateTime GetDateSortieLimitationSignalerPresence() const { return FDateSortieLimitationSignalerPresence; }
  int32_t GetNombreSignalerPresenceDansSecondeCourante() const { return FNombreSignalerPresenceDansSecondeCourante; }
  int32_t GetSecondeCourantePourSignalerPresence() const { return FSecondeCourantePourSignalerPresence; }
  // The saturation events, newest first.
  const std::deque<TypeEvenementLimitationDemandeDePresence>& Evenements() const {
    return FTableEvenementLimitationDemandeDePresence;
  }
  int NombreSourcesSuivies() const { return int(FSources.size()); }

 private:
  struct TSource {
    int32_t Seconde = -1;  // the seconds field of its current second
    int32_t Nombre = 0;
    bool EnLimitation = false;
    int64_t Debut = 0;  // steady milliseconds its pause started
    std::list<uint32_t>::iterator Position;
  };
  bool AutoriserSource(uint32_t AAdresseSource);
  void AjouterEvenement(const QDateTime& AMoment);
  void JournaliserSource(uint32_t AAdresseSource, int64_t AMonotone);

  const THorloge* FHorloge;
  int32_t FNombreSignalerPresenceParSecondeMaximum = 5;
  int32_t FDelaiLimitationPourLesDemandesDePresenceEnSecondes = 10;
  int32_t FNombreSignalerPresenceDansSecondeCourante = 0;
  int32_t FSecondeCourantePourSignalerPresence = 0;  // 0 to 59
  bool FSignalerPresenceEnLimitation = false;
  QDateTime FDateSortieLimitationSignalerPresence;  // wall time the pause started
  int64_t FDebutLimitationMonotone = 0;             // steady milliseconds the pause started
  std::deque<TypeEvenementLimitationDemandeDePresence> FTableEvenementLimitationDemandeDePresence;
  std::unordered_map<uint32_t, TSource> FSources;
  std::list<uint32_t> FOrdreSources;  // most recently heard first
  bool FSourceJournalisee = false;            // whether a source's pause was journalled yet
  int64_t FDernierJournalSourceMonotone = 0;  // steady milliseconds of that line
  int32_t FSourcesNonJournalisees = 0;        // sources paused since, without a line
};

// Registration of this unit's resource strings.
void EnregistrerLimiteurPresence();

ORB_CHAINE_RESSOURCE(LimitationDemandeDePresence_RS_Action, "LimitationDemandeDePresence",
                     "LimitationDemandeDePresence_RS_Action", "Demandes de présence");
ORB_CHAINE_RESSOURCE(LimitationDemandeDePresence_RS_SourceSuspendue, "LimitationDemandeDePresence",
                     "LimitationDemandeDePresence_RS_SourceSuspendue",
                     "Saturation par la station %s : ses demandes de présence sont ignorées pendant %d s");
ORB_CHAINE_NOMBRE(LimitationDemandeDePresence_RS_SourcesSansMessage, "LimitationDemandeDePresence",
                  "LimitationDemandeDePresence_RS_SourcesSansMessage",
                  " (%d autre station suspendue depuis le message précédent)",
                  " (%d autres stations suspendues depuis le message précédent)");
