#include "avertissements_demarrage.h"

#include "trace_simple.h"

#include <cstdio>

namespace {
QStringList& Avertissements() {
  static QStringList liste;
  return liste;
}
}  // namespace

void AjouterAvertissementDemarrage(const QString& ATexte, bool ASurSortieErreur) {
  // A notice is one paragraph: the names it holds (an imported file's, its lines', a folder's) are
  // shown with their control characters escaped, as the journal and the traces write them, so that
  // none can add a paragraph of its own to the box nor send an escape sequence to the terminal.
  const QString avis = TexteLigneTrace(ATexte);
  Avertissements().push_back(avis);
  if (!ASurSortieErreur) return;
  const QByteArray texte = avis.toUtf8();
  std::fprintf(stderr, "%s\n", texte.constData());
  std::fflush(stderr);
}

QStringList AvertissementsDemarrage() { return Avertissements(); }

void OublierAvertissementsDemarrage() { Avertissements().clear(); }
