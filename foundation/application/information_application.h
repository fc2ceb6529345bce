#pragma once
// The application-information service: what the program says of itself (product version, names),
// registered by the product application object and read through GetInformationApplication.

#include "interface.h"
#include "objet_interfacable.h"
#include "version.h"

#include <QString>

class IInformationApplication : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{BA438C2C-D1FB-4457-82B3-52BF1C57E4E1}");
  // The product version, as given when the application started.
  virtual TypeVersion GetVersion() = 0;
  // The application's name (service messages, wait-window caption).
  virtual QString GetNomApplication() = 0;
  // The product's name ("ORBALIS" for the controller) and the application identifier
  // ("CONTROLEUR"): the two folder levels of the settings copies.
  virtual QString GetNomProduit() = 0;
  virtual QString GetIdentifiantApplication() = 0;
  // The version text for display.
  virtual QString GetTexteVersion() = 0;
  // The version with a given number of numbers ("10.0" for 2).
  virtual QString GetTexteVersionNumeros(int ANombreNumeros) = 0;

 protected:
  ~IInformationApplication() = default;
};

// The registered service, or nil.
TRef<IInformationApplication> GetInformationApplication();

// A plain implementation: the values given at creation.
class TInformationApplication : public TObjetInterfacable, public IInformationApplication {
  ORB_INTERFACES(TObjetInterfacable, IInformationApplication)
 public:
  TInformationApplication(const TypeVersion& AVersion, const QString& ANomApplication, const QString& ANomProduit,
                          const QString& AIdentifiantApplication);

  TypeVersion GetVersion() override { return FVersion; }
  QString GetNomApplication() override { return FNomApplication; }
  QString GetNomProduit() override { return FNomProduit; }
  QString GetIdentifiantApplication() override { return FIdentifiantApplication; }
  // The numbers joined with "." after the application name ("Contrôleur 10.0.3").
  QString GetTexteVersion() override;
  QString GetTexteVersionNumeros(int ANombreNumeros) override;

 protected:
  ~TInformationApplication() override = default;

 private:
  TypeVersion FVersion;
  QString FNomApplication;
  QString FNomProduit;
  QString FIdentifiantApplication;
};
