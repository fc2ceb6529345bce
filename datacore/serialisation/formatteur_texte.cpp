/*
 * Converts each simple value to and from readable text and funnels all writing through
 * EcrireTexte, which encodes the text and appends it to the stream, putting the header in front
 * only while the stream is still at position 0. Reading goes through LireTexte, which in the base
 * class answers an empty text and 0, so each Read method holds the conversion a descendant
 * supplying real text would get: integers range-checked through LireEntier, reals through
 * TexteEnReel, date-times parsed field by field, enumerations by name. TFormateurTexte overrides
 * EcrireTexte to put every value on its own indented CR LF line and tracks the indentation across
 * element begin and end calls.
 */
#include "formatteur_texte.h"

#include "date_heure.h"
#include "format.h"
#include "formatteur_types.h"

#include <QDate>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>


namespace {
// Turns the fraction of a date-time value into whole milliseconds.
constexpr int64_t MillisecondesParJour = 86400000;
}  // namespace

// 15 significant digits with ".", whatever the locale.
QString ReelEnTexte(long double AValeur) { return FormatReelGeneral(AValeur, 15, u'.'); }

QString DateHeureEnTexte(double AValeur) {
  // Beyond the years 1..9999 (and for infinities and NaN) there is no date to show.
  if (!std::isfinite(AValeur) || AValeur < -693593.0 || AValeur >= 2958466.0) return ReelEnTexte(AValeur);
  // For 2.75, jours is 2 and ms is 64800000, printed as 18:00:00.
  int64_t jours = int64_t(std::trunc(AValeur));
  int64_t ms = std::llround(std::fabs(AValeur - double(jours)) * double(MillisecondesParJour));
  // The whole part is the day, the fraction (whatever the sign) the time of that day: -1.25 is
  // 29 December 1899 at 06:00. A time rounded up to midnight is the start of the next calendar
  // day, before day 0 as after it (-1.9999999999 gives 30 December 1899 at 00:00).
  if (ms >= MillisecondesParJour) {
    ms = 0;
    ++jours;
  }
  const QDate date = OrigineDatesHeures().addDays(jours);
  // Milliseconds are dropped, not rounded into the seconds field.
  const int64_t secondes = ms / 1000;
  return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(),
                           int(secondes / 3600), int(secondes / 60 % 60), int(secondes % 60));
}

// ---------------------------------------------------------------------------------------------

TCustomFormateurTexte::TCustomFormateurTexte(TEncoding AEncoding, bool AStrict, TStream* AFlux,
                                             bool AProprietaireFlux, const QString& AEnTete, IInterface* AConteneur)
    : TCustomFormatter(AEncoding, AStrict, AFlux, AProprietaireFlux, AConteneur), FEnTete(AEnTete) {}

int32_t TCustomFormateurTexte::EcrireTexte(const QString& ATexte) {
  if (ATexte.isEmpty()) return 0;
  TStream* flux = GetStream();
  // Testing the stream position is what puts the header once at the very start; an empty text
  // returns before this point, so it never writes the header.
  const QByteArray octets = EncoderTexte(GetEncoding(), flux->pos() == 0 ? FEnTete + ATexte : ATexte);
  // A text larger than int32 can count and a short write both answer EchecEcriture's result
  // instead of a byte count.
  if (octets.size() > INT32_MAX) return EchecEcriture();
  if (flux->write(octets) != octets.size()) return EchecEcriture();
  return int32_t(octets.size());
}

int32_t TCustomFormateurTexte::LireTexte(QString& ATexte) {
  ATexte.clear();
  return 0;
}

int32_t TCustomFormateurTexte::WriteBoolean(bool AValeur) {
  return EcrireTexte(AValeur ? QStringLiteral("true") : QStringLiteral("false"));
}

// Only the exact lowercase words are accepted; any other text, the empty one included, raises
// EConvertError.
int32_t TCustomFormateurTexte::ReadBoolean(bool& AValeur) {
  QString t;
  const int32_t r = LireTexte(t);
  if (t == u"true")
    AValeur = true;
  else if (t == u"false")
    AValeur = false;
  else
    throw EConvertError(Format(LireChaine(SInvalidBoolean), t));
  return r;
}

int32_t TCustomFormateurTexte::WriteChar(char16_t AValeur) { return EcrireTexte(QString(QChar(AValeur))); }

int32_t TCustomFormateurTexte::ReadChar(char16_t& AValeur) {
  QString t;
  const int32_t r = LireTexte(t);
  // Exactly one UTF-16 unit is required; a character outside the basic plane arrives as two units
  // and is refused.
  if (t.size() != 1) throw EConvertError(Format(LireChaine(RS_NombreCaracteres_S), t));
  AValeur = t.at(0).unicode();
  return r;
}

int32_t TCustomFormateurTexte::LireEntier(int64_t& AValeur, int64_t AMin, int64_t AMax) {
  QString t;
  const int32_t r = LireTexte(t);
  bool ok = false;
  // Decimal only, surrounding blanks ignored; text that does not parse or overflows 64 bits fails
  // the ok test.
  const qint64 v = t.trimmed().toLongLong(&ok, 10);
  if (!ok) throw EConvertError(Format(LireChaine(SInvalidInteger), t));
  // The bounds are the caller's type's: "300" read for a Byte (0..255) parses but raises
  // SIntOverflow.
  if (v < AMin || v > AMax) throw EConvertError(LireChaine(SIntOverflow));
  AValeur = v;
  return r;
}

// Widening to int64_t is lossless for every listed type, Cardinal's 4294967295 and Int64's own
// bounds included, so the narrowing cast back only runs after LireEntier's range check passed.
#define ORB_ENTIER_TEXTE(Nom, Type)                                                                  \
  int32_t TCustomFormateurTexte::Write##Nom(Type AValeur) { return EcrireTexte(QString::number(AValeur)); } \
  int32_t TCustomFormateurTexte::Read##Nom(Type& AValeur) {                                          \
    int64_t v = 0;                                                                                   \
    const int32_t r = LireEntier(v, int64_t(std::numeric_limits<Type>::min()),                      \
                                 int64_t(std::numeric_limits<Type>::max()));                         \
    AValeur = Type(v);                                                                               \
    return r;                                                                                        \
  }

ORB_ENTIER_TEXTE(ShortInt, int8_t)
ORB_ENTIER_TEXTE(SmallInt, int16_t)
ORB_ENTIER_TEXTE(Integer, int32_t)
ORB_ENTIER_TEXTE(Int64, int64_t)
ORB_ENTIER_TEXTE(Byte, uint8_t)
ORB_ENTIER_TEXTE(Word, uint16_t)
ORB_ENTIER_TEXTE(Cardinal, uint32_t)
#undef ORB_ENTIER_TEXTE

bool TexteEnReel(const QString& ATexte, long double& AValeur) {
  const QString t = ATexte.trimmed();
  if (t.isEmpty()) return false;
  // Only the plain forms: sign, digits, one ".", an exponent (no hexadecimal, no words).
  for (const QChar c : t)
    if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
      return false;
  const QByteArray latin = t.toLatin1();
  if (latin.startsWith("+-") || latin.startsWith("-+")) return false;
  // strtold in the "C" locale ("." whatever the process's locale) rounds correctly down to the
  // smallest denormal, where from_chars refuses every result below the normal range.
  static const locale_t LocaleC = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  // newlocale runs once; if it failed, every call answers false.
  if (LocaleC == locale_t(nullptr)) return false;
  const char* debut = latin.constData();
  char* fin = nullptr;
  errno = 0;
  const long double v = strtold_l(debut, &fin, LocaleC);
  const bool depassement = errno == ERANGE;
  // The whole text must be consumed: a second "." or a dangling exponent such as "1e" leaves
  // characters unread and fails.
  if (fin != debut + latin.size()) return false;
  // Out of range: beyond the largest value, or a value other than zero too small to be anything
  // but zero. A denormal result is a value the type holds.
  if (depassement && (std::isinf(v) || v == 0)) return false;
  AValeur = v;
  return true;
}

int32_t TCustomFormateurTexte::LireReel(long double& AValeur) {
  QString t;
  const int32_t r = LireTexte(t);
  if (!TexteEnReel(t, AValeur)) throw EConvertError(Format(LireChaine(SInvalidFloat), t));
  return r;
}

int32_t TCustomFormateurTexte::WriteSingle(float AValeur) { return EcrireTexte(ReelEnTexte(AValeur)); }
int32_t TCustomFormateurTexte::WriteDouble(double AValeur) { return EcrireTexte(ReelEnTexte(AValeur)); }
int32_t TCustomFormateurTexte::WriteExtended(long double AValeur) { return EcrireTexte(ReelEnTexte(AValeur)); }

int32_t TCustomFormateurTexte::ReadSingle(float& AValeur) {
  long double v = 0;
  const int32_t r = LireReel(v);
  // The checked narrowing runs only when the read answered a positive count; otherwise the target
  // keeps its previous value.
  if (r > 0) AValeur = ReelEnSingleControle(v);
  return r;
}

int32_t TCustomFormateurTexte::ReadDouble(double& AValeur) {
  long double v = 0;
  const int32_t r = LireReel(v);
  if (r > 0) AValeur = ReelEnDoubleControle(v);
  return r;
}

int32_t TCustomFormateurTexte::ReadExtended(long double& AValeur) { return LireReel(AValeur); }

int32_t TCustomFormateurTexte::WriteDateTime(double AValeur) { return EcrireTexte(DateHeureEnTexte(AValeur)); }

int32_t TCustomFormateurTexte::ReadDateTime(double& AValeur) {
  QString t;
  const int32_t r = LireTexte(t);
  // Maximum digits per field: year, month, day, hour, minute, second. Any run of non-digits
  // separates fields, so "yyyy/m/d h:n:s" parses like the ISO form.
  static constexpr int Chiffres[6] = {4, 2, 2, 2, 2, 2};
  int nombres[6] = {};
  qsizetype i = 0;
  for (int n = 0; n < 6; ++n) {
    while (i < t.size() && !t.at(i).isDigit()) ++i;
    // Fewer than six digit groups raises the generic format Exception rather than EConvertError.
    if (i >= t.size()) throw Exception(LireChaine(RS_MauvaisFormat));
    int v = 0;
    // At most the field's width is taken, so a longer digit run spills into the next field: a
    // five-digit year gives a four-digit year and starts the month with the fifth digit.
    for (int c = 0; c < Chiffres[n] && i < t.size() && t.at(i).isDigit(); ++c, ++i) v = v * 10 + t.at(i).digitValue();
    nombres[n] = v;
  }
  const QDate date(nombres[0], nombres[1], nombres[2]);
  // QDate rejects impossible days such as a 30th of February; the year test keeps year 0 out.
  if (!date.isValid() || nombres[0] < 1) throw EConvertError(LireChaine(SDateEncodeError));
  if (nombres[3] > 23 || nombres[4] > 59 || nombres[5] > 59) throw EConvertError(LireChaine(STimeEncodeError));
  const double jours = double(OrigineDatesHeures().daysTo(date));
  const double fraction = (nombres[3] * 3600 + nombres[4] * 60 + nombres[5]) / 86400.0;
  // Before day 0 the fraction counts away from it, as the date-time values do.
  AValeur = jours < 0 ? jours - fraction : jours + fraction;
  return r;
}

int32_t TCustomFormateurTexte::Write(const void* AValeur, const TypeInfoType* AInfo) {
  if (AInfo && AInfo->Genre == TTypeKind::tkEnumeration) {
    // The stored width comes from the type, so a 1-byte enumeration is read as one byte.
    const uint32_t ordinal = LireOrdinal(AValeur, TailleOrdinal(AInfo));
    // Refused whatever the strict flag: the value has no name to write.
    if (OrdinalHorsEtendue(AInfo, ordinal)) throw ERangeError(LireChaine(SWriteError));
    return EcrireTexte(AInfo->NomValeur(int64_t(ordinal)));
  }
  return TCustomFormatter::Write(AValeur, AInfo);
}

int32_t TCustomFormateurTexte::Read(void* AValeur, const TypeInfoType* AInfo) {
  if (AInfo && AInfo->Genre == TTypeKind::tkEnumeration) {
    QString nom;
    const int32_t r = LireTexte(nom);
    // Exact, case-sensitive name match; the index is offset by ValeurMin, so the names are listed
    // from the lowest value up.
    const int64_t ordinal = AInfo->NomsEnumeration().indexOf(nom);
    if (ordinal < 0) throw ERangeError(LireChaine(SReadError));
    EcrireOrdinal(AValeur, TailleOrdinal(AInfo), uint32_t(AInfo->ValeurMin + ordinal));
    return r;
  }
  return TCustomFormatter::Read(AValeur, AInfo);
}

int32_t TCustomFormateurTexte::WriteString(const QString& AValeur) { return EcrireTexte(AValeur); }

int32_t TCustomFormateurTexte::ReadString(QString& AValeur) { return LireTexte(AValeur); }

int32_t TCustomFormateurTexte::WriteGUID(const TGUID& AValeur) { return EcrireTexte(AValeur.VersTexte()); }

int32_t TCustomFormateurTexte::ReadGUID(TGUID& AValeur) {
  QString t;
  const int32_t r = LireTexte(t);
  const std::optional<TGUID> g = TGUID::Lire(t);
  if (!g) throw EConvertError(Format(LireChaine(SInvalidGUID), t));
  AValeur = *g;
  return r;
}

// ---------------------------------------------------------------------------------------------

TFormateurTexte::TFormateurTexte(TEncoding AEncoding, const QString& AModuleIndentation, const QString& AEnTete,
                                 bool AProprietaireFlux, TStream* AFlux, bool AStrict)
    : TCustomFormateurTexte(AEncoding, AStrict, AFlux, AProprietaireFlux, AEnTete),
      FModuleIndentation(AModuleIndentation) {}

int32_t TFormateurTexte::EcrireTexte(const QString& ATexte) {
  // The added CR LF means the base never sees an empty text, so an empty string value still writes
  // an indented blank line.
  return TCustomFormateurTexte::EcrireTexte(FIndentation + ATexte + QStringLiteral("\r\n"));
}

int32_t TFormateurTexte::DebutEcritureElement(const QString& ANom) {
  const int32_t r = EcrireTexte(ANom);
  FIndentation += FModuleIndentation;
  return r;
}

// Reading consumes no name line but still indents, which keeps the indentation balanced with
// FinLectureElement.
int32_t TFormateurTexte::DebutLectureElement(const QString&) {
  FIndentation += FModuleIndentation;
  return 0;
}

void TFormateurTexte::Desindenter() {
  // Chopping at most the current length means an extra end call leaves the indentation empty
  // rather than failing.
  FIndentation.chop(std::min(FIndentation.size(), FModuleIndentation.size()));
}

int32_t TFormateurTexte::FinEcritureElement() {
  Desindenter();
  return 0;
}

int32_t TFormateurTexte::FinLectureElement() {
  Desindenter();
  return 0;
}
