/*
 * Test module registration simply reuses the controller's own module registration.
 */
#include "chaines_controleur.h"

void EnregistrerModulesTest() { EnregistrerModulesControleur(); }
