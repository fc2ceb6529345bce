#include "adresses_ip.h"
#include "aide_reseau.h"
#include "communication_udp.h"
#include "limiteur_presence.h"
#include "tampon_dynamique.h"
#include "trace_simple.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <zlib.h>

namespace {

// A clock stopped on one second: every datagram of a test falls into it.
class THorlogeArretee : public THorloge {
 public:
  QDateTime Murale = QDateTime(QDate(2024, 3, 5), QTime(10, 0, 30));
  int64_t Monotone = 1'000'000;
  QDateTime Maintenant() const override { return Murale; }
  int64_t MillisecondesMonotones() const override { return Monotone; }
};

// The independent station, run while the controller serves; its output lines.
QStringList JouerPair(const char* AScenario, uint16_t APort) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORB_SOURCE_DIR "/network/tests/pair_udp.py"),
                                                    QString::fromLatin1(AScenario), QString::number(APort)});
  if (!python.waitForStarted(30000)) {
    ADD_FAILURE() << "python3 ne démarre pas";
    return {};
  }
  const bool fini = Attendre([&] { return python.state() == QProcess::NotRunning; });
  EXPECT_TRUE(fini);
  if (!fini) python.kill();
  python.waitForFinished(5000);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A raw frame as a station builds it (zlib at its default level).
QByteArray Trame(uint32_t ACode, const QByteArray& ADonnees = {}) {
  QByteArray interne(15, '\0');
  interne[0] = 1;
  for (int i = 0; i < 4; ++i) interne[2 + i] = char(ACode >> (8 * i));
  interne[10] = 5;
  for (int i = 0; i < 4; ++i) interne[11 + i] = char(uint32_t(ADonnees.size()) >> (8 * i));
  interne += ADonnees;
  uLongf taille = compressBound(uLong(interne.size()));
  QByteArray corps(int(taille), '\0');
  compress(reinterpret_cast<Bytef*>(corps.data()), &taille, reinterpret_cast<const Bytef*>(interne.constData()),
           uLong(interne.size()));
  corps.resize(int(taille));
  QByteArray trame(6, '\0');
  trame[0] = 1;
  trame[1] = 1;
  for (int i = 0; i < 4; ++i) trame[2 + i] = char(uint32_t(corps.size()) >> (8 * i));
  return trame + corps;
}

QByteArray DemandePresence(const QString& ACode) {
  TypeDemandePresence demande;
  demande.GenreProcess = 3;
  demande.CodeProduit = ACode;
  return Trame(CM_DEMANDER_PRESENCE, demande.EnOctets());
}

class CommunicationUdp : public ::testing::Test {
 protected:
  void SetUp() override {
    FServeur = std::make_unique<TCommunicationUdpServeur>(&FHorloge);
    FServeur->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FServeur->SetPortLocal(QStringLiteral("0"));
    FServeur->SetGenreProcess(GP_Serveur);
    FServeur->SetCodeProduit(QStringLiteral("CODE-ORB"));
    // Level 1 of the security settings: 1000 a second, no pause.
    FServeur->GetLimitation()->SetNombreSignalerPresenceParSecondeMaximum(1000);
    FServeur->GetLimitation()->SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(0);
    FServeur->SurChangementClientsPresents = [this](TCommunicationUdpServeur*) { ++FChangements; };
    FServeur->SurErreurProtocole = [this](const sockaddr_in&, const QString&, const QString& ARaison) {
      FErreurs << ARaison;
    };
    FServeur->SurReceptionHostClient = [this](TCommunicationIp*, int32_t AIdent, const TypeEnvoiHostClient& AHost) {
      FHosts << QStringLiteral("%1 %2").arg(AIdent).arg(AHost.Host.Texte());
    };
  }

  uint16_t Activer() {
    EXPECT_TRUE(FServeur->Activer());
    return FServeur->GetPortSocket();
  }

  sockaddr_in Adresse(uint16_t APort) const { return AdresseSocketIPv4(0x7F000001, APort); }

  THorlogeArretee FHorloge;
  std::unique_ptr<TCommunicationUdpServeur> FServeur;
  int FChangements = 0;
  QStringList FErreurs;
  QStringList FHosts;
};

// The whole presence exchange with an independent station over loopback.
TEST_F(CommunicationUdp, EchangeDePresence) {
  const uint16_t port = Activer();
  ASSERT_NE(port, 0);
  const QStringList lignes = JouerPair("presence", port);
  const QString host = GetNomPosteLocal().left(31);
  const QString h = host.isEmpty() ? QStringLiteral("-") : host;
  const QStringList attendu = {
      QStringLiteral("A 3 1 2 0"),       // the host request to the new station
      QStringLiteral("A 2 1 2 0"),       // then the answer
      QStringLiteral("A 6 1 2 402 ") + h,  // another product's code got nothing: the host answer
      QStringLiteral("A 2 1 2 0"),       // the controller's own code
      QStringLiteral("B 3 2 2 0"),       // a new station of another product: host request only
      QStringLiteral("B 6 2 2 402 ") + h,
      QStringLiteral("A 2 1 2 0"),  // nothing for the announce, the network order, the bad requests
      QStringLiteral("A 2 1 2 0"),
      QStringLiteral("# fin"),
  };
  EXPECT_EQ(lignes, attendu);

  // B left with CM_DECONNEXION; A stays with what it announced.
  const TXiClientPresent& presents = FServeur->ClientsPresents();
  ASSERT_EQ(presents.NombreArticles(), 1);
  const TypeClientIP* a = presents.Article(presents.RechercherParIdentConnexion(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Host, QStringLiteral("POSTE-A"));
  EXPECT_EQ(a->GenreClient, GP_Client);
  EXPECT_EQ(a->GenreProduit, TypeProduitVelmora(4));
  EXPECT_EQ(a->Version.NoSousRelease, 4u);
  EXPECT_EQ(a->Proto, UDP);
  EXPECT_EQ(a->Statut, NonAutorise);
  EXPECT_EQ(FHosts, QStringList{QStringLiteral("1 POSTE-A")});
  // Activation renewed the table (1), A and B arrived (2), A's announce (1), B left (1).
  EXPECT_EQ(FChangements, 5);
  // The network order is unknown here and the empty presence request has the wrong size; the
  // malformed one is simply not answered.
  ASSERT_EQ(FErreurs.size(), 2);
  EXPECT_TRUE(FErreurs[0].contains(QStringLiteral("0x70003"))) << FErreurs[0].toStdString();
  EXPECT_TRUE(FErreurs[1].contains(QStringLiteral("CM_DEMANDER_PRESENCE"))) << FErreurs[1].toStdString();

  FServeur->Desactiver();
  EXPECT_EQ(FServeur->ClientsPresents().NombreArticles(), 0);
}

// One station floods: it is paused on its own share while another station is still answered,
// and the shared limit is not reached; the pause is a saturation event all the same, shown on the
// security screen.
TEST_F(CommunicationUdp, InondationSuspendue) {
  FServeur->GetLimitation()->SetNombreSignalerPresenceParSecondeMaximum(100);  // level 3
  FServeur->GetLimitation()->SetDelaiLimitationPourLesDemandesDePresenceEnSecondes(20);
  const uint16_t port = Activer();
  const QStringList lignes = JouerPair("inonder", port);
  // F: its host request and 26 answers (the first of the second, then its share of 25).
  EXPECT_EQ(lignes, (QStringList{QStringLiteral("S 3 2 2 0"), QStringLiteral("S 2 2 2 0"), QStringLiteral("F 27")}));
  EXPECT_EQ(FServeur->GetLimitation()->Evenements().size(), 1u);
  EXPECT_FALSE(FServeur->GetLimitation()->GetSignalerPresenceEnLimitation());
}

// Network orders and the login handshake never run over UDP, even when someone registers them on
// the server later: they are refused as protocol errors before their handler, and presence goes on.
TEST_F(CommunicationUdp, OrdresDeConnexionJamaisSurUdp) {
  const uint16_t port = Activer();
  const std::vector<uint32_t> codes = {CM_ENVOYER_OrdreReseau, CM_REPONDRE_OrdreReseau, CM_DEMANDER_LOGIN,
                                       CM_DEMANDER_IDENTIFICATION, CM_DEMANDER_AUTHENTIFICATION,
                                       CM_DEMANDER_IDENT_CONNEXION, CM_ENVOYER_MESSAGE};
  QList<uint32_t> executes;
  for (const uint32_t code : codes)
    ASSERT_TRUE(FServeur->DeclarerOrdre(code, QStringLiteral("ORDRE_%1").arg(code, 0, 16), 0, 64,
                                        [&executes](const sockaddr_in&, const TypeInfosEchange&, uint32_t AOrdre,
                                                    const void*, uint32_t) {
                                          executes << AOrdre;
                                          return true;
                                        }));
  const sockaddr_in station = Adresse(uint16_t(port + 1));
  for (const uint32_t code : codes) {
    SCOPED_TRACE(code);
    FErreurs.clear();
    FServeur->TraiterDatagramme(Trame(code, QByteArray(8, 'a')), station);
    ASSERT_EQ(FErreurs.size(), 1);
    EXPECT_TRUE(FErreurs[0].contains(QStringLiteral("ORDRE_%1 (%1) refusé").arg(code, 0, 16)))
        << FErreurs[0].toStdString();
  }
  EXPECT_TRUE(executes.isEmpty());
  EXPECT_FALSE(TCommunicationUdpServeur::EstOrdreAdmisSurUdp(CM_ENVOYER_OrdreReseau));
  EXPECT_TRUE(TCommunicationUdpServeur::EstOrdreAdmisSurUdp(CM_DEMANDER_PRESENCE));
  // The same station is still served.
  FErreurs.clear();
  FServeur->TraiterDatagramme(Trame(CM_SIGNALER_PRESENCE), station);
  EXPECT_TRUE(FErreurs.isEmpty());
}

// A socket error after activation leaves a trace line; the transport goes on.
TEST_F(CommunicationUdp, ErreurSocketTracee) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString fichier = dossier.filePath(QStringLiteral("trace.txt"));
  TTraceSimple trace(QString::fromLatin1(NomTraceCommunication), fichier, false, 2, false);
  trace.Activer(1);
  const uint16_t port = Activer();
  FServeur->TraiterDatagramme(Trame(CM_SIGNALER_PRESENCE), Adresse(uint16_t(port + 1)));
  ASSERT_EQ(FServeur->ClientsPresents().NombreArticles(), 1);
  // Larger than any datagram: the system refuses it.
  EXPECT_FALSE(FServeur->EmettreTrame(TypeInfosEchange{1, GE_Unique}, QByteArray(70000, 'x')));
  EXPECT_NE(FServeur->GetDerniereErreur(), 0);
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString texte = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(texte.contains(QStringLiteral("erreur socket %1").arg(FServeur->GetDerniereErreur())))
      << texte.toStdString();
  EXPECT_TRUE(FServeur->GetActive());
}

// Datagrams from our own address and port (our broadcasts coming back) are dropped; the same
// from another port makes a present client.
TEST_F(CommunicationUdp, NotreDiffusionIgnoree) {
  const uint16_t port = Activer();
  FServeur->TraiterDatagramme(DemandePresence(QString()), Adresse(port));
  EXPECT_EQ(FServeur->ClientsPresents().NombreArticles(), 0);
  const QStringList locales = GetAdressesIPLocales();
  if (!locales.isEmpty()) {
    const quint32 locale = QHostAddress(locales.first()).toIPv4Address();
    FServeur->TraiterDatagramme(DemandePresence(QString()), AdresseSocketIPv4(locale, port));
    EXPECT_EQ(FServeur->ClientsPresents().NombreArticles(), 0);
  }
  FServeur->TraiterDatagramme(DemandePresence(QString()), Adresse(uint16_t(port + 1)));
  EXPECT_EQ(FServeur->ClientsPresents().NombreArticles(), 1);
}

// A server that answers our presence request, from another machine and from the presence port,
// is handed to the detection hook with its record; a station on another port, or one of our own
// addresses, is not.
TEST_F(CommunicationUdp, DetectionServeurPresent) {
  QList<int32_t> detectes;
  FServeur->SurDetectionServeurPresent = [&](const sockaddr_in& AAdresse, const TypeClientIP& AClient) {
    EXPECT_EQ(ComparerAdressesSocket(AAdresse, AClient.Adresse), 0);
    detectes << AClient.IdentConnexion;
  };
  const uint16_t port = Activer();
  FServeur->TraiterDatagramme(Trame(CM_SIGNALER_PRESENCE), Adresse(uint16_t(port + 1)));
  FServeur->TraiterDatagramme(Trame(CM_SIGNALER_PRESENCE), AdresseSocketIPv4(0x0A000009u, uint16_t(port + 1)));
  // A station on the network may broadcast from 0.0.0.0 (the system delivers such a datagram), and
  // a TCP check of 0.0.0.0 would reach this machine's own server.
  for (const uint32_t cePoste : {0x00000000u, 0x00010203u})
    FServeur->TraiterDatagramme(Trame(CM_SIGNALER_PRESENCE), AdresseSocketIPv4(cePoste, port));
  EXPECT_TRUE(detectes.isEmpty());
  FServeur->TraiterDatagramme(Trame(CM_SIGNALER_PRESENCE), AdresseSocketIPv4(0x0A000009u, port));
  EXPECT_EQ(detectes, QList<int32_t>{3});
}

// A silent station is forgotten after the inactivity delay and the change hook fires; one that
// keeps talking stays.
TEST_F(CommunicationUdp, ExpirationDesClientsPresents) {
  FServeur->SetDelaiInactivite(200);
  Activer();
  QUdpSocket station;
  ASSERT_TRUE(station.bind(QHostAddress::LocalHost, 0));
  station.writeDatagram(DemandePresence(QString()), QHostAddress::LocalHost, FServeur->GetPortSocket());
  ASSERT_TRUE(Attendre([&] { return FServeur->ClientsPresents().NombreArticles() == 1; }));
  const int changements = FChangements;
  int32_t supprime = 0;
  FServeur->SurSuppressionConnexion = [&](int32_t AIdent, int32_t) { supprime = AIdent; };
  ASSERT_TRUE(Attendre([&] { return FServeur->ClientsPresents().NombreArticles() == 0; }));
  EXPECT_EQ(supprime, 1);
  EXPECT_EQ(FChangements, changements + 1);
}

// Past the cap on present clients, the station heard least recently makes room.
TEST_F(CommunicationUdp, NombreDeClientsPresentsBorne) {
  FServeur->GetLimitation()->SetNombreSignalerPresenceParSecondeMaximum(1'000'000);
  const uint16_t port = Activer();
  const auto autre = uint16_t(port + 1);
  const int n = TCommunicationUdpServeur::NombreMaximumClientsPresents;
  for (int i = 0; i < n + 10; ++i) {
    const sockaddr_in source = AdresseSocketIPv4(0x0A000000u + uint32_t(i) + 1, autre);
    FServeur->TraiterDatagramme(DemandePresence(QString()), source);
    if (i == 20) FServeur->TraiterDatagramme(DemandePresence(QString()), AdresseSocketIPv4(0x0A000001u, autre));
  }
  const TXiClientPresent& presents = FServeur->ClientsPresents();
  EXPECT_EQ(presents.NombreArticles(), n);
  // The first station spoke again after the 21st arrived, so the 2nd to the 11th went.
  EXPECT_NE(presents.RechercherParAdresse(AdresseSocketIPv4(0x0A000001u, autre)), 0u);
  EXPECT_EQ(presents.RechercherParAdresse(AdresseSocketIPv4(0x0A000002u, autre)), 0u);
  EXPECT_EQ(presents.RechercherParAdresse(AdresseSocketIPv4(0x0A00000Bu, autre)), 0u);
  EXPECT_NE(presents.RechercherParAdresse(AdresseSocketIPv4(0x0A00000Cu, autre)), 0u);
}

// A frame announcing a body above the UDP cap is refused at once, and the station's queue does
// not keep waiting for it.
TEST_F(CommunicationUdp, TrameTropGrandeRefusee) {
  const uint16_t port = Activer();
  QByteArray entete(6, '\0');
  entete[0] = 1;
  entete[1] = 1;
  // Well past the cap, whatever allowance the decoder makes for compression.
  const uint32_t taille = 2 * TCommunicationUdp::TailleMaxReception;
  for (int i = 0; i < 4; ++i) entete[2 + i] = char(taille >> (8 * i));
  FServeur->TraiterDatagramme(entete + QByteArray(100, 'x'), Adresse(uint16_t(port + 1)));
  ASSERT_EQ(FErreurs.size(), 1);
  const TXiClientPresent& presents = FServeur->ClientsPresents();
  const TypeClientIP* client = presents.Article(presents.RechercherParIdentConnexion(1));
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->BuffersCommunication.Reception->Size(), 0);
}

// A port another socket holds cannot be activated.
TEST_F(CommunicationUdp, PortOccupe) {
  QUdpSocket occupant;
  ASSERT_TRUE(occupant.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
  FServeur->SetPortLocal(QString::number(occupant.localPort()));
  try {
    FServeur->Activer();
    ADD_FAILURE() << "activation réussie sur un port occupé";
  } catch (const EActivationImpossible& e) {
    EXPECT_EQ(e.Protocole(), UDP);
    EXPECT_EQ(e.PortNum(), occupant.localPort());
  }
  EXPECT_FALSE(FServeur->GetActive());
  FServeur->SetPortLocal(QStringLiteral("pas-un-service-connu"));
  EXPECT_THROW(FServeur->Activer(), EConversionPortImpossible);
}

// The presence request's data, both ways.
TEST(DemandePresence, Octets) {
  TypeDemandePresence demande;
  demande.GenreProcess = 2;
  demande.CodeProduit = QStringLiteral("ABC");
  const QByteArray octets = demande.EnOctets();
  EXPECT_EQ(octets.toHex(), QByteArray("020341424300000000000000"));
  TypeDemandePresence lue;
  EXPECT_TRUE(TypeDemandePresence::Lire(octets, lue));
  EXPECT_EQ(lue.CodeProduit, QStringLiteral("ABC"));
  EXPECT_EQ(lue.GenreProcess, 2);
  QByteArray mauvaise = octets;
  mauvaise[1] = 11;
  EXPECT_FALSE(TypeDemandePresence::Lire(mauvaise, lue));
  EXPECT_FALSE(TypeDemandePresence::Lire(octets.left(11), lue));
}

}  // namespace

namespace {

// Garbage from a station over a real socket: datagrams of random bytes, frames whose header lies
// about their size or whose body is no deflate stream, host announces of every length and with
// short strings longer than they can hold. None of it registers anything or stops the transport;
// the same station is served normally afterwards.
TEST_F(CommunicationUdp, DechetsDUnPairNeCassentRien) {
  const uint16_t port = Activer();
  QUdpSocket station;
  ASSERT_TRUE(station.bind(QHostAddress::LocalHost, 0));
  QList<QByteArray> dechets;
  uint32_t graine = 12345;
  auto suivant = [&graine] {
    graine = graine * 1103515245u + 12345u;
    return uint8_t(graine >> 16);
  };
  for (int n : {1, 2, 5, 6, 7, 15, 64, 300, 1400}) {
    QByteArray d(n, '\0');
    for (char& c : d) c = char(suivant());
    dechets << d;
    // The same behind a plausible frame header (version 1, compressed).
    QByteArray entete(6, '\0');
    entete[0] = 1;
    entete[1] = 1;
    for (int i = 0; i < 4; ++i) entete[2 + i] = char(uint32_t(n) >> (8 * i));
    dechets << entete + d;
  }
  QByteArray tronquee = Trame(CM_SIGNALER_PRESENCE);
  tronquee.chop(3);
  dechets << tronquee;

  // Host announces: the 306-byte layout with a host of 200 bytes, the older 305- and 53-byte ones
  // with a host of 255, and lengths no layout has.
  const QByteArray bonHost = [] {
    TypeEnvoiHostClient h;
    h.GenreProcess = 3;
    h.GenreProduit = 1;
    h.Host = QStringLiteral("STATION");
    return h.EnOctets();
  }();
  QByteArray host306 = bonHost;
  host306[2] = char(200);
  QByteArray host305 = bonHost.mid(1);
  host305[1] = char(255);
  QByteArray host53(53, 'h');
  host53[0] = 3;
  host53[1] = char(255);
  const QList<QByteArray> annonces = {host306, host305, host53, QByteArray(54, 'h'), bonHost + 'x'};

  const QHostAddress serveur(QHostAddress::LocalHost);
  // The station becomes present first so that its announces reach the host handler.
  station.writeDatagram(Trame(CM_SIGNALER_PRESENCE), serveur, port);
  ASSERT_TRUE(Attendre([&] { return FServeur->ClientsPresents().NombreArticles() == 1; }));
  for (const QByteArray& d : dechets) station.writeDatagram(d, serveur, port);
  for (const QByteArray& a : annonces) station.writeDatagram(Trame(CM_ENVOYER_HOST, a), serveur, port);
  // A last, valid announce marks the end of what the station sent.
  station.writeDatagram(Trame(CM_ENVOYER_HOST, bonHost), serveur, port);
  ASSERT_TRUE(Attendre([&] { return !FHosts.isEmpty(); }));
  EXPECT_EQ(FHosts, QStringList{QStringLiteral("1 STATION")});
  EXPECT_FALSE(FErreurs.isEmpty());
  EXPECT_TRUE(FServeur->GetActive());
  EXPECT_EQ(FServeur->ClientsPresents().NombreArticles(), 1);
  const TXiClientPresent& presents = FServeur->ClientsPresents();
  const TypeClientIP* client = presents.Article(presents.RechercherParIdentConnexion(1));
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Host, QStringLiteral("STATION"));
}

// Another local program holds the port and offers to share it (address and port reuse both on):
// the transport still refuses to share, so that no one else receives the stations' datagrams.
TEST_F(CommunicationUdp, PortPartageParUnAutreProgrammeRefuse) {
  QProcess python;
  const QString port = DemarrerPythonTenantUnPort(python, QStringLiteral("s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                                                       "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                                                       "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEPORT,1)\n"
                                                                       "s.bind(('127.0.0.1',0))\n"));
  ASSERT_FALSE(port.isEmpty());
  FServeur->SetPortLocal(port);
  try {
    FServeur->Activer();
    ADD_FAILURE() << "activation sur un port qu'un autre programme partage";
  } catch (const EActivationImpossible& e) {
    EXPECT_EQ(e.PortNum(), port.toInt());
  }
  EXPECT_FALSE(FServeur->GetActive());
  python.closeWriteChannel();
  python.waitForFinished(10000);
}

}  // namespace
