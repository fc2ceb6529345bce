#pragma once
// XML helpers over the Qt DOM: reading documents safely (errors with line and column, no
// document type declaration, bounded nesting and size), writing them atomically, path-query
// look-ups that read texts, integers and Booleans with defaults, and element creation with a text,
// Boolean or integer content. Every system file in XML is read and written through them.

#include "chaines_ressources.h"
#include "chemin_xpath.h"
#include "exceptions.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QFileDevice>
#include <QString>

#include <optional>

// A failure of an XML operation; a parse failure carries its place (1-based, 0 when unknown).
class EExceptionXML : public Exception {
 public:
  explicit EExceptionXML(const QString& AMessage, int ALigne = 0, int AColonne = 0)
      : Exception(AMessage), FLigne(ALigne), FColonne(AColonne) {}
  QString NomClasse() const override { return QStringLiteral("EExceptionXML"); }
  int Ligne() const { return FLigne; }
  int Colonne() const { return FColonne; }

 private:
  int FLigne;
  int FColonne;
};

ORB_CHAINE_RESSOURCE(SErreurAnalyseXML, "UtilitairesXML", "SErreurAnalyseXML", "%s (ligne %d, colonne %d)");
ORB_CHAINE_RESSOURCE(SDeclarationTypeRefusee, "UtilitairesXML", "SDeclarationTypeRefusee",
                     "Déclaration de type de document (DOCTYPE) non acceptée");
ORB_CHAINE_RESSOURCE(SImbricationXMLExcessive, "UtilitairesXML", "SImbricationXMLExcessive",
                     "Imbrication des éléments trop profonde (plus de %d niveaux)");
ORB_CHAINE_RESSOURCE(SFichierXMLTropGros, "UtilitairesXML", "SFichierXMLTropGros",
                     "Fichier XML trop volumineux (plus de %d Mo)");
ORB_CHAINE_RESSOURCE(SPasUnFichierXML, "UtilitairesXML", "SPasUnFichierXML",
                     "ce n'est pas un fichier ordinaire (tube nommé, dossier ou périphérique)");
ORB_CHAINE_RESSOURCE(SLectureFichierXMLImpossible, "UtilitairesXML", "SLectureFichierXMLImpossible",
                     "Impossible de lire le fichier %s : %s");
ORB_CHAINE_RESSOURCE(SEcritureFichierXMLImpossible, "UtilitairesXML", "SEcritureFichierXMLImpossible",
                     "Impossible d'écrire le fichier %s : %s");
ORB_CHAINE_RESSOURCE(SContenuXMLInvalide, "UtilitairesXML", "SContenuXMLInvalide", "Contenu XML invalide : %s");
ORB_CHAINE_RESSOURCE(SNomXMLInvalide, "UtilitairesXML", "SNomXMLInvalide", "Nom XML invalide : \"%s\"");
ORB_CHAINE_RESSOURCE(STexteXMLInvalide, "UtilitairesXML", "STexteXMLInvalide",
                     "Texte contenant des caractères interdits en XML");
ORB_CHAINE_RESSOURCE(SNoeudXMLAbsent, "UtilitairesXML", "SNoeudXMLAbsent", "Opération XML sur un noeud absent");

// Limits of what a document read from outside may hold.
inline constexpr int ProfondeurMaximaleXML = 256;
inline constexpr int TailleMaximaleFichierXMLMo = 64;

// A parse failure: the parser's reason and its place (1-based; 0 when the failure has no place).
struct TypeErreurXML {
  QString Raison;
  int Ligne = 0;
  int Colonne = 0;
  // The reason followed by its place, for messages.
  QString Texte() const;
};

// Parses AOctets into ADocument (namespaces processed; whitespace-only text nodes are dropped, as
// the parser does, except the value texts that AjouterTexteValeurXML marked: they are kept whole). A document type declaration is refused, since it could name external files or
// expand entities; nesting deeper than ProfondeurMaximaleXML is refused. False with AErreur filled
// on failure (ADocument then holds nothing).
bool AnalyserXML(const QByteArray& AOctets, QDomDocument& ADocument, TypeErreurXML* AErreur = nullptr);
// The same from a file, which must be a plain file (a named pipe is refused unread) of at most
// TailleMaximaleFichierXMLMo.
bool ChargerFichierXML(const QString& AChemin, QDomDocument& ADocument, TypeErreurXML* AErreur = nullptr);
// The document's text in UTF-8, with no layout added: the text nodes are the layout.
QByteArray TexteXML(const QDomNode& ANoeud);
// Writes the document atomically (the previous file stays whole until the new one is complete).
// False with AErreur filled on failure. True once the new file holds the name; when the folder
// could not be synced after that (a power cut may still bring the former file back),
// ANomNonDurable is set and AErreur tells why.
bool EnregistrerFichierXML(const QString& AChemin, const QDomDocument& ADocument, QString* AErreur = nullptr,
                           QFileDevice::Permissions APermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                           bool* ANomNonDurable = nullptr);

// The document that owns a node (the node itself for a document).
QDomDocument DocumentDe(const QDomNode& ANoeud);
// Raises EExceptionXML ("SNoeudXMLAbsent") for a null node.
void ExigerNoeud(const QDomNode& ANoeud);
// Node creation that refuses what would make a file unreadable: an invalid name raises
// EExceptionXML SNomXMLInvalide, a text with characters XML forbids raises STexteXMLInvalide.
QDomElement CreerElementXML(const QDomDocument& ADocument, const QString& ATag);
QDomText CreerTexteXML(const QDomDocument& ADocument, const QString& ATexte);
QDomComment CreerCommentaireXML(const QDomDocument& ADocument, const QString& ATexte);
// Appends a value's text to an element: nothing for an empty text. A text made only of blanks
// (spaces, tabs, line breaks) is followed by an empty CDATA section: the parser would drop it as
// layout, and that mark tells AnalyserXML to keep it, line breaks included.
void AjouterTexteValeurXML(const QDomNode& AElement, const QString& ATexte);
// True for a non-empty text made only of the blanks of XML (space, tab, CR, LF).
bool EstTexteBlancXML(QStringView ATexte);

// --- Path-query look-ups; AXPath is evaluated under ANode ---
TypeListeNoeuds SelectionnerNoeuds(const QDomNode& ANode, const QString& AXPath, const TypeEspacesNoms& AEspaces = {});
bool NoeudExiste(const QDomNode& ANode, const QString& AXPath);
// The first node selected, null when none.
QDomNode SelectionnerNoeud(const QDomNode& ANode, const QString& AXPath, const TypeEspacesNoms& AEspaces = {});
// The node value of the selected node (an attribute's value, a text's text; empty for an element
// and when nothing is selected).
QString LireValeurNoeud(const QDomNode& ANode, const QString& AXPath);
// The value of the node's first "text()" child; empty when it has none.
QString LireTexteNoeud(const QDomNode& ANode);
// The text of the selected node (an element's "text()", an attribute's or a text's own value);
// ADefaut when nothing is selected.
QString LireTexteXPath(const QDomNode& ANode, const QString& AXPath, const QString& ADefaut);
// That text as a decimal or "$"-hexadecimal 32-bit integer; ADefaut when absent or not a number.
int32_t LireEntierXPath(const QDomNode& ANode, const QString& AXPath, int32_t ADefaut);
// ADefaut when the text is empty or absent; otherwise true exactly for "true" in any case.
bool LireBooleenXPath(const QDomNode& ANode, const QString& AXPath, bool ADefaut);
// The integer reading of the look-ups: optional leading blanks, a sign, decimal digits or "$" and
// hexadecimal digits (0x also accepted), within 32 bits (hexadecimal up to FFFFFFFF, wrapping).
std::optional<int32_t> LireEntierTexte(const QString& ATexte);

// On an element (or through any node's attribute map): nullopt removes the attribute, a value
// sets it.
void EcrireAttribut(const QDomNode& ANode, const QString& AName, const std::optional<QString>& AValeur);
// A new element ATag of the parent's document, holding the text ATexte when ATexte is not empty
// (AjouterTexteValeurXML), appended to AParent.
void AjouterElementTexte(const QDomNode& AParent, const QString& ATag, const QString& ATexte, QDomElement& ANode);
void AjouterElementBooleen(const QDomNode& AParent, const QString& ATag, bool AValeur, QDomElement& ANode);
void AjouterElementEntier(const QDomNode& AParent, const QString& ATag, int64_t AValeur, QDomElement& ANode);
