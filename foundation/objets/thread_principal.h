#pragma once
// The main thread: the one that registered the modules (normally main()).

// Records the calling thread as the main thread.
void DefinirThreadPrincipal();
// True on the main thread (or when none was recorded, on the Qt application's thread).
bool EstThreadPrincipal();
