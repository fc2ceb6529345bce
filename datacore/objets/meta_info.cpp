/*
 * Implements the meta-information registry and its helpers. Class descriptors walk up through
 * their parents to find a declared operation, and counted objects carry extensions keyed by GUID.
 * A single list, created on first use, maps GUIDs, names and classes to meta information; each
 * public TSingletonMetaInfo call builds a TVerrouMetaInfo around its access. The critical section
 * behind the lock creates its mutex on first entry and deletes it once finalisation has been
 * requested and the last holder leaves. Each change to the names known moves a global generation
 * counter on.
 */
#include "meta_info.h"

#include "chemins.h"

#include <algorithm>
#include <thread>

// --- Class descriptors ----------------------------------------------------------------------------

void TDescripteurClasse::AppelerDeclarerInstanciateurs(IMetaInfoClasse* AMetaInfo) const {
  // Walks from this class up through Parent to the nearest class that declares the operation. The
  // call passes this, not c, so an ancestor's declaration registers instanciators for the
  // descendant. Nothing happens when no class in the chain declares one.
  for (TClasse c = this; c; c = c->Parent)
    if (c->DeclarerInstanciateurs) {
      c->DeclarerInstanciateurs(this, AMetaInfo);
      return;
    }
}

// The same walk. The nearest declaring ancestor builds the meta information for this class.
TRef<IMetaInfoClasse> TDescripteurClasse::AppelerDeclarerMetaInfoClasse() const {
  for (TClasse c = this; c; c = c->Parent)
    if (c->DeclarerMetaInfoClasse) return c->DeclarerMetaInfoClasse(this);
  // A class without the operation (outside the serialisable families): its meta information alone.
  return TSingletonMetaInfo::GetMetaInfoClasse(this);
}

// Counted objects answer CommeInterface and TAvecInterface objects answer InterfaceObjet. Null and
// any other object answer nullptr.
IInterface* InterfaceInstance(TObject* AObjet) {
  if (!AObjet) return nullptr;
  if (auto* o = dynamic_cast<TObjetInterfacable*>(AObjet)) return o->CommeInterface();
  if (auto* a = dynamic_cast<TAvecInterface*>(AObjet)) return a->InterfaceObjet();
  return nullptr;
}

// Counted objects end through Liberer and are never deleted. Any other TObject is deleted. Null
// does nothing.
void LibererInstance(TObject* AObjet) {
  if (!AObjet) return;
  if (auto* o = dynamic_cast<TObjetInterfacable*>(AObjet)) {
    o->Liberer();
    return;
  }
  delete AObjet;
}

// --- Extensible objects ---------------------------------------------------------------------------

bool TObjetInterfacableExtensible::ChercherInterface(const TGUID& AIID, void** AObjet) {
  *AObjet = nullptr;
  // IInterfaceExtensible is answered first, then the object's own interfaces, then the extensions.
  // For an extension, the caller's reference is taken on the extension's object, not on this
  // owner.
  if (AIID == IInterfaceExtensible::IID) {
    *AObjet = static_cast<IInterfaceExtensible*>(this);
    _AddRef();
    return true;
  }
  if (TObjetInterfacable::ChercherInterface(AIID, AObjet)) return true;
  if (!FExtensions) return false;
  auto it = FExtensions->find(AIID);
  if (it == FExtensions->end()) return false;
  // The extension's counting is its owner's: one reference for the caller.
  it->second.FObjet->_AddRef();
  *AObjet = it->second.FInterface;
  return true;
}

// Refuses null, an uncounted object, an extension that does not support AGUID, a GUID already
// registered, and a SetConteneur refusal. On every path, including success, TRelache releases the
// reference QueryInterface took, so the map holds no reference of its own. The owner ends its
// extensions in its destructor instead.
bool TObjetInterfacableExtensible::AjouterExtension(const TGUID& AGUID, IAvecConteneur* AExtension) {
  if (!FExtensions) FExtensions = std::make_unique<std::unordered_map<TGUID, TExtension>>();
  if (!AExtension) return false;
  // The owner ends the life of its extensions: only counted objects can be one.
  auto* objet = dynamic_cast<TObjetInterfacable*>(AExtension);
  if (!objet) return false;
  void* interface = nullptr;
  if (AExtension->QueryInterface(AGUID, &interface) != S_OK || !interface) return false;
  // The reference just taken is released through the extension's own IInterface, whoever
  // counts it by then.
  struct TRelache {
    TObjetInterfacable* FObjet;
    ~TRelache() { FObjet->_Release(); }
  } relache{objet};
  if (FExtensions->contains(AGUID)) return false;
  if (!AExtension->SetConteneur(CommeInterface())) return false;
  FExtensions->emplace(AGUID, TExtension{interface, objet});
  return true;
}

// FExtensions is moved out first, so a ChercherInterface call during the releases finds no
// extension. An exception from one Liberer is swallowed so the others are still freed and the
// destructor does not throw.
TObjetInterfacableExtensible::~TObjetInterfacableExtensible() {
  if (!FExtensions) return;
  auto extensions = std::move(FExtensions);
  // The same extension may be registered under several GUIDs: each dies once.
  std::vector<TObjetInterfacable*> objets;
  for (auto& [guid, extension] : *extensions)
    if (std::find(objets.begin(), objets.end(), extension.FObjet) == objets.end()) objets.push_back(extension.FObjet);
  for (TObjetInterfacable* objet : objets) {
    try {
      objet->Liberer();
    } catch (...) {
    }
  }
}

// --- Meta information -----------------------------------------------------------------------------

const TDescripteurClasse TMetaInfo::DescripteurClasse{"TMetaInfo", &ClasseTObjetInterfacable, nullptr, nullptr, nullptr};
// The parent is TMetaInfo, so a walk up through Parent from here reaches TMetaInfo and then
// ClasseTObjetInterfacable.
const TDescripteurClasse TMetaInfoClasse::DescripteurClasse{"TMetaInfoClasse", &TMetaInfo::DescripteurClasse, nullptr,
                                                            nullptr, nullptr};

TMetaInfo::TMetaInfo(const TGUID& AGUID, bool AGuidAffecte, const QString& ANom)
    : TObjetInterfacableExtensible(true), FGuid(AGUID), FGuidAffecte(AGuidAffecte), FNom(ANom) {}

TRef<IMetaInfoClasse> TMetaInfo::GetMetaInfoClasse() { return TSingletonMetaInfo::GetMetaInfoClasse(ClassType()); }

// Class meta information starts with GUID_NULL, unassigned. It gets a GUID only when
// GetGuidMetaInfo asks for one.
TMetaInfoClasse::TMetaInfoClasse(const QString& ANom, const TRef<IMetaInfoClasse>& AParent, TClasse AClasse)
    : TMetaInfo(GUID_NULL, false, ANom), FClasse(AClasse), FParent(AParent) {}

// --- Factories ------------------------------------------------------------------------------------

TCustomInstanciateur::TCustomInstanciateur(TClasse AClasse) : TObjetInterfacable(true), FClasse(AClasse) {}

// Answers nullptr when Instancier gives no object or gives one that InterfaceInstance cannot turn
// into an interface.
TRef<IInterface> TCustomInstanciateur::InstancierInterface() {
  TObject* objet = Instancier();
  return TRef<IInterface>(InterfaceInstance(objet));
}

// --- Registry -------------------------------------------------------------------------------------

namespace {
// Moved on under the section by every change of the names known (see GenerationNoms).
std::atomic<uint64_t> GGenerationNoms{1};
void NomsChanges() { GGenerationNoms.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

// A GUID already known returns its entry unchanged, and ANom and AAlias are ignored. A new entry
// is listed under its GUID, its name and each alias. One key can list several entries;
// TModificationFuzz's entry, for example, is listed under "MZ".
TRef<IMetaInfo> TListeMetaInfo::GetMetaInfo(const TGUID& AGUID, const QString& ANom, const QStringList& AAlias) {
  auto it = FAssocGuidInterface.find(AGUID);
  if (it != FAssocGuidInterface.end()) return it->second;
  TRef<IMetaInfo> meta(static_cast<IMetaInfo*>(Creer<TMetaInfo>(AGUID, true, ANom)));
  FAssocGuidInterface.emplace(AGUID, meta);
  FAssocStringInterface[Cle(ANom)].push_back(meta);
  for (const QString& alias : AAlias) FAssocStringInterface[Cle(alias)].push_back(meta);
  NomsChanges();
  return meta;
}

// Answers from the per-class cache first. Failing that, it searches the entries under the class
// name for one whose GetClasse is AClasse. Otherwise it creates one, after its parent.
TRef<IMetaInfoClasse> TListeMetaInfo::GetMetaInfoClasse(TClasse AClasse) {
  if (!AClasse) return nullptr;
  if (auto trouvee = FParClasse.find(AClasse); trouvee != FParClasse.end()) return trouvee->second;
  const QString cle = Cle(AClasse->NomClasse());
  auto it = FAssocStringInterface.find(cle);
  if (it != FAssocStringInterface.end()) {
    for (const TRef<IMetaInfo>& meta : it.value()) {
      TRef<IMetaInfoClasse> classe = Supports<IMetaInfoClasse>(meta);
      if (classe && classe->GetClasse() == AClasse) {
        FParClasse.emplace(AClasse, classe);
        return classe;
      }
    }
  }
  // The recursion creates the whole chain up to the root, where GetMetaInfoClasse(nullptr) answers
  // nullptr for the parent.
  TRef<IMetaInfoClasse> parent = GetMetaInfoClasse(AClasse->Parent);
  TRef<IMetaInfoClasse> meta(static_cast<IMetaInfoClasse*>(Creer<TMetaInfoClasse>(cle, parent, AClasse)));
  FAssocStringInterface[cle].push_back(TRef<IMetaInfo>(meta));
  FParClasse.emplace(AClasse, meta);
  NomsChanges();
  return meta;
}

// Answers nullptr both for an unknown name and for a name shared by more than one entry, such as a
// class name also used as another entry's alias.
TRef<IMetaInfo> TListeMetaInfo::GetMetaInfoParNom(const QString& ANom) const {
  // A name read from outside never adds a key.
  auto it = FAssocStringInterface.constFind(Cle(ANom));
  if (it == FAssocStringInterface.constEnd() || it.value().size() != 1) return nullptr;
  return it.value().front();
}

// Meta information without ICacheGuid gets GUID_NULL. Otherwise the first call creates a GUID,
// stores it on the object and registers it, and later calls return the stored GUID.
TGUID TListeMetaInfo::GetGuidMetaInfo(IMetaInfo* AMetaInfo) {
  TRef<ICacheGuid> cache = Supports<ICacheGuid>(AMetaInfo);
  if (!cache) return GUID_NULL;
  if (cache->GetGuidAffecte()) return cache->GetGuid();
  const TGUID g = TVmFactoryGUID::CreateTGUID();
  cache->SetGuid(g);
  FAssocGuidInterface.emplace(g, TRef<IMetaInfo>(AMetaInfo));
  cache->SetGuidAffecte(true);
  return g;
}

// --- Critical section -----------------------------------------------------------------------------

TSectionCritiqueDifferee::~TSectionCritiqueDifferee() { delete FSection; }

// The caller counts itself as a holder first, so a concurrent Sortir cannot delete the section.
// Until Initialisee is set, each thread adds UnInitialisant; only a thread that found no other
// initialiser and no section creates the mutex, and the others yield and retry.
void TSectionCritiqueDifferee::Entrer() {
  FEtat.fetch_add(1);
  while (!(FEtat.load() & Initialisee)) {
    const uint32_t avant = FEtat.fetch_add(UnInitialisant);
    if ((avant & MasqueInitialisants) == 0 && !(avant & Initialisee)) {
      FSection = new std::recursive_mutex;
      FEtat.fetch_add(Initialisee);
    } else {
      std::this_thread::yield();
    }
    FEtat.fetch_sub(UnInitialisant);
  }
  FSection->lock();
}

void TSectionCritiqueDifferee::Sortir() {
  FSection->unlock();
  const uint32_t apres = FEtat.fetch_sub(1) - 1;
  // The state is exactly Initialisee | FinalisationDemandee only when no holder and no initialiser
  // remain. The exchange clears Initialisee and marks an initialiser in one step, so a concurrent
  // Entrer waits instead of creating a mutex while this one is deleted.
  if (apres == (Initialisee | FinalisationDemandee)) {
    uint32_t attendu = Initialisee | FinalisationDemandee;
    if (FEtat.compare_exchange_strong(attendu, FinalisationDemandee | UnInitialisant)) {
      delete FSection;
      FSection = nullptr;
      FEtat.fetch_sub(UnInitialisant);
    }
  }
}

// Only the first call marks finalisation. A later Sortir that leaves no holder deletes the mutex;
// otherwise the destructor does.
void TSectionCritiqueDifferee::Finaliser() {
  bool attendu = false;
  if (!FFinalisationFaite.compare_exchange_strong(attendu, true)) return;
  FEtat.fetch_add(FinalisationDemandee);
}

// --- Singleton ------------------------------------------------------------------------------------

namespace {
TListeMetaInfo* GListe = nullptr;

TSectionCritiqueDifferee& Section() {
  // Constant-initialised: costs nothing until first entered.
  static TSectionCritiqueDifferee section;
  return section;
}

}  // namespace

// Created on first use, with its finalisation registered at the same time. After Finaliser clears
// GListe, the next call creates a fresh list.
TListeMetaInfo& TSingletonMetaInfo::Liste() {
  if (!GListe) {
    GListe = new TListeMetaInfo;
    InscrireFinalisation(Classe);
  }
  return *GListe;
}

TRef<IMetaInfo> TSingletonMetaInfo::GetMetaInfo(const TGUID& AGUID, const QString& ANom, const QStringList& AAlias) {
  TVerrouMetaInfo verrou;
  return Liste().GetMetaInfo(AGUID, ANom, AAlias);
}

TRef<IMetaInfoClasse> TSingletonMetaInfo::GetMetaInfoClasse(TClasse AClasse) {
  TVerrouMetaInfo verrou;
  return Liste().GetMetaInfoClasse(AClasse);
}

TRef<IMetaInfo> TSingletonMetaInfo::GetMetaInfoParNom(const QString& ANom) {
  TVerrouMetaInfo verrou;
  return Liste().GetMetaInfoParNom(ANom);
}

TGUID TSingletonMetaInfo::GetGuidMetaInfo(IMetaInfo* AMetaInfo) {
  TVerrouMetaInfo verrou;
  return Liste().GetGuidMetaInfo(AMetaInfo);
}

// A relaxed read. It tells callers that names changed, not which names.
uint64_t TSingletonMetaInfo::GenerationNoms() { return GGenerationNoms.load(std::memory_order_relaxed); }

void TSingletonMetaInfo::EntrerSectionCritique() { Section().Entrer(); }
void TSingletonMetaInfo::SortirSectionCritique() { Section().Sortir(); }
void TSingletonMetaInfo::FinaliserSectionCritique() { Section().Finaliser(); }

// The list is detached inside the section, and the generation moves on because every name is gone.
// An exception from the deletion is swallowed so the section is still left and its finalisation
// requested.
void TSingletonMetaInfo::Finaliser() {
  Section().Entrer();
  TListeMetaInfo* liste = GListe;
  GListe = nullptr;
  NomsChanges();
  try {
    delete liste;
  } catch (...) {
  }
  Section().Sortir();
  Section().Finaliser();
}

// Looks the name up by GetMetaInfoParNom, so an unknown or shared name gives nullptr.
TRef<IMetaInfoClasse> ChercherClasseAttendue(const QString& ANom, TClasse AClasseAttendue) {
  return ClasseAttendue(TSingletonMetaInfo::GetMetaInfoParNom(ANom).get(), AClasseAttendue);
}

// Answers nullptr unless the meta information is a class entry with an instanciator and, when
// AClasseAttendue is given, has a class that inherits from it.
TRef<IMetaInfoClasse> ClasseAttendue(IMetaInfo* AMetaInfo, TClasse AClasseAttendue) {
  TRef<IMetaInfoClasse> classe = Supports<IMetaInfoClasse>(AMetaInfo);
  if (!classe) return nullptr;
  if (!Supports<IInstanciateur>(classe)) return nullptr;
  if (AClasseAttendue && !(classe->GetClasse() && classe->GetClasse()->HeriteDe(AClasseAttendue))) return nullptr;
  return classe;
}
