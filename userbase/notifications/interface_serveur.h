#pragma once
// The controller's server component as the user base sees it: the object that the component
// registers in the service locator under IServeur. The user base only needs to know whether one is
// registered and to ask it for the operations it serves (by QueryInterface on that same object);
// the network side declares the rest of what the component does on its own interfaces.

#include "interface.h"

class IServeur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{4BB83311-72B8-4400-A065-56720087C40D}");

 protected:
  ~IServeur() = default;
};
