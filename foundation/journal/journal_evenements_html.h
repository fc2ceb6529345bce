#pragma once
// The file journal: one line per event appended to "Journal.log" in the journal folder
// (<data folder>/JournalEvenements), an HTML page that is its own viewer. A new or emptied file
// starts with a constant header (the byte-order mark, a style sheet, the script that keeps and
// shows the events, an open BODY); each event is then one script line
//   <SCRIPT>AjouterEvenement ("pid", "category", "priority", "infos", "detail", "dd/mm/yyyy", "hh:mm:ss:z");</SCRIPT>
// Every field is written as a script string literal that can hold no quote, no line break and no
// "<" of its own, so no text can close the script, add markup or forge a line; the viewer puts
// the texts into the page as text, never as markup.
//
// Above 1,000,000 bytes the file is copied to "Backup_dd_mm_yy__hh_mm_ss_zzz.log" and emptied,
// only once the copy is complete; at most 10 backups are kept, the oldest going first.
// Writing an event never raises. A failed write leaves the file as it was (no partial line), is
// counted, and the first failure of a run is reported once to the system's event log, as is the
// return to normal with the number of events the file missed.

#include "chaines_ressources.h"
#include "journal_evenements.h"
#include "objet.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TAssociationStringObject;
class TEventLogger;

// A declared category of the file journal.
class TCategorie : public TObject {
 public:
  QString FIdent;        // the key events name it by
  QString FNom;          // the name written into each event line
  QString FDescription;  // stored only
  bool FObligatoire = false;
  uint32_t FNiveauActivation = 0;  // an event is written when its level is at most this
  uint32_t FNiveauActivationMax = 0;
};

class TJournalEvenementsHTML : public TObjetInterfacable, public IJournalEvenementsFichier {
  ORB_INTERFACES(TObjetInterfacable, IJournalEvenements, IJournalEvenementsFichier)
 public:
  using TypeHorloge = std::function<QDateTime()>;

  // The journal folder is ADossier joined with ASousDossier, made absolute.
  explicit TJournalEvenementsHTML(const QString& ADossier,
                                  const QString& ASousDossier = QStringLiteral("JournalEvenements"),
                                  const QString& ANomFichier = QStringLiteral("Journal"));

  void AjouterEvenement(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t ANiveau) override;
  void DeclarerCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription, bool AObligatoire,
                         uint32_t ANiveauActivationMax, uint32_t ANiveauActivation) override;
  // Copies the log into a private folder as "Journal.html" and opens it; raises on failure.
  void Afficher() override;
  void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) override;
  QString GetNomFichier() override;
  QIODevice* GetFlux() override;
  int32_t GetNbSauvegardesMax() override { return FNbSauvegardesMax; }
  void SetNbSauvegardesMax(int32_t AValeur) override { FNbSauvegardesMax = AValeur; }

  const QString& DossierJournal() const { return FDossierJournal; }
  // The declared category, or nil.
  const TCategorie* Categorie(const QString& AIdent) const;
  // The writes that failed since the journal was made, and the last failure's text.
  int64_t NbEchecsEcriture() const { return FNbEchecs; }
  const QString& DerniereErreur() const { return FDerniereErreur; }
  // The viewer copy of the last display ("" before).
  const QString& CheminVisionneuse() const { return FCheminVisionneuse; }
  // The clock of the lines and backup names (the system's by default).
  void SetHorloge(TypeHorloge AHorloge) { FHorloge = std::move(AHorloge); }

  static constexpr int64_t TailleMax = 1000000;
  // A log whose backups keep failing is emptied all the same past this many times its maximum size,
  // so that it cannot fill the disk.
  static constexpr int64_t FacteurTailleSansSauvegarde = 10;
  static constexpr int DelaiNouvelleRotationSecondes = 60;
  static constexpr int32_t NbSauvegardesMaxParDefaut = 10;

 protected:
  ~TJournalEvenementsHTML() override;

 private:
  bool OuvrirFichier();
  bool AjouterTexte(const QString& ATexte);
  bool Rotation(const QString& AProcessus, const QDateTime& AMoment);
  bool CopierVers(const QString& ADestination, QString& AErreur);
  void SupprimerSauvegardeEnTrop();
  QString LigneEvenement(const QString& AProcessus, const QString& ANomCategorie, const QString& APriorite,
                         const QString& AInfos, const QString& ADetail, const QDateTime& AMoment) const;
  void NoterEchec(const QString& ATexte) noexcept;
  void NoterReussite() noexcept;
  QString PreparerDossierVisionneuse();

  QString FDossierJournal;
  QString FNomFichier;
  QString FExtension = QStringLiteral(".log");
  QString FPrefixeSauvegarde = QStringLiteral("Backup");
  int64_t FTailleMax = TailleMax;
  int32_t FNbSauvegardesMax = NbSauvegardesMaxParDefaut;
  TAssociationStringObject* FCategories;
  std::unique_ptr<QFile> FFichier;
  TypeHorloge FHorloge;
  // After a backup copy that failed, the next try waits until then (each try copies the whole log).
  QDateTime FProchaineRotation;
  int64_t FNbEchecs = 0;
  int64_t FNbEvenementsPerdus = 0;
  bool FEchecSignale = false;
  QString FDerniereErreur;
  std::unique_ptr<TEventLogger> FRapporteur;
  QString FDossierVisionneuse;
  QString FCheminVisionneuse;
};

// A text as the contents of a double-quoted script string: backslash, quotes and line breaks
// escaped (CR LF as \n), other control characters (C0, DEL and C1: U+0080 to U+009F, NEL and CSI
// among them), U+2028, U+2029, "<" and ">" as \uXXXX.
QString EchapperChaineScript(const QString& ATexte);
// The constant header of a new log file, starting with U+FEFF, without its final line break.
QString EnteteJournalHTML();
// The date and time texts of the event lines and the backup names.
QString DateJournal(const QDateTime& AMoment);       // dd/mm/yyyy
QString HeureJournal(const QDateTime& AMoment);      // hh:mm:ss:z, milliseconds without leading zeros
QString HorodatageSauvegarde(const QDateTime& AMoment);  // dd_mm_yy__hh_mm_ss_zzz

// How a viewer copy is opened (the desktop's viewer by default, nothing without a display).
using TypeOuvertureVisionneuse = std::function<void(const QString& AChemin)>;
void DefinirOuvertureVisionneuse(TypeOuvertureVisionneuse AOuverture);

ORB_CHAINE_RESSOURCE(JournalEvenements_RS_Interne, "JournalEvenements", "JournalEvenements_RS_Interne", "Interne");
ORB_CHAINE_RESSOURCE(JournalEvenements_RS_TailleMaximaleAtteinte, "JournalEvenements",
                     "JournalEvenements_RS_TailleMaximaleAtteinte", "Taille maximale atteinte");
ORB_CHAINE_RESSOURCE(JournalEvenements_RS_SauvegardeDansFichier, "JournalEvenements",
                     "JournalEvenements_RS_SauvegardeDansFichier", "Sauvegarde dans le fichier : ");
ORB_CHAINE_RESSOURCE(JournalEvenements_RS_EchecEcriture, "JournalEvenements", "JournalEvenements_RS_EchecEcriture",
                     "Écriture impossible dans le journal d'évènements \"%s\" : %s. Les évènements suivants n'y "
                     "seront pas écrits tant que l'écriture échouera.");
ORB_CHAINE_NOMBRE(JournalEvenements_RS_RetourEcriture, "JournalEvenements", "JournalEvenements_RS_RetourEcriture",
                  "Le journal d'évènements \"%s\" est de nouveau écrit ; %d évènement n'y a pas été écrit.",
                  "Le journal d'évènements \"%s\" est de nouveau écrit ; %d évènements n'y ont pas été écrits.");
ORB_CHAINE_RESSOURCE(JournalEvenements_RS_VideSansSauvegarde, "JournalEvenements",
                     "JournalEvenements_RS_VideSansSauvegarde",
                     "Journal vidé sans copie de sauvegarde : %s");
ORB_CHAINE_RESSOURCE(JournalEvenements_RS_EmplacementRefuse, "JournalEvenements",
                     "JournalEvenements_RS_EmplacementRefuse",
                     "\"%s\" refusé : un lien, ou un élément d'un autre utilisateur ou que d'autres peuvent modifier");
ORB_CHAINE_RESSOURCE(JournalEvenements_RS_EchecSauvegarde, "JournalEvenements", "JournalEvenements_RS_EchecSauvegarde",
                     "copie de sauvegarde \"%s\" impossible (%s) ; le journal n'est pas vidé");
