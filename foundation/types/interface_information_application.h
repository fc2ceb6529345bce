#pragma once
// What the program says of itself (product version, names): the interface of the application-
// information service, which the application registers and lower layers read through GetService.

#include "interface.h"
#include "version.h"

#include <QString>

#include <cstdint>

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
  // The product code the program's peers announce (at most 10 characters; empty when the program
  // has none): the network transports accept it besides their own.
  virtual QString GetCodeProduit() = 0;
  // The product's year ("2012" for the controller; empty when the program has none).
  virtual QString GetAnnee() const = 0;
  // The installation's two-letter country code ("it" for the controller).
  virtual QString GetCodePays() const = 0;
  // The product kind (a TypeProduitVelmora value; 0 when the program has none).
  virtual uint8_t GetGenreProduit() const = 0;

 protected:
  ~IInformationApplication() = default;
};
