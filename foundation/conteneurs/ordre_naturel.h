#pragma once
// The natural order of the value types kept in lists, sets and association tables: < 0, 0 or > 0.
// Texts compare by UTF-16 code unit, case counting; references compare by address.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>

// One specialisation per element type.
template <class T>
struct TOrdreNaturel;

template <>
struct TOrdreNaturel<uint32_t> {
  static int32_t Comparer(uint32_t X, uint32_t Y) { return X < Y ? -1 : (X > Y ? 1 : 0); }
};

template <>
struct TOrdreNaturel<int32_t> {
  static int32_t Comparer(int32_t X, int32_t Y) { return X < Y ? -1 : (X > Y ? 1 : 0); }
};

// Texts: UTF-16 code units compared as unsigned numbers, case counting ("B" before "a").
template <>
struct TOrdreNaturel<QString> {
  static int32_t Comparer(const QString& X, const QString& Y) {
    const std::u16string_view x(QStringView(X).utf16(), size_t(X.size()));
    const std::u16string_view y(QStringView(Y).utf16(), size_t(Y.size()));
    const int r = x.compare(y);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
};

// Object references: by address, as an unsigned number.
template <class P>
struct TOrdreNaturel<P*> {
  static int32_t Comparer(const P* X, const P* Y) {
    const auto x = reinterpret_cast<uintptr_t>(X);
    const auto y = reinterpret_cast<uintptr_t>(Y);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};
