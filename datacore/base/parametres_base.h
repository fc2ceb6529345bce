#pragma once
// Parameter objects of a base.

#include "objet_interfacable.h"

class TParametresBase : public TObjetInterfacable {
 public:
  explicit TParametresBase(bool ALibererAZero) : TObjetInterfacable(ALibererAZero) {}
};
