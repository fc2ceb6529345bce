/*
 * Instantiates the sorted sets once, for uint32_t, int32_t and QString elements.
 */
#include "ensemble_valeurs.h"

template class TEnsembleValeurs<uint32_t>;
template class TEnsembleValeurs<int32_t>;
template class TEnsembleValeurs<QString>;
