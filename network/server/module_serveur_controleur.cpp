// Registration of this unit's classes and resource strings.
#include "serveur_controleur.h"

void EnregistrerServeurControleur() { DeclarerChainesServeurControleur(); }
