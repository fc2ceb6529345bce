// libFuzzer target: the skin file. The structure check runs over the bytes, and what it lets pass
// is registered with Qt's resource system and its pictures read, as the skin data does at start-up:
// no read outside the bytes, no decompression beyond the size allowed, and a refused file changes
// nothing. The seeds are the program's own skin file and small hand-made bundles.

#include "skin_data.h"
#include "verification_skin.h"

#include "application_hors_ecran.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DemarrerApplicationHorsEcran("fuzz_fichier_skin");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray octets(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  const bool sain = VerifierStructureSkin(octets);
  TVmbsSkinData skin;
  const bool charge = skin.ChargerOctetsSkin(octets);
  if (charge && !sain) __builtin_trap();
  if (!charge && !skin.ImagesSkin().empty()) __builtin_trap();
  if (skin.ImagesSkin().size() != std::size_t(skin.NomsImagesSkin().size())) __builtin_trap();
  return 0;
}
