#pragma once
// Registration of the printer target: declares its resource strings (the catalogue, and the
// language modules written from it, hold them). After the report engine's.
void EnregistrerModuleImprimante();
