#pragma once
// TPoigneeMainServeur, the controller's side of a peer's handshake on the TCP server transport:
// identification (the peer proves it knows a login by sealing its 16-byte mask with a key made
// from it), authentication (it proves it knows the password by answering the challenge sealed
// with the full credentials, and receives the session key that encrypts every later frame), login
// (the status the peer gets on the planning it asked for) and the cancelling of a login. The
// server component owns one, installs the hooks it publishes and registers the four handlers on
// its TCP server transport (Declarer). All state lives in the connection records of the transport;
// every step writes the record back through the transport (ModifierClient, with its change signal)
// and reports its outcome to the IP blacklist.
//
// Wire layouts (little-endian): the identification request is the login mode (1 byte) then an
// envelope of the mask; the identification answer 154 bytes, the authentication request an
// envelope of 48 bytes, its answer 342 bytes (fields up to 340, two zero bytes), the login request
// 8 bytes, its answer 2 bytes (TypeReponseIdentification, TypeReponseAuthentification,
// TypeDemandeLogin below).
//
// Rules kept on top of the exchange itself:
// - a login is answered (NonAutorise, ConnexionRefusee), and never passed on to a linked
//   component, unless the connection has authenticated itself (TypeClientIP::Authentifie, set
//   here on success, which also lifts the transport's pre-login limits); authentication needs a
//   live identification (its challenge is spent by the first success, and a refused
//   identification leaves none);
// - a refused identification leaves no credentials in the record; a successful authentication
//   wipes the passwords, the mask and the challenge from it and resets the failure counter; the
//   copies a handler makes (connection records, user records, identities) are wiped when they go;
// - an HTTP server or relay whose server profile no longer resolves is still served by the super
//   user, an administrator of every profile;
// - the session key reaches a peer behind an intermediary only when the intermediary's own frames
//   are encrypted;
// - a login request never tells whether a login exists (ResultatLoginPourPair); the identification
//   answer does: it differs for a login some candidate's key opens, as the protocol lays it out;
// - the kind a connection announced is fixed once it has identified (TypeClientIP::GenreFixe, set
//   here): the candidates and key forms above were chosen for it;
// - the failures of a peer carried by an intermediary count against the intermediary's address
//   (and the peer's announced address when the intermediary is trusted), so that carrying fresh
//   connections does not make fresh counters;
// - a request for consultation or restricted modification never yields more (no planning:
//   consultation; restricted: the restricted-access rule); a web service whose planning
//   authorisation is consultation gets consultation.
// Passwords are upper-cased by the user base and must be kept recoverable: the handshake's keys
// are made from their clear text, which this class rebuilds only for the time of an operation and
// wipes afterwards.
//
// The per-user key cache: the identification key of each user (both forms of the first
// credentials text) is derived when the cache is loaded and again for each user that changes (the
// user-base notifier list), and kept in one key store per form (magasin_cles_aes.h); an
// identification tries every user's key of its form on the envelope's last block, whose padding a
// wrong key breaks, all at once, and opens the whole envelope (digest included) only for the
// candidates that pass. Every user is tried whatever the kind's filter and wherever the matching
// users stand; the filter and the full opening apply to the candidates afterwards, so the time of a
// search tells the number of users and of candidates, not which users they are.
//
// What a connection's handshake keeps between its steps: the cipher of the credentials its
// challenge was sealed with (one MD5 and one key schedule, made at the identification and used
// again by the authentication, then wiped; checked against the record's carriers, byte for byte,
// before use), and the user it identified as, with whether that identification still holds. It
// goes with the connection. Every decision after the identification is made for the numbers it
// settled (the account proved, TypeClientIP::IdentUtilisateur, and whether the guest's login form
// was used, TypeClientIP::LoginInvite: NumeroUtilisateurDuLogin), never by looking a login's text
// up again: the text may name another user by now. A change of the identified user (a new login or
// password, any change of its record, a deletion) or of the base voids the identification: its
// authentication is refused, and so is a login after it (not authorised, wrong password; the
// authentication is then dropped): the peer identifies again. A connection already logged in
// keeps its status, its orders running as its account's number; the server component cuts it once
// that account is deleted, or changed in what it decides on (its login, password or rights).
//
// The search of the identification's candidates is work that decides nothing: a connection loop
// that decodes an identification request does it ahead of the main thread (TPretraiteurIdentification,
// the key form given by the connection's kind as the main thread last wrote it), opening the whole
// envelope under each candidate's key, and the main thread takes the candidates it found when the
// keys have not changed since, the form is the one it needs and the envelope is the one searched;
// otherwise it searches itself. Which candidates count (the kind's filter, the guest, the users
// that still exist), exactly one, the counters, the records and the blacklist stay the main
// thread's, in order.
//
// Main thread only, but for the cache's OuvrirDepuisAutreFil and the pre-treater. Every handler
// reads its connection again after anything that may re-enter (a send, a hook).

#include "chiffrement_aes.h"
#include "communication_tcp_serveur.h"
#include "enregistrements_pairs.h"
#include "magasin_cles_aes.h"
#include "notificateurs_utilisateurs.h"
#include "utilisateur_connecte.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TBaseXiUtilisateurs;
class TClassBlackListageClientServeur;
class TXiUtilisateur;
class TXiAffectationUtilisateur;
class TXiProfilServeur;

// The blacklist events and reasons of the handshake (the system's own texts).
inline constexpr const char* EvenementIdentification = "Identification";
inline constexpr const char* EvenementAuthentification = "Authentification";

// Results of identification and authentication as the answers carry them.
inline constexpr uint8_t ResultatIdentificationOk = 0;
inline constexpr uint8_t ResultatIdentificationRefusee = 4;
inline constexpr uint8_t ResultatAuthentificationOk = 0;
inline constexpr uint8_t ResultatAuthentificationRefusee = 3;

// The identification refuses without trying past this many consecutive failures.
inline constexpr uint32_t NbMaxEchecsConnexionConsecutifs = 10;

// Sizes of the exchange.
inline constexpr int TailleMasque = 16;
inline constexpr int TailleChallenge = 16;
inline constexpr int TailleBlocDisperse = 32;
inline constexpr int TailleClairAuthentification = 48;
inline constexpr int LongueurCleSession = 60;

// CM_REPONDRE_IDENTIFICATION: 154 bytes.
struct TypeReponseIdentification {
  static constexpr int Taille = 154;
  static constexpr int OffsetGenreUtilisateur = 0;
  static constexpr int OffsetIdentUtilisateur = 4;
  static constexpr int OffsetLogin = 8;
  static constexpr int OffsetIdentEtendu = 76;
  static constexpr int OffsetResultat = 80;
  static constexpr int OffsetEnveloppe = 82;
  static constexpr int TailleEnveloppe = 72;

  uint8_t GenreUtilisateur = 0;
  uint32_t IdentUtilisateur = 0;
  TypeLoginCrypte Login;  // only for a peer behind an intermediary, else zero bytes
  uint32_t IdentEtendu = 0;
  uint8_t Resultat = ResultatIdentificationRefusee;
  std::array<uint8_t, TailleEnveloppe> Enveloppe{};  // the sealed challenge

  QByteArray EnOctets() const;
  // Exactly Taille bytes; false otherwise, the record unchanged.
  static bool Lire(QByteArrayView AOctets, TypeReponseIdentification& AReponse);
};

// CM_REPONDRE_AUTHENTIFICATION: 342 bytes written, 340 or more read.
struct TypeReponseAuthentification {
  static constexpr int Taille = 342;
  static constexpr int TailleMinimale = 340;
  static constexpr int OffsetResultat = 0;
  static constexpr int OffsetGenreUtilisateur = 1;
  static constexpr int OffsetIdentUtilisateur = 4;
  static constexpr int OffsetIdentEtendu = 8;
  static constexpr int OffsetContreChallenge = 12;
  static constexpr int OffsetCleEnClair = 44;
  static constexpr int OffsetTailleEnveloppe = 168;
  static constexpr int OffsetEnveloppe = 172;
  static constexpr int TailleEnveloppe = 168;

  uint8_t Resultat = ResultatAuthentificationRefusee;
  uint8_t GenreUtilisateur = 0;
  uint32_t IdentUtilisateur = 0;
  uint32_t IdentEtendu = 0;
  std::array<uint8_t, TailleBlocDisperse> ContreChallenge{};  // scattered with the mask
  TypeChaineCourte60 CleEnClair;  // the session key for an intermediary's peer, else a decoy
  std::array<uint8_t, TailleEnveloppe> Enveloppe{};  // the sealed 122-byte session key

  QByteArray EnOctets() const;
  // At least TailleMinimale bytes with an envelope size field of 168; false otherwise.
  static bool Lire(QByteArrayView AOctets, TypeReponseAuthentification& AReponse);
};

// CM_DEMANDER_LOGIN: 8 bytes (the last three are not read).
struct TypeDemandeLogin {
  static constexpr int Taille = 8;
  uint32_t IdentProfilServeur = 0;
  uint8_t Statut = DemandeModif;

  QByteArray EnOctets() const;
  static bool Lire(QByteArrayView AOctets, TypeDemandeLogin& ADemande);
};

// 32 random bytes in which byte (AMasque[i] mod 32) holds AValeurs[i], for i = 0 to 15.
std::array<uint8_t, TailleBlocDisperse> DisperserSelonMasque(const TypeMasqueCryptage& AMasque,
                                                            const std::array<uint8_t, 16>& AValeurs);
// Whether byte (AMasque[i] mod 32) of ABloc equals AValeurs[i] for every i (constant time).
bool VerifierDispersion(const uint8_t* ABloc, const TypeMasqueCryptage& AMasque, const std::array<uint8_t, 16>& AValeurs);

// --- hooks of the server component used by the handshake ---

// A client in an extended login mode: true when identified, the outputs filled.
using TOnIdentifierClientEtendu = std::function<bool(
    const void* aMasqueCrypte, uint32_t aTailleCryptee, TypeMasqueCryptage& aMasqueEnClair,
    TypeModeDeLogin aModeDeLogin, TypeLoginCrypte& aLogin, uint8_t& aGenreUtilisateur, uint32_t& aIdentUtilisateur,
    TypeLoginCrypte& aLoginEtendu, TypeMotDePasseCrypte& aMotDePasseEtendu, uint32_t& aIdentEtendu,
    QString& aStrIdentiteClient)>;
// A guest-login request of a server peer: true when allowed; aResultCnx the code when refused.
using TOnVerifierAccesInvite = std::function<bool(uint32_t aIdentEtendu, TypeResultatReponseLogin& aResultCnx)>;
// A guest-login or restricted request of a client: true when allowed.
using TOnVerifierAccesEtendu =
    std::function<bool(TypeProduitVelmora aGenreProduit, uint32_t aIdentEtendu, const TypeLoginCrypte& aLoginEtendu,
                       TypeResultatReponseLogin& aResultCnx)>;

// The user a connection's login names, by number (never by the login's text, which may name another
// user by now): the guest for a connection identified under the guest's login
// (TypeClientIP::LoginInvite), else the account it proved (IdentUtilisateur); 0 when that user is
// gone.
uint32_t NumeroUtilisateurDuLogin(const TypeClientIP& AClient, TXiUtilisateur* ATable);

// Lets the owner change a granted login (status below DemandeModif).
class IInterventionAutoriseLogin {
 public:
  virtual void AutoriseLogin(TypeGenreProcess aGenreClient, uint8_t aGenreUtilisateur, TypeStatutConnection& aStatut,
                             TypeResultatReponseLogin& aResultat) = 0;

 protected:
  ~IInterventionAutoriseLogin() = default;
};

// A login request passed on to a linked component: the data-server connection of the peer and
// the 8-byte request (the own server-profile ident and the status). True when it was taken.
using TOnTransmettreLogin = std::function<bool(int32_t aIdentConnexionServeur, const QByteArray& aDemande)>;

// The identification keys of every user but the guest.
class TCacheClesIdentification {
 public:
  struct TypeEntree {
    uint32_t Numero = 0;
    uint32_t Ident = 0;
    bool AdminPotentiel = false;
  };

  TCacheClesIdentification();
  ~TCacheClesIdentification();
  TCacheClesIdentification(const TCacheClesIdentification&) = delete;
  TCacheClesIdentification& operator=(const TCacheClesIdentification&) = delete;

  // Derives every user's keys from the table (nil: empties the cache).
  void Charger(TXiUtilisateur* ATable);
  // One user created, changed or deleted (by Ident), as the notifier list announces it.
  void MettreAJour(TXiUtilisateur* ATable, TypeGenreModif AGenre, uint32_t AIdent);
  // The table the cache was loaded from.
  TXiUtilisateur* Table() const { return FTable; }
  // Whether the cache was loaded from that very table: the same object, not merely one the
  // allocator placed where a freed table stood (a base closed and opened again, a restore).
  bool ChargeDepuis(const TXiUtilisateur* ATable) const;
  int32_t Nombre() const { return int32_t(FEntrees.size()); }
  const TypeEntree* Chercher(uint32_t ANumero) const;
  // The number of entries whose Ident is known (every entry's: a test of the bookkeeping).
  int32_t NombreIdents() const { return int32_t(FNumeroParIdent.size()); }

  // The numbers of the users whose key of that form leaves the last block of the envelope (a
  // 16-byte plaintext, 72 bytes) with the padding of a full block, in increasing number. The
  // envelope must be 72 bytes. AEquipe: as TMagasinClesAES128::Chercher.
  std::vector<uint32_t> CandidatsPossibles(const uint8_t* AEnveloppe, bool AFormeServeur, bool AEquipe = true) const;

  // A candidate whose key of the form opens the whole envelope (digest included), and the
  // plaintext it gives (wiped with the list: see TypeOuvertures).
  struct TypeOuverture {
    uint32_t Numero = 0;
    TypeMasqueCryptage Masque{};
  };
  struct TypeOuvertures {
    uint64_t Version = 0;  // the keys' version they were worked out with
    bool FormeServeur = false;
    std::array<uint8_t, 72> Enveloppe{};
    std::vector<TypeOuverture> Candidats;
    ~TypeOuvertures();
  };
  // From another thread (a connection loop): the candidates as CandidatsPossibles gives them
  // (without the team), those whose key opens the whole 72-byte envelope kept with what it
  // opens to. False, with nothing searched, while the keys change on the main thread; a change
  // waits for the searches under way. Both sides meet on atomics only.
  bool OuvrirDepuisAutreFil(const uint8_t* AEnveloppe, bool AFormeServeur, TypeOuvertures& AOuvertures) const;
  // Changes with every change of the keys (a load, a user created, changed or deleted); no two
  // caches of the process ever share a version.
  uint64_t Version() const { return FVersion.load(); }
  // The same answer through the generic cipher, key by key: what runs when the processor has no
  // AES instructions.
  std::vector<uint32_t> CandidatsPossiblesPortable(const uint8_t* AEnveloppe, bool AFormeServeur) const;
  // Whether the processor's AES instructions are used.
  bool CalculRapide() const { return FServeur.Calcul() != TMagasinClesAES128::TypeCalcul::Portable; }
  // The key stores of the two forms (the way they search, for the tests and the benchmarks; not
  // while connection loops may search them).
  TMagasinClesAES128& Magasin(bool AFormeServeur) { return AFormeServeur ? FServeur : FClient; }

  // The key of a first-form credentials text.
  static TypeCleAES128 CleFormeUn(const QString& ALogin, const QString& ALoginEtendu);

 private:
  // The entry and both keys of user ANumero; false for the guest, nobody or a missing article.
  bool CalculerEntree(TXiUtilisateur* ATable, uint32_t ANumero, TypeEntree& AEntree, TypeCleAES128& ACleServeur,
                      TypeCleAES128& ACleClient) const;
  void Effacer();
  // Held by every change: other threads' searches do not start, those under way end first, and
  // the version changes at its end.
  class TEcriture;
  int FProfondeurEcriture = 0;  // main thread
  mutable std::atomic<int> FLecteurs{0};
  std::atomic<bool> FEcriture{false};
  std::atomic<uint64_t> FVersion;

  TXiUtilisateur* FTable = nullptr;
  uint64_t FInstanceTable = 0;  // FTable's Instance()
  // Where the entry of that number is, or would go.
  size_t Position(uint32_t ANumero) const;
  std::vector<TypeEntree> FEntrees;  // by increasing Numero
  // Ident -> Numero of every entry (main thread): a change finds its entry without walking them all,
  // which an import of thousands of users in a large base would do for each of its changes.
  std::unordered_map<uint32_t, uint32_t> FNumeroParIdent;
  // The keys, at the positions of their entries: ("INV", login) for data servers, HTTP servers and
  // relays, (login, "") for clients and web services.
  TMagasinClesAES128 FServeur;
  TMagasinClesAES128 FClient;
};

// The work of the connection loops for the identification requests they decode (see the header
// comment): AIndice 1 searches the client form, 2 the server form (IndicePretraitement).
class TPretraiteurIdentification final : public IPretraiteurOrdres {
 public:
  explicit TPretraiteurIdentification(std::shared_ptr<const TCacheClesIdentification> ACache)
      : FCache(std::move(ACache)) {}
  std::shared_ptr<const TPretraitement> Pretraiter(uint32_t AOrdreID, const QByteArray& ADonnees,
                                                   uint32_t AIndice) override;
  // Identification requests only.
  bool Concerne(uint32_t AOrdreID, uint32_t AIndice) const override;
  // What it works out, as the handler finds it (PretraitementCourant).
  struct TypeResultat final : TPretraitement {
    TCacheClesIdentification::TypeOuvertures Ouvertures;
  };
  static constexpr uint32_t IndiceFormeClient = 1;
  static constexpr uint32_t IndiceFormeServeur = 2;
  // The hint of a connection's record: the form its kind identifies with, 0 when it searches
  // nothing (another kind, or too many failures in a row).
  static uint32_t Indice(const TypeClientIP& AClient);
  // Its handshake is gone: nothing is searched any more.
  void Desactiver() { FActif.store(false, std::memory_order_relaxed); }

 private:
  std::shared_ptr<const TCacheClesIdentification> FCache;
  std::atomic<bool> FActif{true};
};

class TPoigneeMainServeur {
 public:
  // The transport is not owned and must outlive this object. ABase: the user base to read (nil:
  // the registered user-base manager's). Subscribes to the users' notifier list and loads the
  // key cache.
  explicit TPoigneeMainServeur(TCommunicationTcpServeur* ATransport, TBaseXiUtilisateurs* ABase = nullptr);
  ~TPoigneeMainServeur();
  TPoigneeMainServeur(const TPoigneeMainServeur&) = delete;
  TPoigneeMainServeur& operator=(const TPoigneeMainServeur&) = delete;

  // Registers the four handlers with their bounds on the transport: CM_DEMANDER_IDENTIFICATION
  // (1 to 501), CM_DEMANDER_AUTHENTIFICATION (0 to 800), CM_DEMANDER_LOGIN (8), CM_ANNULER_LOGIN
  // (0). False when one of the codes was already registered.
  bool Declarer();

  // Derives the key cache again from the current users table (after the base was loaded or
  // replaced).
  void RechargerCles();
  const TCacheClesIdentification& CacheCles() const { return *FCache; }
  TCacheClesIdentification& CacheCles() { return *FCache; }
  // The connections whose handshake state is kept.
  size_t NombreEtatsConserves() const { return FEtats.size(); }

  // --- hooks (all empty at creation; empty ones behave as the controller needs) ---
  TOnIdentifierClientEtendu SurIdentifierClientEtendu;
  TOnVerifierAccesInvite SurVerifierAccesServeur;
  TOnVerifierAccesInvite SurVerifierAccesServeurHttp;
  TOnVerifierAccesInvite SurVerifierAccesRelais;
  TOnVerifierAccesEtendu SurVerifierAccesEtendu;
  TOnVerifierAccesEtendu SurVerifierAccesRestreint;
  // Not owned; nil by default.
  IInterventionAutoriseLogin* InterventionAutoriseLogin = nullptr;
  // Set only by programs that link two components; the controller never does.
  TOnTransmettreLogin SurTransmettreLogin;
  // The identification of the own server profile passed on with a transmitted login.
  uint32_t IdentProfilServeurPropre = 0;

  // --- the handlers ---
  bool TraiterDemandeIdentification(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                    uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  bool TraiterDemandeAuthentification(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                                      uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  bool TraiterDemandeLogin(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                           uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);
  bool TraiterAnnulationLogin(const sockaddr_in& AAdresseDistant, const TypeInfosEchange& AInfosEchange,
                              uint32_t AOrdreId, const void* AParametre, uint32_t ATaille);

  // The outcome of IdentifierClient.
  struct TypeIdentite {
    bool Identifie = false;
    TypeLoginCrypte Login;
    TypeMotDePasseCrypte MotDePasse;
    TypeLoginCrypte LoginEtendu;
    TypeMotDePasseCrypte MotDePasseEtendu;
    uint8_t GenreUtilisateur = 0;
    uint32_t IdentUtilisateur = 0;
    uint32_t IdentEtendu = 0;
    // Identified under the guest's login (TypeClientIP::LoginInvite).
    bool LoginInvite = false;
    // Identified by this server's own search of the users' keys (the carriers are the user's
    // record's), not by the identification hook.
    bool ParLaBase = false;
    QString StrIdentiteClient = QStringLiteral("???");
    TypeMasqueCryptage Masque{};
    // Not identified, the four carriers holding empty texts.
    TypeIdentite();
    TypeIdentite(const TypeIdentite&) = default;
    TypeIdentite& operator=(const TypeIdentite&) = default;
    // Wipes the password carriers and the mask.
    ~TypeIdentite();
  };
  // Identifies a peer of kind AGenreClient on a connection with that server profile from its
  // login mode and its envelope (AEnveloppe, ATaille bytes). Raises EExceptionChiffrement when
  // the envelope's size fields contradict each other.
  // AOuvertures: what a connection loop opened for this envelope (used only while it holds).
  TypeIdentite IdentifierClient(TypeGenreProcess AGenreClient, uint32_t AIdentProfilServeur, TypeModeDeLogin AMode,
                                const uint8_t* AEnveloppe, uint32_t ATaille,
                                const TCacheClesIdentification::TypeOuvertures* AOuvertures = nullptr);

 private:
  TXiUtilisateur* TableUtilisateurs() const;
  TXiAffectationUtilisateur* TableAffectations() const;
  TXiProfilServeur* TableProfils() const;
  TClassBlackListageClientServeur* BlackListe() const;
  void EnregistrerEvenement(const QString& AEvenement, const sockaddr_in& AAdresse, const QString& AMachine,
                            bool AEchec, const QString& ARaison);
  // A handshake event of a connection: a direct one's own address; for a carried peer, its
  // failures against the carrier's address, and against the peer's announced address as well when
  // the carrier is trusted (EstPairDeConfiance).
  void EnregistrerEvenementPair(const QString& AEvenement, const TypeClientIP& AClient, bool AEchec,
                                const QString& ARaison);
  void SurChangementUtilisateur(TypeGenreModif AGenre, uint32_t AIdent, TXiUtilisateur* ATable);
  // The cache, loaded again when the users table is not the one it was made from (whatever the
  // new table's address); what connections kept of the former table is then voided.
  const TCacheClesIdentification& Cache();
  // The status and code of a login request on a known record (steps after the record was read).
  void DeciderLogin(TypeClientIP& AClient, uint32_t AIdentProfil, uint8_t AStatutDemande, TypeStatutConnection& AStatut,
                    TypeResultatReponseLogin& AResultat);

  // --- what a connection's handshake keeps (see the header comment) ---
  struct TypeEtatPoignee;
  TypeEtatPoignee& Etat(int32_t AIdent);
  // The cipher of the second-form credentials text of these carriers, kept for the connection.
  TChiffreurClientServeur& ChiffreurIdentifiants(int32_t AIdent, const TypeLoginCrypte& ALogin,
                                                 const TypeMotDePasseCrypte& AMotDePasse,
                                                 const TypeLoginCrypte& ALoginEtendu,
                                                 const TypeMotDePasseCrypte& AMotDePasseEtendu);
  void OublierChiffreur(int32_t AIdent);
  // Whether the connection's last identification still holds (no change of its user, nor of the
  // base, since).
  bool IdentificationTient(int32_t AIdent);
  // Whether the user's record still holds the login and password the connection's authentication
  // proved: a change written but not committed yet (a batch open while peers are served) is one
  // its login may not stand on.
  bool PreuveTient(int32_t AIdent, const TypeClientIP& AClient);
  // Drops what connections that went had kept.
  void ElaguerEtats();

  TCommunicationTcpServeur* FTransport;
  TBaseXiUtilisateurs* FBase;
  // Shared with the connection loops' pre-treater, which may outlive this object.
  std::shared_ptr<TCacheClesIdentification> FCache = std::make_shared<TCacheClesIdentification>();
  std::shared_ptr<TPretraiteurIdentification> FPretraiteur;
  TAbonnementChangement FAbonnement;
  std::unordered_map<int32_t, std::unique_ptr<TypeEtatPoignee>> FEtats;
  size_t FEtatsApresElagage = 0;
  // What the transport's record-removal hook reaches this object by (the transport may be replaced
  // or outlive it; the hook never touches a freed object).
  std::shared_ptr<TPoigneeMainServeur*> FJeton;
};
