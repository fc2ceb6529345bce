/*
 * Tests the text helpers: trimming blanks and counting what was removed, removing and classifying
 * characters, finding control characters, cutting a text at a separator, making file names valid,
 * escaping for SGML, encoding characters through an entity table and decoding numeric entities,
 * and converting and wrapping line ends. TEntitesEssai is a small TTableEntites, so the encoding
 * and decoding cases depend only on the six names it holds. Each table of cases runs under
 * SCOPED_TRACE, so a failure names its input.
 */
#include "chaines_utilitaires.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// A small entity table: the SGML names plus "&apos;" and "&eacute;", numeric forms otherwise.
class TEntitesEssai : public TTableEntites {
 public:
  TEntitesEssai() {
    // Maps a code point to its entity name. 0xE9 gets "&eacute;", which the ASCII encoding case
    // then uses.
    FNoms = {{u'"', QStringLiteral("&quot;")}, {u'&', QStringLiteral("&amp;")}, {u'<', QStringLiteral("&lt;")},
             {u'>', QStringLiteral("&gt;")},   {u'\'', QStringLiteral("&apos;")}, {0xE9, QStringLiteral("&eacute;")}};
  }
  QString EntiteDuCaractere(char32_t ACode) const override {
    // A code without a name falls back to the decimal form, for example 8364 gives "&#8364;".
    return FNoms.value(ACode, QStringLiteral("&#") + QString::number(ACode) + u';');
  }
  QString RemplacerNomsEntitesParCodes(const QString& ATexte) const override {
    QString r = ATexte;
    // A plain substring replace of each name, done in QMap key order (34, 38, 39, 60, 62, 233).
    for (auto it = FNoms.cbegin(); it != FNoms.cend(); ++it)
      r.replace(it.value(), QStringLiteral("&#") + QString::number(it.key()) + u';');
    return r;
  }
  QString RemplacerCodesEntitesParNoms(const QString& ATexte) const override {
    QString r = ATexte;
    for (auto it = FNoms.cbegin(); it != FNoms.cend(); ++it)
      r.replace(QStringLiteral("&#") + QString::number(it.key()) + u';', it.value());
    return r;
  }

 private:
  QMap<char32_t, QString> FNoms;
};

TEST(ChainesUtilitaires, BlancsEtCaracteres) {
  struct TCas {
    QString Texte, SansDebut, SansFin;
    qsizetype Debut, Fin;
  };
  // Debut and Fin count the characters removed at each end. " \t a b \t" loses space, tab and
  // space at the start (3), and space and tab at the end (2). Line breaks and the no-break space
  // are not removed.
  const TCas cas[] = {
      {" \t a b \t", "a b \t", " \t a b", 3, 2},
      {"", "", "", 0, 0},
      {" \t ", "", "", 3, 3},
      {"\na\n", "\na\n", "\na\n", 0, 0},  // only blanks and tabs
      {"\u00A0x", "\u00A0x", "\u00A0x", 0, 0},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Texte.toStdString());
    QString t = c.Texte;
    EXPECT_EQ(SupprimerBlancsDebut(t), c.Debut);
    EXPECT_EQ(t, c.SansDebut);
    t = c.Texte;
    EXPECT_EQ(SupprimerBlancsFin(t), c.Fin);
    EXPECT_EQ(t, c.SansFin);
    t = c.Texte;
    // Both: an all-blank text counts once.
    EXPECT_EQ(SupprimerBlancs(t), c.SansDebut.isEmpty() ? c.Debut : c.Debut + c.Fin);
    // Builds the expected text by dropping Debut characters at the start, and Fin at the end
    // unless the whole text was blank.
    EXPECT_EQ(t, QString(c.Texte).remove(0, c.Debut).chopped(c.SansDebut.isEmpty() ? 0 : c.Fin));
  }

  QString t = QStringLiteral("a-b_c-d");
  SupprimerCaracteres(t, u"-_");
  EXPECT_EQ(t, "abcd");
  // An empty set of characters leaves the text unchanged.
  SupprimerCaracteres(t, u"");
  EXPECT_EQ(t, "abcd");

  EXPECT_TRUE(EstChiffre(u'0'));
  EXPECT_TRUE(EstChiffre(u'9'));
  EXPECT_FALSE(EstChiffre(u'a'));
  EXPECT_FALSE(EstChiffre(QChar(0x0663)));  // an Arabic-Indic digit is not one of ours
  EXPECT_TRUE(CaractereDans(u';', u"a;b"));
  EXPECT_FALSE(CaractereDans(u';', u""));
  EXPECT_FALSE(ContientNonAscii(u"abc\x7F"));
  EXPECT_TRUE(ContientNonAscii(u"été"));
  struct CasControle {
    QString Texte;
    bool Controle;
  };
  // The test expects line ends, DEL, NEL, the line separator, lone surrogates, zero-width
  // characters, the BOM, the word joiner and the bidirectional overrides and isolates to count as
  // control characters. A valid surrogate pair, ZWNJ, the right-to-left mark, the no-break space
  // and a combining accent do not count.
  const std::vector<CasControle> controles = {
      {QStringLiteral("Élodie Martin-Dupont"), false},
      {QString::fromUtf8("\xF0\x9F\x98\x80 ok"), false},
      {QStringLiteral("A\tB"), true},
      {QStringLiteral("A\nB"), true},
      {QStringLiteral("A\rB"), true},
      {QStringLiteral("A\x7F"), true},
      {QString(QChar(0x85)), true},
      {QString(QChar(0x2028)), true},
      {QString(QChar(0xD83D)) + u'x', true},
      {QString(QChar(0xDE00)), true},
      {QStringLiteral("ADMIN") + QChar(0x200B), true},
      {QString(QChar(0xFEFF)) + QStringLiteral("ADMIN"), true},
      {QStringLiteral("AD") + QChar(0x2060) + QStringLiteral("MIN"), true},
      {QStringLiteral("NIMDA") + QChar(0x202E), true},
      {QString(QChar(0x202A)), true},
      {QString(QChar(0x2066)) + QStringLiteral("x") + QChar(0x2069), true},
      {QStringLiteral("Mehr") + QChar(0x200C) + QStringLiteral("dad") + QChar(0x200F), false},
      {QStringLiteral("Zo") + QChar(0x00A0) + QStringLiteral("e\u0301"), false},
      {QString(), false},
  };
  for (const CasControle& c : controles) EXPECT_EQ(ContientCaractereControle(c.Texte), c.Controle) << c.Texte.toStdString();
}

TEST(ChainesUtilitaires, Extractions) {
  // Separator "" : an empty separator is never found, so that a loop over the parts always ends.
  struct TCas {
    QString Texte, Separateur, Partie, Reste;
  };
  // ";fin;" gives an empty part and "fin;" as the rest. When no separator is found, the whole text
  // becomes the part and the rest becomes empty.
  const TCas cas[] = {
      {"un;deux;trois", ";", "un", "deux;trois"},
      {"sans", ";", "sans", ""},
      {"", ";", "", ""},
      {";fin;", ";", "", "fin;"},
      {"a::b::c", "::", "a", "b::c"},
      {"b::c", "--", "b::c", ""},
      {"abc", "", "abc", ""},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Texte.toStdString() + " / " + c.Separateur.toStdString());
    QString texte = c.Texte;
    // The part starts as "ancien", to show that an empty result still overwrites it.
    QString partie = QStringLiteral("ancien");
    ExtraireJusquASeparateur(texte, c.Separateur, partie);
    EXPECT_EQ(partie, c.Partie);
    EXPECT_EQ(texte, c.Reste);
    // The character version runs only on the one-character separators and must give the same part
    // and rest.
    if (c.Separateur.size() == 1) {
      texte = c.Texte;
      partie = QStringLiteral("ancien");
      ExtraireJusquACaractere(texte, c.Separateur[0], partie);
      EXPECT_EQ(partie, c.Partie);
      EXPECT_EQ(texte, c.Reste);
    }
  }
}

TEST(ChainesUtilitaires, NomFichierValide) {
  struct TCas {
    QString Texte, Attendu;
  };
  // Blanks become "_", while forbidden and non-ASCII characters are dropped, so "été" keeps only
  // "t". An empty result gives "_". A result made only of one or two dots gives that many
  // underscores ("/../" gives "__", "é." gives "_"), while "..." and "a..b" stay as they are.
  const TCas cas[] = {
      {"Emploi du temps, été.txt", "Emploi_du_temps_t.txt"},
      {"a?b*c,d\"e~f/g\\h<i>j:k|l", "abcdefghijkl"},
      {"  ", "__"},
      {"rapport 2012", "rapport_2012"},
      {"😀.csv", ".csv"},
      {"", "_"},
      {"???", "_"},
      {".", "_"},
      {"..", "__"},
      {"/../", "__"},
      {"é.", "_"},
      {"...", "..."},
      {"a..b", "a..b"},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Texte.toStdString());
    EXPECT_EQ(NomFichierValide(c.Texte), c.Attendu);
  }
}

TEST(ChainesUtilitaires, EchappementEtEntites) {
  // With false the quotes stay, and an "&amp;" already in the text is escaped again.
  EXPECT_EQ(EchapperTexteSgml(QStringLiteral("a<b>&\"c\"&amp;"), false), "a&lt;b&gt;&amp;\"c\"&amp;amp;");
  EXPECT_EQ(EchapperTexteSgml(QStringLiteral("\"<\""), true), "&quot;&lt;&quot;");

  const TEntitesEssai entites;
  struct TEncodageCas {
    QString Texte;
    const TEncodage* Encodage;
    QString Attendu;
  };
  // ASCII replaces every non-ASCII character, by name when the table has one and by code
  // otherwise. Ansi keeps Ç, û and € but not Ω. A surrogate pair becomes one code: 128512 is
  // 0x1F600.
  const TEncodageCas encodages[] = {
      {"Ça coûte 5 €", TEncodage::ASCII(), "&#199;a co&#251;te 5 &#8364;"},
      {"été é", TEncodage::ASCII(), "&eacute;t&eacute; &eacute;"},
      {"Ça coûte 5 € Ω", TEncodage::Ansi(), "Ça coûte 5 € &#937;"},
      {"a😀b😀", TEncodage::Ansi(), "a&#128512;b&#128512;"},  // the whole pair, not its halves
      {"déjà 😀", TEncodage::UTF8(), "déjà 😀"},
      {"", TEncodage::ASCII(), ""},
  };
  for (const TEncodageCas& c : encodages) {
    SCOPED_TRACE(c.Texte.toStdString());
    EXPECT_EQ(EncoderCaracteresNonRepresentables(c.Texte, c.Encodage, entites), c.Attendu);
  }
  // A lone surrogate cannot be written in UTF-8: it becomes its code, its neighbour pair stays.
  const QString seul = QString(QChar(0xD83D)) + QStringLiteral("x😀");
  // 55357 is 0xD83D.
  EXPECT_EQ(EncoderCaracteresNonRepresentables(seul, TEncodage::UTF8(), entites), u"&#55357;x😀");

  struct TDecodageCas {
    QString Texte;
    bool ConserverAscii;
    QString Attendu;
  };
  // With ConserverAscii, entities of ASCII characters are kept: named when the table has a name
  // (&#60; gives &lt;), otherwise decimal (&#x41; gives &#65;). Non-ASCII entities are still
  // decoded.
  const TDecodageCas decodages[] = {
      {"&#233;t&#xE9; &eacute;", false, "été é"},
      {"&#60;b&#62; &lt; &#65;", false, "<b> < A"},
      {"&#60;b&#62; &lt; &#65;&#x41; &#233;", true, "&lt;b&gt; &lt; &#65;&#65; é"},
      {"&#128512; &#x1F600;", false, "😀 😀"},
      {"&#38;#233;", false, "&#233;"},  // a decoded "&" does not start a new entity
      // Malformed or out of range: left as they are.
      {"&#; &#x; &#12a; &#-5; &# 65;", false, "&#; &#x; &#12a; &#-5; &# 65;"},
      {"&#1114112; &#99999999999999999999; &#xD800; &#0;", false, "&#1114112; &#99999999999999999999; &#xD800; &#0;"},
      {"&#65", false, "&#65"},
      {"a & b &", false, "a & b &"},
      {"&", false, "&"},
  };
  for (const TDecodageCas& c : decodages) {
    SCOPED_TRACE(c.Texte.toStdString());
    EXPECT_EQ(DecoderEntitesNumeriques(c.Texte, entites, c.ConserverAscii), c.Attendu);
  }
}

TEST(ChainesUtilitaires, FinsDeLigne) {
  // Only CR LF gets "<br>"; a lone LF or CR is left alone.
  EXPECT_EQ(RetoursLigneEnBr(QStringLiteral("a\r\nb\nc\r")), "a<br>\r\nb\nc\r");
  // "\n\r" counts as two line ends, so it gives two line breaks.
  EXPECT_EQ(AjusterFinsDeLigne(QStringLiteral("a\rb\nc\r\nd\n\re"), TypeStyleFinLigne::LF), "a\nb\nc\nd\n\ne");
  EXPECT_EQ(AjusterFinsDeLigne(QStringLiteral("a\rb\nc\r\nd\n\re"), TypeStyleFinLigne::CRLF),
            "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(StyleFinLigneParDefaut(), TypeStyleFinLigne::CRLF);
  EXPECT_EQ(AjusterFinsDeLigneParDefaut(QStringLiteral("x\ny")), "x\r\ny");
}

TEST(ChainesUtilitaires, CoupureEnLignes) {
  struct TCas {
    QString Texte;
    int Largeur;
    TypeStyleFinLigne Style;
    QString Attendu;
  };
  using S = TypeStyleFinLigne;
  // A blank where the line breaks stays at the end of the first line. A word longer than the width
  // is cut hard. An existing line break starts the count again. A width of zero or less leaves the
  // text unchanged.
  const TCas cas[] = {
      {"court", 10, S::CRLF, "court"},
      {"exactement", 10, S::CRLF, "exactement"},
      {"anticonstitutionnellement", 10, S::CRLF, "anticonsti\r\ntutionnell\r\nement"},
      {"le chat dort bien", 10, S::CRLF, "le chat \r\ndort bien"},  // the blank stays on the first line
      {"le chat dort bien", 7, S::LF, "le \nchat \ndort \nbien"},
      {"abcdefg hij", 7, S::LF, "abcdefg\n hij"},  // the blank right after the width is not seen
      {"un deux\r\ntrois quatre cinq", 8, S::CRLF, "un deux\r\ntrois \r\nquatre \r\ncinq"},
      {"a\nb\nccccccc", 3, S::LF, "a\nb\nccc\nccc\nc"},
      {"ab\n", 1, S::LF, "a\nb\n"},
      {"  ", 1, S::LF, " \n "},
      {"abc", 0, S::LF, "abc"},  // no width: unchanged
      {"abc", -5, S::LF, "abc"},
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.Texte.toStdString() + " / " + std::to_string(c.Largeur));
    EXPECT_EQ(CouperTexteEnLignesStyle(c.Texte, c.Largeur, c.Style), c.Attendu);
  }
  // Without a style, the break is CR LF.
  EXPECT_EQ(CouperTexteEnLignes(QStringLiteral("aaaa"), 2), "aa\r\naa");
  // A long text is cut without growing the stack.
  const QString long_(200000, u'x');
  // Width 1 on 200000 characters inserts 199999 LF, so the size is 399999.
  EXPECT_EQ(CouperTexteEnLignesStyle(long_, 1, S::LF).size(), 2 * long_.size() - 1);
}

}  // namespace
