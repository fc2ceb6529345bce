/*
 * Sends the application's journal events to the system event log through one TEventLogger named
 * after the executable. Before each event AjouterEvenement refreshes the source's two registry
 * values, then reports category, infos and detail as one CRLF-separated text. The priority text
 * picks the event type, and the category's number becomes the event identifier; that number comes
 * from a table filled at construction and by DeclarerCategorie. The logger opens its source handle
 * on the first message and releases it in its destructor.
 */
#include "journal_evenements_systeme.h"

#include "association.h"
#include "chemins.h"
#include "registre.h"

#include <QFileInfo>

TEventLogger::TEventLogger(const QString& ANomSource) : FNomSource(ANomSource) {}

TEventLogger::~TEventLogger() {
  // A zero handle means no registration succeeded, so there is nothing to release.
  if (FHandleMessage != 0) plateforme::DesenregistrerSourceEvenements(FHandleMessage);
}

void TEventLogger::AjouterClesDeRegistre(const QString& AFichierMessage) {
  // An empty argument falls back to the running program's path.
  const QString fichier = AFichierMessage.isEmpty() ? CheminExecutable() : AFichierMessage;
  TRegistre registre;
  registre.FPath = QLatin1String(CleSourcesJournalSysteme) + QLatin1Char('\\') + FNomSource;
  // Written only when they differ: the source is recorded again before every event.
  if (registre.LireMachineClefStr(QStringLiteral("EventMessageFile"), QString(), RA_Registre64) != fichier ||
      registre.WasError())
    registre.EcrireMachineClefStr(QStringLiteral("EventMessageFile"), fichier, RA_Registre64);
  // After a registry error TypesSupported is left as it is; otherwise it gets the same
  // compare-then-write as EventMessageFile.
  if (registre.WasError()) return;
  if (registre.LireMachineClefInt(QStringLiteral("TypesSupported"), 0, RA_Registre64) != 7 || registre.WasError())
    registre.EcrireMachineClefInt(QStringLiteral("TypesSupported"), 7, RA_Registre64);
}

void TEventLogger::SupprimerClesDeRegistre() {
  TRegistre registre;
  registre.DetruireMachineClef(QLatin1String(CleSourcesJournalSysteme), FNomSource);
}

void TEventLogger::LogMessage(const QString& AMessage, uint16_t AEventType, uint32_t AID, uint16_t ACategory) {
  // Registration is tried again on each message while the handle is zero, so a failed registration
  // can succeed later; until then messages are dropped.
  if (FHandleMessage == 0) FHandleMessage = plateforme::EnregistrerSourceEvenements(FNomSource);
  if (FHandleMessage == 0) return;
  plateforme::SignalerEvenement(FHandleMessage, AEventType, ACategory, AID, AMessage);
}

void TEventLogger::EcrireMessageErreur(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie) {
  LogMessage(AMessage, plateforme::EVENEMENT_ERREUR, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageAvertissement(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie) {
  LogMessage(AMessage, plateforme::EVENEMENT_AVERTISSEMENT, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageInformation(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie) {
  LogMessage(AMessage, plateforme::EVENEMENT_INFORMATION, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageSuccesSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie) {
  LogMessage(AMessage, plateforme::EVENEMENT_SUCCES_AUDIT, AMessageID, ACategorie);
}
void TEventLogger::EcrireMessageEchecSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie) {
  LogMessage(AMessage, plateforme::EVENEMENT_ECHEC_AUDIT, AMessageID, ACategorie);
}

QString NomSourceEvenementsProgramme() {
  const QFileInfo programme(CheminExecutable());
  const QString nom = programme.fileName();
  const int point = nom.lastIndexOf(QLatin1Char('.'));
  // Example: "sauvegarde.exe" gives "sauvegarde ". ".profil" keeps its whole name, because its
  // only dot is at index 0, and a name without a dot also keeps itself; each gets the trailing
  // blank.
  return (point > 0 ? nom.left(point) : nom) + QLatin1Char(' ');
}

// --- TJournalEvenementsWindows ---

TJournalEvenementsWindows::TJournalEvenementsWindows()
    : TObjetInterfacable(true),
      FNumerosCategories(Creer<TAssociationStringCardinal>(0u, false)),
      FEventLogger(NomSourceEvenementsProgramme()) {
  // Keyed by the categories' idents, as the events name them: a language module that translates
  // their texts leaves the numbers where they are.
  for (const TypeChaineRessource* ident :
       {&IdDivers, &IdBase, &IdArchivage, &IdSauvegarde, &IdAnalyse, &IdTacheDeFond, &IdAntivirus, &IdExport})
    FNumerosCategories->SetValeur(QString::fromUtf8(ident->Texte), ++FNbCategories);
}

TJournalEvenementsWindows::~TJournalEvenementsWindows() { FNumerosCategories->Liberer(); }

uint32_t TJournalEvenementsWindows::NumeroCategorie(const QString& AIdent) const {
  return FNumerosCategories->GetValeur(AIdent);
}

void TJournalEvenementsWindows::DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString&, bool,
                                                  uint32_t, uint32_t) {
  // Unnamed categories and idents already numbered, the eight built-in ones included, are ignored,
  // so the first new category gets 9 and the numbers stay dense.
  if (ANom.isEmpty() || FNumerosCategories->GetValeur(AIdent) != 0) return;
  FNumerosCategories->SetValeur(AIdent, ++FNbCategories);
}

uint16_t TJournalEvenementsWindows::TypeEvenementPriorite(const QString& APriorite) {
  // Compared with the priority resource texts as LireChaine returns them; any other text, the
  // error priority among them, maps to the error type.
  if (APriorite == LireChaine(PrioriteInfo)) return plateforme::EVENEMENT_INFORMATION;
  if (APriorite == LireChaine(PrioriteWarning)) return plateforme::EVENEMENT_AVERTISSEMENT;
  if (APriorite == LireChaine(PrioriteSuccesSecurite)) return plateforme::EVENEMENT_SUCCES_AUDIT;
  if (APriorite == LireChaine(PrioriteEchecSecurite)) return plateforme::EVENEMENT_ECHEC_AUDIT;
  return plateforme::EVENEMENT_ERREUR;
}

void TJournalEvenementsWindows::AjouterEvenement(const QString& ACategorie, const QString& APriorite,
                                                 const QString& AInfos, const QString& ADetail, uint32_t) {
  FEventLogger.AjouterClesDeRegistre(CheminExecutable());
  const QString crlf = QStringLiteral("\r\n");
  // The level argument is unused, the event category passed is 0, and an undeclared category
  // yields identifier 0.
  FEventLogger.LogMessage(ACategorie + crlf + AInfos + crlf + ADetail + crlf, TypeEvenementPriorite(APriorite),
                          NumeroCategorie(ACategorie), 0);
}
