/*
 * Tests results, trees of messages that are errors, cancellations or table results: how they are
 * raised as exceptions, turned into text and written to and read from binary. The helpers build
 * errors, raise an exception read back from bytes, list messages and print a tree's class names
 * and messages depth first, so a tree read back can be compared with the one written. GDebug and
 * LireDebug, once installed, make table results give detailed messages. The byte tests pin the
 * wire layout: a length-prefixed upper-case class name, a sub-result count, the sub-results, then
 * the result's own string; a count of -1, and a lenient reader meeting a huge count, are covered
 * too.
 */
#include "aide_formatteur.h"
#include "formatteur.h"
#include "formatteur_binaire.h"
#include "resultat.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

template <class T>
TRef<IResultat> R(T* AResultat) {
  // Passes through TResultat so the IResultat base reached is TResultat's, whatever other
  // interfaces T adds.
  return TRef<IResultat>(static_cast<IResultat*>(static_cast<TResultat*>(AResultat)));
}

TRef<IResultat> Erreur(const QString& AMessage) { return TRef<IResultat>(CreerErreur(AMessage)); }

// Raises a copy of the exception read from the bytes, with its own class.
[[noreturn]] void LeverDepuis(const QByteArray& AOctets) {
  // The unique_ptr owns the object read and deletes it while the raised copy unwinds out of this
  // function.
  std::unique_ptr<EExceptionSerialisable> exception(dynamic_cast<EExceptionSerialisable*>(LireObjetBinaire(AOctets)));
  // Bytes holding an object that is not an exception fail here rather than raise a result
  // exception.
  if (!exception) throw std::runtime_error("pas une exception");
  exception->Lever();
  // Reached only if Lever returned, which keeps the noreturn promise.
  throw std::logic_error("non levée");
}

// Direct sub-results only, in order.
QStringList Messages(const TTableauResultats& AResultats) {
  QStringList m;
  for (const auto& r : AResultats) m << r->GetMessage();
  return m;
}

// The shape of a tree: class names and messages, depth first.
QString FormeResultat(IResultat* AResultat) {
  TRef<IAvecMetaInfoClasse> avec = Supports<IAvecMetaInfoClasse>(AResultat);
  // For a with sub-result b this gives "TERREUR:a{TERREUR:b{}}"; a result without class meta
  // information shows "?".
  QString texte = (avec ? avec->GetMetaInfoClasse()->GetNom() : QStringLiteral("?")) + QLatin1Char(':') +
                  AResultat->GetMessage() + QLatin1Char('{');
  for (const auto& r : AResultat->GetResultats()) texte += FormeResultat(r.get());
  return texte + QLatin1Char('}');
}

// Read by LireDebug once installed with DefinirLectureOptionDebug; the test that sets it puts it
// and the hook back, so other tests see plain messages.
bool GDebug = false;
bool LireDebug() { return GDebug; }

}  // namespace

TEST(Resultat, LeverSelonLaNature) {
  struct Cas {
    TRef<IResultat> resultat;
    bool annulation;
    QString message;
  };
  // A creation refused with an index name cancels, one without does not; the expected message is
  // the same text.
  const Cas cas[] = {
      {TRef<IResultat>(CreerErreurAnnulation(QStringLiteral("stop"))), true, QStringLiteral("stop")},
      {Erreur(QStringLiteral("Échec")), false, QStringLiteral("Échec")},
      {CreerResultat<TResultatBaseCreationImpossible>(nullptr, QString(), QStringLiteral("IdxNom")),
       true, QStringLiteral("Cet article existe déjà")},
      {CreerResultat<TResultatBaseCreationImpossible>(nullptr, QString()), false,
       QStringLiteral("Cet article existe déjà")},
      {CreerResultat<TResultatBaseModificationImpossible>(nullptr, QString(), QStringLiteral("x")),
       true, QStringLiteral("Modification impossible")},
  };
  for (const Cas& c : cas) {
    try {
      // Each case must land in one of the two handlers; any other exception escapes and fails the
      // test.
      c.resultat->Lever();
    } catch (const EResultatAnnulation& e) {
      EXPECT_TRUE(c.annulation) << c.message.toStdString();
      EXPECT_EQ(e.Message(), c.message);
    } catch (const EResultat& e) {
      EXPECT_FALSE(c.annulation) << c.message.toStdString();
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(Resultat, ArbreEtTexte) {
  TRef<IResultat> a = Erreur(QStringLiteral("A"));
  TRef<IResultat> b = Erreur(QStringLiteral("B"));
  TRef<IResultat> c = Erreur(QStringLiteral("C"));
  TRef<IResultat> d = Erreur(QStringLiteral("D"));
  // The tree a{b{c}, d}: AjouterA appends d to a's sub-results.
  b->AjouterResultat(c.get());
  a->AjouterResultat(b.get());
  d->AjouterA(a.get());
  // Null additions are ignored, so a keeps two sub-results.
  a->AjouterResultat(nullptr);
  d->AjouterA(nullptr);
  EXPECT_EQ(a->NombreResultats(), 2);
  // All descendants, depth first, without a itself: B, C, D.
  EXPECT_EQ(Messages(a->GetTousResultats()), QStringList({"A", "B", "C", "D"}).mid(1));
  // The message, a blank line, "Détail :", then every descendant, joined by CRLF; a result without
  // sub-results gives its message alone.
  EXPECT_EQ(FormaterResultat(a.get()), QStringLiteral("A\r\n\r\nDétail :\r\n\r\nB\r\nC\r\nD"));
  EXPECT_EQ(FormaterResultat(d.get()), QStringLiteral("D"));
  EXPECT_TRUE(a->EstErreur());
  TRef<IResultat> neutre(static_cast<TResultat*>(Creer<TResultat>()));
  EXPECT_FALSE(neutre->EstErreur());
  EXPECT_TRUE(neutre->GetMessage().isEmpty());
}

TEST(Resultat, Assistants) {
  TRef<IErreur> parent;
  // A null error makes no parent, so no empty error is created.
  AjouterAErreur(nullptr, parent, QStringLiteral("contexte"));
  EXPECT_FALSE(parent);  // no empty error

  // With no parent yet, one is created from the formatted message, and x becomes its sub-result.
  AjouterAErreurFmt(Erreur(QStringLiteral("x")).get(), parent, QStringLiteral("Base %s (%d)"), {QStringLiteral("B1"), 3});
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->GetMessage(), QStringLiteral("Base B1 (3)"));
  // With an existing error the format is not applied (a mismatching one does not raise).
  AjouterAErreurFmt(Erreur(QStringLiteral("y")).get(), parent, QStringLiteral("%d"), {QStringLiteral("pas un entier")});
  AjouterResultatAErreurFmt(Erreur(QStringLiteral("z")).get(), parent, QStringLiteral("%d"), {});
  EXPECT_EQ(Messages(parent->GetResultats()), QStringList({"x", "y", "z"}));

  // An object that is no result: the interface-cast error.
  TRef<IErreur> autre;
  // An instantiator object, which is no result, so the cast to a result raises.
  TRef<IInterface> pasResultat(Creer<TInstanciateurObjetSerialisable>(&TResultat::DescripteurClasse)->CommeInterface());
  EXPECT_THROW(AjouterAErreur(pasResultat.get(), autre, QStringLiteral("t")), EIntfCastError);

  TRef<IErreur> p2;
  TRef<IErreur> e = CreerErreur(QStringLiteral("e"));
  // e builds its parent p2 with the given message and becomes its only sub-result.
  e->AjouterAErreurParent(p2, QStringLiteral("parent"));
  ASSERT_TRUE(p2);
  EXPECT_EQ(FormaterResultat(p2.get()), QStringLiteral("parent\r\n\r\nDétail :\r\n\r\ne"));
}

TEST(Resultat, ResultatsDesTables) {
  TObject table;
  TRef<IResultat> inexistant = CreerResultat<TResultatBaseArticleInexistant>(&table, QStringLiteral("Utilisateurs"));
  EXPECT_EQ(inexistant->GetMessage(), QStringLiteral("Article Inexistant"));
  EXPECT_TRUE(Supports<IBaseArticleInexistant>(inexistant));
  TRef<IResultat> suppression = CreerResultat<TResultatBaseSuppressionImpossible>(&table, QStringLiteral("Utilisateurs"));
  EXPECT_EQ(suppression->GetMessage(), QStringLiteral("Suppression impossible"));
  TRef<IResultat> defaut = CreerResultat<TResultatBaseArticleParDefaut>(&table, QStringLiteral("T"));
  EXPECT_EQ(defaut->GetMessage(), QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut"));

  TRef<IResultat> creation = CreerResultat<TResultatBaseCreationImpossible>(&table, QStringLiteral("Utilisateurs"), QStringLiteral("IdxLogin"));
  EXPECT_EQ(creation->GetMessage(), QStringLiteral("Cet article existe déjà"));
  DefinirLectureOptionDebug(&LireDebug);
  GDebug = true;
  // In debug the creation message gains ": index (table)".
  EXPECT_EQ(creation->GetMessage(), QStringLiteral("Cet article existe déjà: IdxLogin (Utilisateurs)"));
  // Read back on a peer, the result has no table.
  TRef<IInterface> lu = LireInterfaceBinaire(EcrireObjetBinaire(creation.get()));
  TRef<IResultat> relu = Supports<IResultat>(lu);
  ASSERT_TRUE(relu);
  EXPECT_EQ(relu->GetMessage(), QStringLiteral("Cet article existe déjà: IdxLogin (?" "?" "?)"));
  EXPECT_TRUE(relu->EstAnnulation());
  GDebug = false;
  DefinirLectureOptionDebug(nullptr);
}

TEST(Resultat, FormesSurLeFil) {
  TRef<IResultat> a = Erreur(QStringLiteral("a"));
  a->AjouterResultat(Erreur(QStringLiteral("b")).get());
  // TErreur "a" with sub-error "b": the result part first, then the message.
  const QByteArray attendu = QByteArray::fromHex("07000000") + "TERREUR" + QByteArray::fromHex("01000000") +
                             QByteArray::fromHex("07000000") + "TERREUR" + QByteArray::fromHex("00000000" "01000000") +
                             "b" + QByteArray::fromHex("01000000") + "a";
  // The sub-result is written before the parent's message: count 1, then b whole (count 0, "b"),
  // then "a"; lengths and counts are 32-bit little-endian.
  EXPECT_EQ(EcrireObjetBinaire(a.get()).toHex(), attendu.toHex());

  TRef<IResultat> creation = CreerResultat<TResultatBaseCreationImpossible>(nullptr, QString(), QStringLiteral("i"));
  // After a count of 0 comes only the index name "i", not the message.
  EXPECT_EQ(EcrireObjetBinaire(creation.get()).toHex(),
            (QByteArray::fromHex("1f000000") + "TRESULTATBASECREATIONIMPOSSIBLE" + QByteArray::fromHex("00000000" "01000000") + "i")
                .toHex());

  // A stored count of -1 reads nothing more and leaves the sub-results as they are.
  const QByteArray moinsUn = QByteArray::fromHex("07000000") + "TERREUR" + QByteArray::fromHex("ffffffff" "01000000") + "m";
  // A count of -1 reads no sub-result, then the message "m".
  TRef<IResultat> lu = Supports<IResultat>(LireInterfaceBinaire(moinsUn));
  ASSERT_TRUE(lu);
  EXPECT_EQ(lu->GetMessage(), QStringLiteral("m"));
  EXPECT_EQ(lu->NombreResultats(), 0);
}

TEST(Resultat, AllerRetourDeResultatsEtDExceptions) {
  TRef<IResultat> racine = Erreur(QStringLiteral("Lecture de la base impossible"));
  TRef<IResultat> fils = TRef<IResultat>(CreerErreurAnnulation(QStringLiteral("annulé")));
  fils->AjouterResultat(Erreur(QStringLiteral("détail")).get());
  racine->AjouterResultat(fils.get());
  // A neutral result with an empty message, so the round trip also carries an empty node.
  racine->AjouterResultat(R(Creer<TResultat>()).get());

  TRef<IResultat> relu = Supports<IResultat>(LireInterfaceBinaire(EcrireObjetBinaire(racine.get())));
  ASSERT_TRUE(relu);
  // Same class names, messages and nesting after the round trip.
  EXPECT_EQ(FormeResultat(relu.get()), FormeResultat(racine.get()));

  struct Cas {
    std::function<void()> lever;
    QString classe;
  };
  const Cas cas[] = {
      {[&] { throw EResultat(racine); }, QStringLiteral("EResultat")},
      {[&] { throw EExceptionLectureFichier(racine); }, QStringLiteral("EExceptionLectureFichier")},
      {[&] { throw EExceptionArretServeurNecessaire(racine); }, QStringLiteral("EExceptionArretServeurNecessaire")},
      {[&] { throw EExceptionAbandonLecture(TypeCauseAbandonLecture::VersionUlterieure, racine); },
       QStringLiteral("EExceptionAbandonLecture")},
  };
  for (const Cas& c : cas) {
    QByteArray octets;
    try {
      c.lever();
    } catch (EResultat& e) {
      // Each exception is caught as EResultat yet reports its own class, and is written from that.
      EXPECT_EQ(e.NomClasse(), c.classe);
      octets = EcrireObjetBinaire(e.InterfaceObjet());
    }
    // Empty bytes mean the throw escaped the EResultat handler.
    ASSERT_FALSE(octets.isEmpty());
    try {
      LeverDepuis(octets);
    } catch (EResultat& e) {
      EXPECT_EQ(e.NomClasse(), c.classe);
      EXPECT_EQ(e.Message(), QStringLiteral("Lecture de la base impossible"));
      ASSERT_TRUE(e.GetResultat());
      EXPECT_EQ(FormeResultat(e.GetResultat().get()), FormeResultat(racine.get()));
      // Only the server-stop exception answers IArretServeurNecessaire, and still does after the
      // round trip.
      EXPECT_EQ(bool(Supports<IArretServeurNecessaire>(e.InterfaceObjet())),
                c.classe == QStringLiteral("EExceptionArretServeurNecessaire"));
    }
  }

  // An EResultat carrying no result travels as "NIL".
  EResultat vide{TRef<IResultat>()};
  const QByteArray octets = EcrireObjetBinaire(vide.InterfaceObjet());
  // With no result the bytes end with the three-letter string "NIL".
  EXPECT_TRUE(octets.endsWith(QByteArray::fromHex("00000000" "03000000") + "NIL"));
}

TEST(Resultat, EnveloppeParent) {
  EResultat e(Erreur(QStringLiteral("cause")));
  // The context becomes the new top result, with the cause as its only sub-result, and its message
  // becomes the exception's.
  e.AjouterResultatParent(Erreur(QStringLiteral("contexte")));
  EXPECT_EQ(e.Message(), QStringLiteral("contexte"));
  EXPECT_EQ(Messages(e.GetResultat()->GetResultats()), QStringList({"cause"}));
  TRef<IExceptionAvecResultat> avec = Supports<IExceptionAvecResultat>(e.InterfaceObjet());
  ASSERT_TRUE(avec);
  EXPECT_EQ(avec->GetResultat().get(), e.GetResultat().get());
}

TEST(Resultat, LectureIndulgenteDUnCompteDemesure) {
  // A lenient reader meeting a count far beyond the stream stops at its end: the first missing
  // sub-result has no class name, which is refused, instead of looping on the count.
  const QByteArray octets = QByteArray::fromHex("07000000") + "TERREUR" + QByteArray::fromHex("ffffff7f");
  QByteArray copie = octets;
  QBuffer tampon(&copie);
  tampon.open(QIODevice::ReadOnly);
  TBinaryFormatter* f = Creer<TBinaryFormatter>(TEncoding::UTF8, false, &tampon, false);
  try {
    f->LireInterface(TFSComplet::Classe());
    ADD_FAILURE() << "compte démesuré accepté";
  } catch (const Exception& e) {
    // The name read after the end of the stream is empty, so it is refused with that name quoted.
    EXPECT_EQ(e.Message(), QStringLiteral("Les méta-informations de nom \"\" sont incomplètes ou manquantes."));
  }
  // Freed after the try, so on both paths.
  f->Liberer();

  // An exception read from a stream says so; one raised here does not.
  EResultat locale(Erreur(QStringLiteral("ici")));
  EXPECT_FALSE(locale.EstDistante());
  try {
    LeverDepuis(EcrireObjetBinaire(locale.InterfaceObjet()));
  } catch (const EResultat& e) {
    // The copy raised from the bytes reports itself as remote, unlike the one raised here.
    EXPECT_TRUE(e.EstDistante());
  }
}
