/*
 * Declares the meta information of the eight parameter classes that a base's parameter object may
 * hold, one call of the shared DeclarerMetaInfoClasse template per class.
 */
#include "parametres_base.h"

void TParametresBase::DeclarerClassesParametres() {
  ::DeclarerMetaInfoClasse<TParametreBooleen>();
  ::DeclarerMetaInfoClasse<TParametreInteger>();
  ::DeclarerMetaInfoClasse<TParametreCardinal>();
  ::DeclarerMetaInfoClasse<TParametreString>();
  ::DeclarerMetaInfoClasse<TParametreReal>();
  ::DeclarerMetaInfoClasse<TParametreDateTime>();
  ::DeclarerMetaInfoClasse<TParametreInt64>();
  ::DeclarerMetaInfoClasse<TParametreDomaine>();
}
