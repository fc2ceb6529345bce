/*
 * Sets glibc's mmap and trim thresholds to the same recycling limit.
 */
#include "memoire_processus.h"

#include <malloc.h>

namespace plateforme {

void RecyclerGrandsBlocs() {
  mallopt(M_MMAP_THRESHOLD, int(BlocsRecyclesMax));
  mallopt(M_TRIM_THRESHOLD, int(BlocsRecyclesMax));
}

}  // namespace plateforme
