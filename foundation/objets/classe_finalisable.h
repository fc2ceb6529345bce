#pragma once
// Process-wide state built on first use and released at shutdown, last built first.

#include "objet.h"

#include <cstddef>

// A static class that owns process-wide state: its Finaliser releases that state. A class is
// represented by its finaliser; it registers itself once, when it builds its state.
struct TypeClasseFinalisable {
  const char* Nom;
  void (*Finaliser)();
};

class TClasseFinalisable : public TClasseNonInstanciable {
 public:
  // Appends the class at the end of the finaliser registry (no duplicate check).
  static void InscrireFinalisation(const TypeClasseFinalisable& AClasse);

  // Runs the finalisers, last registered first, each exception swallowed. A finaliser that
  // registers further classes is followed; after 100 such growths the run stops and what is
  // left is dropped without being finalised. The registry is empty afterwards.
  static void ExecuterFinalisations();

  static std::size_t NombreInscrites();
};
