// The data core's part of the foundation's value types: week domains travel through the
// formatters as one 64-bit integer.

#include "domaine_semaines.h"
#include "formatteur_serialiseurs.h"

// Called when the formatters' module starts.
void InstallerSerialisationValeurs() { TSerializerDomaine::DefinirSerialiseurInt64(&TBaseSerialiseur::SerialiserInt64); }
