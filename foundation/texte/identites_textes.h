#pragma once
// What a person sees in a text, beside how texts sort (comparaison_textes.h, which every index,
// key and login comparison keeps):
// - whether two names are the same person's: a name written with or without its accents, in
//   capitals or not, with blanks around it or a blank doubled inside, names the same person
//   ("GUYOT GAELLE" is Guyot Gaëlle). The key of a name holds the same bytes exactly when two names
//   are the same person's by that rule (the French collation at its first level: letters alone,
//   with ligatures read as their letters, "Œ" as "OE", and a typographic apostrophe as the typed
//   one); punctuation and the blanks inside still count ("LE BON" is not "LEBON");
// - whether a login may be told from another on a screen: the skeleton of Unicode's confusable
//   characters (Unicode Technical Standard #39, through ICU's spoof checker) is the same for two
//   texts that look alike ("LBERNАRD" with a Cyrillic А, "LBERNARD"); and the characters that no
//   login may hold because they show nothing or pass for a plain blank: the default-ignorable
//   ones (soft hyphen, joiners, variation selectors, tags, fillers, direction marks), controls,
//   any blank or separator other than U+0020, the blank braille pattern, half of a surrogate
//   pair, and code points not assigned to a character.
//
// Thread-safe (each thread opens its own ICU objects).

#include <QByteArray>
#include <QString>
#include <QStringView>

// The key of a name for CleIdentiteNom's rule; the empty key for a name of blanks only.
QByteArray CleIdentiteNom(QStringView ANom);
// The two names are the same person's.
bool MemeIdentiteNom(QStringView A, QStringView B);

// The confusables skeleton of the text (the text itself when ICU cannot give one).
QString SqueletteConfusion(QStringView ATexte);

// The first character of the text that a login may not hold (see above), 0 when none.
char32_t CaractereInterditLogin(QStringView ALogin);
// "U+00AD" for a character (four hexadecimal digits at least).
QString CodeCaractere(char32_t ACaractere);
