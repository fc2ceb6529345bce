#include "comparaison_textes.h"

#include <QCollator>
#include <QLocale>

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
