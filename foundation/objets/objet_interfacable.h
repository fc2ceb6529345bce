#pragma once
// TObjetInterfacable: the reference-counted object behind every interface of the system.
//
// - Counting is plain (not atomic): an object is used from one thread at a time.
// - Created with "free at zero", the object destroys itself when a release brings its count to 0;
//   otherwise its owner frees it with Liberer().
// - An object can hand its counting and its interface queries to a container once
//   (SetConteneur); the container is never counted by the object.
// - A concrete class lists the interfaces it answers on one line, ORB_INTERFACES(Parent, I1, I2),
//   and is created with Creer<T>(...), which marks the end of its construction.

#include "interface.h"
#include "objet.h"

#include <cstdint>
#include <memory>
#include <utility>

class IAvecConteneur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{9F05F894-1D75-4419-9290-49726A62FAA8}");
  // Attaches a container once; false (and nothing changed) when one is already set.
  virtual bool SetConteneur(IInterface* AConteneur) = 0;

 protected:
  ~IAvecConteneur() = default;
};

class TObjetInterfacable : public TObject, public IAvecConteneur {
 public:
  explicit TObjetInterfacable(bool ALibererAZero);
  TObjetInterfacable(IInterface* AConteneur, bool ALibererAZero);
  TObjetInterfacable(const TObjetInterfacable&) = delete;
  TObjetInterfacable& operator=(const TObjetInterfacable&) = delete;

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override;
  int32_t _AddRef() override;
  int32_t _Release() override;
  bool SetConteneur(IInterface* AConteneur) override;

  // Clears *AObjet, then looks the IID up among the interfaces of the object's class; on success
  // *AObjet holds a counted reference.
  virtual bool ChercherInterface(const TGUID& AIID, void** AObjet);

  // Marks the end of construction; Creer<T> calls it.
  virtual void AfterConstruction();

  // Frees the object (its owner's Free). When references to it are still counted, the object is
  // marked as being destroyed and is deleted by the release of the last one.
  void Liberer();

  // Releases through a possibly nil pointer: -1 for nil.
  static int32_t Relacher(TObjetInterfacable* AObjet);

  // The object's own IInterface.
  IInterface* CommeInterface() { return static_cast<IAvecConteneur*>(this); }

  int32_t CompteurReferences() const { return FRefCount; }
  IInterface* Conteneur() const { return FConteneur; }
  bool LibererAZero() const { return FLibererAZero; }
  bool EstConstruit() const { return FConstruit; }
  bool EnDestruction() const { return FEnDestruction; }

 protected:
  ~TObjetInterfacable() override;
  // Called once when destruction begins: sets destroying and clears free at zero, so that the
  // releases made while the object is destroyed never start a second destruction.
  virtual void BeforeDestruction();

 private:
  void Detruire() noexcept;
  void VerifierThread() const;

  int32_t FRefCount = 0;
  IInterface* FConteneur = nullptr;
  bool FLibererAZero;
  bool FConstruit = false;
  bool FEnDestruction = false;
  int32_t FImbricationConteneur = 0;
  bool FDestructionDemandee = false;
#ifndef NDEBUG
  // The thread that uses the object; when it has ended, the next thread to use it takes over.
  mutable std::weak_ptr<void> FThread;
#endif
};

// Creates a counted object and marks its construction as complete.
template <class T, class... A>
T* Creer(A&&... AArguments) {
  T* objet = new T(std::forward<A>(AArguments)...);
  objet->AfterConstruction();
  return objet;
}

namespace detail {
template <class C, class... I>
bool TrouverInterface(C* AObjet, const TGUID& AIID, void** ASortie) {
  *ASortie = nullptr;
  const bool trouve = ((AIID == I::IID ? (*ASortie = static_cast<I*>(AObjet), true) : false) || ...);
  if (trouve) AObjet->_AddRef();
  return trouve;
}
}  // namespace detail

// The one line by which a class derived from TObjetInterfacable (directly or through Parent)
// lists the interfaces it answers in addition to its parent's.
#define ORB_INTERFACES(Parent, ...)                                                                    \
 public:                                                                                               \
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override {                                  \
    return Parent::QueryInterface(AIID, AObjet);                                                       \
  }                                                                                                    \
  int32_t _AddRef() override { return Parent::_AddRef(); }                                             \
  int32_t _Release() override { return Parent::_Release(); }                                           \
  bool ChercherInterface(const TGUID& AIID, void** AObjet) override {                                  \
    return ::detail::TrouverInterface<std::remove_pointer_t<decltype(this)>, __VA_ARGS__>(this, AIID,  \
                                                                                         AObjet) ||  \
           Parent::ChercherInterface(AIID, AObjet);                                                    \
  }                                                                                                    \
                                                                                                       \
 private:
