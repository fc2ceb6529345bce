#pragma once
// Application services: units of background work that the application object runs on the main
// thread when it has nothing else to do. They are kept by kind (run when the loop is about to
// wait, or at the idle event) and by priority (0 first), can be switched on and off, can run once
// and switch themselves off, and report their errors through the application events.

#include "classe_finalisable.h"
#include "evenements_multicast.h"
#include "interface.h"
#include "liste_objets.h"
#include "objet_interfacable.h"
#include "resultat.h"
#include "stockage_donnees.h"

#include <QString>

#include <cstdint>

enum TypeGenreService : uint8_t { S_Defaut = 0, S_OnIdle = 1 };
inline constexpr int NombrePrioritesService = 3;

class IServiceVelmora : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1C4FC6CA-13B2-43DA-896D-A8534D13CB79}");
  virtual QString GetNom() = 0;
  virtual bool GetActif() = 0;
  virtual void SetActif(bool AActif) = 0;
  virtual bool GetInvoquerUneSeuleFois() = 0;
  virtual void SetInvoquerUneSeuleFois(bool AUneSeuleFois) = 0;
  // Runs the service once; AErreur receives its error (nil when all went well).
  virtual void Invoquer(TRef<IErreur>& AErreur) = 0;

 protected:
  ~IServiceVelmora() = default;
};

class IServiceObjets : public IServiceVelmora {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{18A42DF6-FD3A-42BE-91E2-A95F1291FFD6}");
  virtual bool Ajouter(TObject* AObjet) = 0;
  virtual bool Enlever(TObject* AObjet) = 0;
  virtual int Chercher(TObject* AObjet) = 0;

 protected:
  ~IServiceObjets() = default;
};

class IServiceInterfaces : public IServiceVelmora {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{F8BCB4C7-9BA5-4079-A002-0A0301413796}");
  virtual bool Ajouter(const TRef<IInterface>& AInterface) = 0;
  virtual bool Enlever(const TRef<IInterface>& AInterface) = 0;

 protected:
  ~IServiceInterfaces() = default;
};

// The application events of the services.
struct TActivationServiceEvent {
  using Signature = void(const TRef<IServiceVelmora>& AServiceVelmora);
};
struct TErreurServiceEvent {
  using Signature = void(const TRef<IServiceVelmora>& AServiceVelmora, const TRef<IErreur>& AResultat);
};
struct TErreurVerificationEvent {
  using Signature = void(const TRef<IErreur>& AErreur);
};

// The process-wide events manager of the services: made by the module's registration, freed at
// shutdown; nil outside that span.
TMulticastEventsManager* GestionnaireEvenementsApplication();
void CreerGestionnaireEvenementsApplication();

class TServiceVelmora : public TObjetInterfacable, public IServiceVelmora {
  ORB_INTERFACES(TObjetInterfacable, IServiceVelmora)
 public:
  // The service owns the storage when the storage names it as owner.
  TServiceVelmora(const QString& ANom, TStockageDonnees* AStockage);

  QString GetNom() override { return FNom; }
  bool GetActif() override { return FActif; }
  void SetActif(bool AActif) override;
  bool GetInvoquerUneSeuleFois() override { return FInvoquerUneSeuleFois; }
  void SetInvoquerUneSeuleFois(bool AUneSeuleFois) override { FInvoquerUneSeuleFois = AUneSeuleFois; }
  void Invoquer(TRef<IErreur>& AErreur) override;

  bool EnCours() const { return FEnCours; }
  TStockageDonnees* Stockage() const { return FStockage; }

 protected:
  ~TServiceVelmora() override;
  // The work of the service.
  virtual void Travailler(TRef<IErreur>& AErreur) = 0;

 private:
  QString FNom;
  bool FInvoquerUneSeuleFois = false;
  bool FEnCours = false;
  bool FActif = false;
  TStockageDonnees* FStockage;
};

// The operations of IServiceVelmora, given again by a service class that also implements an
// interface derived from it (that interface's copy of them must be implemented too).
#define ORB_OPERATIONS_SERVICE_VELMORA                                                                   \
  QString GetNom() override { return TServiceVelmora::GetNom(); }                                        \
  bool GetActif() override { return TServiceVelmora::GetActif(); }                                       \
  void SetActif(bool AActif) override { TServiceVelmora::SetActif(AActif); }                             \
  bool GetInvoquerUneSeuleFois() override { return TServiceVelmora::GetInvoquerUneSeuleFois(); }         \
  void SetInvoquerUneSeuleFois(bool AUneSeuleFois) override {                                            \
    TServiceVelmora::SetInvoquerUneSeuleFois(AUneSeuleFois);                                             \
  }                                                                                                      \
  void Invoquer(TRef<IErreur>& AErreur) override { TServiceVelmora::Invoquer(AErreur); }

// A service over a list of objects (not owned).
class TServiceObjets : public TServiceVelmora, public IServiceObjets {
  ORB_INTERFACES(TServiceVelmora, IServiceObjets)
 public:
  // Without a storage, the service makes one list per thread and owns it.
  TServiceObjets(const QString& ANom, TStockageDonnees* AStockage = nullptr);

  ORB_OPERATIONS_SERVICE_VELMORA

  // Appends unless present; true when appended.
  bool Ajouter(TObject* AObjet) override;
  // Takes the object out without freeing it; true when found.
  bool Enlever(TObject* AObjet) override;
  // Position, or -1.
  int Chercher(TObject* AObjet) override;

 protected:
  ~TServiceObjets() override = default;
  TObjectList* Objets();
};

// A service over a list of interfaces.
class TServiceInterfaces : public TServiceVelmora, public IServiceInterfaces {
  ORB_INTERFACES(TServiceVelmora, IServiceInterfaces)
 public:
  // Without a storage, the service makes one interface list for the process and owns it.
  TServiceInterfaces(const QString& ANom, TStockageDonnees* AStockage = nullptr);

  ORB_OPERATIONS_SERVICE_VELMORA

  bool Ajouter(const TRef<IInterface>& AInterface) override;
  bool Enlever(const TRef<IInterface>& AInterface) override;

 protected:
  ~TServiceInterfaces() override = default;
  TInterfaceList* Interfaces();
};

// The registry of the application services: six lists, by kind and priority.
class TServicesApplication : public TClasseFinalisable {
 public:
  // Moves the service to the list of the kind and priority (0 to 2) and activates it when asked.
  // True when it was not registered before.
  static bool Ajouter(const TRef<IServiceVelmora>& AServiceVelmora, TypeGenreService AGenreService, int APriorite,
                      bool AActiverService);
  // Removes it from the first list that holds it; true when found.
  static bool Enlever(const TRef<IServiceVelmora>& AServiceVelmora);
  // Runs the active services of the kind, priority 0, then 1, then 2, each list over the entries
  // it held when its walk began. The errors they answer are not kept. A service that raises does
  // not stop the walk: the first exception is raised again once every service has had its turn.
  static void Invoquer(TypeGenreService AGenreService);
  // Deactivates every registered service.
  static void Arreter();
  // The number of services in one list.
  static int Nombre(TypeGenreService AGenreService, int APriorite);

  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TServicesApplication", &Finaliser};
};

// Class-method access to one service made on demand. Each facade gives its own creation through
// a function answering the service (nil when it does not exist and ACreer is false).
using TypeObtentionService = TRef<IServiceVelmora> (*)(bool ACreer);

class TSingletonService : public TClasseFinalisable {
 public:
  static QString GetNom(TypeObtentionService AGetService);
  static bool GetServiceActif(TypeObtentionService AGetService);
  static void SetServiceActif(TypeObtentionService AGetService, bool AServiceActif);
  static bool GetInvoquerUneSeuleFois(TypeObtentionService AGetService);
  static void SetInvoquerUneSeuleFois(TypeObtentionService AGetService, bool AUneSeuleFois);
  static void Invoquer(TypeObtentionService AGetService, TRef<IErreur>& AErreur);
};

class TSingletonServiceObjets : public TSingletonService {
 public:
  static bool Ajouter(TypeObtentionService AGetService, TObject* AObjet);
  static bool Enlever(TypeObtentionService AGetService, TObject* AObjet);
  static int Chercher(TypeObtentionService AGetService, TObject* AObjet);
};

class TSingletonServiceInterfaces : public TSingletonService {
 public:
  static bool Ajouter(TypeObtentionService AGetService, const TRef<IInterface>& AInterface);
  static bool Enlever(TypeObtentionService AGetService, const TRef<IInterface>& AInterface);
};
