#pragma once
// The preview of an import: the first records of a source, each value as the real import would
// receive it and, per cell and per record, what would go wrong and what would be done about it.
//
// The preview runs the import loop on an import of its own (TImportSimulation: one text field per
// source column) and, for each record, hands the values to the real import's fields and asks the
// real import to judge the record in its preview mode (EnSimulation), in which it writes nothing.
// Every complaint becomes a solution and a message on a cell or on the record, kept by the preview
// view (TViewImportSimulation) until the next preview.
//
// A preview, as the mapping grid runs it:
//   vue.InitSimulation(&corresp);
//   import.ValiderCorrespondance(corresp, vue.HandlerCorrespondance());
//   auto source = vue.InitSourceImport(true);
//   auto simu = TImportExport::Creer<TImportSimulation>(&import, &corresp);
//   import.SetEnSimulation(true);
//   simu->LancerImportSimulation(*source, vue, vue.HandlerSimulation());
//
// Main thread only.

#include "champs_standard.h"
#include "import_export.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TProprietes;
class TViewImportExportTable;
class TViewImportSource;
class TViewSourceImportTxt;

// One cell of a previewed record.
struct TypeInfosVisualisationCellule {
  QString Valeur;
  TypeSolutionErreurImportation Solution = SEI_OK;
  QString StrMessage;
};

// One previewed record: position 0 holds the record's own solution and message, positions 1 to n
// the cells of the columns in preview order.
class TInfosVisualisationLigne {
 public:
  explicit TInfosVisualisationLigne(int32_t ANbColonnes) : FTableau(size_t(ANbColonnes) + 1) {}
  int32_t NbCellules() const { return int32_t(FTableau.size()); }
  TypeInfosVisualisationCellule& Cellule(int32_t APosition) { return FTableau[size_t(APosition)]; }
  const TypeInfosVisualisationCellule& Cellule(int32_t APosition) const { return FTableau[size_t(APosition)]; }

 private:
  std::vector<TypeInfosVisualisationCellule> FTableau;
};

enum TypeSourceImport : uint8_t { tsiTexteAvecSeparateur, tsiClipboard, tsiLDAP, tsiSQL, tsiBaseVelmora };

class TViewImportSimulation : public TObject {
 public:
  // The two text kinds get a text-source view (separator ",", with header, one line skipped, 10
  // lines to preview). AOptions: the format options handed to sources (plain ones when null).
  explicit TViewImportSimulation(TypeSourceImport ATypeSource,
                                 std::unique_ptr<TOptionsFormatImportExport> AOptions = nullptr);
  ~TViewImportSimulation() override;
  TViewImportSimulation(const TViewImportSimulation&) = delete;
  TViewImportSimulation& operator=(const TViewImportSimulation&) = delete;

  TypeSourceImport FormatImport() const { return FTypeSource; }
  void SetFormatImport(TypeSourceImport AValeur) { FTypeSource = AValeur; }
  TViewImportSource* ViewSource() const { return FViewSource.get(); }
  TViewSourceImportTxt* ViewSourceTxt() const;
  TOptionsFormatImportExport* OptionsFormat() const { return FOptionsFormat.get(); }
  void SetViewTable(TViewImportExportTable* AValeur) { FViewTable = AValeur; }
  TCorrespondanceImport* Correspondance() const { return FCorrespondance; }
  const std::vector<TInfosVisualisationLigne>& ListInfosVisualisation() const { return FListInfosVisualisation; }
  const QHash<QString, uint32_t>& OrdreInfos() const { return FOrdreInfos; }
  bool AOrdreInfos() const { return FAvecOrdreInfos; }
  int32_t NombresChampsObligatoiresManquants() const { return FNbChampsObligatoiresManquants; }
  bool ErreursCorrespondance() const { return FErreursCorrespondance; }
  const QString& MsgErreurCorrespondance() const { return FMsgErreurCorrespondance; }
  const QString& NomFichier() const { return FNomFichier; }

  // Another stream (or none) drops the text decoded from the previous one.
  void SetFichier(QIODevice* AStream, const QString& ANomFichier);
  // The file's text is decoded again at the next source (its bytes changed behind the stream).
  void OublierTexteDecode();
  QString GetExtensionSource() const;
  QString GetFiltreSource() const;

  // A new source over the file or the clipboard (null for a text file without stream and for the
  // other kinds), set as the source view's source, limited to NombreLignesASimuler records when
  // AEnSimulation. The caller owns it and keeps it alive while the source view uses it.
  // For a preview, a file is read and decoded once: the sources made while only the view's options
  // change (the separator, the header lines, the records shown, the mapping) share its decoded
  // lines, until another stream is set or the file's size or modification time changes. The
  // import itself (not AEnSimulation) reads the file in pieces and lets those lines go.
  virtual std::unique_ptr<TSourceImport> InitSourceImport(bool AEnSimulation);
  virtual void LireOptions(const TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes) const;
  virtual void LireOptionsTable(const TProprietes& /*AProprietes*/, const QString& /*ANomTable*/) {}
  virtual void EcrireOptionsTable(TProprietes& /*AProprietes*/, const QString& /*ANomTable*/) const {}
  // The handler of the preview run.
  virtual void HandlerErreurImportSimulation(TypeCodeValidationImportExport ACode, TObject* ASender,
                                             const EExceptionImportExport* AExcept, int32_t ANumeroTuple,
                                             const QStringList& AListeChamps);
  // The handler of ValiderCorrespondance before a preview.
  virtual void HandlerErreurImportCorrespondance(TypeCodeValidationImportExport ACode, TObject* ASender,
                                                 const EExceptionImportExport* AExcept, int32_t ANumeroTuple,
                                                 const QStringList& AListeChamps);
  // The two handlers bound to this view.
  TypeHandlerImportExport HandlerSimulation();
  TypeHandlerImportExport HandlerCorrespondance();

  // A new preview: the correspondence is kept (not owned), the records, the column order and the
  // refusal are dropped.
  void InitSimulation(TCorrespondanceImport* ACorres);
  int32_t GetNbLignes() const { return int32_t(FListInfosVisualisation.size()); }
  int32_t GetNbColonnes() const;
  // ARow counted from 1. The record's own solution and message win over the cell's. Without
  // column order, or out of range: SEI_OK and empty texts.
  void GetInfosChamp(const QString& AChampSource, int32_t ARow, QString& AValeur, TypeSolutionErreurImportation& ASolution,
                     QString* AMessage = nullptr) const;
  // ARow counted from 0; an empty column addresses the record's own position. Out of range: nothing.
  void SetInfosChamp(const QString& AChampSource, int32_t ARow, TypeSolutionErreurImportation ASolution,
                     const QString& AMessage);

  // ---- used by the preview import
  TInfosVisualisationLigne& AjouterLigne(int32_t ANbColonnes);
  void CommencerOrdreInfos() { FAvecOrdreInfos = true; }
  void DefinirOrdreInfos(const QString& AChampSource, uint32_t APosition) { FOrdreInfos.insert(AChampSource, APosition); }
  std::vector<TInfosVisualisationLigne>& LignesModifiables() { return FListInfosVisualisation; }

 protected:
  // Today, for the date example of a message (tests give a fixed day).
  virtual QDate DateDuJour() const { return QDate::currentDate(); }
  // The label with categories of a field of the real import (its path when no table view is set).
  QString LibelleChamp(const TChampImportExport* AChamp) const;
  QString ColonneDuChamp(const TChampImportExport* AChamp) const;
  void HandlerExceptionVisualisation(TObject* ASender, const EExceptionImportExport* AExcept, int32_t ARow);

  TypeSourceImport FTypeSource;
  std::unique_ptr<TViewImportSource> FViewSource;
  std::unique_ptr<TOptionsFormatImportExport> FOptionsFormat;
  QIODevice* FStream = nullptr;                 // not owned
  TCorrespondanceImport* FCorrespondance = nullptr;  // not owned
  TViewImportExportTable* FViewTable = nullptr;  // not owned
  std::vector<TInfosVisualisationLigne> FListInfosVisualisation;
  QHash<QString, uint32_t> FOrdreInfos;
  bool FAvecOrdreInfos = false;
  int32_t FNbChampsObligatoiresManquants = 0;
  bool FErreursCorrespondance = false;
  QString FMsgErreurCorrespondance;
  QString FNomFichier;

 private:
  // The lines of FStream, decoded once (see InitSourceImport).
  const QStringList& LignesDecodees();
  QStringList FLignesDecodees;
  bool FTexteDecode = false;
  qint64 FTailleDecodee = -1;
  qint64 FDateDecodee = 0;
  bool FEchecSequentiel = false;  // the stream cannot seek and its read failed
};

// The import a preview runs: one text field per column of the real correspondence, which judges
// each record through the real import's fields and record check.
class TImportSimulation : public TImport {
 public:
  // The format options become the source's, and the run goes with the own correspondence.
  int32_t LancerImportSimulation(TSourceImport& ASource, TViewImportSimulation& AViewSource,
                                 const TypeHandlerImportExport& AHandlerErreur);

  void InitialiserImport(TCorrespondanceImport& ACorresp) override;
  // Always true; fills the view's record (see the file's head).
  bool ValiderTuple(int32_t ANumeroLigne, TCorrespondanceImport& ACorresp, const TypeHandlerImportExport& AHandlerErreur) override;
  void ValiderEtTransfererImport(TCorrespondanceImport& ACorresp, const TypeHandlerImportExport& AHandlerErreur) override;
  // A record that could not be read (a malformed line) still has its row, empty, with the reason
  // as the record's own message: the preview shows every record the import would refuse.
  void TupleNonImporte(TypeCodeValidationImportExport ACode, int32_t ANumeroTuple, const EExceptionImportExport* AExcept) override;

  TCorrespondanceImport& CorrespondanceSimu() { return FCorrespondanceSimu; }

 protected:
  friend class TImportExport;
  TImportSimulation(TImport* AImportASimuler, TCorrespondanceImport* ACorrespondance)
      : FImportASimuler(AImportASimuler), FCorrespondance(ACorrespondance) {}
  void DeclarerChamps() override;

 private:
  // The view's next row (the column order set at the first one); its position.
  int32_t NouvelleLigne();

  TImport* FImportASimuler;                // not owned
  TCorrespondanceImport* FCorrespondance;  // not owned
  TCorrespondanceImport FCorrespondanceSimu{true};
  TViewImportSimulation* FViewSimulation = nullptr;
  const TOptionsFormatImportExport* FOptions = nullptr;
};
