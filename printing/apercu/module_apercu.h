#pragma once
// Registration of the print preview: declares its resource strings (the catalogue, and the
// language modules written from it, hold them). After the report engine's.
void EnregistrerModuleApercu();
