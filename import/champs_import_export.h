#pragma once
// The field tree of the import and export framework: what a product table accepts or delivers,
// as named fields grouped into composites, with the mandatory rules, the dependency check between
// the fields of one composite, the format options handed to the fields, the exceptions of the
// import family and the error handler that every check and run of the import reports through.
//
// A composite owns its sub-fields (one owner, parent pointer back); a composite built without
// sub-field is a simple field. The path of a field joins the names from the top with "~".
//
// Checks never raise: they report through the handler, when it is set, and answer false.
//
// Main thread only.

#include "exceptions.h"
#include "objet.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TProprietes;
class TChampImportExport;
class TOptionsFormatImportExport;

// ---------------------------------------------------------------------------------------------
// Exceptions of the import family

// What kind of import exception an object is, so that a screen can choose its text with a switch.
enum class TypeGenreExceptionImport : uint8_t {
  ImportExport,
  WrappeurChamp,
  ChampExportVide,
  Statut,
  Trim,
  ChaineObligatoireVide,
  ChaineVide,
  ChaineTropLongue,
  ChaineTropCourte,
  CaractereIncorrect,
  Enumere,
  DureeIncorrecte,
  HorsBornes,
  DureeMultiplePasHoraire,
  FormatDate,
  FormatEntier,
  FormatDouble,
};

// The base of every exception of the import and export framework.
class EExceptionImportExport : public Exception {
 public:
  using Exception::Exception;
  QString NomClasse() const override { return QStringLiteral("EExceptionImportExport"); }
  virtual TypeGenreExceptionImport Genre() const { return TypeGenreExceptionImport::ImportExport; }
};

// A foreign exception raised while a field took or gave a value: its message, with the column or
// field concerned.
class EWrappeurExceptionChampImportExport : public EExceptionImportExport {
 public:
  EWrappeurExceptionChampImportExport(const QString& AChampSource, const QString& AMessage)
      : EExceptionImportExport(AMessage), FChampSource(AChampSource) {}
  QString NomClasse() const override { return QStringLiteral("EWrappeurExceptionChampImportExport"); }
  TypeGenreExceptionImport Genre() const override { return TypeGenreExceptionImport::WrappeurChamp; }
  const QString& ChampSource() const { return FChampSource; }

 private:
  QString FChampSource;
};

// An export column without field.
class EChampExportVide : public EExceptionImportExport {
 public:
  explicit EChampExportVide(const QString& AChampSource);
  QString NomClasse() const override { return QStringLiteral("EChampExportVide"); }
  TypeGenreExceptionImport Genre() const override { return TypeGenreExceptionImport::ChampExportVide; }
  const QString& ChampSource() const { return FChampSource; }

 private:
  QString FChampSource;
};

// ---------------------------------------------------------------------------------------------
// The error handler

using TypeCodeValidationImportExport = int32_t;

// The codes (who reports them, with which sender):
inline constexpr TypeCodeValidationImportExport CodeObligationNonSatisfaite = 1;     // field or composite
inline constexpr TypeCodeValidationImportExport CodeChampsComplementaires = 2;       // simple field
inline constexpr TypeCodeValidationImportExport CodeChampObligatoireVide = 3;        // simple field
inline constexpr TypeCodeValidationImportExport CodeErreurVisualisation = 4;         // field, or nil
inline constexpr TypeCodeValidationImportExport CodeCorrespondanceIncomplete = 11;   // correspondence
inline constexpr TypeCodeValidationImportExport CodeErreurLectureTuple = 21;         // import
inline constexpr TypeCodeValidationImportExport CodeErreurEcritureTuple = 22;        // export
inline constexpr TypeCodeValidationImportExport CodeTupleIncomplet = 31;             // source
inline constexpr TypeCodeValidationImportExport CodeTupleRefuse = 32;                // source

// The handler: the code, the object that reports (its class follows from the code), the
// exception (valid during the call only; nil for most codes), the record number and the paths of
// the missing fields. Empty means "not assigned".
using TypeHandlerImportExport =
    std::function<void(TypeCodeValidationImportExport ACode, TObject* ASender, const EExceptionImportExport* AExcept,
                       int32_t ANumeroTuple, const QStringList& AListeChamps)>;

// ---------------------------------------------------------------------------------------------
// Format options

enum TypeFormatImportExport : uint8_t { ieFormatString, ieFormatNatif, ieFormatXML };
enum TypeFormatExportListe : uint8_t { tfelValeurUnique, tfelUneParColonne, tfelUneParLigne, tfelEnListe };

class TOptionsFormatImportExport : public TObject {
 public:
  TOptionsFormatImportExport() = default;

  TypeFormatImportExport TypeFormat() const { return FTypeFormat; }
  void SetTypeFormat(TypeFormatImportExport AValeur) { FTypeFormat = AValeur; }
  bool DureeEnDecimal() const { return FDureeEnDecimal; }
  void SetDureeEnDecimal(bool AValeur) { FDureeEnDecimal = AValeur; }
  TypeFormatExportListe OptionListe() const { return FOptionListe; }
  void SetOptionListe(TypeFormatExportListe AValeur) { FOptionListe = AValeur; }
  QChar SeparateurListe() const { return FSeparateurListe; }
  void SetSeparateurListe(QChar AValeur) { FSeparateurListe = AValeur; }
  bool FermerApresAction() const { return FFermerApresAction; }
  void SetFermerApresAction(bool AValeur) { FFermerApresAction = AValeur; }

  // A product subclass keeps its options in the tree; the base keeps none.
  virtual void LireOptions(const TProprietes& /*AProps*/) {}
  virtual void EcrireOptions(TProprietes& /*AProps*/) const {}

 protected:
  TypeFormatImportExport FTypeFormat = ieFormatString;
  bool FDureeEnDecimal = false;
  TypeFormatExportListe FOptionListe = tfelValeurUnique;
  QChar FSeparateurListe = u',';
  bool FFermerApresAction = false;
};

// ---------------------------------------------------------------------------------------------
// Fields

using TListeChampsImportExport = std::vector<std::unique_ptr<TChampImportExport>>;
class TIterateurSousChamps;

class TChampImportExport : public TObject {
 public:
  TChampImportExport(const QString& ANom, bool AObligatoire);
  // The composite: each given field (without parent) becomes a sub-field, in the given order.
  TChampImportExport(const QString& ANom, bool AObligatoire, TListeChampsImportExport ASousChamps);
  ~TChampImportExport() override;
  TChampImportExport(const TChampImportExport&) = delete;
  TChampImportExport& operator=(const TChampImportExport&) = delete;

  const QString& Nom() const { return FNom; }
  TChampImportExport* PereComposite() const { return FPereComposite; }
  bool EstObligatoire() const { return FEstObligatoire; }
  void SetEstObligatoire(bool AValeur) { FEstObligatoire = AValeur; }

  // ---- virtual operations
  virtual bool ValeurEstRenseignee() const { return true; }
  virtual void Initialiser(const TOptionsFormatImportExport& AFormat);
  virtual void InitialiserValeur();
  virtual bool AutoriseAssociationMultiple() const { return false; }
  virtual bool EstCompositeRemplacable() const { return false; }

  // ---- tree
  QString GetPath() const;
  // 1 for a simple field, else the number of simple fields below.
  int32_t GetNbChamps() const;
  bool EstComposite() const { return !FSousChamps.empty(); }
  bool AUnFilsDirectObligatoire() const;
  // The direct sub-fields (not owned by the caller).
  std::vector<TChampImportExport*> GetListeSousChamps() const;
  std::unique_ptr<TIterateurSousChamps> GetIterateur() const;
  // The sub-field named by ASousNoms ("A~B", a blank also separates names, "..." keeps blanks):
  // the last matching sub-field at each level, without case; the field itself for an empty text;
  // nil when a name matches nothing.
  TChampImportExport* GetSousChamp(const QString& ASousNoms) const;
  // Appends a field that has no parent and becomes its parent. A field that has one already
  // belongs to that parent: it is refused (EInvalidOperation) instead of being owned twice.
  void AddSousChamp(std::unique_ptr<TChampImportExport> ASousChamp);
  void DeleteTousLesSousChamps();
  // Gives the sub-fields back to the caller, without parent, and empties the list.
  TListeChampsImportExport DetacherSousChamp();
  // A simple field that is mandatory and whose parent, when it has one, is mandatory too.
  bool EstObligatoireEffectif() const;

  // ---- rules
  // The mandatory rule with APredicat as "the field holds"; reports code 1.
  bool ValiderObligations(const std::function<bool(const TChampImportExport&)>& APredicat,
                          const TypeHandlerImportExport& AHandlerErreur);
  // ValiderObligations with "the field holds a value".
  bool ObligationsValeursValidees(const TypeHandlerImportExport& AHandlerErreur);
  // The value check of this subtree: appends the path of every examined simple field found empty.
  bool ValeursRenseignees(QStringList& AManquants) const;
  // On a simple field: are the complementary fields of its composites given? Codes 3, 2, then 1.
  bool VerificationDependances(const TypeHandlerImportExport& AHandlerErreur, int32_t ANumTuple);

  // The module's format settings for a locale (1024: the user's default locale). Nothing in the
  // fields of this system reads them.
  static void SetLocaleMode(int32_t ALCID);
  static QLocale LocaleFormat();

 private:
  QString FNom;
  TChampImportExport* FPereComposite = nullptr;
  bool FEstObligatoire;
  TListeChampsImportExport FSousChamps;
};

// A field that takes values from a source.
class TChampImport : public TChampImportExport {
 public:
  using TChampImportExport::TChampImportExport;
  // Takes one source value (a text with ieFormatString), may correct it (AAutoCorrection) or raise
  // a validation exception.
  virtual void SetFrom(const QVariant& AVal, const TOptionsFormatImportExport& AFormat, bool AAutoCorrection) = 0;
  virtual QString StrValeur() const = 0;
};

// A field that gives values to a target, under a column name.
class TChampExport : public TChampImportExport {
 public:
  TChampExport(const QString& ANom, bool AObligatoire, const QString& ANomColonne)
      : TChampImportExport(ANom, AObligatoire), FNomColonne(ANomColonne) {}
  TChampExport(const QString& ANom, bool AObligatoire, const QString& ANomColonne, TListeChampsImportExport ASousChamps)
      : TChampImportExport(ANom, AObligatoire, std::move(ASousChamps)), FNomColonne(ANomColonne) {}
  virtual void GetAs(QVariant& /*AVal*/, const TOptionsFormatImportExport& /*AFormat*/) {}
  virtual QString GetNomColonne() const { return FNomColonne; }

 private:
  QString FNomColonne;
};

// The simple fields under a composite, depth first, in declaration order.
class TIterateurSousChamps {
 public:
  explicit TIterateurSousChamps(std::vector<TChampImportExport*> ASousChamps);
  bool MoveNext();
  TChampImportExport* Current() const;

 private:
  std::vector<TChampImportExport*> FSousChamps;
  std::unique_ptr<TIterateurSousChamps> FIterComposite;
  int32_t FIdxCourant = -1;
};
