#pragma once
// The process's own command line, captured once in main() before any Qt object exists, so that
// code which runs before the application object (service mode detection) can read it.

#include <QString>
#include <QStringList>

namespace plateforme {

// Records argv. Position 0 is the program path, as for every later reader.
void DefinirParametres(int argc, const char* const* argv);
// Replaces the recorded parameters (tests).
void DefinirParametres(const QStringList& AParametres);

// Number of parameters after the program path.
int NombreParametres();
// Parameter at a position (0 = program path); empty past the end.
QString Parametre(int APosition);
// Increases each time the parameters are replaced, so that caches can notice.
int GenerationParametres();

// Looks for a switch written "-name" or "/name" among all parameters; case is ignored when asked.
bool ChercherCommutateur(const QString& ANom, bool AIgnorerCasse = true);

}  // namespace plateforme
