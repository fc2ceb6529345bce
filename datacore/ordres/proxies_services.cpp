/*
 * Implements the trace-information format, the service proxy base, the proxy list and the
 * mutual-reference registry. A proxy list keeps its proxies in a vector, in registration order,
 * and keeps a hash map from each service GUID to that proxy's position; every change must keep the
 * two in step. An incoming call goes through InvoquerViaProxy: it finds the proxy, opens a frame
 * through the annex-data manager, invokes, and closes the frame with a success flag. Each link
 * counts itself into its registry when built, and the destructor of the last link deletes the
 * registry.
 */
#include "proxies_services.h"

#include "chemins.h"
#include "format.h"

// --- Trace-information format ---------------------------------------------------------------------

const TDescripteurClasse ClasseTFSTraceInfoInvocation{"TFSTraceInfoInvocation", &ClasseTFSComplet, nullptr, nullptr,
                                                      nullptr};

TClasse TFSTraceInfoInvocation::ClasseFormat() const { return &ClasseTFSTraceInfoInvocation; }

// The instance is a function-local static, so it is built on the first call and every call returns
// the same address.
TypeClasseFormatSerialisation TFSTraceInfoInvocation::Classe() {
  static const TFSTraceInfoInvocation instance;
  return &instance;
}

// An object that supports neither interface writes nothing. The complete form is written with this
// format, so objects nested inside it go through this method too.
void TFSTraceInfoInvocation::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const {
  if (TRef<IFSTraceInfoInvocation> trace = Supports<IFSTraceInfoInvocation>(AObjet))
    trace->SerialiserTraceInfo(AFormatter);
  else if (TRef<IFSComplet> complet = Supports<IFSComplet>(AObjet))
    complet->Serialiser(AFormatter, Classe());
}

// Trace information is written only, so reading consumes nothing.
void TFSTraceInfoInvocation::Deserialiser(IInterface*, IFormatter*) const {}

// --- Proxies --------------------------------------------------------------------------------------

ORB_DEFINIR_CLASSE(TProxyServiceInvocable, TObjetSerialisable, nullptr)

void TProxyServiceInvocable::Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  // The base data comes before the GUID, so Deserialiser must read in the same order.
  TObjetSerialisable::Serialiser(AFormatter, AFormat);
  AFormatter->WriteGUID(FService);
}

void TProxyServiceInvocable::Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) {
  TObjetSerialisable::Deserialiser(AFormatter, AFormat);
  AFormatter->ReadGUID(FService);
}

// Only the class name and the service GUID are written here: the target and the invoker do not
// appear.
void TProxyServiceInvocable::SerialiserTraceInfo(IFormatter* AFormateur) {
  AFormateur->DebutEcritureElement(QStringLiteral("Classe"));
  AFormateur->WriteString(ClassType()->NomClasse());
  AFormateur->FinEcritureElement();
  AFormateur->DebutEcritureElement(QStringLiteral("Service"));
  AFormateur->WriteGUID(FService);
  AFormateur->FinEcritureElement();
}

void TProxyServiceInvocable::InvoquerViaInvocateur(int32_t AIndiceMethode, const QByteArray& AParametres,
                                                   QByteArray& AResultats) {
  // Held for the whole call: the invoker may be replaced meanwhile.
  TRef<IInvocateurService> invocateur = FInvocateur;
  if (!invocateur) throw Exception(Format(LireChaine(SServiceSansInvocateur), FService.VersTexte()));
  // The results are collected in a local and moved out only after the invoker returns. A throwing
  // invoker therefore leaves AResultats unchanged.
  QByteArray resultats;
  invocateur->InvoquerService(FService, AIndiceMethode, AParametres, resultats);
  AResultats = std::move(resultats);
}

// --- Proxy lists ----------------------------------------------------------------------------------

TListeProxiesServicesInvocables::TListeProxiesServicesInvocables()
    : TListeProxiesServicesInvocables(TVmFactoryGUID::CreateTGUID()) {}

TListeProxiesServicesInvocables::TListeProxiesServicesInvocables(const TGUID& AIdentifiantReseau)
    : FIdentifiantReseau(AIdentifiantReseau) {}

// The returned pointer points into FProxies. It stays valid only until FProxies next changes,
// because an append can reallocate and an erase shifts entries.
const TRef<IProxyServiceInvocable>* TListeProxiesServicesInvocables::Chercher(const TGUID& AService) const {
  auto it = FPositions.find(AService);
  return it == FPositions.end() ? nullptr : &FProxies[it->second].second;
}

// The pointer converts to bool: true only when the map has an entry.
bool TListeProxiesServicesInvocables::ProxyRecense(const TGUID& AService) const { return Chercher(AService); }

TRef<IProxyServiceInvocable> TListeProxiesServicesInvocables::GetProxy(const TGUID& AService) const {
  if (const TRef<IProxyServiceInvocable>* proxy = Chercher(AService)) return *proxy;
  throw Exception(Format(LireChaine(SServiceNonRecense), AService.VersTexte()));
}

void TListeProxiesServicesInvocables::SetProxy(const TGUID& AService, IProxyServiceInvocable* AProxy) {
  auto it = FPositions.find(AService);
  if (AProxy) {
    if (it != FPositions.end()) {
      // A replacement keeps its vector slot, so FPositions needs no update.
      FProxies[it->second].second = AProxy;
    } else {
      FProxies.emplace_back(AService, TRef<IProxyServiceInvocable>(AProxy));
      // After emplace_back the new entry sits at size() - 1.
      FPositions.emplace(AService, FProxies.size() - 1);
    }
    return;
  }
  if (it == FPositions.end()) return;
  const std::size_t position = it->second;
  FPositions.erase(it);
  // The proxy is released once the list is consistent again (its release may run any code).
  TRef<IProxyServiceInvocable> retire = std::move(FProxies[position].second);
  FProxies.erase(FProxies.begin() + std::ptrdiff_t(position));
  // Erasing shifts every later entry down by one, so their positions are rewritten. For example,
  // with A, B and C at 0, 1 and 2, removing A leaves B at 0 and C at 1.
  for (std::size_t i = position; i < FProxies.size(); ++i) FPositions[FProxies[i].first] = i;
}

// An unknown service raises through GetProxy.
TRef<IInterface> TListeProxiesServicesInvocables::GetService(const TGUID& AService) const {
  TRef<IProxyServiceInvocable> proxy = GetProxy(AService);
  if (TRef<IInterface> cible = proxy->GetCible()) return cible;
  return proxy;
}

void TListeProxiesServicesInvocables::Vider() {
  // The proxies move into a local, so they are released only when the function returns, after both
  // containers are empty. clear() puts the moved-from vector into a known empty state.
  auto proxies = std::move(FProxies);
  FProxies.clear();
  FPositions.clear();
}

TypeTableauProxies TListeProxiesServicesInvocables::TableauProxies(uint32_t ATypeDeClient) const {
  TypeTableauProxies r;
  for (const auto& [service, proxy] : FProxies)
    if (proxy->GetTypesClients() & ATypeDeClient) r.push_back(proxy);
  return r;
}

void TListeProxiesServicesInvocables::InvoquerViaProxy(const TGUID& AService, int32_t AIndiceMethode,
                                                       QByteArray& AResultats, IInterface* AContexte,
                                                       const QByteArray& AParametres,
                                                       const QByteArray& ADonneesAnnexes, uint32_t) {
  // The proxy's mask is what the list advertises to a kind of client (TableauProxies), not who may
  // call: the service's own rules decide on the acting user.
  TRef<IProxyServiceInvocable> proxy = GetProxy(AService);

  // The manager is read once, so the same manager opens and closes the frame even if
  // SetGestionDonneesAnnexes runs during the call.
  TRef<IGestionDonneesAnnexes> gestion = FGestionDonneesAnnexes;
  TRef<IInterface> transaction;
  // If opening raises, the proxy is not invoked and no frame is closed.
  if (gestion) transaction = gestion->DebuterInvocation(ADonneesAnnexes);
  QByteArray resultats;
  try {
    proxy->Invoquer(AIndiceMethode, AContexte, AParametres, resultats);
  } catch (...) {
    if (gestion) gestion->TerminerInvocation(transaction.get(), false);
    throw;
  }
  // A throw while closing with true leaves AResultats unchanged.
  if (gestion) gestion->TerminerInvocation(transaction.get(), true);
  AResultats = std::move(resultats);
}

// --- Mutual references ----------------------------------------------------------------------------

TLienInterfaces::TLienInterfaces(TReferencementMutuelDInterfaces* AReferencement, const TGUID& AGuid)
    : TObjetInterfacable(true), FReferencement(AReferencement), FGuid(AGuid) {
  // This count is decremented in RetirerLien. It counts links made here whether or not they still
  // have an entry.
  ++FReferencement->FNombreMembres;
}

TLienInterfaces::~TLienInterfaces() {
  // FReferencement is nil once the registry's destructor has run, so a link can outlive its
  // registry without touching it.
  if (FReferencement && FReferencement->RetirerLien(this)) delete FReferencement;
}

TRef<IInterface> TLienInterfaces::GetInterfaceLiee(const TGUID& AGuid) {
  if (!FReferencement) return nullptr;
  TLienInterfaces* lien = FReferencement->ChercherLien(AGuid);
  return lien ? lien->GetInterface() : nullptr;
}

void TLienInterfaces::SetInterfaceLiee(const TGUID& AGuid, IInterface* AInterface) {
  if (!FReferencement) return;
  if (TLienInterfaces* lien = FReferencement->ChercherLien(AGuid)) lien->SetInterface(AInterface);
}

TReferencementMutuelDInterfaces::~TReferencementMutuelDInterfaces() {
  // Only a maker deleting a registry early gets here with links alive: they leave it.
  for (auto& [guid, lien] : FAssociations) lien->FReferencement = nullptr;
}

TLienInterfaces* TReferencementMutuelDInterfaces::ChercherLien(const TGUID& AGuid) const {
  auto it = FAssociations.find(AGuid);
  return it == FAssociations.end() ? nullptr : it->second;
}

TRef<ILienInterfaces> TReferencementMutuelDInterfaces::GetLienInterfaces(const TGUID& AGuid) {
  if (TLienInterfaces* lien = ChercherLien(AGuid)) return lien;
  // The constructor has already counted the link; the map holds a raw pointer, and the counted
  // reference is the one returned.
  TLienInterfaces* lien = Creer<TLienInterfaces>(this, AGuid);
  FAssociations.emplace(AGuid, lien);
  return lien;
}

void TReferencementMutuelDInterfaces::SetLienInterfaces(const TGUID& AGuid, TLienInterfaces* ALien) {
  if (ALien && ALien->FReferencement != this) throw EInvalidOperation(LireChaine(SLienAutreReferencement));
  auto it = FAssociations.find(AGuid);
  if (it != FAssociations.end()) {
    if (it->second == ALien) return;
    // The link displaced from AGuid keeps living without an entry and still counts toward the
    // registry's life.
    FAssociations.erase(it);
  }
  if (!ALien) return;
  auto ancien = FAssociations.find(ALien->FGuid);
  // The former GUID may already map to another link, so its entry is dropped only if it is still
  // this one. For example, L at G1 with SetLienInterfaces(G2, L): G1's entry goes, L's GUID
  // becomes G2, and L is registered there.
  if (ancien != FAssociations.end() && ancien->second == ALien) FAssociations.erase(ancien);
  ALien->FGuid = AGuid;
  FAssociations.emplace(AGuid, ALien);
}

bool TReferencementMutuelDInterfaces::RetirerLien(TLienInterfaces* ALien) {
  auto it = FAssociations.find(ALien->FGuid);
  // A link that was displaced or moved may no longer own the entry under its GUID, so the entry is
  // removed only if it points to this link.
  if (it != FAssociations.end() && it->second == ALien) FAssociations.erase(it);
  return --FNombreMembres == 0;
}
