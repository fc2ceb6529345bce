/*
 * Keeps the application's initialisation hook in a function-local static and runs it only when one
 * is set.
 */
#include "initialisation_application.h"

namespace plateforme {

std::function<void()>& CrochetInitialisationApplication() {
  static std::function<void()> crochet;
  return crochet;
}

void InitialiserApplication() {
  if (const std::function<void()>& crochet = CrochetInitialisationApplication()) crochet();
}

}  // namespace plateforme
