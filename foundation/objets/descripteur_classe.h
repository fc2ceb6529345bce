#pragma once
// Classes as data. A class reference (TClasse) points to the constant descriptor of a class: its
// name as written in the code, its parent, its virtual constructor and the class operations that
// the meta-information registry calls. Descriptors are never built at run time.

#include "interface.h"
#include "objet.h"

#include <QString>

class IMetaInfoClasse;
struct TDescripteurClasse;

// A class reference, nil for none.
using TClasse = const TDescripteurClasse*;

// The class operations that descendants inherit (DeclarerInstanciateurs, DeclarerMetaInfoClasse)
// are nil where the class keeps its parent's; the virtual constructor is the class's own (nil: the
// class cannot be instantiated by a factory).
struct TDescripteurClasse {
  const char* Nom;                   // the class name as written in the code ("TResultat")
  TClasse Parent;                    // nil for the root class TObject
  TObject* (*Constructeur)(bool ALibererAZero);
  void (*DeclarerInstanciateurs)(TClasse AClasse, IMetaInfoClasse* AMetaInfo);
  TRef<IMetaInfoClasse> (*DeclarerMetaInfoClasse)(TClasse AClasse);

  QString NomClasse() const { return QString::fromUtf8(Nom); }
  // True for the class itself and for each of its descendants.
  bool HeriteDe(TClasse AAncetre) const;
  // The class's effective class operations: its own, else its nearest ancestor's (with the
  // meta-information registry).
  void AppelerDeclarerInstanciateurs(IMetaInfoClasse* AMetaInfo) const;
  TRef<IMetaInfoClasse> AppelerDeclarerMetaInfoClasse() const;
};

// Descriptors of the roots, which every chain of class descriptors reaches.
extern const TDescripteurClasse ClasseTObject;             // "TObject"
extern const TDescripteurClasse ClasseTObjetInterfacable;  // "TObjetInterfacable"
extern const TDescripteurClasse ClasseException;           // "Exception"
