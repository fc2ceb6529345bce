#pragma once
// Service proxies and their lists. A proxy stands for one service interface (by its GUID): it
// either reaches the object that implements the service in this process (its target) or carries
// calls elsewhere through an invoker. A proxy list maps service GUIDs to proxies, in the order of
// registration, and is the entry point of an incoming service call: it finds the proxy, lets the
// list's annex-data manager frame the call (a base transaction) and has the proxy invoke the
// method. Each proxy carries a mask of the kinds of client it is meant for: the list advertises a
// proxy only to the kinds its mask shares a bit with (TableauProxies). The mask decides no call:
// what a caller may do is the called service's own rule on the acting user.
//
// Also here: the trace-information format, and the mutual-reference registry through which two
// objects reach each other without holding counted references to each other.

#include "chaines_ressources.h"
#include "formatteur.h"
#include "guid.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "objet_serialisable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

ORB_CHAINE_RESSOURCE(SServiceNonRecense, "ProxiesServices", "SServiceNonRecense", "Service non recensé %s");
ORB_CHAINE_RESSOURCE(SServiceNonAutorise, "ProxiesServices", "SServiceNonAutorise",
                     "Service %s non autorisé pour ce type de client (%.8x)");
ORB_CHAINE_RESSOURCE(SServiceSansInvocateur, "ProxiesServices", "SServiceSansInvocateur",
                     "Aucun invocateur pour le service %s");
ORB_CHAINE_RESSOURCE(SLienAutreReferencement, "ProxiesServices", "SLienAutreReferencement",
                     "Ce lien appartient à un autre référencement mutuel");

// Every client kind: the mask of a new proxy.
inline constexpr uint32_t TousTypesClients = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Contracts

// Frames each incoming service call of a proxy list (for the user base: one base transaction per
// call, a simulation when the calling side asks for one).
class IGestionDonneesAnnexes : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}");
  // The annex data the calling side sends with its calls.
  virtual QByteArray GetDonneesAnnexes() = 0;
  // Opens the frame of an incoming call from the annex data received with it; answers the frame
  // (the context given back to TerminerInvocation). Raises for annex data it does not accept.
  virtual TRef<IInterface> DebuterInvocation(const QByteArray& ADonneesAnnexes) = 0;
  // Closes the frame: ASucces is true when the call returned, false when an exception passed.
  virtual void TerminerInvocation(IInterface* ATransaction, bool ASucces) = 0;

 protected:
  ~IGestionDonneesAnnexes() = default;
};

// Carries the calls of a proxy to where the service lives (a peer).
class IInvocateurService : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{CE9E0713-0EB7-4B55-BEE5-1635DC1EADD8}");
  // Calls method AIndiceMethode of the service AService with the serialised parameters; answers
  // the serialised results in AResultats.
  virtual void InvoquerService(const TGUID& AService, int32_t AIndiceMethode, const QByteArray& AParametres,
                               QByteArray& AResultats) = 0;
  // The serialisation context with which the parameters of these calls are written and their
  // results read (nil for none).
  virtual TRef<IContexteSerialisation> GetContexteSerialisation() = 0;

 protected:
  ~IInvocateurService() = default;
};

// Writes an object's trace information (what a trace of an invocation shows of it).
class IFSTraceInfoInvocation : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{D4A6F564-CD4E-408B-98B6-96CCB6025934}");
  virtual void SerialiserTraceInfo(IFormatter* AFormateur) = 0;

 protected:
  ~IFSTraceInfoInvocation() = default;
};

// The trace-information format: objects implementing IFSTraceInfoInvocation write their trace
// information, the others their complete form (nested objects in this format too). It reads nothing.
class TFSTraceInfoInvocation : public TFSComplet {
 public:
  static TypeClasseFormatSerialisation Classe();
  void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
  const char* NomClasse() const override { return "TFSTraceInfoInvocation"; }
  TClasse ClasseFormat() const override;
};
extern const TDescripteurClasse ClasseTFSTraceInfoInvocation;

class IProxyServiceInvocable : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{B670E164-117C-42AD-A167-7BED7ED77EDA}");
  virtual TGUID GetService() = 0;
  virtual void SetService(const TGUID& AService) = 0;
  virtual TRef<IInterface> GetCible() = 0;
  virtual void SetCible(IInterface* ACible) = 0;
  virtual uint32_t GetTypesClients() = 0;
  virtual void SetTypesClients(uint32_t ATypesClients) = 0;
  virtual TRef<IInvocateurService> GetInvocateur() = 0;
  virtual void SetInvocateur(IInvocateurService* AInvocateur) = 0;
  // Invokes method AIndiceMethode of the target from the serialised parameters (read with the
  // serialisation context AContexte); the serialised results go to AResultats.
  virtual void Invoquer(int32_t AIndiceMethode, IInterface* AContexte, const QByteArray& AParametres,
                        QByteArray& AResultats) = 0;

 protected:
  ~IProxyServiceInvocable() = default;
};

using TypeTableauProxies = std::vector<TRef<IProxyServiceInvocable>>;

// ---------------------------------------------------------------------------------------------
// The base of service proxies

class TProxyServiceInvocable : public TObjetSerialisable, public IProxyServiceInvocable, public IFSTraceInfoInvocation {
  ORB_INTERFACES(TObjetSerialisable, IProxyServiceInvocable, IFSTraceInfoInvocation)
  ORB_CLASSE(TProxyServiceInvocable)
 public:
  // Every client kind admitted, no service, no target, no invoker.
  explicit TProxyServiceInvocable(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}

  TGUID GetService() override { return FService; }
  void SetService(const TGUID& AService) override { FService = AService; }
  TRef<IInterface> GetCible() override { return FCible; }
  void SetCible(IInterface* ACible) override { FCible = ACible; }
  uint32_t GetTypesClients() override { return FTypesClients; }
  void SetTypesClients(uint32_t ATypesClients) override { FTypesClients = ATypesClients; }
  TRef<IInvocateurService> GetInvocateur() override { return FInvocateur; }
  void SetInvocateur(IInvocateurService* AInvocateur) override { FInvocateur = AInvocateur; }

  // The service GUID (16 bytes).
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // The elements "Classe" (the class name) and "Service" (the GUID).
  void SerialiserTraceInfo(IFormatter* AFormateur) override;
  void Invoquer(int32_t AIndiceMethode, IInterface* AContexte, const QByteArray& AParametres,
                QByteArray& AResultats) override = 0;

  // Passes a call to the invoker with the service GUID; the results are the bytes it answers.
  // Without an invoker, an Exception with SServiceSansInvocateur.
  void InvoquerViaInvocateur(int32_t AIndiceMethode, const QByteArray& AParametres, QByteArray& AResultats);

 protected:
  ~TProxyServiceInvocable() override = default;

 private:
  TGUID FService;
  TRef<IInterface> FCible;
  uint32_t FTypesClients = TousTypesClients;
  TRef<IInvocateurService> FInvocateur;
};

// ---------------------------------------------------------------------------------------------
// Proxy lists

class TListeProxiesServicesInvocables {
 public:
  // A new network identifier.
  TListeProxiesServicesInvocables();
  explicit TListeProxiesServicesInvocables(const TGUID& AIdentifiantReseau);
  virtual ~TListeProxiesServicesInvocables() = default;
  TListeProxiesServicesInvocables(const TListeProxiesServicesInvocables&) = delete;
  TListeProxiesServicesInvocables& operator=(const TListeProxiesServicesInvocables&) = delete;

  const TGUID& GetIdentifiantReseau() const { return FIdentifiantReseau; }
  TRef<IGestionDonneesAnnexes> GetGestionDonneesAnnexes() const { return FGestionDonneesAnnexes; }
  void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) { FGestionDonneesAnnexes = AGestion; }

  bool ProxyRecense(const TGUID& AService) const;
  // The proxy of the service; an unknown service raises an Exception with SServiceNonRecense.
  TRef<IProxyServiceInvocable> GetProxy(const TGUID& AService) const;
  // Adds or replaces the proxy of the service (a replaced one keeps its place); nil removes it.
  void SetProxy(const TGUID& AService, IProxyServiceInvocable* AProxy);
  // The proxy's target when it has one, else the proxy itself.
  TRef<IInterface> GetService(const TGUID& AService) const;
  void Vider();
  int32_t NombreProxies() const { return int32_t(FProxies.size()); }
  // The proxies whose client mask shares a bit with ATypeDeClient, in order of registration.
  TypeTableauProxies TableauProxies(uint32_t ATypeDeClient) const;

  // An incoming call: finds the proxy, opens the annex-data frame, invokes, and closes the frame
  // with true when the call returned, with false when an exception passed (the exception goes on to
  // the caller). ATypeClient, the kind of the calling connection, decides nothing: a proxy is
  // invoked whatever its mask, and the service decides on the acting user.
  void InvoquerViaProxy(const TGUID& AService, int32_t AIndiceMethode, QByteArray& AResultats, IInterface* AContexte,
                        const QByteArray& AParametres, const QByteArray& ADonneesAnnexes, uint32_t ATypeClient);

 private:
  const TRef<IProxyServiceInvocable>* Chercher(const TGUID& AService) const;

  TGUID FIdentifiantReseau;
  // In order of registration, with the position of each service.
  std::vector<std::pair<TGUID, TRef<IProxyServiceInvocable>>> FProxies;
  std::unordered_map<TGUID, std::size_t> FPositions;
  TRef<IGestionDonneesAnnexes> FGestionDonneesAnnexes;
};

// ---------------------------------------------------------------------------------------------
// Mutual references

class ILienInterfaces : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{AD4279C9-5EB6-4632-A027-22506A81D04F}");
  // The interface of this link (not counted by the link).
  virtual TRef<IInterface> GetInterface() = 0;
  virtual void SetInterface(IInterface* AInterface) = 0;
  // The interface of the registry's link for AGuid; nil when there is none.
  virtual TRef<IInterface> GetInterfaceLiee(const TGUID& AGuid) = 0;
  // Sets the interface of the registry's link for AGuid; nothing when there is none (a link that
  // nobody holds would not outlive the call).
  virtual void SetInterfaceLiee(const TGUID& AGuid, IInterface* AInterface) = 0;

 protected:
  ~ILienInterfaces() = default;
};

class TReferencementMutuelDInterfaces;

// One side of a mutual reference: its registry, its GUID and one interface, none of them counted.
// Whoever holds the interface clears it (SetInterface(nil)) before that object dies. The link
// leaves its registry when destroyed; the registry is freed with the last of the links it made,
// so a link always reaches a live registry.
class TLienInterfaces : public TObjetInterfacable, public ILienInterfaces {
  ORB_INTERFACES(TObjetInterfacable, ILienInterfaces)
 public:
  TLienInterfaces(TReferencementMutuelDInterfaces* AReferencement, const TGUID& AGuid);

  TRef<IInterface> GetInterface() override { return FInterface; }
  void SetInterface(IInterface* AInterface) override { FInterface = AInterface; }
  TRef<IInterface> GetInterfaceLiee(const TGUID& AGuid) override;
  void SetInterfaceLiee(const TGUID& AGuid, IInterface* AInterface) override;

  const TGUID& GetGuid() const { return FGuid; }
  // Nil only when the registry's maker deleted it while the link lived.
  TReferencementMutuelDInterfaces* GetReferencement() const { return FReferencement; }

 protected:
  ~TLienInterfaces() override;

 private:
  friend class TReferencementMutuelDInterfaces;
  TReferencementMutuelDInterfaces* FReferencement;
  TGUID FGuid;
  IInterface* FInterface = nullptr;
};

// Links by GUID, not counted. Made with new; from its first link on it is freed with its last one
// (a registry that never made a link is deleted by its maker). Hold each link (a counted reference)
// before asking for the next: a link that nobody holds dies at once, and with it a registry that
// has no other link.
class TReferencementMutuelDInterfaces {
 public:
  TReferencementMutuelDInterfaces() = default;
  // Remaining links leave the registry (they answer nil for their linked interfaces).
  virtual ~TReferencementMutuelDInterfaces();
  TReferencementMutuelDInterfaces(const TReferencementMutuelDInterfaces&) = delete;
  TReferencementMutuelDInterfaces& operator=(const TReferencementMutuelDInterfaces&) = delete;

  // The link for AGuid, made and registered when there is none.
  TRef<ILienInterfaces> GetLienInterfaces(const TGUID& AGuid);
  // Sets the link for AGuid (a link this registry made, which moves there from its former GUID;
  // another registry's link raises EInvalidOperation); nil removes the entry. A link without an
  // entry still keeps the registry alive and reaches the other links.
  void SetLienInterfaces(const TGUID& AGuid, TLienInterfaces* ALien);
  int32_t GetNombreLiens() const { return int32_t(FAssociations.size()); }
  // The link for AGuid without making one; nil when there is none.
  TLienInterfaces* ChercherLien(const TGUID& AGuid) const;

 private:
  friend class TLienInterfaces;
  // Called by a link being destroyed: removes its entry; true when it was the last link made here.
  bool RetirerLien(TLienInterfaces* ALien);

  std::unordered_map<TGUID, TLienInterfaces*> FAssociations;
  // The links made here and still alive, with or without an entry.
  int32_t FNombreMembres = 0;
};
