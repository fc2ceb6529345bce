#pragma once
// The path queries of the XML helpers: the part of XPath 1.0 that the system's callers write,
// evaluated over a Qt DOM. An expression is compiled once and raises EExceptionXPath for anything
// outside that part, never guessing. Supported:
// - location paths, relative or absolute ("/", "//" anywhere), steps "." and "..";
// - node tests: a name, "prefix:name", "*", "prefix:*", "text()", "node()", "comment()",
//   "processing-instruction()", and "@name", "@prefix:name", "@*" for attributes;
// - predicates, any number per step: a position "[2]", "[last()]", an existence test "[@a]",
//   "[child]", "[text()]", or a comparison "=" / "!=" of "@a", "child", "text()", ".", "name()" or
//   "local-name()" with a quoted literal or a number.
// Prefixes are resolved through the selection namespaces given with the expression.
// Results are in document order, without duplicates.

#include "chaines_ressources.h"
#include "exceptions.h"

#include <QDomNode>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

ORB_DECLARER_EXCEPTION(EExceptionXPath, Exception)

ORB_CHAINE_RESSOURCE(SXPathNonPrisEnCharge, "UtilitairesXML", "SXPathNonPrisEnCharge",
                     "Expression XPath non prise en charge : %s (position %d)");
ORB_CHAINE_RESSOURCE(SXPathPrefixeInconnu, "UtilitairesXML", "SXPathPrefixeInconnu",
                     "Préfixe d'espace de noms non déclaré dans l'expression XPath %s : %s");

// The selection namespaces: prefix -> namespace URI.
using TypeEspacesNoms = QHash<QString, QString>;
using TypeListeNoeuds = QList<QDomNode>;

class TCheminXPath {
 public:
  explicit TCheminXPath(const QString& AExpression, const TypeEspacesNoms& AEspaces = {});
  ~TCheminXPath();
  TCheminXPath(TCheminXPath&&) noexcept;
  TCheminXPath& operator=(TCheminXPath&&) noexcept;

  // The nodes selected from AContexte (the document node for an absolute path). A null context
  // selects nothing.
  TypeListeNoeuds Selectionner(const QDomNode& AContexte) const;
  const QString& Expression() const { return FExpression; }

  struct TEtape;

 private:
  QString FExpression;
  bool FAbsolu = false;
  std::vector<TEtape> FEtapes;
};
