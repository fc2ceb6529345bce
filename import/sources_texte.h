#pragma once
// Delimited text as an import source: the whole-text line reader, the split of a line into values
// and its join, the delimited-text source (a file, or the clipboard's text through a provider that
// tests replace), and the source whose column names are chosen from a list (the directory source
// builds on it).
//
// Text without a byte-order mark is read as UTF-8 when all of it is valid UTF-8, otherwise in the
// ANSI code page (Windows-1252), unless the caller names another encoding for it. A text already
// decoded (a preview that keeps it while only its options change) can be given as its lines: such a
// reader never reads a stream.
//
// The values of a text are text: a text source hands them to the fields as text whatever the
// format options say (a format saved with another value form still imports a text file).

#include "chaines_ressources.h"
#include "encodage_texte.h"
#include "import_export.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

ORB_CHAINE_RESSOURCE(SourceImportTxt_RS_Ligne, "SourceImportTxt", "SourceImportTxt_RS_Ligne", "Ligne %d");
ORB_CHAINE_RESSOURCE(SourceImportTxt_RS_GuillemetOuvert, "SourceImportTxt", "SourceImportTxt_RS_GuillemetOuvert",
                     "guillemet ouvert jusqu'à la fin de la ligne (une valeur entre guillemets ne peut pas contenir de saut de ligne)");
ORB_CHAINE_RESSOURCE(SourceImportTxt_RS_SuiteGuillemetOuvert, "SourceImportTxt", "SourceImportTxt_RS_SuiteGuillemetOuvert",
                     "suite de la valeur entre guillemets ouverte ligne %d");
ORB_CHAINE_RESSOURCE(SourceImportTxt_RS_TropDeColonnes, "SourceImportTxt", "SourceImportTxt_RS_TropDeColonnes",
                     "La première ligne de données compte %d colonnes : une source en compte au plus %d. Vérifiez le séparateur choisi.");
ORB_CHAINE_RESSOURCE(SourceImport_RS_TropDeColonnesChoisies, "SourceImportTxt", "SourceImport_RS_TropDeColonnesChoisies",
                     "%d colonnes choisies : une source en compte au plus %d.");

// ---------------------------------------------------------------------------------------------
// The line reader

class TTextStreamReader {
 public:
  // AEncodingSiPasBOM: the encoding of bytes without a mark; null: UTF-8 when valid, else ANSI.
  // The stream is not owned. A file (a stream that can seek) in UTF-8 or ANSI is read in pieces:
  // a first pass counts its lines and, without a mark, checks whether all of it is valid UTF-8;
  // then the lines are decoded piece by piece as they are read, so that the reader holds one
  // piece of the text, never the whole, whatever the file's size. Another stream or encoding is
  // read whole; a stream that cannot seek (a pipe, a device) is read once, and a rewind keeps
  // its lines (a read that failed fails again, never giving the rest as a whole text).
  TTextStreamReader(QIODevice* AStream, const TEncodage* AEncodingSiPasBOM);
  // A text already decoded: a rewind keeps its lines.
  explicit TTextStreamReader(QStringList ALignes);

  void Rembobiner();
  // The line at the cursor, then the cursor moves; past the last line, empty (the cursor stays).
  QString ReadLine();
  // The line at the cursor, the cursor staying; past the last line, empty.
  QString LigneCourante();
  // No line at or past the cursor.
  // (EOF in the original naming; the C library reserves that name for a macro.)
  bool Eof();
  int32_t GetNbLignes();
  int32_t NumeroLigne() const { return FCurseur; }
  QIODevice* Stream() const { return FStream; }
  // The text is read in pieces (see the constructor).
  bool ParMorceaux() const { return FParMorceaux; }

  // The whole text of the bytes, as the reader decodes it.
  static QString Decoder(const QByteArray& AOctets, const TEncodage* AEncodingSiPasBOM);
  // Cut at CR, LF or CR LF; a break at the very end adds no line; no text, no line.
  static QStringList DecouperLignes(const QString& ATexte);
  // The lines of the whole stream, read from its start and decoded (raises a read error past the
  // size the readers accept).
  static QStringList LireLignes(QIODevice* AStream, const TEncodage* AEncodingSiPasBOM);
  // The bytes a piece holds.
  static constexpr qint64 TailleMorceau = qint64(1) << 20;

 private:
  void Charger();
  // The stream's mark and, for a file in UTF-8 or ANSI, the first pass (see the constructor).
  void PreparerMorceaux();
  // The next line of the pieces into FSuivante (none at the end).
  void AvancerMorceaux();
  void ChercherSuivante();
  // One more piece decoded after what is left of the text; false at the end of the stream.
  bool LireMorceau();

  QStringList FStrs;
  bool FCharge = false;
  bool FLignesDonnees = false;  // decoded elsewhere: kept by a rewind
  int32_t FCurseur = 0;
  QIODevice* FStream;
  const TEncodage* FDefaultEncoding;
  // Reading in pieces.
  bool FParMorceaux = false;
  bool FAnsi = false;          // else UTF-8
  qint64 FDebutTexte = 0;      // after the mark
  int32_t FNbLignesMorceaux = 0;
  QString FTexte;              // decoded, not yet cut into lines
  qsizetype FPosition = 0;
  QByteArray FReste;           // the start of a character cut by the end of a piece
  bool FDebutADecoder = true;  // no byte of the text decoded yet
  bool FFinFlux = false;
  bool FSuivanteLue = false;
  QString FSuivante;
  bool FAvecSuivante = false;
  bool FIllisible = false;     // a line too long, too many lines or a read error: every read fails
};

// ---------------------------------------------------------------------------------------------
// Split and join of a delimited line (double quote as quote character)

// An empty line gives no value. A value starting with a double quote runs to the next lone double
// quote (two stand for one; no closing quote: to the end), and what follows it up to the next
// separator is a further value; any other value runs to the next separator. AGuillemetOuvert (when
// given) says whether a quoted value ran to the end of the line without its closing quote.
QStringList DecouperLigneDelimitee(const QString& ALigne, QChar ASeparateur, bool* AGuillemetOuvert = nullptr);
// The values joined with the separator; a value holding the separator or a double quote is put
// between double quotes, its double quotes doubled; a single empty value is written "".
QString JoindreValeursDelimitees(const QStringList& AValeurs, QChar ASeparateur);

// ---------------------------------------------------------------------------------------------
// Sources

class TSourceImportTxt : public TSourceImport {
 public:
  // Reads the text at once to clamp the header lines to the number of lines (a header line is never
  // a record, even when no other line follows; an empty text gives -1).
  TSourceImportTxt(QIODevice* AStream, QChar ASeparateurChamps, int32_t ANbLignesIgnorees,
                   const TOptionsFormatImportExport* AOptionsFormat, const TEncodage* AEncodingSiPasBOM);
  // Over a text already decoded into its lines.
  TSourceImportTxt(QStringList ALignes, QChar ASeparateurChamps, int32_t ANbLignesIgnorees,
                   const TOptionsFormatImportExport* AOptionsFormat);

  int32_t NombreTuplesAImporter() const { return FNombreTuple; }
  void SetNombreTuplesAImporter(int32_t AValeur) { FNombreTuple = AValeur; }
  int32_t NbLignesIgnorees() const { return FNbLignesIgnorees; }
  void SetNbLignesIgnorees(int32_t AValeur) { FNbLignesIgnorees = AValeur; }
  const QString& StrLigne() const { return FStrLigne; }
  QChar Separateur() const { return FSeparateurChamps; }

  void InitialiserSource() override;
  // A line that leaves a quoted value open, and the line that closes it, raise
  // EExceptionImportExport (the run refuses them and goes on).
  // False once the counter passed the limit (so a limit of n reads n + 1 records) or at the end.
  bool ProchainTupleImport() override;
  void ImporterTuple(TCorrespondanceImport& ACorresp) override;
  // The first record line (not a header line, nor a malformed line) names the columns "1", "2", ...; past
  // NbMaxColonnesSource values it raises EExceptionImportExport and leaves the correspondence as it
  // was.
  void InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>& ACorrespondance) override;
  std::unique_ptr<QStringList> GetEntreeCourante() override;
  int32_t GetNumeroEntreeCourante() override { return FReader->NumeroLigne(); }
  // The caller's options, with the value form of a text (see the file's head).
  const TOptionsFormatImportExport* GetOptionsFormat() const override { return &FOptionsTexte; }
  // "Ligne n": the line of the text read last, counted from 1 (header lines included).
  QString DesignationEntreeLue() override;

  int32_t GetNbLignes() { return FReader->GetNbLignes(); }
  // Rewinds and writes each header line to the writer.
  void CopierLignesIgnorees(const std::function<void(const QString&)>& AEcrireLigne);

 protected:
  // The lines are split with the source's separator.
  QStringList Decouper(const QString& ALigne);
  // The caller's options copied, with the value form of a text.
  void CopierOptions();

  std::unique_ptr<TTextStreamReader> FReader;
  QChar FSeparateurChamps;
  int32_t FNombreTuple = -1;
  int32_t FCompteur = 0;
  QString FStrLigne;
  int32_t FNbLignesIgnorees;
  TOptionsFormatImportExport FOptionsTexte;
  // The line (from 1) that left a quoted value open, while no later line holding a quote came.
  int32_t FLigneGuillemetOuvert = 0;
};

// Where the clipboard source takes its text: the system clipboard in the program (set by the
// window layer), a fixed text in the tests. Unset: no text.
using TypeFournisseurPressePapiers = std::function<QString()>;
void DefinirFournisseurPressePapiers(TypeFournisseurPressePapiers AFournisseur);

class TSourceImportClipboard : public TSourceImportTxt {
 public:
  // The clipboard's text, as UTF-16 little-endian units without mark in an owned memory stream,
  // read with UTF-16 little-endian as the encoding without mark.
  TSourceImportClipboard(QChar ASeparateurChamps, int32_t ANbLignesIgnorees, const TOptionsFormatImportExport* AOptionsFormat);
  ~TSourceImportClipboard() override;

 private:
  TSourceImportClipboard(std::unique_ptr<QIODevice> AFlux, QChar ASeparateurChamps, int32_t ANbLignesIgnorees,
                         const TOptionsFormatImportExport* AOptionsFormat);

  std::unique_ptr<QIODevice> FMemory;
};

// One column name offered by a table.
struct TypeChampSelection {
  QString Table;
  QString Champs;
};
using TTableChampSelection = std::vector<TypeChampSelection>;

// A source whose column names are a chosen list.
class TSourceImportAvecSelection : public TSourceImport {
 public:
  const TTableChampSelection& TousLesChampsSource() const { return FTousChampsSource; }
  void ViderChamps();
  void AjouterTableChamps(const QString& ATable, const QString& AChamps);
  // Empties (or makes, with automatic correction) the correspondence and enters every name (past
  // NbMaxColonnesSource names: EExceptionImportExport, the correspondence left as it was).
  void InitialiserCorrespondance(std::unique_ptr<TCorrespondanceImport>& ACorrespondance) override;
  virtual const QStringList& GetListeChamps() const { return FChampSource; }
  virtual void SetListeChamps(const QStringList& AListe) { FChampSource = AListe; }

 protected:
  explicit TSourceImportAvecSelection(const TOptionsFormatImportExport* AOptionsFormat) : TSourceImport(AOptionsFormat) {}

  TTableChampSelection FTousChampsSource;
};
