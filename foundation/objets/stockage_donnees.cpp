/*
 * Implements the storages declared in the header. TStockageInterfaces keeps one interface list for
 * the process. TStockageParThread keeps one data entry per calling thread, found by a thread token
 * held as a weak_ptr, with the list guarded by a mutex. GetDonnees finds or creates the calling
 * thread's entry. Nettoyer takes out the entries of ended threads under the lock and frees their
 * data outside it, through the virtual release hooks. TStockage is a paged integer queue or stack,
 * and TPile is one process-wide TStockage in last-in-first-out mode, made once by Creer and freed
 * by the finalisation it registers.
 */
#include "stockage_donnees.h"

#include "classe_finalisable.h"
#include "jeton_thread.h"

TStockageInterfaces::TStockageInterfaces(TObject* AProprietaire)
    : TStockageDonnees(AProprietaire), FInterfaces(new TInterfaceList) {}

TStockageInterfaces::~TStockageInterfaces() { delete FInterfaces; }

TStockageParThread::TStockageParThread(TObject* AProprietaire) : TStockageDonnees(AProprietaire) {}

// Only this class's LibererDonnees is reached from here, because a base destructor no longer
// dispatches to a derived override; descendants therefore release their entries in their own
// destructors first, leaving this call an empty list.
TStockageParThread::~TStockageParThread() { LibererEntrees(); }

void TStockageParThread::LibererEntrees() {
  std::lock_guard verrou(FVerrou);
  // Each entry is released with two flags, whether it belongs to the calling thread and whether
  // its thread has ended, so an override can decide whether the objects inside go too.
  for (TObjetDeThread& e : FObjetsParThread)
    LibererDonnees(e.FObjet, plateforme::EstThreadCourant(e.FHandleThread), plateforme::EstThreadTermine(e.FHandleThread));
  FObjetsParThread.clear();
}

TObject* TStockageParThread::GetDonnees() {
  std::lock_guard verrou(FVerrou);
  // Linear search over one entry per thread that ever asked, until Nettoyer removes the ended
  // ones. CreerDonnees runs with the lock held, so it must not call back into this storage.
  for (const TObjetDeThread& e : FObjetsParThread)
    if (plateforme::EstThreadCourant(e.FHandleThread)) return e.FObjet;
  TObject* donnees = CreerDonnees();
  FObjetsParThread.push_back({plateforme::JetonThreadCourant(), donnees});
  return donnees;
}

void TStockageParThread::Nettoyer() {
  // The ended entries are collected under the lock and released after it is dropped, because the
  // object-list override of LibererDonneesThreadsTermines calls GetDonnees, which takes the same
  // lock.
  std::vector<TObject*> terminees;
  {
    std::lock_guard verrou(FVerrou);
    std::erase_if(FObjetsParThread, [&](const TObjetDeThread& e) {
      if (!plateforme::EstThreadTermine(e.FHandleThread)) return false;
      terminees.push_back(e.FObjet);
      return true;
    });
  }
  if (!terminees.empty()) LibererDonneesThreadsTermines(terminees);
}

int TStockageParThread::NombreThreads() {
  std::lock_guard verrou(FVerrou);
  return int(FObjetsParThread.size());
}

// The two flags are not used here; only the object lists look at them.
void TStockageParThread::LibererDonnees(TObject* ADonnees, bool, bool) { delete ADonnees; }

void TStockageParThread::LibererDonneesThreadsTermines(std::vector<TObject*>& ADonnees) {
  for (TObject* d : ADonnees) LibererDonnees(d, false, true);
}

TStockageObjetsParThread::TStockageObjetsParThread(TObject* AProprietaire, bool AOwnsObjects)
    : TStockageParThread(AProprietaire), FOwnsObjects(AOwnsObjects) {}

TStockageObjetsParThread::~TStockageObjetsParThread() { LibererEntrees(); }

TObject* TStockageObjetsParThread::CreerDonnees() { return new TObjectList(FOwnsObjects); }

void TStockageObjetsParThread::LibererDonnees(TObject* ADonnees, bool AEstThreadCourant, bool AThreadTermine) {
  auto* liste = static_cast<TObjectList*>(ADonnees);
  // Another thread still running keeps using its objects: only the list goes.
  if (!AEstThreadCourant && !AThreadTermine) liste->SetOwnsObjects(false);
  delete liste;
}

void TStockageObjetsParThread::LibererDonneesThreadsTermines(std::vector<TObject*>& ADonnees) {
  // With owning lists, the objects of ended threads move into the calling thread's own list, and
  // their old lists lose ownership before deletion, so the objects outlive their thread. Without
  // ownership only the lists are deleted.
  if (FOwnsObjects && !ADonnees.empty()) {
    auto* propre = static_cast<TObjectList*>(GetDonnees());
    for (TObject* d : ADonnees) {
      auto* liste = static_cast<TObjectList*>(d);
      for (TObject* o : liste->Elements()) propre->Add(o);
      liste->SetOwnsObjects(false);
    }
  }
  TStockageParThread::LibererDonneesThreadsTermines(ADonnees);
}

TStockage::TStockage(bool AStockageFILO) : FStockageFILO(AStockageFILO) {}

void TStockage::Add(int32_t AValeur) {
  ++FNombre;
  // Growth is page by page: the 11th Add makes FNombre 11 > 1*10, so a second page is counted, the
  // vector grows to 20 slots and the value goes at index 10.
  if (FNombre > FNbPages * TaillePage) {
    ++FNbPages;
    FTableStockage.resize(std::size_t(FNbPages * TaillePage));
  }
  FTableStockage[std::size_t(FNombre - 1)] = AValeur;
}

void TStockage::Add(const TStockage* AAutre) {
  if (!AAutre || AAutre == this) {
    if (AAutre == this) {  // appending a store to itself: copy first
      const std::vector<int32_t> copie(FTableStockage.begin(), FTableStockage.begin() + FNombre);
      for (int32_t v : copie) Add(v);
    }
    return;
  }
  for (int i = 0; i < AAutre->FNombre; ++i) Add(AAutre->FTableStockage[std::size_t(i)]);
}

int32_t TStockage::Extraire() {
  if (FNombre == 0) return 0;
  int32_t valeur;
  if (FStockageFILO) {
    valeur = FTableStockage[std::size_t(FNombre - 1)];
  } else {
    valeur = FTableStockage[0];
    // First-in-first-out shifts every remaining value down one slot, so each extraction costs the
    // current count.
    std::copy(FTableStockage.begin() + 1, FTableStockage.begin() + FNombre, FTableStockage.begin());
  }
  --FNombre;
  // A page is dropped once the count fits in one page fewer: with 2 pages and FNombre falling from
  // 11 to 10, 20 - 10 >= 10 holds and the vector shrinks to 10 slots; the last value out of one
  // page leaves 0 pages and an empty vector.
  if (FNbPages * TaillePage - TaillePage >= FNombre && FNbPages > 0) {
    --FNbPages;
    FTableStockage.resize(std::size_t(FNbPages * TaillePage));
  }
  return valeur;
}

void TStockage::Vider() {
  FNombre = 0;
  FNbPages = 0;
  FTableStockage.clear();
}

namespace {
TPile* GPile = nullptr;
}

TPile* TPile::Instance() { return GPile; }

void TPile::Creer() {
  // A second call keeps the existing instance and registers no second finalisation.
  if (GPile) return;
  GPile = new TPile;
  TClasseFinalisable::InscrireFinalisation({"TPile", &TPile::Finaliser});
}

void TPile::Finaliser() {
  // The pointer is reset, so Instance answers nil after shutdown.
  delete GPile;
  GPile = nullptr;
}
