// The RTF reader and writer: what the reader makes of the subset we author, compared with an
// independent reader (unrtf) where one is installed; writer and reader round trips that keep text
// and formats; hostile input refused or read without crash, the document then left as it was.

#include "impression_qt_essai.h"
#include "texte_rtf.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Reads ARtf into a fresh document and returns its plain text; it uses EXPECT rather than ASSERT
// because gtest's ASSERT macros need a function returning void, so on failure the test goes on
// with whatever text was read.
QString Lire(const QByteArray& ARtf) {
  QTextDocument d;
  QString erreur;
  EXPECT_TRUE(LireRTF(ARtf, d, &erreur)) << erreur.toStdString() << " : " << ARtf.toStdString();
  return d.toPlainText();
}

TEST(TexteRTF, LeTexteLuDesFormesAuteur) {
  struct Cas {
    QByteArray rtf;
    QString texte;
  };
  const Cas cas[] = {
      {"{\\rtf1 Bonjour}", QStringLiteral("Bonjour")},
      {"{\\rtf1\\ansi\\ansicpg1252 R\\'e9sultat \\'80 \\'93x\\'94}", QStringLiteral("Résultat € “x”")},
      {"{\\rtf1 a\\par b\\par\nc}", QStringLiteral("a\nb\nc")},
      {"{\\rtf1\\uc1 \\u8364? et \\u-4064? et \\u937\\'3f}", QStringLiteral("€ et \uF020 et Ω")},
      {"{\\rtf1\\uc2 x\\u233 ab y}", QStringLiteral("xé y")},
      {"{\\rtf1 \\{acc\\} \\\\ a\\tab b\\line c}", QStringLiteral("{acc} \\ a\tb\nc")},
      {"{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\*\\generator X;}"
       "{\\info{\\title T}}{\\*\\inconnu zzz}{\\pict\\pngblip 89504e47}vu}",
       QStringLiteral("vu")},
      {"{\\rtf1 {\\field{\\*\\fldinst{HYPERLINK \"http://exemple.fr\"}}{\\fldrslt{le lien}}} fin}",
       QStringLiteral("le lien fin")},
      {"{\\rtf1 a\\bin3 {}}b c}", QStringLiteral("ab c")},
      {"{\\rtf1 \\emdash\\endash\\lquote\\rquote\\bullet}", QStringLiteral("—–‘’•")},
      {"{\\rtf1 ouvert sans fin", QStringLiteral("ouvert sans fin")},
  };
  // Font and colour tables, \info, \*-marked and unknown destinations and pictures add no text. A
  // field keeps only its \fldrslt text. \bin3 skips the three raw bytes after it, {}}, so those
  // braces do not count. An unclosed group is read to the end.
  for (const Cas& c : cas) EXPECT_EQ(Lire(c.rtf), c.texte) << c.rtf.toStdString();
}

TEST(TexteRTF, LesFormatsLus) {
  const QByteArray rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Courier New;}}"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\qc\\plain\\fs20 {\\b gras}{\\i ital}{\\ul soul}{\\fs36 grand}{\\cf1 rouge}{\\f1 mono}\\par"
      "\\pard\\qr {\\field{\\*\\fldinst{HYPERLINK \"https://exemple.fr/a\"}}{\\fldrslt{\\cf2\\ul lien}}} apres}";
  QTextDocument d;
  ASSERT_TRUE(LireRTF(rtf, d));
  // Finds the word and reads the format of its first character, at i + 1 because a cursor reports
  // the format of the character before it; EXPECT keeps the lambda able to return a value.
  const auto format = [&](const QString& AMot) {
    const qsizetype i = d.toPlainText().indexOf(AMot);
    EXPECT_GE(i, 0) << AMot.toStdString();
    QTextCursor c(&d);
    c.setPosition(int(i) + 1);
    return c.charFormat();
  };
  // \fs counts half-points, so \fs20 is 10 points and \fs36 is 18. Each braced property ends with
  // its group, so ital is not bold and gras is not underlined.
  EXPECT_EQ(format(QStringLiteral("gras")).fontWeight(), QFont::Bold);
  EXPECT_EQ(format(QStringLiteral("ital")).fontWeight(), QFont::Normal);
  EXPECT_TRUE(format(QStringLiteral("ital")).fontItalic());
  EXPECT_TRUE(format(QStringLiteral("soul")).fontUnderline());
  EXPECT_FALSE(format(QStringLiteral("gras")).fontUnderline());
  EXPECT_DOUBLE_EQ(format(QStringLiteral("grand")).fontPointSize(), 18.0);
  EXPECT_DOUBLE_EQ(format(QStringLiteral("gras")).fontPointSize(), 10.0);
  // \cf indexes the colour table from 0, where entry 0 is empty, so 1 is red and 2, used by the
  // link, is blue.
  EXPECT_EQ(format(QStringLiteral("rouge")).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(format(QStringLiteral("mono")).fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
  EXPECT_EQ(format(QStringLiteral("gras")).fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
  // The \fldrslt text carries the HYPERLINK address as its anchor; the text after the field does
  // not.
  const QTextCharFormat lien = format(QStringLiteral("lien"));
  EXPECT_TRUE(lien.isAnchor());
  EXPECT_EQ(lien.anchorHref(), QStringLiteral("https://exemple.fr/a"));
  EXPECT_EQ(lien.foreground().color(), QColor(0, 0, 255));
  EXPECT_FALSE(format(QStringLiteral("apres")).isAnchor());
  // The mask drops the vertical alignment bits; \qc holds for the first paragraph, and \pard\qr
  // for the last.
  EXPECT_EQ(d.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(d.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(TexteRTF, LesTablesLues) {
  // \cellx gives each cell's right edge in twips, 1440 and 4320, so the widths are 1440 and 2880;
  // a \par inside a cell starts a new paragraph within that cell.
  const QByteArray rtf =
      "{\\rtf1 avant\\par\n\\trowd\\cellx1440\\cellx4320\n\\pard\\intbl A1\\cell B1\\par suite\\cell\\row\n"
      "\\trowd\\cellx1440\\cellx4320\\pard\\intbl A2\\cell B2\\cell\\row\n\\pard apres}";
  QTextDocument d;
  ASSERT_TRUE(LireRTF(rtf, d));
  QTextTable* table = nullptr;
  // Keeps the last table among the root frame's child frames.
  for (auto it = d.rootFrame()->begin(); !it.atEnd(); ++it)
    if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) table = t;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  const auto cellule = [&](int r, int c) {
    QTextCursor cc = table->cellAt(r, c).firstCursorPosition();
    // Selects from the cell's first position to its last; selectedText shows the paragraph break
    // inside B1 as U+2029.
    cc.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
    return cc.selectedText();
  };
  EXPECT_EQ(cellule(0, 0), QStringLiteral("A1"));
  EXPECT_EQ(cellule(0, 1), QStringLiteral("B1\u2029suite"));
  EXPECT_EQ(cellule(1, 1), QStringLiteral("B2"));
  EXPECT_TRUE(d.toPlainText().startsWith(QStringLiteral("avant")));
  EXPECT_TRUE(d.toPlainText().endsWith(QStringLiteral("apres")));
  const QList<QTextLength> largeurs = table->format().columnWidthConstraints();
  ASSERT_EQ(largeurs.size(), 2);
  // At 15 twips per pixel, 1440 / 15 = 96 and 2880 / 15 = 192.
  EXPECT_DOUBLE_EQ(largeurs[0].rawValue(), 96.0);   // 1440 twips
  EXPECT_DOUBLE_EQ(largeurs[1].rawValue(), 192.0);  // 2880 twips
}

// Each character with what the subset carries of its format, and each block's alignment.
QStringList Signature(const QTextDocument& ADocument) {
  // One entry per character, not per fragment, so two documents compare equal however their runs
  // are split; a colour shows only when one is set, and any weight from DemiBold up counts as
  // bold.
  QStringList s;
  for (QTextBlock b = ADocument.begin(); b.isValid(); b = b.next()) {
    s << QStringLiteral("[bloc %1]").arg(int(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat c = f.charFormat();
      for (QChar ch : f.text())
        s << QStringLiteral("%1 %2%3%4 %5 %6 %7 %8")
                 .arg(ch)
                 .arg(c.fontWeight() >= QFont::DemiBold)
                 .arg(c.fontItalic())
                 .arg(c.fontUnderline())
                 .arg(c.fontPointSize())
                 .arg(c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color().name() : QString())
                 .arg(c.anchorHref())
                 .arg(c.fontFamilies().toStringList().join(u','));
    }
  }
  return s;
}

void Remplir(QTextDocument& ADocument, bool ATable) {
  // Writes text that needs escapes (braces, a backslash, characters outside ASCII, a tab), bold
  // coloured text, a centred block in 14-point italic underline, a link whose address holds & and
  // é, an optional 2 x 2 table with two cells filled, and a right-aligned last block.
  QTextCursor c(&ADocument);
  QTextCharFormat f;
  f.setFontPointSize(10);
  f.setFontFamilies({QStringLiteral("Arial")});
  c.insertText(QStringLiteral("Résultat : "), f);
  QTextCharFormat g = f;
  g.setFontWeight(QFont::Bold);
  g.setForeground(QColor(0x12, 0x34, 0x56));
  c.insertText(QStringLiteral("{gras} \\ coloré"), g);
  QTextBlockFormat centre;
  centre.setAlignment(Qt::AlignHCenter);
  c.insertBlock(centre);
  QTextCharFormat h = f;
  h.setFontItalic(true);
  h.setFontUnderline(true);
  h.setFontPointSize(14);
  c.insertText(QStringLiteral("€ Ω ‘x’\ttab"), h);
  QTextCharFormat lien = f;
  lien.setAnchor(true);
  lien.setAnchorHref(QStringLiteral("http://exemple.fr/?a=1&b=é"));
  c.insertText(QStringLiteral(" le lien"), lien);
  if (ATable) {
    c.insertBlock(QTextBlockFormat());
    QTextTable* t = c.insertTable(2, 2);
    t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("un"), g);
    t->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("deux"), f);
    // After the table the cursor moves to the block that follows it, so the right-aligned block
    // goes after the table and not inside a cell.
    c = t->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
  }
  QTextBlockFormat droite;
  droite.setAlignment(Qt::AlignRight);
  c.insertBlock(droite);
  c.insertText(QStringLiteral("fin"), f);
}

TEST(TexteRTF, AllerRetourGardeTexteEtFormats) {
  for (bool table : {false, true}) {
    QTextDocument source;
    Remplir(source, table);
    const QByteArray rtf = EcrireRTF(source);
    // Every byte must be below 0x80, so anything outside ASCII must be written as an escape.
    for (char o : rtf) ASSERT_LT(static_cast<unsigned char>(o), 0x80) << "RTF sur 7 bits";
    QTextDocument relu;
    QString erreur;
    ASSERT_TRUE(LireRTF(rtf, relu, &erreur)) << erreur.toStdString();
    // The text, per-character formats and block alignments all survive the round trip.
    EXPECT_EQ(relu.toPlainText(), source.toPlainText()) << rtf.toStdString();
    EXPECT_EQ(Signature(relu), Signature(source)) << rtf.toStdString();
    // Written again, the text is the same RTF.
    EXPECT_EQ(EcrireRTF(relu), rtf);
  }
}

// Whatever the reader keeps, the writer writes: a document read, written and read again, cycle
// after cycle, keeps its paragraphs (an empty last one included) and every character, control
// characters read from \'hh or raw bytes among them.
TEST(TexteRTF, CeQueLeLecteurGardeLEcrivainLEcrit) {
  struct Cas {
    const char* Nom;
    QByteArray Rtf;
    // The block count expected after the first read; 0 skips that check, as in the table case.
    int Paragraphes;
  };
  const Cas cas[] = {
      {"paragraphe vide à la fin", "{\\rtf1 a\\par\\par}", 2},
      {"deux paragraphes vides à la fin", "{\\rtf1 a\\par\\par\\par}", 3},
      {"seulement un paragraphe vide", "{\\rtf1\\par}", 1},
      {"vide après une table", "{\\rtf1\\trowd\\cellx100\\pard\\intbl x\\cell\\row\\pard\\par\\par}", 0},
      {"nom de police hors de la page de code", "{\\rtf1{\\fonttbl{\\f0\\fnil Ar\\u937?al;}}\\f0 x}", 1},
      {"nom de police avec tabulation", "{\\rtf1{\\fonttbl{\\f0\\fnil A\\'09b;}}\\f0 x}", 1},
      // A carriage return is a paragraph end to the document.
      {"caractères de contrôle", "{\\rtf1 a\\'01b\\'1fc\\'0dd\x02" "e}", 2},
  };
  // After the first read, three more write-and-read cycles must each keep the block count, the
  // text and the exact bytes.
  for (const Cas& c : cas) {
    QTextDocument lu;
    ASSERT_TRUE(LireRTF(c.Rtf, lu)) << c.Nom;
    if (c.Paragraphes > 0) {
      EXPECT_EQ(lu.blockCount(), c.Paragraphes) << c.Nom;
    }
    const QString texte = lu.toPlainText();
    const int blocs = lu.blockCount();
    QByteArray rtf = EcrireRTF(lu);
    for (int cycle = 0; cycle < 3; ++cycle) {
      QTextDocument relu;
      ASSERT_TRUE(LireRTF(rtf, relu)) << c.Nom;
      EXPECT_EQ(relu.blockCount(), blocs) << c.Nom << " " << rtf.toStdString();
      EXPECT_EQ(relu.toPlainText(), texte) << c.Nom << " " << rtf.toStdString();
      const QByteArray encore = EcrireRTF(relu);
      EXPECT_EQ(encore, rtf) << c.Nom;
      rtf = encore;
    }
  }
  // A font's name keeps its \uN characters, as the writer writes them.
  QTextDocument police;
  ASSERT_TRUE(LireRTF("{\\rtf1{\\fonttbl{\\f0\\fnil Ar\\u937?al;}}\\f0 x}", police));
  EXPECT_TRUE(EcrireRTF(police).contains("Ar\\u937?al;")) << EcrireRTF(police).toStdString();
  QTextDocument controle;
  // The literal is split at "\x02" "e" because a hex escape would otherwise take the e as a digit.
  // \'0d reads as a line break, while \x01, \x1f and the raw \x02 are kept as they are.
  ASSERT_TRUE(LireRTF("{\\rtf1 a\\'01b\\'1fc\\'0dd\x02" "e}", controle));
  EXPECT_EQ(controle.toPlainText(), QStringLiteral("a\x01" "b\x1f" "c\nd\x02" "e"));
}

// unrtf's text output: the lines after its header, in Latin-1, blanks collapsed.
QString SelonUnrtf(const QString& AUnrtf, const QByteArray& ARtf) {
  // The RTF goes to a temporary file for unrtf --text; "?" when the write fails, or when the run
  // does not finish within 30 seconds, makes the comparison fail instead of hanging.
  QTemporaryDir dossier;
  QFile f(dossier.filePath(QStringLiteral("t.rtf")));
  if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("?");
  f.write(ARtf);
  f.close();
  QProcess p;
  p.start(AUnrtf, {QStringLiteral("--text"), f.fileName()});
  if (!p.waitForFinished(30000)) return QStringLiteral("?");
  const QString sortie = QString::fromLatin1(p.readAllStandardOutput());
  const qsizetype tirets = sortie.indexOf(QStringLiteral("-----------------\n"));
  // The header ends with a line of 17 dashes; +18 skips the dashes and the newline. Without such a
  // line, the whole output is kept.
  return (tirets < 0 ? sortie : sortie.mid(tirets + 18)).simplified();
}

TEST(TexteRTF, CommeUnLecteurIndependant) {
  const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
  // Skipped, not failed, when no unrtf executable is found on the path.
  if (unrtf.isEmpty()) GTEST_SKIP() << "unrtf n'est pas installé";
  QTextDocument ecrit;
  QTextCursor c(&ecrit);
  QTextCharFormat g;
  g.setFontWeight(QFont::Bold);
  c.insertText(QStringLiteral("Élève {crochets} et \\ barre "));
  c.insertText(QStringLiteral("à côté"), g);
  c.insertBlock();
  c.insertText(QStringLiteral("Deuxième ligne : ça, où, ü, ñ, ß, æ."));
  // Three samples: the writer's own output with accents, braces and bold, and two authored files
  // with code page escapes, a \*-marked group, escaped braces, \line, \tab and \qc.
  const QByteArray echantillons[] = {
      EcrireRTF(ecrit),
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red1\\green2\\blue3;}"
      "\\pard\\plain\\f0\\fs20 Caf\\'e9 {\\b cr\\'e8me} {\\*\\cache ignor\\'e9} {\\i br\\'fbl\\'e9e}\\par\n"
      "Suite \\{ et \\} fin.\\par}",
      "{\\rtf1 Ligne\\line suivante\\tab fin {\\ul soulign\\'e9}\\par\\pard\\qc centr\\'e9e}",
  };
  for (const QByteArray& rtf : echantillons)
    EXPECT_EQ(Lire(rtf).replace(QChar(0xA0), u' ').simplified(), SelonUnrtf(unrtf, rtf)) << rtf.toStdString();
}

TEST(TexteRTF, EntreesHostilesRefusees) {
  struct Cas {
    const char* nom;
    QByteArray rtf;
  };
  // One row definition with 1000 \cellx boundaries.
  QByteArray colonnes = "{\\rtf1\\trowd";
  for (int i = 0; i < 1000; ++i) colonnes += "\\cellx" + QByteArray::number(i * 10);
  QByteArray cellules = "{\\rtf1\\pard\\intbl ";
  // One row with 1000 cells.
  for (int i = 0; i < 1000; ++i) cellules += "x\\cell ";
  QByteArray polices;
  // A font table with 110000 entries.
  for (int i = 1; i <= 110000; ++i) polices += "\\f" + QByteArray::number(i) + " a;";
  // One wide row, then many bare rows: each is laid out as wide as the widest row.
  const QByteArray grille =
      "{\\rtf1\\pard\\intbl " + QByteArray("\\cell ").repeated(60) + "\\row" + QByteArray("\\row").repeated(2000);
  // The other cases are 150000 colours, 100000 nested groups, a 20-digit parameter, a 200-letter
  // control word, 150000 paragraphs, 120000 formatting groups, 9 MiB of text, and input that is
  // not RTF. For the grid, 2001 rows of 60 cells would make 120060 cells.
  const Cas cas[] = {
      {"grille", grille + '}'},
      {"couleurs", "{\\rtf1{\\colortbl" + QByteArray(150000, ';') + "} x}"},
      {"polices", "{\\rtf1{\\fonttbl" + polices + "} x}"},
      {"profondeur", "{\\rtf1" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + '}'},
      {"colonnes", colonnes + '}'},
      {"cellules", cellules + "\\row}"},
      {"nombre", "{\\rtf1\\fs99999999999999999999 x}"},
      {"mot", "{\\rtf1\\" + QByteArray(200, 'a') + " x}"},
      {"paragraphes", "{\\rtf1" + QByteArray("\\par").repeated(150000) + '}'},
      {"mises en forme", "{\\rtf1" + QByteArray("{\\b x}{\\i y}").repeated(60000) + '}'},
      {"taille", "{\\rtf1 " + QByteArray(9 * 1024 * 1024, 'x') + '}'},
      {"pas du RTF", "Bonjour"},
  };
  // Each case must be refused with a message and leave the document's earlier text, "gardé",
  // untouched.
  for (const Cas& c : cas) {
    QTextDocument d;
    d.setPlainText(QStringLiteral("gardé"));
    QString erreur;
    EXPECT_FALSE(LireRTF(c.rtf, d, &erreur)) << c.nom;
    EXPECT_FALSE(erreur.isEmpty()) << c.nom;
    EXPECT_EQ(d.toPlainText(), QStringLiteral("gardé")) << c.nom;
  }
  // Inside the limits, the same shapes are read.
  QTextDocument d;
  // 40 nested groups are within the depth limit.
  EXPECT_TRUE(LireRTF("{\\rtf1" + QByteArray(40, '{') + "x" + QByteArray(40, '}') + '}', d));
  EXPECT_EQ(d.toPlainText(), QStringLiteral("x"));
  // The same document is reused: reading replaces its content, so "x" gives way to "a", and a \bin
  // count longer than the input skips the rest.
  EXPECT_TRUE(LireRTF("{\\rtf1 a\\bin999999999 xyz}", d));  // raw bytes beyond the end: skipped
  EXPECT_EQ(d.toPlainText(), QStringLiteral("a"));
}

TEST(TexteRTF, TronqueOuAbimeSansPlantage) {
  QTextDocument source;
  Remplir(source, true);
  const QByteArray rtf = EcrireRTF(source);
  // Every prefix, from empty to whole, is read or refused without a crash; when one is read, its
  // text has at most n characters.
  for (qsizetype n = 0; n <= rtf.size(); ++n) {
    QTextDocument d;
    if (LireRTF(rtf.left(n), d)) {
      ASSERT_LE(d.toPlainText().size(), n);
    }
  }
  // The fixed seed 29 makes the 2000 damaged inputs the same on every run.
  QRandomGenerator aleas(29);
  const QByteArray speciaux = "{}\\'*;0123456789-";
  for (int essai = 0; essai < 2000; ++essai) {
    QByteArray abime = rtf;
    for (int k = 0; k < 8; ++k) {
      const qsizetype i = aleas.bounded(int(abime.size()));
      // Eight bytes of each copy are replaced, half the time by an RTF special character or digit,
      // otherwise by any byte value.
      abime[i] = aleas.bounded(2) ? speciaux[aleas.bounded(int(speciaux.size()))] : char(aleas.bounded(256));
    }
    QTextDocument d;
    if (LireRTF(abime, d)) {
      ASSERT_LE(d.toPlainText().size(), abime.size());
    }
  }
}

}  // namespace
