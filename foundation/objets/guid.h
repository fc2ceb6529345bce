#pragma once
// Interface and class identifiers. The memory layout is the one that travels on the wire and in
// files: Data1 as a 32-bit little-endian value, Data2 and Data3 as 16-bit little-endian values,
// then the 8 bytes of Data4.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};

  static constexpr std::size_t Taille = 16;

  // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required). At compile time a malformed
  // literal does not compile; at run time use Lire, which reports failure.
  static constexpr TGUID Depuis(std::string_view ATexte) {
    auto r = Analyser(ATexte);
    if (!r) throw "TGUID : texte mal formé";  // only reachable from a constant expression
    return *r;
  }
  static std::optional<TGUID> Lire(const QString& ATexte);

  static constexpr std::optional<TGUID> Analyser(std::string_view t) {
    if (t.size() != 38 || t.front() != '{' || t.back() != '}') return std::nullopt;
    if (t[9] != '-' || t[14] != '-' || t[19] != '-' || t[24] != '-') return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    bool ok = true;
    auto lire = [&](std::size_t debut, std::size_t n) -> uint64_t {
      uint64_t v = 0;
      for (std::size_t i = 0; i < n; ++i) {
        int h = hex(t[debut + i]);
        if (h < 0) ok = false;
        v = (v << 4) | uint64_t(h < 0 ? 0 : h);
      }
      return v;
    };
    TGUID g;
    g.D1 = uint32_t(lire(1, 8));
    g.D2 = uint16_t(lire(10, 4));
    g.D3 = uint16_t(lire(15, 4));
    g.D4[0] = uint8_t(lire(20, 2));
    g.D4[1] = uint8_t(lire(22, 2));
    for (std::size_t i = 0; i < 6; ++i) g.D4[2 + i] = uint8_t(lire(25 + 2 * i, 2));
    if (!ok) return std::nullopt;
    return g;
  }

  // "{8-4-4-4-12}" in upper case, as the platform prints GUIDs.
  QString VersTexte() const;
  // The 16 bytes of the wire and file layout.
  QByteArray VersOctets() const;
  // Reads 16 bytes of that layout; nullopt when fewer are given.
  static std::optional<TGUID> DepuisOctets(const char* AOctets, std::size_t ATaille);

  bool EstNul() const { return *this == TGUID{}; }

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  friend constexpr auto operator<=>(const TGUID&, const TGUID&) = default;
};

// The null GUID.
inline constexpr TGUID GUID_NULL{};

template <>
struct std::hash<TGUID> {
  std::size_t operator()(const TGUID& g) const noexcept {
    uint64_t h = (uint64_t(g.D1) << 32) ^ (uint64_t(g.D2) << 16) ^ g.D3;
    for (uint8_t o : g.D4) h = h * 1099511628211ull ^ o;
    return std::size_t(h);
  }
};

size_t qHash(const TGUID& g, size_t seed = 0) noexcept;
