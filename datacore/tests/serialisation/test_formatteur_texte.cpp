// The text formatters: the text of each value, the header, the indentation of elements, and the
// reading conversions a formatter that supplies text gets.

#include "aide_formatteur.h"
#include "format.h"
#include "formatteur_texte.h"
#include "formatteur_types.h"
#include "resultat.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A plain text formatter (no separator), whose elements do nothing.
class TFormateurTexteSimple : public TCustomFormateurTexte {
 public:
  using TCustomFormateurTexte::TCustomFormateurTexte;
  // Element markers write nothing and report 0 bytes.
  int32_t DebutEcritureElement(const QString&) override { return 0; }
  int32_t DebutLectureElement(const QString&) override { return 0; }
  int32_t FinEcritureElement() override { return 0; }
  int32_t FinLectureElement() override { return 0; }
};

// Reads from a list of texts, as a descendant that supplies text does.
class TLecteurTexte : public TFormateurTexteSimple {
 public:
  explicit TLecteurTexte(const QStringList& ATextes)
      : TFormateurTexteSimple(TEncoding::UTF8, true, nullptr, false, QString()), FTextes(ATextes) {}
  // Hands out the queued texts in order. Once the list is empty, it yields an empty string. It
  // reports the UTF-8 byte count of each text.
  int32_t LireTexte(QString& ATexte) override {
    ATexte = FTextes.isEmpty() ? QString() : FTextes.takeFirst();
    return int32_t(ATexte.toUtf8().size());
  }

 private:
  QStringList FTextes;
};

constexpr const char* NomsCouleursFormatteurTexte[] = {"Rouge", "Vert", "Bleu"};
// A one-byte enumeration with values 0 to 2, named by NomsCouleursFormatteurTexte, so value 1 has
// the text "Vert".
const TypeInfoType TypeInfoCouleurFormatteurTexte{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeCouleur", .Taille = 1,
                                   .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                   .ValeurMax = 2, .NomsValeurs = NomsCouleursFormatteurTexte};

// Runs the writer on a fresh formatter and decodes everything it wrote as UTF-8.
QString Texte(const std::function<void(IFormatter*)>& AEcrire) {
  TFormateurEssai<TFormateurTexteSimple> f(TEncoding::UTF8, true, nullptr, false, QString());
  AEcrire(f.Formatter());
  return QString::fromUtf8(f.Octets());
}

TEST(FormateurTexte, TexteDeChaqueValeur) {
  // The regional settings of the messages must not reach the text forms.
  const TypeParametresFormat francais = ParametresFormat();
  struct TCas {
    const char* Attendu;
    std::function<void(IFormatter*)> Ecrire;
  } cas[] = {
      {"true", [](IFormatter* f) { f->WriteBoolean(true); }},
      {"false", [](IFormatter* f) { f->WriteBoolean(false); }},
      {"é", [](IFormatter* f) { f->WriteChar(u'é'); }},
      {"-5", [](IFormatter* f) { f->WriteShortInt(-5); }},
      {"-32768", [](IFormatter* f) { f->WriteSmallInt(-32768); }},
      {"-9223372036854775808", [](IFormatter* f) { f->WriteInt64(std::numeric_limits<int64_t>::min()); }},
      {"4000000000", [](IFormatter* f) { f->WriteCardinal(4000000000u); }},
      {"65535", [](IFormatter* f) { f->WriteWord(65535); }},
      {"1.5", [](IFormatter* f) { f->WriteDouble(1.5); }},
      {"1E20", [](IFormatter* f) { f->WriteDouble(1e20); }},
      {"-1.5E-7", [](IFormatter* f) { f->WriteExtended(-1.5e-7L); }},
      {"0.00001", [](IFormatter* f) { f->WriteDouble(0.00001); }},
      {"123456789012345", [](IFormatter* f) { f->WriteDouble(123456789012345.0); }},
      {"1E15", [](IFormatter* f) { f->WriteDouble(1e15); }},
      {"0.100000001490116", [](IFormatter* f) { f->WriteSingle(0.1f); }},
      {"0.333333333333333", [](IFormatter* f) { f->WriteExtended(1.0L / 3); }},
      {"0", [](IFormatter* f) { f->WriteDouble(0.0); }},
      {"2012-03-04T05:06:07", [](IFormatter* f) { f->WriteDateTime(40972.0 + (5 * 3600 + 6 * 60 + 7.4) / 86400.0); }},
      {"1899-12-30T00:00:00", [](IFormatter* f) { f->WriteDateTime(0); }},
      {"{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}",
       [](IFormatter* f) { f->WriteGUID(TGUID::Depuis("{92cbcdb6-8f4a-44b7-bb23-2bebb36fe65e}")); }},
      {"abc", [](IFormatter* f) { f->WriteString(QStringLiteral("abc")); }},
      {"", [](IFormatter* f) { EXPECT_EQ(f->WriteString(QString()), 0); }},
      {"Vert",
       [](IFormatter* f) {
         // Written through the type info, the value appears as its name, not as 1.
         const uint8_t v = 1;
         f->Write(&v, &TypeInfoCouleurFormatteurTexte);
       }},
      {"0255", [](IFormatter* f) {
         const uint8_t o[] = {0, 255};
         // Each byte is written in decimal with no separator, so {0, 255} gives "0255", and the 4
         // returned bytes match that text.
         EXPECT_EQ(f->WriteBytes(o, 2), 4);
       }},
  };
  for (const TCas& c : cas) EXPECT_EQ(Texte(c.Ecrire), QString::fromUtf8(c.Attendu));
  EXPECT_EQ(ParametresFormat().SeparateurDecimal, francais.SeparateurDecimal);
}

// Each value is written both as an extended and as a double. All of them are exact in a double, so
// both paths meet the same tie. For 1000000000000004.5, 15 significant digits give
// 1.00000000000000E15, and stripping the trailing zeros leaves "1E15". With 1000000000000005.0,
// the tie at the sixteenth digit rounds up to 1.00000000000001E15.
TEST(FormateurTexte, ReelsArrondisLesMoitiesLoinDeZero) {
  // 15 significant digits, a tie on the exact value rounded away from zero.
  struct TCas {
    const char* Attendu;
    long double Valeur;
  } cas[] = {
      {"12345678901234.3", 12345678901234.25L},
      {"-12345678901234.3", -12345678901234.25L},
      {"123456789012345", 123456789012344.5L},
      {"1.00000000000001E15", 1000000000000005.0L},
      {"1E15", 1000000000000004.5L},
  };
  for (const TCas& c : cas) {
    EXPECT_EQ(Texte([&](IFormatter* f) { f->WriteExtended(c.Valeur); }), QString::fromUtf8(c.Attendu));
    EXPECT_EQ(Texte([&](IFormatter* f) { f->WriteDouble(double(c.Valeur)); }), QString::fromUtf8(c.Attendu));
  }
}

// Python's datetime is the oracle of the dates: the whole part is the day counted from 30 December
// 1899, the fraction (whatever the sign) the time of that day, rounded to the millisecond (ties
// away from zero) and the milliseconds then dropped; datetime arithmetic carries a time rounded
// up to midnight into the next day.
constexpr const char* ScriptDates = R"PY(
import sys, math, datetime
from decimal import Decimal, ROUND_HALF_UP
for ligne in sys.stdin:
    x = float.fromhex(ligne.strip())
    jours = math.trunc(x)
    fraction = abs(Decimal(x) - jours)
    ms = int((fraction * 86400000).quantize(Decimal(1), rounding=ROUND_HALF_UP))
    d = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=jours, milliseconds=ms)
    print('%04d-%02d-%02dT%02d:%02d:%02d' % (d.year, d.month, d.day, d.hour, d.minute, d.second))
)PY";

// A worked case: for -2.75, the whole part -2 gives 28 December, and the fraction 0.75, taken
// without its sign, gives 18:00.
TEST(FormateurTexte, DatesAvantEtApresLeJourZeroCommeLOracle) {
  struct TCas {
    double Valeur;
    const char* Attendu;  // worked by hand, and checked against the oracle below
  } cas[] = {
      {-1.9999999999, "1899-12-30T00:00:00"},  // 29 December 23:59:59.99999: midnight, next day
      {-1.99999999, "1899-12-29T23:59:59"},
      {-0.9999999999, "1899-12-31T00:00:00"},
      {-0.0000000001, "1899-12-30T00:00:00"},
      {-1.25, "1899-12-29T06:00:00"},
      {-2.75, "1899-12-28T18:00:00"},
      {-1.0000000001, "1899-12-29T00:00:00"},
      {1.9999999999, "1900-01-01T00:00:00"},
      {-36522.9999999999, "1800-01-02T00:00:00"},
      {-693592.9999999999, "0001-01-03T00:00:00"},
      {40972.9999999999, "2012-03-05T00:00:00"},
      {40972.2132, "2012-03-04T05:07:00"},
      {2958465.5, "9999-12-31T12:00:00"},
  };
  QByteArray entree;
  char hex[64];
  for (const TCas& c : cas) {
    // Hexadecimal float text lets the script rebuild the exact double with float.fromhex, with no
    // decimal rounding on the way.
    std::snprintf(hex, sizeof hex, "%a\n", c.Valeur);
    entree += hex;
  }
  QProcess python;
  // The oracle needs python3 at this fixed path. If it cannot start, the test fails instead of
  // skipping.
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(ScriptDates)});
  ASSERT_TRUE(python.waitForStarted(30000));
  python.write(entree);
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
  const QStringList oracle = QString::fromLatin1(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // The script prints one line per input value, so a count mismatch means it failed partway.
  ASSERT_EQ(oracle.size(), qsizetype(std::size(cas)));
  for (size_t i = 0; i < std::size(cas); ++i) {
    SCOPED_TRACE(cas[i].Valeur);
    // First checks the hand-worked answer against the oracle, then checks the formatter against
    // that same answer.
    EXPECT_EQ(oracle[qsizetype(i)], QString::fromLatin1(cas[i].Attendu));
    EXPECT_EQ(Texte([&](IFormatter* f) { f->WriteDateTime(cas[i].Valeur); }), QString::fromLatin1(cas[i].Attendu));
  }
}

// 2e-4951 is nearer to the smallest denormal than to zero, so it must round to that denormal, not
// underflow. "0e-99999" is a true zero, so its huge exponent is allowed.
TEST(FormateurTexte, ExtendedLuDansToutSonDomaineDenormauxCompris) {
  // The reference values are the compiler's correctly rounded long double literals.
  struct TAccepte {
    const char* Texte;
    long double Attendu;
  } acceptes[] = {
      {"1e-4940", 1e-4940L},
      {"-1e-4945", -1e-4945L},
      {"3.6451995318824746025e-4951", std::numeric_limits<long double>::denorm_min()},
      {"2e-4951", std::numeric_limits<long double>::denorm_min()},  // nearer to it than to zero
      {"3.3621031431120935063e-4932", std::numeric_limits<long double>::min()},
      {"1.18973149535723176502e4932", std::numeric_limits<long double>::max()},
      {"0e-99999", 0.0L},
      {"+1.5e-3", 1.5e-3L},
  };
  for (const TAccepte& a : acceptes) {
    TLecteurTexte* l = Creer<TLecteurTexte>(QStringList{QString::fromLatin1(a.Texte)});
    // Preset to -1 so that a read which changes nothing cannot match the expected value.
    long double v = -1;
    EXPECT_NO_THROW(l->ReadExtended(v)) << a.Texte;
    EXPECT_EQ(v, a.Attendu) << a.Texte;
    l->Liberer();
  }
  // Outside the type: beyond the largest value, or a value other than zero that rounds to zero.
  for (const char* texte : {"1e5000", "-1.2e4932", "1e-4952", "-1e-5000", "1e", "e5", "0x1p3", "inf"}) {
    TLecteurTexte* l = Creer<TLecteurTexte>(QStringList{QString::fromLatin1(texte)});
    long double v = 7;
    try {
      l->ReadExtended(v);
      ADD_FAILURE() << texte;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(texte));
    }
    EXPECT_EQ(v, 7.0L);
    l->Liberer();
  }
}

TEST(FormateurTexte, EnumerationHorsEtendueRefuseeMemeNonStricte) {
  TFormateurEssai<TFormateurTexteSimple> f(TEncoding::UTF8, false, nullptr, false, QString());
  // 3 lies beyond ValeurMax 2. The formatter here was built with false as its second argument,
  // unlike the others, and the write is still refused with the stream-write error.
  const uint8_t hors = 3;
  try {
    f->Write(&hors, &TypeInfoCouleurFormatteurTexte);
    ADD_FAILURE();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erreur d'écriture dans le flux"));
  }
  const int64_t n = 1;
  // A set type carries no value names, and writing it must throw.
  const TypeInfoType ensemble{.Genre = TTypeKind::tkSet, .Nom = "TypeEnsemble", .Taille = 1, .TailleMemoire = 1};
  EXPECT_THROW(f->Write(&n, &ensemble), Exception);
}

TEST(FormateurTexte, LignesIndenteesEtEnTete) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  QFile fichier(dossier.filePath(QStringLiteral("journal.txt")));
  ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
  // Builds a formatter on the given device with "  " as the indentation step and a header text.
  // Each call writes the same block.
  auto ecrire = [&](QIODevice* AFlux) {
    TFormateurTexte* f = Creer<TFormateurTexte>(TEncoding::UTF8, QStringLiteral("  "), QStringLiteral("<en-tête>\r\n"),
                                                false, AFlux, true);
    f->EcrireInterface(CreerErreur(QStringLiteral("abc")).get(), TFSComplet::Classe());
    f->DebutEcritureElement(QStringLiteral("Bloc"));
    f->WriteInteger(1);
    f->DebutEcritureElement(QStringLiteral("Sous-bloc"));
    // An empty string still produces its line, made only of the two-level indentation "    ".
    f->WriteString(QString());
    f->FinEcritureElement();
    f->FinEcritureElement();
    // This third close has no open element to match. The check below shows the indentation stays
    // empty rather than going past zero.
    f->FinEcritureElement();
    EXPECT_TRUE(f->Indentation().isEmpty());
    f->WriteBoolean(false);
    f->Liberer();
  };
  ecrire(&fichier);
  fichier.close();
  // Appending to a file that is not empty writes no header.
  ASSERT_TRUE(fichier.open(QIODevice::Append));
  ecrire(&fichier);
  fichier.close();
  ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
  const QString bloc = QStringLiteral(
      "TERREUR\r\n0\r\nabc\r\nBloc\r\n  1\r\n  Sous-bloc\r\n    \r\nfalse\r\n");
  EXPECT_EQ(QString::fromUtf8(fichier.readAll()), QStringLiteral("<en-tête>\r\n") + bloc + bloc);
}

TEST(FormateurTexte, ConversionsDeLecture) {
  TLecteurTexte* l = Creer<TLecteurTexte>(QStringList{
      "true", "-5", "300", "4000000000", "2012-03-04T05:06:07", "1.5", "{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}",
      "Bleu", "x"});
  bool b = false;
  int8_t si = 0;
  uint8_t o = 0;
  uint32_t c = 0;
  double dt = 0;
  long double x = 0;
  TGUID g;
  uint8_t couleur = 0;
  char16_t car = 0;
  EXPECT_EQ(l->ReadBoolean(b), 4);
  EXPECT_TRUE(b);
  l->ReadShortInt(si);
  EXPECT_EQ(si, -5);
  try {
    // "300" overflows a byte. The next read then receives "4000000000", which shows the failed
    // read still consumed its text.
    l->ReadByte(o);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Débordement d'entier"));
  }
  l->ReadCardinal(c);
  EXPECT_EQ(c, 4000000000u);
  l->ReadDateTime(dt);
  // Compared with a tolerance, because the time of day is held as a fraction of a day in a double.
  EXPECT_NEAR(dt, 40972.0 + (5 * 3600 + 6 * 60 + 7) / 86400.0, 1e-9);
  l->ReadExtended(x);
  EXPECT_EQ(x, 1.5L);
  l->ReadGUID(g);
  EXPECT_EQ(g, TGUID::Depuis("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}"));
  // The name "Bleu" is read back as its ordinal, 2.
  l->Read(&couleur, &TypeInfoCouleurFormatteurTexte);
  EXPECT_EQ(couleur, 2);
  l->ReadChar(car);
  EXPECT_EQ(car, u'x');
  l->Liberer();

  struct TRefus {
    const char* Texte;
    std::function<void(IFormatter*)> Lire;
    const char* Message;
  } refus[] = {
      {"vrai", [](IFormatter* f) { bool v; f->ReadBoolean(v); }, "'vrai' n'est pas une valeur booléenne"},
      {"True", [](IFormatter* f) { bool v; f->ReadBoolean(v); }, "'True' n'est pas une valeur booléenne"},
      {"12a", [](IFormatter* f) { int32_t v; f->ReadInteger(v); }, "''12a'' n'est pas une valeur entière valide"},
      {"-1", [](IFormatter* f) { uint16_t v; f->ReadWord(v); }, "Débordement d'entier"},
      {"1,5", [](IFormatter* f) { long double v; f->ReadExtended(v); },
       "'1,5' n'est pas une valeur en virgule flottante correcte"},
      {"ab", [](IFormatter* f) { char16_t v; f->ReadChar(v); },
       "L'expression \"ab\" n'a pas le nombre de caractères attendu."},
      {"2012-03", [](IFormatter* f) { double v; f->ReadDateTime(v); }, "Mauvais format"},
      {"2012-02-30T00:00:00", [](IFormatter* f) { double v; f->ReadDateTime(v); },
       "Argument d'encodage de date incorrect"},
      {"Violet", [](IFormatter* f) { uint8_t v; f->Read(&v, &TypeInfoCouleurFormatteurTexte); }, "Erreur de lecture du flux"},
  };
  for (const TRefus& r : refus) {
    TLecteurTexte* lecteur = Creer<TLecteurTexte>(QStringList{QString::fromUtf8(r.Texte)});
    try {
      r.Lire(lecteur->CommeFormatter());
      ADD_FAILURE() << r.Texte;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(r.Message));
    }
    lecteur->Liberer();
  }
}

// The base TFormateurTexte has no text to read. ReadString clears its target and returns 0, and
// opening an element on read adds one tab of indentation. Two closes then leave the indentation
// empty, never below zero.
TEST(FormateurTexte, LecteurDeBaseNeLitRien) {
  TFormateurEssai<TFormateurTexte> f(TEncoding::UTF8, QStringLiteral("\t"), QString(), false, nullptr, true);
  QString t = QStringLiteral("x");
  EXPECT_EQ(f->ReadString(t), 0);
  EXPECT_TRUE(t.isEmpty());
  EXPECT_EQ(f->DebutLectureElement(QStringLiteral("e")), 0);
  EXPECT_EQ(f->Indentation(), QStringLiteral("\t"));
  f->FinLectureElement();
  f->FinLectureElement();
  EXPECT_TRUE(f->Indentation().isEmpty());
}

}  // namespace
