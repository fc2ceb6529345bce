#pragma once
// TypeVersion: the version of a program of the product family. The numbers are bytes, most
// significant first (10.0.3 is {10, 0, 3}); the application name travels with them but never takes
// part in a comparison. Versions compare number by number; when one is a prefix of the other, the
// shorter is lower (10.0 < 10.0.0).

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

struct TypeVersion {
  std::vector<uint8_t> Numeros;
  QString NomApplication;

  TypeVersion() = default;
  TypeVersion(std::initializer_list<uint8_t> ANumeros, const QString& ANomApplication = QString());
  TypeVersion(std::span<const uint8_t> ANumeros, const QString& ANomApplication);

  // The numbers of an open array and the name.
  static TypeVersion Create(std::span<const uint8_t> ANumeros, const QString& ANomApplication);
  static TypeVersion Create(std::initializer_list<uint8_t> ANumeros, const QString& ANomApplication);
  // The first ANombreNumeros numbers of AVersion (zeros added when it has fewer), same name.
  // A negative count gives no number.
  static TypeVersion Create(const TypeVersion& AVersion, int ANombreNumeros);

  // The numbers from position ACommencerA (0-based) as decimal texts joined with ASeparateur;
  // empty when the position is past the end (a negative position counts as 0).
  QString EnChaine(const QString& ASeparateur = QStringLiteral("."), int ACommencerA = 0) const;

  // -1, 0 or 1: the numbers only, position by position, a prefix being lower.
  static int ComparerNumeros(const TypeVersion& A, const TypeVersion& B);
  int Comparer(const TypeVersion& AAutre) const { return ComparerNumeros(*this, AAutre); }

  // The first number; 0 for an empty version.
  uint8_t VersionMajeure() const { return Numeros.empty() ? 0 : Numeros.front(); }

  friend bool operator==(const TypeVersion& A, const TypeVersion& B) { return ComparerNumeros(A, B) == 0; }
  friend bool operator!=(const TypeVersion& A, const TypeVersion& B) { return ComparerNumeros(A, B) != 0; }
  friend bool operator<(const TypeVersion& A, const TypeVersion& B) { return ComparerNumeros(A, B) < 0; }
  friend bool operator<=(const TypeVersion& A, const TypeVersion& B) { return ComparerNumeros(A, B) <= 0; }
  friend bool operator>(const TypeVersion& A, const TypeVersion& B) { return ComparerNumeros(A, B) > 0; }
  friend bool operator>=(const TypeVersion& A, const TypeVersion& B) { return ComparerNumeros(A, B) >= 0; }
};
