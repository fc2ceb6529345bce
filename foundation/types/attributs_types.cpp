/*
 * Describes built-in value types by type-information records and chooses, for a type and a storage
 * size, how to compare, serialise and print its values. Raw comparers copy their operands out of
 * untyped pointers and return -1, 0 or 1. Each registry's CalculerInfo first looks for an
 * attribute declared on the type; TAttributsTypes builds these attributes lazily into a map that
 * is freed at finalisation. Without such an attribute, CalculerInfo chooses by kind and size.
 * Serialisers come from a per-kind table that is installed at run time, and installing a new table
 * discards earlier answers. TexteGeneriqueValeur turns any described value into readable text.
 */
#include "attributs_types.h"

#include "format.h"

#include "comparaison_textes.h"
#include "date_heure.h"
#include "mathematiques.h"
#include "page_code_ansi.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {
// Indexed by the TTypeKind ordinal, so the order must follow the enumeration. Ordinals past the
// end print as "tkUnknown".
constexpr const char* NomsGenres[] = {
    "tkUnknown", "tkInteger", "tkChar",      "tkEnumeration", "tkFloat", "tkString",  "tkSet",     "tkClass",
    "tkMethod",  "tkWChar",   "tkLString",   "tkWString",     "tkVariant", "tkArray", "tkRecord",  "tkInterface",
    "tkInt64",   "tkDynArray", "tkUString",  "tkClassRef",    "tkPointer", "tkProcedure",
};

// memcpy places no alignment requirement on the source and avoids aliasing an unrelated object
// type.
template <class T>
T Lire(const void* A) {
  T v;
  std::memcpy(&v, A, sizeof(T));
  return v;
}

// Uses only operator<, so two NaN doubles (or a NaN and any number) compare as equal (0).
template <class T>
int Comparer(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

template <class T>
int ComparerEnPlace(const void* A, const void* B) {
  return Comparer(Lire<T>(A), Lire<T>(B));
}

// The text of a length-prefixed ANSI string of ACapacite bytes in all (length byte included): a
// stored length beyond the capacity is cut to it.
QString TexteCourtAnsi(const void* A, int ACapacite = 256) {
  // The length byte is capped at capacity minus one. For example, capacity 10 with a stored length
  // of 20 reads 9 characters, and a capacity of 0 or 1 reads none.
  const auto* octets = static_cast<const uint8_t*>(A);
  const int longueur = std::min<int>(octets[0], std::max(ACapacite - 1, 0));
  return AnsiVersTexte(reinterpret_cast<const char*>(octets + 1), longueur);
}

// The case-insensitive comparison of short strings of N bytes in all, for types shorter than the
// 256 bytes ComparerShortTexte may read.
template <int N>
int ComparerCourteBornee(const void* A, const void* B) {
  // N is the full byte size, so ComparerCourteBornee<21> reads at most 20 characters from each
  // side.
  return ComparerTexteSansCasse(TexteCourtAnsi(A, N), TexteCourtAnsi(B, N));
}
template <std::size_t... I>
constexpr std::array<TComparateur_, sizeof...(I)> TableCourtesBornees(std::index_sequence<I...>) {
  return {&ComparerCourteBornee<int(I) + 1>...};
}
// Built at compile time. CalculerInfo indexes it with size minus one, so 21 bytes selects entry
// 20, which holds ComparerCourteBornee<21>.
constexpr auto ComparateursCourtsBornes = TableCourtesBornees(std::make_index_sequence<255>{});

// Indexed by ordinal minus ValeurMin (0) of TypeInfoBoolean.
constexpr const char* NomsBooleens[] = {"False", "True"};
}  // namespace

QString NomGenreType(TTypeKind AGenre) {
  const auto i = std::size_t(AGenre);
  return i < std::size(NomsGenres) ? QString::fromLatin1(NomsGenres[i]) : QStringLiteral("tkUnknown");
}

// --- Built-in comparers ---------------------------------------------------------------------------

int TBaseComparer::ComparerAnsiChar(const void* A, const void* B) { return ComparerEnPlace<uint8_t>(A, B); }
// Boolean, Byte and AnsiChar all compare as unsigned 8-bit values.
int TBaseComparer::ComparerBoolean(const void* A, const void* B) { return ComparerEnPlace<uint8_t>(A, B); }
int TBaseComparer::ComparerByte(const void* A, const void* B) { return ComparerEnPlace<uint8_t>(A, B); }
int TBaseComparer::ComparerWord(const void* A, const void* B) { return ComparerEnPlace<uint16_t>(A, B); }
int TBaseComparer::ComparerChar(const void* A, const void* B) { return ComparerEnPlace<uint16_t>(A, B); }
int TBaseComparer::ComparerCardinal(const void* A, const void* B) { return ComparerEnPlace<uint32_t>(A, B); }
// Integer and LongInt both compare as signed 32-bit values.
int TBaseComparer::ComparerInteger(const void* A, const void* B) { return ComparerEnPlace<int32_t>(A, B); }
int TBaseComparer::ComparerLongInt(const void* A, const void* B) { return ComparerEnPlace<int32_t>(A, B); }
int TBaseComparer::ComparerInt64(const void* A, const void* B) { return ComparerEnPlace<int64_t>(A, B); }
// Date and Double use the plain order of doubles, with none of the tolerance ComparerReal applies.
int TBaseComparer::ComparerDate(const void* A, const void* B) { return ComparerEnPlace<double>(A, B); }
int TBaseComparer::ComparerDouble(const void* A, const void* B) { return ComparerEnPlace<double>(A, B); }

int TBaseComparer::ComparerReal(const void* A, const void* B) {
  // The tolerance comes entirely from ComparerReelsAvecTolerance.
  return ComparerReelsAvecTolerance(Lire<double>(A), Lire<double>(B));
}

namespace {
// Year x 12 + month of a date (days since 30 December 1899, the day counted toward zero).
bool CleMois(double ADate, int64_t& ACle) {
  // Non-finite values, and values more than 3.0e6 days from the origin in either direction, are
  // treated as no date.
  if (!std::isfinite(ADate) || std::fabs(ADate) > 3.0e6) return false;
  // Truncation goes toward zero: 1.75 gives day 1, which is 31 December 1899, so the key is 1899 ×
  // 12 + 12 = 22800, while -1.5 gives day -1.
  const QDate date = OrigineDatesHeures().addDays(qint64(std::trunc(ADate)));
  if (!date.isValid()) return false;
  ACle = int64_t(date.year()) * 12 + date.month();
  return true;
}
}  // namespace

int TBaseComparer::ComparerMois(const void* A, const void* B) {
  int64_t a = 0, b = 0;
  const double da = Lire<double>(A), db = Lire<double>(B);
  // Values that are no date keep an order of their own: the plain order of the reals.
  if (!CleMois(da, a) || !CleMois(db, b)) return Comparer(da, db);
  return Comparer(a, b);
}

int TBaseComparer::ComparerShortString(const void* A, const void* B) {
  // Case-sensitive, while ComparerShortTexte ignores case. Both assume the full 256-byte capacity.
  return ComparerTexteAvecCasse(TexteCourtAnsi(A), TexteCourtAnsi(B));
}

int TBaseComparer::ComparerShortTexte(const void* A, const void* B) {
  return ComparerTexteSansCasse(TexteCourtAnsi(A), TexteCourtAnsi(B));
}

int TBaseComparer::ComparerString(const void* A, const void* B) {
  return ComparerTexteAvecCasse(*static_cast<const QString*>(A), *static_cast<const QString*>(B));
}

int TBaseComparer::ComparerTexte(const void* A, const void* B) {
  return ComparerTexteSansCasse(*static_cast<const QString*>(A), *static_cast<const QString*>(B));
}

int TBaseComparer::ComparerTObject(const void* A, const void* B) {
  // Orders objects by address, not by content, so the order can change from one run to the next.
  return Comparer(reinterpret_cast<uintptr_t>(Lire<const void*>(A)), reinterpret_cast<uintptr_t>(Lire<const void*>(B)));
}

// Because the first three fields are laid out low byte first, D1 = 256 (bytes 00 01 00 00) sorts
// before D1 = 1 (bytes 01 00 00 00).
int TBaseComparer::ComparerTGUID(const void* A, const void* B) {
  // Byte by byte in the stored layout (Data1 to Data3 little-endian, then Data4), without allocating:
  // this compares index keys.
  const TGUID& a = *static_cast<const TGUID*>(A);
  const TGUID& b = *static_cast<const TGUID*>(B);
  auto octets = [](const TGUID& g) {
    std::array<uint8_t, TGUID::Taille> o{};
    for (int i = 0; i < 4; ++i) o[std::size_t(i)] = uint8_t(g.D1 >> (8 * i));
    o[4] = uint8_t(g.D2);
    o[5] = uint8_t(g.D2 >> 8);
    o[6] = uint8_t(g.D3);
    o[7] = uint8_t(g.D3 >> 8);
    for (std::size_t i = 0; i < 8; ++i) o[8 + i] = g.D4[i];
    return o;
  };
  const int r = std::memcmp(octets(a).data(), octets(b).data(), TGUID::Taille);
  // memcmp may return any magnitude, so the result is normalised to -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// --- Declarations ---------------------------------------------------------------------------------

TComparateur_ TComparerDecl::GetComparateur() const { throw EAbstractError(LireChaine(SAbstractError)); }
// Base declarations raise EAbstractError. A declaration must override these to supply a serialiser
// or a text.
TSerialiseur_ TSerializerDecl::GetSerialiseur() const { throw EAbstractError(LireChaine(SAbstractError)); }
void TStringReprDecl::ToStringRepr(const void*, QString&) const { throw EAbstractError(LireChaine(SAbstractError)); }
// The base parse reports failure and leaves the value untouched.
bool TStringReprDecl::FromStrinRepr(void*, const QString&) const { return false; }

// --- Type information -----------------------------------------------------------------------------

QString TypeInfoType::NomValeur(int64_t AOrdinal) const {
  // Empty for a non-enumeration, for a type with no names, or for an ordinal outside the range.
  // The name index is ordinal minus ValeurMin, so Boolean ordinal 1 gives "True".
  if (Genre != TTypeKind::tkEnumeration || !NomsValeurs || AOrdinal < ValeurMin || AOrdinal > ValeurMax) return {};
  return QString::fromUtf8(NomsValeurs[AOrdinal - ValeurMin]);
}

QStringList TypeInfoType::NomsEnumeration() const {
  QStringList noms;
  if (Genre != TTypeKind::tkEnumeration || !NomsValeurs) return noms;
  // One name per ordinal from ValeurMin to ValeurMax inclusive.
  for (int64_t i = ValeurMin; i <= ValeurMax; ++i) noms << QString::fromUtf8(NomsValeurs[i - ValeurMin]);
  return noms;
}

using TK = TTypeKind;
// Taille holds the size in the described type system. For Extended, string and TObject, this size
// differs from the C++ storage in TailleMemoire.
const TypeInfoType TypeInfoBoolean{.Genre = TK::tkEnumeration, .Nom = "Boolean", .Taille = 1, .TailleMemoire = 1,
                                   .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = 1,
                                   .NomsValeurs = NomsBooleens};
const TypeInfoType TypeInfoAnsiChar{.Genre = TK::tkChar, .Nom = "AnsiChar", .Taille = 1, .TailleMemoire = 1,
                                    .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = 255};
const TypeInfoType TypeInfoChar{.Genre = TK::tkWChar, .Nom = "Char", .Taille = 2, .TailleMemoire = 2,
                                .TypeOrdinal = TOrdType::otUWord, .ValeurMin = 0, .ValeurMax = 65535};
const TypeInfoType TypeInfoShortInt{.Genre = TK::tkInteger, .Nom = "ShortInt", .Taille = 1, .TailleMemoire = 1,
                                    .TypeOrdinal = TOrdType::otSByte, .ValeurMin = -128, .ValeurMax = 127};
const TypeInfoType TypeInfoSmallInt{.Genre = TK::tkInteger, .Nom = "SmallInt", .Taille = 2, .TailleMemoire = 2,
                                    .TypeOrdinal = TOrdType::otSWord, .ValeurMin = -32768, .ValeurMax = 32767};
const TypeInfoType TypeInfoInteger{.Genre = TK::tkInteger, .Nom = "Integer", .Taille = 4, .TailleMemoire = 4,
                                   .TypeOrdinal = TOrdType::otSLong, .ValeurMin = std::numeric_limits<int32_t>::min(),
                                   .ValeurMax = std::numeric_limits<int32_t>::max()};
const TypeInfoType TypeInfoByte{.Genre = TK::tkInteger, .Nom = "Byte", .Taille = 1, .TailleMemoire = 1,
                                .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0, .ValeurMax = 255};
const TypeInfoType TypeInfoWord{.Genre = TK::tkInteger, .Nom = "Word", .Taille = 2, .TailleMemoire = 2,
                                .TypeOrdinal = TOrdType::otUWord, .ValeurMin = 0, .ValeurMax = 65535};
const TypeInfoType TypeInfoCardinal{.Genre = TK::tkInteger, .Nom = "Cardinal", .Taille = 4, .TailleMemoire = 4,
                                    .TypeOrdinal = TOrdType::otULong, .ValeurMin = 0, .ValeurMax = 4294967295LL};
// No TypeOrdinal is given. LireOrdinal is never used for tkInt64, which is read as a whole 64-bit
// value.
const TypeInfoType TypeInfoInt64{.Genre = TK::tkInt64, .Nom = "Int64", .Taille = 8, .TailleMemoire = 8,
                                 .ValeurMin = std::numeric_limits<int64_t>::min(),
                                 .ValeurMax = std::numeric_limits<int64_t>::max()};
const TypeInfoType TypeInfoSingle{.Genre = TK::tkFloat, .Nom = "Single", .Taille = 4, .TailleMemoire = 4,
                                  .TypeReel = TFloatType::ftSingle};
const TypeInfoType TypeInfoDouble{.Genre = TK::tkFloat, .Nom = "Double", .Taille = 8, .TailleMemoire = 8,
                                  .TypeReel = TFloatType::ftDouble};
const TypeInfoType TypeInfoExtended{.Genre = TK::tkFloat, .Nom = "Extended", .Taille = 10,
                                    .TailleMemoire = int32_t(sizeof(long double)), .TypeReel = TFloatType::ftExtended};
// Same layout as Double, but EnregistrerTypesDeBase gives it ComparerDate, with no tolerance,
// instead of ComparerReal.
const TypeInfoType TypeInfoTDateTime{.Genre = TK::tkFloat, .Nom = "TDateTime", .Taille = 8, .TailleMemoire = 8,
                                     .TypeReel = TFloatType::ftDouble};
const TypeInfoType TypeInfoUnicodeString{.Genre = TK::tkUString, .Nom = "string", .Taille = 4,
                                         .TailleMemoire = int32_t(sizeof(QString))};
// 256 bytes, the length byte included, which is the capacity TexteCourtAnsi assumes by default.
const TypeInfoType TypeInfoShortString{.Genre = TK::tkString, .Nom = "ShortString", .Taille = 256, .TailleMemoire = 256};
const TypeInfoType TypeInfoTGUID{.Genre = TK::tkRecord, .Nom = "TGUID", .Taille = 16,
                                 .TailleMemoire = int32_t(sizeof(TGUID))};
const TypeInfoType TypeInfoTObject{.Genre = TK::tkClass, .Nom = "TObject", .Taille = 4,
                                   .TailleMemoire = int32_t(sizeof(void*))};

// --- Attributes -----------------------------------------------------------------------------------

DefaultComparer::DefaultComparer(const TComparerDecl* ADeclComparateur)
    : FComparateur(ADeclComparateur ? ADeclComparateur->GetComparateur() : nullptr) {}

// A null declaration leaves a null serialiser. When the declaration is given, its GetSerialiseur
// is called at construction and may raise EAbstractError.
DefaultSerializer::DefaultSerializer(const TSerializerDecl* ADeclSerializer)
    : FSerialiseur(ADeclSerializer ? ADeclSerializer->GetSerialiseur() : nullptr) {}

namespace {
using TListeAttributs = std::vector<std::unique_ptr<TCustomAttribute>>;
// Created on first use by GetAttributs and deleted by TAttributsTypes::Finaliser.
std::unordered_map<const TypeInfoType*, TListeAttributs>* GAttributs = nullptr;
}  // namespace

// Each type's attributes are built once, in declaration order, and cached. Returned references
// survive rehashing of the map but not Finaliser. A null type gets the shared empty list.
const std::vector<std::unique_ptr<TCustomAttribute>>& TAttributsTypes::GetAttributs(const TypeInfoType* AInfo) {
  static const TListeAttributs aucun;
  if (!AInfo) return aucun;
  if (!GAttributs) {
    GAttributs = new std::unordered_map<const TypeInfoType*, TListeAttributs>;
    // Finalisation is registered each time the map is created, so a map rebuilt after Finaliser is
    // freed again.
    InscrireFinalisation(Classe);
  }
  auto it = GAttributs->find(AInfo);
  if (it != GAttributs->end()) return it->second;
  TListeAttributs attributs;
  for (int32_t i = 0; i < AInfo->NombreAttributs; ++i) {
    const TDeclarationAttribut& d = AInfo->Attributs[i];
    switch (d.FGenre) {
      case TDeclarationAttribut::Genre::DefaultComparer:
        attributs.push_back(std::make_unique<DefaultComparer>(d.FDeclComparateur));
        break;
      case TDeclarationAttribut::Genre::DefaultSerializer:
        attributs.push_back(std::make_unique<DefaultSerializer>(d.FDeclSerializer));
        break;
      case TDeclarationAttribut::Genre::DefaultStringRepr:
        attributs.push_back(std::make_unique<DefaultStringRepr>(d.FDeclStringRepr));
        break;
    }
  }
  // The cache entry is added only after every attribute has been built.
  return GAttributs->emplace(AInfo, std::move(attributs)).first->second;
}

void TAttributsTypes::Finaliser() {
  auto* attributs = GAttributs;
  // The pointer is cleared before deletion, so a later GetAttributs call starts a new map.
  GAttributs = nullptr;
  delete attributs;
}

namespace {
// Returns the first attribute of type A in declaration order, or null.
template <class A>
const A* PremierAttribut(const TypeInfoType* AInfo) {
  for (const auto& attribut : TAttributsTypes::GetAttributs(AInfo))
    if (auto* a = dynamic_cast<const A*>(attribut.get())) return a;
  return nullptr;
}
}  // namespace

// --- Registries -----------------------------------------------------------------------------------

TComparateur_ TInfosGlobalesComparateurs::CalculerInfo(const TypeInfoType* AInfo, int32_t ATaille) {
  if (!AInfo) return nullptr;
  // An attribute overrides the kind, even when its comparer is null, which then disables
  // comparison.
  if (const auto* a = PremierAttribut<DefaultComparer>(AInfo)) return a->FComparateur;
  switch (AInfo->Genre) {
    case TK::tkInteger:
      if (ATaille == 1) return &TBaseComparer::ComparerByte;
      if (ATaille == 2) return &TBaseComparer::ComparerWord;
      // By kind alone every 4-byte integer compares signed. Cardinal gets unsigned comparison only
      // through its registration at 792.
      if (ATaille == 4) return &TBaseComparer::ComparerInteger;
      return nullptr;
    case TK::tkChar:
      return ATaille == 1 ? &TBaseComparer::ComparerAnsiChar : nullptr;
    case TK::tkWChar:
      return ATaille == 2 ? &TBaseComparer::ComparerChar : nullptr;
    case TK::tkEnumeration:
    case TK::tkSet:
      return ATaille == 1 ? &TBaseComparer::ComparerByte : nullptr;
    case TK::tkFloat:
      // Only double-width reals get a comparer (with tolerance). Single and Extended get none.
      return AInfo->TypeReel == TFloatType::ftDouble ? &TBaseComparer::ComparerReal : nullptr;
    case TK::tkString:
      if (ATaille >= 256) return &TBaseComparer::ComparerShortTexte;
      // String[20] occupies 21 bytes and selects ComparerCourteBornee<21>. Sizes below 2 get no
      // comparer.
      return ATaille >= 2 ? ComparateursCourtsBornes[std::size_t(ATaille) - 1] : nullptr;
    case TK::tkClass:
      return &TBaseComparer::ComparerTObject;
    case TK::tkUString:
      // tkUString values are compared as QString objects, without case.
      return &TBaseComparer::ComparerTexte;
    default:
      return nullptr;
  }
}

void TInfosGlobalesComparateurs::EnregistrerTypesDeBase() {
  Enregistrer(&TypeInfoCardinal, &TBaseComparer::ComparerCardinal);
  Enregistrer(&TypeInfoTDateTime, &TBaseComparer::ComparerDate);
  Enregistrer(&TypeInfoBoolean, &TBaseComparer::ComparerBoolean);
  Enregistrer(&TypeInfoInteger, &TBaseComparer::ComparerInteger);
  Enregistrer(&TypeInfoDouble, &TBaseComparer::ComparerReal);
  Enregistrer(&TypeInfoWord, &TBaseComparer::ComparerWord);
  Enregistrer(&TypeInfoChar, &TBaseComparer::ComparerChar);
  Enregistrer(&TypeInfoAnsiChar, &TBaseComparer::ComparerAnsiChar);
  Enregistrer(&TypeInfoInt64, &TBaseComparer::ComparerInt64);
  Enregistrer(&TypeInfoTGUID, &TBaseComparer::ComparerTGUID);
}

namespace {
TypeSerialiseursParGenre GSerialiseursParGenre;
}

void TInfosGlobalesSerialiseurs::DefinirSerialiseursParGenre(const TypeSerialiseursParGenre& ASerialiseurs) {
  // An installed table replaces the previous one by copy.
  GSerialiseursParGenre = ASerialiseurs;
  // An answer worked out with the previous table (nil, before the data core installed it) is stale.
  OublierCalculs();
}

const TypeSerialiseursParGenre& TInfosGlobalesSerialiseurs::SerialiseursParGenre() { return GSerialiseursParGenre; }

TSerialiseur_ TInfosGlobalesSerialiseurs::CalculerInfo(const TypeInfoType* AInfo, int32_t ATaille) {
  if (!AInfo) return nullptr;
  if (const auto* a = PremierAttribut<DefaultSerializer>(AInfo)) return a->FSerialiseur;
  const TypeSerialiseursParGenre& s = GSerialiseursParGenre;
  switch (AInfo->Genre) {
    case TK::tkInteger: {
      // Each width gets a serialiser of its own width: a 32-bit one would write past a smaller value.
      const bool signe = AInfo->TypeOrdinal == TOrdType::otSByte || AInfo->TypeOrdinal == TOrdType::otSWord ||
                         AInfo->TypeOrdinal == TOrdType::otSLong;
      // Width and signedness come from ATaille and TypeOrdinal: a 2-byte otSWord gets SmallInt. A
      // 4-byte type gets Integer whether signed or not.
      if (ATaille == 1) return signe ? s.ShortInt : s.Byte;
      if (ATaille == 2) return signe ? s.SmallInt : s.Word;
      if (ATaille == 4) return s.Integer;
      return nullptr;
    }
    case TK::tkChar:
      return ATaille == 1 ? s.AnsiChar : nullptr;
    case TK::tkWChar:
      return ATaille == 2 ? s.Char : nullptr;
    case TK::tkFloat:
      return AInfo->TypeReel == TFloatType::ftDouble ? s.Real : nullptr;
    case TK::tkString:
      // Every short-string size shares one serialiser.
      return s.ShortString;
    case TK::tkUString:
      return s.String;
    default:
      return nullptr;
  }
}

TClassStringReprDecl TInfosGlobalesStringRepr::CalculerInfo(const TypeInfoType* AInfo, int32_t) {
  if (!AInfo) return nullptr;
  // A text representation comes only from an attribute. No type gets one by its kind.
  if (const auto* a = PremierAttribut<DefaultStringRepr>(AInfo)) return a->FStringRepr;
  return nullptr;
}

// --- Generic text ---------------------------------------------------------------------------------

namespace {
int64_t LireOrdinal(const TypeInfoType* AInfo, const void* A) {
  // The width read follows TypeOrdinal, not Taille. Any other ordinal type reads as 0.
  switch (AInfo->TypeOrdinal) {
    case TOrdType::otSByte: return Lire<int8_t>(A);
    case TOrdType::otUByte: return Lire<uint8_t>(A);
    case TOrdType::otSWord: return Lire<int16_t>(A);
    case TOrdType::otUWord: return Lire<uint16_t>(A);
    case TOrdType::otSLong: return Lire<int32_t>(A);
    case TOrdType::otULong: return Lire<uint32_t>(A);
  }
  return 0;
}
}  // namespace

QString TexteGeneriqueValeur(const TypeInfoType* AInfo, const void* AContenu) {
  // A null type or null contents both print "(vide)".
  if (!AInfo || !AContenu) return QStringLiteral("(vide)");
  switch (AInfo->Genre) {
    case TK::tkInteger:
      return QString::number(LireOrdinal(AInfo, AContenu));
    case TK::tkChar:
      // The byte is mapped through the ANSI code page to a character.
      return QString(QChar(CaractereAnsi(Lire<uint8_t>(AContenu))));
    case TK::tkWChar:
      return QString(QChar(Lire<char16_t>(AContenu)));
    case TK::tkEnumeration: {
      const int64_t ordinal = LireOrdinal(AInfo, AContenu);
      const QString nom = AInfo->NomValeur(ordinal);
      // An ordinal with no name prints as its number, so a Boolean byte holding 2 prints "2".
      return nom.isEmpty() ? QString::number(ordinal) : nom;
    }
    case TK::tkFloat:
      switch (AInfo->TypeReel) {
        // Single passes 7 to FormatReelGeneral and the other reals pass 15, always with '.' as the
        // separator.
        case TFloatType::ftSingle: return FormatReelGeneral(Lire<float>(AContenu), 7, u'.');
        case TFloatType::ftExtended:
          // The value is read as long double only when the described storage size matches the
          // platform's long double.
          if (AInfo->TailleMemoire == int32_t(sizeof(long double)))
            return FormatReelGeneral(Lire<long double>(AContenu), 15, u'.');
          return QStringLiteral("(Extended)");
        case TFloatType::ftComp: return QString::number(Lire<int64_t>(AContenu));
        // The stored integer counts ten-thousandths: 12345 prints as 1.2345.
        case TFloatType::ftCurr: return FormatReelGeneral(static_cast<long double>(Lire<int64_t>(AContenu)) / 10000.0L, 15, u'.');
        default: return FormatReelGeneral(Lire<double>(AContenu), 15, u'.');
      }
    case TK::tkInt64:
      return QString::number(Lire<int64_t>(AContenu));
    case TK::tkUString:
      return *static_cast<const QString*>(AContenu);
    case TK::tkString:
      // The capacity comes from TailleMemoire when set, else from Taille, so the length byte is
      // never trusted beyond the storage.
      return TexteCourtAnsi(AContenu, AInfo->TailleMemoire > 0 ? AInfo->TailleMemoire : AInfo->Taille);
    case TK::tkRecord:
      return QStringLiteral("(record)");
    case TK::tkClass:
      return QStringLiteral("(objet)");
    default:
      return QStringLiteral("(") + NomGenreType(AInfo->Genre) + QStringLiteral(")");
  }
}
