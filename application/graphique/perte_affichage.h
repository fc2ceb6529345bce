#pragma once
// The loss of the X display (a remote session dropped, the display manager restarted). Qt's X11
// platform ends the process at once with status 1 when it finds its connection broken, after a
// warning: the service the window runs over would be cut with nothing journalled. The watch sits
// in the message handler, which Qt calls on the main thread before it ends the process: when the
// display's connection is broken there, the reaction runs instead; it must end the process itself
// (it may not run the event loop any more: the platform would end the process from it).

#include <functional>

// True when the application runs on the X11 platform and its connection to the display is broken.
bool ConnexionAffichageRompue();

// Installs the watch (replacing an earlier reaction). The reaction runs once, on the main thread.
void SurveillerPerteAffichage(std::function<void()> AReaction);

// Removes the watch; the previous message handler is back.
void ArreterSurveillancePerteAffichage();
