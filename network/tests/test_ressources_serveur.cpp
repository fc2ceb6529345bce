// What one peer, or anyone who can send a datagram, may make the controller spend or do: a presence
// datagram never stops it alone (a rival is believed after a TCP check), datagram events are
// journalled once per source and period, and connections are capped per address and per account,
// dropped when they stay unlogged, and refused frames no order can need.

#include "aide_reseau.h"
#include "communication_tcp_serveur.h"
#include "communication_udp.h"
#include "enregistrements_pairs.h"
#include "journal_par_source.h"
#include "limiteur_presence.h"
#include "liste_noire_ip.h"
#include "registre.h"
#include "serveur_controleur.h"
#include "verification_autre_controleur.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

class RessourcesServeur : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDossier.isValid());
    for (const char* v : {"ORB_DOSSIER_DONNEES", "ORB_REGISTRE_MACHINE", "ORB_REGISTRE_UTILISATEUR"}) {
      FAnciennesVariables.push_back({v, qgetenv(v)});
      qputenv(v, (FDossier.path() + "/" + v).toUtf8());
    }
  }

  void TearDown() override {
    for (TVmServeurLicences* s : FServeurs) {
      s->SetSurDetectionServeurPresent(nullptr);
      s->DesactiverCommunications(MDA_Aucun, 0, true);
    }
    Patienter(0);
    for (TVmServeurLicences* s : FServeurs) s->Liberer();
    FServeurs.clear();
    Patienter(0);
    for (const auto& [nom, valeur] : FAnciennesVariables) {
      if (valeur.isNull()) qunsetenv(nom);
      else qputenv(nom, valeur);
    }
  }

  // A server listening on AAdresse, ports chosen by the system, the blacklist off.
  TVmServeurLicences* NouveauServeur(const QString& AAdresse, bool AUdp, const THorloge* AHorloge = nullptr) {
    TVmServeurLicences* s = Creer<TVmServeurLicences>(AHorloge);
    FServeurs.push_back(s);
    s->SetPortTcp(QStringLiteral("0"));
    s->SetPortUdp(QStringLiteral("0"));
    s->GetTransportTcp()->SetAdresseLocale(AAdresse);
    s->GetTransportUdp()->SetAdresseLocale(AAdresse);
    s->GetBlackListe()->SetDesactiverLaBlackliste(true);
    s->GetTransportUdp()->GetLimitation()->SetNombreSignalerPresenceParSecondeMaximum(1'000'000);
    s->SetUdpActive(AUdp);
    return s;
  }

  // A controller whose rival detections are counted.
  TVmServeurLicences* Controleur(const THorloge* AHorloge = nullptr) {
    TVmServeurLicences* s = NouveauServeur(QStringLiteral("127.0.0.1"), true, AHorloge);
    s->SetSurDetectionServeurPresent([this](const sockaddr_in& AAdresse, const TypeClientIP&) {
      FDetections.push_back(AdresseHoteDe(AAdresse));
    });
    s->ActiverSelonOptions();
    return s;
  }

  static QByteArray Presence() { return TrameOrdre(CM_SIGNALER_PRESENCE, {0, GE_Unique}, QByteArray()); }
  static QByteArray AnnonceServeur(uint16_t APortTcp) {
    TypeEnvoiHostServeur host;
    host.PortTCP = APortTcp;
    return TrameOrdre(CM_ENVOYER_HOST, {0, GE_Unique}, host.EnOctets());
  }

  // Whether the controller still serves TCP: a new connection gets a record.
  static bool ServiceTcp(TVmServeurLicences* AServeur) {
    if (!AServeur->EstActif()) return false;
    QTcpSocket socket;
    const int avant = AServeur->GetTransportTcp()->GetClientsConnectes()->NombreArticles();
    socket.connectToHost(QHostAddress::LocalHost, AServeur->GetTransportTcp()->GetPortServeur());
    return Attendre([&] { return AServeur->GetTransportTcp()->GetClientsConnectes()->NombreArticles() > avant; }, 5000);
  }

  QTemporaryDir FDossier;
  std::vector<std::pair<const char*, QByteArray>> FAnciennesVariables;
  std::vector<TVmServeurLicences*> FServeurs;
  std::vector<uint32_t> FDetections;
};

// Forged presence answers at start (from another address on our port, with or without a server
// announce) are checked over TCP, fail it, are journalled, and the controller keeps serving; one
// that does not come from a controller's port is not even checked.
TEST_F(RessourcesServeur, PresenceForgeeAuDemarrageNArretePas) {
  TJournalInstalle journal;
  TVmServeurLicences* controleur = Controleur();
  TCommunicationUdpServeur* udp = controleur->GetTransportUdp();
  const uint16_t port = udp->GetPortSocket();
  ASSERT_NE(port, 0);
  // Nobody listens on the announced port of 127.0.0.3.
  QTcpServer libre;
  ASSERT_TRUE(libre.listen(QHostAddress(QStringLiteral("127.0.0.3"))));
  const uint16_t portFerme = libre.serverPort();
  libre.close();
  // 127.0.0.6 answers over TCP, but not as a controller.
  QTcpServer bavard;
  ASSERT_TRUE(bavard.listen(QHostAddress(QStringLiteral("127.0.0.6"))));
  QObject::connect(&bavard, &QTcpServer::newConnection, &bavard, [&bavard] {
    while (QTcpSocket* s = bavard.nextPendingConnection()) s->write("HTTP/1.0 200 OK\r\n\r\n");
  });
  struct TCas {
    uint32_t Adresse;
    uint16_t Port;
    bool Annonce;
  };
  for (const TCas& c : {TCas{0x7F000003u, port, true}, TCas{0x7F000004u, port, false},
                        TCas{0x7F000005u, uint16_t(port + 1), true}, TCas{0x7F000006u, port, true}}) {
    const sockaddr_in source = AdresseSocketIPv4(c.Adresse, c.Port);
    udp->TraiterDatagramme(Presence(), source);
    if (c.Annonce)
      udp->TraiterDatagramme(AnnonceServeur(c.Adresse == 0x7F000006u ? bavard.serverPort() : portFerme), source);
  }
  EXPECT_TRUE(FDetections.empty());
  ASSERT_TRUE(Attendre([&] { return journal.Journal->Compter(QStringLiteral("non confirmé (adresse 127.0.0.3")) == 1; }));
  ASSERT_TRUE(Attendre([&] { return journal.Journal->Compter(QStringLiteral("non confirmé (adresse 127.0.0.6")) == 1; }));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("ignoré (adresse 127.0.0.5")), 1);
  Patienter(200);
  EXPECT_TRUE(FDetections.empty());
  EXPECT_TRUE(controleur->EstUdpActif());
  EXPECT_TRUE(ServiceTcp(controleur));
}

// A peer that repeats its forged answer gets a TCP check each time, but its failures are
// journalled once per period, with the count of the others.
TEST_F(RessourcesServeur, VerificationsEchoueesJournaliseesUneFoisParSource) {
  TJournalInstalle journal;
  TVmServeurLicences* controleur = Controleur();
  TCommunicationUdpServeur* udp = controleur->GetTransportUdp();
  QTcpServer ecoute;
  ASSERT_TRUE(ecoute.listen(QHostAddress(QStringLiteral("127.0.0.3"))));
  int connexions = 0;
  QObject::connect(&ecoute, &QTcpServer::newConnection, &ecoute, [&] {
    while (QTcpSocket* s = ecoute.nextPendingConnection()) {
      ++connexions;
      s->write("HTTP/1.0 200 OK\r\n\r\n");
    }
  });
  const sockaddr_in source = AdresseSocketIPv4(0x7F000003u, udp->GetPortSocket());
  for (int i = 1; i <= 3; ++i) {
    udp->TraiterDatagramme(Presence(), source);
    udp->TraiterDatagramme(AnnonceServeur(ecoute.serverPort()), source);
    ASSERT_TRUE(Attendre(
        [&] { return connexions == i && controleur->VerificationAutreControleur().NombreEnCours() == 0; }));
  }
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("non confirmé (adresse 127.0.0.3")), 1);
  EXPECT_TRUE(FDetections.empty());
  EXPECT_TRUE(ServiceTcp(controleur));
}

// A real second controller answering on our port stops nothing until the TCP check is done; then
// the hook learns its address.
TEST_F(RessourcesServeur, VraiAutreControleurConfirmeParTcp) {
  TJournalInstalle journal;
  TVmServeurLicences* autre = NouveauServeur(QStringLiteral("127.0.0.2"), false);
  autre->ActiverSelonOptions();
  ASSERT_TRUE(autre->EstActif());
  const uint16_t portAutre = autre->GetTransportTcp()->GetPortServeur();
  TVmServeurLicences* controleur = Controleur();
  TCommunicationUdpServeur* udp = controleur->GetTransportUdp();
  const sockaddr_in source = AdresseSocketIPv4(0x7F000002u, udp->GetPortSocket());
  udp->TraiterDatagramme(Presence(), source);
  EXPECT_TRUE(FDetections.empty());
  udp->TraiterDatagramme(AnnonceServeur(portAutre), source);
  // The check runs over TCP: nothing is decided within the datagram's own handling.
  EXPECT_TRUE(FDetections.empty());
  ASSERT_TRUE(Attendre([&] { return !FDetections.empty(); }));
  EXPECT_EQ(FDetections, std::vector<uint32_t>{0x7F000002u});
}

// Presence answers long after our request are journalled once per source and period, with the
// count of the others, whatever their rate.
TEST_F(RessourcesServeur, DatagrammesJournalisesUneFoisParSourceEtPeriode) {
  TJournalInstalle journal;
  THorlogeManuelle horloge(QDateTime(QDate(2026, 3, 2), QTime(8, 0)), 1'000'000);
  TVmServeurLicences* controleur = Controleur(&horloge);
  TCommunicationUdpServeur* udp = controleur->GetTransportUdp();
  horloge.Avancer(TCommunicationUdpServeur::DelaiReponsesPresence + 1000);
  const uint16_t port = udp->GetPortSocket();
  for (int i = 0; i < 200; ++i) {
    udp->TraiterDatagramme(Presence(), AdresseSocketIPv4(0x0A000001u, port));
    if (i % 2 == 0) udp->TraiterDatagramme(Presence(), AdresseSocketIPv4(0x0A000002u, port));
  }
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("ignoré (adresse 10.0.0.1")), 1);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("ignoré (adresse 10.0.0.2")), 1);
  horloge.Avancer(TJournalParSource::PeriodeParDefaut);
  udp->TraiterDatagramme(Presence(), AdresseSocketIPv4(0x0A000001u, port));
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("ignoré (adresse 10.0.0.1")), 2);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("(199 autres depuis le dernier message)")), 1);
  EXPECT_TRUE(FDetections.empty());
  EXPECT_TRUE(controleur->EstUdpActif());
}

// A source's line counts the events that went unwritten since its last one, in the form their
// number asks.
TEST(JournalParSource, NombreDesEvenementsNonEcrits) {
  TJournalInstalle journal;
  THorlogeManuelle horloge(QDateTime(QDate(2026, 3, 2), QTime(8, 0)), 1'000'000);
  TJournalParSource lignes(&horloge, 1000);
  const struct {
    int NonEcrits;
    QString Suffixe;
  } cas[] = {{0, QString()},
             {1, QStringLiteral(" (1 autre depuis le dernier message)")},
             {2, QStringLiteral(" (2 autres depuis le dernier message)")}};
  uint32_t source = 1;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.NonEcrits);
    ASSERT_TRUE(lignes.Journaliser(source, QString::fromUtf8("Sécurité"), QStringLiteral("Avertissement"),
                                   QStringLiteral("Essai"), QStringLiteral("premier")));
    for (int i = 0; i < c.NonEcrits; ++i)
      EXPECT_FALSE(lignes.Journaliser(source, QString::fromUtf8("Sécurité"), QStringLiteral("Avertissement"),
                                      QStringLiteral("Essai"), QStringLiteral("suivant")));
    horloge.Avancer(1000);
    ASSERT_TRUE(lignes.Journaliser(source, QString::fromUtf8("Sécurité"), QStringLiteral("Avertissement"),
                                   QStringLiteral("Essai"), QStringLiteral("après")));
    EXPECT_EQ(journal.Journal->Lignes.last(), QString::fromUtf8("Sécurité|Avertissement|Essai|après") + c.Suffixe);
    ++source;
  }
}

// --- TCP: connections held by one address or account, unlogged connections, frame sizes --------

class RessourcesTcp : public RessourcesServeur {
 protected:
  void SetUp() override {
    RessourcesServeur::SetUp();
    FControleur = NouveauServeur(QStringLiteral("127.0.0.1"), false);
    FTcp = FControleur->GetTransportTcp();
    FTcp->SetDeconnexionClientsInactifs(false);
  }
  void TearDown() override {
    FSockets.clear();
    RessourcesServeur::TearDown();
  }
  void Activer() {
    FControleur->ActiverSelonOptions();
    ASSERT_TRUE(FControleur->EstActif());
  }
  // A connection from ALocale (127.0.0.x); the ident the server gave it, 0 when it was refused.
  int32_t Connecter(const QString& ALocale = QStringLiteral("127.0.0.1")) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(ALocale), 0);
    const int32_t prochain = FTcp->GetProchainIdentConnexion();
    socket->connectToHost(QHostAddress::LocalHost, FTcp->GetPortServeur());
    QTcpSocket* brut = socket.get();
    FSockets.push_back(std::move(socket));
    // Admitted (a record with the next ident), or closed by the server.
    Attendre([&] {
      return FTcp->ClientStocke(prochain) != nullptr || brut->state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    return FTcp->ClientStocke(prochain) ? prochain : 0;
  }
  QTcpSocket* Socket(size_t AIndice) const { return FSockets[AIndice].get(); }
  // What the handshake would have written on the record.
  void Modifier(int32_t AIdent, const std::function<void(TypeClientIP&)>& AChangement) {
    uint32_t article = 0;
    TypeClientIP client;
    ASSERT_TRUE(FTcp->LireClient(AIdent, article, client));
    AChangement(client);
    FTcp->ModifierClient(article, client);
  }
  void Loguer(int32_t AIdent) {
    Modifier(AIdent, [](TypeClientIP& c) {
      c.Authentifie = true;
      c.Statut = AutoriseModif;
    });
  }
  bool Ferme(int32_t AIdent, int ADelai = 5000) {
    return Attendre([&] { return FTcp->ClientStocke(AIdent) == nullptr; }, ADelai);
  }
  static QByteArray EnteteTrame(uint32_t ALongueur) {
    QByteArray entete(TailleEnteteTrame, '\0');
    entete[0] = char(VersionTrame);
    entete[1] = 1;
    qToLittleEndian<uint32_t>(ALongueur, entete.data() + 2);
    return entete;
  }

  TVmServeurLicences* FControleur = nullptr;
  TCommunicationTcpServeur* FTcp = nullptr;
  std::vector<std::unique_ptr<QTcpSocket>> FSockets;
};

// One address holds at most its cap of connections not logged in (the refusals journalled once);
// another address is still served, and a logged-in connection leaves room.
TEST_F(RessourcesTcp, ConnexionsNonLogueesPlafonneesParAdresse) {
  TJournalInstalle journal;
  Activer();
  FTcp->SetNbMaxConnexionsNonLogueesParAdresse(3);
  std::vector<int32_t> admises;
  for (int i = 0; i < 5; ++i) admises.push_back(Connecter());
  EXPECT_NE(admises[0], 0);
  EXPECT_NE(admises[2], 0);
  EXPECT_EQ(admises[3], 0);
  EXPECT_EQ(admises[4], 0);
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("refusée (adresse 127.0.0.1)")), 1);
  EXPECT_NE(Connecter(QStringLiteral("127.0.0.2")), 0);
  Loguer(admises[0]);
  EXPECT_NE(Connecter(), 0);
  // All of an address's connections, logged in or not.
  FTcp->SetNbMaxConnexionsParAdresse(4);
  EXPECT_EQ(Connecter(), 0);
}

// The send total read from the settings never goes below the largest frame after login with the
// margin the cutting keeps: a lower value is raised to that floor, journalled; a value above it
// stands.
TEST_F(RessourcesTcp, EmissionTotaleLueAuMoinsLaPlusGrandeTrame) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QByteArray machine = qgetenv("ORB_REGISTRE_MACHINE");
  const QByteArray utilisateur = qgetenv("ORB_REGISTRE_UTILISATEUR");
  qputenv("ORB_REGISTRE_MACHINE", dossier.filePath(QStringLiteral("machine")).toLocal8Bit());
  qputenv("ORB_REGISTRE_UTILISATEUR", dossier.filePath(QStringLiteral("utilisateur")).toLocal8Bit());
  struct TRestaurer {
    QByteArray Machine, Utilisateur;
    ~TRestaurer() {
      Machine.isNull() ? qunsetenv("ORB_REGISTRE_MACHINE") : qputenv("ORB_REGISTRE_MACHINE", Machine);
      Utilisateur.isNull() ? qunsetenv("ORB_REGISTRE_UTILISATEUR") : qputenv("ORB_REGISTRE_UTILISATEUR", Utilisateur);
    }
  } restaurer{machine, utilisateur};
  const auto ecrire = [](int32_t AValeur) {
    TRegistre registre;
    registre.FPath = QString::fromLatin1(TCommunicationTcpServeur::CleReglagesConnexions);
    registre.EcrireMachineClefInt(QString::fromLatin1(TCommunicationTcpServeur::NomReglageTailleMaxTrameLogue), 1 << 20);
    registre.EcrireMachineClefInt(QString::fromLatin1(TCommunicationTcpServeur::NomReglageTailleMaxEmissionTotale), AValeur);
  };
  // The largest frame after login: its headers and 1 MiB of data; an eighth of the bound stays free.
  const qint64 trame = qint64(TailleEnteteTrame) + TailleEnteteOrdre + (1 << 20);
  const qint64 plancher = (trame * 8 + 6) / 7;
  struct TCas {
    int32_t Reglage;
    qint64 Retenu;
    int Journalise;
  };
  for (const TCas& cas : {TCas{4096, plancher, 1}, TCas{int32_t(plancher - 1), plancher, 1},
                          TCas{int32_t(plancher), plancher, 0}, TCas{64 << 20, 64 << 20, 0}}) {
    SCOPED_TRACE(cas.Reglage);
    TJournalInstalle journal;
    ecrire(cas.Reglage);
    TVmServeurLicences* serveur = NouveauServeur(QStringLiteral("127.0.0.1"), false);
    serveur->ActiverSelonOptions();
    ASSERT_TRUE(serveur->EstActif());
    EXPECT_EQ(serveur->GetTransportTcp()->GetTailleMaxEmissionTotale(), cas.Retenu);
    EXPECT_EQ(journal.Journal->Compter(QString::fromUtf8("« Emission totale maximale » (%1 octets)").arg(cas.Reglage)),
              cas.Journalise);
  }
}

// An account holds at most its caps of connections, before and after login; the newest goes,
// the others and other accounts stay.
TEST_F(RessourcesTcp, ConnexionsPlafonneesParCompte) {
  Activer();
  FTcp->SetNbMaxConnexionsNonLogueesParCompte(2);
  FTcp->SetNbMaxConnexionsParCompte(1);
  std::vector<int32_t> c;
  for (int i = 0; i < 4; ++i) c.push_back(Connecter());
  for (int32_t ident : c) ASSERT_NE(ident, 0);
  // Authenticated as user 42, 42, 42, and 43 (an identification alone proves no password and
  // counts against no account).
  for (int i = 0; i < 4; ++i)
    Modifier(c[size_t(i)], [i](TypeClientIP& x) {
      x.IdentUtilisateur = i < 3 ? 42 : 43;
      x.Authentifie = true;
    });
  EXPECT_TRUE(Ferme(c[2]));
  Loguer(c[0]);
  Loguer(c[1]);
  Loguer(c[3]);
  EXPECT_TRUE(Ferme(c[1]));
  Patienter(50);
  EXPECT_NE(FTcp->ClientStocke(c[0]), nullptr);
  EXPECT_NE(FTcp->ClientStocke(c[3]), nullptr);
}

// A refusal for a cap says what the address or the account already holds, in the form the number
// asks (each case from its own address: the refusals are journalled once per address and minute).
TEST_F(RessourcesTcp, RefusDUnPlafondDitLeNombreDeConnexions) {
  TJournalInstalle journal;
  Activer();
  struct Cas {
    const char* Nom;
    QString Locale;
    std::function<void()> Plafonner;
    int Connexions;
    // What the server does to its connections once they are all there (nothing for an address).
    uint32_t Compte;
    bool Loguer;
    QString Texte;
  };
  const std::vector<Cas> cas = {
      {"adresse, une", QStringLiteral("127.0.0.11"), [&] { FTcp->SetNbMaxConnexionsNonLogueesParAdresse(1); }, 2, 0,
       false, QString::fromUtf8("elle tient déjà 1 connexion non loguée")},
      {"adresse, deux", QStringLiteral("127.0.0.12"), [&] { FTcp->SetNbMaxConnexionsNonLogueesParAdresse(2); }, 3, 0,
       false, QString::fromUtf8("elle tient déjà 2 connexions non loguées")},
      {"adresse, toutes", QStringLiteral("127.0.0.13"), [&] { FTcp->SetNbMaxConnexionsParAdresse(1); }, 2, 0, false,
       QString::fromUtf8("elle tient déjà 1 connexion")},
      {"compte non logué", QStringLiteral("127.0.0.14"), [&] { FTcp->SetNbMaxConnexionsNonLogueesParCompte(1); }, 2, 71,
       false, QString::fromUtf8("le compte 71 tient déjà 1 connexion non loguée")},
      {"compte logué", QStringLiteral("127.0.0.15"), [&] { FTcp->SetNbMaxConnexionsParCompte(1); }, 2, 72, true,
       QString::fromUtf8("le compte 72 tient déjà 1 connexion")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    FTcp->SetNbMaxConnexionsParAdresse(TCommunicationTcpServeur::NbMaxConnexionsParAdresseParDefaut);
    FTcp->SetNbMaxConnexionsNonLogueesParAdresse(TCommunicationTcpServeur::NbMaxConnexionsNonLogueesParAdresseParDefaut);
    FTcp->SetNbMaxConnexionsNonLogueesParCompte(TCommunicationTcpServeur::NbMaxConnexionsNonLogueesParCompteParDefaut);
    FTcp->SetNbMaxConnexionsParCompte(TCommunicationTcpServeur::NbMaxConnexionsLogueesParCompteParDefaut);
    c.Plafonner();
    std::vector<int32_t> idents;
    for (int i = 0; i < c.Connexions; ++i) idents.push_back(Connecter(c.Locale));
    if (c.Compte != 0) {
      for (const int32_t ident : idents) {
        ASSERT_NE(ident, 0);
        Modifier(ident, [&](TypeClientIP& x) {
          x.IdentUtilisateur = c.Compte;
          x.Authentifie = true;
        });
      }
      if (c.Loguer)
        for (const int32_t ident : idents)
          if (FTcp->ClientStocke(ident)) Loguer(ident);
      EXPECT_TRUE(Ferme(idents.back()));
    } else {
      EXPECT_EQ(idents.back(), 0);
    }
    const QStringList lignes = journal.Journal->Lignes.filter(QStringLiteral("adresse %1)").arg(c.Locale));
    ASSERT_EQ(lignes.size(), 1) << journal.Journal->Lignes.join(u'\n').toStdString();
    EXPECT_TRUE(lignes.first().endsWith(c.Texte)) << lignes.first().toStdString();
  }
}

// The counts behind the caps follow every connection that comes, logs in, is refused or goes:
// with every cap reached and every connection gone (closed by the peers, or by the server), no
// address and no account is counted any more, and the caps admit as many as at first.
TEST_F(RessourcesTcp, ComptesRevenusAZeroApresLesDeconnexions) {
  Activer();
  FTcp->SetNbMaxConnexionsNonLogueesParAdresse(3);
  FTcp->SetNbMaxConnexionsParAdresse(4);
  FTcp->SetNbMaxConnexionsNonLogueesParCompte(2);
  FTcp->SetNbMaxConnexionsParCompte(2);
  for (int tour = 0; tour < 2; ++tour) {
    SCOPED_TRACE(tour);
    // Per address: three not logged in, the fourth refused; one logs in and leaves room for one,
    // then the address's total refuses the next.
    std::vector<int32_t> c;
    for (int i = 0; i < 4; ++i) c.push_back(Connecter());
    EXPECT_NE(c[2], 0);
    EXPECT_EQ(c[3], 0);
    Loguer(c[0]);
    const int32_t quatrieme = Connecter();
    EXPECT_NE(quatrieme, 0);
    EXPECT_EQ(Connecter(), 0);
    EXPECT_EQ(FTcp->Compteurs().Adresse(0x7F000001u).Total, 4);
    EXPECT_EQ(FTcp->Compteurs().Adresse(0x7F000001u).NonLoguees, 3);
    // Per account, from another address: three authenticated as user 42, the third goes; the two
    // others log in, then a third logged in goes.
    std::vector<int32_t> compte;
    for (int i = 0; i < 3; ++i) compte.push_back(Connecter(QStringLiteral("127.0.0.2")));
    for (const int32_t ident : compte) ASSERT_NE(ident, 0);
    for (const int32_t ident : compte)
      Modifier(ident, [](TypeClientIP& x) {
        x.IdentUtilisateur = 42;
        x.Authentifie = true;
      });
    EXPECT_TRUE(Ferme(compte[2]));
    Loguer(compte[0]);
    Loguer(compte[1]);
    EXPECT_EQ(FTcp->Compteurs().Compte(42, true), 2);
    EXPECT_EQ(FTcp->Compteurs().Compte(42, false), 0);
    const int32_t troisieme = Connecter(QStringLiteral("127.0.0.2"));
    ASSERT_NE(troisieme, 0);
    Modifier(troisieme, [](TypeClientIP& x) {
      x.IdentUtilisateur = 42;
      x.Authentifie = true;
    });
    Loguer(troisieme);
    EXPECT_TRUE(Ferme(troisieme));
    // The server closes one of each; the peers close the rest.
    FTcp->DeconnecterClientParIdent(c[1], MDA_AdresseIpInterdite);
    FTcp->DeconnecterClientParIdent(compte[0], MDA_AdresseIpInterdite);
    FSockets.clear();
    ASSERT_TRUE(Attendre([&] { return FTcp->GetClientsConnectes()->NombreArticles() == 0; }));
    EXPECT_EQ(FTcp->Compteurs().NombreAdresses(), 0u);
    EXPECT_EQ(FTcp->Compteurs().NombreComptes(), 0u);
  }
}

// A connection that authenticated but never logged in goes at the end of the same grace delay as
// one that never authenticated; a logged-in one stays.
TEST_F(RessourcesTcp, AuthentifieNonLogueFermeApresLeDelai) {
  FTcp->SetDelaiInactivite(300);
  Activer();
  const int32_t authentifie = Connecter();
  const int32_t logue = Connecter();
  const int32_t rien = Connecter();
  Modifier(authentifie, [](TypeClientIP& x) {
    x.Authentifie = true;
    x.IdentUtilisateur = 42;
  });
  Loguer(logue);
  // Talking does not extend the grace delay.
  Socket(0)->write(QByteArray(1, '\1'));
  EXPECT_TRUE(Ferme(rien));
  EXPECT_TRUE(Ferme(authentifie));
  Patienter(400);
  EXPECT_NE(FTcp->ClientStocke(logue), nullptr);
}

// A header announcing a length no frame of the connection can have closes it at once, before
// and after login; one within the cap waits for its body.
TEST_F(RessourcesTcp, TailleDeTrameImpossibleFermeAussitot) {
  Activer();
  struct TCas {
    const char* Nom;
    bool Logue;
    uint32_t Longueur;
    bool Fermee;
  };
  const TCas cas[] = {
      {"avant login, au-delà du plafond", false, 1024 * 1024, true},
      {"avant login, au-delà de toute trame", false, 0xC800001, true},
      {"après login, au-delà du plafond", true, 100 * 1024 * 1024, true},
      {"après login, dans le plafond", true, 1024 * 1024 + 1, false},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    const size_t indice = FSockets.size();
    const int32_t ident = Connecter();
    ASSERT_NE(ident, 0);
    if (c.Logue) Loguer(ident);
    Socket(indice)->write(EnteteTrame(c.Longueur) + QByteArray(100, 'x'));
    if (c.Fermee) {
      EXPECT_TRUE(Ferme(ident));
    } else {
      Patienter(300);
      EXPECT_NE(FTcp->ClientStocke(ident), nullptr);
    }
  }
}

// Partial frames of logged-in peers: the connection whose queue would take all connections past
// the overall cap is closed; the first one keeps its bytes, and a new peer is still served.
TEST_F(RessourcesTcp, ReceptionTotalePlafonnee) {
  Activer();
  FTcp->SetTailleMaxReceptionTotale(1024 * 1024);
  const int32_t premier = Connecter();
  const int32_t second = Connecter();
  Loguer(premier);
  Loguer(second);
  const QByteArray partielle = EnteteTrame(1536 * 1024) + QByteArray(700 * 1024, 'x');
  Socket(0)->write(partielle);
  ASSERT_TRUE(Attendre([&] { return FTcp->GetReceptionTotale() >= 700 * 1024; }));
  Socket(1)->write(partielle);
  EXPECT_TRUE(Ferme(second));
  EXPECT_NE(FTcp->ClientStocke(premier), nullptr);
  EXPECT_LE(FTcp->GetReceptionTotale(), 1024 * 1024);
  EXPECT_NE(Connecter(), 0);
}

// An accept that fails for want of descriptors pauses accepting for a moment, journalled once;
// the connections that waited are taken when it resumes.
// The descriptors really run out (the process's limit lowered under connections that wait in the
// backlog): accepting is suspended instead of the listening socket being polled again and again,
// and it resumes once descriptors are free.
TEST_F(RessourcesTcp, AcceptationSuspendueQuandLesDescripteursSEpuisent) {
  Activer();
  // A connection first, as on any running server: the listening socket has then met an empty
  // backlog once.
  ASSERT_NE(Connecter(QStringLiteral("127.0.4.1")), 0);
  constexpr int Nombre = 48;
  std::vector<int> clients;
  rlimit initiale{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &initiale), 0);
  struct TRestauration {
    std::vector<int>& Fds;
    rlimit Limite;
    ~TRestauration() {
      setrlimit(RLIMIT_NOFILE, &Limite);
      for (const int fd : Fds) ::close(fd);
    }
  } restauration{clients, initiale};
  sockaddr_in serveur{};
  serveur.sin_family = AF_INET;
  serveur.sin_port = htons(FTcp->GetPortServeur());
  serveur.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < Nombre; ++i) {
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(0x7F050000u + uint32_t(i / 8) + 1u);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    clients.push_back(fd);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&serveur), sizeof serveur);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << errno;
  }
  // A few descriptors above the lowest free one: the server can take a handful of connections.
  const int libre = ::fcntl(clients.front(), F_DUPFD_CLOEXEC, 0);
  ASSERT_GE(libre, 0);
  ::close(libre);
  rlimit basse = initiale;
  basse.rlim_cur = rlim_t(libre + 8);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &basse), 0);
  EXPECT_TRUE(Attendre([&] { return FTcp->GetAcceptationSuspendue(); }, 10000));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &initiale), 0);
  TXiClientConnecte* connectes = FTcp->GetClientsConnectes();
  ASSERT_NE(connectes, nullptr);
  EXPECT_TRUE(Attendre([&] { return connectes->NombreArticles() >= Nombre; }, 20000)) << connectes->NombreArticles();
}

TEST_F(RessourcesTcp, AcceptationSuspendueSansDescripteurs) {
  TJournalInstalle journal;
  Activer();
  auto* serveur = qobject_cast<QTcpServer*>(FTcp->GetObjetSocket());
  ASSERT_NE(serveur, nullptr);
  emit serveur->acceptError(QAbstractSocket::SocketResourceError);
  emit serveur->acceptError(QAbstractSocket::SocketResourceError);
  EXPECT_TRUE(FTcp->GetAcceptationSuspendue());
  EXPECT_EQ(journal.Journal->Compter(QStringLiteral("Acceptation des connexions tcp impossible")), 1);
  QTcpSocket attente;
  const int32_t prochain = FTcp->GetProchainIdentConnexion();
  attente.connectToHost(QHostAddress::LocalHost, FTcp->GetPortServeur());
  ASSERT_TRUE(Attendre([&] { return FTcp->ClientStocke(prochain) != nullptr; }, 10000));
  EXPECT_FALSE(FTcp->GetAcceptationSuspendue());
}

}  // namespace
