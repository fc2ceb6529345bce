#pragma once
// Reference-counted interfaces. An interface is an abstract class deriving from IInterface and
// carrying its identifier as IID; TRef<I> holds one counted reference, as an interface variable
// does. Each interface of an object is a distinct pointer: converting TRef<IFoo> to
// TRef<IInterface> keeps IFoo's own pointer, and going the other way asks the object.

#include "exceptions.h"
#include "guid.h"

#include <cstdint>
#include <type_traits>
#include <utility>

inline constexpr int32_t S_OK = 0;
inline constexpr int32_t E_NOINTERFACE = int32_t(0x80004002u);

class IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{00000000-0000-0000-C000-000000000046}");
  // Answers S_OK and a counted reference in *AObjet (an I* for the asked IID), else E_NOINTERFACE.
  virtual int32_t QueryInterface(const TGUID& AIID, void** AObjet) = 0;
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

// Tag for adopting a reference already counted (the result of QueryInterface).
struct TAdopter {};
inline constexpr TAdopter Adopter{};

template <class I>
class TRef {
 public:
  TRef() noexcept = default;
  TRef(std::nullptr_t) noexcept {}
  TRef(I* APointeur) noexcept : FPointeur(APointeur) {
    if (FPointeur) FPointeur->_AddRef();
  }
  TRef(I* APointeur, TAdopter) noexcept : FPointeur(APointeur) {}
  TRef(const TRef& AAutre) noexcept : TRef(AAutre.FPointeur) {}
  TRef(TRef&& AAutre) noexcept : FPointeur(std::exchange(AAutre.FPointeur, nullptr)) {}
  template <class J, std::enable_if_t<std::is_convertible_v<J*, I*>, int> = 0>
  TRef(const TRef<J>& AAutre) noexcept : TRef(static_cast<I*>(AAutre.get())) {}
  template <class J, std::enable_if_t<std::is_convertible_v<J*, I*>, int> = 0>
  TRef(TRef<J>&& AAutre) noexcept : FPointeur(static_cast<I*>(AAutre.Detacher())) {}
  ~TRef() { Vider(); }

  TRef& operator=(const TRef& AAutre) noexcept {
    TRef(AAutre).Echanger(*this);
    return *this;
  }
  TRef& operator=(TRef&& AAutre) noexcept {
    TRef(std::move(AAutre)).Echanger(*this);
    return *this;
  }
  TRef& operator=(std::nullptr_t) noexcept {
    Vider();
    return *this;
  }

  // Drops the reference (the holder's release happens before the field is cleared, as for an
  // interface variable set to nil).
  void Vider() noexcept {
    if (I* p = std::exchange(FPointeur, nullptr)) p->_Release();
  }
  // Gives the counted reference away without releasing it.
  I* Detacher() noexcept { return std::exchange(FPointeur, nullptr); }
  void Echanger(TRef& AAutre) noexcept { std::swap(FPointeur, AAutre.FPointeur); }

  I* get() const noexcept { return FPointeur; }
  I* operator->() const noexcept { return FPointeur; }
  I& operator*() const noexcept { return *FPointeur; }
  explicit operator bool() const noexcept { return FPointeur != nullptr; }
  bool EstNil() const noexcept { return FPointeur == nullptr; }

  friend bool operator==(const TRef& a, const TRef& b) noexcept { return a.FPointeur == b.FPointeur; }
  friend bool operator==(const TRef& a, std::nullptr_t) noexcept { return a.FPointeur == nullptr; }

 private:
  I* FPointeur = nullptr;
};

// Asks an interface of an object through any of its interfaces; nil when it lacks it.
template <class I, class J>
TRef<I> Supports(J* AObjet) {
  if (!AObjet) return nullptr;
  void* p = nullptr;
  if (AObjet->QueryInterface(I::IID, &p) != S_OK || !p) return nullptr;
  return TRef<I>(static_cast<I*>(p), Adopter);
}
template <class I, class J>
TRef<I> Supports(const TRef<J>& AObjet) {
  return Supports<I>(AObjet.get());
}

// The interface cast: nil stays nil; an object lacking the interface raises EIntfCastError.
[[noreturn]] void LeverErreurConversionInterface();
template <class I, class J>
TRef<I> As(J* AObjet) {
  if (!AObjet) return nullptr;
  TRef<I> r = Supports<I>(AObjet);
  if (!r) LeverErreurConversionInterface();
  return r;
}
template <class I, class J>
TRef<I> As(const TRef<J>& AObjet) {
  return As<I>(AObjet.get());
}
