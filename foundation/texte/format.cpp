/*
 * Implements the format parser and the rendering of reals. FormatListe walks the format character
 * by character, copying plain text and taking arguments in order through an index that "n:" moves.
 * Each specifier's argument kind is checked before anything is rendered. Reals are rendered in two
 * steps: DecimalExact writes the binary value out as its exact decimal digits, then Arrondir
 * rounds those digits as text. Fixe, Scientifique and General lay out the rounded digits. The
 * separators and currency settings live in one static set that every call reads and
 * DefinirParametresFormat replaces.
 */
#include "format.h"

#include "chaines_ressources.h"
#include "exceptions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TypeParametresFormat& Parametres() {
  static TypeParametresFormat p;
  return p;
}

// The message is filled by plain replacement of "%s", not by FormatListe.
[[noreturn]] void FormatInvalide(QStringView AFormat) {
  throw EConvertError(LireChaine(SInvalidFormat).replace(QStringLiteral("%s"), AFormat.toString()));
}
[[noreturn]] void ArgumentManquant(QStringView AFormat) {
  throw EConvertError(LireChaine(SArgumentMissing).replace(QStringLiteral("%s"), AFormat.toString()));
}

// Upper bound on widths and precisions taken from a format: a translated text cannot make us
// allocate without limit.
constexpr int TailleMaxChamp = 4096;

// A Booleen argument is not accepted, so "%d" with a bool raises EConvertError.
bool EstEntier(const TVarRec& a) {
  return a.GenreValeur() == TVarRec::Genre::Integer || a.GenreValeur() == TVarRec::Genre::Int64 ||
         a.GenreValeur() == TVarRec::Genre::UInt64;
}

// The exact decimal value of a real, as a digit string: |v| = d1.d2d3... x 10^Exposant, no leading
// or trailing zeros ("0" and exponent 0 for zero).
struct TDecimal {
  std::string Chiffres;
  int Exposant = 0;
};

// A binary real has a finite decimal expansion: as many decimals as its binary fraction has bits.
// Printed with exactly that many, the text is the exact value and can be rounded as text.
TDecimal DecimalExact(long double AValeur) {
  TDecimal d;
  const long double a = std::fabs(AValeur);
  if (a == 0) {
    d.Chiffres = "0";
    return d;
  }
  int e = 0;
  // m holds the mantissa as an integer; its trailing zero bits are dropped from the count of
  // binary fraction bits. For 0.125, e is -2 and exposantBinaire comes out as -3, so 3 decimals
  // print exactly "0.125".
  const long double f = std::frexp(a, &e);  // a = f * 2^e, 0.5 <= f < 1
  constexpr int BitsMantisse = std::numeric_limits<long double>::digits;
  const uint64_t m = uint64_t(std::ldexp(f, BitsMantisse));
  const int exposantBinaire = e - BitsMantisse + std::countr_zero(m);
  const int decimales = exposantBinaire < 0 ? -exposantBinaire : 0;
  // Room for the integer digits (at most e * log10(2) + 1), the point and the decimals.
  const size_t entiers = e > 0 ? size_t(e) * 30103 / 100000 + 2 : 1;
  std::string t(entiers + 2 + size_t(decimales), '\0');
  const std::to_chars_result r = std::to_chars(t.data(), t.data() + t.size(), a, std::chars_format::fixed, decimales);
  // A failed conversion leaves an empty text, which yields zero below.
  t.resize(r.ec == std::errc() ? size_t(r.ptr - t.data()) : 0);
  const size_t point = std::min(t.find('.'), t.size());
  if (point < t.size()) t.erase(point, 1);
  const size_t premier = t.find_first_not_of('0');
  if (premier == std::string::npos) {
    d.Chiffres = "0";
    return d;
  }
  // The exponent is the place of the point minus the place of the first significant digit: "0125"
  // with the point at 1 and the first digit at 1 gives -1, so 0.125 is {"125", -1}; "12345" from
  // 1234.5 gives 3.
  d.Exposant = int(point) - 1 - int(premier);
  const size_t dernier = t.find_last_not_of('0');
  d.Chiffres = t.substr(premier, dernier - premier + 1);
  return d;
}

// Keeps ANombre significant digits, the rest rounded half away from zero: on the exact digits a
// dropped part of 5 or more (a tie included) raises the magnitude.
void Arrondir(TDecimal& d, int ANombre) {
  // A count of 0 is still rounded: 0.6 with no decimals gives {"6",-1} and count 0, and the first
  // digit 6 rounds up to {"1",0}. A negative count means every digit lies below the kept place, so
  // the value becomes zero.
  if (int(d.Chiffres.size()) <= ANombre) return;
  if (ANombre < 0) {
    d = TDecimal{"0", 0};
    return;
  }
  const bool hausse = d.Chiffres[size_t(ANombre)] >= '5';
  d.Chiffres.resize(size_t(ANombre));
  if (hausse) {
    int i = ANombre - 1;
    while (i >= 0 && d.Chiffres[size_t(i)] == '9') d.Chiffres[size_t(i--)] = '0';
    if (i < 0) {
      d.Chiffres.insert(d.Chiffres.begin(), '1');
      ++d.Exposant;
    } else {
      ++d.Chiffres[size_t(i)];
    }
  }
  const size_t dernier = d.Chiffres.find_last_not_of('0');
  // When everything rounds away (0.4 with no decimals leaves no digit), the value becomes zero.
  if (dernier == std::string::npos) d = TDecimal{"0", 0};
  else d.Chiffres.resize(dernier + 1);
}

// The digit of the units of 10^APuissance.
char ChiffreA(const TDecimal& d, int APuissance) {
  const int i = d.Exposant - APuissance;
  // With {"125",-1}, power -2 gives index 1, '2'; any place outside the stored digits reads as
  // '0'.
  return i >= 0 && i < int(d.Chiffres.size()) ? d.Chiffres[size_t(i)] : '0';
}

QString Chiffres(uint64_t AValeur, int ABase, int AMinimum) {
  // Digits are upper case and left-padded with zeros to AMinimum; a negative minimum pads nothing.
  QString t = QString::number(AValeur, ABase).toUpper();
  if (t.size() < AMinimum) t.prepend(QString(AMinimum - t.size(), u'0'));
  return t;
}

QString GrouperMilliers(const QString& AEntiers) {
  QString r;
  const int n = int(AEntiers.size());
  for (int i = 0; i < n; ++i) {
    // A separator goes before each digit that leaves a multiple of three: "1234567" gives "1 234
    // 567" with the thousands separator.
    if (i > 0 && (n - i) % 3 == 0) r += Parametres().SeparateurMilliers;
    r += AEntiers[i];
  }
  return r;
}

QString Scientifique(long double v, int APrecision, int AChiffresExposant);

QString Fixe(long double v, int ADecimales, bool AMilliers) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Values too large for a fixed rendering go to exponent form.
  if (std::fabs(v) >= 1e300L) return Scientifique(v, 15, 3);
  TDecimal d = DecimalExact(v);
  // Keeps the digits down to 10^-ADecimales: 0.125 with 2 decimals keeps 2 significant digits,
  // "13", and the loops below give "0,13".
  Arrondir(d, d.Exposant + 1 + ADecimales);
  QString entiers;
  // Starting at max(exponent, 0) writes at least the units digit, so values below 1 begin with
  // "0".
  for (int p = std::max(d.Exposant, 0); p >= 0; --p) entiers += QLatin1Char(ChiffreA(d, p));
  if (AMilliers) entiers = GrouperMilliers(entiers);
  QString r = entiers;
  if (ADecimales > 0) {
    r += Parametres().SeparateurDecimal;
    for (int p = -1; p >= -ADecimales; --p) r += QLatin1Char(ChiffreA(d, p));
  }
  // A negative value that rounds to zero keeps its sign ("-0,00"), as the runtime writes it.
  return std::signbit(v) ? u'-' + r : r;
}

// Scientific notation: mantissa with APrecision significant digits, exponent of at least
// AChiffresExposant digits with its sign.
QString Scientifique(long double v, int APrecision, int AChiffresExposant) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (APrecision < 1) APrecision = 1;
  // The precision is clamped to 1..18: with 3, 1234.5 gives "1,23E+003", the exponent zero-padded
  // to AChiffresExposant digits.
  if (APrecision > 18) APrecision = 18;
  TDecimal d = DecimalExact(v);
  Arrondir(d, APrecision);
  QString r = std::signbit(v) ? QStringLiteral("-") : QString();
  r += QLatin1Char(d.Chiffres[0]);
  if (APrecision > 1) {
    r += Parametres().SeparateurDecimal;
    for (int i = 1; i < APrecision; ++i) r += QLatin1Char(ChiffreA(d, d.Exposant - i));
  }
  QString exposant = QString::number(std::abs(d.Exposant));
  if (exposant.size() < AChiffresExposant) exposant.prepend(QString(AChiffresExposant - exposant.size(), u'0'));
  return r + u'E' + (d.Exposant < 0 ? u'-' : u'+') + exposant;
}

// The shortest rendering with at most APrecision significant digits.
QString General(long double v, int APrecision, QChar ASeparateur) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Any precision outside 1..18 falls back to 15.
  if (APrecision < 1 || APrecision > 18) APrecision = 15;
  if (v == 0) return QStringLiteral("0");
  TDecimal d = DecimalExact(v);
  Arrondir(d, APrecision);
  const QString chiffres = QString::fromLatin1(d.Chiffres.data(), qsizetype(d.Chiffres.size()));
  const int exposant = d.Exposant;
  QString r;
  // Examples with precision 15: 1.5e-7 has exponent -7 and gives "1,5E-7", with no padding and no
  // "+"; 0.00012 gives "0,00012"; 1200 has digits "12" and gives "1200"; 12.5 gives "12,5".
  if (exposant >= APrecision || exposant < -5) {
    r = chiffres.left(1);
    if (chiffres.size() > 1) r += ASeparateur + chiffres.mid(1);
    r += u'E' + QString::number(exposant);
  } else if (exposant < 0) {
    r = QStringLiteral("0") + ASeparateur + QString(-exposant - 1, u'0') + chiffres;
  } else if (chiffres.size() <= exposant + 1) {
    r = chiffres + QString(exposant + 1 - chiffres.size(), u'0');
  } else {
    r = chiffres.left(exposant + 1) + ASeparateur + chiffres.mid(exposant + 1);
  }
  return v < 0 ? u'-' + r : r;
}

}  // namespace

const TypeParametresFormat& ParametresFormat() { return Parametres(); }
// The whole set is replaced and applies to every later call.
void DefinirParametresFormat(const TypeParametresFormat& AParametres) { Parametres() = AParametres; }

QString FormatReelGeneral(long double AValeur, int APrecision, QChar ASeparateurDecimal) {
  return General(AValeur, APrecision, ASeparateurDecimal);
}

QString FormatReelFixe(long double AValeur, int ADecimales, bool AMilliers) {
  return Fixe(AValeur, ADecimales, AMilliers);
}

QString FormatListe(QStringView AFormat, std::initializer_list<TVarRec> AArguments) {
  // The arguments are held by pointer so that an index can jump to any of them.
  const std::vector<const TVarRec*> args = [&] {
    std::vector<const TVarRec*> v;
    for (const TVarRec& a : AArguments) v.push_back(&a);
    return v;
  }();
  QString resultat;
  resultat.reserve(AFormat.size());
  // The next argument to take. "n:" sets it, and later specifiers go on from there.
  std::size_t prochain = 0;
  const qsizetype n = AFormat.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = AFormat[i];
    if (c != u'%') {
      resultat += c;
      ++i;
      continue;
    }
    const qsizetype debut = i;
    ++i;
    // A lone "%" at the end is malformed.
    if (i >= n) FormatInvalide(AFormat);
    if (AFormat[i] == u'%') {
      resultat += u'%';
      ++i;
      continue;
    }
    auto argument = [&]() -> const TVarRec& {
      if (prochain >= args.size()) ArgumentManquant(AFormat.mid(debut, i - debut + 1));
      return *args[prochain++];
    };
    // A number or "*"; -1 when absent.
    auto nombre = [&]() -> int {
      if (i < n && AFormat[i] == u'*') {
        ++i;
        const TVarRec& a = argument();
        // A "*" needs an Integer argument; Int64 values, such as an unsigned or a long, are
        // refused.
        if (a.GenreValeur() != TVarRec::Genre::Integer) FormatInvalide(AFormat);
        return int(a.Entier());
      }
      if (i >= n || !AFormat[i].isDigit()) return -1;
      int64_t v = 0;
      while (i < n && AFormat[i].isDigit()) {
        v = v * 10 + AFormat[i].digitValue();
        // Checked digit by digit, so a long run of digits is refused before it can overflow.
        if (v > TailleMaxChamp) FormatInvalide(AFormat);
        ++i;
      }
      return int(v);
    };

    int valeur = nombre();
    // "%1:s" sets the index to 1; "%:s" uses 0. After an index, the "-" and the width are parsed
    // next.
    if (i < n && AFormat[i] == u':') {
      if (valeur < 0) valeur = 0;
      prochain = std::size_t(valeur);
      ++i;
      valeur = -2;  // consumed as an index
    }
    bool gauche = false;
    int largeur = -1;
    // Without an index, the number already read is the width; if none was read, "-" and a width
    // may follow, as in "%-5d".
    if (valeur >= 0 || valeur == -1) largeur = valeur;
    if (largeur == -1) {
      if (i < n && AFormat[i] == u'-') {
        gauche = true;
        ++i;
      }
      largeur = nombre();
    }
    int precision = -1;
    if (i < n && AFormat[i] == u'.') {
      ++i;
      precision = nombre();
      if (precision < 0) precision = 0;
    }
    // Catches values over the limit that came from "*" arguments.
    if (largeur > TailleMaxChamp || precision > TailleMaxChamp) FormatInvalide(AFormat);
    if (i >= n) FormatInvalide(AFormat);
    // Type letters are accepted in either case.
    const QChar type = AFormat[i].toLower();
    ++i;

    QString champ;
    switch (type.unicode()) {
      case u'd': {
        const TVarRec& a = argument();
        if (!EstEntier(a)) FormatInvalide(AFormat);
        bool negatif = a.GenreValeur() != TVarRec::Genre::UInt64 && a.Entier() < 0;
        // Negating through unsigned arithmetic also covers the most negative Int64, giving 2^63
        // without overflow.
        uint64_t absolu = negatif ? uint64_t(0) - uint64_t(a.Entier()) : uint64_t(a.Entier());
        champ = Chiffres(absolu, 10, precision);
        if (negatif) champ.prepend(u'-');
        break;
      }
      case u'u': {
        const TVarRec& a = argument();
        if (!EstEntier(a)) FormatInvalide(AFormat);
        // An Integer is read as a 32-bit unsigned value, so -1 gives 4294967295 ("FFFFFFFF" for
        // x); Int64 and UInt64 keep all 64 bits.
        uint64_t v = a.GenreValeur() == TVarRec::Genre::Integer ? uint64_t(uint32_t(a.Entier())) : uint64_t(a.Entier());
        champ = Chiffres(v, 10, precision);
        break;
      }
      case u'x': {
        const TVarRec& a = argument();
        if (!EstEntier(a)) FormatInvalide(AFormat);
        uint64_t v = a.GenreValeur() == TVarRec::Genre::Integer ? uint64_t(uint32_t(a.Entier())) : uint64_t(a.Entier());
        champ = Chiffres(v, 16, precision);
        break;
      }
      case u'e': case u'f': case u'g': case u'n': case u'm': {
        const TVarRec& a = argument();
        // Only reals are accepted, so "%f" with an int argument raises EConvertError.
        if (a.GenreValeur() != TVarRec::Genre::Extended) FormatInvalide(AFormat);
        const long double v = a.Reel();
        if (type == u'e') champ = Scientifique(v, precision < 0 ? 15 : precision, 3);
        else if (type == u'f') champ = Fixe(v, precision < 0 ? 2 : std::min(precision, 18), false);
        else if (type == u'n') champ = Fixe(v, precision < 0 ? 2 : std::min(precision, 18), true);
        else if (type == u'g') champ = General(v, precision < 0 ? 15 : precision, Parametres().SeparateurDecimal);
        else {
          // The currency format keeps the sign outside the amount: -1234.5 gives "-1 234,50 €"
          // with the default settings.
          const int dec = precision < 0 ? Parametres().DecimalesMonetaires : std::min(precision, 18);
          champ = Fixe(std::fabs(v), dec, true) + u' ' + Parametres().SymboleMonetaire;
          if (v < 0) champ.prepend(u'-');
        }
        break;
      }
      case u'p': {
        const TVarRec& a = argument();
        if (a.GenreValeur() != TVarRec::Genre::Pointeur) FormatInvalide(AFormat);
        // Always 16 upper-case hexadecimal digits.
        champ = Chiffres(uint64_t(a.Entier()), 16, 16);
        break;
      }
      case u's': {
        const TVarRec& a = argument();
        if (a.GenreValeur() != TVarRec::Genre::Chaine && a.GenreValeur() != TVarRec::Genre::Caractere)
          FormatInvalide(AFormat);
        champ = a.Chaine();
        // For strings the precision is a maximum length.
        if (precision >= 0 && champ.size() > precision) champ.truncate(precision);
        break;
      }
      default:
        FormatInvalide(AFormat);
    }
    // The width only pads with spaces, on the right with "-", and never cuts a longer field.
    if (largeur > champ.size()) {
      const QString blancs(largeur - champ.size(), u' ');
      champ = gauche ? champ + blancs : blancs + champ;
    }
    resultat += champ;
  }
  return resultat;
}
