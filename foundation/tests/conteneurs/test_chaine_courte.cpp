/*
 * Tests the fixed-capacity string records and checks them against byte layouts that an independent
 * Python script computes. The records are wide UTF-16 ones with a 16-bit length, ANSI ones with a
 * one-byte length, and a version record. Each layout case is built in C++ first, and only its
 * bytes, kind, capacity and text travel to the script as JSON. The script prints one hex line per
 * case, and the lines are matched to the cases by position. The other tests cover truncation, byte
 * versus text equality, stored lengths beyond capacity, code-page conversions and version number
 * packing.
 */
#include "chaine_courte.h"
#include "exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <type_traits>

// Runs a Python 3 script with the given standard input and answers its standard output
// (the independent oracle of the byte layouts; shared with the code-page tests).
QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), AScript});
  // When the interpreter cannot start, this records a non-fatal failure and returns empty bytes,
  // so the caller's count check fails instead of hanging.
  if (!p.waitForStarted(30000)) {
    ADD_FAILURE() << "python3 does not start";
    return {};
  }
  p.write(AEntree);
  // The script reads standard input to its end, so the channel must be closed or the script never
  // finishes.
  p.closeWriteChannel();
  // The wait result is not checked here; a timeout or a failing script shows up as a non-zero exit
  // code, reported with the script's standard error.
  p.waitForFinished(60000);
  const QByteArray erreurs = p.readAllStandardError();
  EXPECT_EQ(p.exitCode(), 0) << erreurs.constData();
  return p.readAllStandardOutput();
}

namespace {

// A wide record of capacity N takes 2 + 2N bytes with no padding: for example, capacity 31 gives 2
// + 62 = 64.
static_assert(sizeof(TypeChaineCourte31) == 64 && sizeof(TypeChaineCourte32) == 66 && sizeof(TypeChaineCourte40) == 82 &&
              sizeof(TypeChaineCourte48) == 98 && sizeof(TypeChaineCourte50) == 102 && sizeof(TypeChaineCourte60) == 122 &&
              sizeof(TypeChaineCourte128) == 258 && sizeof(TypeChaineCourte200) == 402 && sizeof(TypeChaineCourte255) == 512);
// An ANSI record of capacity N takes 1 + N bytes: a length byte, then the bytes, so capacity 3
// gives 4.
static_assert(sizeof(TypeChaineCourte3Ansi) == 4 && sizeof(TypeChaineCourte31Ansi) == 32 && sizeof(TypeChaineCourte32Ansi) == 33 &&
              sizeof(TypeChaineCourte40Ansi) == 41 && sizeof(TypeChaineCourte50Ansi) == 51 && sizeof(TypeChaineCourte255Ansi) == 256);
// 1 length byte, 255 name bytes and four 32-bit numbers give 1 + 255 + 16 = 272.
static_assert(sizeof(TypeNetVersion) == 272 && std::is_trivially_copyable_v<TypeNetVersion>);
// The read-only ANSI records take no text.
static_assert(!std::is_constructible_v<TypeChaineCourte3Ansi, QString>);
// The capacity-3 and capacity-32 ANSI records accept no QString, while the capacity-31 one does.
static_assert(!std::is_assignable_v<TypeChaineCourte32Ansi&, QString>);
static_assert(std::is_assignable_v<TypeChaineCourte31Ansi&, QString>);

QString Repete(QChar c, int n) { return QString(n, c); }

// The expected raw layouts, computed by Python from (kind, capacity, text).
const char* const ScriptDispositions = R"PY(
import json, struct, sys
for cas in json.loads(sys.stdin.buffer.read()):
    n, texte = cas["n"], cas["texte"]
    if cas["genre"] == "large":
        unites = texte.encode("utf-16-le")
        k = min(len(unites) // 2, n)
        if k < len(unites) // 2 and k > 0:
            haut = struct.unpack_from("<H", unites, 2 * (k - 1))[0]
            if 0xD800 <= haut <= 0xDBFF:
                k -= 1
        octets = struct.pack("<H", k) + unites[:2 * k] + bytes(2 * (n - k))
    elif cas["genre"] == "ansi":
        brut = texte.encode("cp1252", errors="replace")[:n]
        octets = bytes([len(brut)]) + brut + bytes(n - len(brut))
    else:
        nom = texte.encode("cp1252", errors="replace")[:255]
        octets = bytes([len(nom)]) + nom + bytes(255 - len(nom)) + struct.pack("<4I", *cas["numeros"])
    print(octets.hex())
)PY";

// N is the record capacity (0 for the version case), and Obtenu holds the bytes that the C++
// record produced.
struct TCasDisposition {
  QString Genre;
  int N;
  QString Texte;
  QByteArray Obtenu;
};

// The record is encoded here, so the cases hold only bytes, kind, capacity and text.
template <int N>
TCasDisposition Large(const QString& t) {
  return {"large", N, t, TChaineCourte<N>(t).EnOctets()};
}
template <int N>
TCasDisposition Ansi(const QString& t) {
  return {"ansi", N, t, TChaineCourteAnsi<N>(t).EnOctets()};
}

TEST(ChaineCourte, DispositionsOctetParOctetContrePython) {
  const QString emoji = QString::fromUtf16(u"\U0001F600");
  // The script cuts a wide text to n units and backs off one unit when the last kept unit is a
  // high surrogate. For 31 'a' plus the emoji in capacity 32, the text has 33 units, so k starts
  // at 32. Unit 31 is 0xD83D, so k drops to 31 and two zero bytes pad the record. ANSI text is
  // encoded in cp1252, with '?' for each character outside the page.
  std::vector<TCasDisposition> cas = {
      Large<60>("abc"),
      Large<60>(""),
      Large<60>(Repete('x', 70)),
      Large<31>("Élève à l'école"),
      Large<32>(Repete('a', 31) + emoji),  // the pair would be cut in two: dropped whole
      Large<32>(Repete('a', 30) + emoji),  // fits exactly
      Large<40>("€‚ƒ„…†‡ˆ‰Š‹ŒŽ"),
      Large<48>(emoji + "z"),
      Large<50>("50"),
      Large<128>(Repete(QChar(0x4E2D), 200)),
      Large<200>("deux cents"),
      Large<255>(Repete('y', 300)),
      Ansi<31>("Élève à l'école"),
      Ansi<31>("Ā" + emoji + "b"),  // outside the page: one '?' per character
      Ansi<40>("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡ÿ"),
      Ansi<50>(Repete('q', 60)),
      Ansi<255>(Repete(QChar(0xE9), 256)),
      Ansi<255>(""),
  };
  // Only three numbers are given, and the record fills the fourth with 0. The script therefore
  // receives 10, 0, 3, 0 explicitly, because it does not derive them itself.
  TypeNetVersion v(TypeVersion({10, 0, 3}, "Contrôleur Ob"));
  cas.push_back({"version", 0, "Contrôleur Ob", v.EnOctets()});

  QJsonArray entree;
  for (const auto& c : cas) {
    QJsonObject o{{"genre", c.Genre}, {"n", c.N}, {"texte", c.Texte}};
    if (c.Genre == "version") o["numeros"] = QJsonArray{10, 0, 3, 0};
    entree.append(o);
  }
  // trimmed drops the final newline, so splitting gives exactly one hex line per case.
  const QList<QByteArray> attendus =
      ExecuterPythonChaines(ScriptDispositions, QJsonDocument(entree).toJson()).trimmed().split('\n');
  // This is a fatal assertion, so a short output stops the test before the loop indexes past its
  // end.
  ASSERT_EQ(attendus.size(), qsizetype(cas.size()));
  for (size_t i = 0; i < cas.size(); ++i) {
    EXPECT_EQ(cas[i].Obtenu.toHex(), attendus[qsizetype(i)]) << cas[i].Genre.toStdString() << " " << cas[i].N << " "
                                                             << cas[i].Texte.left(20).toStdString();
  }
}

TEST(ChaineCourte, CoupureEtRelecture) {
  // 50 'a' plus 20 'b' is 70 units in capacity 60, so the length is 60 and the text keeps 50 'a'
  // and 10 'b'.
  const TypeChaineCourte60 c = Repete('a', 50) + Repete('b', 20);
  EXPECT_EQ(c.FLongueur, 60);
  EXPECT_EQ(QString(c), Repete('a', 50) + Repete('b', 10));
  EXPECT_EQ(TypeChaineCourte60::DepuisOctets(c.EnOctets()), c);
  TypeChaineCourte60 d;
  d = QStringLiteral("court");
  EXPECT_EQ(d.Texte(), "court");
  // The unit right after the text is zero, so the record carries no leftover units.
  EXPECT_EQ(d.FCaracteres[5], 0);
  // A text replaced by a shorter one leaves no trace of the first.
  d = QStringLiteral("xy");
  // Record equality is compared byte by byte, so units left behind by "court" would make this
  // fail.
  EXPECT_EQ(d, TypeChaineCourte60(QStringLiteral("xy")));
  EXPECT_EQ(d + QStringLiteral("!"), "xy!");
  EXPECT_EQ(QStringLiteral(">") + d, ">xy");
}

TEST(ChaineCourte, EgaliteDEnregistrementsOctetParOctet) {
  const TypeChaineCourte60 a = QStringLiteral("même"), b = QStringLiteral("même");
  // Between two records == compares raw bytes, while against a QString it compares the text
  // case-sensitively. ComparerChaineCourte ignores case, so "même" equals "MÊME" and "abc" sorts
  // before "ABD".
  EXPECT_TRUE(a == b);
  TypeChaineCourte60 sale = a;
  sale.FCaracteres[40] = u'Z';  // junk beyond the length
  EXPECT_FALSE(sale == a);
  EXPECT_TRUE(sale == QStringLiteral("même"));  // same text
  EXPECT_FALSE(a == QStringLiteral("MÊME"));    // text equality counts case
  EXPECT_TRUE(a != QStringLiteral("MÊME"));
  EXPECT_EQ(ComparerChaineCourte(a, TypeChaineCourte60(QStringLiteral("MÊME"))), 0);
  EXPECT_LT(ComparerChaineCourte(TypeChaineCourte60(QStringLiteral("abc")), TypeChaineCourte60(QStringLiteral("ABD"))), 0);
  const TypeChaineCourte60 petite = QStringLiteral("a");
  // The comparer takes pointers to records, and "même" sorts after "a".
  EXPECT_GT(ComparateurChaineCourte<60>(&b, &petite), 0);
}

TEST(ChaineCourte, LongueurStockeeAuDelaDeLaCapacite) {
  // Raw bytes of a 60-unit record claiming 70 units (as a file or a frame may hold).
  QByteArray brut = TypeChaineCourte60(Repete('k', 60)).EnOctets();
  // A length byte of 70 exceeds the capacity of 60, and DepuisOctets keeps the value as it is.
  brut[0] = 70;
  const TypeChaineCourte60 c = TypeChaineCourte60::DepuisOctets(brut);
  EXPECT_EQ(c.FLongueur, 70);
  // Text conversion, equality with text and concatenation throw an Exception naming the size and
  // the type. ToStringReprChaineCourte and ComparerChaineCourte read at most the 60 units.
  try {
    (void)QString(c);
    FAIL() << "no capacity error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Une chaîne courte de taille 70 ne peut être traitée en tant que TypeChaineCourte60");
  }
  EXPECT_THROW((void)(c == QStringLiteral("k")), Exception);
  EXPECT_THROW((void)(c + QStringLiteral("k")), Exception);
  // Comparers and the text form stay within the record.
  EXPECT_EQ(ToStringReprChaineCourte(c), Repete('k', 60));
  EXPECT_EQ(ComparerChaineCourte(c, TypeChaineCourte60(Repete('K', 60))), 0);
  // 61 also fails; 60 is fine.
  TypeChaineCourte60 d = c;
  d.FLongueur = 61;
  EXPECT_THROW((void)d.Texte(), Exception);
  d.FLongueur = 60;
  EXPECT_NO_THROW((void)d.Texte());
  // The record is kept byte for byte.
  EXPECT_EQ(c.EnOctets(), brut);
  // 121 bytes is one short of the 122 a capacity-60 record needs.
  EXPECT_THROW((void)TypeChaineCourte60::DepuisOctets(brut.left(121)), ERangeError);
}

TEST(ChaineCourte, AnsiTroisLettres) {
  QByteArray brut("\x03SSO", 4);
  const TypeChaineCourte3Ansi sso = TypeChaineCourte3Ansi::DepuisOctets(brut);
  EXPECT_TRUE(sso == QStringLiteral("SSO"));
  EXPECT_FALSE(sso == QStringLiteral("sso"));
  EXPECT_TRUE(sso == "SSO");
  EXPECT_TRUE(sso != "SS");
  EXPECT_EQ(QString(sso), "SSO");
  // A length of 4 over capacity 3 makes text comparison and conversion throw.
  brut[0] = 4;
  const TypeChaineCourte3Ansi trop = TypeChaineCourte3Ansi::DepuisOctets(brut);
  try {
    (void)(trop == QStringLiteral("SSO"));
    FAIL() << "no capacity error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Une chaîne courte ANSI de taille 4 ne peut être traitée en tant que TypeChaineCourte3Ansi");
  }
  EXPECT_THROW((void)QString(trop), Exception);
  EXPECT_EQ(TypeChaineCourte32Ansi::DepuisOctets(QByteArray(33, '\0')).Texte(), "");
}

TEST(ChaineCourte, ConversionsAnsi) {
  const TypeChaineCourte31Ansi a = QStringLiteral("Élève");
  // In cp1252 'É' is 0xC9 and 'è' is 0xE8, one byte each.
  EXPECT_EQ(a.Octets(), QByteArray("\xC9l\xE8ve"));
  EXPECT_EQ(QByteArray(a), QByteArray("\xC9l\xE8ve"));
  const TypeChaineCourte31 large = a;
  EXPECT_EQ(large.Texte(), "Élève");
  EXPECT_EQ(a + QStringLiteral("s"), "Élèves");
  // The ANSI comparer ignores case, including on accented letters, but "Eleve" differs because the
  // accents differ.
  EXPECT_EQ(ComparerChaineCourteAnsi(a, TypeChaineCourte31Ansi(QStringLiteral("éLÈVE"))), 0);
  EXPECT_NE(ComparerChaineCourteAnsi(a, TypeChaineCourte31Ansi(QStringLiteral("Eleve"))), 0);  // accents count
  // A classic 8-bit string: bytes kept as they are in the ANSI record, converted in the wide one.
  const QByteArray classique("\x80\x81 ok", 5);
  EXPECT_EQ(TypeChaineCourte3Ansi().FLongueur, 0);
  const auto ansi = TypeChaineCourte40Ansi::DepuisChaineFixeAnsi(classique);
  EXPECT_EQ(ansi.Octets(), classique);
  // 80 bytes are cut to the capacity of 50.
  EXPECT_EQ(TypeChaineCourte50Ansi::DepuisChaineFixeAnsi(QByteArray(80, 'z')).FLongueur, 50);
  // In the wide record byte 0x80 becomes '€', and byte 0x81 becomes U+0081.
  EXPECT_EQ(TypeChaineCourte40::DepuisChaineFixeAnsi(classique).Texte(), QString::fromUtf16(u"€\u0081 ok"));
  EXPECT_EQ(TypeChaineCourte31::DepuisChaineFixeAnsi(QByteArray(300, 'w')).FLongueur, 31);
  TypeChaineCourte31Ansi r;
  // FromStrinReprChaineCourteAnsi accepts an over-long text and keeps 31 of its 40 characters.
  EXPECT_TRUE(FromStrinReprChaineCourteAnsi(r, Repete('m', 40)));
  EXPECT_EQ(ToStringReprChaineCourteAnsi(r), Repete('m', 31));
}

TEST(ChaineCourte, VersionStockee) {
  TypeNetVersion v;
  v.NomApplication = QStringLiteral("Ob");
  v.NoVersion = 300;
  v.NoSousVersion = 2;
  v.NoRelease = 0x1FF;
  v.NoSousRelease = 7;
  const TypeVersion t(v);
  // TypeVersion numbers are bytes, so the low byte is kept: 300 becomes 44, and 0x1FF becomes 255.
  EXPECT_EQ(t.Numeros, (std::vector<uint8_t>{44, 2, 255, 7}));
  EXPECT_EQ(t.NomApplication, "Ob");
  // A name of 300 characters is cut to 255, and missing numbers become 0.
  const TypeNetVersion retour(TypeVersion({9, 1}, Repete('n', 300)));
  EXPECT_EQ(retour.NoVersion, 9u);
  EXPECT_EQ(retour.NoSousVersion, 1u);
  EXPECT_EQ(retour.NoRelease, 0u);
  EXPECT_EQ(retour.NoSousRelease, 0u);
  EXPECT_EQ(retour.NomApplication.FLongueur, 255);
  // From five numbers only the first four are stored, so NoSousRelease is 4.
  const TypeNetVersion cinq(TypeVersion({1, 2, 3, 4, 5}, "X"));
  EXPECT_EQ(cinq.NoSousRelease, 4u);
  const TypeNetVersion relu = TypeNetVersion::DepuisOctets(v.EnOctets());
  EXPECT_EQ(relu.EnOctets(), v.EnOctets());
  EXPECT_EQ(relu.NoVersion, 300u);
  // 271 bytes is one short of the 272-byte record.
  EXPECT_THROW((void)TypeNetVersion::DepuisOctets(QByteArray(271, '\0')), ERangeError);
}

}  // namespace

