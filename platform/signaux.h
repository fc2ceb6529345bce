#pragma once
// The stop signals of the process (SIGTERM from the service manager, SIGINT from a terminal,
// SIGHUP from a closed terminal or an administrator used to daemons that reload),
// turned into a call on the main thread: the handler only writes the signal number into a pipe,
// and a socket notifier on the other end calls the reaction from the event loop.

#include <QString>

#include <functional>

namespace plateforme {

using TypeReactionSignal = std::function<void(int ASignal)>;

// Installs the watch of SIGTERM, SIGINT and SIGHUP (replacing an earlier reaction). Called on the main
// thread, with the Qt application object existing. False when the pipe or the handlers could not
// be set up.
bool SurveillerSignauxArret(TypeReactionSignal AReaction);

// Removes the watch and puts the previous handlers back. Nothing when no watch is installed.
void ArreterSurveillanceSignaux();

// True while a watch is installed.
bool SurveillanceSignauxActive();

// The usual name of a signal ("SIGTERM"), its number for one not watched here.
QString NomSignal(int ASignal);

}  // namespace plateforme
