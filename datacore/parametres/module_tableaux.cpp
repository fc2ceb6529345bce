// Registration of the serialisable arrays: the classes readers may meet by name, each linked with
// its element type's meta information.

#include "tableau_serialisable.h"

void EnregistrerTableauxSerialisables() { DeclarerMetaInfoClasse<TArrayOfString>(); }
