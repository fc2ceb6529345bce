#pragma once
// Network interlocutors: the peers an order can be sent to through the client/server component.
// The component is seen through ICommuniquantReseau (send with or without waiting, on the UDP or
// the TCP transport, and whether each transport is active). TInterlocuteurReseau is the base: a
// transport selector (0 UDP, 1 TCP), the synchronous and asynchronous behaviours that hand an
// order to the component with the destination the interlocutor gives, and IInterlocuteurReseau
// (is the peer reachable). TInterlocuteurClient holds the component; TInterlocuteurDiffusionTCP
// addresses the set of TCP peers chosen by the order's options and carries the proxy list of the
// services it publishes; TInterlocuteurClientUnique addresses one connection.
//
// Also here: the answer that carries an exception back to the peer that waits for an answer (a
// TOrdreDeclencherException written in the response format), as the transports send it with
// RepondreOrdreReseau.
//
// The component is held by a counted reference and released when the interlocutor is destroyed:
// it must outlive the interlocutors made over it (or be kept alive by that reference).

#include "chaines_ressources.h"
#include "interface.h"
#include "interlocuteur.h"
#include "ordre_reseau.h"
#include "proxies_services.h"
#include "resultat.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>

ORB_CHAINE_RESSOURCE(InterlocuteursReseau_RS_EnvoiSurConnexionClose, "InterlocuteursReseau",
                     "InterlocuteursReseau_RS_EnvoiSurConnexionClose", "Tentative d'envoi sur connexion close");

// The transport an interlocutor sends through.
inline constexpr uint8_t SelecteurTransportUdp = 0;
inline constexpr uint8_t SelecteurTransportTcp = 1;

// The bits of an order's options byte that choose the broadcast set (tested in this order).
inline constexpr uint8_t OptionEnvoiTousConnectes = 0x20;
inline constexpr uint8_t OptionEnvoiTousLogues = 0x40;
inline constexpr uint8_t OptionEnvoiTousLoguesAvecBasePubliee = 0x80;

// What the client/server component offers the interlocutors.
class ICommuniquantReseau : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{C60370C3-FC13-4810-9F8D-A02E0C9F1106}");
  // Sends AOrdre to ADestination on the transport ASelecteurTransport and waits for its answer.
  virtual void EnvoyerOrdreReseauSynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                           TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi,
                                           TRef<IResultat>& AResultat) = 0;
  // The same without waiting.
  virtual void EnvoyerOrdreReseauAsynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                            TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi,
                                            TRef<IResultat>& AResultat) = 0;
  virtual bool EstUdpActif() = 0;
  virtual bool EstTcpActif() = 0;

 protected:
  ~ICommuniquantReseau() = default;
};

class IInterlocuteurReseau : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{93B348B7-9EA8-4040-9A51-86BFDC187D8E}");
  // False without a component; else whether the selected transport is active (false for a
  // selector that names no transport).
  virtual bool EstConnecte() = 0;

 protected:
  ~IInterlocuteurReseau() = default;
};

// The two behaviours share the name and signature of their operation; these bases give each its
// own override point.
class TImplementationComportementSynchrone : public IComportementSynchrone {
 public:
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) final {
    ExecuterOrdreSynchrone(AOrdre, AOptionsEnvoi, AResultat);
  }

 protected:
  ~TImplementationComportementSynchrone() = default;
  virtual void ExecuterOrdreSynchrone(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) = 0;
};

class TImplementationComportementAsynchrone : public IComportementAsynchrone {
 public:
  void ExecuterOrdre(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) final {
    ExecuterOrdreAsynchrone(AOrdre, AOptionsEnvoi, AResultat);
  }

 protected:
  ~TImplementationComportementAsynchrone() = default;
  virtual void ExecuterOrdreAsynchrone(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) = 0;
};

// Freed at zero, as every interlocutor.
class TInterlocuteurReseau : public TInterlocuteur,
                             public IInterlocuteurReseau,
                             public TImplementationComportementSynchrone,
                             public TImplementationComportementAsynchrone {
  ORB_INTERFACES(TInterlocuteur, IInterlocuteurReseau, IComportementSynchrone, IComportementAsynchrone)
 public:
  TInterlocuteurReseau(int32_t ANumero, TypeComportement ADonnee, uint8_t ASelecteurTransport);

  // The destination of an order sent with these options.
  virtual TypeInfosEchange GetDestinataire(uint8_t AOptionsEnvoi) = 0;
  // The component (nil when there is none).
  virtual TRef<ICommuniquantReseau> GetCommuniquant() = 0;

  bool EstConnecte() override;
  uint8_t GetSelecteurTransport() const { return FSelecteurTransport; }

 protected:
  ~TInterlocuteurReseau() override = default;

  // Without a component, or with its TCP transport stopped, the result is the TErreur
  // "Tentative d'envoi sur connexion close" and nothing is sent.
  void ExecuterOrdreSynchrone(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) override;
  void ExecuterOrdreAsynchrone(TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) override;

  uint8_t FSelecteurTransport;
};

// An interlocutor bound to a component; its default behaviour is the asynchronous one.
class TInterlocuteurClient : public TInterlocuteurReseau {
 public:
  TInterlocuteurClient(int32_t ANumero, ICommuniquantReseau* ACommuniquant, uint8_t ASelecteurTransport);

  TRef<ICommuniquantReseau> GetCommuniquant() override { return FCommuniquant; }

 protected:
  ~TInterlocuteurClient() override = default;

 private:
  TRef<ICommuniquantReseau> FCommuniquant;
};

// Every TCP peer of the set the options choose: bit 0x20 every connected peer, else bit 0x40
// every logged-in peer, else bit 0x80 every logged-in peer that asked for the published base;
// no bit: every connected peer. Owns the proxy list of its published services (may be nil),
// answered as its default list.
class TInterlocuteurDiffusionTCP : public TInterlocuteurClient {
 public:
  TInterlocuteurDiffusionTCP(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                             std::unique_ptr<TListeProxiesServicesInvocables> AListeProxies);

  TypeInfosEchange GetDestinataire(uint8_t AOptionsEnvoi) override;

 protected:
  ~TInterlocuteurDiffusionTCP() override = default;
};

// One connection of the selected transport.
class TInterlocuteurClientUnique : public TInterlocuteurClient {
 public:
  TInterlocuteurClientUnique(int32_t ANumero, ICommuniquantReseau* ACommuniquant, uint8_t ASelecteurTransport,
                             uint32_t AIdentifiantConnexion);

  TypeInfosEchange GetDestinataire(uint8_t AOptionsEnvoi) override;
  uint32_t GetIdentifiantConnexion() const { return FIdentifiantConnexion; }

 protected:
  ~TInterlocuteurClientUnique() override = default;

 private:
  uint32_t FIdentifiantConnexion;
};

// The broadcast set an options byte chooses (see TInterlocuteurDiffusionTCP).
TypeGenreEchange GenreEchangeDiffusion(uint8_t AOptionsEnvoi);

TRef<IInterlocuteur> CreerInterlocuteurDiffusionTCP(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                                     std::unique_ptr<TListeProxiesServicesInvocables> AListeProxies);
TRef<IInterlocuteur> CreerInterlocuteurClientUnique(int32_t ANumero, ICommuniquantReseau* ACommuniquant,
                                                     uint8_t ASelecteurTransport, uint32_t AIdentifiantConnexion);

// An answer ready for RepondreOrdreReseau: the class name it is sent under (the upper-case wire
// name) and the order written in the response format.
struct TReponseOrdreReseau {
  QString NomClasse;
  QByteArray Octets;
};

// The answer that raises AException at the peer waiting on connection AIdentifiantConnexion: a
// TOrdreDeclencherException made with a single-client interlocutor (number ANumeroInterlocuteur,
// over ACommuniquant, which may be nil, on transport ASelecteurTransport), written with the binary
// formatter in UTF-8 in the response format. Any exception is carried: a serialisable one with its
// class, any other as an EExceptionSerialisable with its message. Raises only when the order
// itself cannot be written (out of memory).
TReponseOrdreReseau ConstruireReponseException(const std::exception& AException, ICommuniquantReseau* ACommuniquant,
                                               int32_t ANumeroInterlocuteur, uint32_t AIdentifiantConnexion,
                                               uint8_t ASelecteurTransport = SelecteurTransportTcp);
