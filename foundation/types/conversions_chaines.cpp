/*
 * Implements the text conversions of TMethodesConversionChaine; each value type has a writer and a
 * reader that accepts the writer's output. The readers of dates and of tokens go through
 * DecodeTexte, which removes what it reads from the text, so successive calls walk through the
 * fields from left to right. The day part of a date goes through TMethodesCalendrier, and the time
 * is added as a fraction of 86400 seconds. Impossible dates and times, and colours that do not
 * read as a number, raise EConvertError; most other readers answer a fallback value instead.
 */
#include "conversions_chaines.h"

#include "calendrier_scolaire.h"
#include "exceptions.h"
#include "format.h"

#include <QDate>

#include <cmath>

namespace {

// The cardinal of a date or time part: 0 when missing or not a valid number.
int PartieCardinale(QString& ATexte, const QString& ASeparateur) {
  // Consumes one part from ATexte; the cap at 1000000 keeps the result inside int, and every
  // caller rejects such values through its own range checks.
  uint32_t v = 0;
  if (!TMethodesConversionChaine::DecodeCardinal(ATexte, ASeparateur, v)) return 0;
  return int(std::min<uint32_t>(v, 1000000));
}

// Both tables are indexed by the enum value: writers read the name at that index and readers
// answer the enum of the matching index, so their order must follow the enumerations.
constexpr const char* NomsAlignements[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* NomsStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

}  // namespace

QString TMethodesConversionChaine::BooleanToString(bool AValeur) {
  return AValeur ? QStringLiteral("vrai") : QStringLiteral("faux");
}

// "vrai", written by BooleanToString, reads back as true; "faux" reads false only because every
// text other than these three does.
bool TMethodesConversionChaine::StringToBoolean(const QString& AValeur) {
  return AValeur == u"1" || AValeur.compare(u"TRUE", Qt::CaseInsensitive) == 0 ||
         AValeur.compare(u"VRAI", Qt::CaseInsensitive) == 0;
}

QString TMethodesConversionChaine::CardinalToString(uint32_t AValeur, int ALongueur) {
  // A width beyond any number's length adds nothing but zeros: bounded like the longest cardinal.
  return QStringLiteral("%1").arg(AValeur, std::clamp(ALongueur, 0, 1024), 10, QLatin1Char('0'));
}

// An empty text, a negative number or one beyond 32 bits all answer 0, the same as "0".
uint32_t TMethodesConversionChaine::StringToCardinal(const QString& AValeur) {
  bool ok = false;
  const uint32_t v = AValeur.toUInt(&ok, 10);
  return ok ? v : 0;
}

QString TMethodesConversionChaine::TDateTimeToString(double AValeur, bool AAvecHeure) {
  QString r = TMethodesCalendrier::DateEnChaine(AValeur);
  if (!AAvecHeure || !std::isfinite(AValeur)) return r;
  // fabs follows the date-time rule that the fraction counts forwards whatever the sign: -1.25
  // gives 0.25, which is 06:00.
  const double fraction = std::fabs(AValeur - std::trunc(AValeur));
  // The cap stops a fraction that rounds to a full day from printing 24:00:00; seconds are then
  // truncated, so 0.5 gives 43200000 ms and "12:00:00".
  const int64_t ms = std::min<int64_t>(std::llround(fraction * 86400000.0), 86399999);
  const int64_t s = ms / 1000;
  if (s == 0) return r;
  return r + QStringLiteral(" %1:%2:%3")
                 .arg(s / 3600, 2, 10, QLatin1Char('0'))
                 .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(s % 60, 2, 10, QLatin1Char('0'));
}

double TMethodesConversionChaine::StringToTDateTime(const QString& AValeur, bool AAvecHeure) {
  QString reste = AValeur;
  QString date, heure;
  // Only the first two blank-separated pieces are read; anything after a second blank is ignored.
  DecodeTexte(reste, QStringLiteral(" "), date);
  DecodeTexte(reste, QStringLiteral(" "), heure);
  date.replace(u'.', u'/');
  const QString sep = QStringLiteral("/");
  // Day, month, year in that order, each call consuming its part; "1/2/13" gives the year 13, not
  // 2013.
  const int jour = PartieCardinale(date, sep);
  const int mois = PartieCardinale(date, sep);
  const int annee = PartieCardinale(date, sep);
  const QDate d(annee, mois, jour);
  // A missing part reads 0 and makes the date invalid, so "12/2012" raises here as well.
  if (annee < 1 || annee > 9999 || !d.isValid()) throw EConvertError(LireChaine(RS_EncodageDateIncorrect));
  double temps = 0;
  // Without AAvecHeure a written time is ignored and the value is a whole day.
  if (AAvecHeure && !heure.isEmpty()) {
    const QString deuxPoints = QStringLiteral(":");
    const int h = PartieCardinale(heure, deuxPoints);
    const int mi = PartieCardinale(heure, deuxPoints);
    const int s = PartieCardinale(heure, deuxPoints);
    if (h > 23 || mi > 59 || s > 59) throw EConvertError(LireChaine(RS_EncodageHeureIncorrect));
    // 06:30:00 gives 23400 / 86400, about 0.2708.
    temps = double(h * 3600 + mi * 60 + s) / 86400.0;
  }
  const double jours = TMethodesCalendrier::DepuisQDate(d);
  // Before day 0 the time still counts forwards within the day: -1.25 is 29 December 1899, 06:00.
  return jours < 0 ? jours - temps : jours + temps;
}

QString TMethodesConversionChaine::TypeDomaineToString(const TypeDomaine& AValeur) {
  return TMethodesDomaine::ToStringWithoutBracket(AValeur);
}

TypeDomaine TMethodesConversionChaine::StringToTypeDomaine(const QString& AValeur) {
  TypeDomaine r;
  // Character w-1 stands for week w; only "1" counts, and characters past the 52nd are never
  // looked at.
  for (int w = 1; w <= 52 && w <= AValeur.size(); ++w)
    if (AValeur[w - 1] == u'1') r.AjouterSemaine(w);
  return r;
}

QString TMethodesConversionChaine::TypeChampsDeBitsToString(const QByteArray& AValeur) {
  QString r(AValeur.size(), u'0');
  for (qsizetype i = 0; i < AValeur.size(); ++i)
    if (AValeur[i] != 0) r[i] = u'1';
  return r;
}

QString TMethodesConversionChaine::TAlignmentToString(TAlignment AValeur) {
  // A value past taCenter is written as "taLeftJustify".
  return QString::fromLatin1(NomsAlignements[AValeur <= taCenter ? AValeur : taLeftJustify]);
}

TAlignment TMethodesConversionChaine::StringToTAlignment(const QString& AValeur) {
  // Exact, case-sensitive match.
  for (int i = 0; i < 3; ++i)
    if (AValeur == QLatin1String(NomsAlignements[i])) return TAlignment(i);
  return taLeftJustify;
}

QString TMethodesConversionChaine::TFontStylesToString(TFontStyles AValeur) {
  QString r;
  for (int i = 0; i < 4; ++i)
    if (AValeur.Contient(TFontStyle(i))) r += QLatin1String(NomsStyles[i]);
  return r;
}

TFontStyles TMethodesConversionChaine::StringToTFontStyles(const QString& AValeur) {
  TFontStyles r;
  for (int i = 0; i < 4; ++i)
    if (AValeur.contains(QLatin1String(NomsStyles[i]), Qt::CaseSensitive)) r.Ajouter(TFontStyle(i));
  return r;
}

QString TMethodesConversionChaine::TColorToString(TColor AValeur) {
  const auto v = uint32_t(AValeur);
  // Red is the low byte, so 0x00FF8000 is written "#0080FF".
  return QStringLiteral("#%1%2%3")
      .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
      .toUpper();
}

TColor TMethodesConversionChaine::StringToTColor(const QString& AValeur) {
  QString texte = AValeur;
  texte.remove(u'#');
  // RRGGBB becomes BBGGRR, read as the hexadecimal number "$00" + BBGGRR.
  const QString inverse = texte.mid(4, 2) + texte.mid(2, 2) + texte.mid(0, 2);
  int32_t v = 0;
  if (!EssayerChaineEnEntier(QString(QStringLiteral("$00") + inverse), v))
    throw EConvertError(Format(LireChaine(RS_EntierIncorrect_S), QStringLiteral("$00") + inverse));
  return v;
}

// The separator may span several characters and is removed with the token: "a, b" with ", " gives
// "a" and leaves "b"; a separator at position 0 gives an empty token.
void TMethodesConversionChaine::DecodeTexte(QString& ATexteADecoder, const QString& ASeparateur, QString& AResultat) {
  if (ASeparateur.isEmpty()) {
    AResultat = ATexteADecoder;
    return;
  }
  const qsizetype position = ATexteADecoder.indexOf(ASeparateur);
  if (position < 0) {
    AResultat = ATexteADecoder;
    ATexteADecoder.clear();
    return;
  }
  AResultat = ATexteADecoder.left(position);
  ATexteADecoder.remove(0, position + ASeparateur.size());
}

bool TMethodesConversionChaine::DecodeInteger(QString& ATexteADecoder, const QString& ASeparateur, int32_t& AValeur) {
  QString jeton;
  // The token is consumed before conversion, so a failed read still advances past it.
  DecodeTexte(ATexteADecoder, ASeparateur, jeton);
  return EssayerChaineEnEntier(jeton, AValeur);
}

bool TMethodesConversionChaine::DecodeCardinal(QString& ATexteADecoder, const QString& ASeparateur, uint32_t& AValeur) {
  int32_t v = 0;
  // AValeur is left unchanged on failure; the range is limited to that of int32_t.
  if (!DecodeInteger(ATexteADecoder, ASeparateur, v) || v < 0) return false;
  AValeur = uint32_t(v);
  return true;
}

// Any token, empty ones included, is valid, so this always answers true.
bool TMethodesConversionChaine::DecodeString(QString& ATexteADecoder, const QString& ASeparateur, QString& AValeur) {
  DecodeTexte(ATexteADecoder, ASeparateur, AValeur);
  return true;
}

bool TMethodesConversionChaine::DecodeBoolean(QString& ATexteADecoder, const QString& ASeparateur, bool& AValeur) {
  QString jeton;
  DecodeTexte(ATexteADecoder, ASeparateur, jeton);
  if (jeton == u"1" || jeton.compare(u"true", Qt::CaseInsensitive) == 0) {
    AValeur = true;
    return true;
  }
  if (jeton == u"0" || jeton.compare(u"false", Qt::CaseInsensitive) == 0) {
    AValeur = false;
    return true;
  }
  return false;
}

// ",a,,b," appends "a" and "b"; the list is not cleared first, and an empty text appends nothing.
void DecouperChaine(const QString& AChaine, QChar ASeparateur, QStringList& AListe) {
  qsizetype i = 0;
  const qsizetype n = AChaine.size();
  while (i < n) {
    while (i < n && AChaine[i] == ASeparateur) ++i;
    const qsizetype debut = i;
    while (i < n && AChaine[i] != ASeparateur) ++i;
    if (i > debut) AListe.append(AChaine.mid(debut, i - debut));
  }
}
