/*
 * Tests the TCP transport through TTcpEssai, a subclass that keeps its own table of connections,
 * records the frames, disconnections and broadcasts the base asks for, and answers each hook from
 * a flag the test sets. TLiaison opens a loopback connection and registers the server side with
 * the transport, so the transport's read and write handlers run on real sockets. TLecteurPair
 * decodes what the peer receives. The cases cover partial sends and the send queue, reception and
 * authorisation of network orders, the two network traces, disconnection and nested event loops,
 * long treatments, messages, socket errors, and the eventfd signal of the connection loops. Most
 * cases rely on Attendre letting events run until its predicate holds.
 */
#include "communication_tcp.h"

#include "aide_reseau.h"

#include "boucle_epoll.h"
#include "formatteur.h"
#include "options_librairies.h"
#include "registre.h"
#include "traces_reseau.h"
#include "formatteur_binaire.h"
#include "ordre_reseau.h"
#include "reception_ordres.h"
#include "resultat.h"
#include "tampon_dynamique.h"
#include "trames_reseau.h"

#include "connexions_tcp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives byte i the value (ADebut + 7*i) & 0xFF, so that two transfers can be compared byte for
// byte; for example Motif(3, 11) is 11, 18, 25, and since 7 is odd the pattern only repeats every
// 256 bytes.
QByteArray Motif(int ANombre, int ADebut = 0) {
  // Left uninitialised because the loop writes every byte.
  QByteArray r(ANombre, Qt::Uninitialized);
  for (int i = 0; i < ANombre; ++i) r[i] = char((ADebut + i * 7) & 0xFF);
  return r;
}

// The transport with a small connection table of its own in place of the server's.
class TTcpEssai : public TCommunicationTcp {
 public:
  // One registered socket; copies of an entry share the same two buffers, which are released once
  // per entry by the transport's destructor and not by the entry itself.
  struct TConnexion {
    // A QPointer turns null when the socket is destroyed, which EmettreTrame uses to skip dead
    // entries.
    QPointer<QTcpSocket> Socket;
    int32_t Ident = 0;
    // The Reception queue keeps bytes of a frame that is not yet complete; the Emission queue
    // keeps what the socket's cap did not take.
    TBufferDynamique* Reception = new TBufferDynamique;
    TBufferDynamique* Emission = new TBufferDynamique;
    TypeInfosFluxDonnees Flux;
  };

  // Idents are the position plus one; pointers returned by Par are taken once every connection of
  // a case is added, because a push_back may move the entries.
  std::vector<TConnexion> Connexions;
  // Returned by EstOrdreAutorise for every order; false, the default, makes each order refused.
  bool Autoriser = false;
  // Returned by AutoriserLecture; false stops the transport from reading a socket at all.
  bool LectureAutorisee = true;
  // Counts the calls to EnvoiSurSocketFermee, that is sends tried on a closed socket.
  int Fermetures = 0;
  std::vector<int32_t> Deconnectes;
  std::vector<std::pair<TypeInfosEchange, QByteArray>> Emises;  // the frames, in order
  std::vector<std::pair<TypeInfosEchange, uint8_t>> Diffusions;
  // The last long-treatment state of each connection; operator[] makes an unknown ident start as
  // inactive.
  std::map<int32_t, bool> EtatsConnexions;

  // Deactivation runs while every queue still exists; the two buffers of each entry are released
  // afterwards.
  ~TTcpEssai() override {
    Desactiver(MDA_Aucun, true);
    for (auto& c : Connexions) {
      c.Reception->ReleaseRef();
      c.Emission->ReleaseRef();
    }
  }

  // Registers a socket and wires its readyRead and bytesWritten signals to the base's read and
  // write handlers; the socket is the context object, so Qt drops these connections when it is
  // destroyed.
  int32_t Ajouter(QTcpSocket* ASocket) {
    TConnexion c;
    c.Socket = ASocket;
    // Computed before the push_back, so the first connection gets 1 and ident 0 never matches an
    // entry.
    c.Ident = int32_t(Connexions.size()) + 1;
    InitialiserInfosFlux(c.Flux);
    Connexions.push_back(c);
    QObject::connect(ASocket, &QTcpSocket::readyRead, ASocket, [this, ASocket] { SurLectureSocket(ASocket); });
    QObject::connect(ASocket, &QTcpSocket::bytesWritten, ASocket, [this, ASocket] { SurEcritureSocket(ASocket); });
    return c.Ident;
  }
  // Linear lookups returning nullptr when nothing matches, so callers in the transport get false
  // from GetInfosConnexion for an unknown socket.
  TConnexion* Par(const QTcpSocket* ASocket) {
    for (auto& c : Connexions)
      if (c.Socket == ASocket) return &c;
    return nullptr;
  }
  TConnexion* Par(int32_t AIdent) {
    for (auto& c : Connexions)
      if (c.Ident == AIdent) return &c;
    return nullptr;
  }

  QString GetPortEcoute() override { return QStringLiteral("0"); }
  // As the server does: the host record goes back to the origin.
  bool TraiterDemandeHost(const sockaddr_in&, const TypeInfosEchange& AInfosEchange, uint32_t, const void*,
                          uint32_t) override {
    // Answers the host request on the requester's own connection only; its CM_ENVOYER_HOST answer
    // serves the tests as a marker that the read before it has been handled.
    RepondreDemandeHost(GetDestinataireUnique(AInfosEchange.IdentConnexion));
    return true;
  }
  // Records every frame, then writes it to every live socket for a broadcast, or only to the
  // socket with the matching ident for GE_Unique; a frame for {3, GE_Unique} with no connection 3
  // is recorded and written nowhere, yet still returns true.
  bool EmettreTrame(const TypeInfosEchange& ADestination, const QByteArray& ATrame) override {
    Emises.emplace_back(ADestination, ATrame);
    for (auto& c : Connexions)
      if (c.Socket && (ADestination.Genre != GE_Unique || c.Ident == ADestination.IdentConnexion))
        EnvoyerSurSocket(c.Socket, ATrame);
    return true;
  }
  // Reports a change only when the stored state differs: a first active state for ident 5 returns
  // true, a second identical one false.
  bool ChangerTraitementLongConnexion(const TypeEtatTraitementLong& AEtat, int32_t AIdentConnexion) override {
    bool& etat = EtatsConnexions[AIdentConnexion];
    const bool change = etat != AEtat.EstActif();
    etat = AEtat.EstActif();
    return change;
  }
  // The same rule for the global state, kept in the base's flag so that Desactiver can be seen to
  // clear it.
  bool ChangerTraitementLongGlobal(const TypeEtatTraitementLong& AEtat) override {
    const bool change = GetTraitementLongEnCours() != AEtat.EstActif();
    SetTraitementLongEnCours(AEtat.EstActif());
    return change;
  }
  // Only records the destination and genre; no frame is built, so broadcasts are checked through
  // Diffusions.
  void DiffuserTraitementLong(const TypeInfosEchange& ADestination, const TypeEtatTraitementLong&,
                              uint8_t AGenre) override {
    Diffusions.emplace_back(ADestination, AGenre);
  }
  // Gives the base what it needs for one socket: a host name "poste-N", which appears in protocol
  // error messages, the queue of the asked direction, its flow format and the ident.
  bool GetInfosConnexion(QTcpSocket* ASocket, int ADirection, QString& AHost, TBufferDynamique*& AFile,
                         TypeFormatFlux& AFormat, int32_t& AIdentConnexion) override {
    TConnexion* c = Par(ASocket);
    if (!c) return false;
    AHost = QStringLiteral("poste-%1").arg(c->Ident);
    // Any direction other than DirectionEmission gets the reception queue.
    AFile = ADirection == DirectionEmission ? c->Emission : c->Reception;
    AFormat = c->Flux.Format[ADirection];
    AIdentConnexion = c->Ident;
    return true;
  }
  bool EstOrdreAutorise(int32_t, const QString&, uint32_t, uint32_t) override { return Autoriser; }
  bool AutoriserLecture(const sockaddr_in&, const QString&, int32_t) override { return LectureAutorisee; }
  void EnvoiSurSocketFermee(QTcpSocket*) override { ++Fermetures; }
  // Records the ident first, because after abort the socket closes at once and drops what it had
  // pending.
  void DeconnecterSocket(QTcpSocket* ASocket, TypeModeDeconnexionApplicatif) override {
    if (TConnexion* c = Par(ASocket)) Deconnectes.push_back(c->Ident);
    ASocket->abort();
  }
  // Every connection reports as a client process.
  TypeGenreProcess GetGenreProcessConnexion(int32_t) override { return GP_Client; }
  // Fixed destinations with ident 0, which the long-treatment case compares with what was
  // broadcast.
  TypeInfosEchange GetDestinataireTousLogues() override { return {0, GE_TousLogues}; }
  TypeInfosEchange GetDestinataireTousLoguesAvecBasePubliee() override {
    return {0, GE_TousLoguesAvecBasePublieeDemandee};
  }
  TypeInfosEchange GetDestinatairePresent() override { return {0, GE_TousConnectes}; }
  TypeInfosEchange GetDestinataireUnique(int32_t AIdent) override { return {AIdent, GE_Unique}; }

  using TCommunicationTcp::ViderFileSocket;
};

// A server socket and a peer connected to it over loopback; the server side is a connection of
// the transport.
struct TLiaison {
  // Members are destroyed in reverse order: the peer first, then the server, which deletes the
  // transport's side as its child, so the entry's QPointer becomes null.
  QTcpServer Ecoute;
  QTcpSocket Pair;
  QTcpSocket* Cote = nullptr;  // the transport's side (a child of Ecoute)
  int32_t Ident = 0;

  // Listens on an ephemeral loopback port and waits for both ends before registering the server
  // side; EXPECT is used because a constructor cannot end the test.
  explicit TLiaison(TTcpEssai& ATransport) {
    EXPECT_TRUE(Ecoute.listen(QHostAddress::LocalHost, 0));
    Pair.connectToHost(QHostAddress::LocalHost, Ecoute.serverPort());
    EXPECT_TRUE(Attendre([&] { return Ecoute.hasPendingConnections(); }));
    Cote = Ecoute.nextPendingConnection();
    EXPECT_TRUE(Attendre([&] { return Pair.state() == QAbstractSocket::ConnectedState; }));
    Ident = ATransport.Ajouter(Cote);
  }
};

// What the peer reads: the whole frames, decoded.
struct TLecteurPair {
  // Bytes accumulate across reads, so a frame split over several readyRead signals is decoded once
  // it is whole.
  TBufferDynamique* Tampon = new TBufferDynamique;
  TDecodeurTrames Decodeur;
  std::vector<TypeOrdreDecode> Ordres;
  ~TLecteurPair() { Tampon->ReleaseRef(); }

  void Lire(QTcpSocket& ASocket) {
    // Reads everything the socket holds, then decodes as many whole frames as the buffer now
    // contains.
    Tampon->LireSocket(&ASocket);
    TypeFormatFlux clair;
    for (;;) {
      // The loop stops at the first result that is not a whole order, leaving any partial frame in
      // the buffer for the next read.
      TypeResultatDecodage r = Decodeur.DecoderOrdre(*Tampon, clair);
      if (r.Etat != TypeEtatDecodage::Ordre) break;
      Ordres.push_back(r.Ordre);
    }
  }
};

// A request as a peer writes it: the class name, the synchronous-now flag, no parameter.
QByteArray Requete(const QString& ANomClasse, bool ASynchrone) {
  // Writes the class name then the boolean through a UTF-8 binary formatter; the bytes are read
  // from its QBuffer stream before the formatter is freed.
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  f->CommeFormatter()->WriteString(ANomClasse);
  f->CommeFormatter()->WriteBoolean(ASynchrone);
  const QByteArray r = static_cast<QBuffer*>(f->TCustomFormatter::GetStream())->data();
  f->Liberer();
  return r;
}

// Wraps a request in the network-order envelope, with the fixed values 0x11 and 8 that the
// reception case checks on arrival.
QByteArray EnvoiOrdre(const QString& ANomClasse, const QByteArray& AOrdre, uint8_t AVersion = 1) {
  TypeEnvoiOrdreReseau envoi;
  envoi.Version = AVersion;
  envoi.Destination = {0, GE_Unique};
  envoi.NomClasse = ANomClasse;
  envoi.ValeurA = 0x11;
  envoi.ValeurB = 8;
  envoi.Ordre = AOrdre;
  return envoi.EnOctets();
}

const QString NomOrdreEssai = QStringLiteral("TORDREIDENTIFIANTCONNEXION");

// Each case starts with an active transport; a failed activation stops the case before its body
// runs.
class CommunicationTcp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Transport.Activer(true)); }
  TTcpEssai Transport;
};

// ---------------------------------------------------------------------------------------------------
// Sending: the socket takes what its cap allows, the rest waits in the queue, in order.

TEST_F(CommunicationTcp, EnvoiPartielPuisFileVideeDansLOrdre) {
  TLiaison liaison(Transport);
  // Set after the connection exists; the cap bounds how many bytes the socket may hold before the
  // rest goes to the queue.
  Transport.SetTailleMaxTamponSocket(2048);
  const QByteArray premier = Motif(5000), second = Motif(300, 11);

  EXPECT_TRUE(Transport.EnvoyerSurSocket(liaison.Cote, premier));
  // Of 5000 bytes the socket takes exactly its cap of 2048; the other 2952 wait in the queue.
  EXPECT_EQ(liaison.Cote->bytesToWrite(), 2048);
  TTcpEssai::TConnexion* c = Transport.Par(liaison.Ident);
  EXPECT_EQ(c->Emission->Size(), 5000 - 2048);
  // The socket is full: the second send waits behind the first.
  EXPECT_TRUE(Transport.EnvoyerSurSocket(liaison.Cote, second));
  // The 300 bytes all go behind the 2952 already queued, 3252 in all, and none straight to the
  // socket.
  EXPECT_EQ(c->Emission->Size(), 5000 - 2048 + 300);
  // At most the cap, since the socket may already have passed some bytes to the system.
  EXPECT_LE(liaison.Cote->bytesToWrite(), 2048);

  QByteArray recu;
  // As the peer reads, bytesWritten makes the transport move queued bytes to the socket; receiving
  // the two patterns concatenated proves the order was kept.
  QObject::connect(&liaison.Pair, &QTcpSocket::readyRead, [&] { recu += liaison.Pair.readAll(); });
  ASSERT_TRUE(Attendre([&] { return recu.size() >= premier.size() + second.size(); }));
  EXPECT_EQ(recu, premier + second);
  EXPECT_TRUE(c->Emission->EstVide());
  EXPECT_TRUE(Transport.Deconnectes.empty());
}

TEST_F(CommunicationTcp, FileAuDelaDeSaLimiteDeconnecteSaSeuleConnexion) {
  TLiaison lente(Transport), autre(Transport);
  // 1024 bytes fit in the socket and the queue may hold up to 4000.
  Transport.SetTailleMaxTamponSocket(1024);
  Transport.SetTailleMaxFileEmission(4000);

  EXPECT_TRUE(Transport.EnvoyerSurSocket(lente.Cote, Motif(5000)));
  // 5000 - 1024 = 3976 queued, still under the limit of 4000.
  EXPECT_EQ(Transport.Par(lente.Ident)->Emission->Size(), 5000 - 1024);
  // 3976 + 100 = 4076 would pass the limit: the send is refused and the connection is dropped.
  EXPECT_FALSE(Transport.EnvoyerSurSocket(lente.Cote, Motif(100)));
  EXPECT_EQ(Transport.Deconnectes, std::vector<int32_t>{lente.Ident});

  // The other connection is still served.
  QByteArray recu;
  QObject::connect(&autre.Pair, &QTcpSocket::readyRead, [&] { recu += autre.Pair.readAll(); });
  // 3000 bytes on the other connection are accepted even though the slow one was dropped.
  EXPECT_TRUE(Transport.EnvoyerSurSocket(autre.Cote, Motif(3000)));
  ASSERT_TRUE(Attendre([&] { return recu.size() >= 3000; }));
  EXPECT_EQ(recu, Motif(3000));
}

TEST_F(CommunicationTcp, EnvoiSurSocketFermeeNeMetRienEnFile) {
  TLiaison liaison(Transport);
  // Closing the transport's side first makes the next send find a closed socket.
  liaison.Cote->abort();
  EXPECT_FALSE(Transport.EnvoyerSurSocket(liaison.Cote, Motif(100)));
  // The closed socket is reported once through EnvoiSurSocketFermee, and the bytes are not queued.
  EXPECT_EQ(Transport.Fermetures, 1);
  EXPECT_TRUE(Transport.Par(liaison.Ident)->Emission->EstVide());
}

TEST_F(CommunicationTcp, ViderFileSocketDonneToutAuSocket) {
  TLiaison liaison(Transport);
  // With a cap of 1024, 8976 of the 10000 bytes stay in the queue.
  Transport.SetTailleMaxTamponSocket(1024);
  EXPECT_TRUE(Transport.EnvoyerSurSocket(liaison.Cote, Motif(10000)));
  EXPECT_FALSE(Transport.Par(liaison.Ident)->Emission->EstVide());
  // Hands the whole queue to the socket at once, past the cap, which is why the queue is empty
  // right after.
  Transport.ViderFileSocket(liaison.Cote);
  EXPECT_TRUE(Transport.Par(liaison.Ident)->Emission->EstVide());
  QByteArray recu;
  QObject::connect(&liaison.Pair, &QTcpSocket::readyRead, [&] { recu += liaison.Pair.readAll(); });
  ASSERT_TRUE(Attendre([&] { return recu.size() >= 10000; }));
  EXPECT_EQ(recu, Motif(10000));
}

// ---------------------------------------------------------------------------------------------------
// Receiving network orders over a real connection.

struct TCasOrdre {
  const char* Nom;
  // The bytes carried by a CM_ENVOYER_OrdreReseau frame.
  QByteArray Charge;        // the CM_ENVOYER_OrdreReseau payload
  bool Autorise;
  int OrdresRecus;          // SurOrdreRecu calls
  bool ReponseAttendue;     // a forced-exception answer comes back
  int ErreursProtocole;
};

class CommunicationTcpOrdres : public CommunicationTcp, public ::testing::WithParamInterface<int> {};

// Built on each call, which keeps the test, the instance count and the names reading the same
// table.
std::vector<TCasOrdre> CasOrdres() {
  // A whole envelope whose last 3 bytes are dropped.
  QByteArray tronque = EnvoiOrdre(NomOrdreEssai, Requete(NomOrdreEssai, true));
  tronque.chop(3);  // N names more bytes than follow
  // Authorised orders reach SurOrdreRecu; a refused synchronous one, an unreadable request and an
  // unknown class each get one forced answer; a refused asynchronous one gets none; version 2 is
  // neither passed on nor answered; a truncated envelope gives one protocol error.
  return {
      {"AutoriseTransmis", EnvoiOrdre(NomOrdreEssai, Requete(NomOrdreEssai, true)), true, 1, false, 0},
      {"SynchroneRefuseRecoitException", EnvoiOrdre(NomOrdreEssai, Requete(NomOrdreEssai, true)), false, 0, true, 0},
      {"AsynchroneRefuseSansReponse", EnvoiOrdre(NomOrdreEssai, Requete(NomOrdreEssai, false)), false, 0, false, 0},
      {"IllisibleCompteCommeAttente", EnvoiOrdre(NomOrdreEssai, QByteArray("\x05zz", 3)), false, 0, true, 0},
      {"ClasseInconnueCompteCommeAttente", EnvoiOrdre(QStringLiteral("TINCONNUE"), Requete(QStringLiteral("TINCONNUE"), false)),
       false, 0, true, 0},
      {"Version2Ignoree", EnvoiOrdre(NomOrdreEssai, Requete(NomOrdreEssai, true), 2), true, 0, false, 0},
      {"LongueurIncoherenteSignalee", tronque, true, 0, false, 1},
  };
}

TEST_P(CommunicationTcpOrdres, Reception) {
  // A copy of the case whose index is the parameter.
  const TCasOrdre cas = CasOrdres()[GetParam()];
  SCOPED_TRACE(cas.Nom);
  TLiaison liaison(Transport);
  // Set after the connection is added, before any frame is written.
  Transport.Autoriser = cas.Autorise;
  struct TRecu {
    QString Nom;
    uint32_t A, B;
    QByteArray Ordre;
    TypeInfosEchange Origine;
  };
  std::vector<TRecu> recus;
  // Keeps what the transport passes for each order it lets through, and checks that it names
  // itself as the sender.
  Transport.SurOrdreRecu = [&](TCommunicationTcp* ASender, const sockaddr_in&, const TypeInfosEchange& AOrigine,
                               const QString& ANom, uint32_t A, uint32_t B, QByteArrayView AOrdre) {
    EXPECT_EQ(ASender, &Transport);
    recus.push_back({ANom, A, B, AOrdre.toByteArray(), AOrigine});
  };
  std::vector<QString> erreurs;
  // Keeps each error as "machine|reason" to compare with one expected string.
  Transport.SurErreurProtocole = [&](const sockaddr_in&, const QString& AMachine, const QString& ARaison) {
    erreurs.push_back(AMachine + QLatin1Char('|') + ARaison);
  };

  // The order, then a host request as a marker that the read was dispatched whole.
  liaison.Pair.write(TrameOrdre(CM_ENVOYER_OrdreReseau, {liaison.Ident, GE_Unique}, cas.Charge));
  liaison.Pair.write(TrameOrdre(CM_DEMANDER_HOST, {liaison.Ident, GE_Unique}, QByteArray()));
  TLecteurPair lecteur;
  // Connected after the writes: the reads only happen once the event loop runs inside Attendre.
  QObject::connect(&liaison.Pair, &QTcpSocket::readyRead, [&] { lecteur.Lire(liaison.Pair); });
  // The host request's answer comes after anything the order made the transport send.
  ASSERT_TRUE(Attendre([&] {
    for (const auto& o : lecteur.Ordres)
      if (o.OrdreID == CM_ENVOYER_HOST) return true;
    return false;
  }));

  // ASSERT so that the checks below never index an empty vector.
  ASSERT_EQ(int(recus.size()), cas.OrdresRecus);
  if (cas.OrdresRecus) {
    EXPECT_EQ(recus[0].Nom, NomOrdreEssai);
    EXPECT_EQ(recus[0].A, 0x11u);
    EXPECT_EQ(recus[0].B, 8u);
    // The order is handed on without its envelope: exactly the request bytes that were wrapped.
    EXPECT_EQ(recus[0].Ordre, Requete(NomOrdreEssai, true));
    EXPECT_EQ(recus[0].Origine, (TypeInfosEchange{liaison.Ident, GE_Unique}));
  }
  ASSERT_EQ(int(erreurs.size()), cas.ErreursProtocole);
  if (!erreurs.empty()) {
    // The machine comes from GetInfosConnexion and the count is the size of the whole payload as
    // written, three bytes short for the truncated case.
    EXPECT_EQ(erreurs[0], QStringLiteral("poste-%1|Ordre réseau mal formé (%2 octets)")
                              .arg(liaison.Ident)
                              .arg(cas.Charge.size()));
  }

  std::vector<TypeOrdreDecode> reponses;
  for (const auto& o : lecteur.Ordres)
    if (o.OrdreID == CM_REPONDRE_OrdreReseau) reponses.push_back(o);
  // At most one answer, and only for the cases that expect a forced one.
  ASSERT_EQ(reponses.size(), cas.ReponseAttendue ? 1u : 0u);
  if (!cas.ReponseAttendue) return;
  TypeReponseOrdreReseau reponse;
  ASSERT_TRUE(TypeReponseOrdreReseau::Lire(reponses[0].Donnees, reponse));
  // Sent under the class name of the exception order the bytes hold, which raises at the peer.
  EXPECT_EQ(reponse.NomClasse.Texte(), QStringLiteral("TORDREDECLENCHEREXCEPTION"));
  // The answer, read as the reply to an identifier order, must raise an exception with the message
  // below; getting through without one is a failure.
  auto ordre = CreerOrdre<TOrdreIdentifiantConnexion>();
  TRef<IResultat> resultat;
  try {
    LireReponseOrdre(reponse.Ordre.toByteArray(), ordre.get(), resultat);
    ADD_FAILURE() << "aucune exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral(" Réponse forcée sur requete non autorisée"));
  }
}

// One instance per table row, each named after its row so that a failure names its case.
INSTANTIATE_TEST_SUITE_P(Cas, CommunicationTcpOrdres, ::testing::Range(0, int(CasOrdres().size())),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return std::string(CasOrdres()[AInfo.param].Nom);
                         });

// The network's two traces, named after the program, at the levels of the registry value and of
// the libraries' option: a refused synchronous order that arrives in three reads is traced as a
// frame received (Reseau), as a serialised order with the time it took to arrive whole, from its
// first read (TraceTempsTransfertFlux), and its forced answer as a frame sent.
namespace {
// Both network traces at level 1, in a temporary folder, for the life of the object; the lines of
// one trace without the date in front of each.
struct TTracesEssai {
  // Also keeps the former environment value and option, restored by the destructor; a null
  // QByteArray means the variable was unset.
  QTemporaryDir Dossier;
  QByteArray Machine = qgetenv("ORB_REGISTRE_MACHINE");
  uint32_t Option = OptionsLibrairies().reseau.TraceChargementBase;
  TTracesEssai() {
    // Points the registry's machine variable at a file of the temporary folder before the value is
    // written, so the write and the traces stay in that folder.
    qputenv("ORB_REGISTRE_MACHINE", Dossier.filePath(QStringLiteral("machine")).toLocal8Bit());
    TRegistre registre;
    registre.FPath = QStringLiteral("Software\\Velmora\\Traces");
    // Level 1: the case checks that level 1 is active and level 2 is not.
    registre.EcrireMachineClefInt(QStringLiteral("Reseau"), 1);
    OptionsLibrairies().reseau.TraceChargementBase = 1;
    // The trace files drop the ".exe": Lignes opens "bin/orbalis-controleur" plus the suffix.
    CreerTracesReseau(Dossier.filePath(QStringLiteral("bin/orbalis-controleur.exe")));
  }
  // Frees the traces before restoring the environment and the option it changed.
  ~TTracesEssai() {
    LibererTracesReseau();
    Machine.isNull() ? qunsetenv("ORB_REGISTRE_MACHINE") : qputenv("ORB_REGISTRE_MACHINE", Machine);
    OptionsLibrairies().reseau.TraceChargementBase = Option;
  }
  // Splits on CRLF, skips empty lines and drops everything through the first " : ", so "date :
  // Trace activée (1)." gives "Trace activée (1)."; a line without " : " loses its first two
  // characters (-1 + 3).
  QStringList Lignes(const QString& AFin) const {
    QFile f(Dossier.filePath(QStringLiteral("bin/orbalis-controleur") + AFin));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    QStringList r;
    // Read as UTF-8 because the lines hold accented text.
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      r << l.mid(l.indexOf(QStringLiteral(" : ")) + 3);
    return r;
  }
};
// Whether the peer has read the forced answer to its refused order.
bool ReponseForceeRecue(const TLecteurPair& ALecteur) {
  // True once the peer has decoded any CM_REPONDRE_OrdreReseau frame.
  for (const auto& o : ALecteur.Ordres)
    if (o.OrdreID == CM_REPONDRE_OrdreReseau) return true;
  return false;
}
}  // namespace

TEST_F(CommunicationTcp, TracesReseauEtTempsTransfertFlux) {
  TTracesEssai traces;
  ASSERT_TRUE(traces.Dossier.isValid());
  // The registry value gives level 1 and nothing above it.
  EXPECT_TRUE(trace_reseau::Active(NomTraceReseau, 1));
  EXPECT_FALSE(trace_reseau::Active(NomTraceReseau, 2));

  TLiaison liaison(Transport);
  // The 5000 extra bytes make the frame long enough to arrive in three writes.
  const QByteArray charge = EnvoiOrdre(NomOrdreEssai, Requete(NomOrdreEssai, true) + Motif(5000));
  const QByteArray trame = TrameOrdre(CM_ENVOYER_OrdreReseau, {liaison.Ident, GE_Unique}, charge);
  TLecteurPair lecteur;
  QObject::connect(&liaison.Pair, &QTcpSocket::readyRead, [&] { lecteur.Lire(liaison.Pair); });
  // 100 bytes are not a whole frame: the transport keeps them in the reception queue, which the
  // wait checks.
  liaison.Pair.write(trame.left(100));
  // Waiting until exactly 100 bytes are queued ensures the first read happened before the clock is
  // sampled.
  ASSERT_TRUE(Attendre([&] { return Transport.Par(liaison.Ident)->Reception->Size() == 100; }));
  // The steady clock moves on before the second part, which completes nothing: the order is timed
  // from its first read, at least this long before the last.
  constexpr qint64 Ecart = 20;
  const qint64 premiere = plateforme::TBoucleEpoll::MaintenantMs();
  ASSERT_TRUE(Attendre([&] { return plateforme::TBoucleEpoll::MaintenantMs() >= premiere + Ecart; }));
  liaison.Pair.write(trame.mid(100, 100));
  ASSERT_TRUE(Attendre([&] { return Transport.Par(liaison.Ident)->Reception->Size() == 200; }));
  // The rest completes the order; Autoriser is false by default, so the synchronous order is
  // refused and answered.
  liaison.Pair.write(trame.mid(200));
  ASSERT_TRUE(Attendre([&] { return ReponseForceeRecue(lecteur); }));

  const QStringList reseau = traces.Lignes(QStringLiteral(".Reseau.traces"));
  // Exactly three lines: activation, the frame received, the answer sent; the partial reads add
  // none.
  ASSERT_EQ(reseau.size(), 3) << reseau.join(u'|').toStdString();
  EXPECT_EQ(reseau[0], QStringLiteral("Trace activée (1)."));
  // The order id is written in base 16 and the size is the payload's, without the frame header.
  EXPECT_EQ(reseau[1], QStringLiteral("TCP #%1 : reçu de 127.0.0.1 : CM_ENVOYER_OrdreReseau (%2), %3 octets")
                           .arg(liaison.Ident)
                           .arg(CM_ENVOYER_OrdreReseau, 0, 16)
                           .arg(charge.size()));
  // Only the start is compared, since the rest of the line depends on the answer's size.
  EXPECT_TRUE(reseau[2].startsWith(QStringLiteral("TCP #%1 : émis (genre %2) : CM_REPONDRE_OrdreReseau (%3), ")
                                       .arg(liaison.Ident)
                                       .arg(int(GE_Unique))
                                       .arg(CM_REPONDRE_OrdreReseau, 0, 16)))
      << reseau[2].toStdString();
  // Two lines: activation and the one order timed.
  const QStringList temps = traces.Lignes(QStringLiteral(".TempsTransfertFlux.traces"));
  ASSERT_EQ(temps.size(), 2) << temps.join(u'|').toStdString();
  EXPECT_EQ(temps[0], QStringLiteral("Trace activée (1)."));
  // Anchored both ends, with the milliseconds captured.
  const QString motif = QStringLiteral("^Ordre réseau %1 reçu de #%2 : %3 octets en (\\d+) ms$")
                            .arg(NomOrdreEssai)
                            .arg(liaison.Ident)
                            .arg(charge.size());
  const QRegularExpressionMatch ligne = QRegularExpression(motif).match(temps[1]);
  ASSERT_TRUE(ligne.hasMatch()) << temps[1].toStdString();
  // Timed from the first read, so at least the 20 ms waited between the first and second parts.
  EXPECT_GE(ligne.captured(1).toLongLong(), Ecart) << temps[1].toStdString();

  // An order without data is said to hold no byte, in the singular.
  liaison.Pair.write(TrameOrdre(CM_DEMANDER_HOST, {liaison.Ident, GE_Unique}, QByteArray()));
  ASSERT_TRUE(Attendre([&] {
    for (const auto& o : lecteur.Ordres)
      if (o.OrdreID == CM_ENVOYER_HOST) return true;
    return false;
  }));
  // The fourth line is the host request; the sent answer may add more.
  const QStringList hote = traces.Lignes(QStringLiteral(".Reseau.traces"));
  // GE so that lines after the fourth are allowed.
  ASSERT_GE(hote.size(), 4) << hote.join(u'|').toStdString();
  EXPECT_EQ(hote[3], QStringLiteral("TCP #%1 : reçu de 127.0.0.1 : CM_DEMANDER_HOST (%2), 0 octet")
                         .arg(liaison.Ident)
                         .arg(CM_DEMANDER_HOST, 0, 16));

  // Freed, the traces take no more lines.
  LibererTracesReseau();
  // After the free, no level is active, not even 0, for either trace.
  EXPECT_FALSE(trace_reseau::Active(NomTraceReseau, 0));
  EXPECT_FALSE(trace_reseau::Active(NomTraceTempsTransfertFlux, 0));
}

// What a peer names itself is escaped in the protocol errors' trace lines, with their reason: a
// line break in them forges no line.
TEST_F(CommunicationTcp, TracesEchappentLeTexteDuPair) {
  TTracesEssai traces;
  ASSERT_TRUE(traces.Dossier.isValid());
  // A CR LF followed by text shaped like a trace line, to check that it cannot start a new line.
  const QString faux = QStringLiteral("\r\n14/12/2026 10:00:00 : Trace activée (9).");
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Called directly with a loopback address, so no connection is needed.
  Transport.SignalerErreurProtocole(adresse, QStringLiteral("PC") + faux, QStringLiteral("raison") + faux);

  // The expected escape: the CR LF pair becomes a backslash followed by n, and the rest stays as
  // it is.
  const QString echappe = QStringLiteral("\\n14/12/2026 10:00:00 : Trace activée (9).");
  const QStringList reseau = traces.Lignes(QStringLiteral(".Reseau.traces"));
  ASSERT_EQ(reseau.size(), 2) << reseau.join(u'|').toStdString();
  // Both the machine name and the reason are escaped.
  EXPECT_EQ(reseau[1], QStringLiteral("TCP : erreur de protocole de 127.0.0.1 (PC%1) : raison%1").arg(echappe));
}

// The class name a peer gives its order is escaped in the transfer-time trace: a line break in it
// forges no line.
TEST_F(CommunicationTcp, TempsTransfertEchappeLeNomDeClasseDuPair) {
  TTracesEssai traces;
  ASSERT_TRUE(traces.Dossier.isValid());
  const QString faux = QStringLiteral("\r\n14/12/2026 10:00:00 : Trace activée (9).");
  TLiaison liaison(Transport);
  // The forged class name goes in the envelope, while the request inside names the test order.
  const QByteArray charge = EnvoiOrdre(QStringLiteral("TORDRE") + faux, Requete(NomOrdreEssai, true));
  TLecteurPair lecteur;
  QObject::connect(&liaison.Pair, &QTcpSocket::readyRead, [&] { lecteur.Lire(liaison.Pair); });
  liaison.Pair.write(TrameOrdre(CM_ENVOYER_OrdreReseau, {liaison.Ident, GE_Unique}, charge));
  ASSERT_TRUE(Attendre([&] { return ReponseForceeRecue(lecteur); }));

  const QStringList temps = traces.Lignes(QStringLiteral(".TempsTransfertFlux.traces"));
  ASSERT_EQ(temps.size(), 2) << temps.join(u'|').toStdString();
  // The order is refused and answered like any other, and its timing line carries the escaped
  // name.
  EXPECT_TRUE(temps[1].startsWith(
      QStringLiteral("Ordre réseau TORDRE\\n14/12/2026 10:00:00 : Trace activée (9). reçu de #%1 : ").arg(liaison.Ident)))
      << temps[1].toStdString();
}

TEST(TracesReseau, FichierNommeDApresLeProgramme) {
  const struct {
    const char* Programme;
    const char* Fichier;
  } cas[] = {
      {"/opt/orbalis/orbalis-controleur", "/opt/orbalis/orbalis-controleur.Reseau.traces"},
      {"/opt/orbalis/Controleur.exe", "/opt/orbalis/Controleur.Reseau.traces"},
      {"/opt/orb.alis/Controleur.v2.exe", "/opt/orb.alis/Controleur.v2.Reseau.traces"},
  };
  // Only a final ".exe" is dropped before the suffix; dots in the folder or in the rest of the
  // name stay.
  for (const auto& c : cas)
    EXPECT_EQ(FichierTraceProgramme(QString::fromUtf8(c.Programme), QStringLiteral(".Reseau.traces")),
              QString::fromUtf8(c.Fichier));
}

TEST_F(CommunicationTcp, DeconnexionArreteLeDecodageJusquALaLectureSuivante) {
  TLiaison liaison(Transport);
  // Each call to the disconnection handler with its ident, cause and parameter.
  std::vector<std::tuple<int32_t, TypeModeDeconnexionApplicatif, double>> appels;
  Transport.OnDeconnexionApplicatif = [&](TCommunicationTcp*, int32_t AIdent, TypeModeDeconnexionApplicatif ACause,
                                          double AParam) { appels.emplace_back(AIdent, ACause, AParam); };
  int hosts = 0;
  Transport.SurRemplirHost = [&](TCommunicationIp*, int32_t, TypeEnvoiHostServeur&) { ++hosts; };

  TypeDonneesDeconnexion d;
  d.Mode = MDA_ArretFonctionServeur;
  // A parameter that the handler must receive unchanged, compared exactly.
  d.Parametre = 59.0 / 86400;
  // Both frames in one write: the one behind the disconnection waits.
  liaison.Pair.write(TrameOrdre(CM_DECONNEXION, {liaison.Ident, GE_Unique}, d.EnOctets()) +
                     TrameOrdre(CM_DEMANDER_HOST, {liaison.Ident, GE_Unique}, QByteArray()));
  // Waits for the disconnection to be handled.
  ASSERT_TRUE(Attendre([&] { return !appels.empty(); }));
  // One more pass of events so that any further decoding would have happened by now.
  QCoreApplication::processEvents();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(std::get<0>(appels[0]), liaison.Ident);
  EXPECT_EQ(std::get<1>(appels[0]), MDA_ArretFonctionServeur);
  EXPECT_EQ(std::get<2>(appels[0]), 59.0 / 86400);
  // The host request written behind the disconnection was not handled.
  EXPECT_EQ(hosts, 0);
  // Its bytes still wait in the reception queue.
  EXPECT_GT(Transport.Par(liaison.Ident)->Reception->Size(), 0);

  // The next read goes on with what waited.
  liaison.Pair.write(TrameOrdre(CM_DEMANDER_HOST, {liaison.Ident, GE_Unique}, QByteArray()));
  // The next read decodes both the waiting request and the new one: two host answers, and still
  // one disconnection.
  ASSERT_TRUE(Attendre([&] { return hosts == 2; }));
  EXPECT_EQ(appels.size(), 1u);
}

TEST_F(CommunicationTcp, OctetsArrivesPendantUneBoucleImbriqueeSontLus) {
  TLiaison liaison(Transport);
  int hosts = 0;
  Transport.SurRemplirHost = [&](TCommunicationIp*, int32_t, TypeEnvoiHostServeur&) { ++hosts; };
  // An order id declared by the case itself.
  constexpr uint32_t OrdreAttente = 0x7777;
  // A handler that waits in a nested event loop while the peer sends a further frame.
  Transport.DeclarerOrdre(OrdreAttente, QStringLiteral("ATTENTE"), 0, 0,
                          [&](const sockaddr_in&, const TypeInfosEchange&, uint32_t, const void*, uint32_t) {
                            // The peer sends a host request while the handler is still running.
                            liaison.Pair.write(TrameOrdre(CM_DEMANDER_HOST, {liaison.Ident, GE_Unique}, QByteArray()));
                            // The handler only returns once those bytes are pending on the
                            // transport's socket, so they arrived while the order was being
                            // handled.
                            EXPECT_TRUE(Attendre([&] { return liaison.Cote->bytesAvailable() > 0; }));
                            return true;
                          });
  liaison.Pair.write(TrameOrdre(OrdreAttente, {liaison.Ident, GE_Unique}, QByteArray()));
  // The bytes that arrived during the handler must still be decoded and the host answered once.
  ASSERT_TRUE(Attendre([&] { return hosts == 1; }));
}

TEST_F(CommunicationTcp, LectureRefuseeNeDecodeRien) {
  TLiaison liaison(Transport);
  // Every read is then refused.
  Transport.LectureAutorisee = false;
  int hosts = 0;
  Transport.SurRemplirHost = [&](TCommunicationIp*, int32_t, TypeEnvoiHostServeur&) { ++hosts; };
  liaison.Pair.write(TrameOrdre(CM_DEMANDER_HOST, {liaison.Ident, GE_Unique}, QByteArray()));
  ASSERT_TRUE(Attendre([&] { return liaison.Cote->bytesAvailable() > 0; }));
  // Gives the transport's readyRead a chance to run after the bytes are there.
  QCoreApplication::processEvents();
  EXPECT_EQ(hosts, 0);
  // A refused read moves nothing into the reception queue.
  EXPECT_TRUE(Transport.Par(liaison.Ident)->Reception->EstVide());
}

TEST_F(CommunicationTcp, ReponseTransmiseAuComposant) {
  TypeReponseOrdreReseau reponse;
  reponse.NomClasse = NomOrdreEssai;
  // The inner order bytes that SurReponseRecue must receive apart.
  const QByteArray ordre("\x01\x02\x03", 3);
  reponse.Ordre = ordre;
  const QByteArray charge = reponse.EnOctets();
  int appels = 0;
  // Receives the origin, the whole answer payload and the inner order separately.
  Transport.SurReponseRecue = [&](const TypeInfosEchange& AOrigine, QByteArrayView APayload, QByteArrayView AReponse) {
    ++appels;
    EXPECT_EQ(AOrigine, (TypeInfosEchange{7, GE_Unique}));
    EXPECT_EQ(APayload.toByteArray(), charge);
    EXPECT_EQ(AReponse.toByteArray(), ordre);
  };
  const sockaddr_in adresse = AdresseSocketIPv4(0x7F000001, 1);
  // An empty host name, with the answer handed in as an order of genre CM_REPONDRE_OrdreReseau.
  EXPECT_TRUE(Transport.TraiterOrdreReseau(adresse, QString(), uint32_t(charge.size()), charge.constData(),
                                           CM_REPONDRE_OrdreReseau, {7, GE_Unique}));
  EXPECT_EQ(appels, 1);
}

// ---------------------------------------------------------------------------------------------------
// Long treatments, messages, login requests, socket errors, life.

TEST(EtatTraitementLong, OctetsEtControles) {
  TypeEtatTraitementLong etat;
  etat.Active = 1;
  etat.InfosDemandeur = QStringLiteral("Gé");
  const QByteArray o = etat.EnOctets();
  // The encoding has a fixed size: a two-character text is padded with zeros to 403 bytes.
  ASSERT_EQ(o.size(), 403);
  EXPECT_EQ(o.left(7), QByteArray("\x01\x02\x00G\x00\xE9\x00", 7));
  EXPECT_EQ(o.mid(7), QByteArray(396, '\0'));
  TypeEtatTraitementLong lu;
  ASSERT_TRUE(TypeEtatTraitementLong::Lire(o, lu));
  EXPECT_TRUE(lu.EstActif());
  EXPECT_EQ(lu.InfosDemandeur.Texte(), QStringLiteral("Gé"));

  QByteArray trop = o;
  // The second byte is changed to 201, which makes Lire reject the record.
  trop[1] = char(201);
  EXPECT_FALSE(TypeEtatTraitementLong::Lire(trop, lu));
  // Lire rejects a record one byte short or one byte too long.
  EXPECT_FALSE(TypeEtatTraitementLong::Lire(o.left(402), lu));
  EXPECT_FALSE(TypeEtatTraitementLong::Lire(o + '\0', lu));
}

TEST_F(CommunicationTcp, ChangerTraitementLongSignaleEtDiffuseSeulementUnChangement) {
  // The state and genre of each change the transport signals.
  std::vector<std::pair<bool, uint8_t>> signales;
  Transport.SurChangementTraitementLong = [&](TCommunicationTcp*, const TypeEtatTraitementLong& AEtat, uint8_t AGenre) {
    signales.emplace_back(AEtat.EstActif(), AGenre);
  };
  TypeEtatTraitementLong actif;
  actif.Active = 1;
  struct {
    uint8_t Genre;
    int32_t Ident;
    bool Change;
    TypeInfosEchange Destination;
  } cas[] = {
      {GenreTraitementLongGlobal, 0, true, {0, GE_TousLogues}},
      {GenreTraitementLongGlobal, 0, false, {}},
      {GenreTraitementLongConnexion, 5, true, {5, GE_Unique}},
      {GenreTraitementLongConnexion, 5, false, {}},
      {GenreTraitementLongConnexion, 0, true, {0, GE_TousConnectes}},
  };
  // Each row either changes the state or repeats it; only changes are signalled and broadcast, so
  // both counts grow together.
  size_t attendus = 0;
  for (const auto& c : cas) {
    // Global first, then connection 5 twice, then connection 0, which is broadcast to every
    // connected peer instead of to one.
    Transport.ChangerTraitementLong(actif, c.Genre, c.Ident);
    if (c.Change) ++attendus;
    ASSERT_EQ(signales.size(), attendus);
    ASSERT_EQ(Transport.Diffusions.size(), attendus);
    if (!c.Change) continue;
    EXPECT_EQ(signales.back(), std::make_pair(true, c.Genre));
    EXPECT_EQ(Transport.Diffusions.back().first, c.Destination);
  }
  // Left active by the first row; deactivation clears it.
  EXPECT_TRUE(Transport.GetTraitementLongEnCours());
  Transport.Desactiver(MDA_Aucun);
  EXPECT_FALSE(Transport.GetTraitementLongEnCours());
}

TypeOrdreDecode Decoder(const QByteArray& ATrame) {
  // A fresh buffer for one frame, released once the frame is decoded.
  TBufferDynamique* b = new TBufferDynamique;
  b->Put(ATrame.constData(), ATrame.size());
  TDecodeurTrames decodeur;
  // A default flow format, as the transport uses for these frames.
  TypeResultatDecodage r = decodeur.DecoderOrdre(*b, TypeFormatFlux());
  b->ReleaseRef();
  EXPECT_EQ(r.Etat, TypeEtatDecodage::Ordre) << r.Erreur.toStdString();
  return r.Ordre;
}

TEST_F(CommunicationTcp, MessageServeurEtDemandeLogin) {
  // 423 bytes are refused before any frame is emitted.
  EXPECT_FALSE(Transport.EnvoyerMessageServeur({3, GE_Unique}, QByteArray(423, 'm')));
  EXPECT_TRUE(Transport.Emises.empty());
  // 424 bytes are accepted and the data travels unchanged in a CM_ENVOYER_MESSAGE frame.
  EXPECT_TRUE(Transport.EnvoyerMessageServeur({3, GE_Unique}, QByteArray(424, 'm')));
  ASSERT_EQ(Transport.Emises.size(), 1u);
  TypeOrdreDecode o = Decoder(Transport.Emises[0].second);
  EXPECT_EQ(o.OrdreID, CM_ENVOYER_MESSAGE);
  EXPECT_EQ(o.Donnees, QByteArray(424, 'm'));

  // The second argument becomes the destination ident; the first and third are written as 32-bit
  // little-endian values, in that order.
  EXPECT_TRUE(Transport.TransmettreDemandeLogin(0x01020304, 9, 5));
  ASSERT_EQ(Transport.Emises.size(), 2u);
  EXPECT_EQ(Transport.Emises[1].first, (TypeInfosEchange{9, GE_Unique}));
  o = Decoder(Transport.Emises[1].second);
  EXPECT_EQ(o.OrdreID, CM_DEMANDER_LOGIN);
  EXPECT_EQ(o.Donnees, QByteArray("\x04\x03\x02\x01\x05\x00\x00\x00", 8));
}

TEST_F(CommunicationTcp, ErreurSocketIgnoreeSansObjetSocketSinonConfieeAuGestionnaire) {
  int appels = 0;
  bool effacer = false;
  Transport.SurErreurSocket = [&](TCommunicationTcp*, QTcpSocket*, TypeGenreErreurSocket AGenre, int& ACode) {
    ++appels;
    EXPECT_EQ(AGenre, TypeGenreErreurSocket::Deconnexion);
    if (effacer) ACode = 0;
  };
  // Without a socket object the error is ignored: code 0, no handler call.
  EXPECT_EQ(Transport.SurErreurSocketClient(nullptr, QAbstractSocket::RemoteHostClosedError), 0);
  EXPECT_EQ(appels, 0);
  EXPECT_EQ(Transport.GetCodeErreur(), 0);

  // With a socket the handler runs and the returned code is nonzero and stored.
  Transport.CreerSocket();
  EXPECT_NE(Transport.SurErreurSocketClient(nullptr, QAbstractSocket::RemoteHostClosedError), 0);
  EXPECT_EQ(appels, 1);
  EXPECT_NE(Transport.GetCodeErreur(), 0);
  EXPECT_EQ(Transport.GetErreurEvenement(), TypeGenreErreurSocket::Deconnexion);
  effacer = true;
  // A handler that sets the code to 0 makes the call return 0 and clears the stored code.
  EXPECT_EQ(Transport.SurErreurSocketClient(nullptr, QAbstractSocket::RemoteHostClosedError), 0);
  EXPECT_EQ(Transport.GetCodeErreur(), 0);
  // After freeing, the transport reports no socket.
  Transport.LibererSocket();
  EXPECT_FALSE(Transport.GetSocketExiste());
}

TEST(CommunicationTcpVie, OrdresDeclaresEtTemporisation) {
  TTcpEssai transport;
  // No fixture here: the transport is checked before any activation.
  EXPECT_EQ(transport.GetNomProtocole(), QStringLiteral("TCP"));
  TypeOrdreReseau ordre;
  ASSERT_TRUE(transport.ChercherOrdre(CM_ENVOYER_OrdreReseau, ordre));
  // Both network-order frames have a declared minimum size and the frame size maximum.
  EXPECT_EQ(ordre.TailleMin, 277u);
  EXPECT_EQ(ordre.TailleMax, TailleMaxTrame);
  ASSERT_TRUE(transport.ChercherOrdre(CM_REPONDRE_OrdreReseau, ordre));
  EXPECT_EQ(ordre.TailleMin, 262u);
  EXPECT_EQ(ordre.TailleMax, TailleMaxTrame);
  // The 60000 ms timer exists from construction but runs only once armed.
  EXPECT_FALSE(transport.GetTimerTemporisation()->isActive());
  EXPECT_EQ(transport.GetTimerTemporisation()->interval(), 60000);

  // With the flag, a send leaves the timer running; deactivation stops it.
  ASSERT_TRUE(transport.Activer(true));
  // The timer flag is set before the send, and after activation.
  transport.SetTemporisationTcpActive(true);
  TLiaison liaison(transport);
  EXPECT_TRUE(transport.EnvoyerSurSocket(liaison.Cote, Motif(10)));
  // With the flag, a send leaves the timer running.
  EXPECT_TRUE(transport.GetTimerTemporisation()->isActive());
  EXPECT_TRUE(transport.Desactiver(MDA_Aucun));
  EXPECT_FALSE(transport.GetTimerTemporisation()->isActive());
}

}  // namespace

namespace {

// The peer resets the connection while a large send is half written (its socket closed with a zero
// linger: the system answers with a reset). The failure reaches no other connection, raises no
// signal, and what is sent afterwards on the dead socket is refused, not queued behind data that
// will never leave.
TEST_F(CommunicationTcp, PairQuiCoupeAuMilieuDUnEnvoi) {
  TLiaison coupee(Transport), autre(Transport);
  Transport.SetTailleMaxTamponSocket(4096);
  // 200000 bytes against a cap of 4096 leaves most of them queued.
  EXPECT_TRUE(Transport.EnvoyerSurSocket(coupee.Cote, Motif(200000)));
  TTcpEssai::TConnexion* c = Transport.Par(coupee.Ident);
  ASSERT_GT(c->Emission->Size(), 0);
  const qint64 enFile = c->Emission->Size();

  // Linger on with a zero time: closing the peer makes the system answer with a reset rather than
  // a normal close.
  const linger zero{1, 0};
  // Set on the peer's own descriptor before its abort.
  ASSERT_EQ(setsockopt(int(coupee.Pair.socketDescriptor()), SOL_SOCKET, SO_LINGER, &zero, sizeof zero), 0);
  coupee.Pair.abort();
  // The transport's side learns it when it next writes or reads.
  ASSERT_TRUE(Attendre([&] {
    // Each poll pushes the queue to the socket, since the reset is only noticed on a write or a
    // read.
    Transport.SurEcritureSocket(coupee.Cote);
    return coupee.Cote->state() != QAbstractSocket::ConnectedState;
  }));
  // Refused on the dead socket, and counted through EnvoiSurSocketFermee.
  EXPECT_FALSE(Transport.EnvoyerSurSocket(coupee.Cote, Motif(100)));
  EXPECT_GE(Transport.Fermetures, 1);
  // The refused bytes were not added to the queue.
  EXPECT_LE(c->Emission->Size(), enFile);
  // Emptying the queue of a dead socket must not disturb the other connection.
  Transport.ViderFileSocket(coupee.Cote);

  QByteArray recu;
  QObject::connect(&autre.Pair, &QTcpSocket::readyRead, [&] { recu += autre.Pair.readAll(); });
  EXPECT_TRUE(Transport.EnvoyerSurSocket(autre.Cote, Motif(3000)));
  ASSERT_TRUE(Attendre([&] { return recu.size() >= 3000; }));
  EXPECT_EQ(recu, Motif(3000));
  // The failure went through no call to DeconnecterSocket.
  EXPECT_TRUE(Transport.Deconnectes.empty());
}

}  // namespace

namespace {

// The event descriptors this process holds (anon_inode:[eventfd]).
std::set<int> DescripteursEvenements() {
  // Lists the entries of /proc/self/fd whose link target is an eventfd; "." and ".." are not
  // links, so readlink fails for them.
  std::set<int> resultat;
  if (DIR* dossier = opendir("/proc/self/fd")) {
    while (const dirent* entree = readdir(dossier)) {
      const std::string lien = std::string("/proc/self/fd/") + entree->d_name;
      // Zeroed, with one byte kept back, because readlink does not end what it writes with a NUL.
      char cible[64] = {};
      if (readlink(lien.c_str(), cible, sizeof cible - 1) > 0 && std::string(cible) == "anon_inode:[eventfd]")
        resultat.insert(std::atoi(entree->d_name));
    }
    closedir(dossier);
  }
  return resultat;
}

// The count an event descriptor holds, as the system shows it.
uint64_t CompteEvenements(int ADescripteur) {
  // Reads the descriptor's fdinfo entry word by word until the "eventfd-count:" label.
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(ADescripteur));
  std::string mot;
  while (info >> mot)
    if (mot == "eventfd-count:") {
      std::string valeur;
      info >> valeur;
      // The count is shown in hexadecimal, hence base 16.
      return std::stoull(valeur, nullptr, 16);
    }
  // 0 when the entry cannot be read or has no count.
  return 0;
}

}  // namespace

// A worker signals its units once, and the main thread's wait may take that signal together with
// another descriptor's event whose handler runs a nested loop (a dialog, a wait for a reply): the
// units must reach that nested loop, not wait until it ends.
TEST(BouclesConnexions, UnitesSignaleesDansLaMemeAttenteQuUneBoucleImbriquee) {
  // Two nonblocking pairs: one carries the connection, the other only makes a second descriptor
  // ready.
  int connexionPaire[2];
  int autrePaire[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, connexionPaire), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, autrePaire), 0);
  std::vector<TUniteConnexion::TypeGenre> recues;
  // The connection owns one end of its pair; closing the other end later ends it.
  TConnexionTcp connexion(1, connexionPaire[0], sockaddr_in{});
  const std::set<int> avant = DescripteursEvenements();
  // Descriptors are listed before and after construction, so the new eventfds are those it made;
  // the handler records each unit's genre.
  auto boucles = std::make_unique<TBouclesConnexions>(
      1,
      [&](TUniteConnexion& AUnite) {
        recues.push_back(AUnite.Genre);
        return true;
      },
      [](uint32_t) { return 0u; });
  // The first event descriptor it made (the loops' own come after): the workers' signal.
  std::set<int> nouveaux;
  for (const int d : DescripteursEvenements())
    if (!avant.count(d)) nouveaux.insert(d);
  ASSERT_FALSE(nouveaux.empty());
  const int signal = *nouveaux.begin();
  // The connection is handed to the loops and pushed, so a worker now watches it.
  boucles->Ajouter(&connexion, TypeFormatFlux{}, 0, TypeFormatFlux{});
  boucles->Pousser();

  bool appele = false;
  bool recueDansLaBoucle = false;
  QSocketNotifier autre(autrePaire[0], QSocketNotifier::Read);
  // Disabled first so that the handler runs once; it then waits in a nested loop, for at most 3000
  // ms, for a unit to arrive.
  QObject::connect(&autre, &QSocketNotifier::activated, [&] {
    autre.setEnabled(false);
    appele = true;
    // True only if the unit was delivered while this nested loop ran.
    recueDansLaBoucle = Attendre([&] { return !recues.empty(); }, 3000);
  });
  // The other descriptor is ready first, then the worker signals the end of the connection; the
  // main thread has not waited meanwhile, so one wait returns both.
  ASSERT_EQ(::write(autrePaire[1], "x", 1), 1);
  // The count before the close, so that the worker's signal shows as a change.
  const uint64_t compte = CompteEvenements(signal);
  ::close(connexionPaire[1]);
  // Waited for without turning the main loop (which would take the signal alone).
  QElapsedTimer chrono;
  chrono.start();
  while (CompteEvenements(signal) == compte && chrono.elapsed() < 20000) std::this_thread::yield();
  ASSERT_NE(CompteEvenements(signal), compte);
  // The main loop now takes both events in one wait and runs the handler.
  ASSERT_TRUE(Attendre([&] { return appele; }));
  EXPECT_TRUE(recueDansLaBoucle);
  ASSERT_TRUE(Attendre([&] { return !recues.empty(); }));
  // Closing the peer end shows up as an end-of-connection unit.
  EXPECT_EQ(recues.front(), TUniteConnexion::TypeGenre::Fin);
  boucles->Fermer(&connexion, false, 0);
  // The loops are destroyed before the connection and the other pair's descriptors.
  boucles.reset();
  ::close(autrePaire[0]);
  ::close(autrePaire[1]);
}
