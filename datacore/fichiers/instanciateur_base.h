#pragma once
// TCustomInstanciateurBase: what makes a kind of base. Through it a kind of base makes its network
// base, its base file, its formatter registry and its work session, and is told of the base's life
// (loaded, closed). It also publishes one base: the base's local service proxies go to the
// publication target (an interlocutor given by each kind of base) with a serialisation context
// over the base as the target's associated object, and are withdrawn when the base closes.

#include "fichier_base.h"
#include "interlocuteur.h"

#include <cstdint>
#include <vector>

class TBaseXi;

ORB_CHAINE_RESSOURCE(SInstanciateurBaseDeuxBasesPubliees, "InstanciateurBase", "SDeuxBasesPubliees",
                     "Impossible de publier deux bases");
ORB_CHAINE_RESSOURCE(SInstanciateurBaseAucuneBasePubliee, "InstanciateurBase", "SAucuneBasePubliee",
                     "Aucune base n'est publiée");

// A base as its instantiator makes it: its in-memory tables and its network base.
struct TypeCoupleBaseXiNetBase {
  TBaseXi* BaseXi = nullptr;
  INetBaseFichier* NetBase = nullptr;
};

// How a kind of base fits out each of its bases.
class IPersonnalisationNetBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{45DFB8A5-6756-4C53-9ECA-E6CB874A16B4}");
  // The base's file (the caller owns it and frees it with Liberer).
  virtual TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) = 0;
  // The base's work session (nil when the kind of base has none).
  virtual TRef<IInterface> CreerSessionDeTravail(INetBaseFichier* ANetBase) = 0;
  // The patchers applied to a loaded base, and the checker of its loaded tables (nil for none).
  virtual std::vector<TRef<IInterface>> PatchsNetBase() = 0;
  virtual TRef<IInterface> ControleurTablesChargees() = 0;
  virtual void ViderDonnees(INetBaseFichier* ANetBase) = 0;
  virtual void NetBaseChargee(INetBaseFichier* ANetBase, int32_t ANumero) = 0;
  virtual void NetBaseFermee(INetBaseFichier* ANetBase) = 0;
  virtual void CrochetPersonnalisation(INetBaseFichier* ANetBase) = 0;
  // The formatter registry of the kind of base (nil: the kind gives none).
  virtual TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() = 0;
  virtual bool CrochetPersonnalisationAutorise() = 0;

 protected:
  ~IPersonnalisationNetBase() = default;
};

class IInstanciateurBase : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{306B57BD-4EEB-472F-A0ED-86CC50A73444}");
  // Makes the in-memory tables and the network base of the base numbered ANumero.
  virtual TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) = 0;
  // The published base; raises "Aucune base n'est publiée" when none is.
  virtual INetBaseFichier* GetNetBasePubliee() = 0;
  virtual void SetNetBasePubliee(INetBaseFichier* ANetBase) = 0;

 protected:
  ~IInstanciateurBase() = default;
};

class TCustomInstanciateurBase : public TObjetInterfacable, public IPersonnalisationNetBase, public IInstanciateurBase {
  ORB_INTERFACES(TObjetInterfacable, IPersonnalisationNetBase, IInstanciateurBase)
 public:
  // Freed at zero. With APublierServices the published base's local service proxies go to the
  // publication target.
  explicit TCustomInstanciateurBase(bool APublierServices);

  // Given by each kind of base.
  TypeCoupleBaseXiNetBase CreerBase(int32_t ANumero) override = 0;
  // Nothing.
  void ViderDonnees(INetBaseFichier* ANetBase) override;
  // Publishes the base numbered 0.
  void NetBaseChargee(INetBaseFichier* ANetBase, int32_t ANumero) override;
  // Withdraws the publication of the published base.
  void NetBaseFermee(INetBaseFichier* ANetBase) override;
  // Nothing.
  void CrochetPersonnalisation(INetBaseFichier* ANetBase) override;
  // Nil: the kind of base gives its registry.
  TRef<IListeNetFormatterClass> CreerListeNetFormatterClass() override;
  // The interlocutor that receives the published services and the serialisation context (nil: none).
  virtual TRef<IInterlocuteur> GetCiblePublication(INetBaseFichier* ANetBase) = 0;
  // True.
  bool CrochetPersonnalisationAutorise() override { return true; }
  TFichierNetBase* CreerFichierNetBase(INetBaseFichier* ANetBase) override = 0;
  // A TNetSessionDeTravail over the base's events manager and IControleBase.
  TRef<IInterface> CreerSessionDeTravail(INetBaseFichier* ANetBase) override;
  // None.
  std::vector<TRef<IInterface>> PatchsNetBase() override { return {}; }
  TRef<IInterface> ControleurTablesChargees() override { return nullptr; }

  INetBaseFichier* GetNetBasePubliee() override;
  // The same base again changes nothing; a second base while one is published raises
  // EInvalidOperation "Impossible de publier deux bases"; nil withdraws the publication.
  void SetNetBasePubliee(INetBaseFichier* ANetBase) override;

  bool PublierServices() const { return FPublierServices; }

 protected:
  ~TCustomInstanciateurBase() override = default;

 private:
  bool FPublierServices;
  INetBaseFichier* FNetBasePubliee = nullptr;
};
