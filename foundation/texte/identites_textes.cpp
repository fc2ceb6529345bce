#include "identites_textes.h"

#include "collateur_francais.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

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
  // Upper-cased first: two names equal once in capitals are one person's, and the collation does
  // not see that a few letters are one another's capital (the dotless "ı" is written "I").
  QString nom = ANom.toString().simplified().toUpper();
  // The apostrophes a word processor puts in place of the typed one.
  for (QChar& c : nom)
    if (c == u'\u2019' || c == u'\u2018' || c == u'\u02BC') c = u'\'';
  if (nom.isEmpty()) return QByteArray();
  // Letters only: case and accents ignored.
  thread_local const TCollateurFrancais collateur(UCOL_PRIMARY);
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
