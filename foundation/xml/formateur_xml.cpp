/*
 * Edits a DOM tree while keeping its layout: a text node holding a line break and the tabs of the
 * child's depth comes before each child, and a last text node with one tab less closes the
 * parent's line. Every insertion ends in the node-and-before-node AjouterElement, which adjusts
 * those text nodes; the other overloads build an element, a comment or a parsed fragment and hand
 * it on. SupprimerElement and DeplacerElement take the layout text with the node and carry a
 * neighbouring comment along. TrierNoeudsFils sorts by repeated DeplacerElement calls, rescanning
 * the children after each move.
 */
#include "formateur_xml.h"

#include "comparaison_textes.h"
#include "format.h"

#include <algorithm>
#include <vector>

namespace {

// A line break followed by ATabulations tabs (none for a negative count).
QString Saut(int ATabulations) {
  // For example Saut(2) is a line break and two tabs; a document node's depth of -1 gives a bare
  // line break.
  return QString(TXMLFormateur::FinDeLigne) + QString(std::max(ATabulations, 0), u'\t');
}

// Counts every child, text nodes included, so [text, a, text] at position 1 gives a; a negative or
// too large position gives a null node, which AjouterElement takes as "append".
QDomNode EnfantA(const QDomNode& APere, int APosition) {
  if (APosition < 0) return QDomNode();
  QDomNode e = APere.firstChild();
  for (int i = 0; i < APosition && !e.isNull(); ++i) e = e.nextSibling();
  return e;
}

// Two null QDomNode values compare equal, so the null check keeps a missing node from matching
// another missing one.
bool MemeNoeud(const QDomNode& A, const QDomNode& B) { return !A.isNull() && A == B; }

// Takes a node out with the indentation around it, and nothing else: a move must not delete the
// comment of another node, as SupprimerElement does with a comment next to the one it deletes.
void RetirerAvecIndentation(const QDomNode& ANode) {
  QDomNode pere = ANode.parentNode();
  if (pere.isNull()) return;
  const QDomNode precedent = ANode.previousSibling();
  const QDomNode suivant = ANode.nextSibling();
  // The node is last: the text before it becomes the parent's closing break, at the parent's
  // depth.
  if (suivant.isNull() && precedent.isText() && !precedent.isCDATASection()) {
    precedent.toText().setData(Saut(TXMLFormateur::Indentation(pere)));
  } else if (precedent.isText() && suivant.isText() && !precedent.isCDATASection() && !suivant.isCDATASection()) {
    // In the middle, the text after the node stays as the next node's indentation.
    pere.removeChild(precedent);
  }
  pere.removeChild(ANode);
}

}  // namespace

int TXMLFormateur::Indentation(const QDomNode& ADOMNode) {
  int pas = 0;
  // The document element counts one step, hence the minus one: a child of the document element
  // gives 2 - 1 = 1.
  for (QDomNode n = ADOMNode; !n.isNull() && !n.isDocument(); n = n.parentNode()) ++pas;
  return pas - 1;
}

void TXMLFormateur::AjouterElement(const QDomNode& ANodePere, const QDomNode& ANodeSource, QDomNode& AResultat,
                                   const QDomNode& ANodeBefore) {
  ExigerNoeud(ANodePere);
  ExigerNoeud(ANodeSource);
  QDomNode pere = ANodePere;
  const QDomDocument document = DocumentDe(pere);
  const int n = Indentation(pere);
  // An empty parent first gets the indentation of its first child.
  if (!pere.hasChildNodes()) {
    pere.appendChild(CreerTexteXML(document, Saut(n + 1)));
  } else if (ANodeBefore.isNull() && pere.lastChild().isText()) {
    QDomText dernier = pere.lastChild().toText();
    dernier.setData(dernier.data() + QLatin1Char('\t'));
  }
  if (!ANodeBefore.isNull()) {
    // The node goes after ANodeBefore's own indentation, and a new indentation is put between the
    // node and ANodeBefore.
    AResultat = pere.insertBefore(ANodeSource, ANodeBefore);
    pere.insertBefore(CreerTexteXML(document, Saut(n + 1)), ANodeBefore);
  } else {
    AResultat = pere.appendChild(ANodeSource);
    pere.appendChild(CreerTexteXML(document, Saut(n)));
  }
  // Raised after the layout texts are in place.
  if (AResultat.isNull()) throw EExceptionXML(LireChaine(SNoeudXMLAbsent));
}

void TXMLFormateur::AjouterElement(const QDomNode& ANodePere, const QDomNode& ANodeSource, QDomNode& AResultat,
                                   int APosition) {
  ExigerNoeud(ANodePere);
  AjouterElement(ANodePere, ANodeSource, AResultat, EnfantA(ANodePere, APosition));
}

void TXMLFormateur::AjouterElement(const QDomNode& ANodePere, const QString& ATag, QDomElement& AResultat,
                                   int APosition) {
  ExigerNoeud(ANodePere);
  QDomNode r;
  AjouterElement(ANodePere, CreerElementXML(DocumentDe(ANodePere), ATag), r, APosition);
  AResultat = r.toElement();
}

void TXMLFormateur::AjouterElement(const QDomNode& ANodePere, const QString& ATag, QDomElement& AResultat,
                                   const QDomNode& ANodeBefore) {
  ExigerNoeud(ANodePere);
  QDomNode r;
  AjouterElement(ANodePere, CreerElementXML(DocumentDe(ANodePere), ATag), r, ANodeBefore);
  AResultat = r.toElement();
}

void TXMLFormateur::AjouterElement(const QDomNode& ANodePere, const QString& ATag, QDomElement& AResultat,
                                   int APosition, const QString& AValeur) {
  ExigerNoeud(ANodePere);
  // The text is checked before anything is added.
  CreerTexteXML(DocumentDe(ANodePere), AValeur);
  AjouterElement(ANodePere, ATag, AResultat, APosition);
  // The value text goes in once the element has its place in the tree.
  AjouterTexteValeurXML(AResultat, AValeur);
}

void TXMLFormateur::AjouterCommentaire(const QDomNode& ANodePere, const QString& ACommentaire, QDomNode& AResultat,
                                       const QDomNode& ANodeBefore) {
  ExigerNoeud(ANodePere);
  QString texte = ACommentaire;
  if (texte == QLatin1String("*"))
    texte = QString(std::max(LongueurLigneEtoiles - 4 * Indentation(ANodePere), 0), u'*');
  // A comment may not hold "--"; the replacement goes left to right, so "a---b" becomes "a==-b".
  texte.replace(QLatin1String("--"), QLatin1String("=="));
  AjouterElement(ANodePere, CreerCommentaireXML(DocumentDe(ANodePere), texte), AResultat, ANodeBefore);
}

void TXMLFormateur::AjouterCommentaireTitre(const QDomNode& ANodePere, const QString& ACommentaire,
                                            const QDomNode& ANodeBefore) {
  ExigerNoeud(ANodePere);
  QDomNode r;
  // All three comments are inserted before the same ANodeBefore (or appended), so they keep this
  // order.
  AjouterCommentaire(ANodePere, QStringLiteral("*"), r, ANodeBefore);
  if (!ACommentaire.isEmpty()) {
    // The blanks make the framed text as long as a star line: at depth 1 with "Titre", 69 - 4 - 4
    // - 5 = 56 blanks, and 2 + 5 + 2 + 56 = 65.
    const int blancs = LongueurLigneEtoiles - 4 - 4 * Indentation(ANodePere) - int(ACommentaire.size());
    AjouterCommentaire(ANodePere, QStringLiteral("  ") + ACommentaire + QStringLiteral("  ") + QString(std::max(blancs, 0), u' '),
                       r, ANodeBefore);
  }
  AjouterCommentaire(ANodePere, QStringLiteral("*"), r, ANodeBefore);
}

void TXMLFormateur::AjouterXML(const QDomNode& ANodePere, const QString& AContenu) {
  ExigerNoeud(ANodePere);
  static const QString Ouverture = QStringLiteral("<root>");
  QDomDocument fragment;
  TypeErreurXML erreur;
  // The wrapper makes several top-level nodes and bare text one parsable document.
  if (!AnalyserXML((Ouverture + AContenu + QStringLiteral("</root>")).toUtf8(), fragment, &erreur)) {
    // The place within AContenu: the wrapping tag shifts the first line.
    if (erreur.Ligne == 1) erreur.Colonne = std::max(erreur.Colonne - int(Ouverture.size()), 1);
    throw EExceptionXML(Format(LireChaine(SContenuXMLInvalide), erreur.Texte()), erreur.Ligne, erreur.Colonne);
  }
  QDomDocument document = DocumentDe(ANodePere);
  // Every child of the wrapper, text nodes included, is imported with its subtree into the target
  // document and appended in order.
  for (QDomNode e = fragment.documentElement().firstChild(); !e.isNull(); e = e.nextSibling()) {
    QDomNode r;
    AjouterElement(ANodePere, document.importNode(e, true), r, QDomNode());
  }
}

void TXMLFormateur::SupprimerElement(const QDomNode& ANode) {
  ExigerNoeud(ANode);
  QDomNode pere = ANode.parentNode();
  if (pere.isNull()) return;
  QDomNode precedent = ANode.previousSibling();
  QDomNode suivant = ANode.nextSibling();
  // The node is last: the text before it becomes the parent's closing break.
  if (suivant.isNull() && precedent.isText()) {
    precedent.toText().setData(Saut(Indentation(pere)));
    pere.removeChild(ANode);
    return;
  }
  // The nearest siblings that are not text, to find a comment across the layout.
  QDomNode precedentNonTexte = precedent;
  while (precedentNonTexte.isText()) precedentNonTexte = precedentNonTexte.previousSibling();
  QDomNode suivantNonTexte = suivant;
  while (suivantNonTexte.isText()) suivantNonTexte = suivantNonTexte.nextSibling();
  // A comment after the node counts as attached only when the node follows another comment or is
  // first. The texts between them go, and the recursive call removes the comment with its own
  // layout.
  if (suivantNonTexte.isComment() && (precedentNonTexte.isComment() || precedent.isNull())) {
    while (ANode.nextSibling().isText()) pere.removeChild(ANode.nextSibling());
    SupprimerElement(suivantNonTexte);
  } else if (precedentNonTexte.isComment() && suivant.isNull()) {
    while (ANode.previousSibling().isText()) pere.removeChild(ANode.previousSibling());
    // Else a comment before the last node is taken with it, once the texts between them are gone.
    SupprimerElement(precedentNonTexte);
  } else if (precedent.isText() && suivant.isText()) {
    // In the middle, the text before goes and the one after stays as the next node's indentation.
    pere.removeChild(precedent);
  }
  pere.removeChild(ANode);
}

void TXMLFormateur::DeplacerElement(const QDomNode& ANode, int APosition) {
  ExigerNoeud(ANode);
  QDomNode pere = ANode.parentNode();
  ExigerNoeud(pere);
  // The place is taken before anything changes, so that it stays the one the caller meant.
  QDomNode avantLui = EnfantA(pere, APosition);
  // The attached comment: after the node first, else before it, next to it or one text node away.
  QDomNode commentaire, texteEntre;
  bool commentaireAvant = false;
  const QDomNode suivant = ANode.nextSibling();
  const QDomNode precedent = ANode.previousSibling();
  if (suivant.isComment()) {
    commentaire = suivant;
  } else if (suivant.isText() && suivant.nextSibling().isComment()) {
    commentaire = suivant.nextSibling();
    texteEntre = suivant;
  } else if (precedent.isComment()) {
    commentaire = precedent;
    commentaireAvant = true;
  } else if (precedent.isText() && precedent.previousSibling().isComment()) {
    commentaire = precedent.previousSibling();
    texteEntre = precedent;
    commentaireAvant = true;
  }
  // The text between node and comment is about to be removed, so a target on it moves to the node
  // after it.
  if (MemeNoeud(avantLui, texteEntre)) avantLui = texteEntre.nextSibling();
  if (!texteEntre.isNull()) pere.removeChild(texteEntre);
  QDomNode r;
  // The comment keeps its side of the node.
  if (commentaireAvant) AjouterElement(pere, commentaire.cloneNode(true), r, avantLui);
  AjouterElement(pere, ANode.cloneNode(true), r, avantLui);
  if (!commentaire.isNull() && !commentaireAvant) AjouterElement(pere, commentaire.cloneNode(true), r, avantLui);
  // The originals go with their indentation only: every other comment stays where it is.
  if (!commentaire.isNull()) RetirerAvecIndentation(commentaire);
  RetirerAvecIndentation(ANode);
}

bool TXMLFormateur::TrierNoeudsFils(const QDomNode& ANodePere, const QString& AAttribut) {
  ExigerNoeud(ANodePere);
  // An element already in order: its attribute value and its place in the child list.
  struct TEntree {
    QString Valeur;
    int Position;
  };
  // Argument order as std::upper_bound needs it: the value searched, then an entry.
  auto inferieur = [](const QString& AValeur, const TEntree& AEntree) {
    return ComparerTexteSansCasse(AValeur, AEntree.Valeur) < 0;
  };
  bool bouge = false;
  // Each pass stops at the first element that is out of order, moves it and starts again, since a
  // move changes every later position.
  for (;;) {
    std::vector<TEntree> tries;
    bool deplace = false;
    int position = 0;
    // Positions count text nodes too, as DeplacerElement's EnfantA does.
    for (QDomNode e = ANodePere.firstChild(); !e.isNull(); e = e.nextSibling(), ++position) {
      if (!e.isElement()) continue;
      const QString valeur = e.toElement().attribute(AAttribut);
      // After the equal values: an equal value stays where it is.
      const auto place = std::upper_bound(tries.begin(), tries.end(), valeur, inferieur);
      // An earlier element has a greater value: with values "b" then "a", "a" is moved before "b".
      if (place != tries.end()) {
        DeplacerElement(e, place->Position);
        deplace = true;
        break;
      }
      tries.insert(place, TEntree{valeur, position});
    }
    if (!deplace) return bouge;
    bouge = true;
  }
}
