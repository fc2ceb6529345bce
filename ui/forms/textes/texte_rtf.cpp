#include "texte_rtf.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

// Code page 1252 from 0x80 to 0x9F (the rest is Latin-1); 0 where the page has no character.
constexpr char16_t TexteRtfCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80 to 0x9F go through the table, and a slot holding 0 becomes U+FFFD; every other byte
// keeps its own value as the code point.
QChar TexteRtfDepuisOctet(unsigned char AOctet) {
  if (AOctet >= 0x80 && AOctet < 0xA0) {
    const char16_t c = TexteRtfCp1252[AOctet - 0x80];
    return c ? QChar(c) : QChar(0xFFFD);
  }
  return QChar(AOctet);
}

// The byte of code page 1252 for a character, -1 when the page has none.
int TexteRtfVersOctet(QChar ACar) {
  const char16_t u = ACar.unicode();
  // ASCII and the upper Latin-1 half are the same byte; only the 0x80 to 0x9F range needs the
  // table search below.
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i)
    if (TexteRtfCp1252[i] == u && u != 0) return 0x80 + i;
  return -1;
}

// Character format held by a group. DemiPoints counts half points, so the default 24 gives 12 pt
// in Format. Police -1 means the \deff font, and Couleur 0 keeps the default colour. The equality
// lets Caractere merge equal formats into one run.
struct TexteRtfCar {
  bool Gras = false;
  bool Italique = false;
  bool Souligne = false;
  int DemiPoints = 24;
  int Police = -1;
  int Couleur = 0;
  QString Lien;
  bool operator==(const TexteRtfCar&) const = default;
};

// Where the characters of a group go: the text, nowhere, the font table, the colour table or a
// field's instruction.
enum class TexteRtfDest { Texte, Ignorer, Polices, Couleurs, ChampInstruction };

struct TexteRtfGroupe {
  TexteRtfCar Car;
  TexteRtfDest Dest = TexteRtfDest::Texte;
  int Uc = 1;
};

struct TexteRtfMorceau {
  QString Texte;
  TexteRtfCar Car;
};

struct TexteRtfParagraphe {
  std::vector<TexteRtfMorceau> Morceaux;
  Qt::Alignment Alignement = Qt::AlignLeft;
};

struct TexteRtfCellule {
  std::vector<TexteRtfParagraphe> Paragraphes;
};

struct TexteRtfLigne {
  std::vector<TexteRtfCellule> Cellules;
  // Filled from the \cellx values in force when \row closes the row.
  std::vector<int> Bords;  // right edges in twips
};

// Either a paragraph (Table false, Paragraphe used) or a table (Table true, Lignes used).
struct TexteRtfElement {
  bool Table = false;
  TexteRtfParagraphe Paragraphe;
  std::vector<TexteRtfLigne> Lignes;
};

class TexteRtfLecteur {
 public:
  // FRtf and FLimites stay references, so both arguments must outlive the reader.
  TexteRtfLecteur(const QByteArray& ARtf, const TLimitesRTF& ALimites) : FRtf(ARtf), FLimites(ALimites) {}

  bool Lire(QString& AErreur);
  void Produire(QTextDocument& ADocument) const;

 private:
  bool Erreur(const QString& ATexte) {
    FErreur = ATexte;
    return false;
  }
  TexteRtfGroupe& Groupe() { return FPile.back(); }
  // Counts one more paragraph, cell, row, run, font or colour; false (with the error) beyond the limit.
  bool Compter() {
    if (++FElementsComptes <= FLimites.ElementsMaximaux) return true;
    return Erreur(QStringLiteral("texte RTF trop découpé (paragraphes, cellules, mises en forme, polices ou couleurs)"));
  }
  bool MotControle(const QByteArray& AMot, bool AParametre, long long AValeur);
  void Caractere(QChar ACar);
  void FinParagraphe();
  void FinCellule();
  void FinLigne();
  void TerminerLigneEnAttente();
  QTextCharFormat Format(const TexteRtfCar& ACar) const;

  const QByteArray& FRtf;
  const TLimitesRTF& FLimites;
  QString FErreur;
  std::vector<TexteRtfGroupe> FPile;
  bool FEtoile = false;
  int FASauter = 0;
  int FElementsComptes = 0;

  // Tables of the header.
  std::map<int, QString> FPolices;
  // FPoliceCourante is the \f number of the font entry being read, and FNomPolice gathers its name
  // up to ';'.
  int FPoliceCourante = 0;
  int FPoliceDefaut = -1;
  QString FNomPolice;
  std::vector<QColor> FCouleurs;
  // -1 means the component was not given for the colour entry being read.
  int FRouge = -1, FVert = -1, FBleu = -1;
  QString FInstruction;

  // The content.
  std::vector<TexteRtfElement> FElements;
  TexteRtfParagraphe FParagraphe;
  // FLigne and FCellule hold a table row and cell still open, and FBordsDefinis holds the \cellx
  // edges since the last \trowd.
  bool FDansTable = false;
  TexteRtfLigne FLigne;
  TexteRtfCellule FCellule;
  std::vector<int> FBordsDefinis;
  // Cells of the tables once laid out as grids (rows times the widest row): a short row still
  // takes as many cells in the document as the widest row of its table.
  long long FCellulesTablesPrecedentes = 0;
  long long FLignesTableCourante = 0;
  long long FColonnesTableCourante = 0;
};

// Extracts a link target from a field instruction. `HYPERLINK "a b" \o x` gives `a b`, and
// `HYPERLINK page \l` gives `page`. An unclosed quote gives everything after it, and any other
// instruction gives an empty string, which means no link.
QString TexteRtfLienDe(const QString& AInstruction) {
  const QString t = AInstruction.trimmed();
  if (!t.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return QString();
  // 9 is the length of "HYPERLINK".
  const QString reste = t.mid(9).trimmed();
  if (reste.startsWith(u'"')) {
    const qsizetype fin = reste.indexOf(u'"', 1);
    return fin < 0 ? reste.mid(1) : reste.mid(1, fin - 1);
  }
  return reste.section(u' ', 0, 0);
}

bool TexteRtfLecteur::Lire(QString& AErreur) {
  if (FRtf.size() > FLimites.TailleMaximale) {
    AErreur = QStringLiteral("texte RTF trop volumineux (%1 octets)").arg(FRtf.size());
    return false;
  }
  if (!FRtf.trimmed().startsWith("{\\rtf")) {
    AErreur = QStringLiteral("ce n'est pas un texte RTF");
    return false;
  }
  // Depth is checked before each push, so the stack never holds more than the limit plus one
  // entries.
  FPile.reserve(size_t(FLimites.ProfondeurMaximale) + 1);
  // The base group stands for the bytes outside any brace.
  FPile.push_back(TexteRtfGroupe());
  const qsizetype n = FRtf.size();
  qsizetype i = 0;
  bool racineOuverte = false;
  bool fini = false;
  // Errors raised inside MotControle, Caractere or the row handling set FErreur and stop this
  // loop.
  while (i < n && !fini && FErreur.isEmpty()) {
    const char c = FRtf[i];
    if (c == '{') {
      if (int(FPile.size()) > FLimites.ProfondeurMaximale) {
        Erreur(QStringLiteral("groupes imbriqués trop profondément"));
        break;
      }
      // The copy lets the new group inherit its parent's format and destination.
      FPile.push_back(FPile.back());
      FEtoile = false;
      FASauter = 0;
      racineOuverte = true;
      ++i;
    } else if (c == '}') {
      // A '}' with no matching '{' ends reading.
      if (FPile.size() <= 1) {
        fini = true;  // beyond the document's group
        break;
      }
      const TexteRtfDest dest = Groupe().Dest;
      // A font entry closed without its ';' still records its name, unless that number already has
      // one.
      if (dest == TexteRtfDest::Polices && !FNomPolice.trimmed().isEmpty() && !FPolices.count(FPoliceCourante) &&
          Compter())
        FPolices[FPoliceCourante] = FNomPolice.trimmed();
      FPile.pop_back();
      // The name is cleared only when the whole font table is left, not when an entry group nested
      // in it closes.
      if (dest == TexteRtfDest::Polices && Groupe().Dest != TexteRtfDest::Polices) FNomPolice.clear();
      FEtoile = false;
      FASauter = 0;
      // Closing the document's outermost group ends reading, and any bytes after it are ignored.
      if (FPile.size() == 1 && racineOuverte) fini = true;
      ++i;
    } else if (c == '\\') {
      ++i;
      if (i >= n) break;
      const char d = FRtf[i];
      if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
        const qsizetype debut = i;
        while (i < n && ((FRtf[i] >= 'a' && FRtf[i] <= 'z') || (FRtf[i] >= 'A' && FRtf[i] <= 'Z'))) ++i;
        // Control words longer than 32 letters are rejected.
        if (i - debut > 32) return AErreur = QStringLiteral("mot de contrôle trop long"), false;
        const QByteArray mot = FRtf.mid(debut, i - debut);
        bool negatif = false;
        if (i < n && FRtf[i] == '-') {
          negatif = true;
          ++i;
        }
        const qsizetype debutChiffres = i;
        long long valeur = 0;
        while (i < n && FRtf[i] >= '0' && FRtf[i] <= '9') {
          // The digit limit keeps valeur from overflowing.
          if (i - debutChiffres >= FLimites.ChiffresMaximaux)
            return AErreur = QStringLiteral("paramètre numérique trop long"), false;
          valeur = valeur * 10 + (FRtf[i] - '0');
          ++i;
        }
        const bool parametre = i > debutChiffres;
        if (negatif) valeur = -valeur;
        // A single space after a control word is its delimiter, not text.
        if (i < n && FRtf[i] == ' ') ++i;
        // For \bin N, the next N bytes are skipped, clamped to the end of the input.
        if (mot == "bin" && parametre) {
          // Raw bytes: skipped whatever their destination.
          i += std::clamp<long long>(valeur, 0, n - i);
          continue;
        }
        MotControle(mot, parametre, valeur);
      } else if (d == '\'') {
        // \'hh needs two more bytes. Bad hex still skips all three bytes and emits nothing, while
        // a truncated escape ends reading.
        if (i + 2 < n) {
          bool ok = false;
          const int octet = FRtf.mid(i + 1, 2).toInt(&ok, 16);
          i += 3;
          if (ok) {
            if (FASauter > 0)
              --FASauter;
            else
              Caractere(TexteRtfDepuisOctet(static_cast<unsigned char>(octet)));
          }
        } else {
          i = n;
        }
      } else {
        ++i;
        switch (d) {
          case '*':
            // Marks the next control word as an optional destination, which MotControle then
            // ignores.
            FEtoile = true;
            break;
          case '{':
          case '}':
          case '\\':
            Caractere(QChar(d));
            break;
          case '~':
            Caractere(QChar(0x00A0));
            break;
          case '_':
            Caractere(QChar(0x2011));
            break;
          // A backslash before a line break acts as \par.
          case '\r':
          case '\n':
            MotControle("par", false, 0);
            break;
          default:
            break;  // optional hyphen, formula character, …
        }
      }
    } else if (c == '\r' || c == '\n' || c == '\0') {
      ++i;
    } else {
      ++i;
      if (FASauter > 0)
        --FASauter;
      else
        Caractere(TexteRtfDepuisOctet(static_cast<unsigned char>(c)));
    }
  }
  if (!FErreur.isEmpty()) {
    AErreur = FErreur;
    return false;
  }
  // A row left without \row is kept first, then a last paragraph without \par, but only if that
  // paragraph has runs.
  TerminerLigneEnAttente();
  if (!FParagraphe.Morceaux.empty()) {
    TexteRtfElement e;
    e.Paragraphe = std::move(FParagraphe);
    FElements.push_back(std::move(e));
  }
  return true;
}

bool TexteRtfLecteur::MotControle(const QByteArray& AMot, bool AParametre, long long AValeur) {
  TexteRtfGroupe& g = Groupe();
  // The star applies to this word only.
  const bool etoile = FEtoile;
  FEtoile = false;
  // Inside an ignored group every word is dropped, and nested groups inherit Ignorer through the
  // copy on '{'.
  if (g.Dest == TexteRtfDest::Ignorer) return true;
  const int v = int(std::clamp<long long>(AValeur, -2147483647LL, 2147483647LL));

  // Destinations.
  if (AMot == "fonttbl") {
    g.Dest = TexteRtfDest::Polices;
    FNomPolice.clear();
    return true;
  }
  if (AMot == "colortbl") {
    g.Dest = TexteRtfDest::Couleurs;
    FCouleurs.clear();
    FRouge = FVert = FBleu = -1;
    return true;
  }
  if (AMot == "field") {
    FInstruction.clear();
    return true;
  }
  if (AMot == "fldinst") {
    g.Dest = TexteRtfDest::ChampInstruction;
    FInstruction.clear();
    return true;
  }
  if (AMot == "fldrslt") {
    g.Dest = TexteRtfDest::Texte;
    // The instruction collected by an earlier fldinst group becomes the link of the result group,
    // so every run of the result carries it.
    g.Car.Lien = TexteRtfLienDe(FInstruction);
    return true;
  }
  static const QList<QByteArray> ignores = {"info",       "stylesheet",
                                            "pict",       "header",
                                            "headerl",    "headerr",
                                            "headerf",    "footer",
                                            "footerl",    "footerr",
                                            "footerf",    "footnote",
                                            "object",     "themedata",
                                            "listtable",  "listoverridetable",
                                            "rsidtbl",    "generator",
                                            "xmlnstbl",   "latentstyles",
                                            "datastore",  "colorschememapping",
                                            "filetbl",    "revtbl",
                                            "nonshppict", "shp",
                                            "shpinst",    "annotation",
                                            "atnid",      "atnauthor",
                                            "bkmkstart",  "bkmkend",
                                            "private",    "template",
                                            "pgdsctbl",   "mmathPr",
                                            "userprops",  "docvar",
                                            "fchars",     "lchars"};
  // A starred word or a listed destination makes the rest of its group ignored.
  if (etoile || ignores.contains(AMot)) {
    g.Dest = TexteRtfDest::Ignorer;
    return true;
  }

  // Characters, in the text as in a font's name (which the writer writes with them).
  if (AMot == "u" && AParametre) {
    const int code = v < 0 ? v + 65536 : v;
    if (code >= 0 && code <= 0xFFFF) Caractere(QChar(char16_t(code)));
    FASauter = g.Uc;
    return true;
  }

  // In the font table only \f matters, since it starts a new entry; words such as \fnil or
  // \fcharset are dropped.
  if (g.Dest == TexteRtfDest::Polices) {
    if (AMot == "f") {
      FPoliceCourante = v;
      FNomPolice.clear();
    }
    return true;
  }
  if (g.Dest == TexteRtfDest::Couleurs) {
    // Components are clamped to 0 through 255 and take effect on the entry's ';'.
    const int composante = std::clamp(v, 0, 255);
    if (AMot == "red") FRouge = composante;
    if (AMot == "green") FVert = composante;
    if (AMot == "blue") FBleu = composante;
    return true;
  }

  if (FASauter > 0) {
    --FASauter;
    return true;
  }
  if (AMot == "deff" && AParametre)
    FPoliceDefaut = v;
  else if (AMot == "uc")
    g.Uc = std::clamp(v, 0, 10);
  else if (AMot == "tab")
    Caractere(QChar(u'\t'));
  else if (AMot == "line")
    Caractere(QChar(QChar::LineSeparator));
  else if (AMot == "emdash")
    Caractere(QChar(0x2014));
  else if (AMot == "endash")
    Caractere(QChar(0x2013));
  else if (AMot == "lquote")
    Caractere(QChar(0x2018));
  else if (AMot == "rquote")
    Caractere(QChar(0x2019));
  else if (AMot == "ldblquote")
    Caractere(QChar(0x201C));
  else if (AMot == "rdblquote")
    Caractere(QChar(0x201D));
  else if (AMot == "bullet")
    Caractere(QChar(0x2022));
  // Character formatting.
  else if (AMot == "plain") {
    // \plain resets the format but keeps the link, so a field result stays a link.
    const QString lien = g.Car.Lien;
    g.Car = TexteRtfCar();
    g.Car.Lien = lien;
  } else if (AMot == "b")
    g.Car.Gras = !AParametre || v != 0;
  else if (AMot == "i")
    g.Car.Italique = !AParametre || v != 0;
  else if (AMot == "ul")
    g.Car.Souligne = !AParametre || v != 0;
  else if (AMot == "ulnone")
    g.Car.Souligne = false;
  else if (AMot == "fs" && AParametre)
    g.Car.DemiPoints = std::clamp(v, 2, 3276);
  else if (AMot == "f" && AParametre)
    g.Car.Police = v;
  else if (AMot == "cf" && AParametre)
    g.Car.Couleur = std::max(v, 0);
  // Paragraphs and tables.
  else if (AMot == "pard") {
    // \pard resets alignment and the table flag but not the character format.
    FParagraphe.Alignement = Qt::AlignLeft;
    FDansTable = false;
  } else if (AMot == "ql")
    FParagraphe.Alignement = Qt::AlignLeft;
  else if (AMot == "qc")
    FParagraphe.Alignement = Qt::AlignHCenter;
  else if (AMot == "qr")
    FParagraphe.Alignement = Qt::AlignRight;
  else if (AMot == "qj")
    FParagraphe.Alignement = Qt::AlignJustify;
  else if (AMot == "par" || AMot == "page" || AMot == "sect")
    FinParagraphe();
  else if (AMot == "intbl")
    FDansTable = true;
  else if (AMot == "trowd")
    FBordsDefinis.clear();
  else if (AMot == "cellx") {
    // The column limit bounds both the \cellx edges and, in FinCellule, the cells of one row.
    if (int(FBordsDefinis.size()) >= FLimites.ColonnesMaximales)
      return Erreur(QStringLiteral("trop de colonnes dans une ligne de table"));
    FBordsDefinis.push_back(std::max(v, 0));
  } else if (AMot == "cell")
    FinCellule();
  else if (AMot == "row")
    FinLigne();
  return true;
}

void TexteRtfLecteur::Caractere(QChar ACar) {
  TexteRtfGroupe& g = Groupe();
  switch (g.Dest) {
    case TexteRtfDest::Ignorer:
      return;
    case TexteRtfDest::Polices:
      // ';' ends a font name, and the first name given to a number is the one kept.
      if (ACar == u';') {
        if (!FPolices.count(FPoliceCourante) && Compter()) FPolices[FPoliceCourante] = FNomPolice.trimmed();
        FNomPolice.clear();
      } else {
        FNomPolice.append(ACar);
      }
      return;
    case TexteRtfDest::Couleurs:
      // ';' ends a colour entry. An entry with no component becomes an invalid QColor, which
      // Format treats as the default colour; a missing component counts as 0, so "\red255;" gives
      // (255,0,0).
      if (ACar == u';') {
        if (!Compter()) return;
        if (FRouge < 0 && FVert < 0 && FBleu < 0)
          FCouleurs.push_back(QColor());
        else
          FCouleurs.push_back(QColor(std::max(FRouge, 0), std::max(FVert, 0), std::max(FBleu, 0)));
        FRouge = FVert = FBleu = -1;
      }
      return;
    case TexteRtfDest::ChampInstruction:
      FInstruction.append(ACar);
      return;
    case TexteRtfDest::Texte:
      break;
  }
  // Text outside a table first closes any pending row, so the table ends before this paragraph.
  if (!FDansTable) TerminerLigneEnAttente();
  // A character with the same format as the last run joins it, and only a new run counts against
  // the limit.
  if (!FParagraphe.Morceaux.empty() && FParagraphe.Morceaux.back().Car == g.Car)
    FParagraphe.Morceaux.back().Texte.append(ACar);
  else if (Compter())
    FParagraphe.Morceaux.push_back({QString(ACar), g.Car});
}

void TexteRtfLecteur::FinParagraphe() {
  if (!Compter()) return;
  // In a table the paragraph goes to the open cell, and only FinCellule and FinLigne turn cells
  // into rows.
  if (FDansTable) {
    FCellule.Paragraphes.push_back(std::move(FParagraphe));
  } else {
    TerminerLigneEnAttente();
    TexteRtfElement e;
    e.Paragraphe = std::move(FParagraphe);
    FElements.push_back(std::move(e));
  }
  // The alignment carries over to the next paragraph until \pard or a \q word changes it.
  const Qt::Alignment alignement = FParagraphe.Alignement;
  FParagraphe = TexteRtfParagraphe();
  FParagraphe.Alignement = alignement;
}

void TexteRtfLecteur::FinCellule() {
  if (!Compter()) return;
  if (int(FLigne.Cellules.size()) >= FLimites.ColonnesMaximales) {
    Erreur(QStringLiteral("trop de cellules dans une ligne de table"));
    return;
  }
  // The current paragraph, even an empty one, becomes the cell's last paragraph.
  const Qt::Alignment alignement = FParagraphe.Alignement;
  FCellule.Paragraphes.push_back(std::move(FParagraphe));
  FParagraphe = TexteRtfParagraphe();
  FParagraphe.Alignement = alignement;
  FLigne.Cellules.push_back(std::move(FCellule));
  FCellule = TexteRtfCellule();
}

void TexteRtfLecteur::FinLigne() {
  if (!Compter()) return;
  // A \row with pending cell content, or with no cell yet, closes one more cell first, so a bare
  // \row gives a one-cell row.
  if (!FCellule.Paragraphes.empty() || FLigne.Cellules.empty()) FinCellule();
  FLigne.Bords = FBordsDefinis;
  // A row that does not follow a table starts a new table. The finished table's grid is added
  // first: 3 rows with a widest row of 4 add 12.
  if (FElements.empty() || !FElements.back().Table) {
    FCellulesTablesPrecedentes += FLignesTableCourante * FColonnesTableCourante;
    FLignesTableCourante = FColonnesTableCourante = 0;
    TexteRtfElement e;
    e.Table = true;
    FElements.push_back(std::move(e));
  }
  ++FLignesTableCourante;
  FColonnesTableCourante = std::max<long long>(FColonnesTableCourante, qsizetype(FLigne.Cellules.size()));
  // With 12 cells from earlier tables, 2 rows whose widest row has 5 cells make 22, compared with
  // ElementsMaximaux. A row that passes the limit is not stored.
  if (FCellulesTablesPrecedentes + FLignesTableCourante * FColonnesTableCourante > FLimites.ElementsMaximaux) {
    Erreur(QStringLiteral("tables RTF trop grandes (lignes × colonnes)"));
    return;
  }
  FElements.back().Lignes.push_back(std::move(FLigne));
  FLigne = TexteRtfLigne();
}

void TexteRtfLecteur::TerminerLigneEnAttente() {
  // Cells closed without a \row still become a row here.
  if (!FLigne.Cellules.empty() || !FCellule.Paragraphes.empty()) FinLigne();
}

QTextCharFormat TexteRtfLecteur::Format(const TexteRtfCar& ACar) const {
  QTextCharFormat f;
  f.setFontWeight(ACar.Gras ? QFont::Bold : QFont::Normal);
  f.setFontItalic(ACar.Italique);
  f.setFontUnderline(ACar.Souligne);
  f.setFontPointSize(ACar.DemiPoints / 2.0);
  // A run with no \f uses the \deff font, and a number missing from the table leaves the family
  // unset.
  const auto police = FPolices.find(ACar.Police >= 0 ? ACar.Police : FPoliceDefaut);
  if (police != FPolices.end() && !police->second.isEmpty()) f.setFontFamilies({police->second});
  // Index 0, an index past the table or an invalid entry leaves the default foreground.
  if (ACar.Couleur > 0 && ACar.Couleur < int(FCouleurs.size()) && FCouleurs[size_t(ACar.Couleur)].isValid())
    f.setForeground(FCouleurs[size_t(ACar.Couleur)]);
  if (!ACar.Lien.isEmpty()) {
    f.setAnchor(true);
    f.setAnchorHref(ACar.Lien);
  }
  return f;
}

void TexteRtfEcrireParagraphe(QTextCursor& ACurseur, const TexteRtfParagraphe& AParagraphe,
                              const std::function<QTextCharFormat(const TexteRtfCar&)>& AFormat) {
  // The alignment is set on the block the cursor is in before its runs are inserted.
  QTextBlockFormat b = ACurseur.blockFormat();
  b.setAlignment(AParagraphe.Alignement);
  ACurseur.setBlockFormat(b);
  for (const TexteRtfMorceau& m : AParagraphe.Morceaux) ACurseur.insertText(m.Texte, AFormat(m.Car));
}

void TexteRtfLecteur::Produire(QTextDocument& ADocument) const {
  const auto format = [this](const TexteRtfCar& ACar) { return Format(ACar); };
  // Clearing leaves the document with one empty block, which the first paragraph fills instead of
  // adding a block.
  ADocument.clear();
  QTextCursor curseur(&ADocument);
  curseur.beginEditBlock();
  bool premier = true;
  for (const TexteRtfElement& e : FElements) {
    if (!e.Table) {
      if (!premier) curseur.insertBlock();
      TexteRtfEcrireParagraphe(curseur, e.Paragraphe, format);
      premier = false;
      continue;
    }
    // The table is as wide as its widest row, at least 1; shorter rows leave their last cells
    // empty.
    int colonnes = 1;
    for (const TexteRtfLigne& l : e.Lignes) colonnes = std::max(colonnes, int(l.Cellules.size()));
    QTextTableFormat ft;
    ft.setCellPadding(2);
    ft.setBorder(1);
    ft.setCellSpacing(0);
    // A table element always has a row here: FinLigne adds the element and then its row, and an
    // error in between makes Lire fail, so Produire is not reached.
    const TexteRtfLigne& premiere = e.Lignes.front();
    // Widths are set only when the first row declares exactly one edge per column. Each is the gap
    // to the previous edge, at least 1, divided by 15: edges 1440 and 2880 give 96 and 96. Keeping
    // the largest edge seen so far in gauche keeps the widths positive when edges go backwards.
    if (int(premiere.Bords.size()) == colonnes) {
      QList<QTextLength> largeurs;
      int gauche = 0;
      for (int bord : premiere.Bords) {
        largeurs.append(QTextLength(QTextLength::FixedLength, std::max(bord - gauche, 1) / 15.0));
        gauche = std::max(bord, gauche);
      }
      ft.setColumnWidthConstraints(largeurs);
    }
    QTextTable* table = curseur.insertTable(int(e.Lignes.size()), colonnes, ft);
    for (int r = 0; r < int(e.Lignes.size()); ++r) {
      const TexteRtfLigne& l = e.Lignes[size_t(r)];
      for (int c = 0; c < int(l.Cellules.size()); ++c) {
        QTextCursor cc = table->cellAt(r, c).firstCursorPosition();
        bool premierBloc = true;
        for (const TexteRtfParagraphe& p : l.Cellules[size_t(c)].Paragraphes) {
          if (!premierBloc) cc.insertBlock();
          TexteRtfEcrireParagraphe(cc, p, format);
          premierBloc = false;
        }
      }
    }
    // The cursor moves to the block after the table, and premier makes the next paragraph fill
    // that block instead of adding one.
    curseur = table->lastCursorPosition();
    curseur.movePosition(QTextCursor::NextBlock);
    premier = true;  // the block after the table takes the next paragraph
  }
  curseur.endEditBlock();
}

// ---- Writer ----

// ANom: a font's name, where the reader takes characters only (a tab or a line break is written as
// its code).
void TexteRtfTexte(QByteArray& ASortie, const QString& ATexte, bool ANom = false) {
  for (QChar c : ATexte) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
      ASortie += '\\';
      ASortie += char(u);
    } else if (u == u'\t' && !ANom) {
      ASortie += "\\tab ";
    } else if ((u == QChar::LineSeparator || u == u'\n') && !ANom) {
      ASortie += "\\line ";
    } else if (u == 0x00A0) {
      ASortie += "\\~";
    } else if (u >= 0x20 && u < 0x80) {
      ASortie += char(u);
    } else if (u < 0x20) {
      // A control character the reader kept as text (from \'hh or a raw byte) is written back.
      ASortie += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');
    } else if (const int octet = TexteRtfVersOctet(c); octet >= 0) {
      ASortie += "\\'" + QByteArray::number(octet, 16).rightJustified(2, '0');
    } else {
      ASortie += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
    }
  }
}

// Writes the body first, because the font and colour tables can only be written once every
// fragment has been seen.
class TexteRtfEcrivain {
 public:
  explicit TexteRtfEcrivain(const QTextDocument& ADocument) : FDocument(ADocument) {}
  QByteArray Ecrire();

 private:
  void Recenser(const QTextBlock& ABloc);
  void Paragraphe(const QTextBlock& ABloc, bool ADansTable);
  void Table(QTextTable* ATable);
  void Cadre(QTextFrame* ACadre);
  int Police(const QTextCharFormat& AFormat);

  const QTextDocument& FDocument;
  // A font's position in FPolices is its \f number, and a colour's position plus one is its \cf
  // number, since index 0 of the colour table is the empty default entry.
  QStringList FPolices;
  std::vector<QRgb> FCouleurs;
  QByteArray FCorps;
};

int TexteRtfEcrivain::Police(const QTextCharFormat& AFormat) {
  const QStringList familles = AFormat.fontFamilies().toStringList();
  // A format without a family uses the document's default family, and a family already listed
  // reuses its number.
  const QString famille = familles.isEmpty() ? FDocument.defaultFont().family() : familles.front();
  qsizetype i = FPolices.indexOf(famille);
  if (i < 0) {
    FPolices.append(famille);
    i = FPolices.size() - 1;
  }
  return int(i);
}

void TexteRtfEcrivain::Paragraphe(const QTextBlock& ABloc, bool ADansTable) {
  FCorps += "\\pard";
  if (ADansTable) FCorps += "\\intbl";
  const Qt::Alignment a = ABloc.blockFormat().alignment();
  // Centre is tested before right and justify, and anything else is written as \ql.
  if (a & Qt::AlignHCenter)
    FCorps += "\\qc";
  else if (a & Qt::AlignRight)
    FCorps += "\\qr";
  else if (a & Qt::AlignJustify)
    FCorps += "\\qj";
  else
    FCorps += "\\ql";
  FCorps += ' ';
  for (auto it = ABloc.begin(); !it.atEnd(); ++it) {
    const QTextFragment fr = it.fragment();
    if (!fr.isValid()) continue;
    const QTextCharFormat f = fr.charFormat();
    // Each fragment is its own group starting with \plain, so its format neither inherits from nor
    // leaks into its neighbours.
    QByteArray mots = "\\plain\\f" + QByteArray::number(Police(f));
    const double points = f.fontPointSize() > 0 ? f.fontPointSize() : FDocument.defaultFont().pointSizeF();
    // Sizes are written in half points, with at least 1 pt.
    mots += "\\fs" + QByteArray::number(qRound(std::max(points, 1.0) * 2));
    if (f.fontWeight() >= QFont::DemiBold) mots += "\\b";
    if (f.fontItalic()) mots += "\\i";
    if (f.fontUnderline()) mots += "\\ul";
    // Only an explicit foreground brush is written; the colour's alpha is dropped before it is
    // looked up or added.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
      const QRgb rgb = f.foreground().color().rgb() & 0xFFFFFFu;
      auto c = std::find(FCouleurs.begin(), FCouleurs.end(), rgb);
      if (c == FCouleurs.end()) c = FCouleurs.insert(FCouleurs.end(), rgb);
      mots += "\\cf" + QByteArray::number(int(c - FCouleurs.begin()) + 1);
    }
    QByteArray texte;
    TexteRtfTexte(texte, fr.text());
    if (f.isAnchor() && !f.anchorHref().isEmpty()) {
      QByteArray lien;
      // Quotes are removed from the target because the reader's TexteRtfLienDe stops at the next
      // quote.
      TexteRtfTexte(lien, QString(f.anchorHref()).remove(u'"'));
      FCorps += "{\\field{\\*\\fldinst{HYPERLINK \"" + lien + "\"}}{\\fldrslt{" + mots + ' ' + texte + "}}}";
    } else {
      FCorps += '{' + mots + ' ' + texte + '}';
    }
  }
  // Each paragraph outside a table ends with its own \par, the last one too: the reader keeps a
  // paragraph that a \par ends, so an empty last paragraph comes back.
  if (!ADansTable) FCorps += "\\par\n";
}

void TexteRtfEcrivain::Table(QTextTable* ATable) {
  const int colonnes = ATable->columns();
  const QList<QTextLength> largeurs = ATable->format().columnWidthConstraints();
  for (int r = 0; r < ATable->rows(); ++r) {
    FCorps += "\\trowd\\trgaph30";
    int bord = 0;
    for (int c = 0; c < colonnes; ++c) {
      // A column without a fixed width is written as 1440 twips, and a fixed width is multiplied
      // by 15, the inverse of the reader's division; the edges add up from the left.
      const double largeur = c < largeurs.size() && largeurs[c].type() == QTextLength::FixedLength
                                 ? largeurs[c].rawValue() * 15.0
                                 : 1440.0;
      bord += std::max(qRound(largeur), 1);
      FCorps += "\\cellx" + QByteArray::number(bord);
    }
    FCorps += '\n';
    for (int c = 0; c < colonnes; ++c) {
      const QTextTableCell cellule = ATable->cellAt(r, c);
      bool premier = true;
      for (auto it = cellule.begin(); !it.atEnd(); ++it) {
        if (!it.currentBlock().isValid()) continue;
        // Paragraphs of one cell are separated by \par, which the reader's \intbl keeps inside the
        // cell, and \cell closes the last one.
        if (!premier) FCorps += "\\par ";
        Paragraphe(it.currentBlock(), true);
        premier = false;
      }
      FCorps += "\\cell ";
    }
    FCorps += "\\row\n";
  }
}

void TexteRtfEcrivain::Cadre(QTextFrame* ACadre) {
  for (auto it = ACadre->begin(); !it.atEnd(); ++it) {
    // Tables go to Table, while other nested frames are walked recursively and their blocks become
    // plain paragraphs.
    if (QTextFrame* f = it.currentFrame()) {
      if (auto* t = qobject_cast<QTextTable*>(f))
        Table(t);
      else
        Cadre(f);
    } else if (it.currentBlock().isValid()) {
      Paragraphe(it.currentBlock(), false);
    }
  }
}

QByteArray TexteRtfEcrivain::Ecrire() {
  Cadre(FDocument.rootFrame());
  // At least one font is listed, so \deff0 always names an entry.
  if (FPolices.isEmpty()) FPolices.append(FDocument.defaultFont().family());
  QByteArray s = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (int i = 0; i < FPolices.size(); ++i) {
    QByteArray nom;
    // ';' is removed from names because it ends a name in the font table.
    TexteRtfTexte(nom, QString(FPolices[i]).remove(u';'), true);
    s += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + nom + ";}";
  }
  // The leading ';' is the empty default entry 0.
  s += "}\n{\\colortbl;";
  for (QRgb c : FCouleurs)
    s += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
         QByteArray::number(qBlue(c)) + ';';
  s += "}\n";
  s += FCorps;
  s += "}\n";
  return s;
}

}  // namespace

// The document is cleared and filled only when reading succeeds; on failure the error text goes to
// AErreur if it is given.
bool LireRTF(const QByteArray& ARtf, QTextDocument& ADocument, QString* AErreur, const TLimitesRTF& ALimites) {
  TexteRtfLecteur lecteur(ARtf, ALimites);
  QString erreur;
  if (!lecteur.Lire(erreur)) {
    if (AErreur) *AErreur = erreur;
    return false;
  }
  lecteur.Produire(ADocument);
  return true;
}

QByteArray EcrireRTF(const QTextDocument& ADocument) { return TexteRtfEcrivain(ADocument).Ecrire(); }
