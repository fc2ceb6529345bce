/*
 * Raising helpers and the case-insensitive text comparer of the value lists, with the lists'
 * explicit instantiations.
 */
#include "liste_valeurs.h"

#include "chaines_ressources.h"
#include "comparaison_textes.h"
#include "exceptions.h"

void LeverErreurEtendue() { throw ERangeError(LireChaine(SRangeError)); }

void LeverErreurCapacite() { throw EOutOfMemory(LireChaine(SOutOfMemory)); }

// A plain function, so that ComparaisonSansCasse can return its address as a list comparer.
int32_t ComparerChainesListeSansCasse(const QString& X, const QString& Y) { return ComparerTexteSansCasse(X, Y); }

template class TListeValeurs<QString>;
template class TListeValeurs<uint32_t>;
template class TListeValeurs<int32_t>;
template class TListeValeurs<TObject*>;
