#include "client_http.h"
#include "objet_interfacable.h"
#include "variable_environnement_essai.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Python 3 with the given standard input; its standard output (test_chaine_courte.cpp).
QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree);

namespace {

// The test's HTTP server: plain, or TLS with the certificate and key given as arguments. It
// prints its port once it listens on loopback.
const char* const ScriptServeur = R"(
import http.server, json, socketserver, ssl, sys, threading, time, urllib.parse

compte = 0
verrou = threading.Lock()

class Gestion(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def envoyer(self, statut, corps, entetes=()):
        self.send_response(statut)
        for nom, valeur in entetes:
            self.send_header(nom, valeur)
        self.send_header("Content-Length", str(len(corps)))
        self.end_headers()
        self.wfile.write(corps)

    def traiter(self):
        global compte
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        longueur = int(self.headers.get("Content-Length", "0"))
        corps = self.rfile.read(longueur) if longueur else b""
        if url.path != "/compte":
            with verrou:
                compte += 1
        if url.path == "/compte":
            self.envoyer(200, str(compte).encode())
        elif url.path == "/texte":
            self.envoyer(200, "bonjour é".encode(), [("Content-Type", "text/plain; charset=utf-8")])
        elif url.path == "/vide":
            self.envoyer(200, b"")
        elif url.path == "/absent":
            self.envoyer(404, b"introuvable", [("Content-Type", "text/plain")])
        elif url.path == "/echo":
            reponse = {"methode": self.command, "chemin": self.path, "corps": corps.decode("latin-1"),
                       "entetes": {nom.lower(): valeur for nom, valeur in self.headers.items()}}
            self.envoyer(200, json.dumps(reponse).encode(), [("Content-Type", "application/json")])
        elif url.path == "/tronque":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif url.path == "/gros":
            reste = int(q["n"])
            self.send_response(200)
            if q.get("longueur", "1") == "1":
                self.send_header("Content-Length", str(reste))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            try:
                while reste > 0:
                    bloc = min(reste, 65536)
                    self.wfile.write(b"x" * bloc)
                    reste -= bloc
            except OSError:
                pass
            self.close_connection = True
        elif url.path == "/lent":
            time.sleep(float(q.get("s", "60")))
            self.envoyer(200, b"enfin")
        elif url.path == "/redirection":
            self.envoyer(302, b"", [("Location", q["vers"])])
        else:
            self.envoyer(400, b"?")

    do_GET = do_POST = do_PUT = traiter

class Serveur(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

serveur = Serveur(("127.0.0.1", 0), Gestion)
if len(sys.argv) > 2:
    contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexte.load_cert_chain(sys.argv[1], sys.argv[2])
    serveur.socket = contexte.wrap_socket(serveur.socket, server_side=True)
print(serveur.server_address[1], flush=True)
serveur.serve_forever()
)";

class TServeurEssai {
 public:
  TServeurEssai(const QString& AScript, const QStringList& AArguments) {
    FProcessus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcessus.start(QStringLiteral("/usr/bin/python3"), QStringList{AScript} + AArguments);
    if (!FProcessus.waitForStarted(30000)) return;
    while (!FProcessus.canReadLine() && FProcessus.waitForReadyRead(30000)) {
    }
    FPort = uint16_t(FProcessus.readLine().trimmed().toUInt());
  }
  ~TServeurEssai() {
    FProcessus.kill();
    FProcessus.waitForFinished(10000);
  }
  uint16_t Port() const { return FPort; }

 private:
  QProcess FProcessus;
  uint16_t FPort = 0;
};

// What a request gave: the code of its failure (none: -1), or its answer.
struct TResultat {
  int64_t Code = -1;
  QString Message;
  int Statut = 0;
  QString StrStatut;
  QString TypeMime;
  QByteArray Corps;
};

using TReglage = std::function<void(TRequeteHttp&)>;

TResultat Executer(TClientHttp& AClient, const QString& AChemin, bool AHttps, const QString& AEntetes = QString(),
                   const TReglage& AReglage = nullptr, const QByteArray& ACorps = QByteArray(),
                   const QString& AMethode = QStringLiteral("GET")) {
  TResultat r;
  try {
    TRequeteHttp requete(AClient, AMethode, AChemin, AHttps);
    if (AReglage) AReglage(requete);
    requete.Executer(ACorps, AEntetes);
    r.Statut = requete.StatutReponse();
    r.StrStatut = requete.StrStatutReponse();
    r.TypeMime = requete.TypeMimeReponse();
    r.Corps = requete.Reponse();
  } catch (const EExceptionWinhttp& e) {
    r.Code = e.Code();
    r.Message = e.Message();
  }
  return r;
}

// A wait object as the network layer's: one event per Attendre, counting its calls; it raises
// EAbort once interrupted.
class TAttenteEssai : public TObjetInterfacable, public IAttenteRetourAsynchrone {
  ORB_INTERFACES(TObjetInterfacable, IAttenteRetourAsynchrone)
 public:
  TAttenteEssai() : TObjetInterfacable(true) {}
  void Attendre() override {
    ++Attentes;
    if (Interrompu) throw EAbort(QStringLiteral("Le traitement a été interrompu."));
    if (InterrompreALaPremiere) Interrompu = true;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  void Reveiller() override { ++Reveils; }
  void Interrompre() override { Interrompu = true; }

  int Attentes = 0;
  int Reveils = 0;
  bool Interrompu = false;
  bool InterrompreALaPremiere = false;
};

class ClientHttp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FSansProxy = std::make_unique<TVariableEnvironnementEssai>("no_proxy", "127.0.0.1,localhost");
    FDossier = std::make_unique<QTemporaryDir>();
    const QString script = FDossier->filePath(QStringLiteral("serveur.py"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ScriptServeur);
    f.close();
    // A self-signed certificate for the loopback address, made by OpenSSL for the TLS server.
    FCertificat = FDossier->filePath(QStringLiteral("certificat.pem"));
    const QString cle = FDossier->filePath(QStringLiteral("cle.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), cle, QStringLiteral("-out"), FCertificat,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAll().constData();
    FServeur = std::make_unique<TServeurEssai>(script, QStringList());
    FServeurTls = std::make_unique<TServeurEssai>(script, QStringList{FCertificat, cle});
    ASSERT_NE(FServeur->Port(), 0);
    ASSERT_NE(FServeurTls->Port(), 0);
  }
  static void TearDownTestSuite() {
    FServeurTls.reset();
    FServeur.reset();
    FDossier.reset();
    FSansProxy.reset();
  }

  static int NombreRequetesServies() {
    TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), FServeur->Port());
    return Executer(client, QStringLiteral("/compte"), false).Corps.toInt();
  }

  static std::unique_ptr<TVariableEnvironnementEssai> FSansProxy;
  static std::unique_ptr<QTemporaryDir> FDossier;
  static QString FCertificat;
  static std::unique_ptr<TServeurEssai> FServeur;
  static std::unique_ptr<TServeurEssai> FServeurTls;
};

std::unique_ptr<TVariableEnvironnementEssai> ClientHttp::FSansProxy;
std::unique_ptr<QTemporaryDir> ClientHttp::FDossier;
QString ClientHttp::FCertificat;
std::unique_ptr<TServeurEssai> ClientHttp::FServeur;
std::unique_ptr<TServeurEssai> ClientHttp::FServeurTls;

// The test's certificate trusted by the process for the length of a test. The sessions forget
// their open connections, which keep the trust they were opened with.
class TCertificatApprouve {
 public:
  explicit TCertificatApprouve(const QString& AFichier) : FAvant(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration configuration = FAvant;
    configuration.addCaCertificates(QSslCertificate::fromPath(AFichier));
    QSslConfiguration::setDefaultConfiguration(configuration);
    OublierConnexions();
  }
  ~TCertificatApprouve() {
    QSslConfiguration::setDefaultConfiguration(FAvant);
    OublierConnexions();
  }
  static void OublierConnexions() {
    TSingletonSessionWinHttp::GetSession(false)->clearConnectionCache();
    TSingletonSessionWinHttp::GetSession(true)->clearConnectionCache();
  }

 private:
  QSslConfiguration FAvant;
};

TEST_F(ClientHttp, Reponses) {
  TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), FServeur->Port());
  struct TCas {
    const char* Chemin;
    int Statut;
    const char* Corps;
    const char* TypeMime;
  };
  const TCas cas[] = {
      {"/texte", 200, "bonjour \xC3\xA9", "text/plain; charset=utf-8"},
      {"/vide", 200, "", ""},
      {"/absent", 404, "introuvable", "text/plain"},  // an error status is an answer
      {"gros?n=1000", 200, nullptr, ""},              // exactly at the cap; a path without "/"
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Chemin);
    const TResultat r = Executer(client, QString::fromLatin1(c.Chemin), false, QString(),
                                 [](TRequeteHttp& ARequete) { ARequete.DefinirTailleMaximale(1000); });
    ASSERT_EQ(r.Code, -1) << r.Message.toStdString();
    EXPECT_EQ(r.Statut, c.Statut);
    EXPECT_EQ(r.StrStatut, QString::number(c.Statut));
    EXPECT_EQ(r.TypeMime, QLatin1String(c.TypeMime));
    EXPECT_EQ(r.Corps, c.Corps ? QByteArray(c.Corps) : QByteArray(1000, 'x'));
  }
}

TEST_F(ClientHttp, ProgressionDuCorps) {
  // Announced length or not: the bytes received grow up to the whole body; with an announced
  // length, the total is that length throughout.
  for (const bool annoncee : {true, false}) {
    SCOPED_TRACE(annoncee);
    TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), FServeur->Port());
    TRequeteHttp requete(client, QStringLiteral("GET"),
                         QStringLiteral("/gros?n=400000&longueur=%1").arg(annoncee ? 1 : 0), false);
    QList<QPair<qint64, qint64>> etapes;
    requete.OnProgression = [&](qint64 ARecus, qint64 ATotal) { etapes << qMakePair(ARecus, ATotal); };
    requete.Executer();
    ASSERT_EQ(requete.Reponse().size(), 400000);
    ASSERT_FALSE(etapes.isEmpty());
    for (qsizetype n = 1; n < etapes.size(); ++n) EXPECT_GE(etapes[n].first, etapes[n - 1].first);
    EXPECT_EQ(etapes.last().first, 400000);
    if (annoncee) {
      for (const auto& e : etapes) EXPECT_EQ(e.second, 400000);
    }
  }
}

TEST_F(ClientHttp, CorpsEtEntetesEnvoyes) {
  TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), FServeur->Port());
  const QByteArray corps("donn\xE9" "es\0binaires", 15);
  const TResultat r = Executer(client, QStringLiteral("/echo?a=%C3%A9&b=2#fragment"), false,
                               QStringLiteral("X-Essai: une valeur\r\nX-Autre:deux\r\n"), nullptr, corps,
                               QStringLiteral("POST"));
  ASSERT_EQ(r.Code, -1) << r.Message.toStdString();
  const QJsonObject echo = QJsonDocument::fromJson(r.Corps).object();
  EXPECT_EQ(echo.value(QStringLiteral("methode")).toString(), QStringLiteral("POST"));
  EXPECT_EQ(echo.value(QStringLiteral("chemin")).toString(), QStringLiteral("/echo?a=%C3%A9&b=2"));
  EXPECT_EQ(echo.value(QStringLiteral("corps")).toString().toLatin1(), corps);
  const QJsonObject entetes = echo.value(QStringLiteral("entetes")).toObject();
  EXPECT_EQ(entetes.value(QStringLiteral("x-essai")).toString(), QStringLiteral("une valeur"));
  EXPECT_EQ(entetes.value(QStringLiteral("x-autre")).toString(), QStringLiteral("deux"));
  EXPECT_EQ(entetes.value(QStringLiteral("content-length")).toString(), QStringLiteral("15"));
  EXPECT_EQ(entetes.value(QStringLiteral("user-agent")).toString(), QStringLiteral("test_orb_foundation"));
}

TEST_F(ClientHttp, Echecs) {
  // A port where nobody listens.
  uint16_t portFerme = 0;
  {
    QTcpServer ecoute;
    ASSERT_TRUE(ecoute.listen(QHostAddress::LocalHost));
    portFerme = ecoute.serverPort();
  }
  struct TCas {
    const char* Nom;
    uint16_t Port;
    const char* Chemin;
    const char* Entetes;
    int Delai;
    qint64 Taille;
    uint32_t Code;
  };
  const uint16_t port = FServeur->Port();
  const TCas cas[] = {
      {"corps tronque", port, "/tronque", "", 0, 0, ERREUR_HTTP_ECHEC},
      {"longueur annoncee trop grande", port, "/gros?n=5000", "", 0, 1000, ERREUR_HTTP_REPONSE_TROP_GRANDE},
      {"flux sans longueur trop grand", port, "/gros?n=50000000&longueur=0", "", 0, 100000,
       ERREUR_HTTP_REPONSE_TROP_GRANDE},
      {"serveur trop lent", port, "/lent?s=60", "", 300, 0, ERREUR_HTTP_DELAI_DEPASSE},
      {"personne n'ecoute", portFerme, "/texte", "", 0, 0, ERREUR_HTTP_CONNEXION_IMPOSSIBLE},
      {"entete sans deux-points", port, "/texte", "X-Essai valeur", 0, 0, ERREUR_HTTP_ENTETE_INVALIDE},
      {"entete avec retour chariot", port, "/texte", "X-Essai: a\rSet-Cookie: b", 0, 0, ERREUR_HTTP_ENTETE_INVALIDE},
      {"nom d'entete invalide", port, "/texte", "X Essai: a", 0, 0, ERREUR_HTTP_ENTETE_INVALIDE},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), c.Port);
    const TResultat r = Executer(client, QString::fromLatin1(c.Chemin), false, QString::fromLatin1(c.Entetes),
                                 [&c](TRequeteHttp& ARequete) {
                                   if (c.Delai) ARequete.DefinirDelaiMaximal(c.Delai);
                                   if (c.Taille) ARequete.DefinirTailleMaximale(c.Taille);
                                 });
    EXPECT_EQ(r.Code, int64_t(c.Code)) << r.Message.toStdString();
    EXPECT_TRUE(r.Corps.isEmpty());
  }
  // The client's arguments.
  EXPECT_THROW(TClientHttp(nullptr, QString(), 80), EExceptionWinhttp);
  TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), port);
  EXPECT_THROW(TRequeteHttp(client, QStringLiteral("GET /x"), QStringLiteral("/"), false), EExceptionWinhttp);
  EXPECT_THROW(TRequeteHttp(client, QStringLiteral("GET"), QStringLiteral("/a b"), false), EExceptionWinhttp);
  // After all this, a request on the same client still works.
  EXPECT_EQ(Executer(client, QStringLiteral("/texte"), false).Statut, 200);
}

TEST_F(ClientHttp, IdentifiantsRefusesSansHttps) {
  TypeUrlDecomposee url;
  url.SetUrlComplete(QStringLiteral("http://utilisateur:secret@127.0.0.1:%1/echo").arg(FServeur->Port()));
  const int avant = NombreRequetesServies();
  TClientHttp client(nullptr, url.NomServeur, url.PortIp);
  for (const QString& entetes : {url.AutentificationBasique(), QStringLiteral("X-A: 1\r\nauthorization: Bearer jeton"),
                                 QStringLiteral("Proxy-Authorization: Basic eDp5")}) {
    const TResultat r = Executer(client, url.ParamUrl, url.Https, entetes);
    EXPECT_EQ(r.Code, ERREUR_HTTP_IDENTIFIANTS_NON_CHIFFRES);
    EXPECT_FALSE(r.Message.contains(QStringLiteral("secret")) || r.Message.contains(QStringLiteral("jeton")));
  }
  // Nothing reached the server.
  EXPECT_EQ(NombreRequetesServies(), avant);
}

TEST_F(ClientHttp, UneSeuleRequeteEnAttente) {
  // A request started by an event handled while another one waits is refused; the first one
  // still gets its answer.
  TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), FServeur->Port());
  TResultat imbriquee;
  QTimer::singleShot(0, [&] { imbriquee = Executer(client, QStringLiteral("/texte"), false); });
  const TResultat r = Executer(client, QStringLiteral("/lent?s=0.3"), false);
  EXPECT_EQ(r.Code, -1) << r.Message.toStdString();
  EXPECT_EQ(r.Corps, QByteArray("enfin"));
  EXPECT_EQ(imbriquee.Code, ERREUR_HTTP_ETAT_INCORRECT);
}

TEST_F(ClientHttp, AttenteAsynchrone) {
  TAttenteEssai* attente = Creer<TAttenteEssai>();
  const TRef<IAttenteRetourAsynchrone> ref(attente);
  TClientHttp client(ref, QStringLiteral("127.0.0.1"), FServeur->Port());
  EXPECT_EQ(client.Connexion(), TSingletonSessionWinHttp::GetSession(true));
  EXPECT_NE(client.Connexion(), TSingletonSessionWinHttp::GetSession(false));
  const TResultat r = Executer(client, QStringLiteral("/texte"), false);
  ASSERT_EQ(r.Code, -1) << r.Message.toStdString();
  EXPECT_EQ(r.Statut, 200);
  EXPECT_GT(attente->Attentes, 0);
  EXPECT_EQ(attente->Reveils, 1);
  // The deadline holds there too.
  EXPECT_EQ(Executer(client, QStringLiteral("/lent?s=60"), false, QString(),
                     [](TRequeteHttp& ARequete) { ARequete.DefinirDelaiMaximal(300); })
                .Code,
            ERREUR_HTTP_DELAI_DEPASSE);
  // An interrupted wait leaves with the waiter's EAbort; the exchange is dropped.
  attente->InterrompreALaPremiere = true;
  TRequeteHttp requete(client, QStringLiteral("GET"), QStringLiteral("/lent?s=60"), false);
  EXPECT_THROW(requete.Executer(), EAbort);
  attente->InterrompreALaPremiere = false;
  attente->Interrompu = false;
  EXPECT_EQ(Executer(client, QStringLiteral("/texte"), false).Statut, 200);
}

TEST_F(ClientHttp, Tls) {
  TClientHttp client(nullptr, QStringLiteral("127.0.0.1"), FServeurTls->Port());
  // A certificate nobody vouches for is refused.
  EXPECT_EQ(Executer(client, QStringLiteral("/texte"), true).Code, ERREUR_HTTP_SECURITE);

  const TCertificatApprouve approuve(FCertificat);
  const TResultat r = Executer(client, QStringLiteral("/texte"), true);
  ASSERT_EQ(r.Code, -1) << r.Message.toStdString();
  EXPECT_EQ(r.Corps, QByteArray("bonjour \xC3\xA9"));

  // Credentials go over https, as Python encodes them.
  TypeUrlDecomposee url;
  url.SetUrlComplete(QStringLiteral("https://%C3%A9l%C3%A8ve:p%40ss:w@127.0.0.1:%1/echo").arg(FServeurTls->Port()));
  EXPECT_EQ(url.Identifiant, QStringLiteral("élève"));
  EXPECT_EQ(url.MotDePasse, QStringLiteral("p@ss:w"));
  const TResultat echo = Executer(client, url.ParamUrl, url.Https, url.AutentificationBasique());
  ASSERT_EQ(echo.Code, -1) << echo.Message.toStdString();
  const QByteArray attendu = ExecuterPythonChaines(
      QStringLiteral("import base64, sys; sys.stdout.write('Basic ' + base64.b64encode('élève:p@ss:w'.encode('cp1252')).decode())"),
      QByteArray());
  EXPECT_EQ(QJsonDocument::fromJson(echo.Corps).object().value(QStringLiteral("entetes")).toObject().value(
                QStringLiteral("authorization")).toString(),
            QString::fromLatin1(attendu));

  // Redirections: within https they are followed; from https to http they are refused.
  const auto redirection = [](const QString& AVers) {
    return QStringLiteral("/redirection?vers=") + QString::fromLatin1(QUrl::toPercentEncoding(AVers));
  };
  const TResultat suivie =
      Executer(client, redirection(QStringLiteral("https://127.0.0.1:%1/texte").arg(FServeurTls->Port())), true);
  EXPECT_EQ(suivie.Code, -1) << suivie.Message.toStdString();
  EXPECT_EQ(suivie.Corps, QByteArray("bonjour \xC3\xA9"));
  const TResultat refusee =
      Executer(client, redirection(QStringLiteral("http://127.0.0.1:%1/texte").arg(FServeur->Port())), true);
  EXPECT_EQ(refusee.Code, ERREUR_HTTP_REDIRECTION_REFUSEE);
  EXPECT_TRUE(refusee.Corps.isEmpty());
}

TEST(UrlDecomposee, DecoupageEtReconstruction) {
  struct TCas {
    const char* Url;
    bool Valide;
    bool Https = false;
    const char* Serveur = "";
    uint16_t Port = 0;
    const char* Identifiant = "";
    const char* MotDePasse = "";
    const char* Chemin = "";
    const char* Extra = "";
    const char* Reconstruite = "";
    const char* SansIdentifiants = "";
  };
  const TCas cas[] = {
      {"http://serveur.exemple/langues/fr.lng", true, false, "serveur.exemple", 80, "", "", "/langues/fr.lng", "",
       "http://serveur.exemple/langues/fr.lng", "http://serveur.exemple/langues/fr.lng"},
      {"https://u:p@serveur.exemple:8443/a%20b/c?x=1&y=%C3%A9#ancre", true, true, "serveur.exemple", 8443, "u", "p",
       "/a%20b/c", "?x=1&y=%C3%A9#ancre", "https://u:p@serveur.exemple:8443/a%20b/c?x=1&y=%C3%A9#ancre",
       "https://serveur.exemple:8443/a%20b/c?x=1&y=%C3%A9#ancre"},
      {"HTTPS://Serveur.Exemple", true, true, "serveur.exemple", 443, "", "", "", "", "https://serveur.exemple",
       "https://serveur.exemple"},
      {"http://jean@[::1]:8080/", true, false, "::1", 8080, "jean", "", "/", "", "http://jean@[::1]:8080/",
       "http://[::1]:8080/"},
      {"ftp://serveur/fichier", false},
      {"serveur/fichier", false},
      {"http://", false},
      {"http://serveur:99999/", false},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Url);
    TypeUrlDecomposee url;
    url.ParamUrl = QStringLiteral("inchangé");
    ASSERT_EQ(url.TrySetUrlComplete(QString::fromUtf8(c.Url)), c.Valide);
    if (!c.Valide) {
      EXPECT_EQ(url.ParamUrl, QStringLiteral("inchangé"));
      EXPECT_THROW(url.SetUrlComplete(QString::fromUtf8(c.Url)), EExceptionWinhttp);
      continue;
    }
    EXPECT_EQ(url.Https, c.Https);
    EXPECT_EQ(url.NomServeur, QLatin1String(c.Serveur));
    EXPECT_EQ(url.PortIp, c.Port);
    EXPECT_EQ(url.Identifiant, QLatin1String(c.Identifiant));
    EXPECT_EQ(url.MotDePasse, QLatin1String(c.MotDePasse));
    EXPECT_EQ(url.ParamUrl, QLatin1String(c.Chemin));
    EXPECT_EQ(url.ExtraInfo, QLatin1String(c.Extra));
    QString reconstruite;
    ASSERT_TRUE(url.TryGetUrlComplete(reconstruite));
    EXPECT_EQ(reconstruite, QLatin1String(c.Reconstruite));
    EXPECT_EQ(url.UrlSansIdentifiants(), QLatin1String(c.SansIdentifiants));
  }
  TypeUrlDecomposee vide;
  QString texte = QStringLiteral("inchangé");
  EXPECT_FALSE(vide.TryGetUrlComplete(texte));
  EXPECT_EQ(texte, QStringLiteral("inchangé"));
}

TEST(UrlDecomposee, AutentificationBasique) {
  // The header's bytes as Python writes them from the ANSI (Windows-1252) form of the pair.
  struct TCas {
    const char16_t* Identifiant;
    const char16_t* MotDePasse;
  };
  const TCas cas[] = {{u"utilisateur", u"secret"}, {u"élève", u"mot:de passe€"}, {u"seul", u""}};
  for (const TCas& c : cas) {
    TypeUrlDecomposee url;
    url.Identifiant = QString::fromUtf16(c.Identifiant);
    url.MotDePasse = QString::fromUtf16(c.MotDePasse);
    const QByteArray attendu = ExecuterPythonChaines(
        QStringLiteral("import base64, sys; sys.stdout.write('Authorization: Basic ' + "
                       "base64.b64encode(sys.stdin.buffer.read().decode().encode('cp1252')).decode())"),
        (url.Identifiant + u':' + url.MotDePasse).toUtf8());
    EXPECT_EQ(url.AutentificationBasique(), QString::fromLatin1(attendu));
  }
  TypeUrlDecomposee sansIdentifiant;
  sansIdentifiant.MotDePasse = QStringLiteral("secret");
  EXPECT_EQ(sansIdentifiant.AutentificationBasique(), QString());
}

TEST(ExceptionWinhttp, Messages) {
  struct TCas {
    uint32_t Code;
    const char16_t* Message;
  };
  const TCas cas[] = {
      {0, u"Échec de la requête http"},
      {12153, u"Échec de la requête http (0x00002F79) : Entête HTTP invalide."},
      {12178, u"Échec de la requête http (0x00002F92) : Auncun proxy n'a pu être localisé pour l'URL spécifiée."},
      {12185, u"Échec de la requête http (0x00002F99) : Le contexte pour le certificat SSL client ne dispose pas d'une clé privée associée."},
      {12186, u"Échec de la requête http (0x00002F9A) : L'application n'a pas les privilèges requis pour accéder à la clé privée associée au certificat client."},
      {0x12345678, u"Échec de la requête http (0x12345678) : Erreur non précisée."},
      {0xFFFFFFFF, u"Échec de la requête http (0xFFFFFFFF) : Erreur non précisée."},
  };
  for (const TCas& c : cas) {
    const EExceptionWinhttp e(c.Code);
    EXPECT_EQ(e.Message(), QString::fromUtf16(c.Message)) << e.Message().toStdString();
    EXPECT_EQ(e.Code(), c.Code);
    EXPECT_EQ(e.NomClasse(), QStringLiteral("EExceptionWinhttp"));
  }
}

}  // namespace
