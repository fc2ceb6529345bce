/*
 * Keeps the two network traces in one function-local static, built by CreerTraces and dropped by
 * LibererTracesReseau. Trace looks them up by name and answers null for an unknown name or a trace
 * not yet made, so Active then answers false. CreerTraces builds only a trace that is missing, so
 * calling it again reopens no file. It registers the release with the finaliser only when neither
 * trace existed before.
 */
#include "traces_reseau.h"

#include "chemins.h"
#include "classe_finalisable.h"
#include "options_librairies.h"
#include "registre.h"
#include "trace_simple.h"

#include <QFileInfo>

#include <cstring>
#include <limits>
#include <memory>

namespace {

struct TTracesReseau {
  std::unique_ptr<TTraceSimple> Reseau;
  std::unique_ptr<TTraceSimple> TempsTransfertFlux;
};

// A function-local static exists from its first use, whatever the order in which the program's
// statics are set up.
TTracesReseau& Traces() {
  static TTracesReseau traces;
  return traces;
}

// The name is compared by its text with strcmp, not by its pointer, so a copy of the same name
// still matches.
TTraceSimple* Trace(const char* ANomTrace) {
  TTracesReseau& t = Traces();
  if (std::strcmp(ANomTrace, NomTraceReseau) == 0) return t.Reseau.get();
  if (std::strcmp(ANomTrace, NomTraceTempsTransfertFlux) == 0) return t.TempsTransfertFlux.get();
  return nullptr;
}

}  // namespace

QString FichierTraceProgramme(const QString& ACheminProgramme, const QString& AFin) {
  const QFileInfo programme(ACheminProgramme);
  return TPath::Make(programme.absolutePath(), programme.completeBaseName() + AFin);
}

namespace {

void CreerTraces(const QString& AFichierReseau, const QString& AFichierTempsTransfert) {
  TTracesReseau& t = Traces();
  // True at the first call, and again after LibererTracesReseau has freed both traces.
  const bool premiere = !t.Reseau && !t.TempsTransfertFlux;
  if (!t.Reseau) {
    TRegistre registre;
    registre.FPath = QStringLiteral("Software\\Velmora\\Traces");
    const int niveau = registre.LireMachineClefInt(QStringLiteral("Reseau"), 0);
    t.Reseau = std::make_unique<TTraceSimple>(QString::fromLatin1(NomTraceReseau), AFichierReseau, true, 2, true);
    t.Reseau->Activer(niveau);
  }
  if (!t.TempsTransfertFlux) {
    const uint32_t option = OptionsLibrairies().reseau.TraceChargementBase;
    t.TempsTransfertFlux = std::make_unique<TTraceSimple>(QString::fromLatin1(NomTraceTempsTransfertFlux),
                                                          AFichierTempsTransfert, true, 1, true);
    // The option is unsigned: capped at INT_MAX, a huge value cannot turn negative when cast to
    // the level Activer takes.
    t.TempsTransfertFlux->Activer(int(std::min<uint32_t>(option, uint32_t(std::numeric_limits<int>::max()))));
  }
  // Set once the trace exists, so the flag follows the level the trace was actually made with.
  trace_reseau::MesureTempsTransfert.store(t.TempsTransfertFlux->Niveau() >= 1, std::memory_order_relaxed);
  if (premiere) TClasseFinalisable::InscrireFinalisation({"TracesReseau", &LibererTracesReseau});
}

}  // namespace

void CreerTracesReseau() {
  CreerTraces(FichierTraceDuProgramme(QStringLiteral(".Reseau.traces")),
              FichierTraceDuProgramme(QStringLiteral(".TempsTransfertFlux.traces")));
}

void CreerTracesReseau(const QString& ACheminProgramme) {
  CreerTraces(FichierTraceProgramme(ACheminProgramme, QStringLiteral(".Reseau.traces")),
              FichierTraceProgramme(ACheminProgramme, QStringLiteral(".TempsTransfertFlux.traces")));
}

void LibererTracesReseau() {
  TTracesReseau& t = Traces();
  // The flag goes off before the trace is freed, so the connection loops stop timing their reads
  // for a trace that is about to go.
  trace_reseau::MesureTempsTransfert.store(false, std::memory_order_relaxed);
  t.Reseau.reset();
  t.TempsTransfertFlux.reset();
}

bool trace_reseau::Active(const char* ANomTrace, int ANiveau) {
  const TTraceSimple* trace = Trace(ANomTrace);
  return trace && trace->Niveau() >= ANiveau;
}

void trace_reseau::Tracer(const char* ANomTrace, const QString& AFormat, std::initializer_list<TVarRec> AArguments,
                          int ANiveau) {
  TTraceSimple::FormatterEtTracer(Trace(ANomTrace), AFormat, AArguments, ANiveau);
}
