#pragma once
// Generic service proxies: a proxy that knows the method table of one service interface (each
// method with its parameter descriptions and their serialisers) and so can, without any code
// written for that interface, invoke a method of its target from serialised parameters (the
// serving side, Invoquer) and turn a call into serialised parameters for an invoker (the calling
// side, InvoquerADistance). The table is computed from a declaration of the interface
// (TDeclarationInterface: names, passing modes, declared types) or read from a stream, which is how
// a peer receives the proxies of services it has no declaration of.
//
// A call's values are a TBlocArguments with one value per parameter description, in table order.
// The declared frame sizes and positions are computed as the original 32-bit calling convention
// lays them out, because descriptors travel on the wire. Sent parameters travel in declaration
// order, returned ones from the last to the first.

#include "attributs_types.h"
#include "chaines_ressources.h"
#include "formatteur.h"
#include "guid.h"
#include "objet_interfacable.h"
#include "proxies_services.h"
#include "serialiseurs.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

ORB_CHAINE_RESSOURCE(SIndiceMethodeInvalide_D, "ServicesInvocables", "SIndiceMethodeInvalide_D",
                     "L'indice de méthode %d est invalide");
ORB_CHAINE_RESSOURCE(SServiceSansCible_S, "ServicesInvocables", "SServiceSansCible_S",
                     "Le service %s n'a pas d'implémentation dans ce processus");
ORB_CHAINE_RESSOURCE(SParametresIllisibles_SSS, "ServicesInvocables", "SParametresIllisibles_SSS",
                     "Paramètres de l'appel de %s.%s illisibles : %s");
ORB_CHAINE_RESSOURCE(SResultatsIllisibles_SSS, "ServicesInvocables", "SResultatsIllisibles_SSS",
                     "Résultats de l'appel de %s.%s illisibles : %s");
ORB_CHAINE_RESSOURCE(SParametreSansSerialisateur_SS, "ServicesInvocables", "SParametreSansSerialisateur_SS",
                     "Le paramètre %s de la méthode %s n'a pas de sérialiseur");
ORB_CHAINE_RESSOURCE(SDeclarationInvalide_SS, "ServicesInvocables", "SDeclarationInvalide_SS",
                     "Déclaration de la méthode %s.%s incohérente avec son implémentation");
ORB_CHAINE_RESSOURCE(SAppelEchoue_SX, "ServicesInvocables", "SAppelEchoue_SX",
                     "L'appel de %s a échoué (code %.8x)");
ORB_CHAINE_RESSOURCE(SNombreLuInvalide_D, "ServicesInvocables", "SNombreLuInvalide_D",
                     "Nombre d'éléments lu invalide (%d)");

// ---------------------------------------------------------------------------------------------
// Declarations of service interfaces

// How a declared parameter is passed.
enum class TPassage : uint8_t { Valeur, Const, Var, Out };
enum class TConvention : uint8_t { Stdcall, Safecall };

struct TDeclarationParametre {
  const char* Nom;
  TPassage Passage;
  const TypeInfoType* Type;
  bool TableauOuvert = false;  // Type is then the element type
};

// Where each value of a call is in the block of its method (-1: none).
struct TDeclarationMethode;
struct TCorrespondanceAppel {
  const TDeclarationMethode* Declaration = nullptr;
  int32_t IndiceResultat = -1;
  int32_t IndiceSelf = -1;
  int32_t IndiceHResult = -1;
  std::vector<int32_t> IndicesArguments;  // the declared parameters, in order
};

// Calls a method of a target (the interface pointer answered for the service's GUID) with the
// values of a block: the implementation side of one declared method.
using TDistribution = void (*)(void* ACible, TBlocArguments& ABloc, const TCorrespondanceAppel& ACorrespondance);

struct TDeclarationMethode {
  const char* Nom;
  TConvention Convention = TConvention::Stdcall;
  const TypeInfoType* Resultat = nullptr;  // nil: a procedure
  std::vector<TDeclarationParametre> Parametres;
  TDistribution Distribution = nullptr;
};

class TConcentrateurServiceInvocable;
class TProxyGeneriqueServiceInvocable;
using TFabriqueConcentrateur = TConcentrateurServiceInvocable* (*)(TProxyGeneriqueServiceInvocable* AProxy);

// One service interface, declared once: what a proxy's method table is built from.
struct TDeclarationInterface {
  const char* Nom;
  TGUID Guid;
  std::vector<TDeclarationMethode> Methodes;
  // Makes the calling-side object that implements the interface (nil: only generic calls).
  TFabriqueConcentrateur Fabrique = nullptr;
  // The interface as a type (Self's serialiser is built from it).
  TypeInfoType TypeInterface{};
};

// Declarations known by GUID (for proxies read from a stream). Registering the same declaration
// twice is harmless; another one for the same GUID replaces it.
void EnregistrerDeclarationInterface(const TDeclarationInterface& ADeclaration);
const TDeclarationInterface* ChercherDeclarationInterface(const TGUID& AGuid);

// ---------------------------------------------------------------------------------------------
// Method descriptions

class TInfoMethodeServiceInvocable : public TObjetInterfacable, public IFSComplet, public IFSTraceInfoInvocation {
  ORB_INTERFACES(TObjetInterfacable, IFSComplet, IFSTraceInfoInvocation)
 public:
  TInfoMethodeServiceInvocable();

  QString Nom;
  uint16_t TailleParametres = 0;
  bool AvecResultat = false;
  int32_t ValeurConservee = 0;  // kept with the method, 0 when built here
  int32_t PositionSelf = 0;
  TRef<TListeInfoParametresServiceInvocable> Parametres;
  // Built from a declaration: how the values map to the declared method, and its implementation.
  TCorrespondanceAppel Correspondance;
  TDistribution Distribution = nullptr;

  int32_t NombreParametres() const { return Parametres->Nombre(); }
  TInfoParametreServiceInvocable* GetIemeParametre(int32_t AIndice) const { return Parametres->GetIemeParametre(AIndice); }
  TInfoParametreServiceInvocable* GetInfoParametre(const QString& ANom) const { return Parametres->GetParametre(ANom); }
  TRef<ISerialisateurParametre> GetSerialisateurParametre(const QString& ANom) const;
  // Replaces the serialiser of a named parameter (nothing when there is no such parameter).
  void SetSerialisateurParametre(const QString& ANom, ISerialisateurParametre* ASerialisateur);
  // The Self parameter: mode 3 at the Self position.
  bool EstSelf(int32_t AIndice) const;

  // Name, frame size, result flag, kept value, then the parameter count and each description.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // The descriptions' serialisers then resolve each other by full name.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // "Classe", "Nom", "Parametres".
  void SerialiserTraceInfo(IFormatter* AFormateur) override;

 protected:
  ~TInfoMethodeServiceInvocable() override = default;
};

// The method table of a declared interface: entries 0 to 2 for QueryInterface, _AddRef and
// _Release, then the declared methods. A parameter type without serialiser is refused here.
std::vector<TRef<TInfoMethodeServiceInvocable>> ConstruireMethodes(const TDeclarationInterface& ADeclaration);
// Whether the type's value comes back in a register under the 32-bit convention.
bool ResultatDansRegistre(const TypeInfoType* AType);

// ---------------------------------------------------------------------------------------------
// The run-time implementation of an interface

// Stands for one interface: methods 0, 1 and 2 are QueryInterface, _AddRef and _Release, any
// other is refused. Its reference counting goes to its container (the proxy); asked for its
// interface's GUID it answers its own implementation of it.
class TConcentrateurDInterface : public TObjetInterfacable {
 public:
  TConcentrateurDInterface(const TGUID& AGuid, IInterface* AConteneur);
  const TGUID& Guid() const { return FGuid; }
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override;
  // The C++ implementation of the interface answered for its GUID; nil for a generic hub (no
  // typed implementation: its calls go through Distribuer only).
  virtual IInterface* InterfaceImplementee() { return nullptr; }
  // Method AIndice with the call's values. 0: the GUID's 16 bytes in value 0, the interface into
  // value 1's Interface; 1 and 2: the count into value 0.
  virtual void Distribuer(int32_t AIndice, TBlocArguments& APile);

 protected:
  ~TConcentrateurDInterface() override = default;

 private:
  TGUID FGuid;
};

// Sends methods above 2 to its proxy's calling side.
class TConcentrateurServiceInvocable : public TConcentrateurDInterface {
 public:
  explicit TConcentrateurServiceInvocable(TProxyGeneriqueServiceInvocable* AProxy);
  TProxyGeneriqueServiceInvocable* Proxy() const { return FProxy; }
  void Distribuer(int32_t AIndice, TBlocArguments& APile) override;

 protected:
  ~TConcentrateurServiceInvocable() override = default;

 private:
  TProxyGeneriqueServiceInvocable* FProxy;
};

// ---------------------------------------------------------------------------------------------
// Proxies

class TProxyGeneriqueServiceInvocable : public TProxyServiceInvocable {
  ORB_CLASSE(TProxyGeneriqueServiceInvocable)
 public:
  explicit TProxyGeneriqueServiceInvocable(bool ALibererAZero);

  QString NomService;

  // The service's GUID gives the hub's implementation of the interface (counted on the proxy).
  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override;

  int32_t NombreMethodes() const { return int32_t(FMethodes.size()); }
  // Case-insensitive; nil when absent.
  TInfoMethodeServiceInvocable* GetInfoMethode(const QString& ANom) const;
  // Nil outside the table.
  TInfoMethodeServiceInvocable* GetIemeMethode(int32_t AIndice) const;
  TConcentrateurServiceInvocable* Concentrateur() const { return FConcentrateur; }

  // The serving side: reads the sent parameters, calls the target, writes the returned ones. Only
  // methods 3 to the table's end are accepted.
  void Invoquer(int32_t AIndiceMethode, IInterface* AContexte, const QByteArray& AParametres,
                QByteArray& AResultats) override;
  // The calling side: APile holds one value per parameter description; returned values are stored
  // back into it.
  virtual void InvoquerADistance(int32_t AIndiceMethode, TBlocArguments& APile);

  // GUID, NomService, the method count, then each method.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // A method count the stream cannot hold is refused before anything is made; the hub is rebuilt
  // (a typed one when a declaration of the GUID is registered here and agrees with the table read).
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // "Classe", "Service", "NomService", then "Methodes" with one "Methode" per method from entry 3.
  void SerialiserTraceInfo(IFormatter* AFormateur) override;

 protected:
  ~TProxyGeneriqueServiceInvocable() override;
  void SetMethodes(std::vector<TRef<TInfoMethodeServiceInvocable>> AMethodes);
  // Makes the hub: the declaration's typed one when given, else the generic one.
  void ConstruireConcentrateur(const TDeclarationInterface* ADeclaration);

 private:
  TInfoMethodeServiceInvocable* MethodeAppelable(int32_t AIndiceMethode) const;

  std::vector<TRef<TInfoMethodeServiceInvocable>> FMethodes;
  TConcentrateurServiceInvocable* FConcentrateur = nullptr;  // owned
};

class TProxyAutoServiceInvocable : public TProxyGeneriqueServiceInvocable {
  ORB_CLASSE(TProxyAutoServiceInvocable)
 public:
  // Empty, to be read from a stream.
  explicit TProxyAutoServiceInvocable(bool ALibererAZero = true) : TProxyGeneriqueServiceInvocable(ALibererAZero) {}
  // The table of the declared interface (the declaration is registered by GUID).
  explicit TProxyAutoServiceInvocable(const TDeclarationInterface& ADeclaration);

 protected:
  ~TProxyAutoServiceInvocable() override = default;
};

// Declares the meta information of the proxy classes (module start).
void DeclarerClassesProxiesGeneriques();
