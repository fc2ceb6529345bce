/*
 * Provides the graphics module's registration function, whose body is empty.
 */
#include "module_graphique.h"

void EnregistrerModuleGraphique() {}
