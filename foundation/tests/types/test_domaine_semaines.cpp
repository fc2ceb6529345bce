/*
 * Tests TypeDomaine, a set of weeks 1..52 stored as one 64-bit mask where bit w stands for week w,
 * along with the helpers in TMethodesDomaine and TComparerDomaine. Text and raw bytes are checked
 * against a Python script run on the same masks. Other tests cover strict and lenient parsing, ISO
 * week numbering from a first Monday, set operations, the empty flag FEmpty, and the comparer,
 * text form and serialiser registered for the type. The serialiser test installs a stub int64
 * serialiser and removes it at the end.
 */
#include "domaine_semaines.h"

#include "attributs_types.h"
#include "exceptions.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

// The scripts passed here read their cases from standard input and print one line per case, which
// the tests split.
QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree);

namespace {

// Builds a domain one week at a time through AjouterSemaine, so out-of-range weeks get whatever
// that method does with them.
TypeDomaine Semaines(std::initializer_list<int> ASemaines) {
  TypeDomaine d;
  for (int w : ASemaines) d.AjouterSemaine(w);
  return d;
}

// The text form written by Python from the 64-bit values (bit w = week w), and the stored bytes.
const char* const ScriptTextes = R"PY(
import struct, sys
for ligne in sys.stdin.read().split():
    v = int(ligne)
    semaines = [w for w in range(1, 53) if v >> w & 1]
    series, i = [], 0
    while i < len(semaines):
        j = i
        while j + 1 < len(semaines) and semaines[j + 1] == semaines[j] + 1: j += 1
        series.append(str(semaines[i]) if i == j else "%d..%d" % (semaines[i], semaines[j]))
        i = j + 1
    print("[" + ",".join(series) + "]", struct.pack("<Q", v).hex())
)PY";

// Each Python line holds the text form and the eight stored bytes as little-endian hex.
TEST(DomaineSemaines, TexteEtOctetsCommePython) {
  std::mt19937_64 alea(20240901);
  QList<TypeDomaine> domaines = {TypeDomaine(), TypeDomaine::Plein(), Semaines({1, 2, 3, 5}), Semaines({52}), Semaines({1, 52})};
  // ANDing two random 64-bit values sets each bit with probability 1/4, which gives many isolated
  // weeks and short runs.
  for (int i = 0; i < 400; ++i) domaines.append(TypeDomaine::DepuisMasque(alea() & alea()));
  QByteArray entree;
  for (const TypeDomaine& d : domaines) entree += QByteArray::number(qulonglong(d.Masque())) + '\n';
  const QList<QByteArray> lignes = ExecuterPythonChaines(QString::fromLatin1(ScriptTextes), entree).trimmed().split('\n');
  ASSERT_EQ(lignes.size(), domaines.size());
  for (qsizetype i = 0; i < domaines.size(); ++i) {
    const QList<QByteArray> c = lignes[i].split(' ');
    const QString texte = domaines[i].ToString();
    EXPECT_EQ(texte, QString::fromLatin1(c[0]));
    // Reads the domain's own bytes, so this also checks that the mask is the whole 8-byte layout.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&domaines[i]), 8).toHex(), c[1]);
    // Starting from week 7 checks that FromString replaces the content instead of adding to it.
    TypeDomaine relu = Semaines({7});
    ASSERT_TRUE(relu.FromString(texte)) << texte.toStdString();
    EXPECT_EQ(relu.Masque(), domaines[i].Masque());
  }
  EXPECT_EQ(Semaines({1, 2, 3, 5}).ToString(), QStringLiteral("[1..3,5]"));
  EXPECT_EQ(TypeDomaine().ToString(), QStringLiteral("[]"));
}

TEST(DomaineSemaines, LectureStricte) {
  struct Cas {
    const char* Texte;
    bool Resultat;
    QList<int> Semaines;
  };
  // On failure the weeks read before the error stay ("[1,2,x,4]" keeps 1 and 2), while text with
  // no opening bracket leaves the old week 7; a reversed range is accepted as empty.
  const Cas cas[] = {
      {"[1..3,5]", true, {1, 2, 3, 5}}, {"[]", true, {}},           {"[5..3]", true, {}},
      {"[52,1]", true, {1, 52}},        {"[0]", false, {}},          {"[53]", false, {}},
      {"[1..53]", false, {}},           {"[1,2,x,4]", false, {1, 2}}, {"[1,]", false, {1}},
      {"1..3", false, {7}},             {"[", false, {7}},           {"", false, {7}},
      {"[1..2..3]", false, {}},         {"[$A]", true, {10}},
  };
  for (const Cas& c : cas) {
    TypeDomaine d = Semaines({7});
    EXPECT_EQ(d.FromString(QString::fromLatin1(c.Texte)), c.Resultat) << c.Texte;
    EXPECT_EQ(d.ToDynArray(), c.Semaines) << c.Texte;
  }
}

TEST(DomaineSemaines, LectureSouple) {
  // Blanks are allowed, and a reversed range wraps through 53 back to 1.
  EXPECT_EQ(TMethodesDomaine::ChaineEnListeSemaines(QStringLiteral(" [ 50 .. 2 , 7 ] ")), QList<int>({50, 51, 52, 53, 1, 2, 7}));
  EXPECT_EQ(TMethodesDomaine::ChaineEnListeSemaines(QStringLiteral("[1,x]")), QList<int>());
  EXPECT_EQ(TMethodesDomaine::ChaineEnListeSemaines(QStringLiteral("1,2")), QList<int>());
  // Hostile ranges stay small.
  EXPECT_EQ(TMethodesDomaine::ChaineEnListeSemaines(QStringLiteral("[1..2000000000]")).size(), 53);
  EXPECT_EQ(TMethodesDomaine::ChaineEnListeSemaines(QStringLiteral("[2000000000..1]")), QList<int>({1}));
  // Without ISO numbering week 53 is dropped and the result is kept sorted.
  EXPECT_EQ(TMethodesDomaine::CreerDepuisStrDomaine(QStringLiteral("[50..2]"), false, 0).ToDynArray(), QList<int>({1, 2, 50, 51, 52}));
  // ISO weeks: the school year starting Monday 2 September 2013 (ISO week 36).
  const double premiere = double(QDate(1899, 12, 30).daysTo(QDate(2013, 9, 2)));
  // Weeks are counted from the first week: ISO 36 is 1, 37 is 2, and the 17 weeks 36..52 put ISO
  // week 1 of 2014 at 18.
  const TypeDomaine iso = TMethodesDomaine::CreerDepuisStrDomaine(QStringLiteral("[36..37,1,53]"), true, premiere);
  EXPECT_EQ(iso.ToDynArray(), QList<int>({1, 2, 18}));  // 2014 has no ISO week 53
  EXPECT_EQ(TMethodesDomaine::ToStrDomaine(iso, true, premiere), QStringLiteral("[36..37,1]"));
  // Shows the first and last week only.
  EXPECT_EQ(TMethodesDomaine::ToStrSemaineDomaine(iso, false, premiere), QStringLiteral("semaine 1 - 18"));
  EXPECT_EQ(TMethodesDomaine::ToStrSemaineDomaine(Semaines({4}), false, premiere), QStringLiteral("semaine 4"));
}

TEST(DomaineSemaines, SemantiqueDesOperations) {
  // The flag and weeks outside 1..52 are ignored by comparisons, not by EstVide.
  TypeDomaine drapeau;
  // FEmpty is set directly to check that only EstVide looks at it.
  drapeau.FEmpty = 1;
  EXPECT_TRUE(drapeau == TypeDomaine());
  EXPECT_EQ(drapeau.Comparer(TypeDomaine()), 0);
  EXPECT_FALSE(drapeau.EstVide());
  EXPECT_TRUE(TypeDomaine().EstVide());
  EXPECT_TRUE(Semaines({0, 53}) == TypeDomaine());
  EXPECT_EQ(Semaines({0, 53}).NombreSemaines(), 0);
  EXPECT_EQ(Semaines({53}).PremiereSemaine(), 53);
  EXPECT_EQ(Semaines({53}).DerniereSemaine(), 0);
  EXPECT_EQ(Semaines({3, 60}).ToDynArray(), QList<int>({3}));
  TypeDomaine conversion = drapeau;
  conversion = TypeDomaineHebdomadaire(Semaines({4}));
  EXPECT_EQ(conversion.FEmpty, 0);

  const TypeDomaine a = Semaines({1, 10}), b = Semaines({2, 3});
  // ComparerDomaines decides on the highest week (10 against 3), the compatible version on the
  // lowest (1 against 2).
  EXPECT_EQ(TComparerDomaine::ComparerDomaines(&a, &b), 1);   // week 10
  EXPECT_EQ(TComparerDomaine::ComparerDomainesCompat(&a, &b), -1);  // week 1
  EXPECT_EQ(TComparerDomaine::ComparerDomainesCompat(&a, &a), 0);
  EXPECT_TRUE((a + b) == Semaines({1, 2, 3, 10}));
  EXPECT_TRUE((a - Semaines({1})) == Semaines({10}));
  EXPECT_TRUE((a * Semaines({10, 11})) == Semaines({10}));
  EXPECT_TRUE(Semaines({10}) <= a && a >= Semaines({1}) && !(b <= a));
  EXPECT_TRUE(a.EstDisjoint(b));

  TypeDomaine etendu;
  // Each week grows by one on either side: 1 gives 1,2 (0 is dropped), 10 gives 9..11.
  EXPECT_TRUE(TMethodesDomaine::Etendre(1, 1, etendu, a));
  EXPECT_EQ(etendu.ToDynArray(), QList<int>({1, 2, 9, 10, 11}));
  EXPECT_FALSE(TMethodesDomaine::Etendre(0, 0, etendu, a));
  const TypeDomaine pairs = Semaines({2, 4, 6});
  // Week 4 is the 2nd of {2, 4, 6}; week 5, absent, gives 3.
  EXPECT_EQ(TMethodesDomaine::RangSemaine(4, pairs), 2);
  EXPECT_EQ(TMethodesDomaine::RangSemaine(5, pairs), 3);

  TypeDomaine quinzaines = Semaines({3, 5, 7, 10, 11});
  int debut = 0, fin = 0;
  bool enQuinzaine = false;
  // Weeks 3, 5 and 7 are two apart, so a fortnight run spans 3..7; the 10..11 pair does not
  // continue it.
  TMethodesDomaine::EstEnQuinzaine(quinzaines, debut, enQuinzaine, fin);
  EXPECT_EQ(QList<int>({debut, int(enQuinzaine), fin}), QList<int>({3, 1, 7}));
  // Fills the gaps of the fortnight run, so 4 and 6 are added.
  TMethodesDomaine::RemplirLesSemainesEnQuinzaine(quinzaines);
  EXPECT_EQ(quinzaines.ToString(), QStringLiteral("[3..7,10..11]"));
  TMethodesDomaine::EstEnQuinzaine(TypeDomaine(), debut, enQuinzaine, fin);
  EXPECT_EQ(QList<int>({debut, int(enQuinzaine), fin}), QList<int>({0, 0, 0}));
  EXPECT_TRUE(TMethodesDomaine::EstContinu(Semaines({4, 5, 6})));
  EXPECT_FALSE(TMethodesDomaine::EstContinu(a));

  const double premiere = 41519;  // Monday 2 September 2013
  // 59 weeks run past week 52, so with the first flag set every week is taken.
  EXPECT_TRUE(TMethodesDomaine::CreerDepuisDate(true, true, premiere, premiere + 7 * 59) == TypeDomaine::Plein());
  EXPECT_TRUE(TMethodesDomaine::CreerDepuisDate(false, true, premiere, premiere + 7 * 59).EstVide());
  // Fourteen days from the first Monday cover weeks 1 and 2.
  EXPECT_EQ(TMethodesDomaine::CreerDepuisDate(true, false, premiere, premiere + 14).ToDynArray(), QList<int>({1, 2}));
  EXPECT_EQ(TMethodesDomaine::CreerDepuisDates(premiere, premiere, premiere + 20).ToDynArray(), QList<int>({1, 2, 3}));
  // An end date before the first day gives an empty domain.
  EXPECT_TRUE(TMethodesDomaine::CreerDepuisDates(premiere, premiere - 1, premiere + 20).EstVide());

  const QString bits = TMethodesDomaine::ToStringWithoutBracket(Semaines({1, 52}));
  // One character per week 1..52, with 1 for a present week.
  EXPECT_EQ(bits, QStringLiteral("1") + QString(50, u'0') + QStringLiteral("1"));
  EXPECT_TRUE(TMethodesDomaine::CreerDepuisString(bits) == Semaines({1, 52}));
  // A 51-character string is rejected as empty.
  EXPECT_TRUE(TMethodesDomaine::CreerDepuisString(bits.left(51)).EstVide());
  TypeDomaineMensuel mois;
  mois.Ajouter(1);
  mois.Ajouter(13);
  // Month m sets bit m - 1: months 1 and 13 give 1 | 1 << 12 = 0x1001.
  EXPECT_EQ(TMethodesDomaine::TypeDomaineMensuelToCardinal(mois), 0x1001u);
  EXPECT_TRUE(TMethodesDomaine::CardinalToTypeDomaineMensuel(0x1001u) == mois);
  // September 2013 starts on the first Monday and holds five Mondays, weeks 1 to 5.
  EXPECT_EQ(TMethodesDomaine::SemainesDuMois(1, premiere).ToString(), QStringLiteral("[1..5]"));
  EXPECT_TRUE(TMethodesDomaine::SemainesDuMois(14, premiere).EstVide());
}

// Keeps the last value the stub below was given to write, for the test to read back.
int64_t GValeurEcrite = 0;
// Stub int64 serialiser: reading stores a fixed mask, writing copies the 8 bytes into
// GValeurEcrite; both report 8 bytes.
int32_t SerialiseurInt64Essai(bool AMode, void* AContenu, IFormatterTypesSimples*) {
  if (AMode) {
    const int64_t lu = 0x0010000000000006LL;  // weeks 1, 2 and 52
    std::memcpy(AContenu, &lu, 8);
  } else {
    std::memcpy(&GValeurEcrite, AContenu, 8);
  }
  return 8;
}

TEST(DomaineSemaines, DeclarationsDuType) {
  TypeDomaine d = Semaines({1, 2, 3, 5});
  // The registries are looked up by type info and the 8-byte size.
  EXPECT_EQ(TInfosGlobalesComparateurs::GetInfo(&TypeInfoTypeDomaine, 8), &TComparerDomaine::ComparerDomaines);
  const TClassStringReprDecl repr = TInfosGlobalesStringRepr::GetInfo(&TypeInfoTypeDomaine, 8);
  ASSERT_NE(repr, nullptr);
  QString texte;
  repr->ToStringRepr(&d, texte);
  EXPECT_EQ(texte, QStringLiteral("[1,2,3,5]"));

  const TSerialiseur_ serialiseur = TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoTypeDomaine, 8);
  ASSERT_EQ(serialiseur, &TSerializerDomaine::SerialiserDomaine);
  // Until an int64 serialiser is installed the domain serialiser throws.
  EXPECT_THROW(serialiseur(false, &d, nullptr), EAbstractError);  // before the data core starts
  TSerializerDomaine::DefinirSerialiseurInt64(&SerialiseurInt64Essai);
  d.FEmpty = 1;
  EXPECT_EQ(serialiseur(false, &d, nullptr), 8);
  // The low byte 0x2E holds weeks 1, 2, 3 and 5 (bits 1, 2, 3, 5); the flag set just before shows
  // up in the top byte.
  EXPECT_EQ(GValeurEcrite, 0x010000000000002ELL);
  EXPECT_EQ(serialiseur(true, &d, nullptr), 8);
  EXPECT_EQ(d.ToDynArray(), QList<int>({1, 2, 52}));
  // Reading a value clears the flag.
  EXPECT_EQ(d.FEmpty, 0);
  // Removes the stub so later tests see the serialiser as not installed.
  TSerializerDomaine::DefinirSerialiseurInt64(nullptr);
}

}  // namespace
