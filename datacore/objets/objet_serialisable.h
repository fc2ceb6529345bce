#pragma once
// Serialisable objects and exceptions: what travels between peers and into files. Each gives the
// meta information of its class, registers in it the factories that let a reader create an
// instance from the class name alone, and writes and reads its own content through a formatter.
//
// A class becomes readable by name once its DeclarerMetaInfoClasse has run (module registration,
// or the first write of an instance).

#include "exceptions.h"
#include "meta_info.h"

#include <QString>

class IFormatter;
class TCustomFormatSerialisation;
// A serialisation format is passed as a class reference: a pointer to the format's one static
// instance, whose virtual operations are the format's class operations.
using TypeClasseFormatSerialisation = const TCustomFormatSerialisation*;

// Writes and reads an object's whole content (the format "everything").
class IFSComplet : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{F6766612-2D48-4121-A057-46E58AF0585A}");
  virtual void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) = 0;

 protected:
  ~IFSComplet() = default;
};

class IInstanciateurObjetSerialisable : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{A664AAF8-770B-407F-A93F-BDA33DEF5137}");
  virtual TObject* InstancierSerialisable(bool ALibererAZero) = 0;

 protected:
  ~IInstanciateurObjetSerialisable() = default;
};

// Writes the one-byte header some contents begin with (a false Boolean); reads and drops it.
void EcrireEnTete(IFormatter* AFormatter);
void LireEnTete(IFormatter* AFormatter);

// ----------------------------------------------------------------------------------------------

class TObjetSerialisable : public TObjetInterfacable, public IFSComplet, public IAvecMetaInfoClasse {
  ORB_INTERFACES(TObjetInterfacable, IFSComplet, IAvecMetaInfoClasse)
 public:
  // The virtual constructor's body: the Boolean says whether the object frees itself at zero.
  explicit TObjetSerialisable(bool ALibererAZero) : TObjetInterfacable(ALibererAZero) {}

  static const TDescripteurClasse DescripteurClasse;
  virtual TClasse ClassType() const { return &DescripteurClasse; }

  // The content; empty here. Descendants write and read the same values in the same order,
  // calling the inherited operation first.
  virtual void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  virtual void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

  // IAvecMetaInfoClasse: the meta information of the object's class, declared when missing.
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override;

  // Class operations (through the class reference of the class concerned).
  // Registers two TInstanciateurObjetSerialisable, under IInstanciateur and under
  // IInstanciateurObjetSerialisable.
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);
  // The class meta information, with its factories registered when it has none yet.
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(TClasse AClasse);

 protected:
  ~TObjetSerialisable() override = default;
};

// Declares T's class meta information and factories (T::DescripteurClasse's class operations).
template <class T>
TRef<IMetaInfoClasse> DeclarerMetaInfoClasse() {
  return T::DescripteurClasse.AppelerDeclarerMetaInfoClasse();
}

class TInstanciateurObjetSerialisable : public TCustomInstanciateur, public IInstanciateurObjetSerialisable {
  ORB_INTERFACES(TCustomInstanciateur, IInstanciateurObjetSerialisable)
 public:
  using TCustomInstanciateur::TCustomInstanciateur;
  // The class's virtual constructor with free at zero false.
  TObject* Instancier() override;
  TObject* InstancierSerialisable(bool ALibererAZero) override;

 protected:
  ~TInstanciateurObjetSerialisable() override = default;
};

// ----------------------------------------------------------------------------------------------

// An exception that can be written to a stream, sent to a peer and raised there again. It answers
// interfaces without being counted: the exception mechanism owns it.
class EExceptionSerialisable : public Exception,
                               public TObject,
                               public TAvecInterface,
                               public IFSComplet,
                               public IAvecMetaInfoClasse {
 public:
  // The virtual constructor (the message).
  explicit EExceptionSerialisable(const QString& AMessage = QString()) : Exception(AMessage) {}
  EExceptionSerialisable(const EExceptionSerialisable&) = default;
  ~EExceptionSerialisable() override = default;

  static const TDescripteurClasse DescripteurClasse;
  virtual TClasse ClassType() const { return &DescripteurClasse; }
  QString NomClasse() const override { return ClassType()->NomClasse(); }

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override;
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  IInterface* InterfaceObjet() override { return static_cast<IFSComplet*>(this); }

  // The message with WriteString / ReadString.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override;

  // True for an exception read from a stream (made by a peer or a file, not raised here): callers
  // that act on an exception's kind (stopping the server, say) can tell the two apart.
  bool EstDistante() const { return FDistante; }

  // Raises a copy of this exception with its own class.
  [[noreturn]] virtual void Lever() const { throw *this; }
  // A copy of this exception with its own class (owned by the caller).
  virtual EExceptionSerialisable* Cloner() const { return new EExceptionSerialisable(*this); }

  // Registers a TInstanciateurExceptionSerialisable under IInstanciateur.
  static void DeclarerInstanciateurs(TClasse AClasse, IMetaInfoClasse* AMetaInfo);
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(TClasse AClasse);

 protected:
  // Answers the interfaces of the class; descendants implementing more add theirs first.
  virtual bool ChercherInterface(const TGUID& AIID, void** AObjet);

 private:
  bool FDistante = false;
};

// What a serialisable exception class adds to its body: its descriptor, its class, and raising
// and copying with its own class.
#define ORB_CLASSE_EXCEPTION(T)                                          \
 public:                                                                 \
  static const TDescripteurClasse DescripteurClasse;                     \
  TClasse ClassType() const override { return &T::DescripteurClasse; }  \
  [[noreturn]] void Lever() const override { throw *this; }             \
  T* Cloner() const override { return new T(*this); }                   \
                                                                         \
 private:

// Declares a serialisable exception without behaviour of its own under its parent.
#define ORB_DECLARER_EXCEPTION_SERIALISABLE(Nom, Parent) \
  class Nom : public Parent {                            \
    ORB_CLASSE_EXCEPTION(Nom)                            \
   public:                                               \
    using Parent::Parent;                                \
  };

// The virtual constructor of an exception class given to its descriptor: an empty message.
template <class T>
TObject* ConstruireException(bool) {
  return new T(QString());
}

class TInstanciateurExceptionSerialisable : public TCustomInstanciateur {
 public:
  using TCustomInstanciateur::TCustomInstanciateur;
  // The class's virtual constructor with an empty message; the caller owns the exception.
  TObject* Instancier() override;

 protected:
  ~TInstanciateurExceptionSerialisable() override = default;
};

// Defines the descriptor of a class: its name, its parent and its virtual constructor; the class
// operations are inherited.
#define ORB_DEFINIR_CLASSE(T, Parent, Constructeur) \
  const TDescripteurClasse T::DescripteurClasse{#T, &Parent::DescripteurClasse, Constructeur, nullptr, nullptr};
