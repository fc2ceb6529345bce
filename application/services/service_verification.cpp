/*
 * Implements the verification service, a registry of IVerifiable interfaces whose run asks each
 * registered object to check itself with default options and merges their errors into one. The
 * process holds one such service, made on demand by TSingletonVerifiables, which also builds its
 * per-thread storage. A thread-local cache lets that storage find the calling thread's list again
 * without asking its base each time.
 */
#include "service_verification.h"

#include <atomic>

TRef<IOptionsVerification> CreerOptionsVerification(uint8_t AOptions) {
  return TRef<IOptionsVerification>(Creer<TImplOptionsVerification>(AOptions));
}

// Objects that do not answer IVerifiable are refused without touching the list, so Travailler only
// meets verifiers.
bool TServiceVerifiables::Ajouter(const TRef<IInterface>& AInterface) {
  if (!Supports<IVerifiable>(AInterface)) return false;
  return TServiceInterfaces::Ajouter(AInterface);
}

bool TServiceVerifiables::Enlever(const TRef<IInterface>& AInterface) {
  if (!Supports<IVerifiable>(AInterface)) return false;
  return TServiceInterfaces::Enlever(AInterface);
}

void TServiceVerifiables::Travailler(TRef<IErreur>& AErreur) {
  TRef<IErreur> resultat;
  if (TInterfaceList* l = Interfaces()) {
    // A copy: a verifier may register or unregister others while it checks.
    std::vector<TRef<IInterface>> verifiables;
    for (int i = 0; i < l->Count(); ++i) verifiables.push_back((*l)[i]);
    for (const TRef<IInterface>& i : verifiables) {
      TRef<IVerifiable> v = Supports<IVerifiable>(i);
      if (!v) continue;
      // Nil options let each verifier use its defaults; each error is merged into resultat, which
      // stays nil when every check passes.
      TRef<IErreur> erreur = v->Verifier(nullptr);
      AjouterResultatAErreur(erreur.get(), resultat, QStringLiteral("TServiceVerifiables.Verifier"));
    }
  }
  // The event goes out once per run with the merged error, and only when an events manager exists.
  if (resultat)
    if (TMulticastEventsManager* e = GestionnaireEvenementsApplication())
      e->Event<TErreurVerificationEvent>().Invoke(resultat);
  AErreur = resultat;
}

// --- TStockageVerifiablesParThread ---

namespace {
// Each storage takes the next value, the first being 1, so a blank cache with generation 0 never
// matches; a new storage built at a freed one's address gets another generation and misses the old
// entry.
std::atomic<uint64_t> GGenerationStockages{0};

struct TCacheThread {
  const void* Stockage = nullptr;
  uint64_t Generation = 0;
  TObject* Donnees = nullptr;
};
thread_local TCacheThread GCache;
}  // namespace

TStockageVerifiablesParThread::TStockageVerifiablesParThread(TObject* AProprietaire)
    : TStockageInterfacesParThread(AProprietaire), FGeneration(++GGenerationStockages) {}

TStockageVerifiablesParThread::~TStockageVerifiablesParThread() {
  FDestructionCommencee = true;
  // Only the destroying thread's cache is cleared here; other threads' entries no longer match any
  // later storage thanks to the generation.
  if (GCache.Stockage == this) GCache = TCacheThread{};
  LibererEntrees();
}

TObject* TStockageVerifiablesParThread::GetDonnees() {
  // While the storage is torn down, lookups skip the cache and never refill it.
  if (FDestructionCommencee) return TStockageInterfacesParThread::GetDonnees();
  if (GCache.Stockage == this && GCache.Generation == FGeneration && GCache.Donnees) return GCache.Donnees;
  TObject* d = TStockageInterfacesParThread::GetDonnees();
  GCache = TCacheThread{this, FGeneration, d};
  return d;
}

// --- TSingletonVerifiables ---

namespace {
TServiceVerifiables* GServiceVerifiables = nullptr;
}  // namespace

TRef<IServiceVelmora> TSingletonVerifiables::GetService(bool ACreer) {
  if (!GServiceVerifiables && ACreer) {
    // The service owns its storage: the storage is made first, then handed its owner.
    auto* stockage = new TStockageVerifiablesParThread(nullptr);
    GServiceVerifiables = Creer<TServiceVerifiables>(QStringLiteral("TSingletonVerifiables"), stockage);
    stockage->DefinirProprietaire(GServiceVerifiables);
    // Finalisation is registered once, together with the creation.
    TClasseFinalisable::InscrireFinalisation(Classe);
    TServicesApplication::Ajouter(TRef<IServiceVelmora>(static_cast<TServiceVelmora*>(GServiceVerifiables)), S_Defaut,
                                  0, false);
  }
  // Without a service and without ACreer, nothing is made.
  if (!GServiceVerifiables) return nullptr;
  return TRef<IServiceVelmora>(static_cast<TServiceVelmora*>(GServiceVerifiables));
}

void TSingletonVerifiables::Finaliser() {
  // The global is cleared before the service is unregistered and released, so GetService(false)
  // answers nil from here on.
  TServiceVerifiables* s = std::exchange(GServiceVerifiables, nullptr);
  if (!s) return;
  TServicesApplication::Enlever(TRef<IServiceVelmora>(static_cast<TServiceVelmora*>(s)));
  s->Liberer();
}
