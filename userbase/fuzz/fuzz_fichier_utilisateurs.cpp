// libFuzzer target: the readers of a user-base file from outside. The bytes are a whole file: the
// formatter list chooses its reader by the first 16 bits; an older file is parsed whole by the
// older-version parser, a current one has its headers read by the current formatter (product and
// version checks). Any error must be one of the system's exceptions: a crash, a leak, a loop or an
// unbounded allocation is a finding.

#include "fichier_utilisateurs.h"
#include "lecteurs_versions_utilisateurs.h"
#include "module_application.h"
#include "module_donnees.h"
#include "module_fondation.h"
#include "module_utilisateurs.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  EnregistrerModuleDonnees();
  EnregistrerModuleApplication();
  EnregistrerModuleUtilisateurs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray octets = QByteArray::fromRawData(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  uint16_t signature = ATaille >= 2 ? uint16_t(AOctets[0] | (AOctets[1] << 8)) : 0;
  if (ClasseNetFormatterBaseUtilisateursAncienne.AccepteFichier(signature, QStringLiteral(".profils"), nullptr)) {
    try {
      const TypeAncienneBaseUtilisateurs b = AnalyserAncienneBaseUtilisateurs(octets);
      if (b.TailleLue > qsizetype(ATaille)) __builtin_trap();
    } catch (const Exception&) {
      // Refusing the file is the expected outcome of most inputs.
    }
    return 0;
  }
  QBuffer flux;
  flux.setData(octets);
  flux.open(QIODevice::ReadOnly);
  TNetFormatterBaseUtilisateurs* formatter =
      Creer<TNetFormatterBaseUtilisateurs>(&ClasseNetFormatterBaseUtilisateurs, TEncoding::UTF8, &flux, nullptr);
  try {
    TRef<IErreur> erreur;
    formatter->LireEnteteFichier(erreur);
    TypeVersion version;
    uint8_t genre = 0;
    formatter->LireVersionFichier(version, genre);
  } catch (const Exception&) {
  }
  formatter->Liberer();
  return 0;
}
