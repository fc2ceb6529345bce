#pragma once
// Registration of the foundation library: called once from main() (and from the test main) before
// anything else of the library is used, on the thread that becomes the main thread.

void EnregistrerModuleFondation();

// Releases the process-wide state of every library (the finalisers, last built first). Called
// once at the very end of main().
void TerminerModules();
