/*
 * Checks the XML saver, which writes a TProprietes tree as elements tagged by value kind: the name
 * goes in "nom", scalars in "val", and texts, blobs and sets as element text. It then reads them
 * back. The round trip is checked by tree equality, by xmllint and by a Python reader that prints
 * each element's tag, attributes and text. Other tests cover texts made only of blanks, the
 * reading rules and their messages, refusals of characters XML cannot carry and of deep nesting,
 * and the text form of 256-element byte sets.
 */
#include "encodage_set_of.h"
#include "formateur_xml.h"
#include "sauvegardeur_xml.h"
#include "utilitaires_xml.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets bit e % 8 of byte e / 8 for each element; for example 255 sets bit 7 of byte 31, giving
// 0x80.
TypeByteSet Ensemble(std::initializer_list<int> AElements) {
  TypeByteSet s{};
  for (int e : AElements) s[size_t(e / 8)] |= uint8_t(1u << (e % 8));
  return s;
}

// Reads the children of the root of AXml into a tree; the exception's message, or "" on success.
QString Lire(const QByteArray& AXml, TProprietes& AProps) {
  QDomDocument d;
  TypeErreurXML erreur;
  // On a parse failure, returns the parser's own text, which carries line and column as
  // ReadingRules shows.
  if (!AnalyserXML(AXml, d, &erreur)) return erreur.Texte();
  try {
    TSauvegardeurXML::LireXML(AProps, d.documentElement());
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

// Runs a program of the system; its exit code and what it wrote.
int Executer(const QString& AProgramme, const QStringList& AArguments, QByteArray& ASortie) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(AProgramme, AArguments);
  // Waits at most 30 seconds. A timeout or a crash gives -1; otherwise the result is the program's
  // exit code, with stdout and stderr merged into ASortie.
  if (!p.waitForFinished(30000)) return -1;
  ASortie = p.readAll();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(SauvegardeurXML, RoundTripOfEveryKindCheckedByXmllintAndPython) {
  TProprietes p;
  p.Ajouter(QStringLiteral("Entier"), int32_t(-7));
  p.Ajouter(QStringLiteral("Cardinal"), uint32_t(4000000000u));
  p.Ajouter(QStringLiteral("Grand"), int64_t(-(int64_t(1) << 40)));
  p.Ajouter(QStringLiteral("Reel"), 1.5L);
  p.Ajouter(QStringLiteral("Date"), TDateTimeProp{45292.75});
  p.Ajouter(QStringLiteral("Faux"), false);
  p.Ajouter(QStringLiteral("Debug.Actif"), true);
  p.Ajouter(QStringLiteral("Texte"), QStringLiteral("ligne 1\r\nligne 2 <&> \"é\" 𝄞"));
  p.Ajouter(QStringLiteral("Vide"), QString());
  p.AjouterBlob(QStringLiteral("Bloc"), "\x01\xAB\xFF", 3);
  // An empty blob, like the empty string above, also has to survive the round trip.
  p.Ajouter(QStringLiteral("BlocVide"), TBlobProp{});
  p.Ajouter(QStringLiteral("Ensemble"), Ensemble({0, 255}));

  QDomDocument d;
  // The declaration states UTF-8, which is how xmllint and Python decode the saved file.
  d.appendChild(d.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement racine = d.createElement(QStringLiteral("Options"));
  d.appendChild(racine);
  TSauvegardeurXML::EcrireXML(p, racine);
  // Indented by two spaces, so the layout whitespace must not change what is read back.
  const QByteArray xml = d.toByteArray(2);

  TProprietes relu;
  ASSERT_EQ(Lire(xml, relu), QString());
  EXPECT_TRUE(relu == p);
  EXPECT_EQ(relu.GetAvecException(QStringLiteral("Date")).TypeProp(), tvTDateTime);
  EXPECT_EQ(relu.GetAvecException(QStringLiteral("Reel")).TypeProp(), tvExtended);

  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString chemin = dossier.filePath(QStringLiteral("arbre.xml"));
  QFile f(chemin);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(xml);
  f.close();

  QByteArray sortie;
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
    ADD_FAILURE() << "xmllint missing (package libxml2-utils)";
  else
    EXPECT_EQ(Executer(QStringLiteral("xmllint"), {QStringLiteral("--noout"), chemin}, sortie), 0) << sortie.constData();

  // An independent reader sees the layout: tag, "nom", "val" and text of each element.
  const QString script = QStringLiteral(
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "for e in r.iter():\n"
      "  if e is r: continue\n"
      "  print(e.tag, e.get('nom'), e.get('val'), repr(e.text.strip() if e.text else ''))\n");
  ASSERT_EQ(Executer(QStringLiteral("python3"), {QStringLiteral("-c"), script, chemin}, sortie), 0) << sortie.constData();
  const QStringList lignes = QString::fromUtf8(sortie).split(u'\n', Qt::SkipEmptyParts);
  EXPECT_TRUE(lignes.contains(QStringLiteral("Integer Entier -7 ''")));
  EXPECT_TRUE(lignes.contains(QStringLiteral("Cardinal Cardinal 4000000000 ''")));
  // -(1 << 40) is written out in full as -1099511627776.
  EXPECT_TRUE(lignes.contains(QStringLiteral("Int64 Grand -1099511627776 ''")));
  EXPECT_TRUE(lignes.contains(QStringLiteral("Extended Reel 1.5 ''")));
  EXPECT_TRUE(lignes.contains(QStringLiteral("TDateTime Date 45292.75 ''")));
  // Booleans are written as 0 for false and -1 for true.
  EXPECT_TRUE(lignes.contains(QStringLiteral("Boolean Faux 0 ''")));
  EXPECT_TRUE(lignes.contains(QStringLiteral("Boolean Actif -1 ''")));
  // Blobs and sets have no val attribute; their bytes are the element text, in upper-case hex
  // pairs.
  EXPECT_TRUE(lignes.contains(QStringLiteral("Blob Bloc None '01ABFF'")));
  // The 32 bytes make 64 hex digits: 01 for element 0, then 60 zeros, then 80 for element 255.
  EXPECT_TRUE(lignes.contains(QStringLiteral("Set Ensemble None '01") + QString(60, u'0') + QStringLiteral("80'")));
  // Children in the tree's sorted order, the sub-tree's inside it.
  EXPECT_TRUE(lignes.first().startsWith(QStringLiteral("Blob Bloc ")));
  // The nested path Debug.Actif becomes a Proprietes element named Debug, and its child Actif
  // follows it directly in document order.
  EXPECT_TRUE(lignes.indexOf(QStringLiteral("Boolean Actif -1 ''")) ==
              lignes.indexOf(QStringLiteral("Proprietes Debug None ''")) + 1);
}

// Texts made only of blanks come back as they were, through the saver (option files) and through
// the element helpers (settings files), with or without layout; blanks that are only layout are
// still no text.
TEST(SauvegardeurXML, BlankTextsSurviveTheFile) {
  const QStringList blancs{QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\r\n"),
                           QStringLiteral("  \r\n\t "), QStringLiteral("\r\n\r\n")};
  // Three layouts from QDomDocument::toByteArray; the blank texts must survive each one.
  for (const int indentation : {-1, 0, 2}) {
    TProprietes p;
    for (int i = 0; i < blancs.size(); ++i) p.Ajouter(QStringLiteral("Blanc%1").arg(i), blancs[i]);
    p.Ajouter(QStringLiteral("Sous.Blanc"), QStringLiteral(" "));
    p.Ajouter(QStringLiteral("Texte"), QStringLiteral(" a "));
    QDomDocument d;
    QDomElement racine = d.createElement(QStringLiteral("Options"));
    d.appendChild(racine);
    TSauvegardeurXML::EcrireXML(p, racine);
    TProprietes relu;
    ASSERT_EQ(Lire(d.toByteArray(indentation), relu), QString()) << indentation;
    for (int i = 0; i < blancs.size(); ++i)
      EXPECT_EQ(relu.GetAvecException(QStringLiteral("Blanc%1").arg(i)).AsString(), blancs[i]) << i << " " << indentation;
    EXPECT_TRUE(relu == p) << indentation;

    // Read, written again untouched and read again: the texts are still there.
    QDomDocument relue;
    ASSERT_TRUE(AnalyserXML(d.toByteArray(indentation), relue));
    TProprietes deuxieme;
    // Parsing and writing again without changes must keep the texts too.
    ASSERT_EQ(Lire(relue.toByteArray(indentation), deuxieme), QString());
    EXPECT_TRUE(deuxieme == p) << indentation;
  }

  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QString chemin = dossier.filePath(QStringLiteral("reglages.xml"));
  QDomDocument d;
  QDomElement racine = d.createElement(QStringLiteral("Reglages"));
  d.appendChild(racine);
  QDomElement e;
  // AjouterElementTexte is the settings-file path. Each blank is read back both through the
  // element path and through its text() node.
  for (int i = 0; i < blancs.size(); ++i) AjouterElementTexte(racine, QStringLiteral("B%1").arg(i), blancs[i], e);
  QDomElement mis;
  // The tab added here through TXMLFormateur::AjouterElement is checked below to read back as that
  // tab.
  TXMLFormateur::AjouterElement(racine, QStringLiteral("Formate"), mis, -1, QStringLiteral("\t"));
  ASSERT_TRUE(EnregistrerFichierXML(chemin, d));
  QDomDocument relu;
  ASSERT_TRUE(ChargerFichierXML(chemin, relu));
  for (int i = 0; i < blancs.size(); ++i) {
    EXPECT_EQ(LireTexteXPath(relu.documentElement(), QStringLiteral("B%1").arg(i), QStringLiteral("?")), blancs[i]) << i;
    EXPECT_EQ(LireTexteXPath(relu.documentElement(), QStringLiteral("B%1/text()").arg(i), QStringLiteral("?")), blancs[i]) << i;
  }
  EXPECT_EQ(LireTexteXPath(relu.documentElement(), QStringLiteral("Formate"), QStringLiteral("?")), QStringLiteral("\t"));

  // Layout alone, even around a mark that is not alone, is no text.
  QDomDocument miseEnPage;
  // A holds only layout. B holds layout and an empty CDATA before x. C holds a blank, a comment
  // and an empty CDATA. Only x counts as text.
  ASSERT_TRUE(AnalyserXML("<R>\n\t<A>\n\t</A>\n\t<B> <![CDATA[]]>x</B><C> <!--c--><![CDATA[]]></C>\n</R>", miseEnPage));
  const QDomElement r = miseEnPage.documentElement();
  EXPECT_FALSE(r.firstChildElement(QStringLiteral("A")).hasChildNodes());
  EXPECT_EQ(r.firstChildElement(QStringLiteral("B")).text(), QStringLiteral("x"));
  EXPECT_EQ(r.firstChildElement(QStringLiteral("C")).text(), QString());
}

TEST(SauvegardeurXML, ReadingRules) {
  struct Cas {
    const char* Xml;
    QString Erreur;  // empty: read
  };
  // The one success shows $ as a hex prefix and dotted names creating sub-trees. The other cases
  // fail with the listed message, and "*" means any message is accepted.
  const Cas cas[] = {
      {"<O><Integer nom='A.B' val='$10'/></O>", QString()},
      {"<O><Integer nom='A' val='1'/><Integer nom='a' val='2'/></O>",
       QStringLiteral("La liste de chaînes n'autorise pas les doublons")},
      {"<O><!-- note --><Integer nom='A' val='1'/></O>", QStringLiteral("Tag de type inconnu : #comment")},
      {"<O><Entier nom='A' val='1'/></O>", QStringLiteral("Tag de type inconnu : Entier")},
      {"<O><Boolean nom='A' val='oui'/></O>", QStringLiteral("'oui' n'est pas une valeur booléenne")},
      {"<O><Integer nom='A' val='3000000000'/></O>", QStringLiteral("'3000000000' n'est pas une valeur entière valide")},
      {"<O><Blob nom='A'>0G</Blob></O>", QStringLiteral("Texte hexadécimal invalide pour \"A\" : 0G")},
      {"<O><Integer nom='A' val='1'>\n</O>",
       QStringLiteral("Opening and ending tag mismatch. (ligne 2, colonne 4)")},
      {"<!DOCTYPE O [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
       "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
       "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]>"
       "<O><String nom='A'>&c;</String></O>",
       QStringLiteral("*")},
  };
  for (const Cas& c : cas) {
    TProprietes p;
    const QString erreur = Lire(QByteArray(c.Xml), p);
    if (c.Erreur == QStringLiteral("*"))
      EXPECT_FALSE(erreur.isEmpty()) << c.Xml;
    else
      EXPECT_EQ(erreur.toStdString(), c.Erreur.toStdString()) << c.Xml;
  }
  TProprietes p;
  ASSERT_EQ(Lire("<O><Integer nom='A.B' val='$10'/><Boolean nom='T' val='True'/><Cardinal nom='C' val='-1'/></O>", p),
            QString());
  // $10 is read as 16.
  EXPECT_EQ(p.Get(QStringLiteral("A.B"), 0), 16);
  // "True" is accepted where "oui" is not.
  EXPECT_TRUE(p.Get(QStringLiteral("T"), false));
  // -1 for a Cardinal reads as 0xFFFFFFFF, whereas 3000000000 for an Integer is refused.
  EXPECT_EQ(p.Get(QStringLiteral("C"), 0u), 0xFFFFFFFFu);
}

TEST(SauvegardeurXML, WritingRefusesWhatXmlCannotCarryAndTooDeepTrees) {
  QDomDocument d;
  QDomElement racine = d.createElement(QStringLiteral("Options"));
  d.appendChild(racine);
  TProprietes p;
  p.Ajouter(QStringLiteral("Ok"), 1);
  p.Ajouter(QStringLiteral("Controle"), QStringLiteral("a\x01z"));
  EXPECT_THROW(TSauvegardeurXML::EcrireXML(p, racine), EExceptionSauvegardeurXML);
  // Nothing is left under the root, not even the valid Ok entry.
  EXPECT_FALSE(racine.hasChildNodes());

  // A hostile file nesting too deep is refused, not followed.
  QByteArray xml = "<O>";
  // 100 nested sub-trees exceed the depth the reader accepts; the message names the sub-tree where
  // reading stopped.
  for (int i = 0; i < 100; ++i) xml += "<Proprietes nom='n'>";
  for (int i = 0; i < 100; ++i) xml += "</Proprietes>";
  xml += "</O>";
  TProprietes lu;
  EXPECT_EQ(Lire(xml, lu).toStdString(), "Imbrication trop profonde dans \"n\"");
}

// A file whose decoding gives what XML cannot carry (UTF-7 can spell a lone surrogate) is refused
// on reading, as the writer would refuse the tree: what is read can always be written back.
TEST(SauvegardeurXML, ReadingRefusesWhatTheWriterCannotWrite) {
  const struct {
    const char* Nom;
    QByteArray Xml;
  } cas[] = {
      {"nom", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><O><Integer nom=\"a+2AA-b\" val=\"1\"/></O>"},
  };
  for (const auto& c : cas) {
    TProprietes lu;
    const QString message = Lire(c.Xml, lu);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Caractère non représentable en XML"))) << c.Nom << " "
                                                                                          << message.toStdString();
    // The refusal leaves the tree empty.
    EXPECT_EQ(lu.NbProprietes(), 0) << c.Nom;
  }
}

TEST(EncodageSetOf, TextTable) {
  struct Cas {
    const char* Texte;
    bool Valide;
    std::initializer_list<int> Elements;
  };
  // A blank is accepted after "[" or after ",", but not before a comma. Values wrap modulo 256, so
  // 300 gives 44. A reversed range is valid and empty. An invalid text keeps the elements read
  // before the error, as 1 in "[1,x,3]".
  const Cas cas[] = {
      {"[ 1..3, 7]", true, {1, 2, 3, 7}},
      {"[1 ,2]", false, {}},
      {"[300]", true, {44}},
      {"[5..2]", true, {}},
      {"1,2", false, {}},
      {"[]", true, {}},
      {"  [$10,255]\r\n", true, {16, 255}},
      {"[1,x,3]", false, {1}},
      {"[1..2..3]", false, {}},
      {"[", false, {}},
  };
  for (const Cas& c : cas) {
    TypeByteSet s;
    // The set is filled with ones first, so each expected set also shows that the decoder clears
    // the target before adding.
    s.fill(0xFF);
    EXPECT_EQ(TEncodageSetOf::DecoderChaineEnSetOf(QString::fromUtf8(c.Texte), s), c.Valide) << c.Texte;
    EXPECT_EQ(s, Ensemble(c.Elements)) << c.Texte;
  }
  struct CasEncodage {
    std::initializer_list<int> Elements;
    const char* Texte;
  };
  // Runs of consecutive elements become a..b, even a run of two as in [4..5], while single
  // elements stay alone.
  const CasEncodage encodages[] = {
      {{}, "[]"}, {{1, 2, 3, 7}, "[1..3,7]"}, {{4, 5}, "[4..5]"}, {{0, 254, 255}, "[0,254..255]"},
  };
  for (const CasEncodage& c : encodages) {
    QString texte;
    EXPECT_TRUE(TEncodageSetOf::EncoderSetOfEnCHaine(texte, Ensemble(c.Elements)));
    EXPECT_EQ(texte.toStdString(), c.Texte);
  }
}
