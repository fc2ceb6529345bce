#pragma once
// The application-information service: what the program says of itself (product version, names),
// registered by the product application object and read through GetInformationApplication.

#include "interface_information_application.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "version.h"

#include <QString>


// The registered service, or nil.
TRef<IInformationApplication> GetInformationApplication();

// A plain implementation: the values given at creation.
class TInformationApplication : public TObjetInterfacable, public IInformationApplication {
  ORB_INTERFACES(TObjetInterfacable, IInformationApplication)
 public:
  TInformationApplication(const TypeVersion& AVersion, const QString& ANomApplication, const QString& ANomProduit,
                          const QString& AIdentifiantApplication, const QString& ACodeProduit = QString());

  TypeVersion GetVersion() override { return FVersion; }
  QString GetNomApplication() override { return FNomApplication; }
  QString GetNomProduit() override { return FNomProduit; }
  QString GetIdentifiantApplication() override { return FIdentifiantApplication; }
  QString GetCodeProduit() override { return FCodeProduit; }
  // No year and no product kind here; the country of the application's country version.
  QString GetAnnee() const override { return QString(); }
  QString GetCodePays() const override;
  uint8_t GetGenreProduit() const override { return 0; }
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
  QString FCodeProduit;
};
