/*
 * Reads the process parameters through the platform layer and stops at the first "--". ParamCount
 * keeps its count in two globals, tied to the platform's parameter generation so that a change of
 * parameters forces a recount. ParamStr, IemeParametreEst and ValeurParam all go through that
 * count.
 */
#include "ligne_commande.h"

#include "parametres_processus.h"

namespace {
int GNombre = 0;
int GGeneration = -1;
}  // namespace

int TCmdLine::ParamCount() {
  // The count is cached once it is at least 1; a count of 0 is computed again on every call.
  if (GNombre >= 1 && GGeneration == plateforme::GenerationParametres()) return GNombre;
  int n = 0;
  const int total = plateforme::NombreParametres();
  while (n < total && plateforme::Parametre(n + 1) != QLatin1String("--")) ++n;
  GNombre = n;
  GGeneration = plateforme::GenerationParametres();
  return n;
}

QString TCmdLine::ParamStr(int APosition) {
  // Positions past the marker read as empty, so ValeurParam never returns a debug parameter.
  if (APosition > ParamCount()) return QString();
  return plateforme::Parametre(APosition);
}

bool TCmdLine::IemeParametreEst(int APosition, const QString& ANom) {
  const QString p = ParamStr(APosition);
  if (p.size() != ANom.size() + 1) return false;
  return (p[0] == u'-' || p[0] == u'/') && QStringView(p).mid(1) == ANom;
}

bool TCmdLine::ValeurParam(const QString& ANom, QString& AValeur) {
  const int n = ParamCount();
  // Goes up to n inclusive, so the switch may be the last counted parameter; ParamStr(n + 1) then
  // gives an empty value.
  for (int i = 0; i <= n; ++i) {
    if (IemeParametreEst(i, ANom)) {
      AValeur = ParamStr(i + 1);
      return true;
    }
  }
  return false;
}

QStringList TCmdLine::ParamsDbg() {
  QStringList resultat;
  const int total = plateforme::NombreParametres();
  int i = 1;
  while (i <= total && plateforme::Parametre(i) != QLatin1String("--")) ++i;
  for (++i; i <= total; ++i) resultat << plateforme::Parametre(i);
  return resultat;
}
