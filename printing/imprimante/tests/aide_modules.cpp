#include "module_fondation.h"

void EnregistrerModulesTest() { EnregistrerModuleFondation(); }
