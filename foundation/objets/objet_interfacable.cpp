#include "objet_interfacable.h"

#include <QtGlobal>

#include "assertion.h"
#include "jeton_thread.h"


TObjetInterfacable::TObjetInterfacable(bool ALibererAZero) : FLibererAZero(ALibererAZero) {
#ifndef NDEBUG
  FThread = plateforme::JetonThreadCourant();
#endif
}

TObjetInterfacable::TObjetInterfacable(IInterface* AConteneur, bool ALibererAZero)
    : TObjetInterfacable(ALibererAZero) {
  FConteneur = AConteneur;
}

TObjetInterfacable::~TObjetInterfacable() {
  // The container was never counted by this object: the reference is only dropped.
  FConteneur = nullptr;
}

void TObjetInterfacable::VerifierThread() const {
#ifndef NDEBUG
  if (plateforme::EstThreadCourant(FThread)) return;
  if (plateforme::EstThreadTermine(FThread)) {
    FThread = plateforme::JetonThreadCourant();
    return;
  }
  ORB_VERIFIER(false, "objet compté utilisé hors de son thread");
#endif
}

void TObjetInterfacable::AfterConstruction() { FConstruit = true; }

void TObjetInterfacable::BeforeDestruction() {
  FEnDestruction = true;
  FLibererAZero = false;
}

int32_t TObjetInterfacable::QueryInterface(const TGUID& AIID, void** AObjet) {
  if (FConteneur) return FConteneur->QueryInterface(AIID, AObjet);
  return ChercherInterface(AIID, AObjet) ? S_OK : E_NOINTERFACE;
}

bool TObjetInterfacable::ChercherInterface(const TGUID& AIID, void** AObjet) {
  *AObjet = nullptr;
  if (AIID == IInterface::IID || AIID == IAvecConteneur::IID) {
    *AObjet = static_cast<IAvecConteneur*>(this);
    _AddRef();
    return true;
  }
  return false;
}

int32_t TObjetInterfacable::_AddRef() {
  VerifierThread();
  if (FConteneur) return FConteneur->_AddRef();
  return ++FRefCount;
}

int32_t TObjetInterfacable::_Release() {
  VerifierThread();
  int32_t resultat;
  if (FConteneur) {
    ++FImbricationConteneur;
    try {
      resultat = FConteneur->_Release();
    } catch (...) {
      resultat = -1;
    }
    --FImbricationConteneur;
    // The container freed this object while the release was being forwarded: finish it now.
    if (FDestructionDemandee && FImbricationConteneur == 0) {
      delete this;
      return resultat;
    }
  } else {
    resultat = --FRefCount;
    if (resultat == 0 && FDestructionDemandee) {
      delete this;
      return 0;
    }
  }
  if (resultat == 0 && FLibererAZero && FConstruit) Detruire();
  return resultat;
}

int32_t TObjetInterfacable::Relacher(TObjetInterfacable* AObjet) {
  if (!AObjet) return -1;
  return AObjet->_Release();
}

bool TObjetInterfacable::SetConteneur(IInterface* AConteneur) {
  if (FConteneur) return false;
  FConteneur = AConteneur;
  if (FConteneur) {
    for (int32_t i = 0; i < FRefCount; ++i) FConteneur->_AddRef();
    FRefCount = 0;
  }
  return true;
}

void TObjetInterfacable::Detruire() noexcept {
  try {
    BeforeDestruction();
  } catch (...) {
  }
  delete this;
}

void TObjetInterfacable::Liberer() {
  if (FDestructionDemandee) return;
  FDestructionDemandee = true;
  // Destruction begins first: the references that the object's own BeforeDestruction gives back
  // (a delegate it installed, a subscription) are not left dangling by the owner's free. A guard
  // count keeps those releases from deleting the object in the middle of it.
  ++FRefCount;
  try {
    BeforeDestruction();
  } catch (...) {
  }
  --FRefCount;
  if (FImbricationConteneur > 0 || FRefCount != 0) {
    // Still referenced (or inside a release forwarded to the container): deleting now would leave
    // those references dangling; the last release completes the destruction.
    if (FRefCount != 0) qDebug("TObjetInterfacable libéré avec %d références", FRefCount);
    return;
  }
  delete this;
}
