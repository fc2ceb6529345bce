#include "journal_application.h"

#include "application_velmora.h"
#include "dictionnaire_extensions.h"
#include "options_wrapper.h"
#include "persistance_parametres.h"
#include "pile_gestion_message_simple.h"

namespace {

const QString CategorieApplication = CategorieJournal::Application();

// The screenless messages: the title as the information, the text as the detail.
void JournalMessageSimple(const QString& ATitre, const QString& AMessage) {
  // The process's log keeps every message; the event journal gets it too when there is one.
  JournalMessageSimpleProcessus(ATitre, AMessage);
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (!journaux) return;
  if (ATitre.isEmpty())
    journaux->AjouterEvenement(CategorieApplication, LireChaine(PrioriteInfo), AMessage, QString(), 0);
  else
    journaux->AjouterEvenement(CategorieApplication, LireChaine(PrioriteInfo), ATitre, AMessage, 0);
}

// What the settings and options files report (a file set aside, options ignored, a failed save):
// warnings of the application.
void SignalementParametres(const QString& ATitre, const QString& AMessage) {
  JournaliserEvenementApplication(LireChaine(PrioriteWarning), ATitre, AMessage);
}
void SignalementOptions(const QString& AMessage) {
  qWarning("%s", qUtf8Printable(AMessage));
  JournaliserEvenementApplication(LireChaine(PrioriteWarning), AMessage);
}

}  // namespace

void DeclarerChainesJournauxProduit() {
  TCatalogueChaines::Declarer({&ApplicationOb_RS_Application, &ApplicationOb_RS_Base, &ApplicationOb_RS_Archivage,
                               &ApplicationOb_RS_Sauvegarde, &ApplicationOb_RS_Import, &ApplicationOb_RS_Export,
                               &ApplicationOb_RS_Securite});
}

void InscrireJournauxEvenements(const QString& ADossierDonnees) {
  const TRef<IJournauxEvenements> journaux(Creer<TJournaux>(ADossierDonnees));
  // What the start reports waits until the journal's categories are declared (the file journal
  // drops the events of a category it does not know yet).
  SuspendreJournalisation();
  TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux);
  // The journals write from now on: the system's log takes every event at once, the file
  // journal those of the categories declared when the program starts.
  journaux->CreerJournaux();
  DefinirJournalMessageSimple(&JournalMessageSimple);
  DefinirSignalementParametres(&SignalementParametres);
  DefinirJournalOptions(&SignalementOptions);
}

void DeclarerCategoriesJournaux() {
  struct TypeCategorieProduit {
    QString (*Ident)();
    const TypeChaineRessource* Nom;
  };
  static const TypeCategorieProduit categories[] = {
      {&CategorieJournal::Application, &ApplicationOb_RS_Application},
      {&CategorieJournal::Base, &ApplicationOb_RS_Base},
      {&CategorieJournal::Archivage, &ApplicationOb_RS_Archivage},
      {&CategorieJournal::Sauvegarde, &ApplicationOb_RS_Sauvegarde},
      {&CategorieJournal::Import, &ApplicationOb_RS_Import},
      {&CategorieJournal::Export, &ApplicationOb_RS_Export},
      {&CategorieJournal::Securite, &ApplicationOb_RS_Securite}};
  const TRef<IJournauxEvenements> journaux = GetJournauxEvenements();
  if (!journaux) return;
  journaux->CreerJournaux();
  for (const TypeCategorieProduit& categorie : categories) {
    const QString nom = LireChaine(*categorie.Nom);
    journaux->DeclarerCategorie(categorie.Ident(), nom, nom, true, 1, 1);
  }
  // What the start reported before (a language module, a registry file) is written now.
  ReprendreJournalisation();
}

void EnregistrerJournauxEvenements(const QString& ADossierDonnees) {
  InscrireJournauxEvenements(ADossierDonnees);
  DeclarerCategoriesJournaux();
}

void EnregistrerJournauxEvenements(const TApplicationVelmora& AApplication) {
  EnregistrerJournauxEvenements(AApplication.DossierDonneesApplication());
}

void SupprimerJournauxEvenements() {
  // Nothing waits for a journal that goes.
  ReprendreJournalisation();
  DefinirJournalMessageSimple(nullptr);
  DefinirSignalementParametres(nullptr);
  DefinirJournalOptions(nullptr);
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

void JournaliserEvenementApplication(const QString& APriorite, const QString& AInfos, const QString& ADetail) {
  if (const TRef<IJournauxEvenements> journaux = GetJournauxEvenements())
    journaux->AjouterEvenement(CategorieApplication, APriorite, AInfos, ADetail, 0);
}

void JournaliserErreurApplication(const QString& AInfos, const QString& ADetail) {
  JournaliserEvenementApplication(LireChaine(PrioriteErreur), AInfos, ADetail);
}
