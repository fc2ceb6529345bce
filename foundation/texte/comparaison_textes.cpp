#include "comparaison_textes.h"

#include <QCollator>
#include <QLocale>

#include "collateur_francais.h"

#include <algorithm>
#include <climits>

namespace {
// QCollator is not safe to share between threads: one per thread.
const QCollator& Collateur(bool AAvecCasse) {
  thread_local const QCollator sans = [] {
    QCollator c(QLocale(QLocale::French, QLocale::France));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
  }();
  thread_local const QCollator avec = [] {
    QCollator c(QLocale(QLocale::French, QLocale::France));
    c.setCaseSensitivity(Qt::CaseSensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
  }();
  return AAvecCasse ? avec : sans;
}
}  // namespace

int ComparerTexteSansCasse(QStringView A, QStringView B) {
  const int r = Collateur(false).compare(A, B);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int ComparerTexteAvecCasse(QStringView A, QStringView B) {
  const int r = Collateur(true).compare(A, B);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CleTexteSansCasse(QStringView ATexte, uint8_t* ATampon, int ACapacite) {
  // The comparison puts the empty text before every other one, even one that the collation
  // ignores entirely: the empty text has the empty key and every other key starts with a 1.
  if (ATexte.isEmpty()) return 0;
  const int capacite = ATampon ? std::max(ACapacite, 0) : 0;
  if (capacite > 0) ATampon[0] = 1;
  uint8_t* suite = capacite > 1 ? ATampon + 1 : nullptr;
  const int32_t place = capacite > 1 ? capacite - 1 : 0;
  // The collation of the comparison without case (the QCollator above runs on ICU with these
  // same settings): case ignored, accents counted.
  thread_local const TCollateurFrancais collateur(UCOL_SECONDARY);
  if (collateur.Get()) {
    const int32_t longueur = int32_t(std::min<qsizetype>(ATexte.size(), INT32_MAX));
    return 1 + int(ucol_getSortKey(collateur.Get(), reinterpret_cast<const UChar*>(ATexte.utf16()), longueur, suite,
                                   place));
  }
  // Without the collation the comparison falls back on Qt's own, on case-folded units: each unit
  // as three non-zero bytes in its order, then the closing zero.
  const QString plie = ATexte.toString().toCaseFolded();
  const qsizetype unites = std::min<qsizetype>(plie.size(), (INT32_MAX - 2) / 3);
  for (qsizetype i = 0; i < unites && 3 * i + 2 < place; ++i) {
    const char16_t u = plie.at(i).unicode();
    suite[3 * i] = uint8_t(1 + (u >> 12));
    suite[3 * i + 1] = uint8_t(1 + ((u >> 6) & 0x3F));
    suite[3 * i + 2] = uint8_t(1 + (u & 0x3F));
  }
  if (3 * unites < place) suite[3 * unites] = 0;
  return int(1 + 3 * unites + 1);
}
