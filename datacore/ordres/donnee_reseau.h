#pragma once
// What the modification commands need of the named network data objects of a base: the object's
// name, under which a command finds it again through the serialisation context, and the operation
// that applies a modification command to it. The network data objects of the bases build on it.

#include "objet_serialisable.h"
#include "resultat.h"

#include <QString>

class TCommandeModification;

// A named network data object of a base.
class TCustomNetDonnee : public TObjetSerialisable {
  ORB_CLASSE(TCustomNetDonnee)
 public:
  explicit TCustomNetDonnee(bool ALibererAZero = false) : TObjetSerialisable(ALibererAZero) {}

  const QString& GetNom() const { return FNom; }
  void SetNom(const QString& ANom) { FNom = ANom; }

  // Applies a modification command to the object; the error, nil when all went well (nil here).
  virtual TRef<IResultat> AppliquerCommande(TCommandeModification* ACommande);

 protected:
  ~TCustomNetDonnee() override = default;

 private:
  QString FNom;
};
