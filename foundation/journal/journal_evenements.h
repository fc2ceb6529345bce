#pragma once
// The event journals: every operational event of the program (start and stop, connections,
// security events, commits, failures) is handed to one service, IJournauxEvenements, found in the
// service locator. TJournaux dispatches each event to two journals: the file journal (an HTML page
// in the data folder that is its own viewer, journal_evenements_html.h) and the system's event log
// (journal_evenements_systeme.h). Events name a category declared beforehand with an activation
// level, and carry a priority, one of the loaded texts of the priority resource strings below.

#include "chaines_ressources.h"
#include "dictionnaire_extensions.h"
#include "interface.h"
#include "objet_interfacable.h"

#include <QIODevice>
#include <QString>

#include <cstdint>

// The journals of TJournaux.
enum TypeGenreJournalEvenement : uint8_t {
  GJE_HTML = 0,    // the file journal
  GJE_Windows = 1  // the system's event log
};
inline constexpr int NbGenresJournalEvenement = 2;

class IJournalEvenements : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{BE4C30A3-9420-45EA-9283-8518D5A630CE}");
  // ACategorie is a category's ident; APriorite a loaded priority text.
  virtual void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                                const QString& ADetail, uint32_t ANiveau) = 0;
  virtual void DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                                 bool AObligatoire, uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) = 0;
  virtual void Afficher() = 0;
  virtual void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) = 0;

 protected:
  ~IJournalEvenements() = default;
};

class IJournalEvenementsFichier : public IJournalEvenements {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{EA277627-289A-4434-93DA-8AB7513BAA7A}");
  // The full path of the log file.
  virtual QString GetNomFichier() = 0;
  // The open log file; nil before the first written event or the first display.
  virtual QIODevice* GetFlux() = 0;
  virtual int32_t GetNbSauvegardesMax() = 0;
  virtual void SetNbSauvegardesMax(int32_t AValeur) = 0;

 protected:
  ~IJournalEvenementsFichier() = default;
};

class IJournauxEvenements : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1BDF5D05-4FA1-4F53-8A36-8E61D8EABA88}");
  // Creates a file journal (default folder, subfolder and name) and a system journal, replacing
  // any earlier ones.
  virtual void CreerJournaux() = 0;
  // Hands the event to each existing, enabled journal, the file journal first.
  virtual void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                                const QString& ADetail, uint32_t ANiveau) = 0;
  // Hands the declaration to each existing journal, enabled or not.
  virtual void DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                                 bool AObligatoire, uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) = 0;
  virtual void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) = 0;
  virtual void SetJournalActif(TypeGenreJournalEvenement AGenre, bool AActif) = 0;
  // Nil when not created.
  virtual TRef<IJournalEvenements> GetJournal(TypeGenreJournalEvenement AGenre) = 0;
  // The log file's full path of a file journal; "" otherwise.
  virtual QString GetNomFichier(TypeGenreJournalEvenement AGenre) = 0;
  // The open log file of a file journal; nil otherwise or before its file is open.
  virtual QIODevice* GetFlux(TypeGenreJournalEvenement AGenre) = 0;
  // Opens the journal's viewer (the file journal's when no kind is named); nothing when the
  // journal does not exist.
  virtual void Afficher(TypeGenreJournalEvenement AGenre = GJE_HTML) = 0;

 protected:
  ~IJournauxEvenements() = default;
};

// The service: one journal of each kind, each with its enabled flag (true at construction). The
// file journal is made in the given data folder.
class TJournaux : public TObjetInterfacable, public IJournauxEvenements {
  ORB_INTERFACES(TObjetInterfacable, IJournauxEvenements)
 public:
  explicit TJournaux(const QString& ADossierDonnees);

  void CreerJournaux() override;
  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t ANiveau) override;
  void DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription, bool AObligatoire,
                         uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) override;
  void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) override;
  void SetJournalActif(TypeGenreJournalEvenement AGenre, bool AActif) override;
  TRef<IJournalEvenements> GetJournal(TypeGenreJournalEvenement AGenre) override;
  QString GetNomFichier(TypeGenreJournalEvenement AGenre) override;
  QIODevice* GetFlux(TypeGenreJournalEvenement AGenre) override;
  void Afficher(TypeGenreJournalEvenement AGenre = GJE_HTML) override;

  const QString& DossierDonnees() const { return FDossierDonnees; }

 protected:
  ~TJournaux() override = default;

 private:
  QString FDossierDonnees;
  TRef<IJournalEvenements> FJournaux[NbGenresJournalEvenement];
  bool FActifs[NbGenresJournalEvenement] = {true, true};
};

// The idents of the journal's categories: the product's (declared at the start with their shown
// names, journal_application.h) and the file journal's own. An event names its category by its
// ident, never by the name shown beside it: that name is a resource string that a language module
// may translate, and the file journal writes only the events of a category it knows.
namespace CategorieJournal {
inline QString Application() { return QStringLiteral("Application"); }
inline QString Base() { return QStringLiteral("Base"); }
inline QString Archivage() { return QStringLiteral("Archivage"); }
inline QString Sauvegarde() { return QStringLiteral("Sauvegarde"); }
inline QString Import() { return QStringLiteral("Import"); }
inline QString Export() { return QStringLiteral("Export"); }
inline QString Securite() { return QStringLiteral("Sécurité"); }
inline QString Interne() { return QStringLiteral("Interne"); }
}  // namespace CategorieJournal

// The registered service, nil when there is none.
TRef<IJournauxEvenements> GetJournauxEvenements();
bool ExisteJournauxEvenements();

// An event of the start, written to the journal as soon as it can take it: at once when the
// journal is there and writing, otherwise on the process's log now (unless ASurSortieErreur is
// false: the caller says it there itself) and in the journal when the program's journal starts
// writing (ReprendreJournalisation; at most 256 events wait). True when it went to the process's
// log (standard error) now.
bool JournaliserDesQuePossible(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                               const QString& ADetail = QString(), bool ASurSortieErreur = true);
// The program's journal is registered but its categories are not declared yet: events wait.
void SuspendreJournalisation();
// Its categories are declared: what waited is written, in order, and events go in directly.
void ReprendreJournalisation();

// The priorities: callers pass their loaded text.
ORB_CHAINE_RESSOURCE(PrioriteInfo, "I_JournalEvenements", "PrioriteInfo", "Informations");
ORB_CHAINE_RESSOURCE(PrioriteWarning, "I_JournalEvenements", "PrioriteWarning", "Avertissement");
ORB_CHAINE_RESSOURCE(PrioriteErreur, "I_JournalEvenements", "PrioriteErreur", "Anomalie");
ORB_CHAINE_RESSOURCE(PrioriteSuccesSecurite, "I_JournalEvenements", "PrioriteSuccesSecurite", "SuccesSecurite");
ORB_CHAINE_RESSOURCE(PrioriteEchecSecurite, "I_JournalEvenements", "PrioriteEchecSecurite", "EchecSecurite");
