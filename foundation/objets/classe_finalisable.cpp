/*
 * Keeps the finalisers in a function-local static vector, built on first registration, and empties
 * it at shutdown from the back.
 */
#include "classe_finalisable.h"

#include <QtGlobal>

#include <vector>

namespace {
std::vector<TypeClasseFinalisable>& Registre() {
  static std::vector<TypeClasseFinalisable> registre;
  return registre;
}
constexpr int CroissancesMax = 100;
}  // namespace

void TClasseFinalisable::InscrireFinalisation(const TypeClasseFinalisable& AClasse) { Registre().push_back(AClasse); }

std::size_t TClasseFinalisable::NombreInscrites() { return Registre().size(); }

void TClasseFinalisable::ExecuterFinalisations() {
  std::vector<TypeClasseFinalisable>& registre = Registre();
  int croissances = 0;
  while (!registre.empty()) {
    const TypeClasseFinalisable classe = registre.back();
    registre.pop_back();
    const std::size_t apresRetrait = registre.size();
    try {
      if (classe.Finaliser) classe.Finaliser();
    } catch (...) {
      qDebug("Exception ignorée pendant la finalisation de %s", classe.Nom ? classe.Nom : "?");
    }
    // Growth is measured against the size just after the pop, so a class registered by a finaliser
    // runs on the next turn; on the 101st such growth the loop stops.
    if (registre.size() > apresRetrait) {
      ++croissances;
      if (croissances > CroissancesMax) break;
    }
  }
  registre.clear();
}
