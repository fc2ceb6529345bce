#pragma once
// The small HTTP client of the foundation (language-module downloads and their ".md5" files) on Qt
// Network: a process-wide pair of sessions (synchronous and asynchronous), a client per server and
// port, a request object that runs one verb on one path, the exception EExceptionWinhttp whose
// codes keep the numbering of the Windows HTTP service, and the URL record TypeUrlDecomposee.
//
// A request waits for its answer either in a nested event loop that takes no user input
// (synchronous client) or through the caller's IAttenteRetourAsynchrone (asynchronous client).
// Every request has a deadline and a body-size cap: a body over the cap is refused while it
// streams, never buffered whole. Certificates are always verified; a redirection never goes from
// https to http; an Authorization header is refused on a request that is not https. Only one
// request waits at a time on a thread: a request started while another one waits is refused.
// Sessions, clients and requests belong to the thread that made the sessions (the main thread).

#include "attente_retour_asynchrone.h"
#include "chaines_ressources.h"
#include "classe_finalisable.h"
#include "exceptions.h"
#include "interface.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// ---------------------------------------------------------------------------------------------
// Error codes (the numbering of the Windows HTTP service, kept because callers and journals show
// them).

inline constexpr uint32_t ERREUR_HTTP_ECHEC = 0;                       // a short read, an incomplete body
inline constexpr uint32_t ERREUR_HTTP_DELAI_DEPASSE = 12002;           // no complete answer before the deadline
inline constexpr uint32_t ERREUR_HTTP_INTERNE = 12004;
inline constexpr uint32_t ERREUR_HTTP_URL_INVALIDE = 12005;
inline constexpr uint32_t ERREUR_HTTP_PROTOCOLE_NON_RECONNU = 12006;
inline constexpr uint32_t ERREUR_HTTP_NOM_NON_RESOLU = 12007;
inline constexpr uint32_t ERREUR_HTTP_IDENTIFIANTS_NON_CHIFFRES = 12015;  // credentials on a request that is not https
inline constexpr uint32_t ERREUR_HTTP_OPERATION_ANNULEE = 12017;
inline constexpr uint32_t ERREUR_HTTP_ETAT_INCORRECT = 12019;           // another request is waiting, wrong thread
inline constexpr uint32_t ERREUR_HTTP_CONNEXION_IMPOSSIBLE = 12029;
inline constexpr uint32_t ERREUR_HTTP_CONNEXION_INTERROMPUE = 12030;
inline constexpr uint32_t ERREUR_HTTP_REPONSE_INVALIDE = 12152;
inline constexpr uint32_t ERREUR_HTTP_ENTETE_INVALIDE = 12153;
inline constexpr uint32_t ERREUR_HTTP_REDIRECTION_REFUSEE = 12156;      // https to http, or too many
inline constexpr uint32_t ERREUR_HTTP_SECURITE = 12175;                 // certificate or TLS failure
inline constexpr uint32_t ERREUR_HTTP_PROXY_INTROUVABLE = 12178;
inline constexpr uint32_t ERREUR_HTTP_REPONSE_TROP_GRANDE = 12184;      // body over the size cap
inline constexpr uint32_t ERREUR_HTTP_CERTIFICAT_SANS_CLE = 12185;
inline constexpr uint32_t ERREUR_HTTP_CLE_INACCESSIBLE = 12186;

// Code 0: "Échec de la requête http". Otherwise "Échec de la requête http (0x%0:.8x) : %1:s" with
// the text of the code, "Erreur non précisée." for a code without one.
class EExceptionWinhttp : public Exception {
 public:
  explicit EExceptionWinhttp(uint32_t ACode);
  uint32_t Code() const noexcept { return FCode; }
  QString NomClasse() const override { return QStringLiteral("EExceptionWinhttp"); }

 private:
  uint32_t FCode;
};

// The text of an error code ("Erreur non précisée." when it has none).
QString TexteErreurWinhttp(uint32_t ACode);

// ---------------------------------------------------------------------------------------------
// Sessions

// The two sessions of the process, made on first use (user agent: the program's file name without
// extension; the system's proxy settings) and deleted by the finaliser registry.
class TSingletonSessionWinHttp : public TClasseFinalisable {
 public:
  // Raises EExceptionWinhttp (ERREUR_HTTP_ETAT_INCORRECT) on a thread other than the sessions' one.
  static QNetworkAccessManager* GetSession(bool AAsynchrone);
  static QString AgentUtilisateur();
  static void Finaliser();
};

// ---------------------------------------------------------------------------------------------
// Client and request

// A server and port on the asynchronous session when a waiting interface is given, else on the
// synchronous one. No network traffic until a request runs. Port 0 takes the scheme's default.
// An empty server name raises EExceptionWinhttp (ERREUR_HTTP_URL_INVALIDE).
class TClientHttp {
 public:
  TClientHttp(const TRef<IAttenteRetourAsynchrone>& AAttente, const QString& AServeur, uint16_t APortIp);
  ~TClientHttp();
  TClientHttp(const TClientHttp&) = delete;
  TClientHttp& operator=(const TClientHttp&) = delete;

  QNetworkAccessManager* Connexion() const { return FConnexion; }
  const TRef<IAttenteRetourAsynchrone>& Attente() const { return FAttente; }
  const QString& Serveur() const { return FServeur; }
  uint16_t PortIp() const { return FPortIp; }

 private:
  QNetworkAccessManager* FConnexion;
  TRef<IAttenteRetourAsynchrone> FAttente;
  QString FServeur;
  uint16_t FPortIp;
};

// One verb on one path ("/dossier/fichier?requete", encoded as it goes on the wire) of the
// client's server; https when AHttps. The client must outlive the request.
class TRequeteHttp {
 public:
  static constexpr int DelaiMaximalParDefaut = 60000;                 // milliseconds
  static constexpr qint64 TailleMaximaleParDefaut = 32 * 1024 * 1024;  // bytes of body

  TRequeteHttp(TClientHttp& AClientHttp, const QString& AMethode, const QString& AParamUrl, bool AHttps);
  ~TRequeteHttp();
  TRequeteHttp(const TRequeteHttp&) = delete;
  TRequeteHttp& operator=(const TRequeteHttp&) = delete;

  // Sends the request with the body (its whole length announced) and the extra headers (lines
  // "Nom: valeur" separated by CR LF), then waits for the whole answer. An HTTP error status is
  // an answer, not a failure: read StatutReponse. Raises EExceptionWinhttp on every failure
  // (connection, TLS, deadline, size cap, incomplete body, refused redirection or credentials).
  void Executer(const QByteArray& ACorps = QByteArray(), const QString& AEntetes = QString());

  // The client certificate presented to the server (with its private key).
  void AjouterCertificatClient(const QSslCertificate& ACertificat, const QSslKey& ACle);

  // Limits of the next Executer: the whole exchange must end within ADelai milliseconds (at least
  // 1); a body over ATaille bytes (at least 0) is refused.
  void DefinirDelaiMaximal(int ADelai);
  void DefinirTailleMaximale(qint64 ATaille);
  // Called as the answer's body arrives: the bytes received so far and the announced total (-1
  // when none was announced).
  std::function<void(qint64 ARecus, qint64 ATotal)> OnProgression;

  // The answer of the last Executer: status code (0 when none), the status as text ("200", ""
  // when none), the Content-Type header, the body; any header by name ("" when absent). Header
  // texts are at most 500 characters.
  int StatutReponse() const { return FStatut; }
  QString StrStatutReponse() const;
  QString TypeMimeReponse() const;
  const QByteArray& Reponse() const { return FReponse; }
  QString LireEntete(const QByteArray& ANom) const;

 private:
  struct TEtatEchange;

  TClientHttp& FClient;
  QByteArray FMethode;
  QString FParamUrl;
  bool FHttps;
  QSslCertificate FCertificatClient;
  QSslKey FCleClient;
  int FDelaiMaximal = DelaiMaximalParDefaut;
  qint64 FTailleMaximale = TailleMaximaleParDefaut;
  QByteArray FReponse;
  int FStatut = 0;
  QList<QPair<QByteArray, QByteArray>> FEntetesReponse;
  std::unique_ptr<TEtatEchange> FEchange;
};

// ---------------------------------------------------------------------------------------------
// URL record

// An http or https URL split in its parts. ParamUrl (the path) and ExtraInfo (query and fragment,
// with their "?" and "#") stay percent-encoded as they go on the wire; Identifiant and MotDePasse
// are decoded. PortIp is the explicit port, else the scheme's default.
struct TypeUrlDecomposee {
  bool Https = false;
  QString NomServeur;
  uint16_t PortIp = 0;
  QString Identifiant;
  QString MotDePasse;
  QString ParamUrl;
  QString ExtraInfo;

  // False (fields unchanged) for a text that is not an http or https URL with a server.
  bool TrySetUrlComplete(const QString& AUrl);
  // The same, raising EExceptionWinhttp (ERREUR_HTTP_URL_INVALIDE) on failure.
  void SetUrlComplete(const QString& AUrl);
  // The URL rebuilt from the fields, credentials included; false without a server name.
  bool TryGetUrlComplete(QString& AUrl) const;
  // The URL without its credentials: the only form to write in traces and messages.
  QString UrlSansIdentifiants() const;
  // "Authorization: Basic " + Base64 of Identifiant ":" MotDePasse in the ANSI code page; "" when
  // Identifiant is empty.
  QString AutentificationBasique() const;
};

// ---------------------------------------------------------------------------------------------
// Resource strings

ORB_CHAINE_RESSOURCE(ClientHttp_RS_EchecRequete, "ClientHttp", "SEchecRequeteHttp", "Échec de la requête http");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_EchecRequeteCode, "ClientHttp", "SEchecRequeteHttpCode",
                     "Échec de la requête http (0x%0:.8x) : %1:s");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_EnteteInvalide, "ClientHttp", "SEnteteInvalide", "Entête HTTP invalide.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ProxyIntrouvable, "ClientHttp", "SProxyIntrouvable",
                     "Auncun proxy n'a pu être localisé pour l'URL spécifiée.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_CertificatSansCle, "ClientHttp", "SCertificatSansCle",
                     "Le contexte pour le certificat SSL client ne dispose pas d'une clé privée associée.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_CleInaccessible, "ClientHttp", "SCleInaccessible",
                     "L'application n'a pas les privilèges requis pour accéder à la clé privée associée au certificat client.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ErreurNonPrecisee, "ClientHttp", "SErreurNonPrecisee", "Erreur non précisée.");
// The texts of the codes this client produces itself.
ORB_CHAINE_RESSOURCE(ClientHttp_RS_DelaiDepasse, "ClientHttp", "SDelaiDepasse",
                     "Le serveur n'a pas répondu dans le délai imparti.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ErreurInterne, "ClientHttp", "SErreurInterne", "Erreur interne du client http.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_UrlInvalide, "ClientHttp", "SUrlInvalide", "L'URL est invalide.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ProtocoleNonReconnu, "ClientHttp", "SProtocoleNonReconnu",
                     "Le protocole de l'URL n'est pas pris en charge.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_NomNonResolu, "ClientHttp", "SNomNonResolu", "Le nom du serveur est introuvable.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_IdentifiantsNonChiffres, "ClientHttp", "SIdentifiantsNonChiffres",
                     "Des identifiants ne peuvent être envoyés que sur une connexion https.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_OperationAnnulee, "ClientHttp", "SOperationAnnulee", "La requête a été annulée.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_EtatIncorrect, "ClientHttp", "SEtatIncorrect",
                     "Une autre requête http attend déjà sa réponse sur ce fil d'exécution.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ConnexionImpossible, "ClientHttp", "SConnexionImpossible",
                     "La connexion au serveur est impossible.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ConnexionInterrompue, "ClientHttp", "SConnexionInterrompue",
                     "La connexion avec le serveur a été interrompue.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ReponseInvalide, "ClientHttp", "SReponseInvalide",
                     "La réponse du serveur est invalide.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_RedirectionRefusee, "ClientHttp", "SRedirectionRefusee",
                     "La redirection demandée par le serveur est refusée.");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_Securite, "ClientHttp", "SSecurite",
                     "La connexion sécurisée a échoué (certificat du serveur refusé).");
ORB_CHAINE_RESSOURCE(ClientHttp_RS_ReponseTropGrande, "ClientHttp", "SReponseTropGrande",
                     "La réponse dépasse la taille maximale autorisée.");
