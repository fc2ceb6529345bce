/*
 * Raises EIntfCastError with its resource text when an As cast fails.
 */
#include "interface.h"

#include "chaines_ressources.h"

void LeverErreurConversionInterface() { throw EIntfCastError(LireChaine(SIntfCastError)); }
