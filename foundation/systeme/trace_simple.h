#pragma once
// Named trace files with an activation level, found by name from anywhere in the program. A line
// is written when the trace's level is at least the line's level; the file is opened for each line
// and closed after it, so that another process can read it between lines. Tracing never raises:
// a line that cannot be written is lost whole (a full disk never leaves half a line).
//
// A trace may hold what peers and users typed: its files are readable by their owner only (a
// missing folder is made so, a file is created 0600 and one of ours found wider is narrowed), a
// link in a file's place is not followed, and a line's text never breaks the line: every control
// character (C0, DEL, C1, the Unicode line and paragraph separators) is written as \uXXXX. The
// process writes its trace lines one at a time, whatever the thread (a line traced from a worker
// is not lost to the file's lock); a trace's level and indentation are set by one thread.
//
// Every operation exists in three forms: on the object, through a pointer that may be nil (nothing
// then), and by the trace's name (the first listed trace of exactly that name; nothing when none).

#include "chaines_ressources.h"
#include "format.h"
#include "objet.h"

#include <QString>

#include <initializer_list>

ORB_CHAINE_RESSOURCE(STraceActivee, "TraceSimple", "STraceActivee", "Trace activée (%d).");
ORB_CHAINE_RESSOURCE(STraceDesactivee, "TraceSimple", "STraceDesactivee", "Trace désactivée.");

// The folder of the program's trace files: the program's own folder (its path ends with "/")
// unless the program chose another with DefinirDossierTracesProgramme (an empty text goes back to
// the program's folder).
QString DossierTracesProgramme();
void DefinirDossierTracesProgramme(const QString& ADossier);
// A trace file of this program: its name without extension followed by AFin (".Reseau.traces"),
// in that folder.
QString FichierTraceDuProgramme(const QString& AFin);

// ATexte as one trace line: each control character (below U+0020, U+007F to U+009F, U+2028 and
// U+2029) written \uXXXX (upper-case hexadecimal), everything else kept.
QString TexteLigneTrace(const QString& ATexte);
// ATexte for standard error: each of its lines as TexteLigneTrace writes it, its line feeds kept
// (a message of several lines stays so, but no escape sequence of a name or a peer's text reaches
// the terminal). Outside text that must not make lines of its own is escaped whole where it is put
// into a message (TexteLigneTrace).
QString TexteSortieErreur(const QString& ATexte);
// From now on, the process's messages (qInfo, qWarning, qCritical) reach standard error as
// TexteSortieErreur writes them, through the handler that was in place.
void EchapperMessagesProcessus();

class TTraceSimple : public TObject {
 public:
  // The trace is off (level 0) until Activer; it lists itself until it is freed.
  TTraceSimple(const QString& aNomTrace, const QString& aNomFichier, bool aTraceDatee, int aNbNiveaux,
               bool aTracesDeControle);
  // Deactivates, then leaves the list.
  ~TTraceSimple() override;
  TTraceSimple(const TTraceSimple&) = delete;
  TTraceSimple& operator=(const TTraceSimple&) = delete;

  int Niveau() const { return FNiveauActivation; }
  virtual QString NomFichier() const { return FNomFichierTrace; }
  const QString& NomTrace() const { return FNomTrace; }
  int NbNiveaux() const { return FNbNiveaux; }
  int NiveauIndentation() const { return FNiveauIndentation; }
  bool TraceDatee() const { return FTraceDatee; }
  void SetTraceDatee(bool AValeur) { FTraceDatee = AValeur; }

  // Sets the level; with control lines, writes "Trace activée (n)." or, for n <= 0, "Trace
  // désactivée.". Nothing when the level is already n.
  void Activer(int aNiveau);
  // Back to level 0, writing "Trace désactivée." with control lines when the level was at least 1.
  void Desactiver();
  // Two more blanks before each text; Desindenter removes two when there are more than one.
  void Indenter();
  void Desindenter();
  // Deletes the trace file.
  void Effacer();
  void Tracer(const QString& aTrace, int aNiveau);
  // Formats only when the line is to be written; a format that does not fit loses the line.
  void FormatterEtTracer(const QString& aFormat, std::initializer_list<TVarRec> aArguments, int aNiveau);
  void TracerSi(const QString& aTrace, bool aCond, int aNiveau);

  static void Activer(TTraceSimple* aTrace, int aNiveau);
  static void Desactiver(TTraceSimple* aTrace);
  static void Indenter(TTraceSimple* aTrace);
  static void Desindenter(TTraceSimple* aTrace);
  static void Effacer(TTraceSimple* aTrace);
  static void Tracer(TTraceSimple* aTrace, const QString& aTexte, int aNiveau);
  static void FormatterEtTracer(TTraceSimple* aTrace, const QString& aFormat, std::initializer_list<TVarRec> aArguments,
                                int aNiveau);
  static void TracerSi(TTraceSimple* aTrace, const QString& aTexte, bool aCond, int aNiveau);

  static void Activer(const QString& aNomTrace, int aNiveau);
  static void Desactiver(const QString& aNomTrace);
  static void Indenter(const QString& aNomTrace);
  static void Desindenter(const QString& aNomTrace);
  static void Effacer(const QString& aNomTrace);
  static void Tracer(const QString& aNomTrace, const QString& aTexte, int aNiveau);
  static void FormatterEtTracer(const QString& aNomTrace, const QString& aFormat,
                                std::initializer_list<TVarRec> aArguments, int aNiveau);
  static void TracerSi(const QString& aNomTrace, const QString& aTexte, bool aCond, int aNiveau);

  // The first listed trace of that exact name; nullptr when none.
  static TTraceSimple* Trouver(const QString& aNomTrace);

 private:
  void EcrireLigne(const QString& ATexte);

  QString FNomTrace;
  QString FNomFichierTrace;
  int FNbNiveaux;
  int FNiveauActivation = 0;
  int FNiveauIndentation = 0;
  bool FTraceDatee;
  bool FTracesControle;
};
