// The SMTP client against a scripted server in the test: replies cut in pieces, a relay's greeting,
// silence, a server that hangs up, and an interruption while the client waits.

#include "attente_retour.h"
#include "client_smtp.h"
#include "exceptions.h"
#include "serveur_goutte_essai.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A wait object, or none.
TRef<IAttenteRetourAsynchrone> AttenteDialogueEssai(bool AAvec) {
  // With AAvec false the client gets no wait object. The tests loop over both values because the
  // two paths can report the same failure with different messages, as the hang-up test shows.
  if (!AAvec) return nullptr;
  return TRef<IAttenteRetourAsynchrone>(Creer<TAttenteRetourAsynchrone>());
}

// One piece of a reply, sent after a delay.
struct TypeMorceau {
  // The delay counts from the previous piece, not from the start: Envoyer adds the delays up, so
  // {0, "a"}, {80, "b"} sends "b" 80 ms after "a".
  int DelaiMs;
  QByteArray Octets;
};

// A server that greets with its pieces and answers each command line by the first rule whose
// prefix starts the line; a command without a rule gets no answer.
class TServeurScripte : public QObject {
 public:
  // Rules are tried in vector order and the first matching prefix wins. A line that no rule
  // matches is still recorded in Lignes but gets no answer, and that is how a test makes the
  // client wait on silence.
  TServeurScripte(std::vector<TypeMorceau> AAccueil, std::vector<std::pair<QByteArray, std::vector<TypeMorceau>>> ARegles)
      : FAccueil(std::move(AAccueil)), FRegles(std::move(ARegles)) {
    // With no port given, listen picks a free one; Port() reads it back.
    FServeur.listen(QHostAddress::LocalHost);
    // The server acts only when the Qt event loop runs. That is why every test that uses it gives
    // the client a wait object.
    QObject::connect(&FServeur, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* s = FServeur.nextPendingConnection();
      Envoyer(s, FAccueil);
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        // FRecu holds any partial line between readyRead signals. A command cut across two
        // receives is handled once its CRLF arrives.
        FRecu += s->readAll();
        for (qsizetype fin; (fin = FRecu.indexOf("\r\n")) >= 0;) {
          const QByteArray ligne = FRecu.left(fin);
          // Removing fin + 2 bytes drops the line and its CRLF. For example, "EHLO x\r\nQU" leaves
          // "QU" for the next pass.
          FRecu.remove(0, fin + 2);
          // Lignes records every complete command line, without its CRLF, whether or not a rule
          // answers it.
          Lignes << ligne;
          for (const auto& [prefixe, morceaux] : FRegles)
            if (ligne.startsWith(prefixe)) {
              Envoyer(s, morceaux);
              break;
            }
        }
      });
    });
  }
  quint16 Port() const { return FServeur.serverPort(); }
  QList<QByteArray> Lignes;

 private:
  // The timers take the socket as their context, so a piece still pending when the socket is
  // destroyed is never sent. Delays add up: {0,"22"},{50,"0 ESMTP\r"},{50,"\n"} go out at 0, 50
  // and 100 ms.
  void Envoyer(QTcpSocket* ASocket, const std::vector<TypeMorceau>& AMorceaux) {
    int delai = 0;
    for (const auto& m : AMorceaux) {
      delai += m.DelaiMs;
      QTimer::singleShot(delai, ASocket, [ASocket, o = m.Octets] {
        ASocket->write(o);
        // flush pushes each piece out at its own moment instead of leaving it buffered. This keeps
        // the cut that the test asks for visible to the client.
        ASocket->flush();
      });
    }
  }
  QTcpServer FServeur;
  std::vector<TypeMorceau> FAccueil;
  std::vector<std::pair<QByteArray, std::vector<TypeMorceau>>> FRegles;
  QByteArray FRecu;
};

// TimeOut is in milliseconds, as the dribble test's 1000 for a 1 s limit shows.
TypeParametresSmtp ParametresScriptes(quint16 APort, uint32_t ATimeOut = 10000) {
  TypeParametresSmtp p;
  p.Confirmes = true;
  p.NomServeur = QStringLiteral("127.0.0.1");
  p.PortIpServeur = APort;
  p.NomExpediteur = QStringLiteral("Essai");
  p.AdresseExpediteur = QStringLiteral("e@exemple.fr");
  p.TimeOut = ATimeOut;
  return p;
}

TEST(DialogueSmtp, RepliesAreReadToTheirLastLineWhateverTheirCut) {
  struct Cas {
    const char* Nom;
    std::vector<TypeMorceau> Accueil;
    std::vector<TypeMorceau> ReponseEhlo;
    QString AccueilLu;
    QString EhloLu;
    QByteArray Commande;
  };
  // In the relay cases the client skips the first "220" greeting and returns the second one. When
  // the kept greeting lacks "ESMTP", the client sends HELO, so "220 Proxy\r\n220 vrai\r\n" leads
  // to HELO.
  const std::vector<Cas> cas = {
      {"EHLO reply in two receives", {{0, "220 serveur ESMTP\r\n"}}, {{0, "250-premier\r\n"}, {80, "250 dernier\r\n"}},
       "220 serveur ESMTP\r\n", "250-premier\r\n250 dernier\r\n", "EHLO "},
      {"reply cut inside a line", {{0, "22"}, {50, "0 ESMTP\r"}, {50, "\n"}}, {{0, "250-a\r\n250"}, {50, " b\r\n"}},
       "220 ESMTP\r\n", "250-a\r\n250 b\r\n", "EHLO "},
      {"a relay greets first", {{0, "220 PROXY relais\r\n"}, {80, "220 vrai ESMTP\r\n"}}, {{0, "250 ok\r\n"}},
       "220 vrai ESMTP\r\n", "250 ok\r\n", "EHLO "},
      {"relay and server greetings in one receive", {{0, "220 Proxy\r\n220 vrai\r\n"}}, {{0, "250 ok\r\n"}},
       "220 vrai\r\n", "250 ok\r\n", "HELO "},
      {"no ESMTP in the greeting", {{0, "220 bonjour\r\n"}}, {{0, "250 ok\r\n"}}, "220 bonjour\r\n", "250 ok\r\n",
       "HELO "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Nom);
    // EHLO and HELO get the same reply, so the case's Commande alone decides which verb the client
    // must have chosen.
    TServeurScripte serveur(c.Accueil, {{"EHLO", c.ReponseEhlo}, {"HELO", c.ReponseEhlo}});
    TRef<IAttenteRetourAsynchrone> attente(Creer<TAttenteRetourAsynchrone>());
    TClientSmtp client(ParametresScriptes(serveur.Port()), nullptr, attente.get());
    EXPECT_EQ(client.Connecter(), c.AccueilLu);
    EXPECT_EQ(client.EnvoyerEhlo(), c.EhloLu);
    // Exactly one command line must arrive. A greeting that comes in pieces must not make the
    // client send anything early.
    ASSERT_EQ(serveur.Lignes.size(), 1);
    EXPECT_TRUE(serveur.Lignes[0].startsWith(c.Commande));
  }
}

TEST(DialogueSmtp, ARelayGreetingMustBeFollowedByTheServers) {
  // After the relay's "220", a 554 takes the place of the real greeting. Connecter must then throw
  // with that second reply in its message.
  TServeurScripte serveur({{0, "220 proxy\r\n"}, {50, "554 non\r\n"}}, {});
  TRef<IAttenteRetourAsynchrone> attente(Creer<TAttenteRetourAsynchrone>());
  TClientSmtp client(ParametresScriptes(serveur.Port()), nullptr, attente.get());
  try {
    client.Connecter();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Echec de l'échange SMTP. Message du serveur : 554 non\r\n"));
  }
}

TEST(DialogueSmtp, AnEndlessReplyFailsTheExchangeInsteadOfFillingTheMemory) {
  // The first piece is half of TailleMaxReponse and has no CRLF, then a full TailleMaxReponse
  // follows. Together they pass the limit before any line ends.
  TServeurScripte serveur({{0, QByteArray(TClientSmtp::TailleMaxReponse / 2, 'a')},
                           {20, QByteArray(TClientSmtp::TailleMaxReponse, 'b')}},
                          {});
  TRef<IAttenteRetourAsynchrone> attente(Creer<TAttenteRetourAsynchrone>());
  TClientSmtp client(ParametresScriptes(serveur.Port()), nullptr, attente.get());
  try {
    client.Connecter();
    ADD_FAILURE();
  } catch (const Exception& e) {
    // Only the first 200 received bytes appear in the error text, not the whole buffer.
    EXPECT_EQ(e.Message(), QStringLiteral("Echec de l'échange SMTP. Message du serveur : ") + QString(200, u'a'));
  }
}

TEST(DialogueSmtp, SilenceEndsInTheTimeOutAndAnInterruptionStopsTheWait) {
  struct Cas {
    uint32_t TimeOut;
    bool Interrompre;
    QString Message;
  };
  // With TimeOut 300 and a silent server, the time-out throws a plain Exception. With TimeOut 0,
  // it is the Interrompre call after 300 ms that ends the wait, and it comes as EAbort.
  const Cas cas[] = {
      {300, false, QStringLiteral("Délai d'attente dépassé, le serveur SMTP n'a pas répondu.")},
      {0, true, QStringLiteral("L'envoi d'un courrier électronique a été interrompu.")},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.TimeOut);
    TServeurScripte serveur({}, {});
    TRef<IAttenteRetourAsynchrone> attente(Creer<TAttenteRetourAsynchrone>());
    TClientSmtp client(ParametresScriptes(serveur.Port(), c.TimeOut), nullptr, attente.get());
    // The timer fires from the event loop that the client's wait runs. Capturing the client by
    // reference works because the client outlives the call within this iteration.
    if (c.Interrompre) QTimer::singleShot(300, [&client] { client.Interrompre(); });
    bool silencieux = false;
    try {
      client.DebutSessionSmtp();
      ADD_FAILURE();
    } catch (const EAbort& e) {
      silencieux = true;
      EXPECT_EQ(e.Message(), c.Message);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(silencieux, c.Interrompre);
    client.FinSessionSmtp();  // raises nothing
  }
}

// A greeting dribbled a continuation line every 10 ms, and ended after 6 s. The limit of 1 s
// holds for the whole reply, with or without a wait object, although every wait brings bytes.
TEST(DialogueSmtp, AReplyDribbledLineByLineEndsInTheTimeOut) {
  for (const bool avecAttente : {false, true}) {
    SCOPED_TRACE(avecAttente);
    // The server sends a continuation line every 10 ms and sends the final "220 enfin" only after
    // 6000 ms. That is well past the 1000 ms limit set below.
    TServeurGoutteAGoutte serveur("220-essai\r\n", "220-encore une ligne de la même réponse\r\n", 10, 6000,
                                  "220 enfin\r\n");
    TClientSmtp client(ParametresScriptes(serveur.Port(), 1000), nullptr, AttenteDialogueEssai(avecAttente).get());
    try {
      client.Connecter();
      ADD_FAILURE() << "greeting taken";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Délai d'attente dépassé, le serveur SMTP n'a pas répondu."));
    }
    // More than 10 lines sent shows the server was still sending when the time-out fired. Fresh
    // bytes did not restart the limit.
    EXPECT_GT(serveur.LignesEnvoyees.load(), 10);
    client.FinSessionSmtp();
  }
}

// The end of a reply is found whatever the cut of its bytes, and the bytes after it wait for the
// next reply.
TEST(DialogueSmtp, TheEndOfAReplyIsFoundWhateverItsCut) {
  // The middle line ends with a bare LF, yet the end of the first reply must still be found at
  // "250 trois\r\n".
  const QByteArray premiere = "250-un\r\n250-deux\n250 trois\r\n";
  const QByteArray seconde = "354 suite\r\n";
  const QByteArray texte = premiere + seconde;
  // Each chunk size from 1 to the whole text is tried, so every possible cut of the reply boundary
  // is covered.
  for (qsizetype taille = 1; taille <= texte.size(); ++taille) {
    TTamponReponseSmtp tampon;
    qsizetype fin = -1;
    qsizetype envoye = 0;
    // Feeding stops as soon as an end is found. Bytes of seconde already added in that chunk stay
    // in the buffer, and the rest is added afterwards.
    while (envoye < texte.size() && fin < 0) {
      const qsizetype n = std::min(taille, texte.size() - envoye);
      tampon.Ajouter(QByteArrayView(texte).sliced(envoye, n));
      envoye += n;
      fin = tampon.FinReponse();
    }
    ASSERT_EQ(fin, premiere.size()) << taille;
    // Extraire removes exactly fin bytes. Whatever follows stays as the start of the next reply.
    EXPECT_EQ(tampon.Extraire(fin), premiere);
    tampon.Ajouter(QByteArrayView(texte).sliced(envoye));
    EXPECT_EQ(tampon.FinReponse(), seconde.size()) << taille;
    EXPECT_EQ(tampon.Extraire(seconde.size()), seconde);
    // Once everything has been extracted, the empty buffer reports -1.
    EXPECT_EQ(tampon.FinReponse(), -1);
  }
}

// A server on its own thread that greets, reads one line and hangs up, for the blocking client.
class TServeurQuiRaccroche {
 public:
  TServeurQuiRaccroche() {
    FEcoute = EcouterEnBoucleLocale(FPort);
    FFil = std::thread([this] {
      // accept blocks this thread. The destructor's shutdown of the listening socket lets a
      // waiting accept return, so join can finish even if no client connected.
      const int s = ::accept(FEcoute, nullptr, nullptr);
      if (s < 0) return;
      const char accueil[] = "220 ESMTP\r\n";
      (void)!::write(s, accueil, sizeof accueil - 1);
      char tampon[256];
      (void)!::read(s, tampon, sizeof tampon);
      ::close(s);
    });
  }
  ~TServeurQuiRaccroche() {
    ::shutdown(FEcoute, SHUT_RDWR);
    FFil.join();
    ::close(FEcoute);
  }
  quint16 Port() const { return FPort; }

 private:
  int FEcoute = -1;
  quint16 FPort = 0;
  std::thread FFil;
};

TEST(DialogueSmtp, AServerThatHangsUpIsReportedAndTheEndOfSessionRaisesNothing) {
  for (const bool avecAttente : {false, true}) {
    SCOPED_TRACE(avecAttente);
    TServeurQuiRaccroche serveur;
    TRef<IAttenteRetourAsynchrone> attente = AttenteDialogueEssai(avecAttente);
    TClientSmtp client(ParametresScriptes(serveur.Port()), nullptr, attente.get());
    try {
      client.DebutSessionSmtp();
      ADD_FAILURE();
    } catch (const Exception& e) {
      // The same hang-up is reported as socket error 10054 with a wait object, and as a zero-size
      // receive without one.
      EXPECT_EQ(e.Message(), avecAttente ? QStringLiteral("Erreur socket asynchrone 10054")
                                         : QStringLiteral("Reçu buffer de taille nulle. Déconnecté ?"));
    }
    client.FinSessionSmtp();
  }
}

TEST(DialogueSmtp, ARefusedConnectionIsASocketError) {
  // Listening and then closing at once yields a local port that is very likely unused, so
  // connecting to it is refused.
  QTcpServer libre;
  ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
  const quint16 port = libre.serverPort();
  libre.close();
  for (const bool avecAttente : {false, true}) {
    TRef<IAttenteRetourAsynchrone> attente = AttenteDialogueEssai(avecAttente);
    TClientSmtp client(ParametresScriptes(port), nullptr, attente.get());
    try {
      client.DebutSessionSmtp();
      ADD_FAILURE();
    } catch (const Exception& e) {
      // Both paths, with and without a wait object, report the refusal with the same code, 10061.
      EXPECT_EQ(e.Message(), QStringLiteral("Erreur socket asynchrone 10061"));
    }
  }
}

}  // namespace
