#pragma once
// The import and export runs: the abstract source and target, the tables that declare their
// field trees (TImportExport), and the two loops. An import run reads each record from a source,
// hands its values through the correspondence to the fields, checks the mandatory fields, lets the
// concrete import accept or refuse the record, and at the end lets it transfer what it accepted.
// An export run asks the export for records and has the target write each one.
//
// Creation is in two steps, so that the field tree is declared by the concrete class: an import or
// export is made with TImportExport::Creer<T>(...), which constructs it, then calls its
// DeclarerChamps. Concrete classes keep their constructors protected and befriend TImportExport.
//
// Main thread only; a run is synchronous.

#include "champs_import_export.h"
#include "correspondances.h"
#include "progression.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TProprietes;

// ---------------------------------------------------------------------------------------------
// Sources and targets

// The most columns a source may declare: a record of more values is not a table of users (a wrong
// separator, a damaged file), and each column costs the grid and every record.
inline constexpr int32_t NbMaxColonnesSource = 1024;

class TSourceImport : public TObject {
 public:
  IProgression* Progression() const { return FProgression; }
  void SetProgression(IProgression* AValeur) { FProgression = AValeur; }
  const QStringList& ChampsSource() const { return FChampSource; }

  // Rewinds and stands on the first record.
  virtual void InitialiserSource() = 0;
  // A record remains to be read.
  virtual bool ProchainTupleImport() = 0;
  // Reads the current record, hands each value to the correspondence, and moves on.
  virtual void ImporterTuple(TCorrespondanceImport& ACorresp) = 0;
  virtual void FinaliserSource() {}
  // Fills the correspondence (made, with automatic correction, when null) with one entry without
  // field per source column.
  virtual void InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>& ACorrespondance) = 0;
  virtual const TOptionsFormatImportExport* GetOptionsFormat() const { return FOptionsFormat; }
  virtual QString GetChampSource(int32_t APosition) const;
  virtual int32_t GetNbChampsSources() const { return int32_t(FChampSource.size()); }
  // The values of the current record (null when there is none).
  virtual std::unique_ptr<QStringList> GetEntreeCourante() = 0;
  virtual int32_t GetNumeroEntreeCourante() = 0;
  // How a report names the record read last ("Ligne 12" of a file, an entry of a directory with
  // its name); empty when the source has no better name than the record's number.
  virtual QString DesignationEntreeLue() { return QString(); }

 protected:
  explicit TSourceImport(const TOptionsFormatImportExport* AOptionsFormat) : FOptionsFormat(AOptionsFormat) {}

  IProgression* FProgression = nullptr;                 // not owned
  const TOptionsFormatImportExport* FOptionsFormat;    // not owned
  QStringList FChampSource;
};

class TCibleExport : public TObject {
 public:
  virtual void InitialiserCible(TCorrespondanceExport& ACorresp) = 0;
  virtual void ExporterTuple(TCorrespondanceExport& ACorresp) = 0;
  virtual void FinaliserCible() {}
  virtual const TOptionsFormatImportExport& GetOptionsFormat() const = 0;
};

// ---------------------------------------------------------------------------------------------
// Tables of fields

class TImportExport : public TObject {
 public:
  template <class T, class... A>
  static std::unique_ptr<T> Creer(A&&... AArguments) {
    std::unique_ptr<T> objet(new T(std::forward<A>(AArguments)...));
    static_cast<TImportExport*>(objet.get())->DeclarerChamps();
    return objet;
  }
  ~TImportExport() override;
  TImportExport(const TImportExport&) = delete;
  TImportExport& operator=(const TImportExport&) = delete;

  bool AvecOrdreDesChampsIndifferent() const { return FAvecOrdreDesChampsIndifferent; }

  // Appends a top-level field (not when the same object is there) and answers its position.
  int32_t AjouterChamp(std::unique_ptr<TChampImportExport> AChamp);
  int32_t GetNbChamps() const { return int32_t(FChamps.size()); }
  TChampImportExport* GetChamp(int32_t N) const;
  int32_t GetNbChampsEtSousChamps() const;
  // Pre-order search of a name among every field, without case; nil when none.
  TChampImportExport* ChercherChampParNomRef(const QString& ANom) const;
  // "Top~Sub~...": the top-level name, then GetSousChamp; nil when the top-level name matches none.
  TChampImportExport* ChercherChampParPath(const QString& APath) const;
  QString GetPathChampParNomRef(const QString& ANom) const;
  // Every top-level field satisfied by the associations; code 11 once at the end when not.
  virtual bool ValiderCorrespondance(TCorrespondanceImport& ACorresp, const TypeHandlerImportExport& AHandlerErreur);
  // Empties the correspondence, then each string property of the tree becomes a column with the
  // field of that name (none when no field has it).
  void ChargerCorrespondance(TCorrespondanceImportExport& ACorresp, const TProprietes& AProprietes) const;
  void InitialiserChamps();

 protected:
  TImportExport() = default;
  // Declares the field tree (AjouterChamp); called once, right after construction.
  virtual void DeclarerChamps() = 0;

  TListeChampsImportExport FChamps;
  bool FAvecOrdreDesChampsIndifferent = true;
};

// ---------------------------------------------------------------------------------------------
// Imports

class TImport : public TImportExport {
 public:
  bool EnSimulation() const { return FEnSimulation; }
  void SetEnSimulation(bool AValeur) { FEnSimulation = AValeur; }
  int32_t NbLigneIgnoree() const { return FNbLigneIgnoree; }
  void SetNbLigneIgnoree(int32_t AValeur) { FNbLigneIgnoree = AValeur; }

  // The run; answers the number of records accepted. When the program's stop is asked (SIGTERM,
  // the service manager, Quitter), the run stops between two records: what was accepted stays,
  // the ending steps run, and Interrompu says so.
  int32_t LancerImport(TSourceImport& ASource, TCorrespondanceImport& ACorresp,
                       const TypeHandlerImportExport& AHandlerErreur);
  // The last run stopped before the end of its source because the program stops, or because the
  // window locked (InterrompuParVerrouillage).
  bool Interrompu() const { return FInterrompu; }
  bool InterrompuParVerrouillage() const { return FInterrompuParVerrouillage; }
  // The records the last run read (taken or not), and those it accepted.
  int32_t NbTuplesLus() const { return FNbTuplesLus; }
  int32_t NbTuplesAcceptes() const { return FNbTuplesAcceptes; }
  // The records of the last run whose changes are kept, and the name of the last of them (empty
  // when the import does not know it): what a run that a failure ended kept, nothing after it. By
  // default every record accepted.
  virtual int32_t NbTuplesEnregistres() const { return FNbTuplesAcceptes; }
  virtual QString DesignationDernierEnregistre() const { return QString(); }
  // How the journal names what a run imports (a file, a directory), set by the window.
  const QString& NomSource() const { return FNomSource; }
  void SetNomSource(const QString& AValeur) { FNomSource = AValeur; }
  // The program's stop was asked, or the window locked since the run began: a run stops at the
  // next record.
  static bool ArretDemande();
  // The window locks: nobody is there to follow the running import, answer it or read its report,
  // and its user is no longer at the desk; it stops at its next record, as at the program's stop.
  static void DemanderArretVerrouillage();
  bool ValiderChampsObligatoires(const TypeHandlerImportExport& AHandlerErreur, int32_t ANumeroTuple);
  TChampImport* GetChampParPath(const QString& APath) const;

  virtual void PreparerTuple(int32_t /*ANumeroTuple*/, TSourceImport& /*ASource*/, TCorrespondanceImport& /*ACorresp*/) {}
  virtual void FinaliserImport() {}
  virtual void ValiderEtTransfererImport(TCorrespondanceImport& ACorresp, const TypeHandlerImportExport& AHandlerErreur) = 0;
  virtual void InitialiserImport(TCorrespondanceImport& ACorresp) = 0;
  virtual bool ValiderTuple(int32_t /*ANumeroLigne*/, TCorrespondanceImport& /*ACorresp*/,
                            const TypeHandlerImportExport& /*AHandlerErreur*/) {
    return true;
  }
  // A screen hands its format options before a run.
  virtual void PreparerImport(TOptionsFormatImportExport& /*AOptions*/) {}
  // A record the run did not take, whether or not a handler is set: ACode says why (a record that
  // could not be read, with its exception; one that lacks mandatory values; one the import
  // refused). An import that reports its run counts them here.
  virtual void TupleNonImporte(TypeCodeValidationImportExport /*ACode*/, int32_t /*ANumeroTuple*/,
                               const EExceptionImportExport* /*AExcept*/) {}

 protected:
  TImport() = default;

  bool FEnSimulation = false;
  int32_t FNbLigneIgnoree = 0;
  bool FInterrompu = false;
  bool FInterrompuParVerrouillage = false;
  int32_t FNbTuplesLus = 0;
  int32_t FNbTuplesAcceptes = 0;
  QString FNomSource;
};

// ---------------------------------------------------------------------------------------------
// Exports (contracts: no concrete export exists in this system)

class TExport : public TImportExport {
 public:
  int32_t NombreTuple() const { return FNombreTuple; }
  void SetNombreTuple(int32_t AValeur) { FNombreTuple = AValeur; }

  // The run; answers the number of records written.
  int32_t LancerExport(TCibleExport& ACible, TCorrespondanceExport& ACorresp, const TypeHandlerImportExport& AHandlerErreur,
                       IProgression* AProgression);
  // Hides the base lookup with the export field type.
  TChampExport* GetChamp(int32_t N) const;
  TChampExport* GetChampParPath(const QString& APath) const;
  TChampExport* GetChampParNomRef(const QString& ANomRef) const;

  virtual void InitialiserExport(TCibleExport& ACible) = 0;
  virtual void FinaliserExport() {}
  virtual bool ProchainTupleExport(TCibleExport& ACible, TCorrespondanceExport& ACorresp) = 0;
  virtual QStringList ChampsANePasSelectionnerAutomatiquement() const { return QStringList(); }

 protected:
  TExport() = default;

  int32_t FCptData = 0;
  IProgression* FProgression = nullptr;  // not owned
  int32_t FNombreTuple = 0;
};
