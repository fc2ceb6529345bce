#pragma once
// Interlocutors: one per peer (or for the process itself). An interlocutor has a number, a default
// behaviour for the orders addressed to it, an attached object that serves as serialisation
// context for what is read from or written to that peer, and the proxy lists through which the
// peer's calls reach this process's services: its own default list and others registered by
// network identifier. The interlocutor manager, registered in the service locator, finds the
// interlocutors by number.

#include "chaines_ressources.h"
#include "guid.h"
#include "interface.h"
#include "objet_interfacable.h"
#include "proxies_services.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

ORB_CHAINE_RESSOURCE(SListeProxiesNonRecensee, "Interlocuteurs", "SListeProxiesNonRecensee",
                     "Liste proxies non recensée %s");

// The default behaviour of the orders addressed to an interlocutor: a behaviour class (the orders
// define the classes); nil for none.
class TComportementCS;
using TypeComportement = const TComportementCS*;

class IInterlocuteur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C9C09F2B-DEB1-4224-B008-D7852952F4A4}");
  // The attached object: the serialisation context used for this peer.
  virtual TRef<IInterface> GetObjetAssocie() = 0;
  virtual void SetObjetAssocie(IInterface* AObjet) = 0;
  // The interlocutor's own list (nil when it has none).
  virtual TListeProxiesServicesInvocables* GetListeProxiesParDefaut() = 0;
  virtual int32_t GetNumero() = 0;
  virtual TypeComportement GetDonnee() = 0;
  virtual void SetDonnee(TypeComportement ADonnee) = 0;
  // The null GUID gives the default list (possibly nil); a registered identifier its list; any
  // other raises an Exception with SListeProxiesNonRecensee.
  virtual TListeProxiesServicesInvocables* GetListeProxies(const TGUID& AIdentifiantReseau) = 0;
  // Registers a list (not owned) under its network identifier; nil is ignored; an identifier
  // already present raises EListError "Doublons non autorisés".
  virtual void AjouterListeProxies(TListeProxiesServicesInvocables* AListe) = 0;
  // Removes the entry of the list's identifier; nil is ignored.
  virtual void RetirerListeProxies(TListeProxiesServicesInvocables* AListe) = 0;

 protected:
  ~IInterlocuteur() = default;
};

// Freed at zero. Destroying it frees its default list, not the registered ones.
class TInterlocuteur : public TObjetInterfacable, public IInterlocuteur {
  ORB_INTERFACES(TObjetInterfacable, IInterlocuteur)
 public:
  TInterlocuteur(int32_t ANumero, TypeComportement ADonnee);

  TRef<IInterface> GetObjetAssocie() override { return FObjetAssocie; }
  void SetObjetAssocie(IInterface* AObjet) override { FObjetAssocie = AObjet; }
  TListeProxiesServicesInvocables* GetListeProxiesParDefaut() override { return FListeProxiesParDefaut.get(); }
  int32_t GetNumero() override { return FNumero; }
  TypeComportement GetDonnee() override { return FDonnee; }
  void SetDonnee(TypeComportement ADonnee) override { FDonnee = ADonnee; }
  TListeProxiesServicesInvocables* GetListeProxies(const TGUID& AIdentifiantReseau) override;
  void AjouterListeProxies(TListeProxiesServicesInvocables* AListe) override;
  void RetirerListeProxies(TListeProxiesServicesInvocables* AListe) override;

 protected:
  ~TInterlocuteur() override;
  // A descendant gives the interlocutor its default list, which it then owns (a former one is freed).
  void SetListeProxiesParDefaut(std::unique_ptr<TListeProxiesServicesInvocables> AListe);

 private:
  int32_t FNumero;
  TypeComportement FDonnee;
  TRef<IInterface> FObjetAssocie;
  std::unique_ptr<TListeProxiesServicesInvocables> FListeProxiesParDefaut;
  std::unordered_map<TGUID, TListeProxiesServicesInvocables*> FListesProxies;
};

class IGestionnaireInterlocuteurs : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6AAF7AC2-78F7-4884-A0F7-A18F86661A73}");
  // Registers the interlocutor under each number in order; a number already present raises
  // EListError "Doublons non autorisés" (the numbers before it stay registered).
  virtual void Enregistrer(const std::vector<int32_t>& ANumeros, IInterlocuteur* AInterlocuteur) = 0;
  // Nil for an unknown number.
  virtual TRef<IInterlocuteur> GetInterlocuteur(int32_t ANumero) = 0;
  virtual void Vider() = 0;

 protected:
  ~IGestionnaireInterlocuteurs() = default;
};

// Freed at zero; holds a counted reference per registered number until Vider.
class TGestionnaireInterlocuteurs : public TObjetInterfacable, public IGestionnaireInterlocuteurs {
  ORB_INTERFACES(TObjetInterfacable, IGestionnaireInterlocuteurs)
 public:
  TGestionnaireInterlocuteurs() : TObjetInterfacable(true) {}

  void Enregistrer(const std::vector<int32_t>& ANumeros, IInterlocuteur* AInterlocuteur) override;
  TRef<IInterlocuteur> GetInterlocuteur(int32_t ANumero) override;
  void Vider() override;

 protected:
  ~TGestionnaireInterlocuteurs() override = default;

 private:
  std::unordered_map<int32_t, TRef<IInterlocuteur>> FInterlocuteurs;
};

// A new manager, as the application registers it in the service locator at initialisation.
TRef<IInterface> CreerGestionnaireInterlocuteurs();

// The manager of the service locator; nil when none is registered.
TRef<IGestionnaireInterlocuteurs> GetGestionnaireInterlocuteurs();
// The default proxy list of the interlocutor with that number; nil when there is no such
// interlocutor (or no manager).
TListeProxiesServicesInvocables* GetListeProxiesInterlocuteur(int32_t ANumero);
