#include "utilitaire_xml.h"

#include "format.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>

#include <memory>

namespace {

// An empty std::function is skipped, because calling it would throw std::bad_function_call; a
// caller may pass no tracer at all.
void TracerXML(const TypeTraceurXML& ATraceur, const QString& ATexte) {
  if (ATraceur) ATraceur(ATexte);
}

// A null error or a null message gives an empty string, so callers can format the result without
// checks; surrounding whitespace, such as a final line break, is trimmed.
QString TexteErreurLibXml(const xmlError* AErreur) {
  if (!AErreur || !AErreur->message) return QString();
  return QString::fromUtf8(AErreur->message).trimmed();
}

// The first error a schema validation reports.
struct PremiereErreurValidationXML {
  // Vue turns true on the first error and blocks the later ones; Ligne and Code stay 0 when
  // nothing was reported.
  bool Vue = false;
  QString Raison;
  int Ligne = 0;
  int Code = 0;
};

// Structured-error callback for libxml2; AContexte must point to a PremiereErreurValidationXML
// that lives as long as the context it is registered on. Once Vue is set, later calls return at
// once, so only the first message, line and code are kept.
void RelevePremiereErreurXML(void* AContexte, xmlError* AErreur) {
  auto* releve = static_cast<PremiereErreurValidationXML*>(AContexte);
  if (releve->Vue || !AErreur) return;
  releve->Vue = true;
  releve->Raison = TexteErreurLibXml(AErreur);
  releve->Ligne = AErreur->line;
  releve->Code = AErreur->code;
}

// While alive, libxml2 loads nothing over the network (a schema's imports and includes included).
class ChargeurLocalXML {
 public:
  // The entity loader is global to libxml2, so the previous one is saved here and restored by the
  // destructor; an early return still puts it back.
  ChargeurLocalXML() : FPrecedent(xmlGetExternalEntityLoader()) { xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader); }
  ~ChargeurLocalXML() { xmlSetExternalEntityLoader(FPrecedent); }
  ChargeurLocalXML(const ChargeurLocalXML&) = delete;
  ChargeurLocalXML& operator=(const ChargeurLocalXML&) = delete;

 private:
  xmlExternalEntityLoader FPrecedent;
};

// Deleters so each libxml2 object is released by its own free function when its std::unique_ptr
// leaves scope, on every return path.
struct LibererDocXML {
  void operator()(xmlDoc* ADoc) const { xmlFreeDoc(ADoc); }
};
struct LibererParserXML {
  void operator()(xmlParserCtxt* ACtxt) const { xmlFreeParserCtxt(ACtxt); }
};
struct LibererSchemaParserXML {
  void operator()(xmlSchemaParserCtxt* ACtxt) const { xmlSchemaFreeParserCtxt(ACtxt); }
};
struct LibererSchemaXML {
  void operator()(xmlSchema* ASchema) const { xmlSchemaFree(ASchema); }
};
struct LibererValidationXML {
  void operator()(xmlSchemaValidCtxt* ACtxt) const { xmlSchemaFreeValidCtxt(ACtxt); }
};

// The schema the document's root refers to (its attribute schemaLocation or
// noNamespaceSchemaLocation, whatever the prefix), empty when none.
QString ReferenceSchemaXML(const QDomDocument& ADocument) {
  // A null root gives an empty attribute map and so an empty answer. Only prefixed names count:
  // "xsi:noNamespaceSchemaLocation" gives the local part "noNamespaceSchemaLocation" and matches,
  // while a bare "schemaLocation" does not. The first match wins.
  const QDomNamedNodeMap attributs = ADocument.documentElement().attributes();
  for (int i = 0; i < attributs.count(); ++i) {
    const QDomAttr attribut = attributs.item(i).toAttr();
    const QString nom = attribut.name();
    const QString local = nom.mid(nom.indexOf(u':') + 1);
    if (nom.contains(u':') && (local == QLatin1String("schemaLocation") || local == QLatin1String("noNamespaceSchemaLocation")))
      return attribut.value();
  }
  return QString();
}

// No network, no entity substitution, no external DTD; errors are taken from the context, not printed.
constexpr int OptionsParseXML = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

// The TErreurStatut is wrapped as a plain IErreur; StatutDe gets the status byte back.
TRef<IErreur> CreerErreurStatut(const QString& AMessage, uint8_t AStatut) {
  return TRef<IErreur>(static_cast<IErreur*>(Creer<TErreurStatut>(AMessage, AStatut)));
}

uint8_t StatutDe(IErreur* AErreur) {
  // dynamic_cast answers null both for a null error and for an error of another type, and both
  // cases give 0.
  const auto* statut = dynamic_cast<const TErreurStatut*>(AErreur);
  return statut ? statut->Statut() : 0;
}

TRef<IErreur> TUtilitaireXML::VerifierExistanceFichier(const QString& AFileName) {
  // isFile is false for a directory as well as for a missing path, so both give the
  // StatutErreurFichier error.
  if (QFileInfo(AFileName).isFile()) return TRef<IErreur>();
  return CreerErreurStatut(Format(u"Le fichier %s n'existe pas ou ne se trouve pas dans ce répertoire.", AFileName),
                           StatutErreurFichier);
}

TRef<IErreur> TUtilitaireXML::ChargerXML(const QString& AFileName, QDomDocument& AXMLDocument, const TypeTraceurXML& ATraceur) {
  TRef<IErreur> existe = VerifierExistanceFichier(AFileName);
  if (existe) {
    TracerXML(ATraceur, existe->GetMessage());
    TracerXML(ATraceur, QStringLiteral("L'initialisation du document a échoué"));
    return existe;
  }
  QFile fichier(AFileName);
  if (!fichier.open(QIODevice::ReadOnly)) {
    const QString message = Format(u"Erreur lors du chargement du fichier : %s à la ligne %d", fichier.errorString(), 0);
    TracerXML(ATraceur, message);
    return CreerErreurStatut(message, StatutErreurFichier);
  }
  QString raison;
  int ligne = 0;
  int colonne = 0;
  QDomDocument document;
  // The parse reads straight from the device; on failure Qt fills raison and ligne, and they go
  // into the returned message.
  if (!document.setContent(&fichier, &raison, &ligne, &colonne)) {
    TracerXML(ATraceur, Format(u"ErreurStatut ligne %d", ligne));
    TracerXML(ATraceur, Format(u"Raison %s", raison));
    TracerXML(ATraceur, Format(u"Code %d ", 0));
    return CreerErreurStatut(Format(u"Erreur lors du chargement du fichier : %s à la ligne %d", raison, ligne),
                             StatutErreurFichier);
  }
  AXMLDocument = document;
  return TRef<IErreur>();
}

// The steps run in order: the schema file exists, its bytes are read and compiled, a validation
// context is made, the document's text is reparsed, and that copy is validated. The first failing
// step returns, and the caller's document is never changed.
TRef<IErreur> TUtilitaireXML::ValiderXML(const QDomDocument& AXMLDoc, const QString& ASchemaFileName,
                                         const TypeTraceurXML& ATraceur) {
  TRef<IErreur> existe = VerifierExistanceFichier(ASchemaFileName);
  if (existe) {
    TracerXML(ATraceur, existe->GetMessage());
    return existe;
  }
  // Kept to the end of the function, so that both schema compilation, where imports and includes
  // are fetched, and validation run with the no-network loader.
  ChargeurLocalXML local;
  // The schema itself is read like a document: no network, no entity substitution.
  QFile fichierSchema(ASchemaFileName);
  if (!fichierSchema.open(QIODevice::ReadOnly)) {
    TracerXML(ATraceur, QStringLiteral("Le schéma n'a pas pu étre ajouté"));
    return CreerErreurStatut(QStringLiteral("Le schéma n'a pas pu étre ajouté"), StatutErreurOperation);
  }
  const QByteArray octetsSchema = fichierSchema.readAll();
  // The absolute file URL becomes the schema document's base, so relative includes and imports
  // resolve against the schema's own directory.
  const QByteArray urlSchema = QUrl::fromLocalFile(QFileInfo(ASchemaFileName).absoluteFilePath()).toEncoded();
  std::unique_ptr<xmlParserCtxt, LibererParserXML> parserSchema(xmlNewParserCtxt());
  // Each step answers null when the one before it is null, so the single check on schema below
  // covers a failed context, a failed read or a failed compile.
  std::unique_ptr<xmlDoc, LibererDocXML> docSchema(
      parserSchema ? xmlCtxtReadMemory(parserSchema.get(), octetsSchema.constData(), int(octetsSchema.size()),
                                       urlSchema.constData(), nullptr, OptionsParseXML)
                   : nullptr);
  std::unique_ptr<xmlSchemaParserCtxt, LibererSchemaParserXML> contexteSchema(
      docSchema ? xmlSchemaNewDocParserCtxt(docSchema.get()) : nullptr);
  PremiereErreurValidationXML erreurSchema;
  // Errors are captured only once the context exists. If the schema text itself failed to parse,
  // erreurSchema.Vue stays false and the message falls back to "EXMLSchema".
  if (contexteSchema) xmlSchemaSetParserStructuredErrors(contexteSchema.get(), &RelevePremiereErreurXML, &erreurSchema);
  std::unique_ptr<xmlSchema, LibererSchemaXML> schema(contexteSchema ? xmlSchemaParse(contexteSchema.get()) : nullptr);
  if (!schema) {
    TracerXML(ATraceur, QStringLiteral("Le schéma n'a pas pu étre ajouté"));
    return CreerErreurStatut(QStringLiteral("Statut dans l'ajout du schema : ") +
                                 (erreurSchema.Vue ? erreurSchema.Raison : QStringLiteral("EXMLSchema")),
                             StatutErreurOperation);
  }
  // The context borrows schema, which is declared earlier and is therefore destroyed after it.
  std::unique_ptr<xmlSchemaValidCtxt, LibererValidationXML> validation(xmlSchemaNewValidCtxt(schema.get()));
  if (!validation) {
    TracerXML(ATraceur, QStringLiteral("L'initialisation de la validation a échoué"));
    return CreerErreurStatut(QStringLiteral("L'initialisation de la validation a échoué"), StatutErreurOperation);
  }
  // A copy of the document, from its text, that refers to the schema: a document that refers to no
  // schema yet takes the schema's target namespace as its default one (a document written without
  // namespace validates against a schema that has one).
  QString espace;
  if (xmlNode* racineSchema = xmlDocGetRootElement(docSchema.get())) {
    // xmlGetProp answers an allocated copy, freed with xmlFree once it has been turned into a
    // QString.
    if (xmlChar* cible = xmlGetProp(racineSchema, reinterpret_cast<const xmlChar*>("targetNamespace"))) {
      espace = QString::fromUtf8(reinterpret_cast<const char*>(cible));
      xmlFree(cible);
    }
  }
  QString reference = ReferenceSchemaXML(AXMLDoc);
  QByteArray texte;
  if (reference == ASchemaFileName) {
    texte = AXMLDoc.toByteArray();
  } else {
    QDomDocument copieDom = AXMLDoc.cloneNode(true).toDocument();
    QDomElement racine = copieDom.documentElement();
    // The root gets the xmlns only when nothing refers to a schema, the schema has a namespace, a
    // root exists and it has no xmlns of its own.
    if (reference.isEmpty() && !espace.isEmpty() && !racine.isNull() && !racine.hasAttribute(QStringLiteral("xmlns")))
      racine.setAttribute(QStringLiteral("xmlns"), espace);
    reference = espace.isEmpty() ? ASchemaFileName : espace + u' ' + Fichier2Url(ASchemaFileName);
    texte = copieDom.toByteArray();
  }
  // The DOM text is reparsed under the fixed name "document.xml", since the text is tied to no
  // file; it uses the same options as the schema.
  std::unique_ptr<xmlParserCtxt, LibererParserXML> parser(xmlNewParserCtxt());
  std::unique_ptr<xmlDoc, LibererDocXML> copie(
      parser ? xmlCtxtReadMemory(parser.get(), texte.constData(), int(texte.size()), "document.xml", nullptr, OptionsParseXML)
             : nullptr);
  if (!copie) {
    const xmlError* erreur = parser ? xmlCtxtGetLastError(parser.get()) : nullptr;
    // The parser's last error gives the reason, and the line is always reported as 0.
    const QString message = Format(u"Erreur lors du chargement du fichier : %s à la ligne %d", TexteErreurLibXml(erreur), 0);
    TracerXML(ATraceur, message);
    return CreerErreurStatut(message, StatutErreurOperation);
  }
  PremiereErreurValidationXML releve;
  xmlSchemaSetValidStructuredErrors(validation.get(), &RelevePremiereErreurXML, &releve);
  const int resultat = xmlSchemaValidateDoc(validation.get(), copie.get());
  if (resultat != 0) {
    TracerXML(ATraceur, Format(u"Erreur ligne %d", releve.Ligne));
    TracerXML(ATraceur, Format(u"Raison %s", releve.Raison));
    TracerXML(ATraceur, Format(u"Code %d ", releve.Code));
    return CreerErreurStatut(Format(u"Le fichier n'est pas valide : %s à la ligne %d", releve.Raison, releve.Ligne),
                             StatutErreurFichier);
  }
  TracerXML(ATraceur, QStringLiteral("Validé par le schéma : ") + reference);
  return TRef<IErreur>();
}

// The document is cleared first, so any earlier content is lost. With "1.0" and "UTF-8" the
// declaration reads version="1.0" encoding="UTF-8" standalone="yes"; the root created after it is
// returned so the caller can fill it.
QDomElement TUtilitaireXML::InitialiserEnteteFichierExport(QDomDocument& AXMLDoc, const QString& ANomRoot,
                                                           const QString& AVersionXML, const QString& AEncoding) {
  AXMLDoc = QDomDocument();
  AXMLDoc.appendChild(AXMLDoc.createProcessingInstruction(
      QStringLiteral("xml"),
      QStringLiteral("version=\"%1\" encoding=\"%2\" standalone=\"yes\"").arg(AVersionXML, AEncoding)));
  QDomElement racine = AXMLDoc.createElement(ANomRoot);
  AXMLDoc.appendChild(racine);
  return racine;
}

namespace {

// Recursive writer. Elements, CDATA, text and comments are written, and other node kinds such as
// processing instructions are dropped. CDATA is tested before text because Qt also reports a CDATA
// section as a text node.
void EcrireNoeudXML(QXmlStreamWriter& AEcrivain, const QDomNode& ANoeud) {
  if (ANoeud.isElement()) {
    const QDomElement element = ANoeud.toElement();
    AEcrivain.writeStartElement(element.tagName());
    const QDomNamedNodeMap attributs = element.attributes();
    QStringList noms;
    for (int i = 0; i < attributs.count(); ++i) noms << attributs.item(i).nodeName();
    // "nom" sorts before any other name, and the rest follow QString order: {"z", "nom", "a"}
    // becomes nom, a, z.
    std::sort(noms.begin(), noms.end(), [](const QString& A, const QString& B) {
      const bool aNom = A == QLatin1String("nom");
      const bool bNom = B == QLatin1String("nom");
      return aNom != bNom ? aNom : A < B;
    });
    for (const QString& nom : noms) AEcrivain.writeAttribute(nom, element.attribute(nom));
    for (QDomNode enfant = element.firstChild(); !enfant.isNull(); enfant = enfant.nextSibling()) EcrireNoeudXML(AEcrivain, enfant);
    AEcrivain.writeEndElement();
  } else if (ANoeud.isCDATASection()) {
    AEcrivain.writeCDATA(ANoeud.nodeValue());
  } else if (ANoeud.isText()) {
    AEcrivain.writeCharacters(ANoeud.nodeValue());
  } else if (ANoeud.isComment()) {
    AEcrivain.writeComment(ANoeud.nodeValue());
  }
}

}  // namespace

// Only the document element is written, so nodes outside the root are left out. A writer on a
// QByteArray encodes UTF-8, and writeStartDocument's true gives standalone="yes".
QByteArray TUtilitaireXML::TexteDocument(const QDomDocument& AXMLDoc) {
  QByteArray texte;
  QXmlStreamWriter ecrivain(&texte);
  ecrivain.setAutoFormatting(false);
  ecrivain.writeStartDocument(QStringLiteral("1.0"), true);
  EcrireNoeudXML(ecrivain, AXMLDoc.documentElement());
  ecrivain.writeEndDocument();
  return texte;
}

QString EchapperUrl(const QString& ATexte, bool AEchapperPourcent) {
  if (AEchapperPourcent) return QString::fromLatin1(QUrl::toPercentEncoding(ATexte));
  // Qt escapes every "%": the pieces between them are escaped alone.
  QStringList morceaux;
  // Example: "a b%20" gives the pieces "a b" and "20", which become "a%20b%20" once joined, so the
  // existing escape survives.
  for (const QString& morceau : ATexte.split(u'%')) morceaux << QString::fromLatin1(QUrl::toPercentEncoding(morceau));
  return morceaux.join(u'%');
}

QString EchapperSegmentUrl(const QString& ATexte) { return EchapperUrl(ATexte, true); }

QString TUtilitaireXML::Fichier2Url(const QString& AChaine) {
  static const QRegularExpression lecteur(QStringLiteral("^[A-Za-z]:[\\\\/]"));
  QString nom = AChaine;
  // A name with a drive is taken as it stands; another is made absolute here.
  if (!lecteur.match(nom).hasMatch()) nom = QFileInfo(nom).absoluteFilePath();
  nom.replace(u'\\', u'/');
  QString extension;
  const qsizetype point = nom.lastIndexOf(u'.');
  // A dot is treated as an extension only if it is after the last slash, so "/a.b/c" keeps no
  // extension. A name without a dot gives -1 and never passes the test.
  if (point > nom.lastIndexOf(u'/')) {
    extension = nom.mid(point);
    nom.truncate(point);
  }
  QString drive;
  if (lecteur.match(AChaine).hasMatch()) {
    drive = nom.left(2);
    nom.remove(0, 2);
  }
  QStringList segments;
  // SkipEmptyParts drops the empty piece before a leading "/" and the pieces between doubled
  // slashes.
  for (const QString& segment : nom.split(u'/', Qt::SkipEmptyParts)) segments << EchapperSegmentUrl(segment);
  return QStringLiteral("file:///") + (drive.isEmpty() ? QString() : drive + u'/') + segments.join(u'/') + extension;
}

// The count is added to ANombre, which the caller must set first. Example: <a
// x="1"><b>t</b><c/></a> adds 1 for x and 2 for b and c; b has only text and adds nothing more,
// and c adds nothing, giving 3.
TRef<IErreur> TUtilitaireXML::GetNombreTotalNoeudFils(const QDomNode& AXMLNode, int32_t& ANombre) {
  const QDomNodeList enfants = AXMLNode.childNodes();
  ANombre += int32_t(AXMLNode.attributes().count());
  if (enfants.count() == 1 && enfants.at(0).isText()) return TRef<IErreur>();
  ANombre += int32_t(enfants.count());
  for (int i = 0; i < enfants.count(); ++i) GetNombreTotalNoeudFils(enfants.at(i), ANombre);
  return TRef<IErreur>();
}

TRef<IErreur> TUtilitaireXML::AjouterXMLNode(QDomNode& ANoeudXML, const QString& ANom, QDomElement& ANoeudResultat) {
  // A document node creates the element itself; any other node uses its owner document, which is
  // null for a null node and gives the error.
  QDomDocument document = ANoeudXML.isDocument() ? ANoeudXML.toDocument() : ANoeudXML.ownerDocument();
  QDomElement element = document.isNull() ? QDomElement() : document.createElement(ANom);
  if (element.isNull() || ANoeudXML.appendChild(element).isNull())
    return CreerErreurStatut(Format(u"L'ajout du noeud %s à échoué", ANom), StatutErreurOperation);
  ANoeudResultat = element;
  return TRef<IErreur>();
}

TRef<IErreur> TUtilitaireXML::AjouterXMLNodeElement(QDomNode& ANoeudXML, const QString& ANom, const QString& AValeur) {
  QDomDocument document = ANoeudXML.isDocument() ? ANoeudXML.toDocument() : ANoeudXML.ownerDocument();
  QDomElement element = document.isNull() ? QDomElement() : document.createElement(ANom);
  if (element.isNull() || ANoeudXML.appendChild(element).isNull())
    return CreerErreurStatut(Format(u"L'ajout de l'element %s à échoué", ANom), StatutErreurOperation);
  // The text node is added only after the element is attached, so a failed append leaves no text
  // behind.
  element.appendChild(document.createTextNode(AValeur));
  return TRef<IErreur>();
}

TRef<IErreur> TUtilitaireXML::AjouterXMLNodeAttribut(QDomNode& ANoeudXML, const QString& ANom, const QString& AValeur) {
  // toElement answers a null element for any node that is not an element. An existing attribute of
  // the same name is replaced.
  QDomElement element = ANoeudXML.toElement();
  if (element.isNull() || ANom.isEmpty())
    return CreerErreurStatut(Format(u"L'ajout de l'attribut %s à échoué", ANom), StatutErreurOperation);
  element.setAttribute(ANom, AValeur);
  return TRef<IErreur>();
}

TRef<IErreur> TUtilitaireXML::SupprimerNode(QDomNode& ANoeudXML) {
  QDomNode parent = ANoeudXML.parentNode();
  // A node without a parent, such as a detached node or a document, cannot be removed and gives
  // the error.
  if (parent.isNull() || parent.removeChild(ANoeudXML).isNull())
    return CreerErreurStatut(Format(u"La suppression de l'element %s à échoué", ANoeudXML.nodeName()), StatutErreurOperation);
  return TRef<IErreur>();
}

QString TUtilitaireXML::GetXMLAttributValue(const QDomNode& AXMLNode, const QString& AXMLNodeName) {
  // A node that is not an element gives a null element, whose attribute lookup answers an empty
  // string.
  return AXMLNode.toElement().attribute(AXMLNodeName);
}
