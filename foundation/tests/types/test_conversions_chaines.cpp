/*
 * Checks TMethodesConversionChaine's conversions between strings and booleans, cardinals,
 * alignments, font styles, colours, dates and week domains. It also checks the Decode functions,
 * which take one separator-delimited token off the front of a shared text. Dates are day numbers
 * built through the calendar's DepuisQDate, and bad input raises EConvertError with a message. The
 * Decode calls share one string, so their order decides which token each one reads.
 */
#include "conversions_chaines.h"

#include "calendrier_scolaire.h"
#include "exceptions.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using C = TMethodesConversionChaine;

double JourConversionsChaines(int AAnnee, int AMois, int AJour) { return TMethodesCalendrier::DepuisQDate(QDate(AAnnee, AMois, AJour)); }

TEST(ConversionsChaines, ValeursSimples) {
  EXPECT_EQ(C::StrBoolean(true), QStringLiteral("vrai"));
  EXPECT_EQ(C::BooleanToString(false), QStringLiteral("faux"));
  // "1" and "vrai" or "true" in any case parse as true.
  for (const char* vrai : {"1", "Vrai", "TRUE", "true"}) EXPECT_TRUE(C::StringToBoolean(QString::fromLatin1(vrai))) << vrai;
  // Anything else, including "vrais" and the empty string, parses as false.
  for (const char* faux : {"yes", "0", "", "vrais"}) EXPECT_FALSE(C::StringToBoolean(QString::fromLatin1(faux))) << faux;
  EXPECT_EQ(C::CardinalToString(7, 3), QStringLiteral("007"));
  // The width is a minimum, so 1234 keeps all four digits.
  EXPECT_EQ(C::StrCardinal(1234, 2), QStringLiteral("1234"));
  EXPECT_EQ(C::StringToCardinal(QStringLiteral("4294967295")), 4294967295u);
  // Trailing letters make the whole parse return 0.
  EXPECT_EQ(C::StringToCardinal(QStringLiteral("12a")), 0u);
  EXPECT_EQ(C::TypeChampsDeBitsToString(QByteArray("\x00\x05\x00\x01", 4)), QStringLiteral("0101"));
  EXPECT_EQ(C::TypeChampsDeBitsToString(QByteArray()), QString());
  EXPECT_EQ(C::TAlignmentToString(taCenter), QStringLiteral("taCenter"));
  EXPECT_EQ(C::StringToTAlignment(QStringLiteral("taRightJustify")), taRightJustify);
  // The name must match its case exactly; otherwise the result is taLeftJustify.
  EXPECT_EQ(C::StringToTAlignment(QStringLiteral("tacenter")), taLeftJustify);
  TFontStyles styles;
  styles.Ajouter(fsStrikeOut);
  styles.Ajouter(fsBold);
  // Output follows a fixed style order, not the order in which styles were added.
  EXPECT_EQ(C::TFontStylesToString(styles), QStringLiteral("fsBoldfsStrikeOut"));
  // Parsing yields only Bold and StrikeOut: "xfsStrikeOut" still yields StrikeOut, while lowercase
  // "fsitalic" adds nothing.
  EXPECT_TRUE(C::StringToTFontStyles(QStringLiteral("xfsStrikeOut,fsBold fsitalic")) == styles);
  // The colour holds red in its low byte, so 0x0000FF prints as #FF0000 and 0xC08040 as #4080C0.
  EXPECT_EQ(C::TColorToString(0x0000FF), QStringLiteral("#FF0000"));
  EXPECT_EQ(C::TColorToString(0x00C08040), QStringLiteral("#4080C0"));
  EXPECT_EQ(C::StringToTColor(QStringLiteral("#FF0000")), 0x0000FF);
  // The leading '#' is optional when parsing.
  EXPECT_EQ(C::StringToTColor(QStringLiteral("4080C0")), 0x00C08040);
  EXPECT_THROW(C::StringToTColor(QStringLiteral("#GG0000")), EConvertError);
}

TEST(ConversionsChaines, Dates) {
  const double jour = JourConversionsChaines(2013, 3, 5);
  EXPECT_EQ(C::TDateTimeToString(jour, true), QStringLiteral("05/03/2013"));
  // 14:05:09 is 50709 seconds, a fraction of the day.
  const double heure = jour + (14 * 3600 + 5 * 60 + 9) / 86400.0;
  EXPECT_EQ(C::TDateTimeToString(heure, true), QStringLiteral("05/03/2013 14:05:09"));
  EXPECT_EQ(C::TDateTimeToString(heure, false), QStringLiteral("05/03/2013"));
  EXPECT_EQ(C::StringToTDateTime(QStringLiteral("5.3.2013"), false), jour);
  EXPECT_EQ(C::StringToTDateTime(QStringLiteral("05/03/2013"), true), jour);
  EXPECT_NEAR(C::StringToTDateTime(QStringLiteral("05/03/2013 14:05:09"), true), heure, 1e-9);
  // With false, the time part is parsed past and dropped.
  EXPECT_EQ(C::StringToTDateTime(QStringLiteral("05/03/2013 14:05:09"), false), jour);
  // A two-digit year is a year of the first century, written back with its two digits (each part
  // has at least two).
  const double an13 = C::StringToTDateTime(QStringLiteral("05/03/13"), false);
  EXPECT_EQ(TMethodesCalendrier::EnQDate(an13), QDate(13, 3, 5));
  EXPECT_EQ(C::TDateTimeToString(an13, false), QStringLiteral("05/03/13"));
  // Before day 0 the time still reads forwards within its day.
  const double avant = C::StringToTDateTime(QStringLiteral("29/12/1899 06:00:00"), true);
  // Day -1 is 29 December, and the six hours add 0.25 in the negative direction, giving -1.25.
  EXPECT_EQ(avant, -1.25);
  EXPECT_EQ(C::TDateTimeToString(avant, true), QStringLiteral("29/12/1899 06:00:00"));
  for (const char* mauvais : {"31/02/2013", "", "x/y/z", "05/03/2013 25:00:00"}) {
    try {
      C::StringToTDateTime(QString::fromLatin1(mauvais), true);
      ADD_FAILURE() << mauvais;
    } catch (const EConvertError& e) {
      // Each failure carries a non-empty message.
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
}

TEST(ConversionsChaines, DomainesEnChaine) {
  TypeDomaine d;
  d.AjouterSemaine(1);
  d.AjouterSemaine(52);
  const QString texte = C::TypeDomaineToString(d);
  // One character per week, 52 in all.
  ASSERT_EQ(texte.size(), 52);
  EXPECT_TRUE(C::StringToTypeDomaine(texte) == d);
  EXPECT_EQ(C::StringToTypeDomaine(QStringLiteral("0110")).ToDynArray(), QList<int>({2, 3}));
  // Only a '1' marks a week, so in "2x1" only the third week is set.
  EXPECT_EQ(C::StringToTypeDomaine(QStringLiteral("2x1")).ToDynArray(), QList<int>({3}));
}

TEST(ConversionsChaines, DecoupageEtJetons) {
  QString texte = QStringLiteral("a;;b");
  QString jeton;
  C::DecodeTexte(texte, QStringLiteral(";;"), jeton);
  EXPECT_EQ(jeton, QStringLiteral("a"));
  EXPECT_EQ(texte, QStringLiteral("b"));
  texte = QStringLiteral("a;;b");
  C::DecodeTexte(texte, QStringLiteral(";"), jeton);
  // With a single ';' the token ends at the first one, so the second ';' stays at the front of the
  // text.
  EXPECT_EQ(texte, QStringLiteral(";b"));
  C::DecodeTexte(texte, QString(), jeton);
  EXPECT_EQ(jeton, QStringLiteral(";b"));
  // An empty separator returns the whole text as the token and leaves the text unchanged.
  EXPECT_EQ(texte, QStringLiteral(";b"));
  texte = QStringLiteral("abc");
  C::DecodeTexte(texte, QStringLiteral(","), jeton);
  EXPECT_EQ(jeton, QStringLiteral("abc"));
  // When no separator is found, the whole text becomes the token and the text is emptied.
  EXPECT_TRUE(texte.isEmpty());

  texte = QStringLiteral("-12,$1F,x,-3,7,TRUE,oui,0,fin");
  const QString sep = QStringLiteral(",");
  int32_t entier = 0;
  uint32_t cardinal = 99;
  bool booleen = false;
  EXPECT_TRUE(C::DecodeInteger(texte, sep, entier));
  EXPECT_EQ(entier, -12);
  EXPECT_TRUE(C::DecodeInteger(texte, sep, entier));
  // "$1F" is read as hexadecimal: 31.
  EXPECT_EQ(entier, 31);
  EXPECT_FALSE(C::DecodeInteger(texte, sep, entier));  // "x" is consumed all the same
  // "-3" is rejected as a cardinal but is still consumed, so the next call reads "7".
  EXPECT_FALSE(C::DecodeCardinal(texte, sep, cardinal));
  EXPECT_TRUE(C::DecodeCardinal(texte, sep, cardinal));
  EXPECT_EQ(cardinal, 7u);
  EXPECT_TRUE(C::DecodeBoolean(texte, sep, booleen));
  EXPECT_TRUE(booleen);
  // "oui" is not a boolean word, so decoding fails and leaves booleen unchanged.
  EXPECT_FALSE(C::DecodeBoolean(texte, sep, booleen));
  EXPECT_TRUE(booleen);  // unchanged
  EXPECT_TRUE(C::DecodeBoolean(texte, sep, booleen));
  EXPECT_FALSE(booleen);
  QString chaine;
  EXPECT_TRUE(C::DecodeString(texte, sep, chaine));
  EXPECT_EQ(chaine, QStringLiteral("fin"));
  EXPECT_TRUE(texte.isEmpty());

  QStringList pieces;
  DecouperChaine(QStringLiteral("..1..2.."), u'.', pieces);
  // Empty pieces between repeated separators are dropped.
  EXPECT_EQ(pieces, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
  DecouperChaine(QStringLiteral("...."), u'.', pieces);
  EXPECT_EQ(pieces.size(), 2);
}

}  // namespace
