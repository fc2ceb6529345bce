/*
 * Tests serialisable objects whose published properties become positional parameters. A class
 * declares properties by position and type name, and each instance gets its own parameter per
 * position, of a class chosen from that type. Tests check the written bytes against a reference
 * vector and a round trip as a whole object. They check values kept per instance, errors from
 * typed accessors, and how parameter classes are chosen for interface, class and record
 * properties, including a parameter class declared for one class type. Incomplete declarations
 * must fail on every creation. The property list fills gaps and traces.
 */
#include "aide_formatteur.h"
#include "formatteur_binaire.h"
#include "resultat.h"
#include "serialisable.h"

#include <gtest/gtest.h>

namespace {

// Two published properties at positions 0 and 1.
class TEssaiSerialisable : public TSerializable {
  ORB_CLASSE(TEssaiSerialisable)
  ORB_PROPRIETES_PUBLIEES(TSerializable, {0, "Numero", "Cardinal", TTypeKind::tkInteger},
                          {1, "Texte", "String", TTypeKind::tkUString})
 public:
  using TSerializable::TSerializable;
  // Typed accessors over positions 0 (Cardinal) and 1 (String). A getter of the wrong class throws
  // EInvalidCast, and a position past the end throws ERangeError.
  uint32_t Numero() const { return GetParametreCardinal(0); }
  void SetNumero(uint32_t AValeur) { SetParametreCardinal(0, AValeur); }
  QString Texte() const { return GetParametreString(1); }
  void SetTexte(const QString& AValeur) { SetParametreString(1, AValeur); }
};
ORB_DEFINIR_SERIALIZABLE(TEssaiSerialisable, TSerializable, &ConstruireObjet<TEssaiSerialisable>)

// A descendant: its positions follow its parent's; an interface and class-typed properties.
class TEssaiDerive : public TEssaiSerialisable {
  ORB_CLASSE(TEssaiDerive)
  ORB_PROPRIETES_PUBLIEES(TEssaiSerialisable, {2, "Resultat", "IResultat", TTypeKind::tkInterface},
                          {3, "Erreur", "TErreur", TTypeKind::tkClass, &TErreur::DescripteurClasse},
                          {4, "Semaines", "TypeDomaine", TTypeKind::tkRecord})
 public:
  using TEssaiSerialisable::TEssaiSerialisable;
  // Adds TParametreDomaine to the classes the base declares; the record property "TypeDomaine" at
  // position 4 must get that class.
  static void DeclarerClassesParametres() {
    TSerializable::DeclarerClassesParametres();
    ::DeclarerMetaInfoClasse<TParametreDomaine>();
  }
};
ORB_DEFINIR_SERIALIZABLE(TEssaiDerive, TEssaiSerialisable, &ConstruireObjet<TEssaiDerive>)

// Positions 0 and 2, none at 1.
class TEssaiTrou : public TSerializable {
  // With no property at position 1, every creation must fail with the incomplete meta-information
  // message, with an empty name.
  ORB_CLASSE(TEssaiTrou)
  ORB_PROPRIETES_PUBLIEES(TSerializable, {0, "A", "Integer", TTypeKind::tkInteger},
                          {2, "B", "Integer", TTypeKind::tkInteger})
 public:
  using TSerializable::TSerializable;
};
ORB_DEFINIR_SERIALIZABLE(TEssaiTrou, TSerializable, &ConstruireObjet<TEssaiTrou>)

// A type without a parameter class.
class TEssaiTypeInconnu : public TSerializable {
  // The type name has no parameter class, so every creation must fail with the message naming
  // "TypeSansParametre".
  ORB_CLASSE(TEssaiTypeInconnu)
  ORB_PROPRIETES_PUBLIEES(TSerializable, {0, "X", "TypeSansParametre", TTypeKind::tkRecord})
 public:
  using TSerializable::TSerializable;
};
ORB_DEFINIR_SERIALIZABLE(TEssaiTypeInconnu, TSerializable, &ConstruireObjet<TEssaiTypeInconnu>)

// A parameter class carrying the errors (its value type is the class meta information of
// TErreur_), and a class property of a class deriving from it.
TRef<IMetaInfo> MetaInfoErreurs() { return TRef<IMetaInfo>(TSingletonMetaInfo::GetMetaInfoClasse(&TErreur_::DescripteurClasse)); }
// Declares class meta information for a parameter class whose value type is the class meta
// information of TErreur_.
TRef<IMetaInfoClasse> DeclarerParametreErreur(TClasse AClasse) {
  return TCustomParametre::DeclarerMetaInfoClasseAvecType(AClasse, &MetaInfoErreurs);
}
class TParametreEssaiErreur : public TParametreValeur<TObject*> {
  ORB_CLASSE(TParametreEssaiErreur)
 public:
  using TParametreValeur<TObject*>::TParametreValeur;
};
// The descriptor gives the name, parent, constructor and instantiator declaration, plus
// DeclarerParametreErreur, which ties the class to TErreur_ instead of the default declaration.
const TDescripteurClasse TParametreEssaiErreur::DescripteurClasse{
    "TParametreEssaiErreur", &TCustomParametre::DescripteurClasse, &ConstruireParametre<TParametreEssaiErreur>,
    &TCustomParametre::DeclarerInstanciateurs, &DeclarerParametreErreur};

// The TErreurAnnulation property must get TParametreEssaiErreur, while the TResultat property
// falls back to TParametreObject.
class TEssaiClasseSpecifique : public TSerializable {
  ORB_CLASSE(TEssaiClasseSpecifique)
  ORB_PROPRIETES_PUBLIEES(TSerializable, {0, "Annulation", "TErreurAnnulation", TTypeKind::tkClass,
                                          &TErreurAnnulation::DescripteurClasse},
                          {1, "Resultat", "TResultat", TTypeKind::tkClass, &TResultat::DescripteurClasse})
 public:
  using TSerializable::TSerializable;
  // Adds TParametreEssaiErreur to the classes the base declares, so it is a candidate when
  // parameters are chosen.
  static void DeclarerClassesParametres() {
    TSerializable::DeclarerClassesParametres();
    ::DeclarerMetaInfoClasse<TParametreEssaiErreur>();
  }
};
ORB_DEFINIR_SERIALIZABLE(TEssaiClasseSpecifique, TSerializable, &ConstruireObjet<TEssaiClasseSpecifique>)

template <class T>
TRef<T> Nouvel() {
  // Wraps the new instance in a TRef straight away.
  return TRef<T>(Creer<T>(true));
}

const QString MessageIncompletes(const QString& ANom) {
  // Expected text of the failure, with the offending type name between quotes; it is empty for a
  // missing position.
  return QStringLiteral("Les méta-informations de nom \"%1\" sont incomplètes ou manquantes.").arg(ANom);
}

}  // namespace

// Writing an object with 7 and "abc" must give the reference bytes. Reading it back as a whole
// object must restore both values. A second instance starts at 0 and holds its own parameter
// objects under the same declared names.
TEST(Serialisable, EcritureLecturePositionnelles) {
  const auto& vecteurs = VecteursDe(QStringLiteral("vecteurs_parametres.py"));
  TRef<TEssaiSerialisable> a = Nouvel<TEssaiSerialisable>();
  ASSERT_EQ(a->NombreParametres(), 2);
  a->SetNumero(7);
  a->SetTexte(QStringLiteral("abc"));
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  a->Serialiser(f.Formatter(), TFSComplet::Classe());
  EXPECT_EQ(f.Octets().toHex(), vecteurs.value(QStringLiteral("serialisable_essai")).toHex());

  // Read as a whole object, positionally, into the receiver's own parameters.
  TRef<IInterface> lu = LireInterfaceBinaire(EcrireObjetBinaire(static_cast<IFSComplet*>(a.get())));
  auto* b = dynamic_cast<TEssaiSerialisable*>(static_cast<IFSComplet*>(Supports<IFSComplet>(lu).get()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Numero(), 7u);
  EXPECT_EQ(b->Texte(), QStringLiteral("abc"));

  // Two instances share the declaration, not the values.
  TRef<TEssaiSerialisable> c = Nouvel<TEssaiSerialisable>();
  EXPECT_EQ(c->Numero(), 0u);
  c->SetNumero(9);
  EXPECT_EQ(a->Numero(), 7u);
  EXPECT_NE(c->Parametres()[0].get(), a->Parametres()[0].get());
  EXPECT_EQ(c->Parametres()[1]->GetNom(), QStringLiteral("Texte"));

  // A wrong class at a position is an invalid cast; a position outside is a range error.
  EXPECT_THROW(a->GetParametreInteger(0), EInvalidCast);
  EXPECT_THROW(a->GetParametreCardinal(2), ERangeError);
}

// With no declared property, serialising writes no bytes at all.
TEST(Serialisable, SansParametreRienNEstEcrit) {
  TRef<TSerializable> s = Nouvel<TSerializable>();
  EXPECT_EQ(s->NombreParametres(), 0);
  TFormateurEssai<TBinaryFormatter> f(TEncoding::UTF8, true);
  s->Serialiser(f.Formatter(), TFSComplet::Classe());
  EXPECT_TRUE(f.Octets().isEmpty());
}

// The derived class has five parameters: the parent's at 0 and 1, then its own at 2 to 4, each
// typed from its declaration.
TEST(Serialisable, ClassesDeParametreSelonLeType) {
  TRef<TEssaiDerive> d = Nouvel<TEssaiDerive>();
  ASSERT_EQ(d->NombreParametres(), 5);
  EXPECT_EQ(d->Parametres()[0]->GetNom(), QStringLiteral("Numero"));
  EXPECT_NE(dynamic_cast<TParametreInterface*>(d->ParametreA(2)), nullptr);
  EXPECT_NE(dynamic_cast<TParametreObject*>(d->ParametreA(3)), nullptr);
  EXPECT_NE(dynamic_cast<TParametreDomaine*>(d->ParametreA(4)), nullptr);
  TRef<IInterface> erreur(CreerErreur(QStringLiteral("x")));
  d->SetParametreInterface(2, erreur);
  EXPECT_EQ(d->GetParametreInterface(2).get(), erreur.get());

  TRef<TEssaiClasseSpecifique> s = Nouvel<TEssaiClasseSpecifique>();
  ASSERT_EQ(s->NombreParametres(), 2);
  EXPECT_NE(dynamic_cast<TParametreEssaiErreur*>(s->ParametreA(0)), nullptr);
  EXPECT_EQ(dynamic_cast<TParametreEssaiErreur*>(s->ParametreA(1)), nullptr);
  EXPECT_NE(dynamic_cast<TParametreObject*>(s->ParametreA(1)), nullptr);
}

TEST(Serialisable, DeclarationsIncompletes) {
  struct TCas {
    std::function<void()> Creer;
    QString Nom;
  };
  const TCas table[] = {{[] { Nouvel<TEssaiTrou>(); }, QString()},
                        {[] { Nouvel<TEssaiTypeInconnu>(); }, QStringLiteral("TypeSansParametre")}};
  for (const TCas& cas : table) {
    // Every use fails, not only the first.
    for (int essai = 0; essai < 2; ++essai) {
      try {
        cas.Creer();
        ADD_FAILURE() << qPrintable(cas.Nom);
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), MessageIncompletes(cas.Nom));
      }
    }
  }
}

TEST(Serialisable, ListeDesProprietesEtTrace) {
  TListeProprietesPubliees liste(&TEssaiSerialisable::DescripteurClasse);
  // Placing position 2 first, then 0, grows the list to three entries. The gap at 1 is filled by
  // an empty property: unknown type, class TObject and empty label. The next empty property added
  // goes to index 3.
  liste.Placer({2, "B", "Integer", TTypeKind::tkInteger});
  liste.Placer({0, "A", "TErreur", TTypeKind::tkClass, &TErreur::DescripteurClasse});
  ASSERT_EQ(liste.Nombre(), 3);
  EXPECT_EQ(liste.Element(1)->Type(), TTypeKind::tkUnknown);
  EXPECT_EQ(liste.Element(1)->Classe(), &ClasseTObject);
  EXPECT_TRUE(liste.Element(1)->Libelle().isEmpty());
  EXPECT_EQ(liste.AjouterProprieteVide(), 3);

  TCustomTraceur traceur;
  // The trace of a property shows its label, its class name and its type kind; a null property
  // traces as "NULL".
  const QString texte = liste.Element(0)->Tracer(0, &traceur);
  EXPECT_TRUE(texte.contains(QStringLiteral("Libelle = A"))) << qPrintable(texte);
  EXPECT_TRUE(texte.contains(QStringLiteral("Classe = TErreur"))) << qPrintable(texte);
  EXPECT_TRUE(texte.contains(QStringLiteral("Type = tkClass"))) << qPrintable(texte);
  EXPECT_EQ(TProprietePubliee::TexteTrace(nullptr), QStringLiteral("NULL"));

  TRef<TEssaiSerialisable> s = Nouvel<TEssaiSerialisable>();
  s->SetNumero(3);
  // The trace of an object includes its class name and the value of each parameter, here Numero
  // set to 3.
  const QString trace = s->Tracer(0, &traceur);
  EXPECT_TRUE(trace.contains(QStringLiteral("TEssaiSerialisable"))) << qPrintable(trace);
  EXPECT_TRUE(trace.contains(QStringLiteral("Valeur = 3"))) << qPrintable(trace);
}
