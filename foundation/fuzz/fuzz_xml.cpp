// libFuzzer target: the XML loader and the path queries. The input's first line is a path query,
// the rest a document: the document is read as every system file is (no document type, bounded
// depth), the query compiled and evaluated from the document and from its element, and the
// look-ups that read texts and integers run over it. Refusing either is the expected outcome of
// most inputs; a crash, a leak, an undefined behaviour or a slow input is a finding.

#include "chemin_xpath.h"
#include "module_fondation.h"
#include "utilitaires_xml.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnregistrerModuleFondation();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AOctets, size_t ATaille) {
  const QByteArray entree(reinterpret_cast<const char*>(AOctets), qsizetype(ATaille));
  const qsizetype finLigne = entree.indexOf('\n');
  const QString expression = QString::fromUtf8(finLigne < 0 ? entree : entree.left(finLigne));
  const QByteArray document = finLigne < 0 ? QByteArray() : entree.mid(finLigne + 1);

  QDomDocument d;
  TypeErreurXML erreur;
  if (!AnalyserXML(document, d, &erreur)) {
    // A refused document leaves nothing behind and says where it stopped.
    if (!d.documentElement().isNull() || erreur.Raison.isEmpty()) __builtin_trap();
    (void)erreur.Texte();
  }
  (void)LireEntierTexte(expression);
  try {
    const TCheminXPath chemin(expression, {{QStringLiteral("p"), QStringLiteral("urn:p")}});
    (void)chemin.Selectionner(d);
    (void)chemin.Selectionner(d.documentElement());
    (void)LireTexteXPath(d.documentElement(), expression, QString());
    (void)LireEntierXPath(d.documentElement(), expression, 0);
    (void)LireBooleenXPath(d, expression, false);
  } catch (const EExceptionXPath&) {
    // An expression outside the supported part is refused when it is compiled.
  }
  if (!d.isNull()) (void)TexteXML(d);
  return 0;
}
