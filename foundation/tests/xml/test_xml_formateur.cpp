/*
 * Checks TXMLFormateur, which edits a QDomDocument while keeping it laid out: each child sits on
 * its own line, preceded by a text node holding a line break and one tab per level, and the parent
 * closes after a final break. The helpers build a bare ROOT document, serialise a node through
 * TexteXML and append elements. The tests insert, delete, move and sort children and add comments,
 * title banners and parsed fragments, comparing the serialised text. The last tests track nodes by
 * attribute and check that sorting carries each element's trailing comment with it and never drops
 * a comment.
 */
#include "comparaison_textes.h"
#include "formateur_xml.h"

#include <QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// A document "<ROOT/>" (and a depth-1 element "<S/>" in it when asked).
QDomDocument Document() {
  QDomDocument d;
  d.appendChild(d.createElement(QStringLiteral("ROOT")));
  return d;
}

QString Texte(const QDomNode& ANoeud) { return QString::fromUtf8(TexteXML(ANoeud)); }

// APosition -1 appends at the end; the element is returned through the output argument of
// AjouterElement.
QDomElement Ajouter(const QDomNode& APere, const QString& ATag, int APosition = -1) {
  QDomElement e;
  TXMLFormateur::AjouterElement(APere, ATag, e, APosition);
  return e;
}

TEST(XMLFormateur, Indentation) {
  QDomDocument d = Document();
  const QDomElement s = Ajouter(d.documentElement(), QStringLiteral("S"));
  const QDomElement t = Ajouter(s, QStringLiteral("T"));
  // Indentation is the depth below the document element, which itself is 0.
  EXPECT_EQ(TXMLFormateur::Indentation(d.documentElement()), 0);
  EXPECT_EQ(TXMLFormateur::Indentation(s), 1);
  EXPECT_EQ(TXMLFormateur::Indentation(t), 2);
}

TEST(XMLFormateur, AjoutsALaFinEtAvantUnNoeud) {
  QDomDocument d = Document();
  QDomElement racine = d.documentElement();
  const QDomElement a = Ajouter(racine, QStringLiteral("A"));
  Ajouter(racine, QStringLiteral("B"));
  // Each child gets its own "\n\t" before it, and one "\n" is kept before the closing tag.
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<A/>\n\t<B/>\n</ROOT>"));
  // Before a node, and at a position counting the text nodes (1 is A; 0 the first line break).
  QDomElement x;
  // This overload inserts before the given node and adds a break and tab of its own, so the layout
  // stays regular.
  TXMLFormateur::AjouterElement(racine, QStringLiteral("X"), x, a);
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<X/>\n\t<A/>\n\t<B/>\n</ROOT>"));
  // With X inserted, the children are break, X, break, A and so on, so position 3 is A; Y lands
  // before it with text content v.
  TXMLFormateur::AjouterElement(racine, QStringLiteral("Y"), x, 3, QStringLiteral("v"));
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<X/>\n\t<Y>v</Y>\n\t<A/>\n\t<B/>\n</ROOT>"));
  // A position past the last child appends.
  Ajouter(racine, QStringLiteral("Z"), 99);
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<X/>\n\t<Y>v</Y>\n\t<A/>\n\t<B/>\n\t<Z/>\n</ROOT>"));
  // One level down, two tabs.
  Ajouter(a, QStringLiteral("C"));
  EXPECT_EQ(Texte(a), QStringLiteral("<A>\n\t\t<C/>\n\t</A>"));
}

TEST(XMLFormateur, SuppressionsAvecLaMiseEnPage) {
  QDomDocument d = Document();
  QDomElement racine = d.documentElement();
  const QDomElement s = Ajouter(racine, QStringLiteral("S"));
  const QDomElement seul = Ajouter(s, QStringLiteral("SEUL"));
  TXMLFormateur::SupprimerElement(seul);
  // Removing the only child also removes its break, leaving one text node "\n\t" rather than an
  // empty <S/>.
  EXPECT_EQ(Texte(s), QStringLiteral("<S>\n\t</S>"));
  EXPECT_EQ(s.childNodes().size(), 1);

  const QDomElement a = Ajouter(racine, QStringLiteral("A"));
  const QDomElement b = Ajouter(racine, QStringLiteral("B"));
  // Deleting an element removes the break before it, so no blank line remains.
  TXMLFormateur::SupprimerElement(a);
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<S>\n\t</S>\n\t<B/>\n</ROOT>"));
  TXMLFormateur::SupprimerElement(b);
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<S>\n\t</S>\n</ROOT>"));
}

TEST(XMLFormateur, CommentairesEtTitres) {
  QDomDocument d = Document();
  QDomElement racine = d.documentElement();
  QDomNode c;
  TXMLFormateur::AjouterCommentaire(racine, QStringLiteral("*"), c, QDomNode());
  // A single-character text is repeated to fill a line: 69 characters for a child of ROOT and 65
  // one level deeper, four fewer per tab of indentation.
  EXPECT_EQ(c.nodeValue(), QString(69, u'*'));
  const QDomElement s = Ajouter(racine, QStringLiteral("S"));
  TXMLFormateur::AjouterCommentaire(s, QStringLiteral("*"), c, QDomNode());
  EXPECT_EQ(c.nodeValue(), QString(65, u'*'));
  // XML forbids -- inside a comment, so pairs of dashes become == from left to right; the third
  // dash of --- has no partner and stays.
  TXMLFormateur::AjouterCommentaire(s, QStringLiteral("a--b---c"), c, QDomNode());
  EXPECT_EQ(c.nodeValue(), QStringLiteral("a==b==-c"));

  QDomDocument t = Document();
  const QDomElement u = Ajouter(t.documentElement(), QStringLiteral("U"));
  // The title becomes three comments before u: a line of stars, the text with two leading blanks
  // padded to the 69-character width, and another line of stars.
  TXMLFormateur::AjouterCommentaireTitre(t.documentElement(), QStringLiteral("Titre"), u);
  const QString etoiles(69, u'*');
  const QString cadre = QStringLiteral("  Titre  ") + QString(60, u' ');
  EXPECT_EQ(Texte(t.documentElement()), QStringLiteral("<ROOT>\n\t<!--%1-->\n\t<!--%2-->\n\t<!--%1-->\n\t<U/>\n</ROOT>")
                                              .arg(etoiles, cadre));
  QDomDocument v = Document();
  TXMLFormateur::AjouterCommentaireTitre(v.documentElement(), QString(), QDomNode());
  EXPECT_EQ(v.documentElement().childNodes().size(), 5);  // two lines of stars and their breaks
  // A text longer than the frame gets no blanks after it.
  QDomDocument w = Document();
  TXMLFormateur::AjouterCommentaireTitre(w.documentElement(), QString(70, u'x'), QDomNode());
  // Child 3 is the middle comment, after break, stars and break; its text keeps the two blanks on
  // each side but gets no further padding.
  EXPECT_EQ(w.documentElement().childNodes().at(3).nodeValue(), QStringLiteral("  ") + QString(70, u'x') + QStringLiteral("  "));
}

TEST(XMLFormateur, AjoutDeTexteXML) {
  QDomDocument d = Document();
  QDomElement racine = d.documentElement();
  // A fragment may hold several top-level nodes. Each is placed on its own line, while nested
  // content such as <B> inside <A> is kept as written, without added indentation.
  TXMLFormateur::AjouterXML(racine, QStringLiteral("<A x=\"1\"><B>t</B></A><!--c--><C/>"));
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<A x=\"1\"><B>t</B></A>\n\t<!--c-->\n\t<C/>\n</ROOT>"));
  // Content that does not parse adds nothing and says where it failed.
  const QString avant = Texte(racine);
  try {
    TXMLFormateur::AjouterXML(racine, QStringLiteral("<D/><E>\n<F></E>"));
    // FAIL() makes a missing exception a failure, since the catch alone would accept a call that
    // did not throw.
    FAIL();
  } catch (const EExceptionXML& e) {
    // Line numbers count within the fragment: the mismatched </E> is on its second line.
    EXPECT_EQ(e.Ligne(), 2);
    EXPECT_GT(e.Colonne(), 0);
  }
  try {
    TXMLFormateur::AjouterXML(racine, QStringLiteral("<D/><E"));
    FAIL();
  } catch (const EExceptionXML& e) {
    EXPECT_EQ(e.Ligne(), 1);
    EXPECT_LE(e.Colonne(), 7);
  }
  // A DOCTYPE declaration is rejected.
  EXPECT_THROW(TXMLFormateur::AjouterXML(racine, QStringLiteral("<!DOCTYPE x><x/>")), EExceptionXML);
  // None of the three failures left a node behind, so the text is unchanged.
  EXPECT_EQ(Texte(racine), avant);
}

// Children with an attribute "n", each followed by its comment when AAvecCommentaires.
QDomDocument Liste(std::initializer_list<const char*> AValeurs, bool AAvecCommentaires) {
  QDomDocument d = Document();
  for (const char* v : AValeurs) {
    QDomNode c;
    Ajouter(d.documentElement(), QStringLiteral("E")).setAttribute(QStringLiteral("n"), QString::fromUtf8(v));
    if (AAvecCommentaires) TXMLFormateur::AjouterCommentaire(d.documentElement(), QString::fromUtf8(v), c, QDomNode());
  }
  return d;
}

TEST(XMLFormateur, TriDesEnfants) {
  QDomDocument d = Liste({"c", "A", "b"}, false);
  // TrierNoeudsFils returns true when it changed the order and false when the children were
  // already sorted. Values compare without case, so A comes before b.
  EXPECT_TRUE(TXMLFormateur::TrierNoeudsFils(d.documentElement(), QStringLiteral("n")));
  EXPECT_EQ(Texte(d.documentElement()),
            QStringLiteral("<ROOT>\n\t<E n=\"A\"/>\n\t<E n=\"b\"/>\n\t<E n=\"c\"/>\n</ROOT>"));
  EXPECT_FALSE(TXMLFormateur::TrierNoeudsFils(d.documentElement(), QStringLiteral("n")));
  // Equal values keep their order.
  QDomDocument egaux = Liste({"b", "a", "B"}, false);
  // k records the original order of b and B, which compare equal without case; a stable sort must
  // keep b0 before B2.
  int k = 0;
  for (QDomElement e = egaux.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    e.setAttribute(QStringLiteral("k"), k++);
  EXPECT_TRUE(TXMLFormateur::TrierNoeudsFils(egaux.documentElement(), QStringLiteral("n")));
  QStringList ordre;
  for (QDomElement e = egaux.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    ordre << e.attribute(QStringLiteral("n")) + e.attribute(QStringLiteral("k"));
  EXPECT_EQ(ordre, QStringList({QStringLiteral("a1"), QStringLiteral("b0"), QStringLiteral("B2")}));
  // Comments travel with their element.
  QDomDocument commentes = Liste({"c", "a"}, true);
  EXPECT_TRUE(TXMLFormateur::TrierNoeudsFils(commentes.documentElement(), QStringLiteral("n")));
  EXPECT_EQ(Texte(commentes.documentElement()),
            QStringLiteral("<ROOT>\n\t<E n=\"a\"/>\n\t<!--a-->\n\t<E n=\"c\"/>\n\t<!--c-->\n</ROOT>"));
}

TEST(XMLFormateur, DeplacementAvecCommentaireAttache) {
  // A comment after the node goes with it.
  QDomDocument d = Document();
  QDomElement racine = d.documentElement();
  const QDomElement a = Ajouter(racine, QStringLiteral("A"));
  QDomNode c;
  TXMLFormateur::AjouterCommentaire(racine, QStringLiteral("de A"), c, QDomNode());
  Ajouter(racine, QStringLiteral("B"));
  TXMLFormateur::DeplacerElement(a, 7);  // 7 is past the end
  EXPECT_EQ(Texte(racine), QStringLiteral("<ROOT>\n\t<B/>\n\t<A/>\n\t<!--de A-->\n</ROOT>"));
  // A comment before the node stays before it.
  QDomDocument e = Document();
  QDomElement r = e.documentElement();
  Ajouter(r, QStringLiteral("B"));
  TXMLFormateur::AjouterCommentaire(r, QStringLiteral("de A"), c, QDomNode());
  const QDomElement a2 = Ajouter(r, QStringLiteral("A"));
  // Position 1 is the slot just after the opening break, the first element position.
  TXMLFormateur::DeplacerElement(a2, 1);
  EXPECT_EQ(Texte(r), QStringLiteral("<ROOT>\n\t<!--de A-->\n\t<A/>\n\t<B/>\n</ROOT>"));
  // Deleting the last element keeps the closing line break.
  TXMLFormateur::SupprimerElement(r.lastChild().previousSibling());
  EXPECT_EQ(Texte(r), QStringLiteral("<ROOT>\n\t<!--de A-->\n\t<A/>\n</ROOT>"));
}


// What a node list holds, in order: "E:<value>#<id>" for an element, "C:<text>" for a comment.
QStringList Contenu(const QDomNode& APere) {
  // Text nodes are skipped, so laid-out and bare child lists compare alike.
  QStringList l;
  for (QDomNode n = APere.firstChild(); !n.isNull(); n = n.nextSibling()) {
    if (n.isElement())
      l << QStringLiteral("E:") + n.toElement().attribute(QStringLiteral("n")) + u'#' + n.toElement().attribute(QStringLiteral("id"));
    else if (n.isComment())
      l << QStringLiteral("C:") + n.nodeValue();
  }
  return l;
}

TEST(XMLFormateur, TriSansPerteDeCommentaire) {
  // Each comment belongs to its neighbour; the one before c belongs to nobody a move takes.
  QDomDocument d = Document();
  QDomElement r = d.documentElement();
  QDomNode c;
  int id = 0;
  // A leading ! marks a comment, added after the preceding element. Elements get ids 0, 1 and 2 in
  // creation order, so their identity survives the sort.
  for (const char* item : {"b", "!de b", "a", "!de a", "!titre de c", "c"}) {
    if (item[0] == '!') {
      TXMLFormateur::AjouterCommentaire(r, QString::fromUtf8(item + 1), c, QDomNode());
    } else {
      QDomElement e = Ajouter(r, QStringLiteral("E"));
      e.setAttribute(QStringLiteral("n"), QString::fromUtf8(item));
      e.setAttribute(QStringLiteral("id"), id++);
    }
  }
  EXPECT_TRUE(TXMLFormateur::TrierNoeudsFils(r, QStringLiteral("n")));
  // The comments after b and a travel with their elements, while "titre de c", which follows a's
  // comment, stays in front of c.
  EXPECT_EQ(Contenu(r), (QStringList{"E:a#1", "C:de a", "E:b#0", "C:de b", "C:titre de c", "E:c#2"}));
}

// Random lists of elements and comments, laid out or not, sorted: the elements come in the order
// of a stable sort of their values without case, and every comment is still there.
TEST(XMLFormateur, TriAleatoireContreUnModele) {
  QRandomGenerator alea(46);
  const QStringList valeurs{"a", "A", "b", "c", "C", "d", "e"};
  // Even trials use the formatter's layout and odd ones plain appendChild without text nodes, so
  // sorting is checked on both kinds of child lists. Each trial has 1 to 9 nodes, since the upper
  // limit of bounded is exclusive.
  for (int essai = 0; essai < 1500; ++essai) {
    const bool miseEnPage = essai % 2 == 0;
    QDomDocument d = Document();
    QDomElement r = d.documentElement();
    const int nombre = int(alea.bounded(1, 10));
    QStringList elements, commentaires;
    for (int i = 0; i < nombre; ++i) {
      if (alea.bounded(2) == 0) {
        // The index makes each comment text unique, so a lost or duplicated comment changes the
        // sorted list.
        const QString texte = QStringLiteral("c%1").arg(i);
        commentaires << texte;
        if (miseEnPage) {
          QDomNode c;
          TXMLFormateur::AjouterCommentaire(r, texte, c, QDomNode());
        } else {
          r.appendChild(d.createComment(texte));
        }
      } else {
        // The values include case pairs such as a and A, so equal keys occur and stability is
        // tested; the id tells equal elements apart.
        const QString valeur = valeurs[int(alea.bounded(int(valeurs.size())))];
        QDomElement e = miseEnPage ? Ajouter(r, QStringLiteral("E")) : r.appendChild(d.createElement(QStringLiteral("E"))).toElement();
        e.setAttribute(QStringLiteral("n"), valeur);
        e.setAttribute(QStringLiteral("id"), i);
        elements << QStringLiteral("E:") + valeur + u'#' + QString::number(i);
      }
    }
    const QString avant = Texte(r);
    TXMLFormateur::TrierNoeudsFils(r, QStringLiteral("n"));
    // The model is a stable sort on the value between E: and #, using the same case-insensitive
    // comparison.
    std::stable_sort(elements.begin(), elements.end(), [](const QString& A, const QString& B) {
      return ComparerTexteSansCasse(A.mid(2, A.indexOf(u'#') - 2), B.mid(2, B.indexOf(u'#') - 2)) < 0;
    });
    QStringList elementsApres, commentairesApres;
    // Elements keep their E: form to match the model, while comments lose the C: prefix to match
    // the raw texts.
    for (const QString& n : Contenu(r)) (n.startsWith(QLatin1String("E:")) ? elementsApres : commentairesApres) << n.mid(n.startsWith(QLatin1String("C:")) ? 2 : 0);
    // Only the presence of comments is checked, not their places, so both sides are sorted.
    commentaires.sort();
    commentairesApres.sort();
    // The layout before sorting is printed so that a failing trial can be rebuilt, and ASSERT
    // stops at the first one.
    ASSERT_EQ(elementsApres, elements) << avant.toStdString();
    ASSERT_EQ(commentairesApres, commentaires) << avant.toStdString();
  }
}

}  // namespace
