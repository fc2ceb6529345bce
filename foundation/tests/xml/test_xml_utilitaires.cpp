/*
 * Checks the XML helpers against libxml2's xmllint. A table of path expressions runs through
 * SelectionnerNoeuds from ROOT and through xmllint on the same document written to a temporary
 * file, and the two must agree on node counts and first string values. Other tests cover refused
 * expressions, reads with defaults, integer parsing, writing elements and attributes, and parse
 * errors with line and column. They also cover file round trips through xmllint, the check in
 * verification_xml.h, and rewrites that stay stable and in UTF-8. When xmllint cannot run, Xmllint
 * answers a marker that matches no expected value.
 */
#include "utilitaires_xml.h"
#include "verification_xml.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The document of the path-query cases: no whitespace between elements, so that xmllint (which
// keeps whitespace text) and the DOM see the same nodes.
const char* const DocumentCas =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ROOT VERSION=\"10.5\"><SECTION nom=\"b\" VERSION=\"2\"><VALEUR>12</VALEUR><DRAPEAU>TRUE</DRAPEAU>"
    "<HEXA>$1F</HEXA><VIDE/><UN>1</UN></SECTION><SECTION nom=\"a\"><VALEUR>x</VALEUR><![CDATA[brut]]><!--note-->"
    "</SECTION><AUTRE xmlns=\"urn:t\"><element>ns</element></AUTRE>"
    "<p:ITEM xmlns:p=\"urn:p\" p:code=\"7\">pre</p:ITEM>texte</ROOT>";

// Parses ATexte with AnalyserXML. A failure reports the parser's error text but does not stop the
// test, which goes on with whatever document came back.
QDomDocument Charger(const char* ATexte) {
  QDomDocument d;
  TypeErreurXML e;
  EXPECT_TRUE(AnalyserXML(ATexte, d, &e)) << e.Texte().toStdString();
  return d;
}

// The XPath string value of a node.
QString ValeurChaine(const QDomNode& ANoeud) {
  // Elements give the concatenation of all their descendant texts, CDATA included and comments
  // not. Other nodes give their own value. This matches what XPath string() answers for the node
  // kinds the table selects, so both sides compare.
  return ANoeud.isElement() ? ANoeud.toElement().text() : ANoeud.nodeValue();
}

// Runs xmllint --xpath on the file and answers its output with the final newline dropped.
QString Xmllint(const QString& AFichier, const QString& AExpression) {
  QProcess p;
  p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), AExpression, AFichier});
  if (!p.waitForFinished()) return QStringLiteral("<xmllint absent>");
  return QString::fromUtf8(p.readAllStandardOutput()).chopped(1);
}

// One table row. Expression is relative to ROOT unless it starts with '/'. Nombre is the count of
// nodes it must select. An empty Premier skips every string comparison for the row.
struct TCasChemin {
  const char* Expression;
  int Nombre;
  const char* Premier;  // the string value of the first node selected
};

// The document is written to a temporary file so that xmllint reads exactly the bytes the DOM
// parsed.
TEST(CheminXPath, TableDeCasComparesAXmllint) {
  const QDomDocument d = Charger(DocumentCas);
  const QDomElement racine = d.documentElement();
  QTemporaryDir dossier;
  const QString fichier = dossier.filePath(QStringLiteral("cas.xml"));
  QFile f(fichier);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(DocumentCas);
  f.close();
  // Worked counts: '*' selects the two SECTION, AUTRE and p:ITEM (4). 'SECTION/node()' takes the
  // first section's 5 children plus VALEUR, the CDATA node and the comment of the second (8).
  // '//@*' finds VERSION on ROOT, nom and VERSION on the first section, nom on the second and
  // p:code (5), since namespace declarations are not attributes. '//element' finds nothing because
  // that element lies in urn:t, and an unprefixed name matches no namespace.
  const TCasChemin cas[] = {
      {"SECTION", 2, "12TRUE$1F1"},
      {"/ROOT/SECTION", 2, "12TRUE$1F1"},
      {"SECTION[1]/@nom", 1, "b"},
      {"SECTION[@nom='a']/VALEUR", 1, "x"},
      {"SECTION[@nom=\"b\"]/VALEUR/text()", 1, "12"},
      {"SECTION[last()]/@nom", 1, "a"},
      {"SECTION[VALEUR='12']/@VERSION", 1, "2"},
      {"SECTION[VALEUR!='12']/@nom", 1, "a"},
      {"SECTION[@VERSION]", 1, "12TRUE$1F1"},
      {"SECTION[@VERSION=2]/@nom", 1, "b"},
      {"SECTION[VALEUR][2]/@nom", 1, "a"},
      {"SECTION[.='xbrut']/@nom", 1, "a"},
      {"SECTION[text()='brut']/@nom", 1, "a"},
      {"SECTION[2]/VALEUR/../@nom", 1, "a"},
      {"SECTION[3]", 0, ""},
      {"SECTION[2.0]/@nom", 1, "a"},
      {"SECTION[99999999999]", 0, ""},
      {"MANQUANT/VALEUR", 0, ""},
      {"//VALEUR", 2, "12"},
      {"//VALEUR[1]", 2, "12"},
      {"//SECTION/..", 1, ""},
      {"SECTION/VALEUR/..", 2, "12TRUE$1F1"},
      {"*", 4, "12TRUE$1F1"},
      {"//element", 0, ""},
      {"//*[name()='p:ITEM']", 1, "pre"},
      {"//*[local-name()='element']", 1, "ns"},
      {"SECTION/text()", 1, "brut"},
      {"SECTION/comment()", 1, "note"},
      {"SECTION/node()", 8, "12"},
      {"text()", 1, "texte"},
      {".", 1, ""},
      {"@VERSION", 1, "10.5"},
      {"@*", 1, "10.5"},
      {"//@*", 5, "10.5"},
      {"SECTION/VIDE", 1, ""},
      {"/", 1, ""},
  };
  // More traced values: the first SECTION's string value joins 12, TRUE, $1F and 1 into
  // '12TRUE$1F1', with VIDE adding nothing. The second's is 'x' plus the CDATA 'brut', hence the
  // match for .='xbrut'. '//VALEUR[1]' keeps 2 nodes because [1] applies within each parent. [2.0]
  // is the number 2.
  for (const TCasChemin& c : cas) {
    const QString expression = QString::fromUtf8(c.Expression);
    SCOPED_TRACE(c.Expression);
    const TypeListeNoeuds noeuds = SelectionnerNoeuds(racine, expression);
    // ASSERT stops at the first count that differs, so noeuds.first() is reached only with the
    // expected, non-empty size.
    ASSERT_EQ(noeuds.size(), c.Nombre);
    if (c.Nombre > 0 && *c.Premier) {
      EXPECT_EQ(ValeurChaine(noeuds.first()), QString::fromUtf8(c.Premier));
    }
    // The same expression from the document element, evaluated by libxml2.
    const QString absolue = expression.startsWith(u'/') ? expression : QStringLiteral("/ROOT/") + expression;
    // count() makes every case compare a number, empty selections included. For example,
    // '@VERSION' becomes count(/ROOT/@VERSION), which must print 1.
    EXPECT_EQ(Xmllint(fichier, QStringLiteral("count(%1)").arg(absolue)), QString::number(c.Nombre));
    if (c.Nombre > 0 && *c.Premier) {
      // string() of a node set is the string value of its first node in document order, the same
      // node ValeurChaine was given above.
      EXPECT_EQ(Xmllint(fichier, QStringLiteral("string(%1)").arg(absolue)), QString::fromUtf8(c.Premier));
    }
  }
}

// The prefixes in TypeEspacesNoms map to namespace URIs whatever prefixes the document uses. So
// 't' reaches AUTRE, whose namespace is declared without a prefix, and 'p:AUTRE' finds nothing
// because AUTRE lies in urn:t, not urn:p.
TEST(CheminXPath, EspacesDeNomsParPrefixe) {
  const QDomDocument d = Charger(DocumentCas);
  const TypeEspacesNoms espaces{{QStringLiteral("t"), QStringLiteral("urn:t")}, {QStringLiteral("p"), QStringLiteral("urn:p")}};
  const QDomElement racine = d.documentElement();
  EXPECT_EQ(ValeurChaine(SelectionnerNoeud(racine, QStringLiteral("t:AUTRE/t:element"), espaces)), QStringLiteral("ns"));
  EXPECT_EQ(ValeurChaine(SelectionnerNoeud(racine, QStringLiteral("p:ITEM/@p:code"), espaces)), QStringLiteral("7"));
  // 't:*' is a wildcard limited to urn:t, which only AUTRE matches among ROOT's children.
  EXPECT_EQ(SelectionnerNoeuds(racine, QStringLiteral("t:*"), espaces).size(), 1);
  EXPECT_EQ(SelectionnerNoeuds(racine, QStringLiteral("//t:element/text()"), espaces).size(), 1);
  EXPECT_TRUE(SelectionnerNoeud(racine, QStringLiteral("p:AUTRE"), espaces).isNull());
}

// Each expression is malformed or lies outside the supported subset, and must raise
// EExceptionXPath instead of selecting anything. The list covers an axis, position() and count(),
// a union, an unclosed bracket or quote, positions 0 and 1.5, a trailing '//', 'and', an empty
// attribute name, and prefix 'x' with no namespace map given.
TEST(CheminXPath, CeQuiNEstPasPrisEnChargeEstRefuse) {
  const QDomDocument d = Charger(DocumentCas);
  for (const char* e : {"", "child::SECTION", "SECTION[position()=1]", "count(SECTION)", "SECTION | AUTRE",
                        "SECTION[", "SECTION[@a='x]", "SECTION[0]", "/ROOT//", "SECTION[@nom='a' and 1]",
                        "x:SECTION", "SECTION/@", "SECTION[1.5]"}) {
    SCOPED_TRACE(e);
    EXPECT_THROW(SelectionnerNoeuds(d.documentElement(), QString::fromUtf8(e)), EExceptionXPath);
  }
}

TEST(UtilitairesXML, LecturesAvecDefauts) {
  const QDomDocument d = Charger(DocumentCas);
  // SECTION[1] is the section with nom='b', holding VALEUR 12, DRAPEAU TRUE, HEXA $1F, the empty
  // VIDE and UN 1.
  const QDomElement s = SelectionnerNoeud(d.documentElement(), QStringLiteral("SECTION[1]")).toElement();
  EXPECT_TRUE(NoeudExiste(s, QStringLiteral("VALEUR")));
  EXPECT_FALSE(NoeudExiste(s, QStringLiteral("ABSENT")));
  EXPECT_EQ(LireValeurNoeud(s, QStringLiteral("@nom")), QStringLiteral("b"));
  EXPECT_EQ(LireValeurNoeud(s, QStringLiteral("VALEUR/text()")), QStringLiteral("12"));
  EXPECT_EQ(LireValeurNoeud(s, QStringLiteral("VALEUR")), QString());  // an element has no node value
  EXPECT_EQ(LireTexteNoeud(SelectionnerNoeud(s, QStringLiteral("VALEUR"))), QStringLiteral("12"));
  EXPECT_EQ(LireTexteXPath(s, QStringLiteral("VALEUR"), QStringLiteral("d")), QStringLiteral("12"));
  // An element that exists but is empty gives the empty string, not the default. Only an absent
  // node gives 'd'.
  EXPECT_EQ(LireTexteXPath(s, QStringLiteral("VIDE"), QStringLiteral("d")), QString());
  EXPECT_EQ(LireTexteXPath(s, QStringLiteral("ABSENT"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(LireEntierXPath(s, QStringLiteral("VALEUR"), -1), 12);
  EXPECT_EQ(LireEntierXPath(s, QStringLiteral("HEXA"), -1), 31);
  // A text that is no integer, such as TRUE, falls back on the default just as an absent node
  // does.
  EXPECT_EQ(LireEntierXPath(s, QStringLiteral("DRAPEAU"), -1), -1);
  EXPECT_EQ(LireEntierXPath(s, QStringLiteral("ABSENT"), -1), -1);
  // Booleans: TRUE in capitals is true, 1 is false, an empty element gives the default.
  EXPECT_TRUE(LireBooleenXPath(s, QStringLiteral("DRAPEAU"), false));
  EXPECT_FALSE(LireBooleenXPath(s, QStringLiteral("UN"), true));
  EXPECT_TRUE(LireBooleenXPath(s, QStringLiteral("VIDE"), true));
  EXPECT_FALSE(LireBooleenXPath(s, QStringLiteral("VIDE"), false));
  EXPECT_TRUE(LireBooleenXPath(s, QStringLiteral("ABSENT"), true));
}

// An empty optional means the text is refused. Leading spaces and a sign are allowed, trailing
// ones are not ('12 '). '$' and '0x' mark hexadecimal, which takes all 32 bits, so '$ffffffff' is
// -1. Decimal beyond the int32 range, hexadecimal beyond 32 bits, a bare '$', '1a' and a digit
// outside ASCII 0-9 are all refused.
TEST(UtilitairesXML, LectureDesEntiers) {
  const struct {
    const char* Texte;
    std::optional<int32_t> Valeur;
  } cas[] = {{"12", 12},          {"  -7", -7},         {"+3", 3},
             {"$1F", 31},         {"$ffffffff", -1},    {"0x10", 16},
             {"-$10", -16},       {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
             {"2147483648", {}},  {"$100000000", {}},   {"", {}},
             {"12 ", {}},         {"1a", {}},           {"$", {}},
             {"٣", {}}};
  for (const auto& c : cas) EXPECT_EQ(LireEntierTexte(QString::fromUtf8(c.Texte)), c.Valeur) << c.Texte;
}

TEST(UtilitairesXML, EcrituresEtAttributs) {
  QDomDocument d;
  d.appendChild(d.createElement(QStringLiteral("R")));
  QDomElement e;
  // e receives each new element, so the attribute calls below act on the last one added. An empty
  // text adds no text node, so T is written as <T/>.
  AjouterElementTexte(d.documentElement(), QStringLiteral("T"), QString(), e);
  EXPECT_FALSE(e.hasChildNodes());
  AjouterElementBooleen(d.documentElement(), QStringLiteral("B"), true, e);
  AjouterElementEntier(d.documentElement(), QStringLiteral("E"), -42, e);
  EcrireAttribut(e, QStringLiteral("a"), QStringLiteral("x\"<"));
  // Booleans are written in lower case. In the attribute value the quote and '<' are escaped and
  // the rest is kept.
  EXPECT_EQ(TexteXML(d.documentElement()), QByteArray("<R><T/><B>true</B><E a=\"x&quot;&lt;\">-42</E></R>"));
  // nullopt removes the attribute rather than writing an empty one.
  EcrireAttribut(e, QStringLiteral("a"), std::nullopt);
  EXPECT_FALSE(e.hasAttribute(QStringLiteral("a")));
  // What would make the file unreadable is refused.
  EXPECT_THROW(AjouterElementTexte(d.documentElement(), QStringLiteral("a b"), QString(), e), EExceptionXML);
  EXPECT_THROW(AjouterElementTexte(d.documentElement(), QStringLiteral("T"), QStringLiteral("a\x01"), e), EExceptionXML);
  EXPECT_THROW(EcrireAttribut(e, QStringLiteral("1a"), QStringLiteral("x")), EExceptionXML);
  // A null parent node is refused too.
  EXPECT_THROW(AjouterElementTexte(QDomNode(), QStringLiteral("T"), QString(), e), EExceptionXML);
}

// Each case must fail, leave no document element, and report its line and a reason. A positive
// column is required except for the empty input, where the column is not checked.
TEST(UtilitairesXML, LesErreursDAnalyseDonnentLigneEtColonne) {
  const struct {
    const char* Texte;
    int Ligne;
  } cas[] = {
      {"<r>\n<a>\n</r>", 3},
      {"<r>&zz;</r>", 1},
      {"", 1},
      {"<r/><s/>", 1},
      // A document type declaration is refused: external entities and entity expansion come from one.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n<r>&e;</r>", 2},
      {"<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/x.dtd\"><r/>", 1},
      {"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>", 1},
      // A processing instruction whose target is no name (the parser lets it through when "?>"
      // follows at once; written back, the file no longer reads).
      {"<r>\n<?pi~x?></r>", 2},
      {"<?a&b?><r/>", 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.Texte);
    QDomDocument d;
    TypeErreurXML e;
    EXPECT_FALSE(AnalyserXML(c.Texte, d, &e));
    EXPECT_TRUE(d.documentElement().isNull());
    EXPECT_EQ(e.Ligne, c.Ligne);
    if (*c.Texte) {
      EXPECT_GT(e.Colonne, 0);
    }
    EXPECT_FALSE(e.Raison.isEmpty());
  }
  QDomDocument d;
  TypeErreurXML e;
  // The depth limit: ProfondeurMaximaleXML + 1 nested opening tags are refused, while exactly
  // ProfondeurMaximaleXML nested and closed elements parse.
  EXPECT_FALSE(AnalyserXML(QByteArray("<r>").repeated(ProfondeurMaximaleXML + 1), d, &e));
  EXPECT_TRUE(AnalyserXML(QByteArray("<r>").repeated(ProfondeurMaximaleXML) + QByteArray("</r>").repeated(ProfondeurMaximaleXML), d, &e));
  QTemporaryDir dossier;
  // A missing file fails with a reason that names the file.
  EXPECT_FALSE(ChargerFichierXML(dossier.filePath(QStringLiteral("absent.xml")), d, &e));
  EXPECT_TRUE(e.Raison.contains(QStringLiteral("absent.xml")));
}

// A document written here is read by libxml2 as the same values, and one written by libxml2 is
// read here.
TEST(UtilitairesXML, AllerRetourAvecXmllint) {
  QTemporaryDir dossier;
  QDomDocument d;
  d.appendChild(d.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  d.appendChild(d.createElement(QStringLiteral("ROOT")));
  QDomElement e;
  // The text holds the characters XML escapes, both quotes, a non-ASCII letter and a tab, so
  // escaping and encoding are both exercised.
  const QString texte = QStringLiteral("a < b & \"c\" > 'd' été\ttab");
  AjouterElementTexte(d.documentElement(), QStringLiteral("TEXTE"), texte, e);
  EcrireAttribut(e, QStringLiteral("attr"), QStringLiteral("l1\nl2 & <\"'>"));
  const QString fichier = dossier.filePath(QStringLiteral("aller.xml"));
  ASSERT_TRUE(EnregistrerFichierXML(fichier, d));
  // The saved file must carry no read permission for group or others.
  EXPECT_EQ(QFile::permissions(fichier) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  QProcess p;
  // --noout only parses, so exit code 0 means xmllint read the file as well-formed.
  p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), fichier});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(Xmllint(fichier, QStringLiteral("string(/ROOT/TEXTE)")), texte);
  // The newline must come back as a newline. An XML parser turns a literal newline in an attribute
  // value into a space, so it must not be written as-is.
  EXPECT_EQ(Xmllint(fichier, QStringLiteral("string(/ROOT/TEXTE/@attr)")), QStringLiteral("l1\nl2 & <\"'>"));

  // Back: libxml2's own writing of the file (re-encoded in UTF-16) reads as the same document.
  const QString retour = dossier.filePath(QStringLiteral("retour.xml"));
  QProcess r;
  // xmllint rewrites the file in UTF-16, so ChargerFichierXML must read the encoding the file
  // declares.
  r.start(QStringLiteral("xmllint"), {QStringLiteral("--encode"), QStringLiteral("UTF-16"), QStringLiteral("--output"), retour, fichier});
  ASSERT_TRUE(r.waitForFinished());
  ASSERT_EQ(r.exitCode(), 0);
  QDomDocument relu;
  TypeErreurXML erreur;
  ASSERT_TRUE(ChargerFichierXML(retour, relu, &erreur)) << erreur.Texte().toStdString();
  EXPECT_EQ(LireTexteXPath(relu, QStringLiteral("/ROOT/TEXTE"), QString()), texte);
  EXPECT_EQ(LireValeurNoeud(relu, QStringLiteral("/ROOT/TEXTE/@attr")), QStringLiteral("l1\nl2 & <\"'>"));
}

TEST(VerificationXML, LaVerificationPasseEtSaitEchouer) {
  // The check must pass on its own with a non-ASCII argument.
  EXPECT_NO_THROW(VerifierCapacitesXML(QStringLiteral("échec")));
  // A document whose element lies in another namespace, or holds another text, fails the check.
  QDomDocument autreEspace = Charger("<racine><element xmlns=\"urn:autre\">valeur</element></racine>");
  // FAIL() is reached only if VerifierSelectionXML returns without throwing. The catch also checks
  // the message.
  try {
    VerifierSelectionXML(autreEspace);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Erreur IDOMNodeSelect"));
  }
  QDomDocument autreTexte = DocumentVerificationXML();
  // Changes the element's text in a fresh verification document, which must then fail, while an
  // untouched one passes.
  SelectionnerNoeud(autreTexte, QStringLiteral("//*[name()='element']/text()")).setNodeValue(QStringLiteral("autre"));
  EXPECT_THROW(VerifierSelectionXML(autreTexte), Exception);
  EXPECT_NO_THROW(VerifierSelectionXML(DocumentVerificationXML()));
}

}  // namespace

TEST(UtilitairesXML, UneInstructionAvantUnTexteResteTelleQuelleDEnregistrementEnEnregistrement) {
  // A processing instruction followed by a text, and one followed by an element: read, written and
  // read again three times, the document and its texts stay the same (the text after the
  // instruction took one more line break at each save).
  QByteArray texte = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT><A>x<?pi un deux?>suite</A><?cible?>"
                     "<B/><!-- c -->fin</ROOT>";
  QDomDocument d;
  ASSERT_TRUE(AnalyserXML(texte, d));
  // premier is the reference form. Each cycle reparses the previous writing and must write the
  // same bytes, so any drift shows in the cycle where it first appears.
  const QByteArray premier = TexteXML(d);
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    QDomDocument relu;
    TypeErreurXML erreur;
    ASSERT_TRUE(AnalyserXML(TexteXML(d), relu, &erreur)) << erreur.Texte().toStdString();
    EXPECT_EQ(TexteXML(relu), premier);
    // text()[2] is the text after the instruction, so 'suite' must still be a separate text node.
    EXPECT_EQ(LireTexteXPath(relu, QStringLiteral("/ROOT/A/text()[2]"), QString()), QStringLiteral("suite"));
    EXPECT_EQ(LireValeurNoeud(relu, QStringLiteral("/ROOT/A/processing-instruction()")), QStringLiteral("un deux"));
    // The next cycle starts from the reparsed document, not the original.
    d = relu;
  }
  // The element alone is written the same way.
  EXPECT_EQ(TexteXML(d.documentElement().firstChildElement()), QByteArray("<A>x<?pi un deux?>suite</A>"));
}

TEST(UtilitairesXML, UnDocumentSEcritEnUTF8QuelQueSoitLEncodageQueDitSaDeclaration) {
  // The DOM wrote a document in the encoding its declaration names: in one it reads but cannot
  // encode (UTF-7), every character but ASCII became a replacement character.
  for (const char* encodage : {"UTF-7", "ISO-8859-1", "utf-8", "UTF-16LE"}) {
    SCOPED_TRACE(encodage);
    const QString source = QStringLiteral("<?xml version=\"1.0\" encoding=\"") + QLatin1String(encodage) +
                           QStringLiteral("\" standalone='yes'?>\n<ROOT><A>été ÿ</A></ROOT>");
    const QByteArray nom(encodage);
    // The bytes are built by hand for each encoding. UTF-16LE takes the code units as held in
    // memory, without a byte-order mark. UTF-7 takes Latin-1 with its two non-ASCII bytes swapped
    // for UTF-7 sequences. The others are plain Latin-1 or UTF-8.
    const QByteArray texte =
        nom == "UTF-16LE"     ? QByteArray(reinterpret_cast<const char*>(source.utf16()), source.size() * 2)
        : nom == "ISO-8859-1" ? source.toLatin1()
        : nom == "UTF-7"      ? source.toLatin1().replace("\xe9", "+AOk-").replace("\xff", "+AP8-")
                              : source.toUtf8();
    QDomDocument d;
    ASSERT_TRUE(AnalyserXML(texte, d));
    const QString lu = LireTexteXPath(d, QStringLiteral("/ROOT/A"), QString());
    EXPECT_EQ(lu, QStringLiteral("été ÿ"));
    const QByteArray ecrit = TexteXML(d);
    // Compared in lower case: the written declaration must name UTF-8 and keep standalone,
    // whatever encoding the source declared.
    EXPECT_TRUE(ecrit.toLower().startsWith("<?xml version='1.0' encoding='utf-8' standalone='yes'?>")) << ecrit.constData();
    // é and ÿ must appear as their UTF-8 bytes.
    EXPECT_TRUE(ecrit.contains("\xc3\xa9t\xc3\xa9 \xc3\xbf"));
    QDomDocument relu;
    ASSERT_TRUE(AnalyserXML(ecrit, relu));
    EXPECT_EQ(LireTexteXPath(relu, QStringLiteral("/ROOT/A"), QString()), lu);
    // Reparsing and rewriting gives identical bytes, so the conversion to UTF-8 happens only once.
    EXPECT_EQ(TexteXML(relu), ecrit);
  }
}
