#pragma once
// The network bases of the process, by number, and the service that names the published one.
//
// TListeNetBases keeps one entry per base number: the network base and its in-memory tables, both
// owned, made by an instantiator (the list's default one unless another is given). Observers hear
// of each base made and freed through TPublisherListeBases, on a path of one element: the name of
// the event ("ELB_AjoutCreation", "ELB_Suppression"), with the entry as data. The process-wide list
// is TSingletonListeNetBases's, made on first request and freed with the other process-wide state.
//
// The base numbered 0 is the published one: its instantiator offers its services to the peers.
// IServiceBasePubliee gives peers the network identifier of its service proxies.

#include "chaines_ressources.h"
#include "classe_finalisable.h"
#include "instanciateur_base.h"
#include "publisher.h"
#include "service_invocable.h"

#include <QString>

#include <cstdint>
#include <vector>

class TBaseXi;
class TNetBase;

ORB_CHAINE_RESSOURCE(SBasePublieeIntrouvable, "ListeBases", "SBasePublieeIntrouvable", "Base publiée introuvable");
ORB_CHAINE_RESSOURCE(SListeBasesSansInstanciateur, "ListeBases", "SSansInstanciateur", "Aucun instanciateur de base");

enum TypeEvenementListeBase : int32_t {
  ELB_AjoutCreation,
  ELB_AjoutManuel,
  ELB_Suppression,
};

// Told of the in-memory tables of each base number (nil when the base is freed).
class IMajGlobalesTablesXi : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3C0B8E51-6A27-4F9D-B1E4-58D2A7C90F16}");
  virtual void MajGlobalesTablesXi(int32_t ANumero, TBaseXi* ABaseXi) = 0;

 protected:
  ~IMajGlobalesTablesXi() = default;
};

// Events on the path of one element, the event's name. The data of a notification is the entry
// (TypeCoupleBaseXiNetBase*).
class TPublisherListeBases : public TPublisher {
 public:
  // The path of the event; empty for a value outside the enumeration.
  static QStringList EvenementListeBases(TypeEvenementListeBase AEvenement);
  void NotifierEvenementListeBases(TypeEvenementListeBase AEvenement, TypeCoupleBaseXiNetBase* ACouple);
  // The event of that name (exact comparison), or -1.
  static int32_t QuelEvenementListeBases(const QString& AMorceauEvt);
};

class TListeNetBases : public TObject {
 public:
  // Over the default instantiator (may be nil: every Instancier must then give one).
  explicit TListeNetBases(IInstanciateurBase* AInstanciateur = nullptr);
  ~TListeNetBases() override;
  TListeNetBases(const TListeNetBases&) = delete;
  TListeNetBases& operator=(const TListeNetBases&) = delete;

  // Makes the base of that number with AInstanciateur (nil: the default one) and answers its network
  // base. A base already at that number is freed first (with its notification). Raises when no
  // instantiator is at hand or the number is negative.
  TNetBase* Instancier(int32_t ANumero, IInstanciateurBase* AInstanciateur = nullptr);
  // Nil beyond the array (and for a negative number).
  TNetBase* GetNetBase(int32_t ANumero) const;
  TBaseXi* GetBaseXi(int32_t ANumero) const;
  // The entry of that number; nil beyond the array.
  const TypeCoupleBaseXiNetBase* GetCouple(int32_t ANumero) const;
  // Frees the network base then the in-memory base of that number; the entry stays, empty.
  void FreeNetBase(int32_t ANumero);
  // Frees every base and empties the array, without notification.
  void Vider();
  // The number of the base, -1 when it is not in the list (also for nil).
  int32_t RangNetBase(const TNetBase* ANetBase) const;
  bool NetBaseAssignee(int32_t ANumero) const;
  bool NetBaseChargee(int32_t ANumero) const;
  // Assigned and its work session started.
  bool NetBaseModifiee(int32_t ANumero) const;
  // For a loaded base, else "": its file name without folder, its display name (the file name
  // without folder when it has none), the folder of its file with the trailing separator.
  QString NomFichierNetBase(int32_t ANumero) const;
  QString NomAffichageNetBase(int32_t ANumero) const;
  QString RepertoireNetBase(int32_t ANumero) const;
  // The first number without a network base; the array's length when every one has one.
  int32_t RangLibre() const;
  int32_t Nombre() const { return int32_t(FCouplesBases.size()); }
  // The default instantiator's published base; raises "Aucune base n'est publiée" when none.
  INetBaseFichier* GetNetBasePubliee() const;

  TRef<IInstanciateurBase> InstanciateurBase() const { return FInstanciateurBase; }
  void SetInstanciateurBase(IInstanciateurBase* AInstanciateur) { FInstanciateurBase = AInstanciateur; }
  TRef<IMajGlobalesTablesXi> MajGlobalesTablesXi() const { return FMajGlobalesTablesXi; }
  void SetMajGlobalesTablesXi(IMajGlobalesTablesXi* AMaj) { FMajGlobalesTablesXi = AMaj; }
  TPublisherListeBases* Publisher() { return &FPublisher; }

 private:
  void LibererCouple(TypeCoupleBaseXiNetBase& ACouple) noexcept;

  std::vector<TypeCoupleBaseXiNetBase> FCouplesBases;
  TRef<IInstanciateurBase> FInstanciateurBase;
  TPublisherListeBases FPublisher;
  TRef<IMajGlobalesTablesXi> FMajGlobalesTablesXi;
};

class TSingletonListeNetBases : public TClasseFinalisable {
 public:
  // The process-wide list, made on first request (without a default instantiator).
  static TListeNetBases* GetListeNetBases();
  static void Finaliser();
};

// The published base of the process: the network base numbered 0 of the process-wide list (nil when
// there is none).
TNetBase* GetNetBasePubliee();

// ---------------------------------------------------------------------------------------------

class IServiceBasePubliee : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{988F0D37-21DE-4D17-BADE-3E2A30EE991B}");
  virtual TGUID IdentifiantReseauBasePubliee() = 0;

 protected:
  ~IServiceBasePubliee() = default;
};

// The calling side of the service (through a generic proxy).
class TClientServiceBasePubliee : public TConcentrateurType<IServiceBasePubliee> {
 public:
  using TConcentrateurType::TConcentrateurType;
  TGUID IdentifiantReseauBasePubliee() override { return Appeler<&IServiceBasePubliee::IdentifiantReseauBasePubliee>(); }

 protected:
  ~TClientServiceBasePubliee() override = default;
};

// The declaration of IServiceBasePubliee as peers know it (one method, number 3 of the table).
const TDeclarationInterface& DeclarationServiceBasePubliee();

// A service that registers its automatic proxy for IServiceBasePubliee in its list.
class TServiceBasePubliee : public TServiceInvocable, public IServiceBasePubliee {
  ORB_INTERFACES(TServiceInvocable, IServiceBasePubliee)
 public:
  explicit TServiceBasePubliee(TListeProxiesServicesInvocables* AListe) : TServiceInvocable(AListe) {}

 protected:
  ~TServiceBasePubliee() override = default;
  void DeclarerProxies() override;
};

// What the published-base service asks of the manager of the user base: its network base (nil when
// it has none).
class IFournisseurNetBaseUtilisateurs : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{5E2D7A94-0C1B-4F63-8A5E-9B7C3D1F2E48}");
  virtual TNetBase* GetNetBaseUtilisateurs() = 0;

 protected:
  ~IFournisseurNetBaseUtilisateurs() = default;
};

class TServiceBasePublieeBaseUtilisateurs : public TServiceBasePubliee {
 public:
  TServiceBasePublieeBaseUtilisateurs(TListeProxiesServicesInvocables* AListe, IFournisseurNetBaseUtilisateurs* AGestion)
      : TServiceBasePubliee(AListe), FGestion(AGestion) {}

  // The network identifier of the user base's current list of service proxies; raises
  // "Base publiée introuvable" when the manager has no base (or the base no list).
  TGUID IdentifiantReseauBasePubliee() override;

 protected:
  ~TServiceBasePublieeBaseUtilisateurs() override = default;

 private:
  TRef<IFournisseurNetBaseUtilisateurs> FGestion;
};
