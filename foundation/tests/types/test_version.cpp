/*
 * Checks TypeVersion. Versions compare their Numeros lists number by number, a shorter list that
 * is a prefix of the other is smaller, and the application name is ignored. The tests also check
 * that all six comparison operators agree, that text rendering honours a separator and a starting
 * index, and that a version can be built from an array or by truncating or zero-padding another.
 */
#include "version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, ComparaisonNumeroParNumeroUnPrefixeEtantInferieur) {
  struct TCas {
    TypeVersion A, B;
    int Attendu;
  };
  // {10, 0} sorts below {10, 0, 0} even though the extra number is zero, and the empty version
  // sorts below {0}.
  const TCas cas[] = {
      {{10, 0}, {10, 0, 0}, -1},
      {{9}, {10}, -1},
      {{10, 1}, {10, 0, 5}, 1},
      {{2, 255}, {3}, -1},
      {{}, {0}, -1},
      {{}, {}, 0},
      {TypeVersion({1, 2}, "A"), TypeVersion({1, 2}, "B"), 0},  // the name never counts
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.A.EnChaine().toStdString() + " / " + c.B.EnChaine().toStdString());
    EXPECT_EQ(TypeVersion::ComparerNumeros(c.A, c.B), c.Attendu);
    EXPECT_EQ(c.B.Comparer(c.A), -c.Attendu);
    EXPECT_EQ(c.A == c.B, c.Attendu == 0);
    EXPECT_EQ(c.A != c.B, c.Attendu != 0);
    EXPECT_EQ(c.A < c.B, c.Attendu < 0);
    EXPECT_EQ(c.A <= c.B, c.Attendu <= 0);
    EXPECT_EQ(c.A > c.B, c.Attendu > 0);
    EXPECT_EQ(c.A >= c.B, c.Attendu >= 0);
  }
}

TEST(Version, TexteEtVersionMajeure) {
  const TypeVersion v({10, 0, 3}, "Contrôleur Ob");
  EXPECT_EQ(TypeVersion({10, 0}).EnChaine("."), "10.0");
  EXPECT_EQ(v.EnChaine(), "10.0.3");
  // The second argument is the index of the first number kept; an index at or past the end gives
  // an empty string, and a negative one gives the whole version.
  EXPECT_EQ(v.EnChaine("-", 1), "0-3");
  EXPECT_EQ(v.EnChaine(".", 2), "3");
  EXPECT_EQ(v.EnChaine(".", 3), "");
  EXPECT_EQ(v.EnChaine(".", 99), "");
  EXPECT_EQ(v.EnChaine(".", -5), "10.0.3");
  EXPECT_EQ(TypeVersion({255, 7}).EnChaine(""), "2557");
  EXPECT_EQ(v.VersionMajeure(), 10);
  EXPECT_EQ(TypeVersion().VersionMajeure(), 0);
}

TEST(Version, CreationDepuisUneAutreVersion) {
  const uint8_t nombres[] = {4, 5, 6};
  const TypeVersion v = TypeVersion::Create(nombres, "App");
  EXPECT_EQ(v.Numeros, (std::vector<uint8_t>{4, 5, 6}));
  const TypeVersion courte = TypeVersion::Create(v, 2);
  EXPECT_EQ(courte.Numeros, (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(courte.NomApplication, "App");
  // Asking for more numbers than exist pads with zeros, a count of 0 or less gives an empty list,
  // and the name is kept.
  EXPECT_EQ(TypeVersion::Create(v, 5).Numeros, (std::vector<uint8_t>{4, 5, 6, 0, 0}));
  EXPECT_TRUE(TypeVersion::Create(v, 0).Numeros.empty());
  EXPECT_TRUE(TypeVersion::Create(v, -1).Numeros.empty());
  EXPECT_EQ(TypeVersion::Create({1, 2}, "X").EnChaine(), "1.2");
}

}  // namespace
