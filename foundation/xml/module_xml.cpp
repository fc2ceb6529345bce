// Registration of this area: its resource strings and registries.

#include "chaines_ressources.h"
#include "chemin_xpath.h"
#include "utilitaires_xml.h"

// Declares the thirteen resource strings of this area to the string catalogue in a single call,
// which covers the XPath, parsing, file, naming and node messages alike.
void EnregistrerModuleXml() {
  TCatalogueChaines::Declarer({&SXPathNonPrisEnCharge, &SXPathPrefixeInconnu, &SErreurAnalyseXML,
                               &SDeclarationTypeRefusee, &SImbricationXMLExcessive, &SFichierXMLTropGros,
                               &SPasUnFichierXML, &SLectureFichierXMLImpossible, &SEcritureFichierXMLImpossible, &SContenuXMLInvalide,
                               &SNomXMLInvalide, &STexteXMLInvalide, &SNoeudXMLAbsent});
}
