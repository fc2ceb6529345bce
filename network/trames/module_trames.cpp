// Registration of the frame codec's resource strings.

#include "chaines_ressources.h"
#include "trames_reseau.h"

// Registers the frame codec's eight resource strings, the texts of its decoding and size errors,
// with the string catalogue in one Declarer call.
void EnregistrerTrames() {
  TCatalogueChaines::Declarer({&Trames_RS_VersionNonSupportee_D, &Trames_RS_FormatInconnu_D, &Trames_RS_TailleErronee,
                               &Trames_RS_ExceptionDecodage_S, &Trames_RS_ErreurDecompression_D, &Trames_RS_OrdreTronque,
                               &Trames_RS_OctetsEnTrop, &Trames_RS_TailleHorsLimite_DD});
}
