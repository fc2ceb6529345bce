/*
 * Converts a TGUID between its 38-character braced text, its 16-byte binary form and a Qt hash.
 * Text is length-checked, then parsed by Analyser; bytes hold D1, D2 and D3 least significant byte
 * first, then the eight D4 bytes as they are.
 */
#include "guid.h"

std::optional<TGUID> TGUID::Lire(const QString& ATexte) {
  // Any length other than the braced form's 38 (32 hex digits, 4 hyphens, 2 braces) is refused
  // before parsing.
  if (ATexte.size() != 38) return std::nullopt;
  const QByteArray latin = ATexte.toLatin1();
  return Analyser(std::string_view(latin.constData(), std::size_t(latin.size())));
}

QString TGUID::VersTexte() const {
  QString t = QStringLiteral("{%1-%2-%3-%4%5-")
                  .arg(D1, 8, 16, QLatin1Char('0'))
                  .arg(D2, 4, 16, QLatin1Char('0'))
                  .arg(D3, 4, 16, QLatin1Char('0'))
                  .arg(D4[0], 2, 16, QLatin1Char('0'))
                  .arg(D4[1], 2, 16, QLatin1Char('0'));
  for (int i = 2; i < 8; ++i) t += QStringLiteral("%1").arg(D4[i], 2, 16, QLatin1Char('0'));
  t += u'}';
  return t.toUpper();
}

QByteArray TGUID::VersOctets() const {
  QByteArray o(16, '\0');
  // D1 0x11223344 gives bytes 44 33 22 11.
  for (int i = 0; i < 4; ++i) o[i] = char((D1 >> (8 * i)) & 0xFF);
  o[4] = char(D2 & 0xFF);
  o[5] = char(D2 >> 8);
  o[6] = char(D3 & 0xFF);
  o[7] = char(D3 >> 8);
  for (int i = 0; i < 8; ++i) o[8 + i] = char(D4[i]);
  return o;
}

std::optional<TGUID> TGUID::DepuisOctets(const char* AOctets, std::size_t ATaille) {
  // Bytes beyond Taille are ignored.
  if (AOctets == nullptr || ATaille < Taille) return std::nullopt;
  auto u = [&](int i) { return uint32_t(uint8_t(AOctets[i])); };
  TGUID g;
  g.D1 = u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
  g.D2 = uint16_t(u(4) | (u(5) << 8));
  g.D3 = uint16_t(u(6) | (u(7) << 8));
  for (int i = 0; i < 8; ++i) g.D4[i] = uint8_t(AOctets[8 + i]);
  return g;
}

// Lets TGUID key Qt hash containers by folding the seed into std::hash with XOR.
size_t qHash(const TGUID& g, size_t seed) noexcept { return std::hash<TGUID>{}(g) ^ seed; }
