#pragma once
// Conversions between values and the short texts kept in settings and text files: Booleans,
// cardinals with leading zeros, dates with or without time, week domains, bit fields, text
// alignments, font styles and colours; a small tokenizer that reads a text piece by piece up to a
// separator; and the splitting of a text on one separator character.
//
// Dates are date-time values (days since 30 December 1899, date_heure.h) and their texts use the
// fixed form "dd/mm/yyyy hh:nn:ss", whatever the locale of the process.

#include "alignement.h"
#include "chaines_ressources.h"
#include "chaines_utilitaires.h"
#include "domaine_semaines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

ORB_CHAINE_RESSOURCE(RS_EncodageDateIncorrect, "MethodesConversionChaine", "RS_EncodageDateIncorrect",
                     "Argument d'encodage de date incorrect");
ORB_CHAINE_RESSOURCE(RS_EncodageHeureIncorrect, "MethodesConversionChaine", "RS_EncodageHeureIncorrect",
                     "Argument d'encodage d'heure incorrect");
ORB_CHAINE_RESSOURCE(RS_EntierIncorrect_S, "MethodesConversionChaine", "RS_EntierIncorrect_S",
                     "''%s'' n'est pas une valeur entière valide");

// Font styles and their set (bit s = style s).
enum TFontStyle : uint8_t { fsBold = 0, fsItalic = 1, fsUnderline = 2, fsStrikeOut = 3 };
struct TFontStyles {
  uint8_t FBits = 0;
  bool Contient(TFontStyle AStyle) const { return (FBits >> AStyle) & 1; }
  void Ajouter(TFontStyle AStyle) { FBits = uint8_t(FBits | (1u << AStyle)); }
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};
// A colour: from its low byte, red, green, blue.
using TColor = int32_t;

class TMethodesConversionChaine {
 public:
  // "vrai" or "faux".
  static QString StrBoolean(bool AValeur) { return BooleanToString(AValeur); }
  static QString BooleanToString(bool AValeur);
  // True for "1", "TRUE" and "VRAI" in any case.
  static bool StringToBoolean(const QString& AValeur);
  // The decimal number with "0" in front up to ALongueur characters (a longer number is not cut).
  static QString StrCardinal(uint32_t AValeur, int ALongueur) { return CardinalToString(AValeur, ALongueur); }
  static QString CardinalToString(uint32_t AValeur, int ALongueur);
  // 0 when the text is not a number.
  static uint32_t StringToCardinal(const QString& AValeur);
  // "dd/mm/yyyy", and " hh:nn:ss" with AAvecHeure when the time of day is not 00:00:00.
  static QString TDateTimeToString(double AValeur, bool AAvecHeure);
  // Reads that form ("." also separates the date; a missing or bad part reads as 0; the year is
  // taken as written); an impossible date or time raises EConvertError.
  static double StringToTDateTime(const QString& AValeur, bool AAvecHeure);
  // 52 characters, the i-th "1" when week i is in the domain, else "0"; and back (characters past
  // the end of a shorter text count as absent).
  static QString TypeDomaineToString(const TypeDomaine& AValeur);
  static TypeDomaine StringToTypeDomaine(const QString& AValeur);
  // One character per byte: "1" for a non-zero byte, else "0".
  static QString TypeChampsDeBitsToString(const QByteArray& AValeur);
  // "taLeftJustify", "taRightJustify", "taCenter"; any other text reads as left.
  static QString TAlignmentToString(TAlignment AValeur);
  static TAlignment StringToTAlignment(const QString& AValeur);
  // The names of the styles present run together ("fsBold" "fsItalic" "fsUnderline" "fsStrikeOut");
  // reading takes each style whose name occurs anywhere in the text (exact case).
  static QString TFontStylesToString(TFontStyles AValeur);
  static TFontStyles StringToTFontStyles(const QString& AValeur);
  // "#RRGGBB"; reading removes every "#" and raises EConvertError on a malformed text.
  static QString TColorToString(TColor AValeur);
  static TColor StringToTColor(const QString& AValeur);

  // The tokenizer: the text up to the first whole occurrence of the separator is the result and
  // the rest, after the separator, becomes the text (empty when the separator does not occur). An
  // empty separator gives the whole text and leaves it unchanged.
  static void DecodeTexte(QString& ATexteADecoder, const QString& ASeparateur, QString& AResultat);
  // The next token converted; false when it is not a valid value (the token is consumed anyway).
  static bool DecodeInteger(QString& ATexteADecoder, const QString& ASeparateur, int32_t& AValeur);
  // As DecodeInteger, false for a negative number.
  static bool DecodeCardinal(QString& ATexteADecoder, const QString& ASeparateur, uint32_t& AValeur);
  static bool DecodeString(QString& ATexteADecoder, const QString& ASeparateur, QString& AValeur);
  // "1" or "true", "0" or "false" in any case; anything else answers false and leaves AValeur.
  static bool DecodeBoolean(QString& ATexteADecoder, const QString& ASeparateur, bool& AValeur);
};

// Appends to AListe the pieces of the text between separators; runs of separators are skipped, so
// no piece is empty.
void DecouperChaine(const QString& AChaine, QChar ASeparateur, QStringList& AListe);
