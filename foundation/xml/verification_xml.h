#pragma once
// The start-up check of the XML support: a small document is built through the DOM, written out
// and read back, and both copies must answer two path selections (one through a namespace prefix,
// one by name) with the expected text. The application refuses to start when this fails.

#include "chemin_xpath.h"
#include "exceptions.h"

#include <QDomDocument>
#include <QString>

// The namespace of the check's element; the selections know it under the prefix "truc".
inline constexpr char EspaceNomsVerificationXML[] = "urn:orbalis:verification-xml";

// Builds the check's document: the declaration, "racine" holding "element" (in the check's
// namespace) holding the text "valeur".
QDomDocument DocumentVerificationXML();
// Selects "//truc:element/text()" and '//*[name()="element"]/text()' in ADocument; a missing node
// or another text than "valeur" raises Exception "Erreur IDOMNodeSelect".
void VerifierSelectionXML(const QDomDocument& ADocument);
// The whole check; any failure in it raises Exception with AMessageEchec alone.
void VerifierCapacitesXML(const QString& AMessageEchec);
