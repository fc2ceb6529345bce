/*
 * Each thread owns a thread_local token, made on its first call, which weak references compare by
 * ownership.
 */
#include "jeton_thread.h"

namespace plateforme {

const std::shared_ptr<void>& JetonThreadCourant() {
  thread_local const std::shared_ptr<void> jeton = std::make_shared<char>(0);
  return jeton;
}

bool EstThreadCourant(const std::weak_ptr<void>& AJeton) {
  const std::shared_ptr<void>& courant = JetonThreadCourant();
  // Neither owner_before holding means both share one control block.
  return !AJeton.owner_before(courant) && !courant.owner_before(AJeton);
}

}  // namespace plateforme
