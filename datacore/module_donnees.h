#pragma once
// Registration of the data-core library, after the foundation's.
void EnregistrerModuleDonnees();
