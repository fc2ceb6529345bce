#pragma once
// The platform application's initialisation hook: a module that must be ready before the
// application starts chains its own step onto it when the module is registered (the previous
// hook first, then its own), and the application object runs the chain once when it initialises.
// A step that raises stops the start with its message.

#include <functional>

namespace plateforme {

std::function<void()>& CrochetInitialisationApplication();

// Runs the chain, when one is set.
void InitialiserApplication();

}  // namespace plateforme
