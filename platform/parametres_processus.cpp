/*
 * Stores the command line in a function-local list and counts each replacement in an atomic
 * generation. Readers index the list, with position 0 being the program path.
 */
#include "parametres_processus.h"

#include <atomic>

namespace plateforme {

namespace {
QStringList& Parametres() {
  static QStringList parametres;
  return parametres;
}
std::atomic<int> generation{0};
}  // namespace

void DefinirParametres(int argc, const char* const* argv) {
  QStringList liste;
  for (int i = 0; i < argc; ++i) liste << QString::fromLocal8Bit(argv[i]);
  DefinirParametres(liste);
}

void DefinirParametres(const QStringList& AParametres) {
  Parametres() = AParametres;
  ++generation;
}

// An empty list gives 0 rather than -1.
int NombreParametres() { return Parametres().isEmpty() ? 0 : int(Parametres().size()) - 1; }

QString Parametre(int APosition) {
  const QStringList& p = Parametres();
  // Negative or past-the-end positions give an empty string.
  if (APosition < 0 || APosition >= p.size()) return QString();
  return p.at(APosition);
}

int GenerationParametres() { return generation.load(); }

bool ChercherCommutateur(const QString& ANom, bool AIgnorerCasse) {
  const Qt::CaseSensitivity casse = AIgnorerCasse ? Qt::CaseInsensitive : Qt::CaseSensitive;
  // The loop starts at 1, so the program path is never taken for a switch. A lone "-" or "/" is
  // skipped, and "-Log" matches "log" unless case is asked to count.
  for (int i = 1; i <= NombreParametres(); ++i) {
    const QString p = Parametre(i);
    if (p.size() < 2 || (p[0] != u'-' && p[0] != u'/')) continue;
    if (QStringView(p).mid(1).compare(ANom, casse) == 0) return true;
  }
  return false;
}

}  // namespace plateforme
