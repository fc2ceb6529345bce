#pragma once
// Server profiles and the local proxies of the user-base services.
//
// A server profile stands for one planning and the data server that serves it. The administrator
// creates, renames and deletes profiles and clears a profile's host; the data servers connected to
// the controller report that they loaded or unloaded their planning, put it in or out of service,
// or changed its base. All of this goes through IServiceProfilServeur.
//
// A loaded planning is tied to the machine that loaded it (its host: the IPv4 address and port of
// the data server's connection, and the machine's name); no other machine may load it again, unload
// it, put it in or out of service or change its base. A load is never answered done unless the
// planning is loaded on the caller's host afterwards: loading a loaded planning is done for its host
// (a new name given replaces the stored one) and refused to anyone else. Only a data server (or the
// controller itself) loads a planning: any other kind of peer is refused. A data server of the
// host's machine on another connection is either that server come back (its former connection is
// dead) or a second one: the connection that holds the planning is asked to answer
// (IConnexionsProfilsServeur::DetenteurRepond), and the load waits for the outcome: refused when the
// former answers, done once it was cut for not answering (which unloads what it held). While a
// connection holds a loaded planning, it alone is its host, whatever address another connection of
// its machine comes from. A copy of a planning (aPourCopiePlanning) may change the
// base from anywhere, loaded or not. Who the caller is comes from the connection the call arrived
// on, never from a value the caller sends: while the server runs an order for a connection it
// opens a TPorteeConnexionAppelante, and the services take the connection of the innermost scope
// in place of the aIdentConnexion received.
//
// IdentConnexionControleur (no connection: a change made on the controller itself) is honoured
// only for calls made in this process. Every in-process caller of the planning-state methods
// (ModifierBaseAssociee, ModifierPlanningCharge, ModifierPlanningEnService) opens a
// TPorteeAppelControleur around its call: in-process code may run inside a nested message loop
// while a peer's order is open, and without its own scope it would be judged as that peer (or as
// an unknown sender). Only code of this process opens scopes, so the value cannot come from a
// peer. Outside any scope and outside any incoming call the value sent is taken as it is. The
// server component answers the address of a connection and attaches a loaded profile to its
// connection through IConnexionsProfilsServeur, found in the service locator; without it no
// connection is known. A connection without an IPv4 address (a peer carried by an intermediary that
// did not give it) names no machine: it is taken as an unknown sender.
//
// Creating, renaming, deleting a profile and clearing its host need an administrator (or the
// super user) as acting user; the planning-state changes need the caller to be the planning's
// host (or the controller itself) and are refused to a guest session.
//
// TProxiesServicesLocauxUTI is the list of all user-base services of a base, in process: its
// annex-data manager frames each incoming call in one transaction of the base; the services find
// one another through it.
// Main thread only.

#include "enregistrements_utilisateurs.h"
#include "proxies_services.h"
#include "service_invocable.h"
#include "transaction_appel_service.h"
#include "types_application.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TBaseXiUtilisateurs;
class TXiProfilServeur;

// The connection value of a change made on the controller itself.
inline constexpr int32_t IdentConnexionControleur = 2147483647;

// ---------------------------------------------------------------------------------------------
// What the service needs of the server component

class IConnexionsProfilsServeur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6D1F0B8E-2C47-4E5A-9A63-4B8E2F7C1D05}");
  // The IPv4 socket address of the peer on that connection; false when there is no such
  // connection.
  virtual bool GetAdresseConnexion(int32_t AIdentConnexion, TypeAdresseSocketIPv4& AAdresse) = 0;
  // The connection now serves the profile of that Ident (its peer record keeps it): it holds the
  // planning, which is unloaded when the connection goes.
  virtual void AttacherProfilServeur(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) = 0;
  // The kind of peer on that connection (as it announced itself); false when there is no such
  // connection.
  virtual bool GetGenreConnexion(int32_t AIdentConnexion, TypeGenreProcess& AGenre) = 0;
  // Asked for a load of a loaded profile by another connection of the machine that holds it:
  // whether the connection holding it still answers. True when it answered the check this call
  // waited for (the caller is a second data server of that machine); false when no connection holds
  // the profile.
  // Otherwise a check of the holder starts (or goes on) and this raises EExecutionDifferee: the
  // caller's order runs again once the check is over, the holder being cut by then, with what it
  // held unloaded, when it did not answer.
  virtual bool DetenteurRepond(uint32_t AIdentProfilServeur, int32_t AIdentAppelant) = 0;
  // The connection that holds the loaded planning of that profile (it loaded it, and the planning is
  // still loaded on its address); 0 when no connection holds it.
  virtual int32_t DetenteurPlanning(uint32_t AIdentProfilServeur) = 0;

 protected:
  ~IConnexionsProfilsServeur() = default;
};

// The connection of the order being run. Whoever runs an order that arrived on a connection opens
// one for the order's duration; it restores the previous one when it goes (exceptions included).
class TPorteeConnexionAppelante {
 public:
  explicit TPorteeConnexionAppelante(int32_t AIdentConnexion);
  ~TPorteeConnexionAppelante();
  TPorteeConnexionAppelante(const TPorteeConnexionAppelante&) = delete;
  TPorteeConnexionAppelante& operator=(const TPorteeConnexionAppelante&) = delete;

 private:
  bool FAvaitConnexion;
  int32_t FPrecedente;
};

// The scope of a call made by the controller itself (IdentConnexionControleur), for in-process
// callers of the planning-state methods, nested loops included.
class TPorteeAppelControleur : public TPorteeConnexionAppelante {
 public:
  TPorteeAppelControleur() : TPorteeConnexionAppelante(IdentConnexionControleur) {}
};

// True, with the connection, while an order of a connection is being run.
bool ConnexionAppelante(int32_t& AIdentConnexion);

// The machine's IPv4 addresses (host order: the first byte in the high byte), loopback addresses
// left out, in the order of the interfaces. The source may be replaced (nil: the machine's); a
// replacement must leave loopback addresses out too, since its first address stands for this
// machine as a planning's host.
std::vector<uint32_t> AdressesIPLocalesPoste();
void DefinirSourceAdressesIPLocales(std::function<std::vector<uint32_t>()> ASource);

// ---------------------------------------------------------------------------------------------
// The service

class IServiceProfilServeur : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{3EFE287E-A0DB-49B0-AC54-F5AD6AF3D4C0}");
  virtual void Creer(const QString& aNom, const QString& aPortTcp, uint32_t& aNumeroCree) = 0;
  virtual void ModifierNom(uint32_t aNumeroProfilServeur, const QString& aNom) = 0;
  virtual void ModifierPortTcp(uint32_t aNumeroProfilServeur, const QString& aPortTcp) = 0;
  virtual void SupprimerAssociationPosteHote(uint32_t aNumeroProfilServeur) = 0;
  virtual void ModifierBaseAssociee(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, const QString& aNomBase,
                                    bool aPourCopiePlanning) = 0;
  virtual void ModifierPlanningCharge(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aCharge,
                                      const QString& aNomPosteHote) = 0;
  virtual void ModifierPlanningEnService(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aEnService) = 0;
  virtual void Supprimer(uint32_t aNumeroProfilServeur) = 0;

 protected:
  ~IServiceProfilServeur() = default;
};

// Refusal texts.
inline const QString TexteViderAssociationPlanningCharge =
    QStringLiteral("Impossible de vider l'association d'un planning chargé !");
inline const QString TexteBaseAssocieeSansChargement =
    QStringLiteral("Impossible de modifier la base associée sans avoir chargé le planning !");
inline const QString TexteBaseAssocieeAutrePoste = QStringLiteral("Impossible de modifier la base associée depuis ce poste!");
inline const QString TexteEmetteurInconnu = QStringLiteral("Emetteur inconnu !?!?!?");
inline const QString TexteDechargementAutrePoste = QStringLiteral("Impossible de décharger ce planning depuis ce poste !");
inline const QString TexteChargementAutrePoste = QStringLiteral("Impossible de charger ce planning depuis ce poste !");
inline const QString TexteMiseEnServiceAutrePoste =
    QStringLiteral("Impossible de modifier la mise en service de ce profil serveur depuis ce poste !");

// The calling side.
class TClientServiceProfilServeur : public TConcentrateurType<IServiceProfilServeur> {
 public:
  using TConcentrateurType::TConcentrateurType;
  void Creer(const QString& aNom, const QString& aPortTcp, uint32_t& aNumeroCree) override;
  void ModifierNom(uint32_t aNumeroProfilServeur, const QString& aNom) override;
  void ModifierPortTcp(uint32_t aNumeroProfilServeur, const QString& aPortTcp) override;
  void SupprimerAssociationPosteHote(uint32_t aNumeroProfilServeur) override;
  void ModifierBaseAssociee(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, const QString& aNomBase,
                            bool aPourCopiePlanning) override;
  void ModifierPlanningCharge(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aCharge,
                              const QString& aNomPosteHote) override;
  void ModifierPlanningEnService(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aEnService) override;
  void Supprimer(uint32_t aNumeroProfilServeur) override;

 protected:
  ~TClientServiceProfilServeur() override = default;
};

// The declaration of the interface (eight stdcall methods, in this order).
const TDeclarationInterface& DeclarationServiceProfilServeur();
// Binds the article parameters of a proxy of the interface to the profiles table of ABase: they
// then travel as Idents. A proxy of another interface is left as it is.
void DeclarerArticlesServiceProfilServeur(TProxyGeneriqueServiceInvocable* AProxy, TBaseXiUtilisateurs* ABase);

class TServiceProfilServeur : public TServiceBaseUtilisateurs, public IServiceProfilServeur {
  ORB_INTERFACES(TServiceBaseUtilisateurs, IServiceProfilServeur)
 public:
  TServiceProfilServeur(TListeProxiesServicesInvocables* AListe, TBaseXiUtilisateurs* ABaseXiUTI)
      : TServiceBaseUtilisateurs(AListe, ABaseXiUTI) {}

  void Creer(const QString& aNom, const QString& aPortTcp, uint32_t& aNumeroCree) override;
  void ModifierNom(uint32_t aNumeroProfilServeur, const QString& aNom) override;
  void ModifierPortTcp(uint32_t aNumeroProfilServeur, const QString& aPortTcp) override;
  void SupprimerAssociationPosteHote(uint32_t aNumeroProfilServeur) override;
  void ModifierBaseAssociee(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, const QString& aNomBase,
                            bool aPourCopiePlanning) override;
  void ModifierPlanningCharge(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aCharge,
                              const QString& aNomPosteHote) override;
  void ModifierPlanningEnService(uint32_t aNumeroProfilServeur, int32_t aIdentConnexion, bool aEnService) override;
  // Deletes the profile's assignments through the assignment service, then the profile, in one
  // transaction (nested in the call's own).
  void Supprimer(uint32_t aNumeroProfilServeur) override;

  // ---- helpers
  // The peer address of the connection (from IConnexionsProfilsServeur); false when none.
  static bool GetAdresseConnexion(int32_t aIdentConnexion, TypeAdresseSocketIPv4& AAdresse);
  // The profile takes the address as its host when its host is empty or has the same IPv4 address
  // (a loopback address standing for the machine's first local address); the host name replaces
  // the stored one when not empty. False changes nothing.
  static bool AssocierPosteHote(TypeProfilServeur& AProfil, const TypeAdresseSocketIPv4& AAdresse,
                                const QString& ANomPosteHote);
  // The address is the profile's host (a loopback address with the host's port: the host's address
  // is one of the machine's, or is a loopback address itself, recorded by a machine that has no
  // other address).
  static bool EstPosteHote(const TypeProfilServeur& AProfil, const TypeAdresseSocketIPv4& AAdresse);
  // The address is on the machine of the profile's host (its IPv4 address, a loopback address
  // standing for the machine's first local address), whatever its port.
  static bool EstMachineHote(const TypeProfilServeur& AProfil, const TypeAdresseSocketIPv4& AAdresse);
  // The caller on that connection and address is the host of the loaded planning: on the host's
  // address (EstPosteHote) and, when a connection holds the planning, that very connection. One
  // machine reaches the controller from several addresses (its loopback ones and its own), and
  // another program of that machine may take the holder's port on another of them.
  static bool EstConnexionHote(const TypeProfilServeur& AProfil, int32_t AIdentConnexion,
                               const TypeAdresseSocketIPv4& AAdresse);

 protected:
  ~TServiceProfilServeur() override = default;
  // An automatic proxy with the article parameters on the profiles table, client mask 16.
  void DeclarerProxies() override;

 private:
  TXiProfilServeur* Table() const;
  // Reads, applies AModification, writes and announces a modification.
  void Modifier(uint32_t aNumeroProfilServeur, const std::function<void(TypeProfilServeur&)>& AModification);
  void Ecrire(uint32_t aNumeroProfilServeur, const TypeProfilServeur& AProfil);
  // The planning-state changes are refused to a guest session (nobody acting: allowed).
  void VerifierPasInvite() const;
};

// ---------------------------------------------------------------------------------------------
// The local proxies

class TProxiesServicesLocauxUTI : public TListeProxiesServicesInvocables {
 public:
  // In this order: the annex-data manager of the base's calls, the proxy-management service, then
  // the services of assignments, users, server profiles, groups, import and online-service
  // accounts, each registering itself here.
  explicit TProxiesServicesLocauxUTI(TBaseXiUtilisateurs* ABaseXiUTI);
  ~TProxiesServicesLocauxUTI() override;

  TBaseXiUtilisateurs* GetBaseXi() const { return FBaseXiUTI; }
  TGestionDonneesAnnexesBaseXi* GestionDonneesAnnexes() const { return FGestionDonneesAnnexes.get(); }

 private:
  TBaseXiUtilisateurs* FBaseXiUTI;
  TRef<TGestionDonneesAnnexesBaseXi> FGestionDonneesAnnexes;
};

void EnregistrerServiceProfilsServeur();
