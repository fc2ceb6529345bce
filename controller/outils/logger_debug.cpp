/*
 * Provides debug logging: text sinks take pieces of text and line ends, and loggers write into
 * them. TLogger repeats its prefix stack at the start of each line. TDbgStorage keeps everything
 * in an in-memory stream and echoes each write to a second, swappable sink. TBaseDbgLogger
 * switches that echo between silence, debugger output, a dialog and a text memo, and can dump the
 * memory copy to a file. TDbgIndenter adds named nested blocks closed by guard objects, and
 * TDbgTagLogger writes only for tagged objects.
 */
#include "logger_debug.h"

#include "classe_finalisable.h"
#include "options_librairies.h"
#include "trace_simple.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollBar>
#include <QThread>

#include <cstdio>
#include <utility>

namespace {
TypeSortieDebogueur& SortieDebogueurLogger() {
  static TypeSortieDebogueur s;
  return s;
}
}  // namespace

void DefinirSortieDebogueur(TypeSortieDebogueur ASortie) { SortieDebogueurLogger() = std::move(ASortie); }

// A custom output set with DefinirSortieDebogueur takes precedence. Otherwise the text goes to
// stderr only when a debugger is present, and is dropped in any other case.
void EnvoyerSortieDebogueur(const QString& ATexte) {
  if (SortieDebogueurLogger()) {
    SortieDebogueurLogger()(ATexte);
    return;
  }
  if (DebogueurPresent()) std::fprintf(stderr, "%s\n", qUtf8Printable(TexteSortieErreur(ATexte)));
}

// --- Sinks ---

void TStringBuffer::adln() {
  // adln flushes even an empty buffer, giving an empty line; ViderTamponFinal skips that case.
  const QString ligne = fBuffer;
  fBuffer.clear();
  flush(ligne);
}

void TStringBuffer::ViderTamponFinal() {
  if (fBuffer.isEmpty()) return;
  const QString ligne = fBuffer;
  fBuffer.clear();
  flush(ligne);
}

void TMemoStorage::flush(const QString& ALine) {
  if (!FMemo) return;
  FMemo->appendPlainText(ALine);
  // Scrolling to the maximum keeps the latest line visible; with no memo the line is dropped.
  FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->maximum());
}

void TDialogStorage::flush(const QString& ALine) {
  // A box needs the screen and the main thread; elsewhere the line goes to the debugger output.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QThread::currentThread() == qApp->thread())
    QMessageBox::information(nullptr, QStringLiteral("Debug log"), ALine);
  else
    EnvoyerSortieDebogueur(ALine);
}

void TUTF8StreamStorage::clear() {
  // A QBuffer is emptied and a file truncated, and both are rewound to the start; any other device
  // is left as it is.
  if (auto* b = qobject_cast<QBuffer*>(FStream)) {
    b->buffer().clear();
    b->seek(0);
  } else if (auto* f = qobject_cast<QFileDevice*>(FStream)) {
    f->resize(0);
    f->seek(0);
  }
}

void TUTF8StreamStorage::ad(const QString& AText) {
  if (AText.isEmpty()) return;
  FStream->write(AText.toUtf8());
}

void TDualStorage::clear() {
  FStorage1->clear();
  FStorage2->clear();
}
void TDualStorage::ad(const QString& AText) {
  FStorage1->ad(AText);
  FStorage2->ad(AText);
}
void TDualStorage::ad_() {
  FStorage1->ad_();
  FStorage2->ad_();
}
void TDualStorage::adln() {
  FStorage1->adln();
  FStorage2->adln();
}

TDbgStorage::TDbgStorage() : TDualStorage(nullptr, nullptr) {
  // The memory stream is opened before its sink is made. Both sinks are members, so the base
  // pointers set here stay valid for the object's life. The echo starts silent.
  FMemStream.open(QIODevice::ReadWrite);
  FMem = std::make_unique<TMemStreamStorage>(&FMemStream);
  FEcho = std::make_unique<TNilStorage>();
  FStorage1 = FMem.get();
  FStorage2 = FEcho.get();
}

TDbgStorage::~TDbgStorage() {
  // The echo may flush a pending line while it goes.
  FEcho.reset();
}

void TDbgStorage::adln() {
  // A pending line end, set by the XML log, is written to both sinks just before the break and
  // then cleared, so it closes one line only.
  if (!FLineEnd.isEmpty()) {
    TDualStorage::ad(FLineEnd);
    FLineEnd.clear();
  }
  TDualStorage::adln();
}

void TDbgStorage::SetEcho(std::unique_ptr<TTextStorage> AEcho) {
  // A null echo becomes a silent sink, so the second sink is never null.
  FEcho = AEcho ? std::move(AEcho) : std::make_unique<TNilStorage>();
  FStorage2 = FEcho.get();
}

// --- TLogger ---

TLogger::TLogger(TTextStorage* AStorage) : FStorage(AStorage) {}
TLogger::~TLogger() = default;

TLogger& TLogger::Clear() {
  FStorage->clear();
  FPrefixWritten = false;
  return *this;
}

void TLogger::EcrirePrefixes() {
  // Prefixes are written once per line, at its first write; adln and Clear reset the flag.
  if (FPrefixWritten) return;
  for (const QString& p : FPrefixes) FStorage->ad(p);
  FPrefixWritten = true;
}

TLogger& TLogger::ad(const QString& AValeur) {
  EcrirePrefixes();
  FStorage->ad(AValeur);
  return *this;
}

TLogger& TLogger::ad(double AValeur) { return ad(FormatReelGeneral(AValeur, 15, ParametresFormat().SeparateurDecimal)); }

TLogger& TLogger::ad_() {
  EcrirePrefixes();
  FStorage->ad_();
  return *this;
}

TLogger& TLogger::adln() {
  EcrirePrefixes();
  FStorage->adln();
  FPrefixWritten = false;
  return *this;
}

void TLogger::PushPrefixe(const QString& APrefixe) {
  // If the current line has already begun, the new prefix appears only from the next line.
  // Otherwise all prefixes, the new one included, are written at once.
  FPrefixes.append(APrefixe);
  EcrirePrefixes();
}

void TLogger::PopPrefixe() {
  // Likewise, a prefix removed mid-line stays on that line. Popping an empty stack changes
  // nothing.
  if (!FPrefixes.isEmpty()) FPrefixes.removeLast();
  EcrirePrefixes();
}

// --- TNilLogger ---

namespace {
TNilLogger* GNilLogger = nullptr;
void LibererNilLogger() {
  delete GNilLogger;
  GNilLogger = nullptr;
}
constexpr TypeClasseFinalisable ClasseNilLogger{"TNilLogger", &LibererNilLogger};
}  // namespace

TNilLogger::TNilLogger() : TLogger(new TNilStorage) {}

// The nil logger is built on first call and registered so that finalisation deletes it and clears
// the pointer.
TNilLogger& TNilLogger::Instance() {
  if (!GNilLogger) {
    GNilLogger = new TNilLogger;
    TClasseFinalisable::InscrireFinalisation(ClasseNilLogger);
  }
  return *GNilLogger;
}

// --- TBaseDbgLogger ---

TBaseDbgLogger::TBaseDbgLogger() : TLogger(new TDbgStorage) { FDbgStorage = static_cast<TDbgStorage*>(FStorage.get()); }

void TBaseDbgLogger::Dump(const QString& aFileName) {
  QSaveFile f(aFileName);
  // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open, a
  // short write or a failed commit is reported to the debugger output.
  if (!f.open(QIODevice::WriteOnly) || f.write(FDbgStorage->Contenu()) != FDbgStorage->Contenu().size() || !f.commit())
    EnvoyerSortieDebogueur(QStringLiteral("Debug Logger : save to file failed"));
}

// Switching the echo leaves the memory copy untouched, so Dump still has every line.
void TBaseDbgLogger::Silent() { FDbgStorage->SetEcho(std::make_unique<TNilStorage>()); }
void TBaseDbgLogger::ToDebugString() { FDbgStorage->SetEcho(std::make_unique<TDebugStorage>()); }
void TBaseDbgLogger::ToDialog() { FDbgStorage->SetEcho(std::make_unique<TDialogStorage>()); }
void TBaseDbgLogger::ToMemo(QPlainTextEdit* aMemo) { FDbgStorage->SetEcho(std::make_unique<TMemoStorage>(aMemo)); }

// --- TDbgIndenter ---

namespace {
// A block's guard: its release closes the innermost block of its logger, while that logger lives
// (a guard may be released after it, the global logger's included).
class TIndentObject : public TObjetInterfacable, public IIndentInterface {
  ORB_INTERFACES(TObjetInterfacable, IIndentInterface)
 public:
  explicit TIndentObject(std::weak_ptr<TDbgIndenter*> ALogger)
      : TObjetInterfacable(true), fLogger(std::move(ALogger)) {}

 protected:
  ~TIndentObject() override {
    if (const std::shared_ptr<TDbgIndenter*> logger = fLogger.lock()) (*logger)->pop();
  }

 private:
  std::weak_ptr<TDbgIndenter*> fLogger;
};
}  // namespace

// The presence is released first, so guards released afterwards find no logger and do nothing.
TDbgIndenter::~TDbgIndenter() { FPresence.reset(); }

// Writes an opening line in the current style, then indents two spaces deeper and records the
// name. At depth 1 in arrow style, push("Lire") writes "  --> Lire" and leaves an indent of four
// spaces. The returned guard closes the innermost block when released.
TRef<IIndentInterface> TDbgIndenter::push(const QString& aStr) {
  switch (FIndentStyle) {
    case indArrow:
      ad(FIndentStr + QStringLiteral("--> ") + aStr);
      break;
    case indXML:
      ad(FIndentStr + QStringLiteral("<node name=\"") + aStr + QStringLiteral("\">"));
      break;
    case indYAML:
      ad(FIndentStr + aStr);
      break;
  }
  adln();
  FIndentStr += QStringLiteral("  ");
  FBlockNames.append(aStr);
  auto* bloc = Creer<TIndentObject>(std::weak_ptr<TDbgIndenter*>(FPresence));
  return TRef<IIndentInterface>(static_cast<IIndentInterface*>(bloc));
}

void TDbgIndenter::pop() {
  // With no open block nothing is written. YAML style closes a block by the indent alone, with no
  // line.
  if (FBlockNames.isEmpty()) return;
  FIndentStr.chop(2);
  const QString nom = FBlockNames.takeLast();
  switch (FIndentStyle) {
    case indArrow:
      ad(FIndentStr + QStringLiteral("<-- ") + nom);
      adln();
      break;
    case indXML:
      ad(FIndentStr + QStringLiteral("</node> <!-- ") + nom + QStringLiteral(" -->"));
      adln();
      break;
    case indYAML:
      break;
  }
}

TLogger& TDbgIndenter::log(const QString& aStr) {
  switch (FIndentStyle) {
    case indArrow:
      return ad(FIndentStr + QStringLiteral("*** ") + aStr);
    case indXML:
      // The XML element stays open: the storage's line end supplies the closing quote and tag at
      // the next adln.
      ad(FIndentStr + QStringLiteral("<log val=\"") + aStr);
      FDbgStorage->SetLineEnd(QStringLiteral("\"/>"));
      return *this;
    case indYAML:
      break;
  }
  return ad(FIndentStr + QStringLiteral("log : ") + aStr);
}

TLogger& TDbgIndenter::logln(const QString& aStr) { return log(aStr).adln(); }
TLogger& TDbgIndenter::log_(const QString& aStr) { return log(aStr).ad_(); }

// --- TDbgTagLogger ---

TRef<IIndentInterface> TDbgTagLogger::push(const void* AObjet, const QString& aStr) {
  // For an untagged object, push returns an empty guard and the log calls return the nil logger,
  // so chained calls still work and write nothing.
  return isTagged(AObjet) ? push(aStr) : nullptr;
}
TLogger& TDbgTagLogger::log(const void* AObjet, const QString& aStr) {
  return isTagged(AObjet) ? log(aStr) : TNilLogger::Instance();
}
TLogger& TDbgTagLogger::logln(const void* AObjet, const QString& aStr) {
  return isTagged(AObjet) ? logln(aStr) : TNilLogger::Instance();
}
TLogger& TDbgTagLogger::log_(const void* AObjet, const QString& aStr) {
  return isTagged(AObjet) ? log_(aStr) : TNilLogger::Instance();
}

// --- The global logger ---

namespace {
TDebugLogger* GDebugLogger = nullptr;
void LibererDebugLogger() {
  delete GDebugLogger;
  GDebugLogger = nullptr;
}
constexpr TypeClasseFinalisable ClasseDebugLogger{"TDebugLogger", &LibererDebugLogger};
}  // namespace

TDebugLogger& DebugLogger() {
  // The global logger is built on first call, set to YAML indent style, and registered for
  // finalisation.
  if (!GDebugLogger) {
    GDebugLogger = new TDebugLogger;
    GDebugLogger->IndentYAML();
    TClasseFinalisable::InscrireFinalisation(ClasseDebugLogger);
  }
  return *GDebugLogger;
}
