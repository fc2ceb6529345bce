#pragma once
// Parameter objects of a base: sets of typed parameters that belong to a base as a whole, served
// by the network base (which names them, backs them up in each open transaction, journals their
// changes as modification commands and applies the commands it receives).

#include "formatteur.h"
#include "objet_interfacable.h"
#include "parametres.h"

#include <cstdint>

class TParametresBase : public TObjetInterfacable {
 public:
  explicit TParametresBase(bool ALibererAZero) : TObjetInterfacable(ALibererAZero) {}

  // The class name, which names the object's event path; each parameter class gives its own.
  virtual QString NomClasse() const { return QStringLiteral("TParametresBase"); }

  // Declares the meta information of the parameter classes the object may hold: TParametreBooleen,
  // TParametreInteger, TParametreCardinal, TParametreString, TParametreReal, TParametreDateTime,
  // TParametreInt64 and TParametreDomaine.
  virtual void DeclarerClassesParametres();
  // Writes the object's values (AEnLecture false) or reads them back (true): what a transaction's
  // backup keeps and a rollback restores.
  virtual void SerialiserValeurs(IFormatter* AFormatter, bool AEnLecture) = 0;
  // Receives a modification command's kind and changed parameters.
  virtual void AppliquerModification(int32_t AGenre, const TDictionnaireParametres& AParametres) = 0;

 protected:
  ~TParametresBase() override = default;
};
