#pragma once
// TCommunicationIp, the base of every transport (TCP client and server, UDP). It owns what the
// transports share: the table of the orders the transport understands, with their size bounds and
// handlers; the decoding of the frames of a connection's receive buffer and their dispatch; the
// sending operations (an order is built, compressed once, and handed to EmettreTrame, which the
// transports implement); activation and deactivation with the owner's veto hooks; the host
// records; and the report of protocol errors to the IP blacklist and to the owner.
//
// The transports add the sockets and the connections: this class holds no Qt object. Everything
// runs on the main thread. A handler may send frames, close the connection whose buffer is being
// decoded or run a nested event loop: the decoding loop holds its own reference to the buffer, and
// a handler that answers false stops it until the connection's next read event.
//
// Trace lines go to the named trace NomTraceCommunication.

#include "enregistrements_pairs.h"
#include "exceptions_reseau.h"
#include "format.h"
#include "trames_reseau.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <map>

class TBufferDynamique;
class TClassBlackListageClientServeur;
class TCommunicationIp;

ORB_CHAINE_RESSOURCE(CommunicationIp_RS_OrdreNonTrouve_D, "CommunicationIp", "CommunicationIp_RS_OrdreNonTrouve_D",
                     "Ordre réseau (%d) non trouvé");
ORB_CHAINE_RESSOURCE(CommunicationIp_RS_OrdreNonTrouve_X, "CommunicationIp", "CommunicationIp_RS_OrdreNonTrouve_X",
                     "Ordre réseau (0x%x) non trouvé");
ORB_CHAINE_RESSOURCE(CommunicationIp_RS_TailleOrdreErronee, "CommunicationIp",
                     "CommunicationIp_RS_TailleOrdreErronee",
                     "Taille erronée (%d hors de [%d,%d])pour ordre %s (0x%x)");
ORB_CHAINE_RESSOURCE(CommunicationIp_RS_TrameClaireRefusee, "CommunicationIp", "CommunicationIp_RS_TrameClaireRefusee",
                     "Trame en clair refusée sur une connexion chiffrée");
// A size in bytes, in the form its number asks (the traces of the orders sent and received).
ORB_CHAINE_NOMBRE(CommunicationIp_RS_Octets_D, "CommunicationIp", "CommunicationIp_RS_Octets_D", "%d octet", "%d octets");

// The name of the developer trace of the transports.
inline constexpr const char* NomTraceCommunication = "DebugME";

// The transports' lines in that trace, at its first level.
namespace trace_communication {
inline constexpr int NiveauTrace = 1;
const QString& NomTrace();
void Tracer(const QString& AFormat, std::initializer_list<TVarRec> AArguments = {});
// An address as the trace prints it.
inline quint64 ValeurPointeur(const void* APointeur) { return quint64(reinterpret_cast<quintptr>(APointeur)); }
}  // namespace trace_communication
// The blacklist event of a protocol error.
inline constexpr const char* EvenementEchangeDonnees = "EchangeDonnées";

// The handler of an order: the peer's address, the origin read in the frame, the code, the data
// and their length. False stops the decoding of the rest of that connection's buffer.
using TypeTraitementOrdre = std::function<bool(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                               uint32_t AOrdreId, const void* AParametre, uint32_t ATaille)>;

// One order of the table.
struct TypeOrdreReseau {
  uint32_t OrdreID = 0;
  QString Nom;
  uint32_t TailleMin = 0;
  uint32_t TailleMax = 0;
  TypeTraitementOrdre TraitementOrdre;  // may be empty
};

// The orders a transport understands, by code (unique, unsigned order).
class TXiOrdreReseau {
 public:
  // False, the table unchanged, when the code is already there.
  bool Ajouter(const TypeOrdreReseau& AOrdre);
  // The order of a code; nil when not registered. The pointer stays valid until the next Ajouter
  // or Supprimer.
  const TypeOrdreReseau* Chercher(uint32_t AOrdreID) const;
  bool Supprimer(uint32_t AOrdreID);
  int32_t Count() const { return int32_t(FOrdres.size()); }
  // Every order, by ascending code.
  const std::map<uint32_t, TypeOrdreReseau>& Ordres() const { return FOrdres; }

 private:
  std::map<uint32_t, TypeOrdreReseau> FOrdres;
};

// --- hooks, installed by the component that owns the transport ---
using TypeDemandeActivationEvent = std::function<bool(TCommunicationIp* ASender)>;
using TypeActivationEvent = std::function<void(TCommunicationIp* ASender)>;
using TypeErreurProtocoleEvent =
    std::function<void(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine, const QString& ARaison)>;
using TypeFiltrerAdresseEvent = std::function<bool(const sockaddr_in& AAdresse)>;
using TypeSuppressionConnexionEvent = std::function<void(int32_t AIdentConnexion, int32_t AIdentConnexionServeur)>;
using TypeRemplirHostEvent =
    std::function<void(TCommunicationIp* ASender, int32_t AIdentConnexion, TypeEnvoiHostServeur& AHost)>;
using TypeReceptionHostClientEvent =
    std::function<void(TCommunicationIp* ASender, int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost)>;

// The product code of the application, which every transport accepts besides its own: the one set
// by DefinirCodeProduitApplication when there is one (tests, or a program that overrides it), else
// the application-information service's. Empty when neither has one.
QString CodeProduitApplication();
void DefinirCodeProduitApplication(const QString& ACode);

// One event of the database category in the event journals, from the transport named by ASource;
// nothing without the journal service.
void JournaliserEvenementReseau(const QString& APriorite, const QString& ATexte, const QString& ASource);

// What a transport makes of the origin an order claims on the connection it arrived on.
enum class TypeControleOrigine : uint8_t {
  Acceptee,  // dispatched, with the origin possibly corrected
  Ignoree,   // dropped with a trace line: nobody did anything wrong (a carried peer that has just gone)
  Refusee    // dropped and reported as a protocol error
};

class TCommunicationIp {
 public:
  static constexpr int TailleMaxCodeProduit = 10;

  // Inactive, with CM_DEMANDER_HOST, CM_ENVOYER_HOST and CM_DECONNEXION registered.
  explicit TCommunicationIp(TypeDefinitionProtocole AProtocole);
  virtual ~TCommunicationIp();
  TCommunicationIp(const TCommunicationIp&) = delete;
  TCommunicationIp& operator=(const TCommunicationIp&) = delete;

  // --- fields ---
  bool GetActive() const { return FActive; }
  const QString& GetAdresseLocale() const { return FAdresseLocale; }
  void SetAdresseLocale(const QString& AValeur) { FAdresseLocale = AValeur; }
  const QString& GetAdresseDistante() const { return FAdresseDistante; }
  void SetAdresseDistante(const QString& AValeur) { FAdresseDistante = AValeur; }
  // Port texts: a number or a service name.
  const QString& GetPortLocal() const { return FPortLocal; }
  void SetPortLocal(const QString& AValeur) { FPortLocal = AValeur; }
  const QString& GetPortDistant() const { return FPortDistant; }
  void SetPortDistant(const QString& AValeur) { FPortDistant = AValeur; }
  TypeGenreProcess GetGenreProcess() const { return FGenreProcess; }
  void SetGenreProcess(TypeGenreProcess AValeur) { FGenreProcess = AValeur; }
  TypeProduitVelmora GetGenreProduit() const { return FGenreProduit; }
  void SetGenreProduit(TypeProduitVelmora AValeur) { FGenreProduit = AValeur; }
  const QString& GetCodeProduit() const { return FCodeProduit; }
  // Cut to 10 characters.
  void SetCodeProduit(const QString& AValeur);
  TypeDefinitionProtocole GetProtocole() const { return FProtocole; }
  TXiOrdreReseau& ListeOrdres() { return FListeOrdres; }
  const TXiOrdreReseau& ListeOrdres() const { return FListeOrdres; }
  // Further product codes this transport accepts.
  QStringList& CodesProduitAcceptes() { return FCodesProduitAcceptes; }
  const QStringList& CodesProduitAcceptes() const { return FCodesProduitAcceptes; }
  // The IP blacklist, not owned; may be nil.
  TClassBlackListageClientServeur* GetBlackListe() const { return FBlackListe; }
  void SetBlackListe(TClassBlackListageClientServeur* AValeur) { FBlackListe = AValeur; }

  // --- hooks (all empty at creation) ---
  TypeDemandeActivationEvent SurDemandeActivation;
  TypeDemandeActivationEvent SurDemandeDesactivation;
  TypeActivationEvent SurActivation;
  TypeActivationEvent SurDesactivation;
  TypeErreurProtocoleEvent SurErreurProtocole;
  TypeFiltrerAdresseEvent SurFiltrerAdresse;
  TypeSuppressionConnexionEvent SurSuppressionConnexion;
  TypeRemplirHostEvent SurRemplirHost;
  TypeReceptionHostClientEvent SurReceptionHostClient;

  // --- virtual operations ---
  // The listening port text.
  virtual QString GetPortEcoute() = 0;
  // Counts the error against the peer's address in the blacklist ("EchangeDonnées", a failure;
  // over UDP it counts for nobody), then calls SurErreurProtocole. Nothing goes back to the peer.
  virtual void SignalerErreurProtocole(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                                       const QString& ARaison);
  // Called before every dispatch; nothing here.
  virtual void AvantTraiterOrdre(const sockaddr_in& AAdresse, const TypeInfosEchange& AOrigine, uint32_t AOrdreID);
  // Sends one clear frame to the destination; true when it was handed on. Nothing here (true).
  virtual bool EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame);
  // The handlers of CM_ENVOYER_HOST, CM_DECONNEXION and CM_DEMANDER_HOST: true, false, true here.
  virtual bool TraiterEnvoiHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  virtual bool TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                  uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  virtual bool TraiterDemandeHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                  uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  // Sets the active flag and answers true; the transports open their sockets first.
  virtual bool ActiverCommunication();
  // With a cause other than MDA_Aucun, sends CM_DECONNEXION to the default destination first;
  // clears the active flag; true.
  virtual bool DesactiverCommunication(TypeModeDeconnexionApplicatif ACause);
  // Connection 0, GE_TousConnectes.
  virtual TypeInfosEchange GetDestinataireParDefaut();
  // Pushes out what waits to be sent to the destination, so that a frame leaves before its
  // connection is closed. Nothing here.
  virtual void ViderEmission(const TypeInfosEchange& ADestination);
  // Whether an order may claim this origin on the connection it arrived on (AIdentConnexion, 0 when
  // the transport has no connections). Empty: accepted, AOrigine possibly corrected; else the
  // reason reported as a protocol error, and the order is dropped. Accepts everything here.
  virtual QString ControlerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine);
  // The same question with a third answer, Ignoree, for an order that is dropped without counting
  // against anybody; ARaison is traced or reported. Here: ControlerOrigine's answer, empty ->
  // Acceptee, else Refusee. Asked only for registered codes whose size is within bounds.
  virtual TypeControleOrigine EvaluerOrigine(int32_t AIdentConnexion, TypeInfosEchange& AOrigine, QString& ARaison);
  // Whether the connection still exists; the decoding of its buffer stops when it no longer does
  // (a handler or a nested event loop removed it). True here.
  virtual bool ConnexionExiste(int32_t AIdentConnexion);
  // The receiving format and size cap in force for the connection now; asked before each frame of
  // a read, since a handler (authentication, cancel, login) changes them between two frames of the
  // same read. False here: the values given to TraiterBuffer stay.
  virtual bool EtatReceptionConnexion(int32_t AIdentConnexion, TypeFormatFlux& AFormat, uint32_t& ATailleMax);
  // A frame header of the connection announced a length no frame of it can have (after the
  // protocol error was reported): nothing here; a stream transport closes the connection.
  virtual void SurTailleImpossible(int32_t AIdentConnexion);

  // --- activation ---
  // False at once when already active. Else, unless refused by SurDemandeActivation (asked only
  // without AForcer), the flag takes ActiverCommunication's answer and SurActivation follows a
  // success. The active flag.
  bool Activer(bool AForcer = false);
  // False at once when not active. Else, unless refused by SurDemandeDesactivation (asked only
  // without AForcer), DesactiverCommunication(ACause) and SurDesactivation when it worked. True
  // when the transport is no longer active.
  bool Desactiver(TypeModeDeconnexionApplicatif ACause = MDA_Aucun, bool AForcer = false);

  // --- the order table ---
  // Registers an order; bounds above TailleMaxTrame (as unsigned numbers, so -1 means no maximum)
  // become TailleMaxTrame. False, the first registration kept, for a code already there.
  bool DeclarerOrdre(uint32_t AOrdreID, const QString& ANom, uint32_t ATailleMin, uint32_t ATailleMax,
                     TypeTraitementOrdre ATraitement);
  bool ChercherOrdre(uint32_t AOrdreID, TypeOrdreReseau& AOrdre) const;
  // The registered name, else the code in hexadecimal.
  QString GetNomOrdre(uint32_t AOrdreID) const;

  // --- receiving ---
  // Decodes and dispatches every complete frame of a connection's receive buffer while the
  // transport is active and the connection exists, stopping at the first handler that answers
  // false. ATailleMaxGlobale caps a frame's body and an order's data on this connection (0: only the
  // bounds of the orders). A transport that removes a connection empties its receive buffer first:
  // a loop still decoding that buffer then stops.
  void TraiterBuffer(TBufferDynamique* ABuffer, const sockaddr_in& AAdresse, const QString& AIdentifiantMachine,
                     int32_t AIdentConnexion, const TypeFormatFlux& AFormatReception, uint32_t ATailleMaxGlobale = 0);
  // Dispatches one decoded order; false when its handler answered false, raised, or is missing. A
  // handler's exception of this system is swallowed; any other except a failed allocation too, but
  // traced, so that it never unwinds into the event loop.
  bool TraiterOrdreReseau(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine, uint32_t ATaille,
                          const void* ADonnees, uint32_t AOrdreID, const TypeInfosEchange& AOrigine);

  // --- sending ---
  // Builds the inner record (version 1 when AVersion is 0), makes the clear frame and hands it to
  // EmettreTrame. False when compression failed (nothing sent) or EmettreTrame refused.
  bool EnvoyerOrdre(const TypeInfosEchange& ADestination, uint32_t AOrdreID, const void* ADonnees, uint32_t ATaille,
                    uint8_t AVersion = 0);
  bool EnvoyerOrdre(const TypeInfosEchange& ADestination, uint32_t AOrdreID);
  // CM_ENVOYER_OrdreReseau: the class name, value A (send options), value B (interlocutor number),
  // the order serialised in the request format.
  bool EnvoyerOrdreReseau(const TypeInfosEchange& ADestination, const QString& ANomClasse, uint32_t AValeurA,
                          uint32_t AValeurB, const QByteArray& AOrdre);
  // CM_REPONDRE_OrdreReseau: the class name and the order serialised in the response format.
  bool RepondreOrdreReseau(const TypeInfosEchange& ADestination, const QString& ANomClasse, const QByteArray& AOrdre);
  // CM_DECONNEXION with its cause and parameter, then ViderEmission for the destination.
  bool EnvoyerDeconnexion(const TypeInfosEchange& ADestination, TypeModeDeconnexionApplicatif ACause,
                          double AParametre = 0.0);
  bool DemanderHost(const TypeInfosEchange& ADestination);
  // A zero record filled by SurRemplirHost, with the local host name (cut to 31 characters) in
  // Host, sent by EnvoyerHostServeur.
  bool RepondreDemandeHost(const TypeInfosEchange& ADestination);
  bool EnvoyerHostServeur(const TypeInfosEchange& ADestination, const TypeEnvoiHostServeur& AHost);

  // --- host records and checks ---
  // A peer's host announce of 306 bytes, or of the older layouts of 305 and 53 bytes; false for
  // any other size or a record whose short strings are too long.
  bool ConvertirHostClient(const void* ADonnees, uint32_t ATaille, TypeEnvoiHostClient& AHost) const;
  // Empty, the transport's own code, the application's code, or one of CodesProduitAcceptes.
  bool EstCodeProduitAccepte(const QString& ACode) const;
  // "UDP", "TCP", "???".
  QString GetNomProtocole() const;
  // SurFiltrerAdresse's answer; true without it.
  bool FiltrerAdresse(const sockaddr_in& AAdresse);
  void SignalerSuppressionConnexion(int32_t AIdentConnexion, int32_t AIdentConnexionServeur);
  void SignalerReceptionHostClient(int32_t AIdentConnexion, const TypeEnvoiHostClient& AHost);

  // "a.b.c.d" of a socket address.
  static QString AdresseEnTexte(const sockaddr_in& AAdresse);

 protected:
  void SetActive(bool AValeur) { FActive = AValeur; }
  void SetProtocole(TypeDefinitionProtocole AValeur) { FProtocole = AValeur; }
  // Compresses the inner record and hands the frame to EmettreTrame. A transport that compresses
  // elsewhere (the TCP server's connection loops) takes the record as it is.
  virtual bool EmettreOrdre(const TypeInfosEchange& ADestination, const TypeEnteteOrdre& AEntete, const void* ADonnees);
  // The frame of an inner record, compressed once for several destinations.
  bool CompresserOrdre(const TypeEnteteOrdre& AEntete, const void* ADonnees, QByteArray& ATrame) {
    return FCompresseur.CompresserOrdre(AEntete, ADonnees, ATrame);
  }
  // Counts the changes of the order table (a declaration, a removal).
  uint64_t VersionListeOrdres() const { return FVersionListeOrdres; }
  // Drops the cipher the frame decoder keeps for a key text (a connection that goes).
  void OublierCleReception(const TypeChaineCourte60& ACle) { FDecodeur.OublierCle(ACle); }
  // Dispatches one order decoded from connection AIdentConnexion's frames, its origin checked
  // (EvaluerOrigine) as TraiterBuffer does.
  bool TraiterOrdreConnexion(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine, uint32_t ATaille,
                             const void* ADonnees, uint32_t AOrdreID, const TypeInfosEchange& AOrigine,
                             int32_t AIdentConnexion) {
    return Dispatcher(AAdresse, AIdentifiantMachine, ATaille, ADonnees, AOrdreID, AOrigine, &AIdentConnexion);
  }

 private:
  bool FActive = false;
  QString FAdresseLocale = QStringLiteral("0.0.0.0");
  QString FAdresseDistante = QStringLiteral("127.0.0.1");
  QString FPortLocal = QStringLiteral("0");
  QString FPortDistant = QStringLiteral("0");
  TypeGenreProcess FGenreProcess = GP_Client;
  TypeProduitVelmora FGenreProduit = PVM_NONASSIGNE;
  QString FCodeProduit;
  TypeDefinitionProtocole FProtocole;
  TXiOrdreReseau FListeOrdres;
  QStringList FCodesProduitAcceptes;
  TClassBlackListageClientServeur* FBlackListe = nullptr;
  uint64_t FVersionListeOrdres = 0;

  TCompresseurTrames FCompresseur;
  TDecodeurTrames FDecodeur;

  // The dispatch of TraiterOrdreReseau; with AIdentConnexion, the origin is checked once the code
  // and the size are known to be good.
  bool Dispatcher(const sockaddr_in& AAdresse, const QString& AIdentifiantMachine, uint32_t ATaille,
                  const void* ADonnees, uint32_t AOrdreID, const TypeInfosEchange& AOrigine,
                  const int32_t* AIdentConnexion);
};
