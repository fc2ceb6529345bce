// libFuzzer target: the update service's answer. The input is the SOAP envelope the server sends
// back: its "Reponse" text is taken out (a fault raises with the server's message), then read as
// the update's description and its version compared with the program's. Any refusal must be one
// of the system's exceptions; a crash, a leak, an undefined behaviour or a slow input is a
// finding.

#include "exceptions.h"
#include "mise_a_jour_automatique.h"
#include "module_donnees.h"
#include "module_fondation.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray enveloppe(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  try {
    const TypeReponseMiseAJour r = LireReponseMiseAJour(LireReponseSoap(enveloppe));
    (void)EstMiseAJourNecessaire(TypeVersion({12, 0, 0, 0}), r.Version, 0, QStringLiteral("SERVEUR"),
                                 QStringLiteral("ORBALIS"));
  } catch (const Exception&) {
    // A malformed envelope or description, a fault, a version older than the program's.
  }
  return 0;
}
