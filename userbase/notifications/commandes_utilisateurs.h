#pragma once
// The base-loading and user-base commands: four network commands whose class names belong to the
// protocol. A server peer fetches the whole user base (TCommandeRecupererBaseUtilisateurs) or the
// user-base file (TCommandeFichierProfils) from the controller; the server components tell one
// another that a planning's base was loaded or unloaded on a connection
// (TCommandeModificationChargementBase, TCommandeSignalerDechargementBase).
//
// Who may ask: the whole base and the raw file carry every login and password carrier, so the
// controller answers them only to a trusted peer (EstPairDeConfiance below: the origin kind the
// receiving side sets on the order, as a mask of 1 << TypeGenreProcess, must be one of
// MasqueGenresServeursUtilisateurs, and the acting user the server set for the order must be
// trusted), and both commands answer IOrdreConnexionChiffreeRequise so that they travel over
// encrypted frames only; every download is journalled ("Sécurité", "Informations"). A connection
// identifier named inside TCommandeModificationChargementBase is trusted only from an
// intermediary (a relay) for a connection it carries; any other peer can only speak for its own
// connection.
//
// The fetched base is loaded into the local user base only on the requesting side, after an
// answer was read (ChargerBaseRecue); a request received by the controller never loads anything.
//
// The server component is the object registered in the service locator under IServeur
// (interface_serveur.h). The loading commands ask that object for IServeurChargementBases: with no
// object under IServeur they do nothing (no server runs here); an object that does not answer
// IServeurChargementBases makes them fail (EExceptionCommandeUtilisateursRefusee), never succeed
// silently. Contract for the server component: register under IServeur::IID one object whose
// QueryInterface answers IServeurChargementBases; DemanderBase(connection, state, base name) is
// called for a loading (state != 0) or an unloading (state 0, empty name), already checked against
// the sender's kind and connection; ConnexionPortee(relay connection, connection) answers whether
// that relay carries that connection.

#include "chaines_ressources.h"
#include "exceptions.h"
#include "formatteur.h"
#include "interface.h"
#include "interface_serveur.h"
#include "notificateurs_utilisateurs.h"
#include "ordre_reseau.h"
#include "types_application.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

ORB_CHAINE_RESSOURCE(CommandeFichierProfils_RS_ProfilPasDispo, "CommandeFichierProfils",
                     "CommandeFichierProfils_RS_ProfilPasDispo", "Profil pas dispo");
ORB_CHAINE_RESSOURCE(OrdresBaseUtilisateurs_RS_CorrespondantNonAutorise_S, "OrdresBaseUtilisateurs",
                     "OrdresBaseUtilisateurs_RS_CorrespondantNonAutorise_S",
                     "La commande %s n'est pas autorisée pour ce type de correspondant");
ORB_CHAINE_RESSOURCE(OrdresBaseUtilisateurs_RS_Envoi_SDD, "OrdresBaseUtilisateurs", "OrdresBaseUtilisateurs_RS_Envoi_SDD",
                     "%s envoyée à la connexion %d (type de correspondant %.8x)");
ORB_CHAINE_RESSOURCE(OrdresBaseUtilisateurs_RS_PasDeReponse, "OrdresBaseUtilisateurs",
                     "OrdresBaseUtilisateurs_RS_PasDeReponse",
                     "La base utilisateurs ne peut être chargée qu'après la réponse du contrôleur");
ORB_CHAINE_RESSOURCE(CommandeModificationChargementBase_RS_ConnexionNonPortee_DD, "CommandeModificationChargementBase",
                     "CommandeModificationChargementBase_RS_ConnexionNonPortee_DD",
                     "La connexion %d ne peut pas signaler le chargement de base de la connexion %d");

// A command refused for the peer that sent it.
ORB_DECLARER_EXCEPTION(EExceptionCommandeUtilisateursRefusee, Exception)

// The origin-kind bit of a kind of process, as the receiving side sets it on an order.
constexpr uint32_t MasqueGenreProcessUtilisateurs(TypeGenreProcess AGenre) { return 1u << uint32_t(AGenre); }
// The kinds of peer that may fetch the user base and the file, and report base loadings: data
// servers, HTTP servers, relays and web services.
inline constexpr uint32_t MasqueGenresServeursUtilisateurs =
    MasqueGenreProcessUtilisateurs(GP_Serveur) | MasqueGenreProcessUtilisateurs(GP_ServeurHttp) |
    MasqueGenreProcessUtilisateurs(GP_Relais) | MasqueGenreProcessUtilisateurs(GP_ServiceWeb);
// The kinds that carry other peers' connections.
inline constexpr uint32_t MasqueGenresIntermediairesUtilisateurs = MasqueGenreProcessUtilisateurs(GP_Relais);

class TBaseXiUtilisateurs;

// How far a peer is trusted: no further than the user behind it. The whole base, the raw file and
// full user records (password carrier included) go only to a peer of a server kind (one of
// MasqueGenresServeursUtilisateurs) whose logged-in user is trusted: the super user, or a user of
// the users table, not the guest, assigned to the administration group (NumeroGroupeAdministration)
// on some planning. Only such a peer's orders run as the super user. AdminPotentiel, which every
// new user has, lets a user identify as a server kind, and is not enough for any of this.
//
// AGenreUtilisateur 0 means a user of the users table, AIdentUtilisateur his Ident; ABase nil: the
// registered user-base manager's. False for an unknown user.
bool EstUtilisateurDeConfiance(TBaseXiUtilisateurs* ABase, uint8_t AGenreUtilisateur, uint32_t AIdentUtilisateur);
// A peer of the kinds in AMasqueGenres (1 << TypeGenreProcess) whose logged-in user is that one.
bool EstPairDeConfiance(TBaseXiUtilisateurs* ABase, uint32_t AMasqueGenres, uint8_t AGenreUtilisateur,
                        uint32_t AIdentUtilisateur);

ORB_CHAINE_RESSOURCE(OrdresBaseUtilisateurs_RS_ServeurSansChargement, "OrdresBaseUtilisateurs",
                     "OrdresBaseUtilisateurs_RS_ServeurSansChargement",
                     "Le composant serveur ne gère pas le chargement des bases");

// What the commands need of the server component: asked of the object registered under IServeur.
class IServeurChargementBases : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{6E0C2F7A-91B4-4C3D-8A5E-2F17D94B60C8}");
  // The base ANomBase of connection AIdentConnexion changed to AEtatChargement (0 unloaded).
  virtual void DemanderBase(uint32_t AIdentConnexion, uint8_t AEtatChargement, const QString& ANomBase) = 0;
  // True when AIdentConnexion is a connection that the intermediary on AIdentIntermediaire carries.
  virtual bool ConnexionPortee(uint32_t AIdentIntermediaire, uint32_t AIdentConnexion) = 0;

 protected:
  ~IServeurChargementBases() = default;
};

// ---------------------------------------------------------------------------------------------

// The base of the user-base commands: a command that knows whether it was read from a peer.
class TCommandeReseauBaseUtilisateurs : public TCommandeReseau {
  ORB_CLASSE(TCommandeReseauBaseUtilisateurs)
 public:
  explicit TCommandeReseauBaseUtilisateurs(bool ALibererAZero = false) : TCommandeReseau(ALibererAZero) {}
  explicit TCommandeReseauBaseUtilisateurs(IInterlocuteur* AInterlocuteur) : TCommandeReseau(AInterlocuteur) {}

  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  // True once the request was read from a peer.
  bool RecuDUnCorrespondant() const { return FRecu; }

 protected:
  ~TCommandeReseauBaseUtilisateurs() override = default;
  // Raises EExceptionCommandeUtilisateursRefusee when the order came from a peer whose kind is not
  // in AMasque.
  void VerifierGenreOrigine(uint32_t AMasque) const;
  // Raises EExceptionCommandeUtilisateursRefusee when the order came from a peer that is not
  // trusted with the whole base: its kind, and the acting user it runs as (EstPairDeConfiance).
  void VerifierPairDeConfiance() const;
  // Journals that the command's content went to the peer: a record of who received the password
  // carriers, in the category "Sécurité" at the priority "Informations" (a trusted server fetches
  // them as part of its normal work; that is no anomaly).
  void JournaliserEnvoi() const;

  bool FRecu = false;
};

class TCommandeRecupererBaseUtilisateurs : public TCommandeReseauBaseUtilisateurs,
                                           public IOrdreConnexionChiffreeRequise {
  ORB_INTERFACES(TCommandeReseauBaseUtilisateurs, IOrdreConnexionChiffreeRequise)
  ORB_CLASSE(TCommandeRecupererBaseUtilisateurs)
 public:
  explicit TCommandeRecupererBaseUtilisateurs(bool ALibererAZero = false)
      : TCommandeReseauBaseUtilisateurs(ALibererAZero) {}
  TCommandeRecupererBaseUtilisateurs(IInterlocuteur* AInterlocuteur, bool ATablesNommeesSeulement);

  bool TablesNommeesSeulement() const { return FTablesNommeesSeulement; }
  void SetTablesNommeesSeulement(bool AValeur) { FTablesNommeesSeulement = AValeur; }
  // The stream, made when first needed, owned by the command.
  QBuffer* Flux();
  bool AFlux() const { return FFlux != nullptr; }

  // On the controller: the manager writes the base into Flux (refused for a peer that is not
  // trusted, VerifierPairDeConfiance). The result is empty.
  void Traiter(TRef<IResultat>& AResultat) override;
  // Request: the order's, then TablesNommeesSeulement. Answer: the order's, TablesNommeesSeulement,
  // then Flux as a stream block (the stream is set back to its start after reading).
  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IInterface> GetInterfaceTransport() override;

  // The requesting side's step: loads the received stream into the local user base with
  // LireFlux(Flux, TablesNommeesSeulement). Refused (EExceptionCommandeUtilisateursRefusee) when no
  // answer was read.
  void ChargerBaseRecue();
  bool ReponseLue() const { return FReponseLue; }

  // Runs the command synchronously through AInterlocuteur, then loads the received base.
  static void RecupererBase(IInterlocuteur* AInterlocuteur, bool ATablesNommeesSeulement);

 protected:
  ~TCommandeRecupererBaseUtilisateurs() override = default;

 private:
  bool FTablesNommeesSeulement = false;
  std::unique_ptr<QBuffer> FFlux;
  bool FReponseLue = false;
};

class TCommandeFichierProfils : public TCommandeReseauBaseUtilisateurs, public IOrdreConnexionChiffreeRequise {
  ORB_INTERFACES(TCommandeReseauBaseUtilisateurs, IOrdreConnexionChiffreeRequise)
  ORB_CLASSE(TCommandeFichierProfils)
 public:
  explicit TCommandeFichierProfils(bool ALibererAZero = false) : TCommandeReseauBaseUtilisateurs(ALibererAZero) {}
  explicit TCommandeFichierProfils(IInterlocuteur* AInterlocuteur) : TCommandeReseauBaseUtilisateurs(AInterlocuteur) {}

  const QString& NomFichier() const { return FNomFichier; }
  QBuffer* Flux();
  bool AFlux() const { return FFlux != nullptr; }

  // On the controller: the file's name without its folder and a copy of its bytes from the start;
  // without an open file, or when going back to its start or reading it whole fails, the result is
  // the TErreur "Profil pas dispo" (never a short copy). Refused for a peer not of a server kind,
  // and, when there is a file, for a peer that is not trusted (VerifierPairDeConfiance).
  void Traiter(TRef<IResultat>& AResultat) override;
  // Request: the order's. Answer: the order's, NomFichier, then Flux as a stream block.
  void SerialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserReponse(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  TRef<IInterface> GetInterfaceTransport() override;

  // The text after the last "\", "/" or ":".
  static QString NomSansDossier(const QString& AChemin);

 protected:
  ~TCommandeFichierProfils() override = default;

 private:
  QString FNomFichier;
  std::unique_ptr<QBuffer> FFlux;
};

class TCommandeModificationChargementBase : public TCommandeReseauBaseUtilisateurs {
  ORB_CLASSE(TCommandeModificationChargementBase)
 public:
  explicit TCommandeModificationChargementBase(bool ALibererAZero = false)
      : TCommandeReseauBaseUtilisateurs(ALibererAZero) {}
  TCommandeModificationChargementBase(IInterlocuteur* AInterlocuteur, uint32_t AIdentConnexion, const QString& ANomBase,
                                      uint8_t AEtatChargement);

  uint32_t IdentConnexion() const { return FIdentConnexion; }
  const QString& NomBase() const { return FNomBase; }
  uint8_t EtatChargement() const { return FEtatChargement; }

  // Tells the registered server component; nothing without one (see the top of this file). From a peer: a server kind only,
  // and a connection other than the sender's only from an intermediary that carries it.
  void Traiter(TRef<IResultat>& AResultat) override;
  // Request: the order's, IdentConnexion, NomBase, EtatChargement as 32 bits (low byte kept).
  void SerialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void DeserialiserRequete(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

 protected:
  ~TCommandeModificationChargementBase() override = default;

 private:
  uint32_t FIdentConnexion = 0;
  QString FNomBase;
  uint8_t FEtatChargement = 0;
};

class TCommandeSignalerDechargementBase : public TCommandeReseauBaseUtilisateurs {
  ORB_CLASSE(TCommandeSignalerDechargementBase)
 public:
  explicit TCommandeSignalerDechargementBase(bool ALibererAZero = false)
      : TCommandeReseauBaseUtilisateurs(ALibererAZero) {}
  explicit TCommandeSignalerDechargementBase(IInterlocuteur* AInterlocuteur)
      : TCommandeReseauBaseUtilisateurs(AInterlocuteur) {}

  // The server component is told that the sender's connection unloaded its base (state 0, empty
  // name); nothing without a server component.
  void Traiter(TRef<IResultat>& AResultat) override;

 protected:
  ~TCommandeSignalerDechargementBase() override = default;
};

void EnregistrerCommandesUtilisateurs();
