#pragma once
// Multicast events: any number of handlers (an object and one of its methods) listen to one
// notification. Raising the event calls every handler in turn with the same arguments; reference
// parameters are shared along the chain. An event type is either a function type
// (void(int, QString&)) or a tag type declaring `using Signature = ...;`, so that two events with
// the same parameters stay two events in a TMulticastEventsManager.

#include <QtGlobal>

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The part of every event that does not depend on its type.
class TMulticastEvent_ {
 public:
  TMulticastEvent_() = default;
  virtual ~TMulticastEvent_() = default;
  TMulticastEvent_(const TMulticastEvent_&) = delete;
  TMulticastEvent_& operator=(const TMulticastEvent_&) = delete;

  // While the disable count is above 0 the event calls nothing. Enable has no lower bound.
  void Disable() { ++FDisableCount; }
  void Enable() { --FDisableCount; }
  int32_t DisableCount() const { return FDisableCount; }

 protected:
  // Hooks around dispatch, empty here.
  virtual void AvantDiffusion() {}
  virtual void ApresDiffusion() {}

  int32_t FDisableCount = 0;
};

namespace detail {
template <class T, class = void>
struct SignatureEvenement {
  using Type = T;
};
template <class T>
struct SignatureEvenement<T, std::void_t<typename T::Signature>> {
  using Type = typename T::Signature;
};

// The identity of a handler: the object and the bytes of the method pointer.
struct CleGestionnaire {
  const void* Objet = nullptr;
  unsigned char Code[2 * sizeof(void*)] = {};
  bool operator==(const CleGestionnaire& b) const {
    return Objet == b.Objet && std::memcmp(Code, b.Code, sizeof Code) == 0;
  }
};
template <class M>
CleGestionnaire Cle(const void* AObjet, M AMethode) {
  static_assert(sizeof(M) <= 2 * sizeof(void*), "pointeur de méthode inattendu");
  CleGestionnaire c;
  c.Objet = AObjet;
  std::memcpy(c.Code, &AMethode, sizeof(M));
  return c;
}
}  // namespace detail

template <class T, class S = typename detail::SignatureEvenement<T>::Type>
class TMulticastEvent;

template <class T, class... Args>
class TMulticastEvent<T, void(Args...)> : public TMulticastEvent_ {
 public:
  // Appends a handler; the same handler may be added several times.
  template <class C, class R>
  void Add(C* AObjet, R (C::*AMethode)(Args...)) {
    auto e = std::make_shared<Entree>();
    e->Cle = detail::Cle(AObjet, AMethode);
    e->Appel = [AObjet, AMethode](Args... a) { (AObjet->*AMethode)(std::forward<Args>(a)...); };
    FHandlers.push_back(std::move(e));
  }
  // A free function or lambda, identified by a token chosen by the caller.
  void Add(const void* AJeton, std::function<void(Args...)> AFonction) {
    auto e = std::make_shared<Entree>();
    e->Cle.Objet = AJeton;
    e->Appel = std::move(AFonction);
    FHandlers.push_back(std::move(e));
  }
  // Removes the first entry equal to the handler; answers its former position or -1.
  template <class C, class R>
  int Remove(C* AObjet, R (C::*AMethode)(Args...)) {
    return RemoveCle(detail::Cle(AObjet, AMethode));
  }
  int Remove(const void* AJeton) {
    detail::CleGestionnaire c;
    c.Objet = AJeton;
    return RemoveCle(c);
  }
  template <class C, class R>
  int IndexOf(C* AObjet, R (C::*AMethode)(Args...)) const {
    return IndexOfCle(detail::Cle(AObjet, AMethode));
  }
  int Count() const { return int(FHandlers.size()); }

  // Raises the event (the invoker). The handlers present when dispatch begins are called in
  // order; one removed meanwhile is skipped, one added meanwhile waits for the next raise. An
  // exception from a handler ends the dispatch and reaches the caller.
  void Invoke(Args... AArguments) {
    if (FDisableCount > 0) return;
    const std::vector<std::shared_ptr<Entree>> instantane = FHandlers;
    AvantDiffusion();
    for (const auto& e : instantane) {
      if (!e->Actif) continue;
      e->Appel(AArguments...);
    }
    ApresDiffusion();
  }
  void operator()(Args... AArguments) { Invoke(AArguments...); }
  // The same, except that every handler is called even when some raise: each exception is handed
  // to ASurException (as an exception_ptr) once its handler has returned, and the dispatch goes
  // on with the next handler. An exception raised by ASurException itself ends the dispatch.
  template <class F>
  void InvokeChacun(F&& ASurException, Args... AArguments) {
    if (FDisableCount > 0) return;
    const std::vector<std::shared_ptr<Entree>> instantane = FHandlers;
    AvantDiffusion();
    for (const auto& e : instantane) {
      if (!e->Actif) continue;
      std::exception_ptr exception;
      try {
        e->Appel(AArguments...);
      } catch (...) {
        exception = std::current_exception();
      }
      if (exception) ASurException(exception);
    }
    ApresDiffusion();
  }

 private:
  struct Entree {
    detail::CleGestionnaire Cle;
    std::function<void(Args...)> Appel;
    bool Actif = true;
  };
  int RemoveCle(const detail::CleGestionnaire& ACle) {
    const int i = IndexOfCle(ACle);
    if (i >= 0) {
      FHandlers[std::size_t(i)]->Actif = false;
      FHandlers.erase(FHandlers.begin() + i);
    }
    return i;
  }
  int IndexOfCle(const detail::CleGestionnaire& ACle) const {
    for (std::size_t i = 0; i < FHandlers.size(); ++i)
      if (FHandlers[i]->Cle == ACle) return int(i);
    return -1;
  }
  std::vector<std::shared_ptr<Entree>> FHandlers;
};

// Holds at most one event per event type, created on the first request and owned.
class TMulticastEventsManager {
 public:
  template <class T>
  TMulticastEvent<T>& Event() {
    auto& e = FMultiCastEventDict[std::type_index(typeid(T))];
    if (!e) e = std::make_unique<TMulticastEvent<T>>();
    return static_cast<TMulticastEvent<T>&>(*e);
  }

 private:
  std::unordered_map<std::type_index, std::unique_ptr<TMulticastEvent_>> FMultiCastEventDict;
};
