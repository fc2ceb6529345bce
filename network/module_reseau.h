#pragma once
// Registration of the network library, after the user base's.
void EnregistrerModuleReseau();
