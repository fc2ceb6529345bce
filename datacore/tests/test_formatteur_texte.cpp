// The text formatters: the text of each value, the header, the indentation of elements, and the
// reading conversions a formatter that supplies text gets.

#include "aide_formatteur.h"
#include "format.h"
#include "formatteur_texte.h"
#include "formatteur_types.h"
#include "resultat.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// A plain text formatter (no separator), whose elements do nothing.
class TFormateurTexteSimple : public TCustomFormateurTexte {
 public:
  using TCustomFormateurTexte::TCustomFormateurTexte;
  // Elements do nothing and report 0, so only the values' text reaches the output.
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
  // Yields the next text, or an empty one once the list is exhausted, and returns its UTF-8 size;
  // e.g. "true" gives 4, which ReadBoolean returns.
  int32_t LireTexte(QString& ATexte) override {
    ATexte = FTextes.isEmpty() ? QString() : FTextes.takeFirst();
    return int32_t(ATexte.toUtf8().size());
  }

 private:
  QStringList FTextes;
};

// Names indexed by the ordinal, matching the range ValeurMin 0 to ValeurMax 2.
constexpr const char* NomsCouleurs[] = {"Rouge", "Vert", "Bleu"};
const TypeInfoType TypeInfoCouleur{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeCouleur", .Taille = 1,
                                   .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                   .ValeurMax = 2, .NomsValeurs = NomsCouleurs};

// Writes through the callback into a test formatter and decodes its bytes as UTF-8.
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
         const uint8_t v = 1;
         f->Write(&v, &TypeInfoCouleur);
       }},
      {"0255", [](IFormatter* f) {
         const uint8_t o[] = {0, 255};
         // Each byte is written in decimal with no separator, and the count returned is that
         // text's length, 4.
         EXPECT_EQ(f->WriteBytes(o, 2), 4);
       }},
  };
  for (const TCas& c : cas) EXPECT_EQ(Texte(c.Ecrire), QString::fromUtf8(c.Attendu));
  EXPECT_EQ(ParametresFormat().SeparateurDecimal, francais.SeparateurDecimal);
}

TEST(FormateurTexte, EnumerationHorsEtendueRefuseeMemeNonStricte) {
  // Even a non-strict formatter refuses ordinal 3, outside 0..2.
  TFormateurEssai<TFormateurTexteSimple> f(TEncoding::UTF8, false, nullptr, false, QString());
  const uint8_t hors = 3;
  try {
    f->Write(&hors, &TypeInfoCouleur);
    ADD_FAILURE();
  } catch (const ERangeError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erreur d'écriture dans le flux"));
  }
  const int64_t n = 1;
  const TypeInfoType ensemble{.Genre = TTypeKind::tkSet, .Nom = "TypeEnsemble", .Taille = 1, .TailleMemoire = 1};
  // Set types are refused outright.
  EXPECT_THROW(f->Write(&n, &ensemble), Exception);
}

TEST(FormateurTexte, LignesIndenteesEtEnTete) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  QFile fichier(dossier.filePath(QStringLiteral("journal.txt")));
  ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
  auto ecrire = [&](QIODevice* AFlux) {
    // Two spaces of indentation per open element, and a header written only at the start of an
    // empty output.
    TFormateurTexte* f = Creer<TFormateurTexte>(TEncoding::UTF8, QStringLiteral("  "), QStringLiteral("<en-tête>\r\n"),
                                                false, AFlux, true);
    f->EcrireInterface(CreerErreur(QStringLiteral("abc")).get(), TFSComplet::Classe());
    f->DebutEcritureElement(QStringLiteral("Bloc"));
    f->WriteInteger(1);
    f->DebutEcritureElement(QStringLiteral("Sous-bloc"));
    f->WriteString(QString());
    f->FinEcritureElement();
    f->FinEcritureElement();
    // One close too many leaves the indentation empty instead of failing.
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
  // The header appears once: the second, appended run found the file non-empty.
  EXPECT_EQ(QString::fromUtf8(fichier.readAll()), QStringLiteral("<en-tête>\r\n") + bloc + bloc);
}

TEST(FormateurTexte, ConversionsDeLecture) {
  // The texts are consumed in order, one per read below.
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
    // "300" overflows a byte; the text is still consumed, so the next read gets "4000000000".
    l->ReadByte(o);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Débordement d'entier"));
  }
  l->ReadCardinal(c);
  EXPECT_EQ(c, 4000000000u);
  l->ReadDateTime(dt);
  // Near, not equal: the day fraction for 05:06:07 is not exact in binary.
  EXPECT_NEAR(dt, 40972.0 + (5 * 3600 + 6 * 60 + 7) / 86400.0, 1e-9);
  l->ReadExtended(x);
  EXPECT_EQ(x, 1.5L);
  l->ReadGUID(g);
  EXPECT_EQ(g, TGUID::Depuis("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}"));
  // An enumeration is read by name: "Bleu" is ordinal 2.
  l->Read(&couleur, &TypeInfoCouleur);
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
      {"Violet", [](IFormatter* f) { uint8_t v; f->Read(&v, &TypeInfoCouleur); }, "Erreur de lecture du flux"},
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

TEST(FormateurTexte, LecteurDeBaseNeLitRien) {
  // The base text formatter supplies no text, so reads yield empty values.
  TFormateurEssai<TFormateurTexte> f(TEncoding::UTF8, QStringLiteral("\t"), QString(), false, nullptr, true);
  QString t = QStringLiteral("x");
  EXPECT_EQ(f->ReadString(t), 0);
  EXPECT_TRUE(t.isEmpty());
  // Opening a read element adds one indentation step, here a tab.
  EXPECT_EQ(f->DebutLectureElement(QStringLiteral("e")), 0);
  EXPECT_EQ(f->Indentation(), QStringLiteral("\t"));
  f->FinLectureElement();
  // A close beyond the open depth leaves the indentation empty.
  f->FinLectureElement();
  EXPECT_TRUE(f->Indentation().isEmpty());
}

}  // namespace
