/*
 * Checks the string array class TArrayOfString: building it through meta-information factories,
 * sorted insertion and search, out-of-range positions, removal, binary serialization against
 * golden vectors, cloning, enumeration, the bridges with parameters, and tracing. The helpers at
 * the top put each array in a unique_ptr whose deleter calls Liberer, so an array is released even
 * when an assertion ends a test early. Golden byte vectors are looked up by name in a shared
 * table. Each serialized array is compared hex-wise with its vector, read back, compared setting
 * by setting, then written again, and must give the same bytes.
 */
#include "aide_formatteur.h"
#include "formatteur.h"
#include "formatteur_binaire.h"
#include "parametres.h"
#include "tableau_serialisable.h"
#include "trace.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An array owned by the test.
struct TLibererTableau {
  // Releases the array through its own Liberer method, not through delete.
  void operator()(TCustomArray* ATableau) const { ATableau->Liberer(); }
};
using TTableau = std::unique_ptr<TArrayOfString, TLibererTableau>;

// Builds the array through the class descriptor. With the defaults the array starts empty and
// grows by 100, so after the first additions the tests expect GetTaille() to be 100.
TTableau Nouveau(int32_t ATaille = 0, int32_t AIncrement = 100) {
  return TTableau(static_cast<TArrayOfString*>(
      TCustomArray::CreerArray(&TArrayOfString::DescripteurClasse, ATaille, AIncrement)));
}

// Takes ownership of an object returned by a reader or a factory. An object that is not a
// TArrayOfString is freed at once and a null pointer is returned, so the caller's ASSERT_TRUE
// catches a wrong type without leaking it.
TTableau Posseder(TObject* AObjet) {
  auto* tableau = dynamic_cast<TArrayOfString*>(AObjet);
  if (!tableau) LibererInstance(AObjet);
  return TTableau(tableau);
}

// Copies the elements in order into a QStringList, so a single EXPECT_EQ can compare whole
// contents.
QStringList Elements(TArrayOfString* ATableau) {
  QStringList r;
  for (int32_t i = 0; i < ATableau->GetNombreElements(); ++i) r << ATableau->GetElement(i);
  return r;
}

// Fills a fresh array with Ajouter. When AToujoursTrie is set, the result is in sorted order, not
// in the order the values were given.
TTableau AvecElements(const QStringList& AValeurs, bool AToujoursTrie = false) {
  TTableau t = Nouveau();
  t->SetToujoursTrie(AToujoursTrie);
  for (const QString& v : AValeurs) t->Ajouter(v);
  return t;
}

// Looks up a golden vector by name. An unknown name records a non-fatal failure and returns the
// static empty array, whose reference stays valid after the function returns.
const QByteArray& VecteurTableauSerialisable(const char* ANom) {
  static const QByteArray vide;
  const auto& vecteurs = VecteursDe(QStringLiteral("vecteurs_tableaux.py"));
  auto it = vecteurs.find(QString::fromLatin1(ANom));
  if (it == vecteurs.end()) {
    ADD_FAILURE() << "vecteur absent : " << ANom;
    return vide;
  }
  return *it;
}

// Writes with the size-prefixed binary formatter. The golden vectors for this form carry the
// prefix l_.
QByteArray EcrireAvecTaille(IInterface* AObjet) {
  TFormateurEssai<TBinaryFormatterWithSize> f(TEncoding::UTF8, true);
  f->EcrireInterface(AObjet, TFSComplet::Classe());
  return f.Octets();
}

// Reads from a local copy because QBuffer takes a non-const QByteArray pointer. The copy and the
// buffer both live until LireObjet returns.
TObject* LireAvecTaille(const QByteArray& AOctets) {
  QByteArray copie = AOctets;
  QBuffer tampon(&copie);
  tampon.open(QIODevice::ReadOnly);
  TFormateurEssai<TBinaryFormatterWithSize> f(TEncoding::UTF8, true, &tampon, false);
  return f->LireObjet(TFSComplet::Classe());
}

// Compares every setting except capacity and contents. Callers check those separately where they
// must match.
void ExpecterMemesReglages(TCustomArray* A, TCustomArray* B) {
  EXPECT_EQ(A->GetIncrementTaille(), B->GetIncrementTaille());
  EXPECT_EQ(A->GetLibererElements(), B->GetLibererElements());
  EXPECT_EQ(A->GetTrie(), B->GetTrie());
  EXPECT_EQ(A->GetModeComparaison(), B->GetModeComparaison());
  EXPECT_EQ(A->GetParamComparaison(), B->GetParamComparaison());
  EXPECT_EQ(A->GetToujoursTrie(), B->GetToujoursTrie());
  EXPECT_EQ(A->GetDoublonsAutorises(), B->GetDoublonsAutorises());
  EXPECT_EQ(A->GetTracageActif(), B->GetTracageActif());
}

}  // namespace

// The default factory must give the defaults listed below. The first Ajouter then grows the
// capacity from 0 to one increment, which is 100.
TEST(TableauSerialisable, FabriquesEtLiensDeMetaInformation) {
  TRef<IMetaInfo> meta = TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("TArrayOfString"));
  ASSERT_TRUE(meta);
  TRef<IInstanciateur> fabrique = Supports<IInstanciateur>(meta);
  ASSERT_TRUE(fabrique);
  TTableau t = Posseder(fabrique->Instancier());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetTaille(), 0);
  EXPECT_EQ(t->GetIncrementTaille(), 100);
  EXPECT_TRUE(t->GetTrie());
  EXPECT_TRUE(t->GetDoublonsAutorises());
  EXPECT_TRUE(t->GetTracageActif());
  EXPECT_FALSE(t->GetToujoursTrie());
  EXPECT_FALSE(t->GetLibererElements());
  EXPECT_EQ(t->GetModeComparaison(), 0);
  EXPECT_EQ(t->GetParamComparaison(), nullptr);
  EXPECT_EQ(t->Ajouter(QStringLiteral("x")), 0);
  EXPECT_EQ(t->GetTaille(), 100);
  EXPECT_EQ(t->GetNombreElements(), 1);

  TRef<IInstanciateurArray> parTaille = Supports<IInstanciateurArray>(meta);
  ASSERT_TRUE(parTaille);
  // The sized factory takes the capacity first and the increment second.
  TTableau u(static_cast<TArrayOfString*>(parTaille->InstancierArray(5, 7)));
  EXPECT_EQ(u->GetTaille(), 5);
  EXPECT_EQ(u->GetIncrementTaille(), 7);
  // A step below 1 would make no room in a full storage.
  TTableau w(static_cast<TArrayOfString*>(parTaille->InstancierArray(0, 0)));
  EXPECT_EQ(w->GetIncrementTaille(), 1);
  EXPECT_EQ(w->Ajouter(QStringLiteral("a")), 0);
  EXPECT_EQ(w->Ajouter(QStringLiteral("b")), 1);
  // With an increment of 1, each addition grows the capacity by one: 0 to 1, then 1 to 2.
  EXPECT_EQ(w->GetTaille(), 2);

  // The class and the element type lead to each other.
  TRef<IAvecMetaInfoTypeElements> versType = Supports<IAvecMetaInfoTypeElements>(meta);
  ASSERT_TRUE(versType);
  TRef<IMetaInfo> type = versType->GetMetaInfoTypeElements();
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetNom(), QStringLiteral("STRING"));
  // The element meta-information must be the STRING declaration itself, compared by pointer.
  EXPECT_EQ(type.get(), TMethodesString::DeclarerMetaInfo().get());
  TRef<IAvecClasseArray> versClasse = Supports<IAvecClasseArray>(type);
  ASSERT_TRUE(versClasse);
  // Going back from the element type reaches the same TArrayOfString class declaration, closing
  // the loop.
  EXPECT_EQ(versClasse->GetMetaInfoClasseArray().get(), DeclarerMetaInfoClasse<TArrayOfString>().get());
  EXPECT_EQ(t->DeclarerMetaInfoTypeElements().get(), type.get());
}

TEST(TableauSerialisable, LienRetourEffaceAvecLaClasse) {
  // An array class's meta information that dies before its element type's clears the link back.
  TRef<IMetaInfo> type(Creer<TMetaInfo>(GUID_NULL, false, QStringLiteral("ESSAITYPE")));
  TRef<IMetaInfoClasse> classe(Creer<TMetaInfoClasse>(QStringLiteral("ESSAICLASSE"), nullptr, nullptr));
  // The class holds the forward link to its element type.
  TRef<IAvecConteneur> lien(Creer<TAvecMetaInfoTypeElements>(type.get(), classe.get()));
  ASSERT_TRUE(classe->AjouterExtension(IAvecMetaInfoTypeElements::IID, lien.get()));
  // lien is reused for the back link, which the type holds. Clearing lien afterwards leaves the
  // two extensions as the only holders of the link objects.
  lien = Creer<TAvecClasseArray>(classe.get());
  ASSERT_TRUE(type->AjouterExtension(IAvecClasseArray::IID, lien.get()));
  lien = nullptr;
  TRef<IAvecClasseArray> retour = Supports<IAvecClasseArray>(type);
  ASSERT_TRUE(retour);
  EXPECT_EQ(retour->GetMetaInfoClasseArray().get(), classe.get());
  // Dropping the last reference to the class must turn the back link into null rather than leave
  // it pointing at a freed class.
  classe = nullptr;
  EXPECT_EQ(retour->GetMetaInfoClasseArray().get(), nullptr);
}

TEST(TableauSerialisable, AjouterToujoursTrieSansDoublons) {
  TTableau t = Nouveau();
  t->SetToujoursTrie(true);
  t->SetDoublonsAutorises(false);
  // With ToujoursTrie, Ajouter returns the position where the value goes. Comparison ignores case,
  // so Alpha goes before beta at 0, and gamma lands at 2.
  EXPECT_EQ(t->Ajouter(QStringLiteral("beta")), 0);
  EXPECT_EQ(t->Ajouter(QStringLiteral("Alpha")), 0);
  EXPECT_EQ(t->Ajouter(QStringLiteral("gamma")), 2);
  // A value differing only in case is the one already there.
  EXPECT_EQ(t->Ajouter(QStringLiteral("ALPHA")), 0);
  // Beta matches the existing beta at position 1 and is not added. The stored spelling stays the
  // first one added.
  EXPECT_EQ(t->Ajouter(QStringLiteral("Beta")), 1);
  EXPECT_EQ(Elements(t.get()), (QStringList{"Alpha", "beta", "gamma"}));
  EXPECT_TRUE(t->GetTrie());

  // With duplicates, an equal value goes before its equals.
  t->SetDoublonsAutorises(true);
  EXPECT_EQ(t->Ajouter(QStringLiteral("BETA")), 1);
  EXPECT_EQ(Elements(t.get()), (QStringList{"Alpha", "BETA", "beta", "gamma"}));

  // Positional changes are refused while the array stays sorted.
  t->SetElement(0, QStringLiteral("zzz"));
  t->Inserer(QStringLiteral("zzz"), 0);
  t->PermuterElements(0, 3);
  t->Deplacer(0, 3);
  EXPECT_EQ(Elements(t.get()), (QStringList{"Alpha", "BETA", "beta", "gamma"}));
  EXPECT_TRUE(t->GetTrie());
}

TEST(TableauSerialisable, PositionsHorsDesBornes) {
  TTableau t = AvecElements({"a", "b", "c"});
  EXPECT_EQ(t->GetElement(-1), QString());
  EXPECT_EQ(t->GetElement(3), QString());
  EXPECT_TRUE(t->EstElementNul(3));
  EXPECT_FALSE(t->EstElementNul(0));
  t->SetElement(3, QStringLiteral("x"));
  t->Inserer(QStringLiteral("x"), 4);
  t->Inserer(QStringLiteral("x"), -1);
  t->Supprimer(-1);
  t->Supprimer(3);
  t->PermuterElements(0, 3);
  t->PermuterElements(-1, 1);
  t->Deplacer(0, 3);
  t->Deplacer(3, 0);
  EXPECT_EQ(Elements(t.get()), (QStringList{"a", "b", "c"}));
  // SetNombreElements outside the range 0 to capacity is ignored: both 101 and -1 leave the count
  // at 3.
  t->SetNombreElements(t->GetTaille() + 1);
  t->SetNombreElements(-1);
  EXPECT_EQ(t->GetNombreElements(), 3);

  // A position equal to the count is valid for Inserer and appends, giving a b c x. Moving 3 to 0
  // gives x a b c, and swapping 1 and 3 gives x c b a.
  t->Inserer(QStringLiteral("x"), 3);
  t->Deplacer(3, 0);
  t->PermuterElements(1, 3);
  t->SetElement(2, QStringLiteral(""));
  EXPECT_EQ(Elements(t.get()), (QStringList{"x", "c", "", "a"}));
  EXPECT_TRUE(t->EstElementNul(2));
  t->Supprimer(0);
  EXPECT_EQ(Elements(t.get()), (QStringList{"c", "", "a"}));
  // Removing elements keeps the capacity. Vider empties the array but also leaves the capacity at
  // 100.
  EXPECT_EQ(t->GetTaille(), 100);
  t->Vider();
  EXPECT_EQ(t->GetNombreElements(), 0);
  EXPECT_EQ(t->GetTaille(), 100);
}

TEST(TableauSerialisable, Retirer) {
  TTableau t = AvecElements({"a", "b", "A", "c", "a"});
  // The second argument caps how many matches are removed, and the result is the number removed.
  // Here 0 removes none, 1 removes the first a, and -1 removes every match regardless of case (A
  // and a), leaving b c.
  EXPECT_EQ(t->Retirer(QStringLiteral("a"), 0), 0);
  EXPECT_EQ(t->GetNombreElements(), 5);
  EXPECT_EQ(t->Retirer(QStringLiteral("a"), 1), 1);
  EXPECT_EQ(Elements(t.get()), (QStringList{"b", "A", "c", "a"}));
  EXPECT_EQ(t->Retirer(QStringLiteral("A"), -1), 2);
  EXPECT_EQ(Elements(t.get()), (QStringList{"b", "c"}));
  EXPECT_FALSE(t->RetirerTout(QStringLiteral("z")));
  // RetirerTout reports whether anything was removed. C matches c because comparison ignores case.
  EXPECT_TRUE(t->RetirerTout(QStringLiteral("C")));

  TTableau autre = AvecElements({"b", "x"});
  TTableau u = AvecElements({"b", "x", "y", "B"});
  // Removes every element matching any value of autre, ignoring case, so B goes along with b.
  u->RetirerTableau(autre.get());
  EXPECT_EQ(Elements(u.get()), (QStringList{"y"}));
  u->AjouterTableau(autre.get());
  // Adding the array to itself appends the contents as they were before the call: y b x becomes y
  // b x y b x, with no repeat of the newly added elements.
  u->AjouterTableau(u.get());
  EXPECT_EQ(Elements(u.get()), (QStringList{"y", "b", "x", "y", "b", "x"}));
}

TEST(TableauSerialisable, Rechercher) {
  // Sorted, with the array's own comparison: binary search; otherwise a linear scan.
  TTableau trie = AvecElements({"e", "b", "c", "a", "B"}, true);
  ASSERT_EQ(Elements(trie.get()), (QStringList{"a", "B", "b", "c", "e"}));
  ASSERT_TRUE(trie->GetTrie());
  TTableau desordre = AvecElements({"c", "a", "b", "a"});
  // A comparison parameter different from the array's own (null) forces the linear path even on
  // the sorted array.
  TObject* autreParam = desordre.get();

  struct TCas {
    TArrayOfString* Tableau;
    const char* Valeur;
    int32_t Mode;
    bool VersLaFin;
    int32_t Debut;
    TObject* Param;
    bool Trouve;
    int32_t Position;
  };
  // Each row gives the array, value, mode, direction, start, parameter, then the expected found
  // flag and position. On a miss, the binary search reports where the value would go. Searching b
  // backward from 4 stops at the later equal, position 2; searching from 1 stops at position 1.
  const TCas cas[] = {
      // binary, forward: the first element not below the value
      {trie.get(), "b", 0, true, 0, nullptr, true, 1},
      {trie.get(), "d", 0, true, 0, nullptr, false, 4},
      {trie.get(), "z", 0, true, 0, nullptr, false, 5},
      {trie.get(), "0", 0, true, 0, nullptr, false, 0},
      {trie.get(), "a", 0, true, 2, nullptr, false, 2},
      {trie.get(), "c", 0, true, 2, nullptr, true, 3},
      // binary, backward: the last element not above the value
      {trie.get(), "b", 0, false, 4, nullptr, true, 2},
      {trie.get(), "b", 0, false, 1, nullptr, true, 1},
      {trie.get(), "d", 0, false, 4, nullptr, false, 3},
      {trie.get(), "0", 0, false, 4, nullptr, false, -1},
      {trie.get(), "e", 0, false, 2, nullptr, false, 2},
      // start outside the elements
      {trie.get(), "b", 0, true, -1, nullptr, false, -1},
      {trie.get(), "b", 0, true, 5, nullptr, false, 5},
      {trie.get(), "b", 0, false, 5, nullptr, false, 5},
      // another mode or parameter: linear, the first equal met, else count / -1
      {trie.get(), "B", 1, true, 0, nullptr, true, 1},
      {trie.get(), "d", 1, true, 0, nullptr, false, 5},
      {trie.get(), "B", 1, false, 4, nullptr, true, 2},
      {trie.get(), "d", 1, false, 4, nullptr, false, -1},
      {trie.get(), "b", 0, true, 0, autreParam, true, 1},
      // not sorted: linear
      {desordre.get(), "A", 0, true, 0, nullptr, true, 1},
      {desordre.get(), "a", 0, true, 2, nullptr, true, 3},
      {desordre.get(), "a", 0, false, 2, nullptr, true, 1},
      {desordre.get(), "z", 0, true, 1, nullptr, false, 4},
      {desordre.get(), "z", 0, false, 3, nullptr, false, -1},
  };
  for (const TCas& c : cas) {
    // Starting from -99 shows that every case really writes the position.
    int32_t position = -99;
    const bool trouve = c.Tableau->Rechercher(QString::fromLatin1(c.Valeur), c.Mode, c.VersLaFin, c.Debut, position,
                                              c.Param);
    EXPECT_EQ(trouve, c.Trouve) << c.Valeur << " mode " << c.Mode << " depuis " << c.Debut;
    EXPECT_EQ(position, c.Position) << c.Valeur << " mode " << c.Mode << " depuis " << c.Debut;
  }
}

namespace {
// The arrays of the golden vectors, built through the array's own operations.
TTableau TableauDuVecteur(const QString& ANom) {
  if (ANom == QLatin1String("tableau_vide")) return Nouveau();
  if (ANom == QLatin1String("tableau_ajoutes")) return AvecElements({"b", "A", "é", ""});
  // Mode 1 orders descending and ignores case, as the cloning test shows. The seven values become
  // echo Delta Charlie bravo alpha; ALPHA and delta are refused as duplicates of alpha and Delta.
  if (ANom == QLatin1String("tableau_trie_descendant")) {
    TTableau t = Nouveau(0, 3);
    t->SetToujoursTrie(true);
    t->SetDoublonsAutorises(false);
    t->SetModeComparaison(1);
    t->SetLibererElements(true);
    t->SetTracageActif(false);
    for (const char* v : {"Delta", "alpha", "Charlie", "bravo", "ALPHA", "delta", "echo"})
      t->Ajouter(QString::fromLatin1(v));
    return t;
  }
  if (ANom == QLatin1String("tableau_trie_doublons")) return AvecElements({"b", "a", "B", "c", "A"}, true);
  // An unknown name gives null, which the caller's ASSERT_TRUE reports.
  return nullptr;
}
}  // namespace

TEST(TableauSerialisable, FormeSerialiseeEtAllerRetour) {
  for (const char* nom : {"tableau_vide", "tableau_ajoutes", "tableau_trie_descendant", "tableau_trie_doublons"}) {
    SCOPED_TRACE(nom);
    TTableau t = TableauDuVecteur(QString::fromLatin1(nom));
    ASSERT_TRUE(t);
    // The plain form and the size-prefixed form are each checked against their own golden vector.
    const QByteArray simple = EcrireObjetBinaire(t->CommeInterface());
    const QByteArray avecTaille = EcrireAvecTaille(t->CommeInterface());
    EXPECT_EQ(simple.toHex(), VecteurTableauSerialisable(nom).toHex());
    EXPECT_EQ(avecTaille.toHex(), VecteurTableauSerialisable((QByteArray("l_") + nom).constData()).toHex());

    qint64 reste = -1;
    TTableau lu = Posseder(LireObjetBinaire(simple, &reste));
    ASSERT_TRUE(lu);
    // A remainder of 0 means the reader used every byte, with nothing left over.
    EXPECT_EQ(reste, 0);
    ExpecterMemesReglages(lu.get(), t.get());
    EXPECT_EQ(Elements(lu.get()), Elements(t.get()));
    // The plain form also keeps the capacity, so the array read back matches the original in
    // GetTaille too.
    EXPECT_EQ(lu->GetTaille(), t->GetTaille());
    EXPECT_EQ(EcrireObjetBinaire(lu->CommeInterface()), simple);

    TTableau luAvecTaille = Posseder(LireAvecTaille(avecTaille));
    ASSERT_TRUE(luAvecTaille);
    ExpecterMemesReglages(luAvecTaille.get(), t.get());
    EXPECT_EQ(Elements(luAvecTaille.get()), Elements(t.get()));
    EXPECT_EQ(EcrireAvecTaille(luAvecTaille->CommeInterface()), avecTaille);
  }

  // Read as an interface, the array frees itself with its last reference.
  TRef<IInterface> intf = LireInterfaceBinaire(VecteurTableauSerialisable("tableau_ajoutes"));
  auto* lu = dynamic_cast<TArrayOfString*>(intf.get());
  ASSERT_NE(lu, nullptr);
  // An array read as an interface has LibererAZero set, so releasing intf frees it and the test
  // does not call Liberer.
  EXPECT_TRUE(lu->LibererAZero());
  EXPECT_EQ(Elements(lu), (QStringList{"b", "A", "é", ""}));
}

TEST(TableauSerialisable, ParametreDeComparaisonLuResteVivant) {
  TTableau t = AvecElements({"a"});
  TRef<TObjetSerialisable> param(Creer<TObjetSerialisable>(true));
  t->SetParamComparaison(param.get());
  const QByteArray octets = EcrireObjetBinaire(t->CommeInterface());
  // The comparison parameter is written with the array and read back as a new object of the same
  // class.
  TTableau lu = Posseder(LireObjetBinaire(octets));
  ASSERT_TRUE(lu);
  ASSERT_NE(lu->GetParamComparaison(), nullptr);
  EXPECT_NE(lu->GetParamComparaison(), param.get());
  EXPECT_TRUE(dynamic_cast<TObjetSerialisable*>(lu->GetParamComparaison()));
  // A copy shares it and keeps it after the array that read it is gone.
  TTableau copie(static_cast<TArrayOfString*>(lu->Cloner()));
  TObject* partage = lu->GetParamComparaison();
  // Resetting lu must not free the parameter the copy still points to.
  lu.reset();
  EXPECT_EQ(copie->GetParamComparaison(), partage);
  // The same bytes after the capacity (a copy holds exactly its elements).
  EXPECT_EQ(EcrireObjetBinaire(copie->CommeInterface()).mid(22), octets.mid(22));
}

TEST(TableauSerialisable, EntreesCorrompuesRefusees) {
  for (const char* nom : {"corrompu_nombre_sup_taille", "corrompu_nombre_negatif", "corrompu_nombre_sup_reste",
                          "corrompu_increment_0", "corrompu_increment_negatif", "corrompu_taille_negative",
                          "corrompu_taille_absurde"}) {
    SCOPED_TRACE(nom);
    const QByteArray& octets = VecteurTableauSerialisable(nom);
    ASSERT_FALSE(octets.isEmpty());
    // LibererInstance wraps the read so that, if a read does not throw, the object it returned is
    // still freed.
    EXPECT_THROW(LibererInstance(LireObjetBinaire(octets)), EReadError);
    // A lenient formatter refuses them as well.
    TBinaryFormatter* souple = LecteurSur<TBinaryFormatter>(octets, false);
    EXPECT_THROW(LibererInstance(souple->LireObjet(TFSComplet::Classe())), EReadError);
    souple->Liberer();
  }
  // Every cut of a valid array is refused, never read as a shorter array.
  const QByteArray valide = VecteurTableauSerialisable("tableau_ajoutes");
  // Every prefix from 18 bytes up to one byte short of the whole vector must throw.
  for (qsizetype n = 18; n < valide.size(); ++n)
    EXPECT_THROW(LibererInstance(LireObjetBinaire(valide.left(n))), EReadError) << n;
}

TEST(TableauSerialisable, ClonerDonneUnTableauIndependant) {
  TTableau t = TableauDuVecteur(QStringLiteral("tableau_trie_descendant"));
  t->SetTracageActif(true);
  // The clone keeps every setting, but its capacity shrinks to its element count.
  TTableau c(static_cast<TArrayOfString*>(t->Cloner()));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->ClassType(), &TArrayOfString::DescripteurClasse);
  ExpecterMemesReglages(c.get(), t.get());
  EXPECT_EQ(Elements(c.get()), Elements(t.get()));
  EXPECT_EQ(c->GetTaille(), c->GetNombreElements());
  // foxtrot goes first under the descending order. Removing echo from the clone leaves the source
  // untouched.
  c->Ajouter(QStringLiteral("foxtrot"));
  c->Retirer(QStringLiteral("echo"), -1);
  EXPECT_EQ(Elements(t.get()), (QStringList{"echo", "Delta", "Charlie", "bravo", "alpha"}));
  EXPECT_EQ(Elements(c.get()), (QStringList{"foxtrot", "Delta", "Charlie", "bravo", "alpha"}));
  // Assigning an array to itself changes nothing.
  t->Assigner(t.get());
  EXPECT_EQ(t->GetNombreElements(), 5);
}

TEST(TableauSerialisable, IterateurAtteintLesAjoutsEnCours) {
  TTableau t = AvecElements({"a", "b"});
  std::unique_ptr<TArrayIterateur<QString>> it = t->GetEnumerator();
  QStringList vus;
  // The c added after the first step must still be reached, and once the end is reached MoveNext
  // stays false.
  while (it->MoveNext()) {
    vus << it->Current();
    if (vus.size() == 1) t->Ajouter(QStringLiteral("c"));
  }
  EXPECT_EQ(vus, (QStringList{"a", "b", "c"}));
  EXPECT_FALSE(it->MoveNext());
}

TEST(TableauSerialisable, PontsAvecLesParametres) {
  TTableau t = AvecElements({"a", "b"});
  TRef<TParametreString> p(Creer<TParametreString>(QStringLiteral("P"), true));
  t->LireElementParametre(1, p.get());
  EXPECT_EQ(p->GetValeur(), QStringLiteral("b"));
  p->SetValeur(QStringLiteral("z"));
  t->EcrireElementParametre(0, p.get());
  EXPECT_EQ(t->AjouterParametre(p.get()), 2);
  // The trace so far: reading position 1 gives b, writing z at 0 gives z b, appending gives z b z,
  // and inserting at 0 gives z z b z.
  t->InsererParametre(p.get(), 0);
  EXPECT_EQ(Elements(t.get()), (QStringList{"z", "z", "b", "z"}));
  int32_t position = -1;
  // The backward search from 3 finds the last z at once.
  EXPECT_TRUE(t->RechercherParametre(p.get(), 0, false, 3, position, nullptr));
  EXPECT_EQ(position, 3);
  // Removes at most two z, the first two met, returns 2 and leaves b z.
  EXPECT_EQ(t->RetirerParametre(p.get(), 2), 2);
  EXPECT_EQ(Elements(t.get()), (QStringList{"b", "z"}));
  // Reading past the end puts an empty string in the parameter.
  t->LireElementParametre(5, p.get());
  EXPECT_EQ(p->GetValeur(), QString());

  TRef<TParametreInteger> entier(Creer<TParametreInteger>(QStringLiteral("N"), true));
  // An integer parameter is refused with EInvalidCast, and the array is left unchanged.
  EXPECT_THROW(t->AjouterParametre(entier.get()), EInvalidCast);
  EXPECT_EQ(t->GetNombreElements(), 2);
}

TEST(TableauSerialisable, Traces) {
  TTableau t = AvecElements({"x"});
  TCustomTraceur traceur;
  // The trace is CRLF-separated: the class name, then one indented line per setting, then the
  // comparison parameter, then the elements with their STRING type. The tracer's indentation must
  // be back at 0 afterwards.
  const QString texte = t->Tracer(0, &traceur);
  const QStringList lignes = texte.split(QStringLiteral("\r\n"));
  ASSERT_GE(lignes.size(), 12);
  EXPECT_EQ(lignes.mid(0, 10), (QStringList{"TArrayOfString", "  NombreElements = 1", "  Taille = 100",
                                            "  IncrementTaille = 100", "  LibererElements = 0", "  Trie = 0",
                                            "  ModeComparaison = 0", "  ToujoursTrie = 0", "  DoublonsAutorises = 1",
                                            "  ParamComparaison"}));
  EXPECT_TRUE(lignes.contains(QStringLiteral("  Elements")));
  EXPECT_TRUE(lignes.contains(QStringLiteral("    0")));
  EXPECT_TRUE(texte.contains(QStringLiteral("STRING")));
  EXPECT_TRUE(texte.contains(QStringLiteral("x")));
  EXPECT_EQ(traceur.Indentation(), 0);

  // With tracing off, every trace method returns an empty string.
  t->SetTracageActif(false);
  EXPECT_EQ(t->Tracer(1, &traceur), QString());
  EXPECT_EQ(t->TracerDeclaration(&traceur), QString());
  EXPECT_EQ(t->TracerValeurs(1, &traceur), QString());
  EXPECT_EQ(t->GetTexteTrace(), QString());
}
