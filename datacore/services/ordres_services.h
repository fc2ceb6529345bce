#pragma once
// Service calls carried by orders. A peer calls a service of this process with a
// TOrdreInvocationService: the network identifier of a proxy list, the service's GUID, the method's
// number in the proxy's method table, the serialised parameters and the annex data that frames the
// call (empty, or "SIMULATION" for a simulated call); the answer carries the serialised results.
// The receiving side finds the proxy list on the interlocutor of the sending peer and has the list
// invoke the method, whatever the kind of the connection the order came on: the called service
// decides on the acting user (the peer's own).
//
// The proxy-management service (IServiceGestionProxies) lets a peer fetch the proxies of the
// services it may use, in their complete form, with the list's annex-data manager; the server's
// proxy list (TListeProxiesServicesApplicatifServeur) registers that service on itself.
//
// TRequeteReseau, the base of requests, runs in this process when no behaviour is given and its
// base answers that it runs here.

#include "chaines_ressources.h"
#include "formatteur.h"
#include "guid.h"
#include "ordre_reseau.h"
#include "proxies_services.h"
#include "service_invocable.h"

#include <QByteArray>

#include <cstdint>

ORB_CHAINE_RESSOURCE(SDonneesAnnexesInconnues, "OrdresServices", "SDonneesAnnexesInconnues",
                     "Le serveur a reçu des données dans un format inconnu");
ORB_CHAINE_RESSOURCE(SLongueurOctetsInvalide_D, "OrdresServices", "SLongueurOctetsInvalide_D",
                     "Longueur de tableau d'octets lue invalide (%d)");
ORB_CHAINE_RESSOURCE(SInvocationSansInterlocuteur, "OrdresServices", "SInvocationSansInterlocuteur",
                     "Appel de service reçu sans interlocuteur");

// The client mask of the proxy-management service's proxy.
inline constexpr uint32_t TypesClientsGestionProxies = 0x80000000u;

// The annex data of a simulated call: the 10 ASCII bytes "SIMULATION".
QByteArray DonneesAnnexesSimulation();
// True for the annex data a call may carry: none, or exactly DonneesAnnexesSimulation().
bool DonneesAnnexesAdmises(const QByteArray& ADonneesAnnexes);

// Byte arrays in requests: the 32-bit length, then the bytes (nothing more when empty). Reading
// refuses (EReadError) a negative length or one longer than the bytes left, before sizing anything.
void EcrireTableauOctets(IFormatter* AFormateur, const QByteArray& AOctets);
void LireTableauOctets(IFormatter* AFormateur, QByteArray& AOctets);

// ---------------------------------------------------------------------------------------------
// Requests

class IBaseDeDonnees;

class TRequeteReseau : public TOrdreReseau {
  ORB_CLASSE(TRequeteReseau)
 public:
  explicit TRequeteReseau(bool ALibererAZero = false) : TOrdreReseau(ALibererAZero) {}
  explicit TRequeteReseau(IInterlocuteur* AInterlocuteur) : TOrdreReseau(AInterlocuteur) {}

  // The base the request works on; nil here.
  virtual TRef<IBaseDeDonnees> GetBaseDeDonnees();
  // Without a behaviour, a request whose base answers that it runs in this process runs locally;
  // otherwise as any order (the interlocutor's default behaviour when none is given).
  void Executer(TypeComportement AClasseComportement, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat);

 protected:
  ~TRequeteReseau() override;
};

// ---------------------------------------------------------------------------------------------
// The service-call order

class TOrdreInvocationService : public TRequeteReseau {
  ORB_CLASSE(TOrdreInvocationService)
 public:
  explicit TOrdreInvocationService(bool ALibererAZero = false) : TRequeteReseau(ALibererAZero) {}
  explicit TOrdreInvocationService(IInterlocuteur* AInterlocuteur) : TRequeteReseau(AInterlocuteur) {}

  const TGUID& GetIdentifiantListe() const { return FIdentifiantListe; }
  void SetIdentifiantListe(const TGUID& AValeur) { FIdentifiantListe = AValeur; }
  const TGUID& GetService() const { return FService; }
  void SetService(const TGUID& AValeur) { FService = AValeur; }
  int32_t GetIndiceMethode() const { return FIndiceMethode; }
  void SetIndiceMethode(int32_t AValeur) { FIndiceMethode = AValeur; }
  const QByteArray& GetParametres() const { return FParametres; }
  void SetParametres(const QByteArray& AValeur) { FParametres = AValeur; }
  const QByteArray& GetDonneesAnnexes() const { return FDonneesAnnexes; }
  void SetDonneesAnnexes(const QByteArray& AValeur) { FDonneesAnnexes = AValeur; }
  const QByteArray& GetResultats() const { return FResultats; }
  void SetResultats(const QByteArray& AValeur) { FResultats = AValeur; }
  // The client kind of the connection the order came on: the order's TypeClientOrigine, set by
  // the receiving side; it does not travel (the allow-lists read it; no proxy call depends on it).
  uint32_t GetTypeClient() const { return TypeClientOrigine(); }
  void SetTypeClient(uint32_t AValeur) { SetTypeClientOrigine(AValeur); }

  // At the receiving side: refuses annex data other than none or "SIMULATION", takes the proxy
  // list of the identifier on the interlocutor (the null GUID: its default list; an unknown one
  // raises SListeProxiesNonRecensee), then the list invokes the method with the interlocutor's
  // attached object as context; the results are kept for the response. AResultat is nil.
  void Traiter(TRef<IResultat>& AResultat) override;

  // Request: the order's, then the list identifier, the service GUID, the method number, the
  // parameters and the annex data. Response: the order's, then the results.
  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TOrdreInvocationService() override = default;

 private:
  TGUID FIdentifiantListe{};
  TGUID FService{};
  int32_t FIndiceMethode = 0;
  QByteArray FParametres;
  QByteArray FDonneesAnnexes;
  QByteArray FResultats;
};

// ---------------------------------------------------------------------------------------------
// The proxy-management service

class IServiceGestionProxies : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{0EC02013-FAA4-4916-BCD2-556B43D6F34E}");
  // The proxies of the list whose client mask shares a bit with ATypeDeClient, and the list's
  // annex-data manager (nil when it has none).
  virtual void RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                                TRef<IGestionDonneesAnnexes>& AGestion) = 0;

 protected:
  ~IServiceGestionProxies() = default;
};

// The declared types of the interface's parameters.
extern const TypeInfoType TypeInfoIProxyServiceInvocable;
extern const TypeInfoType TypeInfoTypeTableauProxies;
extern const TypeInfoType TypeInfoIGestionDonneesAnnexes;

// The calling side of IServiceGestionProxies (what a proxy read from a peer implements it with).
class TClientServiceGestionProxies : public TConcentrateurType<IServiceGestionProxies> {
 public:
  using TConcentrateurType::TConcentrateurType;
  void RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                        TRef<IGestionDonneesAnnexes>& AGestion) override;

 protected:
  ~TClientServiceGestionProxies() override = default;
};

// The declaration of IServiceGestionProxies (one stdcall method, RecupererProxies).
const TDeclarationInterface& DeclarationServiceGestionProxies();

// Registers its proxy in the list it serves, with the client mask TypesClientsGestionProxies.
class TServiceGestionProxies : public TServiceInvocable, public IServiceGestionProxies {
  ORB_INTERFACES(TServiceInvocable, IServiceGestionProxies)
 public:
  explicit TServiceGestionProxies(TListeProxiesServicesInvocables* AListe) : TServiceInvocable(AListe) {}
  void RecupererProxies(uint32_t ATypeDeClient, TypeTableauProxies& ATableauProxies,
                        TRef<IGestionDonneesAnnexes>& AGestion) override;

 protected:
  ~TServiceGestionProxies() override = default;
  void DeclarerProxies() override;
};

// The server's proxy list: a new network identifier, and the proxy-management service on itself.
class TListeProxiesServicesApplicatifServeur : public TListeProxiesServicesInvocables {
 public:
  TListeProxiesServicesApplicatifServeur();
};
