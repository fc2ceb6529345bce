#pragma once
// TVmServeur, the server side of the client/server component, and TVmServeurLicences, the
// controller's server. The component owns the IP blacklist and both server transports, runs the
// peers' handshake (TPoigneeMainServeur), decides which received orders run here and under which
// user, answers those it cannot deliver, broadcasts every change of the user base to the logged-in
// peers, relays server messages, and offers all this to the application through IServeur
// (IOperationsServeur), to the user-base commands through IServeurChargementBases and to the
// server-profile service through IConnexionsProfilsServeur. Releasing one of these interfaces
// never frees the component: its owner frees it with Liberer.
//
// A received order runs only when all of this holds (the transport asks before anything is read,
// and a sender that waits is told it was refused):
// - the connection is known, authenticated and logged in (Statut below DemandeModif);
// - its class is one that the connection's kind of peer legitimately sends (OrdreAdmisPourPair):
//   a client sends service calls and asks its connection number; the server kinds (data server,
//   HTTP server, relay, web service) also report the loading of their bases, and fetch the user
//   base or its file when their user is trusted (PairDeConfiance);
// - the application's own authorisation hook (SurAutoriserOrdre), when one is set, agrees.
// It then runs inside a TPorteeConnexionAppelante of its connection, with the application's
// connected user set to the peer's own user and restored afterwards (exceptions included): a
// client or web service runs as the user it logged in with (a guest stays a guest); a data server,
// HTTP server or relay runs as the super user only when it is trusted (PairDeConfiance) and, when it
// is carried, its carrier too (PorteurDeConfiance), and as its
// own user otherwise (AdminPotentiel, which lets a user identify as a server kind, is not enough). Nothing received over UDP runs (a source address there is anyone's
// to forge). A server message is relayed only from a logged-in data server that is trusted (and
// whose carrier is), at most
// NbMaxMessagesServeur per connection in any IntervalleMessagesServeur milliseconds.
//
// Changes of the user base (only on the controller's own base, container mode 1, and while TCP is
// active) become change orders sent without waiting through interlocutor 8, one per peer: server
// profiles to every peer connected here directly that has authenticated, users, groups and
// assignments to every logged-in one; the component never queues them while TCP is stopped. A user
// record carries the user's password carrier: only trusted peers (PairDeConfiance, the peers that
// may fetch the whole base) receive it, every other peer gets the record with an empty carrier.
//
// Every decision after a connection's login is made for the account it proved, by number, read as
// it is now. A logged-in connection stands on what its account was when it logged in: once a
// committed change of the user base (a user, an assignment, a group) leaves that account different
// in what the server decides on (its login, password, kind, rights or assignments: see
// TypeEmpreinteCompte; a name or an e-mail is not one), the connection is cut as for a deleted
// account, journalled in "Sécurité" and the peer told it was disconnected by the administrator, and
// what it still sends is refused; the connection whose own call made the change gets its answer and
// keeps going. A rolled-back change announces nothing and cuts nothing. A base that replaced the
// former announces nothing either: it is held against the connections before the next order is
// judged (SuivreBaseUtilisateurs).
//
// A refused order is journalled once per connection; the later refusals of that connection are
// counted and their number journalled when the connection goes.
//
// A planning is held by the connection that loaded it, and unloaded when that connection goes. When
// another connection of the holder's machine asks for it (the data server come back on a new
// connection, or a second one), the holder is asked for an answer (TVerificationDetenteurs: a
// proxy request on interlocutor 8, which every peer answers, within DelaiReponse): the order that
// asked waits for the outcome and runs again then, refused when the holder answered, done when the
// holder was cut for its silence. A dead link that nobody asks about is noticed by the transport's
// keep-alive (TCommunicationTcpServeur::DelaiSansSigneTcp and its probes).
//
// Main thread only. Every handler reads its connection again after anything that can re-enter.

#include "client_serveur.h"
#include "commandes_utilisateurs.h"
#include "empreinte_compte.h"
#include "horloge_injectable.h"
#include "interface_serveur.h"
#include "liste_noire_ip.h"
#include "poignee_main_serveur.h"
#include "service_profils_serveur.h"
#include "verification_autre_controleur.h"
#include "verification_detenteurs.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

// Said when an order's failure to reach the disk stops the server, and the status the program then
// ends with (EX_IOERR).
ORB_CHAINE_RESSOURCE(VmServeur_RS_ArretStockage_S, "VclServeur", "VmServeur_RS_ArretStockage_S",
                     "Serveur arrêté : la base n'a pas pu être écrite sur le disque (%s). Le contrôleur se termine "
                     "en erreur pour être relancé ; vérifiez le disque du dossier de données.");
inline constexpr int CodeSortieArretStockage = 74;
// The server cannot go on (its base could not be written durably, AMessage saying why): said once
// in the "Base" journal and on standard error, and the program asked to end with
// CodeSortieArretStockage. Whoever finds the failure calls it (a peer's order, the window's import,
// the base itself through DemanderArretStockage); the transports stop at the program's stop, or at
// once when the failure came with a peer's order.
void ArreterSurPanneStockage(const QString& AMessage);
ORB_CHAINE_RESSOURCE(VclServeur_RS_RetransmissionImpossible, "VclServeur", "VclServeur_RS_RetransmissionImpossible",
                     "Impossible de retransmettre l'ordre réseau au destinataire approprié (non actif) !");
ORB_CHAINE_RESSOURCE(VclServeur_RS_OrdreRefuse_SDS, "VclServeur", "VclServeur_RS_OrdreRefuse_SDS",
                     "Ordre %s refusé sur la connexion #%d : %s");
ORB_CHAINE_RESSOURCE(VclServeur_RS_ConnexionInconnue, "VclServeur", "VclServeur_RS_ConnexionInconnue",
                     "connexion inconnue");
ORB_CHAINE_RESSOURCE(VclServeur_RS_NonAuthentifie, "VclServeur", "VclServeur_RS_NonAuthentifie",
                     "correspondant non authentifié");
ORB_CHAINE_RESSOURCE(VclServeur_RS_NonLogue, "VclServeur", "VclServeur_RS_NonLogue", "correspondant non connecté");
ORB_CHAINE_RESSOURCE(VclServeur_RS_OrdreNonAdmis_D, "VclServeur", "VclServeur_RS_OrdreNonAdmis_D",
                     "ordre non admis pour ce type de correspondant (%d)");
// The account a connection proved is gone (deleted, or not in a base that replaced the former):
// its orders are refused, and the connection is cut.
ORB_CHAINE_RESSOURCE(VclServeur_RS_CompteDisparu, "VclServeur", "VclServeur_RS_CompteDisparu",
                     "le compte sous lequel le correspondant s'est authentifié n'existe plus");
ORB_CHAINE_RESSOURCE(VclServeur_RS_ConnexionCompteDisparu_DD, "VclServeur", "VclServeur_RS_ConnexionCompteDisparu_DD",
                     "La connexion #%d est coupée : le compte sous lequel elle s'est authentifiée (utilisateur %d) "
                     "n'existe plus");
// The account a logged-in connection proved has changed since its login in something the server
// decides on (its login, password, kind, rights or assignments): the connection is cut, and what
// it still sends is refused; it must identify again.
ORB_CHAINE_RESSOURCE(VclServeur_RS_CompteChange, "VclServeur", "VclServeur_RS_CompteChange",
                     "le compte sous lequel le correspondant s'est authentifié a changé depuis son login");
ORB_CHAINE_RESSOURCE(VclServeur_RS_ConnexionCompteChange_DDSS, "VclServeur", "VclServeur_RS_ConnexionCompteChange_DDSS",
                     "La connexion #%d est coupée : le compte sous lequel elle s'est authentifiée (utilisateur %d, "
                     "login %s) a changé depuis son login (%s) ; elle doit s'identifier de nouveau");
ORB_CHAINE_RESSOURCE(VclServeur_RS_PartieLogin, "VclServeur", "VclServeur_RS_PartieLogin", "login");
ORB_CHAINE_RESSOURCE(VclServeur_RS_PartieMotDePasse, "VclServeur", "VclServeur_RS_PartieMotDePasse", "mot de passe");
ORB_CHAINE_RESSOURCE(VclServeur_RS_PartieGenre, "VclServeur", "VclServeur_RS_PartieGenre", "genre d'utilisateur");
ORB_CHAINE_RESSOURCE(VclServeur_RS_PartieDroits, "VclServeur", "VclServeur_RS_PartieDroits",
                     "droits (administrateur potentiel, mot de passe modifiable)");
ORB_CHAINE_RESSOURCE(VclServeur_RS_PartieAffectations, "VclServeur", "VclServeur_RS_PartieAffectations",
                     "affectations aux plannings et niveau de leurs groupes");
ORB_CHAINE_RESSOURCE(VclServeur_RS_RefusApplication, "VclServeur", "VclServeur_RS_RefusApplication",
                     "refusé par l'application");
ORB_CHAINE_RESSOURCE(VclServeur_RS_AttenteTropLongue_D, "VclServeur", "VclServeur_RS_AttenteTropLongue_D",
                     "La connexion #%d a envoyé plus d'ordres qu'il n'en peut attendre derrière son ordre en "
                     "attente : elle est coupée");
// An order that may not wait for its turn: the answer its sender gets, and the reasons journalled
// (the connection that holds most of the bound named).
ORB_CHAINE_RESSOURCE(VclServeur_RS_AttenteImpossible, "VclServeur", "VclServeur_RS_AttenteImpossible",
                     "Ordre refusé : trop d'ordres attendent déjà leur tour sur le contrôleur (pour cette "
                     "connexion, son compte ou son poste). Envoyez-le de nouveau plus tard.");
ORB_CHAINE_RESSOURCE(VclServeur_RS_AttenteConnexionPleine_D, "VclServeur", "VclServeur_RS_AttenteConnexionPleine_D",
                     "ses ordres en attente atteindraient %d octets, plus que sa part");
ORB_CHAINE_RESSOURCE(VclServeur_RS_AttenteComptePleine_DDD, "VclServeur", "VclServeur_RS_AttenteComptePleine_DDD",
                     "les ordres en attente de son compte atteindraient %d octets, plus que sa part ; la connexion "
                     "#%d en tient le plus (%d octets)");
ORB_CHAINE_RESSOURCE(VclServeur_RS_AttenteAdressePleine_SDDD, "VclServeur", "VclServeur_RS_AttenteAdressePleine_SDDD",
                     "les ordres en attente de son adresse %s atteindraient %d octets, plus que sa part ; la "
                     "connexion #%d en tient le plus (%d octets)");
ORB_CHAINE_RESSOURCE(VclServeur_RS_AttenteTotalePleine_DDD, "VclServeur", "VclServeur_RS_AttenteTotalePleine_DDD",
                     "les ordres en attente de toutes les connexions atteindraient %d octets, plus que leur borne ; "
                     "la connexion #%d en tient le plus (%d octets)");
ORB_CHAINE_RESSOURCE(VclServeur_RS_DetenteurMuet_DDDD, "VclServeur", "VclServeur_RS_DetenteurMuet_DDDD",
                     "La connexion #%d, qui a chargé le planning %d, n'a pas répondu en %d ms alors que la "
                     "connexion #%d de son poste le demande : elle est coupée et ses plannings déchargés");
ORB_CHAINE_RESSOURCE(VclServeur_RS_MessageRefuse_DS, "VclServeur", "VclServeur_RS_MessageRefuse_DS",
                     "Message serveur de la connexion #%d refusé : %s");
ORB_CHAINE_RESSOURCE(VclServeur_RS_MessageNonServeur, "VclServeur", "VclServeur_RS_MessageNonServeur",
                     "seul un serveur de données connecté peut en envoyer");
ORB_CHAINE_RESSOURCE(VclServeur_RS_MessageTropFrequent, "VclServeur", "VclServeur_RS_MessageTropFrequent",
                     "trop de messages");
ORB_CHAINE_RESSOURCE(VclServeur_RS_OrdreUdpRefuse_S, "VclServeur", "VclServeur_RS_OrdreUdpRefuse_S",
                     "Ordre réseau %s reçu par UDP : ignoré");
ORB_CHAINE_NOMBRE(VclServeur_RS_OrdresRefusesCompte_DD, "VclServeur", "VclServeur_RS_OrdresRefusesCompte_DD",
                  "%d autre ordre refusé sur la connexion #%d", "%d autres ordres refusés sur la connexion #%d");
ORB_CHAINE_RESSOURCE(VclServeur_RS_EtatChargementInconnu_D, "VclServeur", "VclServeur_RS_EtatChargementInconnu_D",
                     "État de chargement de base inconnu (%d)");

// Declares every string above in the catalogue (called from the unit's registration).
void DeclarerChainesServeurControleur();

// The order classes a kind of peer may send to the controller (upper-case wire names).
QStringList OrdresAdmisPourGenre(TypeGenreProcess AGenre);
// Whether a class name (compared without case) is one of them.
bool OrdreAdmisPourGenre(TypeGenreProcess AGenre, const QString& ANomClasse);
// Whether a connection is trusted with the whole base, the raw file and full user records: it has
// authenticated and logged in, and its kind and its own logged-in user pass EstPairDeConfiance (a
// server kind whose user is the super user or assigned to the administration group). Only such a
// peer may fetch the base or the file, receives password carriers in change broadcasts, and has
// its orders run as the super user.
bool PairDeConfiance(const TypeClientIP& AClient);
// The orders that hand over the whole base or its file (class names compared without case).
bool OrdreReserveAuxPairsDeConfiance(const QString& ANomClasse);
// The allow-list for one connection: its kind's orders, those above for a trusted peer only.
bool OrdreAdmisPourPair(const TypeClientIP& AClient, const QString& ANomClasse);

// --- the operations the application calls on the server, in the order of the interface ---
class IOperationsServeur : public IServeur {
 public:
  virtual bool EstUnTransportActif() = 0;
  virtual void SetCodeProduit(const QString& ACode) = 0;
  virtual TPublisherClientServeur* GetPublisher() = 0;
  virtual uint32_t GetProfilServeurLocal() = 0;
  virtual void SetProfilServeurLocal(uint32_t AIdent) = 0;
  virtual bool GetDeconnexionClientsInactifs() = 0;
  virtual void SetDeconnexionClientsInactifs(bool AValeur) = 0;
  virtual bool GetUdpActive() = 0;
  virtual void SetUdpActive(bool AValeur) = 0;
  virtual bool GetTcpActive() = 0;
  virtual void SetTcpActive(bool AValeur) = 0;
  // The transports' local port texts.
  virtual QString GetPortUdp() = 0;
  virtual void SetPortUdp(const QString& APort) = 0;
  virtual QString GetPortTcp() = 0;
  virtual void SetPortTcp(const QString& APort) = 0;
  // The published port texts: reading gives the port in use (the transport's local port); the
  // first non-empty text written to each becomes its default, which InitialiserPorts puts back.
  virtual QString GetPortUdpServeur() = 0;
  virtual void SetPortUdpServeur(const QString& APort) = 0;
  virtual QString GetPortTcpServeur() = 0;
  virtual void SetPortTcpServeur(const QString& APort) = 0;
  // The tables of the transports; nil while the transport is inactive (connected clients, clients
  // to contact) or missing.
  virtual TXiClientConnecte* GetClientsConnectes() = 0;
  virtual const TXiClientPresent* GetClientsPresents() = 0;
  virtual TXiClientAContacter* GetClientsAContacter() = 0;
  virtual void AjouterClientAContacter(const TypeClientAContacter& AClient) = 0;
  virtual void EffacerBlacklist() = 0;
  virtual void ActiverSelonOptions() = 0;
  virtual void DesactiverCommunications(TypeModeDeconnexionApplicatif ACause, uint8_t AMasque, bool AForcer) = 0;
  virtual void InitialiserPorts() = 0;
  virtual void DeconnecterClientParIdent(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause) = 0;
  // Stores the server profile in the connection's record, with its change signal.
  virtual void SetProfilServeurClient(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) = 0;
  virtual bool LireClient(int32_t AIdentConnexion, TypeClientIP& AClient) = 0;
  // A connection of any kind on that server profile whose Statut is 0, 1 or 2.
  virtual bool ExisteClientLogue(uint32_t AIdentProfilServeur) = 0;
  virtual void DemanderBase(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre, const QString& ANom) = 0;

 protected:
  ~IOperationsServeur() = default;
};

// --- published hooks ---
using TOnDebutFinRequete = std::function<void(TOrdreReseau* AOrdre)>;
using TSurChangementClientsPresentsServeur = std::function<void()>;
using TSurReceptionHostClientServeur = std::function<void(int32_t aIdentConnexion, const TypeEnvoiHostClient& AHost)>;
// Fills the host record sent to peers (the component then sets the port and the server profile).
using TRemplirHostServeur = std::function<void(int32_t aIdentConnexion, TypeEnvoiHostServeur& AHost)>;
// The host record of a program described by AInformation (nothing without one): the file-name
// field empty, the version's application field the product's name (IInformationApplication's
// GetNomProduit, "ORBALIS"), its four numbers the product's version. Peers read the product and its
// version there.
class IInformationApplication;
void RemplirHostInformationApplication(IInformationApplication* AInformation, TypeEnvoiHostServeur& AHost);
// The address filters of the transports: true when a record may be made for that address.
using TDemandeCreationInfosDistant = std::function<bool(const sockaddr_in& aAdresse)>;

class TVmServeur : public TVmClientServeur,
                   public IOperationsServeur,
                   public IServeurChargementBases,
                   public IConnexionsProfilsServeur {
  ORB_INTERFACES(TVmClientServeur, IServeur, IServeurChargementBases, IConnexionsProfilsServeur)
 public:
  static constexpr int32_t NumeroInterlocuteurDiffusion = 8;
  static constexpr int32_t NumeroInterlocuteurChargementBase = 16;
  // The peers each kind of change goes to: every connected one (authenticated, see above) for
  // server profiles, every logged-in one for the others.
  static constexpr uint8_t OptionsDiffusionProfils = OptionEnvoiTousConnectes;
  static constexpr uint8_t OptionsDiffusionAutres = OptionEnvoiTousLogues;
  static constexpr int NbMaxMessagesServeur = 10;
  static constexpr int64_t IntervalleMessagesServeur = 60000;
  static constexpr const char* PortParDefaut = "49300";

  // Process kind 2 (GP_Serveur), both options on, the blacklist with its five events, both transports
  // (on AHorloge, the system's clock when nil; it must outlive the component) and the handshake.
  // Create it with Creer<>, free it with Liberer.
  explicit TVmServeur(const THorloge* AHorloge = nullptr);

  TClassBlackListageClientServeur* GetBlackListe() const { return FBlackListe.get(); }
  TPoigneeMainServeur* GetPoigneeMain() const { return FPoigneeMain.get(); }
  TClassLimitationDemandeDePresence* GetLimitationDemandeDePresence() const;
  const THorloge& Horloge() const { return *FHorloge; }

  // --- published hooks (all empty at creation) ---
  TSurChangementClientsPresentsServeur SurChangementClientsPresents;
  TSurChangementClientsConnectes SurChangementClientsConnectes;
  TSurChangementClientsAContacter SurChangementClientsAContacter;
  TRemplirHostServeur RemplirHost;
  TSurReceptionHostClientServeur SurReceptionHostClient;
  TOnDebutFinRequete SurDebutRequete;
  TOnDebutFinRequete SurFinRequete;
  TDemandeCreationInfosDistant SurDemandeCreationClientPresent;
  TDemandeCreationInfosDistant SurDemandeCreationClientConnecte;
  // Called with a rival controller's address (its record empty) only once the TCP check of
  // TVerificationAutreControleur confirmed it; a presence datagram alone never reaches it.
  void SetSurDetectionServeurPresent(TSurDetectionServeurPresent AHook);
  TVerificationAutreControleur& VerificationAutreControleur() { return *FVerificationAutreControleur; }

  // --- IOperationsServeur ---
  bool EstUnTransportActif() override { return TVmClientServeur::EstUnTransportActif(); }
  void SetCodeProduit(const QString& ACode) override { TVmClientServeur::SetCodeProduit(ACode); }
  TPublisherClientServeur* GetPublisher() override { return TVmClientServeur::GetPublisher(); }
  uint32_t GetProfilServeurLocal() override { return TVmClientServeur::GetProfilServeurLocal(); }
  void SetProfilServeurLocal(uint32_t AIdent) override { TVmClientServeur::SetProfilServeurLocal(AIdent); }
  bool GetDeconnexionClientsInactifs() override;
  void SetDeconnexionClientsInactifs(bool AValeur) override;
  bool GetUdpActive() override { return FUdpActive; }
  void SetUdpActive(bool AValeur) override { FUdpActive = AValeur; }
  bool GetTcpActive() override { return FTcpActive; }
  void SetTcpActive(bool AValeur) override { FTcpActive = AValeur; }
  QString GetPortUdp() override;
  void SetPortUdp(const QString& APort) override;
  QString GetPortTcp() override;
  void SetPortTcp(const QString& APort) override;
  QString GetPortUdpServeur() override { return GetPortUdp(); }
  // Also the port the other servers are looked for on (remote and broadcast ports of UDP).
  void SetPortUdpServeur(const QString& APort) override;
  QString GetPortTcpServeur() override { return GetPortTcp(); }
  void SetPortTcpServeur(const QString& APort) override;
  TXiClientConnecte* GetClientsConnectes() override;
  const TXiClientPresent* GetClientsPresents() override;
  TXiClientAContacter* GetClientsAContacter() override;
  void AjouterClientAContacter(const TypeClientAContacter& AClient) override;
  void EffacerBlacklist() override;
  // Starts UDP when its option is on (unless already active), then TCP when its option is on and it
  // is not active; a failed TCP start stops UDP again. Any exception stops both and passes on.
  void ActiverSelonOptions() override;
  void DesactiverCommunications(TypeModeDeconnexionApplicatif ACause, uint8_t AMasque, bool AForcer) override {
    TVmClientServeur::DesactiverCommunications(ACause, AMasque, AForcer);
  }
  // The default port texts given back to the transports.
  void InitialiserPorts() override;
  void DeconnecterClientParIdent(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause) override;
  void SetProfilServeurClient(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) override;
  bool LireClient(int32_t AIdentConnexion, TypeClientIP& AClient) override;
  bool ExisteClientLogue(uint32_t AIdentProfilServeur) override;
  // Stores the base a connection asked for; for GBD_Nul or GBD_BasePubliee and a peer behind an
  // intermediary, tells the intermediary with a TCommandeModificationChargementBase (interlocutor 16).
  void DemanderBase(int32_t AIdentConnexion, TypeGenreBaseDemandee AGenre, const QString& ANom) override;

  // --- IServeurChargementBases ---
  // A state beyond GBD_BaseSauvegarde raises EExceptionCommandeUtilisateursRefusee.
  void DemanderBase(uint32_t AIdentConnexion, uint8_t AEtatChargement, const QString& ANomBase) override;
  bool ConnexionPortee(uint32_t AIdentIntermediaire, uint32_t AIdentConnexion) override;

  // --- IConnexionsProfilsServeur ---
  bool GetAdresseConnexion(int32_t AIdentConnexion, TypeAdresseSocketIPv4& AAdresse) override;
  // The connection holds the planning (the transport unloads it when the connection goes); a
  // connection already gone has the planning unloaded at once.
  void AttacherProfilServeur(int32_t AIdentConnexion, uint32_t AIdentProfilServeur) override;
  bool GetGenreConnexion(int32_t AIdentConnexion, TypeGenreProcess& AGenre) override;
  bool DetenteurRepond(uint32_t AIdentProfilServeur, int32_t AIdentAppelant) override;
  int32_t DetenteurPlanning(uint32_t AIdentProfilServeur) override;
  TVerificationDetenteurs& VerificationDetenteurs() { return *FVerificationDetenteurs; }

  // --- overrides of the component ---
  // 9., 11., 13., 14. Broadcast the change, then the inherited event.
  void SurChangementProfilsServeurs(TypeGenreModif AGenre, uint32_t AIdent, TXiProfilServeur* ATable) override;
  void SurChangementUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable) override;
  void SurChangementGroupesUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent, TXiGroupeUtilisateurs* ATable) override;
  void SurChangementAffectationsUtilisateurs(TypeGenreModif AGenre, uint32_t AIdent,
                                             TXiAffectationUtilisateur* ATable) override;
  // 15. Relays a message addressed by login (destination 0) to the peers logged in as the user who
  // holds that login now (NumeroUtilisateurDuLogin, by number), except those reached through the
  // connection it came from; never shown here. True.
  bool TraiterMessageServeur(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                             uint32_t AOrdreId, const void* AParametre, uint32_t ATaille) override;
  // 16. The application's hook when set; else a request is refused during the exclusive mode, and
  // any other order needs a known origin.
  bool EstOrdreAutoriseComposant(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA,
                                 uint32_t AValeurB) override;
  // 17., 18. The inherited wiring, the server's hooks, and (TCP) the handshake.
  void ConnecterTransportUdp() override;
  void ConnecterTransportTcp() override;
  // 24. Nothing.
  void SurChangementProfilLocal(uint32_t AIdent) override;
  // 25., 26. SurDebutRequete / SurFinRequete around a request order.
  void AvantExecution(TOrdreReseau* AOrdre) override;
  void ApresExecution(TOrdreReseau* AOrdre) override;
  // 28. Runs the order under the peer's user (see the header comment). False when the interlocutor
  // is unknown; true otherwise.
  bool DeserialiserEtGererOrdreReseauTcp(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                                         const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB,
                                         QByteArrayView AOrdre, bool AEssayerSpecifique) override;
  // 30. to 33.
  void SurOrdreRecuTcp(TCommunicationTcp* ATransport, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                       const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre) override;
  void SurReponseRecueTcp(const TypeInfosEchange& AOrigine, QByteArrayView APayload, QByteArrayView AReponse) override;
  // Nothing received over UDP runs: the order is journalled and dropped, without answer.
  void SurOrdreRecuUdp(TCommunicationUdp* ATransport, const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine,
                       const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB, QByteArrayView AOrdre) override;
  void SurReponseRecueUdp(const TypeInfosEchange& AOrigine, QByteArrayView APayload, QByteArrayView AReponse) override;
  // 34. The connection's IdentConnexionServeur (0 when unknown).
  int32_t GetIdentConnexionServeur(int32_t AIdentConnexion) override;
  // 36. to 38. False when nothing was sent.
  bool EnvoyerMessageServeur(int32_t AIdentConnexion, uint8_t AGenre, const QString& ATexte, int32_t AValeur) override;
  bool EnvoyerMessageServeurSimple(int32_t AIdentConnexion, const QString& ATexte) override;
  // To the peers that authenticated and logged in as the user who holds that login now (by number;
  // a login merely claimed at identification receives nothing).
  bool EnvoyerMessageServeurParLogin(const QString& ALogin, const QString& ATexte) override;

  // --- own virtual operations ---
  // Forgets the refusals counted for a connection that goes (or for all, when the table is made
  // or closed), then SurChangementClientsConnectes, then ECS_OnChangementClientsConnectes.
  virtual void SurChangementClientsConnectesServeur(uint32_t AIdentProfilServeur,
                                                    TypeGenreChangementClientsConnectes AChangement,
                                                    uint32_t AIdentConnexion);
  virtual void SurReceptionHostClientServeur(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost);
  virtual void AvantDebutRequete(TOrdreReseau* AOrdre);
  virtual void DebutRequete(TOrdreReseau* AOrdre);
  virtual void AvantFinRequete(TOrdreReseau* AOrdre);
  virtual void FinRequete(TOrdreReseau* AOrdre);

  // The safe rule the TCP transport asks before an order is read (see the header comment); the
  // reason of a refusal in ARaison.
  bool AutoriserOrdreRecu(int32_t AIdentConnexion, const QString& ANomClasse, uint32_t AValeurA, uint32_t AValeurB,
                          QString& ARaison);
  // Whether the connection that carries a peer is trusted itself (true for a direct connection): a
  // carrier learns the session key of the peers it carries and speaks for them, so a carried peer
  // is trusted no further than its carrier.
  bool PorteurDeConfiance(const TypeClientIP& AClient);
  // The address of a connection's machine (host order): its own, or its direct connection's for a
  // peer behind an intermediary; 0 when unknown.
  uint32_t AdresseMachine(const TypeClientIP& AClient);
  // Whether the account an authenticated connection proved (a user of the users table) is no longer
  // in the base: nothing may be done as that user any more.
  bool CompteDisparu(const TypeClientIP& AClient);
  // Cuts (journalled) the authenticated connections whose account is gone, but AEpargnee (the
  // connection whose order deleted it: it is cut once that order is answered).
  void CouperComptesDisparus(int32_t AEpargnee);
  // What a change of the users table (a user), of the assignments (an assignment) or of the groups
  // (a group) may change in an account; AIdent the changed article's Ident (0: the whole table).
  enum class TypeChangementCompte : uint8_t { Utilisateur, Affectation, Groupe };
  // Cuts (journalled, the peer told it was disconnected by the administrator) the logged-in
  // connections whose account differs, in what the server decides on (TypeEmpreinteCompte), from
  // what it was when they logged in; the connection whose own call made the change keeps going,
  // its account taken as it is now. An account gone is left to CouperComptesDisparus.
  void CouperComptesChanges(TypeChangementCompte AQuoi, uint32_t AIdent);
  // Notes what a connection's account is when the connection logs in (forgotten when it is no
  // longer logged in).
  void NoterEmpreinteConnexion(int32_t AIdentConnexion);
  // Another users table than the one last seen (a base that replaced the former, which announces
  // no change of its own): every logged-in connection is judged against it, as after a change of
  // each user, and those whose account is gone are cut. Looked at before each received order is
  // judged.
  void SuivreBaseUtilisateurs();

 protected:
  ~TVmServeur() override;

  // SurRemplirHost of the TCP transport: the listening port, RemplirHost, the own server profile.
  void RemplirHostServeur(int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost);
  // The change broadcast of operations 9 to 14 (step 1 to 4); false when nothing was sent.
  bool DiffuserChangement(TOrdreReseau* AOrdre, uint8_t AOptions);
  // Sends a change to each peer AOptions names (see the header comment), one order per peer made
  // by AFabrique (interlocutor, whether the peer is trusted with full records) through a
  // single-client interlocutor numbered 8.
  using TFabriqueOrdreChangement = std::function<TOrdrePossede(IInterlocuteur*, bool APairDeConfiance)>;
  void DiffuserChangementParPair(uint8_t AOptions, const TFabriqueOrdreChangement& AFabrique);
  // Whether changes of the user base are broadcast now: the manager's container in mode 1, TCP on.
  bool DiffusionPossible() const;
  // Answers the origin of an undeliverable order with the exception order.
  void RepondreNonDelivrable(const TypeInfosEchange& AOrigine, uint32_t AValeurB, const QString& ANomClasse,
                             QByteArrayView AOrdre);
  // Whether connection AIdentConnexion may relay one more server message now (its sliding window).
  bool MessageServeurAdmis(int32_t AIdentConnexion);
  // The checks of the planning holders: the request sent to a holder (false when it cannot be
  // sent), the cut of one that did not answer (journalled), and an order that waited run again.
  bool SonderDetenteur(int32_t AIdentConnexion);
  void CouperDetenteurMuet(int32_t AIdentConnexion);
  // A connection that sent more than may wait behind its waiting order is cut (journalled).
  void CouperAttenteTropLongue(int32_t AIdentConnexion);
  // An order that may not wait (APlace: the bound it met): its refusal journalled, naming the
  // connection that holds most of that bound, and answered (the exception order) when its sender
  // waits and AMaintenant (else it is answered in its turn, RejouerOrdre).
  void RefuserAttente(const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre,
                      const TVerificationDetenteurs::TypePlace& APlace, bool AMaintenant);
  // Answers a sender that waits with the exception order carrying AMessage.
  void RepondreException(const TypeInfosEchange& AOrigine, uint32_t AValeurB, const QString& AMessage);
  void RejouerOrdre(const TVerificationDetenteurs::TypeOrdreDiffere& AOrdre);
  // Journals the refusal of an order: the first of a connection in full, the later ones counted.
  void JournaliserRefus(int32_t AIdentConnexion, const QString& ANomClasse, const QString& ARaison);
  // Journals how many refusals of a connection were only counted, and forgets it.
  void OublierRefus(int32_t AIdentConnexion);
  void OublierTousRefus();
  // Every record's removal comes here, those of the stations a relay carried too (they go without
  // a change notice): what the server kept for the connection goes with it.
  void TransmettreDeconnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur) override;

 public:
  // Whether the server still keeps anything for a connection: its account as at its login, a cut
  // for a change of its account, counted refusals, a holder's check it asked for, waiting orders.
  bool GardeEtatConnexion(int32_t AIdentConnexion) const;

 private:
  void OublierConnexion(int32_t AIdentConnexion);

  const THorloge* FHorloge;
  bool FUdpActive = true;
  bool FTcpActive = true;
  QString FPortUdpServeurDefaut;
  QString FPortTcpServeurDefaut;
  std::unique_ptr<TClassBlackListageClientServeur> FBlackListe;
  std::unique_ptr<TPoigneeMainServeur> FPoigneeMain;
  std::unique_ptr<TVerificationAutreControleur> FVerificationAutreControleur =
      std::make_unique<TVerificationAutreControleur>();
  // The times of the recent server messages of each connection.
  std::map<int32_t, std::deque<int64_t>> FMessagesRecents;
  // The refusals of each connection since its first, journalled one.
  std::map<int32_t, int64_t> FRefusCompte;
  std::unique_ptr<TVerificationDetenteurs> FVerificationDetenteurs;
  // The profile each check of a holder was started for (journalled when the holder is cut) and
  // the connection that asked.
  std::map<int32_t, std::pair<uint32_t, int32_t>> FDemandesDetenteurs;
  // The account of each logged-in connection (a user of the users table) as it was at its login,
  // and the connections cut for a change of theirs (their records go once their close is done).
  std::map<int32_t, TypeEmpreinteCompte> FEmpreintes;
  std::set<int32_t> FConnexionsCompteChange;
  // The users table last seen (its Instance), 0 for none.
  uint64_t FInstanceUtilisateurs = 0;
};

// The controller's server: relay kind 1, process kind 2, product kind 4 (PVM_Ob), both port texts
// "49300".
class TVmServeurLicences : public TVmServeur {
 public:
  explicit TVmServeurLicences(const THorloge* AHorloge = nullptr);

  // 21. A peer asked to be disconnected: a direct connection is closed, a connection behind an
  // intermediary removed with notification; then the inherited.
  void SurDeconnexionApplicative(int32_t AIdentConnexion, TypeModeDeconnexionApplicatif ACause,
                                 double AParametre) override;
  // 22. The new connection is told its identifier (CM_REPONDRE_IDENT_CONNEXION); then the inherited.
  void SurNouvelleConnexion(int32_t AIdentDemande, int32_t AIdentNouveau) override;

 protected:
  ~TVmServeurLicences() override = default;
};
