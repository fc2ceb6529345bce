/*
 * Runs the application services: a process-wide events manager for their notifications, the base
 * service with its run guard and its activation and error events, services over object lists or
 * interface lists, and a registry of six lists by kind and priority that the application walks.
 * Registry lists and the events manager are made on first need and freed by a finalisation
 * registered when they are made. The facades reach one service through a getter function that may
 * create it.
 */
#include "services_application.h"

#include <array>
#include <exception>
#include <memory>

// --- Events manager ---

namespace {
std::unique_ptr<TMulticastEventsManager> GEvenements;

void FinaliserEvenements() { GEvenements.reset(); }
constexpr TypeClasseFinalisable ClasseEvenements{"TGestionnaireEvenementsApplication", &FinaliserEvenements};
}  // namespace

TMulticastEventsManager* GestionnaireEvenementsApplication() { return GEvenements.get(); }

void CreerGestionnaireEvenementsApplication() {
  // Calling again changes nothing: the manager and its finalisation are made only once.
  if (GEvenements) return;
  GEvenements = std::make_unique<TMulticastEventsManager>();
  TClasseFinalisable::InscrireFinalisation(ClasseEvenements);
}

// --- TServiceVelmora ---

TServiceVelmora::TServiceVelmora(const QString& ANom, TStockageDonnees* AStockage)
    : TObjetInterfacable(false), FNom(ANom), FStockage(AStockage) {}

TServiceVelmora::~TServiceVelmora() {
  FActif = false;
  // A storage whose owner is another object, or none, is left to that owner.
  if (FStockage && FStockage->Proprietaire() == this) delete FStockage;
  FStockage = nullptr;
}

void TServiceVelmora::SetActif(bool AActif) {
  // No event is raised when the state does not change.
  if (AActif == FActif) return;
  FActif = AActif;
  if (TMulticastEventsManager* e = GestionnaireEvenementsApplication())
    e->Event<TActivationServiceEvent>().Invoke(TRef<IServiceVelmora>(this));
}

void TServiceVelmora::Invoquer(TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  // A run started while the same service is already running returns at once with a nil error.
  if (FEnCours) return;
  // Held while the service runs: a handler may release it.
  TRef<IServiceVelmora> garde(this);
  FEnCours = true;
  try {
    if (FStockage) FStockage->Nettoyer();
    Travailler(AErreur);
  } catch (...) {
    // A service whose work raises is not left marked running: it runs again next time, and the
    // exception goes to the caller's handler.
    FEnCours = false;
    if (FInvoquerUneSeuleFois) SetActif(false);
    throw;
  }
  // The error event reaches handlers while the service is still marked running, so a handler that
  // invokes it again gets nothing.
  if (AErreur)
    if (TMulticastEventsManager* e = GestionnaireEvenementsApplication())
      e->Event<TErreurServiceEvent>().Invoke(TRef<IServiceVelmora>(this), AErreur);
  FEnCours = false;
  // A run-once service switches itself off after each run, with or without an error.
  if (FInvoquerUneSeuleFois) SetActif(false);
}

// --- TServiceObjets / TServiceInterfaces ---

TServiceObjets::TServiceObjets(const QString& ANom, TStockageDonnees* AStockage)
    : TServiceVelmora(ANom, AStockage ? AStockage : new TStockageObjetsParThread(this, false)) {}

TObjectList* TServiceObjets::Objets() {
  return Stockage() ? dynamic_cast<TObjectList*>(Stockage()->GetDonnees()) : nullptr;
}

bool TServiceObjets::Ajouter(TObject* AObjet) {
  TObjectList* l = Objets();
  // A duplicate or a missing list answers false and adds nothing.
  if (!l || l->IndexOf(AObjet) >= 0) return false;
  l->Add(AObjet);
  return true;
}

bool TServiceObjets::Enlever(TObject* AObjet) {
  TObjectList* l = Objets();
  if (!l || l->IndexOf(AObjet) < 0) return false;
  l->Extract(AObjet);
  return true;
}

int TServiceObjets::Chercher(TObject* AObjet) {
  TObjectList* l = Objets();
  return l ? l->IndexOf(AObjet) : -1;
}

TServiceInterfaces::TServiceInterfaces(const QString& ANom, TStockageDonnees* AStockage)
    : TServiceVelmora(ANom, AStockage ? AStockage : new TStockageInterfaces(this)) {}

TInterfaceList* TServiceInterfaces::Interfaces() {
  return Stockage() ? dynamic_cast<TInterfaceList*>(Stockage()->GetDonnees()) : nullptr;
}

namespace {
// The identity of an interface: its IInterface as the object answers it.
TRef<IInterface> Identite(const TRef<IInterface>& AInterface) { return Supports<IInterface>(AInterface); }
}  // namespace

bool TServiceInterfaces::Ajouter(const TRef<IInterface>& AInterface) {
  TInterfaceList* l = Interfaces();
  if (!l || !AInterface) return false;
  const TRef<IInterface> id = Identite(AInterface);
  // The test and the stored entry both use the object's IInterface, so adding one object through
  // two different interfaces keeps a single entry.
  if (l->IndexOf(id.get()) >= 0) return false;
  l->Add(id);
  return true;
}

bool TServiceInterfaces::Enlever(const TRef<IInterface>& AInterface) {
  TInterfaceList* l = Interfaces();
  if (!l || !AInterface) return false;
  const TRef<IInterface> id = Identite(AInterface);
  // True only when an entry was actually removed.
  return l->Remove(id.get()) >= 0;
}

// --- TServicesApplication ---

namespace {
using TypeListes = std::array<std::array<std::unique_ptr<TInterfaceList>, NombrePrioritesService>, 2>;
std::unique_ptr<TypeListes> GListes;

TypeListes& Listes() {
  // Both kinds times NombrePrioritesService lists are made together on first use, and their
  // finalisation is registered then.
  if (!GListes) {
    GListes = std::make_unique<TypeListes>();
    for (auto& genre : *GListes)
      for (auto& l : genre) l = std::make_unique<TInterfaceList>();
    TClasseFinalisable::InscrireFinalisation(TServicesApplication::Classe);
  }
  return *GListes;
}

// Out-of-range priorities are clamped: -1 gives 0, 5 gives 2, 1 stays 1.
int PrioriteValide(int APriorite) { return APriorite < 0 ? 0 : (APriorite >= NombrePrioritesService ? NombrePrioritesService - 1 : APriorite); }
}  // namespace

bool TServicesApplication::Ajouter(const TRef<IServiceVelmora>& AServiceVelmora, TypeGenreService AGenreService,
                                   int APriorite, bool AActiverService) {
  if (!AServiceVelmora) return false;
  // Removing first makes re-adding a move: a service sits in at most one list, and the answer
  // tells whether it was new.
  const bool etaitAbsent = !Enlever(AServiceVelmora);
  // Any kind other than S_OnIdle goes to the first row.
  Listes()[AGenreService == S_OnIdle ? 1 : 0][std::size_t(PrioriteValide(APriorite))]->Add(
      Supports<IInterface>(AServiceVelmora));
  if (AActiverService) AServiceVelmora->SetActif(true);
  return etaitAbsent;
}

bool TServicesApplication::Enlever(const TRef<IServiceVelmora>& AServiceVelmora) {
  // Before any list exists there is nothing to search, and none is made here.
  if (!AServiceVelmora || !GListes) return false;
  const TRef<IInterface> id = Supports<IInterface>(AServiceVelmora);
  for (auto& genre : *GListes)
    for (auto& l : genre)
      if (l->Remove(id.get()) >= 0) return true;
  return false;
}

void TServicesApplication::Invoquer(TypeGenreService AGenreService) {
  std::exception_ptr premiere;
  auto& genre = Listes()[AGenreService == S_OnIdle ? 1 : 0];
  for (auto& liste : genre) {
    const int nombre = liste->Count();
    // nombre limits the walk to the entries present at its start; the second bound ends it early
    // when a service removes entries, so with three entries where the second removes the third,
    // the walk stops after two.
    for (int i = 0; i < nombre && i < liste->Count(); ++i) {
      TRef<IServiceVelmora> s = Supports<IServiceVelmora>((*liste)[i]);
      if (!s || !s->GetActif()) continue;
      try {
        TRef<IErreur> erreur;
        s->Invoquer(erreur);
      } catch (...) {
        // Later exceptions are dropped; only the first is raised once the walk is over.
        if (!premiere) premiere = std::current_exception();
      }
    }
  }
  if (premiere) std::rethrow_exception(premiere);
}

void TServicesApplication::Arreter() {
  // Nothing to stop when no list was ever made.
  if (!GListes) return;
  for (auto& genre : *GListes)
    for (auto& l : genre)
      for (int i = 0; i < l->Count(); ++i)
        if (TRef<IServiceVelmora> s = Supports<IServiceVelmora>((*l)[i])) s->SetActif(false);
}

int TServicesApplication::Nombre(TypeGenreService AGenreService, int APriorite) {
  // Asking for a count makes the lists when they do not exist yet.
  return Listes()[AGenreService == S_OnIdle ? 1 : 0][std::size_t(PrioriteValide(APriorite))]->Count();
}

void TServicesApplication::Finaliser() { GListes.reset(); }

// --- Facades ---

QString TSingletonService::GetNom(TypeObtentionService AGetService) {
  // Reading the name creates the service.
  TRef<IServiceVelmora> s = AGetService(true);
  return s ? s->GetNom() : QString();
}

bool TSingletonService::GetServiceActif(TypeObtentionService AGetService) {
  // Reading the state never creates; a missing service counts as inactive.
  TRef<IServiceVelmora> s = AGetService(false);
  return s && s->GetActif();
}

void TSingletonService::SetServiceActif(TypeObtentionService AGetService, bool AServiceActif) {
  // The service is created only to switch it on: switching off one that does not exist does
  // nothing.
  if (TRef<IServiceVelmora> s = AGetService(AServiceActif)) s->SetActif(AServiceActif);
}

bool TSingletonService::GetInvoquerUneSeuleFois(TypeObtentionService AGetService) {
  TRef<IServiceVelmora> s = AGetService(false);
  return s && s->GetInvoquerUneSeuleFois();
}

void TSingletonService::SetInvoquerUneSeuleFois(TypeObtentionService AGetService, bool AUneSeuleFois) {
  // As with activation, only setting the flag to true creates the service.
  if (TRef<IServiceVelmora> s = AGetService(AUneSeuleFois)) s->SetInvoquerUneSeuleFois(AUneSeuleFois);
}

void TSingletonService::Invoquer(TypeObtentionService AGetService, TRef<IErreur>& AErreur) {
  AErreur = nullptr;
  // Invoking creates the service; AErreur stays nil when no service is answered.
  if (TRef<IServiceVelmora> s = AGetService(true)) s->Invoquer(AErreur);
}

bool TSingletonServiceObjets::Ajouter(TypeObtentionService AGetService, TObject* AObjet) {
  // Adding creates the service; removing and searching never do, and answer false or -1 without
  // one.
  TRef<IServiceObjets> s = Supports<IServiceObjets>(AGetService(true));
  return s && s->Ajouter(AObjet);
}

bool TSingletonServiceObjets::Enlever(TypeObtentionService AGetService, TObject* AObjet) {
  TRef<IServiceObjets> s = Supports<IServiceObjets>(AGetService(false));
  return s && s->Enlever(AObjet);
}

int TSingletonServiceObjets::Chercher(TypeObtentionService AGetService, TObject* AObjet) {
  TRef<IServiceObjets> s = Supports<IServiceObjets>(AGetService(false));
  return s ? s->Chercher(AObjet) : -1;
}

bool TSingletonServiceInterfaces::Ajouter(TypeObtentionService AGetService, const TRef<IInterface>& AInterface) {
  TRef<IServiceInterfaces> s = Supports<IServiceInterfaces>(AGetService(true));
  return s && s->Ajouter(AInterface);
}

bool TSingletonServiceInterfaces::Enlever(TypeObtentionService AGetService, const TRef<IInterface>& AInterface) {
  TRef<IServiceInterfaces> s = Supports<IServiceInterfaces>(AGetService(false));
  return s && s->Enlever(AInterface);
}
