/*
 * Implements the plain application-information service. The constructor stores the given values
 * unchanged, and both version texts are built from the stored version with its numbers joined by
 * dots.
 */
#include "information_application.h"

#include "application_ob.h"
#include "dictionnaire_extensions.h"

// Each call looks the service up again by its interface; nothing is cached here.
TRef<IInformationApplication> GetInformationApplication() { return GetService<IInformationApplication>(); }

TInformationApplication::TInformationApplication(const TypeVersion& AVersion, const QString& ANomApplication,
                                                 const QString& ANomProduit, const QString& AIdentifiantApplication,
                                                 const QString& ACodeProduit)
    : TObjetInterfacable(true),
      FVersion(AVersion),
      FNomApplication(ANomApplication),
      FNomProduit(ANomProduit),
      FIdentifiantApplication(AIdentifiantApplication),
      FCodeProduit(ACodeProduit) {}

QString TInformationApplication::GetCodePays() const { return CodeVersionPays(); }

QString TInformationApplication::GetTexteVersion() {
  const QString numeros = FVersion.EnChaine(QStringLiteral("."));
  // An empty application name gives the numbers alone, with no leading space: version 10.0.3 gives
  // "10.0.3", or "Name 10.0.3" with a name.
  return FNomApplication.isEmpty() ? numeros : FNomApplication + QLatin1Char(' ') + numeros;
}

QString TInformationApplication::GetTexteVersionNumeros(int ANombreNumeros) {
  return TypeVersion::Create(FVersion, ANombreNumeros).EnChaine(QStringLiteral("."));
}
