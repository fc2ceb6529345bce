#pragma once
// The XML saver: writes a property tree as child elements of an XML node and reads it back. Each
// child of the tree is one element whose tag names the value's kind ("Integer", "Cardinal", "Int64",
// "Extended", "String", "Boolean", "Proprietes", "Set", "Blob", "TDateTime") and whose attribute
// "nom" holds the child's name; numbers sit in the attribute "val", texts, sets and blocks in the
// element's text, sub-trees as nested elements. Documents are parsed with QtXml: no external DTD is
// ever loaded, entity expansion is bounded, and a parse failure is reported with its line and column.

#include "proprietes.h"

#include <QDomNode>

class QDomDocument;

ORB_DECLARER_EXCEPTION(EExceptionSauvegardeurXML, EExceptionSauvegardeur)

class TSauvegardeurXML : public TSauvegardeur {
 public:
  explicit TSauvegardeurXML(const QDomNode& ANode) : FNode(ANode) {}

  // Empties AProps, then reads every child element of the node, in document order, adding each
  // value under its "nom" (a name met twice raises the duplicate error; a dotted name makes
  // sub-trees). Answers false, as the stored form gives no other result.
  bool Lire(TProprietes& AProps) override;
  // Appends AProps's entries under the node; its existing children are kept. A text that XML
  // cannot carry (control characters) raises EExceptionSauvegardeurXML before anything is appended.
  void Ecrire(const TProprietes& AProps) override;
  void Rewind() override {}

  static bool LireXML(TProprietes& AProps, const QDomNode& ANode);
  static void EcrireXML(const TProprietes& AProps, const QDomNode& ANode);
  static bool MettreAJourXML(TProprietes& APropsRef, const QDomNode& ANode, TProprietes* APropsInconnues);

  // Nesting (elements and dotted names together) beyond which a document is refused.
  static constexpr int ProfondeurMaximale = 64;

 private:
  QDomNode FNode;
};

// The number texts of the stored forms: a decimal (or "$"- or "0x"-prefixed hexadecimal) integer;
// false on anything else or out of range (a hexadecimal text may use all 32 or 64 bits).
bool LireEntier32(QStringView ATexte, int32_t& AValeur);
bool LireEntier64(QStringView ATexte, int64_t& AValeur);

ORB_CHAINE_RESSOURCE(SSauvegardeurTagInconnu, "SauvegardeurXML", "STagInconnu", "Tag de type inconnu : %s");
ORB_CHAINE_RESSOURCE(SSauvegardeurHexaInvalide, "SauvegardeurXML", "SHexaInvalide",
                     "Texte hexadécimal invalide pour \"%s\" : %s");
ORB_CHAINE_RESSOURCE(SSauvegardeurTexteNonXML, "SauvegardeurXML", "STexteNonXML",
                     "Caractère non représentable en XML dans \"%s\"");
ORB_CHAINE_RESSOURCE(SSauvegardeurTropProfond, "SauvegardeurXML", "STropProfond",
                     "Imbrication trop profonde dans \"%s\"");
// The conversion errors of the stored numbers (EConvertError).
ORB_CHAINE_RESSOURCE(SSauvegardeurEntierInvalide, "SauvegardeurXML", "SEntierInvalide",
                     "'%s' n'est pas une valeur entière valide");
ORB_CHAINE_RESSOURCE(SSauvegardeurReelInvalide, "SauvegardeurXML", "SReelInvalide",
                     "'%s' n'est pas une valeur en virgule flottante valide");
ORB_CHAINE_RESSOURCE(SSauvegardeurBooleenInvalide, "SauvegardeurXML", "SBooleenInvalide",
                     "'%s' n'est pas une valeur booléenne");
