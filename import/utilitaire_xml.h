#pragma once
// The XML helpers of the saved formats: loading a file into a document with a status error that
// names the file or the parser's line, validating a copy of a document against an XSD file, node
// helpers, and the "file:///" URL of a file name.
//
// Documents are QDomDocument: nothing is fetched while parsing. Validation goes through libxml2
// with the network off and without entity expansion or external DTD loading.
//
// Every operation that answers an error answers nil on success. Main thread only.

#include "resultat.h"

#include <QDomDocument>
#include <QDomNode>
#include <QString>

#include <cstdint>
#include <functional>

// An error with a status byte of eight flags. The helpers use 132 (a missing file, a file that
// cannot be loaded or is not valid) and 68 (a failed set-up step or node operation).
class TErreurStatut : public TErreur {
 public:
  TErreurStatut(const QString& AMessage, uint8_t AStatut) : TErreur(AMessage), FStatut(AStatut) {}

  uint8_t Statut() const { return FStatut; }
  bool EstBit4() const { return (FStatut & 4) != 0; }
  bool EstBit8() const { return (FStatut & 8) != 0; }
  bool EstAuMoins64() const { return (FStatut & (64 | 128)) != 0; }
  bool EstBit128() const { return (FStatut & 128) != 0; }
  bool EstBit32() const { return (FStatut & 32) != 0; }
  bool EstAnnulation() override { return (FStatut & 16) != 0; }

 protected:
  ~TErreurStatut() override = default;

 private:
  uint8_t FStatut;
};

inline constexpr uint8_t StatutErreurFichier = 132;
inline constexpr uint8_t StatutErreurOperation = 68;

// A new status error (as an error; its status through StatutDe).
TRef<IErreur> CreerErreurStatut(const QString& AMessage, uint8_t AStatut);
// The status of an error made by CreerErreurStatut, 0 for another or nil.
uint8_t StatutDe(IErreur* AErreur);

// Where the helpers write their trace lines (none when empty).
using TypeTraceurXML = std::function<void(const QString&)>;

class TUtilitaireXML {
 public:
  // Loads the file into the document.
  static TRef<IErreur> ChargerXML(const QString& AFileName, QDomDocument& AXMLDocument,
                                  const TypeTraceurXML& ATraceur = TypeTraceurXML());
  // Validates a copy of the document against the XSD file; the document is not changed. A copy
  // that refers to no schema yet takes the schema's target namespace as its default one. The last
  // trace line names the schema the copy refers to: the target namespace, a blank and the file's URL,
  // or the file's name for a schema without target namespace.
  static TRef<IErreur> ValiderXML(const QDomDocument& AXMLDoc, const QString& ASchemaFileName,
                                  const TypeTraceurXML& ATraceur = TypeTraceurXML());
  // The document's declaration (version, encoding, standalone "yes") and its root element ANomRoot,
  // which it answers.
  static QDomElement InitialiserEnteteFichierExport(QDomDocument& AXMLDoc, const QString& ANomRoot,
                                                    const QString& AVersionXML, const QString& AEncoding);
  // The document's text, unindented: the declaration (version 1.0, UTF-8, standalone "yes"), then
  // its elements with the attribute "nom" first and the others in name order, so that the same tree
  // always gives the same bytes.
  static QByteArray TexteDocument(const QDomDocument& AXMLDoc);
  static QString Fichier2Url(const QString& AChaine);
  static TRef<IErreur> VerifierExistanceFichier(const QString& AFileName);
  // Adds the attributes and child nodes of the node and, recursively, of each child; an element
  // whose only child is a text adds its attributes only.
  static TRef<IErreur> GetNombreTotalNoeudFils(const QDomNode& AXMLNode, int32_t& ANombre);
  static TRef<IErreur> AjouterXMLNode(QDomNode& ANoeudXML, const QString& ANom, QDomElement& ANoeudResultat);
  static TRef<IErreur> AjouterXMLNodeElement(QDomNode& ANoeudXML, const QString& ANom, const QString& AValeur);
  static TRef<IErreur> AjouterXMLNodeAttribut(QDomNode& ANoeudXML, const QString& ANom, const QString& AValeur);
  static TRef<IErreur> SupprimerNode(QDomNode& ANoeudXML);
  static QString GetXMLAttributValue(const QDomNode& AXMLNode, const QString& AXMLNodeName);
};

// The text's UTF-8 bytes percent-escaped (every byte but letters, digits and "-._~"); with
// AEchapperPourcent false a "%" stays as it is.
QString EchapperUrl(const QString& ATexte, bool AEchapperPourcent);
// One path segment of a URL, "%" escaped too.
QString EchapperSegmentUrl(const QString& ATexte);
