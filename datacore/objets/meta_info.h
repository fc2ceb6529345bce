#pragma once
// Meta information: the process-wide registry that names every serialisable class, typed-parameter
// type and order of the system, and finds it again by GUID, by name (as a reader of a stream does)
// or by class. Meta information objects are extensible: factories (IInstanciateur) and other
// helpers hang on them as extensions found by interface GUID.
//
// Classes are known through their class descriptors (descripteur_classe.h).

#include "classe_finalisable.h"
#include "descripteur_classe.h"
#include "objet_interfacable.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <unordered_map>
#include <vector>

// What a class reached through a descriptor adds to its declaration: its descriptor and, on each
// instance, its class. Used inside the class body.
#define ORB_CLASSE(T)                                                     \
 public:                                                                  \
  static const TDescripteurClasse DescripteurClasse;                      \
  TClasse ClassType() const override { return &T::DescripteurClasse; }   \
                                                                          \
 private:

// The virtual constructor given to a descriptor: a counted object created through Creer<T>.
template <class T>
TObject* ConstruireObjet(bool ALibererAZero) {
  return Creer<T>(ALibererAZero);
}

// An object created by a factory that is not a counted object (the serialisable exceptions) gives
// its IInterface through this.
class TAvecInterface {
 public:
  virtual IInterface* InterfaceObjet() = 0;

 protected:
  ~TAvecInterface() = default;
};

// The IInterface of an instance created by a factory (nil for nil or for an object without one).
IInterface* InterfaceInstance(TObject* AObjet);
// Frees an instance created by a factory that its creator owns (free at zero false).
void LibererInstance(TObject* AObjet);

// ----------------------------------------------------------------------------------------------
// Interfaces

class IInterfaceExtensible : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{E9500582-8844-43F5-AF12-3923B0E5892D}");
  virtual bool AjouterExtension(const TGUID& AGUID, IAvecConteneur* AExtension) = 0;

 protected:
  ~IInterfaceExtensible() = default;
};

class IMetaInfo : public IInterfaceExtensible {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{BD0B6898-ECD0-4D46-A6B3-E849B318AFCF}");
  virtual QString GetNom() = 0;

 protected:
  ~IMetaInfo() = default;
};

class IMetaInfoClasse : public IMetaInfo {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{1032C9E9-1AF3-4EB9-BB34-476839E930CA}");
  virtual TClasse GetClasse() = 0;
  virtual TRef<IMetaInfoClasse> GetMetaInfoParent() = 0;

 protected:
  ~IMetaInfoClasse() = default;
};

class IAvecMetaInfoClasse : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{754F21B9-99BF-4CA4-99E3-26A933E11CAA}");
  virtual TRef<IMetaInfoClasse> GetMetaInfoClasse() = 0;

 protected:
  ~IAvecMetaInfoClasse() = default;
};

class ICacheGuid : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{47298CCE-EEB3-4DE8-9E02-82E05759F2D2}");
  virtual TGUID GetGuid() = 0;
  virtual void SetGuid(const TGUID& AGUID) = 0;
  virtual bool GetGuidAffecte() = 0;
  virtual void SetGuidAffecte(bool AValeur) = 0;

 protected:
  ~ICacheGuid() = default;
};

class IInstanciateur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{5449CB8D-ED4A-4D07-BB78-D8E2E1175E9C}");
  // A new instance; its creator owns it unless its class frees it at zero.
  virtual TObject* Instancier() = 0;
  // The same as IInterface, nil when Instancier answered nil.
  virtual TRef<IInterface> InstancierInterface() = 0;

 protected:
  ~IInstanciateur() = default;
};

// ----------------------------------------------------------------------------------------------
// Extensible objects

// A counted object that also answers, for an interface its class lacks, the extension registered
// under that GUID. Extensions are counted objects attached to their owner: their references are
// the owner's, and each dies with the owner.
class TObjetInterfacableExtensible : public TObjetInterfacable, public IInterfaceExtensible {
 public:
  using TObjetInterfacable::TObjetInterfacable;

  int32_t QueryInterface(const TGUID& AIID, void** AObjet) override { return TObjetInterfacable::QueryInterface(AIID, AObjet); }
  int32_t _AddRef() override { return TObjetInterfacable::_AddRef(); }
  int32_t _Release() override { return TObjetInterfacable::_Release(); }
  bool ChercherInterface(const TGUID& AIID, void** AObjet) override;

  // True when the extension was added: it implements the GUID, no extension holds the GUID yet,
  // and it was not attached to another owner. Refused otherwise, changing nothing.
  bool AjouterExtension(const TGUID& AGUID, IAvecConteneur* AExtension) override;

  std::size_t NombreExtensions() const { return FExtensions ? FExtensions->size() : 0; }

 protected:
  ~TObjetInterfacableExtensible() override;

 private:
  struct TExtension {
    void* FInterface;            // the extension's interface for the GUID, not counted
    TObjetInterfacable* FObjet;  // the extension itself
  };
  std::unique_ptr<std::unordered_map<TGUID, TExtension>> FExtensions;
};

// ----------------------------------------------------------------------------------------------
// Meta information

class TMetaInfo : public TObjetInterfacableExtensible, public ICacheGuid, public IAvecMetaInfoClasse, public IMetaInfo {
  ORB_INTERFACES(TObjetInterfacableExtensible, ICacheGuid, IAvecMetaInfoClasse, IMetaInfo)
 public:
  TMetaInfo(const TGUID& AGUID, bool AGuidAffecte, const QString& ANom);

  static const TDescripteurClasse DescripteurClasse;
  virtual TClasse ClassType() const { return &DescripteurClasse; }

  bool AjouterExtension(const TGUID& AGUID, IAvecConteneur* AExtension) override {
    return TObjetInterfacableExtensible::AjouterExtension(AGUID, AExtension);
  }
  QString GetNom() override { return FNom; }
  TGUID GetGuid() override { return FGuid; }
  void SetGuid(const TGUID& AGUID) override { FGuid = AGUID; }
  bool GetGuidAffecte() override { return FGuidAffecte; }
  void SetGuidAffecte(bool AValeur) override { FGuidAffecte = AValeur; }
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override;

 protected:
  ~TMetaInfo() override = default;

 private:
  TGUID FGuid;
  bool FGuidAffecte;
  QString FNom;
};

class TMetaInfoClasse : public TMetaInfo, public IMetaInfoClasse {
  ORB_INTERFACES(TMetaInfo, IMetaInfoClasse)
 public:
  TMetaInfoClasse(const QString& ANom, const TRef<IMetaInfoClasse>& AParent, TClasse AClasse);

  static const TDescripteurClasse DescripteurClasse;
  TClasse ClassType() const override { return &DescripteurClasse; }

  bool AjouterExtension(const TGUID& AGUID, IAvecConteneur* AExtension) override {
    return TMetaInfo::AjouterExtension(AGUID, AExtension);
  }
  QString GetNom() override { return TMetaInfo::GetNom(); }
  TClasse GetClasse() override { return FClasse; }
  TRef<IMetaInfoClasse> GetMetaInfoParent() override { return FParent; }

 protected:
  ~TMetaInfoClasse() override = default;

 private:
  TClasse FClasse;
  TRef<IMetaInfoClasse> FParent;
};

// ----------------------------------------------------------------------------------------------
// Factories

class TCustomInstanciateur : public TObjetInterfacable, public IInstanciateur {
  ORB_INTERFACES(TObjetInterfacable, IInstanciateur)
 public:
  explicit TCustomInstanciateur(TClasse AClasse);

  TObject* Instancier() override = 0;
  TRef<IInterface> InstancierInterface() override;
  TClasse Classe() const { return FClasse; }

 protected:
  ~TCustomInstanciateur() override = default;
  TClasse FClasse;
};

// ----------------------------------------------------------------------------------------------
// The registry

class TListeMetaInfo {
 public:
  TListeMetaInfo() = default;
  TListeMetaInfo(const TListeMetaInfo&) = delete;
  TListeMetaInfo& operator=(const TListeMetaInfo&) = delete;

  // The meta information of the GUID; when none, a new one registered under the GUID, under the
  // upper-cased name and under each upper-cased alias in order. A known GUID ignores name and
  // aliases.
  TRef<IMetaInfo> GetMetaInfo(const TGUID& AGUID, const QString& ANom, const QStringList& AAlias = {});
  // The class's meta information, created on first demand with its parent chain; nil for nil.
  TRef<IMetaInfoClasse> GetMetaInfoClasse(TClasse AClasse);
  // The one meta information registered under the name (any case); nil for none or several.
  TRef<IMetaInfo> GetMetaInfoParNom(const QString& ANom) const;
  // The GUID of a meta information, given a fresh one (and registered under it) when it has none.
  TGUID GetGuidMetaInfo(IMetaInfo* AMetaInfo);

  // The key of a name: its upper-case form.
  static QString Cle(const QString& ANom) { return ANom.toUpper(); }
  std::size_t NombreCles() const { return std::size_t(FAssocStringInterface.size()); }

 private:
  QHash<QString, std::vector<TRef<IMetaInfo>>> FAssocStringInterface;
  std::unordered_map<TGUID, TRef<IMetaInfo>> FAssocGuidInterface;
  // The class meta information already found or created, by class: a class's entry, once made,
  // is never replaced nor removed, so what is found here stays right for the registry's life.
  std::unordered_map<TClasse, TRef<IMetaInfoClasse>> FParClasse;
};

// The process-wide critical section of the meta-information world: created on first entry,
// re-entrant for the thread that holds it, deleted by the first leave that finds nobody inside
// once finalisation was requested.
class TSectionCritiqueDifferee {
 public:
  static constexpr uint32_t MasqueEntrants = 0x000FFFFF;
  static constexpr uint32_t UnInitialisant = 0x00100000;
  static constexpr uint32_t MasqueInitialisants = 0x3FF00000;
  static constexpr uint32_t Initialisee = 0x40000000;
  static constexpr uint32_t FinalisationDemandee = 0x80000000;

  TSectionCritiqueDifferee() = default;
  ~TSectionCritiqueDifferee();
  TSectionCritiqueDifferee(const TSectionCritiqueDifferee&) = delete;
  TSectionCritiqueDifferee& operator=(const TSectionCritiqueDifferee&) = delete;

  void Entrer();   // EntrerSectionCritiqueDifferee
  void Sortir();   // SortirSectionCritiqueDifferee
  void Finaliser();  // FinaliserSectionCritiqueDifferee
  uint32_t Etat() const { return FEtat.load(); }

 private:
  std::atomic<uint32_t> FEtat{0};
  std::recursive_mutex* FSection = nullptr;
  std::atomic<bool> FFinalisationFaite{false};
};

class TSingletonMetaInfo : public TClasseFinalisable {
 public:
  static TRef<IMetaInfo> GetMetaInfo(const TGUID& AGUID, const QString& ANom, const QStringList& AAlias = {});
  static TRef<IMetaInfoClasse> GetMetaInfoClasse(TClasse AClasse);
  static TRef<IMetaInfo> GetMetaInfoParNom(const QString& ANom);
  static TGUID GetGuidMetaInfo(IMetaInfo* AMetaInfo);
  // Changes whenever a name is added to the registry or the registry is finalised: what was
  // looked up by name under one value is still right while it holds (read under the section).
  static uint64_t GenerationNoms();

  static void EntrerSectionCritique();
  static void SortirSectionCritique();
  static void FinaliserSectionCritique();

  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TSingletonMetaInfo", &Finaliser};

 private:
  static TListeMetaInfo& Liste();
};

// Holds the meta-information critical section for a scope.
class TVerrouMetaInfo {
 public:
  TVerrouMetaInfo() { TSingletonMetaInfo::EntrerSectionCritique(); }
  ~TVerrouMetaInfo() { TSingletonMetaInfo::SortirSectionCritique(); }
  TVerrouMetaInfo(const TVerrouMetaInfo&) = delete;
  TVerrouMetaInfo& operator=(const TVerrouMetaInfo&) = delete;
};

// For readers of streams: the meta information of a name read from outside, when it names a
// class that is registered (exactly once), has a factory and descends from AClasseAttendue (any
// class when nil). Nil otherwise; nothing is ever added to the registry by this look-up.
TRef<IMetaInfoClasse> ChercherClasseAttendue(const QString& ANom, TClasse AClasseAttendue);
// The same check on meta information already found (nil when it fails).
TRef<IMetaInfoClasse> ClasseAttendue(IMetaInfo* AMetaInfo, TClasse AClasseAttendue);
