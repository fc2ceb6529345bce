#include "donnee_reseau.h"

ORB_DEFINIR_CLASSE(TCustomNetDonnee, TObjetSerialisable, nullptr)

TRef<IResultat> TCustomNetDonnee::AppliquerCommande(TCommandeModification*) { return nullptr; }
