/*
 * Builds the security panel's sample snapshot for tests. One helper fills a single blacklist
 * record, and the other hands four such records and two limiter events to the panel's Instantane
 * in one call.
 */
#pragma once
// The security panel's sample snapshot: three records of 10.0.0.7 (one with an identifier holding
// ";" and "?", one blacklisted three times, "poste-2"), a blacklisted 10.0.0.9 "seul", and two
// saturations (17:05:00 and 16:45:30 on 13/12/2026).

#include "ecran_panneau_securite.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <deque>

// Only IP_1 and IP_4 are set, so the middle bytes of the address keep whatever a default-built
// record holds, as do any fields not assigned here.
inline TypeBlackListageCSIP ArticlePanneauSecuriteEssai(uint32_t AOctet4, const char* AMachine, double AHeure, bool ABlackListe,
                                                        uint32_t AEntrees) {
  TypeBlackListageCSIP a;
  a.IP_1 = 10;
  a.IP_4 = AOctet4;
  a.IdentifiantMachine = QString::fromUtf8(AMachine);
  a.DateDeDernierEvenement = AHeure;
  a.EnBlacklist = ABlackListe;
  a.NombreEntreeEnBlackList = AEntrees;
  return a;
}

inline void InstantanePanneauSecuriteEssai(TFichePanneauControleSecuriteClientServeur& APanneau) {
  // The deque is sized to two default events, and only their HeureEvenement is filled in. They are
  // listed later-first: 17:05:00, then 16:45:30.
  std::deque<TypeEvenementLimitationDemandeDePresence> saturations(2);
  saturations[0].HeureEvenement = QDateTime(QDate(2026, 12, 13), QTime(17, 5, 0));
  saturations[1].HeureEvenement = QDateTime(QDate(2026, 12, 13), QTime(16, 45, 30));
  // The three records for octet 7 each carry a different last-event value and blacklist state.
  APanneau.Instantane({ArticlePanneauSecuriteEssai(7, "a;b?c", 46369.70, false, 0),
                       ArticlePanneauSecuriteEssai(7, "", 46369.71, true, 3),
                       ArticlePanneauSecuriteEssai(7, "poste-2", 46369.72, false, 1),
                       ArticlePanneauSecuriteEssai(9, "seul", 46369.69, true, 1)},
                      saturations);
}
