/*
 * Text helpers over QString. They strip blanks (space and tab only), cut text at a character or
 * separator, test characters, build a file name, escape and unescape entities through
 * TTableEntites and ConvertirParEncodage, normalise and wrap line breaks, and parse integers.
 * CodeEn and TexteDuCode let replacement and decoding work on whole code points, keeping surrogate
 * pairs together. The default line-break style is one atomic value shared by the whole process.
 * AjusterFinsDeLigneParDefaut and CouperTexteEnLignes read it at each call, so a change made with
 * DefinirStyleFinLigneParDefaut affects later calls only.
 */
#include "chaines_utilitaires.h"

#include <QStringList>

#include <atomic>
#include <limits>
#include <type_traits>
#include <set>

namespace {

// Only space and tab count as blanks; line breaks are kept by the trimming functions.
bool EstBlanc(QChar c) { return c == u' ' || c == u'\t'; }

// Atomic, so any thread can read or change the default without a lock; it starts as CRLF.
std::atomic<TypeStyleFinLigne> StyleParDefaut{TypeStyleFinLigne::CRLF};

// The code point at APosition and its length in code units; a lone surrogate is its own code.
char32_t CodeEn(const QString& ATexte, qsizetype APosition, qsizetype& ALongueur) {
  const QChar c = ATexte[APosition];
  // A high surrogate at the end of the text, or followed by anything but a low one, is returned
  // alone with length 1.
  if (c.isHighSurrogate() && APosition + 1 < ATexte.size() && ATexte[APosition + 1].isLowSurrogate()) {
    ALongueur = 2;
    return QChar::surrogateToUcs4(c, ATexte[APosition + 1]);
  }
  ALongueur = 1;
  return c.unicode();
}

// Every occurrence of the code point replaced by the text.
QString RemplacerCode(const QString& ATexte, char32_t ACode, const QString& ARemplacement) {
  QString r;
  r.reserve(ATexte.size());
  for (qsizetype i = 0; i < ATexte.size();) {
    qsizetype longueur = 1;
    // Advancing by the code point's length keeps a surrogate pair from being split or matched by
    // half.
    if (CodeEn(ATexte, i, longueur) == ACode)
      r += ARemplacement;
    else
      r += QStringView(ATexte).sliced(i, longueur);
    i += longueur;
  }
  return r;
}

QString TexteDuCode(char32_t ACode) {
  // Code points above the BMP need two UTF-16 units. For example, 0x10000 becomes a high and a low
  // surrogate.
  if (ACode > 0xFFFF) {
    const QChar paire[2] = {QChar::highSurrogate(ACode), QChar::lowSurrogate(ACode)};
    return QString(paire, 2);
  }
  return QString(QChar(char16_t(ACode)));
}

// A well-formed numeric entity at APosition ("&#" digits ";" or "&#x" hexadecimal digits ";", of a
// code that names a character): its code, and the position after its ";".
bool LireEntiteNumerique(const QString& ATexte, qsizetype APosition, char32_t& ACode, qsizetype& AFin) {
  qsizetype i = APosition + 2;
  // No '#' after the '&', or no character after it at all, means this is no numeric entity.
  if (i > ATexte.size() || ATexte[APosition + 1] != u'#') return false;
  const bool hexadecimal = i < ATexte.size() && (ATexte[i] == u'x' || ATexte[i] == u'X');
  if (hexadecimal) ++i;
  const int base = hexadecimal ? 16 : 10;
  uint32_t valeur = 0;
  const qsizetype debut = i;
  for (; i < ATexte.size(); ++i) {
    const int chiffre = ValeurChiffre(ATexte[i], hexadecimal);
    if (chiffre < 0) break;
    valeur = valeur * base + uint32_t(chiffre);
    // Stopping as soon as the value passes 0x10FFFF keeps the uint32 from overflowing on long
    // digit runs.
    if (valeur > 0x10FFFF) return false;
  }
  // At least one digit and a closing ';' are required. "&#65;" gives code 65 with AFin at the
  // position after ';', and "&#x;" fails.
  if (i == debut || i >= ATexte.size() || ATexte[i] != u';') return false;
  // Zero and the surrogate range name no character.
  if (valeur == 0 || (valeur >= 0xD800 && valeur <= 0xDFFF)) return false;
  ACode = valeur;
  AFin = i + 1;
  return true;
}

QString CouperSansSaut(QStringView ATexte, qsizetype ALargeur, const QString& ASaut) {
  QString r;
  while (ATexte.size() > ALargeur) {
    qsizetype coupe = ALargeur;
    // Cuts after the last space within the width, or hard at the width when there is none. "aa bb
    // cc" at width 5 becomes "aa ", a break, then "bb cc". coupe is always at least 1, so the loop
    // always advances.
    for (qsizetype j = ALargeur - 1; j >= 0; --j)
      if (ATexte[j] == u' ') {
        coupe = j + 1;  // the blank stays at the end of the line
        break;
      }
    r += ATexte.first(coupe);
    r += ASaut;
    ATexte = ATexte.sliced(coupe);
  }
  r += ATexte;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void SupprimerCaracteres(QString& ATexte, QStringView ACaracteres) {
  // An empty set of characters leaves the text untouched.
  if (ACaracteres.isEmpty()) return;
  ATexte.removeIf([ACaracteres](QChar c) { return ACaracteres.contains(c); });
}

qsizetype SupprimerBlancsDebut(QString& ATexte) {
  qsizetype n = 0;
  while (n < ATexte.size() && EstBlanc(ATexte[n])) ++n;
  ATexte.remove(0, n);
  return n;
}

qsizetype SupprimerBlancsFin(QString& ATexte) {
  qsizetype n = 0;
  while (n < ATexte.size() && EstBlanc(ATexte[ATexte.size() - 1 - n])) ++n;
  ATexte.chop(n);
  return n;
}

// The start is stripped first, so a text of blanks only is counted once, entirely by
// SupprimerBlancsDebut.
qsizetype SupprimerBlancs(QString& ATexte) { return SupprimerBlancsDebut(ATexte) + SupprimerBlancsFin(ATexte); }

// The character itself goes to neither part. "a=b" cut at '=' leaves APartie "a" and ATexte "b".
// Without the character, the whole text moves to APartie and ATexte ends empty.
void ExtraireJusquACaractere(QString& ATexte, QChar ACaractere, QString& APartie) {
  const qsizetype p = ATexte.indexOf(ACaractere);
  if (p < 0) {
    APartie = ATexte;
    ATexte.clear();
    return;
  }
  APartie = ATexte.left(p);
  ATexte.remove(0, p + 1);
}

void ExtraireJusquASeparateur(QString& ATexte, QStringView ASeparateur, QString& APartie) {
  // An empty separator is treated as not found, so the whole text is taken.
  const qsizetype p = ASeparateur.isEmpty() ? -1 : ATexte.indexOf(ASeparateur);
  if (p < 0) {
    APartie = ATexte;
    ATexte.clear();
    return;
  }
  APartie = ATexte.left(p);
  ATexte.remove(0, p + ASeparateur.size());
}

bool EstChiffre(QChar ACaractere) { return ACaractere >= u'0' && ACaractere <= u'9'; }

bool CaractereDans(QChar ACaractere, QStringView ATexte) { return ATexte.contains(ACaractere); }

bool ContientNonAscii(QStringView ATexte) {
  for (const QChar c : ATexte)
    if (c.unicode() > 127) return true;
  return false;
}

bool ContientCaractereControle(QStringView ATexte) {
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    const char16_t c = ATexte[i].unicode();
    // C0 controls, DEL, C1 controls, and the Unicode line and paragraph separators.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
    // The marks that turn the text shown around (embeddings, overrides, isolates), and the
    // invisible ones that make a name look like another: zero-width space, word joiner, BOM.
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200B || c == 0x2060 || c == 0xFEFF)
      return true;
    // An unpaired surrogate, high or low, also counts as a control character.
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= ATexte.size() || !QChar::isLowSurrogate(ATexte[i + 1].unicode())) return true;
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return true;
    }
  }
  return false;
}

QString NomFichierValide(const QString& ATexte) {
  // Non-ASCII characters go through the ASCII conversion first, then spaces become underscores and
  // the reserved characters are removed.
  QString nom = ConvertirParEncodage(ATexte, TEncodage::ASCII());
  nom.replace(u' ', u'_');
  SupprimerCaracteres(nom, u"?*,\"~/\\<>:|");
  // Neither nothing nor the current or parent folder.
  if (nom.isEmpty()) return QStringLiteral("_");
  // fill keeps the length: "." becomes "_" and ".." becomes "__".
  if (nom == u"." || nom == u"..") nom.fill(u'_');
  return nom;
}

// ---------------------------------------------------------------------------------------------

QString EchapperTexteSgml(const QString& ATexte, bool AAvecGuillemets) {
  QString r = ATexte;
  // '&' is replaced first, otherwise the '&' of the entities added below would be escaped again.
  r.replace(u'&', QStringLiteral("&amp;"));
  r.replace(u'<', QStringLiteral("&lt;"));
  r.replace(u'>', QStringLiteral("&gt;"));
  if (AAvecGuillemets) r.replace(u'"', QStringLiteral("&quot;"));
  return r;
}

QString EncoderCaracteresNonRepresentables(const QString& ATexte, const TEncodage* AEncodage,
                                           const TTableEntites& AEntites) {
  QString texte = ATexte;
  std::set<char32_t> remplaces;
  for (;;) {
    const QString converti = ConvertirParEncodage(texte, AEncodage);
    if (converti == texte) return texte;
    qsizetype i = 0;
    // Converts repeatedly: the first position where the converted text differs marks a character
    // the encoding lacks. Every occurrence of that character is then replaced by its entity and
    // the text is converted again.
    const qsizetype commun = std::min(converti.size(), texte.size());
    while (i < commun && converti[i] == texte[i]) ++i;
    // A difference only in length, past the end of the text, has no character to replace.
    if (i >= texte.size()) return texte;
    // The character that changed, whole when it is a surrogate pair.
    if (texte[i].isLowSurrogate() && i > 0 && texte[i - 1].isHighSurrogate()) --i;
    qsizetype longueur = 1;
    const char32_t code = CodeEn(texte, i, longueur);
    // An entity that does not get rid of its character would never end.
    if (!remplaces.insert(code).second) return texte;
    texte = RemplacerCode(texte, code, AEntites.EntiteDuCaractere(code));
  }
}

QString DecoderEntitesNumeriques(const QString& ATexte, const TTableEntites& AEntites, bool AConserverAscii) {
  // Named entities become numeric ones first, so the loop below only has to decode numbers.
  const QString texte = AEntites.RemplacerNomsEntitesParCodes(ATexte);
  QString r;
  r.reserve(texte.size());
  bool conservee = false;
  for (qsizetype i = 0; i < texte.size();) {
    char32_t code = 0;
    qsizetype fin = 0;
    // A '&' that does not begin a well-formed numeric entity is copied as is.
    if (texte[i] != u'&' || !LireEntiteNumerique(texte, i, code, fin)) {
      r += texte[i];
      ++i;
      continue;
    }
    // With AConserverAscii, an ASCII code stays an entity in decimal form: "&#x26;" becomes
    // "&#38;". These are then turned back into names at the end, only if at least one was kept.
    if (AConserverAscii && code < 128) {
      r += QStringLiteral("&#") + QString::number(code) + u';';
      conservee = true;
    } else {
      r += TexteDuCode(code);
    }
    i = fin;
  }
  return conservee ? AEntites.RemplacerCodesEntitesParNoms(r) : r;
}

QString RetoursLigneEnBr(const QString& ATexte) {
  QString r = ATexte;
  // Only CRLF pairs gain a <br>; a lone LF or CR is left as is.
  return r.replace(QStringLiteral("\r\n"), QStringLiteral("<br>\r\n"));
}

TypeStyleFinLigne StyleFinLigneParDefaut() { return StyleParDefaut.load(); }

void DefinirStyleFinLigneParDefaut(TypeStyleFinLigne AStyle) { StyleParDefaut.store(AStyle); }

QString FinDeLigne(TypeStyleFinLigne AStyle) {
  return AStyle == TypeStyleFinLigne::LF ? QStringLiteral("\n") : QStringLiteral("\r\n");
}

QString AjusterFinsDeLigne(const QString& ATexte, TypeStyleFinLigne AStyle) {
  const QString saut = FinDeLigne(AStyle);
  QString r;
  // Reserves an eighth more for the characters a CRLF style adds.
  r.reserve(ATexte.size() + ATexte.size() / 8);
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    const QChar c = ATexte[i];
    if (c == u'\r') {
      // CRLF, lone CR and lone LF each become one break. With LF style, "a\rb\r\nc\n" gives
      // "a\nb\nc\n".
      if (i + 1 < ATexte.size() && ATexte[i + 1] == u'\n') ++i;
      r += saut;
    } else if (c == u'\n') {
      r += saut;
    } else {
      r += c;
    }
  }
  return r;
}

QString AjusterFinsDeLigneParDefaut(const QString& ATexte) { return AjusterFinsDeLigne(ATexte, StyleFinLigneParDefaut()); }

QString CouperTexteEnLignesStyle(const QString& ATexte, int ALargeur, TypeStyleFinLigne AStyle) {
  // A width below 1 would cut nothing off a line and never end.
  if (ALargeur < 1 || ATexte.size() <= ALargeur) return ATexte;
  const QString saut = FinDeLigne(AStyle);
  // Existing breaks are kept; each part between them is wrapped on its own.
  QString r;
  r.reserve(ATexte.size() + ATexte.size() / ALargeur * saut.size());
  qsizetype debut = 0;
  for (;;) {
    // Only breaks written in the chosen style split the text. With CRLF style, a lone LF stays
    // inside a part and counts toward its width.
    const qsizetype p = ATexte.indexOf(saut, debut);
    const QStringView partie = QStringView(ATexte).sliced(debut, (p < 0 ? ATexte.size() : p) - debut);
    r += CouperSansSaut(partie, ALargeur, saut);
    if (p < 0) break;
    r += saut;
    debut = p + saut.size();
  }
  return r;
}

QString CouperTexteEnLignes(const QString& ATexte, int ALargeur) {
  return CouperTexteEnLignesStyle(ATexte, ALargeur, StyleFinLigneParDefaut());
}

// Only ASCII digits are accepted, with letters a-f in either case only when AHexadecimal is set.
int ValeurChiffre(QChar c, bool AHexadecimal) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (AHexadecimal && u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (AHexadecimal && u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

namespace {
template <class T>
bool LireEntierSigne(QStringView ATexte, T& AValeur) {
  using U = std::make_unsigned_t<T>;
  qsizetype i = 0;
  const qsizetype n = ATexte.size();
  while (i < n && ATexte[i] == u' ') ++i;
  bool negatif = false;
  // The sign comes before the '$' or '0x' prefix, so "-$10" gives -16.
  if (i < n && (ATexte[i] == u'+' || ATexte[i] == u'-')) negatif = ATexte[i++] == u'-';
  bool hexadecimal = false;
  if (i < n && ATexte[i] == u'$') {
    hexadecimal = true;
    ++i;
  } else if (i + 1 < n && ATexte[i] == u'0' && (ATexte[i + 1] == u'x' || ATexte[i + 1] == u'X')) {
    hexadecimal = true;
    i += 2;
  }
  // Nothing left after the sign or prefix is refused, as in "" or "$".
  if (i >= n) return false;
  const U base = hexadecimal ? 16 : 10;
  U valeur = 0;
  for (; i < n; ++i) {
    const int chiffre = ValeurChiffre(ATexte[i], hexadecimal);
    // Checks before multiplying, so the unsigned value never wraps around.
    if (chiffre < 0 || valeur > (std::numeric_limits<U>::max() - U(chiffre)) / base) return false;
    valeur = valeur * base + U(chiffre);
  }
  // Decimal stays within the signed range; hexadecimal takes every bit.
  if (!hexadecimal && valeur > (negatif ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max())))
    return false;
  // Negating in unsigned arithmetic makes the minimum representable without signed overflow.
  AValeur = negatif ? T(U(0) - valeur) : T(valeur);
  return true;
}
}  // namespace

// The 32-bit and 64-bit forms share the template, each with its own range.
bool EssayerChaineEnEntier(QStringView ATexte, int32_t& AValeur) { return LireEntierSigne(ATexte, AValeur); }
bool EssayerChaineEnEntier(QStringView ATexte, int64_t& AValeur) { return LireEntierSigne(ATexte, AValeur); }
