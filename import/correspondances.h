#pragma once
// Correspondences between the columns of a source (or of a target) and the fields of an import
// (or export): a list of unique names, compared without case, each with a field or none. The import
// correspondence is kept in the sorted order of its column names and hands each source value to its
// field; the export correspondence keeps the order in which fields were added and walks them
// column by column. A correspondence refers to fields without owning them: it must not outlive the
// import or export whose fields it names.

#include "champs_import_export.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <utility>
#include <vector>

class TProprietes;

class TCorrespondanceImportExport : public TObject {
 public:
  void Vider() { FListe.clear(); }
  // The field is associated, or one of its sub-fields is concerned.
  bool ConcerneChamp(const TChampImportExport* AChamp) const;
  // The correspondence must associate the field (or one of its sub-fields).
  bool RequiertChamp(const TChampImportExport* AChamp) const;
  // Required, not concerned, and (as an alternative) its composite not concerned either.
  bool ChampEstManquant(const TChampImportExport* AChamp) const;
  // One string property per entry, in list order: the column, and the field's own name (empty
  // for none). A name the property tree cannot hold as one level (empty, or with a ".") is left
  // out.
  void Sauvegarder(TProprietes& AProprietes) const;
  // A field that may not be associated twice leaves its previous entry (which stays, without
  // field); then the entry of that name takes the field, or is added.
  void AssocierChamp(const QString& ANom, TChampImportExport* AChamp);
  bool EstAssocie(const TChampImportExport* AChamp) const;
  int32_t NbEntrees() const { return int32_t(FListe.size()); }

 protected:
  explicit TCorrespondanceImportExport(bool ATriee) : FTriee(ATriee) {}
  using Entree = std::pair<QString, TChampImportExport*>;
  // Position of the name, or -1.
  int32_t Chercher(const QString& ANom) const;
  // Adds an entry (refused with EListError when the name is there already); its position.
  int32_t AjouterEntree(const QString& ANom, TChampImportExport* AChamp);
  void SupprimerEntree(int32_t APosition) { FListe.erase(FListe.begin() + APosition); }

  std::vector<Entree> FListe;

 private:
  bool FTriee;
};

class TChampImport;
class TChampExport;

class TCorrespondanceImport : public TCorrespondanceImportExport {
 public:
  explicit TCorrespondanceImport(bool AAutoCorrection) : TCorrespondanceImportExport(true), FAutoCorrection(AAutoCorrection) {}

  bool AutoCorrection() const { return FAutoCorrection; }
  void SetAutoCorrection(bool AValeur) { FAutoCorrection = AValeur; }

  void Associer(const QString& AChampSource, TChampImportExport* AChamp) { AssocierChamp(AChampSource, AChamp); }
  // Enters every column at once (as many Associer calls would, in one sort): each with its field of
  // AChamps at the same position (none when AChamps is null or shorter). A name given twice, or
  // already there, keeps one entry, whose field is the last given.
  void AjouterColonnes(const QStringList& ANoms, const std::vector<TChampImportExport*>* AChamps = nullptr);
  // The field of the column (nil when the column is absent or has none).
  TChampImportExport* GetAssocie(const QString& AChampSource) const;
  // By position in the sorted list; nil or empty out of range.
  TChampImportExport* GetAssocie(int32_t APosition) const;
  QString GetChampSource(int32_t APosition) const;
  int32_t NbChampsSources() const { return NbEntrees(); }
  int32_t NbChampsAssocies() const;
  // The first column associated with the field, empty when none.
  QString ChampSourceOf(const TChampImportExport* AChamp) const;
  void ChangerChampSource(const QString& AOldChampSource, const QString& ANewChampSource);
  // The column's field takes the value (SetFrom with AutoCorrection); false when the column has no
  // import field. Exceptions of the import family pass; any other Exception or std::exception is
  // wrapped with the column name; anything else passes.
  bool NotifierDonneeImport(const QString& AChampSource, const TOptionsFormatImportExport& AFormat, const QVariant& AData);

 private:
  bool FAutoCorrection;
};

class TCorrespondanceExport : public TCorrespondanceImportExport {
 public:
  explicit TCorrespondanceExport(const QString& ANomRacine) : TCorrespondanceImportExport(false), FNomRacine(ANomRacine) {}

  const QString& NomRacine() const { return FNomRacine; }
  void SetNomRacine(const QString& AValeur) { FNomRacine = AValeur; }

  // nil is ignored; an entry of the same field is removed first; the field goes last, under its name.
  void AjouterChampAExporter(TChampExport* AChamp);
  void SupprimerChampAExporter(TChampExport* AChamp);
  int32_t NbChampsExport() const { return NbEntrees(); }
  // Initialiser on every field; with tfelUneParColonne, the last replaceable composite gives way
  // to its direct sub-fields, in place, under their paths.
  void InitialiserArbre(const TOptionsFormatImportExport& AFormat);
  void InitialiserParcoursArbre() { FIdxSousChamp = 0; }
  bool GetNextNomColonne(TChampExport*& AChamp, QString& ANomColonne);
  // An entry without field raises EChampExportVide; a foreign exception of GetAs is wrapped with
  // the field's name; the cursor moves only on success.
  bool GetNextDonneeExport(const TOptionsFormatImportExport& AFormat, TChampExport*& AChamp, QVariant& AData);
  void FinaliserParcoursArbre() {}

 private:
  QString FNomRacine;
  int32_t FIdxSousChamp = 0;
};
