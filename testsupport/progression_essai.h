#pragma once
// A wait window's stand-in for the tests and the benchmarks: every call of its progression does
// nothing, and it is never interrupted; a test overrides the calls it watches.

#include "objet_interfacable.h"
#include "progression.h"

#include <QString>

#include <cstdint>

class TProgressionMuette : public TObjetInterfacable, public IProgression {
  ORB_INTERFACES(TObjetInterfacable, IProgression)
 public:
  // ALibererAZero: freed by the release of its last reference (made by Creer), or else owned by
  // the scope that declares it.
  explicit TProgressionMuette(bool ALibererAZero) : TObjetInterfacable(ALibererAZero) {}
  ~TProgressionMuette() override = default;
  bool GetInterrompu() override { return false; }
  void SetTexte(const QString&) override {}
  void SetTexteInfoProgression(const QString&) override {}
  void SetValeur(uint32_t) override {}
  void SetValeurMin(uint32_t) override {}
  void SetValeurMax(uint32_t) override {}
  void Incrementer(int32_t) override {}
  void SetOptions(uint8_t) override {}
  uint8_t GetOptions() override { return 0; }
  void Afficher() override {}
  void Masquer() override {}
};
