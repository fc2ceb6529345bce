#pragma once
// The views between the import framework and its screens: a table view says which fields of an
// import or export are offered, under which labels and categories, in which order, and which are
// chosen for export; a base view lists the tables that can be imported or exported; a source view
// and a target view hold the options of a source or target. Each view reads and writes its
// options in a property tree, which the saved-format file stores.
//
// The export views and the target view are contracts: no export screen uses them in this system.

#include "chaines_ressources.h"
#include "import_export.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TProprietes;
class TSourceImportTxt;

// What makes the import or export of a table.
using TypeClasseTable = std::function<std::unique_ptr<TImportExport>()>;

struct TypeViewImportExportChamp {
  QString NomRef;
  QString NomAffichage;
  int32_t TailleFixe = 0;
};
struct TypeViewImportExportPRS {
  QString NomRef;
  const TypeChaineRessource* NomAffichage = nullptr;
  int32_t TailleFixe = 0;
};
struct TypeViewImportExportChampCategorie {
  QString NomRef;
  QString Categorie;
};
struct TypeViewImportExportChampComplet {
  QString NomRef;  // the field's path
  QStringList Categories;
  QString NomAffichage;
  int32_t TailleFixe = 0;
};
using TListeViewImportExportChampsComplet = std::vector<TypeViewImportExportChampComplet>;

struct TypeDescriptionTable {
  QString NomRef;
  QString Libelle;
  TypeClasseTable ClasseTable;
  std::vector<TypeViewImportExportChamp> Champs;
  std::vector<TypeViewImportExportChampCategorie> Categories;
  QString NomFic;
};

// ---------------------------------------------------------------------------------------------

class TViewImportExportTable : public TObject {
 public:
  TViewImportExportTable(const QString& ALibelle, const std::vector<TypeViewImportExportChampCategorie>& ACategories,
                         const std::vector<TypeViewImportExportChamp>& AChamps, const TypeClasseTable& AClasse);
  ~TViewImportExportTable() override;

  const QString& NomFichier() const { return FNomFichier; }
  void SetNomFichier(const QString& AValeur) { FNomFichier = AValeur; }
  TImportExport* Table() const { return FTable.get(); }
  const QString& Libelle() const { return FLibelle; }
  void SetLibelle(const QString& AValeur) { FLibelle = AValeur; }
  const TListeViewImportExportChampsComplet& ListeViewChamps() const { return FListeViewChamps; }
  const QStringList& ListeChamps() const { return FChampsDisponibles; }

  // Only records with a label and a positive width.
  void AjouterChamps(const std::vector<TypeViewImportExportChamp>& AChamps);
  // Every record, the label read from its resource string.
  void AjouterChamps(const std::vector<TypeViewImportExportPRS>& AChamps);
  void SupprimerLesDerniersChamps(int32_t ANbChamps);
  int32_t GetNombreChamps() const { return int32_t(FChampsDisponibles.size()); }
  QString GetNomChampParPosition(int32_t APosition) const;
  int32_t GetPositionChampParNom(const QString& ANomChamp) const { return int32_t(FChampsDisponibles.indexOf(ANomChamp)); }
  QString GetLibelleChampParNom(const QString& ANomChamp, bool AAvecCategorie) const;
  QString GetLibelleChampParPosition(int32_t APosition, bool AAvecCategorie) const;
  QStringList GetCategoriesChampParPosition(int32_t APosition) const;

  // ---- export choice
  void SetChoixTous(bool AEstAExporter);
  void SetChoixTousSauf(const QStringList& ASauf);
  void SetExportChampParPosition(int32_t APosition);
  void SetExportChampParNom(const QString& ANom);
  void SetNotExportChampParPositionExport(int32_t APosition);
  int32_t GetNombreChampsAExporter() const { return int32_t(FChampsAExporter.size()); }
  int32_t GetPositionExportParNom(const QString& ANom) const { return int32_t(FChampsAExporter.indexOf(ANom)); }
  QString GetNomChampParPositionExport(int32_t APosition) const;

  // ---- order
  void Exchange(int32_t AOrig, int32_t ADestin);
  void ExchangeExport(int32_t AOrig, int32_t ADestin);
  bool MemoriserOrdreDesChamps() const;

  // A new export correspondence of the chosen fields (null when the table is not an export).
  virtual std::unique_ptr<TCorrespondanceExport> CreerCorrespondanceExport() const;

 private:
  TypeViewImportExportChampComplet* Entree(const QString& APath);
  const TypeViewImportExportChampComplet* Entree(const QString& APath) const;
  void AjouterEntree(const QString& ANomRef, const QString& ALibelle, int32_t ATailleFixe);
  void CategoriesParComposites(const TChampImportExport& AComposite, QStringList& ACategories,
                               const std::vector<TypeViewImportExportChamp>& AChamps);

  QString FNomFichier;
  std::unique_ptr<TImportExport> FTable;
  QString FLibelle;
  TListeViewImportExportChampsComplet FListeViewChamps;
  QStringList FChampsDisponibles;
  QStringList FChampsAExporter;
};

// ---------------------------------------------------------------------------------------------

class TViewImportExportBase : public TObject {
 public:
  // Two-step creation: construction, then DeclarerTables.
  template <class T, class... A>
  static std::unique_ptr<T> Creer(A&&... AArguments) {
    std::unique_ptr<T> vue(new T(std::forward<A>(AArguments)...));
    static_cast<TViewImportExportBase*>(vue.get())->DeclarerTables();
    return vue;
  }
  ~TViewImportExportBase() override;

  int32_t PositionCourante() const { return FPositionCourante; }
  TViewImportExportTable* ViewTable() const { return FViewTable.get(); }
  TImportExport* Table() const { return FViewTable ? FViewTable->Table() : nullptr; }

  void DeclarerTable(const QString& ANomRef, const TypeChaineRessource* ALibelle, const QString& ANomFic,
                     const std::vector<TypeViewImportExportPRS>& AChamps, const TypeClasseTable& AClasse);
  // Out of range does nothing; otherwise the previous view table goes and the new one is built.
  virtual void SetTableActive(int32_t APosition);
  int32_t GetNombreTables() const { return int32_t(FListeDescTable.size()); }
  QString GetLibelleTableParPosition(int32_t APosition) const;
  // 0 (the first table) when no table has that reference name.
  int32_t GetPositionParNomRefTable(const QString& ALibelle) const;
  QString GetNomFichierTableCourante() const { return FViewTable ? FViewTable->NomFichier() : QString(); }
  QString GetNomRefTableCourante() const;

 protected:
  TViewImportExportBase() = default;
  virtual void DeclarerTables() = 0;

  int32_t FPositionCourante = -1;
  std::vector<TypeDescriptionTable> FListeDescTable;
  std::unique_ptr<TViewImportExportTable> FViewTable;
};

class TViewExportBase : public TViewImportExportBase {
 public:
  bool FormatTableVide() const { return FFormatTableVide; }
  void SetFormatTableVide(bool AValeur) { FFormatTableVide = AValeur; }
  // The active export's NombreTuple: -1 for every record, else 10.
  virtual void SetNombreDeLignes(bool AToutes);
  virtual std::unique_ptr<TCorrespondanceExport> CreerCorrespondanceExport() const;
  virtual void LireOptions(const TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes) const;

 protected:
  TViewExportBase() = default;
  bool FFormatTableVide = false;
};

class TViewImportBase : public TViewImportExportBase {
 public:
  virtual void LireOptions(const TProprietes& AProprietes, TCorrespondanceImport* ACorresp);
  virtual void EcrireOptions(TProprietes& AProprietes, const TCorrespondanceImport* ACorresp) const;

 protected:
  TViewImportBase() = default;
};

// ---------------------------------------------------------------------------------------------
// Source and target views

class TViewImportSource : public TObject {
 public:
  int32_t NombreLignesASimuler() const { return FNombreLignesASimuler; }
  void SetNombreLignesASimuler(int32_t AValeur) { FNombreLignesASimuler = AValeur; }
  bool MasquerChampsIgnores() const { return FMasquerChampsIgnores; }
  void SetMasquerChampsIgnores(bool AValeur) { FMasquerChampsIgnores = AValeur; }
  TSourceImport* Source() const { return FSource; }
  void SetSource(TSourceImport* AValeur) { FSource = AValeur; }

  virtual int32_t GetNbChampsSources() const { return FSource ? FSource->GetNbChampsSources() : 0; }
  virtual QString GetChampSource(int32_t APosition) const { return FSource ? FSource->GetChampSource(APosition) : QString(); }
  // Position of the name among the source's column names, without case; -1 when absent.
  virtual int32_t PositionDuChamp(const QString& AChampSource) const;

 protected:
  int32_t FNombreLignesASimuler = 10;
  bool FMasquerChampsIgnores = false;
  TSourceImport* FSource = nullptr;  // not owned
};

class TViewSourceImportTxt : public TViewImportSource {
 public:
  QChar Separateur() const { return FSeparateurChamps; }
  void SetSeparateur(QChar AValeur) { FSeparateurChamps = AValeur; }
  bool AvecEntete() const { return FAvecEntete; }
  void SetAvecEntete(bool AValeur) { FAvecEntete = AValeur; }
  int32_t NePasImporterXPremieresLignes() const { return FNePasImporterXPremieresLignes; }
  void SetNePasImporterXPremieresLignes(int32_t AValeur) { FNePasImporterXPremieresLignes = AValeur; }
  TSourceImportTxt* SourceTxt() const;

 protected:
  QChar FSeparateurChamps = u',';
  bool FAvecEntete = true;
  int32_t FNePasImporterXPremieresLignes = 1;
};

// The options of a preview over its source view, at the level given: "AVECENTETE",
// "LIGNESENTETE" and "SEPARATEUR" for a delimited-text (or clipboard) source view only, then
// "TOUTVOIR" (every line, or 10) and "MASQUERIGNORE" for every source. The preview view calls them.
void LireOptionsVisualisation(const TProprietes& AProprietes, TViewImportSource& ASource);
void EcrireOptionsVisualisation(TProprietes& AProprietes, const TViewImportSource& ASource);

enum TypeCibleExport : uint8_t {
  tceTexteLongueurFixe,
  tceTexteAvecSeparateur,
  tceDBASE,
  tceXML,
  tceClipboard,
  tceSimulation,
};
enum TypeEncodageFichier : uint8_t { TEF_Utf8, TEF_Unicode, TEF_ANSI };

class TViewExportCible : public TObject {
 public:
  QChar Separateur() const { return FSeparateur; }
  void SetSeparateur(QChar AValeur) { FSeparateur = AValeur; }
  bool AvecEntete() const { return FAvecEntete; }
  void SetAvecEntete(bool AValeur) { FAvecEntete = AValeur; }
  TypeCibleExport FormatExport() const { return FTypeCible; }
  void SetFormatExport(TypeCibleExport AValeur) { FTypeCible = AValeur; }
  TypeEncodageFichier Encodage() const { return FEncodage; }
  void SetEncodage(TypeEncodageFichier AValeur) { FEncodage = AValeur; }

  virtual std::unique_ptr<TCibleExport> InitCibleExport(QIODevice* AStream, TViewImportExportTable* AViewTable,
                                                        bool APreview) = 0;
  virtual QString GetExtensionCible() const { return QString(); }
  virtual QString GetFiltreCible() const { return QString(); }
  virtual void LireOptions(const TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes) const;

 protected:
  QChar FSeparateur = u';';
  bool FAvecEntete = true;
  TypeCibleExport FTypeCible = tceTexteAvecSeparateur;
  TypeEncodageFichier FEncodage = TEF_Unicode;
};
