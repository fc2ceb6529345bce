/*
 * Tests MD5 and SHA1 hashing, hex text conversion, random strings, and the scrambler that stores
 * strings in fixed-size buffers. Each result is checked against an outside reference: published
 * vectors, the md5sum program, or a python3 copy of the scrambler. The scrambler constants are
 * process-wide state set by DefinirConstantesBrouilleur, so each test saves them with
 * ConstantesBrouilleur and puts them back, and later tests run under the defaults. The crypto
 * singleton is torn down and rebuilt many times by the thread test, and each test here must still
 * find it usable afterwards.
 */
#include "brouilleur.h"
#include "classe_finalisable.h"
#include "crypto.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <random>
#include <vector>

namespace {

// Hashes raw bytes with HacherMD5 and renders the result as hex. The other hashing entry points
// are compared against this.
QString Md5Hexa(const QByteArray& AOctets) {
  TypeHachageMD5 h;
  HacherMD5(AOctets.constData(), AOctets.size(), h);
  return HachageEnHexa(h);
}

TEST(Hachage, VecteursDeLaRfc1321) {
  const struct {
    const char* Texte;
    const char* Md5;
  } cas[] = {{"", "D41D8CD98F00B204E9800998ECF8427E"},
             {"a", "0CC175B9C0F1B6A831C399E269772661"},
             {"abc", "900150983CD24FB0D6963F7D28E17F72"},
             {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
             {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
             {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
             {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
              "57EDF4A22BE3C955AC49DA2E2107B67A"}};
  // Each vector is checked twice, once through raw bytes and once through HacherChaineMD5 on a
  // QString. For these ASCII texts, both must give the published digest.
  for (const auto& c : cas) {
    EXPECT_EQ(Md5Hexa(QByteArray(c.Texte)), QString::fromLatin1(c.Md5)) << c.Texte;
    TypeHachageMD5 h;
    HacherChaineMD5(QString::fromLatin1(c.Texte), h);
    EXPECT_EQ(HachageEnHexa(h), QString::fromLatin1(c.Md5));
  }
}

// Streams, UTF-8 texts and sizes against the md5sum program.
TEST(Hachage, FluxEtTextesCommeMd5sum) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  QByteArray contenu;
  for (int i = 0; i < 50000; ++i) contenu.append(char((i * 7919) >> 3));  // more than three chunks
  const QString texte = QStringLiteral("Contrôleur élève € 漢字");
  const struct {
    QString Nom;
    QByteArray Octets;
  } fichiers[] = {{"flux.bin", contenu}, {"texte.txt", texte.toUtf8()}, {"vide", QByteArray()}};
  for (const auto& f : fichiers) {
    QFile fichier(dossier.filePath(f.Nom));
    ASSERT_TRUE(fichier.open(QIODevice::ReadWrite));
    fichier.write(f.Octets);
    // Each stream starts away from position zero: 123 for the large file, and 123 % 1 = 0 for the
    // empty one, so the seek is always valid. The digest must still match md5sum, which hashes the
    // whole file.
    ASSERT_TRUE(fichier.seek(123 % (f.Octets.size() + 1)));
    const qint64 position = fichier.pos();
    TypeHachageMD5 h;
    HacherFluxMD5(&fichier, h);
    EXPECT_EQ(fichier.pos(), position) << "the stream's position is put back";

    QProcess md5sum;
    md5sum.start(QStringLiteral("md5sum"), {dossier.filePath(f.Nom)});
    ASSERT_TRUE(md5sum.waitForFinished());
    // md5sum prints lower-case hex followed by the file name. The first 32 characters,
    // upper-cased, give the reference.
    const QString attendu = QString::fromLatin1(md5sum.readAllStandardOutput().left(32)).toUpper();
    EXPECT_EQ(HachageEnHexa(h), attendu) << f.Nom.toStdString();
    EXPECT_EQ(Md5Hexa(f.Octets), attendu);
  }
  TypeHachageMD5 h1, h2;
  // The QString is hashed as its UTF-8 bytes, the same bytes written to texte.txt.
  HacherChaineMD5(texte, h1);
  HacherMD5(texte.toUtf8().constData(), texte.toUtf8().size(), h2);
  EXPECT_TRUE(HachagesEgaux(h1, h2));
  // A memory stream is hashed whole, whatever its position.
  QBuffer memoire(&contenu);
  memoire.open(QIODevice::ReadOnly);
  memoire.seek(40000);
  HacherFluxMD5(&memoire, h2);
  EXPECT_EQ(HachageEnHexa(h2), Md5Hexa(contenu));
  EXPECT_EQ(memoire.pos(), 40000);
}

// HacherTampon takes the expected digest size. Asking for 20 bytes from MD5 throws, an unknown
// algorithm id throws with an error code in its message, and a correct request fills the buffer.
TEST(Hachage, TailleAttendueEtAlgorithmeInconnu) {
  uint8_t h[20];
  try {
    HacherTampon(CALG_MD5, "x", 1, 20, h);
    FAIL();
  } catch (const EErreurHachage& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("La valeur de hachage n'a pas la taille attendue"));
  }
  try {
    HacherTampon(0x1234, "x", 1, 16, h);
    FAIL();
  } catch (const EErreurHachage& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Échec de l'opération de hachage (0x80090008) : ")));
  }
  HacherTampon(CALG_SHA1, "abc", 3, 20, h);
  EXPECT_EQ(OctetsEnHexa(h, 20), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));
  // GetContexte also exposes a ready AES-128-CBC cipher.
  EXPECT_NE(TSingletonCryptographieMS::GetContexte().AES128CBC, nullptr);
}

// The hook is replaced in place: calling it runs the previous hook and leaves the crypto set up.
// An empty hook is replaced as well, so calling vide() is valid and also sets up the crypto.
TEST(Hachage, InitialisationChaineeApresLeCrochetPrecedent) {
  QStringList ordre;
  std::function<void()> crochet = [&] { ordre << QStringLiteral("précédent"); };
  TSingletonCryptographieMS::ChainerInitialisationCryptographie(crochet);
  crochet();
  EXPECT_EQ(ordre, QStringList{QStringLiteral("précédent")});
  EXPECT_TRUE(TSingletonCryptographieMS::EstInitialise());
  std::function<void()> vide;
  TSingletonCryptographieMS::ChainerInitialisationCryptographie(vide);
  vide();
  EXPECT_TRUE(TSingletonCryptographieMS::EstInitialise());
}

// Threads building their first ciphers at the same moment set the context up once: one pair of
// algorithms for all of them, one finaliser registered.
TEST(Hachage, MiseEnPlaceUniqueEntreFils) {
  for (int tour = 0; tour < 20; ++tour) {
    // Each round starts from a torn-down context, so the threads really race to build it.
    TSingletonCryptographieMS::Finaliser();
    ASSERT_FALSE(TSingletonCryptographieMS::EstInitialise());
    const std::size_t inscrites = TClasseFinalisable::NombreInscrites();
    constexpr int NombreFils = 8;
    std::atomic<int> prets{0};
    std::atomic<bool> depart{false};
    std::array<const EVP_CIPHER*, NombreFils> chiffres{};
    std::vector<std::thread> fils;
    for (int i = 0; i < NombreFils; ++i)
      fils.emplace_back([&, i] {
        // A spin barrier: every thread signals that it is ready, then waits for depart, so all
        // eight call GetContexte at almost the same moment.
        ++prets;
        while (!depart.load()) {
        }
        chiffres[size_t(i)] = TSingletonCryptographieMS::GetContexte().AES128CBC;
      });
    while (prets.load() < NombreFils) {
    }
    depart = true;
    for (std::thread& f : fils) f.join();
    for (const EVP_CIPHER* c : chiffres) EXPECT_EQ(c, chiffres[0]);
    EXPECT_NE(chiffres[0], nullptr);
    // Exactly one finaliser is added per round, however many threads raced.
    EXPECT_EQ(TClasseFinalisable::NombreInscrites(), inscrites + 1);
  }
}

// The keystream computed by an independent program, for fixed prefixes and payloads.
QByteArray BrouillageParPython(const QByteArray& ATampon, int APrefixe, const TypeConstantesBrouilleur& K) {
  // The prefix bytes are mixed into two 16-bit states, each step adding a counter and swapping
  // bytes. A pool of P words is then filled from the first state. Each later byte pair is XORed
  // with a pool word picked by the second state modulo P, and that slot is refilled. A trailing
  // odd byte is left as it is.
  const QString programme = QStringLiteral(R"(
import sys
a1,a2,b1,b2,ca,cb,P = [int(x) for x in sys.argv[1].split(',')]
buf = bytearray.fromhex(sys.argv[2]); lp = int(sys.argv[3])
M = 0xFFFF
sw = lambda v: ((v << 8) | (v >> 8)) & M
for k in buf[:lp]:
    t = (a1 + a2 + ca) & M; ca = (ca + 1) & M; a2 = sw(t); a1 = (a2 + k) & M
    t = (a1 + b2 + ca) & M; ca = (ca + 1) & M; a1 = b2; b2 = sw(t); b1 = (b2 + k) & M
    t = (b1 + a2 + ca) & M; ca = (ca + 1) & M; b1 = a2; a2 = (sw(t) + k) & M
    t = (b1 + b2 + ca) & M; ca = (ca + 1) & M; b1 = b2; b2 = (sw(t) + k) & M
def pas(x, y, c):
    t = (x + y + c) & M
    return y, sw(t), (c + 1) & M
pool = []
for _ in range(P):
    a1, a2, ca = pas(a1, a2, ca); pool.append(a2)
i = lp
while i + 1 < len(buf):
    b1, b2, cb = pas(b1, b2, cb); s = b2 % P; w = pool[s]
    a1, a2, ca = pas(a1, a2, ca); pool[s] = a2
    buf[i] ^= w & 0xFF; buf[i + 1] ^= w >> 8; i += 2
print(buf.hex())
)");
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), programme,
                QStringLiteral("%1,%2,%3,%4,%5,%6,%7").arg(K.A1).arg(K.A2).arg(K.B1).arg(K.B2).arg(K.CompteurA).arg(K.CompteurB).arg(K.TaillePool),
                QString::fromLatin1(ATampon.toHex()), QString::number(APrefixe)});
  // If python does not finish, the empty result cannot equal a scrambled buffer, and the test
  // fails.
  if (!python.waitForFinished()) return QByteArray();
  return QByteArray::fromHex(python.readAllStandardOutput().trimmed());
}

TEST(Brouilleur, MemeFluxQuUnProgrammeIndependant) {
  // A 68-byte buffer: a 4-byte prefix with varied values, then the login as little-endian UTF-16
  // units, then zeros.
  QByteArray tampon(68, '\0');
  tampon[0] = '\x01';
  tampon[1] = '\x80';
  tampon[2] = '\xFF';
  tampon[3] = '\x42';
  const QString login = QStringLiteral("administrateur.élève");
  for (int i = 0; i < login.size(); ++i) {
    tampon[4 + 2 * i] = char(login[i].unicode() & 0xFF);
    tampon[5 + 2 * i] = char(login[i].unicode() >> 8);
  }
  // Besides the defaults, the constant sets reach the extremes: a pool of 1 and a pool of 1024,
  // and a counter at 65535, which must wrap.
  for (const TypeConstantesBrouilleur& K : {ConstantesBrouilleurParDefaut, TypeConstantesBrouilleur{1, 2, 3, 4, 0, 65535, 1},
                                            TypeConstantesBrouilleur{0xFFFF, 0, 0x1234, 0xFEDC, 100, 200, 1024}}) {
    const TypeConstantesBrouilleur avant = ConstantesBrouilleur();
    DefinirConstantesBrouilleur(K);
    QByteArray brouille = tampon;
    BrouillerTampon(reinterpret_cast<uint8_t*>(brouille.data()), brouille.size(), 4, false);
    // The constants are put back right after scrambling, before any comparison, so no later test
    // sees these values.
    DefinirConstantesBrouilleur(avant);
    EXPECT_EQ(brouille.toHex(), BrouillageParPython(tampon, 4, K).toHex()) << K.TaillePool;
    // The payload must actually change. The 4-byte prefix is excluded from this check.
    EXPECT_NE(brouille.mid(4), tampon.mid(4));
  }
  // The default constants are frozen: stored data depends on them.
  QByteArray fixe = tampon;
  BrouillerTampon(reinterpret_cast<uint8_t*>(fixe.data()), fixe.size(), 4, false);
  EXPECT_EQ(fixe.left(12).toHex(), BrouillageParPython(tampon, 4, ConstantesBrouilleurParDefaut).left(12).toHex());
  // A pool size of 0, or one above TaillePoolMax, is rejected.
  EXPECT_THROW(DefinirConstantesBrouilleur({1, 2, 3, 4, 5, 6, 0}), ERangeError);
  EXPECT_THROW(DefinirConstantesBrouilleur({1, 2, 3, 4, 5, 6, TaillePoolMax + 1}), ERangeError);
}

// Unscrambling word by word up to the first null unit gives what a whole unscrambled copy holds
// up to its first null unit: random buffers with the null unit anywhere or nowhere, every capacity,
// under the default constants and others.
TEST(Brouilleur, UnitesJusquAuNulCommeLeTamponEntier) {
  std::mt19937 alea(7);
  for (const TypeConstantesBrouilleur& K : {ConstantesBrouilleurParDefaut, TypeConstantesBrouilleur{1, 2, 3, 4, 0, 65535, 1},
                                            TypeConstantesBrouilleur{0xFFFF, 0, 0x1234, 0xFEDC, 100, 200, 1024}}) {
    const TypeConstantesBrouilleur avant = ConstantesBrouilleur();
    DefinirConstantesBrouilleur(K);
    for (int essai = 0; essai < 300; ++essai) {
      // Even sizes from 4 to 82 bytes, so there are 0 to 39 units after the prefix.
      const int taille = 4 + 2 * int(alea() % 40);
      std::vector<uint8_t> clair(static_cast<std::size_t>(taille));
      for (uint8_t& o : clair) o = uint8_t(alea());
      // Null units here and there in the clear text, sometimes none.
      const int nuls = int(alea() % 3);
      for (int k = 0; k < nuls && taille > 4; ++k) {
        // Null units are placed on unit boundaries after the prefix, so they can split the text
        // anywhere.
        const std::size_t u = 4 + 2 * (alea() % std::size_t((taille - 4) / 2));
        clair[u] = clair[u + 1] = 0;
      }
      std::vector<uint8_t> brouille = clair;
      BrouillerTampon(brouille.data(), taille, 4, false);
      // Every fifth trial uses a random capacity from 0 to 39, which can be below the unit count.
      // The other trials use the full unit count.
      const int capacite = essai % 5 == 0 ? int(alea() % 40) : (taille - 4) / 2;
      std::vector<char16_t> attendu;
      // Reference: clear units up to the first null unit or up to the capacity, whichever comes
      // first.
      for (int i = 0; i < (taille - 4) / 2 && int(attendu.size()) < capacite; ++i) {
        const char16_t u = char16_t(clair[std::size_t(4 + 2 * i)] | (clair[std::size_t(5 + 2 * i)] << 8));
        if (u == 0) break;
        attendu.push_back(u);
      }
      // 64 sentinels exceed the largest possible capacity by more than one, so a write past n
      // would show as a changed "?".
      std::vector<char16_t> unites(64, u'?');
      const int n = DebrouillerUnitesJusquAuNul(brouille.data(), taille, unites.data(), capacite);
      ASSERT_EQ(std::vector<char16_t>(unites.begin(), unites.begin() + n), attendu) << essai;
      ASSERT_EQ(unites[std::size_t(n)], u'?') << "nothing written past the units";
    }
    DefinirConstantesBrouilleur(avant);
  }
  // A 9-byte buffer is odd and throws. A buffer made of the 4-byte prefix alone yields 0 units.
  uint8_t impair[9] = {};
  char16_t u[4];
  EXPECT_THROW(DebrouillerUnitesJusquAuNul(impair, 9, u, 4), ERangeError);
  EXPECT_EQ(DebrouillerUnitesJusquAuNul(impair, 4, u, 4), 0);
}

TEST(Brouilleur, ChainesDansDesTamponsFixes) {
  std::array<uint8_t, 68> t1{}, t2{}, t3{};
  CrypterChaineDansTampon(QStringLiteral("Dupont"), t1.data(), 68);
  CrypterChaineDansTampon(QStringLiteral("Dupont"), t2.data(), 68);
  CrypterChaineDansTampon(QStringLiteral("DUPONT"), t3.data(), 68);
  // Each call draws a fresh prefix, so equal strings give different bytes. The comparison decrypts
  // both sides and ignores case: "Dupont" equals "DUPONT", and "Dupont" sorts before "Martin".
  EXPECT_NE(t1, t2) << "a fresh prefix each time";
  EXPECT_EQ(ComparerTamponsCryptes(t1.data(), t2.data(), 68), 0);
  EXPECT_EQ(ComparerTamponsCryptes(t1.data(), t3.data(), 68), 0);
  EXPECT_EQ(ComparerTamponsCryptes(t1.data(), t1.data(), 68), 0);
  EXPECT_EQ(DecrypterTamponEnChaine(t1.data(), 68), QStringLiteral("Dupont"));
  CrypterChaineDansTampon(QStringLiteral("Martin"), t3.data(), 68);
  EXPECT_EQ(ComparerTamponsCryptes(t1.data(), t3.data(), 68), -1);
  EXPECT_EQ(ComparerTamponsCryptes(t3.data(), t1.data(), 68), 1);

  const struct {
    QString Texte;
    int Taille;
    QString Attendu;
  } cas[] = {{QString(), 28, QString()},
             {QStringLiteral("motdepasse12"), 28, QStringLiteral("motdepasse12")},
             {QStringLiteral("motdepasse123"), 28, QStringLiteral("motdepasse12")},  // cut to (28 - 4) / 2
             {QString(40, u'é'), 68, QString(32, u'é')}};
  for (const auto& c : cas) {
    std::array<uint8_t, 68> t{};
    CrypterChaineDansTampon(c.Texte, t.data(), c.Taille);
    EXPECT_EQ(DecrypterTamponEnChaine(t.data(), c.Taille), c.Attendu);
  }
  // The size after the prefix must be even, unless odd sizes are allowed.
  uint8_t impair[9] = {};
  EXPECT_THROW(CrypterTampon("abcde", 5, impair, false, 9), ERangeError);
  try {
    BrouillerTampon(impair, 9, 4, false);
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("La mémoire tampon de cryptage doit être de taille paire"));
  }
  // With odd sizes allowed, a 9-byte buffer works, and the ANSI text comes back whole.
  CrypterTampon("abcde", 5, impair, true, 9);
  EXPECT_EQ(DecrypterTamponEnChaineAnsi(impair, 9), QByteArray("abcde"));
  EXPECT_THROW(CrypterTampon("a", 1, impair, false, 3), ERangeError);
}

TEST(Hexa, FormesTexteDesOctets) {
  const uint8_t octets[] = {0x00, 0x1F, 0xA0, 0xFF};
  // Two upper-case digits per byte. A count of zero gives an empty string.
  EXPECT_EQ(OctetsEnHexa(octets, 4), QStringLiteral("001FA0FF"));
  EXPECT_EQ(OctetsEnHexa(octets, 0), QString());
  const struct {
    const char* Texte;
    int Nombre;
    bool Accepte;
  } cas[] = {{"001FA0FF", 4, true}, {"001FA0F", 4, false}, {"001fa0ff", 4, false}, {"", 1, false},
             {"", 0, true},         {"00G1", 2, false},    {"001FA0FF00", 4, false}};
  for (const auto& c : cas) {
    uint8_t sortie[8] = {};
    EXPECT_EQ(EssayerHexaEnOctets(QString::fromLatin1(c.Texte), sortie, c.Nombre), c.Accepte) << c.Texte;
  }
  // The bytes before the bad pair are already written.
  uint8_t sortie[3] = {};
  EXPECT_FALSE(EssayerHexaEnOctets(QStringLiteral("AB12zz"), sortie, 3));
  EXPECT_EQ(sortie[0], 0xAB);
  EXPECT_EQ(sortie[1], 0x12);
  try {
    // The throwing form reports lower-case input with an EConvertError.
    HexaEnOctets(QStringLiteral("ab"), sortie, 1);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Valeur héxadécimale incorrecte"));
  }
}

// Every UTF-16 unit on either side of a pair: only '0'-'9' and 'A'-'F' are digits, and the byte
// decoded is the one their values make; everything else (lower case, neighbours of the ranges,
// characters whose low byte is a digit) is refused.
TEST(Hexa, ChaqueCaractereDeChaqueCote) {
  auto valeur = [](char16_t u) -> int {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
  };
  // All 65536 units are tried on each side, with "7" as the other digit. For example, "A" on the
  // left gives 0xA7, and on the right gives 0x7A.
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const QChar c{char16_t(u)};
    for (const bool aGauche : {true, false}) {
      QString paire(2, QChar(u'7'));
      paire[aGauche ? 0 : 1] = c;
      uint8_t sortie = 0;
      const bool accepte = EssayerHexaEnOctets(paire, &sortie, 1);
      const int v = valeur(char16_t(u));
      ASSERT_EQ(accepte, v >= 0) << u;
      if (accepte) {
        EXPECT_EQ(sortie, aGauche ? (v << 4) | 7 : 0x70 | v) << u;
      }
    }
  }
  // Every byte comes back from its text form.
  uint8_t tous[256], retour[256] = {};
  for (int i = 0; i < 256; ++i) tous[i] = uint8_t(i);
  ASSERT_TRUE(EssayerHexaEnOctets(OctetsEnHexa(tous, 256), retour, 256));
  EXPECT_EQ(std::memcmp(tous, retour, 256), 0);
}

TEST(Codage, ChainesAleatoires) {
  // The alphabets leave out some letters and digits. Each case checks that only the expected
  // characters appear.
  const QString majuscules = QStringLiteral("ABCDEFHJKMNPQRSTUVWXYZ");
  const struct {
    bool Minuscules, Chiffres;
    QString Alphabet;
  } cas[] = {{false, false, majuscules},
             {false, true, majuscules + QStringLiteral("2345789")},
             {true, true, majuscules + QStringLiteral("2345789abcdefhjkmnpqrstuvwxyz")}};
  for (const auto& c : cas) {
    const QString s = TCustomCodage::GetRandomString(60, false, c.Minuscules, c.Chiffres);
    ASSERT_EQ(s.size(), 60);
    for (QChar ch : s) EXPECT_TRUE(c.Alphabet.contains(ch)) << int(ch.unicode());
    // With the unique flag and a length one below the alphabet size, no character repeats.
    const QString u = TCustomCodage::GetRandomString(c.Alphabet.size() - 1, true, c.Minuscules, c.Chiffres);
    for (QChar ch : u) EXPECT_EQ(u.count(ch), 1);
  }
  // As long as the alphabet or longer: repetitions are unavoidable and allowed.
  EXPECT_EQ(TCustomCodage::GetRandomString(30, true, false, false).size(), 30);
  // A length of zero gives an empty string. Two 60-character draws are expected to differ.
  EXPECT_EQ(TCustomCodage::GetRandomString(0, true, true, true), QString());
  EXPECT_NE(TCustomCodage::GetRandomString(60, false, true, true), TCustomCodage::GetRandomString(60, false, true, true));
}

}  // namespace
