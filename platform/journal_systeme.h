#pragma once
// Our stand-in for the Windows event log: event sources are registered by name and their events go
// to syslog, or to a sink that replaces syslog (the tests capture the events there). The Windows
// event types keep their numbers. Syslog gets one line per event, "[identifier] message", with the
// message's line breaks turned into " | " and its other control characters written as \xNN, so
// that no text can forge a line of the system's log.

#include <QString>

#include <cstdint>
#include <functional>

namespace plateforme {

// The event types, with their Windows numbers.
inline constexpr uint16_t EVENEMENT_ERREUR = 1;
inline constexpr uint16_t EVENEMENT_AVERTISSEMENT = 2;
inline constexpr uint16_t EVENEMENT_INFORMATION = 4;
inline constexpr uint16_t EVENEMENT_SUCCES_AUDIT = 8;
inline constexpr uint16_t EVENEMENT_ECHEC_AUDIT = 16;

// One reported event, as the source gave it.
struct TypeEvenementSysteme {
  QString Source;
  uint16_t Type = EVENEMENT_ERREUR;
  uint16_t Categorie = 0;
  uint32_t Identifiant = 0;
  QString Message;
};

// Where the events go instead of syslog; an empty function gives them back to syslog.
using TypePuitsJournalSysteme = std::function<void(const TypeEvenementSysteme& AEvenement)>;
void DefinirPuitsJournalSysteme(TypePuitsJournalSysteme APuits);

// A registered event source: 0 is none.
using TypeSourceEvenements = std::intptr_t;

// Registers a source under its name (trailing blanks are not part of the syslog identity);
// 0 when the name is empty or blank.
TypeSourceEvenements EnregistrerSourceEvenements(const QString& ANomSource);
// Reports one event of a registered source; false for an unknown source.
bool SignalerEvenement(TypeSourceEvenements ASource, uint16_t AType, uint16_t ACategorie, uint32_t AIdentifiant,
                       const QString& AMessage);
// Forgets the source; nothing for an unknown one.
void DesenregistrerSourceEvenements(TypeSourceEvenements ASource);

// The syslog text of an event, and the syslog priority (facility included) of an event type.
QString LigneJournalSysteme(uint32_t AIdentifiant, const QString& AMessage);
int PrioriteJournalSysteme(uint16_t AType);

}  // namespace plateforme
