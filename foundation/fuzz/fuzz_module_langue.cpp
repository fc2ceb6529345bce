// libFuzzer target: the language modules and the lists of compiled strings. The input is a
// module's CHAINES text, then, after a NUL byte, a DRC list: the module is read into a table and
// checked as a language change checks it, the list applied over the table (its literals, the
// format check of each translation against its compiled text), and the module's text passed
// through the character-entity tables. A refusal is the expected outcome of most inputs; a crash,
// a leak, an undefined behaviour or a slow input is a finding.

#include "encodage_texte.h"
#include "entites_sgml.h"
#include "exceptions.h"
#include "module_fondation.h"
#include "table_traductions.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

QString DecoderTexte(const QByteArray& AOctets) {
  const TEncodage* encodage = nullptr;
  const int marque = DetecterEncodage(AOctets, encodage, TEncodage::Ansi());
  const QString texte = encodage->Decoder(QByteArrayView(AOctets).sliced(marque));
  LibererEncodage(encodage);
  return texte;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray entree(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  const qsizetype separation = entree.indexOf('\0');
  const QByteArray chaines = separation < 0 ? entree : entree.left(separation);
  const QByteArray drc = separation < 0 ? QByteArray() : entree.mid(separation + 1);

  TTableTraductions table;
  LireChaines(chaines, table, nullptr);
  (void)DefautModuleChaines(chaines);
  const QString texteDrc = DecoderTexte(drc);
  std::vector<TypeTraductionRefusee> refus;
  for (TypeHandleModule module : {HandleModuleExecutable, TypeHandleModule(2)}) {
    try {
      AppliquerDRC(texteDrc, module, table, true, true, nullptr, refus);
    } catch (const Exception&) {
      // A name defined twice is refused.
    }
  }
  // Every refused translation was replaced by its compiled text, which the check then accepts.
  for (const TypeTraductionRefusee& r : refus)
    if (!SpecificateursCompatibles(r.TexteCompile, r.TexteCompile)) __builtin_trap();
  qsizetype position = 0;
  (void)LireLitteralDRC(texteDrc, position);
  if (position < 0 || position > texteDrc.size()) __builtin_trap();

  const QString texte = QString::fromUtf8(chaines);
  const TEntitesXml entites;
  try {
    (void)entites.RemplacerNomsEntitesParCodes(texte);
  } catch (const EConvertError&) {
  }
  try {
    (void)entites.RemplacerCodesEntitesParNoms(texte);
  } catch (const EConvertError&) {
  }
  return 0;
}
