/*
 * Checks the IPv4 helpers against fixed cases and against Python's inet_aton, run as a child
 * process. It covers parsing of the dotted grammar, text and integer forms, comparisons and
 * byte-order swaps, and end points with their binary serialisation. It also covers the local host
 * name, its addresses and service lookup, the parsing of a socket table given as text, and finding
 * which program holds a TCP or UDP port. The two helpers in the anonymous namespace write and read
 * an end point's content without its class name. The last part of PointTerminal instead reads one
 * back through its class name, as a peer sends it.
 */
#include "adresses_ip.h"
#include "formatteur_binaire.h"
#include "processus_ports.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSysInfo>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// Declared here and called at the start of PointTerminal, before any end point is created,
// serialised or read back by class name.
void EnregistrerAdressesIP();

namespace {

// The text TexteParse answers for refused input, so expected failures compare as plain strings
// alongside the canonical forms.
const QString Nil = QStringLiteral("<nil>");

// Parses the text and prints the result back in canonical dotted form, or Nil when Parse gives no
// address.
QString TexteParse(const QString& AChaine) {
  const std::unique_ptr<TIPAddress> a = TIPAddress::Parse(AChaine);
  return a ? a->ToString() : Nil;
}

// Writes the end point's content (without its class name) with a strict binary formatter.
QByteArray ContenuBinaire(TIPEndPoint* APoint) {
  QBuffer tampon;
  tampon.open(QIODevice::WriteOnly);
  // The formatter is released with Liberer once the content is written; the bytes are taken from
  // the buffer only after that.
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  APoint->Serialiser(f->CommeFormatter(), TFSComplet::Classe());
  f->Liberer();
  return tampon.data();
}

// Reads an end point's content from the bytes into a new end point (the formatter raises on
// missing bytes).
TRef<IInterface> LireContenu(const QByteArray& AOctets, TIPEndPoint*& APoint, bool AStrict = true) {
  // QBuffer needs a non-const array while AOctets is const, so the buffer reads a local copy.
  QByteArray copie = AOctets;
  QBuffer tampon(&copie);
  tampon.open(QIODevice::ReadOnly);
  // A null APoint gets a new end point; a given one is read into in place, which lets
  // PointTerminal check that a failed read leaves its value.
  if (!APoint) APoint = Creer<TIPEndPoint>(true);
  // The returned TRef keeps the end point alive, so the caller's raw pointer stays valid only as
  // long as it holds the result.
  TRef<IInterface> garde(APoint->CommeInterface());
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, AStrict, &tampon, false);
  // The formatter is released on both paths: on a throw it is freed first, then the exception goes
  // on to the caller's EXPECT_THROW.
  try {
    APoint->Deserialiser(f->CommeFormatter(), TFSComplet::Classe());
  } catch (...) {
    f->Liberer();
    throw;
  }
  f->Liberer();
  return garde;
}

}  // namespace

TEST(AdressesIP, AnalyseDesTextes) {
  struct Cas {
    const char16_t* texte;
    const char16_t* attendu;  // nullptr: nil
  };
  // Worked short forms: in 127.1 the last part fills the lower 24 bits, giving 127.0.0.1. In
  // 10.1.256 it fills 16 bits and 256 is 0x0100, so the last two octets are 1.0. 0x7f is 127 and
  // octal 010 is 8. 3232235777 is 192·2^24 + 168·2^16 + 1·2^8 + 1.
  const Cas cas[] = {
      {u" 192.168. 1.10 ", u"192.168.1.10"},  // blanks removed anywhere
      {u"10.0.0.1", u"10.0.0.1"},
      {u"255.255.255.255", u"255.255.255.255"},
      {u"0.0.0.0", u"0.0.0.0"},
      {u"127.1", u"127.0.0.1"},           // the short forms of the dotted grammar
      {u"10.1.256", u"10.1.1.0"},
      {u"0x7f.1", u"127.0.0.1"},          // hexadecimal
      {u"010.0.0.1", u"8.0.0.1"},         // octal
      {u"3232235777", u"192.168.1.1"},    // one 32-bit part
      {u"256.1.1.1", nullptr},
      {u"", nullptr},
      {u"   ", nullptr},
      {u"1.2.3.4.5", nullptr},
      {u"1..2.3", nullptr},
      {u"1.2.3.4x", nullptr},
      {u"-1.2.3.4", nullptr},
      {u"1.2.3.4\tjunk", nullptr},        // garbage after a tab, which the C library would accept
      {u"1.2.3.4\n", nullptr},
      {u"1.2.3.\u00E94", nullptr},
      {u"0377.0377.0377.0377", nullptr},  // the failure value of the dotted conversion
      {u"08.1.1.1", nullptr},             // 8 is no octal digit
  };
  for (const Cas& c : cas) {
    const QString texte = QString::fromUtf16(c.texte);
    const QString attendu = c.attendu ? QString::fromUtf16(c.attendu) : Nil;
    EXPECT_EQ(TexteParse(texte), attendu) << texte.toStdString();
    EXPECT_EQ(EstAdresseIPValide(texte), c.attendu != nullptr) << texte.toStdString();
    // Seeded with 9 so the check below shows that a refused text sets all four parts to 0.
    uint32_t a = 9, b = 9, d = 9, e = 9;
    EXPECT_EQ(TIPAddress::Parse(texte, a, b, d, e), c.attendu != nullptr);
    EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(d).arg(e),
              c.attendu ? attendu : QStringLiteral("0.0.0.0"))
        << texte.toStdString();
  }
  // Eight UTF-16 units, the last a zero: a NUL inside the text is refused rather than cut off.
  EXPECT_EQ(TIPAddress::Parse(QString::fromUtf16(u"1.2.3.4\0", 8)), nullptr);
  EXPECT_EQ(TIPAddress::Parse(QStringLiteral("255.255.255.255"))->GetAddressBytes(), 0xFFFFFFFFu);
  EXPECT_EQ(TIPAddress::Parse(QStringLiteral("10.0.0.1"))->GetAddressBytes(), 0x0100000Au);
}

// Python's conversion of the same grammar, run by the test, on texts without blanks.
TEST(AdressesIP, AnalyseCommePython) {
  // A mix of texts inet_aton takes, texts it refuses, and texts it turns into all ones; each
  // becomes one argument of the script.
  const QStringList textes = {"1.2.3.4",  "0x0A.0.0.1", "0.0.0.0", "017.1.2.3", "4294967294", "1.16777215",
                              "1.2.65535", "1.2.65536", "0x100.1.1.1", "12345678901", "0x", "1.2.3.",
                              ".1.2.3",   "00000000000000000001.2.3.4", "0xffffffff", "a.b.c.d"};
  QProcess python;
  // The script prints one line per argument: the four bytes in hex, or '-' when inet_aton raises.
  QStringList arguments = {QStringLiteral("-c"), QStringLiteral("import socket,sys\n"
                                                                "for t in sys.argv[1:]:\n"
                                                                "  try: print(socket.inet_aton(t).hex())\n"
                                                                "  except OSError: print('-')\n")};
  arguments << textes;
  python.start(QStringLiteral("/usr/bin/python3"), arguments);
  // The test fails rather than skips when /usr/bin/python3 cannot run and finish within 30
  // seconds.
  ASSERT_TRUE(python.waitForFinished(30000));
  const QStringList lignes = QString::fromLatin1(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // One line per text, in order, so index i pairs each text with its answer.
  ASSERT_EQ(lignes.size(), textes.size());
  for (int i = 0; i < textes.size(); ++i) {
    const std::unique_ptr<TIPAddress> a = TIPAddress::Parse(textes[i]);
    // Texts Python refuses, and texts it turns into all ones (as 0xffffffff does), must be refused
    // here, as 0377.0377.0377.0377 is in the previous test.
    if (lignes[i] == u'-' || lignes[i] == QStringLiteral("ffffffff")) {
      EXPECT_EQ(a, nullptr) << textes[i].toStdString();
      continue;
    }
    ASSERT_NE(a, nullptr) << textes[i].toStdString();
    // The integer's bytes as they lie in memory must equal inet_aton's bytes in order.
    uint32_t valeur = a->GetAddressBytes();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&valeur), 4).toHex(), lignes[i].toLatin1())
        << textes[i].toStdString();
  }
}

TEST(AdressesIP, TexteValeursEtComparaisons) {
  EXPECT_EQ(TIPAddress::EnChaine(0x0100000Au), QStringLiteral("10.0.0.1"));
  EXPECT_EQ(TIPAddress::Any()->ToString(), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(TIPAddress::Broadcast()->GetAddressBytes(), 0xFFFFFFFFu);
  EXPECT_EQ(TIPAddress::Loopback()->ToString(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(TIPAddress::Loopback()->GetAddressFamily(), 2);
  // The signed constructor keeps all 32 bits: -1 becomes 0xFFFFFFFF.
  EXPECT_EQ(TIPAddress(int32_t(-1)).GetAddressBytes(), 0xFFFFFFFFu);

  struct Cas {
    const char* texte;
    bool boucle;
  };
  for (const Cas& c : {Cas{"127.5.5.5", true}, Cas{"127.0.0.1", true}, Cas{"10.0.0.127", false}, Cas{"0.0.0.0", false}})
    EXPECT_EQ(TIPAddress::Parse(QString::fromLatin1(c.texte))->IsLoopback(), c.boucle) << c.texte;

  const std::unique_ptr<TIPAddress> a = TIPAddress::Parse(QStringLiteral("10.0.0.1"));
  // The last part 01 reads as octal 1, so b equals a.
  const std::unique_ptr<TIPAddress> b = TIPAddress::Parse(QStringLiteral("10.0.0.01"));
  const std::unique_ptr<TIPAddress> c = TIPAddress::Parse(QStringLiteral("10.0.0.2"));
  EXPECT_TRUE(TIPAddress::Equal(a.get(), b.get()));
  EXPECT_FALSE(TIPAddress::Equal(a.get(), c.get()));
  // Equal answers false whenever either side is null, even when both are.
  EXPECT_FALSE(TIPAddress::Equal(a.get(), nullptr));
  EXPECT_FALSE(TIPAddress::Equal(nullptr, a.get()));
  EXPECT_FALSE(TIPAddress::Equal(nullptr, nullptr));

  // Each width must swap exactly as qToBigEndian does, and a round trip must give a negative value
  // back unchanged.
  EXPECT_EQ(TIPAddress::HostToNetworkOrder(int16_t(0x1234)), qToBigEndian<int16_t>(0x1234));
  EXPECT_EQ(TIPAddress::HostToNetworkOrder(int32_t(0x01020304)), qToBigEndian<int32_t>(0x01020304));
  EXPECT_EQ(TIPAddress::HostToNetworkOrder(int64_t(0x0102030405060708)), qToBigEndian<int64_t>(0x0102030405060708));
  EXPECT_EQ(TIPAddress::NetworkToHostOrder(TIPAddress::HostToNetworkOrder(int32_t(-5))), -5);
  EXPECT_EQ(TIPAddress::NetworkToHostOrder(TIPAddress::HostToNetworkOrder(int16_t(-5))), -5);
  EXPECT_EQ(TIPAddress::NetworkToHostOrder(TIPAddress::HostToNetworkOrder(int64_t(-5))), -5);
}

TEST(AdressesIP, EssaiAnalyseEtDecomposition) {
  QString formattee = QStringLiteral("avant");
  // A valid text gives no error (a false TRef), and its canonical form, blanks removed, is written
  // into the out parameter.
  EXPECT_FALSE(TIPAddress::TryParse(QStringLiteral(" 10.0. 0.9"), formattee));
  EXPECT_EQ(formattee, QStringLiteral("10.0.0.9"));

  // On a refused text the error carries the message shown, and the out parameter is emptied.
  const TRef<IErreur> erreur = TIPAddress::TryParse(QStringLiteral("abc%d"), formattee);
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->GetMessage(), QStringLiteral("la chaîne abc%d n'est pas une adresse valide"));
  EXPECT_TRUE(erreur->EstErreur());
  EXPECT_TRUE(formattee.isEmpty());
  // The one-argument form only reports: 300 is over 255, so it returns an error.
  EXPECT_TRUE(TIPAddress::TryParse(QStringLiteral("300.1.1.1")));
  EXPECT_FALSE(TIPAddress::TryParse(QStringLiteral("1.2.3.4")));

  uint32_t a, b, c, d;
  DecomposerAdresseIP(QStringLiteral("192.168.3.4"), a, b, c, d);
  EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}), std::vector<uint32_t>({192, 168, 3, 4}));
  // Text that does not parse leaves all four parts at 0.
  DecomposerAdresseIP(QStringLiteral("nimportequoi"), a, b, c, d);
  EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}), std::vector<uint32_t>({0, 0, 0, 0}));
}

TEST(AdressesIP, PointTerminal) {
  EnregistrerAdressesIP();
  const std::unique_ptr<TIPAddress> adresse = TIPAddress::Parse(QStringLiteral("10.0.0.1"));
  // Built from the parsed address and a port; garde takes over the end point's lifetime.
  TIPEndPoint* point = Creer<TIPEndPoint>(*adresse, uint16_t(49300));
  TRef<IInterface> garde(point->CommeInterface());
  EXPECT_EQ(point->ToString(), QStringLiteral("10.0.0.1:49300"));
  EXPECT_EQ(point->GetAddressFamily(), 2);
  EXPECT_EQ(point->ToSockAddr().toHex(), QByteArray("0200c0940a0000010000000000000000"));
  // The end point keeps its own copy of the address.
  EXPECT_NE(&point->Address(), adresse.get());

  // The content is six bytes; every cut tried below is shorter than that.
  const QByteArray octets = ContenuBinaire(point);
  EXPECT_EQ(octets.toHex(), QByteArray("0a000001c094"));

  TIPEndPoint* lu = nullptr;
  const TRef<IInterface> gardeLu = LireContenu(octets, lu);
  EXPECT_EQ(lu->ToString(), QStringLiteral("10.0.0.1:49300"));
  EXPECT_EQ(lu->Port(), 49300);

  // The address with its top bit set travels as a negative integer and comes back whole.
  TIPEndPoint* haut = Creer<TIPEndPoint>(0xFEFFFFC0u, uint16_t(1));
  TRef<IInterface> gardeHaut(haut->CommeInterface());
  TIPEndPoint* luHaut = nullptr;
  const TRef<IInterface> gardeLuHaut = LireContenu(ContenuBinaire(haut), luHaut);
  // The integer's low byte is the first octet: 0xC0 is 192 and 0xFE is 254, hence the text
  // expected here.
  EXPECT_EQ(luHaut->ToString(), QStringLiteral("192.255.255.254:1"));

  // Cut input is refused with the formatter's error, never read past.
  for (int n : {0, 3, 4, 5}) {
    TIPEndPoint* tronque = nullptr;
    EXPECT_ANY_THROW(LireContenu(octets.left(n), tronque)) << n;
  }

  // A formatter that is not strict answers its failures: they are raised all the same, and the
  // end point keeps its value.
  for (int n : {0, 3, 4, 5}) {
    SCOPED_TRACE(n);
    TIPEndPoint* garde = Creer<TIPEndPoint>(0x0A000001u, uint16_t(1), true);
    TRef<IInterface> g(garde->CommeInterface());
    EXPECT_THROW(LireContenu(octets.left(n), garde, false), EReadError);
    EXPECT_EQ(garde->ToString(), QStringLiteral("1.0.0.10:1"));
  }
  {
    // Never opened, so every write to it fails.
    QBuffer ferme;  // refuses every byte
    TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, false, &ferme, false);
    EXPECT_THROW(point->Serialiser(f->CommeFormatter(), TFSComplet::Classe()), EWriteError);
    f->Liberer();
  }

  // Through the class name, as peers send it.
  QBuffer tampon;
  // Opened for reading and writing, so the same buffer is written, rewound by seek(0), then read.
  tampon.open(QIODevice::ReadWrite);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
  f->EcrireInterface(point->CommeInterface(), TFSComplet::Classe());
  tampon.seek(0);
  // LireObjet creates the object named by the class name that EcrireInterface wrote, checked
  // against TIPEndPoint's descriptor.
  TObject* relu = f->LireObjet(TFSComplet::Classe(), &TIPEndPoint::DescripteurClasse);
  f->Liberer();
  auto* pointRelu = dynamic_cast<TIPEndPoint*>(relu);
  ASSERT_NE(pointRelu, nullptr);
  EXPECT_EQ(pointRelu->ToString(), QStringLiteral("10.0.0.1:49300"));
  // No TRef holds relu, so it is released by hand.
  LibererInstance(relu);
}

TEST(AdressesIP, PosteLocalEtServices) {
  EXPECT_EQ(GetNomPosteLocal(), QSysInfo::machineHostName());
  const QStringList locales = GetAdressesIPLocales();
  for (const QString& a : locales) EXPECT_TRUE(EstAdresseIPValide(a)) << a.toStdString();
  // The set drops duplicates, so equal sizes mean no address is listed twice.
  EXPECT_EQ(locales.size(), QSet<QString>(locales.begin(), locales.end()).size());

  const std::optional<TypeEntreeService> http = GetServiceParNom(QStringLiteral("http"), QStringLiteral("tcp"));
  ASSERT_TRUE(http.has_value());
  // The port comes in network order, hence qFromBigEndian before comparing it with 80.
  EXPECT_EQ(qFromBigEndian(http->Port), 80);
  EXPECT_EQ(http->Protocole, QStringLiteral("tcp"));
  EXPECT_FALSE(GetServiceParNom(QStringLiteral("service-qui-n-existe-pas"), QStringLiteral("tcp")).has_value());
  EXPECT_FALSE(GetServiceParNom(QString(), QStringLiteral("tcp")).has_value());
  // A name with an embedded NUL is refused rather than looked up as http.
  EXPECT_FALSE(GetServiceParNom(QString::fromUtf16(u"http\0x", 6), QStringLiteral("tcp")).has_value());
}

TEST(AdressesIP, TableDesSockets) {
  const QByteArray texte =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0 100 0 0 10 0\n"
      "   1: 0100007F:1F90 0100007F:C350 06 00000000:00000000 03:00000000 00000000     0        0 0 3 0\n"
      "   2: 0100007F:1F9 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1\n"  // port cut
      "   3: 0100007Z:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1\n"  // bad digit
      "   4: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 -5\n"
      "   5: 0100007F:1F90\n"
      "   6: 00000000000000000000000001000000:0050 00000000000000000000000000000000:0000 0A 0:0 0:0 0 0 0 77\n"
      "garbage\n";
  // Only rows 0, 1 and 6 parse. Row 2's port has three digits, row 3 has a non-hex digit, row 4 a
  // negative inode, and row 5 stops after the local address. The header and garbage lines do not
  // fit.
  const std::vector<plateforme::TypeLigneTableSockets> lignes = plateforme::AnalyserTableSockets(texte);
  ASSERT_EQ(lignes.size(), 3u);
  // The eight address digits come out byte-reversed: 0100007F gives 7f000001. Ports are hex, so
  // 1F90 is 8080 and C350 is 50000.
  EXPECT_EQ(lignes[0].AdresseLocale.toHex(), QByteArray("7f000001"));
  EXPECT_EQ(lignes[0].PortLocal, 8080);
  EXPECT_EQ(lignes[0].Etat, 0x0A);
  EXPECT_EQ(lignes[0].Inode, 4242u);
  EXPECT_EQ(lignes[1].PortDistant, 50000);
  EXPECT_EQ(lignes[1].Inode, 0u);
  // The 32-digit form is taken as four groups, each byte-reversed: the last group, 01000000, gives
  // 00000001. Port 0050 is 80.
  EXPECT_EQ(lignes[2].AdresseLocale.toHex(), QByteArray("00000000000000000000000000000001"));
  EXPECT_EQ(lignes[2].PortLocal, 80);
}

TEST(AdressesIP, ProgrammeTenantUnPort) {
  // The expected owner is this test program's own file name.
  const QString programme = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

  QTcpServer serveur;
  // Port 0 lets the system pick a free port; the lookup then uses the one chosen.
  ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
  QString nom = QStringLiteral("?");
  EXPECT_TRUE(GetProprietairePortTcp(serveur.serverPort(), nom));
  EXPECT_EQ(nom, programme);

  QUdpSocket udp;
  ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
  nom = QStringLiteral("?");
  EXPECT_TRUE(GetProprietairePortUdp(udp.localPort(), nom));
  EXPECT_EQ(nom, programme);

  // A port that was held and is free again.
  QTcpServer libre;
  ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
  const uint16_t port = libre.serverPort();
  // Closed before the lookup, so no socket holds the port, and the lookup must fail and clear the
  // name.
  libre.close();
  nom = QStringLiteral("?");
  EXPECT_FALSE(GetProprietairePortTcp(port, nom));
  EXPECT_TRUE(nom.isEmpty());
  QUdpSocket udpLibre;
  ASSERT_TRUE(udpLibre.bind(QHostAddress::LocalHost, 0));
  const uint16_t portUdp = udpLibre.localPort();
  udpLibre.close();
  nom = QStringLiteral("?");
  EXPECT_FALSE(GetProprietairePortUdp(portUdp, nom));
  EXPECT_TRUE(nom.isEmpty());
}
