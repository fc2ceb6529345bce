#pragma once
// For the tests that make only the syncs of the program's files fail (a dying disk): a table of
// file calls that writes and renames as the system does, around a sync of the test's own.

#include "appels_fichier.h"

#include <cstdio>

#include <unistd.h>

inline ssize_t EcrireCommeLeSysteme(int ADescripteur, const void* ABuffer, size_t ANombre, off_t APosition) {
  return ::pwrite(ADescripteur, ABuffer, ANombre, APosition);
}
inline int RenommerCommeLeSysteme(const char* ASource, const char* ADestination) {
  return ::rename(ASource, ADestination);
}

// The system's writes and renames, with ASynchroniser for every sync.
constexpr TAppelsSystemeFichier AppelsAvecSynchronisation(int (*ASynchroniser)(int ADescripteur)) {
  return {&EcrireCommeLeSysteme, ASynchroniser, &RenommerCommeLeSysteme};
}
