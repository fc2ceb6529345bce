#pragma once
// The transaction of a service call, and the local service proxy.
//
// Every call of a user-base service that a peer makes runs inside one transaction of the user
// base: committed when the call returns, rolled back when it raises. A peer may ask for a
// simulation, a transaction that is always rolled back; the request travels as the call's annex
// data, either empty or the ten ASCII bytes "SIMULATION". TGestionDonneesAnnexesBaseXi is the
// annex-data manager of a proxy list (IGestionDonneesAnnexes): on the calling side it produces the
// annex data (a caller that runs inside a simulation passes the simulation on), on the receiving
// side it turns them into a transaction of its base of tables, and ends that transaction after the
// call. The base's side effects (file rewrite, announcements to subscribers and peers) follow the
// transaction: they happen after the outermost commit and never on a rollback or in a simulation.
//
// TProxyServiceLocal is the proxy of a service that may only be called inside this process: a call
// that would go to a peer, or that comes from one, is refused.
//
// The helpers shared by the user-base services are here too: the transactional service base
// (proxy list and base of tables), the user-base service base, and the checks that an article
// may be modified or deleted.

#include "base_xi.h"
#include "chaines_ressources.h"
#include "objet_serialisable.h"
#include "ordres_services.h"
#include "proxies_services.h"
#include "proxy_generique.h"
#include "service_invocable.h"
#include "transaction_base.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TBaseXiUtilisateurs;
class TXi;

ORB_CHAINE_RESSOURCE(GestionDonneesAnnexesBaseXi_RS_FormatInconnu, "GestionDonneesAnnexesBaseXi",
                     "GestionDonneesAnnexesBaseXi_RS_FormatInconnu",
                     "Le serveur a reçu des données dans un format inconnu");
// Journalled when the rollback of a failed call fails in turn.
ORB_CHAINE_RESSOURCE(GestionDonneesAnnexesBaseXi_RS_EchecAnnulation, "GestionDonneesAnnexesBaseXi",
                     "GestionDonneesAnnexesBaseXi_RS_EchecAnnulation",
                     "Échec de l'annulation de la transaction d'un appel de service");
ORB_CHAINE_RESSOURCE(ProxyServiceLocal_RS_InvocationDistanteInterdite, "ProxyServiceLocal",
                     "ProxyServiceLocal_RS_InvocationDistanteInterdite",
                     "L'invocation à distance n'est pas autorisée pour ce type de service");

// The name under which the base of tables is offered to readers by the serialisation context.
inline const QString NomContexteBaseXi = QStringLiteral("BaseXi");

class TGestionDonneesAnnexesBaseXi : public TObjetSerialisable, public IGestionDonneesAnnexes {
  ORB_INTERFACES(TObjetSerialisable, IGestionDonneesAnnexes)
  ORB_CLASSE(TGestionDonneesAnnexesBaseXi)
 public:
  // The virtual constructor (an object read back from a stream): no base until its content is read.
  explicit TGestionDonneesAnnexesBaseXi(bool ALibererAZero = true);
  // Over a base of tables (not owned), freed at zero.
  explicit TGestionDonneesAnnexesBaseXi(TBaseXi* ABaseXi);

  TBaseXi* GetBaseXi() const { return FBaseXi; }

  // "SIMULATION" when the current transaction of the base is a simulation, else empty.
  QByteArray GetDonneesAnnexes() override;
  // Empty: a transaction; exactly "SIMULATION": a simulation; anything else raises
  // GestionDonneesAnnexesBaseXi_RS_FormatInconnu and opens nothing. Answers the transaction
  // (an ITransactionBase). Without a base or a transaction provider, EInvalidOperation.
  TRef<IInterface> DebuterInvocation(const QByteArray& ADonneesAnnexes) override;
  // Commits when the call succeeded and the transaction is not a simulation; rolls back in every
  // other case. Nil does nothing; a transaction already ended is left as it is.
  void TerminerInvocation(IInterface* ATransaction, bool ASucces) override;

  // Writes no content of its own.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;
  // Takes the base from the formatter's serialisation context ("BaseXi"); nil when absent.
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TGestionDonneesAnnexesBaseXi() override = default;

 private:
  TBaseXi* FBaseXi = nullptr;
};

// The proxy of a service callable only in this process. Callers in the process reach the service
// through the proxy list (the proxy's target); a call that would be carried to a peer, and a call
// that arrives from a peer, raise ProxyServiceLocal_RS_InvocationDistanteInterdite.
class TProxyServiceLocal : public TProxyAutoServiceInvocable {
  ORB_CLASSE(TProxyServiceLocal)
 public:
  // Empty, to be read from a stream.
  explicit TProxyServiceLocal(bool ALibererAZero = true) : TProxyAutoServiceInvocable(ALibererAZero) {}
  explicit TProxyServiceLocal(const TDeclarationInterface& ADeclaration) : TProxyAutoServiceInvocable(ADeclaration) {}

  void InvoquerADistance(int32_t AIndiceMethode, TBlocArguments& APile) override;
  void Invoquer(int32_t AIndiceMethode, IInterface* AContexte, const QByteArray& AParametres,
                QByteArray& AResultats) override;

 protected:
  ~TProxyServiceLocal() override = default;
};

// ---------------------------------------------------------------------------------------------
// Helpers of the user-base services

// An invocable service over a proxy list that can open a transaction on its base of tables.
class TServicesBaseTransactionnel : public TServiceInvocable {
 public:
  TServicesBaseTransactionnel(TListeProxiesServicesInvocables* AListe, TBaseXi* ABaseXi)
      : TServiceInvocable(AListe), FBaseXiTransactions(ABaseXi) {}

  // A transaction on the service's base, a simulation when asked; it becomes the current one.
  TRef<ITransactionBase> CreerTransaction(bool ASimulation);
  TBaseXi* BaseXiTransactions() const { return FBaseXiTransactions; }

 protected:
  ~TServicesBaseTransactionnel() override = default;

 private:
  TBaseXi* FBaseXiTransactions;
};

// The base of the user-base services: the proxy list, then the user base it works on.
class TServiceBaseUtilisateurs : public TServicesBaseTransactionnel {
 public:
  TServiceBaseUtilisateurs(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI);

  TBaseXiUtilisateurs* BaseXiUTI() const { return FBaseXiUTI; }

 protected:
  ~TServiceBaseUtilisateurs() override = default;

 private:
  TBaseXiUtilisateurs* FBaseXiUTI;
};

// The article must exist and the table must accept its modification (respectively its deletion);
// otherwise an EResultat carrying a TResultatBaseArticleParDefaut for the table is raised.
void VerifierModificationAutorisee(TXi* ATable, uint32_t ANumero);
void VerifierSuppressionAutorisee(TXi* ATable, uint32_t ANumero);

// The identifier of the online-service account service.
inline constexpr TGUID IdServiceTessaly = TGUID::Depuis("{F22501D4-FC89-4685-B4D1-AE613E5A7BC7}");

// The online-service account service of a proxy list, as the interface I (nil when the list
// has none or the service does not answer I).
template <class I = IInterface>
TRef<I> GetServiceTessaly(TListeProxiesServicesInvocables* AListe) {
  if (!AListe || !AListe->ProxyRecense(IdServiceTessaly)) return nullptr;
  return Supports<I>(AListe->GetService(IdServiceTessaly));
}

void EnregistrerTransactionAppelService();
