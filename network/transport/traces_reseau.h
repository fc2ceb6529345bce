#pragma once
// The network's two developer traces, kept for the whole run (the transports' own "DebugME" trace
// lives only while the TCP server is active):
// - "Reseau": the frames each transport takes in and sends out (protocol, connection, peer, order,
//   sizes; never their bytes) and the protocol errors it reports;
// - "TraceTempsTransfertFlux": how long each serialised network order took to arrive whole over
//   TCP, from the read that brought its first bytes to the one that completed it, whichever loop
//   read them (the connection loops note when each read came only while this trace is on).
// Their files are named after the program with its extension replaced, in the folder of the
// program's traces (DossierTracesProgramme: the program's folder unless the program chose
// another). Lines are written only when the trace exists and its level allows them: until
// CreerTracesReseau, and after LibererTracesReseau, the hooks cost a test of a null pointer.

#include "format.h"

#include <QString>

#include <atomic>
#include <initializer_list>

inline constexpr const char* NomTraceReseau = "Reseau";
inline constexpr const char* NomTraceTempsTransfertFlux = "TraceTempsTransfertFlux";

// The trace file of a program: its path with the extension replaced by AFin (".Reseau.traces").
QString FichierTraceProgramme(const QString& ACheminProgramme, const QString& AFin);

// Creates both traces once (again after LibererTracesReseau): "Reseau" at the level of the integer
// value "Reseau" under the machine key "Software\Velmora\Traces" (0 when absent), the other at the
// libraries' option reseau.TraceChargementBase, read when this runs (after the option files). The
// module's shut-down frees them. The files are named after this program, in the folder of its
// traces, or after ACheminProgramme, beside it.
void CreerTracesReseau();
void CreerTracesReseau(const QString& ACheminProgramme);
void LibererTracesReseau();

namespace trace_reseau {
// On while the transfer-time trace exists at level 1 or more: the connection loops, whatever their
// thread, then note when each read came (off, they read no clock for it). Set only where the trace
// is made and freed: its level is the one it is made with.
inline std::atomic<bool> MesureTempsTransfert{false};
// Whether a line of that level goes to the trace of that name (one of the two above).
bool Active(const char* ANomTrace, int ANiveau);
// A line, formatted only when it is written; a format that does not fit loses the line.
void Tracer(const char* ANomTrace, const QString& AFormat, std::initializer_list<TVarRec> AArguments, int ANiveau = 1);
}  // namespace trace_reseau
