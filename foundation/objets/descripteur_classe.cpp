/*
 * Defines the three root descriptors, where only TObject has no parent, and the ancestry test.
 * HeriteDe walks the Parent chain starting from the class itself.
 */
#include "descripteur_classe.h"

const TDescripteurClasse ClasseTObject{"TObject", nullptr, nullptr, nullptr, nullptr};
const TDescripteurClasse ClasseTObjetInterfacable{"TObjetInterfacable", &ClasseTObject, nullptr, nullptr, nullptr};
const TDescripteurClasse ClasseException{"Exception", &ClasseTObject, nullptr, nullptr, nullptr};

bool TDescripteurClasse::HeriteDe(TClasse AAncetre) const {
  if (!AAncetre) return false;
  for (TClasse c = this; c; c = c->Parent)
    if (c == AAncetre) return true;
  return false;
}
