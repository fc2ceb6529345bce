/*
 * Builds TypeVersion values from a list, a span, or a cut or zero-padded copy of another version,
 * writes the numbers as text and orders two versions. ComparerNumeros is the single comparison
 * behind Comparer and every operator, so NomApplication never affects equality or order.
 */
#include "version.h"

#include <algorithm>

TypeVersion::TypeVersion(std::initializer_list<uint8_t> ANumeros, const QString& ANomApplication)
    : Numeros(ANumeros), NomApplication(ANomApplication) {}

TypeVersion::TypeVersion(std::span<const uint8_t> ANumeros, const QString& ANomApplication)
    : Numeros(ANumeros.begin(), ANumeros.end()), NomApplication(ANomApplication) {}

TypeVersion TypeVersion::Create(std::span<const uint8_t> ANumeros, const QString& ANomApplication) {
  return TypeVersion(ANumeros, ANomApplication);
}

TypeVersion TypeVersion::Create(std::initializer_list<uint8_t> ANumeros, const QString& ANomApplication) {
  return TypeVersion(ANumeros, ANomApplication);
}

TypeVersion TypeVersion::Create(const TypeVersion& AVersion, int ANombreNumeros) {
  TypeVersion v;
  v.NomApplication = AVersion.NomApplication;
  // A negative count is clamped to 0 before conversion; converting it directly to size_t would
  // give a huge size.
  const size_t n = ANombreNumeros > 0 ? size_t(ANombreNumeros) : 0;
  v.Numeros.assign(n, 0);
  // Only min(n, size) numbers are copied and the rest stay 0: {10, 0, 3} with 5 gives {10, 0, 3,
  // 0, 0}, with 2 gives {10, 0}.
  std::copy_n(AVersion.Numeros.begin(), std::min(n, AVersion.Numeros.size()), v.Numeros.begin());
  return v;
}

QString TypeVersion::EnChaine(const QString& ASeparateur, int ACommencerA) const {
  QString texte;
  for (size_t i = size_t(std::max(ACommencerA, 0)); i < Numeros.size(); ++i) {
    // QString::number never yields empty text, so texte is empty only before the first number and
    // the separator goes between numbers only.
    if (!texte.isEmpty()) texte += ASeparateur;
    texte += QString::number(Numeros[i]);
  }
  return texte;
}

int TypeVersion::ComparerNumeros(const TypeVersion& A, const TypeVersion& B) {
  const size_t n = std::min(A.Numeros.size(), B.Numeros.size());
  for (size_t i = 0; i < n; ++i) {
    if (A.Numeros[i] != B.Numeros[i]) return A.Numeros[i] < B.Numeros[i] ? -1 : 1;
  }
  if (A.Numeros.size() == B.Numeros.size()) return 0;
  // All shared positions are equal, so the longer list wins: {10, 0} against {10, 0, 0} gives -1.
  return A.Numeros.size() < B.Numeros.size() ? -1 : 1;
}
