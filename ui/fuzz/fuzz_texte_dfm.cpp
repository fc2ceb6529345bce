// libFuzzer target: the reader of text form descriptions (the dialog texts) and the title line the
// editors take from them. The input is decoded as UTF-8 (a byte-order mark kept as a character) and,
// when its first byte is odd, as Latin-1 too, so that every character up to 255 reaches the reader.
// Any input is read or refused with a reason, without harm.

#include "texte_editeurs.h"

#include "application_hors_ecran.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void Lire(const QString& ATexte) {
  // A value made first: clang then instantiates the nested containers in an order it accepts.
  [[maybe_unused]] const TTexteValeurDfm valeur;
  TTexteObjetDfm objet;
  QString erreur;
  if (!LireTexteDfm(ATexte, objet, &erreur) && erreur.isEmpty()) __builtin_trap();
  const QString titre = ExtraireTitreFiche(ATexte);
  if (titre.size() > ATexte.size()) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DemarrerApplicationHorsEcran("fuzz_texte_dfm");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const char* texte = reinterpret_cast<const char*>(AOctets);
  Lire(QString::fromUtf8(texte, qsizetype(ATaille)));
  if (ATaille > 0 && (AOctets[0] & 1)) Lire(QString::fromLatin1(texte, qsizetype(ATaille)));
  return 0;
}
