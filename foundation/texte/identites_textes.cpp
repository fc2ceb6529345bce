#include "identites_textes.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The French collation at its first level (letters only: case and accents ignored), canonical
// equivalents equal, punctuation and blanks counted.
class TCollateurIdentite {
 public:
  TCollateurIdentite() {
    UErrorCode statut = U_ZERO_ERROR;
    FCollateur = ucol_open("fr", &statut);
    if (U_FAILURE(statut)) {
      FCollateur = nullptr;
      return;
    }
    ucol_setAttribute(FCollateur, UCOL_NORMALIZATION_MODE, UCOL_ON, &statut);
    ucol_setAttribute(FCollateur, UCOL_STRENGTH, UCOL_PRIMARY, &statut);
    ucol_setAttribute(FCollateur, UCOL_NUMERIC_COLLATION, UCOL_OFF, &statut);
    ucol_setAttribute(FCollateur, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &statut);
    if (U_FAILURE(statut)) {
      ucol_close(FCollateur);
      FCollateur = nullptr;
    }
  }
  ~TCollateurIdentite() {
    if (FCollateur) ucol_close(FCollateur);
  }
  TCollateurIdentite(const TCollateurIdentite&) = delete;
  TCollateurIdentite& operator=(const TCollateurIdentite&) = delete;
  const UCollator* Get() const { return FCollateur; }

 private:
  UCollator* FCollateur = nullptr;
};

class TVerificateurConfusions {
 public:
  TVerificateurConfusions() {
    UErrorCode statut = U_ZERO_ERROR;
    FVerificateur = uspoof_open(&statut);
    if (U_FAILURE(statut)) FVerificateur = nullptr;
  }
  ~TVerificateurConfusions() {
    if (FVerificateur) uspoof_close(FVerificateur);
  }
  TVerificateurConfusions(const TVerificateurConfusions&) = delete;
  TVerificateurConfusions& operator=(const TVerificateurConfusions&) = delete;
  const USpoofChecker* Get() const { return FVerificateur; }

 private:
  USpoofChecker* FVerificateur = nullptr;
};

// The code point at ATexte[AIndice] and its length in units; an unpaired surrogate is itself.
char32_t CodeA(QStringView ATexte, qsizetype AIndice, qsizetype& ALongueur) {
  const char16_t c = ATexte[AIndice].unicode();
  ALongueur = 1;
  if (QChar::isHighSurrogate(c) && AIndice + 1 < ATexte.size() && QChar::isLowSurrogate(ATexte[AIndice + 1].unicode())) {
    ALongueur = 2;
    return QChar::surrogateToUcs4(c, ATexte[AIndice + 1].unicode());
  }
  return c;
}

bool EstInterditDansLogin(char32_t ACode) {
  if (ACode == U' ') return false;
  const UChar32 c = UChar32(ACode);
  if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  if (u_isUWhiteSpace(c)) return true;
  // Shows as a blank in every font, yet is neither a blank nor ignorable.
  if (ACode == 0x2800) return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_UNASSIGNED:
    case U_FORMAT_CHAR: return true;
    default: return false;
  }
}

}  // namespace

QByteArray CleIdentiteNom(QStringView ANom) {
  QString nom = ANom.toString().simplified();
  // The apostrophes a word processor puts in place of the typed one.
  for (QChar& c : nom)
    if (c == u'\u2019' || c == u'\u2018' || c == u'\u02BC') c = u'\'';
  if (nom.isEmpty()) return QByteArray();
  thread_local const TCollateurIdentite collateur;
  if (!collateur.Get()) return nom.toCaseFolded().toUtf8();
  const auto* unites = reinterpret_cast<const UChar*>(nom.utf16());
  const int32_t longueur = int32_t(std::min<qsizetype>(nom.size(), INT32_MAX));
  QByteArray cle(64, Qt::Uninitialized);
  int32_t n = ucol_getSortKey(collateur.Get(), unites, longueur, reinterpret_cast<uint8_t*>(cle.data()), int32_t(cle.size()));
  if (n > cle.size()) {
    cle.resize(n);
    n = ucol_getSortKey(collateur.Get(), unites, longueur, reinterpret_cast<uint8_t*>(cle.data()), int32_t(cle.size()));
  }
  // The key's closing zero is left out.
  cle.resize(n > 0 ? n - 1 : 0);
  return cle;
}

bool MemeIdentiteNom(QStringView A, QStringView B) { return CleIdentiteNom(A) == CleIdentiteNom(B); }

QString SqueletteConfusion(QStringView ATexte) {
  thread_local const TVerificateurConfusions verificateur;
  if (!verificateur.Get() || ATexte.isEmpty()) return ATexte.toString();
  const auto* unites = reinterpret_cast<const UChar*>(ATexte.utf16());
  const int32_t longueur = int32_t(std::min<qsizetype>(ATexte.size(), INT32_MAX / 4));
  std::vector<UChar> squelette(size_t(longueur) * 2 + 16);
  UErrorCode statut = U_ZERO_ERROR;
  int32_t n = uspoof_getSkeleton(verificateur.Get(), 0, unites, longueur, squelette.data(), int32_t(squelette.size()), &statut);
  if (statut == U_BUFFER_OVERFLOW_ERROR) {
    squelette.resize(size_t(n) + 1);
    statut = U_ZERO_ERROR;
    n = uspoof_getSkeleton(verificateur.Get(), 0, unites, longueur, squelette.data(), int32_t(squelette.size()), &statut);
  }
  if (U_FAILURE(statut)) return ATexte.toString();
  return QString(reinterpret_cast<const QChar*>(squelette.data()), n);
}

char32_t CaractereInterditLogin(QStringView ALogin) {
  for (qsizetype i = 0; i < ALogin.size();) {
    qsizetype longueur = 1;
    const char32_t code = CodeA(ALogin, i, longueur);
    if (EstInterditDansLogin(code)) return code;
    i += longueur;
  }
  return 0;
}

QString CodeCaractere(char32_t ACaractere) {
  return QStringLiteral("U+%1").arg(uint(ACaractere), 4, 16, QLatin1Char('0')).toUpper();
}
