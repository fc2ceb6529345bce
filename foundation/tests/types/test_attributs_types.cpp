/*
 * Exercises the type-attribute registries by building TypeInfoType descriptors, some carrying
 * attribute declarations, and asking the global comparer, serialiser and string-representation
 * registries what each one resolves to. A type that carries attributes gets its comparer or
 * representation from them. Other types get an entry chosen by kind and size, and these tests pin
 * down which comparer each kind receives and when the answer is nil. TInfosGlobalesComparateurs
 * stores each answer, nil included, so the call counter must be reset just before the first lookup
 * it measures. The serialiser test swaps the table by kind and restores the previous table at its
 * end, so later tests see unchanged state.
 */
#include "attributs_types.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// --- Declarations used as attributes --------------------------------------------------------------

int GAppelsGetComparateur = 0;

// Negates ComparerByte, giving a comparer that no choice by kind returns, so the lookup test can
// tell the attribute's answer apart from a fallback.
int ComparerParPremierOctetInverse(const void* A, const void* B) {
  return -TBaseComparer::ComparerByte(A, B);
}

class TComparerEssai : public TComparerDecl {
 public:
  TComparateur_ GetComparateur() const override {
    // Counts every call, so the test can check that the registry asks the declaration only once
    // for a given type.
    ++GAppelsGetComparateur;
    return &ComparerParPremierOctetInverse;
  }
};
// Lives for the whole run, because the attribute array below refers to it and the registries keep
// what it returns.
const TComparerEssai DeclComparerEssai;

class TStringReprEssai : public TStringReprDecl {
 public:
  void ToStringRepr(const void* AContenu, QString& ARepr) const override {
    // Formats the value's first byte inside angle brackets. For example, a byte of 7 becomes
    // "<7>".
    ARepr = QStringLiteral("<%1>").arg(*static_cast<const uint8_t*>(AContenu));
  }
};
const TStringReprEssai DeclStringReprEssai;

// NombreAttributs on TypeAvecDeuxAttributs must match this array's length, which is 2.
const TDeclarationAttribut AttributsDeux[] = {AttributDefaultComparer(DeclComparerEssai),
                                              AttributDefaultStringRepr(DeclStringReprEssai)};
const TypeInfoType TypeAvecDeuxAttributs{.Genre = TTypeKind::tkRecord, .Nom = "TypeAvecDeuxAttributs", .Taille = 4,
                                         .TailleMemoire = 4, .Attributs = AttributsDeux, .NombreAttributs = 2};
// A record with no attributes. Records have no fallback by kind, so every registry answers nil for
// it.
const TypeInfoType TypeSansAttribut{.Genre = TTypeKind::tkRecord, .Nom = "TypeSansAttribut", .Taille = 4,
                                    .TailleMemoire = 4};
// A 4-byte unsigned subrange that is not Cardinal itself.
const TypeInfoType TypeSousIntervalle{.Genre = TTypeKind::tkInteger, .Nom = "TypeSousIntervalle", .Taille = 4,
                                      .TailleMemoire = 4, .TypeOrdinal = TOrdType::otULong, .ValeurMin = 0,
                                      .ValeurMax = 4000000000LL};
// Taille is the declared size of 4, while TailleMemoire is the real size of a QString. The new
// name keeps the built-in UnicodeString entry from matching, so only the choice by kind applies.
const TypeInfoType TypeChaineParGenre{.Genre = TTypeKind::tkUString, .Nom = "TypeChaineParGenre", .Taille = 4,
                                      .TailleMemoire = int32_t(sizeof(QString))};
// Short-string kind with a declared capacity of 32 bytes, the same size as the buffers Courte
// builds.
const TypeInfoType TypeCourteParGenre{.Genre = TTypeKind::tkString, .Nom = "TypeCourteParGenre", .Taille = 32,
                                      .TailleMemoire = 32};

// A short string in its memory layout: a length byte, then ANSI bytes.
std::array<uint8_t, 32> Courte(const char* ATexte) {
  // Zero-filled, so every byte past the text reads as 0.
  std::array<uint8_t, 32> c{};
  // Precondition: the text has at most 31 characters; otherwise the copy below runs past the
  // 32-byte array.
  c[0] = uint8_t(std::strlen(ATexte));
  std::memcpy(c.data() + 1, ATexte, c[0]);
  return c;
}

}  // namespace

// Looks up each comparer with the type's declared size and applies it to the two values'
// addresses. A missing comparer returns 99 and also fails EXPECT_NE.
TEST(AttributsTypes, ComparateursIntegresEtTypesExacts) {
  auto comparer = [](const TypeInfoType& t, const auto& a, const auto& b) {
    TComparateur_ c = TInfosGlobalesComparateurs::GetInfo(&t, t.Taille);
    EXPECT_NE(c, nullptr) << t.Nom;
    return c ? c(&a, &b) : 99;
  };
  // Cardinal is registered exactly and compares unsigned; a subrange found by kind compares signed.
  const uint32_t petit = 1, grand = 0xF0000000u;
  // 0xF0000000 read as unsigned is far above 1, so Cardinal gives -1. Read as signed 32-bit it is
  // negative, so the subrange gives 1.
  EXPECT_EQ(comparer(TypeInfoCardinal, petit, grand), -1);
  EXPECT_EQ(comparer(TypeSousIntervalle, petit, grand), 1);
  // Double compares with tolerance, TDateTime exactly.
  const double un = 1.0, presque = 1.0 + 1e-13, loin = 1.0 + 1e-9;
  // A gap of 1e-13 falls inside Double's tolerance; the 1e-9 gap on the next line does not.
  EXPECT_EQ(comparer(TypeInfoDouble, un, presque), 0);
  EXPECT_EQ(comparer(TypeInfoDouble, un, loin), -1);
  // TDateTime compares exactly, so even the 1e-13 gap already gives -1.
  EXPECT_EQ(comparer(TypeInfoTDateTime, un, presque), -1);
  // Strings and short strings found by kind ignore case.
  const QString a = QStringLiteral("Dupont"), b = QStringLiteral("DUPONT");
  EXPECT_EQ(comparer(TypeChaineParGenre, a, b), 0);
  EXPECT_EQ(comparer(TypeCourteParGenre, Courte("abc"), Courte("ABC")), 0);
  // Case is ignored, but 'c' still sorts before 'd'.
  EXPECT_EQ(comparer(TypeCourteParGenre, Courte("abc"), Courte("abd")), -1);
  // A stored length beyond the type's 32 bytes is cut to its capacity: nothing is read past it.
  struct {
    std::array<uint8_t, 32> courte;
    // Bytes that follow the 32-byte string in memory. They differ between a1 and a2, so any read
    // past the capacity would change the result.
    uint8_t garde[224];
  } a1{}, a2{};
  a1.courte = Courte("abc");
  a2.courte = Courte("abc");
  // A length byte of 200 claims more text than the 32-byte type can hold.
  a1.courte[0] = a2.courte[0] = 200;
  a1.garde[0] = 'x';
  a2.garde[0] = 'y';
  // Equal only if the comparison stops at the type's capacity, because the two guard areas already
  // differ at their first byte.
  EXPECT_EQ(comparer(TypeCourteParGenre, a1.courte, a2.courte), 0);
  // GUIDs byte by byte in their wire layout: Data1 is little-endian, so its low byte decides first.
  const TGUID g1 = TGUID::Depuis("{00000100-0000-0000-0000-000000000000}");
  const TGUID g2 = TGUID::Depuis("{00000001-0000-0000-0000-000000000000}");
  // Data1 0x100 is stored as bytes 00 01 00 00 and Data1 0x1 as 01 00 00 00. The first byte 0 sits
  // below 1, so the result is -1 even though g1's Data1 is larger.
  EXPECT_EQ(comparer(TypeInfoTGUID, g1, g2), -1);
}

TEST(AttributsTypes, ComparateursNommes) {
  const QString a = QStringLiteral("abc"), b = QStringLiteral("ABC");
  // ComparerString and ComparerShortString respect case; the Texte variants ignore it.
  EXPECT_NE(TBaseComparer::ComparerString(&a, &b), 0);
  EXPECT_EQ(TBaseComparer::ComparerTexte(&a, &b), 0);
  const auto ca = Courte("abc"), cb = Courte("ABC");
  EXPECT_NE(TBaseComparer::ComparerShortString(ca.data(), cb.data()), 0);
  EXPECT_EQ(TBaseComparer::ComparerShortTexte(ca.data(), cb.data()), 0);

  struct Cas {
    double a, b;
    int attendu;
  };
  // ComparerReal: identical bits, tolerance, at least 1e-12 around zero, else the sign.
  const Cas reels[] = {{0.0, 0.0, 0}, {0.0, 5e-13, 0}, {0.0, 2e-12, -1}, {1e6, 1e6 + 1e-7, 0}, {1e6, 1e6 + 1e-5, -1},
                       {-2.0, -1.0, -1}, {3.0, 2.0, 1}};
  // 5e-13 is within the 1e-12 floor near zero. At 1e6 a gap of 1e-7 still counts as equal while
  // 1e-5 does not, so the tolerance grows with magnitude.
  for (const Cas& c : reels) EXPECT_EQ(TBaseComparer::ComparerReal(&c.a, &c.b), c.attendu) << c.a << " " << c.b;

  // ComparerMois: 2012-03-01 (40969) and 2012-03-31 (40999) share a month; 2012-04-01 does not.
  const Cas mois[] = {{40969.0, 40999.75, 0}, {40999.0, 41000.0, -1}, {41000.0, 40969.0, 1}};
  // The fraction .75 is a time on 31 March and does not change the month. Day 41000 is 1 April, so
  // it compares -1 one way and 1 the other.
  for (const Cas& c : mois) EXPECT_EQ(TBaseComparer::ComparerMois(&c.a, &c.b), c.attendu) << c.a << " " << c.b;

  const int32_t moins = -5, plus = 3;
  EXPECT_EQ(TBaseComparer::ComparerInteger(&moins, &plus), -1);
  const int64_t g = int64_t(1) << 40, p = -1;
  // 2^40 does not fit in 32 bits, so this checks the full 64-bit width against -1.
  EXPECT_EQ(TBaseComparer::ComparerInt64(&g, &p), 1);
  const char16_t c1 = u'a', c2 = u'\u00e9';
  // Compares UTF-16 code units: 'a' is 0x61, below 0xE9.
  EXPECT_EQ(TBaseComparer::ComparerChar(&c1, &c2), -1);
}

TEST(AttributsTypes, AttributsEtRegistresIndependants) {
  // The counter is global and shared across tests, so it is reset here before counting.
  GAppelsGetComparateur = 0;
  // Taken before the first lookup so the single entry that lookup adds can be measured.
  const std::size_t avant = TInfosGlobalesComparateurs::NombreEntrees();
  TComparateur_ c = TInfosGlobalesComparateurs::GetInfo(&TypeAvecDeuxAttributs, 4);
  ASSERT_EQ(c, &ComparerParPremierOctetInverse);
  // The second lookup is answered from the stored entry, without asking the declaration again.
  EXPECT_EQ(TInfosGlobalesComparateurs::GetInfo(&TypeAvecDeuxAttributs, 4), c);
  EXPECT_EQ(GAppelsGetComparateur, 1);  // the attribute asked its declaration once
  EXPECT_EQ(TInfosGlobalesComparateurs::NombreEntrees(), avant + 1);

  // This registry returns the declaration object itself, not a function pointer.
  TClassStringReprDecl repr = TInfosGlobalesStringRepr::GetInfo(&TypeAvecDeuxAttributs, 4);
  ASSERT_EQ(repr, &DeclStringReprEssai);
  QString texte;
  const uint8_t valeur = 7;
  repr->ToStringRepr(&valeur, texte);
  EXPECT_EQ(texte, QStringLiteral("<7>"));
  // The type has no serialiser attribute, and records have no fallback, so the answer is nil even
  // though the other two registries found entries.
  EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeAvecDeuxAttributs, 4), nullptr);

  // No attribute, and no fallback for records: nil everywhere, remembered as nil.
  for (int i = 0; i < 2; ++i) {
    // On the second pass each registry answers from the nil it stored on the first pass.
    EXPECT_EQ(TInfosGlobalesComparateurs::GetInfo(&TypeSansAttribut, 4), nullptr);
    EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeSansAttribut, 4), nullptr);
    EXPECT_EQ(TInfosGlobalesStringRepr::GetInfo(&TypeSansAttribut, 4), nullptr);
  }
  // The nil answer was stored as an entry of its own.
  EXPECT_TRUE(TInfosGlobalesComparateurs::Contient(&TypeSansAttribut));
  EXPECT_EQ(TInfosGlobalesComparateurs::GetInfo(nullptr, 0), nullptr);
}

// Covers the choice by kind and size that CalculerInfo makes for types without attributes.
// Integers, enumerations and sets map to comparers by width. Unsupported widths and kinds get nil.
TEST(AttributsTypes, ReplisParGenreEtTaille) {
  struct Cas {
    TTypeKind genre;
    int32_t taille;
    TComparateur_ attendu;
  };
  const Cas cas[] = {
      {TTypeKind::tkInteger, 1, &TBaseComparer::ComparerByte},
      {TTypeKind::tkInteger, 2, &TBaseComparer::ComparerWord},
      {TTypeKind::tkInteger, 4, &TBaseComparer::ComparerInteger},
      {TTypeKind::tkInteger, 8, nullptr},
      {TTypeKind::tkWChar, 2, &TBaseComparer::ComparerChar},
      {TTypeKind::tkEnumeration, 1, &TBaseComparer::ComparerByte},
      {TTypeKind::tkEnumeration, 4, nullptr},
      {TTypeKind::tkSet, 1, &TBaseComparer::ComparerByte},
      {TTypeKind::tkClass, 8, &TBaseComparer::ComparerTObject},
      {TTypeKind::tkUString, 4, &TBaseComparer::ComparerTexte},
      {TTypeKind::tkString, 256, &TBaseComparer::ComparerShortTexte},
      {TTypeKind::tkString, 1, nullptr},
      {TTypeKind::tkInt64, 8, nullptr},
      {TTypeKind::tkArray, 8, nullptr},
  };
  for (const Cas& c : cas) {
    // A local descriptor is rebuilt for each case, with the same Taille and TailleMemoire.
    const TypeInfoType t{.Genre = c.genre, .Nom = "local", .Taille = c.taille, .TailleMemoire = c.taille};
    EXPECT_EQ(TInfosGlobalesComparateurs::CalculerInfo(&t, c.taille), c.attendu)
        << NomGenreType(c.genre).toStdString() << " " << c.taille;
  }
  const TypeInfoType simple{.Genre = TTypeKind::tkFloat, .Nom = "Single", .Taille = 4, .TypeReel = TFloatType::ftSingle};
  // Single gets no comparer, while the next line shows that Double gets ComparerReal.
  EXPECT_EQ(TInfosGlobalesComparateurs::CalculerInfo(&simple, 4), nullptr);
  EXPECT_EQ(TInfosGlobalesComparateurs::CalculerInfo(&TypeInfoDouble, 8), &TBaseComparer::ComparerReal);
}

TEST(AttributsTypes, DeclarationsAbstraitesEtNoms) {
  const TComparerDecl nue;
  // The base declarations are abstract and throw EAbstractError when used directly.
  EXPECT_THROW(nue.GetComparateur(), EAbstractError);
  const TStringReprDecl repr;
  QString texte;
  EXPECT_THROW(repr.ToStringRepr(nullptr, texte), EAbstractError);
  uint8_t valeur = 3;
  // The base conversion from text reports failure and leaves the target byte untouched.
  EXPECT_FALSE(repr.FromStrinRepr(&valeur, QStringLiteral("x")));
  EXPECT_EQ(valeur, 3);

  EXPECT_EQ(NomGenreType(TTypeKind::tkRecord), QStringLiteral("tkRecord"));
  EXPECT_EQ(NomGenreType(TTypeKind::tkUString), QStringLiteral("tkUString"));
  EXPECT_EQ(TypeInfoBoolean.NomValeur(1), QStringLiteral("True"));
  // 2 has no Boolean name, so the result is an empty string rather than an error.
  EXPECT_TRUE(TypeInfoBoolean.NomValeur(2).isEmpty());
}

TEST(AttributsTypes, TailleDeclareesDesTypesSimples) {
  struct Cas {
    const TypeInfoType* type;
    int32_t taille;
    TTypeKind genre;
  };
  // The declared sizes are those of the original layout, whatever our C++ types measure.
  const Cas cas[] = {{&TypeInfoBoolean, 1, TTypeKind::tkEnumeration}, {&TypeInfoChar, 2, TTypeKind::tkWChar},
                     {&TypeInfoInteger, 4, TTypeKind::tkInteger},      {&TypeInfoCardinal, 4, TTypeKind::tkInteger},
                     {&TypeInfoInt64, 8, TTypeKind::tkInt64},          {&TypeInfoExtended, 10, TTypeKind::tkFloat},
                     {&TypeInfoTDateTime, 8, TTypeKind::tkFloat},      {&TypeInfoUnicodeString, 4, TTypeKind::tkUString},
                     {&TypeInfoShortString, 256, TTypeKind::tkString}, {&TypeInfoTGUID, 16, TTypeKind::tkRecord}};
  for (const Cas& c : cas) {
    EXPECT_EQ(c.type->Taille, c.taille) << c.type->Nom;
    EXPECT_EQ(c.type->Genre, c.genre) << c.type->Nom;
  }
}

TEST(AttributsTypes, TexteGenerique) {
  const int32_t entier = -12;
  const bool vrai = true;
  const QString texte = QStringLiteral("é");
  const double reel = 2.5;
  const auto courte = Courte("Zo");
  EXPECT_EQ(TexteGeneriqueValeur(&TypeInfoInteger, &entier), QStringLiteral("-12"));
  EXPECT_EQ(TexteGeneriqueValeur(&TypeInfoBoolean, &vrai), QStringLiteral("True"));
  EXPECT_EQ(TexteGeneriqueValeur(&TypeInfoUnicodeString, &texte), texte);
  EXPECT_EQ(TexteGeneriqueValeur(&TypeInfoDouble, &reel), QStringLiteral("2.5"));
  EXPECT_EQ(TexteGeneriqueValeur(&TypeInfoShortString, courte.data()), QStringLiteral("Zo"));
  // A record with no string representation falls back to the placeholder "(record)".
  EXPECT_EQ(TexteGeneriqueValeur(&TypeSansAttribut, &entier), QStringLiteral("(record)"));
}

namespace {
// Has the serialiser signature; only its address matters, as the value the lookup must return.
int32_t SerialiseurEssai(bool, void*, IFormatterTypesSimples*) { return 0; }
}  // namespace

TEST(TInfosGlobalesSerialiseurs, UneNouvelleTableParGenreRemplaceLesReponsesDejaCalculees) {
  // A serialiser asked before the table by kind is installed must not stay nil for good.
  const TypeSerialiseursParGenre precedente = TInfosGlobalesSerialiseurs::SerialiseursParGenre();
  // An empty table makes the SmallInt lookup compute nil, and the registry stores that nil.
  TInfosGlobalesSerialiseurs::DefinirSerialiseursParGenre(TypeSerialiseursParGenre{});
  EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoSmallInt, 2), nullptr);
  TypeSerialiseursParGenre table;
  table.SmallInt = &SerialiseurEssai;
  // Installing a new table must discard the stored nil; otherwise the next lookup would still
  // return nil.
  TInfosGlobalesSerialiseurs::DefinirSerialiseursParGenre(table);
  EXPECT_EQ(TInfosGlobalesSerialiseurs::GetInfo(&TypeInfoSmallInt, 2), &SerialiseurEssai);
  // Restores the previous table so that later tests see the registry as they expect.
  TInfosGlobalesSerialiseurs::DefinirSerialiseursParGenre(precedente);
}
