#include "entites_sgml.h"
#include "exceptions.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Python 3 with the given standard input; its standard output (test_chaine_courte.cpp).
QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree);

namespace {

// Python's HTML tables: name to code point of the HTML 4 entities, and the code of "&apos;" from
// the HTML 5 table (which the HTML 4 table does not hold).
QJsonObject TablesPython() {
  const QByteArray sortie = ExecuterPythonChaines(QStringLiteral(R"(
import html.entities, json, sys
json.dump({"html4": html.entities.name2codepoint, "apos": ord(html.entities.html5["apos;"])}, sys.stdout)
)"),
                                                  QByteArray());
  return QJsonDocument::fromJson(sortie).object();
}

// The message of the conversion error a call raises ("" when it raises none).
template <class F>
QString MessageErreur(F AAppel) {
  try {
    AAppel();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return QString();
}

TEST(EntitesSgml, TablesConformesAPython) {
  const QJsonObject python = TablesPython();
  const QJsonObject html4 = python.value(QStringLiteral("html4")).toObject();
  ASSERT_GT(html4.size(), 200);

  // The four SGML entities, and "&apos;" in XML only; each agrees with Python's tables.
  const TEntitesSgml sgml;
  const TEntitesXml xml;
  EXPECT_EQ(sgml.Nombre(), 4);
  EXPECT_EQ(xml.Nombre(), 5);
  for (const char* nom : {"quot", "amp", "lt", "gt"}) {
    const auto code = char32_t(html4.value(QLatin1String(nom)).toInt());
    const QString entite = u'&' + QLatin1String(nom) + u';';
    EXPECT_EQ(sgml.EntiteDuCaractere(code), entite);
    EXPECT_EQ(xml.EntiteDuCaractere(code), entite);
    EXPECT_EQ(sgml.RemplacerNomsEntitesParCodes(entite), QStringLiteral("&#%1;").arg(code));
  }
  const auto apos = char32_t(python.value(QStringLiteral("apos")).toInt());
  EXPECT_EQ(xml.EntiteDuCaractere(apos), QStringLiteral("&apos;"));
  EXPECT_EQ(sgml.EntiteDuCaractere(apos), QStringLiteral("&#39;"));
  EXPECT_EQ(xml.RemplacerCodesEntitesParNoms(QStringLiteral("&#39;")), QStringLiteral("&apos;"));
  EXPECT_EQ(sgml.RemplacerCodesEntitesParNoms(QStringLiteral("&#39;")), QStringLiteral("&#39;"));
}

TEST(EntitesSgml, TableHtmlConstruiteParSetVal) {
  // The HTML set a user builds: every name and code of Python's table goes both ways, and a
  // text made of all of them decodes to their characters.
  const QJsonObject html4 = TablesPython().value(QStringLiteral("html4")).toObject();
  TEntitesXml table;
  for (auto it = html4.begin(); it != html4.end(); ++it) table.SetVal(char32_t(it.value().toInt()), u'&' + it.key() + u';');
  EXPECT_EQ(table.Nombre(), html4.size() + 1);  // and "&apos;"

  QString texte, attendu;
  for (auto it = html4.begin(); it != html4.end(); ++it) {
    const QString entite = u'&' + it.key() + u';';
    const auto code = char32_t(it.value().toInt());
    const QString numerique = QStringLiteral("&#%1;").arg(code);
    SCOPED_TRACE(entite.toStdString());
    EXPECT_EQ(table.EntiteDuCaractere(code), entite);
    EXPECT_EQ(table.RemplacerNomsEntitesParCodes(entite), numerique);
    EXPECT_EQ(table.RemplacerCodesEntitesParNoms(numerique), entite);
    texte += QStringLiteral("x") + entite;
    attendu += QStringLiteral("x") + QString::fromUcs4(&code, 1);
  }
  EXPECT_EQ(DecoderEntitesNumeriques(texte, table, false), attendu);
  // Entities of ASCII characters stay, under their names.
  EXPECT_EQ(DecoderEntitesNumeriques(QStringLiteral("&lt;&eacute;&gt;&#x41;&#233;"), table, true),
            QStringLiteral("&lt;é&gt;&#65;é"));
}

TEST(EntitesSgml, Remplacements) {
  TEntitesSgml table;
  struct TCas {
    const char16_t* Texte;
    const char16_t* Codes;  // names replaced by codes
    const char16_t* Noms;   // codes replaced by names
  };
  const TCas cas[] = {
      {u"", u"", u""},
      {u"sans entité", u"sans entité", u"sans entité"},
      {u"a &lt; b &amp;&amp; c &gt; d", u"a &#60; b &#38;&#38; c &#62; d", u"a &lt; b &amp;&amp; c &gt; d"},
      {u"&#60;&#x3C;&#$3c;&#X3c;", u"&#60;&#x3C;&#$3c;&#X3c;", u"&lt;&lt;&lt;&lt;"},
      {u"&#233;&#0;&#65535;", u"&#233;&#0;&#65535;", u"&#233;&#0;&#65535;"},  // codes without a name stay
      {u"&#0034;", u"&#0034;", u"&quot;"},
  };
  for (const TCas& c : cas) {
    const QString texte = QString::fromUtf16(c.Texte);
    SCOPED_TRACE(texte.toStdString());
    EXPECT_EQ(table.RemplacerNomsEntitesParCodes(texte), QString::fromUtf16(c.Codes));
    EXPECT_EQ(table.RemplacerCodesEntitesParNoms(texte), QString::fromUtf16(c.Noms));
  }
  // A "&" that does not start a numeric entity is not looked at by the codes-to-names direction.
  EXPECT_EQ(table.RemplacerCodesEntitesParNoms(QStringLiteral("AT&T &#38;")), QStringLiteral("AT&T &amp;"));

  // SetVal replaces in both directions; the entity the code had before still reads as the code.
  table.SetVal(38, QStringLiteral("&et;"));
  EXPECT_EQ(table.EntiteDuCaractere(38), QStringLiteral("&et;"));
  EXPECT_EQ(table.RemplacerNomsEntitesParCodes(QStringLiteral("&et;&amp;")), QStringLiteral("&#38;&#38;"));
  EXPECT_EQ(table.RemplacerCodesEntitesParNoms(QStringLiteral("&#38;")), QStringLiteral("&et;"));
  // Characters beyond the table and beyond 16 bits get the numeric form.
  EXPECT_EQ(table.EntiteDuCaractere(0x1F600), QStringLiteral("&#128512;"));
}

TEST(EntitesSgml, Erreurs) {
  const TEntitesSgml table;
  struct TCas {
    const char16_t* Texte;
    const char16_t* Message;      // raised by both directions
    bool NomsSeulement = false;   // raised by names-to-codes only
  };
  const TCas cas[] = {
      {u"a & b", u"Une entité n'est pas terminée dans la chaîne 'a & b' à la position 3", true},
      {u"x&#12", u"Une entité n'est pas terminée dans la chaîne 'x&#12' à la position 2"},
      {u"&#65536;", u"L'entité '&#65536;' est invalide, chaîne '&#65536;', position 1"},
      {u"ab&#99999999999999999999;", u"L'entité '&#99999999999999999999;' est invalide, chaîne 'ab&#99999999999999999999;', position 3"},
      {u"&#$10000;", u"L'entité '&#$10000;' est invalide, chaîne '&#$10000;', position 1"},
      {u"&#;", u"L'entité '&#;' est invalide, chaîne '&#;', position 1"},
      {u"&#-1;", u"L'entité '&#-1;' est invalide, chaîne '&#-1;', position 1"},
      {u"&#1a;", u"L'entité '&#1a;' est invalide, chaîne '&#1a;', position 1"},
      {u"&# 60;", u"L'entité '&# 60;' est invalide, chaîne '&# 60;', position 1"},
      {u"&#x;", u"L'entité '&#x;' est invalide, chaîne '&#x;', position 1"},
      {u"&eacute;", u"L'entité '&eacute;' est inconnue", true},
      {u"&AMP;", u"L'entité '&AMP;' est inconnue", true},
      {u"&;", u"L'entité '&;' est inconnue", true},
      {u"AT&T; &lt;", u"L'entité '&T;' est inconnue", true},
  };
  for (const TCas& c : cas) {
    const QString texte = QString::fromUtf16(c.Texte);
    SCOPED_TRACE(texte.toStdString());
    EXPECT_EQ(MessageErreur([&] { table.RemplacerNomsEntitesParCodes(texte); }), QString::fromUtf16(c.Message));
    EXPECT_EQ(MessageErreur([&] { table.RemplacerCodesEntitesParNoms(texte); }),
              c.NomsSeulement ? QString() : QString::fromUtf16(c.Message));
  }
}

}  // namespace
