/*
 * Converts between Windows-1252 bytes and UTF-16 text one unit at a time. CaractereAnsi and
 * OctetAnsi map one byte or character, using the 32-entry table for 0x80..0x9F and Latin-1 for
 * everything else. The string functions apply them over a whole buffer.
 */
#include "page_code_ansi.h"

namespace {
// 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t Table80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

char16_t CaractereAnsi(uint8_t AOctet) {
  if (AOctet >= 0x80 && AOctet < 0xA0) return Table80[AOctet - 0x80];
  return char16_t(AOctet);
}

bool OctetAnsi(char16_t ACaractere, uint8_t& AOctet) {
  // Below 0x80 and from 0xA0 to 0xFF a character's value is its byte, so 'é' (U+00E9) gives 0xE9.
  // Only the remaining characters go through the linear search of the table.
  if (ACaractere < 0x80 || (ACaractere >= 0xA0 && ACaractere <= 0xFF)) {
    AOctet = uint8_t(ACaractere);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (Table80[i] == ACaractere) {
      AOctet = uint8_t(0x80 + i);
      return true;
    }
  }
  return false;
}

QString AnsiVersTexte(const char* AOctets, int ATaille) {
  QString t;
  if (!AOctets || ATaille <= 0) return t;
  // Each byte gives exactly one UTF-16 unit, so the text is sized to the byte count up front and
  // filled in place.
  t.resize(ATaille);
  for (int i = 0; i < ATaille; ++i) t[i] = QChar(CaractereAnsi(uint8_t(AOctets[i])));
  return t;
}

QString AnsiVersTexte(const QByteArray& AOctets) { return AnsiVersTexte(AOctets.constData(), int(AOctets.size())); }

QByteArray TexteVersAnsi(QStringView ATexte) {
  QByteArray o;
  o.reserve(ATexte.size());
  for (qsizetype i = 0; i < ATexte.size(); ++i) {
    // A character outside the basic plane (a surrogate pair) becomes one '?', as does any other
    // character the page lacks.
    if (ATexte[i].isHighSurrogate() && i + 1 < ATexte.size() && ATexte[i + 1].isLowSurrogate()) ++i;
    uint8_t b;
    o.append(OctetAnsi(ATexte[i].unicode(), b) ? char(b) : '?');
  }
  return o;
}
