#pragma once
// The progress of a wait window: long operations (the folder copy, ...) advance it; the toolkit's
// wait window implements it.

#include "interface.h"

#include <QString>

#include <cstdint>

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
