/*
 * Checks Format and its real-number helpers, the catalogue of resource strings with its
 * translation hook and counted forms, and the messages of exceptions. Format follows printf-like
 * specifiers plus argument indexes such as %1:s, writes a comma as decimal separator and groups %n
 * with non-breaking spaces. Reals round ties away from zero on the exact binary value, compared
 * line by line with Python's decimal module fed hexadecimal doubles. Bad formats or mismatched
 * arguments must raise EConvertError. The hook set by DefinirTraduction is global, so each test
 * that sets it resets it with nullptr before ending.
 */
#include "format.h"

#include "chaines_ressources.h"
#include "exceptions.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

TEST(Format, Specificateurs) {
  struct Cas {
    QString attendu, obtenu;
  };
  // %x and %u reread a negative value at its own width: -1 as int gives 8 F digits, as int64_t 16.
  // %1:s picks argument 1 and the bare %s then continues with the next one, hence "b a b".
  const Cas cas[] = {
      {"Le client #12 n'est pas actif.", Format("Le client #%d n'est pas actif.", 12)},
      {"adresse:192.168.0.1", Format("adresse:%d.%d.%d.%d", 192, 168, 0, 1)},
      {"Paramètre \"Titre\" manquant", Format("Paramètre \"%s\" manquant", QStringLiteral("Titre"))},
      {"0000002A", Format("%.8x", 42)},
      {"FFFFFFFF", Format("%x", -1)},
      {"FFFFFFFFFFFFFFFF", Format("%x", int64_t(-1))},
      {"4294967295", Format("%u", -1)},
      {"-007", Format("%.3d", -7)},
      {"   42|42   |", Format("%5d|%-5d|", 42, 42)},
      {"b a b", Format("%1:s %0:s %s", "a", "b")},
      {"100 %", Format("%d %%", 100)},
      {"abc", Format("%.3s", "abcdef")},
      {"  x", Format("%*s", 3, "x")},
      {"01/02", Format("%.2d/%.2d", 1, 2)},
      {"3,14", Format("%.2f", 3.14159)},
      {"1,50", Format("%f", 1.5)},
      {"1,5", Format("%g", 1.5)},
      {"1E20", Format("%g", 1e20)},
      {"1,50000000000000E+000", Format("%e", 1.5)},
      {"1\u00A0234\u00A0567,00", Format("%n", 1234567.0)},
      {"18446744073709551615", Format("%d", uint64_t(-1))},
      {"c", Format("%s", QChar(u'c'))},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.obtenu, c.attendu);
}

TEST(Format, ReelsArrondisLesMoitiesLoinDeZeroSurLaValeurExacte) {
  // 0.125, 2.5, 1.125 are exact in binary: true ties, rounded up in magnitude. 1.005 and 1.015 are
  // really a little below (1.00499999999999989..., 1.01499999999999990...): rounded down; 8.345 is
  // a little above (8.34500000000000063...).
  struct Cas {
    QString obtenu;
    const char* attendu;
  };
  // %m adds a space and the euro sign after two decimals; %n groups thousands, so 999999.5 rounded
  // to 0 places carries into a seventh digit.
  const Cas cas[] = {
      {Format("%.0f", 2.5), "3"},
      {Format("%.0f", -2.5), "-3"},
      {Format("%.0f", 0.5), "1"},
      {Format("%.0f", 9.5), "10"},
      {Format("%.0f", 0.49999999999999994), "0"},
      {Format("%.2f", 0.125), "0,13"},
      {Format("%.2f", -0.125), "-0,13"},
      {Format("%.2f", 1.005), "1,00"},
      {Format("%.2f", 1.015), "1,01"},
      {Format("%.2f", 8.345), "8,35"},
      {Format("%.1f", 0.25), "0,3"},
      {Format("%.2f", -0.001), "-0,00"},
      {Format("%.3e", 1.125), "1,13E+000"},
      {Format("%.1e", 9.5), "1E+001"},
      {Format("%.1g", 2.5), "3"},
      {Format("%.2g", 0.125), "0,13"},
      {Format("%.3g", 1.005), "1"},
      {Format("%g", 1000000000000005.0), "1,00000000000001E15"},
      {Format("%.2n", 1234.125), "1\u00A0234,13"},
      {Format("%.0n", 999999.5), "1\u00A0000\u00A0000"},
      {Format("%m", 0.125), "0,13 €"},
      {Format("%m", -2.675), "-2,67 €"},  // 2.67499999999999982236431605997495353221893310546875
      {FormatReelFixe(2.5L, 0), "3"},
      {FormatReelGeneral(0.125L, 2, u'.'), "0.13"},
      {FormatReelGeneral(12345678901234.25L, 15, u'.'), "12345678901234.3"},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.obtenu, QString::fromUtf8(c.attendu));
}

namespace {

// Runs a Python 3 script that reads the standard input and answers its standard output.
QByteArray ExecuterPythonFormat(const char* AScript, const QByteArray& AEntree) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(AScript)});
  // A script that cannot start yields an empty answer, which the caller's size check then rejects.
  if (!p.waitForStarted(30000)) {
    ADD_FAILURE() << "python3 does not start";
    return {};
  }
  p.write(AEntree);
  // Closing the write channel ends the script's loop over stdin; without it the script would wait
  // for more input.
  p.closeWriteChannel();
  p.waitForFinished(120000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  return p.readAllStandardOutput();
}

// Python's decimal module is the oracle: Decimal(x) is the exact value of the double, and
// ROUND_HALF_UP rounds a tie away from zero.
constexpr const char* ScriptArrondis = R"PY(
import sys
from decimal import Decimal, ROUND_HALF_UP, localcontext
for ligne in sys.stdin:
    h, genre, p = ligne.split()
    p = int(p)
    x = Decimal(float.fromhex(h))
    signe = '-' if x.is_signed() else ''
    with localcontext() as c:
        c.rounding = ROUND_HALF_UP
        if genre == 'f':
            c.prec = 2000
            q = abs(x).quantize(Decimal(1).scaleb(-p))
            print(signe + format(q, 'f').replace('.', ','))
        else:
            c.prec = p
            r = +abs(x)
            if r == 0:
                chiffres, e = '0' * p, 0
            else:
                chiffres = ''.join(map(str, r.as_tuple().digits)).ljust(p, '0')
                e = r.adjusted()
            m = chiffres[0] + (',' + chiffres[1:] if p > 1 else '')
            print('%s%sE%s%03d' % (signe, m, '-' if e < 0 else '+', abs(e)))
)PY";

}  // namespace

TEST(Format, ReelsFixesEtScientifiquesCommeLOracle) {
  // Near-ties and extremes: subnormal and smallest normal values, both zeros, very large values
  // and a tie at the edge of double precision.
  std::vector<double> valeurs = {1.005, 2.675, 0.045, 1.0000000000000002, 0.49999999999999994, 1e22,
                                 123456789.125, 5e-324, 2.2250738585072014e-308, 1e-5, 9.9999999999999995e-7,
                                 0.0, -0.0, 1e299, 4503599627370495.5};
  // Quarters, eighths and 1024ths: exact in binary, with many true ties.
  for (int k = -40; k <= 40; ++k)
    for (double d : {2.0, 8.0, 1024.0, 0.001}) valeurs.push_back(k / d);
  // A fixed seed gives the same random values on every run, so a failure can be reproduced.
  std::mt19937_64 alea(20240611);
  std::uniform_real_distribution<double> mantisse(-10, 10);
  std::uniform_int_distribution<int> exposant(-12, 12);
  // 150 random values spread from about 10^-12 to 10^13 in magnitude.
  for (int i = 0; i < 150; ++i) valeurs.push_back(mantisse(alea) * std::pow(10.0, exposant(alea)));

  QByteArray entree;
  QStringList obtenus;
  char hex[64];
  for (double v : valeurs) {
    // %a writes the exact double in hexadecimal, so Python rebuilds the same value; a decimal text
    // could itself be rounded.
    std::snprintf(hex, sizeof hex, "%a", v);
    // Input lines and results are appended in the same order, 7 fixed and 18 scientific per value,
    // so line i of the answer pairs with result i.
    for (int p = 0; p <= 6; ++p) {
      entree += QByteArray(hex) + " f " + QByteArray::number(p) + '\n';
      obtenus << Format("%.*f", p, v);
    }
    for (int p = 1; p <= 18; ++p) {
      entree += QByteArray(hex) + " e " + QByteArray::number(p) + '\n';
      obtenus << Format("%.*e", p, v);
    }
  }
  const QStringList attendus = QString::fromUtf8(ExecuterPythonFormat(ScriptArrondis, entree)).split(u'\n', Qt::SkipEmptyParts);
  // Counts must agree before pairing by index, or every later line would be misaligned.
  ASSERT_EQ(attendus.size(), obtenus.size());
  const QList<QByteArray> lignes = entree.split('\n');
  int erreurs = 0;
  // Stops after 20 mismatches to keep the report short; each failure prints its input line.
  for (qsizetype i = 0; i < obtenus.size() && erreurs < 20; ++i) {
    if (obtenus[i] != attendus[i]) ++erreurs;
    EXPECT_EQ(obtenus[i], attendus[i]) << lignes[i].constData();
  }
}

TEST(Format, ErreursClairesJamaisDeComportementIndefini) {
  // A translated text is data: whatever it holds, a mismatch raises EConvertError.
  struct Cas {
    const char* format;
  };
  // Each fails with a single int: %s needs a text, "%d %d" lacks a second argument, * consumes the
  // only argument, index 2 is out of range, and the rest are incomplete or unknown specifiers.
  const char* mauvais[] = {"%s", "%d %d", "%z", "%", "%5", "%99999999d", "%.*d", "%2:d"};
  for (const char* f : mauvais) EXPECT_THROW(Format(f, 1), EConvertError) << f;
  EXPECT_THROW(Format("%d", "texte"), EConvertError);
  EXPECT_THROW(Format("%s", 3.5), EConvertError);
  EXPECT_THROW(Format("%f", 3), EConvertError);
  EXPECT_THROW(Format("%x", true), EConvertError);
  try {
    Format("Valeur %d", "x");
  } catch (const EConvertError& e) {
    // The message quotes the whole format.
    EXPECT_EQ(e.Message(), QStringLiteral("Format 'Valeur %d' invalide ou incompatible avec l'argument"));
  }
}

TEST(ChainesRessources, TraductionBrancheeSansChangerLesAppelants) {
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Doublons non autorisés"));
  // The hook is asked by module and identifier; std::nullopt falls back to the built-in text, as
  // SRangeError shows just after.
  DefinirTraduction([](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
    if (AModule == QLatin1String("Classes") && AIdentifiant == QLatin1String("SDuplicateItem"))
      return QStringLiteral("Duplicates not allowed");
    return std::nullopt;
  });
  EXPECT_EQ(LireChaine(SDuplicateItem), QStringLiteral("Duplicates not allowed"));
  EXPECT_EQ(LireChaine(SRangeError), QStringLiteral("Erreur de vérification d'étendue"));
  DefinirTraduction(nullptr);
  // With the hook removed, the catalogue still answers the declared string's address for its
  // module and identifier.
  EXPECT_EQ(TCatalogueChaines::Chercher("Classes", "SDuplicateItem"), &SDuplicateItem);
}

ORB_CHAINE_NOMBRE(TestNombre_Lignes, "TestNombre", "TestNombre_Lignes", "%d ligne importée de %s",
                  "%d lignes importées de %s");

TEST(ChainesRessources, UnTexteCompteSeDitAuSingulierPourZeroEtUn) {
  const struct {
    int64_t Nombre;
    const char* Attendu;
  } cas[] = {{0, "0 ligne importée de a.csv"},    {1, "1 ligne importée de a.csv"},
             {2, "2 lignes importées de a.csv"},  {1000, "1000 lignes importées de a.csv"},
             {-1, "-1 ligne importée de a.csv"}, {-2, "-2 lignes importées de a.csv"}};
  // 0, 1 and -1 take the singular and every other count, -2 included, the plural: the choice goes
  // by magnitude up to 1.
  for (const auto& c : cas)
    EXPECT_EQ(FormatNombre(TestNombre_Lignes, c.Nombre, "a.csv"), QString::fromUtf8(c.Attendu)) << c.Nombre;

  // Each form is a resource string of its own: translated and declared under its own identifier.
  EXPECT_STREQ(TestNombre_Lignes.Singulier.Identifiant, "TestNombre_Lignes_Un");
  DefinirTraduction([](const QString& AModule, const QString& AIdentifiant) -> std::optional<QString> {
    if (AModule != QLatin1String("TestNombre")) return std::nullopt;
    if (AIdentifiant == QLatin1String("TestNombre_Lignes_Un")) return QStringLiteral("%d line imported from %s");
    // Any other identifier of the module, here the plural's, gets the plural translation.
    return QStringLiteral("%d lines imported from %s");
  });
  EXPECT_EQ(FormatNombre(TestNombre_Lignes, 1, "a.csv"), QStringLiteral("1 line imported from a.csv"));
  EXPECT_EQ(FormatNombre(TestNombre_Lignes, 3, "a.csv"), QStringLiteral("3 lines imported from a.csv"));
  DefinirTraduction(nullptr);
  // Declaring the counted string registers both forms, each findable under its own identifier.
  TCatalogueChaines::Declarer({&TestNombre_Lignes});
  EXPECT_EQ(TCatalogueChaines::Chercher("TestNombre", "TestNombre_Lignes_Un"), &TestNombre_Lignes.Singulier);
  EXPECT_EQ(TCatalogueChaines::Chercher("TestNombre", "TestNombre_Lignes"), &TestNombre_Lignes.Pluriel);
}

TEST(Exception, MessageEnUtf8EtNomDeClasse) {
  EListError e(QStringLiteral("Doublons non autorisés"));
  // what() gives the message's UTF-8 bytes, and NomClasse answers the real class even through a
  // base reference.
  EXPECT_STREQ(e.what(), "Doublons non autorisés");
  EXPECT_EQ(e.NomClasse(), QStringLiteral("EListError"));
  const Exception& base = e;
  EXPECT_EQ(base.NomClasse(), QStringLiteral("EListError"));
}
