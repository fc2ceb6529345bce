#pragma once
// Type information and the per-type registries of comparers, serialisers and text forms.
//
// Each value type the system compares, writes or shows is described once by a hand-declared,
// constant TypeInfoType: its kind, its declared size, its record fields, its enumeration names and
// the attributes that name its comparer, serialiser and text form. Descriptors are compared by
// identity (one object per type). Sizes and offsets come in two forms: the declared ones (the
// values of the original layout, for what reaches a file or the wire) and the ones in memory
// (sizeof/offsetof of our C++ type, for reading a value in place).
//
// Three process-wide registries answer, for any type, its comparer, serialiser or text form: from
// its attribute when it has one, else from built-in handlers chosen by kind and size; every answer
// (nil included) is remembered.

#include "chaines_ressources.h"
#include "classe_finalisable.h"
#include "exceptions.h"
#include "guid.h"
#include "objet.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class IFormatterTypesSimples;

// --- Type kinds -----------------------------------------------------------------------------------

// The kinds of types, in the platform's order; their names ("tkRecord") appear in messages.
enum class TTypeKind : uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
  tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,
  tkClassRef, tkPointer, tkProcedure,
};
QString NomGenreType(TTypeKind AGenre);

// Storage of ordinal values.
enum class TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
// Storage of floating values.
enum class TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// --- Handlers -------------------------------------------------------------------------------------

// Compares two values of one type: -1 when A sorts first, 0 when equal, 1 otherwise.
using TComparateur_ = int (*)(const void* A, const void* B);
// Writes the value (AMode false) or reads it into AContenu (AMode true); answers the formatter's count.
using TSerialiseur_ = int32_t (*)(bool AMode, void* AContenu, IFormatterTypesSimples* AFormatter);


// The declaration classes are static classes used through one constant instance each, which
// stands for the class reference; their virtual operations are the class operations.

// The built-in comparers.
class TBaseComparer {
 public:
  constexpr TBaseComparer() = default;

  static int ComparerAnsiChar(const void* A, const void* B);
  static int ComparerBoolean(const void* A, const void* B);
  static int ComparerByte(const void* A, const void* B);
  static int ComparerWord(const void* A, const void* B);
  static int ComparerChar(const void* A, const void* B);
  static int ComparerCardinal(const void* A, const void* B);
  static int ComparerInteger(const void* A, const void* B);
  static int ComparerLongInt(const void* A, const void* B);
  static int ComparerInt64(const void* A, const void* B);
  static int ComparerDate(const void* A, const void* B);
  static int ComparerDouble(const void* A, const void* B);
  // Equal within the default tolerance (relative 1e-12 of the smaller magnitude, at least 1e-12).
  static int ComparerReal(const void* A, const void* B);
  // Two dates by month only (year x 12 + month).
  static int ComparerMois(const void* A, const void* B);
  // Length-prefixed 8-bit strings (a length byte, then ANSI bytes), with and without case.
  static int ComparerShortString(const void* A, const void* B);
  static int ComparerShortTexte(const void* A, const void* B);
  // QString values, with and without case.
  static int ComparerString(const void* A, const void* B);
  static int ComparerTexte(const void* A, const void* B);
  // Object references as unsigned addresses.
  static int ComparerTObject(const void* A, const void* B);
  // 16 bytes of the GUID layout, byte by byte.
  static int ComparerTGUID(const void* A, const void* B);
};

class TComparerDecl : public TBaseComparer {
 public:
  constexpr TComparerDecl() = default;
  // The comparer of the declared type; abstract here (EAbstractError).
  virtual TComparateur_ GetComparateur() const;
};

class TSerializerDecl {
 public:
  constexpr TSerializerDecl() = default;
  // The serialiser of the declared type; abstract here (EAbstractError).
  virtual TSerialiseur_ GetSerialiseur() const;
};

class TStringReprDecl {
 public:
  constexpr TStringReprDecl() = default;
  // The text form of the value at AContenu; abstract here (EAbstractError).
  virtual void ToStringRepr(const void* AContenu, QString& ARepr) const;
  // Reads a value back from text; true on success. Here: false, the value untouched.
  virtual bool FromStrinRepr(void* AContenu, const QString& ARepr) const;
};
using TClassStringReprDecl = const TStringReprDecl*;

// An attribute attached to a type's descriptor (constant data).
struct TDeclarationAttribut {
  enum class Genre : uint8_t { DefaultComparer, DefaultSerializer, DefaultStringRepr };
  Genre FGenre;
  const TComparerDecl* FDeclComparateur = nullptr;
  const TSerializerDecl* FDeclSerializer = nullptr;
  TClassStringReprDecl FDeclStringRepr = nullptr;
};
constexpr TDeclarationAttribut AttributDefaultComparer(const TComparerDecl& ADecl) {
  return {TDeclarationAttribut::Genre::DefaultComparer, &ADecl, nullptr, nullptr};
}
constexpr TDeclarationAttribut AttributDefaultSerializer(const TSerializerDecl& ADecl) {
  return {TDeclarationAttribut::Genre::DefaultSerializer, nullptr, &ADecl, nullptr};
}
constexpr TDeclarationAttribut AttributDefaultStringRepr(const TStringReprDecl& ADecl) {
  return {TDeclarationAttribut::Genre::DefaultStringRepr, nullptr, nullptr, &ADecl};
}

// --- Type information -----------------------------------------------------------------------------

struct TypeInfoType;

// A field of a record type.
struct TypeChampInfo {
  const char* Nom;
  int32_t Offset;         // declared offset (original layout)
  int32_t OffsetMemoire;  // offset in our C++ record (offsetof)
  const TypeInfoType* Type;  // nil when the field has no type information
};

// The description of the field NOM of the record T: its declared offset DECLARE, its offset in our
// C++ record, its type information TYPE.
#define ORB_CHAMP_INFO(T, NOM, DECLARE, TYPE) TypeChampInfo{#NOM, DECLARE, int32_t(offsetof(T, NOM)), &TYPE}

struct TypeInfoType {
  TTypeKind Genre = TTypeKind::tkUnknown;
  const char* Nom = "";
  int32_t Taille = 0;          // declared size in bytes (original layout)
  int32_t TailleMemoire = 0;   // size of our C++ value
  TOrdType TypeOrdinal = TOrdType::otSLong;
  TFloatType TypeReel = TFloatType::ftDouble;
  int64_t ValeurMin = 0;  // ordinal range; for enumerations, the ordinals of the first and last names
  int64_t ValeurMax = 0;
  const char* const* NomsValeurs = nullptr;  // enumerations: names from ValeurMin to ValeurMax
  const TypeChampInfo* Champs = nullptr;     // records
  int32_t NombreChamps = 0;
  const TypeInfoType* TypeIndex = nullptr;    // static arrays of one dimension: the index type
  const TypeInfoType* TypeElement = nullptr;  // arrays and sets: the element type
  int32_t NombreDimensions = 0;               // static arrays
  int32_t NombreElements = 0;                 // static arrays: elements in all
  const TDeclarationAttribut* Attributs = nullptr;
  int32_t NombreAttributs = 0;
  TGUID Guid{};  // interfaces

  QString NomType() const { return QString::fromUtf8(Nom); }
  // The name of an enumeration value (empty outside the range or for another kind).
  QString NomValeur(int64_t AOrdinal) const;
  // The enumeration's value names in order.
  QStringList NomsEnumeration() const;
};

// Descriptors of the simple types of the system.
extern const TypeInfoType TypeInfoBoolean;

// A Boolean's byte from outside (a peer, a file) decoded by value: 0 is false, 1 is true; any other
// byte is no Boolean (false answered, AValeur left alone). The byte is never taken as a C++ bool as
// it stands.
inline bool BooleenDepuisOctet(uint8_t AOctet, bool& AValeur) {
  if (AOctet > 1) return false;
  AValeur = AOctet == 1;
  return true;
}
extern const TypeInfoType TypeInfoAnsiChar;
extern const TypeInfoType TypeInfoChar;
extern const TypeInfoType TypeInfoShortInt;
extern const TypeInfoType TypeInfoSmallInt;
extern const TypeInfoType TypeInfoInteger;
extern const TypeInfoType TypeInfoByte;
extern const TypeInfoType TypeInfoWord;
extern const TypeInfoType TypeInfoCardinal;
extern const TypeInfoType TypeInfoInt64;
extern const TypeInfoType TypeInfoSingle;
extern const TypeInfoType TypeInfoDouble;
extern const TypeInfoType TypeInfoExtended;
extern const TypeInfoType TypeInfoTDateTime;
extern const TypeInfoType TypeInfoUnicodeString;  // QString
extern const TypeInfoType TypeInfoShortString;    // a length byte and 255 ANSI bytes
extern const TypeInfoType TypeInfoTGUID;
extern const TypeInfoType TypeInfoTObject;        // an object reference

// --- Attributes -----------------------------------------------------------------------------------

class TCustomAttribute : public TObject {};

class DefaultComparer : public TCustomAttribute {
 public:
  // Asks the declaration for its comparer at once.
  explicit DefaultComparer(const TComparerDecl* ADeclComparateur);
  TComparateur_ FComparateur;
};

class DefaultSerializer : public TCustomAttribute {
 public:
  explicit DefaultSerializer(const TSerializerDecl* ADeclSerializer);
  TSerialiseur_ FSerialiseur;
};

class DefaultStringRepr : public TCustomAttribute {
 public:
  explicit DefaultStringRepr(TClassStringReprDecl ADeclStringRepr) : FStringRepr(ADeclStringRepr) {}
  TClassStringReprDecl FStringRepr;
};

// The attributes of a type, made from its declarations the first time they are asked for.
class TAttributsTypes : public TClasseFinalisable {
 public:
  static const std::vector<std::unique_ptr<TCustomAttribute>>& GetAttributs(const TypeInfoType* AInfo);
  static void Finaliser();
  static constexpr TypeClasseFinalisable Classe{"TAttributsTypes", &Finaliser};
};

// --- Registries -----------------------------------------------------------------------------------

// One process-wide dictionary from type information to T; Derive::CalculerInfo works out the value
// of a type not yet in it. No lock: used from the main thread.
template <class T, class Derive>
class TSingletonInfosGlobales : public TClasseFinalisable {
 public:
  // The handler of the type, nil when it has none; computed once per type.
  static T GetInfo(const TypeInfoType* AInfo, int32_t ATaille) {
    auto& dictionnaire = Dictionnaire();
    auto it = dictionnaire.find(AInfo);
    if (it != dictionnaire.end()) return it->second;
    T valeur = Derive::CalculerInfo(AInfo, ATaille);
    dictionnaire.emplace(AInfo, valeur);
    Calcules().push_back(AInfo);
    return valeur;
  }
  // Registers the handler of an exact type (it then answers before attributes and kinds).
  static void Enregistrer(const TypeInfoType* AInfo, T AValeur) {
    Dictionnaire()[AInfo] = AValeur;
    std::erase(Calcules(), AInfo);
  }
  // Forgets the answers worked out so far (not the registered ones): the rules behind them changed.
  static void OublierCalculs() {
    for (const TypeInfoType* info : Calcules()) Dictionnaire().erase(info);
    Calcules().clear();
  }
  static bool Contient(const TypeInfoType* AInfo) { return Dictionnaire().contains(AInfo); }
  static std::size_t NombreEntrees() { return Dictionnaire().size(); }
  static void Creer() { Dictionnaire(); }
  static void Finaliser() {
    delete FDictionnaire;
    FDictionnaire = nullptr;
    Calcules().clear();
  }

 protected:
  static std::unordered_map<const TypeInfoType*, T>& Dictionnaire() {
    if (!FDictionnaire) {
      FDictionnaire = new std::unordered_map<const TypeInfoType*, T>;
      InscrireFinalisation(TypeClasseFinalisable{Derive::NomClasse, &TSingletonInfosGlobales::Finaliser});
    }
    return *FDictionnaire;
  }

 private:
  static std::vector<const TypeInfoType*>& Calcules() {
    static std::vector<const TypeInfoType*> calcules;
    return calcules;
  }
  static inline std::unordered_map<const TypeInfoType*, T>* FDictionnaire = nullptr;
};

class TInfosGlobalesComparateurs : public TSingletonInfosGlobales<TComparateur_, TInfosGlobalesComparateurs> {
 public:
  static constexpr const char* NomClasse = "TInfosGlobalesComparateurs";
  static TComparateur_ CalculerInfo(const TypeInfoType* AInfo, int32_t ATaille);
  // Registers the comparers of the exact simple types (module start).
  static void EnregistrerTypesDeBase();
};

// The serialisers the kind fallback uses. They talk to a formatter, so the layer that has one
// installs them (with those of the exact simple types) when it starts; until then none is known.
struct TypeSerialiseursParGenre {
  TSerialiseur_ ShortInt = nullptr;     // integers by width and sign
  TSerialiseur_ Byte = nullptr;
  TSerialiseur_ SmallInt = nullptr;
  TSerialiseur_ Word = nullptr;
  TSerialiseur_ Integer = nullptr;      // 32-bit integers
  TSerialiseur_ Char = nullptr;         // 16-bit characters
  TSerialiseur_ AnsiChar = nullptr;     // 8-bit characters
  TSerialiseur_ Real = nullptr;         // 64-bit reals
  TSerialiseur_ ShortString = nullptr;  // 8-bit short strings
  TSerialiseur_ String = nullptr;       // QString
};

class TInfosGlobalesSerialiseurs : public TSingletonInfosGlobales<TSerialiseur_, TInfosGlobalesSerialiseurs> {
 public:
  static constexpr const char* NomClasse = "TInfosGlobalesSerialiseurs";
  static TSerialiseur_ CalculerInfo(const TypeInfoType* AInfo, int32_t ATaille);
  static void DefinirSerialiseursParGenre(const TypeSerialiseursParGenre& ASerialiseurs);
  static const TypeSerialiseursParGenre& SerialiseursParGenre();
};

class TInfosGlobalesStringRepr : public TSingletonInfosGlobales<TClassStringReprDecl, TInfosGlobalesStringRepr> {
 public:
  static constexpr const char* NomClasse = "TInfosGlobalesStringRepr";
  // From the attribute only: no kind fallback.
  static TClassStringReprDecl CalculerInfo(const TypeInfoType* AInfo, int32_t ATaille);
};

// The platform's generic text of a value of the type read at AContenu ("True", "12", "abc",
// the enumeration value's name, "(record)" ...).
QString TexteGeneriqueValeur(const TypeInfoType* AInfo, const void* AContenu);
