#pragma once
// The progress of a wait window: long operations (the folder copy, ...) advance it; the toolkit's
// wait window implements it.

#include "interface.h"
#include "objet_interfacable.h"

#include <QString>

#include <cstdint>
#include <utility>

// The progress of a wait window.
inline constexpr uint8_t opBoutonInterrompre = 1;
inline constexpr uint8_t opJaugeInfinie = 2;
inline constexpr uint8_t opDecroissant = 4;
inline constexpr uint8_t opTexteInfo = 8;
inline constexpr uint8_t opRafraichissementLimite = 16;
inline constexpr uint8_t opAfficherPourcentage = 32;
inline constexpr uint8_t opAfficherTexteProgression = 64;
inline constexpr uint8_t opAfficherReste = 128;

class IProgression : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6690DAC9-3298-4B0B-85A8-3BD4688EC613}");
  virtual bool GetInterrompu() = 0;
  virtual void SetTexte(const QString& ATexte) = 0;
  virtual void SetTexteInfoProgression(const QString& ATexte) = 0;
  virtual void SetValeur(uint32_t AValeur) = 0;
  virtual void SetValeurMin(uint32_t AValeur) = 0;
  virtual void SetValeurMax(uint32_t AValeur) = 0;
  virtual void Incrementer(int32_t ADelta) = 0;
  virtual void SetOptions(uint8_t AOptions) = 0;
  virtual uint8_t GetOptions() = 0;
  virtual void Afficher() = 0;
  virtual void Masquer() = 0;

 protected:
  ~IProgression() = default;
};

// A progression that hands every call on to another, its window (a pointer, a TRef or a QPointer to
// anything with the calls of a progression); while that is nil, or gone, the calls are dropped and
// it is never interrupted. A derived class adds its own work to the calls it overrides.
template <class TPointeur>
class TProgressionRelayee : public TObjetInterfacable, public IProgression {
  ORB_INTERFACES(TObjetInterfacable, IProgression)
 public:
  explicit TProgressionRelayee(TPointeur AFenetre) : TObjetInterfacable(true), FFenetre(std::move(AFenetre)) {}
  bool GetInterrompu() override { return FFenetre && FFenetre->GetInterrompu(); }
  void SetTexte(const QString& ATexte) override {
    if (FFenetre) FFenetre->SetTexte(ATexte);
  }
  void SetTexteInfoProgression(const QString& ATexte) override {
    if (FFenetre) FFenetre->SetTexteInfoProgression(ATexte);
  }
  void SetValeur(uint32_t AValeur) override {
    if (FFenetre) FFenetre->SetValeur(AValeur);
  }
  void SetValeurMin(uint32_t AValeur) override {
    if (FFenetre) FFenetre->SetValeurMin(AValeur);
  }
  void SetValeurMax(uint32_t AValeur) override {
    if (FFenetre) FFenetre->SetValeurMax(AValeur);
  }
  void Incrementer(int32_t ADelta) override {
    if (FFenetre) FFenetre->Incrementer(ADelta);
  }
  void SetOptions(uint8_t AOptions) override {
    if (FFenetre) FFenetre->SetOptions(AOptions);
  }
  uint8_t GetOptions() override { return FFenetre ? FFenetre->GetOptions() : 0; }
  void Afficher() override {
    if (FFenetre) FFenetre->Afficher();
  }
  void Masquer() override {
    if (FFenetre) FFenetre->Masquer();
  }

 protected:
  ~TProgressionRelayee() override = default;

  TPointeur FFenetre;
};

// Hides a wait window when the scope that shows it ends, however it ends (an exception too): the
// wait is gone before what follows is shown. A nil progression is allowed.
class TMasquageProgression {
 public:
  explicit TMasquageProgression(IProgression* AProgression) : FProgression(AProgression) {}
  ~TMasquageProgression() {
    if (FProgression) FProgression->Masquer();
  }
  TMasquageProgression(const TMasquageProgression&) = delete;
  TMasquageProgression& operator=(const TMasquageProgression&) = delete;

 private:
  IProgression* FProgression;
};
