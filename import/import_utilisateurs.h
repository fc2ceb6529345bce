#pragma once
// The import of users: each record of a source (a line of delimited text, an entry of a directory)
// designates a user by its CAS identifier, its name (and first name) or its login; the importer
// finds that user, creates a standard user when there is none and the record names one
// completely, then writes every given value that differs from the stored one. Every change is one
// call of the user service, in its own transaction of the live user base, made as the connected
// user, so each obeys the rules of the user base and spreads like a change made on the users
// screen.
//
// Beyond the plain rules, the importer protects the base:
// - wherever it decides whether a record speaks of a given person (by name, a name beside a CAS
//   identifier or a login), names are compared as a person's (identites_textes.h): without regard
//   to case, accents and the blanks around them; a first name that differs only so is never
//   written over the stored one;
// - a record that designates the super user or the guest is skipped and counted as ignored;
// - a name given without first name designates a user only when no other user has that name; an
//   ambiguous name falls back to the login, and without a match by login the record is skipped and
//   counted as ignored (no homonym is created);
// - a record whose login is given and differs from the login of the user its name (and first
//   name) designates is refused and counted as a line in error, naming that user's login: two
//   people who share a name are never merged into one, and the record's own user is not made
//   either;
// - the mirror: a record found by its login alone whose name (or first name, when given) is not
//   that user's is refused and counted as a line in error, naming the user who holds the login
//   (two people given one login are never merged either); a record found by its login alone never
//   changes the user's name or first name;
// - a record with a value longer than the users screen takes for that field (the lengths of
//   enregistrements_utilisateurs.h), or a login, name or first name holding a control character,
//   is refused whole and counted as a line in error, naming the field: nothing is ever cut; so is
//   a login holding a character that shows nothing or a blank other than U+0020, unless a user
//   has that very login;
// - a user is never created with a login that looks like another user's on a screen (the same
//   confusables skeleton): the line is refused, naming that login (RaisonLoginRefuse);
// - a service call that fails ends the record, not the run: the record counts as a line in error,
//   what was done before stays done, and the run goes on to its report;
// - replacing a CAS identifier clears the old one first (the service refuses to overwrite one);
//   when setting the new one fails, the old one is put back;
// - a password is compared in its stored form (upper case), so an unchanged password is not
//   written again;
// - the report names each user a record modified, with the fields it changed.
//
// Also here: the users table as the import views see it, and the product's options of an import
// format.
//
// Main thread only.

#include "chaines_ressources.h"
#include "champs_standard.h"
#include "import_avec_rapport.h"
#include "visualisation_import.h"
#include "temoin_import.h"
#include "transaction_base.h"
#include "vues_import_export.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>

class TBaseXiUtilisateurs;
class TListeProxiesServicesInvocables;
class TNetBaseUtilisateurs;

ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ImportCreationUnUtilisateur, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ImportCreationUnUtilisateur", "Un utilisateur a été ajouté");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ImportCreationPlusieursUtilisateurs, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ImportCreationPlusieursUtilisateurs", "%d utilisateurs ont été ajoutés");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ImportModificationUnUtilisateur, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ImportModificationUnUtilisateur", "Un utilisateur a été modifié");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ImportModificationPlusieursUtilisateurs, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ImportModificationPlusieursUtilisateurs", "%d utilisateurs ont été modifiés");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ErreurCreationUnUtilisateur, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ErreurCreationUnUtilisateur",
                     "Une erreur pendant la création : Id CAS existe déjà");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ErreurCreationPlusieursUtilisateurs, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ErreurCreationPlusieursUtilisateurs",
                     "%d erreurs pendant la création : Id CAS existe déjà");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ErreurModificationUnUtilisateur, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ErreurModificationUnUtilisateur",
                     "Une erreur en modification : Id CAS existe déjà");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ErreurModificationPlusieursUtilisateurs, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ErreurModificationPlusieursUtilisateurs",
                     "%d erreurs en modification : Id CAS existe déjà");

// Why a line was not imported (the report names each one).
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneSansCle, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LigneSansCle",
                     "clé manquante : ni identifiant CAS, ni nom et identifiant de connexion");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneUtilisateurProtege, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_LigneUtilisateurProtege",
                     "désigne le superviseur ou l'invité, qu'un import ne modifie pas");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneNomAmbigu, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LigneNomAmbigu",
                     "plusieurs utilisateurs s'appellent \"%s\" : donnez le prénom ou un identifiant de connexion connu");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneHomonyme, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LigneHomonyme",
                     "homonyme : ce nom désigne l'utilisateur d'identifiant de connexion \"%s\", autre que \"%s\"");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneIntrouvable, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LigneIntrouvable",
                     "aucun utilisateur ne correspond, et il manque le nom ou l'identifiant de connexion pour le créer");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneRefuseeBase, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LigneRefuseeBase",
                     "refusée par la base : %s");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LigneLoginAutrePersonne, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_LigneLoginAutrePersonne",
                     "l'identifiant de connexion \"%s\" est celui de %s ; la ligne nomme %s");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ValeurTropLongue, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ValeurTropLongue",
                     "%s : %d caractères, plus que les %d que ce champ contient");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_CaractereControle, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_CaractereControle",
                     "%s : contient une tabulation, un saut de ligne ou un autre caractère de contrôle");
// The journal's line at the start of a run that changes the base, with what it imports.
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_ImportCommence, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_ImportCommence", "Import d'utilisateurs commencé : %s");
// The import's witness could not be made: a crash during this import would not be told.
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_SansTemoin_SS, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_SansTemoin_SS",
                     "Import de %s sans témoin (%s) : si le contrôleur s'arrêtait brutalement pendant cet import, le "
                     "démarrage suivant ne pourrait pas dire jusqu'où il est allé");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_SourceSansNom, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_SourceSansNom", "source sans nom");
// What a record changed in a user: the user, its login, the fields.
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_DetailModification, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_DetailModification", "%s (%s) : %s");

ORB_CHAINE_RESSOURCE(SupImportBaseUtilisateurs_RS_LibTableUtilisateurs, "SupImportBaseUtilisateurs",
                     "SupImportBaseUtilisateurs_RS_LibTableUtilisateurs", "Utilisateurs");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibIdLDAP, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibIdLDAP",
                     "Identifiant LDAP");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibCivUser, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibCivUser",
                     "Civilité");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibNomUser, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibNomUser",
                     "Nom d'utilisateur");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibPrenomUser, "SupImportUtilisateurs",
                     "SupImportUtilisateurs_RS_LibPrenomUser", "Prénom");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibIDCas, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibIDCas",
                     "Identifiant CAS");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibNewCas, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibNewCas",
                     "Nouvel Identifiant CAS");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibLogin, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibLogin",
                     "Identifiant de connexion");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibPwd, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibPwd",
                     "Mot de passe");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibMail, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibMail",
                     "Adresse EMail");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibTel, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibTel",
                     "Téléphone fixe");
ORB_CHAINE_RESSOURCE(SupImportUtilisateurs_RS_LibMobile, "SupImportUtilisateurs", "SupImportUtilisateurs_RS_LibMobile",
                     "Téléphone mobile");

// The report's entities.
inline const QString EntiteRapportUtilisateurs = QStringLiteral("Utilisateurs");
inline const QString EntiteRapportIdCAS = QStringLiteral("IdCAS");

class TImportUtilisateurs : public TImportAvecRapport {
 public:
  // One record (the handler is not used). Its calls nest in a transaction of the record, an item
  // of the run's batch of records (TLotTransactions), so that the records reach the disk in one
  // commit of the journal per batch instead of one per record (each commit waits for the disk);
  // a call refused in the middle still rolls back alone, and what the record did before it is
  // kept. The import windows let the peers be served between two batches (TAttenteImport); a
  // peer's call or any other change that comes while a batch is open between two records commits
  // the batch first and never joins it.
  bool ValiderTuple(int32_t ANumeroLigne, TCorrespondanceImport& ACorresp, const TypeHandlerImportExport& AHandlerErreur) override;
  // Before a record is read: the batch is committed once it holds MaxEnregistrementsLot records or
  // has been open DureeMaxLotMs (so that a batch never stays open long while the wait window
  // paints, and a stop between two records comes to a committed base).
  void PreparerTuple(int32_t ANumeroTuple, TSourceImport& ASource, TCorrespondanceImport& ACorresp) override;
  // The reset of the report and its texts. At the start of a run that changes the base, the
  // journal says which source it imports (NomSource), and the witness of the import (temoin_import.h) is made beside the base file.
  void InitialiserImport(TCorrespondanceImport& ACorresp) override;
  // The end of a run, whole or stopped or failed: the batch's records are committed, the witness
  // goes, and the base's compactions (waiting from the run's first record: the base is not
  // rewritten whole again and again while the run makes it grow) may run again.
  void FinaliserImport() override;
  // The records on the disk: accepted, and in a batch that was committed. A run that a failure
  // ended kept these and nothing after the last of them.
  int32_t NbTuplesEnregistres() const override { return FAcceptesValides; }
  QString DesignationDernierEnregistre() const override { return FDesignationValidee; }
  static constexpr int32_t MaxEnregistrementsLot = TLotTransactions::MaxElementsParDefaut;
  static constexpr int64_t DureeMaxLotMs = TLotTransactions::DureeMaxParDefaut.count();
  // The time bound of a batch for this import (DureeMaxLotMs unless set): a test that counts the
  // commits of a few records sets one no machine reaches, however busy.
  void SetDureeMaxLot(std::chrono::milliseconds ADuree) { FDureeMaxLot = ADuree; }
  void ValiderEtTransfererImport(TCorrespondanceImport& /*ACorresp*/, const TypeHandlerImportExport& /*AHandlerErreur*/) override {}

  // The user the record designates, created when there is none and the name and login are given
  // (0: none, or a record skipped by the protections above).
  uint32_t TrouverOuCreerUtilisateur(const QString& ANom, const QString& ALogin, bool& ACree);
  // The record's work, inside its transaction.
  bool ValiderEnregistrement(TCorrespondanceImport& ACorresp);
  // Writes the given values that differ; AModifie and AErreurCAS say what happened (AModifie: some call
  // succeeded, also when a later one raises).
  bool MettreAJourUtilisateur(uint32_t ANumero, bool& AModifie, bool& AErreurCAS);

  TChampImportString* ChampIdCAS() const { return FIdCAS; }
  TChampImportString* ChampLogin() const { return FLogin; }
  TChampImportString* ChampNom() const { return FNom; }

 protected:
  friend class TImportExport;
  TImportUtilisateurs() = default;
  void DeclarerChamps() override;
  QString RaisonTupleIncomplet() const override;

 private:
  // The live user base (the registered manager's) and its local services; raises when none is open.
  TBaseXiUtilisateurs* Base() const;
  TListeProxiesServicesInvocables* Services() const;
  // One call of the user service in its own transaction of the base.
  template <class F>
  void Appeler(F&& AAppel);

  TChampImportString* FIdCAS = nullptr;
  TChampImportString* FLogin = nullptr;
  TChampImportString* FNom = nullptr;
  TChampImportString* FIdentLDAP = nullptr;
  TChampImportString* FCiv = nullptr;
  TChampImportString* FPreNom = nullptr;
  TChampImportString* FNewCAS = nullptr;
  TChampImportString* FPwd = nullptr;
  TChampImportString* FEmail = nullptr;
  TChampImportTelephone* FFixe = nullptr;
  TChampImportTelephone* FPort = nullptr;
  // Why the record's values cannot be taken as they are (a value too long, a control character);
  // empty when they can.
  QString RaisonValeursRefusees() const;

  // Set by the protections of TrouverOuCreerUtilisateur, for ValiderTuple: the reason a record is
  // skipped (empty when it is not).
  QString FRaisonIgnoree;
  // Set by TrouverOuCreerUtilisateur: the reason a record is refused (empty when it is not).
  QString FRaisonRefus;
  // Set by TrouverOuCreerUtilisateur: the user was found by the login alone (its name and first name
  // are then never written).
  bool FTrouveParLogin = false;
  // Set by MettreAJourUtilisateur: the labels of the fields it changed, in order.
  QStringList FChampsModifies;
  // The run's batches (made at its first record, gone at its end).
  std::unique_ptr<TLotTransactions> FLot;
  // The base whose compactions wait for the end of the run (from its first record).
  TNetBaseUtilisateurs* FBaseSuspendue = nullptr;
  std::chrono::milliseconds FDureeMaxLot{DureeMaxLotMs};
  // What the batches hold: the records accepted in the open batch and the name of the last record
  // it holds; those of the batches committed.
  int32_t FAcceptesLot = 0;
  QString FDesignationLot;
  int32_t FAcceptesValides = 0;
  QString FDesignationValidee;
  // The source of the running record (for its name), and the witness of the run.
  TSourceImport* FSource = nullptr;
  TTemoinImport FTemoin;
};

// The user base as the import views see it: one table, "Users".
class TViewImportBaseUtilisateurs : public TViewImportBase {
 public:
  // The table's sub-tree holds the correspondence alone ("DernierFichier" is neither read nor
  // written).
  void LireOptions(const TProprietes& AProprietes, TCorrespondanceImport* ACorresp) override;
  void EcrireOptions(TProprietes& AProprietes, const TCorrespondanceImport* ACorresp) const override;

 protected:
  friend class TViewImportExportBase;
  TViewImportBaseUtilisateurs() = default;
  void DeclarerTables() override;
};

enum TypeModeCreationImport : uint8_t { mciAjout, mciRemplacementPartiel, mciRemplacementTotal };

// The product's options of an import format.
class TOptionsFormatImportOb : public TOptionsFormatImportExport {
 public:
  TypeModeCreationImport ModeCreationImport() const { return FModeCreationImport; }
  void SetModeCreationImport(TypeModeCreationImport AValeur) { FModeCreationImport = AValeur; }
  bool DetruireAffectationEtudiant() const { return FDetruireAffectationEtudiant; }
  void SetDetruireAffectationEtudiant(bool AValeur) { FDetruireAffectationEtudiant = AValeur; }

  void LireOptions(const TProprietes& AProps) override;
  void EcrireOptions(TProprietes& AProps) const override;

 private:
  TypeModeCreationImport FModeCreationImport = mciAjout;
  bool FDetruireAffectationEtudiant = false;
};

// The preview view of the delimited-text user import: its format options are the product's, read
// and written after the preview's own on the same tree.
class TViewImportSimulationUtilisateurs : public TViewImportSimulation {
 public:
  TViewImportSimulationUtilisateurs();
  TOptionsFormatImportOb* GetOptionsFormatOb() const { return static_cast<TOptionsFormatImportOb*>(OptionsFormat()); }
  void LireOptions(const TProprietes& AProprietes) override;
  void EcrireOptions(TProprietes& AProprietes) const override;
};
