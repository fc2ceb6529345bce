// The developer traces of the TCP server transport itself, with the main thread's loop, two worker
// loops and four. The transfer-time trace: pair_tcp.py sends serialised network orders whole, split
// by a pause, in many tiny pieces and pipelined, and each order's line gives the time from the read
// that brought its first bytes to the one that completed it. The transports' own trace: the end of
// every connection, whoever ended it.

#include "communication_tcp_serveur.h"

#include "aide_reseau.h"

#include "boucle_epoll.h"
#include "formatteur.h"
#include "formatteur_binaire.h"
#include "options_librairies.h"
#include "enregistrements_pairs.h"
#include "ordre_reseau.h"
#include "registre.h"
#include "traces_reseau.h"
#include "trace_simple.h"
#include "trames_reseau.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Both network traces at level 1 in a temporary folder, for the life of the object.
struct TTracesServeur {
  QTemporaryDir Dossier;
  QByteArray Machine = qgetenv("ORB_REGISTRE_MACHINE");
  uint32_t Option = OptionsLibrairies().reseau.TraceChargementBase;
  // ANiveau: the transfer-time trace's level; ANiveauReseau: the "Reseau" trace's.
  explicit TTracesServeur(uint32_t ANiveau = 1, int ANiveauReseau = 0) {
    qputenv("ORB_REGISTRE_MACHINE", Dossier.filePath(QStringLiteral("machine")).toLocal8Bit());
    if (ANiveauReseau) {
      TRegistre registre;
      registre.FPath = QStringLiteral("Software\\Velmora\\Traces");
      registre.EcrireMachineClefInt(QStringLiteral("Reseau"), ANiveauReseau);
    }
    OptionsLibrairies().reseau.TraceChargementBase = ANiveau;
    CreerTracesReseau(Fichier(QString()));
  }
  ~TTracesServeur() {
    LibererTracesReseau();
    Machine.isNull() ? qunsetenv("ORB_REGISTRE_MACHINE") : qputenv("ORB_REGISTRE_MACHINE", Machine);
    OptionsLibrairies().reseau.TraceChargementBase = Option;
  }
  QString Fichier(const QString& AFin) const {
    return Dossier.filePath(QStringLiteral("traces/orbalis-controleur") + (AFin.isEmpty() ? QStringLiteral(".exe") : AFin));
  }
  // The lines of the transfer-time trace after the one that says it is on, without their date.
  QStringList Lignes() const {
    QFile f(Fichier(QStringLiteral(".TempsTransfertFlux.traces")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList r;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      r << l.mid(l.indexOf(QStringLiteral(" : ")) + 3);
    if (!r.isEmpty() && r.front().startsWith(QStringLiteral("Trace activée"))) r.removeFirst();
    return r;
  }
};

// A serialised network order as a peer sends it: its class name, then the request (the class
// name again and the synchronous-now flag).
QByteArray EnvoiOrdreReseauPair(const QString& ANomClasse, bool ASynchrone = false) {
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true);
  f->CommeFormatter()->WriteString(ANomClasse);
  f->CommeFormatter()->WriteBoolean(ASynchrone);
  const QByteArray requete = static_cast<QBuffer*>(f->TCustomFormatter::GetStream())->data();
  f->Liberer();
  TypeEnvoiOrdreReseau envoi;
  envoi.Version = 1;
  envoi.Destination = {0, GE_Unique};
  envoi.NomClasse = ANomClasse;
  envoi.Ordre = requete;
  return envoi.EnOctets();
}

class TempsTransfertServeur : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FPair.Demarre());
    FTransport = std::make_unique<TCommunicationTcpServeur>();
    FTransport->SetNombreFils(GetParam());
    FTransport->SetAdresseLocale(QStringLiteral("127.0.0.1"));
    FTransport->SetPortLocal(QStringLiteral("0"));
    FTransport->SurNouvelleConnexion = [this](int32_t ADemande, int32_t ANouveau) {
      FTransport->EnvoyerReponseIdentConnexion(ADemande, ANouveau);
    };
    ASSERT_TRUE(FTransport->Activer(true));
  }
  void TearDown() override {
    FTransport.reset();
    Patienter(0);
  }
  int32_t Connecter(const QString& ANom) {
    const int32_t ident = FTransport->GetProchainIdentConnexion();
    EXPECT_EQ(FPair.Commande(QStringLiteral("connecter %1 %2").arg(ANom).arg(FTransport->GetPortServeur())),
              QStringLiteral("OK"));
    EXPECT_TRUE(FPair.Commande(QStringLiteral("lire %1").arg(ANom)).startsWith(QStringLiteral("TRAME ")));
    return ident;
  }
  QString Envoyer(const QString& ANom, int32_t AIdent, const QByteArray& ADonnees, const QString& AOptions = QString()) {
    return FPair.Commande(QStringLiteral("envoyer %1 %2 %3 %4 %5 %6")
                              .arg(ANom)
                              .arg(CM_ENVOYER_OrdreReseau, 0, 16)
                              .arg(AIdent)
                              .arg(int(GE_Unique))
                              .arg(Hex(ADonnees), AOptions));
  }
  // Until the server's loop has read ANombre bytes it could not decode yet, then until the steady
  // clock has moved on by AEcart milliseconds: what comes next comes in another read, that long
  // after.
  void AttendreLuPuisEcart(qint64 ANombre, qint64 AEcart) {
    ASSERT_TRUE(Attendre([&] { return FTransport->GetReceptionTotale() == ANombre; }))
        << FTransport->GetReceptionTotale() << " / " << ANombre;
    const qint64 lu = plateforme::TBoucleEpoll::MaintenantMs();
    ASSERT_TRUE(Attendre([&] { return plateforme::TBoucleEpoll::MaintenantMs() >= lu + AEcart; }));
  }
  // The milliseconds of the line of that order, -1 when the line is not in the form.
  static qint64 Duree(const QString& ALigne, const QString& ANomClasse, int32_t AIdent, qsizetype ATaille) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Ordre réseau %1 reçu de #%2 : %3 octets en (\\d+) ms$")
                               .arg(QRegularExpression::escape(ANomClasse))
                               .arg(AIdent)
                               .arg(ATaille))
            .match(ALigne);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
  }

  TProcessusPython FPair{QStringLiteral("pair_tcp.py"), 120000};
  std::unique_ptr<TCommunicationTcpServeur> FTransport;
};
INSTANTIATE_TEST_SUITE_P(Boucles, TempsTransfertServeur, ::testing::Values(0, 2, 4),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                           return AInfo.param == 0 ? std::string("FilPrincipal") : std::to_string(AInfo.param) + "Fils";
                         });

constexpr qint64 EcartLectures = 40;

// An order whose second half comes a pause after the first: timed from the first read, at least
// the pause. One that comes whole in one read: 0 ms, also when it follows another in that read.
// An order whose rest comes in tiny pieces, each its own read (more reads than the loop keeps
// marks of): timed from its first read to its last one.
TEST_P(TempsTransfertServeur, ChaqueOrdreEstMesureDeSaPremiereASaDerniereLecture) {
  TTracesServeur traces;
  ASSERT_TRUE(traces.Dossier.isValid());
  ASSERT_TRUE(trace_reseau::MesureTempsTransfert.load());
  const int32_t ident = Connecter(QStringLiteral("p"));
  const QByteArray a = EnvoiOrdreReseauPair(QStringLiteral("TORDREA"));
  const QByteArray b = EnvoiOrdreReseauPair(QStringLiteral("TORDREB") + QString(90, u'b'));
  const QByteArray c = EnvoiOrdreReseauPair(QStringLiteral("TORDREC"));
  const QByteArray d = EnvoiOrdreReseauPair(QStringLiteral("TORDRED") + QString(90, u'd'));

  // A whole, then the first bytes of B; after a pause the rest of B and the whole of C in one
  // write.
  ASSERT_TRUE(Envoyer(QStringLiteral("p"), ident, a).startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(Envoyer(QStringLiteral("p"), ident, b, QStringLiteral("jusqua=40")).startsWith(QStringLiteral("OK ")));
  AttendreLuPuisEcart(40, EcartLectures);
  ASSERT_EQ(Envoyer(QStringLiteral("p"), ident, c, QStringLiteral("retenir=1")), QStringLiteral("OK 0"));
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite p")).startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(Attendre([&] { return traces.Lignes().size() == 3; })) << traces.Lignes().join(u'|').toStdString();
  // D: its first 30 bytes, a pause, then the rest 5 bytes a write (a pause between writes).
  ASSERT_TRUE(Envoyer(QStringLiteral("p"), ident, d, QStringLiteral("jusqua=30")).startsWith(QStringLiteral("OK ")));
  AttendreLuPuisEcart(30, EcartLectures);
  ASSERT_TRUE(FPair.Commande(QStringLiteral("suite p morceaux=5")).startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(Attendre([&] { return traces.Lignes().size() == 4; })) << traces.Lignes().join(u'|').toStdString();

  const QStringList lignes = traces.Lignes();
  ASSERT_EQ(lignes.size(), 4) << lignes.join(u'|').toStdString();
  EXPECT_EQ(Duree(lignes[0], QStringLiteral("TORDREA"), ident, a.size()), 0) << lignes[0].toStdString();
  EXPECT_GE(Duree(lignes[1], QStringLiteral("TORDREB") + QString(90, u'b'), ident, b.size()), EcartLectures)
      << lignes[1].toStdString();
  EXPECT_EQ(Duree(lignes[2], QStringLiteral("TORDREC"), ident, c.size()), 0) << lignes[2].toStdString();
  // Its last pieces come a pause of the peer's after each other: at least the pause before them.
  EXPECT_GE(Duree(lignes[3], QStringLiteral("TORDRED") + QString(90, u'd'), ident, d.size()), EcartLectures)
      << lignes[3].toStdString();
}

// With the trace off, the loops note nothing and no line is written.
TEST_P(TempsTransfertServeur, TraceEteinteRienNEstNote) {
  TTracesServeur traces(0);
  ASSERT_TRUE(traces.Dossier.isValid());
  EXPECT_FALSE(trace_reseau::MesureTempsTransfert.load());
  const int32_t ident = Connecter(QStringLiteral("p"));
  const QByteArray a = EnvoiOrdreReseauPair(QStringLiteral("TORDREA"), true);
  ASSERT_TRUE(Envoyer(QStringLiteral("p"), ident, a).startsWith(QStringLiteral("OK ")));
  // The refused synchronous order's forced answer says it was handled.
  EXPECT_TRUE(FPair.Commande(QStringLiteral("lire p")).startsWith(QStringLiteral("TRAME ")));
  EXPECT_FALSE(QFile::exists(traces.Fichier(QStringLiteral(".TempsTransfertFlux.traces"))));
}

// A hostile peer: a machine name with controls (CR LF, and the ANSI bytes that stand for C1
// controls), a class name with NEL, CSI, CR LF and C1 around, and the longest class name the
// frame holds. Each line of both traces stays one line, every control written \uXXXX.
TEST_P(TempsTransfertServeur, TexteHostileDuPairEchappeDansLesTraces) {
  TTracesServeur traces(1, 1);
  ASSERT_TRUE(traces.Dossier.isValid());
  const int32_t ident = Connecter(QStringLiteral("p"));
  // The announce: its machine name as raw ANSI bytes.
  TypeEnvoiHostClient host;
  host.GenreProcess = GP_Client;
  QByteArray annonce = host.EnOctets();
  const QByteArray machine("PC\r\n01/01/2026 : faux\x81\x8d\x8f\x90\x9d", 26);
  annonce[TypeEnvoiHostClient::OffsetHost] = char(machine.size());
  annonce.replace(TypeEnvoiHostClient::OffsetHost + 1, machine.size(), machine);
  ASSERT_TRUE(FPair.Commande(QStringLiteral("envoyer p %1 %2 %3 %4")
                                 .arg(CM_ENVOYER_HOST, 0, 16)
                                 .arg(ident)
                                 .arg(int(GE_Unique))
                                 .arg(Hex(annonce)))
                  .startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(Attendre([&] {
    uint32_t article = 0;
    TypeClientIP client;
    return FTransport->LireClient(ident, article, client) && client.Host.startsWith(QStringLiteral("PC"));
  }));
  // An order nobody declared: a protocol error that names the machine.
  ASSERT_TRUE(FPair.Commande(QStringLiteral("envoyer p 7fff0001 %1 %2 -").arg(ident).arg(int(GE_Unique)))
                  .startsWith(QStringLiteral("OK ")));
  const QString hostile = QString::fromUtf16(u"TA\u0085B\u009b31mC\r\nD\u0080\u009f\u2028E");
  const QString longue = QStringLiteral("T") + QString(127, QChar(0x85));
  for (const QString& nom : {hostile, longue})
    ASSERT_TRUE(Envoyer(QStringLiteral("p"), ident, EnvoiOrdreReseauPair(nom)).startsWith(QStringLiteral("OK ")));
  ASSERT_TRUE(Attendre([&] { return traces.Lignes().size() == 2; })) << traces.Lignes().join(u'|').toStdString();

  for (const QString& fin : {QStringLiteral(".Reseau.traces"), QStringLiteral(".TempsTransfertFlux.traces")}) {
    QFile f(traces.Fichier(fin));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << fin.toStdString();
    const QByteArray octets = f.readAll();
    for (int c = 0x80; c <= 0x9F; ++c) EXPECT_FALSE(octets.contains(QByteArray("\xC2") + char(c))) << fin.toStdString() << c;
    EXPECT_FALSE(octets.contains("\xE2\x80\xA8"));
    // Every line starts with its date: none was forged or split.
    for (const QByteArray& ligne : octets.split('\n')) {
      if (ligne.isEmpty()) continue;
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} : [^\r]*\r$"))
                      .match(QString::fromUtf8(ligne))
                      .hasMatch())
          << ligne.toStdString();
    }
  }
  const QString reseau = QString::fromUtf8([&] {
    QFile f(traces.Fichier(QStringLiteral(".Reseau.traces")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }());
  EXPECT_TRUE(reseau.contains(QStringLiteral(" : erreur de protocole de 127.0.0.1 (PC\\n01/01/2026 : faux\\u0081\\u008D\\u008F"
                                             "\\u0090\\u009D) : ")))
      << reseau.toStdString();
  const QStringList lignes = traces.Lignes();
  EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("Ordre réseau TA\\u0085B\\u009B31mC\\nD\\u0080\\u009F\\u2028E reçu de #%1 : ")
                                       .arg(ident)))
      << lignes[0].toStdString();
  EXPECT_TRUE(lignes[1].startsWith(QStringLiteral("Ordre réseau T") + QStringLiteral("\\u0085").repeated(127) +
                                   QStringLiteral(" reçu de #%1 : ").arg(ident)))
      << lignes[1].toStdString();
}


// The transports' own trace, on at the machine switch read when the server starts: the end of each
// connection is its socket's disconnect event, written around the removal of its record, whether
// the peer closed it, the server cut it at once, or the server closed it with a cause once what it
// was sent had left.
TEST_P(TempsTransfertServeur, FinDeChaqueConnexionDansLaTraceDesTransports) {
  TTracesServeur traces(0);
  ASSERT_TRUE(traces.Dossier.isValid());
  TRegistre registre;
  registre.FPath = QStringLiteral("Software\\Velmora\\Traces");
  registre.EcrireMachineClefInt(QStringLiteral("DebugME"), 1);
  DefinirDossierTracesProgramme(traces.Dossier.filePath(QStringLiteral("programme")));
  struct TRetourDossier {
    ~TRetourDossier() { DefinirDossierTracesProgramme(QString()); }
  } retour;
  const QString fichier = FichierTraceDuProgramme(QStringLiteral(".DebugME.traces"));
  ASSERT_TRUE(FTransport->Desactiver(MDA_Aucun, true));
  ASSERT_TRUE(FTransport->Activer(true));
  const auto parti = [&](int32_t AIdent) {
    return Attendre([&] {
      uint32_t article = 0;
      TypeClientIP client;
      return !FTransport->LireClient(AIdent, article, client);
    });
  };

  const int32_t pair = Connecter(QStringLiteral("p"));
  ASSERT_EQ(FPair.Commande(QStringLiteral("fermer p")), QStringLiteral("OK"));
  ASSERT_TRUE(parti(pair));
  const int32_t coupe = Connecter(QStringLiteral("q"));
  FTransport->DeconnecterClientParIdent(coupe, MDA_Aucun);
  ASSERT_TRUE(parti(coupe));
  const int32_t cause = Connecter(QStringLiteral("r"));
  FTransport->DeconnecterClientParIdent(cause, MDA_DeconnexionParAdministrateur);
  ASSERT_TRUE(parti(cause));
  EXPECT_TRUE(FPair.Commande(QStringLiteral("lire r")).startsWith(QStringLiteral("TRAME ")));

  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << fichier.toStdString();
  QStringList lignes;
  for (const QString& l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    lignes << l.mid(l.indexOf(QStringLiteral(" : ")) + 3).trimmed();
  const QString debut = QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() --->");
  const QString fin = QStringLiteral("TCommunicationTcpServeur.DeconnexionSocket() <---");
  EXPECT_EQ(lignes.count(debut), 3) << lignes.join(u'|').toStdString();
  EXPECT_EQ(lignes.count(fin), 3) << lignes.join(u'|').toStdString();
  for (const int32_t ident : {pair, coupe, cause}) {
    SCOPED_TRACE(ident);
    const qsizetype suppression = lignes.indexOf(QStringLiteral("Suppression du client #%1 --->").arg(ident));
    ASSERT_GE(suppression, 0) << lignes.join(u'|').toStdString();
    // The nearest disconnect event before the removal, and its return after it.
    qsizetype avant = suppression;
    while (avant >= 0 && lignes[avant] != debut && lignes[avant] != fin) --avant;
    ASSERT_GE(avant, 0);
    EXPECT_EQ(lignes[avant], debut);
    const qsizetype apres = lignes.indexOf(fin, suppression);
    ASSERT_GT(apres, suppression);
    EXPECT_EQ(lignes.indexOf(debut, suppression), lignes.indexOf(debut, apres));
  }
}

}  // namespace
