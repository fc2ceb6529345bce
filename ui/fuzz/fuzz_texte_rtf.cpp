// libFuzzer target: the RTF reader, and the writer over what it read. Any input is read or refused
// without harm; a document read is written, and the text written reads back to a document that
// writes the very same text (nothing the reader kept is lost or changed on the way), with the same
// plain text and the same number of paragraphs.

#include "texte_rtf.h"

#include "application_hors_ecran.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>

#include <cstdio>

namespace {

// The finding, with both texts, for whoever reads the log.
[[noreturn]] void Echec(const char* AQuoi, const QByteArray& AEcrit, const QByteArray& ARelu) {
  std::fprintf(stderr, "%s\n--- écrit ---\n%s\n--- relu ---\n%s\n", AQuoi, AEcrit.constData(), ARelu.constData());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DemarrerApplicationHorsEcran("fuzz_texte_rtf");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray rtf(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  QTextDocument lu;
  lu.setPlainText(QStringLiteral("avant"));
  QString erreur;
  if (!LireRTF(rtf, lu, &erreur)) {
    // A refused input leaves the document as it was.
    if (erreur.isEmpty() || lu.toPlainText() != QStringLiteral("avant")) __builtin_trap();
    return 0;
  }
  const QByteArray ecrit = EcrireRTF(lu);
  for (char c : ecrit)
    if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
  QTextDocument relu;
  if (!LireRTF(ecrit, relu, &erreur)) Echec(erreur.toUtf8().constData(), ecrit, QByteArray());
  if (relu.toPlainText() != lu.toPlainText())
    Echec("texte", lu.toPlainText().toUtf8().toHex(' '), relu.toPlainText().toUtf8().toHex(' '));
  if (relu.blockCount() != lu.blockCount()) Echec("paragraphes", ecrit, EcrireRTF(relu));
  const QByteArray reecrit = EcrireRTF(relu);
  if (reecrit != ecrit) Echec("réécriture", ecrit, reecrit);
  return 0;
}
