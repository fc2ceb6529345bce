/*
 * Tests the GUID value type: compile-time parsing of braced text, round trips through text and
 * 16-byte forms, and rejection of malformed text.
 */
#include "guid.h"

#include <gtest/gtest.h>

TEST(TGUID, TexteEtOctetsDansLaDispositionDuReseau) {
  constexpr TGUID g = TGUID::Depuis("{9F05F894-1D75-4419-9290-49726A62FAA8}");
  static_assert(g.D1 == 0x9F05F894u && g.D2 == 0x1D75 && g.D3 == 0x4419 && g.D4[0] == 0x92 && g.D4[7] == 0xA8);
  EXPECT_EQ(g.VersTexte(), QStringLiteral("{9F05F894-1D75-4419-9290-49726A62FAA8}"));
  // The first three fields are stored low byte first, D1 0x9F05F894 as 94 f8 05 9f and D2 0x1D75
  // as 75 1d, while the last eight bytes keep text order.
  EXPECT_EQ(g.VersOctets().toHex(), QByteArray("94f8059f751d19449290" "49726a62faa8"));
  EXPECT_EQ(TGUID::DepuisOctets(g.VersOctets().constData(), 16), g);
  // Fewer than 16 bytes gives a result that tests false.
  EXPECT_FALSE(TGUID::DepuisOctets(g.VersOctets().constData(), 15));
  // Lowercase hex digits are accepted and give the same value.
  EXPECT_EQ(TGUID::Lire(QStringLiteral("{9f05f894-1d75-4419-9290-49726a62faa8}")), g);
}

TEST(TGUID, TextesMalFormesRefuses) {
  // Rejected: empty text, no braces, one digit short, a wrong separator, a non-hex digit, and
  // trailing text.
  for (const char* t : {"", "9F05F894-1D75-4419-9290-49726A62FAA8", "{9F05F894-1D75-4419-9290-49726A62FAA}",
                        "{9F05F894+1D75-4419-9290-49726A62FAA8}", "{9G05F894-1D75-4419-9290-49726A62FAA8}",
                        "{9F05F894-1D75-4419-9290-49726A62FAA8}x"})
    EXPECT_FALSE(TGUID::Lire(QString::fromLatin1(t))) << t;
}
