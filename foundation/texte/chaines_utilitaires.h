#pragma once
// Small text utilities used across the system (trimming, splitting, character tests, file-name
// cleaning) and the text transformations of the mail and translation code (escaping, character
// entities, line breaks, word wrap). Texts are UTF-16; widths count UTF-16 code units.

#include "encodage_texte.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Helpers

// Removes every occurrence of each of the given characters.
void SupprimerCaracteres(QString& ATexte, QStringView ACaracteres);
// Remove leading / trailing / both blanks and tabs; answer how many were removed.
qsizetype SupprimerBlancsDebut(QString& ATexte);
qsizetype SupprimerBlancsFin(QString& ATexte);
qsizetype SupprimerBlancs(QString& ATexte);

// APartie gets the text before the first ACaractere, ATexte keeps what follows it. Without the
// character, APartie gets the whole text and ATexte is emptied.
void ExtraireJusquACaractere(QString& ATexte, QChar ACaractere, QString& APartie);
// The same with a separator text (an empty separator is never found).
void ExtraireJusquASeparateur(QString& ATexte, QStringView ASeparateur, QString& APartie);

bool EstChiffre(QChar ACaractere);
// The value of a decimal digit (or hexadecimal, either case, with AHexadecimal); -1 for any other
// character.
int ValeurChiffre(QChar c, bool AHexadecimal);
// The runtime's reading of an integer: leading blanks, an optional sign, then decimal digits, or
// "$" (or "0x") and hexadecimal digits, which may use every bit of the type (a negative value for
// the top bit); nothing after. False for anything else or a value out of range.
bool EssayerChaineEnEntier(QStringView ATexte, int32_t& AValeur);
bool EssayerChaineEnEntier(QStringView ATexte, int64_t& AValeur);
// False for an empty text.
bool CaractereDans(QChar ACaractere, QStringView ATexte);
// A character above 127.
bool ContientNonAscii(QStringView ATexte);
// A control character (tab, line breaks, the other C0 and C1 codes, DEL), a line or paragraph
// separator, a mark that reverses or isolates the direction of what follows (U+202A to U+202E,
// U+2066 to U+2069), an invisible space or joiner (U+200B, U+2060, U+FEFF), or half of a character
// outside the basic plane without its other half: what cuts or disguises a text shown on one line,
// and what nobody types in a field of one line. The joiners and marks that scripts need in names
// (U+200C, U+200D, U+200E, U+200F) are allowed.
bool ContientCaractereControle(QStringView ATexte);

// A file name made of the text: the characters without an ASCII form become "?", blanks become
// "_", then ? * , " ~ / \ < > : | are removed. The result is never "", "." or "..", which would
// not name a file of their own: their dots become "_" ("_" for an empty result).
QString NomFichierValide(const QString& ATexte);

// ---------------------------------------------------------------------------------------------
// Character entities

// The entity table of the SGML / XML texts the transformations below work with.
class TTableEntites {
 public:
  virtual ~TTableEntites() = default;
  // The entity of the character ("&amp;"), or its numeric form "&#" + decimal code + ";".
  virtual QString EntiteDuCaractere(char32_t ACode) const = 0;
  // Every named entity replaced by its numeric form.
  virtual QString RemplacerNomsEntitesParCodes(const QString& ATexte) const = 0;
  // Every numeric entity that has a name replaced by it.
  virtual QString RemplacerCodesEntitesParNoms(const QString& ATexte) const = 0;
};

// ---------------------------------------------------------------------------------------------
// Transformations

// "&" first (so that the other replacements are not escaped again), then "<", ">" and, with
// quotes, the double quote.
QString EchapperTexteSgml(const QString& ATexte, bool AAvecGuillemets);

// Replaces every character the encoding cannot represent by its entity, character by character in
// order of first appearance.
QString EncoderCaracteresNonRepresentables(const QString& ATexte, const TEncodage* AEncodage,
                                           const TTableEntites& AEntites);

// Named entities become numeric ones, then every well-formed numeric entity ("&#" decimal ";" or
// "&#x" hexadecimal ";", a code of 1 to 0x10FFFF that is not a surrogate) becomes its character.
// With AConserverAscii, entities of codes below 128 stay, under their names where they have one.
// Anything malformed is left as it is.
QString DecoderEntitesNumeriques(const QString& ATexte, const TTableEntites& AEntites, bool AConserverAscii);

// Every CR LF becomes "<br>" + CR LF.
QString RetoursLigneEnBr(const QString& ATexte);

enum class TypeStyleFinLigne : uint8_t { LF, CRLF };
// The process default line break style: CR LF unless changed.
TypeStyleFinLigne StyleFinLigneParDefaut();
void DefinirStyleFinLigneParDefaut(TypeStyleFinLigne AStyle);
// The break of a style: LF, or CR LF.
QString FinDeLigne(TypeStyleFinLigne AStyle);

// Every CR, LF or CR LF becomes the break of the style.
QString AjusterFinsDeLigne(const QString& ATexte, TypeStyleFinLigne AStyle);
QString AjusterFinsDeLigneParDefaut(const QString& ATexte);

// Word wrap at ALargeur with the break of the style: existing breaks are kept; a line is cut after
// the last blank at or before the width, or at the width when there is none. A width below 1
// leaves the text unchanged.
QString CouperTexteEnLignesStyle(const QString& ATexte, int ALargeur, TypeStyleFinLigne AStyle);
QString CouperTexteEnLignes(const QString& ATexte, int ALargeur);
