// The peer records and tables: the host announces byte for byte against an independent writer in
// Python, and the lookup keys of the three tables (first of equal keys, unique keys, partial keys,
// descending kinds, the connections reached through an intermediary).

#include "tables_pairs.h"

#include "connexions_tcp.h"
#include "dictionnaire_extensions.h"
#include "exceptions.h"
#include "objet_interfacable.h"

#include <QMap>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------
// Host announces

const QMap<QString, QByteArray>& VecteursPython() {
  // Runs the Python writer once per test process, because the lambda initialises a function-local
  // static, and keeps its output as a map from case name to the expected bytes.
  static const QMap<QString, QByteArray> vecteurs = [] {
    QMap<QString, QByteArray> v;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORB_SOURCE_DIR "/network/tests/vecteurs_pairs.py")});
    // On a start failure, a timeout after 60 s or a non-zero exit, the failure is recorded and an
    // empty map is kept, so each later ASSERT_TRUE on vecteurs.contains fails by name rather than
    // comparing against nothing.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
      ADD_FAILURE() << python.readAllStandardError().toStdString();
      return v;
    }
    // Each output line is expected to be a name and a hex string separated by one space; any other
    // line, such as the empty piece after the final newline, has a field count other than 2 and is
    // skipped.
    for (const QByteArray& ligne : python.readAllStandardOutput().split('\n')) {
      const QList<QByteArray> champs = ligne.trimmed().split(' ');
      if (champs.size() == 2) v.insert(QString::fromLatin1(champs[0]), QByteArray::fromHex(champs[1]));
    }
    return v;
  }();
  return vecteurs;
}

// Builds a version record field by field so each vector below can set every number, including
// values with the top bit set such as 0xFFFFFFFE and 0x80000001.
TypeNetVersion Version(const QString& ANom, uint32_t A, uint32_t B, uint32_t C, uint32_t D) {
  TypeNetVersion v;
  v.NomApplication = ANom;
  v.NoVersion = A;
  v.NoSousVersion = B;
  v.NoRelease = C;
  v.NoSousRelease = D;
  return v;
}

// Builds a client announce from plain values; the kinds are raw bytes here so that arbitrary
// values such as 6 and 7 can be written.
TypeEnvoiHostClient HostClient(uint8_t AGenre, uint8_t AProduit, const QString& AHost, const TypeNetVersion& AVersion) {
  TypeEnvoiHostClient e;
  e.GenreProcess = AGenre;
  e.GenreProduit = AProduit;
  e.Host = AHost;
  e.Version = AVersion;
  return e;
}

// Builds a server announce; every field is passed in so that both the mixed case and the
// full-capacity case can be expressed.
TypeEnvoiHostServeur HostServeur(const QString& AFichier, const QString& AHost, uint16_t APort,
                                 const TypeNetVersion& AVersion, uint32_t AProfil, const QString& AIdentifiant) {
  TypeEnvoiHostServeur e;
  e.NomFichier = AFichier;
  e.Host = AHost;
  e.PortTCP = APort;
  e.VersionBase = AVersion;
  e.IdentProfilServeur = AProfil;
  e.IdentifiantBase = AIdentifiant;
  return e;
}

// What each Python vector holds, built here.
struct TCasHost {
  const char* Nom;
  QByteArray Octets;
};

// The two "plein" cases fill every short string to what the tests treat as its capacity: host 31,
// application name 255, file name 50 and identifier 40 characters, plus an empty version name and
// all-ones numbers.
std::vector<TCasHost> CasHost() {
  return {
      {"version", Version(QStringLiteral("Contrôleur €"), 7, 2, 0x01020304, 0xFFFFFFFE).EnOctets()},
      {"host_client", HostClient(3, 2, QStringLiteral("poste-élève-12"), Version(QStringLiteral("KRV"), 12, 0, 3, 0x80000001))
                          .EnOctets()},
      {"host_client_plein",
       HostClient(6, 7, QString(31, QLatin1Char('H')), Version(QString(255, QLatin1Char('N')), 1, 2, 3, 4)).EnOctets()},
      {"host_serveur", HostServeur(QStringLiteral("Base 2026.orb"), QStringLiteral("SRV-é"), 0xC1F3,
                                   Version(QStringLiteral("Serveur"), 5, 4, 3, 2), 0x89ABCDEF,
                                   QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"))
                           .EnOctets()},
      {"host_serveur_plein", HostServeur(QString(50, QLatin1Char('F')), QString(31, QLatin1Char('S')), 0xFFFF,
                                         Version(QString(), 0, 0, 0, 0), 0xFFFFFFFF, QString(40, QLatin1Char('I')))
                                 .EnOctets()},
  };
}

// Compares the hex forms instead of the raw arrays so that a mismatch prints readable bytes;
// SCOPED_TRACE adds the case name to each failure.
TEST(EnregistrementsHost, OctetsCommeLEcrivainPython) {
  const auto& vecteurs = VecteursPython();
  for (const TCasHost& cas : CasHost()) {
    SCOPED_TRACE(cas.Nom);
    ASSERT_TRUE(vecteurs.contains(QString::fromLatin1(cas.Nom)));
    EXPECT_EQ(cas.Octets.toHex(), vecteurs.value(QString::fromLatin1(cas.Nom)).toHex());
  }
}

TEST(EnregistrementsHost, RelusDepuisLesOctetsPython) {
  const auto& vecteurs = VecteursPython();
  TypeEnvoiHostClient client;
  // Reading goes the other way: bytes produced by Python must parse, and the byte-valued kinds 3
  // and 2 must compare equal to GP_Client and PVM_KRV.
  ASSERT_TRUE(TypeEnvoiHostClient::Lire(vecteurs.value(QStringLiteral("host_client")), client));
  EXPECT_EQ(client.GenreProcess, GP_Client);
  EXPECT_EQ(client.GenreProduit, PVM_KRV);
  EXPECT_EQ(client.Host.Texte(), QStringLiteral("poste-élève-12"));
  EXPECT_EQ(client.Version.NomApplication.Texte(), QStringLiteral("KRV"));
  EXPECT_EQ(client.Version.NoSousRelease, 0x80000001u);

  TypeEnvoiHostServeur serveur;
  ASSERT_TRUE(TypeEnvoiHostServeur::Lire(vecteurs.value(QStringLiteral("host_serveur")), serveur));
  EXPECT_EQ(serveur.NomFichier.Texte(), QStringLiteral("Base 2026.orb"));
  EXPECT_EQ(serveur.Host.Texte(), QStringLiteral("SRV-é"));
  EXPECT_EQ(serveur.PortTCP, 0xC1F3);
  EXPECT_EQ(serveur.VersionBase.NoVersion, 5u);
  EXPECT_EQ(serveur.IdentProfilServeur, 0x89ABCDEFu);
  EXPECT_EQ(serveur.IdentifiantBase.Texte(), QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));

  // Full capacities come back whole.
  ASSERT_TRUE(TypeEnvoiHostServeur::Lire(vecteurs.value(QStringLiteral("host_serveur_plein")), serveur));
  EXPECT_EQ(serveur.NomFichier.Texte(), QString(50, QLatin1Char('F')));
  EXPECT_EQ(serveur.IdentifiantBase.Texte(), QString(40, QLatin1Char('I')));
  // Writing the parsed full record again must give back the same 402 bytes, so reading and writing
  // lose nothing even at the size limits.
  EXPECT_EQ(serveur.EnOctets(), vecteurs.value(QStringLiteral("host_serveur_plein")));
}

// Bytes from a peer: a wrong size or a short string longer than its capacity is refused and the
// record is left as it was; the raising reader refuses short input.
TEST(EnregistrementsHost, OctetsRefuses) {
  const QByteArray client = HostClient(2, 1, QStringLiteral("A"), TypeNetVersion()).EnOctets();
  const QByteArray serveur = HostServeur(QStringLiteral("f"), QStringLiteral("h"), 1, TypeNetVersion(), 1,
                                         QStringLiteral("i")).EnOctets();
  // The sizes follow from the field capacities: client = 2 kind bytes + 1+31 host + version (1+255
  // name + 4×4 numbers = 272) = 306. Server = 1+50 file + 1+31 host + 2 port + 272 version + 4
  // profile + 1+40 identifier = 402.
  ASSERT_EQ(client.size(), 306);
  ASSERT_EQ(serveur.size(), 402);

  // A non-default witness record lets each refused read show that Lire wrote nothing into its
  // output.
  const TypeEnvoiHostClient temoinClient = HostClient(9, 9, QStringLiteral("témoin"), TypeNetVersion());
  struct TCas {
    const char* Nom;
    QByteArray Octets;
  };
  // Takes the block by value and overwrites one byte, which is how a length prefix is pushed one
  // past its capacity.
  auto avecOctet = [](QByteArray AOctets, int AOffset, char AValeur) {
    AOctets[AOffset] = AValeur;
    return AOctets;
  };
  // Offset 2 is the host length byte, right after the two one-byte kinds. A length of 32 is one
  // past the 31-character host, and 255 is the largest byte value. Empty, 305 and 307 bytes test
  // the exact-size rule.
  for (const TCas& cas : std::vector<TCas>{{"vide", QByteArray()},
                                          {"court", client.left(305)},
                                          {"long", client + '\0'},
                                          {"host de 32", avecOctet(client, 2, 32)},
                                          {"host de 255", avecOctet(client, 2, char(255))}}) {
    SCOPED_TRACE(cas.Nom);
    TypeEnvoiHostClient lu = temoinClient;
    EXPECT_FALSE(TypeEnvoiHostClient::Lire(cas.Octets, lu));
    EXPECT_EQ(lu.EnOctets(), temoinClient.EnOctets());
  }
  // Server offsets follow the layout traced above: 0 is the file-name length (capacity 50), 51 =
  // 1+50 is the host length, and 361 = 402−41 is the identifier length (capacity 40).
  for (const TCas& cas : std::vector<TCas>{{"court", serveur.left(401)},
                                          {"long", serveur + '\0'},
                                          {"fichier de 51", avecOctet(serveur, 0, 51)},
                                          {"host de 32", avecOctet(serveur, 51, 32)},
                                          {"identifiant de 41", avecOctet(serveur, 361, 41)}}) {
    SCOPED_TRACE(cas.Nom);
    TypeEnvoiHostServeur lu;
    EXPECT_FALSE(TypeEnvoiHostServeur::Lire(cas.Octets, lu));
    // A default record is the witness here, so a refused read must leave it byte for byte as
    // default-constructed.
    EXPECT_EQ(lu.EnOctets(), TypeEnvoiHostServeur().EnOctets());
  }
  // DepuisOctets signals a short block by throwing ERangeError, whereas Lire returns false.
  EXPECT_THROW(TypeEnvoiHostClient::DepuisOctets(client.left(305)), ERangeError);
  EXPECT_THROW(TypeEnvoiHostServeur::DepuisOctets(serveur.left(401)), ERangeError);
  // The raising reader takes the first bytes of a longer block.
  EXPECT_EQ(TypeEnvoiHostClient::DepuisOctets(client + "suite").EnOctets(), client);
}

// ---------------------------------------------------------------------------------------------------
// Peer record

TEST(ClientIP, NouveauNonLogueEtSecretsEffaces) {
  // A fresh record must start unauthorised and unauthenticated; the loop then shows that only the
  // three Autorise statuses count as logged in.
  TypeClientIP c;
  EXPECT_EQ(c.Statut, NonAutorise);
  EXPECT_FALSE(c.EstLogue());
  EXPECT_FALSE(c.Authentifie);
  for (TypeStatutConnection s : {AutoriseModif, AutoriseModifRestreinte, AutoriseConsult}) {
    c.Statut = s;
    EXPECT_TRUE(c.EstLogue());
  }
  // A pending request status is not yet a login.
  c.Statut = DemandeModif;
  EXPECT_FALSE(c.EstLogue());

  c.Login.SetValeur(u"dupont");
  c.MotDePasse.SetValeur(u"secret");
  c.MotDePasseEtendu.SetValeur(u"autre");
  // Challenge and mask are filled with recognisable non-zero patterns so that wiping them is
  // visible.
  c.Challenge.fill(0xA5);
  c.Masque.fill(0x5A);
  c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre = FormatFluxChiffre;
  c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Cle = QStringLiteral("clé de session");
  c.EffacerSecrets();
  const TypeClientIP vierge;
  // The stored encrypted passwords are compared as raw bytes, so EffacerSecrets must zero all
  // TypeMotDePasseCrypte::Taille bytes of both, not just reset a length.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.MotDePasse.FValeurCryptee), TypeMotDePasseCrypte::Taille),
            QByteArray(TypeMotDePasseCrypte::Taille, '\0'));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.MotDePasseEtendu.FValeurCryptee), TypeMotDePasseCrypte::Taille),
            QByteArray(TypeMotDePasseCrypte::Taille, '\0'));
  EXPECT_EQ(c.Challenge, vierge.Challenge);
  EXPECT_EQ(c.Masque, vierge.Masque);
  // Wiping also sets the send-stream format back to clear and its key back to the default.
  EXPECT_EQ(c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Genre, FormatFluxClair);
  EXPECT_EQ(c.InfosFluxDonnees.Format[IndiceFluxEnvoi].Cle, vierge.InfosFluxDonnees.Format[IndiceFluxEnvoi].Cle);
  EXPECT_EQ(c.Login.GetValeur(), QStringLiteral("DUPONT"));  // the login is no secret
}

TEST(ClientIP, AdresseSocket) {
  // Worked example: 5000 is 0x1388 and 0x7F000001 gives 7f000001, both in network byte order; they
  // follow the two family bytes 02 00 and are followed by the 8-byte zero padding of sockaddr_in,
  // 16 bytes in all.
  const sockaddr_in a = AdresseSocketIPv4(0x7F000001, 5000);
  const auto* o = reinterpret_cast<const uint8_t*>(&a);
  // Family 2 in host order (little-endian here), port and address in network order, 8 zeros.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(o), 16).toHex(), QByteArray("020013887f0000010000000000000000"));
  // The accessors convert back to host order, so the same numbers come out.
  EXPECT_EQ(AdresseHoteDe(a), 0x7F000001u);
  EXPECT_EQ(PortHoteDe(a), 5000);
  // Byte-wise: the port (network order) weighs before the address.
  EXPECT_LT(ComparerAdressesSocket(AdresseSocketIPv4(0x0A000002, 0x0100), AdresseSocketIPv4(0x0A000001, 0x0200)), 0);
  EXPECT_EQ(ComparerAdressesSocket(a, AdresseSocketIPv4(0x7F000001, 5000)), 0);
}

// ---------------------------------------------------------------------------------------------------
// Connected clients

TypeClientIP Client(int32_t AIdent, int32_t AParent, const sockaddr_in& AAdresse, TConnexionTcp* ASocket = nullptr) {
  // Builds a peer with just the lookup key fields set; a null socket stands for a connection
  // without its own socket.
  TypeClientIP c;
  c.IdentConnexion = AIdent;
  c.IdentConnexionParent = AParent;
  c.Adresse = AAdresse;
  c.SocketClient = ASocket;
  return c;
}

// Turns record numbers into idents so the expected orders can be written as readable ident lists.
std::vector<int32_t> Idents(const TTablePairs<TypeClientIP>& ATable, const std::vector<uint32_t>& ANumeros) {
  std::vector<int32_t> idents;
  for (uint32_t n : ANumeros) idents.push_back(ATable.Article(n)->IdentConnexion);
  return idents;
}

// Two distinct socket objects give two distinct non-null pointer keys. Ici and Ailleurs differ
// only in IP and share port 40000.
class ClientsConnectes : public ::testing::Test {
 protected:
  TXiClientConnecte Table;
  TConnexionTcp Socket1, Socket2;
  const sockaddr_in Ici = AdresseSocketIPv4(0xC0A80001, 40000);
  const sockaddr_in Ailleurs = AdresseSocketIPv4(0xC0A80002, 40000);
};

TEST_F(ClientsConnectes, IdentUniqueEtLectures) {
  // Creer returns the new record number, and 0 means refused.
  const uint32_t n = Table.Creer(Client(7, 7, Ici, &Socket1));
  ASSERT_NE(n, 0u);
  // The ident key is unique, so a second record with ident 7 is refused even at another address.
  EXPECT_EQ(Table.Creer(Client(7, 7, Ailleurs)), 0u);  // the same ident again
  EXPECT_EQ(Table.NombreArticles(), 1);

  const uint32_t m = Table.Creer(Client(8, 8, Ailleurs, &Socket2));
  TypeClientIP lu = Client(99, 99, Ailleurs);
  // The two-argument lookup copies the found record into lu, which is how the socket pointer is
  // read back.
  EXPECT_EQ(Table.RechercherParIdentConnexion(7, lu), n);
  EXPECT_EQ(lu.SocketClient, &Socket1);
  // A miss answers 0 and leaves the record as it was.
  EXPECT_EQ(Table.RechercherParIdentConnexion(9, lu), 0u);
  EXPECT_EQ(lu.IdentConnexion, 7);

  // A modification that would duplicate the ident is refused and changes nothing.
  TypeClientIP autre = *Table.Article(m);
  autre.IdentConnexion = 7;
  // Record m keeps ident 8, because a refused Modifier changes nothing.
  EXPECT_FALSE(Table.Modifier(m, autre));
  EXPECT_EQ(Table.RechercherParIdentConnexion(8), m);
  // A modification keeping its own ident is fine and re-sorts the record.
  autre.IdentConnexion = 8;
  autre.SocketClient = nullptr;
  EXPECT_TRUE(Table.Modifier(m, autre));
  // After the change no record holds Socket2 any more, which shows the socket key was updated
  // along with the record.
  EXPECT_EQ(Table.RechercherParSocket(&Socket2), 0u);
  // An unknown record number is refused.
  EXPECT_FALSE(Table.Modifier(12345, autre));

  EXPECT_TRUE(Table.Supprimer(n));
  EXPECT_FALSE(Table.Supprimer(n));
  EXPECT_EQ(Table.RechercherParIdentConnexion(7), 0u);
  EXPECT_NE(Table.Creer(Client(7, 7, Ici)), 0u);  // the ident is free again
}

TEST_F(ClientsConnectes, MemeAdresseDeuxEnregistrementsLePremierTrouve) {
  const uint32_t premier = Table.Creer(Client(20, 20, Ici, &Socket1));
  const uint32_t second = Table.Creer(Client(3, 3, Ici, &Socket2));  // smaller ident, created later
  Table.Creer(Client(4, 4, Ailleurs));
  ASSERT_NE(second, 0u);
  TypeClientIP lu;
  // The address key allows duplicates, and among equal keys the oldest record is found, not the
  // one with the smaller ident.
  EXPECT_EQ(Table.RechercherParAdresse(Ici, lu), premier);
  EXPECT_EQ(lu.IdentConnexion, 20);
  // Same IP on a different port is a different address and finds nothing.
  EXPECT_EQ(Table.RechercherParAdresse(AdresseSocketIPv4(0xC0A80001, 40001)), 0u);  // another port
  Table.Supprimer(premier);
  // Once the first record is removed, the remaining record with that address is found.
  EXPECT_EQ(Table.RechercherParAdresse(Ici), second);
}

// Connections reached through a relay have no socket of their own and the relay as parent.
TEST_F(ClientsConnectes, ConnexionsFilles) {
  Table.Creer(Client(5, 5, Ici, &Socket1));   // the relay
  Table.Creer(Client(12, 5, Ici));            // behind it
  Table.Creer(Client(10, 5, Ici));
  Table.Creer(Client(6, 6, Ailleurs, &Socket2));
  Table.Creer(Client(13, 6, Ailleurs));
  // ConnexionsFilles lists the idents whose parent is 5 in ident order and leaves out the relay
  // itself, whose parent is its own ident.
  EXPECT_EQ(Table.ConnexionsFilles(5), (std::vector<int32_t>{10, 12}));
  EXPECT_EQ(Table.ConnexionsFilles(6), (std::vector<int32_t>{13}));
  EXPECT_TRUE(Table.ConnexionsFilles(10).empty());
  EXPECT_TRUE(Table.ConnexionsFilles(99).empty());
  // ListerParParent lists by parent alone, so the relay, whose parent is itself, comes first among
  // 5, 10 and 12.
  EXPECT_EQ(Idents(Table, Table.ListerParParent(5)), (std::vector<int32_t>{5, 10, 12}));
  // Every record of the relay's socket: the relay only (the others have none).
  EXPECT_EQ(Idents(Table, Table.ListerParSocket(&Socket1)), (std::vector<int32_t>{5}));
  // A null socket is a key like any other and gathers every relayed connection of both relays.
  EXPECT_EQ(Idents(Table, Table.ListerParSocket(nullptr)), (std::vector<int32_t>{10, 12, 13}));
  EXPECT_EQ(Table.Article(Table.RechercherParSocket(&Socket2))->IdentConnexion, 6);
}

TEST_F(ClientsConnectes, UtilisateursParGenreDescendant) {
  struct TUtilisateur {
    int32_t Ident;
    uint8_t Genre;
    uint32_t Utilisateur;
  };
  // Kinds 0 to 2 with repeated users, 20 twice in kind 1, and a user near the top of the unsigned
  // range.
  for (const TUtilisateur& u : std::vector<TUtilisateur>{
           {1, 0, 30}, {2, 2, 10}, {3, 1, 50}, {4, 2, 5}, {5, 1, 20}, {6, 0, 0xFFFFFFF0}, {7, 1, 20}}) {
    TypeClientIP c = Client(u.Ident, u.Ident, Ici);
    c.GenreUtilisateur = u.Genre;
    c.IdentUtilisateur = u.Utilisateur;
    ASSERT_NE(Table.Creer(c), 0u);
  }
  // Kinds descending, users ascending (as unsigned), equal keys in creation order.
  EXPECT_EQ(Idents(Table, Table.NumerosSelonCle(TXiClientConnecte::KCleUtilisateur)),
            (std::vector<int32_t>{4, 2, 5, 7, 3, 1, 6}));
  EXPECT_EQ(Idents(Table, Table.ListerParGenreUtilisateur(1)), (std::vector<int32_t>{5, 7, 3}));
  EXPECT_EQ(Idents(Table, Table.ListerParGenreUtilisateur(0)), (std::vector<int32_t>{1, 6}));
  // No record has kind 3, so the list is empty.
  EXPECT_TRUE(Table.ListerParGenreUtilisateur(3).empty());
  // One account whatever the kind, in ident order; a change of user moves the record.
  EXPECT_EQ(Idents(Table, Table.ListerParCompte(20)), (std::vector<int32_t>{5, 7}));
  const uint32_t sept = Table.RechercherParIdentConnexion(7);
  TypeClientIP c = *Table.Article(sept);
  c.IdentUtilisateur = 30;
  ASSERT_TRUE(Table.Modifier(sept, c));
  EXPECT_EQ(Idents(Table, Table.ListerParCompte(20)), (std::vector<int32_t>{5}));
  EXPECT_EQ(Idents(Table, Table.ListerParCompte(30)), (std::vector<int32_t>{1, 7}));
  // ListerParCompte(10) finds only ident 2; ListerParCompte(11) matches nothing.
  EXPECT_TRUE(Table.ListerParCompte(10).size() == 1 && Table.ListerParCompte(11).empty());
}

TEST_F(ClientsConnectes, ClesNumeriquesNonSigneesEtGenreEtProfil) {
  // Idents are compared as unsigned, so -1 (0xFFFFFFFF) sorts after 0x7FFFFFFF.
  for (int32_t ident : {5, -1, 0x7FFFFFFF, 1}) Table.Creer(Client(ident, ident, Ici));
  EXPECT_EQ(Idents(Table, Table.NumerosSelonCle(TXiClientConnecte::KCleIdentConnexion)),
            (std::vector<int32_t>{1, 5, 0x7FFFFFFF, -1}));

  TypeClientIP serveur = Client(40, 40, Ailleurs);
  serveur.GenreClient = GP_Serveur;
  serveur.IdentProfilServeur = 77;
  serveur.HeureConnexion = 46000.5;
  Table.Creer(serveur);
  TypeClientIP client = Client(41, 41, Ailleurs);
  client.GenreClient = GP_Client;
  client.IdentProfilServeur = 77;
  client.IdentConnexionServeur = 40;
  Table.Creer(client);
  TypeClientIP lu;
  // The server is found by kind and profile together; the client shares profile 77 but has another
  // kind.
  ASSERT_NE(Table.RechercherParGenreEtProfilServeur(GP_Serveur, 77, lu), 0u);
  EXPECT_EQ(lu.IdentConnexion, 40);
  EXPECT_EQ(lu.HeureConnexion, 46000.5);
  EXPECT_EQ(Table.RechercherParGenreEtProfilServeur(GP_Serveur, 78), 0u);
  EXPECT_EQ(Idents(Table, Table.ListerParIdentConnexionServeur(40)), (std::vector<int32_t>{41}));

  // Vider empties the records and every key, so no stale entry is left for later lookups.
  Table.Vider();
  EXPECT_EQ(Table.NombreArticles(), 0);
  EXPECT_EQ(Table.RechercherParIdentConnexion(40), 0u);
  EXPECT_TRUE(Table.NumerosSelonCle(TXiClientConnecte::KCleAdresse).empty());
}

// A long run of creations, modifications (of the ident, of other key fields, of no key field) and
// removals: every lookup and every key order agrees with a plain scan of the records in creation
// order after each step.
TEST_F(ClientsConnectes, RecherchesSuiventChangementsQuelconques) {
  // A fixed seed makes the 600-step run repeat the same way each time.
  std::mt19937 alea(20261213);
  const auto tirer = [&](int AMax) { return int(alea() % uint32_t(AMax)); };
  const sockaddr_in adresses[] = {Ici, Ailleurs, AdresseSocketIPv4(0xC0A80001, 40001)};
  TConnexionTcp* sockets[] = {nullptr, &Socket1, &Socket2};
  // The ident pool includes 0, negatives and the largest int so that the unsigned key order is
  // exercised; with 10 idents, creations often collide and must be refused.
  const int32_t idents[] = {1, 2, 3, 5, 8, 13, -1, -7, 0x7FFFFFFF, 0};
  const auto verifier = [&](int AEtape) {
    SCOPED_TRACE(AEtape);
    const std::vector<uint32_t> tous = Table.GetNumerosArticles();
    ASSERT_EQ(int(tous.size()), Table.NombreArticles());
    for (const int32_t ident : idents) {
      uint32_t attendu = 0;
      for (const uint32_t n : tous)
        if (Table.Article(n)->IdentConnexion == ident) attendu = n;
      EXPECT_EQ(Table.RechercherParIdentConnexion(ident), attendu) << ident;
      EXPECT_EQ(Table.ClientParIdentConnexion(ident), attendu ? Table.Article(attendu) : nullptr);
      TypeClientIP lu;
      lu.Host = QStringLiteral("inchangé");
      // A miss must leave lu untouched; the marker host shows this.
      EXPECT_EQ(Table.RechercherParIdentConnexion(ident, lu), attendu);
      EXPECT_EQ(lu.Host, attendu ? Table.Article(attendu)->Host : QStringLiteral("inchangé"));
      std::vector<uint32_t> enfants;
      for (const uint32_t n : tous)
        if (Table.Article(n)->IdentConnexionParent == ident) enfants.push_back(n);
      // Expected lists are sorted by unsigned ident, the order the table returns records sharing a
      // parent or a socket.
      std::sort(enfants.begin(), enfants.end(), [&](uint32_t A, uint32_t B) {
        return uint32_t(Table.Article(A)->IdentConnexion) < uint32_t(Table.Article(B)->IdentConnexion);
      });
      EXPECT_EQ(Table.ListerParParent(ident), enfants);
    }
    for (TConnexionTcp* socket : sockets) {
      std::vector<uint32_t> attendus;
      for (const uint32_t n : tous)
        if (Table.Article(n)->SocketClient == socket) attendus.push_back(n);
      std::sort(attendus.begin(), attendus.end(), [&](uint32_t A, uint32_t B) {
        return uint32_t(Table.Article(A)->IdentConnexion) < uint32_t(Table.Article(B)->IdentConnexion);
      });
      EXPECT_EQ(Table.ListerParSocket(socket), attendus);
      if (socket) {
        EXPECT_EQ(Table.RechercherParSocket(socket), attendus.empty() ? 0u : attendus.front());
        EXPECT_EQ(Table.ClientParSocket(socket), attendus.empty() ? nullptr : Table.Article(attendus.front()));
      }
    }
    for (const sockaddr_in& adresse : adresses) {
      // This expects GetNumerosArticles to list records in creation order, so the first match is
      // the oldest record with the address.
      uint32_t premier = 0;  // the oldest record of the address
      for (const uint32_t n : tous)
        if (!premier && ComparerAdressesSocket(Table.Article(n)->Adresse, adresse) == 0) premier = n;
      EXPECT_EQ(Table.RechercherParAdresse(adresse), premier);
    }
    // Each key must hold every live record exactly once; sorting both sides compares them as sets.
    for (int cle = 0; cle < Table.NombreCles(); ++cle) {
      std::vector<uint32_t> ordre = Table.NumerosSelonCle(cle);
      std::sort(ordre.begin(), ordre.end());
      std::vector<uint32_t> attendus = tous;
      std::sort(attendus.begin(), attendus.end());
      EXPECT_EQ(ordre, attendus) << cle;
    }
    const std::vector<uint32_t> parIdent = Table.NumerosSelonCle(TXiClientConnecte::KCleIdentConnexion);
    for (size_t i = 1; i < parIdent.size(); ++i)
      EXPECT_LT(uint32_t(Table.Article(parIdent[i - 1])->IdentConnexion), uint32_t(Table.Article(parIdent[i])->IdentConnexion));
    // With 0 as last argument and an empty probe, Lister and Rechercher give the whole ident order
    // or its first record, as the expected values show.
    EXPECT_EQ(Table.Lister(TXiClientConnecte::KCleIdentConnexion, TypeClientIP{}, 0), parIdent);
    EXPECT_EQ(Table.Rechercher(TXiClientConnecte::KCleIdentConnexion, TypeClientIP{}, 0),
              parIdent.empty() ? 0u : parIdent.front());
    bool traitementLong = false;
    // Only logged-in records count toward the long-task flag.
    for (const uint32_t n : tous) traitementLong |= Table.Article(n)->EstLogue() && Table.Article(n)->TraitementLongEnCours;
    EXPECT_EQ(Table.TraitementLongEnCoursQuelconque(), traitementLong);
    const std::vector<uint32_t> parUtilisateur = Table.NumerosSelonCle(TXiClientConnecte::KCleUtilisateur);
    for (size_t i = 1; i < parUtilisateur.size(); ++i) {
      const TypeClientIP& a = *Table.Article(parUtilisateur[i - 1]);
      const TypeClientIP& b = *Table.Article(parUtilisateur[i]);
      // Kinds strictly descending, or within one kind users not decreasing; ties are allowed
      // because user numbers repeat.
      EXPECT_TRUE(a.GenreUtilisateur > b.GenreUtilisateur ||
                  (a.GenreUtilisateur == b.GenreUtilisateur && a.IdentUtilisateur <= b.IdentUtilisateur));
    }
  };
  for (int etape = 0; etape < 600; ++etape) {
    const std::vector<uint32_t> tous = Table.GetNumerosArticles();
    // An empty table always gets a creation. Otherwise 3 in 10 create, 5 in 10 modify, 1 in 10
    // remove, and the last tenth empties the table with chance 1/8.
    const int action = tous.empty() ? 0 : tirer(10);
    if (action < 3) {
      TypeClientIP c = Client(idents[tirer(10)], idents[tirer(10)], adresses[tirer(3)], sockets[tirer(3)]);
      c.Statut = tirer(2) ? AutoriseConsult : NonAutorise;
      c.TraitementLongEnCours = tirer(2) != 0;
      // Creation must succeed exactly when the ident is still free.
      const bool libre = Table.RechercherParIdentConnexion(c.IdentConnexion) == 0;
      EXPECT_EQ(Table.Creer(c) != 0, libre);
    } else if (action < 8) {
      const uint32_t n = tous[size_t(tirer(int(tous.size())))];
      TypeClientIP c = *Table.Article(n);
      // Cases 0 to 3 each change one group of key fields; the default changes only non-key fields,
      // which must not disturb any order.
      switch (tirer(5)) {
        case 0: c.IdentConnexion = idents[tirer(10)]; break;
        case 1: c.SocketClient = sockets[tirer(3)]; break;
        case 2: c.GenreUtilisateur = uint8_t(tirer(3)); c.IdentUtilisateur = uint32_t(tirer(4)); break;
        case 3: c.Adresse = adresses[tirer(3)]; c.IdentConnexionParent = idents[tirer(10)]; break;
        default:  // no key field
          c.Host = QString::number(etape);
          c.Statut = tirer(2) ? AutoriseModif : NonAutorise;
          c.TraitementLongEnCours = tirer(2) != 0;
          break;
      }
      const uint32_t occupant = Table.RechercherParIdentConnexion(c.IdentConnexion);
      // A modification is accepted when the ident is free or already belongs to the same record.
      const bool accepte = occupant == 0 || occupant == n;
      const TypeClientIP avant = *Table.Article(n);
      EXPECT_EQ(Table.Modifier(n, c), accepte);
      EXPECT_EQ(Table.Article(n)->Host, accepte ? c.Host : avant.Host);
      EXPECT_EQ(Table.Article(n)->IdentConnexion, accepte ? c.IdentConnexion : avant.IdentConnexion);
    } else if (action < 9) {
      EXPECT_TRUE(Table.Supprimer(tous[size_t(tirer(int(tous.size())))]));
    } else if (tirer(8) == 0) {
      Table.Vider();
    }
    verifier(etape);
    // Stops at the first failing step so one divergence does not flood the output.
    if (HasFailure()) return;
  }
}

// ---------------------------------------------------------------------------------------------------
// Present clients and clients to contact

TEST(ClientsPresents, AdresseEtIdentUniques) {
  TXiClientPresent table;
  const sockaddr_in a = AdresseSocketIPv4(0x0A000001, 5001);
  const sockaddr_in b = AdresseSocketIPv4(0x0A000002, 5001);
  // Unlike the connected table, address and ident are both unique here.
  const uint32_t n = table.Creer(Client(1, 1, a));
  ASSERT_NE(n, 0u);
  EXPECT_EQ(table.Creer(Client(2, 2, a)), 0u);  // same address
  EXPECT_EQ(table.Creer(Client(1, 1, b)), 0u);  // same ident
  const uint32_t m = table.Creer(Client(2, 2, b));
  EXPECT_EQ(table.RechercherParAdresse(a), n);
  EXPECT_EQ(table.RechercherParAdresse(b), m);
  EXPECT_EQ(table.RechercherParIdentConnexion(2), m);
  EXPECT_EQ(table.RechercherParIdentConnexion(3), 0u);
  // Moving record m onto the address of record n is refused, and n still owns that address.
  EXPECT_FALSE(table.Modifier(m, Client(2, 2, a)));
  EXPECT_EQ(table.RechercherParAdresse(a), n);
}

TEST(ClientsAContacter, WinSocketUnique) {
  TXiClientAContacter table;
  QTcpSocket s1, s2;
  TypeClientAContacter c;
  c.Adresse = QStringLiteral("serveur.exemple");
  c.Port = QStringLiteral("orbalis");
  c.Nom = QStringLiteral("Serveur de données");
  c.IdentConnexion = 3;
  c.Socket = c.WinSocket = &s1;
  // A second creation with the same WinSocket is refused; switching to another socket pointer
  // makes it acceptable.
  const uint32_t n = table.Creer(c);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(table.Creer(c), 0u);
  c.Socket = c.WinSocket = &s2;
  c.CnxEnCours = true;
  const uint32_t m = table.Creer(c);
  TypeClientAContacter lu;
  EXPECT_EQ(table.RechercherParWinSocket(&s2, lu), m);
  EXPECT_TRUE(lu.CnxEnCours);
  EXPECT_EQ(lu.Nom.Texte(), QStringLiteral("Serveur de données"));
  EXPECT_EQ(table.RechercherParWinSocket(&s1), n);
  // A null socket matches no record.
  EXPECT_EQ(table.RechercherParWinSocket(nullptr), 0u);
  EXPECT_EQ(table.GetNumerosArticles(), (std::vector<uint32_t>{n, m}));
}

// ---------------------------------------------------------------------------------------------------
// Server component

class ServeurEssai : public TObjetInterfacable, public IServeur {
  // Declares the interfaces this object answers for: the base and IServeur.
  ORB_INTERFACES(TObjetInterfacable, IServeur)
 public:
  ServeurEssai() : TObjetInterfacable(true) {}

 protected:
  // A protected destructor forbids a stack instance or a direct delete, so the object is made
  // through Creer.
  ~ServeurEssai() override = default;
};

TEST(ComposantServeur, EnregistreOuNil) {
  // The extension dictionary is process-wide, so it is cleared first to start without a server,
  // then cleared again so later tests do not see this one.
  TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
  EXPECT_EQ(GetServeur().get(), nullptr);
  TRef<ServeurEssai> serveur = Creer<ServeurEssai>();
  TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID,
                                                     TRef<IInterface>(static_cast<IServeur*>(serveur.get())));
  EXPECT_EQ(GetServeur().get(), static_cast<IServeur*>(serveur.get()));
  TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
  EXPECT_EQ(GetServeur().get(), nullptr);
}

}  // namespace
