// The binary formats: golden bytes against the independent Python generator, round trips through
// both variants, and streams from outside that must be refused without harm.

#include "aide_formatteur.h"
#include "formatteur_binaire.h"
#include "formatteur_texte.h"
#include "formatteur_types.h"
#include "resultat.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// --- Serialisable classes of the tests ------------------------------------------------------------

class TObjetEssai : public TObjetSerialisable {
  // TObjetEssai round-trips a name, a number and one optional child interface, so it can build
  // two-level trees for the object tests.
  ORB_CLASSE(TObjetEssai)
 public:
  explicit TObjetEssai(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  // FNom, FNombre and FEnfant are the three values Serialiser writes after the base class's own
  // data. Deserialiser reads them back in the same order.
  QString FNom;
  int32_t FNombre = 0;
  TRef<IInterface> FEnfant;

  // The base class runs first, and the field order here must match Deserialiser exactly. The
  // binary stream has no field tags, so any difference shifts every later read.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteString(FNom);
    AFormatter->WriteInteger(FNombre);
    // A null child is written as an empty object. Reading that back yields a null FEnfant, as the
    // tree test checks for the inner node.
    AFormatter->EcrireInterface(FEnfant.get(), AFormat);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadString(FNom);
    AFormatter->ReadInteger(FNombre);
    // The child must be of class TObjetEssai. The refusal test feeds a TERREUR child here and
    // expects the reader to reject it by name.
    FEnfant = AFormatter->LireInterface(AFormat, &TObjetEssai::DescripteurClasse);
  }

 protected:
  // The destructor is protected, so instances are created through Creer and released through
  // references or Liberer, never with delete.
  ~TObjetEssai() override = default;
};
// This registers TObjetEssai with TObjetSerialisable as its parent and ConstruireObjet as its
// factory. The name is looked up only after the suite declares the class.
ORB_DEFINIR_CLASSE(TObjetEssai, TObjetSerialisable, &ConstruireObjet<TObjetEssai>)

class TObjetAutre : public TObjetSerialisable {
  // TObjetAutre adds no data. It serves as a registered class that differs from the expected one,
  // and as a non-null start value for LireClasse.
  ORB_CLASSE(TObjetAutre)
 public:
  explicit TObjetAutre(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}

 protected:
  ~TObjetAutre() override = default;
};
ORB_DEFINIR_CLASSE(TObjetAutre, TObjetSerialisable, &ConstruireObjet<TObjetAutre>)

// Known only as the ancestor of a declared class: it has meta information but no factory.
class TObjetAncetre : public TObjetSerialisable {
  // Only TObjetDescendant is declared in SetUpTestSuite, so this class reaches the registry only
  // as an ancestor. The refusal test expects its name to be rejected.
  ORB_CLASSE(TObjetAncetre)
 public:
  explicit TObjetAncetre(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}

 protected:
  ~TObjetAncetre() override = default;
};
ORB_DEFINIR_CLASSE(TObjetAncetre, TObjetSerialisable, &ConstruireObjet<TObjetAncetre>)
class TObjetDescendant : public TObjetAncetre {
  ORB_CLASSE(TObjetDescendant)
 public:
  using TObjetAncetre::TObjetAncetre;

 protected:
  ~TObjetDescendant() override = default;
};
ORB_DEFINIR_CLASSE(TObjetDescendant, TObjetAncetre, &ConstruireObjet<TObjetDescendant>)

class Formatteur : public ::testing::Test {
 protected:
  // This runs once before any test. It declares the classes whose names the reader must resolve,
  // and TErreur so error objects can be written and read. TObjetAvecBloc and TObjetNomPartage are
  // declared inside their own tests.
  static void SetUpTestSuite() {
    DeclarerMetaInfoClasse<TObjetEssai>();
    DeclarerMetaInfoClasse<TObjetAutre>();
    DeclarerMetaInfoClasse<TObjetDescendant>();
    DeclarerMetaInfoClasse<TErreur>();
  }
};

// NouvelEssai builds a reference-counted TObjetEssai (the true flag is passed to Creer) and holds
// it in a TRef so it is released when the last reference goes.
TRef<TObjetEssai> NouvelEssai(const QString& ANom, int32_t ANombre) {
  TRef<TObjetEssai> o(Creer<TObjetEssai>(true));
  o->FNom = ANom;
  o->FNombre = ANombre;
  return o;
}

// These are the value names of TypeInfoCouleur, one per ordinal from ValeurMin 0 to ValeurMax 2.
constexpr const char* NomsCouleurs[] = {"Rouge", "Vert", "Bleu"};
// TypeInfoCouleur is a one-byte enumeration with values 0 to 2. Writing 3 is refused in strict
// mode, and reading 3 is refused in every mode.
const TypeInfoType TypeInfoCouleur{.Genre = TTypeKind::tkEnumeration, .Nom = "TypeCouleur", .Taille = 1,
                                   .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                   .ValeurMax = 2, .NomsValeurs = NomsCouleurs};
// Type3a12 is the element type of the two-byte set below. Its range 3..12 defines which set bits
// are allowed.
const TypeInfoType TypeInfoBase3a12{.Genre = TTypeKind::tkInteger, .Nom = "Type3a12", .Taille = 1,
                                    .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 3,
                                    .ValeurMax = 12};
// Set elements map directly to bit numbers. Element n is bit n%8 of byte n/8, so 3 is 0x08 in byte
// 0 and 12 is 0x10 in byte 1. Bits outside 3..12, such as 2 or 13, are refused.
const TypeInfoType TypeInfoEnsemble3a12{.Genre = TTypeKind::tkSet, .Nom = "TypeEnsemble3a12", .Taille = 2,
                                        .TailleMemoire = 2, .TypeElement = &TypeInfoBase3a12};
const TypeInfoType TypeInfoBase0a7{.Genre = TTypeKind::tkInteger, .Nom = "Type0a7", .Taille = 1,
                                   .TailleMemoire = 1, .TypeOrdinal = TOrdType::otUByte, .ValeurMin = 0,
                                   .ValeurMax = 7};
// TypeInfoEnsemble0a7 is a one-byte set where bit n stands for element n. The value 0x81 therefore
// holds 0 and 7.
const TypeInfoType TypeInfoEnsemble0a7{.Genre = TTypeKind::tkSet, .Nom = "TypeEnsemble0a7", .Taille = 1,
                                       .TailleMemoire = 1, .TypeElement = &TypeInfoBase0a7};
// The Currency type information is passed to Write only to show that the formatter returns 0 for
// it.
const TypeInfoType TypeInfoCurrency{.Genre = TTypeKind::tkFloat, .Nom = "Currency", .Taille = 8, .TailleMemoire = 8,
                                    .TypeReel = TFloatType::ftCurr};
// These are dynamic array descriptions over std::vector. The last one has no element type, and
// Write refuses it with a message naming the array type.
const TypeInfoTableauDynamique TypeInfoTableauInteger = TypeInfoTableau<int32_t>("TArray<Integer>", &TypeInfoInteger);
const TypeInfoTableauDynamique TypeInfoTableauChaines =
    TypeInfoTableau<QString>("TArray<string>", &TypeInfoUnicodeString);
const TypeInfoTableauDynamique TypeInfoTableauSansType = TypeInfoTableau<int32_t>("TTableauOpaque", nullptr);

// --- Golden bytes ---------------------------------------------------------------------------------

using TEcriture = std::function<void(IFormatter*)>;
// A golden case pairs a name, which must be a key of the reference vectors, with the writes that
// should produce that key's bytes.
struct TCasOr {
  const char* Nom;
  TEcriture Ecrire;
};

// LD converts a double to long double. This makes the Extended cases hold exactly the double
// value, not a more precise long double literal.
long double LD(double v) { return v; }

// CasPlats lists the golden cases for the plain format, built once on first call. Each name must
// exist in VecteursDeReference, and ChaqueVecteurDuGenerateurEstVerifie checks the reverse.
const std::vector<TCasOr>& CasPlats() {
  static const std::vector<TCasOr> cas = {
      {"booleen_vrai", [](IFormatter* f) { f->WriteBoolean(true); }},
      {"booleen_faux", [](IFormatter* f) { f->WriteBoolean(false); }},
      {"char_e_aigu", [](IFormatter* f) { f->WriteChar(u'é'); }},
      {"shortint_moins_5", [](IFormatter* f) { f->WriteShortInt(-5); }},
      {"smallint_moins_2", [](IFormatter* f) { f->WriteSmallInt(-2); }},
      {"integer_moins_1", [](IFormatter* f) { f->WriteLongint(-1); }},
      {"integer_123456789", [](IFormatter* f) { f->WriteInteger(123456789); }},
      {"int64_min", [](IFormatter* f) { f->WriteInt64(std::numeric_limits<int64_t>::min()); }},
      {"byte_255", [](IFormatter* f) { f->WriteByte(255); }},
      {"word_65535", [](IFormatter* f) { f->WriteWord(65535); }},
      {"cardinal_4000000000", [](IFormatter* f) { f->WriteLongWord(4000000000u); }},
      {"single_0_1", [](IFormatter* f) { f->WriteSingle(0.1f); }},
      {"double_1_5", [](IFormatter* f) { f->WriteDouble(1.5); }},
      {"double_moins_0", [](IFormatter* f) { f->WriteDouble(-0.0); }},
      {"double_infini", [](IFormatter* f) { f->WriteDouble(HUGE_VAL); }},
      {"real_pi", [](IFormatter* f) { f->WriteReal(M_PI); }},
      {"extended_1", [](IFormatter* f) { f->WriteExtended(1.0L); }},
      {"extended_moins_2_5", [](IFormatter* f) { f->WriteExtended(-2.5L); }},
      {"extended_pi", [](IFormatter* f) { f->WriteExtended(LD(M_PI)); }},
      {"extended_0", [](IFormatter* f) { f->WriteExtended(0.0L); }},
      {"extended_moins_0", [](IFormatter* f) { f->WriteExtended(-0.0L); }},
      {"extended_infini", [](IFormatter* f) { f->WriteExtended(HUGE_VALL); }},
      {"extended_moins_infini", [](IFormatter* f) { f->WriteExtended(-HUGE_VALL); }},
      {"extended_1e300", [](IFormatter* f) { f->WriteExtended(LD(1e300)); }},
      {"extended_plus_petit_double", [](IFormatter* f) { f->WriteExtended(LD(5e-324)); }},
      {"datetime_1900_01_01_12h", [](IFormatter* f) { f->WriteDateTime(2.5); }},
      {"datetime_2012_03_04_05_06_07",
       [](IFormatter* f) { f->WriteDateTime(40972.0 + (5 * 3600 + 6 * 60 + 7) / 86400.0); }},
      {"guid", [](IFormatter* f) { f->WriteGUID(TGUID::Depuis("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}")); }},
      {"guid_iinterface", [](IFormatter* f) { f->WriteGUID(IInterface::IID); }},
      {"chaine_vide", [](IFormatter* f) { f->WriteString(QString()); }},
      {"chaine_e_aigu", [](IFormatter* f) { f->WriteString(QStringLiteral("é")); }},
      {"chaine_abc", [](IFormatter* f) { f->WriteString(QStringLiteral("abc")); }},
      {"chaine_unicode", [](IFormatter* f) { f->WriteString(QString::fromUtf8("日本€\U0001F600")); }},
      {"chaine_utf16",
       [](IFormatter* f) {
         // The encoding is set before writing, so this one string is written with the Unicode
         // encoding instead of UTF-8.
         f->SetEncoding(TEncoding::Unicode);
         f->WriteString(QStringLiteral("é€"));
       }},
      {"chaine_ansi",
       [](IFormatter* f) {
         // This case writes the same two characters with the ANSI encoding. Its expected bytes
         // come from the reference vectors, not from this code.
         f->SetEncoding(TEncoding::ANSI);
         f->WriteString(QStringLiteral("é€"));
       }},
      {"octets",
       [](IFormatter* f) {
         const uint8_t o[] = {0, 1, 0xFE, 0xFF};
         // WriteBytes writes the four bytes as given. There is nothing else in the case, so any
         // length prefix would appear in the reference bytes.
         f->WriteBytes(o, 4);
       }},
      {"objet_nil", [](IFormatter* f) { f->EcrireInterface(nullptr, TFSComplet::Classe()); }},
      {"erreur_abc",
       [](IFormatter* f) { f->EcrireInterface(CreerErreur(QStringLiteral("abc")).get(), TFSComplet::Classe()); }},
      {"enumeration_2",
       [](IFormatter* f) {
         const uint8_t bleu = 2;
         // The enumeration is written through its type information. Ordinal 2 is the third name,
         // Bleu.
         f->Write(&bleu, &TypeInfoCouleur);
       }},
      {"ensemble_3_12_avec_3_et_12",
       [](IFormatter* f) {
         const uint8_t e[2] = {0x08, 0x10};
         // Bytes {0x08, 0x10} are bit 3 of byte 0 and bit 4 of byte 1, that is, elements 3 and 12,
         // the two ends of the range.
         f->Write(e, &TypeInfoEnsemble3a12);
       }},
      {"ensemble_0_7_avec_0_et_7",
       [](IFormatter* f) {
         const uint8_t e = 0x81;
         // 0x81 sets bits 0 and 7, the lowest and highest elements of the one-byte set.
         f->Write(&e, &TypeInfoEnsemble0a7);
       }},
      {"tableau_integer",
       [](IFormatter* f) {
         const std::vector<int32_t> t{1, -1};
         // A two-element int32 array written through type information. tableau_vide below gives
         // the bytes of an empty one.
         f->Write(&t, &TypeInfoTableauInteger);
       }},
      {"tableau_vide",
       [](IFormatter* f) {
         const std::vector<int32_t> t;
         f->Write(&t, &TypeInfoTableauInteger);
       }},
      {"tableau_chaines",
       [](IFormatter* f) {
         const std::vector<QString> t{QStringLiteral("a"), QString()};
         // The empty second string shows how an empty element is encoded inside an array.
         f->Write(&t, &TypeInfoTableauChaines);
       }},
      {"flux",
       [](IFormatter* f) {
         // A read-only QBuffer holding "xyz" serves as the source stream that EcrireFlux copies
         // into the formatter.
         QBuffer b;
         b.setData("xyz");
         b.open(QIODevice::ReadOnly);
         // EcrireFlux belongs to the binary interface, not IFormatter, hence the cast. The binary
         // formatter under test always satisfies it.
         dynamic_cast<IBinaryFormatter*>(f)->EcrireFlux(&b);
       }},
      {"element_simple",
       [](IFormatter* f) {
         // This writes one integer between the element markers, giving the bytes of the element
         // framing.
         f->DebutEcritureElement(QStringLiteral("e"));
         f->WriteInteger(5);
         f->FinEcritureElement();
       }},
  };
  // The vector is a function-local static, so the lambdas and names are built once and shared by
  // every test that uses them.
  return cas;
}

// CasAvecLongueur lists the golden cases for the length-prefixed variant. They cover scalars,
// strings, types from type information, nested elements and an error object.
const std::vector<TCasOr>& CasAvecLongueur() {
  static const std::vector<TCasOr> cas = {
      {"l_booleen_vrai", [](IFormatter* f) { f->WriteBoolean(true); }},
      {"l_integer_5", [](IFormatter* f) { f->WriteInteger(5); }},
      {"l_char_e_aigu", [](IFormatter* f) { f->WriteChar(u'é'); }},
      {"l_double_1_5", [](IFormatter* f) { f->WriteDouble(1.5); }},
      {"l_extended_1", [](IFormatter* f) { f->WriteExtended(1.0L); }},
      {"l_guid", [](IFormatter* f) { f->WriteGUID(TGUID::Depuis("{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}")); }},
      {"l_chaine_abc", [](IFormatter* f) { f->WriteString(QStringLiteral("abc")); }},
      {"l_enumeration_2",
       [](IFormatter* f) {
         const uint8_t bleu = 2;
         f->Write(&bleu, &TypeInfoCouleur);
       }},
      {"l_ensemble_3_12_avec_3_et_12",
       [](IFormatter* f) {
         const uint8_t e[2] = {0x08, 0x10};
         f->Write(e, &TypeInfoEnsemble3a12);
       }},
      {"l_tableau_integer",
       [](IFormatter* f) {
         const std::vector<int32_t> t{7};
         f->Write(&t, &TypeInfoTableauInteger);
       }},
      {"l_element_simple",
       [](IFormatter* f) {
         f->DebutEcritureElement(QStringLiteral("e"));
         f->WriteInteger(5);
         f->FinEcritureElement();
       }},
      {"l_elements_imbriques",
       [](IFormatter* f) {
         // Two elements nested, then a string written after both close. This checks that each
         // element's framing covers only its own content.
         f->DebutEcritureElement(QStringLiteral("exterieur"));
         f->WriteInteger(1);
         f->DebutEcritureElement(QStringLiteral("interieur"));
         f->WriteWord(2);
         f->FinEcritureElement();
         f->FinEcritureElement();
         f->WriteString(QStringLiteral("fin"));
       }},
      {"l_erreur_abc",
       [](IFormatter* f) { f->EcrireInterface(CreerErreur(QStringLiteral("abc")).get(), TFSComplet::Classe()); }},
  };
  return cas;
}

// VerifierOr runs each case on a fresh formatter of type F and compares its bytes with the
// reference vector of the same name.
template <class F>
void VerifierOr(const std::vector<TCasOr>& ACas) {
  const auto& reference = VecteursDeReference();
  for (const TCasOr& c : ACas) {
    SCOPED_TRACE(c.Nom);
    // A case whose name has no reference vector stops here, instead of comparing against an empty
    // value.
    ASSERT_TRUE(reference.contains(QString::fromLatin1(c.Nom)));
    TFormateurEssai<F> f;
    c.Ecrire(f.Formatter());
    // Both sides are compared as hex strings, so a failure prints readable bytes.
    EXPECT_EQ(f.Octets().toHex().toStdString(), reference.value(QString::fromLatin1(c.Nom)).toHex().toStdString());
  }
}

TEST_F(Formatteur, OctetsDuFormatPlatCommeLeGenerateur) { VerifierOr<TBinaryFormatter>(CasPlats()); }

TEST_F(Formatteur, OctetsDuFormatAvecLongueurCommeLeGenerateur) { VerifierOr<TBinaryFormatterWithSize>(CasAvecLongueur()); }

// This test checks the other direction: every reference vector has a case in one of the two lists,
// so no vector is left unchecked.
TEST_F(Formatteur, ChaqueVecteurDuGenerateurEstVerifie) {
  QStringList noms;
  for (const auto* liste : {&CasPlats(), &CasAvecLongueur()})
    for (const TCasOr& c : *liste) noms << QString::fromLatin1(c.Nom);
  for (const QString& nom : VecteursDeReference().keys()) EXPECT_TRUE(noms.contains(nom)) << nom.toStdString();
}

#if defined(__x86_64__) || defined(__i386__)
// On x86 the long double of the compiler is the x87 format itself: its first ten bytes are an
// independent reference for the field-by-field codec that other processors use.
TEST_F(Formatteur, ExtendedParChampsCommeLeFormatNatifX87) {
  // On x86 builds ExtendedNatif must hold. Otherwise the native bytes used as the reference below
  // would not be the x87 layout.
  ASSERT_TRUE(ExtendedNatif);
  // The values cover a repeating fraction, a huge negative, a denormal, the smallest normal power,
  // the limits, a large integer and negative zero.
  const long double valeurs[] = {1.0L / 3,      -1e4000L, 1e-4940L /* denormal */, 0x1p-16382L,
                                 LDBL_MAX,      LDBL_MIN, 123456789012345678.0L,   -0.0L};
  for (long double v : valeurs) {
    // Only ten bytes are copied from the native long double, the same ten that
    // EncoderExtendedParChamps produces.
    uint8_t attendu[16] = {};
    std::memcpy(attendu, &v, 10);
    uint8_t obtenu[10];
    EncoderExtendedParChamps(v, obtenu);
    EXPECT_EQ(0, std::memcmp(attendu, obtenu, 10)) << double(v);
    // Decoding must give back the exact value, not just one that compares close.
    EXPECT_EQ(DecoderExtendedParChamps(obtenu), v);
  }
  uint8_t nan[10];
  // For NaN only the NaN-ness is checked after decoding, not the exact bytes.
  EncoderExtendedParChamps(std::nanl(""), nan);
  EXPECT_TRUE(std::isnan(DecoderExtendedParChamps(nan)));
}
#endif

// An Extended read and written back keeps its 10 bytes, whatever they hold: NaN payloads (as a
// Single or a Double keeps its own), signalling NaNs, and the encodings the x87 unit no longer makes.
TEST_F(Formatteur, ExtendedLuPuisEcritGardeSesDixOctets) {
  // The test needs the native x87 long double to hold the unusual encodings, so it is skipped
  // elsewhere.
  if (!ExtendedNatif) GTEST_SKIP() << "long double is not the x87 format here";
  const char* motifs[] = {
      "01000000000000c0ff7f",  // quiet NaN with a payload
      "010000000000c0ffffff",  // negative quiet NaN, payload in the high bits
      "01000000000000807f7f",  // signalling NaN
      "0100000000000000ff7f",  // pseudo-NaN (integer bit clear)
      "0000000000000000ff7f",  // pseudo-infinity
      "00000000000000400040",  // unnormal
      "00000000000000800000",  // pseudo-denormal
      "00000000000000800080",  // negative pseudo-denormal
      "0000000000000080ff3f",  // 1.0
  };
  // The same Extended type information is used for the reads and writes done through Read and
  // Write.
  const TypeInfoType* info = &TypeInfoExtended;
  for (bool avecLongueur : {false, true}) {
    for (const char* motif : motifs) {
      SCOPED_TRACE(std::string(motif) + (avecLongueur ? " (avec longueur)" : ""));
      const QByteArray octets = QByteArray::fromHex(motif);
      // The length-prefixed variant puts the 32-bit little-endian size 10 before the ten value
      // bytes, making 14 in all.
      const QByteArray flux = avecLongueur ? QByteArray("\x0a\0\0\0", 4) + octets : octets;
      // Read and written back by the typed operations, then by type information.
      for (bool parInfo : {false, true}) {
        // This creates a reader of the matching variant over the pattern. Each pass gets its own
        // reader, so the typed pass and the type-information pass start from byte 0.
        TBinaryFormatter* l = avecLongueur ? LecteurSur<TBinaryFormatterWithSize>(flux) : LecteurSur<TBinaryFormatter>(flux);
        long double valeur = 0;
        // The returned count must equal the whole stream, 10 or 14 bytes, so the full value and
        // any prefix were consumed.
        ASSERT_EQ(parInfo ? l->Read(&valeur, info) : l->ReadExtended(valeur), flux.size());
        l->Liberer();
        QByteArray ecrit;
        if (avecLongueur) {
          TFormateurEssai<TBinaryFormatterWithSize> e;
          // The value is written back with the same kind of call it was read with. The bytes must
          // equal the input, NaN payloads and odd encodings included.
          parInfo ? e->Write(&valeur, info) : e->WriteExtended(valeur);
          ecrit = e.Octets();
        } else {
          TFormateurEssai<TBinaryFormatter> e;
          parInfo ? e->Write(&valeur, info) : e->WriteExtended(valeur);
          ecrit = e.Octets();
        }
        EXPECT_EQ(ecrit.toHex().toStdString(), flux.toHex().toStdString());
      }
    }
  }
}

// --- Round trips ------------------------------------------------------------------------------

template <class F>
void VerifierAllerRetour() {
  // VerifierAllerRetour writes one value of every supported kind, then reads them back in the same
  // order from a new reader over the bytes.
  TFormateurEssai<F> e;
  IFormatter* f = e.Formatter();
  const TGUID guid = TGUID::Depuis("{C69B3581-A8CD-40B4-A22A-2E1B4DFB30B3}");
  const std::vector<QString> chaines{QStringLiteral("x"), QString::fromUtf8("é日")};
  const uint8_t couleur = 1;
  // Bytes {0x18, 0x10} set bits 3, 4 and 12, so the set holds elements 3, 4 and 12.
  const uint8_t ensemble[2] = {0x18, 0x10};
  f->WriteBoolean(true);
  f->WriteChar(u'Z');
  f->WriteShortInt(-128);
  f->WriteSmallInt(-32768);
  f->WriteInteger(std::numeric_limits<int32_t>::min());
  f->WriteInt64(-2);
  f->WriteByte(200);
  f->WriteWord(60000);
  f->WriteCardinal(0xFFFFFFFFu);
  f->WriteSingle(-1.25f);
  f->WriteDouble(1e-300);
  f->WriteExtended(1.0L / 3);
  f->WriteDateTime(40972.25);
  f->WriteString(QString::fromUtf8("é€日本"));
  f->WriteString(QString());
  f->WriteGUID(guid);
  f->Write(&chaines, &TypeInfoTableauChaines);
  f->Write(&couleur, &TypeInfoCouleur);
  f->Write(ensemble, &TypeInfoEnsemble3a12);
  f->EcrireClasse(&TObjetEssai::DescripteurClasse);
  // A null class is written too, so the read must turn a non-null start value into null.
  f->EcrireClasse(nullptr);

  // The reader is built over a copy of the writer's bytes and freed by Liberer at the end of the
  // function.
  F* lecteur = LecteurSur<F>(e.Octets());
  IFormatter* l = lecteur->CommeFormatter();
  bool b = false;
  char16_t c = 0;
  int8_t si = 0;
  int16_t sm = 0;
  int32_t i = 0;
  int64_t i64 = 0;
  uint8_t o = 0;
  uint16_t w = 0;
  uint32_t u = 0;
  float s = 0;
  double d = 0, dt = 0;
  long double x = 0;
  // t2 starts non-empty so the test can see that reading an empty string really replaces it.
  QString t1, t2 = QStringLiteral("non vide");
  TGUID g;
  std::vector<QString> tc;
  uint8_t coul = 0;
  uint8_t ens[2] = {};
  // nil starts as TObjetAutre's descriptor. After reading the null class it must be nullptr.
  TClasse classe = nullptr, nil = &TObjetAutre::DescripteurClasse;
  // ReadBoolean returns the bytes consumed: 1 in the plain format, and 5 with a 4-byte size before
  // the value in the length-prefixed one.
  EXPECT_EQ(l->ReadBoolean(b), (std::is_same_v<F, TBinaryFormatter> ? 1 : 5));
  l->ReadChar(c);
  l->ReadShortInt(si);
  l->ReadSmallInt(sm);
  l->ReadInteger(i);
  l->ReadInt64(i64);
  l->ReadByte(o);
  l->ReadWord(w);
  l->ReadCardinal(u);
  l->ReadSingle(s);
  l->ReadDouble(d);
  l->ReadExtended(x);
  l->ReadDateTime(dt);
  l->ReadString(t1);
  l->ReadString(t2);
  l->ReadGUID(g);
  l->Read(&tc, &TypeInfoTableauChaines);
  l->Read(&coul, &TypeInfoCouleur);
  l->Read(ens, &TypeInfoEnsemble3a12);
  l->LireClasse(classe);
  l->LireClasse(nil);
  EXPECT_TRUE(b);
  EXPECT_EQ(c, u'Z');
  EXPECT_EQ(si, -128);
  EXPECT_EQ(sm, -32768);
  EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(i64, -2);
  EXPECT_EQ(o, 200);
  EXPECT_EQ(w, 60000);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(s, -1.25f);
  EXPECT_EQ(d, 1e-300);
  EXPECT_EQ(x, 1.0L / 3);
  EXPECT_EQ(dt, 40972.25);
  EXPECT_EQ(t1, QString::fromUtf8("é€日本"));
  EXPECT_TRUE(t2.isEmpty());
  EXPECT_EQ(g, guid);
  EXPECT_EQ(tc, chaines);
  EXPECT_EQ(coul, 1);
  EXPECT_EQ(ens[0], 0x18);
  EXPECT_EQ(ens[1], 0x10);
  EXPECT_EQ(classe, &TObjetEssai::DescripteurClasse);
  EXPECT_EQ(nil, nullptr);
  // After all reads the stream has no bytes left, so each read consumed exactly what its write
  // produced.
  EXPECT_EQ(lecteur->GetStream()->bytesAvailable(), 0);
  lecteur->Liberer();
}

TEST_F(Formatteur, AllerRetourFormatPlat) { VerifierAllerRetour<TBinaryFormatter>(); }
TEST_F(Formatteur, AllerRetourFormatAvecLongueur) { VerifierAllerRetour<TBinaryFormatterWithSize>(); }

// A two-level tree is written and read back in each variant through one formatter over one buffer.
TEST_F(Formatteur, ArbreDObjetsAllerRetourDansLesDeuxFormats) {
  TRef<TObjetEssai> racine = NouvelEssai(QStringLiteral("racine"), 1);
  racine->FEnfant = NouvelEssai(QStringLiteral("enfant"), 2)->CommeInterface();
  for (bool avecLongueur : {false, true}) {
    QBuffer tampon;
    tampon.open(QIODevice::ReadWrite);
    TBinaryFormatter* f = avecLongueur ? Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, true, &tampon, false)
                                       : Creer<TBinaryFormatter>(TEncoding::UTF8, true, &tampon, false);
    f->EcrireInterface(racine->CommeInterface(), TFSComplet::Classe());
    // Writing leaves the buffer at its end, so it is moved back to 0 before reading from the same
    // device.
    tampon.seek(0);
    TRef<IInterface> lu = f->LireInterface(TFSComplet::Classe(), &TObjetEssai::DescripteurClasse);
    f->Liberer();
    auto* objet = dynamic_cast<TObjetEssai*>(lu.get());
    ASSERT_NE(objet, nullptr);
    // The object read is a new instance with equal fields, not the written root.
    EXPECT_NE(objet, racine.get());
    EXPECT_EQ(objet->FNom, QStringLiteral("racine"));
    EXPECT_EQ(objet->FNombre, 1);
    auto* objetEnfant = dynamic_cast<TObjetEssai*>(objet->FEnfant.get());
    ASSERT_NE(objetEnfant, nullptr);
    EXPECT_EQ(objetEnfant->FNom, QStringLiteral("enfant"));
    EXPECT_EQ(objetEnfant->FEnfant, nullptr);
  }
}

// LireObjet hands back a bare object that the caller owns, unlike LireInterface which hands back a
// reference.
TEST_F(Formatteur, LireObjetRendUnObjetQueLAppelantPossede) {
  TFormateurEssai<TBinaryFormatter> e;
  e->EcrireInterface(NouvelEssai(QStringLiteral("possede"), 9)->CommeInterface(), TFSComplet::Classe());
  e->EcrireInterface(CreerErreur(QStringLiteral("x")).get(), TFSComplet::Classe());
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(e.Octets());
  TObject* objet = l->LireObjet(TFSComplet::Classe(), &TObjetEssai::DescripteurClasse);
  auto* essai = dynamic_cast<TObjetEssai*>(objet);
  ASSERT_NE(essai, nullptr);
  // LibererAZero is false on an object from LireObjet, so the caller must free it with
  // LibererInstance.
  EXPECT_FALSE(essai->LibererAZero());
  EXPECT_EQ(essai->FNombre, 9);
  // After this the reader is positioned at the serialized error that was written second.
  LibererInstance(objet);
  // An error frees itself with its last reference: no caller could own it.
  EXPECT_THROW(l->LireObjet(TFSComplet::Classe()), EInvalidOperation);
  l->Liberer();
}

// --- Counts --------------------------------------------------------------------------------------

TEST_F(Formatteur, ComptesEtConventionMoinsUn) {
  // AjouterCompte adds a transfer's count to a total. Once any count is -1, the total stays -1.
  int32_t total = 0;
  EXPECT_EQ(AjouterCompte(total, 4), 4);
  EXPECT_EQ(AjouterCompte(total, -1), -1);
  // A later success does not hide the short transfer.
  EXPECT_EQ(AjouterCompte(total, 4), -1);

  // With strict set to false, reading four bytes from a two-byte stream returns -1 instead of
  // raising.
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(QByteArray("\x01\x02", 2), false);
  int32_t cible = 77;
  EXPECT_EQ(l->ReadLongint(cible), -1);
  // A failed read leaves its target unchanged, here still 77.
  EXPECT_EQ(cible, 77);
  l->Liberer();

  TFormateurEssai<TBinaryFormatter> e;
  // "é" is 2 bytes in UTF-8 behind a 4-byte length, so the total is 6. An Extended is 10 bytes and
  // a GUID 16.
  EXPECT_EQ(e->WriteString(QStringLiteral("é")), 6);
  EXPECT_EQ(e->WriteExtended(1), 10);
  EXPECT_EQ(e->WriteGUID(TGUID{}), 16);
  TFormateurEssai<TBinaryFormatterWithSize> w;
  // In the length-prefixed variant an Extended gets a 4-byte size, 4 + 10 = 14. A string "ab"
  // stays 4 + 2 = 6 because its own length serves.
  EXPECT_EQ(w->WriteExtended(1), 14);
  EXPECT_EQ(w->WriteString(QStringLiteral("ab")), 6);
}

TEST_F(Formatteur, BooleenNonNulEstVraiEtFormateurSansFluxEcritDansLeSien) {
  // Any non-zero byte reads as true; here the byte is 2.
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(QByteArray("\x02", 1));
  bool b = false;
  EXPECT_EQ(l->ReadBoolean(b), 1);
  EXPECT_TRUE(b);
  l->Liberer();
  TFormateurEssai<TBinaryFormatter> e;
  // A formatter made with no stream owns one of its own, so GetStream is never null.
  ASSERT_NE(e->GetStream(), nullptr);
  e->WriteWord(0x0102);
  // A Word is stored little-endian: 0x0102 becomes bytes 02 01.
  EXPECT_EQ(e.Octets(), QByteArray("\x02\x01", 2));
}

// --- The length-prefixed variant ------------------------------------------------------------------

TEST_F(Formatteur, AvecLongueurValeurDUneAutreLargeur) {
  // The stream holds a Word with size 2, then an Integer with size 4, each behind its 4-byte size.
  TFormateurEssai<TBinaryFormatterWithSize> e;
  e->WriteWord(7);
  e->WriteInteger(8);
  {
    TBinaryFormatterWithSize* l = LecteurSur<TBinaryFormatterWithSize>(e.Octets(), true);
    int32_t i = 0;
    // In strict mode, reading an Integer where the stored size is 2 raises EReadError.
    EXPECT_THROW(l->ReadInteger(i), EReadError);
    l->Liberer();
  }
  TBinaryFormatterWithSize* l = LecteurSur<TBinaryFormatterWithSize>(e.Octets(), false);
  int32_t i = 5;
  // In tolerant mode the mismatched value returns -1 and leaves i at 5. The next read finds the
  // Integer 8, so the 2-byte value was skipped.
  EXPECT_EQ(l->ReadInteger(i), -1);
  EXPECT_EQ(i, 5);
  // 8 is the 4-byte size plus the 4-byte value.
  EXPECT_EQ(l->ReadInteger(i), 8);
  EXPECT_EQ(i, 8);
  l->Liberer();
}

TEST_F(Formatteur, AvecLongueurElementQuitteAvantSaFin) {
  TFormateurEssai<TBinaryFormatterWithSize> e;
  e->DebutEcritureElement(QStringLiteral("trois"));
  e->WriteInteger(1);
  e->WriteInteger(2);
  e->WriteInteger(3);
  // Three length-prefixed integers take 3 × 8 = 24 bytes; 4 more make the 28 that closing the
  // element returns.
  EXPECT_EQ(e->FinEcritureElement(), 4 + 24);
  e->WriteInteger(4);
  // Closing with no element open returns -1, and the depth stays at 0.
  EXPECT_EQ(e->FinEcritureElement(), -1);
  EXPECT_EQ(e->Profondeur(), 0);

  TBinaryFormatterWithSize* l = LecteurSur<TBinaryFormatterWithSize>(e.Octets());
  int32_t i = 0;
  l->DebutLectureElement(QStringLiteral("trois"));
  l->ReadInteger(i);
  EXPECT_EQ(i, 1);
  // Ending the element after one of its three integers returns 0 and skips the other two. The next
  // read therefore gets 4, written after the element.
  EXPECT_EQ(l->FinLectureElement(), 0);
  l->ReadInteger(i);
  EXPECT_EQ(i, 4);
  // As on the writing side, ending an element that is not open returns -1.
  EXPECT_EQ(l->FinLectureElement(), -1);
  l->Liberer();
}

// --- Values described by type information ---------------------------------------------------------

TEST_F(Formatteur, EnumerationsEtEnsemblesHorsEtendue) {
  // The ordinal 3 is just past TypeInfoCouleur's ValeurMax of 2.
  const uint8_t hors = 3;
  for (bool strict : {true, false}) {
    // The second argument is the strict flag. Strict writing raises ERangeError for the value;
    // tolerant writing still writes it and returns 4.
    TFormateurEssai<TBinaryFormatter> e(TEncoding::UTF8, strict);
    if (strict)
      EXPECT_THROW(e->Write(&hors, &TypeInfoCouleur), ERangeError);
    else
      EXPECT_EQ(e->Write(&hors, &TypeInfoCouleur), 4);
    // Reading refuses it whatever the flag.
    TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(QByteArray("\x03\0\0\0", 4), strict);
    uint8_t c = 0;
    try {
      l->Read(&c, &TypeInfoCouleur);
      ADD_FAILURE() << "no error";
    } catch (const ERangeError& ex) {
      EXPECT_EQ(ex.Message(), QStringLiteral("Erreur de lecture du flux"));
    }
    l->Liberer();
  }
  // Bit 2 of byte 0 stands for element 2, below the set's low bound 3, so writing it raises.
  const uint8_t bitsHors[2] = {0x04, 0x00};  // element 2, below 3
  TFormateurEssai<TBinaryFormatter> e;
  EXPECT_THROW(e->Write(bitsHors, &TypeInfoEnsemble3a12), ERangeError);
  // 0x20 in byte 1 is bit 13, above 12. The refused read must leave the target bytes at zero.
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(QByteArray("\x08\x20", 2), false);  // element 13
  uint8_t ens[2] = {};
  EXPECT_THROW(l->Read(ens, &TypeInfoEnsemble3a12), ERangeError);
  EXPECT_EQ(ens[0], 0);
  l->Liberer();
}

TEST_F(Formatteur, TypesQueLeFormateurNeSaitPasTraiter) {
  TFormateurEssai<TBinaryFormatter> e;
  // TGUID's type information is a record kind, which neither Write nor Read handles. Both raise an
  // exception naming tkRecord.
  const TGUID g;
  try {
    e->Write(&g, &TypeInfoTGUID);
    ADD_FAILURE();
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("TBinaryFormatter.Write () ne sait pas écrire une donnée de type tkRecord"));
  }
  TGUID lu;
  try {
    e->Read(&lu, &TypeInfoTGUID);
    ADD_FAILURE();
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), QStringLiteral("TBinaryFormatter.Read () ne sait pas lire une donnée de type tkRecord"));
  }
  std::vector<int32_t> t{1};
  try {
    // An array whose description has no element type is refused, with a message naming the array
    // type.
    e->Write(&t, &TypeInfoTableauSansType);
    ADD_FAILURE();
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(),
              QStringLiteral("Les éléments d'un tableau de type TTableauOpaque n'ont pas d'informations de type à "
                             "l'exécution"));
  }
  const double monnaie = 3;
  // A Currency value written through type information returns 0.
  EXPECT_EQ(e->Write(&monnaie, &TypeInfoCurrency), 0);
}

// --- Memory streams and other streams --------------------------------------------------------

QByteArray Chaine(const QByteArray& AUtf8) {
  // Chaine builds a length-prefixed string as the plain format stores it: a 32-bit little-endian
  // byte count, then the bytes as given. For "abc" that is 03 00 00 00 61 62 63.
  QByteArray r(4, '\0');
  qToLittleEndian(int32_t(AUtf8.size()), r.data());
  return r + AUtf8;
}
// Entier gives the 4 little-endian bytes of a 32-bit integer, matching how the plain format stores
// an Integer.
QByteArray Entier(int32_t AValeur) {
  QByteArray r(4, '\0');
  qToLittleEndian(AValeur, r.data());
  return r;
}


// Writes raw bytes through the stream in the middle of its content, as code that embeds a foreign
// block may.
class TObjetAvecBloc : public TObjetSerialisable {
  // TObjetAvecBloc writes raw bytes straight to the stream between two strings, outside the
  // formatter's own calls.
  ORB_CLASSE(TObjetAvecBloc)
 public:
  explicit TObjetAvecBloc(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  QString FAvant, FApres;
  QByteArray FBloc;

  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteString(FAvant);
    // These bytes go straight to the stream. The formatter must pick up its next write where the
    // stream now is.
    AFormatter->GetStream()->write(FBloc);
    AFormatter->WriteString(FApres);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadString(FAvant);
    // Exactly three bytes are read back, the size of the "xyz" block the mixing test writes.
    FBloc = AFormatter->GetStream()->read(3);
    AFormatter->ReadString(FApres);
  }

 protected:
  ~TObjetAvecBloc() override = default;
};
ORB_DEFINIR_CLASSE(TObjetAvecBloc, TObjetSerialisable, &ConstruireObjet<TObjetAvecBloc>)

// Writes a mix of values and objects; the stream's position after each operation goes to APositions.
void EcrireMelange(IFormatter* AFormatter, TStream* AFlux, std::vector<qint64>& APositions) {
  // The root owns a child whose name has a non-ASCII character, so UTF-8 lengths differ from
  // character counts.
  TRef<TObjetEssai> racine = NouvelEssai(QStringLiteral("racine"), 1);
  racine->FEnfant = NouvelEssai(QString::fromUtf8("enfant é"), 2)->CommeInterface();
  TRef<TObjetAvecBloc> bloc(Creer<TObjetAvecBloc>(true));
  bloc->FAvant = QStringLiteral("avant");
  bloc->FBloc = "xyz";
  bloc->FApres = QStringLiteral("après");
  const std::vector<QString> chaines{QStringLiteral("a"), QString(), QString::fromUtf8("日本")};
  // The seven operations mix plain values, object trees, an array, an object with a raw block, an
  // Extended and a null object. The stream's position is recorded after each.
  const std::function<void()> operations[] = {
      [&] { AFormatter->WriteInteger(-7); },
      [&] { AFormatter->WriteString(QString::fromUtf8("é€\U0001F600")); },
      [&] { AFormatter->EcrireInterface(racine->CommeInterface(), TFSComplet::Classe()); },
      [&] { AFormatter->Write(&chaines, &TypeInfoTableauChaines); },
      [&] { AFormatter->EcrireInterface(bloc->CommeInterface(), TFSComplet::Classe()); },
      [&] { AFormatter->WriteExtended(1.0L / 3); },
      [&] { AFormatter->EcrireInterface(nullptr, TFSComplet::Classe()); },
  };
  for (const auto& operation : operations) {
    operation();
    APositions.push_back(AFlux->pos());
  }
}

// A memory stream is written and read in place; a file goes through its device: the bytes, and
// where each operation leaves the stream, are the same.
TEST_F(Formatteur, FluxMemoireEtFichierMemesOctetsMemesPositions) {
  // TObjetAvecBloc is declared only here because no other test reads it.
  DeclarerMetaInfoClasse<TObjetAvecBloc>();
  for (bool avecLongueur : {false, true}) {
    SCOPED_TRACE(avecLongueur);
    // creer builds the plain or length-prefixed formatter over the given stream, so memory and
    // file go through the same variant.
    auto creer = [&](TStream* AFlux) -> TBinaryFormatter* {
      if (avecLongueur) return Creer<TBinaryFormatterWithSize>(TEncoding::UTF8, true, AFlux, false);
      return Creer<TBinaryFormatter>(TEncoding::UTF8, true, AFlux, false);
    };
    QBuffer memoire;
    memoire.open(QIODevice::ReadWrite);
    std::vector<qint64> positionsMemoire;
    TBinaryFormatter* f = creer(&memoire);
    EcrireMelange(f->CommeFormatter(), &memoire, positionsMemoire);
    f->Liberer();

    QTemporaryFile fichier;
    ASSERT_TRUE(fichier.open());
    std::vector<qint64> positionsFichier;
    f = creer(&fichier);
    EcrireMelange(f->CommeFormatter(), &fichier, positionsFichier);
    f->Liberer();
    // The file is flushed and rewound before its content is read back for comparison.
    fichier.flush();
    fichier.seek(0);
    EXPECT_EQ(memoire.data().toHex().toStdString(), fichier.readAll().toHex().toStdString());
    EXPECT_EQ(positionsMemoire, positionsFichier);
    // The last recorded position equals the buffer's size: nothing was written after the final
    // operation.
    EXPECT_EQ(positionsMemoire.back(), memoire.size());

    // Read back from both, the stream's position followed after each operation.
    for (TStream* flux : {static_cast<TStream*>(&memoire), static_cast<TStream*>(&fichier)}) {
      flux->seek(0);
      TBinaryFormatter* l = creer(flux);
      int32_t i = 0;
      QString t;
      std::vector<QString> chaines;
      long double x = 0;
      // A length-prefixed Integer takes 8 bytes (size then value); a plain one takes 4.
      EXPECT_EQ(l->ReadInteger(i), avecLongueur ? 8 : 4);
      // Reads are checked against the write positions at indexes 0, 2 and 4. This shows the reader
      // leaves the stream where the writer did.
      EXPECT_EQ(flux->pos(), positionsMemoire[0]);
      l->ReadString(t);
      EXPECT_EQ(t, QString::fromUtf8("é€\U0001F600"));
      TRef<IInterface> racine = l->LireInterface(TFSComplet::Classe(), &TObjetEssai::DescripteurClasse);
      EXPECT_EQ(flux->pos(), positionsMemoire[2]);
      ASSERT_NE(racine, nullptr);
      EXPECT_EQ(dynamic_cast<TObjetEssai*>(dynamic_cast<TObjetEssai*>(racine.get())->FEnfant.get())->FNom,
                QString::fromUtf8("enfant é"));
      l->Read(&chaines, &TypeInfoTableauChaines);
      EXPECT_EQ(chaines.size(), 3u);
      // Reading the object with the raw block shows the formatter reads the string after the block
      // from where the stream was left.
      TRef<IInterface> bloc = l->LireInterface(TFSComplet::Classe());
      auto* avecBloc = dynamic_cast<TObjetAvecBloc*>(bloc.get());
      ASSERT_NE(avecBloc, nullptr);
      EXPECT_EQ(avecBloc->FBloc, QByteArray("xyz"));
      EXPECT_EQ(avecBloc->FApres, QStringLiteral("après"));
      EXPECT_EQ(flux->pos(), positionsMemoire[4]);
      l->ReadExtended(x);
      EXPECT_EQ(x, 1.0L / 3);
      // The last item was a null object, so reading it returns null and the stream is then empty.
      EXPECT_EQ(l->LireInterface(TFSComplet::Classe()), nullptr);
      EXPECT_EQ(flux->bytesAvailable(), 0);
      l->Liberer();
    }
  }
}

// Between two operations the stream may be moved, written or shared with another formatter.
TEST_F(Formatteur, FluxMemoireRepriseOuLeLaissentLesAutres) {
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  // Two formatters share one buffer. Each writes at the buffer's current position, not a cursor of
  // its own.
  TFormateurEssai<TBinaryFormatter> a(TEncoding::UTF8, true, &tampon, false);
  TFormateurEssai<TBinaryFormatter> b(TEncoding::UTF8, true, &tampon, false);
  a->WriteInteger(1);
  // A write by other code moves the position; b's next Integer lands after these two bytes.
  tampon.write("--");
  b->WriteInteger(2);
  a->WriteWord(3);
  tampon.seek(4);
  // After seek(4), a's Byte overwrites the first '-' and leaves the position at 5, not at the end.
  a->WriteByte(0x2B);  // over the first '-'
  EXPECT_EQ(tampon.pos(), 5);
  tampon.seek(tampon.size());
  b->WriteString(QStringLiteral("z"));
  // The bytes trace the calls: Integer 1, "+-", Integer 2, Word 3, then the string "z" with its
  // 4-byte length, appended after seeking to the end.
  EXPECT_EQ(tampon.data().toHex().toStdString(), "010000002b2d020000000300010000007a");

  // Read-only memory cannot be written; a short memory is read as far as it goes, then refused.
  QBuffer lecture;
  lecture.setData(QByteArray("\x01\x02", 2));
  lecture.open(QIODevice::ReadOnly);
  TFormateurEssai<TBinaryFormatter> l(TEncoding::UTF8, true, &lecture, false);
  // A formatter over a read-only buffer raises EWriteError on any write.
  EXPECT_THROW(l->WriteByte(1), EWriteError);
  int32_t i = 0;
  // Strict reading of an Integer from two bytes raises. The position is 2, so the short read
  // consumed what there was.
  EXPECT_THROW(l->ReadInteger(i), EReadError);
  EXPECT_EQ(lecture.pos(), 2);
  TFormateurEssai<TBinaryFormatter> tolerant(TEncoding::UTF8, false, &lecture, false);
  lecture.seek(1);
  // The tolerant formatter returns -1 for the same short read from position 1 and also ends at 2.
  EXPECT_EQ(tolerant->ReadInteger(i), -1);
  EXPECT_EQ(lecture.pos(), 2);
}

// Strings encoded in place in a memory stream are, byte for byte, those of the text encoding,
// broken surrogates included.
TEST_F(Formatteur, ChainesEncodeesSurPlaceCommeLEncodage) {
  // The 14 units include lone and paired surrogates, byte order and non-character values, and the
  // UTF-8 length boundaries. Every 3-unit combination, 2744 strings, is written.
  const char16_t unites[] = {u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFEFF, 0xFFFF, 0x7F, 0x80, 0x7FF, 0x800, 0xDBFF, 0xDC00, 0};
  QList<QString> textes;
  for (char16_t x : unites)
    for (char16_t y : unites)
      for (char16_t z : unites) textes << QString::fromUtf16(std::array<char16_t, 3>{x, y, z}.data(), 3);
  // An empty string, and one of 70000 "é" making 140000 UTF-8 bytes, cover the zero and
  // large-length cases.
  textes << QString() << QString(70000, QChar(0xE9));
  TFormateurEssai<TBinaryFormatter> e;
  QByteArray attendu;
  for (const QString& t : textes) {
    e->WriteString(t);
    // Each expected entry is the 4-byte length followed by the UTF-8 bytes from EncoderTexte, the
    // text encoding path.
    const QByteArray o = EncoderTexte(TEncoding::UTF8, t);
    attendu += Entier(int32_t(o.size())) + o;
  }
  EXPECT_TRUE(e.Octets() == attendu);
}

// --- Streams from outside -------------------------------------------------------------------


// Reads one TObjetEssai (with its children) from the bytes; the message of the error raised.
QString RefusLecture(const QByteArray& AOctets, TClasse AClasseAttendue = &TObjetEssai::DescripteurClasse) {
  // RefusLecture reads one object expecting AClasseAttendue. It returns the exception message, or
  // "(accepté)" if the read succeeds.
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(AOctets);
  QString message;
  try {
    TRef<IInterface> o = l->LireInterface(TFSComplet::Classe(), AClasseAttendue);
    message = QStringLiteral("(accepté)");
  } catch (const Exception& ex) {
    message = ex.Message();
  }
  // The reader is freed on both paths; the object, if any, was released when o left scope.
  l->Liberer();
  return message;
}

TEST_F(Formatteur, RefusDesNomsDeClassesInconnusOuNonAttendus) {
  // Every refusal of a class name uses this message, with the name as it was stored.
  const QString absente = QStringLiteral("Les méta-informations de nom \"%1\" sont incomplètes ou manquantes.");
  struct TCas {
    const char* Nom;
    QByteArray Octets;
    TClasse Attendue;
    QString Message;
  } cas[] = {
      {"inconnue", Chaine("TINCONNUE"), nullptr, absente.arg(QStringLiteral("TINCONNUE"))},
      {"nil en minuscules", Chaine("nil"), nullptr, absente.arg(QStringLiteral("nil"))},
      {"autre classe que celle attendue", Chaine("TOBJETAUTRE"), &TObjetEssai::DescripteurClasse,
       absente.arg(QStringLiteral("TOBJETAUTRE"))},
      {"ancetre sans fabrique", Chaine("TOBJETANCETRE"), nullptr, absente.arg(QStringLiteral("TOBJETANCETRE"))},
      {"classe de base abstraite nommee", Chaine("TOBJECT"), nullptr, absente.arg(QStringLiteral("TOBJECT"))},
      {"sous-objet d'une autre classe", Chaine("TOBJETESSAI") + Chaine("a") + Entier(1) + Chaine("TERREUR"),
       &TObjetEssai::DescripteurClasse, absente.arg(QStringLiteral("TERREUR"))},
      {"nom tronque", Chaine("TOBJETESSAI").left(8), nullptr, QStringLiteral("Erreur de lecture du flux")},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Nom);
    EXPECT_EQ(RefusLecture(c.Octets, c.Attendue), c.Message);
  }
  // A lower-case name of a registered class is that class; "NIL" is nothing.
  EXPECT_EQ(RefusLecture(Chaine("tobjetautre"), nullptr), QStringLiteral("(accepté)"));
  // "NIL" reads as a null object and is accepted, while lower-case "nil" was refused above.
  EXPECT_EQ(RefusLecture(Chaine("NIL")), QStringLiteral("(accepté)"));
}

// A class read many times over by one reader; its name is later given to another entry.
class TObjetNomPartage : public TObjetSerialisable {
  // TObjetNomPartage holds a single integer. The test later registers a second meta information
  // under its name.
  ORB_CLASSE(TObjetNomPartage)
 public:
  explicit TObjetNomPartage(bool ALibererAZero) : TObjetSerialisable(ALibererAZero) {}
  int32_t FValeur = 0;
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteInteger(FValeur);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadInteger(FValeur);
  }

 protected:
  ~TObjetNomPartage() override = default;
};
ORB_DEFINIR_CLASSE(TObjetNomPartage, TObjetSerialisable, &ConstruireObjet<TObjetNomPartage>)

// What a reader or writer keeps from one object to the next (the class name's bytes, its meta
// information, the factory) gives way when the encoding or the registry's names change.
TEST_F(Formatteur, NomsDeClassesRetenusSuiventEncodageEtRegistre) {
  // The class is declared here, before the meta information that will later share its name.
  DeclarerMetaInfoClasse<TObjetNomPartage>();
  auto objet = [](int32_t AValeur) {
    TRef<TObjetNomPartage> o(Creer<TObjetNomPartage>(true));
    o->FValeur = AValeur;
    return o;
  };
  // One writer changing encoding between objects writes what two fresh writers write.
  TFormateurEssai<TBinaryFormatter> ecrivain(TEncoding::UTF8, true, nullptr, false);
  TFormateurEssai<TBinaryFormatter> utf8(TEncoding::UTF8, true, nullptr, false);
  TFormateurEssai<TBinaryFormatter> unicode(TEncoding::Unicode, true, nullptr, false);
  for (int32_t i : {1, 2}) {
    ecrivain->EcrireInterface(objet(i)->CommeInterface(), TFSComplet::Classe());
    utf8->EcrireInterface(objet(i)->CommeInterface(), TFSComplet::Classe());
  }
  // The third object is written in the Unicode encoding, so its class name is encoded again rather
  // than reused.
  ecrivain->SetEncoding(TEncoding::Unicode);
  unicode->EcrireInterface(objet(3)->CommeInterface(), TFSComplet::Classe());
  ecrivain->EcrireInterface(objet(3)->CommeInterface(), TFSComplet::Classe());
  EXPECT_EQ(ecrivain.Octets().toHex().toStdString(), (utf8.Octets() + unicode.Octets()).toHex().toStdString());

  // Read by one reader: the second object is refused once its name has become ambiguous, as a
  // fresh reader refuses it.
  TFormateurEssai<TBinaryFormatter> lecteur(TEncoding::UTF8, true, nullptr, false);
  // The writer-reader's own stream is filled with two objects, then rewound to read them.
  lecteur->GetStream()->write(utf8.Octets());
  lecteur->GetStream()->seek(0);
  TRef<IInterface> premier = lecteur->LireInterface(TFSComplet::Classe(), &TObjetNomPartage::DescripteurClasse);
  ASSERT_NE(dynamic_cast<TObjetNomPartage*>(premier.get()), nullptr);
  EXPECT_EQ(dynamic_cast<TObjetNomPartage*>(premier.get())->FValeur, 1);
  // This asks for meta information under another GUID with the same class name. The test then
  // expects the name to be refused as ambiguous.
  TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{5D1C7E3A-6B2F-4F43-9A51-0C8E2B7D4A10}"),
                                  QStringLiteral("TObjetNomPartage"));
  const QString message = QStringLiteral("Les méta-informations de nom \"TOBJETNOMPARTAGE\" sont incomplètes ou manquantes.");
  try {
    // The same reader, after reading the name once, must refuse the second object now that the
    // name is shared.
    lecteur->LireInterface(TFSComplet::Classe(), &TObjetNomPartage::DescripteurClasse);
    ADD_FAILURE() << "an ambiguous name was read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
  // A fresh reader over the same bytes gives the same refusal, so what the first reader kept
  // changed nothing.
  EXPECT_EQ(RefusLecture(utf8.Octets(), &TObjetNomPartage::DescripteurClasse), message);
}

TEST_F(Formatteur, RefusDeToutFluxTronque) {
  TRef<TObjetEssai> racine = NouvelEssai(QStringLiteral("racine"), 1);
  racine->FEnfant = NouvelEssai(QString::fromUtf8("enfant é"), 2)->CommeInterface();
  TFormateurEssai<TBinaryFormatter> e;
  e->EcrireInterface(racine->CommeInterface(), TFSComplet::Classe());
  const QByteArray complet = e.Octets();
  // Every proper prefix of a valid two-level tree, from 0 bytes up, must fail with the read error
  // and never build a partial object.
  for (int n = 0; n < complet.size(); ++n) EXPECT_EQ(RefusLecture(complet.left(n)), QStringLiteral("Erreur de lecture du flux")) << n;
  EXPECT_EQ(RefusLecture(complet), QStringLiteral("(accepté)"));
}

TEST_F(Formatteur, RefusDesImbricationsSansFin) {
  QByteArray octets;
  // Each entry is a TObjetEssai whose child is the next entry, so 10000 levels nest before the
  // final NIL. The reader refuses this depth.
  for (int i = 0; i < 10000; ++i) octets += Chaine("TOBJETESSAI") + Chaine("") + Entier(i);
  octets += Chaine("NIL");
  EXPECT_EQ(RefusLecture(octets), QStringLiteral("Erreur de lecture du flux"));
  QByteArray admis;
  // 100 levels are still accepted, so the nesting limit lies between 100 and 10000.
  for (int i = 0; i < 100; ++i) admis += Chaine("TOBJETESSAI") + Chaine("") + Entier(i);
  EXPECT_EQ(RefusLecture(admis + Chaine("NIL")), QStringLiteral("(accepté)"));

  QByteArray elements;
  // 1000 element sizes of 0x7FFFFFFF each announce more than the stream holds. Opening an element
  // over them raises EReadError.
  for (int i = 0; i < 1000; ++i) elements += Entier(0x7FFFFFFF);
  TBinaryFormatterWithSize* l = LecteurSur<TBinaryFormatterWithSize>(elements);
  EXPECT_THROW(l->DebutLectureElement(QStringLiteral("e")), EReadError);
  l->Liberer();
}

TEST_F(Formatteur, RefusDesComptesQueLeFluxNeContientPas) {
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict);
    // A string length of 0x7FFFFFFF with only 3 bytes behind it is refused before anything is read
    // into t.
    TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(Entier(0x7FFFFFFF) + "abc", strict);
    QString t = QStringLiteral("inchangé");
    if (strict)
      EXPECT_THROW(l->ReadString(t), EReadError);
    else
      EXPECT_EQ(l->ReadString(t), -1);
    // Whether the read raised or returned -1, the string keeps its old value.
    EXPECT_EQ(t, QStringLiteral("inchangé"));
    l->Liberer();

    std::vector<int32_t> tableau{42};
    // An array count of 0x10000000 with one integer present is refused, and the vector keeps its
    // single 42.
    l = LecteurSur<TBinaryFormatter>(Entier(0x10000000) + Entier(1), strict);
    if (strict)
      EXPECT_THROW(l->Read(&tableau, &TypeInfoTableauInteger), EReadError);
    else
      EXPECT_EQ(l->Read(&tableau, &TypeInfoTableauInteger), -1);
    EXPECT_EQ(tableau, std::vector<int32_t>{42});
    l->Liberer();

    // A negative array count is refused in both modes.
    l = LecteurSur<TBinaryFormatter>(Entier(-5) + Entier(1), strict);
    if (strict)
      EXPECT_THROW(l->Read(&tableau, &TypeInfoTableauInteger), EReadError);
    else
      EXPECT_EQ(l->Read(&tableau, &TypeInfoTableauInteger), -1);
    l->Liberer();

    QBuffer cible;
    cible.open(QIODevice::ReadWrite);
    // LireFlux finds 100 announced bytes but only 5 present; it refuses and writes nothing to the
    // target.
    l = LecteurSur<TBinaryFormatter>(Entier(100) + "court", strict);
    if (strict)
      EXPECT_THROW(l->LireFlux(&cible), EReadError);
    else
      EXPECT_EQ(l->LireFlux(&cible), -1);
    EXPECT_EQ(cible.size(), 0);
    l->Liberer();
  }
  // A negative or zero count is the empty string and takes 4 bytes.
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(Entier(-1) + Entier(7));
  QString t = QStringLiteral("x");
  int32_t i = 0;
  EXPECT_EQ(l->ReadString(t), 4);
  EXPECT_TRUE(t.isEmpty());
  l->ReadInteger(i);
  EXPECT_EQ(i, 7);
  l->Liberer();
}

TEST_F(Formatteur, ObjetSansMetaInformationNEstPasEcritEnSilence) {
  // TObjetInterfacable has no declared meta information, so it has no class name to write.
  TObjetInterfacable* simple = Creer<TObjetInterfacable>(true);
  TRef<IInterface> ref(simple->CommeInterface());
  TFormateurEssai<TBinaryFormatter> strict;
  // Strict writing raises EWriteError instead of producing a stream that could not be read back.
  EXPECT_THROW(strict->EcrireInterface(ref.get(), TFSComplet::Classe()), EWriteError);
  TFormateurEssai<TBinaryFormatter> tolerant(TEncoding::UTF8, false);
  tolerant->EcrireInterface(ref.get(), TFSComplet::Classe());
  // Tolerant writing skips the object and produces no bytes.
  EXPECT_TRUE(tolerant.Octets().isEmpty());
}

}  // namespace

namespace {

// A descendant that frames nothing but counts the bytes asked of it: its own ReadBytes must be
// called for every fixed-size value, lot or not.
class TFormatteurCompteur : public TBinaryFormatter {
 public:
  using TBinaryFormatter::TBinaryFormatter;
  // Every call is counted before the base read, so the test can see whether a lot still goes
  // through an override.
  int32_t ReadBytes(void* ABuffer, int32_t ANombre) override {
    ++Appels;
    return TBinaryFormatter::ReadBytes(ABuffer, ANombre);
  }
  int32_t Appels = 0;

 protected:
  ~TFormatteurCompteur() override = default;
};

}  // namespace

// A lot reads the values that the calls one by one read, and the buffer's position is set when the
// lot ends, raising or not; code that asks GetStream() inside it finds the stream where the
// formatter is, and may move it.
TEST_F(Formatteur, LotDeLecturesCommeLesLecturesUneAUne) {
  // The bytes are Integer 7, "abc" in 7 bytes, Integer -2, "é" in 6 bytes, then 3 raw bytes: 24 in
  // all.
  const QByteArray octets = Entier(7) + Chaine("abc") + Entier(-2) + Chaine("é") + QByteArray("\x01\x02\x03", 3);
  for (bool avecLot : {false, true}) {
    SCOPED_TRACE(avecLot);
    TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(octets);
    TStream* flux = l->GetStream();
    {
      std::optional<TBinaryFormatter::TLot> lot;
      // The lot is made only in the second pass, so both passes run the same reads with and
      // without it.
      if (avecLot) lot.emplace(l->CommeFormatter());
      int32_t i = 0;
      QString t;
      uint8_t o[2] = {};
      EXPECT_EQ(l->ReadInteger(i), 4);
      EXPECT_EQ(i, 7);
      EXPECT_EQ(l->ReadString(t), 7);
      EXPECT_EQ(t, QStringLiteral("abc"));
      // Asked in the middle: the stream is where the formatter is; moved back, it is followed.
      EXPECT_EQ(l->GetStream()->pos(), 11);
      // After the stream is moved back to 0, the next read follows it and gets 7 again.
      l->GetStream()->seek(0);
      EXPECT_EQ(l->ReadInteger(i), 4);
      EXPECT_EQ(i, 7);
      l->GetStream()->seek(11);
      EXPECT_EQ(l->ReadInteger(i), 4);
      EXPECT_EQ(i, -2);
      EXPECT_EQ(l->ReadString(t), 6);
      EXPECT_EQ(t, QString::fromUtf8("é"));
      // Two of the three raw bytes are read; the one byte left is too short for the Integer that
      // follows.
      EXPECT_EQ(l->ReadBytes(o, 2), 2);
      EXPECT_EQ(o[1], 2);
      // A short read raises inside the lot as outside.
      EXPECT_THROW(l->ReadInteger(i), EReadError);
    }
    // Once the lot ends, the stream stands at 24: the failed Integer read also consumed the last
    // byte.
    EXPECT_EQ(flux->pos(), octets.size());
    l->Liberer();
  }
  // Raising out of a lot still sets the position.
  TBinaryFormatter* l = LecteurSur<TBinaryFormatter>(Entier(1) + Entier(2));
  QBuffer* tampon = qobject_cast<QBuffer*>(l->GetStream());
  try {
    // The lot is left by an unrelated exception after one Integer. Its end still sets the buffer
    // to 4.
    TBinaryFormatter::TLot lot(l->CommeFormatter());
    int32_t i = 0;
    l->ReadInteger(i);
    throw std::runtime_error("sortie");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(tampon->pos(), 4);
  l->Liberer();
}

// Written in a lot, the buffer holds exactly the bytes written once the lot ends (the room made
// ahead goes); lots nest; over a formatter that is not binary, or none, a lot does nothing.
TEST_F(Formatteur, LotDEcrituresEtLotsSansEffet) {
  QBuffer tampon;
  tampon.open(QIODevice::ReadWrite);
  TFormateurEssai<TBinaryFormatter> e(TEncoding::UTF8, true, &tampon, false);
  {
    // An outer lot holds 1000 nested inner lots. Each inner one writes an Integer and a short
    // string.
    TBinaryFormatter::TLot lot(e->CommeFormatter());
    for (int32_t i = 0; i < 1000; ++i) {
      TBinaryFormatter::TLot interieur(e->CommeFormatter());
      e->WriteInteger(i);
      e->WriteString(QStringLiteral("v%1").arg(i));
    }
  }
  // When the outer lot ends, position and size match, and the buffer's storage is no larger than
  // its data.
  EXPECT_EQ(tampon.pos(), tampon.size());
  EXPECT_EQ(tampon.buffer().size(), tampon.size());
  tampon.seek(0);
  TFormateurEssai<TBinaryFormatter> l(TEncoding::UTF8, true, &tampon, false);
  // The whole stream is read back inside one lot. Each value must match the write order.
  TBinaryFormatter::TLot lot(l->CommeFormatter());
  for (int32_t i = 0; i < 1000; ++i) {
    int32_t n = -1;
    QString t;
    l->ReadInteger(n);
    l->ReadString(t);
    ASSERT_EQ(n, i);
    ASSERT_EQ(t, QStringLiteral("v%1").arg(i));
  }

  // A lot over no formatter does nothing.
  TBinaryFormatter::TLot sansFormatter(nullptr);
  QBuffer texte;
  texte.open(QIODevice::ReadWrite);
  TFormateurEssai<TFormateurTexte> f(TEncoding::UTF8, QString(), QString(), false, &texte, true);
  // A lot over a text formatter does nothing either: the text formatter's write leaves the
  // buffer's position at its end.
  TBinaryFormatter::TLot surTexte(f->CommeFormatter());
  f->WriteInteger(5);
  EXPECT_EQ(texte.pos(), texte.size());
}

// A descendant keeps its own reads in a lot: no value goes around its ReadBytes.
TEST_F(Formatteur, LotGardeLesLecturesDUnDescendant) {
  // The stream holds two Integers and a Byte, three fixed-size reads in all.
  TFormatteurCompteur* l = LecteurSur<TFormatteurCompteur>(Entier(3) + Entier(4) + QByteArray("\x05", 1));
  {
    TBinaryFormatter::TLot lot(l->CommeFormatter());
    int32_t i = 0;
    uint8_t o = 0;
    l->ReadInteger(i);
    l->ReadInteger(i);
    l->ReadByte(o);
    EXPECT_EQ(o, 5);
  }
  // Three reads gave three ReadBytes calls, so the lot kept the subclass's override in the path.
  EXPECT_EQ(l->Appels, 3);
  l->Liberer();
}
