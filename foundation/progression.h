#pragma once
// The progress interface of a wait window, as long operations of the foundation use it: they
// advance it by a number of steps.

#include "interface.h"

class IProgression : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6C1E0B52-3D7A-4F0E-9B61-2A8E5D4C7F13}");
  // Advances the progress by APas steps.
  virtual void Avancer(int APas) = 0;

 protected:
  ~IProgression() = default;
};
