#pragma once
// What a person sees in a text, beside how texts sort (comparaison_textes.h, which every index,
// key and login comparison keeps):
// - whether two names are the same person's: a name written with or without its accents, in
//   capitals or not, with blanks around it or a blank doubled inside, names the same person
//   ("GUYOT GAELLE" is Guyot Gaëlle; two names equal once upper-cased always are, "YILDIZ" is
//   Yıldız). The key of a name holds the same bytes exactly when two names
//   are the same person's by that rule (the French collation at its first level: letters alone,
//   with ligatures read as their letters, "Œ" as "OE", and a typographic apostrophe as the typed
//   one); punctuation and the blanks inside still count ("LE BON" is not "LEBON");
// - whether a login may be told from another on a screen: the skeleton of Unicode's confusable
//   characters (Unicode Technical Standard #39, through ICU's spoof checker) is the same for two
//   texts that look alike ("LBERNАRD" with a Cyrillic А, "LBERNARD"); and the characters that no
//   login may hold because they show nothing or pass for a plain blank: the default-ignorable
//   ones (soft hyphen, joiners, variation selectors, tags, fillers, direction marks), controls,
//   any blank or separator other than U+0020, the characters with no glyph at all (the blank
//   braille pattern, the Khitan filler, the null notehead), private-use characters (they show as
//   whatever a font puts there), half of a surrogate pair, and code points not assigned to a
//   character;
// - whether the letters of a login could be one person's login in one language
//   (DefautEcritureLogin): its letters, marks and digits are those of identifiers (the
//   identifier profile of Unicode TS #39: no small capital, phonetic or technical letter); a
//   combining mark belongs to the script of the letter it sits on (a Thai or Tibetan mark on a
//   Latin letter does not), and the same mark never comes twice on one letter; and its scripts are
//   those one language writes together, ICU's highly restrictive level: one script, or Latin with
//   Han and Japanese kana, with Han and Bopomofo, or with Han and Hangul. Digits, punctuation and
//   symbols belong to every script (an e-mail address, "D'ARTAGNAN", "JEAN-PIERRE2" pass). The
//   moderate level would let Latin take one more script (Thai, Arabic, Khitan...), which is what
//   lets a Latin login carry a mark that shows as nothing on it.
//
// Thread-safe (each thread opens its own ICU objects).

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

// The key of a name for CleIdentiteNom's rule; the empty key for a name of blanks only.
QByteArray CleIdentiteNom(QStringView ANom);
// The two names are the same person's.
bool MemeIdentiteNom(QStringView A, QStringView B);

// The confusables skeleton of the text (the text itself when ICU cannot give one). Logins are
// shown in capitals: the small capitals are read as the capitals they look like, and "W" as "VV",
// which the skeleton alone keeps apart ("ᴀDMIN" is "ADMIN", "VVALTER" is "WALTER", "AVW" is
// "AWV").
QString SqueletteConfusion(QStringView ATexte);

// The first character of the text that a login may not hold (see above), 0 when none.
char32_t CaractereInterditLogin(QStringView ALogin);
// "U+00AD" for a character (four hexadecimal digits at least).
QString CodeCaractere(char32_t ACaractere);

// What makes the letters of a login no one language's (see above), and the first character that
// shows it; Genre Aucun and 0 when none.
struct TypeDefautEcritureLogin {
  enum TypeGenre : uint8_t {
    Aucun,
    HorsUsage,           // a letter, mark or digit no identifier of any language holds
    MarqueEtrangere,     // a combining mark of another script than its letter, or on no letter
    MarqueRepetee,       // the same combining mark twice on one letter
    EcrituresMelangees,  // scripts no language writes together: Caractere is the first that mixes
  };
  TypeGenre Genre = Aucun;
  char32_t Caractere = 0;
};
TypeDefautEcritureLogin DefautEcritureLogin(QStringView ALogin);
