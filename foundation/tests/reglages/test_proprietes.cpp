/*
 * Checks TProprietes, a tree of typed values addressed by dot-separated, case-insensitive paths.
 * The tests cover how paths create sub-trees, the exact error messages, deletion with optional
 * pruning, enumeration order, arrays, sets and blobs, deep copies, value equality, binding of
 * variables and detaching of sub-trees. One test drives TSauvegardeur::MettreAJour with an
 * in-memory saver, which splits stored values between a reference tree and a tree of unknown
 * paths.
 */
#include "proprietes.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {
// The message of the exception AAction raises, of class E.
template <class E, class F>
QString MessageDe(F AAction) {
  // Returns the message of an E thrown by AAction, or "(rien)" when nothing is thrown; exceptions
  // of other classes pass through.
  try {
    AAction();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("(rien)");
}
}  // namespace

TEST(Proprietes, PathsCreateSubTreesAndIgnoreCase) {
  TProprietes p;
  p.Ajouter(QStringLiteral("A.B.C"), 1);
  EXPECT_EQ(p.Get(QStringLiteral("a.b.c"), 0), 1);
  EXPECT_TRUE(p.ProprieteExiste(QStringLiteral("A.B")));
  // The intermediate nodes created by the path are sub-trees of type tvProprietes.
  EXPECT_EQ(p.GetAvecException(QStringLiteral("A.B")).TypeProp(), tvProprietes);
  // A trailing separator is ignored.
  EXPECT_EQ(p.Get(QStringLiteral("A.B.C."), 0), 1);
  // A missing leaf under an existing sub-tree gives the default.
  EXPECT_EQ(p.Get(QStringLiteral("A.B.X"), 7), 7);

  // Paths that differ only in case name the same property, so Ajouter refuses it while Affecter
  // below replaces it.
  EXPECT_EQ(MessageDe<EListError>([&] { p.Ajouter(QStringLiteral("a.B.c"), 2); }),
            QStringLiteral("La liste de chaînes n'autorise pas les doublons"));
  p.Affecter(QStringLiteral("a.B.c"), 2);
  EXPECT_EQ(p.Get(QStringLiteral("A.B.C"), 0), 2);
  // Counts only direct children, here the single sub-tree A.
  EXPECT_EQ(p.NbProprietes(), 1);
}

TEST(Proprietes, ErrorTexts) {
  TProprietes p;
  p.Ajouter(QStringLiteral("A"), 5);
  struct Cas {
    std::function<void()> Action;
    QString Message;
  };
  // A leaf cannot be used as a parent, and misplaced separators are refused. For an empty segment
  // in the middle, as in z..b, the message quotes the rest of the path from that point.
  const Cas cas[] = {
      {[&] { p.Get(QStringLiteral("A.B"), 0); },
       QStringLiteral("Path invalide : sous-propriété de type 0 et non 6 (tvProprietes)")},
      {[&] { p.Ajouter(QStringLiteral("A.B"), 1); },
       QStringLiteral("Path invalide : sous-propriete de type 0 et non 6 (tvProprietes)")},
      {[&] { p.Get(QStringLiteral("A"), QString()); }, QStringLiteral("Type mismatch : 4 attendu 0 trouvé")},
      {[&] { p.Get(QStringLiteral(".X"), 0); }, QStringLiteral("Séparateur \".\" mal placé dans \".X\"")},
      {[] {
         TProprietes q;
         q.Ajouter(QStringLiteral("z..b"), 0);
       }, QStringLiteral("Séparateur \".\" mal placé dans \".b\"")},
      {[&] { p.GetAvecException(QStringLiteral("Z")); }, QStringLiteral("Propriété non trouvée : Z")},
      {[&] {
         QString n;
         TypeValeurProp v;
         // Valid indexes run from 0 to NbProprietes() - 1, so the count itself is out of range.
         p.GetPropNumero(p.NbProprietes(), n, v);
       },
       QStringLiteral("Index propriété hors limites (1)")},
  };
  for (const Cas& c : cas) EXPECT_EQ(MessageDe<EExceptionPropriete>(c.Action).toStdString(), c.Message.toStdString());
  EXPECT_FALSE(p.ProprieteExiste(QStringLiteral("A.B")));
  // A failed store leaves the tree as it was.
  EXPECT_EQ(p.Get(QStringLiteral("A"), 0), 5);
}

TEST(Proprietes, SupprimerWithAndWithoutPruning) {
  for (bool elaguer : {true, false}) {
    TProprietes p;
    p.Ajouter(QStringLiteral("A.B.C"), 1);
    EXPECT_TRUE(p.Supprimer(QStringLiteral("A.B.C"), elaguer));
    EXPECT_FALSE(p.Supprimer(QStringLiteral("A.B.C"), elaguer));
    // With pruning, the emptied parents A and A.B go too and no property is left; without pruning,
    // A remains.
    EXPECT_EQ(p.NbProprietes(), elaguer ? 0 : 1);
    EXPECT_EQ(p.ProprieteExiste(QStringLiteral("A.B")), !elaguer);
  }
}

TEST(Proprietes, EnumerationIsDepthFirstInSortedOrder) {
  TProprietes p;
  p.Ajouter(QStringLiteral("B"), 1);
  p.Ajouter(QStringLiteral("A.Y"), 2);
  p.Ajouter(QStringLiteral("A.X"), 3);
  // An empty sub-tree gives no entry in the enumeration.
  p.Ajouter(QStringLiteral("Vide"), TProprietes());
  QStringList chemins;
  QList<int> valeurs;
  auto e = p.GetEnumerator();
  // Only leaves are visited, by full path. Children are sorted by name, and each sub-tree is
  // walked before its next sibling.
  while (e.MoveNext()) {
    chemins << e.Current().PathProp;
    valeurs << e.Current().ValeurProp.AsInteger();
  }
  EXPECT_EQ(chemins, (QStringList{"A.X", "A.Y", "B"}));
  EXPECT_EQ(valeurs, (QList<int>{3, 2, 1}));
}

TEST(Proprietes, ArraysReadBackInStoredOrder) {
  QList<int32_t> entiers;
  for (int i = 0; i < 12; ++i) entiers << i * 10;
  TProprietes p;
  p.AjouterIntegers(QStringLiteral("T"), entiers);
  p.AjouterStrings(QStringLiteral("S"), {QStringLiteral("un"), QStringLiteral("deux")});
  // _10 and _11 sort before _2 among the children.
  QString nom;
  TypeValeurProp v;
  // The twelve values become children _0 to _11. Sorted as text, the third child is _10, yet
  // GetIntegers below returns the values in index order.
  p.Get(QStringLiteral("T"), static_cast<const TProprietes*>(nullptr))->GetPropNumero(2, nom, v);
  EXPECT_EQ(nom, QStringLiteral("_10"));
  EXPECT_EQ(p.GetIntegers(QStringLiteral("T"), {}), entiers);
  EXPECT_EQ(p.GetStrings(QStringLiteral("S"), {}), (QStringList{"un", "deux"}));
  // A missing array gives the default passed in.
  EXPECT_EQ(p.GetIntegers(QStringLiteral("absent"), {4}), QList<int32_t>{4});
}

TEST(Proprietes, SetsBlobsAndCopies) {
  const uint8_t set[3] = {0x05, 0, 0x80};
  TProprietes p;
  p.AjouterSet(QStringLiteral("E"), set, 3);
  p.AjouterBlob(QStringLiteral("B"), "abc", 3);
  p.Ajouter(QStringLiteral("D"), TDateTimeProp{45000.5});
  uint8_t lu[4] = {9, 9, 9, 9};
  // Reading a 3-byte set into 4 bytes sets the extra byte to zero, replacing the 9 placed there.
  ASSERT_TRUE(p.GetSet(QStringLiteral("E"), lu, 4));
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(lu), 4), QByteArray("\x05\x00\x80\x00", 4));
  EXPECT_EQ(p.GetBlob(QStringLiteral("B")), QByteArray("abc"));
  QBuffer flux;
  flux.open(QIODevice::ReadWrite);
  p.BlobToStream(QStringLiteral("B"), flux);
  // BlobToStream leaves the stream at position 0, so it can be read at once.
  EXPECT_EQ(flux.pos(), 0);
  EXPECT_EQ(flux.readAll(), QByteArray("abc"));

  // A deep copy: changing it leaves the original alone.
  std::unique_ptr<TProprietes> copie = p.CreerCopie();
  EXPECT_TRUE(*copie == p);
  copie->AffecterBlob(QStringLiteral("B"), "xyz", 3);
  EXPECT_EQ(p.GetBlob(QStringLiteral("B")), QByteArray("abc"));
  EXPECT_FALSE(*copie == p);
  // Storing a sub-tree read from the tree under another name copies it.
  p.Affecter(QStringLiteral("Copie"), p);
  EXPECT_EQ(p.GetBlob(QStringLiteral("Copie.B")), QByteArray("abc"));
}

TEST(Proprietes, ValueEqualityByKind) {
  EXPECT_TRUE(TypeValeurProp(QStringLiteral("é")) == TypeValeurProp(QStringLiteral("é")));
  EXPECT_FALSE(TypeValeurProp(QStringLiteral("a")) == TypeValeurProp(QStringLiteral("A")));
  // Equal numbers of different kinds compare unequal, for example int32 against uint32, or
  // Extended against TDateTime.
  EXPECT_FALSE(TypeValeurProp(int32_t(1)) == TypeValeurProp(uint32_t(1)));
  EXPECT_TRUE(TypeValeurProp(1.5L) == TypeValeurProp(1.5L));
  EXPECT_FALSE(TypeValeurProp(1.5L) == TypeValeurProp(TDateTimeProp{1.5}));
  // AsByte keeps the low byte: 300 is 256 + 44.
  EXPECT_EQ(TypeValeurProp(int32_t(300)).AsByte(), 44);
}

TEST(Proprietes, UpdateSplitsKnownAndUnknownPaths) {
  class TSauvegardeurMemoire : public TSauvegardeur {
   public:
    explicit TSauvegardeurMemoire(const TProprietes& AContenu) : FContenu(AContenu) {}
    // Lire replaces the tree with the held content and Ecrire stores it back, so the saver behaves
    // like a file in memory.
    bool Lire(TProprietes& AProps) override {
      AProps = FContenu;
      return true;
    }
    void Ecrire(const TProprietes& AProps) override { FContenu = AProps; }
    void Rewind() override {}
    TProprietes FContenu;
  };
  TProprietes stocke;
  stocke.Ajouter(QStringLiteral("Fenetre.X"), 10);
  stocke.Ajouter(QStringLiteral("Inconnu.Y"), 20);
  TSauvegardeurMemoire s(stocke);

  TProprietes ref;
  ref.Ajouter(QStringLiteral("Fenetre.X"), 0);
  ref.Ajouter(QStringLiteral("Fenetre.L"), 5);
  TProprietes inconnues;
  inconnues.Ajouter(QStringLiteral("Ancien"), 1);
  // Paths known to ref take the stored values: Fenetre.X becomes 10, and Fenetre.L, which was not
  // stored, keeps 5. Stored paths unknown to ref go into inconnues, and its earlier entry Ancien
  // is gone.
  EXPECT_TRUE(TSauvegardeur::MettreAJour(s, ref, &inconnues));
  EXPECT_EQ(ref.Get(QStringLiteral("Fenetre.X"), 0), 10);
  EXPECT_EQ(ref.Get(QStringLiteral("Fenetre.L"), 0), 5);
  EXPECT_FALSE(ref.ProprieteExiste(QStringLiteral("Inconnu")));
  EXPECT_EQ(inconnues.NbProprietes(), 1);
  EXPECT_EQ(inconnues.Get(QStringLiteral("Inconnu.Y"), 0), 20);
}

TEST(Proprietes, DetachAndBind) {
  TProprietes p;
  p.Ajouter(QStringLiteral("S.V"), 3);
  bool b = true;
  // sEcrire copies the variable into the tree; sLire then reads the tree back into the variable,
  // restoring true.
  p.Lier(QStringLiteral("B"), b, TProprietes::sEcrire);
  b = false;
  p.Lier(QStringLiteral("B"), b, TProprietes::sLire);
  EXPECT_TRUE(b);
  enum Couleur : uint8_t { Rouge, Vert, Bleu };
  p.Ajouter(QStringLiteral("C"), int32_t(0x102));
  Couleur c = Rouge;
  p.LierEnum(QStringLiteral("C"), c, TProprietes::sLire);
  // 0x102 reads as its low byte 2, which is Bleu.
  EXPECT_EQ(c, Bleu);
  std::unique_ptr<TProprietes> s = p.DetacherSousPropriete(QStringLiteral("S"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Get(QStringLiteral("V"), 0), 3);
  EXPECT_FALSE(p.ProprieteExiste(QStringLiteral("S")));
  // Detaching removes the sub-tree from p, so a second call returns null.
  EXPECT_FALSE(p.DetacherSousPropriete(QStringLiteral("S")));
}
