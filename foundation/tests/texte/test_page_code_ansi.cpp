#include "page_code_ansi.h"

#include <QList>

#include <gtest/gtest.h>

QByteArray ExecuterPythonChaines(const QString& AScript, const QByteArray& AEntree);

namespace {

// For each byte, the character Python's cp1252 codec gives, or "-" where it defines none.
const char* const ScriptPage = R"PY(
for b in range(256):
    try:
        print("%04X" % ord(bytes([b]).decode("cp1252")))
    except UnicodeDecodeError:
        print("-")
)PY";

TEST(PageCodeAnsi, LesDeuxCentCinquanteSixOctetsContrePython) {
  const QList<QByteArray> lignes = ExecuterPythonChaines(ScriptPage, {}).trimmed().split('\n');
  ASSERT_EQ(lignes.size(), 256);
  int indefinis = 0;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char16_t c = CaractereAnsi(uint8_t(b));
    if (lignes[b] == "-") {
      // Undefined in the page: the control character of the same value, both ways.
      ++indefinis;
      EXPECT_EQ(c, char16_t(b));
    } else {
      EXPECT_EQ(c, char16_t(lignes[b].toUInt(nullptr, 16)));
    }
    uint8_t retour = 0;
    EXPECT_TRUE(OctetAnsi(c, retour));
    EXPECT_EQ(retour, b);
  }
  EXPECT_EQ(indefinis, 5);
  for (uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(CaractereAnsi(b), char16_t(b));
}

TEST(PageCodeAnsi, TextesDansLesDeuxSens) {
  QByteArray tous(256, '\0');
  for (int b = 0; b < 256; ++b) tous[b] = char(b);
  const QString texte = AnsiVersTexte(tous);
  ASSERT_EQ(texte.size(), 256);
  EXPECT_EQ(TexteVersAnsi(texte), tous);
  // Characters outside the page.
  EXPECT_EQ(TexteVersAnsi(u"Ā\u4E2Da"), QByteArray("??a"));
  // One character outside the basic plane is one '?', not two; a lone surrogate is one too.
  EXPECT_EQ(TexteVersAnsi(u"a\U0001F600b\xD800"), QByteArray("a?b?"));
  uint8_t o;
  EXPECT_FALSE(OctetAnsi(0x0100, o));
  EXPECT_FALSE(OctetAnsi(0x0080, o));  // 0x80 is the euro sign
  EXPECT_TRUE(AnsiVersTexte(nullptr, 4).isEmpty());
}

}  // namespace
