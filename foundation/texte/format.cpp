#include "format.h"

#include "chaines_ressources.h"
#include "exceptions.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

TypeParametresFormat& Parametres() {
  static TypeParametresFormat p;
  return p;
}

[[noreturn]] void FormatInvalide(QStringView AFormat) {
  throw EConvertError(LireChaine(SInvalidFormat).replace(QStringLiteral("%s"), AFormat.toString()));
}
[[noreturn]] void ArgumentManquant(QStringView AFormat) {
  throw EConvertError(LireChaine(SArgumentMissing).replace(QStringLiteral("%s"), AFormat.toString()));
}

// Upper bound on widths and precisions taken from a format: a translated text cannot make us
// allocate without limit.
constexpr int TailleMaxChamp = 4096;

bool EstEntier(const TVarRec& a) {
  return a.GenreValeur() == TVarRec::Genre::Integer || a.GenreValeur() == TVarRec::Genre::Int64 ||
         a.GenreValeur() == TVarRec::Genre::UInt64;
}

// Renders a real with the C conventions ('.' as separator, "e" exponent), whatever the process's
// locale: the separators of the result are ours to set afterwards.
QString EnTexteC(long double AValeur, std::chars_format AFormat, int APrecision) {
  char tampon[512];
  const std::to_chars_result r = std::to_chars(tampon, tampon + sizeof tampon, AValeur, AFormat, APrecision);
  if (r.ec != std::errc()) return QStringLiteral("0");
  return QString::fromLatin1(tampon, r.ptr - tampon).toUpper();
}

QString Chiffres(uint64_t AValeur, int ABase, int AMinimum) {
  QString t = QString::number(AValeur, ABase).toUpper();
  if (t.size() < AMinimum) t.prepend(QString(AMinimum - t.size(), u'0'));
  return t;
}

QString GrouperMilliers(const QString& AEntiers) {
  QString r;
  const int n = int(AEntiers.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r += Parametres().SeparateurMilliers;
    r += AEntiers[i];
  }
  return r;
}

QString Fixe(long double v, int ADecimales, bool AMilliers) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // Values too large for a fixed rendering within the buffer go to exponent form.
  if (std::fabs(v) >= 1e300L) return EnTexteC(v, std::chars_format::scientific, 14).replace(u'.', Parametres().SeparateurDecimal);
  QString t = EnTexteC(v, std::chars_format::fixed, ADecimales);
  bool negatif = t.startsWith(u'-');
  if (negatif) t.remove(0, 1);
  const qsizetype point = t.indexOf(u'.');
  QString entiers = point < 0 ? t : t.left(point);
  QString decimales = point < 0 ? QString() : t.mid(point + 1);
  if (AMilliers) entiers = GrouperMilliers(entiers);
  QString r = entiers;
  if (!decimales.isEmpty()) r += Parametres().SeparateurDecimal + decimales;
  // A negative value that rounds to zero keeps its sign ("-0,00"), as the runtime writes it.
  return negatif ? u'-' + r : r;
}

// Scientific notation: mantissa with APrecision significant digits, exponent of at least
// AChiffresExposant digits with its sign.
QString Scientifique(long double v, int APrecision, int AChiffresExposant) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (APrecision < 1) APrecision = 1;
  if (APrecision > 18) APrecision = 18;
  QString t = EnTexteC(v, std::chars_format::scientific, APrecision - 1);
  const qsizetype e = t.indexOf(u'E');
  QString mantisse = t.left(e).replace(u'.', Parametres().SeparateurDecimal);
  QString exposant = t.mid(e + 1);
  const QChar signe = exposant[0];
  QString chiffres = exposant.mid(1);
  while (chiffres.size() > 1 && chiffres.size() > AChiffresExposant && chiffres[0] == u'0') chiffres.remove(0, 1);
  if (chiffres.size() < AChiffresExposant) chiffres.prepend(QString(AChiffresExposant - chiffres.size(), u'0'));
  return mantisse + u'E' + signe + chiffres;
}

// The shortest rendering with at most APrecision significant digits.
QString General(long double v, int APrecision, QChar ASeparateur) {
  if (std::isnan(v)) return QStringLiteral("NAN");
  if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (APrecision < 1 || APrecision > 18) APrecision = 15;
  if (v == 0) return QStringLiteral("0");
  QString t = EnTexteC(v, std::chars_format::scientific, APrecision - 1);
  const qsizetype e = t.indexOf(u'E');
  const int exposant = t.mid(e + 1).toInt();
  QString mantisse = t.left(e);
  const bool negatif = mantisse.startsWith(u'-');
  if (negatif) mantisse.remove(0, 1);
  QString chiffres = mantisse.remove(u'.');
  while (chiffres.size() > 1 && chiffres.endsWith(u'0')) chiffres.chop(1);
  QString r;
  if (exposant >= APrecision || exposant < -5) {
    r = chiffres.left(1);
    if (chiffres.size() > 1) r += ASeparateur + chiffres.mid(1);
    r += u'E' + QString::number(exposant);
  } else if (exposant < 0) {
    r = QStringLiteral("0") + ASeparateur + QString(-exposant - 1, u'0') + chiffres;
  } else {
    if (chiffres.size() <= exposant + 1) {
      r = chiffres + QString(exposant + 1 - chiffres.size(), u'0');
    } else {
      r = chiffres.left(exposant + 1) + ASeparateur + chiffres.mid(exposant + 1);
    }
  }
  return negatif ? u'-' + r : r;
}

}  // namespace

const TypeParametresFormat& ParametresFormat() { return Parametres(); }
void DefinirParametresFormat(const TypeParametresFormat& AParametres) { Parametres() = AParametres; }

QString FormatReelGeneral(long double AValeur, int APrecision, QChar ASeparateurDecimal) {
  return General(AValeur, APrecision, ASeparateurDecimal);
}

QString FormatReelFixe(long double AValeur, int ADecimales, bool AMilliers) {
  return Fixe(AValeur, ADecimales, AMilliers);
}

QString FormatListe(QStringView AFormat, std::initializer_list<TVarRec> AArguments) {
  const std::vector<const TVarRec*> args = [&] {
    std::vector<const TVarRec*> v;
    for (const TVarRec& a : AArguments) v.push_back(&a);
    return v;
  }();
  QString resultat;
  resultat.reserve(AFormat.size());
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
        if (a.GenreValeur() != TVarRec::Genre::Integer) FormatInvalide(AFormat);
        return int(a.Entier());
      }
      if (i >= n || !AFormat[i].isDigit()) return -1;
      int64_t v = 0;
      while (i < n && AFormat[i].isDigit()) {
        v = v * 10 + AFormat[i].digitValue();
        if (v > TailleMaxChamp) FormatInvalide(AFormat);
        ++i;
      }
      return int(v);
    };

    int valeur = nombre();
    if (i < n && AFormat[i] == u':') {
      if (valeur < 0) valeur = 0;
      prochain = std::size_t(valeur);
      ++i;
      valeur = -2;  // consumed as an index
    }
    bool gauche = false;
    int largeur = -1;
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
    if (largeur > TailleMaxChamp || precision > TailleMaxChamp) FormatInvalide(AFormat);
    if (i >= n) FormatInvalide(AFormat);
    const QChar type = AFormat[i].toLower();
    ++i;

    QString champ;
    switch (type.unicode()) {
      case u'd': {
        const TVarRec& a = argument();
        if (!EstEntier(a)) FormatInvalide(AFormat);
        bool negatif = a.GenreValeur() != TVarRec::Genre::UInt64 && a.Entier() < 0;
        uint64_t absolu = negatif ? uint64_t(0) - uint64_t(a.Entier()) : uint64_t(a.Entier());
        champ = Chiffres(absolu, 10, precision);
        if (negatif) champ.prepend(u'-');
        break;
      }
      case u'u': {
        const TVarRec& a = argument();
        if (!EstEntier(a)) FormatInvalide(AFormat);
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
        if (a.GenreValeur() != TVarRec::Genre::Extended) FormatInvalide(AFormat);
        const long double v = a.Reel();
        if (type == u'e') champ = Scientifique(v, precision < 0 ? 15 : precision, 3);
        else if (type == u'f') champ = Fixe(v, precision < 0 ? 2 : std::min(precision, 18), false);
        else if (type == u'n') champ = Fixe(v, precision < 0 ? 2 : std::min(precision, 18), true);
        else if (type == u'g') champ = General(v, precision < 0 ? 15 : precision, Parametres().SeparateurDecimal);
        else {
          const int dec = precision < 0 ? Parametres().DecimalesMonetaires : std::min(precision, 18);
          champ = Fixe(std::fabs(v), dec, true) + u' ' + Parametres().SymboleMonetaire;
          if (v < 0) champ.prepend(u'-');
        }
        break;
      }
      case u'p': {
        const TVarRec& a = argument();
        if (a.GenreValeur() != TVarRec::Genre::Pointeur) FormatInvalide(AFormat);
        champ = Chiffres(uint64_t(a.Entier()), 16, 16);
        break;
      }
      case u's': {
        const TVarRec& a = argument();
        if (a.GenreValeur() != TVarRec::Genre::Chaine && a.GenreValeur() != TVarRec::Genre::Caractere)
          FormatInvalide(AFormat);
        champ = a.Chaine();
        if (precision >= 0 && champ.size() > precision) champ.truncate(precision);
        break;
      }
      default:
        FormatInvalide(AFormat);
    }
    if (largeur > champ.size()) {
      const QString blancs(largeur - champ.size(), u' ');
      champ = gauche ? champ + blancs : blancs + champ;
    }
    resultat += champ;
  }
  return resultat;
}
