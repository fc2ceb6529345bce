/*
 * Checks the parameter serialisers that turn typed values into bytes and back. CreerSerialisateur
 * picks a serialiser class from a declared type's kind, and the tests check both that choice and
 * its size. Values go through EcrireValeur and LireValeur: a container comes from the serialiser,
 * is filled or read, and every byte must be consumed. Both binary formatters are used, and the
 * results are compared with the Python generator's vectors. Serialisers themselves travel as
 * objects and are read back, with a context supplying tables by name. Further tests cover record
 * layout analysis, ownership of objects and shared array blocks, refusal of truncated or hostile
 * streams, and the text trace form.
 */
#include "aide_formatteur.h"
#include "fichier_base.h"
#include "formatteur_binaire.h"
#include "formatteur_texte.h"
#include "serialiseurs.h"
#include "table_client_serveur.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstddef>
#include <functional>
#include <set>

namespace {

// Missing names give an empty array, which the tests rule out with ASSERT_FALSE before comparing.
const QMap<QString, QByteArray>& VecteursSerialiseurs() { return VecteursDe(QStringLiteral("vecteurs_serialiseurs.py")); }

// A serialisable object with one integer, counting its destructions.
int GDetruitsSerialiseurs = 0;
class TObjetEssaiSerialiseur : public TObjetSerialisable {
  ORB_CLASSE(TObjetEssaiSerialiseur)
 public:
  using TObjetSerialisable::TObjetSerialisable;
  int32_t FValeur = 0;
  // Writes the base part first, then FValeur as a longint; Deserialiser reads in that same order,
  // which the vectors fix.
  void Serialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Serialiser(AFormatter, AFormat);
    AFormatter->WriteLongint(FValeur);
  }
  void Deserialiser(IFormatter* AFormatter, TypeClasseFormatSerialisation AFormat) override {
    TObjetSerialisable::Deserialiser(AFormatter, AFormat);
    AFormatter->ReadLongint(FValeur);
  }

 protected:
  // Tests reset this counter and compare it afterwards, to prove each object made or read is freed
  // exactly once.
  ~TObjetEssaiSerialiseur() override { ++GDetruitsSerialiseurs; }
};
// Registers the class with its constructor, so a reader can make it from the class name found in
// the bytes.
ORB_DEFINIR_CLASSE(TObjetEssaiSerialiseur, TObjetSerialisable, &ConstruireObjet<TObjetEssaiSerialiseur>)

TObjetEssaiSerialiseur* NouvelObjet(int32_t AValeur) {
  // Declares the class's meta information before any object of it exists, so values holding one
  // can be written and read.
  DeclarerMetaInfoClasse<TObjetEssaiSerialiseur>();
  auto* o = Creer<TObjetEssaiSerialiseur>(false);
  o->FValeur = AValeur;
  return o;
}

// --- Declared types, with the sizes and offsets of the original 32-bit layout

// record A: Integer; B: string end (8 bytes)
const TypeChampInfo ChampsEssaiRecord[] = {{"A", 0, 0, &TypeInfoInteger}, {"B", 4, 0, &TypeInfoUnicodeString}};
// The third number of each field, filled with offsetof for ArticleSerialiseurs below, stays 0 here
// because no C++ struct backs these records.
const TypeInfoType TypeEssaiRecord{.Genre = TTypeKind::tkRecord, .Nom = "TEssaiRecord", .Taille = 8,
                                   .Champs = ChampsEssaiRecord, .NombreChamps = 2};
// record Code: Word; case Byte of 0: (X, Y: Integer); 1: (D: Double) end. The variant part is
// aligned on its largest field (8): X at 8, Y at 12, D at 8; 16 bytes in all.
const TypeChampInfo ChampsEssaiVariante[] = {{"Code", 0, 0, &TypeInfoWord},
                                             {"X", 8, 0, &TypeInfoInteger},
                                             {"Y", 12, 0, &TypeInfoInteger},
                                             {"D", 8, 0, &TypeInfoDouble}};
// AnalyseDesEnregistrements expects Code to span bytes 0 to 8 and the variant part to become one
// untyped 8-byte entry at 8.
const TypeInfoType TypeEssaiVariante{.Genre = TTypeKind::tkRecord, .Nom = "TEssaiVariante", .Taille = 16,
                                     .Champs = ChampsEssaiVariante, .NombreChamps = 4};
// record N: Byte; P: Pointer (no type information); T: array of string end: N at 0, P at 4, T at 8.
const TypeInfoType TypeTableauChaines{.Genre = TTypeKind::tkDynArray, .Nom = "TTableauChaines", .Taille = 4,
                                      .TypeElement = &TypeInfoUnicodeString};
// P has no type information, so it travels as 4 raw bytes, the gap up to T at 8.
const TypeChampInfo ChampsEssaiImbrique[] = {
    {"N", 0, 0, &TypeInfoByte}, {"P", 4, 0, nullptr}, {"T", 8, 0, &TypeTableauChaines}};
const TypeInfoType TypeEssaiImbrique{.Genre = TTypeKind::tkRecord, .Nom = "TEssaiImbrique", .Taille = 12,
                                     .Champs = ChampsEssaiImbrique, .NombreChamps = 3};
// A dynamic array occupies 4 bytes in the declared layout.
const TypeInfoType TypeTableauEntiers{.Genre = TTypeKind::tkDynArray, .Nom = "TTableauEntiers", .Taille = 4,
                                      .TypeElement = &TypeInfoInteger};
// Elements of 6 bytes without type information.
const TypeInfoType ElementBrut6{.Genre = TTypeKind::tkUnknown, .Nom = "", .Taille = 6};
// Its elements have no type, so the element serialiser is raw with their 6 bytes.
const TypeInfoType TypeTableauBrut{.Genre = TTypeKind::tkDynArray, .Nom = "TTableauBrut", .Taille = 4,
                                   .TypeElement = &ElementBrut6};
// Three words of 2 bytes each, 6 bytes in all.
const TypeInfoType TypeFixe3Word{.Genre = TTypeKind::tkArray, .Nom = "TFixe3Word", .Taille = 6,
                                 .TypeElement = &TypeInfoWord, .NombreDimensions = 1, .NombreElements = 3};
// No element type, so the whole array is expected to become 12 raw bytes.
const TypeInfoType TypeFixeSansType{.Genre = TTypeKind::tkArray, .Nom = "TFixeSansType", .Taille = 12,
                                    .NombreDimensions = 1, .NombreElements = 3};
const TypeInfoType TypeEnsemble0_31{.Genre = TTypeKind::tkSet, .Nom = "TEnsemble0_31", .ValeurMin = 0, .ValeurMax = 31};
const TypeInfoType TypeEnsemble3_12{.Genre = TTypeKind::tkSet, .Nom = "TEnsemble3_12", .ValeurMin = 3, .ValeurMax = 12};
const TypeInfoType TypeEnsemble9_200{.Genre = TTypeKind::tkSet, .Nom = "TEnsemble9_200", .ValeurMin = 9, .ValeurMax = 200};
// An interface type carrying ISerialisateurParametre's GUID, against which read interfaces are
// checked.
const TypeInfoType TypeInterfaceSerialisateur{.Genre = TTypeKind::tkInterface, .Nom = "ISerialisateurParametre",
                                              .Taille = 4, .Guid = ISerialisateurParametre::IID};
// WideString gets its own serialiser class; the three kinds after it get none.
const TypeInfoType TypeWideString{.Genre = TTypeKind::tkWString, .Nom = "WideString", .Taille = 4};
const TypeInfoType TypeAnsiString{.Genre = TTypeKind::tkLString, .Nom = "AnsiString", .Taille = 4};
const TypeInfoType TypeVariant{.Genre = TTypeKind::tkVariant, .Nom = "Variant", .Taille = 16};
const TypeInfoType TypePointeur{.Genre = TTypeKind::tkPointer, .Nom = "Pointer", .Taille = 4};
// An AnsiString field leaves the whole record without a serialiser.
const TypeChampInfo ChampsAvecAnsi[] = {{"A", 0, 0, &TypeInfoInteger}, {"S", 4, 0, &TypeAnsiString}};
const TypeInfoType TypeAvecAnsi{.Genre = TTypeKind::tkRecord, .Nom = "TAvecAnsi", .Taille = 8,
                                .Champs = ChampsAvecAnsi, .NombreChamps = 2};
// The class type used for object parameters; it names the test class's descriptor.
const TypeInfoClasse TypeEssaiObjet("TObjetEssaiSerialiseur", &TObjetEssaiSerialiseur::DescripteurClasse);

// No collector is passed, so classes met in the type are reported nowhere.
TRef<ISerialisateurParametre> Serialisateur(const TypeInfoType* AType, const QString& ANom = QStringLiteral("P")) {
  return CreerSerialisateur(ANom, AType, false, nullptr);
}

TSerialisateurParametre* Impl(const TRef<ISerialisateurParametre>& AS) { return dynamic_cast<TSerialisateurParametre*>(AS.get()); }
// "nil" when no serialiser was made, so tables can list the refused types by name.
QString Classe(const TRef<ISerialisateurParametre>& AS) { return AS ? Impl(AS)->ClassType()->NomClasse() : QStringLiteral("nil"); }

// --- Writing and reading values

template <class F>
QByteArray EcrireValeur(ISerialisateurParametre* AS, const TValeurParametre& AValeur, bool AContenuSeul = false) {
  TFormateurEssai<F> f(TEncoding::UTF8, true);
  TGestionnaireConteneurs gestionnaire;
  auto c = AS->CreerConteneur(&gestionnaire, QStringLiteral("P"));
  // The value is copied into the container the serialiser made, so the writer sees the same form
  // as one read from bytes.
  AS->Copier(AValeur, c->FValeur, false);
  // AContenuSeul leaves out the framing the full form carries, e.g. an object's class name.
  AS->Ecrire(c.get(), f.Formatter(), AContenuSeul);
  return f.Octets();
}

// Reads a value into a container holding AInitiale; every byte must be read.
template <class F>
TValeurParametre LireValeur(ISerialisateurParametre* AS, const QByteArray& AOctets, bool AContenuSeul = false,
                            const TValeurParametre& AInitiale = {}) {
  F* lecteur = LecteurSur<F>(AOctets);
  TGestionnaireConteneurs gestionnaire;
  auto c = AS->CreerConteneur(&gestionnaire, QStringLiteral("P"));
  // Starting from AInitiale lets tests see what reading does to a value already held.
  c->FValeur = AInitiale;
  try {
    AS->Lire(c.get(), lecteur->CommeFormatter(), AContenuSeul);
  } catch (...) {
    // Freed before rethrowing, since the reader is not owned by anything else.
    lecteur->Liberer();
    throw;
  }
  // Any byte left unread fails the test, so an encoding longer than what the serialiser reads
  // cannot pass.
  EXPECT_EQ(lecteur->TCustomFormatter::GetStream()->bytesAvailable(), 0);
  lecteur->Liberer();
  return c->FValeur;
}

// Writes the object in full form through the interface path, class name first, which
// LireSerialisateur reads back.
template <class F>
QByteArray EcrireObjet(IInterface* AObjet) {
  TFormateurEssai<F> f(TEncoding::UTF8, true);
  f->EcrireInterface(AObjet, TFSComplet::Classe());
  return f.Octets();
}

template <class F>
TRef<ISerialisateurParametre> LireSerialisateur(const QByteArray& AOctets, IContexteSerialisation* AContexte = nullptr) {
  F* lecteur = LecteurSur<F>(AOctets);
  // The context must be set before reading, since a serialiser that refers to a table looks the
  // table up by name during the read.
  lecteur->SetContexte(AContexte);
  TRef<IInterface> lu;
  try {
    lu = lecteur->LireInterface(TFSComplet::Classe(), &TSerialisateurParametre::DescripteurClasse);
  } catch (...) {
    lecteur->Liberer();
    throw;
  }
  EXPECT_EQ(lecteur->TCustomFormatter::GetStream()->bytesAvailable(), 0);
  lecteur->Liberer();
  // Null when the object read is not a serialiser.
  return Supports<ISerialisateurParametre>(lu);
}

// Elements held directly, the form used for open arrays, records and fixed arrays.
TValeurParametre Entiers(std::initializer_list<int32_t> AValeurs) {
  TValeurParametre v;
  for (int32_t x : AValeurs) v.Elements.push_back(TValeurParametre::DepuisEntier(x));
  return v;
}

// The same elements held in a shared block, the form used for dynamic arrays.
TValeurParametre Dynamique(std::initializer_list<int32_t> AValeurs) {
  TValeurParametre v;
  v.Bloc = Creer<TBlocTableauDynamique>(Entiers(AValeurs).Elements);
  return v;
}

// Each word as 2 little-endian bytes, e.g. 258 gives 02 01.
TValeurParametre Mots(std::initializer_list<uint16_t> AValeurs) {
  TValeurParametre v;
  for (uint16_t x : AValeurs) {
    QByteArray o(2, '\0');
    o[0] = char(x & 0xFF);
    o[1] = char(x >> 8);
    v.Elements.push_back(TValeurParametre::DepuisOctets(o));
  }
  return v;
}

// --- A client/server table for article numbers: numbers 1, 2, 3 with identifiers 1, 4, 3.

struct ArticleSerialiseurs {
  uint32_t Ident = 0;
  int32_t Code = 0;
};
// Ident at byte 0 and Code at byte 4 in the declared layout, and at their offsetof positions in
// memory.
const TypeChampInfo ChampsArticleSerialiseurs[] = {{"Ident", 0, offsetof(ArticleSerialiseurs, Ident), &TypeInfoCardinal},
                                       {"Code", 4, offsetof(ArticleSerialiseurs, Code), &TypeInfoInteger}};
// TailleMemoire gives the C++ record's size, next to the declared Taille of 8.
const TypeInfoType TypeArticleSerialiseurs{.Genre = TTypeKind::tkRecord, .Nom = "ArticleSerialiseurs", .Taille = 8,
                               .TailleMemoire = sizeof(ArticleSerialiseurs), .Champs = ChampsArticleSerialiseurs, .NombreChamps = 2};
class TXiArticlesSerialiseurs : public TXiClientServeur<ArticleSerialiseurs> {
 public:
  TXiArticlesSerialiseurs() : TXiClientServeur(&TypeArticleSerialiseurs) {
    // Articles 1, 2 and 3 are made with codes 10, 20 and 30; the second is then deleted and a
    // fourth made, which gives numbers 1, 2, 3 with identifiers 1, 4, 3.
    for (int32_t code : {10, 20, 30}) Creer(ArticleSerialiseurs{0, code});
    Supprimer(2);
    Creer(ArticleSerialiseurs{0, 40});
  }
  QString NomClasse() const override { return QStringLiteral("TXiArticlesSerialiseurs"); }
};

// One serialiser and one value for each golden vector.
struct CasValeur {
  const char* Nom;
  std::function<TRef<ISerialisateurParametre>()> Serialisateur;
  std::function<TValeurParametre()> Valeur;
};

std::vector<CasValeur> CasValeurs() {
  // "v_string" appears twice: the UnicodeString and WideString serialisers must produce the same
  // bytes. Entry 6 is the record case reused with the length-prefixed formatter below.
  return {
      {"v_raw", [] { return Serialisateur(&TypeInfoInteger); }, [] { return TValeurParametre::DepuisEntier(-5); }},
      {"v_string", [] { return Serialisateur(&TypeInfoUnicodeString); },
       [] { return TValeurParametre::DepuisChaine(QStringLiteral("héllo")); }},
      {"v_string", [] { return Serialisateur(&TypeWideString); },
       [] { return TValeurParametre::DepuisChaine(QStringLiteral("héllo")); }},
      {"v_interface_nil", [] { return Serialisateur(&TypeInterfaceSerialisateur); }, [] { return TValeurParametre{}; }},
      {"v_interface_raw3", [] { return Serialisateur(&TypeInterfaceSerialisateur); },
       [] {
         // A raw serialiser of 3 bytes serves as the interface value.
         TRef<ISerialisateurParametre> raw(Creer<TSerialisateurParametreRaw>(3));
         return TValeurParametre::DepuisInterface(raw.get());
       }},
      {"v_objet", [] { return Serialisateur(&TypeEssaiObjet); },
       [] { return TValeurParametre::DepuisObjet(NouvelObjet(42), true); }},
      {"v_record", [] { return Serialisateur(&TypeEssaiRecord, QStringLiteral("R")); },
       [] {
         TValeurParametre v;
         // The record's A and B, which the vector fixes as 7 and "abc".
         v.Elements = {TValeurParametre::DepuisEntier(7), TValeurParametre::DepuisChaine(QStringLiteral("abc"))};
         return v;
       }},
      {"v_dynamique3", [] { return Serialisateur(&TypeTableauEntiers); }, [] { return Dynamique({1, 2, 3}); }},
      {"v_dynamique_nil", [] { return Serialisateur(&TypeTableauEntiers); }, [] { return TValeurParametre{}; }},
      {"v_ouvert3", [] { return CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeInfoInteger, false, nullptr); },
       [] { return Entiers({1, 2, 3}); }},
      {"v_ouvert_vide", [] { return CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeInfoInteger, false, nullptr); },
       [] { return TValeurParametre{}; }},
      {"v_fixe3", [] { return Serialisateur(&TypeFixe3Word); }, [] { return Mots({1, 2, 3}); }},
      {"v_variante", [] { return Serialisateur(&TypeEssaiVariante, QStringLiteral("V")); },
       [] {
         TValeurParametre v;
         // The Code word 9, then the variant part as 8 raw bytes.
         v.Elements = {Mots({9}).Elements[0], TValeurParametre::DepuisOctets(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08"))};
         return v;
       }},
  };
}

}  // namespace

// Each serialiser's encoding of a value, read back and written again through both binary formats.
TEST(Serialiseurs, ValeursOctetsDeReferenceEtAllerRetour) {
  // Only the object case makes objects: it builds two values, at the two calls of cas.Valeur(),
  // and reads two back, so four destructions are expected in the end.
  GDetruitsSerialiseurs = 0;
  for (const CasValeur& cas : CasValeurs()) {
    SCOPED_TRACE(cas.Nom);
    TRef<ISerialisateurParametre> s = cas.Serialisateur();
    ASSERT_TRUE(s);
    const QByteArray attendu = VecteursSerialiseurs().value(QString::fromLatin1(cas.Nom));
    // An empty expectation would mean a missing vector, not an empty encoding.
    ASSERT_FALSE(attendu.isEmpty());
    EXPECT_EQ(EcrireValeur<TBinaryFormatter>(s.get(), cas.Valeur()).toHex(), attendu.toHex());
    const TValeurParametre lu = LireValeur<TBinaryFormatter>(s.get(), attendu);
    // Writing what was read gives the vector again, so reading loses nothing.
    EXPECT_EQ(EcrireValeur<TBinaryFormatter>(s.get(), lu).toHex(), attendu.toHex());
    // The length-prefixed variant reads what it writes.
    const QByteArray avecTaille = EcrireValeur<TBinaryFormatterWithSize>(s.get(), cas.Valeur());
    const TValeurParametre luAvecTaille = LireValeur<TBinaryFormatterWithSize>(s.get(), avecTaille);
    EXPECT_EQ(EcrireValeur<TBinaryFormatter>(s.get(), luAvecTaille).toHex(), attendu.toHex());
  }
  // Each object made or read was freed once, with the last value holding it.
  EXPECT_EQ(GDetruitsSerialiseurs, 4);
  // Two length-prefixed forms do have vectors: the record of entry 6 and the open array 1, 2, 3.
  EXPECT_EQ(EcrireValeur<TBinaryFormatterWithSize>(Serialisateur(&TypeEssaiRecord).get(),
                                                   CasValeurs()[6].Valeur()).toHex(),
            VecteursSerialiseurs().value("l_record").toHex());
  EXPECT_EQ(EcrireValeur<TBinaryFormatterWithSize>(
                CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeInfoInteger, false, nullptr).get(),
                Entiers({1, 2, 3})).toHex(),
            VecteursSerialiseurs().value("l_ouvert3").toHex());
}

// ArticleSerialiseurs numbers travel as identifiers; the table is found again by name in the reader's context.
TEST(Serialiseurs, NumeroArticleParIdentifiant) {
  TXiArticlesSerialiseurs table;
  // The table is named "Utilisateurs" in the serialiser's own content, which is how a reader finds
  // it again.
  TRef<ISerialisateurParametre> s(Creer<TSerialisateurNumeroArticle>(&table, QStringLiteral("Utilisateurs")));
  // Number 2 travels as its identifier, 4 in this table.
  EXPECT_EQ(EcrireValeur<TBinaryFormatter>(s.get(), TValeurParametre::DepuisCardinal(2)), VecteursSerialiseurs().value("v_article"));
  EXPECT_EQ(LireValeur<TBinaryFormatter>(s.get(), VecteursSerialiseurs().value("v_article")).Cardinal, 2u);
  EXPECT_EQ(EcrireValeur<TBinaryFormatter>(s.get(), TValeurParametre::DepuisCardinal(0)), VecteursSerialiseurs().value("v_article_nul"));
  // Zero travels as its own vector and replaces the number 3 held before the read.
  EXPECT_EQ(LireValeur<TBinaryFormatter>(s.get(), VecteursSerialiseurs().value("v_article_nul"), false,
                                         TValeurParametre::DepuisCardinal(3)).Cardinal,
            0u);
  // 0x63 is identifier 99, which no article has.
  EXPECT_THROW(LireValeur<TBinaryFormatter>(s.get(), QByteArray::fromHex("63000000")), EExceptionArticleInexistant);
  // Number 9 is not in the table.
  EXPECT_THROW(EcrireValeur<TBinaryFormatter>(s.get(), TValeurParametre::DepuisCardinal(9)), EExceptionArticleInexistant);

  EXPECT_EQ(EcrireObjetBinaire(s.get()), VecteursSerialiseurs().value("o_article"));
  TRef<TContexteSerialisation> contexte(Creer<TContexteSerialisation>());
  contexte->SetObjet(QStringLiteral("Utilisateurs"), &table);
  // The context maps "Utilisateurs" to the table, so the serialiser read back points at the very
  // same table.
  TRef<ISerialisateurParametre> lu = LireSerialisateur<TBinaryFormatter>(VecteursSerialiseurs().value("o_article"), contexte.get());
  ASSERT_TRUE(lu);
  EXPECT_EQ(dynamic_cast<TSerialisateurNumeroArticle*>(lu.get())->Table(), &table);
  EXPECT_EQ(LireValeur<TBinaryFormatter>(lu.get(), VecteursSerialiseurs().value("v_article")).Cardinal, 2u);
  // Without a context the serialiser knows no table and refuses to carry numbers.
  TRef<ISerialisateurParametre> sansTable = LireSerialisateur<TBinaryFormatter>(VecteursSerialiseurs().value("o_article"));
  // Writing through a serialiser without a table throws Exception.
  EXPECT_THROW(EcrireValeur<TBinaryFormatter>(sansTable.get(), TValeurParametre::DepuisCardinal(2)), Exception);
}

// Each serialiser as an object: its class name and own content, read back and written again.
TEST(Serialiseurs, ContenuPropreOctetsDeReference) {
  TXiArticlesSerialiseurs table;
  struct Cas {
    const char* Nom;
    TRef<ISerialisateurParametre> S;
  };
  const Cas cas[] = {
      {"o_raw4", Serialisateur(&TypeInfoInteger)},
      {"o_string", Serialisateur(&TypeInfoUnicodeString)},
      {"o_widestring", Serialisateur(&TypeWideString)},
      {"o_object", Serialisateur(&TypeEssaiObjet)},
      {"o_interface", Serialisateur(&TypeInterfaceSerialisateur)},
      {"o_record", Serialisateur(&TypeEssaiRecord, QStringLiteral("R"))},
      {"o_dynamique", Serialisateur(&TypeTableauChaines)},
      {"o_ouvert", CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeInfoInteger, false, nullptr)},
      {"o_fixe", Serialisateur(&TypeFixe3Word)},
      {"o_article", TRef<ISerialisateurParametre>(Creer<TSerialisateurNumeroArticle>(&table, QStringLiteral("Utilisateurs")))},
      {"o_variante", Serialisateur(&TypeEssaiVariante, QStringLiteral("V"))},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Nom);
    const QByteArray attendu = VecteursSerialiseurs().value(QString::fromLatin1(c.Nom));
    ASSERT_FALSE(attendu.isEmpty());
    ASSERT_TRUE(c.S);
    // The class name and own content must equal the vector.
    EXPECT_EQ(EcrireObjetBinaire(c.S.get()).toHex(), attendu.toHex());
    TRef<ISerialisateurParametre> lu = LireSerialisateur<TBinaryFormatter>(attendu);
    ASSERT_TRUE(lu);
    // The size survives the round trip as well as the bytes.
    EXPECT_EQ(lu->GetTaille(), c.S->GetTaille());
    EXPECT_EQ(EcrireObjetBinaire(lu.get()).toHex(), attendu.toHex());
    // Through the length-prefixed formatter too, the serialiser read back writes the vector's
    // plain form.
    TRef<ISerialisateurParametre> luAvecTaille =
        LireSerialisateur<TBinaryFormatterWithSize>(EcrireObjet<TBinaryFormatterWithSize>(c.S.get()));
    ASSERT_TRUE(luAvecTaille);
    EXPECT_EQ(EcrireObjetBinaire(luAvecTaille.get()).toHex(), attendu.toHex());
  }
  // A record serialiser read from a peer carries values exactly as the one built here.
  TRef<ISerialisateurParametre> lu = LireSerialisateur<TBinaryFormatter>(VecteursSerialiseurs().value("o_record"));
  // The record serialiser read from the vector reads "abc" as the second field of the value
  // vector.
  EXPECT_EQ(LireValeur<TBinaryFormatter>(lu.get(), VecteursSerialiseurs().value("v_record")).Elements.at(1).Chaine,
            QStringLiteral("abc"));
}

// Type kinds to serialisers, with the declared sizes of the original layout.
TEST(Serialiseurs, CreerSerialisateurParGenre) {
  struct Cas {
    const TypeInfoType* Type;
    const char* Classe;
    int32_t Taille;
  };
  // Char takes 2 bytes and Extended 10; ShortString, AnsiString, Variant and Pointer get no
  // serialiser.
  const Cas cas[] = {
      {&TypeInfoInteger, "TSerialisateurParametreRaw", 4},
      {&TypeInfoWord, "TSerialisateurParametreRaw", 2},
      {&TypeInfoBoolean, "TSerialisateurParametreRaw", 1},
      {&TypeInfoChar, "TSerialisateurParametreRaw", 2},
      {&TypeInfoTDateTime, "TSerialisateurParametreRaw", 8},
      {&TypeInfoExtended, "TSerialisateurParametreRaw", 10},
      {&TypeInfoSingle, "TSerialisateurParametreRaw", 4},
      {&TypeInfoInt64, "TSerialisateurParametreRaw", 8},
      {&TypeInfoByte, "TSerialisateurParametreRaw", 1},
      {&TypeEnsemble0_31, "TSerialisateurParametreRaw", 4},
      {&TypeEnsemble3_12, "TSerialisateurParametreRaw", 2},
      {&TypeEnsemble9_200, "TSerialisateurParametreRaw", 25},
      {&TypeInfoUnicodeString, "TSerialisateurParametreString", 4},
      {&TypeWideString, "TSerialisateurParametreWideString", 4},
      {&TypeInterfaceSerialisateur, "TSerialisateurParametreInterface", 4},
      {&TypeEssaiObjet, "TSerialisateurParametreObject", 4},
      {&TypeInfoTObject, "TSerialisateurParametreObject", 4},
      {&TypeTableauChaines, "TSerialisateurParametreTableauDynamique", 4},
      {&TypeFixe3Word, "TSerialisateurParametreTableauTailleFixe", 6},
      {&TypeFixeSansType, "TSerialisateurParametreRaw", 12},
      {&TypeEssaiRecord, "TSerialisateurParametreRecord", 8},
      {&TypeEssaiVariante, "TSerialisateurParametreRecord", 16},
      {&TypeEssaiImbrique, "TSerialisateurParametreRecord", 12},
      {&TypeInfoShortString, "nil", 0},
      {&TypeAnsiString, "nil", 0},
      {&TypeVariant, "nil", 0},
      {&TypePointeur, "nil", 0},
      // A record with a field that cannot travel cannot travel either.
      {&TypeAvecAnsi, "nil", 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Type->Nom);
    TRef<ISerialisateurParametre> s = Serialisateur(c.Type);
    EXPECT_EQ(Classe(s), QString::fromLatin1(c.Classe));
    if (s) {
      EXPECT_EQ(s->GetTaille(), c.Taille);
    }
  }
  // An open array reports 8 bytes, where a dynamic array reports 4.
  EXPECT_EQ(CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeInfoInteger, false, nullptr)->GetTaille(), 8);
  // Elements that cannot travel leave the open array without a serialiser.
  EXPECT_FALSE(CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeAnsiString, false, nullptr));
  // Elements without type information: raw bytes of their size.
  TRef<ISerialisateurParametre> brut = Serialisateur(&TypeTableauBrut);
  // The dynamic-array serialiser derives from TSerialisateurParametreTableau, which exposes its
  // element serialiser.
  auto* tableau = dynamic_cast<TSerialisateurParametreTableau*>(brut.get());
  ASSERT_TRUE(tableau);
  EXPECT_EQ(tableau->SerialisateurElements()->GetTaille(), 6);
}

// Fields, offsets and sizes of records, worked out by hand from the original layout.
TEST(Serialiseurs, AnalyseDesEnregistrements) {
  struct Entree {
    const char* Nom;
    int32_t Offset;
    int32_t Taille;
    bool AvecType;
  };
  struct Cas {
    const TypeInfoType* Type;
    std::vector<Entree> Entrees;
  };
  // Each size runs from a field's offset to the next one, or to the record's end. N, a Byte, gets
  // 4 because P starts at 4. Code gets 8 because the variant part starts at 8. X, Y and D merge
  // into one untyped entry named after the record.
  const Cas cas[] = {
      {&TypeEssaiRecord, {{"A", 0, 4, true}, {"B", 4, 4, true}}},
      {&TypeEssaiVariante, {{"Code", 0, 8, true}, {"PartieVariableTEssaiVariante", 8, 8, false}}},
      {&TypeEssaiImbrique, {{"N", 0, 4, true}, {"P", 4, 4, false}, {"T", 8, 4, true}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.Type->Nom);
    const TypeInfoEnregistrement analyse = AnalyserChampsEnregistrement(c.Type);
    EXPECT_EQ(analyse.TailleTotale, c.Type->Taille);
    ASSERT_EQ(analyse.InfoChamps.size(), c.Entrees.size());
    for (std::size_t i = 0; i < c.Entrees.size(); ++i) {
      EXPECT_EQ(analyse.InfoChamps[i].Nom, QString::fromLatin1(c.Entrees[i].Nom));
      EXPECT_EQ(analyse.InfoChamps[i].Offset, c.Entrees[i].Offset);
      EXPECT_EQ(analyse.InfoChamps[i].Taille, c.Entrees[i].Taille);
      // Only fields with type information keep a pointer to it; the variant part and P have none.
      EXPECT_EQ(analyse.InfoChamps[i].PtrInfoChamp != nullptr, c.Entrees[i].AvecType);
    }
  }

  // The record serialiser: full names, offsets as positions, serialisers by field.
  TRef<ISerialisateurParametre> s = Serialisateur(&TypeEssaiImbrique, QStringLiteral("R"));
  auto* record = dynamic_cast<TSerialisateurParametreRecord*>(s.get());
  ASSERT_TRUE(record);
  const struct {
    const char* NomComplet;
    int32_t Position;
    const char* Classe;
    int32_t Taille;
  } champs[] = {{"R.N", 0, "TSerialisateurParametreRaw", 1},
                {"R.P", 4, "TSerialisateurParametreRaw", 4},
                {"R.T", 8, "TSerialisateurParametreTableauDynamique", 4}};
  ASSERT_EQ(record->Champs()->Nombre(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    TInfoParametreServiceInvocable* champ = record->Champs()->GetIemeParametre(i);
    EXPECT_EQ(champ->NomComplet, QString::fromLatin1(champs[i].NomComplet));
    EXPECT_EQ(champ->Position, champs[i].Position);
    EXPECT_EQ(Classe(champ->Serialisateur), QString::fromLatin1(champs[i].Classe));
    EXPECT_EQ(champ->Serialisateur->GetTaille(), champs[i].Taille);
  }
  // Dotted look-ups, the first component without case; array elements by any name without dot.
  EXPECT_EQ(s->GetInfoSousParametre(QStringLiteral("t")), record->Champs()->GetIemeParametre(2));
  // An array's element entry is found under any name after the dot, here "Elements".
  TInfoParametreServiceInvocable* elements = s->GetInfoSousParametre(QStringLiteral("T.Elements"));
  ASSERT_TRUE(elements);
  EXPECT_EQ(elements->Nom, QStringLiteral("Elements"));
  EXPECT_EQ(elements->NomComplet, QStringLiteral("R.T.Elements"));
  EXPECT_EQ(Classe(elements->Serialisateur), QStringLiteral("TSerialisateurParametreString"));
  EXPECT_EQ(s->GetInfoSousParametre(QStringLiteral("Z")), nullptr);
  // N is raw and has no sub-parameters, so a dotted name under it finds nothing.
  EXPECT_EQ(s->GetInfoSousParametre(QStringLiteral("N.X")), nullptr);
  TInfosParametresParNomComplet parNom;
  s->EnregistrerSousParametres(&parNom);
  // N, P, T and T.Elements: four entries.
  EXPECT_EQ(parNom.Nombre(), 4u);
  EXPECT_EQ(parNom.Chercher(QStringLiteral("R.T.Elements")), elements);
}

// Every class met as a parameter type is handed to the collector.
TEST(Serialiseurs, ClassesCollectees) {
  struct TCollecteur : IInfosADeclarer {
    std::vector<TClasse> Appels;
    void AjouterClasse(TClasse AClasse) override { Appels.push_back(AClasse); }
  } collecteur;
  const TypeInfoType tableau{.Genre = TTypeKind::tkDynArray, .Nom = "TTableauObjets", .Taille = 4,
                             .TypeElement = &TypeEssaiObjet};
  // The object type reports its class.
  EXPECT_TRUE(CreerSerialisateur(QStringLiteral("A"), &TypeEssaiObjet, false, &collecteur));
  // An array of objects reports the element class.
  EXPECT_TRUE(CreerSerialisateur(QStringLiteral("B"), &tableau, false, &collecteur));
  EXPECT_TRUE(CreerSerialisateur(QStringLiteral("C"), &TypeInfoTObject, false, &collecteur));
  // TObject reports nothing, hence two calls for the three serialisers.
  ASSERT_EQ(collecteur.Appels.size(), 2u);
  EXPECT_EQ(collecteur.Appels[0], &TObjetEssaiSerialiseur::DescripteurClasse);
  EXPECT_EQ(collecteur.Appels[1], &TObjetEssaiSerialiseur::DescripteurClasse);
}

// Interfaces and objects: content only, refused classes, ownership of what is read.
TEST(Serialiseurs, InterfacesEtObjets) {
  GDetruitsSerialiseurs = 0;
  TRef<ISerialisateurParametre> interfaces = Serialisateur(&TypeInterfaceSerialisateur);
  TRef<ISerialisateurParametre> objets = Serialisateur(&TypeEssaiObjet);
  // Content only: nil writes nothing and reads nothing.
  EXPECT_TRUE(EcrireValeur<TBinaryFormatter>(interfaces.get(), {}, true).isEmpty());
  EXPECT_TRUE(EcrireValeur<TBinaryFormatter>(objets.get(), {}, true).isEmpty());
  EXPECT_FALSE(LireValeur<TBinaryFormatter>(objets.get(), {}, true).Objet);
  // Content only: an existing object's content travels without its class name.
  EXPECT_EQ(EcrireValeur<TBinaryFormatter>(objets.get(), TValeurParametre::DepuisObjet(NouvelObjet(42), true), true),
            VecteursSerialiseurs().value("v_objet_contenu"));
  {
    TValeurParametre existant = TValeurParametre::DepuisObjet(NouvelObjet(1), true);
    // Reading content into an existing object fills that object in place: the same pointer comes
    // back, now holding 42.
    TValeurParametre lu = LireValeur<TBinaryFormatter>(objets.get(), VecteursSerialiseurs().value("v_objet_contenu"), true, existant);
    EXPECT_EQ(lu.EnObjet(), existant.EnObjet());
    EXPECT_EQ(static_cast<TObjetEssaiSerialiseur*>(existant.EnObjet())->FValeur, 42);
  }
  // Two objects are freed: the 42 written above and the one made for the read.
  EXPECT_EQ(GDetruitsSerialiseurs, 2);

  // An interface of a peer that lacks the parameter's GUID is dropped: the value stays.
  TRef<ISerialisateurParametre> autre(Creer<TSerialisateurParametreInterface>(IContexteSerialisation::IID));
  TRef<ISerialisateurParametre> garde(Creer<TSerialisateurParametreRaw>(1));
  TValeurParametre initiale = TValeurParametre::DepuisInterface(garde.get());
  // The refused interface leaves the initial value untouched.
  EXPECT_EQ(LireValeur<TBinaryFormatter>(autre.get(), VecteursSerialiseurs().value("v_interface_raw3"), false, initiale).Interface.get(),
            initiale.Interface.get());
  // A nil interface in the bytes still clears the value.
  EXPECT_FALSE(LireValeur<TBinaryFormatter>(autre.get(), VecteursSerialiseurs().value("v_interface_nil"), false, initiale).Interface);
  // The same bytes read through a serialiser expecting ISerialisateurParametre are accepted, and
  // the result is a 3-byte raw serialiser.
  TValeurParametre accepte = LireValeur<TBinaryFormatter>(interfaces.get(), VecteursSerialiseurs().value("v_interface_raw3"), false, initiale);
  ASSERT_TRUE(accepte.Interface);
  EXPECT_EQ(Supports<ISerialisateurParametre>(accepte.Interface)->GetTaille(), 3);

  // An object read replaces the one held, which is freed; copies share one object, freed once.
  GDetruitsSerialiseurs = 0;
  {
    TValeurParametre copie;
    {
      TValeurParametre lu = LireValeur<TBinaryFormatter>(objets.get(), VecteursSerialiseurs().value("v_objet"), false,
                                                         TValeurParametre::DepuisObjet(NouvelObjet(5), true));
      // The object 5 held before the read is freed as soon as the read one replaces it.
      EXPECT_EQ(GDetruitsSerialiseurs, 1);
      EXPECT_EQ(static_cast<TObjetEssaiSerialiseur*>(lu.EnObjet())->FValeur, 42);
      // The copy shares the object, so clearing lu frees nothing and the count stays 1.
      objets->Copier(lu, copie, true);
      objets->Vider(lu, true);
      EXPECT_EQ(GDetruitsSerialiseurs, 1);
    }
    EXPECT_EQ(static_cast<TObjetEssaiSerialiseur*>(copie.EnObjet())->FValeur, 42);
  }
  // The shared object goes with the copy, the last value holding it.
  EXPECT_EQ(GDetruitsSerialiseurs, 2);
}

// A dynamic-array block shared by two values outlives the first cleared and goes with the last.
// record A: Integer; T: array of string; R: array of TEssaiRecord; I: TEssaiImbrique end: A at 0,
// T at 4, R at 8, I at 12 (the nested record's own array at 20); 24 bytes in all.
const TypeInfoType TypeTableauRecords{.Genre = TTypeKind::tkDynArray, .Nom = "TTableauRecords", .Taille = 4,
                                      .TypeElement = &TypeEssaiRecord};
const TypeChampInfo ChampsAvecTableaux[] = {{"A", 0, 0, &TypeInfoInteger},
                                            {"T", 4, 0, &TypeTableauChaines},
                                            {"R", 8, 0, &TypeTableauRecords},
                                            {"I", 12, 0, &TypeEssaiImbrique}};
const TypeInfoType TypeAvecTableaux{.Genre = TTypeKind::tkRecord, .Nom = "TAvecTableaux", .Taille = 24,
                                    .Champs = ChampsAvecTableaux, .NombreChamps = 4};

TValeurParametre Chaines(std::initializer_list<const char*> AValeurs) {
  std::vector<TValeurParametre> e;
  for (const char* c : AValeurs) e.push_back(TValeurParametre::DepuisChaine(QString::fromUtf8(c)));
  TValeurParametre v;
  // An empty list leaves Bloc null, the same as a nil array.
  if (!e.empty()) v.Bloc = Creer<TBlocTableauDynamique>(std::move(e));
  return v;
}

TValeurParametre EssaiRecord(int32_t A, const char* B) {
  TValeurParametre v;
  v.Elements = {TValeurParametre::DepuisEntier(A), TValeurParametre::DepuisChaine(QString::fromUtf8(B))};
  return v;
}

// Dynamic arrays inside records, nested records and arrays of records: the record's bytes are its
// fields' own encodings one after the other, and reading them back gives every element whole.
TEST(Serialiseurs, TableauxDynamiquesDansLesRecordsAllerRetour) {
  TValeurParametre imbrique;
  // N as one byte 0x2A, P as 4 zero bytes, and T as three strings.
  imbrique.Elements = {TValeurParametre::DepuisOctets(QByteArray(1, '\x2A')), TValeurParametre::DepuisOctets(QByteArray(4, '\0')),
                       Chaines({"un", "deux", "trois"})};
  TValeurParametre records;
  records.Bloc = Creer<TBlocTableauDynamique>(std::vector<TValeurParametre>{EssaiRecord(1, "é"), EssaiRecord(-2, ""),
                                                                            EssaiRecord(300, "fin")});
  struct Cas {
    const char* Nom;
    TValeurParametre Valeur;
  };
  TValeurParametre plein;
  plein.Elements = {TValeurParametre::DepuisEntier(7), Chaines({"a", "héllo", ""}), records, imbrique};
  TValeurParametre vides;
  // Empty arrays, nil arrays, and a nested record whose own array is empty.
  vides.Elements = {TValeurParametre::DepuisEntier(-1), Chaines({}), TValeurParametre{},
                    TValeurParametre{}};
  vides.Elements.back().Elements = {TValeurParametre::DepuisOctets(QByteArray(1, '\0')),
                                    TValeurParametre::DepuisOctets(QByteArray(4, '\0')), Chaines({})};
  for (const Cas& c : {Cas{"plein", plein}, Cas{"vides", vides}}) {
    SCOPED_TRACE(c.Nom);
    TRef<ISerialisateurParametre> s = Serialisateur(&TypeAvecTableaux, QStringLiteral("R"));
    // The record's bytes must equal its four fields' encodings laid end to end.
    const QByteArray octets = EcrireValeur<TBinaryFormatter>(s.get(), c.Valeur);
    // The oracle: each field written alone by its own serialiser.
    QByteArray attendu;
    const TypeInfoType* types[] = {&TypeInfoInteger, &TypeTableauChaines, &TypeTableauRecords, &TypeEssaiImbrique};
    for (int i = 0; i < 4; ++i)
      attendu += EcrireValeur<TBinaryFormatter>(Serialisateur(types[i]).get(), c.Valeur.Elements[std::size_t(i)]);
    EXPECT_EQ(octets.toHex(), attendu.toHex());
    for (const bool avecTaille : {false, true}) {
      const QByteArray ecrits = avecTaille ? EcrireValeur<TBinaryFormatterWithSize>(s.get(), c.Valeur) : octets;
      // The plain and the length-prefixed forms are each read back and compared field by field.
      const TValeurParametre lu = avecTaille ? LireValeur<TBinaryFormatterWithSize>(s.get(), ecrits)
                                             : LireValeur<TBinaryFormatter>(s.get(), ecrits);
      ASSERT_EQ(lu.Elements.size(), 4u);
      EXPECT_EQ(lu.Elements[0].EnEntier(), c.Valeur.Elements[0].EnEntier());
      const auto chaines = [](const TValeurParametre& V) {
        QStringList r;
        if (V.Bloc)
          for (const TValeurParametre& e : V.Bloc->Elements) r << e.Chaine;
        return r;
      };
      EXPECT_EQ(chaines(lu.Elements[1]), chaines(c.Valeur.Elements[1]));
      const auto recordsLus = [](const TValeurParametre& V) {
        QStringList r;
        if (V.Bloc)
          for (const TValeurParametre& e : V.Bloc->Elements)
            r << QString::number(e.Elements.at(0).EnEntier()) + QLatin1Char('|') + e.Elements.at(1).Chaine;
        return r;
      };
      EXPECT_EQ(recordsLus(lu.Elements[2]), recordsLus(c.Valeur.Elements[2]));
      // The nested record comes back with its three fields; N's byte and T's strings are checked.
      ASSERT_EQ(lu.Elements[3].Elements.size(), 3u);
      EXPECT_EQ(lu.Elements[3].Elements[0].Octets, c.Valeur.Elements[3].Elements[0].Octets);
      EXPECT_EQ(chaines(lu.Elements[3].Elements[2]), chaines(c.Valeur.Elements[3].Elements[2]));
      // Written again, the same bytes.
      EXPECT_EQ(EcrireValeur<TBinaryFormatter>(s.get(), lu).toHex(), octets.toHex());
    }
  }
  // The declared size, 24, is reported whatever the values.
  EXPECT_EQ(Serialisateur(&TypeAvecTableaux)->GetTaille(), 24);
}

TEST(Serialiseurs, BlocDynamiquePartage) {
  GDetruitsSerialiseurs = 0;
  const TypeInfoType tableau{.Genre = TTypeKind::tkDynArray, .Nom = "TTableauObjets", .Taille = 4,
                             .TypeElement = &TypeEssaiObjet};
  TRef<ISerialisateurParametre> s = Serialisateur(&tableau);
  TValeurParametre a;
  a.Bloc = Creer<TBlocTableauDynamique>(std::vector<TValeurParametre>{TValeurParametre::DepuisObjet(NouvelObjet(1), true),
                                                                      TValeurParametre::DepuisObjet(NouvelObjet(2), true)});
  TValeurParametre b;
  // Copying shares the block and does not duplicate it.
  s->Copier(a, b, true);
  EXPECT_EQ(a.Bloc.get(), b.Bloc.get());
  s->Vider(a, true);
  EXPECT_FALSE(a.Bloc);
  // Clearing a releases only a's hold, so neither object is freed yet.
  EXPECT_EQ(GDetruitsSerialiseurs, 0);
  ASSERT_EQ(b.Bloc->Elements.size(), 2u);
  s->Vider(b, true);
  // Clearing the last holder frees the block and both objects in it.
  EXPECT_EQ(GDetruitsSerialiseurs, 2);
}

// Hostile and short streams are refused before anything is reserved, whatever the place.
TEST(Serialiseurs, EntreesTronqueesOuHostilesRefusees) {
  // Every strict prefix of every value and of every serialiser.
  for (const CasValeur& cas : CasValeurs()) {
    SCOPED_TRACE(cas.Nom);
    TRef<ISerialisateurParametre> s = cas.Serialisateur();
    const QByteArray octets = VecteursSerialiseurs().value(QString::fromLatin1(cas.Nom));
    // Every strict prefix of a value's vector must throw, at whatever point it stops.
    for (qsizetype n = 0; n < octets.size(); ++n) EXPECT_ANY_THROW(LireValeur<TBinaryFormatter>(s.get(), octets.left(n)));
  }
  for (const char* nom : {"o_raw4", "o_interface", "o_record", "o_dynamique", "o_ouvert", "o_fixe", "o_variante"}) {
    SCOPED_TRACE(nom);
    const QByteArray octets = VecteursSerialiseurs().value(QString::fromLatin1(nom));
    // Every strict prefix of a serialiser's own encoding must throw as well.
    for (qsizetype n = 0; n < octets.size(); ++n) EXPECT_ANY_THROW(LireSerialisateur<TBinaryFormatter>(octets.left(n)));
  }

  auto hex = [](const char* AHex) { return QByteArray::fromHex(AHex); };
  TRef<ISerialisateurParametre> dynamique = Serialisateur(&TypeTableauEntiers);
  TRef<ISerialisateurParametre> ouvert = CreerSerialisateurTableauOuvert(QStringLiteral("P"), &TypeInfoInteger, false, nullptr);
  TRef<ISerialisateurParametre> chaines = Serialisateur(&TypeTableauChaines);
  const struct {
    const char* Cas;
    ISerialisateurParametre* S;
    QByteArray Octets;
  } valeurs[] = {
      {"longueur enorme", dynamique.get(), hex("ffffff7f01000000")},
      {"longueur negative", dynamique.get(), hex("feffffff")},
      {"plus d'elements que d'octets", dynamique.get(), hex("0300000001000000020000000300")},
      {"chaines: longueur enorme", chaines.get(), hex("ffffff7f00000000")},
      {"dernier indice -2", ouvert.get(), hex("feffffff")},
      {"dernier indice enorme", ouvert.get(), hex("feffff7f")},
      {"dernier indice minimal", ouvert.get(), hex("00000080")},
  };
  for (const auto& c : valeurs) {
    SCOPED_TRACE(c.Cas);
    EXPECT_THROW(LireValeur<TBinaryFormatter>(c.S, c.Octets), EReadError);
  }

  // A class name as read here: a 4-byte length whose first byte alone is set (so the name must be
  // under 256 bytes), then the name in upper case.
  auto nom = [](const char* AClasse) {
    const QByteArray n = QByteArray(AClasse).toUpper();
    QByteArray r(4, '\0');
    r[0] = char(n.size());
    return r + n;
  };
  const struct {
    const char* Cas;
    QByteArray Octets;
  } serialiseurs[] = {
      {"raw negatif", nom("TSerialisateurParametreRaw") + hex("ffffffff")},
      {"raw enorme", nom("TSerialisateurParametreRaw") + hex("ffffff7f")},
      {"record de taille negative", nom("TSerialisateurParametreRecord") + hex("ffffffff00000000")},
      {"record de champs sans fin", nom("TSerialisateurParametreRecord") + hex("08000000ffffff7f")},
      {"record de champs negatifs", nom("TSerialisateurParametreRecord") + hex("08000000ffffffff")},
      // A field whose serialiser is nil.
      {"champ sans serialiseur",
       nom("TSerialisateurParametreRecord") + hex("0400000001000000") + hex("0100000041") + hex("0300000052") +
           QByteArray(".A") + hex("0000000000") + hex("030000004e494c")},
      // Elements described by an object that is not a serialiser.
      {"elements d'une autre classe",
       nom("TSerialisateurParametreTableauDynamique") + hex("00000000") + hex("00000000") + hex("0000000000") +
           nom("TObjetEssaiSerialiseur") + hex("2a000000")},
      {"fixe negatif",
       nom("TSerialisateurParametreTableauTailleFixe") + hex("00000000") + hex("00000000") + hex("0000000000") +
           nom("TSerialisateurParametreString") + hex("ffffffff")},
      {"fixe enorme",
       nom("TSerialisateurParametreTableauTailleFixe") + hex("00000000") + hex("00000000") + hex("0000000000") +
           nom("TSerialisateurParametreString") + hex("ffffff7f")},
  };
  // The class must be known, so that the case whose elements are of another class fails on that
  // class and not on an unknown name.
  DeclarerMetaInfoClasse<TObjetEssaiSerialiseur>();
  for (const auto& c : serialiseurs) {
    SCOPED_TRACE(c.Cas);
    EXPECT_ANY_THROW(LireSerialisateur<TBinaryFormatter>(c.Octets));
  }
  // A well-formed static array declared by a peer with more elements than its values bring.
  TRef<ISerialisateurParametre> fixe = LireSerialisateur<TBinaryFormatter>(
      nom("TSerialisateurParametreTableauTailleFixe") + hex("00000000") + hex("00000000") + hex("0000000000") +
      nom("TSerialisateurParametreString") + hex("00000100"));
  ASSERT_TRUE(fixe);
  EXPECT_THROW(LireValeur<TBinaryFormatter>(fixe.get(), hex("00000000")), EReadError);
  // Nested static arrays: 256 x 256 leaf values are accepted, 257 x 256 refused.
  auto fixeDe = [&](const char* ANombre, const QByteArray& AElements) {
    return nom("TSerialisateurParametreTableauTailleFixe") + hex("00000000") + hex("00000000") + hex("0000000000") +
           AElements + hex(ANombre);
  };
  const QByteArray interieur = fixeDe("00010000", nom("TSerialisateurParametreString"));
  // 256 × 256 = 65536 leaf values are accepted; 257 × 256 = 65792 raise EReadError.
  EXPECT_TRUE(LireSerialisateur<TBinaryFormatter>(fixeDe("00010000", interieur)));
  EXPECT_THROW(LireSerialisateur<TBinaryFormatter>(fixeDe("01010000", interieur)), EReadError);
  // Elements that take no byte but make many values count as one byte per value made.
  TRef<TSerialisateurParametreTableauTailleFixe> vide(Creer<TSerialisateurParametreTableauTailleFixe>(1000));
  // Zero-byte raw elements, 1000 per fixed array.
  vide->SetSerialisateurElements(TRef<ISerialisateurParametre>(Creer<TSerialisateurParametreRaw>(0)).get());
  TRef<TSerialisateurParametreTableauDynamique> lourd(Creer<TSerialisateurParametreTableauDynamique>());
  lourd->SetSerialisateurElements(vide.get());
  // A count of 1000 such arrays makes 1,000,000 values, each counted as one byte, against only 999
  // bytes left.
  EXPECT_THROW(LireValeur<TBinaryFormatter>(lourd.get(), hex("e8030000") + QByteArray(999, '\0')), EReadError);
}

// The trace form: class names and the elements each serialiser adds.
TEST(Serialiseurs, InfoInvocation) {
  TRef<ISerialisateurParametre> s = Serialisateur(&TypeEssaiRecord, QStringLiteral("R"));
  // Each nesting level adds one space of indentation, as the expected text shows.
  TFormateurEssai<TFormateurTexte> f(TEncoding::UTF8, QStringLiteral(" "), QString(), false, nullptr, true);
  SerialiserObjet(TFSTraceInfoInvocation::Classe(), s.get(), f.Formatter());
  // Carriage returns are removed, so the comparison does not depend on line endings.
  const QString texte = QString::fromUtf8(f.Octets()).remove(QLatin1Char('\r'));
  // Fields carry no passing mode (0), which the trace shows as not sent.
  const QString parametre = QStringLiteral(
      " Parametre\n  Classe\n   TInfoParametreServiceInvocable\n  Nom\n   %1\n  Mode\n   OUT\n  Serialisateur\n"
      "   Classe\n    %2\n");
  // Only the raw serialiser adds its size to the trace, e.g. Taille 4 for A; the string serialiser
  // for B adds nothing.
  EXPECT_EQ(texte, QStringLiteral("Classe\n TSerialisateurParametreRecord\nTaille\n 8\nInfoChamps\n") +
                       parametre.arg(QStringLiteral("A"), QStringLiteral("TSerialisateurParametreRaw")) +
                       QStringLiteral("   Taille\n    4\n") +
                       parametre.arg(QStringLiteral("B"), QStringLiteral("TSerialisateurParametreString")));
  TFormateurEssai<TFormateurTexte> g(TEncoding::UTF8, QStringLiteral(" "), QString(), false, nullptr, true);
  SerialiserObjet(TFSTraceInfoInvocation::Classe(), Serialisateur(&TypeFixe3Word).get(), g.Formatter());
  const QString fixe = QString::fromUtf8(g.Octets()).remove(QLatin1Char('\r'));
  // A fixed array shows its element parameter first and its element count last, 3 here.
  EXPECT_TRUE(fixe.startsWith(QStringLiteral("Classe\n TSerialisateurParametreTableauTailleFixe\nSousParametreElements\n"
                                             " Classe\n  TInfoParametreServiceInvocable\n Nom\n  Elements\n")))
      << fixe.toStdString();
  EXPECT_TRUE(fixe.endsWith(QStringLiteral("NombreElements\n 3\n"))) << fixe.toStdString();
}
