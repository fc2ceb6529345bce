/*
 * Holds the thrown error the merge sort uses for bad ranges and broken comparisons.
 */
#include "tri_fusion.h"

#include "exceptions.h"

void LeverErreurTriFusion(const TypeChaineRessource& AMessage) { throw Exception(LireChaine(AMessage)); }
