/*
 * Tests the test runner. Each test body is run and its outcome is classed as a pass, a failed
 * check, an error or an unwritten test. The SurErreur callback fires once here, for the one error.
 * ListeEchecs names every test that did not pass, joining its ancestors and its name with dots,
 * and SelectionnerEchecs then checks some of them for another run.
 */
#include "executeur_tests.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ExecuteurTests, IssuesEtSelectionDesEchecs) {
  TExecuteurTestsVelmora e;
  const QStringList ancetres{QStringLiteral("Tests"), QStringLiteral("TTestServicesBaseUtilisateurs")};
  auto test = [&](const char* ANom, std::function<void()> ACorps) {
    TypeTestVelmora t;
    t.Nom = QString::fromUtf8(ANom);
    t.Ancetres = ancetres;
    t.Corps = std::move(ACorps);
    e.Tests.push_back(t);
  };
  test("TestBon", [] {});
  test("TestFaux", [] { VerifierVelmora(false, QStringLiteral("non")); });
  test("TestErreur", [] { throw Exception(QStringLiteral("panne")); });
  test("TestAEcrire", [] { throw ETestNonImplemente(QStringLiteral("à écrire")); });
  test("TestRefus", [] {
    // VerifierRefusVelmora passes when the call throws and fails with the given message when the
    // call returns; the first call passes and the second gives the message checked below.
    VerifierRefusVelmora([] { throw std::runtime_error("doublon"); }, QStringLiteral("doublon accepté"));
    VerifierRefusVelmora([] {}, QStringLiteral("doublon non autorisé sur le nom"));
  });
  int erreurs = 0;
  e.SurErreur = [&](const TypeTestVelmora&) { ++erreurs; };
  e.Executer();
  EXPECT_EQ(erreurs, 1);  // the unwritten test is not handed on
  EXPECT_EQ(e.Tests[4].Issue, TypeIssueTestVelmora::Echec);
  EXPECT_EQ(e.Tests[4].Message, QStringLiteral("doublon non autorisé sur le nom"));
  EXPECT_EQ(e.ListeEchecs(), (QStringList{QStringLiteral("Tests.TTestServicesBaseUtilisateurs.TestFaux"),
                                          QStringLiteral("Tests.TTestServicesBaseUtilisateurs.TestErreur"),
                                          QStringLiteral("Tests.TTestServicesBaseUtilisateurs.TestAEcrire"),
                                          QStringLiteral("Tests.TTestServicesBaseUtilisateurs.TestRefus")}));
  e.SelectionnerEchecs();
  std::vector<bool> coches;
  for (const auto& t : e.Tests) coches.push_back(t.Coche);
  // The unwritten test is listed as a failure but is not checked for a rerun.
  EXPECT_EQ(coches, (std::vector<bool>{false, true, true, false, true}));
}

}  // namespace
