#pragma once
// TXMLFormateur: edits a DOM while keeping it laid out as a person would, one node per line,
// indented with tabs. The layout is made of text nodes holding a line break and tabs between the
// nodes; adding, moving, deleting and sorting keep those text nodes right, and comments and
// comment title blocks are added the same way. A comment that follows or precedes a node is
// treated as attached to it when the node is moved or deleted.

#include "objet.h"
#include "utilitaires_xml.h"

#include <QDomNode>
#include <QString>

class TXMLFormateur : public TClasseNonInstanciable {
 public:
  // The line break of the layout. The parser reads a CR LF pair back as LF, and the DOM writes a
  // CR as a character reference, so the layout writes LF.
  static constexpr char16_t FinDeLigne = u'\n';
  // The length of a line of stars under the document element (4 less for each level below).
  static constexpr int LongueurLigneEtoiles = 69;

  // The node's depth: 0 for the document element, 1 for its children, and so on.
  static int Indentation(const QDomNode& ADOMNode);

  // Inserts ANodeSource into ANodePere before ANodeBefore (at the end when it is null), with the
  // layout around it; AResultat is the inserted node.
  static void AjouterElement(const QDomNode& ANodePere, const QDomNode& ANodeSource, QDomNode& AResultat,
                             const QDomNode& ANodeBefore);
  // The same before the child at APosition of the parent's child list (text nodes included); at the
  // end when APosition is negative or past the last child.
  static void AjouterElement(const QDomNode& ANodePere, const QDomNode& ANodeSource, QDomNode& AResultat, int APosition);
  // A new element ATag of the parent's document, inserted as above.
  static void AjouterElement(const QDomNode& ANodePere, const QString& ATag, QDomElement& AResultat, int APosition);
  static void AjouterElement(const QDomNode& ANodePere, const QString& ATag, QDomElement& AResultat,
                             const QDomNode& ANodeBefore);
  // A new element ATag inserted by position, holding a text node AValeur.
  static void AjouterElement(const QDomNode& ANodePere, const QString& ATag, QDomElement& AResultat, int APosition,
                             const QString& AValeur);

  // Inserts a comment: "*" becomes a line of stars; every "--" becomes "==".
  static void AjouterCommentaire(const QDomNode& ANodePere, const QString& ACommentaire, QDomNode& AResultat,
                                 const QDomNode& ANodeBefore);
  // A title block: a line of stars, the text framed by blanks to the same length, a line of stars;
  // without text, only the two lines of stars.
  static void AjouterCommentaireTitre(const QDomNode& ANodePere, const QString& ACommentaire,
                                      const QDomNode& ANodeBefore);
  // Parses AContenu as a sequence of nodes and appends a copy of each to ANodePere, in order, with
  // the layout. Content that does not parse raises EExceptionXML (SContenuXMLInvalide) with the
  // place of the fault within AContenu, and adds nothing.
  static void AjouterXML(const QDomNode& ANodePere, const QString& AContenu);

  // Removes a node with the layout around it and, when it has one, its attached comment.
  static void SupprimerElement(const QDomNode& ANode);
  // Moves a node, with its attached comment, to APosition of its parent's child list (the position
  // as it is before the move).
  static void DeplacerElement(const QDomNode& ANode, int APosition);
  // Sorts the element children by the value of their attribute AAttribut, without regard to case,
  // equal values keeping their order; true when something moved.
  static bool TrierNoeudsFils(const QDomNode& ANodePere, const QString& AAttribut);
};
