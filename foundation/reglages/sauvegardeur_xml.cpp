/*
 * Converts a property tree to and from the child elements of an XML node. Reading walks the node's
 * children in document order: LireNoeud hands each one to LireElement, which picks the value kind
 * from the tag, parses the "val" attribute or the element text, recurses into "Proprietes"
 * elements and stores the value under its "nom". Writing first runs VerifierArbre over the whole
 * tree, so a bad text or too deep a nesting throws before any element is created, and then
 * EcrireArbre appends one element per entry. Both sides count nesting against
 * TSauvegardeurXML::ProfondeurMaximale, and reading also counts the dots of each name as levels.
 */
#include "sauvegardeur_xml.h"

#include "chaines_utilitaires.h"
#include "format.h"
#include "utilitaires_xml.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const QString TagInteger = QStringLiteral("Integer");
const QString TagCardinal = QStringLiteral("Cardinal");
const QString TagInt64 = QStringLiteral("Int64");
const QString TagExtended = QStringLiteral("Extended");
const QString TagString = QStringLiteral("String");
const QString TagBoolean = QStringLiteral("Boolean");
const QString TagProprietes = QStringLiteral("Proprietes");
const QString TagSet = QStringLiteral("Set");
const QString TagBlob = QStringLiteral("Blob");
const QString TagTDateTime = QStringLiteral("TDateTime");
const QString AttributNom = QStringLiteral("nom");
const QString AttributVal = QStringLiteral("val");

// Accepts exactly the XML 1.0 character ranges: tab, line feed, carriage return and the listed
// spans, so surrogate code points and U+FFFE and U+FFFF are refused.
bool CaractereXML(char32_t C) {
  return C == 0x9 || C == 0xA || C == 0xD || (C >= 0x20 && C <= 0xD7FF) || (C >= 0xE000 && C <= 0xFFFD) ||
         (C >= 0x10000 && C <= 0x10FFFF);
}

// Refuses a text that an XML 1.0 file cannot carry: the file could not be read back.
void VerifierTexteXML(const QString& ATexte, const QString& ANom) {
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    const QChar c = ATexte.at(i);
    char32_t code = c.unicode();
    // A valid high-low surrogate pair is joined into one code point and both units are skipped; a
    // lone surrogate is mapped to 0, which CaractereXML refuses.
    if (c.isHighSurrogate() && i + 1 < ATexte.size() && ATexte.at(i + 1).isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, ATexte.at(i + 1));
      ++i;
    } else if (c.isSurrogate()) {
      code = 0;
    }
    if (!CaractereXML(code)) throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurTexteNonXML), ANom));
  }
}

// Always uses '.' as the separator, whatever the user's locale, so that LireReel can read the text
// back with the C locale.
QString TexteReel(long double AValeur) { return FormatReelGeneral(AValeur, 15, u'.'); }

// The C locale makes '.' the only decimal separator; group separators are refused, surrounding
// blanks are trimmed, and an infinity or NaN counts as a failure.
bool LireReel(const QString& ATexte, double& AValeur) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  AValeur = c.toDouble(ATexte.trimmed(), &ok);
  return ok && std::isfinite(AValeur);
}

// Decodes the first ANombreOctets pairs of digits; the caller makes sure the text holds at least 2
// × ANombreOctets characters. A bad digit in either place of a pair throws with the name and at
// most the first 80 characters of the text.
QByteArray DecoderHexa(const QString& ATexte, qsizetype ANombreOctets, const QString& ANom) {
  QByteArray r(ANombreOctets, '\0');
  for (qsizetype i = 0; i < ANombreOctets; ++i) {
    const int fort = ValeurChiffre(ATexte.at(2 * i), true);
    const int faible = ValeurChiffre(ATexte.at(2 * i + 1), true);
    if (fort < 0 || faible < 0)
      throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurHexaInvalide), ANom, ATexte.left(80)));
    r[i] = char((fort << 4) | faible);
  }
  return r;
}

// Each dot adds one level: a name such as "a.b.c" counts 2 levels on top of its element's own.
int ProfondeurNom(const QString& ANom) { return int(ANom.count(u'.')); }

void LireNoeud(TProprietes& AProps, const QDomNode& ANode, int AProfondeur);

// Reads one element and stores its value under its "nom".
void LireElement(TProprietes& AProps, const QDomNode& ANoeud, int AProfondeur) {
  const QString tag = ANoeud.nodeName();
  if (!ANoeud.isElement()) throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurTagInconnu), tag));
  const QDomElement e = ANoeud.toElement();
  const QString nom = e.attribute(AttributNom);
  // What a file's decoding gives is not always XML (a lone surrogate from UTF-7): a name or a text
  // that could not be written back is refused here as the writer would refuse it.
  VerifierTexteXML(nom, nom);
  // Example: at AProfondeur 0, an element named "a.b" gives 0 + 1 + 1 = 2, and a Proprietes
  // element passes its own level down, so its children start counting from there.
  const int profondeur = AProfondeur + 1 + ProfondeurNom(nom);
  if (profondeur > TSauvegardeurXML::ProfondeurMaximale)
    throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurTropProfond), nom));
  const QString val = e.attribute(AttributVal);
  // The lambda only builds the exception when called, so both integer branches throw the same
  // message, which carries the raw "val".
  auto entierInvalide = [&] { return EConvertError(Format(LireChaine(SSauvegardeurEntierInvalide), val)); };

  TypeValeurProp valeur;
  if (tag == TagInteger) {
    int32_t v = 0;
    if (!LireEntier32(val, v)) throw entierInvalide();
    valeur = TypeValeurProp(v);
  } else if (tag == TagCardinal || tag == TagInt64) {
    int64_t v = 0;
    if (!LireEntier64(val, v)) throw entierInvalide();
    // A Cardinal is read as a 64-bit integer and only its low 32 bits are kept: "4294967297" gives
    // 1 and "-1" gives 4294967295.
    valeur = tag == TagCardinal ? TypeValeurProp(uint32_t(uint64_t(v) & 0xFFFFFFFFu)) : TypeValeurProp(v);
  } else if (tag == TagExtended || tag == TagTDateTime) {
    double v = 0;
    if (!LireReel(val, v)) throw EConvertError(Format(LireChaine(SSauvegardeurReelInvalide), val));
    // Both real kinds pass through a double, so an Extended read back holds only double precision.
    valeur = tag == TagExtended ? TypeValeurProp(static_cast<long double>(v)) : TypeValeurProp(TDateTimeProp{v});
  } else if (tag == TagBoolean) {
    int64_t v = 0;
    // Any integer is accepted, with non-zero meaning true (the writer stores -1 and 0); after that
    // only "true" or "false" in any case is accepted.
    if (LireEntier64(val, v))
      valeur = TypeValeurProp(v != 0);
    else if (val.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      valeur = TypeValeurProp(true);
    else if (val.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      valeur = TypeValeurProp(false);
    else
      throw EConvertError(Format(LireChaine(SSauvegardeurBooleenInvalide), val));
  } else if (tag == TagString) {
    // Line ends are made CRLF before the check, so the stored string uses CRLF whatever the file
    // held.
    valeur = TypeValeurProp(AjusterFinsDeLigne(e.text(), TypeStyleFinLigne::CRLF));
    VerifierTexteXML(valeur.AsString(), nom);
  } else if (tag == TagProprietes) {
    TProprietes sous;
    LireNoeud(sous, e, profondeur);
    valeur = TypeValeurProp(std::move(sous));
  } else if (tag == TagSet) {
    const QString texte = e.text();
    TypeByteSet s{};
    // At most the set's size in bytes is decoded. For a set of N bytes, a 10-digit text fills the
    // first 5 bytes and leaves the rest zero, while a text of 2 × N digits or more keeps only its
    // first 2 × N.
    const QByteArray octets = DecoderHexa(texte, std::min<qsizetype>(texte.size() / 2, qsizetype(s.size())), nom);
    // An odd digit count is refused only while the stray last digit would still fall inside the
    // set.
    if (texte.size() % 2 != 0 && texte.size() / 2 < qsizetype(s.size()))
      throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurHexaInvalide), nom, texte.left(80)));
    std::copy(octets.begin(), octets.end(), s.begin());
    valeur = TypeValeurProp(s);
  } else if (tag == TagBlob) {
    const QString texte = e.text();
    // The byte count is half the text length, rounded down.
    valeur = TypeValeurProp(TBlobProp{DecoderHexa(texte, texte.size() / 2, nom)});
  } else {
    throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurTagInconnu), tag));
  }
  // The value is stored only once it has been fully parsed, so an element that fails adds nothing
  // to AProps.
  AProps.SetValeur(nom, std::make_unique<TProprietes::TValeurProp>(std::move(valeur)), false);
}

void LireNoeud(TProprietes& AProps, const QDomNode& ANode, int AProfondeur) {
  // Every child node, comments and text included, goes to LireElement, which refuses anything that
  // is not an element.
  for (QDomNode n = ANode.firstChild(); !n.isNull(); n = n.nextSibling()) LireElement(AProps, n, AProfondeur);
}

// Checks every text of the tree before anything is written.
void VerifierArbre(const TProprietes& AProps, int AProfondeur) {
  // Follows the same walk as EcrireArbre with the same depth limit, so a fault anywhere in the
  // tree throws before Ecrire touches the document.
  for (int i = 0; i < AProps.NbProprietes(); ++i) {
    QString nom;
    TypeValeurProp v;
    AProps.GetPropNumero(i, nom, v);
    VerifierTexteXML(nom, nom);
    if (v.TypeProp() == tvString) VerifierTexteXML(v.AsString(), nom);
    if (v.TypeProp() == tvProprietes) {
      if (AProfondeur + 1 > TSauvegardeurXML::ProfondeurMaximale)
        throw EExceptionSauvegardeurXML(Format(LireChaine(SSauvegardeurTropProfond), nom));
      VerifierArbre(v.AsProprietes(), AProfondeur + 1);
    }
  }
}

void EcrireArbre(const TProprietes& AProps, QDomNode ANode, QDomDocument& ADocument) {
  for (int i = 0; i < AProps.NbProprietes(); ++i) {
    QString nom;
    TypeValeurProp v;
    AProps.GetPropNumero(i, nom, v);
    QString tag;
    QString val;
    QString texte;
    switch (v.TypeProp()) {
      case tvInteger: tag = TagInteger; val = QString::number(v.AsInteger()); break;
      case tvCardinal: tag = TagCardinal; val = QString::number(v.AsCardinal()); break;
      case tvInt64: tag = TagInt64; val = QString::number(v.AsInt64()); break;
      case tvExtended: tag = TagExtended; val = TexteReel(v.AsExtended()); break;
      case tvString: tag = TagString; texte = v.AsString(); break;
      // Booleans are written as -1 and 0, which the reader's integer branch maps back.
      case tvBoolean: tag = TagBoolean; val = v.AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0"); break;
      case tvProprietes: tag = TagProprietes; break;
      case tvSet: {
        tag = TagSet;
        const TypeByteSet& s = v.AsSet();
        // The whole set is written, two upper-case digits per byte, so the text is always twice
        // the set's size.
        texte = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())).toHex().toUpper());
        break;
      }
      case tvBlob: tag = TagBlob; texte = QString::fromLatin1(v.AsBlob().toHex().toUpper()); break;
      case tvTDateTime: tag = TagTDateTime; val = TexteReel(v.AsTDateTime()); break;
    }
    QDomElement e = ADocument.createElement(tag);
    e.setAttribute(AttributNom, nom);
    // An empty val or text adds nothing, so an empty String or Blob gives an element with no text,
    // which reads back as empty.
    if (!val.isEmpty()) e.setAttribute(AttributVal, val);
    if (!texte.isEmpty()) e.appendChild(ADocument.createTextNode(texte));
    // A text of blanks only is marked, so that reading keeps it (see AjouterTexteValeurXML).
    if (EstTexteBlancXML(texte)) e.appendChild(ADocument.createCDATASection(QString()));
    if (v.TypeProp() == tvProprietes) EcrireArbre(v.AsProprietes(), e, ADocument);
    // Each element is appended after its sub-tree is filled, and entries keep the tree's index
    // order.
    ANode.appendChild(e);
  }
}

}  // namespace

// Surrounding blanks are trimmed before EssayerChaineEnEntier parses.
bool LireEntier32(QStringView ATexte, int32_t& AValeur) { return EssayerChaineEnEntier(ATexte.trimmed(), AValeur); }
bool LireEntier64(QStringView ATexte, int64_t& AValeur) { return EssayerChaineEnEntier(ATexte.trimmed(), AValeur); }

bool TSauvegardeurXML::Lire(TProprietes& AProps) {
  // The tree is emptied first, so a parse error partway through leaves AProps holding only the
  // entries read before it.
  AProps.Vider();
  LireNoeud(AProps, FNode, 0);
  return false;
}

void TSauvegardeurXML::Ecrire(const TProprietes& AProps) {
  // The check comes before the document is fetched or any element is made, so a refused tree
  // leaves FNode unchanged.
  VerifierArbre(AProps, 0);
  QDomDocument document = DocumentDe(FNode);
  EcrireArbre(AProps, FNode, document);
}

// Each static helper builds a saver on the node for the length of a single call.
bool TSauvegardeurXML::LireXML(TProprietes& AProps, const QDomNode& ANode) {
  TSauvegardeurXML s(ANode);
  return s.Lire(AProps);
}

void TSauvegardeurXML::EcrireXML(const TProprietes& AProps, const QDomNode& ANode) {
  TSauvegardeurXML s(ANode);
  s.Ecrire(AProps);
}

bool TSauvegardeurXML::MettreAJourXML(TProprietes& APropsRef, const QDomNode& ANode, TProprietes* APropsInconnues) {
  TSauvegardeurXML s(ANode);
  return TSauvegardeur::MettreAJour(s, APropsRef, APropsInconnues);
}
