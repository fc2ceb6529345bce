/*
 * Previews an import from delimited text or the clipboard without writing anything.
 * TViewImportSimulation keeps the source view, a cache of decoded lines and a grid of rows: cell 0
 * holds what concerns the whole row, and cells 1 to n hold the columns in the order set by
 * FOrdreInfos. TImportSimulation runs the generic import with one string field per source column.
 * For each tuple it adds a row, copies the raw values into the cells and feeds them to the real
 * mapped fields. Errors come back through the handlers as a solution and a message in a cell.
 * InitSimulation comes before a run; ValiderEtTransfererImport ends it and marks every row as
 * impossible when the mapping itself has errors.
 */
#include "visualisation_import.h"

#include "exceptions.h"
#include "format.h"
#include "sources_texte.h"
#include "vues_import_export.h"

#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>

namespace {

// Line break placed inside the preview messages between a sentence and its example.
const QString SautLigneVisualisation = QStringLiteral("\r\n");

const TOptionsFormatImportExport& OptionsVisualisationParDefaut() {
  // A single static instance, used by ValiderTuple when the source gives no format options.
  static const TOptionsFormatImportExport options;
  return options;
}

// A composite that is mandatory and has no mandatory direct sub-field: one of its sub-fields
// must be given.
bool VisualisationEstEnsembleAlternatives(const TChampImportExport& AChamp) {
  return AChamp.EstComposite() && AChamp.EstObligatoire() && !AChamp.AUnFilsDirectObligatoire();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TViewImportSimulation

TViewImportSimulation::TViewImportSimulation(TypeSourceImport ATypeSource, std::unique_ptr<TOptionsFormatImportExport> AOptions)
    : FTypeSource(ATypeSource), FOptionsFormat(std::move(AOptions)) {
  // After this, FOptionsFormat is never null, so its raw pointer can be handed to the sources.
  if (!FOptionsFormat) FOptionsFormat = std::make_unique<TOptionsFormatImportExport>();
  // Other source types leave FViewSource null, so ViewSourceTxt answers null and InitSourceImport
  // answers no source.
  if (FTypeSource == tsiTexteAvecSeparateur || FTypeSource == tsiClipboard) {
    FViewSource = std::make_unique<TViewSourceImportTxt>();
  }
}

TViewImportSimulation::~TViewImportSimulation() = default;

TViewSourceImportTxt* TViewImportSimulation::ViewSourceTxt() const {
  return dynamic_cast<TViewSourceImportTxt*>(FViewSource.get());
}

void TViewImportSimulation::SetFichier(QIODevice* AStream, const QString& ANomFichier) {
  // Another stream, or a null one, drops the cached lines. The same stream keeps them, and
  // LignesDecodees checks its size and date before reuse.
  if (AStream != FStream || !AStream) OublierTexteDecode();
  FStream = AStream;
  FNomFichier = ANomFichier;
}

void TViewImportSimulation::OublierTexteDecode() {
  FEchecSequentiel = false;
  FLignesDecodees = QStringList();
  FTexteDecode = false;
  FTailleDecodee = -1;
  FDateDecodee = 0;
}

const QStringList& TViewImportSimulation::LignesDecodees() {
  // The bytes behind a file stream may have changed since they were decoded; a stream that cannot
  // seek (a pipe, a device) is read once and its lines kept.
  const bool sequentiel = FStream->isSequential();
  // Needs a non-null FStream. A sequential stream uses 0 for both size and date, so its cache is
  // never invalidated; a file rewritten to a new size or with a new date is decoded again.
  qint64 taille = sequentiel ? 0 : FStream->size();
  qint64 date = 0;
  if (const auto* fichier = qobject_cast<QFileDevice*>(FStream); fichier && !sequentiel)
    date = fichier->fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
  if (FTexteDecode && (taille != FTailleDecodee || date != FDateDecodee)) OublierTexteDecode();
  if (!FTexteDecode) {
    // Such a stream that failed to be read has lost what it gave: it fails again, never giving the
    // rest as the whole text.
    if (sequentiel && FEchecSequentiel) throw EReadError(LireChaine(SReadError));
    // No encoding for bytes without mark: UTF-8 when valid, else the Windows code page.
    try {
      FLignesDecodees = TTextStreamReader::LireLignes(FStream, nullptr);
    } catch (...) {
      // The failure is remembered only for a sequential stream; a seekable one is simply read
      // again on the next call.
      FEchecSequentiel = sequentiel;
      throw;
    }
    // The cache and its key are stored only after a full read, so an exception leaves FTexteDecode
    // false.
    FTexteDecode = true;
    FTailleDecodee = taille;
    FDateDecodee = date;
  }
  return FLignesDecodees;
}

QString TViewImportSimulation::GetExtensionSource() const {
  return FTypeSource == tsiTexteAvecSeparateur ? QStringLiteral("txt") : QString();
}

QString TViewImportSimulation::GetFiltreSource() const {
  if (FTypeSource != tsiTexteAvecSeparateur) return QString();
  // The filter is a list of "description|pattern|" pairs for text, CSV and any file.
  return QStringLiteral("Fichier texte (*.txt) |*.txt|") + QStringLiteral("Fichier CSV (*.csv) |*.csv|") +
         QStringLiteral("Autre format texte |*.*|");
}

std::unique_ptr<TSourceImport> TViewImportSimulation::InitSourceImport(bool AEnSimulation) {
  TViewSourceImportTxt* vue = ViewSourceTxt();
  if (!vue) return nullptr;
  // Header lines are skipped only when the view says the text has a header; otherwise the count is
  // 0.
  const int32_t entetes = vue->AvecEntete() ? vue->NePasImporterXPremieresLignes() : 0;
  std::unique_ptr<TSourceImportTxt> source;
  if (FTypeSource == tsiTexteAvecSeparateur) {
    if (!FStream) return nullptr;
    if (AEnSimulation || FStream->isSequential()) {
      // A stream that cannot seek gives the import the lines the preview read (it would give
      // nothing a second time).
      source = std::make_unique<TSourceImportTxt>(LignesDecodees(), vue->Separateur(), entetes, FOptionsFormat.get());
    } else {
      // The import reads the file in pieces: the lines kept for the preview go, so that what the
      // run holds does not grow with the file.
      OublierTexteDecode();
      source = std::make_unique<TSourceImportTxt>(FStream, vue->Separateur(), entetes, FOptionsFormat.get(), nullptr);
    }
  } else if (FTypeSource == tsiClipboard) {
    // The clipboard source takes no stream and no cached lines.
    source = std::make_unique<TSourceImportClipboard>(vue->Separateur(), entetes, FOptionsFormat.get());
  } else {
    return nullptr;
  }
  // The view gets a raw pointer, while the unique_ptr returned keeps ownership with the caller.
  vue->SetSource(source.get());
  // A simulation is limited to the number of lines the view asks for; a real import passes -1.
  source->SetNombreTuplesAImporter(AEnSimulation ? vue->NombreLignesASimuler() : -1);
  return source;
}

void TViewImportSimulation::LireOptions(const TProprietes& AProprietes) {
  if (FViewSource) LireOptionsVisualisation(AProprietes, *FViewSource);
}

void TViewImportSimulation::EcrireOptions(TProprietes& AProprietes) const {
  if (FViewSource) EcrireOptionsVisualisation(AProprietes, *FViewSource);
}

TypeHandlerImportExport TViewImportSimulation::HandlerSimulation() {
  // The lambda captures this, so it must not be called after the view is destroyed.
  return [this](TypeCodeValidationImportExport ACode, TObject* ASender, const EExceptionImportExport* AExcept,
                int32_t ANumero, const QStringList& AListe) {
    HandlerErreurImportSimulation(ACode, ASender, AExcept, ANumero, AListe);
  };
}

TypeHandlerImportExport TViewImportSimulation::HandlerCorrespondance() {
  return [this](TypeCodeValidationImportExport ACode, TObject* ASender, const EExceptionImportExport* AExcept,
                int32_t ANumero, const QStringList& AListe) {
    HandlerErreurImportCorrespondance(ACode, ASender, AExcept, ANumero, AListe);
  };
}

// Resets the column order, the rows and the mapping errors, so that each run starts empty; the
// mapping pointer is kept for ColonneDuChamp.
void TViewImportSimulation::InitSimulation(TCorrespondanceImport* ACorres) {
  FCorrespondance = ACorres;
  FOrdreInfos.clear();
  FAvecOrdreInfos = false;
  FListInfosVisualisation.clear();
  FNbChampsObligatoiresManquants = 0;
  FErreursCorrespondance = false;
  FMsgErreurCorrespondance.clear();
}

int32_t TViewImportSimulation::GetNbColonnes() const {
  // Cell 0 belongs to the row, so the first row's cells minus one gives the number of columns;
  // with no rows the answer is 0.
  return FListInfosVisualisation.empty() ? 0 : FListInfosVisualisation.front().NbCellules() - 1;
}

// ARow counts from 1 here, while SetInfosChamp counts from 0. A column whose order is 2 reads cell
// 3, and an unknown column name uses order 0 and reads cell 1.
void TViewImportSimulation::GetInfosChamp(const QString& AChampSource, int32_t ARow, QString& AValeur,
                                          TypeSolutionErreurImportation& ASolution, QString* AMessage) const {
  AValeur.clear();
  ASolution = SEI_OK;
  if (AMessage) AMessage->clear();
  if (!FAvecOrdreInfos || ARow < 1 || ARow > GetNbLignes()) return;
  const TInfosVisualisationLigne& ligne = FListInfosVisualisation[size_t(ARow - 1)];
  const int32_t position = int32_t(FOrdreInfos.value(AChampSource, 0)) + 1;
  if (position >= ligne.NbCellules()) return;
  const TypeInfosVisualisationCellule& cellule = ligne.Cellule(position);
  AValeur = cellule.Valeur;
  const TypeInfosVisualisationCellule& propre = ligne.Cellule(0);
  // A row-level problem in cell 0 overrides the column's own solution and message, while the value
  // still comes from the column.
  const TypeInfosVisualisationCellule& retenue = propre.Solution != SEI_OK ? propre : cellule;
  ASolution = retenue.Solution;
  if (AMessage) *AMessage = retenue.StrMessage;
}

void TViewImportSimulation::SetInfosChamp(const QString& AChampSource, int32_t ARow, TypeSolutionErreurImportation ASolution,
                                          const QString& AMessage) {
  // An empty column name targets cell 0, the row itself; a row or a cell out of range is ignored
  // silently.
  if (ARow < 0 || ARow >= GetNbLignes()) return;
  TInfosVisualisationLigne& ligne = FListInfosVisualisation[size_t(ARow)];
  const int32_t position = AChampSource.isEmpty() ? 0 : int32_t(FOrdreInfos.value(AChampSource, 0)) + 1;
  if (position >= ligne.NbCellules()) return;
  TypeInfosVisualisationCellule& cellule = ligne.Cellule(position);
  cellule.Solution = ASolution;
  cellule.StrMessage = AMessage;
}

TInfosVisualisationLigne& TViewImportSimulation::AjouterLigne(int32_t ANbColonnes) {
  FListInfosVisualisation.emplace_back(ANbColonnes);
  return FListInfosVisualisation.back();
}

QString TViewImportSimulation::LibelleChamp(const TChampImportExport* AChamp) const {
  if (!AChamp) return QString();
  const QString path = AChamp->GetPath();
  if (!FViewTable) return path;
  const QString libelle = FViewTable->GetLibelleChampParNom(path, true);
  // A field with a label answers it, and a simple field without one answers an empty string; only
  // a composite without a label goes on to build one from its sub-fields.
  if (!libelle.isEmpty() || !AChamp->EstComposite()) return libelle;
  // A composite the table does not offer has no label of its own (the key "IDetNOM" of the users):
  // it is named by its fields, those it needs all joined by " et ", its alternatives by " ou ", so
  // that a message never names an empty field.
  const bool groupe = AChamp->AUnFilsDirectObligatoire();
  QStringList libelles;
  for (const TChampImportExport* sousChamp : AChamp->GetListeSousChamps()) {
    if (groupe && !sousChamp->EstObligatoire()) continue;
    const QString l = LibelleChamp(sousChamp);
    if (!l.isEmpty()) libelles << l;
  }
  // Example: a composite with mandatory "Nom" and "Prénom" and an optional third field gives "Nom
  // et Prénom"; one without mandatory sub-fields gives "X ou Y".
  return libelles.join(groupe ? QStringLiteral(" et ") : QStringLiteral(" ou "));
}

QString TViewImportSimulation::ColonneDuChamp(const TChampImportExport* AChamp) const {
  return FCorrespondance && AChamp ? FCorrespondance->ChampSourceOf(AChamp) : QString();
}

void TViewImportSimulation::HandlerErreurImportCorrespondance(TypeCodeValidationImportExport ACode, TObject* ASender,
                                                              const EExceptionImportExport* /*AExcept*/,
                                                              int32_t /*ANumeroTuple*/, const QStringList& /*AListeChamps*/) {
  // Each missing mandatory field adds one to the count and its quoted label to a comma-separated
  // list, such as "\"Nom\", \"Date\"". Any code at all sets FErreursCorrespondance.
  if (ACode == CodeObligationNonSatisfaite) {
    ++FNbChampsObligatoiresManquants;
    if (!FMsgErreurCorrespondance.isEmpty()) FMsgErreurCorrespondance += QStringLiteral(", ");
    const auto* champ = dynamic_cast<const TChampImportExport*>(ASender);
    QString libelle;
    // A set of alternatives lists every sub-field, since any one of them would satisfy it, and
    // joins them with " ou ".
    if (champ && VisualisationEstEnsembleAlternatives(*champ)) {
      QStringList libelles;
      for (const TChampImportExport* sousChamp : champ->GetListeSousChamps()) libelles << LibelleChamp(sousChamp);
      libelle = libelles.join(QStringLiteral(" ou "));
    } else {
      libelle = LibelleChamp(champ);
    }
    FMsgErreurCorrespondance += u'"' + libelle + u'"';
  }
  FErreursCorrespondance = true;
}

void TViewImportSimulation::HandlerErreurImportSimulation(TypeCodeValidationImportExport ACode, TObject* ASender,
                                                          const EExceptionImportExport* AExcept, int32_t ANumeroTuple,
                                                          const QStringList& AListeChamps) {
  const auto* champ = dynamic_cast<const TChampImportExport*>(ASender);
  // Row-level problems go to cell 0 with SEI_PasDeSolution; problems in a single value go to the
  // field's column with SEI_AIgnorer.
  switch (ACode) {
    case CodeObligationNonSatisfaite:
      SetInfosChamp(QString(), ANumeroTuple, SEI_PasDeSolution,
                    Format(u"Le champ obligatoire \"%s\" est vide", LibelleChamp(champ)));
      break;
    case CodeChampsComplementaires: {
      QStringList libelles;
      // A path the table cannot name falls back to the raw path only when there is no table view.
      for (const QString& path : AListeChamps) libelles << (FViewTable ? FViewTable->GetLibelleChampParNom(path, true) : path);
      SetInfosChamp(ColonneDuChamp(champ), ANumeroTuple, SEI_AIgnorer,
                    Format(u"Champ(s) complémentaire(s) \"%s\" manquant(s) ou vide(s)", libelles.join(QStringLiteral(", "))));
      break;
    }
    case CodeChampObligatoireVide:
      SetInfosChamp(ColonneDuChamp(champ), ANumeroTuple, SEI_AIgnorer,
                    Format(u"Le champ obligatoire \"%s\" est vide", LibelleChamp(champ)));
      break;
    case CodeErreurVisualisation:
      HandlerExceptionVisualisation(ASender, AExcept, ANumeroTuple);
      break;
    case CodeCorrespondanceIncomplete:
      SetInfosChamp(QString(), ANumeroTuple, SEI_PasDeSolution, QStringLiteral("Problème de correspondance"));
      break;
    case CodeErreurLectureTuple:
    case CodeTupleRefuse:
      SetInfosChamp(QString(), ANumeroTuple, SEI_PasDeSolution, QString());
      break;
    case CodeTupleIncomplet:
      SetInfosChamp(QString(), ANumeroTuple, SEI_PasDeSolution,
                    Format(u"Le champ obligatoire \"%s\" est vide", LibelleChamp(champ)));
      break;
    default:
      SetInfosChamp(QString(), ANumeroTuple, SEI_PasDeSolution, QStringLiteral("Erreur non répertoriée. La ligne sera ignorée"));
      break;
  }
}

void TViewImportSimulation::HandlerExceptionVisualisation(TObject* ASender, const EExceptionImportExport* AExcept, int32_t ARow) {
  const auto* champ = dynamic_cast<const TChampImportExport*>(ASender);
  const QString colonne = ColonneDuChamp(champ);
  const auto* statut = dynamic_cast<const EExceptionImportStatut*>(AExcept);
  // A null exception gives the generic message, and a non-status exception gives its own message,
  // both in cell 0.
  if (!AExcept) {
    SetInfosChamp(QString(), ARow, SEI_PasDeSolution, QStringLiteral("Erreur non répertoriée. La ligne sera ignorée"));
    return;
  }
  if (!statut) {
    SetInfosChamp(QString(), ARow, SEI_PasDeSolution, AExcept->Message());
    return;
  }
  const QString& valeur = statut->Valeur();
  QString message;
  QString cible = colonne;
  // Each static_cast relies on Genre matching the exception's concrete class.
  switch (statut->Genre()) {
    case TypeGenreExceptionImport::ChaineTropLongue:
      message = Format(u"La valeur \"%s\" est trop longue (%d caractères pour %d caractères maximum)", valeur,
                       int32_t(valeur.size()), static_cast<const EExceptionImportExportChaineTropLongue*>(statut)->LongueurMax());
      break;
    case TypeGenreExceptionImport::ChaineTropCourte:
      message = Format(u"La valeur \"%s\" n'est pas assez longue (%d caractères pour %d caractères minimum)", valeur,
                       int32_t(valeur.size()), static_cast<const EExceptionImportExportChaineTropCourte*>(statut)->LongueurMin());
      break;
    case TypeGenreExceptionImport::HorsBornes: {
      const auto* bornes = static_cast<const EExceptionImportExportHorsBornes*>(statut);
      message = Format(u"La valeur \"%s\" est hors bornes.%sElle doit être supérieure ou égale à %s et inférieure ou égale à %s.",
                       valeur, SautLigneVisualisation, bornes->ValMin(), bornes->ValMax());
      break;
    }
    case TypeGenreExceptionImport::ChaineObligatoireVide:
      message = Format(u"Le champ obligatoire \"%s\" est vide", LibelleChamp(champ));
      // An empty mandatory value concerns the row, so the message goes to cell 0 instead of the
      // column.
      cible.clear();
      break;
    case TypeGenreExceptionImport::ChaineVide:
      message = QStringLiteral("Le champ est vide et sera remplacé par la valeur par défaut");
      break;
    case TypeGenreExceptionImport::Enumere:
      message = Format(u"La valeur doit appartenir à la liste de valeurs suivantes : %s %s", SautLigneVisualisation, valeur);
      break;
    case TypeGenreExceptionImport::DureeIncorrecte: {
      const QString decimal = QLocale().decimalPoint();
      // The first example always uses "."; the second uses the locale's decimal point, so it reads
      // "1,25" in a locale with a comma.
      message = Format(u"La valeur \"%s\" ne peut être convertie en durée.%sExemples corrects : 1%s15 pour 75 minutes ou 1%s25 pour 75 minutes.",
                       valeur, SautLigneVisualisation, QStringLiteral("."), decimal);
      break;
    }
    case TypeGenreExceptionImport::DureeMultiplePasHoraire:
      message = Format(u"La durée doit être un multiple du pas horaire %s",
                       static_cast<const EExceptionImportExportDureeMultiplePasHoraire*>(statut)->PasHoraire());
      break;
    case TypeGenreExceptionImport::FormatDate:
      message = Format(u"Le format de date est incorrect.%sExemple correct : %s", SautLigneVisualisation,
                       QLocale().toString(DateDuJour(), QLocale::ShortFormat));
      break;
    case TypeGenreExceptionImport::FormatEntier:
      message = Format(u"La valeur \"%s\" n'est pas un nombre entier valide.", valeur);
      break;
    case TypeGenreExceptionImport::FormatDouble:
      message = Format(u"La valeur \"%s\" n'est pas un nombre réel valide.", valeur);
      break;
    case TypeGenreExceptionImport::Trim: {
      // Valeur holds the value between double quotes: the text shows it, then the same trimmed
      // inside its quotes.
      QString brute = valeur;
      // One pair of surrounding quotes is stripped: "\" a \"" gives " a ", which is shown next to
      // its trimmed form.
      if (brute.size() >= 2 && brute.startsWith(u'"') && brute.endsWith(u'"')) brute = brute.mid(1, brute.size() - 2);
      message = Format(u"Les espaces présents au début ou à la fin seront supprimés.%s\"%s\" devient \"%s\"",
                       SautLigneVisualisation, brute, TChampImportString::Rogner(brute));
      break;
    }
    default:
      message = statut->Message();
      // With no solution, or when the import is impossible, the message goes to cell 0; other
      // solutions stay on the column.
      if (statut->Solution() == SEI_PasDeSolution || statut->Solution() == SEI_ImportImpossible) cible.clear();
      break;
  }
  SetInfosChamp(cible, ARow, statut->Solution(), message);
}

// ---------------------------------------------------------------------------------------------
// TImportSimulation

void TImportSimulation::DeclarerChamps() {
  // Without a mapping no field is declared. FChamps owns the new string fields, and the raw
  // pointers go to the simulated mapping with their column names, in the same order.
  if (!FCorrespondance) return;
  QStringList colonnes;
  std::vector<TChampImportExport*> champs;
  colonnes.reserve(FCorrespondance->NbChampsSources());
  champs.reserve(size_t(FCorrespondance->NbChampsSources()));
  for (int32_t i = 0; i < FCorrespondance->NbChampsSources(); ++i) {
    const QString colonne = FCorrespondance->GetChampSource(i);
    auto champ = std::make_unique<TChampImportString>(colonne, false);
    champs.push_back(champ.get());
    colonnes.append(colonne);
    FChamps.push_back(std::move(champ));
  }
  // One sort for every column (the names come sorted already).
  FCorrespondanceSimu.AjouterColonnes(colonnes, &champs);
}

// The options and the view are kept for ValiderTuple and NouvelleLigne, so the view must outlive
// the run; the run goes through the simulated mapping and not the real one.
int32_t TImportSimulation::LancerImportSimulation(TSourceImport& ASource, TViewImportSimulation& AViewSource,
                                                  const TypeHandlerImportExport& AHandlerErreur) {
  FOptions = ASource.GetOptionsFormat();
  FViewSimulation = &AViewSource;
  return LancerImport(ASource, FCorrespondanceSimu, AHandlerErreur);
}

void TImportSimulation::InitialiserImport(TCorrespondanceImport& /*ACorresp*/) {
  // Initialises the import being previewed on the real mapping, not on the simulated one it is
  // given.
  if (FImportASimuler && FCorrespondance) FImportASimuler->InitialiserImport(*FCorrespondance);
}

bool TImportSimulation::ValiderTuple(int32_t ANumeroLigne, TCorrespondanceImport& /*ACorresp*/,
                                     const TypeHandlerImportExport& AHandlerErreur) {
  if (!FViewSimulation) return true;
  TViewImportSimulation& vue = *FViewSimulation;
  // The real fields are reset before each tuple, so values from the previous line do not leak into
  // this one.
  if (FImportASimuler) FImportASimuler->InitialiserChamps();
  const int32_t nbChamps = GetNbChamps();
  const int32_t row = NouvelleLigne();
  const TOptionsFormatImportExport& options = FOptions ? *FOptions : OptionsVisualisationParDefaut();

  std::vector<TChampImport*> champsReels(size_t(nbChamps), nullptr);
  for (int32_t i = 0; i < nbChamps; ++i) {
    const auto* champSimu = static_cast<const TChampImportString*>(GetChamp(i));
    const QString colonne = FCorrespondanceSimu.GetChampSource(i);
    // The real field is the one mapped to this column; it is null when the column is unmapped or
    // the field is not a TChampImport, and then only the raw value is shown.
    TChampImport* reel = FCorrespondance ? dynamic_cast<TChampImport*>(FCorrespondance->GetAssocie(colonne)) : nullptr;
    champsReels[size_t(i)] = reel;
    // The row is looked up again: a handler may not keep references across the calls below.
    TypeInfosVisualisationCellule& cellule = vue.LignesModifiables()[size_t(row)].Cellule(i + 1);
    cellule.Valeur = champSimu->Val();
    cellule.Solution = SEI_OK;
    cellule.StrMessage.clear();
    if (!reel) continue;
    try {
      // A status exception goes to the handler, which writes its message into the column cell; any
      // other exception writes its message into cell 0. The loop goes on with the next column
      // either way.
      reel->SetFrom(QVariant(champSimu->Val()), options, false);
    } catch (const EExceptionImportStatut& e) {
      if (AHandlerErreur) AHandlerErreur(CodeErreurVisualisation, reel, &e, row, QStringList());
    } catch (const Exception& e) {
      vue.SetInfosChamp(QString(), row, SEI_PasDeSolution, e.Message());
    } catch (const std::exception& e) {
      vue.SetInfosChamp(QString(), row, SEI_PasDeSolution, QString::fromUtf8(e.what()));
    }
  }
  // Dependencies are checked only after every column has been set, so each field can see the other
  // values of the same tuple.
  for (TChampImport* reel : champsReels) {
    if (reel) reel->VerificationDependances(AHandlerErreur, row);
  }
  if (FImportASimuler && FCorrespondance) {
    try {
      // An empty handler is passed, so the previewed import's own checks reach the preview only
      // through the exceptions caught below.
      FImportASimuler->ValiderTuple(ANumeroLigne, *FCorrespondance, TypeHandlerImportExport());
    } catch (const EExceptionImportStatut& e) {
      if (AHandlerErreur) AHandlerErreur(CodeErreurVisualisation, nullptr, &e, row, QStringList());
    } catch (const Exception& e) {
      vue.SetInfosChamp(QString(), row, SEI_PasDeSolution, e.Message());
    } catch (const std::exception& e) {
      vue.SetInfosChamp(QString(), row, SEI_PasDeSolution, QString::fromUtf8(e.what()));
    }
  }
  // Always true, so every tuple is previewed and none stops the run.
  return true;
}

int32_t TImportSimulation::NouvelleLigne() {
  TViewImportSimulation& vue = *FViewSimulation;
  // The column order is set once, at the first row: column i gets order i, which is cell i+1.
  if (!vue.AOrdreInfos()) {
    vue.CommencerOrdreInfos();
    for (int32_t i = 0; i < GetNbChamps(); ++i) vue.DefinirOrdreInfos(FCorrespondanceSimu.GetChampSource(i), uint32_t(i));
  }
  vue.AjouterLigne(GetNbChamps());
  // Answers the new row's index counted from 0.
  return vue.GetNbLignes() - 1;
}

void TImportSimulation::TupleNonImporte(TypeCodeValidationImportExport ACode, int32_t ANumeroTuple,
                                        const EExceptionImportExport* AExcept) {
  TImport::TupleNonImporte(ACode, ANumeroTuple, AExcept);
  // Only a read error gets a row of its own here, with the exception's message, or nothing, in
  // cell 0.
  if (!FViewSimulation || ACode != CodeErreurLectureTuple) return;
  const int32_t row = NouvelleLigne();
  FViewSimulation->SetInfosChamp(QString(), row, SEI_PasDeSolution, AExcept ? AExcept->Message() : QString());
}

void TImportSimulation::ValiderEtTransfererImport(TCorrespondanceImport& /*ACorresp*/,
                                                  const TypeHandlerImportExport& /*AHandlerErreur*/) {
  if (!FViewSimulation) return;
  TViewImportSimulation& vue = *FViewSimulation;
  // Without mapping errors, nothing is done, since a preview transfers nothing. Otherwise exactly
  // one missing field gives the singular message and any other count the plural one; every row's
  // cell 0 is then set to SEI_ImportImpossible.
  if (!vue.ErreursCorrespondance() && vue.NombresChampsObligatoiresManquants() == 0) return;
  const QString message = vue.NombresChampsObligatoiresManquants() == 1
                              ? Format(u"Le champ obligatoire %s n'est pas spécifié", vue.MsgErreurCorrespondance())
                              : Format(u"Les champs obligatoires %s ne sont pas spécifiés", vue.MsgErreurCorrespondance());
  for (int32_t row = 0; row < vue.GetNbLignes(); ++row) vue.SetInfosChamp(QString(), row, SEI_ImportImpossible, message);
}
