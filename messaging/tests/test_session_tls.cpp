// The TLS client session against an OpenSSL server over memory buffers (no socket), and against a
// real "openssl s_server".

#include "certificats_essai.h"
#include "exceptions.h"
#include "session_tls.h"
#include "variable_environnement_essai.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The server side of a pair, over two memory BIOs.
class TServeurTlsEssai {
 public:
  // Uses the test's server certificate and key; a non-zero AVersionMax caps the protocol and
  // ASuites restricts the TLS 1.2 suites. Bytes arrive in FEntree and leave through FSortie, both
  // memory buffers, and SSL_set_bio hands both to FSsl, which frees them in SSL_free.
  TServeurTlsEssai(const TCertificatsEssai& ACertificats, int AVersionMax = 0, const char* ASuites = nullptr) {
    FCtx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(FCtx, ACertificats.Certificat("serveur").toUtf8().constData(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(FCtx, ACertificats.Cle("serveur").toUtf8().constData(), SSL_FILETYPE_PEM);
    if (AVersionMax) SSL_CTX_set_max_proto_version(FCtx, AVersionMax);
    if (ASuites) SSL_CTX_set_cipher_list(FCtx, ASuites);
    FSsl = SSL_new(FCtx);
    FEntree = BIO_new(BIO_s_mem());
    FSortie = BIO_new(BIO_s_mem());
    // An empty FEntree reports "retry" rather than end of file, so a handshake or read that runs
    // out of bytes waits for more instead of failing.
    BIO_set_mem_eof_return(FEntree, -1);
    SSL_set_bio(FSsl, FEntree, FSortie);
    // Server role: the first SSL_do_handshake waits for a ClientHello.
    SSL_set_accept_state(FSsl);
  }
  ~TServeurTlsEssai() {
    SSL_free(FSsl);
    SSL_CTX_free(FCtx);
  }
  // Asks for a client certificate issued by the test client's own authority.
  void DemanderCertificat(const TCertificatsEssai& ACertificats, bool AExiger) {
    // The client certificate file serves both as the trust anchor for checking the client and as
    // the authority names sent to it; with AExiger a client that sends no certificate fails the
    // handshake.
    const QByteArray client = ACertificats.Certificat("client").toUtf8();
    SSL_CTX_load_verify_locations(FCtx, client.constData(), nullptr);
    SSL_set_client_CA_list(FSsl, SSL_load_client_CA_file(client.constData()));
    SSL_set_verify(FSsl, SSL_VERIFY_PEER | (AExiger ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0), nullptr);
  }
  void Entrer(const QByteArray& AOctets) { BIO_write(FEntree, AOctets.constData(), int(AOctets.size())); }
  // Lets the server run on what it received: the handshake, then reading data.
  void Avancer() {
    // Runs one handshake step; while it is not finished there is nothing to read yet.
    if (!SSL_is_init_finished(FSsl)) {
      SSL_do_handshake(FSsl);
      if (!SSL_is_init_finished(FSsl)) return;
    }
    char tampon[65536];
    size_t lus = 0;
    while (SSL_read_ex(FSsl, tampon, sizeof tampon, &lus) == 1) FClair.append(tampon, qsizetype(lus));
    // Drops the queued errors the last read leaves, as it normally ends by wanting more bytes, so
    // later OpenSSL calls on this thread start clean.
    ERR_clear_error();
  }
  QByteArray Sortir(int AMax) {
    // At most AMax bytes, fewer when less is pending; AMax 1 hands the client the server's output
    // one byte at a time.
    const int n = std::min<int>(AMax, int(BIO_ctrl_pending(FSortie)));
    QByteArray r(n, '\0');
    if (n > 0) BIO_read(FSortie, r.data(), n);
    return r;
  }
  void Ecrire(const QByteArray& AOctets) {
    size_t ecrits = 0;
    // The encrypted record goes into FSortie, where Sortir takes it.
    SSL_write_ex(FSsl, AOctets.constData(), size_t(AOctets.size()), &ecrits);
  }
  // Returns the plain data read so far and empties it.
  QByteArray PrendreClair() { return std::exchange(FClair, QByteArray()); }
  SSL* Ssl() const { return FSsl; }

 private:
  SSL_CTX* FCtx = nullptr;
  SSL* FSsl = nullptr;
  BIO* FEntree = nullptr;
  BIO* FSortie = nullptr;
  QByteArray FClair;
};

// Runs the exchange until the client has nothing more to do; received bytes go to the client in
// pieces of AMorceau bytes. Answers the decrypted bytes handed over meanwhile.
QByteArray Pomper(TSessionTLSClient& AClient, TServeurTlsEssai& AServeur, int AMorceau) {
  QByteArray clair;
  // Each turn follows the client's exchange state; the 200000 bound stops a loop that never
  // settles, which is reported below. At one byte per turn a handshake of a few thousand bytes
  // fits well within it.
  for (int tour = 0; tour < 200000; ++tour) {
    switch (AClient.EtatEchange()) {
      case eetHorsEchange:
        return clair;
      // Whatever the client must send goes to the server, which answers into its output.
      case eetPreteAEnvoyer:
        AServeur.Entrer(AClient.DonneesChiffreesAEnvoyer());
        AServeur.Avancer();
        break;
      case eetAttenteDonnees: {
        QByteArray b = AServeur.Sortir(AMorceau);
        // When the server has nothing to send, it first runs on what it received; if it still has
        // nothing, both sides wait.
        if (b.isEmpty()) {
          AServeur.Avancer();
          b = AServeur.Sortir(AMorceau);
          if (b.isEmpty()) return clair;  // both sides wait: the exchange is stuck
        }
        AClient.TraiterDonneesChiffreesRecues(b);
        break;
      }
      case eetDonneesRecues:
        // Plain data accumulates and is returned once the client leaves the exchange.
        clair += AClient.DonneesRecuesDechiffrees();
        break;
    }
  }
  ADD_FAILURE() << "the exchange never ended";
  return clair;
}

class SessionTls : public ::testing::Test {
 protected:
  // The certificates are made once for all the suite's tests and deleted after.
  static void SetUpTestSuite() { FCertificats = new TCertificatsEssai; }
  static void TearDownTestSuite() {
    delete FCertificats;
    FCertificats = nullptr;
  }
  void SetUp() override {
    // The client trusts the server certificate through SSL_CERT_FILE, for as long as this object
    // lives.
    FConfiance = std::make_unique<TVariableEnvironnementEssai>("SSL_CERT_FILE",
                                                               FCertificats->Certificat("serveur").toUtf8());
    // Each test starts with the chosen client certificate folder set to an empty path; TearDown
    // restores the program's choice.
    DefinirDossierCertificatsClient(QString());
  }
  void TearDown() override { RetablirDossierCertificatsClient(); }
  static TCertificatsEssai* FCertificats;
  std::unique_ptr<TVariableEnvironnementEssai> FConfiance;
};
TCertificatsEssai* SessionTls::FCertificats = nullptr;

struct TypeCasNegociation {
  int VersionMax;
  int Morceau;
  const char* Nom;
};

TEST_F(SessionTls, HandshakeDataBothWaysWhateverTheCutOfTheBytes) {
  // Covers TLS 1.2 and the default version, bytes fed one at a time or all at once, and a host
  // name or an address as the name checked against the certificate.
  const TypeCasNegociation cas[] = {
      {TLS1_2_VERSION, 1, "localhost"}, {TLS1_2_VERSION, 1 << 20, "127.0.0.1"},
      {0, 1, "127.0.0.1"},              {0, 1 << 20, "localhost"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.VersionMax << " / " << c.Morceau << " / " << c.Nom);
    TServeurTlsEssai serveur(*FCertificats, c.VersionMax);
    TSessionTLSClient client;
    client.Initialiser(QString::fromLatin1(c.Nom));
    EXPECT_EQ(client.Etat(), estInitEnCours);
    EXPECT_EQ(client.EtatEchange(), eetPreteAEnvoyer);
    Pomper(client, serveur, c.Morceau);
    ASSERT_EQ(client.Etat(), estInitialisee);
    // With no cap the pair agrees on TLS 1.3.
    EXPECT_EQ(SSL_version(serveur.Ssl()), c.VersionMax ? c.VersionMax : TLS1_3_VERSION);

    serveur.Entrer(client.ChiffrerDonnees("EHLO essai\r\n"));
    serveur.Avancer();
    EXPECT_EQ(serveur.PrendreClair(), QByteArray("EHLO essai\r\n"));

    // Two records in one read, or cut byte by byte: the plain data comes whole and in order.
    serveur.Ecrire("250-premier\r\n");
    serveur.Ecrire("250 second\r\n");
    // The client is told a reply is due before pumping, and again after each pass that ended
    // before the second line, up to 50 passes.
    client.UnMessageDoitArriver();
    QByteArray recu;
    for (int i = 0; i < 50 && !recu.endsWith("250 second\r\n"); ++i) {
      recu += Pomper(client, serveur, c.Morceau);
      if (!recu.endsWith("250 second\r\n")) client.UnMessageDoitArriver();
    }
    EXPECT_EQ(recu, QByteArray("250-premier\r\n250 second\r\n"));
    EXPECT_EQ(client.Etat(), estInitialisee);
  }
}

TEST_F(SessionTls, TwoRecordsReceivedInOneReadAreBothHandedOverInOrder) {
  for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
    SCOPED_TRACE(version);
    TServeurTlsEssai serveur(*FCertificats, version);
    TSessionTLSClient client;
    client.Initialiser(QStringLiteral("localhost"));
    Pomper(client, serveur, 1 << 20);
    ASSERT_EQ(client.Etat(), estInitialisee);
    // Whatever the server still had to say after the handshake (session tickets) is taken first.
    serveur.Entrer(client.ChiffrerDonnees("NOOP\r\n"));
    serveur.Avancer();
    ASSERT_EQ(serveur.PrendreClair(), QByteArray("NOOP\r\n"));
    client.UnMessageDoitArriver();
    client.TraiterDonneesChiffreesRecues(serveur.Sortir(1 << 20));
    // Any plain data that round gave is taken to leave the exchange.
    if (client.EtatEchange() == eetDonneesRecues) client.DonneesRecuesDechiffrees();

    // The server's two records, and the start of a third, in one read.
    serveur.Ecrire("250-premier\r\n");
    serveur.Ecrire("250 second\r\n");
    const QByteArray deux = serveur.Sortir(1 << 20);
    serveur.Ecrire("250 troisieme\r\n");
    const QByteArray troisieme = serveur.Sortir(1 << 20);
    ASSERT_GT(troisieme.size(), 5);
    client.UnMessageDoitArriver();
    // 5 bytes is a TLS record header: the client receives two full records and only the header of
    // the third.
    client.TraiterDonneesChiffreesRecues(deux + troisieme.left(5));
    ASSERT_EQ(client.EtatEchange(), eetDonneesRecues);
    EXPECT_EQ(client.DonneesRecuesDechiffrees(), QByteArray("250-premier\r\n250 second\r\n"));
    // Handing over the data ends the exchange even though part of a record is held.
    EXPECT_EQ(client.EtatEchange(), eetHorsEchange);
    // The third record's start waits for the rest.
    client.UnMessageDoitArriver();
    // The held bytes are not a full record, so the client waits for data.
    EXPECT_EQ(client.EtatEchange(), eetAttenteDonnees);
    client.TraiterDonneesChiffreesRecues(troisieme.mid(5));
    ASSERT_EQ(client.EtatEchange(), eetDonneesRecues);
    EXPECT_EQ(client.DonneesRecuesDechiffrees(), QByteArray("250 troisieme\r\n"));
    EXPECT_EQ(client.Etat(), estInitialisee);
  }
}

TEST_F(SessionTls, LargeDataGoesOutAsSeveralRecordsInOneOutput) {
  TServeurTlsEssai serveur(*FCertificats, TLS1_2_VERSION);
  TSessionTLSClient client;
  client.Initialiser(QStringLiteral("localhost"));
  Pomper(client, serveur, 1 << 20);
  ASSERT_EQ(client.Etat(), estInitialisee);
  // 40000 bytes of a repeating alphabet; a TLS record carries at most 16384 plain bytes, so it
  // needs at least 3 records (2 × 16384 = 32768 < 40000).
  QByteArray donnees(40000, '\0');
  for (int i = 0; i < donnees.size(); ++i) donnees[i] = char('a' + i % 26);
  const QByteArray chiffre = client.ChiffrerDonnees(donnees);
  int enregistrements = 0;
  // Walks the records: each has a 5-byte header with the content type at offset 0 and the length
  // big-endian at offsets 3 and 4, so the next starts 5 + length further on.
  for (qsizetype p = 0; p + 5 <= chiffre.size();) {
    EXPECT_EQ(uchar(chiffre[p]), 23);  // application data
    p += 5 + (uchar(chiffre[p + 3]) << 8 | uchar(chiffre[p + 4]));
    ++enregistrements;
  }
  EXPECT_GE(enregistrements, 3);
  serveur.Entrer(chiffre);
  serveur.Avancer();
  EXPECT_EQ(serveur.PrendreClair(), donnees);
  // Nothing to encrypt gives nothing to send.
  EXPECT_TRUE(client.ChiffrerDonnees(QByteArray()).isEmpty());
}

TEST_F(SessionTls, ClosingEitherWayEndsFinalised) {
  for (const bool parLeClient : {true, false}) {
    SCOPED_TRACE(parLeClient);
    TServeurTlsEssai serveur(*FCertificats);
    TSessionTLSClient client;
    client.Initialiser(QStringLiteral("localhost"));
    Pomper(client, serveur, 1 << 20);
    ASSERT_EQ(client.Etat(), estInitialisee);
    if (parLeClient) {
      // The client's close_notify is queued; once taken, the client counts as finalised without
      // waiting for the server's reply.
      client.Finaliser();
      EXPECT_EQ(client.Etat(), estFinalEnCours);
      ASSERT_EQ(client.EtatEchange(), eetPreteAEnvoyer);
      serveur.Entrer(client.DonneesChiffreesAEnvoyer());
      EXPECT_EQ(client.Etat(), estFinalisee);
      EXPECT_EQ(client.EtatEchange(), eetHorsEchange);
      serveur.Avancer();
      EXPECT_EQ(SSL_get_shutdown(serveur.Ssl()) & SSL_RECEIVED_SHUTDOWN, SSL_RECEIVED_SHUTDOWN);
    } else {
      // The server writes its own close_notify into its output; the client, told a message is due,
      // reads it and ends finalised.
      SSL_shutdown(serveur.Ssl());
      client.UnMessageDoitArriver();
      Pomper(client, serveur, 1 << 20);
      EXPECT_EQ(client.Etat(), estFinalisee);
      EXPECT_EQ(client.EtatEchange(), eetHorsEchange);
    }
  }
}

TEST_F(SessionTls, AServerTheClientCannotTrustIsRefusedBeforeAnyData) {
  struct Cas {
    const char* Nom;
    const char* Confiance;
  };
  // A trusted certificate with a name that does not match, an address not in it, and a matching
  // name whose certificate the client does not trust.
  const Cas cas[] = {{"autre.exemple", "serveur"}, {"127.0.0.2", "serveur"}, {"localhost", "inconnu"}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    // Overrides the fixture's trust file for this case only.
    TVariableEnvironnementEssai confiance("SSL_CERT_FILE", FCertificats->Certificat(c.Confiance).toUtf8());
    TServeurTlsEssai serveur(*FCertificats);
    TSessionTLSClient client;
    client.Initialiser(QString::fromLatin1(c.Nom));
    try {
      Pomper(client, serveur, 1 << 20);
      ADD_FAILURE() << "the handshake went through";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Impossible de sécuriser l'échange avec TLS (0x")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("certificate"))) << e.Message().toStdString();
    }
    EXPECT_NE(client.Etat(), estInitialisee);
    // The server decrypted nothing.
    EXPECT_TRUE(serveur.PrendreClair().isEmpty());
  }
}

TEST_F(SessionTls, ServerRenegotiationReturnsToTheHandshakeThenDataFlowsAgain) {
  TServeurTlsEssai serveur(*FCertificats, TLS1_2_VERSION);
  TSessionTLSClient client;
  client.Initialiser(QStringLiteral("localhost"));
  Pomper(client, serveur, 1 << 20);
  ASSERT_EQ(client.Etat(), estInitialisee);
  // Under TLS 1.2 the server asks for a new handshake: SSL_renegotiate schedules it and
  // SSL_do_handshake writes the request into its output.
  ASSERT_EQ(SSL_renegotiate(serveur.Ssl()), 1);
  SSL_do_handshake(serveur.Ssl());
  client.UnMessageDoitArriver();
  client.TraiterDonneesChiffreesRecues(serveur.Sortir(1 << 20));
  // Reading the request puts the client back into its handshake.
  EXPECT_EQ(client.Etat(), estInitEnCours);
  Pomper(client, serveur, 1 << 20);
  EXPECT_EQ(client.Etat(), estInitialisee);
  EXPECT_GE(SSL_num_renegotiations(serveur.Ssl()), 1);
  serveur.Entrer(client.ChiffrerDonnees("apres\r\n"));
  serveur.Avancer();
  EXPECT_EQ(serveur.PrendreClair(), QByteArray("apres\r\n"));
}

TEST_F(SessionTls, ClientCertificateChosenByIssuerOrHandshakeGoesOnWithoutOne) {
  struct Cas {
    bool Exiger;
    bool AvecDossier;
    bool Etablie;
    bool CertificatVu;
  };
  // Asked but not required with no folder: established without a certificate; required with no
  // folder: refused by the client; required with the test folder: established, and the server sees
  // the certificate.
  const Cas cas[] = {{false, false, true, false}, {true, false, false, false}, {true, true, true, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.Exiger << c.AvecDossier);
    DefinirDossierCertificatsClient(c.AvecDossier ? FCertificats->DossierClient() : QString());
    TServeurTlsEssai serveur(*FCertificats, TLS1_2_VERSION);
    serveur.DemanderCertificat(*FCertificats, c.Exiger);
    TSessionTLSClient client;
    client.Initialiser(QStringLiteral("localhost"));
    try {
      Pomper(client, serveur, 1 << 20);
      EXPECT_TRUE(c.Etablie);
    } catch (const Exception& e) {
      EXPECT_FALSE(c.Etablie) << e.Message().toStdString();
      // The message names the authority the server asked for, whose name contains "Client essai".
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
          "Impossible de trouver un certificat client pour poursuivre l'échange TLS - Autorité de certification : ")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Client essai")));
    }
    EXPECT_EQ(client.Etat() == estInitialisee, c.Etablie);
    // SSL_get1_peer_certificate adds a reference, released by X509_free, which accepts null.
    X509* vu = SSL_get1_peer_certificate(serveur.Ssl());
    EXPECT_EQ(vu != nullptr, c.CertificatVu);
    X509_free(vu);
  }
}

TEST_F(SessionTls, InfoNamesProtocolCipherHashAndExchange) {
  struct Cas {
    int Version;
    const char* Suites;
    const char* Attendu;
  };
  // Each case limits the server's versions and suites and expects GetInfoTLS to start with the
  // given text; the TLS 1.3 case checks only the protocol.
  const Cas cas[] = {
      {TLS1_2_VERSION, "AES128-SHA", "Protocole : SP_PROT_TLS1_2_CLIENT / CALG_AES_128 [128] / CALG_SHA [160] / "
                                     "CALG_RSA_KEYX [2048]"},
      {TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384",
       "Protocole : SP_PROT_TLS1_2_CLIENT / Chiffrement : $00006610 [256] / Hachage : $0000800D [384] / "
       "Échange des clés : 44550 ["},
      {0, nullptr, "Protocole : SP_PROT_TLS1_3_CLIENT / "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Attendu);
    TServeurTlsEssai serveur(*FCertificats, c.Version, c.Suites);
    TSessionTLSClient client;
    client.Initialiser(QStringLiteral("localhost"));
    Pomper(client, serveur, 1 << 20);
    ASSERT_EQ(client.Etat(), estInitialisee);
    EXPECT_TRUE(client.GetInfoTLS().startsWith(QString::fromUtf8(c.Attendu))) << client.GetInfoTLS().toStdString();
  }
}

// An "openssl s_server" on loopback, with the test's server certificate and the given options,
// and a socket connected to it.
class TServeurOpensslEssai {
 public:
  TServeurOpensslEssai(const TCertificatsEssai& ACertificats, const QStringList& AOptions) {
    // A free loopback port is found by listening on a port the system picks and closing it; if
    // that fails, the socket stays unconnected and Connecte reports false.
    QTcpServer libre;
    if (!libre.listen(QHostAddress::LocalHost)) return;
    const quint16 port = libre.serverPort();
    libre.close();
    FServeur.start(QStringLiteral("openssl"), QStringList{QStringLiteral("s_server"), QStringLiteral("-accept"),
                                                          QStringLiteral("127.0.0.1:%1").arg(port),
                                                          QStringLiteral("-cert"), ACertificats.Certificat("serveur"),
                                                          QStringLiteral("-key"), ACertificats.Cle("serveur")} +
                                                  AOptions);
    if (!FServeur.waitForStarted()) return;
    // The server may not listen yet once started, so connecting is retried up to 100 times, each
    // waiting up to a second, with a 50 ms pause after a failure.
    for (int i = 0; i < 100 && Socket.state() != QAbstractSocket::ConnectedState; ++i) {
      Socket.abort();
      Socket.connectToHost(QHostAddress::LocalHost, port);
      if (!Socket.waitForConnected(1000)) QThread::msleep(50);
    }
  }
  ~TServeurOpensslEssai() {
    Socket.abort();
    // Kills the server and waits for it, so no process outlives the test.
    FServeur.kill();
    FServeur.waitForFinished();
  }
  bool Connecte() const { return Socket.state() == QAbstractSocket::ConnectedState; }
  // Drives the session's exchange over the socket until it is over.
  void Echanger(TSessionTLSClient& AClient) {
    // At most 1000 steps; each sends pending bytes, waits up to a second when no bytes are
    // buffered, or drops received plain data.
    for (int i = 0; i < 1000 && AClient.EtatEchange() != eetHorsEchange; ++i) {
      if (AClient.EtatEchange() == eetPreteAEnvoyer) {
        Socket.write(AClient.DonneesChiffreesAEnvoyer());
        Socket.waitForBytesWritten(1000);
      } else if (AClient.EtatEchange() == eetAttenteDonnees) {
        if (Socket.bytesAvailable() == 0) Socket.waitForReadyRead(1000);
        // Hands over whatever is buffered, possibly nothing after the wait.
        AClient.TraiterDonneesChiffreesRecues(Socket.readAll());
      } else if (AClient.EtatEchange() == eetDonneesRecues) {
        AClient.DonneesRecuesDechiffrees();
      }
    }
  }
  QTcpSocket Socket;

 private:
  QProcess FServeur;
};

TEST_F(SessionTls, RealOpensslServerTls12GivesItsInfo) {
  // -tls1_2 and -cipher AES128-SHA fix the protocol and the suite the info must name.
  TServeurOpensslEssai serveur(*FCertificats, {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                                               QStringLiteral("AES128-SHA"), QStringLiteral("-quiet")});
  ASSERT_TRUE(serveur.Connecte());
  TSessionTLSClient client;
  client.Initialiser(QStringLiteral("localhost"));
  serveur.Echanger(client);
  ASSERT_EQ(client.Etat(), estInitialisee);
  EXPECT_TRUE(client.GetInfoTLS().startsWith(QStringLiteral("Protocole : SP_PROT_TLS1_2_CLIENT / CALG_AES_128")))
      << client.GetInfoTLS().toStdString();
}

// Without a folder chosen by the program, the client certificates are those of the user's data
// folder ("Velmora/CertificatsClient", made owner-only when a server first asks for one); a folder
// others may write into is not used.
TEST_F(SessionTls, RealOpensslServerAskingForAClientCertificateGetsTheOneInTheUserDataFolder) {
  QTemporaryDir donnees;
  // Points the user data folder at a temporary one; RetablirDossierCertificatsClient then drops
  // the fixture's choice so the default folder under it applies.
  TVariableEnvironnementEssai xdg("XDG_DATA_HOME", donnees.path().toUtf8());
  RetablirDossierCertificatsClient();
  const QString dossier = donnees.filePath(QStringLiteral("Velmora/CertificatsClient"));
  EXPECT_EQ(DossierCertificatsClient(), dossier);
  struct Cas {
    const char* Nom;
    bool AvecCertificat;
    QFileDevice::Permissions Droits;
    bool Etablie;
  };
  const auto proprietaire = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  // The cases share the folder and run in order: the first request creates it empty and
  // owner-only, the second copies the certificate into it, and the third keeps that copy but opens
  // the folder to others' writes.
  const Cas cas[] = {
      {"dossier vide", false, proprietaire, false},
      {"certificat du dossier", true, proprietaire, true},
      {"dossier ouvert aux autres", true, proprietaire | QFileDevice::WriteOther | QFileDevice::ExeOther, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    if (c.AvecCertificat) {
      // QFile::copy does not overwrite, so in the third case the file from the second stays.
      QFile::copy(QDir(FCertificats->DossierClient()).filePath(QStringLiteral("client.pem")),
                  QDir(dossier).filePath(QStringLiteral("client.pem")));
      ASSERT_TRUE(QFile::setPermissions(dossier, c.Droits));
    }
    // -Verify 1 makes s_server require a client certificate, checked against the test client's
    // authority.
    TServeurOpensslEssai serveur(*FCertificats,
                                 {QStringLiteral("-tls1_2"), QStringLiteral("-Verify"), QStringLiteral("1"),
                                  QStringLiteral("-CAfile"), FCertificats->Certificat("client"), QStringLiteral("-quiet")});
    ASSERT_TRUE(serveur.Connecte());
    TSessionTLSClient client;
    client.Initialiser(QStringLiteral("localhost"));
    try {
      serveur.Echanger(client);
      EXPECT_TRUE(c.Etablie);
    } catch (const Exception& e) {
      EXPECT_FALSE(c.Etablie) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
          "Impossible de trouver un certificat client pour poursuivre l'échange TLS - Autorité de certification : ")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Client essai")));
    }
    EXPECT_EQ(client.Etat() == estInitialisee, c.Etablie);
    // The folder the server's request made is the user's own.
    const QFileInfo info(dossier);
    ASSERT_TRUE(info.isDir());
    if (!c.AvecCertificat) {
      // 0x7077 keeps the owner, group and other bits of Qt's permissions and drops its user bits:
      // the new folder must grant the owner everything and group and others nothing.
      EXPECT_EQ(info.permissions() & 0x7077, proprietaire);
    }
    if (c.Etablie) {
      // Once established, data is encrypted and written over the real socket.
      serveur.Socket.write(client.ChiffrerDonnees("bonjour\n"));
      EXPECT_TRUE(serveur.Socket.waitForBytesWritten(1000));
    }
  }
}

}  // namespace
