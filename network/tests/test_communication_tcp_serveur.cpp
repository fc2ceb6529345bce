// The TCP server transport against real sockets on loopback, with pair_tcp.py as the peer: a codec
// written apart from the server's, which connects, sends whole or partial frames, reads and opens
// what the server sends, or stops reading.

#include "communication_tcp_serveur.h"

#include "aide_reseau.h"

#include "date_heure.h"
#include "impression_qt_essai.h"
#include "liste_noire_ip.h"
#include "trames_reseau.h"

#include <QString>

#include <ostream>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The Python peer: one command a line, one answer a line. While it works (a blocking read, a
// connection), the server in this process keeps running: the event loop turns until the answer.
class TPairPython : public TProcessusPython {
 public:
  TPairPython() : TProcessusPython(QStringLiteral("pair_tcp.py"), 120000) {}
};

// The answer pair_tcp.py gives for a clear frame.
QString TrameAttendue(uint32_t ACode, int32_t AIdent, int AGenre, const QByteArray& ADonnees, int AFormat = 1) {
  return QStringLiteral("TRAME %1 %2 %3 %4 %5").arg(AFormat).arg(ACode, 0, 16).arg(AIdent).arg(AGenre).arg(Hex(ADonnees));
}

constexpr uint32_t OrdreTest = 0x7777;

// TCP_NODELAY of a descriptor as the system reports it (-1 when it cannot be read).
int OptionSansDelaiSocket(int ADescripteur) {
  if (ADescripteur < 0) return -1;
  int valeur = 0;
  socklen_t taille = sizeof valeur;
  if (::getsockopt(ADescripteur, IPPROTO_TCP, TCP_NODELAY, &valeur, &taille) != 0) return -1;
  return valeur != 0 ? 1 : 0;
}
int OptionSansDelaiSocket(const TConnexionTcp* AConnexion) {
  return AConnexion ? OptionSansDelaiSocket(AConnexion->Descripteur()) : -1;
}

// The transport with the Python peer; NombreFils: the connection loops it runs (0: the main thread).
class ServeurTcpEssai : public ::testing::Test {
 protected:
  virtual int NombreFils() const = 0;
  void SetUp() override {
    ASSERT_TRUE(FPair.Demarre());
    FTransport = std::make_unique<TCommunicationTcpServeur>();
    FTransport->SetNombreFils(NombreFils());
    FTransport->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FTransport->SetPortLocal(QStringLiteral("0"));
    FTransport->SurNouvelleConnexion = [this](int32_t ADemande, int32_t ANouveau) {
      FTransport->EnvoyerReponseIdentConnexion(ADemande, ANouveau);
    };
    FTransport->SurChangementClientsConnectes = [this](uint32_t, TypeGenreChangementClientsConnectes AChangement,
                                                       uint32_t AIdent) {
      FChangements.push_back({AChangement, AIdent});
    };
    FTransport->SurErreurProtocole = [this](const sockaddr_in&, const QString&, const QString& ARaison) {
      FErreurs.push_back(ARaison);
    };
    FTransport->DeclarerOrdre(OrdreTest, QStringLiteral("ORDRE_TEST"), 0, 0xFFFFFFFF,
                              [this](const sockaddr_in&, const TypeInfosEchange& AOrigine, uint32_t, const void* ADonnees,
                                     uint32_t ATaille) {
                                FRecus.push_back({AOrigine, QByteArray(static_cast<const char*>(ADonnees), ATaille)});
                                return true;
                              });
  }
  void TearDown() override {
    FTransport.reset();
    Patienter(0);
  }

  void Activer() {
    ASSERT_TRUE(FTransport->Activer(true));
    FPort = FTransport->GetPortServeur();
    ASSERT_NE(FPort, 0);
  }
  int NombreClients() const {
    return FTransport->GetClientsConnectes() ? FTransport->GetClientsConnectes()->NombreArticles() : 0;
  }
  // Connects peer ANom and reads its identifier, which it answers.
  int32_t Connecter(const QString& ANom, const QString& AOptions = QString()) {
    // Counted by the creations reported, not by the table: a connection with a short grace delay
    // may already be gone when a loaded machine first looks.
    const int avant = NombreChangements(GCCC_Creation);
    const int32_t ident = FTransport->GetProchainIdentConnexion();
    EXPECT_EQ(FPair.Commande(QStringLiteral("connecter %1 %2 %3").arg(ANom).arg(FPort).arg(AOptions)),
              QStringLiteral("OK"));
    EXPECT_TRUE(Attendre([&] { return NombreChangements(GCCC_Creation) > avant; }));
    EXPECT_EQ(Lire(ANom), TrameAttendue(CM_REPONDRE_IDENT_CONNEXION, ident, GE_Unique,
                                        Entiers32({0, uint32_t(ident), 0, uint32_t(ident)})));
    return ident;
  }
  QString Lire(const QString& ANom, const QString& AOptions = QString()) {
    return FPair.Commande(QStringLiteral("lire %1 %2").arg(ANom, AOptions));
  }
  QString Envoyer(const QString& ANom, uint32_t ACode, int32_t AIdent, int AGenre, const QByteArray& ADonnees,
                  const QString& AOptions = QString()) {
    return FPair.Commande(QStringLiteral("envoyer %1 %2 %3 %4 %5 %6")
                              .arg(ANom)
                              .arg(ACode, 0, 16)
                              .arg(AIdent)
                              .arg(AGenre)
                              .arg(Hex(ADonnees), AOptions));
  }
  // Changes a connection's record as the server component would.
  void Modifier(int32_t AIdent, const std::function<void(TypeClientIP&)>& AModification) {
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FTransport->LireClient(AIdent, article, client));
    AModification(client);
    ASSERT_TRUE(FTransport->ModifierClient(article, client));
    // The connection's loop gets the change at the main loop's next pass; the server would send its
    // answer behind it, but a test's peer may write at once: the pass comes first.
    QCoreApplication::processEvents();
  }
  int NombreChangements(TypeGenreChangementClientsConnectes AChangement) const {
    int n = 0;
    for (const auto& c : FChangements) n += c.first == AChangement;
    return n;
  }

  struct TypeRecu {
    TypeInfosEchange Origine;
    QByteArray Donnees;
  };

  TPairPython FPair;
  std::unique_ptr<TCommunicationTcpServeur> FTransport;
  uint16_t FPort = 0;
  std::vector<std::pair<TypeGenreChangementClientsConnectes, uint32_t>> FChangements;
  std::vector<QString> FErreurs;
  std::vector<TypeRecu> FRecus;
};

// Every test of this fixture runs on the main thread's loop and on two worker loops.
class CommunicationTcpServeur : public ServeurTcpEssai, public ::testing::WithParamInterface<int> {
 protected:
  int NombreFils() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Boucles, CommunicationTcpServeur, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return AInfo.param == 0 ? std::string("FilPrincipal") : std::string("DeuxFils");
                         });

// What only the main thread's loop shows at once: its send queues and gathered writes.
class CommunicationTcpServeurPrincipal : public ServeurTcpEssai {
 protected:
  int NombreFils() const override { return 0; }
};

TEST_P(CommunicationTcpServeur, ChaqueConnexionRecoitSonIdentifiant) {
  Activer();
  EXPECT_EQ(Connecter(QStringLiteral("a")), 1);
  EXPECT_EQ(Connecter(QStringLiteral("b")), 2);
  ASSERT_EQ(NombreChangements(GCCC_Initialisation), 1);
  EXPECT_EQ(NombreChangements(GCCC_Creation), 2);
  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FTransport->LireClient(2, article, client));
  EXPECT_TRUE(client.EstDirect());
  EXPECT_EQ(client.Statut, NonAutorise);
  EXPECT_FALSE(client.Authentifie);
  EXPECT_EQ(TCommunicationIp::AdresseEnTexte(client.Adresse), QStringLiteral("127.0.0.1"));
}

namespace {

// What the pre-treater of the test works out: the hint and the data it saw, and where.
struct TPretraitementEssai final : TPretraitement {
  uint32_t Indice = 0;
  QByteArray Donnees;
  std::thread::id Fil;
};
constexpr uint32_t OrdrePretraite = 0x7778;
class TPretraiteurEssai final : public IPretraiteurOrdres {
 public:
  std::shared_ptr<const TPretraitement> Pretraiter(uint32_t AOrdreID, const QByteArray& ADonnees,
                                                   uint32_t AIndice) override {
    if (AOrdreID != OrdrePretraite) return nullptr;
    if (ADonnees == "leve") throw std::runtime_error("refus");
    auto r = std::make_shared<TPretraitementEssai>();
    r->Indice = AIndice;
    r->Donnees = ADonnees;
    r->Fil = std::this_thread::get_id();
    return r;
  }
};

}  // namespace

// The work the worker loops do ahead of the main thread reaches the handler of the very order it
// was done for, only for the connections whose record gives a hint (read again whenever the
// record is written, in force for the frames that follow), never on the main thread's own loop;
// a pre-treater that raises leaves the order to be handled without.
TEST_P(CommunicationTcpServeur, PretraitementDesBouclesSelonLIndiceDeLaConnexion) {
  struct TypeVu {
    QByteArray Donnees;
    bool Pretraite = false;
    uint32_t Indice = 0;
    QByteArray DonneesPretraitees;
    bool AutreFil = false;
  };
  std::vector<TypeVu> vus;
  const auto principal = std::this_thread::get_id();
  ASSERT_TRUE(FTransport->DeclarerOrdre(
      OrdrePretraite, QStringLiteral("ORDRE_PRETRAITE"), 0, 1000,
      [&](const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void* ADonnees, uint32_t ATaille) {
        TypeVu v;
        v.Donnees = QByteArray(static_cast<const char*>(ADonnees), ATaille);
        if (const auto* p = dynamic_cast<const TPretraitementEssai*>(FTransport->PretraitementCourant())) {
          v.Pretraite = true;
          v.Indice = p->Indice;
          v.DonneesPretraitees = p->Donnees;
          v.AutreFil = p->Fil != principal;
        }
        vus.push_back(v);
        return true;
      }));
  FTransport->SetPretraiteur(std::make_shared<TPretraiteurEssai>(),
                             [](const TypeClientIP& AClient) { return AClient.Host == "indice" ? 5u : 0u; });
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const auto envoyer = [&](const QByteArray& ADonnees) {
    const size_t avant = vus.size();
    EXPECT_TRUE(Envoyer(QStringLiteral("a"), OrdrePretraite, a, GE_Unique, ADonnees).startsWith(QStringLiteral("OK")));
    EXPECT_TRUE(Attendre([&] { return vus.size() > avant; }));
    return vus.empty() ? TypeVu() : vus.back();
  };
  // No hint yet: nothing worked out.
  EXPECT_FALSE(envoyer("un").Pretraite);
  Modifier(a, [](TypeClientIP& C) { C.Host = QStringLiteral("indice"); });
  const TypeVu deux = envoyer("deux");
  const bool boucles = NombreFils() > 0;
  EXPECT_EQ(deux.Pretraite, boucles);
  if (boucles) {
    EXPECT_EQ(deux.Indice, 5u);
    EXPECT_EQ(deux.DonneesPretraitees, QByteArray("deux"));
    EXPECT_TRUE(deux.AutreFil);
  }
  // Nothing outside the handler of its order.
  EXPECT_EQ(FTransport->PretraitementCourant(), nullptr);
  const TypeVu leve = envoyer("leve");
  EXPECT_FALSE(leve.Pretraite);
  EXPECT_EQ(leve.Donnees, QByteArray("leve"));
  // Another hint, then none.
  Modifier(a, [](TypeClientIP& C) { C.Host = QStringLiteral("autre"); });
  EXPECT_FALSE(envoyer("trois").Pretraite);
  Modifier(a, [](TypeClientIP& C) { C.Host = QStringLiteral("indice"); });
  EXPECT_EQ(envoyer("quatre").Pretraite, boucles);
  FTransport->SetPretraiteur(nullptr, nullptr);
  EXPECT_FALSE(envoyer("cinq").Pretraite);
  EXPECT_EQ(vus.size(), 6u);
  EXPECT_TRUE(FErreurs.empty());
}

namespace {

// A plain blocking client socket on loopback, for frames written from a handler.
int ConnecterBrut(uint16_t APort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool EcrireBrut(int AFd, const QByteArray& AOctets) {
  return ::send(AFd, AOctets.constData(), size_t(AOctets.size()), MSG_NOSIGNAL) == AOctets.size();
}

}  // namespace

// A handler that waits in a nested event loop for another connection's order gets it while it
// waits, however the worker loops hand their units over (the main thread is taking units when
// the handler starts, and it blocks in the nested loop).
TEST_P(CommunicationTcpServeur, BoucleImbriqueeDansUnTraitementRecoitLesOrdresDesAutres) {
  constexpr uint32_t OrdreAttendant = 0x7779;
  constexpr uint32_t OrdreAttendu = 0x777A;
  int brut = -1;
  bool recu = false, imbrique = false, attenteFinie = false;
  ASSERT_TRUE(FTransport->DeclarerOrdre(OrdreAttendu, QStringLiteral("ORDRE_ATTENDU"), 0, 100,
                                        [&](const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*, uint32_t) {
                                          recu = true;
                                          return true;
                                        }));
  ASSERT_TRUE(FTransport->DeclarerOrdre(
      OrdreAttendant, QStringLiteral("ORDRE_ATTENDANT"), 0, 100,
      [&](const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*, uint32_t) {
        // The other connection sends now; this handler waits for its order in a loop of its own,
        // which blocks between events.
        QByteArray trame;
        EXPECT_TRUE(CompresserTrame(ConstruireOrdre(OrdreAttendu, {0, GE_Unique}, "y", 1), trame));
        EXPECT_TRUE(EcrireBrut(brut, trame));
        QEventLoop boucle;
        QTimer delai;
        delai.setSingleShot(true);
        QObject::connect(&delai, &QTimer::timeout, &boucle, &QEventLoop::quit);
        QTimer sonde;
        QObject::connect(&sonde, &QTimer::timeout, &boucle, [&] {
          if (recu) boucle.quit();
        });
        delai.start(20000);
        sonde.start(5);
        imbrique = true;
        boucle.exec();
        attenteFinie = true;
        return true;
      }));
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  brut = ConnecterBrut(FPort);
  ASSERT_GE(brut, 0);
  // The raw connection is admitted before the wait begins.
  ASSERT_TRUE(Attendre([&] { return NombreClients() == 2; }));
  const auto debut = std::chrono::steady_clock::now();
  ASSERT_TRUE(Envoyer(QStringLiteral("a"), OrdreAttendant, a, GE_Unique, "x").startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return attenteFinie; }, 30000));
  EXPECT_TRUE(imbrique);
  EXPECT_TRUE(recu);
  // Well before the nested loop's own limit.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count(), 15.0);
  ::close(brut);
}

// Every accepted connection is watched by the system: a peer whose machine or link died while its
// connection was idle is noticed within the stated bound.
TEST_P(CommunicationTcpServeur, LesConnexionsAccepteesSontSondeesParLeSysteme) {
  Activer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  const TypeClientIP* client = FTransport->ClientStocke(ident);
  ASSERT_TRUE(client && client->SocketClient);
  const int d = client->SocketClient->Descripteur();
  ASSERT_GE(d, 0);
  const auto option = [d](int ANiveau, int ANom) {
    int valeur = -1;
    socklen_t taille = sizeof valeur;
    return ::getsockopt(d, ANiveau, ANom, &valeur, &taille) == 0 ? valeur : -1;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), TCommunicationTcpServeur::DelaiSansSigneTcp);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), TCommunicationTcpServeur::IntervalleSondesTcp);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), TCommunicationTcpServeur::NombreSondesTcp);
  EXPECT_LE(TCommunicationTcpServeur::DelaiSansSigneTcp +
                TCommunicationTcpServeur::IntervalleSondesTcp * TCommunicationTcpServeur::NombreSondesTcp,
            120);
}

TEST_P(CommunicationTcpServeur, AdresseRefuseeFermeeSansEnregistrement) {
  FTransport->SurFiltrerAdresse = [](const sockaddr_in&) { return false; };
  Activer();
  ASSERT_EQ(FPair.Commande(QStringLiteral("connecter a %1").arg(FPort)), QStringLiteral("OK"));
  EXPECT_EQ(Lire(QStringLiteral("a")), QStringLiteral("FERME"));
  EXPECT_EQ(NombreClients(), 0);
}

// A peer that stops in the middle of a frame holds only its own connection.
TEST_P(CommunicationTcpServeur, PairArreteAuMilieuDUneTrame) {
  Activer();
  Connecter(QStringLiteral("lent"));
  Connecter(QStringLiteral("b"));
  ASSERT_EQ(Envoyer(QStringLiteral("lent"), CM_DEMANDER_HOST, 1, GE_Unique, {}, QStringLiteral("jusqua=9")),
            QStringLiteral("OK 9"));
  ASSERT_TRUE(Envoyer(QStringLiteral("b"), CM_DEMANDER_HOST, 2, GE_Unique, {}).startsWith(QStringLiteral("OK")));
  const QString reponse = Lire(QStringLiteral("b"));
  EXPECT_TRUE(reponse.startsWith(QStringLiteral("TRAME 1 6 2 2 "))) << reponse.toStdString();
  EXPECT_EQ(reponse.section(QLatin1Char(' '), 5).size(), 2 * TypeEnvoiHostServeur::Taille);
  EXPECT_EQ(Lire(QStringLiteral("lent"), QStringLiteral("delai=0.3")), QStringLiteral("AUCUNE"));
  // The rest of the frame: it is answered in turn.
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite lent")).startsWith(QStringLiteral("OK")));
  EXPECT_TRUE(Lire(QStringLiteral("lent")).startsWith(QStringLiteral("TRAME 1 6 1 2 ")));
  EXPECT_TRUE(FErreurs.empty());
}

// A peer that does not read: what the socket does not take waits in the queue and leaves whole
// and in order once it reads; past the queue's cap only its connection goes.
TEST_F(CommunicationTcpServeurPrincipal, EcrituresPartiellesEtFilePleine) {
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxFileEmission(1024 * 1024);
  Activer();
  const int32_t lecteur = Connecter(QStringLiteral("lecteur"), QStringLiteral("4096"));
  const int32_t muet = Connecter(QStringLiteral("muet"), QStringLiteral("4096"));
  const int32_t autre = Connecter(QStringLiteral("autre"));

  std::vector<QByteArray> donnees;
  for (int i = 0; i < 8; ++i) {
    QByteArray bloc(64 * 1024, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bloc.data()), bloc.size() / 4);
    donnees.push_back(bloc);
    ASSERT_TRUE(FTransport->EnvoyerOrdre({lecteur, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size())));
  }
  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FTransport->LireClient(lecteur, article, client));
  EXPECT_GT(client.BuffersCommunication.Emission->Size(), 0);
  for (const QByteArray& bloc : donnees)
    ASSERT_EQ(Lire(QStringLiteral("lecteur")), TrameAttendue(OrdreTest, lecteur, GE_Unique, bloc));

  // The silent peer's queue passes its cap: its connection is closed, the others stay.
  for (int i = 0; i < 40 && FTransport->LireClient(muet, article, client); ++i)
    FTransport->EnvoyerOrdre({muet, GE_Unique}, OrdreTest, donnees[0].constData(), uint32_t(donnees[0].size()));
  EXPECT_TRUE(Attendre([&] { return !FTransport->LireClient(muet, article, client); }));
  EXPECT_TRUE(FPair.Commande(QStringLiteral("vider muet delai=2")).endsWith(QStringLiteral("FERME")));
  ASSERT_TRUE(Envoyer(QStringLiteral("autre"), CM_DEMANDER_HOST, autre, GE_Unique, {}).startsWith(QStringLiteral("OK")));
  EXPECT_TRUE(Lire(QStringLiteral("autre")).startsWith(QStringLiteral("TRAME 1 6 ")));
  EXPECT_TRUE(FTransport->LireClient(lecteur, article, client));
}

// Which direct connections each kind of destination reaches, each in its own stream format.
TEST_P(CommunicationTcpServeur, DestinationsDesDiffusions) {
  Activer();
  const int32_t logue = Connecter(QStringLiteral("logue"));
  const int32_t anonyme = Connecter(QStringLiteral("anonyme"));
  const int32_t publie = Connecter(QStringLiteral("publie"));
  Modifier(logue, [](TypeClientIP& c) { c.Statut = AutoriseModif; });
  Modifier(publie, [](TypeClientIP& c) {
    c.Statut = AutoriseConsult;
    c.GenreBaseDemandee = GBD_BasePubliee;
    c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre = FormatFluxChiffre;
    c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Cle = QStringLiteral("clé_de_session");
  });
  struct Cas {
    TypeInfosEchange Destination;
    std::vector<int32_t> Atteints;
  };
  const std::vector<Cas> cas = {
      {{0, GE_TousConnectes}, {logue, anonyme, publie}},
      {{logue, GE_TousConnectesSauf}, {anonyme, publie}},
      {{0, GE_TousLogues}, {logue, publie}},
      {{publie, GE_TousLoguesSauf}, {logue}},
      {{0, GE_TousLoguesAvecBasePublieeDemandee}, {publie}},
      {{0, GE_Diffusion}, {}},
      {{anonyme, GE_Unique}, {anonyme}},
      {{0, TypeGenreEchange(7)}, {}},
  };
  std::map<int32_t, std::vector<int>> attendus;
  for (int i = 0; i < int(cas.size()); ++i) {
    const char octet = char(i);
    FTransport->EnvoyerOrdre(cas[i].Destination, OrdreTest, &octet, 1);
    for (const int32_t ident : cas[i].Atteints) attendus[ident].push_back(i);
  }
  const std::map<int32_t, QString> noms = {{logue, QStringLiteral("logue")},
                                           {anonyme, QStringLiteral("anonyme")},
                                           {publie, QStringLiteral("publie")}};
  for (const auto& [ident, nom] : noms) {
    const QString options = ident == publie ? QStringLiteral("cle=clé_de_session delai=0.5") : QStringLiteral("delai=0.5");
    std::vector<int> recus;
    for (;;) {
      const QString trame = Lire(nom, options);
      if (!trame.startsWith(QStringLiteral("TRAME"))) break;
      const QStringList champs = trame.split(QLatin1Char(' '));
      EXPECT_EQ(champs[1], ident == publie ? QStringLiteral("2") : QStringLiteral("1")) << nom.toStdString();
      recus.push_back(champs[5].toInt(nullptr, 16));
    }
    EXPECT_EQ(recus, attendus[ident]) << nom.toStdString();
  }
}

// A relay announces a peer it carries: frames for that peer leave on the relay's socket, and the
// peer goes with the relay. Any other connection is refused that right.
TEST_P(CommunicationTcpServeur, PairDerriereUnRelais) {
  Activer();
  const int32_t relais = Connecter(QStringLiteral("relais"));
  const int32_t client = Connecter(QStringLiteral("client"));
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(4321);
  adresse.sin_addr.s_addr = inet_addr("10.0.0.5");
  const QByteArray demande =
      Entiers32({77}) + QByteArray(reinterpret_cast<const char*>(&adresse), sizeof adresse);

  // Not an authenticated relay: refused and reported.
  ASSERT_TRUE(Envoyer(QStringLiteral("client"), CM_DEMANDER_IDENT_CONNEXION, client, GE_Unique, demande)
                  .startsWith(QStringLiteral("OK")));
  EXPECT_TRUE(Attendre([&] { return !FErreurs.empty(); }));
  EXPECT_EQ(NombreClients(), 2);

  // Identified as a relay (its kind fixed since), and authenticated.
  Modifier(relais, [](TypeClientIP& c) {
    c.GenreClient = GP_Relais;
    c.GenreFixe = true;
    c.Authentifie = true;
  });
  ASSERT_TRUE(Envoyer(QStringLiteral("relais"), CM_DEMANDER_IDENT_CONNEXION, relais, GE_Unique, demande)
                  .startsWith(QStringLiteral("OK")));
  const int32_t fille = 3;
  EXPECT_EQ(Lire(QStringLiteral("relais")),
            TrameAttendue(CM_REPONDRE_IDENT_CONNEXION, fille, GE_Unique, Entiers32({77, uint32_t(fille), 77, uint32_t(fille)})));
  uint32_t article = 0;
  TypeClientIP enregistrement;
  ASSERT_TRUE(FTransport->LireClient(fille, article, enregistrement));
  EXPECT_EQ(enregistrement.IdentConnexionParent, relais);
  EXPECT_EQ(enregistrement.SocketClient, nullptr);
  EXPECT_EQ(TCommunicationIp::AdresseEnTexte(enregistrement.Adresse), QStringLiteral("10.0.0.5"));

  // The relay may speak for its peer; the plain client may not speak for anybody else.
  ASSERT_TRUE(Envoyer(QStringLiteral("relais"), OrdreTest, fille, GE_TousConnectes, "x").startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Envoyer(QStringLiteral("client"), OrdreTest, fille, GE_Unique, "y").startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Envoyer(QStringLiteral("client"), OrdreTest, 0, GE_TousConnectes, "z").startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FRecus.size() >= 2; }));
  Patienter(100);
  ASSERT_EQ(FRecus.size(), 2u);
  EXPECT_EQ(FRecus[0].Origine, (TypeInfosEchange{fille, GE_Unique}));
  EXPECT_EQ(FRecus[1].Origine, (TypeInfosEchange{client, GE_Unique}));
  EXPECT_EQ(FRecus[1].Donnees, QByteArray("z"));

  FTransport->EnvoyerOrdre({fille, GE_Unique}, OrdreTest, "w", 1);
  EXPECT_EQ(Lire(QStringLiteral("relais")), TrameAttendue(OrdreTest, fille, GE_Unique, "w"));
  // A broadcast reaches direct connections only.
  FTransport->EnvoyerOrdre({0, GE_TousConnectes}, OrdreTest, "v", 1);
  EXPECT_EQ(Lire(QStringLiteral("relais")), TrameAttendue(OrdreTest, 0, GE_TousConnectes, "v"));
  EXPECT_EQ(Lire(QStringLiteral("relais"), QStringLiteral("delai=0.3")), QStringLiteral("AUCUNE"));

  FChangements.clear();
  ASSERT_EQ(FPair.Commande(QStringLiteral("fermer relais")), QStringLiteral("OK"));
  ASSERT_TRUE(Attendre([&] { return NombreClients() == 1; }));
  ASSERT_EQ(FChangements.size(), 1u);
  EXPECT_EQ(FChangements[0], std::make_pair(GCCC_Suppression, uint32_t(relais)));
}

// Until login an order's data are capped, authenticated or not; afterwards the orders' own
// bounds hold.
TEST_P(CommunicationTcpServeur, TaillesPlafonneesAvantLogin) {
  FTransport->SetTailleMaxReceptionNonAuthentifie(4096);
  Activer();
  const QByteArray grand(100 * 1024, 'g');
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_TRUE(Envoyer(QStringLiteral("a"), OrdreTest, ident, GE_Unique, grand).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FErreurs.size() == 1; }));
  EXPECT_TRUE(FRecus.empty());

  // Authenticated only: still capped.
  const int32_t authentifie = Connecter(QStringLiteral("b"));
  Modifier(authentifie, [](TypeClientIP& c) { c.Authentifie = true; });
  ASSERT_TRUE(Envoyer(QStringLiteral("b"), OrdreTest, authentifie, GE_Unique, grand).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FErreurs.size() == 2; }));
  EXPECT_TRUE(FRecus.empty());

  const int32_t logue = Connecter(QStringLiteral("c"));
  Modifier(logue, [](TypeClientIP& c) {
    c.Authentifie = true;
    c.Statut = AutoriseConsult;
  });
  ASSERT_TRUE(Envoyer(QStringLiteral("c"), OrdreTest, logue, GE_Unique, grand).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return !FRecus.empty(); }));
  EXPECT_EQ(FRecus[0].Donnees, grand);
}

// Until login the send queue has a smaller cap: a peer that asks and never reads loses its own
// connection long before the general cap; a logged-in peer keeps the general one.
TEST_F(CommunicationTcpServeurPrincipal, FileDEmissionPlafonneeAvantLogin) {
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxFileEmission(4 * 1024 * 1024);
  FTransport->SetTailleMaxFileEmissionNonLogue(128 * 1024);
  Activer();
  const int32_t anonyme = Connecter(QStringLiteral("anonyme"), QStringLiteral("4096"));
  const int32_t logue = Connecter(QStringLiteral("logue"), QStringLiteral("4096"));
  Modifier(logue, [](TypeClientIP& c) { c.Statut = AutoriseModif; });
  QByteArray bloc(64 * 1024, '\0');
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bloc.data()), bloc.size() / 4);
  uint32_t article = 0;
  TypeClientIP client;
  for (int i = 0; i < 12; ++i) {
    FTransport->EnvoyerOrdre({anonyme, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
    FTransport->EnvoyerOrdre({logue, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
  }
  EXPECT_TRUE(Attendre([&] { return !FTransport->LireClient(anonyme, article, client); }));
  ASSERT_TRUE(FTransport->LireClient(logue, article, client));
  EXPECT_GT(client.BuffersCommunication.Emission->Size(), 128 * 1024);
}

// Silence: a connection not logged in (authenticated or not) goes once its grace delay is over; a
// logged-in one goes only when DeconnexionClientsInactifs is set.
TEST_P(CommunicationTcpServeur, ConnexionsInactives) {
  // The delay runs from the connection: the logged-in cases get one long enough that the test
  // marks them before it ends, and each wait outlasts it with a wide margin.
  struct Cas {
    bool Authentifie;
    bool Logue;
    bool Deconnexion;
    int Delai;
    bool Fermee;
  };
  const Cas cas[] = {{false, false, false, 400, true},
                     {true, false, false, 400, true},
                     {true, true, false, 2500, false},
                     {true, true, true, 2500, true}};
  Activer();
  int n = 0;
  for (const Cas& c : cas) {
    FTransport->SetDelaiInactivite(c.Delai);
    FTransport->SetDeconnexionClientsInactifs(c.Deconnexion);
    const QString nom = QStringLiteral("p%1").arg(n++);
    const int32_t ident = Connecter(nom);
    if (c.Authentifie)
      Modifier(ident, [&c](TypeClientIP& r) {
        r.Authentifie = true;
        if (c.Logue) r.Statut = AutoriseModif;
      });
    const QString etat = FPair.Commande(QStringLiteral("fermeture %1 delai=%2").arg(nom).arg(c.Delai / 1000.0 + 3));
    EXPECT_EQ(etat, c.Fermee ? QStringLiteral("FERME") : QStringLiteral("OUVERT")) << nom.toStdString();
    uint32_t article = 0;
    TypeClientIP client;
    if (c.Fermee) {
      EXPECT_TRUE(Attendre([&] { return !FTransport->LireClient(ident, article, client); }));
    }
  }
}

// A long treatment announced by a logged-in peer reaches every logged-in peer once.
TEST_P(CommunicationTcpServeur, TraitementLong) {
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  Connecter(QStringLiteral("c"));
  Modifier(a, [](TypeClientIP& r) { r.Statut = AutoriseModif; });
  Modifier(b, [](TypeClientIP& r) { r.Statut = AutoriseConsult; });
  QByteArray etat(TypeEtatTraitementLong::Taille, '\0');
  etat[0] = 1;
  ASSERT_TRUE(Envoyer(QStringLiteral("a"), CM_ENVOYER_TRAITEMENT_LONG, a, GE_Unique, etat).startsWith(QStringLiteral("OK")));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(CM_SIGNALER_TRAITEMENT_LONG, 0, GE_TousLogues, etat));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(CM_REPONDRE_TRAITEMENT_LONG, a, GE_Unique, QByteArray(1, '\1')));
  EXPECT_EQ(Lire(QStringLiteral("b")), TrameAttendue(CM_SIGNALER_TRAITEMENT_LONG, 0, GE_TousLogues, etat));
  EXPECT_TRUE(FTransport->GetTraitementLongEnCours());

  ASSERT_TRUE(Envoyer(QStringLiteral("a"), CM_ENVOYER_TRAITEMENT_LONG, a, GE_Unique, etat).startsWith(QStringLiteral("OK")));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(CM_REPONDRE_TRAITEMENT_LONG, a, GE_Unique, QByteArray(1, '\0')));
  EXPECT_EQ(Lire(QStringLiteral("b"), QStringLiteral("delai=0.3")), QStringLiteral("AUCUNE"));
  EXPECT_EQ(Lire(QStringLiteral("c"), QStringLiteral("delai=0.3")), QStringLiteral("AUCUNE"));
}

// The host announces: the oldest peers (53 bytes) get the old 109-byte layout, the others the
// 402-byte record; an accepted announce fills the record.
TEST_P(CommunicationTcpServeur, AnnoncesHost) {
  FTransport->SurRemplirHost = [](TCommunicationIp*, int32_t, TypeEnvoiHostServeur& AHost) {
    AHost.NomFichier = QStringLiteral("base.profils");
    AHost.PortTCP = 0x1234;
    AHost.IdentProfilServeur = 9;
  };
  Activer();
  const int32_t ancien = Connecter(QStringLiteral("ancien"));
  QByteArray annonce(53, '\0');
  annonce[0] = char(GP_Client);
  annonce[1] = 5;
  annonce.replace(2, 5, "poste");
  ASSERT_TRUE(Envoyer(QStringLiteral("ancien"), CM_ENVOYER_HOST, ancien, GE_Unique, annonce).startsWith(QStringLiteral("OK")));
  const QString reponse = Lire(QStringLiteral("ancien"));
  ASSERT_TRUE(reponse.startsWith(QStringLiteral("TRAME 1 6 "))) << reponse.toStdString();
  const QByteArray octets = QByteArray::fromHex(reponse.section(QLatin1Char(' '), 5).toLatin1());
  ASSERT_EQ(octets.size(), 109);
  EXPECT_EQ(octets.left(13), QByteArray("\x0c" "base.profils"));
  EXPECT_EQ(octets.mid(83, 2), QByteArray("\x34\x12"));
  EXPECT_EQ(octets.mid(105, 4), Entiers32({9}));
  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FTransport->LireClient(ancien, article, client));
  EXPECT_EQ(client.GenreClient, GP_Client);
  EXPECT_EQ(client.Host, QStringLiteral("poste"));

  const int32_t recent = Connecter(QStringLiteral("recent"));
  TypeEnvoiHostClient host;
  host.GenreProcess = GP_Serveur;
  host.Host = QStringLiteral("serveur");
  ASSERT_TRUE(Envoyer(QStringLiteral("recent"), CM_ENVOYER_HOST, recent, GE_Unique, host.EnOctets())
                  .startsWith(QStringLiteral("OK")));
  const QString reponse2 = Lire(QStringLiteral("recent"));
  EXPECT_EQ(reponse2.section(QLatin1Char(' '), 5).size(), 2 * TypeEnvoiHostServeur::Taille);
  ASSERT_TRUE(FTransport->LireClient(recent, article, client));
  EXPECT_EQ(client.GenreClient, GP_Serveur);
}

// An announce of a kind the address may not be is answered by a disconnection.
TEST_P(CommunicationTcpServeur, AnnonceDUnGenreInterditACetteAdresse) {
  THorlogeSysteme horloge;
  TClassBlackListageClientServeur liste(&horloge);
  liste.SetFiltrageDesApplications(true);
  FTransport->SetBlackListe(&liste);
  Activer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  TypeEnvoiHostClient host;
  host.GenreProcess = GP_Relais;
  ASSERT_TRUE(Envoyer(QStringLiteral("a"), CM_ENVOYER_HOST, ident, GE_Unique, host.EnOctets()).startsWith(QStringLiteral("OK")));
  uint32_t article = 0;
  TypeClientIP client;
  QByteArray deconnexion(16, '\0');
  deconnexion[0] = char(MDA_AdresseIpInterditeACeTypeDeClient);
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(CM_DECONNEXION, ident, GE_Unique, deconnexion));
  EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture a")), QStringLiteral("FERME"));
  EXPECT_TRUE(Attendre([&] { return !FTransport->LireClient(ident, article, client); }));
  FTransport.reset();
}

// Deactivation with a cause tells every connection before closing it.
TEST_P(CommunicationTcpServeur, DesactivationAvecCause) {
  Activer();
  const int32_t ident = Connecter(QStringLiteral("a"));
  ASSERT_TRUE(FTransport->Desactiver(MDA_ArretFonctionServeur, true));
  QByteArray deconnexion(16, '\0');
  deconnexion[0] = char(MDA_ArretFonctionServeur);
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(CM_DECONNEXION, 0, GE_TousConnectes, deconnexion));
  EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture a")), QStringLiteral("FERME"));
  EXPECT_EQ(FTransport->GetClientsConnectes(), nullptr);
  EXPECT_EQ(NombreChangements(GCCC_Finalisation), 1);
  EXPECT_EQ(NombreChangements(GCCC_Suppression), 1);
  Q_UNUSED(ident);
}

TEST_P(CommunicationTcpServeur, PortsImpossibles) {
  FTransport->SetPortLocal(QStringLiteral("pasunservicetcp"));
  EXPECT_THROW(FTransport->Activer(true), EConversionPortImpossible);
  EXPECT_FALSE(FTransport->GetActive());

  // A port a Python listener holds: the message names it.
  QProcess python;
  const QString port = DemarrerPythonTenantUnPort(python, QStringLiteral("s=socket.socket()\n"
                                                                       "s.bind(('0.0.0.0',0))\n"
                                                                       "s.listen()\n"));
  ASSERT_FALSE(port.isEmpty());
  FTransport->SetAdresseLocale(QStringLiteral("0.0.0.0"));
  FTransport->SetPortLocal(port);
  try {
    FTransport->Activer(true);
    ADD_FAILURE() << "activation sur un port pris";
  } catch (const EActivationImpossible& e) {
    EXPECT_EQ(e.PortNum(), port.toInt());
    EXPECT_TRUE(e.Message().contains(QStringLiteral("python"))) << e.Message().toStdString();
  }
  EXPECT_FALSE(FTransport->GetActive());
  python.closeWriteChannel();
  python.waitForFinished(10000);
}

// The transport connects out to the peers it must contact and admits them like accepted ones.
TEST_P(CommunicationTcpServeur, ClientsAContacter) {
  Activer();
  QProcess python;
  const QString port = DemarrerPythonTenantUnPort(python,
                                                  QStringLiteral("s=socket.socket()\n"
                                                                 "s.bind(('127.0.0.1',0))\n"
                                                                 "s.listen()\n"),
                                                  QStringLiteral("c,a=s.accept()\n"
                                                                 "print(c.recv(6).hex(),flush=True)\n"
                                                                 "sys.stdin.read()\n"));
  ASSERT_FALSE(port.isEmpty());
  int changements = 0;
  FTransport->SurChangementClientsAContacter = [&] { ++changements; };
  TypeClientAContacter contact;
  contact.Adresse = QStringLiteral(" 127.0.0.1 ");
  contact.Port = port;
  FTransport->AjouterClientAContacter(contact);
  FTransport->ContacterClients();
  ASSERT_TRUE(Attendre([&] { return NombreClients() == 1; }));
  // The contacted peer is told its identifier like any other.
  ASSERT_TRUE(Attendre([&] { return python.canReadLine(); }, 30000));
  EXPECT_TRUE(python.readLine().startsWith("0101"));
  const TXiClientAContacter* table = FTransport->GetClientsAContacter();
  ASSERT_EQ(table->NombreArticles(), 1);
  const TypeClientAContacter* entree = table->Article(table->GetNumerosArticles().front());
  EXPECT_EQ(entree->IdentConnexion, 1u);
  EXPECT_FALSE(entree->CnxEnCours);
  EXPECT_GE(changements, 3);
  EXPECT_EQ(NombreChangements(GCCC_Creation), 0);
  // The server's own client connection sends its small frames at once too.
  EXPECT_EQ(OptionSansDelaiSocket(FTransport->ClientStocke(1)->SocketClient), 1);
  python.closeWriteChannel();
  python.waitForFinished(10000);
}

// Every accepted connection has TCP_NODELAY, and the frames one turn of the loop sends to a
// connection leave in one write: an answer and the notification after it reach the peer together.
TEST_F(CommunicationTcpServeurPrincipal, LesTramesDUnTourPartentEnUneEcritureSansDelai) {
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  for (const int32_t ident : {a, b}) {
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FTransport->LireClient(ident, article, client));
    EXPECT_EQ(OptionSansDelaiSocket(client.SocketClient), 1) << ident;
  }
  Patienter(0);
  const int64_t avant = FTransport->NombreEcrituresGroupees();
  // Three frames to a, one to b, in one turn: nothing is written before the turn ends.
  const QByteArray un = Octets(300, 1), deux = Octets(170, 2), trois = Octets(20, 3);
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, un.constData(), uint32_t(un.size())));
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, deux.constData(), uint32_t(deux.size())));
  ASSERT_TRUE(FTransport->EnvoyerOrdre({b, GE_Unique}, OrdreTest, trois.constData(), uint32_t(trois.size())));
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, trois.constData(), uint32_t(trois.size())));
  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FTransport->LireClient(a, article, client));
  EXPECT_GT(client.BuffersCommunication.Emission->Size(), 0);
  EXPECT_EQ(FTransport->NombreEcrituresGroupees(), avant);
  Patienter(0);
  // One write per connection, and the frames arrive whole and in order.
  EXPECT_EQ(FTransport->NombreEcrituresGroupees(), avant + 2);
  ASSERT_TRUE(FTransport->LireClient(a, article, client));
  EXPECT_TRUE(client.BuffersCommunication.Emission->EstVide());
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, un));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, deux));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, trois));
  EXPECT_EQ(Lire(QStringLiteral("b")), TrameAttendue(OrdreTest, b, GE_Unique, trois));

  // A large frame behind small ones of the same turn keeps its place.
  const QByteArray grand = Octets(200000, 5);
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, un.constData(), uint32_t(un.size())));
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, grand.constData(), uint32_t(grand.size())));
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, deux.constData(), uint32_t(deux.size())));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, un));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, grand));
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, deux));

  // Without the gathering each frame goes at once.
  FTransport->SetRegroupementEnvois(false);
  const int64_t sans = FTransport->NombreEcrituresGroupees();
  ASSERT_TRUE(FTransport->EnvoyerOrdre({b, GE_Unique}, OrdreTest, un.constData(), uint32_t(un.size())));
  ASSERT_TRUE(FTransport->LireClient(b, article, client));
  EXPECT_TRUE(client.BuffersCommunication.Emission->EstVide());
  EXPECT_EQ(Lire(QStringLiteral("b")), TrameAttendue(OrdreTest, b, GE_Unique, un));
  EXPECT_EQ(FTransport->NombreEcrituresGroupees(), sans);
}

// A frame gathered for the end of the turn still leaves when the connection is closed with a cause
// in the same turn (the disconnection order is written before the close).
TEST_P(CommunicationTcpServeur, UneFermetureDansLeTourEnvoieCeQuiAttend) {
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const QByteArray un = Octets(40, 7);
  ASSERT_TRUE(FTransport->EnvoyerOrdre({a, GE_Unique}, OrdreTest, un.constData(), uint32_t(un.size())));
  FTransport->DeconnecterClientParIdent(a, MDA_AdresseIpInterdite);
  EXPECT_EQ(Lire(QStringLiteral("a")), TrameAttendue(OrdreTest, a, GE_Unique, un));
  EXPECT_TRUE(Lire(QStringLiteral("a")).startsWith(QStringLiteral("TRAME 1 ")));
}

// Frames cut anywhere: one frame whose bytes come one segment each, and several frames in one
// segment, are each handled once, whole and in order.
TEST_P(CommunicationTcpServeur, TramesEnMorceauxEtPlusieursParSegment) {
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const std::vector<QByteArray> donnees = {Octets(1, 1), Octets(2, 2), Octets(300, 3), Octets(40, 4)};
  for (size_t i = 0; i < 3; ++i)
    ASSERT_EQ(Envoyer(QStringLiteral("a"), OrdreTest, a, GE_Unique, donnees[i], QStringLiteral("retenir=1")),
              QStringLiteral("OK 0"));
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite a")).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FRecus.size() >= 3; }));
  ASSERT_EQ(Envoyer(QStringLiteral("a"), OrdreTest, a, GE_Unique, donnees[3], QStringLiteral("retenir=1")),
            QStringLiteral("OK 0"));
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite a morceaux=1")).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FRecus.size() >= 4; }));
  Patienter(20);
  ASSERT_EQ(FRecus.size(), donnees.size());
  for (size_t i = 0; i < donnees.size(); ++i) {
    EXPECT_EQ(FRecus[i].Donnees, donnees[i]) << i;
    EXPECT_EQ(FRecus[i].Origine.IdentConnexion, a);
  }
  EXPECT_TRUE(FErreurs.empty());
  EXPECT_EQ(FTransport->GetReceptionTotale(), 0);
}

// A peer that closes in the middle of a frame: its record goes, the bytes it left are given back
// to the total, nothing of the half frame is handled, and the other peers are still served.
TEST_P(CommunicationTcpServeur, PairQuiFermeAuMilieuDUneTrame) {
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  ASSERT_EQ(Envoyer(QStringLiteral("a"), OrdreTest, a, GE_Unique, Octets(5000), QStringLiteral("jusqua=100")),
            QStringLiteral("OK 100"));
  ASSERT_TRUE(Attendre([&] { return FTransport->GetReceptionTotale() > 0; }));
  ASSERT_EQ(FPair.Commande(QStringLiteral("fermer a")), QStringLiteral("OK"));
  ASSERT_TRUE(Attendre([&] { return FTransport->ClientStocke(a) == nullptr; }));
  EXPECT_TRUE(FRecus.empty());
  EXPECT_EQ(FTransport->GetReceptionTotale(), 0);
  ASSERT_TRUE(Envoyer(QStringLiteral("b"), OrdreTest, b, GE_Unique, Octets(3)).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FRecus.size() == 1; }));
  EXPECT_EQ(FRecus[0].Origine.IdentConnexion, b);
}

// Something that raises while a connection's frame is read, outside the orders' handlers (here the
// owner's protocol-error hook; an out-of-memory too): that connection is closed and the journal
// says why, under the communication's error source; the other connections are still served.
TEST_P(CommunicationTcpServeur, ExceptionALaLectureFermeLaConnexionEtSeJournalise) {
  struct Cas {
    const char* Nom;
    std::function<void()> Lever;
    QString Ligne;
  };
  const Cas cas[] = {
      {"exception du système", [] { throw Exception(QStringLiteral("crochet en échec")); },
       QStringLiteral("Base|Anomalie|Exception Exception : crochet en échec|GestionExceptionErreurCommunication")},
      {"mémoire insuffisante", [] { throw std::bad_alloc(); },
       QStringLiteral("Base|Anomalie|Exception EOutOfMemory : Mémoire insuffisante|GestionExceptionErreurCommunication")},
  };
  Activer();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    TJournalInstalle journal;
    FTransport->SurErreurProtocole = [&](const sockaddr_in&, const QString&, const QString&) { c.Lever(); };
    const int32_t fautif = Connecter(QStringLiteral("f"));
    const int32_t autre = Connecter(QStringLiteral("g"));
    ASSERT_TRUE(Envoyer(QStringLiteral("f"), 0x99, fautif, GE_Unique, {}).startsWith(QStringLiteral("OK")));
    EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture f")), QStringLiteral("FERME"));
    ASSERT_TRUE(Attendre([&] { return FTransport->ClientStocke(fautif) == nullptr; }));
    EXPECT_EQ(journal.Journal->Lignes.filter(QStringLiteral("GestionExceptionErreurCommunication")), QStringList({c.Ligne}));
    FRecus.clear();
    ASSERT_TRUE(Envoyer(QStringLiteral("g"), OrdreTest, autre, GE_Unique, Octets(3)).startsWith(QStringLiteral("OK")));
    ASSERT_TRUE(Attendre([&] { return FRecus.size() == 1; }));
    EXPECT_EQ(FRecus[0].Origine.IdentConnexion, autre);
    EXPECT_EQ(FPair.Commande(QStringLiteral("fermer g")), QStringLiteral("OK"));
    ASSERT_TRUE(Attendre([&] { return FTransport->ClientStocke(autre) == nullptr; }));
    FTransport->SurErreurProtocole = nullptr;
  }
}

// A length field no frame can have (negative, past every cap) closes the connection at once: the
// bytes behind it are never gathered, whatever the peer goes on sending.
TEST_P(CommunicationTcpServeur, ChampDeLongueurHostile) {
  Activer();
  const std::vector<QString> entetes = {QStringLiteral("0101ffffffff"), QStringLiteral("0101ffffff7f"),
                                        QStringLiteral("01010000800c")};
  for (size_t i = 0; i < entetes.size(); ++i) {
    SCOPED_TRACE(entetes[i].toStdString());
    const QString nom = QStringLiteral("h%1").arg(i);
    const int32_t ident = Connecter(nom);
    ASSERT_TRUE(FPair.Commande(QStringLiteral("brut %1 %2%3").arg(nom, entetes[i], Hex(Octets(4000))))
                    .startsWith(QStringLiteral("OK")));
    EXPECT_EQ(FPair.Commande(QStringLiteral("fermeture %1").arg(nom)), QStringLiteral("FERME"));
    EXPECT_TRUE(Attendre([&] { return FTransport->ClientStocke(ident) == nullptr; }));
    EXPECT_EQ(FTransport->GetReceptionTotale(), 0);
  }
  EXPECT_TRUE(FRecus.empty());
}

// A small record sent again and again is compressed once per connection and its frame taken from
// the connection's cache: every frame, clear or encrypted, carries exactly zlib's own compression
// of its record (Python's zlib decides), in the order sent among other records.
TEST_P(CommunicationTcpServeur, ReponseRepeteeIdentiqueAUneCompressionNeuve) {
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  Modifier(b, [](TypeClientIP& c) {
    c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre = FormatFluxChiffre;
    c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Cle = QStringLiteral("clé_de_session");
  });
  const QByteArray repetee = Octets(20, 9);
  const std::vector<QByteArray> suite = {repetee, Octets(7, 1), repetee, repetee, Octets(30, 2), Octets(31, 3),
                                         Octets(32, 4), Octets(33, 5), repetee};
  for (const int32_t ident : {a, b}) {
    for (const QByteArray& d : suite) {
      ASSERT_TRUE(FTransport->EnvoyerOrdre({ident, GE_Unique}, OrdreTest, d.constData(), uint32_t(d.size())));
    }
  }
  for (const int32_t ident : {a, b}) {
    const QString nom = ident == a ? QStringLiteral("a") : QStringLiteral("b");
    const QString cle = ident == b ? QStringLiteral(" cle=clé_de_session") : QString();
    for (const QByteArray& d : suite)
      EXPECT_EQ(Lire(nom, QStringLiteral("zlib=1") + cle),
                TrameAttendue(OrdreTest, ident, GE_Unique, d, ident == b ? 2 : 1) + QStringLiteral(" ZLIB"));
  }
}

// Every decision is taken on the main thread, one frame of a connection after the other, each
// with the state the one before left: a frame that switches its connection's receiving to a key
// is followed, in the same segment, by frames under that key, and several peers' bursts
// interleave without any connection's order changing.
TEST_P(CommunicationTcpServeur, DecisionsEnOrdreSurLeFilPrincipal) {
  constexpr uint32_t OrdreBascule = 0x7778;
  const std::thread::id principal = std::this_thread::get_id();
  int horsPrincipal = 0;
  FTransport->DeclarerOrdre(OrdreBascule, QStringLiteral("ORDRE_BASCULE"), 0, 0xFFFFFFFF,
                            [&](const sockaddr_in&, const TypeInfosEchange& AOrigine, uint32_t, const void*, uint32_t) {
                              if (std::this_thread::get_id() != principal) ++horsPrincipal;
                              Modifier(AOrigine.IdentConnexion, [](TypeClientIP& c) {
                                c.InfosFluxDonnees.Format[IndiceFluxReception].Genre = FormatFluxChiffre;
                                c.InfosFluxDonnees.Format[IndiceFluxReception].Cle = QStringLiteral("clé_reçue");
                              });
                              return true;
                            });
  Activer();
  constexpr int Pairs = 4, Trames = 40;
  std::vector<int32_t> idents;
  for (int p = 0; p < Pairs; ++p) idents.push_back(Connecter(QStringLiteral("p%1").arg(p)));
  // Each peer: half its frames in clear, the switch, the other half under the key; all kept back
  // and then sent in one segment per peer, the peers one right after the other.
  for (int p = 0; p < Pairs; ++p) {
    const QString nom = QStringLiteral("p%1").arg(p);
    for (int t = 0; t < Trames; ++t) {
      if (t == Trames / 2) {
        ASSERT_EQ(Envoyer(nom, OrdreBascule, idents[size_t(p)], GE_Unique, {}, QStringLiteral("retenir=1")),
                  QStringLiteral("OK 0"));
      }
      const QByteArray d = Entiers32({uint32_t(p), uint32_t(t)});
      const QString options = t >= Trames / 2 ? QStringLiteral("retenir=1 cle=clé_reçue") : QStringLiteral("retenir=1");
      ASSERT_EQ(Envoyer(nom, OrdreTest, idents[size_t(p)], GE_Unique, d, options), QStringLiteral("OK 0"));
    }
  }
  for (int p = 0; p < Pairs; ++p)
    ASSERT_TRUE(FPair.Commande(QStringLiteral("suite p%1").arg(p)).startsWith(QStringLiteral("OK")));
  ASSERT_TRUE(Attendre([&] { return FRecus.size() >= size_t(Pairs * Trames); }));
  Patienter(20);
  EXPECT_EQ(FRecus.size(), size_t(Pairs * Trames));
  EXPECT_TRUE(FErreurs.empty()) << (FErreurs.empty() ? std::string() : FErreurs.front().toStdString());
  EXPECT_EQ(horsPrincipal, 0);
  std::map<int32_t, std::vector<uint32_t>> parPair;
  for (const TypeRecu& r : FRecus) {
    ASSERT_EQ(r.Donnees.size(), 8);
    const uint32_t p = qFromLittleEndian<uint32_t>(r.Donnees.constData());
    ASSERT_LT(p, uint32_t(Pairs));
    EXPECT_EQ(r.Origine.IdentConnexion, idents[p]);
    parPair[idents[p]].push_back(qFromLittleEndian<uint32_t>(r.Donnees.constData() + 4));
  }
  std::vector<uint32_t> attendu(Trames);
  for (int t = 0; t < Trames; ++t) attendu[size_t(t)] = uint32_t(t);
  for (const int32_t ident : idents) EXPECT_EQ(parPair[ident], attendu) << ident;
}

// --- pipelining peers, peers that do not read, on every kind of loop ---

// Bytes no compression shrinks, the same from run to run.
QByteArray OctetsIncompressibles(int ANombre, uint32_t AGraine) {
  QByteArray octets(ANombre, Qt::Uninitialized);
  QRandomGenerator generateur(AGraine);
  for (char& c : octets) c = char(generateur.bounded(256));
  return octets;
}

// The main thread's loop, two worker loops and four.
class ServeurTcpCharge : public ServeurTcpEssai, public ::testing::WithParamInterface<int> {
 protected:
  static constexpr uint32_t OrdreEcho = 0x7779;
  int NombreFils() const override { return GetParam(); }
  void SetUp() override {
    ServeurTcpEssai::SetUp();
    // Every order answered with its own data, as a peer's request is.
    FTransport->DeclarerOrdre(OrdreEcho, QStringLiteral("ORDRE_ECHO"), 0, 0xFFFFFFFF,
                              [this](const sockaddr_in&, const TypeInfosEchange& AOrigine, uint32_t, const void* ADonnees,
                                     uint32_t ATaille) {
                                ++FEchos;
                                FTransport->EnvoyerOrdre({AOrigine.IdentConnexion, GE_Unique}, OrdreEcho, ADonnees, ATaille);
                                return true;
                              });
  }
  void Loguer(int32_t AIdent) {
    Modifier(AIdent, [](TypeClientIP& c) {
      c.Authentifie = true;
      c.Statut = AutoriseModif;
    });
  }
  bool Present(int32_t AIdent) const { return FTransport->ClientStocke(AIdent) != nullptr; }
  // Until the oldest byte the system refused the connection has waited long enough to cut it, and
  // the event loop has begun a new turn since (what a turn sends cuts nobody in that turn).
  bool AttendreRefusAncien(int32_t AIdent) {
    const bool attente =
        Attendre([&] { return FTransport->AttenteEmissionConnexion(AIdent) >= TCommunicationTcpServeur::AttenteMinCoupure; });
    QCoreApplication::processEvents();
    return attente;
  }
  // "RECU <frames> <FERME|OUVERT> ENVOYE <bytes>" split.
  struct TypePipeline {
    int Recues = -1;
    bool Ferme = true;
    qint64 Envoyes = 0;
  };
  TypePipeline Pipeliner(const QString& ANom, uint32_t ACode, int32_t AIdent, const QByteArray& ADonnees, int ANombre) {
    const QString r = FPair.Commande(QStringLiteral("pipeliner %1 %2 %3 %4 %5 %6 delai=20")
                                         .arg(ANom)
                                         .arg(ACode, 0, 16)
                                         .arg(AIdent)
                                         .arg(int(GE_Unique))
                                         .arg(Hex(ADonnees))
                                         .arg(ANombre));
    const QStringList mots = r.split(QLatin1Char(' '));
    TypePipeline p;
    if (mots.size() != 5 || mots[0] != QLatin1String("RECU")) {
      ADD_FAILURE() << r.toStdString();
      return p;
    }
    p.Recues = mots[1].toInt();
    p.Ferme = mots[2] == QLatin1String("FERME");
    p.Envoyes = mots[4].toLongLong();
    return p;
  }
  int FEchos = 0;
};
INSTANTIATE_TEST_SUITE_P(Boucles, ServeurTcpCharge, ::testing::Values(0, 2, 4),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return AInfo.param == 0 ? std::string("FilPrincipal") : std::to_string(AInfo.param) + "Fils";
                         });

// A peer that sends thousands of orders at once and reads every answer is served whole, whatever
// loop holds its connection: before login (host announces; small orders of the largest size the
// cap allows) and after it, several MiB each time. No unit lets more bytes in than a socket read
// beyond what the main thread handles, so the receive cap is never reached.
TEST_P(ServeurTcpCharge, UnPairQuiEnchaineSesOrdresEstServiJusquAuBout) {
  Activer();
  TypeEnvoiHostClient host;
  host.GenreProcess = GP_Client;
  host.Host = QStringLiteral("poste-pipeline");
  const QByteArray annonce = host.EnOctets();
  struct TCas {
    const char* Nom;
    bool Logue;
    uint32_t Code;
    QByteArray Donnees;
    int Nombre;
    qint64 MinimumEnvoye;
  };
  const std::vector<TCas> cas = {
      {"annonces avant login", false, CM_ENVOYER_HOST, annonce, 6000, 256 * 1024},
      {"ordres avant login", false, OrdreEcho, OctetsIncompressibles(2000, 1), 2500, 4 * 1024 * 1024},
      {"ordres apres login", true, OrdreEcho, OctetsIncompressibles(1000, 2), 5000, 4 * 1024 * 1024},
  };
  for (size_t i = 0; i < cas.size(); ++i) {
    const TCas& c = cas[i];
    SCOPED_TRACE(c.Nom);
    const QString nom = QStringLiteral("p%1").arg(i);
    const int32_t ident = Connecter(nom);
    if (c.Logue) Loguer(ident);
    const int echosAvant = FEchos;
    const TypePipeline p = Pipeliner(nom, c.Code, ident, c.Donnees, c.Nombre);
    EXPECT_EQ(p.Recues, c.Nombre);
    EXPECT_FALSE(p.Ferme);
    EXPECT_GT(p.Envoyes, c.MinimumEnvoye);
    EXPECT_TRUE(Present(ident));
    if (c.Code == OrdreEcho) {
      EXPECT_EQ(FEchos - echosAvant, c.Nombre);
    }
  }
  EXPECT_TRUE(FErreurs.empty()) << (FErreurs.empty() ? std::string() : FErreurs.front().toStdString());
}

// Two peers pipeline thousands of small orders at once: the main thread's loop takes at most
// TramesParTour frames of one before it turns to the other, so neither stalls the other (worker
// loops hand over one frame of a connection at a time already).
TEST_P(ServeurTcpCharge, UnPipelineNeBloquePasLesAutresConnexions) {
  if (GetParam() != 0) GTEST_SKIP() << "the main thread's loop only";
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const int32_t b = Connecter(QStringLiteral("b"));
  // Little enough that the system's buffers take each peer's frames whole.
  constexpr int Nombre = 600;
  for (const QString& nom : {QStringLiteral("a"), QStringLiteral("b")})
    ASSERT_EQ(Envoyer(nom, OrdreTest, nom == QLatin1String("a") ? a : b, GE_Unique, Octets(100, 3),
                      QStringLiteral("retenir=1 fois=%1").arg(Nombre)),
              QStringLiteral("OK 0"));
  const size_t avant = FRecus.size();
  // Both send while the server's loop stands still: their frames wait in the server's sockets,
  // and the loop then finds both with frames to handle.
  FPair.Poster(QStringLiteral("suite a"));
  FPair.Poster(QStringLiteral("suite b"));
  const auto enAttente = [&](int32_t AIdent) {
    int n = 0;
    const TConnexionTcp* c = FTransport->ClientStocke(AIdent)->SocketClient;
    return c && ::ioctl(c->Descripteur(), FIONREAD, &n) == 0 ? n : 0;
  };
  constexpr int Seuil = 40 * 1024;
  for (int essai = 0; essai < 20000 && (enAttente(a) < Seuil || enAttente(b) < Seuil); ++essai)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(enAttente(a), Seuil);
  ASSERT_GE(enAttente(b), Seuil);
  ASSERT_TRUE(FPair.Reponse().startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(FPair.Reponse().startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(Attendre([&] { return FRecus.size() - avant == size_t(2 * Nombre); }));
  // While both still have frames to be handled, the longest run of one connection's frames.
  int vusA = 0, vusB = 0, suite = 0, plusLongue = 0;
  int32_t precedent = 0;
  // The runs, for a failure's message ("a704 b32 a32 ...").
  std::string runs;
  for (size_t i = avant, n = 1; i < FRecus.size(); ++i, ++n)
    if (i + 1 == FRecus.size() || FRecus[i + 1].Origine.IdentConnexion != FRecus[i].Origine.IdentConnexion) {
      runs += (FRecus[i].Origine.IdentConnexion == a ? "a" : "b") + std::to_string(n) + " ";
      n = 0;
    }
  for (size_t i = avant; i < FRecus.size(); ++i) {
    const int32_t ident = FRecus[i].Origine.IdentConnexion;
    (ident == a ? vusA : vusB)++;
    if (vusA == 0 || vusB == 0 || vusA == Nombre || vusB == Nombre) {
      precedent = 0;
      continue;
    }
    suite = ident == precedent ? suite + 1 : 1;
    precedent = ident;
    plusLongue = std::max(plusLongue, suite);
  }
  // Without the budget, a run is a whole read's worth (thousands of these frames).
  EXPECT_GT(plusLongue, 0) << runs;
  EXPECT_LE(plusLongue, TFluxConnexion::TramesParTour) << runs;
}

// A logged-in peer sends its requests, shuts its sending side and only then reads: every request
// is answered and the answers leave before the server closes, whatever loop holds the connection.
// The peer's small receive buffer keeps most answers in the server's queue when the end comes.
TEST_P(ServeurTcpCharge, UneDemiFermetureRecoitToutesSesReponses) {
  FTransport->SetDelaiFermetureGracieuse(120000);
  Activer();
  const int32_t ident = Connecter(QStringLiteral("d"), QStringLiteral("4096"));
  Loguer(ident);
  const QByteArray donnees = OctetsIncompressibles(1000, 11);
  constexpr int Nombre = 3000;
  ASSERT_EQ(Envoyer(QStringLiteral("d"), OrdreEcho, ident, GE_Unique, donnees,
                    QStringLiteral("retenir=1 fois=%1").arg(Nombre)),
            QStringLiteral("OK 0"));
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite d")).startsWith(QStringLiteral("OK ")));
  ASSERT_EQ(FPair.Commande(QStringLiteral("demifermer d")), QStringLiteral("OK"));
  // Every request handled before the end of the stream is.
  ASSERT_TRUE(Attendre([&] { return FEchos == Nombre; }));
  EXPECT_EQ(FPair.Commande(QStringLiteral("compter d delai=50")), QStringLiteral("TRAMES %1 FERME").arg(Nombre));
  EXPECT_TRUE(Attendre([&] { return !Present(ident); }));
  EXPECT_TRUE(Attendre([&] { return FTransport->GetEmissionTotale() == 0; }));
}

// A close with a cause while a large queue waits for a peer that does not read: the queue leaves
// once the peer reads (the close then ends), or the peer resets; either way the connection goes
// whole, its queue no longer counts, and the other connections are still served.
TEST_P(ServeurTcpCharge, FermetureAvecCauseEtFileEnAttente) {
  // The peer reads until the server closes, and the close waits for the queue far longer than the
  // reading takes on a busy machine: what the peer reads depends on no race between two delays.
  FTransport->SetDelaiFermetureGracieuse(120000);
  Activer();
  const QByteArray bloc = OctetsIncompressibles(256 * 1024, 3);
  for (const bool reinitialiser : {false, true}) {
    SCOPED_TRACE(reinitialiser ? "reinitialisation" : "lecture");
    const QString nom = reinitialiser ? QStringLiteral("r") : QStringLiteral("l");
    const int32_t ident = Connecter(nom, QStringLiteral("4096"));
    Loguer(ident);
    for (int i = 0; i < 24; ++i)
      ASSERT_TRUE(FTransport->EnvoyerOrdre({ident, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size())));
    ASSERT_TRUE(Attendre([&] { return FTransport->OctetsEmissionEnAttente(ident) > 0; }));
    Patienter(50);
    FTransport->DeconnecterClientParIdent(ident, MDA_ArretFonctionServeur);
    EXPECT_TRUE(Present(ident));
    if (reinitialiser) {
      EXPECT_EQ(FPair.Commande(QStringLiteral("reinitialiser %1").arg(nom)), QStringLiteral("OK"));
    } else {
      const QString lu = FPair.Commande(QStringLiteral("vider %1 delai=50").arg(nom));
      ASSERT_TRUE(lu.startsWith(QStringLiteral("LU "))) << lu.toStdString();
      EXPECT_GT(lu.section(QLatin1Char(' '), 1, 1).toLongLong(), 24LL * 256 * 1024);
      EXPECT_TRUE(lu.endsWith(QStringLiteral("FERME"))) << lu.toStdString();
    }
    EXPECT_TRUE(Attendre([&] { return !Present(ident); }));
    EXPECT_TRUE(Attendre([&] { return FTransport->GetEmissionTotale() == 0; }));
  }
  const int32_t autre = Connecter(QStringLiteral("autre"));
  Loguer(autre);
  const TypePipeline p = Pipeliner(QStringLiteral("autre"), OrdreEcho, autre, OctetsIncompressibles(64, 4), 100);
  EXPECT_EQ(p.Recues, 100);
}

// The bytes waiting for all connections together are bounded: a send that would pass the bound
// cuts the connection that holds the most it has not read first (journalled), and no more than
// brings the total well below the bound; the send itself goes, and a peer that reads is served.
TEST_P(ServeurTcpCharge, EmissionTotaleBorneeCoupeCeuxQuiLisentLeMoins) {
  TJournalInstalle journal;
  constexpr qint64 Borne = 8 * 1024 * 1024;
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxEmissionTotale(Borne);
  Activer();
  const QByteArray bloc = OctetsIncompressibles(256 * 1024, 5);
  const int32_t gros = Connecter(QStringLiteral("gros"), QStringLiteral("4096"));
  const int32_t moyen = Connecter(QStringLiteral("moyen"), QStringLiteral("4096"));
  const int32_t lecteur = Connecter(QStringLiteral("lecteur"));
  for (const int32_t ident : {gros, moyen, lecteur}) Loguer(ident);
  const auto envoyer = [&](int32_t AIdent, int ABlocs) {
    for (int i = 0; i < ABlocs; ++i) {
      FTransport->EnvoyerOrdre({AIdent, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
      EXPECT_LE(FTransport->GetEmissionTotale(), Borne);
    }
  };
  // The one that holds most has also waited longest (a loop compresses a large queue a while
  // before it first offers it: the second is sent once the first has been refused).
  envoyer(gros, 20);
  ASSERT_TRUE(AttendreRefusAncien(gros));
  envoyer(moyen, 10);
  ASSERT_TRUE(AttendreRefusAncien(moyen));
  EXPECT_TRUE(Present(gros));
  EXPECT_TRUE(Present(moyen));
  // 2 MiB more for the one that holds less: the one that has waited longest goes.
  envoyer(moyen, 8);
  EXPECT_TRUE(Attendre([&] { return !Present(gros); }));
  EXPECT_TRUE(Present(moyen));
  EXPECT_TRUE(Present(lecteur));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("la connexion #%1, qui en tient").arg(gros)), 1);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("qui en tient")), 1);
  EXPECT_LE(FTransport->GetEmissionTotale(), Borne);
  // The one that holds less grows in turn: it goes too, and the total never passed the bound.
  envoyer(moyen, 40);
  EXPECT_TRUE(Attendre([&] { return !Present(moyen); }));
  EXPECT_TRUE(Attendre([&] { return FTransport->GetEmissionTotale() == 0; }));
  // The peer that reads is still served.
  const QByteArray petit = Octets(40, 9);
  ASSERT_TRUE(FTransport->EnvoyerOrdre({lecteur, GE_Unique}, OrdreTest, petit.constData(), uint32_t(petit.size())));
  EXPECT_EQ(Lire(QStringLiteral("lecteur")), TrameAttendue(OrdreTest, lecteur, GE_Unique, petit));
}

// One user spreads what it never reads over many connections, which have held it for a while; a
// peer that reads is then sent a large answer in one turn, more than that user holds. The bound is
// passed, and the connections that failed to take their bytes go, not the peer the answer is for:
// bytes just sent cut nobody, however many they are beside what the others hold.
TEST_P(ServeurTcpCharge, EmissionTotaleNeCoupePasPourLesOctetsDuTour) {
  TJournalInstalle journal;
  constexpr qint64 Borne = 8 * 1024 * 1024;
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxEmissionTotale(Borne);
  Activer();
  const QByteArray bloc = OctetsIncompressibles(256 * 1024, 6);
  // One account's connections, none of which ever reads: 512 KiB each.
  std::vector<int32_t> hostiles;
  for (int h = 0; h < 8; ++h) {
    const int32_t ident = Connecter(QStringLiteral("h%1").arg(h), QStringLiteral("4096"));
    Modifier(ident, [](TypeClientIP& c) {
      c.Authentifie = true;
      c.Statut = AutoriseModif;
      c.IdentUtilisateur = 77;
    });
    hostiles.push_back(ident);
  }
  for (const int32_t ident : hostiles)
    for (int i = 0; i < 2; ++i)
      FTransport->EnvoyerOrdre({ident, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
  for (const int32_t ident : hostiles) ASSERT_TRUE(AttendreRefusAncien(ident));
  // The honest peer: a 5 MiB answer in one turn.
  const int32_t lecteur = Connecter(QStringLiteral("lecteur"), QStringLiteral("4096"));
  Loguer(lecteur);
  int envoyes = 0;
  for (int i = 0; i < 20; ++i)
    envoyes += FTransport->EnvoyerOrdre({lecteur, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
  EXPECT_EQ(envoyes, 20);
  EXPECT_TRUE(Present(lecteur));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("la connexion #%1, qui en tient").arg(lecteur)), 0);
  int hostilesCoupes = 0;
  for (const int32_t ident : hostiles) hostilesCoupes += !Present(ident);
  EXPECT_GT(hostilesCoupes, 0);
  EXPECT_LE(FTransport->GetEmissionTotale(), Borne);
  // It reads all of it.
  int lues = 0;
  for (int i = 0; i < 20; ++i)
    lues += Lire(QStringLiteral("lecteur"), QStringLiteral("delai=20")) == TrameAttendue(OrdreTest, lecteur, GE_Unique, bloc);
  EXPECT_EQ(lues, 20);
}

// A peer that ended its own stream and still reads its answers is no closing of the server's: past
// the bound it is ranked as an open connection, by how long it has failed to take its bytes, and a
// peer that never reads goes before it. Every answer reaches it.
TEST_P(ServeurTcpCharge, EmissionTotaleUneDemiFermetureQuiLitPasseAvantUnPairMuet) {
  TJournalInstalle journal;
  constexpr qint64 Borne = 8 * 1024 * 1024;
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxEmissionTotale(Borne);
  // Only the bound decides here, not the close's delay.
  FTransport->SetDelaiFermetureGracieuse(120000);
  Activer();
  const QByteArray bloc = OctetsIncompressibles(256 * 1024, 12);
  const int32_t muet = Connecter(QStringLiteral("muet"), QStringLiteral("4096"));
  const int32_t demi = Connecter(QStringLiteral("demi"), QStringLiteral("4096"));
  const int32_t lecteur = Connecter(QStringLiteral("lecteur"));
  for (const int32_t ident : {muet, demi, lecteur}) Loguer(ident);
  // 5 MiB that the silent peer never takes, refused before anything else happens.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(FTransport->EnvoyerOrdre({muet, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size())));
  ASSERT_TRUE(AttendreRefusAncien(muet));
  // The other pipelines its requests, ends its stream, and reads only once all are answered: about
  // 2.5 MB of answers wait for it, the total stays below the bound.
  constexpr int Nombre = 2500;
  ASSERT_EQ(Envoyer(QStringLiteral("demi"), OrdreEcho, demi, GE_Unique, OctetsIncompressibles(1000, 13),
                    QStringLiteral("retenir=1 fois=%1").arg(Nombre)),
            QStringLiteral("OK 0"));
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite demi")).startsWith(QStringLiteral("OK ")));
  ASSERT_EQ(FPair.Commande(QStringLiteral("demifermer demi")), QStringLiteral("OK"));
  ASSERT_TRUE(Attendre([&] { return FEchos == Nombre; }));
  ASSERT_TRUE(Attendre([&] {
    const TypeClientIP* c = FTransport->ClientStocke(demi);
    return c && c->SocketClient && c->SocketClient->Etat() == TConnexionTcp::TypeEtat::Fermeture;
  }));
  ASSERT_LT(FTransport->GetEmissionTotale(), Borne);
  FPair.Poster(QStringLiteral("compter demi delai=50"));
  // A reader's answers in one turn pass the bound: the silent peer goes, not the one that reads.
  for (int i = 0; i < 40 && Present(muet) && Present(demi); ++i)
    FTransport->EnvoyerOrdre({lecteur, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
  EXPECT_FALSE(Present(muet));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("la connexion #%1, qui en tient").arg(muet)), 1);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("la connexion #%1, qui en tient").arg(demi)), 0);
  EXPECT_EQ(FPair.Reponse(), QStringLiteral("TRAMES %1 FERME").arg(Nombre));
  EXPECT_TRUE(Attendre([&] { return !Present(demi); }));
}

// Connections being closed with a cause keep their queue for the close's delay, and they count
// in the total: while they hold it, a send to a peer that reads must not be refused and its
// connection cut for want of room, while the bytes nobody will read are left standing.
TEST_P(ServeurTcpCharge, EmissionTotaleLesFermeturesEnCoursNePrennentPasLaPlaceDesLecteurs) {
  constexpr qint64 Borne = 8 * 1024 * 1024;
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxEmissionTotale(Borne);
  Activer();
  const QByteArray bloc = OctetsIncompressibles(256 * 1024, 7);
  const int32_t lecteur = Connecter(QStringLiteral("lecteur"));
  Loguer(lecteur);
  for (const QString& nom : {QStringLiteral("n1"), QStringLiteral("n2")}) {
    const int32_t ident = Connecter(nom, QStringLiteral("4096"));
    Loguer(ident);
    for (int i = 0; i < 14; ++i)
      ASSERT_TRUE(FTransport->EnvoyerOrdre({ident, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size())));
    Patienter(50);
    // Told why it goes: the queue leaves first, for as long as the close allows.
    FTransport->DeconnecterClientParIdent(ident, MDA_ArretFonctionServeur);
  }
  Patienter(50);
  int envoyes = 0;
  for (int i = 0; i < 8; ++i)
    envoyes += FTransport->EnvoyerOrdre({lecteur, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size()));
  EXPECT_EQ(envoyes, 8);
  EXPECT_TRUE(Present(lecteur));
  int lues = 0;
  for (int i = 0; i < 8; ++i)
    lues += Lire(QStringLiteral("lecteur"), QStringLiteral("delai=10")) == TrameAttendue(OrdreTest, lecteur, GE_Unique, bloc);
  EXPECT_EQ(lues, 8);
}

// A single send larger than the margin the total keeps below its bound (yet within the bound):
// only as many connections go as make room for it, not every connection holding a byte.
TEST_P(ServeurTcpCharge, EmissionTotaleUnGrosEnvoiNeCoupeQueCeQuIlFaut) {
  constexpr qint64 Borne = 8 * 1024 * 1024;
  FTransport->SetTailleMaxTamponSocket(16 * 1024);
  FTransport->SetTailleMaxEmissionTotale(Borne);
  Activer();
  const QByteArray bloc = OctetsIncompressibles(256 * 1024, 8);
  std::vector<int32_t> autres;
  for (int i = 0; i < 4; ++i) {
    const int32_t ident = Connecter(QStringLiteral("o%1").arg(i), QStringLiteral("4096"));
    Loguer(ident);
    ASSERT_TRUE(FTransport->EnvoyerOrdre({ident, GE_Unique}, OrdreTest, bloc.constData(), uint32_t(bloc.size())));
    autres.push_back(ident);
  }
  for (const int32_t ident : autres) ASSERT_TRUE(AttendreRefusAncien(ident));
  const int32_t gros = Connecter(QStringLiteral("gros"));
  Loguer(gros);
  // 7.25 MiB: with the 1 MiB the others hold, one of them going makes room.
  const QByteArray grand = OctetsIncompressibles(7 * 1024 * 1024 + 256 * 1024, 9);
  EXPECT_TRUE(FTransport->EnvoyerOrdre({gros, GE_Unique}, OrdreTest, grand.constData(), uint32_t(grand.size())));
  Patienter(50);
  int restent = 0;
  for (const int32_t ident : autres) restent += Present(ident);
  EXPECT_GE(restent, 3);
  EXPECT_TRUE(Present(gros));
}

// --- re-entry, from a Qt socket in this process (no Python needed) ---

// A clock that always gives the same time.
class THorlogeFixe : public THorloge {
 public:
  QDateTime Maintenant() const override { return QDateTime(QDate(2024, 3, 1), QTime(12, 0)); }
  int64_t MillisecondesMonotones() const override { return 0; }
};

// An authenticated relay (#1) on a socket of this process, carrying one peer (#2).
class CommunicationTcpServeurRelais : public ::testing::Test {
 protected:
  void SetUp() override {
    FTransport = std::make_unique<TCommunicationTcpServeur>();
    FTransport->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FTransport->SetPortLocal(QStringLiteral("0"));
    FTransport->SetHorloge(&FHorloge);
    FTransport->SurErreurConnexion = [](TCommunicationTcpServeur*, TConnexionTcp*, TypeGenreErreurSocket, int& ACode) {
      ACode = 0;  // the peer's close is not an error here
    };
    FTransport->SurErreurProtocole = [this](const sockaddr_in&, const QString&, const QString& ARaison) {
      FErreurs.push_back(ARaison);
    };
    FTransport->DeclarerOrdre(OrdreTest, QStringLiteral("ORDRE_TEST"), 0, 1000,
                              [this](const sockaddr_in&, const TypeInfosEchange& AOrigine, uint32_t, const void*,
                                     uint32_t) {
                                FOrigines.push_back(AOrigine.IdentConnexion);
                                return true;
                              });
    ASSERT_TRUE(FTransport->Activer(true));
    FRelais.connectToHost(QStringLiteral("127.0.0.1"), FTransport->GetPortServeur());
    ASSERT_TRUE(Attendre([&] { return Nombre() == 1; }));
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FTransport->LireClient(1, article, client));
    client.GenreClient = GP_Relais;
    client.GenreFixe = true;
    client.Authentifie = true;
    ASSERT_TRUE(FTransport->ModifierClient(article, client));
    FRelais.write(TrameOrdre(CM_DEMANDER_IDENT_CONNEXION, {1, GE_Unique}, Entiers32({77})));
    ASSERT_TRUE(Attendre([&] { return Nombre() == 2; }));
  }
  void TearDown() override {
    FRelais.abort();
    FTransport.reset();
    Patienter(0);
  }
  int Nombre() const {
    return FTransport->GetClientsConnectes() ? FTransport->GetClientsConnectes()->NombreArticles() : 0;
  }

  THorlogeFixe FHorloge;
  std::unique_ptr<TClassBlackListageClientServeur> FListe;  // outlives the transport
  std::unique_ptr<TCommunicationTcpServeur> FTransport;
  QTcpSocket FRelais;
  std::vector<QString> FErreurs;
  std::vector<int32_t> FOrigines;
};

// The removal of the carried peer runs hooks that remove the relay itself, or stop the transport:
// the relay's removal must not go on with its old copy.
TEST_F(CommunicationTcpServeurRelais, UnCrochetQuiSupprimeLeRelaisPendantLaSuppressionDeSaFille) {
  FTransport->SurSuppressionConnexion = [this](int32_t AIdent, int32_t) {
    uint32_t article = 0;
    TypeClientIP client;
    if (AIdent == 2 && FTransport->LireClient(1, article, client)) FTransport->ClientNumeroDeconnecte(article, true);
  };
  FRelais.abort();
  EXPECT_TRUE(Attendre([&] { return Nombre() == 0; }));
  Patienter(50);
  EXPECT_EQ(Nombre(), 0);
}

TEST_F(CommunicationTcpServeurRelais, UnCrochetQuiDesactiveLeTransportPendantLaSuppressionDeSaFille) {
  FTransport->SurSuppressionConnexion = [this](int32_t AIdent, int32_t) {
    if (AIdent == 2) FTransport->Desactiver(MDA_Aucun, true);
  };
  FRelais.abort();
  EXPECT_TRUE(Attendre([&] { return !FTransport->GetActive(); }));
  Patienter(50);
}

// The server removed the carried peer; the relay's order for it, still in flight, is dropped
// without counting against the relay. A peer the relay does not carry is still refused.
TEST_F(CommunicationTcpServeurRelais, LOrdreDUnPairDejaPartiNeCompteContrePersonne) {
  FListe = std::make_unique<TClassBlackListageClientServeur>(&HorlogeSysteme());
  TClassBlackListageClientServeur& liste = *FListe;
  liste.SetLimiteBlackListage(EntiteIP, 300);
  liste.SetLimiteBlackListage(EntiteMachine, 300);
  liste.DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
  FTransport->SetBlackListe(&liste);
  FTransport->DeconnecterClientParIdent(2, MDA_Aucun);
  ASSERT_EQ(Nombre(), 1);
  EXPECT_FALSE(FTransport->ConnexionExiste(2));
  FRelais.write(TrameOrdre(OrdreTest, {2, GE_Unique}, "a") + TrameOrdre(OrdreTest, {1, GE_Unique}, "b"));
  ASSERT_TRUE(Attendre([&] { return !FOrigines.empty(); }));
  EXPECT_EQ(FOrigines, std::vector<int32_t>{1});
  EXPECT_TRUE(FErreurs.empty());
  TypeBlackListageCSIP article;
  EXPECT_FALSE(liste.LireEnregistrement(QStringLiteral("127.0.0.1"), QString(), article) && article.EnBlacklist);
  EXPECT_EQ(Nombre(), 1);

  // Another direct connection is no carrier of the relay: its own record exists, so it is refused.
  QTcpSocket autre;
  autre.connectToHost(QStringLiteral("127.0.0.1"), FTransport->GetPortServeur());
  ASSERT_TRUE(Attendre([&] { return Nombre() == 2; }));
  autre.write(TrameOrdre(OrdreTest, {1, GE_Unique}, "c"));
  EXPECT_TRUE(Attendre([&] { return !FErreurs.empty(); }));
  EXPECT_EQ(FOrigines.size(), 1u);
}

// Announces of carried peers: a 4-byte one gives address 0; at most NbMaxConnexionsFilles per
// intermediary; an announced address must pass the address filter.
TEST_F(CommunicationTcpServeurRelais, LesPairsAnnoncesSontBornesEtFiltres) {
  uint32_t article = 0;
  TypeClientIP client;
  ASSERT_TRUE(FTransport->LireClient(2, article, client));
  EXPECT_EQ(client.Adresse.sin_addr.s_addr, 0u);
  FTransport->SetNbMaxConnexionsFilles(1);
  FRelais.write(TrameOrdre(CM_DEMANDER_IDENT_CONNEXION, {1, GE_Unique}, Entiers32({78})));
  ASSERT_TRUE(Attendre([&] { return FErreurs.size() == 1; }));
  EXPECT_EQ(Nombre(), 2);

  FTransport->SetNbMaxConnexionsFilles(5);
  FTransport->SurFiltrerAdresse = [](const sockaddr_in& AAdresse) { return ntohl(AAdresse.sin_addr.s_addr) != 0x0A000005; };
  const auto demande = [](uint32_t ANumero, const char* AAdresse) {
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = inet_addr(AAdresse);
    return Entiers32({ANumero}) + QByteArray(reinterpret_cast<const char*>(&adresse), sizeof adresse);
  };
  FRelais.write(TrameOrdre(CM_DEMANDER_IDENT_CONNEXION, {1, GE_Unique}, demande(79, "10.0.0.5")));
  ASSERT_TRUE(Attendre([&] { return FErreurs.size() == 2; }));
  EXPECT_EQ(Nombre(), 2);
  FRelais.write(TrameOrdre(CM_DEMANDER_IDENT_CONNEXION, {1, GE_Unique}, demande(80, "10.0.0.6")));
  ASSERT_TRUE(Attendre([&] { return Nombre() == 3; }));
  EXPECT_EQ(FErreurs.size(), 2u);
}

// A read from a blacklisted address: the peer is told why (CM_DECONNEXION, cause "blacklisted")
// and its connection is closed.
TEST_F(CommunicationTcpServeurRelais, UneLectureDUneAdresseBlacklisteeFermeLaConnexionAvecSaCause) {
  FListe = std::make_unique<TClassBlackListageClientServeur>(&HorlogeSysteme());
  FListe->SetLimiteBlackListage(EntiteIP, 300);
  FListe->SetLimiteBlackListage(EntiteMachine, 300);
  FListe->DeclarerEvenement(QString::fromUtf8("EchangeDonnées"), true, true, 500, 0);
  FListe->EnregistrerResultatEvenement(QString::fromUtf8("EchangeDonnées"), QStringLiteral("127.0.0.1"), QString(), true,
                                       QStringLiteral("essai"), TypeTransportEvenement::Tcp);
  FTransport->SetBlackListe(FListe.get());
  FRelais.write(TrameOrdre(OrdreTest, {1, GE_Unique}, "a"));
  ASSERT_TRUE(Attendre([&] { return FRelais.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(FOrigines.empty());
  const QByteArray recu = FRelais.readAll();
  TBufferDynamique* buffer = new TBufferDynamique(0);
  ASSERT_TRUE(buffer->Put(recu.constData(), recu.size()));
  TDecodeurTrames decodeur([](uint32_t) { return uint32_t(TailleMaxTrame); });
  bool deconnexion = false;
  for (;;) {
    const TypeResultatDecodage r = decodeur.DecoderOrdre(*buffer, TypeFormatFlux{});
    if (r.Etat != TypeEtatDecodage::Ordre) break;
    if (r.Ordre.OrdreID != CM_DECONNEXION) continue;
    TypeDonneesDeconnexion donnees;
    ASSERT_TRUE(TypeDonneesDeconnexion::Lire(r.Ordre.Donnees, donnees));
    EXPECT_EQ(donnees.Mode, MDA_AdresseIpBlacklistee);
    deconnexion = true;
  }
  buffer->ReleaseRef();
  EXPECT_TRUE(deconnexion);
  EXPECT_TRUE(Attendre([&] { return Nombre() == 0; }));
}

// A new connection starts with no error, and its time comes from the transport's clock.
TEST_F(CommunicationTcpServeurRelais, UneConnexionAccepteeEffaceLErreurEtPrendLHeureDeLHorloge) {
  FTransport->SurErreurSocket = nullptr;
  EXPECT_EQ(FTransport->SurErreurSocketClient(nullptr, TypeGenreErreurSocket::Generale, 10054), 10054);
  ASSERT_EQ(FTransport->GetCodeErreur(), 10054);
  QTcpSocket autre;
  autre.connectToHost(QStringLiteral("127.0.0.1"), FTransport->GetPortServeur());
  ASSERT_TRUE(Attendre([&] { return Nombre() == 3; }));
  EXPECT_EQ(FTransport->GetCodeErreur(), 0);
  uint32_t article = 0;
  TypeClientIP client;
  const double attendu = double(OrigineDatesHeures().daysTo(QDate(2024, 3, 1))) + 0.5;
  for (const int32_t ident : {1, 2, 3}) {
    ASSERT_TRUE(FTransport->LireClient(ident, article, client));
    EXPECT_DOUBLE_EQ(client.HeureConnexion, attendu) << ident;
  }
}

// A contact connection closed with a cause is contacted again only once that close is over, and
// the close's time limit does not cut the new connection.
TEST(CommunicationTcpServeurContact, UnContactRefaitApresUneFermetureAvecCauseSurvit) {
  TCommunicationTcpServeur transport;
  transport.SetAdresseLocale(QStringLiteral("127.0.0.1"));
  transport.SetPortLocal(QStringLiteral("0"));
  transport.SetTailleMaxFileEmissionNonLogue(64 * 1024 * 1024);
  ASSERT_TRUE(transport.Activer(true));
  QTcpServer pair;
  ASSERT_TRUE(pair.listen(QHostAddress::LocalHost, 0));
  std::vector<QTcpSocket*> acceptes;
  QObject::connect(&pair, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = pair.nextPendingConnection()) acceptes.push_back(s);
  });
  const auto nombre = [&] { return transport.GetClientsConnectes()->NombreArticles(); };
  TypeClientAContacter contact;
  contact.Adresse = QStringLiteral("127.0.0.1");
  contact.Port = QString::number(pair.serverPort());
  transport.AjouterClientAContacter(contact);
  transport.ContacterClients();
  ASSERT_TRUE(Attendre([&] { return nombre() == 1 && acceptes.size() == 1; }));
  // The peer reads nothing: the close with a cause stays pending.
  acceptes[0]->setReadBufferSize(1);
  QByteArray gros(1 << 20, '\0');
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(gros.data()), gros.size() / 4);
  for (int i = 0; i < 32; ++i) transport.EnvoyerOrdre({1, GE_Unique}, OrdreTest, gros.constData(), uint32_t(gros.size()));
  transport.DeconnecterClientParIdent(1, MDA_ArretFonctionServeur);
  Patienter(100);
  // Still closing: the contact tick leaves it alone.
  transport.ContacterClients();
  Patienter(100);
  EXPECT_EQ(acceptes.size(), 1u);
  // The peer goes: the close is over, and the next tick connects again.
  acceptes[0]->abort();
  ASSERT_TRUE(Attendre([&] { return nombre() == 0; }));
  transport.ContacterClients();
  ASSERT_TRUE(Attendre([&] { return nombre() == 1 && acceptes.size() == 2; }));
  // Past the time limit of the earlier close, the new connection is still there.
  Patienter(TCommunicationTcpServeur::DelaiFermetureGracieuse + 500);
  EXPECT_EQ(nombre(), 1);
  for (QTcpSocket* s : acceptes) s->abort();
  transport.Desactiver(MDA_Aucun, true);
  Patienter(0);
  qDeleteAll(acceptes);
}

}  // namespace

namespace {

// A relay announces the same peer twice, with junk in the bytes of the socket address that are not
// its address or port: one address is kept for both, clean, so that lookups by address find it.
TEST_F(CommunicationTcpServeurRelais, LAdresseDUnPairAnnonceNeGardeQueSonAdresseEtSonPort) {
  FTransport->SetNbMaxConnexionsFilles(5);
  const auto demande = [](uint32_t ANumero, char AJunk) {
    sockaddr_in adresse;
    std::memset(&adresse, AJunk, sizeof adresse);
    adresse.sin_addr.s_addr = inet_addr("10.0.0.7");
    adresse.sin_port = htons(4321);
    return Entiers32({ANumero}) + QByteArray(reinterpret_cast<const char*>(&adresse), sizeof adresse);
  };
  FRelais.write(TrameOrdre(CM_DEMANDER_IDENT_CONNEXION, {1, GE_Unique}, demande(81, char(0x5A))));
  FRelais.write(TrameOrdre(CM_DEMANDER_IDENT_CONNEXION, {1, GE_Unique}, demande(82, char(0xA5))));
  ASSERT_TRUE(Attendre([&] { return Nombre() == 4; }));
  const sockaddr_in attendue = AdresseSocketIPv4(0x0A000007, 4321);
  for (int32_t ident : {3, 4}) {
    SCOPED_TRACE(ident);
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FTransport->LireClient(ident, article, client));
    EXPECT_EQ(ComparerAdressesSocket(client.Adresse, attendue), 0);
  }
}

}  // namespace

// The receiving state a handler leaves (its record written several times, a login's transient
// status among them) is the one in force for the connection's next frames, on every loop.
TEST_P(CommunicationTcpServeur, EtatDeReceptionLaisseParUnTraitement) {
  constexpr uint32_t OrdreEtat = 0x777B;
  constexpr uint32_t Petit = 1000;
  FTransport->SetTailleMaxReceptionNonAuthentifie(Petit);
  // Each request names the status the handler leaves after a pass through "not logged in".
  ASSERT_TRUE(FTransport->DeclarerOrdre(
      OrdreEtat, QStringLiteral("ORDRE_ETAT"), 1, 1,
      [&](const sockaddr_in&, const TypeInfosEchange& AOrigine, uint32_t, const void* ADonnees, uint32_t) {
        const bool logue = *static_cast<const char*>(ADonnees) == 'L';
        Modifier(AOrigine.IdentConnexion, [](TypeClientIP& C) { C.Statut = DemandeModif; });
        Modifier(AOrigine.IdentConnexion, [&](TypeClientIP& C) {
          C.Authentifie = true;
          C.Statut = logue ? AutoriseModif : DemandeModif;
        });
        return true;
      }));
  Activer();
  const int32_t a = Connecter(QStringLiteral("a"));
  const QByteArray grand = OctetsIncompressibles(3 * Petit, 3);
  const auto envoyerGrand = [&] {
    const size_t avant = FRecus.size();
    const size_t erreurs = FErreurs.size();
    EXPECT_TRUE(Envoyer(QStringLiteral("a"), OrdreTest, a, GE_Unique, grand).startsWith(QStringLiteral("OK")));
    EXPECT_TRUE(Attendre([&] { return FRecus.size() > avant || FErreurs.size() > erreurs || !FTransport->ClientStocke(a); }));
    return FRecus.size() > avant;
  };
  const auto etat = [&](char AStatut) {
    ASSERT_TRUE(Envoyer(QStringLiteral("a"), OrdreEtat, a, GE_Unique, QByteArray(1, AStatut)).startsWith(QStringLiteral("OK")));
    // Handled once the next small order comes back.
    const size_t avant = FRecus.size();
    ASSERT_TRUE(Envoyer(QStringLiteral("a"), OrdreTest, a, GE_Unique, "p").startsWith(QStringLiteral("OK")));
    ASSERT_TRUE(Attendre([&] { return FRecus.size() > avant; }));
  };
  // Logged in after a transient status: a frame past the small cap is taken.
  etat('L');
  EXPECT_TRUE(envoyerGrand());
  EXPECT_TRUE(FErreurs.empty());
  // Left not logged in: the small cap is in force for what follows.
  etat('N');
  EXPECT_FALSE(envoyerGrand());
}
