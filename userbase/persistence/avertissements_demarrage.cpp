#include "avertissements_demarrage.h"

#include <cstdio>

namespace {
QStringList& Avertissements() {
  static QStringList liste;
  return liste;
}
}  // namespace

void AjouterAvertissementDemarrage(const QString& ATexte) {
  Avertissements().push_back(ATexte);
  const QByteArray texte = ATexte.toUtf8();
  std::fprintf(stderr, "%s\n", texte.constData());
  std::fflush(stderr);
}

QStringList AvertissementsDemarrage() { return Avertissements(); }

void OublierAvertissementsDemarrage() { Avertissements().clear(); }
