#include "random_mot.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomMot, LongueursEtLettres) {
  std::mt19937 g(12345);
  for (int i = 0; i < 2000; ++i) {
    const QString mot = TRandomMot::GetMot(10, 0, g);
    ASSERT_FALSE(mot.isEmpty());
    ASSERT_LE(mot.size(), 10) << mot.toStdString();
    for (QChar c : mot) ASSERT_TRUE(c >= u'a' && c <= u'z');
    const QString lettre = TRandomMot::GetMot(1, 0, g);
    ASSERT_EQ(lettre.size(), 1);
    ASSERT_TRUE(lettre[0] >= u'a' && lettre[0] <= u'z');
  }
}

TEST(RandomMot, HSeulementEnTete) {
  // "h" as a piece opens a word only; inside a word it comes only with "ch".
  std::mt19937 g(7);
  for (int i = 0; i < 3000; ++i) {
    const QString mot = TRandomMot::GetMot(0, 0, g);
    for (int p = 1; p < mot.size(); ++p)
      if (mot[p] == u'h') {
        ASSERT_EQ(mot[p - 1], u'c') << mot.toStdString();
      }
  }
}

TEST(RandomMot, GraineFixeMotFixeEtBornes) {
  std::mt19937 a(2026), b(2026);
  EXPECT_EQ(TRandomMot::GetMot(10, 0, a), TRandomMot::GetMot(10, 0, b));
  std::mt19937 g(3);
  for (int i = 0; i < 500; ++i) {
    const QString mot = TRandomMot::GetMot(0, 8, g);
    ASSERT_GT(mot.size(), 8);
  }
  // Bounds that allow no length do not draw for ever.
  EXPECT_LE(TRandomMot::GetMot(5, 5, g).size(), 5);
}

}  // namespace
