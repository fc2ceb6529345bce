/*
 * Converts TGUID between its braced text and its 16-byte little-endian layout, and hashes it for
 * Qt containers. Text parsing goes through the header's Analyser, which checks the format.
 */
#include "guid.h"

#include <QtEndian>

std::optional<TGUID> TGUID::Lire(const QString& ATexte) {
  // Analyser checks the length too; this early return only skips the Latin-1 conversion.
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
  // arg prints hex digits in lower case, so "ca47" becomes "CA47" here.
  return t.toUpper();
}

QByteArray TGUID::VersOctets() const {
  QByteArray o(16, '\0');
  // Fields are written little-endian whatever the host order, so byte 0 holds D1's low byte.
  qToLittleEndian(D1, o.data());
  qToLittleEndian(D2, o.data() + 4);
  qToLittleEndian(D3, o.data() + 6);
  for (int i = 0; i < 8; ++i) o[8 + i] = char(D4[i]);
  return o;
}

std::optional<TGUID> TGUID::DepuisOctets(const char* AOctets, std::size_t ATaille) {
  if (AOctets == nullptr || ATaille < Taille) return std::nullopt;
  TGUID g;
  g.D1 = qFromLittleEndian<uint32_t>(AOctets);
  g.D2 = qFromLittleEndian<uint16_t>(AOctets + 4);
  g.D3 = qFromLittleEndian<uint16_t>(AOctets + 6);
  for (int i = 0; i < 8; ++i) g.D4[i] = uint8_t(AOctets[8 + i]);
  return g;
}

// XORs the seed into the std::hash value, so QHash and the standard containers use the same hash.
size_t qHash(const TGUID& g, size_t seed) noexcept { return std::hash<TGUID>{}(g) ^ seed; }
