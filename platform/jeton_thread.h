#pragma once
// A token per thread that lives exactly as long as the thread. A holder of a weak reference to it
// can tell whether that thread has ended, and two threads are never confused, even when the system
// reuses a thread identifier.

#include <memory>

namespace plateforme {

// The calling thread's token (created on the first call in that thread).
const std::shared_ptr<void>& JetonThreadCourant();

// True when the weak token is the calling thread's.
bool EstThreadCourant(const std::weak_ptr<void>& AJeton);

// True when the thread of that token has ended.
inline bool EstThreadTermine(const std::weak_ptr<void>& AJeton) { return AJeton.expired(); }

}  // namespace plateforme
