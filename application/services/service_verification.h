#pragma once
// The verification service: every verifiable object of the data layer that registers here is
// asked to check itself when the service runs; a failed check raises TErreurVerificationEvent,
// which the application object shows. Registered inactive: only the internal menu switches it on.

#include "services_application.h"

#include <cstdint>

class IOptionsVerification : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{54D36AA6-CA43-401D-A86B-3360684C3DB6}");
  // The options byte given at creation (12: verify, 13: verify and correct).
  virtual uint8_t GetOptions() = 0;
  virtual bool GetDrapeau() = 0;
  virtual void SetDrapeau(bool AValeur) = 0;

 protected:
  ~IOptionsVerification() = default;
};

class IVerifiable : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{8DA79C1D-901D-4D7B-A53C-B7C615F57A0A}");
  // Checks the object (nil options: the defaults); nil when all is well.
  virtual TRef<IErreur> Verifier(const TRef<IOptionsVerification>& AOptions) = 0;

 protected:
  ~IVerifiable() = default;
};

class TImplOptionsVerification : public TObjetInterfacable, public IOptionsVerification {
  ORB_INTERFACES(TObjetInterfacable, IOptionsVerification)
 public:
  explicit TImplOptionsVerification(uint8_t AOptions) : TObjetInterfacable(true), FOptions(AOptions) {}
  uint8_t GetOptions() override { return FOptions; }
  bool GetDrapeau() override { return FDrapeau; }
  void SetDrapeau(bool AValeur) override { FDrapeau = AValeur; }

 protected:
  ~TImplOptionsVerification() override = default;

 private:
  uint8_t FOptions;
  bool FDrapeau = false;
};

TRef<IOptionsVerification> CreerOptionsVerification(uint8_t AOptions);

class TServiceVerifiables : public TServiceInterfaces {
 public:
  using TServiceInterfaces::TServiceInterfaces;
  // Only interfaces that support IVerifiable are accepted.
  bool Ajouter(const TRef<IInterface>& AInterface) override;
  bool Enlever(const TRef<IInterface>& AInterface) override;

 protected:
  ~TServiceVerifiables() override = default;
  void Travailler(TRef<IErreur>& AErreur) override;
};

// Each thread keeps its interface list; the list of the calling thread is found again through a
// per-thread cache until the storage's destruction begins.
class TStockageVerifiablesParThread : public TStockageInterfacesParThread {
 public:
  explicit TStockageVerifiablesParThread(TObject* AProprietaire);
  ~TStockageVerifiablesParThread() override;
  TObject* GetDonnees() override;
  // The owner is known only once the service that owns the storage exists.
  void DefinirProprietaire(TObject* AProprietaire) { FProprietaire = AProprietaire; }

 private:
  bool FDestructionCommencee = false;
  uint64_t FGeneration;
};

// The verification service of the process, made on first use and registered inactive
// (S_Defaut, priority 0).
class TSingletonVerifiables : public TSingletonServiceInterfaces {
 public:
  static TRef<IServiceVelmora> GetService(bool ACreer);

  static bool Ajouter(const TRef<IInterface>& AInterface) { return TSingletonServiceInterfaces::Ajouter(&GetService, AInterface); }
  static bool Enlever(const TRef<IInterface>& AInterface) { return TSingletonServiceInterfaces::Enlever(&GetService, AInterface); }
  static bool GetServiceActif() { return TSingletonService::GetServiceActif(&GetService); }
  static void SetServiceActif(bool AActif) { TSingletonService::SetServiceActif(&GetService, AActif); }
  static QString GetNom() { return TSingletonService::GetNom(&GetService); }
  static void Invoquer(TRef<IErreur>& AErreur) { TSingletonService::Invoquer(&GetService, AErreur); }

  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TSingletonVerifiables", &Finaliser};
};
