// Registration of the event journals: their resource strings.

#include "chaines_ressources.h"
#include "journal_evenements.h"
#include "journal_evenements_html.h"
#include "journal_evenements_systeme.h"

// Declares every resource string of the journals to the string catalogue. These are the five
// priority texts, the eight category idents that TJournalEvenementsWindows numbers 1 to 8, and the
// journal messages, including both forms of the write-back message.
void EnregistrerModuleJournal() {
  TCatalogueChaines::Declarer({&PrioriteInfo, &PrioriteWarning, &PrioriteErreur, &PrioriteSuccesSecurite,
                               &PrioriteEchecSecurite, &IdDivers, &IdBase, &IdArchivage, &IdSauvegarde, &IdAnalyse,
                               &IdTacheDeFond, &IdAntivirus, &IdExport, &JournalEvenements_RS_Interne,
                               &JournalEvenements_RS_TailleMaximaleAtteinte, &JournalEvenements_RS_SauvegardeDansFichier,
                               &JournalEvenements_RS_EchecEcriture, &JournalEvenements_RS_RetourEcriture.Singulier, &JournalEvenements_RS_RetourEcriture.Pluriel,
                               &JournalEvenements_RS_EchecSauvegarde, &JournalEvenements_RS_VideSansSauvegarde,
                               &JournalEvenements_RS_EmplacementRefuse});
}
