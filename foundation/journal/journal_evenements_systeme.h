#pragma once
// The journal of the system's event log: each event goes to the event source named after the
// program (syslog here, plateforme/journal_systeme.h), its priority mapped to an event type and
// its category to a number used as the event identifier. TEventLogger is the event source: it
// records its registration under the machine key of the event-log sources and reports messages.

#include "chaines_ressources.h"
#include "journal_evenements.h"
#include "journal_systeme.h"
#include "objet.h"

#include <QString>

#include <cstdint>

class TAssociationStringCardinal;

class TEventLogger : public TObject {
 public:
  explicit TEventLogger(const QString& ANomSource);
  ~TEventLogger() override;

  // Records the source under the machine key "\SYSTEM\CurrentControlSet\Services\EventLog\Application\"
  // + source name: "EventMessageFile" (the file, or the program's path when empty) and
  // "TypesSupported" = 7. Nothing when the key cannot be written.
  void AjouterClesDeRegistre(const QString& AFichierMessage = QString());
  void SupprimerClesDeRegistre();
  // Registers the source on first use (tried again next time when it fails) and reports the
  // message as the event's single text.
  void LogMessage(const QString& AMessage, uint16_t AEventType, uint32_t AID, uint16_t ACategory);
  void EcrireMessageErreur(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
  void EcrireMessageAvertissement(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
  void EcrireMessageInformation(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
  void EcrireMessageSuccesSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
  void EcrireMessageEchecSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);

  const QString& NomSource() const { return FNomSource; }
  plateforme::TypeSourceEvenements HandleMessage() const { return FHandleMessage; }

 private:
  plateforme::TypeSourceEvenements FHandleMessage = 0;
  QString FNomSource;
};

// The event source's name of this program: its file name with the extension replaced by one blank.
QString NomSourceEvenementsProgramme();
// The machine key of the event-log sources.
inline constexpr const char* CleSourcesJournalSysteme = "\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

class TJournalEvenementsWindows : public TObjetInterfacable, public IJournalEvenements {
  ORB_INTERFACES(TObjetInterfacable, IJournalEvenements)
 public:
  TJournalEvenementsWindows();

  // Every event is reported, whatever its level.
  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t ANiveau) override;
  // Numbers a new category that has a name; nothing otherwise.
  void DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription, bool AObligatoire,
                         uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) override;
  void Afficher() override {}
  void SetNiveauActivation(const QString&, uint32_t) override {}

  // The category's number, 0 when unknown.
  uint32_t NumeroCategorie(const QString& AIdent) const;
  uint32_t NbCategories() const { return FNbCategories; }
  TEventLogger& EventLogger() { return FEventLogger; }
  // The event type of a priority text.
  static uint16_t TypeEvenementPriorite(const QString& APriorite);

 protected:
  ~TJournalEvenementsWindows() override;

 private:
  TAssociationStringCardinal* FNumerosCategories;
  uint32_t FNbCategories = 0;
  TEventLogger FEventLogger;
};

// The categories known to the event log from the start, numbered 1 to 8 in this order.
ORB_CHAINE_RESSOURCE(IdDivers, "ConstJournalEvenements", "IdDivers", "Divers");
ORB_CHAINE_RESSOURCE(IdBase, "ConstJournalEvenements", "IdBase", "Base");
ORB_CHAINE_RESSOURCE(IdArchivage, "ConstJournalEvenements", "IdArchivage", "Archivage");
ORB_CHAINE_RESSOURCE(IdSauvegarde, "ConstJournalEvenements", "IdSauvegarde", "Sauvegarde");
ORB_CHAINE_RESSOURCE(IdAnalyse, "ConstJournalEvenements", "IdAnalyse", "Analyse");
ORB_CHAINE_RESSOURCE(IdTacheDeFond, "ConstJournalEvenements", "IdTacheDeFond", "TacheDeFond");
ORB_CHAINE_RESSOURCE(IdAntivirus, "ConstJournalEvenements", "IdAntivirus", "AntiVirus");
ORB_CHAINE_RESSOURCE(IdExport, "ConstJournalEvenements", "IdExport", "Export");
