// The test binaries' printers of Qt texts (testsupport/impression_qt_essai.h, in every test source
// without being included): a failure names the texts compared, not their bytes.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(ImpressionTextes, TextesEtListesEnClair) {
  EXPECT_EQ(::testing::PrintToString(QStringLiteral("Réglé à 5 €")), "\"Réglé à 5 €\"");
  EXPECT_EQ(::testing::PrintToString(QString()), "\"\"");
  EXPECT_EQ(::testing::PrintToString(QStringList{QStringLiteral("un"), QStringLiteral("deux")}),
            "{ \"un\", \"deux\" }");
  EXPECT_EQ(::testing::PrintToString(QStringList()), "{}");
  // As a failure shows them.
  const ::testing::AssertionResult r = ::testing::internal::EqHelper::Compare(
      "a", "b", QStringList{QStringLiteral("é")}, QStringList{QStringLiteral("è")});
  EXPECT_NE(std::string(r.message()).find("{ \"é\" }"), std::string::npos) << r.message();
}

}  // namespace
