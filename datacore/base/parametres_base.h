#pragma once
// Parameter objects of a base: sets of typed parameters that belong to a base as a whole, served
// by the network base (which names them, backs them up in each open transaction, journals their
// changes as modification commands and applies the commands it receives). A parameter object
// reaches its base through the persistence it is given (IPersistanceParametresBase, the network
// object that serves it): a subclass calls AvantModification before it changes a value and
// ModificationEffectuee after.

#include "formatteur.h"
#include "objet_interfacable.h"
#include "parametres.h"

#include <QString>

#include <cstdint>
#include <vector>

// What a parameter object asks of the network object that serves it.
class IPersistanceParametresBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3687E391-72A0-466A-B749-50A70439AAAD}");
  // Backs the parameter object up in every open transaction; raises when a backup cannot be taken
  // (the change must then not be made).
  virtual void AvantModification() = 0;
  // A change happened: reported to the base with the object's name.
  virtual void ModificationEffectuee(int32_t AGenre, int32_t AMode, const std::vector<TRef<ICustomParametre>>& AParametres) = 0;
  // Whether the change is to be kept locally (no command journal).
  virtual bool ConserverLocalement() = 0;
  // The object the network base was given at its creation (nil without base).
  virtual TObject* GetObjetCreationBase() = 0;
  // The base's name (empty without base).
  virtual QString GetNomBase() = 0;
  // Whether the base is loaded (false without base).
  virtual bool GetBaseChargee() = 0;

 protected:
  ~IPersistanceParametresBase() = default;
};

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

  // The network object that serves this one (not counted; nil when none).
  void SetPersistance(IPersistanceParametresBase* APersistance) { FPersistance = APersistance; }
  IPersistanceParametresBase* Persistance() const { return FPersistance; }

 protected:
  ~TParametresBase() override = default;

  // Before a change of a value: the backups of the open transactions.
  void AvantModification() {
    if (FPersistance) FPersistance->AvantModification();
  }
  // After it: the base learns of the change (and makes its command).
  void ModificationEffectuee(int32_t AGenre, int32_t AMode, const std::vector<TRef<ICustomParametre>>& AParametres) {
    if (FPersistance) FPersistance->ModificationEffectuee(AGenre, AMode, AParametres);
  }

 private:
  IPersistanceParametresBase* FPersistance = nullptr;
};
