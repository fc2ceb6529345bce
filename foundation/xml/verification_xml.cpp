/*
 * Builds the check's document, writes it to text, and runs both selections on the document as
 * built. It then parses that text back and runs the selections again on the parsed copy, so both
 * the DOM's own nodes and the serialiser and parser are exercised. Any exception along the way is
 * replaced by a plain Exception carrying only the caller's message, including a parse failure's
 * EExceptionXML with its line and column.
 */
#include "verification_xml.h"

#include "utilitaires_xml.h"

QDomDocument DocumentVerificationXML() {
  QDomDocument document;
  document.appendChild(
      document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  const QDomText texte = document.createTextNode(QStringLiteral("valeur"));
  QDomElement element = document.createElementNS(QLatin1String(EspaceNomsVerificationXML), QStringLiteral("element"));
  element.appendChild(texte);
  QDomElement racine = document.createElement(QStringLiteral("racine"));
  racine.appendChild(element);
  document.appendChild(racine);
  return document;
}

void VerifierSelectionXML(const QDomDocument& ADocument) {
  const TypeEspacesNoms espaces{{QStringLiteral("truc"), QLatin1String(EspaceNomsVerificationXML)}};
  // The element is created with no prefix, so its qualified name is just "element" and the name()
  // test finds it without the namespace map.
  for (const QString& chemin : {QStringLiteral("//truc:element/text()"), QStringLiteral("//*[name()=\"element\"]/text()")}) {
    const QDomNode n = SelectionnerNoeud(ADocument, chemin, espaces);
    if (n.isNull() || n.nodeValue() != QLatin1String("valeur")) throw Exception(QStringLiteral("Erreur IDOMNodeSelect"));
  }
}

void VerifierCapacitesXML(const QString& AMessageEchec) {
  try {
    const QDomDocument document = DocumentVerificationXML();
    const QByteArray texte = TexteXML(document);
    VerifierSelectionXML(document);
    QDomDocument relu;
    TypeErreurXML erreur;
    if (!AnalyserXML(texte, relu, &erreur)) throw EExceptionXML(erreur.Texte(), erreur.Ligne, erreur.Colonne);
    VerifierSelectionXML(relu);
  } catch (...) {
    throw Exception(AMessageEchec);
  }
}
