/*
 * Tests the parameter classes and the value-methods classes behind them. Each of the twelve
 * parameter kinds is written in the binary form and compared byte for byte with a reference
 * vector. It is then read back into a fresh parameter of the same class and compared by name and
 * value. Other tests check the comparison and null rules per value type, the meta information
 * linking value types and parameter classes both ways, reading a parameter back as a named object,
 * dictionary lookups and their errors, ownership of objects held by object parameters, and
 * tracing. Nouveau, Objet, Ecrire and Lire are shared by all tests. GDetruitsParametres is global
 * state that each ownership test resets before counting.
 */
#include "aide_formatteur.h"
#include "formatteur_binaire.h"
#include "parametres.h"
#include "resultat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Creates a P with the given name, takes the reference straight after creation, and only then sets
// the value, so the returned TRef holds the parameter already set.
template <class P>
TRef<ICustomParametre> Nouveau(const QString& ANom, const typename P::TypeValeur& AValeur) {
  P* p = Creer<P>(ANom, true);
  TRef<ICustomParametre> r(p);
  p->SetValeur(AValeur);
  return r;
}

// Reaches the concrete class behind the interface. The cast yields null when the parameter is not
// a P, and callers dereference it unchecked, so P must match the class the parameter was created
// with.
template <class P>
P* Objet(const TRef<ICustomParametre>& AParametre) {
  return dynamic_cast<P*>(AParametre->GetObjet());
}

// Serialises the parameter in the full class form through a test formatter of kind F using UTF-8,
// and returns the bytes produced. The cast assumes the object behind the interface is a
// TCustomParametre.
template <class F>
QByteArray Ecrire(ICustomParametre* AParametre) {
  TFormateurEssai<F> f(TEncoding::UTF8, true);
  dynamic_cast<TCustomParametre*>(AParametre->GetObjet())->Serialiser(f.Formatter(), TFSComplet::Classe());
  return f.Octets();
}

// Deserialises in the full class form from the given bytes. The final expectation requires every
// byte to be consumed, so data left over after the read fails the test.
template <class F>
void Lire(TCustomParametre* AParametre, const QByteArray& AOctets) {
  // QBuffer works on a non-const QByteArray, hence the local copy of the const input.
  QByteArray copie = AOctets;
  QBuffer tampon(&copie);
  tampon.open(QIODevice::ReadOnly);
  TFormateurEssai<F> f(TEncoding::UTF8, true, &tampon, false);
  AParametre->Deserialiser(f.Formatter(), TFSComplet::Classe());
  EXPECT_EQ(tampon.bytesAvailable(), 0);
}

// Counts its destructions.
int GDetruitsParametres = 0;
// A serialisable object whose destructor bumps GDetruitsParametres, so a test can count exactly
// how many times an object was freed. The destructor is protected, so the tests free instances
// through Liberer, not delete.
class TObjetCompte : public TObjetSerialisable {
  ORB_CLASSE(TObjetCompte)
 public:
  using TObjetSerialisable::TObjetSerialisable;

 protected:
  ~TObjetCompte() override { ++GDetruitsParametres; }
};
ORB_DEFINIR_CLASSE(TObjetCompte, TObjetSerialisable, &ConstruireObjet<TObjetCompte>)

// A value type of these tests only, and two parameter classes for it.
struct TypeEssai {
  // The only data of the type, written and read as a single integer by TMethodes<TypeEssai>.
  int32_t FValeur = 0;
};

}  // namespace

// Value methods for TypeEssai. Emptying resets to the default, no value is ever null, serialising
// writes the one integer, tracing gives empty text, and the meta information is the singleton
// registered under a fixed GUID and name.
template <>
struct TMethodes<TypeEssai> : TCustomMethodes {
  static void Vider(TypeEssai& AValeur, bool) { AValeur = TypeEssai(); }
  static bool EstValeurNulle(const TypeEssai&) { return false; }
  static int32_t Serialiser(IFormatter* AFormatter, const TypeEssai& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->WriteInteger(AValeur.FValeur);
  }
  static int32_t Deserialiser(IFormatter* AFormatter, TypeEssai& AValeur, TypeClasseFormatSerialisation) {
    return AFormatter->ReadInteger(AValeur.FValeur);
  }
  static QString Tracer(const TypeEssai&, bool, TCustomTraceur*) { return QString(); }
  // Both essai parameter classes below must resolve to the object returned here; the back-link
  // test compares them by pointer.
  static TRef<IMetaInfo> DeclarerMetaInfo() {
    return TSingletonMetaInfo::GetMetaInfo(TGUID::Depuis("{6B1F0B7E-3C55-4E42-9A3D-2F5D4E7A1C01}"),
                                           QStringLiteral("TypeEssaiParametre"));
  }
};

namespace {
// Two parameter classes over one value type, declared so the back-link test can see which of the
// two the value type names.
ORB_DECLARER_PARAMETRE(TParametreEssaiPremier, TParametreValeur<TypeEssai>)
ORB_DECLARER_PARAMETRE(TParametreEssaiSecond, TParametreValeur<TypeEssai>)
ORB_DEFINIR_PARAMETRE(TParametreEssaiPremier, TCustomParametre, TypeEssai)
ORB_DEFINIR_PARAMETRE(TParametreEssaiSecond, TCustomParametre, TypeEssai)

// One parameter of each kind with the values of the generator.
struct TCas {
  // Key of the reference bytes in the vector table, also used as the trace label when a case
  // fails.
  const char* Vecteur;
  std::function<TRef<ICustomParametre>()> Creer;
  std::function<TRef<ICustomParametre>()> Vide;  // a parameter of the same class to read into
  // True when both parameters have the same name and values that compare equal in mode 0.
  std::function<bool(ICustomParametre*, ICustomParametre*)> Egaux;
};

// Builds the case for class P. Creer captures name and value by copy, so each call makes a new
// parameter. Vide makes a read target named "?" holding the default value; because Egaux also
// compares names, a read that does not restore the name fails.
template <class P>
TCas Cas(const char* AVecteur, const QString& ANom, typename P::TypeValeur AValeur) {
  return TCas{AVecteur, [=] { return Nouveau<P>(ANom, AValeur); },
              [] { return Nouveau<P>(QStringLiteral("?"), typename P::TypeValeur{}); },
              [](ICustomParametre* A, ICustomParametre* B) {
                auto* a = dynamic_cast<P*>(A->GetObjet());
                auto* b = dynamic_cast<P*>(B->GetObjet());
                return a->GetNom() == b->GetNom() &&
                       P::Methodes::Comparer(a->GetValeur(), b->GetValeur(), 0, nullptr) == 0;
              }};
}

// One case per parameter kind, with values chosen at edges. 4000000000 is above the largest int32
// (2147483647), -(1<<40) needs more than 32 bits, "héllo" needs more than one UTF-8 byte per
// character, and the interface and object cases hold null.
std::vector<TCas> TousLesCas() {
  TypeDomaine domaine;
  for (int s : {1, 2, 3, 5}) domaine.AjouterSemaine(s);
  return {
      Cas<TParametreBooleen>("booleen", "A", true),
      Cas<TParametreCardinal>("cardinal", "C", 4000000000u),
      Cas<TParametreInteger>("integer", "I", -5),
      Cas<TParametreInt64>("int64", "L", -(int64_t(1) << 40)),
      Cas<TParametreReal>("real", "R", 2.5),
      Cas<TParametreSingle>("single", "S", 1.5f),
      Cas<TParametreDateTime>("datetime", "D", TDateTime(45000.25)),
      Cas<TParametreDuree>("duree", "U", TypeDuree(1.5)),
      Cas<TParametreDomaine>("domaine", "W", domaine),
      Cas<TParametreString>("string", "T", QStringLiteral("héllo")),
      Cas<TParametreInterface>("interface", "F", TRef<IInterface>()),
      Cas<TParametreObject>("object", "O", nullptr),
  };
}

}  // namespace

// For every case, the plain binary bytes must equal the vector. Reading back must then restore
// name and value whether the input was written by the plain or by the WithSize formatter.
TEST(Parametres, FormeCompleteDesDouzeGenres) {
  const auto& vecteurs = VecteursDe(QStringLiteral("vecteurs_parametres.py"));
  for (const TCas& cas : TousLesCas()) {
    SCOPED_TRACE(cas.Vecteur);
    TRef<ICustomParametre> p = cas.Creer();
    const QByteArray octets = Ecrire<TBinaryFormatter>(p.get());
    // ASSERT stops here; otherwise value() would return an empty array and the comparison below
    // would only report a hex mismatch.
    ASSERT_TRUE(vecteurs.contains(QString::fromLatin1(cas.Vecteur)));
    EXPECT_EQ(octets.toHex(), vecteurs.value(QString::fromLatin1(cas.Vecteur)).toHex());
    // Read back through both binary formats.
    for (bool avecTaille : {false, true}) {
      // The plain form reuses the bytes just checked; the WithSize form is written afresh from the
      // same parameter.
      const QByteArray ecrits = avecTaille ? Ecrire<TBinaryFormatterWithSize>(p.get()) : octets;
      TRef<ICustomParametre> lu = cas.Vide();
      auto* objet = dynamic_cast<TCustomParametre*>(lu->GetObjet());
      if (avecTaille)
        Lire<TBinaryFormatterWithSize>(objet, ecrits);
      else
        Lire<TBinaryFormatter>(objet, ecrits);
      // Streams the flag so a failure tells which of the two forms did not read back.
      EXPECT_TRUE(cas.Egaux(p.get(), lu.get())) << avecTaille;
    }
  }
  TRef<ICustomParametre> b = Nouveau<TParametreBooleen>(QStringLiteral("A"), true);
  // Only the boolean has a reference vector for the WithSize form, under its own key.
  EXPECT_EQ(Ecrire<TBinaryFormatterWithSize>(b.get()).toHex(), vecteurs.value(QStringLiteral("l_booleen")).toHex());
}

// A single written and read back must come back bit-exact. An interface holding an error must be
// written in the object form as the vector gives, and read back as an object that still answers
// IErreur with its message.
TEST(Parametres, SingleNarrowedAndInterfaceInObjectForm) {
  const auto& vecteurs = VecteursDe(QStringLiteral("vecteurs_parametres.py"));
  // A Single travels as 8 bytes and is narrowed back.
  TRef<ICustomParametre> s = Nouveau<TParametreSingle>(QStringLiteral("S"), 0.1f);
  // Read target with an empty name and value 0; both are overwritten by the read.
  TRef<ICustomParametre> lu = Nouveau<TParametreSingle>(QString(), 0);
  Lire<TBinaryFormatter>(Objet<TParametreSingle>(lu), Ecrire<TBinaryFormatter>(s.get()));
  // 0.1f widened to double and narrowed again gives the same float, so exact equality holds after
  // the round trip.
  EXPECT_EQ(Objet<TParametreSingle>(lu)->GetValeur(), 0.1f);

  // An interface value written and read in the object form.
  TRef<IInterface> erreur(CreerErreur(QStringLiteral("abc")));
  TRef<ICustomParametre> i = Nouveau<TParametreInterface>(QStringLiteral("E"), erreur);
  const QByteArray octets = Ecrire<TBinaryFormatter>(i.get());
  EXPECT_EQ(octets.toHex(), vecteurs.value(QStringLiteral("interface_erreur")).toHex());
  // The target starts with a null interface, so a non-null value after reading can only come from
  // the stream.
  TRef<ICustomParametre> li = Nouveau<TParametreInterface>(QString(), nullptr);
  Lire<TBinaryFormatter>(Objet<TParametreInterface>(li), octets);
  // Supports yields an empty reference when the value read does not answer IErreur; the ASSERT
  // below stops before GetMessage is called on it.
  TRef<IErreur> e = Supports<IErreur>(Objet<TParametreInterface>(li)->GetValeur());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetMessage(), QStringLiteral("abc"));
}

// Each row is called with mode 0 and mode 1. Mode 1 must negate the mode-0 result unless
// IgnoreMode is set, in which case both modes must agree.
TEST(Parametres, ComparaisonsEtNullite) {
  struct TComparaison {
    const char* Nom;
    std::function<int32_t(int32_t)> Comparer;  // by mode
    int32_t Attendu;                           // with mode 0
    // Set for durations, whose comparison ignores the mode.
    bool IgnoreMode;
  };
  // One week each, 2 and 40, so the domains differ in a single week.
  TypeDomaine petit, grand;
  petit.AjouterSemaine(2);
  grand.AjouterSemaine(40);
  // The rows pin down the rules. Cardinal 4000000000 against 1 gives 1, so the values compare as
  // unsigned. Real 1.0 against 1.0+1e-15 gives -1, so the comparison is exact, while the duration
  // row with the same gap gives 0. "abc" against "ABD" gives -1, and "Été" against "éTÉ" gives 0,
  // so strings compare without regard to case, accented letters included.
  const TComparaison table[] = {
      {"booleen", [](int32_t m) { return TMethodesBooleen::Comparer(false, true, m); }, -1, false},
      {"cardinal", [](int32_t m) { return TMethodesCardinal::Comparer(4000000000u, 1u, m); }, 1, false},
      {"integer", [](int32_t m) { return TMethodesInteger::Comparer(-1, 1, m); }, -1, false},
      {"int64", [](int32_t m) { return TMethodesInt64::Comparer(5, 5, m); }, 0, false},
      {"real", [](int32_t m) { return TMethodesReal::Comparer(1.0, 1.0 + 1e-15, m); }, -1, false},
      {"single", [](int32_t m) { return TMethodesSingle::Comparer(2.0f, 1.0f, m); }, 1, false},
      {"datetime", [](int32_t m) { return TMethodesDateTime::Comparer(TDateTime(1), TDateTime(2), m); }, -1, false},
      {"string", [](int32_t m) { return TMethodesString::Comparer(QStringLiteral("abc"), QStringLiteral("ABD"), m); }, -1, false},
      {"string_casse", [](int32_t m) { return TMethodesString::Comparer(QStringLiteral("Été"), QStringLiteral("éTÉ"), m); }, 0, false},
      // The domain holding the later week has the higher key, and sorts first.
      {"domaine", [&](int32_t m) { return TMethodes<TypeDomaine>::Comparer(grand, petit, m); }, -1, false},
      // Durations: tolerant, and the mode is not applied.
      {"duree", [](int32_t m) { return TMethodesDuree::Comparer(TypeDuree(1), TypeDuree(2), m); }, -1, true},
      {"duree_tolerance", [](int32_t m) { return TMethodesDuree::Comparer(TypeDuree(1), TypeDuree(1 + 1e-15), m); }, 0, true},
  };
  for (const TComparaison& c : table) {
    SCOPED_TRACE(c.Nom);
    EXPECT_EQ(c.Comparer(0), c.Attendu);
    // For the int64 row the expected 0 negates to 0, so that row checks only that equal values
    // stay equal in mode 1.
    EXPECT_EQ(c.Comparer(1), c.IgnoreMode ? c.Attendu : -c.Attendu);
  }

  // Domains: only weeks 1 to 52 count for the null test.
  EXPECT_TRUE(TMethodes<TypeDomaine>::EstValeurNulle(TMethodesDomaine::Int64EnDomaine(int64_t(1) | (int64_t(1) << 53))));
  // The line above (bits 0 and 53) and this one (the top byte) are null, while bit 52 alone and
  // bit 1 alone are not. So bit 0 and every bit from 53 up are ignored by the null test.
  EXPECT_TRUE(TMethodes<TypeDomaine>::EstValeurNulle(TMethodesDomaine::Int64EnDomaine(int64_t(0xFF) << 56)));
  EXPECT_FALSE(TMethodes<TypeDomaine>::EstValeurNulle(TMethodesDomaine::Int64EnDomaine(int64_t(1) << 52)));
  EXPECT_FALSE(TMethodes<TypeDomaine>::EstValeurNulle(TMethodesDomaine::Int64EnDomaine(int64_t(1) << 1)));

  // A date emptied is 0.0, not null; only NaN is.
  TDateTime d(45000.5);
  // Emptying gives 0.0, not NaN, so an emptied date counts as a real value.
  TMethodesDateTime::Vider(d, false);
  EXPECT_EQ(d.FValeur, 0.0);
  EXPECT_FALSE(TMethodesDateTime::EstValeurNulle(d));
  // NaN is the null marker for dates, reals and durations alike; for strings it is a null QString,
  // and a false boolean is not null.
  EXPECT_TRUE(TMethodesDateTime::EstValeurNulle(TDateTime(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(TMethodesReal::EstValeurNulle(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(TMethodesString::EstValeurNulle(QString()));
  EXPECT_FALSE(TMethodesBooleen::EstValeurNulle(false));
  EXPECT_TRUE(TMethodesDuree::EstValeurNulle(TypeDuree(std::numeric_limits<double>::quiet_NaN())));
}

// For each built-in value type, its meta information must carry the first listed name and the
// listed GUID. Every alias must resolve to that same singleton. Its back link must lead to a
// parameter class able to instantiate parameters.
TEST(Parametres, MetaInformationDesTypesEtLienRetour) {
  struct TAttendu {
    TRef<IMetaInfo> (*Declarer)();
    const char* Guid;
    QStringList Noms;
  };
  const TAttendu table[] = {
      {&TMethodesBooleen::DeclarerMetaInfo, "{D5381AE6-CC50-4DE4-A078-91796D74706F}", {"BOOLEAN"}},
      {&TMethodesCardinal::DeclarerMetaInfo, "{D4B4E294-DF27-413D-9616-D75D69765B60}", {"CARDINAL", "LONGWORD", "LONGCARD", "UINT32"}},
      {&TMethodesInteger::DeclarerMetaInfo, "{E1964C5D-A1DE-4C43-B074-B4E5071FCDA2}", {"INTEGER", "LONGINT"}},
      {&TMethodesInt64::DeclarerMetaInfo, "{D15B85B0-D6DE-4430-BC7C-300B6B69116C}", {"INT64"}},
      {&TMethodesReal::DeclarerMetaInfo, "{D7216D02-09B3-4B38-9C83-F7435A77B025}", {"REAL", "DOUBLE"}},
      {&TMethodesSingle::DeclarerMetaInfo, "{0201C41D-0A02-4722-A7D9-EC276EA5E949}", {"SINGLE"}},
      {&TMethodesDateTime::DeclarerMetaInfo, "{C975B4F3-007D-4FC7-BC86-0EF14028FD5D}", {"TDateTime"}},
      {&TMethodesDuree::DeclarerMetaInfo, "{A826BDB1-A2DC-4F9F-8691-1B72E32AE392}", {"TypeDuree"}},
      {&TMethodes<TypeDomaine>::DeclarerMetaInfo, "{B4FD8BFA-4CC8-44D2-94F4-409DEE7B6160}", {"TypeDomaine"}},
      {&TMethodesString::DeclarerMetaInfo, "{D1A6AC12-502B-45F7-ACB9-66CBE41680B7}", {"STRING"}},
      {&TMethodesInterface::DeclarerMetaInfo, "{00000000-0000-0000-C000-000000000046}", {"IINTERFACE"}},
  };
  // TMethodesObject has no row here; its back link is checked after the loop by the parameter
  // class name.
  for (const TAttendu& a : table) {
    TRef<IMetaInfo> meta = a.Declarer();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->GetNom(), a.Noms.front());
    EXPECT_EQ(TSingletonMetaInfo::GetGuidMetaInfo(meta.get()), TGUID::Depuis(a.Guid)) << a.Guid;
    // Compared by pointer: the four cardinal names, for example, must all reach one and the same
    // object.
    for (const QString& nom : a.Noms) EXPECT_EQ(TSingletonMetaInfo::GetMetaInfoParNom(nom).get(), meta.get()) << qPrintable(nom);
    // Each is carried by its standard parameter class, declared at start-up.
    TRef<IAvecClasseParametre> lien = Supports<IAvecClasseParametre>(meta);
    ASSERT_TRUE(lien) << a.Guid;
    EXPECT_TRUE(Supports<IInstanciateurParametre>(lien->GetMetaInfoClasseParametre()));
  }
  TRef<IAvecClasseParametre> objet = Supports<IAvecClasseParametre>(TMethodesObject::DeclarerMetaInfo());
  ASSERT_TRUE(objet);
  EXPECT_EQ(objet->GetMetaInfoClasseParametre()->GetNom(), QStringLiteral("TPARAMETREOBJECT"));

  // Two parameter classes for one value type: the back link names the first declared.
  TRef<IMetaInfoClasse> premier = DeclarerMetaInfoClasse<TParametreEssaiPremier>();
  TRef<IMetaInfoClasse> second = DeclarerMetaInfoClasse<TParametreEssaiSecond>();
  TRef<IMetaInfo> type = TMethodes<TypeEssai>::DeclarerMetaInfo();
  EXPECT_EQ(Supports<IAvecClasseParametre>(type)->GetMetaInfoClasseParametre().get(), premier.get());
  EXPECT_EQ(Supports<IAvecMetaInfoTypeDonnee>(second)->GetMetaInfoTypeDonnee().get(), type.get());
  EXPECT_EQ(Supports<IAvecMetaInfoTypeDonnee>(premier)->GetMetaInfoTypeDonnee().get(), type.get());

  // The factory names what it makes and frees it at zero.
  TRef<ICustomParametre> p = Supports<IInstanciateurParametre>(premier)->InstancierParametre(QStringLiteral("X"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetNom(), QStringLiteral("X"));
  EXPECT_NE(dynamic_cast<TParametreEssaiPremier*>(p->GetObjet()), nullptr);
}

// A parameter written as a whole object is recreated from its class name by the reader, with name
// and value restored.
TEST(Parametres, ParametreLuCommeObjetNomme) {
  // A parameter written as an object is found again by its class name.
  TRef<ICustomParametre> p = Nouveau<TParametreInteger>(QStringLiteral("N"), 42);
  TRef<IInterface> lu = LireInterfaceBinaire(EcrireObjetBinaire(p.get()));
  TRef<ICustomParametre> l = Supports<ICustomParametre>(lu);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->GetNom(), QStringLiteral("N"));
  EXPECT_EQ(Objet<TParametreInteger>(l)->GetValeur(), 42);
}

// Entries keep insertion order, indexed from 0, so index 1 is the second added, "Age". Lookups by
// name follow two rules: an absent name makes TryGet return false with its output untouched and
// Get throw EExceptionLectureFichier, while a present name of another class throws EInvalidCast
// from both TryGet and Get.
TEST(Parametres, Dictionnaire) {
  TDictionnaireParametres d;
  d.Ajouter(Nouveau<TParametreString>(QStringLiteral("Nom"), QStringLiteral("abc")));
  d.Ajouter(Nouveau<TParametreInteger>(QStringLiteral("Age"), 7));
  TypeDomaine domaine;
  domaine.AjouterSemaine(9);
  d.Ajouter(Nouveau<TParametreDomaine>(QStringLiteral("Semaines"), domaine));
  EXPECT_EQ(d.Nombre(), 3);
  EXPECT_EQ(d.Nom(1), QStringLiteral("Age"));

  QString texte = QStringLiteral("inchangé");
  EXPECT_FALSE(d.TryGetChaine(QStringLiteral("Absent"), texte));
  EXPECT_EQ(texte, QStringLiteral("inchangé"));
  EXPECT_TRUE(d.TryGetChaine(QStringLiteral("Nom"), texte));
  EXPECT_EQ(texte, QStringLiteral("abc"));
  EXPECT_EQ(d.GetInteger(QStringLiteral("Age")), 7);
  EXPECT_EQ(d.GetDomaine(QStringLiteral("Semaines")), domaine);
  // GetParametre is the one lookup that neither throws nor fails on an absent name; it returns
  // null.
  EXPECT_EQ(d.GetParametre(QStringLiteral("Absent")), nullptr);
  EXPECT_NE(d.GetParametre(QStringLiteral("Age")), nullptr);

  // Another class is an invalid cast.
  int32_t entier = 0;
  // TryGet answers false only for an absent name; a class mismatch still throws.
  EXPECT_THROW(d.TryGetInteger(QStringLiteral("Nom"), entier), EInvalidCast);
  EXPECT_THROW(d.GetChaine(QStringLiteral("Age")), EInvalidCast);
  // An unknown name raises the reading error carrying its error.
  try {
    d.GetInteger(QStringLiteral("Absent"));
    // Reached only when GetInteger returned normally, which counts as a failure.
    FAIL();
  } catch (EExceptionLectureFichier& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Nom de paramètres inconnu"));
    // The exception carries a result object that is itself an error, with the same message as the
    // exception.
    ASSERT_TRUE(e.GetResultat());
    EXPECT_TRUE(e.GetResultat()->EstErreur());
    EXPECT_EQ(e.GetResultat()->GetMessage(), QStringLiteral("Nom de paramètres inconnu"));
  }
}

TEST(Parametres, ProprieteDesObjetsAssignerEtLecture) {
  // Reset so the counts below start from zero for this test.
  GDetruitsParametres = 0;
  {
    // A parameter that owns its object frees it once; a copy made by Assigner shares it without
    // owning it, so it is freed once whichever dies first.
    TObjetCompte* objet = Creer<TObjetCompte>(false);
    TRef<ICustomParametre> source = Nouveau<TParametreObject>(QStringLiteral("O"), nullptr);
    // The ownership flag is set before the value is given.
    Objet<TParametreObject>(source)->SetLiberer(true);
    Objet<TParametreObject>(source)->SetValeur(objet);
    TRef<ICustomParametre> copie = Nouveau<TParametreObject>(QString(), nullptr);
    Objet<TParametreObject>(copie)->Assigner(Objet<TParametreObject>(source));
    EXPECT_EQ(Objet<TParametreObject>(copie)->GetValeur(), objet);
    EXPECT_EQ(copie->GetNom(), QStringLiteral("O"));
    EXPECT_TRUE(Objet<TParametreObject>(copie)->Liberer());  // the flag travels as it was
    // Assigner copied the value, the name and the flag, but not the ownership, so only the source
    // owns the object.
    EXPECT_FALSE(Objet<TParametreObject>(copie)->PossedeValeur());
    // Dropping the owner frees the object at once, which brings the count to 1.
    source = nullptr;
    EXPECT_EQ(GDetruitsParametres, 1);
  }
  // Still 1 after the copy dies, so the copy did not free the object a second time.
  EXPECT_EQ(GDetruitsParametres, 1);

  // A parameter read from a stream owns the object its reader created, even when the Liberer byte
  // received is false; the byte is written again as received.
  GDetruitsParametres = 0;
  TObjetCompte* objet = Creer<TObjetCompte>(false);
  TRef<ICustomParametre> ecrit = Nouveau<TParametreObject>(QStringLiteral("O"), objet);
  // A parameter created with an object through Nouveau does not own it by default.
  ASSERT_FALSE(Objet<TParametreObject>(ecrit)->Liberer());
  const QByteArray octets = Ecrire<TBinaryFormatter>(ecrit.get());
  ecrit = nullptr;
  // Dropping a parameter that does not own its object leaves the object alive, so the test frees
  // it itself below.
  EXPECT_EQ(GDetruitsParametres, 0);
  objet->Liberer();
  EXPECT_EQ(GDetruitsParametres, 1);
  {
    TRef<ICustomParametre> lu = Nouveau<TParametreObject>(QString(), nullptr);
    // The reader creates a new object from the stream; the parameter owns that object even though
    // the byte read says it does not.
    Lire<TBinaryFormatter>(Objet<TParametreObject>(lu), octets);
    ASSERT_NE(Objet<TParametreObject>(lu)->GetValeur(), nullptr);
    EXPECT_TRUE(Objet<TParametreObject>(lu)->PossedeValeur());
    // Identical bytes show that the received Liberer byte is written again as it was, not as the
    // ownership now held.
    EXPECT_EQ(Ecrire<TBinaryFormatter>(lu.get()).toHex(), octets.toHex());
    // Reading again frees the object read before.
    Lire<TBinaryFormatter>(Objet<TParametreObject>(lu), octets);
    EXPECT_EQ(GDetruitsParametres, 2);
  }
  // Three frees: the object freed by hand, the first object read (freed by the second read), and
  // the second object read (freed when lu went out of scope).
  EXPECT_EQ(GDetruitsParametres, 3);

  // Assigned from another parameter, a parameter empties its old object as it held it: an object
  // it does not own survives, one it owns is freed, whatever the source owns.
  GDetruitsParametres = 0;
  {
    TObjetCompte* etranger = Creer<TObjetCompte>(false);
    TObjetCompte* possede = Creer<TObjetCompte>(false);
    TRef<ICustomParametre> proprietaire = Nouveau<TParametreObject>(QStringLiteral("P"), nullptr);
    Objet<TParametreObject>(proprietaire)->SetLiberer(true);
    Objet<TParametreObject>(proprietaire)->SetValeur(possede);
    TRef<ICustomParametre> emprunteur = Nouveau<TParametreObject>(QStringLiteral("E"), etranger);
    Objet<TParametreObject>(emprunteur)->Assigner(Objet<TParametreObject>(proprietaire));
    // Assigning over a borrowed object leaves it alive, even though the source owns what it passes
    // on.
    EXPECT_EQ(GDetruitsParametres, 0);  // the borrowed object is not freed
    TRef<ICustomParametre> vide = Nouveau<TParametreObject>(QStringLiteral("V"), nullptr);
    Objet<TParametreObject>(proprietaire)->Assigner(Objet<TParametreObject>(vide));
    EXPECT_EQ(GDetruitsParametres, 1);  // the owned one is freed, not leaked
    // Setting the object already held keeps it alive.
    TObjetCompte* garde = Creer<TObjetCompte>(false);
    // Assigner copied vide's flag into proprietaire, so the flag is set again before the new value
    // is given.
    Objet<TParametreObject>(proprietaire)->SetLiberer(true);
    Objet<TParametreObject>(proprietaire)->SetValeur(garde);
    // Giving the held object again must neither free it nor drop it.
    Objet<TParametreObject>(proprietaire)->SetValeur(Objet<TParametreObject>(proprietaire)->GetValeur());
    EXPECT_EQ(GDetruitsParametres, 1);
    EXPECT_EQ(Objet<TParametreObject>(proprietaire)->GetValeur(), garde);
    etranger->Liberer();
  }
  // Three frees: possede when replaced, etranger freed by hand, and garde when proprietaire went
  // out of scope.
  EXPECT_EQ(GDetruitsParametres, 3);
  // A string parameter given its own value keeps it.
  TRef<ICustomParametre> chaine = Nouveau<TParametreString>(QStringLiteral("S"), QStringLiteral("valeur"));
  // Giving a string parameter its own value must keep that value.
  Objet<TParametreString>(chaine)->SetValeur(Objet<TParametreString>(chaine)->GetValeur());
  EXPECT_EQ(Objet<TParametreString>(chaine)->GetValeur(), QStringLiteral("valeur"));
}

// Whatever the sequence of copies, re-assignments and Liberer changes, an object owned by a
// parameter has one owner and is freed exactly once (AddressSanitizer catches a second free).
TEST(Parametres, UnSeulProprietaireQuelleQueSoitLaSuite) {
  using TPas = std::function<void(TParametreObject*, TParametreObject*)>;
  // A named sequence of steps applied to two parameters, P the first owner and Q initially empty.
  struct TSuite {
    const char* Nom;
    std::vector<TPas> Pas;  // on (P, Q), P having been given the object with Liberer true
  };
  // Each step either copies one parameter into the other, gives a parameter its own value again,
  // or sets or clears a flag on one side.
  const TPas qDepuisP = [](TParametreObject* p, TParametreObject* q) { q->Assigner(p); };
  const TPas pDepuisQ = [](TParametreObject* p, TParametreObject* q) { p->Assigner(q); };
  const TPas qRedonne = [](TParametreObject*, TParametreObject* q) { q->SetValeur(q->GetValeur()); };
  const TPas pRedonne = [](TParametreObject* p, TParametreObject*) { p->SetValeur(p->GetValeur()); };
  const TPas qLibere = [](TParametreObject*, TParametreObject* q) { q->SetLiberer(true); };
  const TPas qGarde = [](TParametreObject*, TParametreObject* q) { q->SetLiberer(false); };
  const TPas pGarde = [](TParametreObject* p, TParametreObject*) { p->SetLiberer(false); };
  const TPas pLibere = [](TParametreObject* p, TParametreObject*) { p->SetLiberer(true); };
  const std::vector<TSuite> suites = {
      {"copie puis valeur redonnee", {qDepuisP, qRedonne}},
      {"copie puis Liberer", {qDepuisP, qLibere}},
      {"copie, Liberer, valeur redonnee", {qDepuisP, qLibere, qRedonne}},
      {"copie puis copie en retour", {qDepuisP, pDepuisQ}},
      {"copie, copie en retour, Liberer", {qDepuisP, pDepuisQ, qLibere, pRedonne}},
      {"copie, Liberer retire puis remis", {qDepuisP, qGarde, qLibere, qRedonne}},
      {"le proprietaire renonce, la copie prend", {qDepuisP, pGarde, qLibere}},
      {"le proprietaire renonce puis reprend", {qDepuisP, pGarde, qLibere, pLibere, pRedonne}},
  };
  // Every sequence runs twice, once releasing P first and once Q first, so the outcome cannot
  // depend on release order.
  for (const TSuite& suite : suites) {
    for (bool pMeurtDAbord : {true, false}) {
      SCOPED_TRACE(std::string(suite.Nom) + (pMeurtDAbord ? ", P d'abord" : ", Q d'abord"));
      GDetruitsParametres = 0;
      TObjetCompte* objet = Creer<TObjetCompte>(false);
      TRef<ICustomParametre> p = Nouveau<TParametreObject>(QStringLiteral("P"), nullptr);
      TRef<ICustomParametre> q = Nouveau<TParametreObject>(QStringLiteral("Q"), nullptr);
      Objet<TParametreObject>(p)->SetLiberer(true);
      Objet<TParametreObject>(p)->SetValeur(objet);
      // Runs the steps of the sequence in order on the same two parameters.
      for (const TPas& pas : suite.Pas) pas(Objet<TParametreObject>(p), Objet<TParametreObject>(q));
      // No step may free the object.
      EXPECT_EQ(GDetruitsParametres, 0);
      const int proprietaires = int(Objet<TParametreObject>(p)->PossedeValeur()) +
                                int(Objet<TParametreObject>(q)->PossedeValeur());
      // At most one of the two may own the object after any sequence.
      EXPECT_LE(proprietaires, 1);
      // Whoever owns it, the object is freed once, when its owner goes.
      const bool libere = proprietaires == 1;
      if (pMeurtDAbord) {
        p = nullptr;
        q = nullptr;
      } else {
        q = nullptr;
        p = nullptr;
      }
      if (libere) {
        EXPECT_EQ(GDetruitsParametres, 1);
      } else {
        EXPECT_EQ(GDetruitsParametres, 0);
        objet->Liberer();
      }
    }
  }
  // The usual sequences still own what they should: the copy after the owner renounced, the owner
  // after taking back.
  GDetruitsParametres = 0;
  TObjetCompte* objet = Creer<TObjetCompte>(false);
  TRef<ICustomParametre> p = Nouveau<TParametreObject>(QStringLiteral("P"), nullptr);
  TRef<ICustomParametre> q = Nouveau<TParametreObject>(QStringLiteral("Q"), nullptr);
  Objet<TParametreObject>(p)->SetLiberer(true);
  Objet<TParametreObject>(p)->SetValeur(objet);
  Objet<TParametreObject>(q)->Assigner(Objet<TParametreObject>(p));
  // Setting the flag on a copy while the source still owns the object does not move the ownership;
  // the next two expectations check this.
  Objet<TParametreObject>(q)->SetLiberer(true);
  EXPECT_TRUE(Objet<TParametreObject>(p)->PossedeValeur());
  EXPECT_FALSE(Objet<TParametreObject>(q)->PossedeValeur());
  // Once P renounces, setting Q's flag makes Q the owner, so dropping P frees nothing and dropping
  // Q frees the object.
  Objet<TParametreObject>(p)->SetLiberer(false);
  Objet<TParametreObject>(q)->SetLiberer(true);
  EXPECT_TRUE(Objet<TParametreObject>(q)->PossedeValeur());
  p = nullptr;
  EXPECT_EQ(GDetruitsParametres, 0);
  q = nullptr;
  EXPECT_EQ(GDetruitsParametres, 1);
}

// The trace of a boolean parameter names its class, its value type and its value. Once tracing is
// turned off, the trace is empty. The text for a null object is fixed.
TEST(Parametres, Trace) {
  TCustomTraceur traceur;
  TRef<ICustomParametre> p = Nouveau<TParametreBooleen>(QStringLiteral("A"), true);
  TRef<ITracable> t = Supports<ITracable>(p);
  ASSERT_TRUE(t);
  const QString texte = t->Tracer(0, &traceur);
  EXPECT_TRUE(texte.contains(QStringLiteral("TParametreBooleen"))) << qPrintable(texte);
  EXPECT_TRUE(texte.contains(QStringLiteral("BOOLEAN"))) << qPrintable(texte);
  EXPECT_TRUE(texte.contains(QStringLiteral("Valeur = TRUE"))) << qPrintable(texte);
  t->SetTracageActif(false);
  EXPECT_TRUE(t->Tracer(0, &traceur).isEmpty());
  EXPECT_EQ(TMethodesObject::Texte(nullptr), QStringLiteral("$00000000 NIL"));
}
