#pragma once
// Shared services of the locator whose operations belong to other areas (the inactivity controller
// of the main window, the connected user of the user base): their identifiers and accessors, so that
// any part of the program can ask for them and get nil while they are not registered.

#include "dictionnaire_extensions.h"
#include "interface.h"

#include <QDateTime>

#include <cstdint>

// The inactivity controller: locks the main window after a time without input.
class IControleurActiviteUtilisateur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{86D044D6-FE7E-4514-A3D7-0A88B8DB5A63}");
  virtual void Arreter() = 0;
  virtual void Demarrer() = 0;
  virtual void SetDelai(int32_t ASecondes) = 0;
  virtual bool EstActif() = 0;
  virtual int32_t GetDelai() = 0;
  virtual void DelaiParDefaut() = 0;
  virtual QDateTime GetEcheance() = 0;

 protected:
  ~IControleurActiviteUtilisateur() = default;
};

// The user connected to the main window.
class IGestionUtilisateurConnecte : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{67DCD5DF-C569-45F7-A1B5-102C96758BC6}");

 protected:
  ~IGestionUtilisateurConnecte() = default;
};

// Nil when the service is not registered; EIntfCastError when the registered object lacks it.
inline TRef<IControleurActiviteUtilisateur> GetControleurActiviteUtilisateur() {
  return GetService<IControleurActiviteUtilisateur>();
}
inline TRef<IGestionUtilisateurConnecte> GetGestionUtilisateurConnecte() {
  return GetService<IGestionUtilisateurConnecte>();
}
