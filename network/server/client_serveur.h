#pragma once
// TVmClientServeur, the client/server component: it owns the UDP transport and the TCP server
// transport, wires their hooks, activates and deactivates them under veto hooks, sends network
// orders to peers with or without waiting for the answer, receives the orders peers send, runs
// them and sends their answers back, handles the server messages (CM_ENVOYER_MESSAGE), reports
// socket errors, follows the changes of the user base through its notifier lists, and publishes
// all of it as client/server events through TPublisherClientServeur. The controller's server
// derives from it; the operations left abstract here are the server's.
//
// A synchronous send waits in a nested event loop: socket events, timers and other received
// orders run meanwhile. A second synchronous send during the wait is refused; the wait ends with
// the answer, with the TCP deactivation, with the loss of the connection the order went to, when
// the application closes, or after GetDelaiMaxAttente milliseconds. Nothing here keeps a
// connection record across the wait.
//
// An answer that arrives is accepted only from the transport and a connection the request reached
// (a request that reached none is not waited for); only the order's own class or the exception
// order is read from it: the component never runs another class a peer names in an answer. The
// frames carry no request number: when a wait runs out, the connections it waited for are noted,
// and their next answers are taken for the late answers they are, not for the answer of a later
// request.
//
// The component is counted (interlocutors hold it through ICommuniquantReseau) but not freed at
// zero: its owner creates it with Creer and frees it with Liberer; a synchronous send in progress,
// or an order being received, holds it until it returns, and when the owner freed it meanwhile the
// last release runs from the event loop (the transport that delivered the order is still on the
// stack). Main thread only.

#include "communication_tcp_serveur.h"
#include "communication_udp.h"
#include "enregistrements_utilisateurs.h"
#include "exceptions_reseau.h"
#include "interlocuteurs_reseau.h"
#include "notificateurs_utilisateurs.h"
#include "objet_interfacable.h"
#include "publisher.h"
#include "resultat.h"
#include "trames_reseau.h"
#include "types_application.h"

#include "chaine_courte.h"
#include "login_chiffre.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QEventLoop;
class QTimer;
class TVmClientServeur;

ORB_CHAINE_RESSOURCE(VclClientServeur_RS_ReponseInattendue_SS, "VclClientServeur",
                     "VclClientServeur_RS_ReponseInattendue_SS",
                     "Réponse inattendue du serveur \"%0:s\" au lieu de \"%1:s\"");
ORB_CHAINE_RESSOURCE(VclClientServeur_RS_MessageDuServeur, "VclClientServeur", "VclClientServeur_RS_MessageDuServeur",
                     "Message du serveur");
ORB_CHAINE_RESSOURCE(VclClientServeur_RS_Reentrance, "VclClientServeur", "VclClientServeur_RS_Reentrance",
                     "EnvoyerOrdreReseauSynchrone : réentrance");
ORB_CHAINE_RESSOURCE(VclClientServeur_RS_PerteConnexion, "VclClientServeur", "VclClientServeur_RS_PerteConnexion",
                     "Erreur réseau : probablement dûe à une perte de connexion");
ORB_CHAINE_RESSOURCE(VclClientServeur_RS_ArretServeur_SS, "VclClientServeur", "VclClientServeur_RS_ArretServeur_SS",
                     "Arrêt du serveur demandé par l'ordre %s : %s");
ORB_CHAINE_RESSOURCE(VclClientServeur_RS_ConnexionNonChiffree_SD, "VclClientServeur",
                     "VclClientServeur_RS_ConnexionNonChiffree_SD",
                     "Ordre %s non envoyé sur la connexion #%d : ses trames ne sont pas chiffrées");

// Declares every string above in the catalogue (called from the unit's registration).
void DeclarerChainesClientServeur();

// --- the server message (CM_ENVOYER_MESSAGE) ---

// 424 bytes, little-endian, the bytes not listed zero: Genre (byte 0), IdentConnexionDestination
// (8-11; 0: every peer logged in with Login), Login (80-147), HeureEnvoi (152-159, a TDateTime),
// Texte (160-415, an 8-bit short string), Valeur (416-419, given by the sender, 0 in the simple
// forms).
struct TypeMessageServeur {
  static constexpr int Taille = 424;
  static constexpr int PositionIdentConnexion = 8;
  static constexpr int PositionLogin = 80;
  static constexpr int PositionHeureEnvoi = 152;
  static constexpr int PositionTexte = 160;
  static constexpr int PositionValeur = 416;

  uint8_t Genre = 0;
  int32_t IdentConnexionDestination = 0;
  TypeLoginCrypte Login;
  double HeureEnvoi = 0.0;
  TypeChaineCourte255Ansi Texte;
  int32_t Valeur = 0;

  QByteArray EnOctets() const;
  // False, AMessage unchanged, unless exactly 424 bytes.
  static bool Lire(QByteArrayView AOctets, TypeMessageServeur& AMessage);
};

// --- events ---

enum TypeEvenementClientServeur : int32_t {
  ECS_OnRefusActivation = 0,
  ECS_QueryDesactivation = 1,
  ECS_OnChangementActivationTcp = 2,
  ECS_OnChangementBaseUtilisateurs = 3,
  // 4 is reserved.
  ECS_OnChangementStatut = 5,
  ECS_OnAvantExecutionRequete = 6,
  ECS_OnApresExecutionRequete = 7,
  ECS_OnErreurSocketTCP = 8,
  ECS_OnChangementClientsPresents = 9,
  ECS_OnChangementClientsConnectes = 10,
  ECS_OnChangementClientsAContacter = 11,
};

// The name of an event value ("ECS_OnRefusActivation", ...); empty for 4 and outside the values.
QString NomEvenementClientServeur(int32_t AEvenement);

// The argument of ECS_OnErreurSocketTCP.
struct TypeMsgErreurSocketTCP {
  TypeGenreErreurSocket ErrorEvent = TypeGenreErreurSocket::Generale;
  QString Adresse;
};

// Event paths of one element: the event value's name. The argument of a notification is the
// notifier's, passed through: a uint32_t* (the Ident) for ECS_OnChangementBaseUtilisateurs, a
// bool* (the answer) for ECS_QueryDesactivation, a TypeMsgErreurSocketTCP* for
// ECS_OnErreurSocketTCP, a TOrdreReseau* around an order's execution, nil otherwise unless the
// descendant says.
class TPublisherClientServeur : public TPublisher {
 public:
  // The one-element path of the event (empty for a value that names none).
  static QStringList EvenementClientServeur(int32_t AEvenement);
  void NotifierEvenementClientServeur(int32_t AEvenement, void* AArgument);
  // The value of that name; -1 when none.
  static int32_t QuelEvenementClientServeur(const QString& ANom);
};

// --- orders in flight ---

enum TypeModeEnvoiOrdre : uint8_t { MEO_Synchrone = 0, MEO_Asynchrone = 1 };

struct TInfosOrdreEnAttente {
  TypeModeEnvoiOrdre FMode = MEO_Synchrone;
  TOrdreReseau* FOrdre = nullptr;  // not owned
};

// --- what some orders offer to learn where they were received ---

class IContexteReseauOrdre : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{456E8CAD-84E5-468C-91D0-CB7BE6FAA85B}");
  // The component that received the order, before it runs.
  virtual void SetComposantReseau(TVmClientServeur* AComposant) = 0;
  // The peer's address, before the order runs.
  virtual void SetAdresseReseau(const sockaddr_in& AAdresse) = 0;

 protected:
  ~IContexteReseauOrdre() = default;
};

// The wait window a descendant may show during a long synchronous wait.
class IFenetreAttente : public IInterface {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{7D0F3B52-6A1E-4C9B-8E47-2F5A9C1D3E60}");
  virtual void Afficher() = 0;
  virtual void Masquer() = 0;
  virtual bool EstAffichee() = 0;

 protected:
  ~IFenetreAttente() = default;
};

// --- hooks and events ---
using TSurMessageServeur = std::function<bool(const TypeMessageServeur& AMessage)>;
using TSurAutoriserOrdreComposant =
    std::function<bool(int32_t aIdentConnexion, const QString& aNomClasse, uint32_t aValeurA, uint32_t aValeurB)>;
using TSurConnexionClient = std::function<void(int32_t aIdent, int32_t aIdentServeur, int32_t aReserve)>;
using TSurNouvelleConnexionClient = std::function<void(int32_t aIdentDemande, int32_t aIdentNouveau)>;
using TSurChangementBaseUtilisateurs = std::function<void(TypeGenreModif aGenre, uint32_t aIdent)>;
using TSurDeconnexionDemandee =
    std::function<void(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, double aParametre)>;
// An error of one of the TCP transport's connections: the handler decides what happens to it and
// may change the kind and the code.
using TSurErreurSocketTcp = std::function<void(TCommunicationTcp* ATransport, TConnexionTcp* AConnexion,
                                               TypeGenreErreurSocket& AErreurEvenement, int& ACodeErreur)>;

class TVmClientServeur : public TObjetInterfacable, public ICommuniquantReseau {
  ORB_INTERFACES(TObjetInterfacable, ICommuniquantReseau)
 public:
  static constexpr uint8_t MasqueUdp = 1;
  static constexpr uint8_t MasqueTcp = 2;
  static constexpr int DelaiIndicateurAttente = 1500;
  static constexpr int DelaiMessageErreurSocket = 5000;
  static constexpr int DelaiMaxAttenteParDefaut = 120000;
  static constexpr int TailleMaxCodeProduit = 10;

  // The publisher, the order list and the wait timer made; kind GP_Client (3), product 0, no
  // accepted product code, every hook empty; subscribed to the four notifier lists of the user
  // base. Create it with Creer<>.
  TVmClientServeur();

  // --- transports (owned; the setters wire their hooks) ---
  void SetTransportUdp(std::unique_ptr<TCommunicationUdpServeur> ATransport);
  void SetTransportTcp(std::unique_ptr<TCommunicationTcpServeur> ATransport);
  TCommunicationUdpServeur* GetTransportUdp() const { return FTransportUdp.get(); }
  TCommunicationTcpServeur* GetTransportTcp() const { return FTransportTcp.get(); }

  // --- fields ---
  TypeGenreProcess GetGenreProcess() const { return FGenreProcess; }
  void SetGenreProcess(TypeGenreProcess AValeur);
  TypeProduitVelmora GetGenreProduit() const { return FGenreProduit; }
  void SetGenreProduit(TypeProduitVelmora AValeur);
  const QString& GetCodeProduit() const { return FCodeProduit; }
  // Cut to 10 characters.
  void SetCodeProduit(const QString& AValeur);
  // The TCP transport's 60-second timer flag.
  void SetTemporisationTcpActive(bool AValeur);
  bool GetTemporisationTcpActive() const;
  uint32_t GetProfilServeurLocal() const { return FProfilServeurLocal; }
  // Stores it, then SurChangementProfilLocal.
  void SetProfilServeurLocal(uint32_t AIdent);
  uint8_t GetGenreRelais() const { return FGenreRelais; }
  void SetGenreRelais(uint8_t AValeur) { FGenreRelais = AValeur; }
  // The component orders and disconnections are passed on through; not owned, may be nil.
  TVmClientServeur* GetComposantLie() const { return FComposantLie; }
  void SetComposantLie(TVmClientServeur* AComposant) { FComposantLie = AComposant; }
  TPublisherClientServeur* GetPublisher() const { return FPublisher.get(); }
  QTimer* GetTimerAttente() const { return FTimerAttente.get(); }
  const std::vector<TInfosOrdreEnAttente>& GetOrdresEnAttente() const { return FOrdresEnAttente; }
  bool EstEnvoiSynchroneEnCours() const { return FEnvoiSynchroneEnCours; }
  // The longest a synchronous send waits for its answer (ms).
  int GetDelaiMaxAttente() const { return FDelaiMaxAttente; }
  void SetDelaiMaxAttente(int AMillisecondes) { FDelaiMaxAttente = AMillisecondes > 0 ? AMillisecondes : 1; }
  // The saved port texts.
  const QString& GetPortUdpLocal() const { return FPortUdpLocal; }
  const QString& GetPortUdpDistant() const { return FPortUdpDistant; }
  const QString& GetPortTcpLocal() const { return FPortTcpLocal; }
  const QString& GetPortTcpDistant() const { return FPortTcpDistant; }

  // --- state ---
  // The TCP transport is active.
  bool EstActif() const;
  bool EstUdpActif() override;
  bool EstTcpActif() override { return EstActif(); }
  bool EstUnTransportActif() const;

  // --- activation (masks: MasqueUdp, MasqueTcp) ---
  // See the vetoes and the roll-back in the source. Raises what a transport raises, after both
  // were deactivated. A stop carried out while the vetoes are asked (a veto's dialog runs the
  // message loop: a rival controller may stop everything meanwhile) cancels the activation.
  void ActiverCommunications(uint8_t AMasque);
  // An empty mask means both.
  void DesactiverCommunications(TypeModeDeconnexionApplicatif ACause, uint8_t AMasque, bool AForcer);

  // --- sending ---
  void EnvoyerOrdreReseauSynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                   TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) override;
  void EnvoyerOrdreReseauAsynchrone(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination,
                                    TOrdreReseau* AOrdre, uint8_t AOptionsEnvoi, TRef<IResultat>& AResultat) override;

  void NotifierEvenement(int32_t AEvenement, void* AArgument);
  // The order class registered under that name (without case); nil when unknown or not an order.
  static TClasse ChercherClasseOrdre(const QString& ANomClasse);

  // --- hooks and events (all empty at creation) ---
  TSurMessageServeur SurMessageServeur;
  TSurAutoriserOrdreComposant SurAutoriserOrdre;
  TypeDemandeActivationEvent SurDemandeActivationUdp;
  TypeDemandeActivationEvent SurDemandeDesactivationUdp;
  TypeActivationEvent SurActivationUdp;
  TypeActivationEvent SurDesactivationUdp;
  TypeDemandeActivationEvent SurDemandeActivationTcp;
  TypeDemandeActivationEvent SurDemandeDesactivationTcp;
  TypeActivationEvent SurActivationTcp;
  TypeActivationEvent SurDesactivationTcp;
  TSurConnexionClient SurConnexionClient;
  TSurConnexionClient SurDeconnexionClient;
  // The new-connection event (the operation of the same name calls it).
  TSurNouvelleConnexionClient OnNouvelleConnexion;
  TSurChangementBaseUtilisateurs SurChangementUtilisateur;
  TSurChangementBaseUtilisateurs SurChangementGroupeUtilisateurs;
  TSurChangementBaseUtilisateurs SurChangementProfilServeur;
  TSurChangementBaseUtilisateurs SurChangementAffectationUtilisateur;
  TSurDeconnexionDemandee SurDeconnexionDemandee;
  TSurErreurSocketTcp SurErreurSocketTcp;

  // --- virtual operations ---
  // 1. The TCP transport was deactivated: ends any wait, forgets the late answers its connections
  // owed, SurDesactivationTcp, ECS_OnChangementActivationTcp.
  virtual void SurDesactivationTcpEffectuee(TCommunicationIp* ATransport);
  // 2. Whether orders in flight are listed: false.
  virtual bool EstSuiviOrdresEnAttente();
  // 3. Whether a wait shows an indicator: false.
  virtual bool EstIndicateurAttente();
  // 4. The wait window: nil.
  virtual TRef<IFenetreAttente> GetFenetreAttente();
  // 5. to 8.
  virtual QString GetPortUdpServeur() = 0;
  virtual void SetPortUdpServeur(const QString& APort) = 0;
  virtual QString GetPortTcpServeur() = 0;
  virtual void SetPortTcpServeur(const QString& APort) = 0;
  // 9. SurChangementProfilServeur, then ECS_OnChangementBaseUtilisateurs with the Ident.
  virtual void SurChangementProfilsServeurs(TypeGenreModif AGenre, uint32_t AIdent, TXiProfilServeur* ATable);
  // 10. true.
  virtual bool EstSuiviChangementProfilsServeurs();
  // 11. As 9 with SurChangementUtilisateur.
  virtual void SurChangementUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable);
  // 12. true.
  virtual bool EstSuiviChangementUtilisateurs();
  // 13., 14. As 9 with their events.
  virtual void SurChangementGroupesUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent, TXiGroupeUtilisateurs* ATable);
  virtual void SurChangementAffectationsUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent,
                                                     TXiAffectationUtilisateur* ATable);
  // 15. The handler of CM_ENVOYER_MESSAGE: SurMessageServeur when it handles it, else a simple
  // message "Message du serveur"; true.
  virtual bool TraiterMessageServeur(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                     uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  // 16. true here.
  virtual bool EstOrdreAutoriseComposant(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                         uint32_t AValeurB);
  // 17. The UDP transport's activation hooks (its deactivation also forgets the late answers
  // owed over UDP).
  virtual void ConnecterTransportUdp();
  // 18. The TCP transport's hooks, and CM_ENVOYER_MESSAGE (424 bytes, operation 15).
  virtual void ConnecterTransportTcp();
  // 19. SurConnexionClient.
  virtual void SurConnexion(int32_t AIdent, int32_t AIdentServeur, int32_t AReserve);
  // 20. Empties the orders in flight (not the orders), forgets the late answers that connection
  // owed, ends a wait once every connection its request reached is gone, SurDeconnexionClient.
  virtual void SurDeconnexion(int32_t AIdent, int32_t AIdentServeur, int32_t AReserve);
  // 21. SurDeconnexionDemandee.
  virtual void SurDeconnexionApplicative(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                         double AParametre);
  // 22. OnNouvelleConnexion.
  virtual void SurNouvelleConnexion(int32_t AIdentDemande, int32_t AIdentNouveau);
  // 23. For relay kinds 0 and 2 with the linked component's TCP transport active: CM_DECONNEXION
  // (MDA_Silencieux) for that connection through the linked component.
  virtual void TransmettreDeconnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
  // 24. After the own server-profile ident changed; nothing here.
  virtual void SurChangementProfilLocal(uint32_t AIdent);
  // 25., 26. Around a received order's execution; nothing here.
  virtual void AvantExecution(TOrdreReseau* AOrdre);
  virtual void ApresExecution(TOrdreReseau* AOrdre);
  // 27. Whether a received order was handled before being read: false here.
  virtual bool TraiterOrdreSpecifique(uint8_t ASelecteurTransport, const sockaddr_in& AAdresse,
                                      const TypeInfosEchange& AOrigine, const QString& ANomClasse, uint32_t AValeurA,
                                      uint32_t AValeurB, QByteArrayView AOrdre);
  // 28., 29. Reads, runs and answers a received order (see the source); true.
  virtual bool DeserialiserEtGererOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                                 const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB,
                                                 QByteArrayView AOrdre, bool AEssayerSpecifique);
  virtual bool DeserialiserEtGererOrdreReseauUdp(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                                 const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB,
                                                 QByteArrayView AOrdre, bool AEssayerSpecifique);
  // 30. to 33. The transports' received orders and answers.
  virtual void SurOrdreRecuTcp(TCommunicationTcp* ATransport, const sockaddr_in& AAdresse,
                               const TypeInfosEchange& AOrigine, const QString& ANomClasse, uint32_t AValeurA,
                               uint32_t AValeurB, QByteArrayView AOrdre) = 0;
  virtual void SurReponseRecueTcp(const TypeInfosEchange& AOrigine, QByteArrayView APayload,
                                  QByteArrayView AReponse) = 0;
  virtual void SurOrdreRecuUdp(TCommunicationUdp* ATransport, const sockaddr_in& AAdresse,
                               const TypeInfosEchange& AOrigine, const QString& ANomClasse, uint32_t AValeurA,
                               uint32_t AValeurB, QByteArrayView AOrdre) = 0;
  virtual void SurReponseRecueUdp(const TypeInfosEchange& AOrigine, QByteArrayView APayload,
                                  QByteArrayView AReponse) = 0;
  // 34. 0 here.
  virtual int32_t GetIdentConnexionServeur(int32_t AIdentConnexion);
  // 35. The four saved port texts become "0".
  virtual void InitialiserPorts();
  // 36. to 38.
  virtual bool EnvoyerMessageServeur(int32_t AIdentConnexion, uint8_t AGenre, const QString& ATexte,
                                     int32_t AValeur) = 0;
  virtual bool EnvoyerMessageServeurSimple(int32_t AIdentConnexion, const QString& ATexte) = 0;
  virtual bool EnvoyerMessageServeurParLogin(const QString& ALogin, const QString& ATexte) = 0;
  // 39., 40. Around a synchronous send; nothing here.
  virtual void AvantEnvoiSynchrone();
  virtual void ApresEnvoiSynchrone();

  // The error route of the TCP transport's connections: SurErreurSocketTcp decides when assigned;
  // else the connection is closed (not for a send error), the code cleared and, unless the error is
  // a disconnection, a message shown for 5 s. ECS_OnErreurSocketTCP in every case.
  void GererErreurSocketTcp(TCommunicationTcp* ATransport, TConnexionTcp* AConnexion,
                            TypeGenreErreurSocket AErreurEvenement, int& ACodeErreur);

 protected:
  // Frees the transports (deactivated first, forced), the timer, the subscriptions, the list and
  // the publisher.
  ~TVmClientServeur() override;
  // Deactivates both transports (no cause, forced) while the descendant's operations still run.
  void BeforeDestruction() override;

  // The answer to the synchronous send in progress, from the transport ASelecteurTransport and the
  // origin AOrigine: kept, and the wait ended, when it comes from the transport and a connection
  // the request reached. False (the answer dropped) otherwise, when nothing waits, or when it is
  // the late answer of a request whose wait ran out (spent then, whether a send waits or not).
  bool RecevoirReponseAttendue(uint8_t ASelecteurTransport, const TypeInfosEchange& AOrigine, QByteArrayView AReponse);
  // Sets the end-of-wait flag and leaves the wait loop.
  void TerminerAttente();
  // Handles the events of the application until the end-of-wait flag is set (the caller clears it
  // before the request leaves), the application closes or the delay passes.
  void AttendreReponse();

  // Runs a read order (step 4) and answers its sender; the order is freed by the caller.
  void ExecuterOrdreRecu(uint8_t ASelecteurTransport, TOrdreReseau* AOrdre, const TypeInfosEchange& AOrigine,
                         bool AEmetteurAttend);
  // The selected transport; nil for another selector or when it is missing.
  TCommunicationIp* Transport(uint8_t ASelecteurTransport) const;

 private:
  bool DeserialiserEtGerer(uint8_t ASelecteurTransport, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                           const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre,
                           bool AEssayerSpecifique);
  // Holds the component for a scope; see the source for the last release.
  class TGardeComposant {
   public:
    explicit TGardeComposant(TVmClientServeur* AComposant) : FComposant(AComposant), FReference(AComposant) {}
    ~TGardeComposant();
    TGardeComposant(const TGardeComposant&) = delete;
    TGardeComposant& operator=(const TGardeComposant&) = delete;

   private:
    TVmClientServeur* FComposant;
    TRef<ICommuniquantReseau> FReference;
  };

  // Serialises the order and hands it to the transport; false when it was not sent. AConnexions,
  // when given, receives the connections the request reached (TCP), or the one address it went to
  // (UDP, a single destination only).
  bool EmettreOrdre(uint8_t ASelecteurTransport, const TypeInfosEchange& ADestination, TOrdreReseau* AOrdre,
                    uint8_t AOptionsEnvoi, std::vector<int32_t>* AConnexions);
  // The connections of the TCP transport a destination reaches (the transport's broadcast rule).
  std::vector<int32_t> CiblesTcp(const TypeInfosEchange& ADestination) const;
  // The wait of the request of class ANomClasse ran out: each connection it waited for owes a late
  // answer.
  void NoterReponsesAbandonnees(const QString& ANomClasse);
  // Whether AReponse is the late answer of a request given up on that connection (spent then).
  bool EstReponseAbandonnee(uint8_t ASelecteurTransport, int32_t AIdentConnexion, QByteArrayView AReponse);
  // Forgets the late answers owed by one connection of the transport, or by all of them.
  void OublierReponsesAbandonnees(uint8_t ASelecteurTransport, std::optional<int32_t> AIdentConnexion);
  // For an order that needs encrypted frames: the connections of the destination whose sending
  // side is encrypted, each as a single destination (the others are journalled and left out).
  std::vector<TypeInfosEchange> DestinationsChiffrees(const TypeInfosEchange& ADestination, const QString& ANomClasse);
  void Repondre(uint8_t ASelecteurTransport, const TypeInfosEchange& AOrigine, const QString& ANomClasse,
                const QByteArray& AReponse);
  void RepondreException(uint8_t ASelecteurTransport, const TypeInfosEchange& AOrigine, int32_t ANumeroInterlocuteur,
                         const std::exception& AException);
  void RetirerOrdreEnAttente(TOrdreReseau* AOrdre);

  std::unique_ptr<TCommunicationUdpServeur> FTransportUdp;
  std::unique_ptr<TCommunicationTcpServeur> FTransportTcp;
  // The stops carried out by DesactiverCommunications so far.
  uint64_t FNombreArrets = 0;
  std::unique_ptr<QTimer> FTimerAttente;
  uint8_t FGenreRelais = 0;
  TVmClientServeur* FComposantLie = nullptr;
  uint32_t FProfilServeurLocal = 0;
  std::unique_ptr<TPublisherClientServeur> FPublisher;
  bool FEnvoiSynchroneEnCours = false;
  bool FFinAttente = false;
  bool FReponseRecue = false;
  QByteArray FReponse;
  // Where the request of the synchronous send in progress went.
  uint8_t FSelecteurAttendu = 0;
  TypeInfosEchange FDestinationAttendue;
  // The connections the request of the synchronous send in progress reached.
  std::vector<int32_t> FConnexionsAttendues;
  // The wait in progress ran out of time.
  bool FDelaiEcoule = false;
  // Per transport and connection, the classes of the requests whose wait ran out, oldest first.
  std::map<std::pair<uint8_t, int32_t>, std::deque<QString>> FReponsesAbandonnees;
  QEventLoop* FBoucleAttente = nullptr;
  int FDelaiMaxAttente = DelaiMaxAttenteParDefaut;
  std::vector<TInfosOrdreEnAttente> FOrdresEnAttente;
  QString FPortUdpLocal = QStringLiteral("0");
  QString FPortUdpDistant = QStringLiteral("0");
  QString FPortTcpLocal = QStringLiteral("0");
  QString FPortTcpDistant = QStringLiteral("0");
  TypeGenreProcess FGenreProcess = GP_Client;
  TypeProduitVelmora FGenreProduit = PVM_NONASSIGNE;
  QString FCodeProduit;
  std::vector<TAbonnementChangement> FAbonnements;
};
