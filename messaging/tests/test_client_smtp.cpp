// The SMTP client against a real SMTP server (aiosmtpd) on loopback: STARTTLS, implicit TLS,
// plain and HELO-only servers.

#include "attente_retour.h"
#include "certificats_essai.h"
#include "client_smtp.h"
#include "exceptions.h"
#include "serveur_smtp_essai.h"
#include "traceur_essai.h"
#include "variable_environnement_essai.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A wait object, or none.
TRef<IAttenteRetourAsynchrone> AttenteClientSmtpEssai(bool AAvec) {
  // Without a wait object the client receives a null pointer. The encrypted-session test runs each
  // mode both ways.
  if (!AAvec) return nullptr;
  return TRef<IAttenteRetourAsynchrone>(Creer<TAttenteRetourAsynchrone>());
}

// Confirmed settings with no authentication. "localhost" matches the test server certificate's
// name, and the time-out is 20 s.
TypeParametresSmtp ParametresSmtpEssai(quint16 APort) {
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("localhost");
  p.PortIpServeur = APort;
  p.NomExpediteur = QStringLiteral("Essai");
  p.AdresseExpediteur = QStringLiteral("expediteur@exemple.fr");
  p.TimeOut = 20000;
  return p;
}

// Works on a copy of p and returns it. The default password is the one the trace checks search
// for.
TypeParametresSmtp AvecAuthentification(TypeParametresSmtp p, const char* AMotDePasse = "s3cret") {
  p.AvecAuthentification = true;
  p.Identifiant = QStringLiteral("user");
  p.MotDePasse = QString::fromLatin1(AMotDePasse);
  return p;
}

// The message of what AAction raises ("" when it raises nothing).
QString MessageLeve(const std::function<void()>& AAction) {
  // Only Exception is caught. Any other exception escapes and fails the test itself.
  try {
    AAction();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

QStringList Verbes(const QStringList& ACommandes) {
  QStringList r;
  // Keeps the first word of each journal line: "EHLO tls=0" gives "EHLO".
  for (const QString& c : ACommandes) r << c.section(u' ', 0, 0);
  return r;
}

TEST(ClientSmtp, EncryptedSessionsAuthenticateInsideTlsAndDeliverTheTextIntact) {
  struct Cas {
    const char* Mode;
    bool Implicite;
    bool AvecAttente;
    QStringList Commandes;
  };
  // With STARTTLS, EHLO is sent again once TLS is up, and AUTH comes only after that. With
  // implicit TLS, even the first EHLO already shows tls=1.
  const QStringList avecStartTls = {"EHLO tls=0", "STARTTLS tls=0", "EHLO tls=1", "AUTH tls=1",
                                    "MAIL tls=1", "RCPT tls=1",     "DATA tls=1", "QUIT tls=1"};
  const QStringList implicite = {"EHLO tls=1", "AUTH tls=1", "MAIL tls=1", "RCPT tls=1", "DATA tls=1", "QUIT tls=1"};
  const Cas cas[] = {{"starttls", false, false, avecStartTls},
                     {"implicit", true, false, implicite},
                     {"starttls", false, true, avecStartTls},
                     {"implicit", true, true, implicite},
                     // STARTTLS offered inside a session already encrypted is not taken up.
                     {"implicitstarttls", true, false, implicite}};
  // Dots at the start of lines (the very first included), a lone LF and a lone CR.
  const QString texte = QStringLiteral(
      ".premiere\r\nSubject: essai\r\n\r\n.une ligne\r\n..deux points\r\nfin LF\n.apres LF\rapres CR\r\n.\r\nfin\r\n");
  // The expected bytes equal the text except that the lone LF and the lone CR each become CRLF.
  // Leading dots come back unchanged because the server removes the stuffing the client adds on
  // the wire.
  const QByteArray attendu =
      ".premiere\r\nSubject: essai\r\n\r\n.une ligne\r\n..deux points\r\nfin LF\r\n.apres LF\r\napres CR\r\n.\r\nfin\r\n";
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.Mode << " " << c.AvecAttente);
    TServeurSmtpEssai serveur(QString::fromLatin1(c.Mode));
    ASSERT_NE(serveur.Port(), 0);
    // The server's own certificate is given through SSL_CERT_FILE so that the client's
    // verification can accept it.
    TVariableEnvironnementEssai confiance("SSL_CERT_FILE", serveur.Certificat().toUtf8());
    TypeParametresSmtp p = AvecAuthentification(ParametresSmtpEssai(serveur.Port()));
    p.TLSImplicite = c.Implicite;
    TTraceurEssai trace;
    {
      // The block ends the client and its wait object before the server's files are read.
      TRef<IAttenteRetourAsynchrone> attente = AttenteClientSmtpEssai(c.AvecAttente);
      TClientSmtp client(p, &trace, attente.get());
      client.DebutSessionSmtp();
      EXPECT_EQ(client.SessionTLS().Etat(), estInitialisee);
      client.Envoyer(texte, {QStringLiteral("dest@exemple.fr")});
      client.FinSessionSmtp();
    }
    const auto courriers = serveur.Courriers();
    // Exactly one mail arrives, from the envelope sender to the single recipient, and it is
    // received under TLS.
    ASSERT_EQ(courriers.size(), 1);
    EXPECT_EQ(courriers[0].Contenu, attendu);
    EXPECT_EQ(courriers[0].De, QStringLiteral("expediteur@exemple.fr"));
    EXPECT_EQ(courriers[0].A, QStringList{QStringLiteral("dest@exemple.fr")});
    EXPECT_TRUE(courriers[0].Tls);
    EXPECT_EQ(serveur.Authentifications(), QStringList{QStringLiteral("LOGIN tls=1 ok=1")});
    EXPECT_EQ(serveur.Commandes(), c.Commandes);
    // The trace shows the dialogue but never the credentials.
    EXPECT_TRUE(trace.Tout().contains(QStringLiteral(">> <masqué>")));
    // The trace's TLS line is expected to name TLS 1.3 as the protocol.
    EXPECT_TRUE(trace.Tout().contains(QStringLiteral("Info TLS : Protocole : SP_PROT_TLS1_3_CLIENT")));
    EXPECT_FALSE(trace.Tout().contains(QStringLiteral("s3cret")));
    // The base64 forms are checked as well because AUTH LOGIN sends the login and the password
    // base64-encoded.
    EXPECT_FALSE(trace.Tout().contains(QString::fromLatin1(QByteArray("s3cret").toBase64())));
    EXPECT_FALSE(trace.Tout().contains(QString::fromLatin1(QByteArray("user").toBase64())));
  }
}

TEST(ClientSmtp, TheServerJudgesTheCredentialsSentInUtf8) {
  struct Cas {
    const char* Identifiant;
    const char* MotDePasse;
    const char* Refus;  // the start of the message raised, "" when accepted
    const char* Journal;
  };
  const Cas cas[] = {
      {"user", "faux", "Echec de l'échange SMTP. Message du serveur : 535", "LOGIN tls=1 ok=0"},
      // Login and password outside US-ASCII go as the bytes of their UTF-8 form.
      {"élève", "motdepassé", "", "LOGIN tls=1 ok=1"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Identifiant);
    TServeurSmtpEssai serveur(QStringLiteral("starttls"));
    TVariableEnvironnementEssai confiance("SSL_CERT_FILE", serveur.Certificat().toUtf8());
    TypeParametresSmtp p = AvecAuthentification(ParametresSmtpEssai(serveur.Port()));
    p.Identifiant = QString::fromUtf8(c.Identifiant);
    p.MotDePasse = QString::fromUtf8(c.MotDePasse);
    TClientSmtp client(p, nullptr, nullptr);
    const QString m = MessageLeve([&] { client.DebutSessionSmtp(); });
    // An empty Refus means the login must pass, so no message may be raised.
    if (*c.Refus)
      EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.Refus))) << m.toStdString();
    else
      EXPECT_TRUE(m.isEmpty()) << m.toStdString();
    EXPECT_EQ(serveur.Authentifications(), QStringList{QString::fromLatin1(c.Journal)});
    // FinSessionSmtp is called after a failed start too.
    client.FinSessionSmtp();
  }
}

TEST(ClientSmtp, ARefusedRecipientFailsItsMailOnlyAndTheNextMailStartsWithRset) {
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  TClientSmtp client(ParametresSmtpEssai(serveur.Port()), nullptr, nullptr);
  client.DebutSessionSmtp();
  const QString texte = QStringLiteral("Subject: x\r\n\r\ncorps\r\n");
  // With one refused recipient, the message names that address on a single line, followed by the
  // server's reply.
  EXPECT_EQ(MessageLeve([&] { client.Envoyer(texte, {QStringLiteral("refuse@exemple.fr")}); }),
            QStringLiteral("Le courrier électronique n'a pas pu être délivré à refuse@exemple.fr.\r\n"
                           "Echec de l'échange SMTP. Message du serveur : 550 5.1.1 unknown\r\n"));
  // The second mail, to two accepted recipients, goes through even though the mail before it
  // failed.
  EXPECT_EQ(MessageLeve([&] { client.Envoyer(texte, {QStringLiteral("a@exemple.fr"), QStringLiteral("b@exemple.fr")}); }),
            QString());
  // With one of two recipients refused, the whole mail fails: it lists every recipient, one
  // tab-indented line each, and no DATA is sent.
  EXPECT_EQ(MessageLeve([&] {
              client.Envoyer(texte, {QStringLiteral("c@exemple.fr"), QStringLiteral("refuse2@exemple.fr")});
            }),
            QStringLiteral("Le courrier électronique n'a pas pu être délivré à :\r\n\tc@exemple.fr\r\n\t"
                           "refuse2@exemple.fr\r\nEchec de l'échange SMTP. Message du serveur : 550 5.1.1 unknown\r\n"));
  client.FinSessionSmtp();
  // RSET comes before the second and the third MAIL, and DATA appears only once, for the one mail
  // delivered.
  EXPECT_EQ(Verbes(serveur.Commandes()), QStringList({"EHLO", "MAIL", "RCPT", "RSET", "MAIL", "RCPT", "RCPT", "DATA",
                                                      "RSET", "MAIL", "RCPT", "RCPT", "QUIT"}));
  const auto courriers = serveur.Courriers();
  ASSERT_EQ(courriers.size(), 1);
  EXPECT_EQ(courriers[0].A, QStringList({"a@exemple.fr", "b@exemple.fr"}));
}

TEST(ClientSmtp, APasswordGoesInClearOnlyWhenThePlainConnectionWasChosen) {
  struct Cas {
    const char* Mode;
    bool IgnorerStartTls;
    bool AuthentificationVue;
  };
  // The "plain" server offers no STARTTLS. Without IgnorerStartTls, the client refuses to log in
  // before sending AUTH. "plainauth" with IgnorerStartTls logs in over the unencrypted connection.
  const Cas cas[] = {{"plain", false, false}, {"plainauth", true, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Mode);
    TServeurSmtpEssai serveur(QString::fromLatin1(c.Mode));
    TypeParametresSmtp p = AvecAuthentification(ParametresSmtpEssai(serveur.Port()));
    p.IgnorerStartTls = c.IgnorerStartTls;
    TClientSmtp client(p, nullptr, nullptr);
    const QString m = MessageLeve([&] { client.DebutSessionSmtp(); });
    client.FinSessionSmtp();
    if (c.AuthentificationVue) {
      EXPECT_EQ(m, QString());
      EXPECT_EQ(serveur.Authentifications(), QStringList{QStringLiteral("LOGIN tls=0 ok=1")});
    } else {
      EXPECT_TRUE(m.startsWith(QStringLiteral("Le serveur SMTP n'a pas proposé de connexion chiffrée"))) << m.toStdString();
      EXPECT_TRUE(serveur.Authentifications().isEmpty());
      EXPECT_FALSE(Verbes(serveur.Commandes()).contains(QStringLiteral("AUTH")));
    }
  }
}

TEST(ClientSmtp, AnUntrustedServerNeverSeesTheCredentials) {
  TCertificatsEssai autres;
  TServeurSmtpEssai serveur(QStringLiteral("starttls"));
  // The trust store holds only the "inconnu" certificate, so the server's certificate fails
  // verification after STARTTLS.
  TVariableEnvironnementEssai confiance("SSL_CERT_FILE", autres.Certificat(QStringLiteral("inconnu")).toUtf8());
  TClientSmtp client(AvecAuthentification(ParametresSmtpEssai(serveur.Port())), nullptr, nullptr);
  const QString m = MessageLeve([&] { client.DebutSessionSmtp(); });
  EXPECT_TRUE(m.startsWith(QStringLiteral("Impossible de sécuriser l'échange avec TLS (0x"))) << m.toStdString();
  EXPECT_EQ(client.SessionTLS().Etat(), estErreur);
  client.FinSessionSmtp();
  EXPECT_TRUE(serveur.Authentifications().isEmpty());
  // The journal stops at STARTTLS: no EHLO is sent over TLS and no AUTH is sent at all.
  EXPECT_EQ(Verbes(serveur.Commandes()), QStringList({"EHLO", "STARTTLS"}));
}

TEST(ClientSmtp, AGreetingWithoutEsmtpLeadsToHelo) {
  // The greeting in "helo" mode lacks ESMTP, so the client opens with HELO instead of EHLO.
  TServeurSmtpEssai serveur(QStringLiteral("helo"));
  TClientSmtp client(ParametresSmtpEssai(serveur.Port()), nullptr, nullptr);
  client.DebutSessionSmtp();
  client.Envoyer(QStringLiteral("Subject: x\r\n\r\ny\r\n"), {QStringLiteral("d@exemple.fr")});
  client.FinSessionSmtp();
  EXPECT_EQ(Verbes(serveur.Commandes()), QStringList({"HELO", "MAIL", "RCPT", "DATA", "QUIT"}));
}

TEST(ClientSmtp, AddressesThatWouldInjectCommandsAreRefusedBeforeAnyCommand) {
  const QStringList mauvaises = {QStringLiteral("a@exemple.fr>\r\nRSET"), QStringLiteral("a@exemple.fr\nRCPT TO:<b@x>"),
                                 QStringLiteral("a<b@exemple.fr"), QString::fromUtf16(u"a@exemple.fr\u0000x", 14)};
  for (const QString& adresse : mauvaises) {
    SCOPED_TRACE(adresse.toStdString());
    TServeurSmtpEssai serveur(QStringLiteral("plain"));
    {
      TClientSmtp client(ParametresSmtpEssai(serveur.Port()), nullptr, nullptr);
      client.DebutSessionSmtp();
      // The recipient is refused inside Envoyer, before MAIL, so the server sees only this
      // client's EHLO and QUIT.
      const QString m = MessageLeve([&] { client.Envoyer(QStringLiteral("x\r\n"), {adresse}); });
      EXPECT_TRUE(m.contains(QStringLiteral("contient un caractère interdit"))) << m.toStdString();
      client.FinSessionSmtp();
    }
    {
      TypeParametresSmtp p = ParametresSmtpEssai(serveur.Port());
      p.AdresseExpediteur = adresse;
      TClientSmtp client(p, nullptr, nullptr);
      // The sender is refused after Tester's EHLO but before MAIL, which explains the final EHLO
      // with no QUIT after it.
      EXPECT_TRUE(MessageLeve([&] { client.Tester(); }).contains(QStringLiteral("contient un caractère interdit")));
    }
    EXPECT_EQ(Verbes(serveur.Commandes()), QStringList({"EHLO", "QUIT", "EHLO"}));
  }
}

TEST(ClientSmtp, TesterSendsMailFromOnlyAndNoRecipientMeansNoCommand) {
  TServeurSmtpEssai serveur(QStringLiteral("starttls"));
  TVariableEnvironnementEssai confiance("SSL_CERT_FILE", serveur.Certificat().toUtf8());
  {
    TClientSmtp client(AvecAuthentification(ParametresSmtpEssai(serveur.Port())), nullptr, nullptr);
    // Tester with authentication goes through STARTTLS and AUTH, sends MAIL FROM with no RCPT, and
    // then quits.
    client.Tester();
  }
  {
    TClientSmtp client(ParametresSmtpEssai(serveur.Port()), nullptr, nullptr);
    client.DebutSessionSmtp();
    // An empty recipient list raises before any command goes out.
    EXPECT_EQ(MessageLeve([&] { client.Envoyer(QStringLiteral("x\r\n"), {}); }),
              QStringLiteral("Impossible d'envoyer un courrier électronique sans destinataire."));
    client.FinSessionSmtp();
  }
  EXPECT_EQ(Verbes(serveur.Commandes()),
            QStringList({"EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "QUIT", "EHLO", "STARTTLS", "EHLO", "QUIT"}));
}

TEST(ClientSmtp, IncompleteSettingsAreRefusedAtCreation) {
  // Port 25 is never connected to, since each client is refused when it is created.
  TypeParametresSmtp p = ParametresSmtpEssai(25);
  // Each change alone makes the settings incomplete: turning on ConserverUneCopie, or enabling
  // authentication with a login but no password or a password but no login.
  const std::function<void(TypeParametresSmtp&)> changements[] = {
      [](TypeParametresSmtp& q) { q.Confirmes = false; },
      [](TypeParametresSmtp& q) { q.NomServeur.clear(); },
      [](TypeParametresSmtp& q) { q.PortIpServeur = 0; },
      [](TypeParametresSmtp& q) { q.NomExpediteur.clear(); },
      [](TypeParametresSmtp& q) { q.AdresseExpediteur.clear(); },
      [](TypeParametresSmtp& q) { q.ConserverUneCopie = true; },
      [](TypeParametresSmtp& q) { q.AvecAuthentification = true; q.Identifiant = QStringLiteral("u"); },
      [](TypeParametresSmtp& q) { q.AvecAuthentification = true; q.MotDePasse = QStringLiteral("m"); },
  };
  EXPECT_FALSE(p.SontIncomplets());
  for (const auto& changer : changements) {
    TypeParametresSmtp q = p;
    changer(q);
    EXPECT_TRUE(q.SontIncomplets());
    // The constructor itself raises, so nothing reaches the network.
    EXPECT_EQ(MessageLeve([&] { TClientSmtp client(q, nullptr, nullptr); }),
              QStringLiteral("Les paramètres d'envoi des e-mails sont incomplets."));
  }
  // The defaults are port 25, Bcc for every recipient, and a 10 s time-out, and they remain
  // incomplete.
  TypeParametresSmtp defaut;
  EXPECT_EQ(defaut.PortIpServeur, 25);
  EXPECT_TRUE(defaut.TousEnCopieCachee);
  EXPECT_EQ(defaut.TimeOut, 10000u);
  EXPECT_TRUE(defaut.SontIncomplets());
}

TEST(ClientSmtp, TheMakersOwnSendersConfirmEachOutsideRecipient) {
  struct Cas {
    const char* Expediteur;
    QStringList Rcpt;
    QStringList Demandes;
  };
  // First case: the callback is asked about b and c only, the two recipients outside the sender's
  // own domains. It accepts b, so c is left out, and d is kept without a question despite its
  // uppercase domain. Second case: no question is asked and all four recipients go.
  const Cas cas[] = {
      {"support@velmora.fr", {"a@velmora.fr", "b@autre.fr", "d@ORBALIS.com"}, {"b@autre.fr", "c@autre.fr"}},
      {"planning@exemple.fr", {"a@velmora.fr", "b@autre.fr", "c@autre.fr", "d@ORBALIS.com"}, {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Expediteur);
    TServeurSmtpEssai serveur(QStringLiteral("plain"));
    TypeParametresSmtp p = ParametresSmtpEssai(serveur.Port());
    p.AdresseExpediteur = QString::fromLatin1(c.Expediteur);
    TClientSmtp client(p, nullptr, nullptr);
    QStringList demandes;
    client.SetConfirmationDestinataire([&demandes](const QString& ATitre, const QString& ATexte) {
      EXPECT_EQ(ATitre, QStringLiteral("Message interne : confirmation d'envoi d'un courrier électronique"));
      // Takes the third space-separated word of the question as the recipient address, and accepts
      // only addresses that start with 'b'.
      const QString d = ATexte.section(u' ', 2, 2);
      demandes << d;
      return d.startsWith(u'b');
    });
    client.DebutSessionSmtp();
    client.Envoyer(QStringLiteral("x\r\n"), {QStringLiteral("a@velmora.fr"), QStringLiteral("b@autre.fr"),
                                              QStringLiteral("c@autre.fr"), QStringLiteral("d@ORBALIS.com")});
    client.FinSessionSmtp();
    EXPECT_EQ(demandes, c.Demandes);
    ASSERT_EQ(serveur.Courriers().size(), 1);
    EXPECT_EQ(serveur.Courriers()[0].A, c.Rcpt);
  }
  // No recipient kept: nothing is sent.
  TServeurSmtpEssai serveur(QStringLiteral("plain"));
  TypeParametresSmtp p = ParametresSmtpEssai(serveur.Port());
  p.AdresseExpediteur = QStringLiteral("support@velmora.fr");
  TClientSmtp client(p, nullptr, nullptr);
  client.SetConfirmationDestinataire([](const QString&, const QString&) { return false; });
  client.DebutSessionSmtp();
  EXPECT_EQ(MessageLeve([&] { client.Envoyer(QStringLiteral("x\r\n"), {QStringLiteral("b@autre.fr")}); }),
            QStringLiteral("Impossible d'envoyer un courrier électronique sans destinataire."));
  client.FinSessionSmtp();
  // Only EHLO and QUIT appear, so the refusal comes before MAIL.
  EXPECT_EQ(Verbes(serveur.Commandes()), QStringList({"EHLO", "QUIT"}));
}

// A server that slips a reply in clear behind its STARTTLS answer: that reply must not pass for
// the answer to the EHLO sent inside TLS.
TEST(ClientSmtp, ClearBytesReceivedBeforeTheHandshakeAreDropped) {
  TCertificatsEssai certificats;
  QProcess serveur;
  // After answering STARTTLS with "220 go", the script sends "250 glisse" unencrypted before the
  // handshake. The EHLO sent over TLS must then read "250 vrai", not the unencrypted line.
  serveur.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import socket, ssl, sys
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(sys.argv[1], sys.argv[2])
l = socket.socket(); l.bind(('127.0.0.1', 0)); l.listen(1)
print('READY %d' % l.getsockname()[1], flush=True)
c, _ = l.accept()
c.sendall(b'220 essai ESMTP\r\n')
f = c.makefile('rb')
f.readline(); c.sendall(b'250-essai\r\n250 STARTTLS\r\n')
f.readline(); c.sendall(b'220 go\r\n250 glisse\r\n')
t = ctx.wrap_socket(c, server_side=True)
g = t.makefile('rb')
g.readline(); t.sendall(b'250 vrai\r\n')
g.readline(); t.sendall(b'221 fin\r\n')
)"), certificats.Certificat(QStringLiteral("serveur")), certificats.Cle(QStringLiteral("serveur"))});
  QByteArray ligne;
  while (!ligne.endsWith('\n') && serveur.waitForReadyRead(30000)) ligne += serveur.readLine();
  ASSERT_TRUE(ligne.startsWith("READY ")) << serveur.readAllStandardError().toStdString();
  TVariableEnvironnementEssai confiance("SSL_CERT_FILE", certificats.Certificat(QStringLiteral("serveur")).toUtf8());
  TTraceurEssai trace;
  // The port is the number after "READY " on the script's first output line.
  TClientSmtp client(ParametresSmtpEssai(quint16(ligne.mid(6).trimmed().toUInt())), &trace, nullptr);
  client.DebutSessionSmtp();
  EXPECT_EQ(client.SessionTLS().Etat(), estInitialisee);
  EXPECT_FALSE(trace.Tout().contains(QStringLiteral("glisse"))) << trace.Tout().toStdString();
  EXPECT_TRUE(trace.Tout().contains(QStringLiteral("<< 250 vrai")));
  client.FinSessionSmtp();
  // The script exits after answering QUIT, which is waited on so the process does not outlive the
  // test.
  serveur.waitForFinished(10000);
}

TEST(ClientSmtp, TextGoesOutInUsAscii) {
  // Accents are stripped from letters. Characters with no plain-letter form, such as the dash, the
  // ligature, the euro sign and the emoji, each become a single '?'; the emoji also gives just
  // one.
  EXPECT_EQ(SmtpVersAscii(QStringLiteral("Réunion à l'île, ÇA — œ € 😀")), QByteArray("Reunion a l'ile, CA ? ? ? ?"));
  // 57 bytes give exactly 76 base64 characters (57 / 3 × 4) with no break. 58 bytes spill onto a
  // second line, which leaves one CRLF and a first line of 76.
  EXPECT_EQ(SmtpBase64(QByteArray(57, 'a')).size(), 76);
  EXPECT_EQ(SmtpBase64(QByteArray(58, 'a')).section(QStringLiteral("\r\n"), 0, 0).size(), 76);
  EXPECT_EQ(SmtpBase64(QByteArray(58, 'a')).count(QStringLiteral("\r\n")), 1);
}

}  // namespace
