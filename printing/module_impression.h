#pragma once
// Registration of the report engine: declares its resource strings, so that the catalogue, and
// the language modules written from it, hold them. Called once from main() (and from the test
// main), after the foundation's.
void EnregistrerModuleImpression();
