/*
 * Implements an HTTP client on Qt's network layer, with error codes turned into localised
 * messages. TClientHttp binds a server and port to one of two shared QNetworkAccessManager
 * sessions, chosen by whether a wait object was given; sessions are created lazily, registered for
 * finalisation, and tied to the thread that created them. TRequeteHttp checks its method and path
 * when built; Executer checks the extra headers, sends, streams the body under a size cap and a
 * deadline held in a TEtatEchange, and waits through the wait object or a local event loop.
 * Status, headers and body then stay on the request for the readers; TypeUrlDecomposee splits and
 * rebuilds full URLs.
 */
#include "client_http.h"

#include "format.h"
#include "page_code_ansi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Exception

QString TexteErreurWinhttp(uint32_t ACode) {
  // Codes not listed here, ERREUR_HTTP_ECHEC among them, get the unspecified-error text.
  switch (ACode) {
    case ERREUR_HTTP_DELAI_DEPASSE: return LireChaine(ClientHttp_RS_DelaiDepasse);
    case ERREUR_HTTP_INTERNE: return LireChaine(ClientHttp_RS_ErreurInterne);
    case ERREUR_HTTP_URL_INVALIDE: return LireChaine(ClientHttp_RS_UrlInvalide);
    case ERREUR_HTTP_PROTOCOLE_NON_RECONNU: return LireChaine(ClientHttp_RS_ProtocoleNonReconnu);
    case ERREUR_HTTP_NOM_NON_RESOLU: return LireChaine(ClientHttp_RS_NomNonResolu);
    case ERREUR_HTTP_IDENTIFIANTS_NON_CHIFFRES: return LireChaine(ClientHttp_RS_IdentifiantsNonChiffres);
    case ERREUR_HTTP_OPERATION_ANNULEE: return LireChaine(ClientHttp_RS_OperationAnnulee);
    case ERREUR_HTTP_ETAT_INCORRECT: return LireChaine(ClientHttp_RS_EtatIncorrect);
    case ERREUR_HTTP_CONNEXION_IMPOSSIBLE: return LireChaine(ClientHttp_RS_ConnexionImpossible);
    case ERREUR_HTTP_CONNEXION_INTERROMPUE: return LireChaine(ClientHttp_RS_ConnexionInterrompue);
    case ERREUR_HTTP_REPONSE_INVALIDE: return LireChaine(ClientHttp_RS_ReponseInvalide);
    case ERREUR_HTTP_ENTETE_INVALIDE: return LireChaine(ClientHttp_RS_EnteteInvalide);
    case ERREUR_HTTP_REDIRECTION_REFUSEE: return LireChaine(ClientHttp_RS_RedirectionRefusee);
    case ERREUR_HTTP_SECURITE: return LireChaine(ClientHttp_RS_Securite);
    case ERREUR_HTTP_PROXY_INTROUVABLE: return LireChaine(ClientHttp_RS_ProxyIntrouvable);
    case ERREUR_HTTP_REPONSE_TROP_GRANDE: return LireChaine(ClientHttp_RS_ReponseTropGrande);
    case ERREUR_HTTP_CERTIFICAT_SANS_CLE: return LireChaine(ClientHttp_RS_CertificatSansCle);
    case ERREUR_HTTP_CLE_INACCESSIBLE: return LireChaine(ClientHttp_RS_CleInaccessible);
    default: return LireChaine(ClientHttp_RS_ErreurNonPrecisee);
  }
}

namespace {

QString MessageErreurWinhttp(uint32_t ACode) {
  // The generic failure gets a message without a code; every other code is formatted with its
  // number and its text.
  if (ACode == ERREUR_HTTP_ECHEC) return LireChaine(ClientHttp_RS_EchecRequete);
  return Format(LireChaine(ClientHttp_RS_EchecRequeteCode), ACode, TexteErreurWinhttp(ACode));
}

}  // namespace

EExceptionWinhttp::EExceptionWinhttp(uint32_t ACode) : Exception(MessageErreurWinhttp(ACode)), FCode(ACode) {}

// ---------------------------------------------------------------------------------------------
// Sessions

namespace {

// The proxy the system's settings give for each request (the environment's proxy variables).
class TFabriqueProxySysteme : public QNetworkProxyFactory {
 public:
  // The proxy is looked up per query, so it follows the environment at the time of each request.
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& ARequete) override {
    return QNetworkProxyFactory::systemProxyForQuery(ARequete);
  }
};

// Index 0 is the synchronous session, index 1 the asynchronous one; each is created on first
// demand and deleted by Finaliser.
QNetworkAccessManager* GSessions[2] = {nullptr, nullptr};
// The thread that created the sessions; any other thread is refused until Finaliser clears it.
QThread* GThreadSessions = nullptr;
bool GFinalisationInscrite = false;

void VerifierThreadSessions() {
  // While no session exists, every thread passes.
  if (GThreadSessions && GThreadSessions != QThread::currentThread()) throw EExceptionWinhttp(ERREUR_HTTP_ETAT_INCORRECT);
}

}  // namespace

QNetworkAccessManager* TSingletonSessionWinHttp::GetSession(bool AAsynchrone) {
  VerifierThreadSessions();
  // A reference into the array, so the new session is stored in place.
  QNetworkAccessManager*& session = GSessions[AAsynchrone ? 1 : 0];
  if (!session) {
    if (!GFinalisationInscrite) {
      TClasseFinalisable::InscrireFinalisation({"TSingletonSessionWinHttp", &TSingletonSessionWinHttp::Finaliser});
      GFinalisationInscrite = true;
    }
    // VerifierThreadSessions ran above, so when a session already exists this is the same thread.
    GThreadSessions = QThread::currentThread();
    session = new QNetworkAccessManager;
    session->setProxyFactory(new TFabriqueProxySysteme);
    // Follows redirects except from https to http; Executer may narrow this per request.
    session->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  return session;
}

QString TSingletonSessionWinHttp::AgentUtilisateur() {
  // Without a QCoreApplication there is no executable path, so the user agent is empty.
  if (!QCoreApplication::instance()) return QString();
  // An executable named outil.v2.bin gives "outil.v2".
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TSingletonSessionWinHttp::Finaliser() {
  for (QNetworkAccessManager*& session : GSessions) {
    delete session;
    session = nullptr;
  }
  // Clearing the thread and the flag lets sessions be recreated, on any thread, and finalisation
  // be registered again.
  GThreadSessions = nullptr;
  GFinalisationInscrite = false;
}

// ---------------------------------------------------------------------------------------------
// Client

TClientHttp::TClientHttp(const TRef<IAttenteRetourAsynchrone>& AAttente, const QString& AServeur, uint16_t APortIp)
    : FConnexion(nullptr), FAttente(AAttente), FServeur(AServeur), FPortIp(APortIp) {
  // A blank server is refused before any session is taken.
  if (AServeur.trimmed().isEmpty()) throw EExceptionWinhttp(ERREUR_HTTP_URL_INVALIDE);
  // A wait object selects the asynchronous session; this throws when called off the sessions'
  // thread.
  FConnexion = TSingletonSessionWinHttp::GetSession(!FAttente.EstNil());
}

TClientHttp::~TClientHttp() = default;

// ---------------------------------------------------------------------------------------------
// Request

namespace {

// Requests waiting for their answer on this thread: a second one started from inside the wait
// (an event handled by the nested loop) is refused.
thread_local int GRequetesEnAttente = 0;

class TGardeAttente {
 public:
  // The counter is per thread, so only a request started during another's wait on the same thread
  // is refused.
  TGardeAttente() {
    if (GRequetesEnAttente > 0) throw EExceptionWinhttp(ERREUR_HTTP_ETAT_INCORRECT);
    ++GRequetesEnAttente;
  }
  // Runs however Executer leaves, exceptions included, so the thread is never left marked busy.
  ~TGardeAttente() { --GRequetesEnAttente; }
  TGardeAttente(const TGardeAttente&) = delete;
  TGardeAttente& operator=(const TGardeAttente&) = delete;
};

// Values read through LireEntete are cut to this many bytes.
inline constexpr int TailleMaximaleEntete = 500;
// What Qt may hold of the body before it is read into the answer.
inline constexpr qint64 TailleTamponLecture = 64 * 1024;

// Printable ASCII without separators: "X-Id" passes, "Nom Prenom" fails on the space.
bool EstCaractereJeton(QChar c) {
  static const QString Separateurs = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
  return c.unicode() > 0x20 && c.unicode() < 0x7F && !Separateurs.contains(c);
}

// The extra header lines "Nom: valeur", separated by CR LF (or LF); empty lines are skipped.
QList<QPair<QByteArray, QByteArray>> AnalyserEntetes(const QString& AEntetes) {
  QList<QPair<QByteArray, QByteArray>> r;
  QString texte = AEntetes;
  texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QStringList lignes = texte.split(u'\n');
  for (const QString& ligne : lignes) {
    if (ligne.trimmed().isEmpty()) continue;
    const qsizetype p = ligne.indexOf(u':');
    // A line without a colon, or starting with one, throws; ": x" and "abc" are both refused.
    if (p <= 0) throw EExceptionWinhttp(ERREUR_HTTP_ENTETE_INVALIDE);
    const QString nom = ligne.left(p);
    // Only the first colon splits: "Host: a:80" gives name "Host" and value "a:80".
    const QString valeur = ligne.mid(p + 1).trimmed();
    // The name is not trimmed, so "Nom : v" fails on the space.
    if (!std::all_of(nom.cbegin(), nom.cend(), EstCaractereJeton)) throw EExceptionWinhttp(ERREUR_HTTP_ENTETE_INVALIDE);
    // Controls other than tab, DEL and anything past Latin-1 are refused, so toLatin1 below loses
    // nothing.
    for (QChar c : valeur)
      if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F || c.unicode() > 0xFF)
        throw EExceptionWinhttp(ERREUR_HTTP_ENTETE_INVALIDE);
    r.append({nom.toLatin1(), valeur.toLatin1()});
  }
  return r;
}

bool EstEnteteIdentifiants(const QByteArray& ANom) {
  return ANom.compare("Authorization", Qt::CaseInsensitive) == 0 ||
         ANom.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0;
}

// Network errors not listed count as an interrupted connection.
uint32_t CodeDeLErreurReseau(QNetworkReply::NetworkError AErreur) {
  switch (AErreur) {
    case QNetworkReply::ConnectionRefusedError: return ERREUR_HTTP_CONNEXION_IMPOSSIBLE;
    case QNetworkReply::HostNotFoundError: return ERREUR_HTTP_NOM_NON_RESOLU;
    case QNetworkReply::TimeoutError: return ERREUR_HTTP_DELAI_DEPASSE;
    case QNetworkReply::OperationCanceledError: return ERREUR_HTTP_OPERATION_ANNULEE;
    case QNetworkReply::SslHandshakeFailedError: return ERREUR_HTTP_SECURITE;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return ERREUR_HTTP_REDIRECTION_REFUSEE;
    case QNetworkReply::ProxyNotFoundError: return ERREUR_HTTP_PROXY_INTROUVABLE;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError: return ERREUR_HTTP_CONNEXION_IMPOSSIBLE;
    case QNetworkReply::ProtocolUnknownError: return ERREUR_HTTP_PROTOCOLE_NON_RECONNU;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return ERREUR_HTTP_REPONSE_INVALIDE;
    default: return ERREUR_HTTP_CONNEXION_INTERROMPUE;
  }
}

// The errors Qt reports for an answer that came whole with an error status: such an answer is
// the caller's to read, as any other.
bool EstErreurDeStatut(QNetworkReply::NetworkError AErreur) {
  // Qt numbers content errors 201-299 and server errors 401-499; ContentReSendError is left out as
  // it reports a request that could not be sent again, not a status.
  const int e = int(AErreur);
  return (e >= 201 && e <= 299 && AErreur != QNetworkReply::ContentReSendError) || (e >= 401 && e <= 499);
}

}  // namespace

// One exchange in progress: the reply, its deadline and the connections of its signals, all
// dropped together whatever way Executer leaves.
struct TRequeteHttp::TEtatEchange {
  QObject Contexte;  // the receiver of every connection: deleting it disconnects them
  QTimer Echeance;
  QNetworkReply* Reponse = nullptr;
  bool Termine = false;
  uint32_t CodeAbandon = 0;  // why this side aborted the exchange (0: it did not)
  bool Abandonne = false;

  // Only the first cause is kept, and none once the reply has finished: a deadline after a size
  // abort keeps the size code.
  void Abandonner(uint32_t ACode) {
    if (Abandonne || Termine) return;
    Abandonne = true;
    CodeAbandon = ACode;
    if (Reponse) Reponse->abort();
  }

  // Stops the timer and releases the reply whatever way Executer left.
  ~TEtatEchange() {
    Echeance.stop();
    if (Reponse) {
      // Disconnecting before abort keeps the finished handler from touching a state being
      // destroyed.
      QObject::disconnect(Reponse, nullptr, &Contexte, nullptr);
      if (!Termine) Reponse->abort();
      delete Reponse;
    }
  }
};

TRequeteHttp::TRequeteHttp(TClientHttp& AClientHttp, const QString& AMethode, const QString& AParamUrl, bool AHttps)
    : FClient(AClientHttp), FMethode(AMethode.toLatin1()), FParamUrl(AParamUrl), FHttps(AHttps) {
  // The method must be a non-empty token: "GET" passes, "GE T" is refused.
  if (AMethode.isEmpty() || !std::all_of(AMethode.cbegin(), AMethode.cend(), EstCaractereJeton))
    throw EExceptionWinhttp(ERREUR_HTTP_ENTETE_INVALIDE);
  // An empty path becomes "/" and "index.html" becomes "/index.html".
  if (FParamUrl.isEmpty()) FParamUrl = QStringLiteral("/");
  if (!FParamUrl.startsWith(u'/')) FParamUrl.prepend(u'/');
  // Spaces, controls and DEL are refused in the path: "/a b" throws.
  for (QChar c : FParamUrl)
    if (c.unicode() <= 0x20 || c.unicode() == 0x7F) throw EExceptionWinhttp(ERREUR_HTTP_URL_INVALIDE);
}

TRequeteHttp::~TRequeteHttp() = default;

void TRequeteHttp::AjouterCertificatClient(const QSslCertificate& ACertificat, const QSslKey& ACle) {
  // A certificate without a key is refused; a null certificate leaves Executer sending none.
  if (!ACertificat.isNull() && ACle.isNull()) throw EExceptionWinhttp(ERREUR_HTTP_CERTIFICAT_SANS_CLE);
  FCertificatClient = ACertificat;
  FCleClient = ACle;
}

// In milliseconds, at least 1: zero or negative becomes 1.
void TRequeteHttp::DefinirDelaiMaximal(int ADelai) { FDelaiMaximal = std::max(ADelai, 1); }

// Negative becomes 0, so any body of one byte or more aborts the exchange.
void TRequeteHttp::DefinirTailleMaximale(qint64 ATaille) { FTailleMaximale = std::max<qint64>(ATaille, 0); }

// Empty before any answer and after a failure that reset the status.
QString TRequeteHttp::StrStatutReponse() const { return FStatut > 0 ? QString::number(FStatut) : QString(); }

QString TRequeteHttp::TypeMimeReponse() const { return LireEntete("Content-Type"); }

// The first name matching case-insensitively wins; an absent header gives an empty string.
QString TRequeteHttp::LireEntete(const QByteArray& ANom) const {
  for (const auto& [nom, valeur] : FEntetesReponse)
    if (nom.compare(ANom, Qt::CaseInsensitive) == 0) return QString::fromLatin1(valeur.left(TailleMaximaleEntete));
  return QString();
}

void TRequeteHttp::Executer(const QByteArray& ACorps, const QString& AEntetes) {
  // Everything that can be refused is refused before anything is sent.
  const auto entetes = AnalyserEntetes(AEntetes);
  // Authorization and Proxy-Authorization count as credentials, in any case.
  const bool avecIdentifiants =
      std::any_of(entetes.cbegin(), entetes.cend(), [](const auto& e) { return EstEnteteIdentifiants(e.first); });
  // Credentials are never sent over plain http.
  if (avecIdentifiants && !FHttps) throw EExceptionWinhttp(ERREUR_HTTP_IDENTIFIANTS_NON_CHIFFRES);
  // Refused off the sessions' thread before anything is built.
  VerifierThreadSessions();

  QUrl url;
  url.setScheme(FHttps ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(FClient.Serveur());
  // Port 0 leaves the scheme's default.
  if (FClient.PortIp() != 0) url.setPort(FClient.PortIp());
  if (!url.isValid() || url.host().isEmpty()) throw EExceptionWinhttp(ERREUR_HTTP_URL_INVALIDE);
  // The path is appended to the encoded base and parsed strictly, so "/a%zz" is refused.
  url = QUrl(url.toString(QUrl::FullyEncoded) + FParamUrl, QUrl::StrictMode);
  if (!url.isValid()) throw EExceptionWinhttp(ERREUR_HTTP_URL_INVALIDE);
  // A fragment is never sent.
  url.setFragment(QString());

  // Results are cleared only past every refusal, so a refused call keeps the previous answer.
  TGardeAttente garde;
  FReponse.clear();
  FStatut = 0;
  FEntetesReponse.clear();

  QNetworkRequest requete(url);
  requete.setHeader(QNetworkRequest::UserAgentHeader, TSingletonSessionWinHttp::AgentUtilisateur());
  // An extra header replaces one of the same name.
  for (const auto& [nom, valeur] : entetes) requete.setRawHeader(nom, valeur);
  // Credentials stay with the server they were given for.
  requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       avecIdentifiants ? QNetworkRequest::SameOriginRedirectPolicy
                                        : QNetworkRequest::NoLessSafeRedirectPolicy);
  if (FHttps) {
    QSslConfiguration configuration = requete.sslConfiguration();
    // With https the server's certificate must verify.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!FCertificatClient.isNull()) {
      configuration.setLocalCertificate(FCertificatClient);
      configuration.setPrivateKey(FCleClient);
    }
    requete.setSslConfiguration(configuration);
  }

  // TFinEchange resets FEchange on every exit, destroying the reply and its connections before
  // Executer returns.
  FEchange = std::make_unique<TEtatEchange>();
  struct TFinEchange {
    std::unique_ptr<TEtatEchange>& Echange;
    ~TFinEchange() { Echange.reset(); }
  } finEchange{FEchange};
  TEtatEchange& echange = *FEchange;

  QNetworkAccessManager* session = FClient.Connexion();
  // A custom request sends any method; a body is attached only when non-empty.
  echange.Reponse = ACorps.isEmpty() ? session->sendCustomRequest(requete, FMethode)
                                     : session->sendCustomRequest(requete, FMethode, ACorps);
  if (!echange.Reponse) throw EExceptionWinhttp(ERREUR_HTTP_INTERNE);
  QNetworkReply* reponse = echange.Reponse;
  // Limits what Qt buffers between reads, so the cap in lire bounds memory.
  reponse->setReadBufferSize(TailleTamponLecture);

  const TRef<IAttenteRetourAsynchrone> attente = FClient.Attente();
  const qint64 tailleMaximale = FTailleMaximale;
  // With a cap of 65536, 60000 held and 8000 available, 68000 exceeds it: the exchange aborts and
  // nothing is appended.
  auto lire = [this, &echange, reponse, tailleMaximale]() {
    if (echange.Abandonne) return;
    const qint64 disponible = reponse->bytesAvailable();
    if (disponible <= 0) return;
    if (FReponse.size() + disponible > tailleMaximale) {
      echange.Abandonner(ERREUR_HTTP_REPONSE_TROP_GRANDE);
      return;
    }
    FReponse += reponse->read(disponible);
  };
  QObject::connect(reponse, &QNetworkReply::metaDataChanged, &echange.Contexte, [&echange, reponse, tailleMaximale]() {
    // A Content-Length above the cap aborts before any body arrives.
    const QVariant longueur = reponse->header(QNetworkRequest::ContentLengthHeader);
    if (longueur.isValid() && longueur.toLongLong() > tailleMaximale) echange.Abandonner(ERREUR_HTTP_REPONSE_TROP_GRANDE);
  });
  QObject::connect(reponse, &QNetworkReply::readyRead, &echange.Contexte, lire);
  // Connected only when a callback is set now; the handler checks it again before each call.
  if (OnProgression)
    QObject::connect(reponse, &QNetworkReply::downloadProgress, &echange.Contexte,
                     [this, &echange](qint64 ARecus, qint64 ATotal) {
                       if (!echange.Abandonne && OnProgression) OnProgression(ARecus, ATotal);
                     });
  // Reads the last bytes, then marks the exchange done, stops the deadline and wakes a waiter.
  QObject::connect(reponse, &QNetworkReply::finished, &echange.Contexte, [&echange, lire, attente]() {
    lire();
    echange.Termine = true;
    echange.Echeance.stop();
    if (attente) attente->Reveiller();
  });
  // One deadline covers the whole exchange, body included, not each read.
  echange.Echeance.setSingleShot(true);
  QObject::connect(&echange.Echeance, &QTimer::timeout, &echange.Contexte,
                   [&echange]() { echange.Abandonner(ERREUR_HTTP_DELAI_DEPASSE); });
  echange.Echeance.start(FDelaiMaximal);

  // Attendre may throw EAbort, which leaves through TFinEchange; the local loop is skipped when
  // the reply already finished.
  if (attente) {
    while (!echange.Termine) attente->Attendre();
  } else if (!echange.Termine) {
    QEventLoop boucle;
    QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
    boucle.exec(QEventLoop::ExcludeUserInputEvents);
  }

  // An abort from this side discards the partial body and throws the recorded code.
  if (echange.Abandonne) {
    FReponse.clear();
    throw EExceptionWinhttp(echange.CodeAbandon);
  }
  const QVariant statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError erreur = reponse->error();
  // An error is accepted only with a status and a status-type error; that answer is kept for the
  // caller.
  if (erreur != QNetworkReply::NoError && !(statut.isValid() && EstErreurDeStatut(erreur))) {
    FReponse.clear();
    // Headers came but the body broke off: a short read.
    if (statut.isValid() && erreur == QNetworkReply::RemoteHostClosedError) throw EExceptionWinhttp(ERREUR_HTTP_ECHEC);
    throw EExceptionWinhttp(CodeDeLErreurReseau(erreur));
  }
  // Zero when no status came.
  FStatut = statut.toInt();
  FEntetesReponse = reponse->rawHeaderPairs();
  // A body shorter or longer than announced is a short read, unless it was decoded on the way.
  const QVariant longueur = reponse->header(QNetworkRequest::ContentLengthHeader);
  // Content-Length 10 with 7 bytes received clears body, headers and status and throws; HEAD and
  // encoded bodies are exempt.
  if (longueur.isValid() && !reponse->hasRawHeader("Content-Encoding") && FMethode != "HEAD" &&
      longueur.toLongLong() != FReponse.size()) {
    FReponse.clear();
    FEntetesReponse.clear();
    FStatut = 0;
    throw EExceptionWinhttp(ERREUR_HTTP_ECHEC);
  }
}

// ---------------------------------------------------------------------------------------------
// URL record

bool TypeUrlDecomposee::TrySetUrlComplete(const QString& AUrl) {
  // Strict parsing of the trimmed text; only http and https with a host are kept.
  const QUrl url(AUrl.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString schema = url.scheme().toLower();
  if (schema != u"http" && schema != u"https") return false;
  if (url.host().isEmpty()) return false;
  const bool https = schema == u"https";
  Https = https;
  NomServeur = url.host(QUrl::FullyDecoded);
  PortIp = uint16_t(url.port(https ? 443 : 80));
  Identifiant = url.userName(QUrl::FullyDecoded);
  MotDePasse = url.password(QUrl::FullyDecoded);
  ParamUrl = url.path(QUrl::FullyEncoded);
  ExtraInfo.clear();
  if (url.hasQuery()) ExtraInfo += u'?' + url.query(QUrl::FullyEncoded);
  if (url.hasFragment()) ExtraInfo += u'#' + url.fragment(QUrl::FullyEncoded);
  return true;
}

void TypeUrlDecomposee::SetUrlComplete(const QString& AUrl) {
  if (!TrySetUrlComplete(AUrl)) throw EExceptionWinhttp(ERREUR_HTTP_URL_INVALIDE);
}

namespace {

// The URL of the record's fields, with or without its credentials; empty when it has no server.
QString ConstruireUrl(const TypeUrlDecomposee& AUrl, bool AAvecIdentifiants) {
  // No server means no URL; callers take the empty string as failure.
  if (AUrl.NomServeur.isEmpty()) return QString();
  QUrl url;
  url.setScheme(AUrl.Https ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(AUrl.NomServeur);
  if (AUrl.PortIp != 0 && AUrl.PortIp != (AUrl.Https ? 443 : 80)) url.setPort(AUrl.PortIp);
  // A password is written only with an identifier.
  if (AAvecIdentifiants && !AUrl.Identifiant.isEmpty()) {
    url.setUserName(AUrl.Identifiant, QUrl::DecodedMode);
    if (!AUrl.MotDePasse.isEmpty()) url.setPassword(AUrl.MotDePasse, QUrl::DecodedMode);
  }
  if (!url.isValid()) return QString();
  QString chemin = AUrl.ParamUrl;
  // A path without a leading slash gets one before it is joined.
  if (!chemin.isEmpty() && !chemin.startsWith(u'/')) chemin.prepend(u'/');
  return url.toString(QUrl::FullyEncoded) + chemin + AUrl.ExtraInfo;
}

}  // namespace

bool TypeUrlDecomposee::TryGetUrlComplete(QString& AUrl) const {
  const QString url = ConstruireUrl(*this, true);
  // On failure AUrl is left unchanged.
  if (url.isEmpty()) return false;
  AUrl = url;
  return true;
}

QString TypeUrlDecomposee::UrlSansIdentifiants() const { return ConstruireUrl(*this, false); }

QString TypeUrlDecomposee::AutentificationBasique() const {
  // No identifier gives an empty header, even when a password is set.
  if (Identifiant.isEmpty()) return QString();
  // Identifier "a" and password "b" give "a:b", encoded "YTpi"; an empty password still keeps the
  // colon.
  const QByteArray paire = TexteVersAnsi(QString(Identifiant + u':' + MotDePasse));
  return QStringLiteral("Authorization: Basic ") + QString::fromLatin1(paire.toBase64());
}
