/*
 * Tests the library options and the assertion handling: the option defaults and their declaration
 * table, the dialog texts built for a failed assertion, and how the assertion interceptor behaves
 * in each mode. TModeAssertion sets the assertion mode for one test. On leaving scope it restores
 * the old mode, removes the interceptor and clears the dialog hook, so each test leaves these
 * process-wide settings as it found them.
 */
#include "exceptions.h"
#include "options_librairies.h"

#include <gtest/gtest.h>

namespace {
// Puts the mode, the dialog and the interceptor back as they were.
struct TModeAssertion {
  // Saves the current mode before overwriting it, so the destructor puts back whatever the
  // defaults or an earlier test had set.
  explicit TModeAssertion(TypeOptionAssert AMode) : FAncien(OptionsLibrairies().assertions.asm_int_3) {
    OptionsLibrairies().assertions.asm_int_3 = AMode;
  }
  // Runs at scope end even when an ASSERT returns early from the test, so the interceptor and the
  // dialog hook never leak into the next test.
  ~TModeAssertion() {
    OptionsLibrairies().assertions.asm_int_3 = FAncien;
    RetirerIntercepteurAssertion();
    DefinirBoiteAssertion(nullptr);
  }
  TypeOptionAssert FAncien;
};
}  // namespace

TEST(OptionsLibrairies, DefaultsAndDeclarations) {
  const TypeOptionsLibrairies defaut;
  EXPECT_FALSE(defaut.debug);
  EXPECT_EQ(defaut.assertions.asm_int_3, cAssertAsmInt3);
  EXPECT_EQ(defaut.resultatbase.profondeurpileappels, -1);
  EXPECT_EQ(defaut.reseau.TaillePaquetsFlux, 64u);
  // The table must hold exactly 18 declarations; entry 7 is checked by name, so reordering the
  // table breaks this test.
  ASSERT_EQ(DeclarationsOptionsLibrairies().size(), 18u);
  EXPECT_STREQ(DeclarationsOptionsLibrairies()[7].Nom, "assertions.asm_int_3");
}

TEST(Assertions, DialogTexts) {
  struct Cas {
    QString Message;
    QString Titre;
    QString FinTexte;
  };
  // An empty message gives a title made of the file's base name and line, and a text ending in the
  // no-message marker. A message equal to the standard failure text is the title unchanged. Any
  // other message follows the title prefix.
  const Cas cas[] = {
      {QString(), QStringLiteral("Assertion non valide : x.cpp (ligne 12)"), QStringLiteral("(Aucun message)")},
      {QStringLiteral("Echec de l'assertion"), QStringLiteral("Echec de l'assertion"), QStringLiteral("Echec de l'assertion")},
      {QStringLiteral("liste vide"), QStringLiteral("Assertion non valide : liste vide"), QStringLiteral("liste vide")},
  };
  for (const Cas& c : cas) {
    const TypeTextesAssertion t = TextesAssertion(c.Message, QStringLiteral("/src/lib/x.cpp"), 12);
    EXPECT_EQ(t.Titre, c.Titre);
    // In every case the text starts with the base name ("x.cpp" from "/src/lib/x.cpp") and the
    // line, while the question below keeps the full path.
    EXPECT_EQ(t.Texte, QStringLiteral("x.cpp (ligne 12)\r\n\r\n") + c.FinTexte);
    EXPECT_EQ(t.Question, QStringLiteral("Etes vous certains de vouloir désactiver cette assertion ?\r\n\r\n"
                                         "/src/lib/x.cpp\r\nLigne : 12"));
  }
}

TEST(Assertions, StandardModeRaisesThroughThePreviousHandler) {
  TModeAssertion mode(cAssertStd);
  InstallerIntercepteurAssertion();
  EXPECT_TRUE(IntercepteurAssertionInstalle());
  // In standard mode a false condition throws EAssertionFailed; the true one on the next line must
  // not throw.
  EXPECT_THROW(ORB_ASSERT(false, QStringLiteral("règle")), EAssertionFailed);
  ORB_ASSERT(true, QStringLiteral("jamais"));
}

TEST(Assertions, DialogModeDisabledAssertionIsSilentAfterwards) {
  TModeAssertion mode(cAssertDialogue);
  InstallerIntercepteurAssertion();
  int questions = 0;
  QString titre;
  DefinirBoiteAssertion([&](const QString& ATitre, const QString&, const QString&) {
    ++questions;
    titre = ATitre;
    // Answering 2 disables this assertion, so the two later passes of the loop must not call the
    // box again (one question in all).
    return 2;  // disable it
  });
  for (int i = 0; i < 3; ++i) ORB_ASSERT(false, QStringLiteral("désactivable"));
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(titre, QStringLiteral("Assertion non valide : désactivable"));
  // Another place still asks.
  ORB_ASSERT(false, QStringLiteral("ailleurs"));
  // The count reaches 2: disabling the loop's assertion did not silence this other one.
  EXPECT_EQ(questions, 2);
  // Reinstalling empties the disabled set.
  RetirerIntercepteurAssertion();
  InstallerIntercepteurAssertion();
  for (int i = 0; i < 2; ++i) ORB_ASSERT(false, QStringLiteral("désactivable"));
  // After reinstalling, the loop asks once more (count 3), and its answer of 2 disables the
  // assertion again for the second pass.
  EXPECT_EQ(questions, 3);
}

TEST(Assertions, RemovalPutsThePreviousHandlerBack) {
  TModeAssertion mode(cAssertDialogue);
  int appelsPropre = 0;
  // The returned handler is the one replaced; it is put back at the end so later tests see the
  // usual handler.
  auto ancien = DefinirGestionnaireAssertion(
      [&](const QString&, const QString&, int, const QString&) { ++appelsPropre; });
  InstallerIntercepteurAssertion();
  RetirerIntercepteurAssertion();
  // With the interceptor removed, the failure reaches the handler set above directly, so it is
  // called exactly once.
  ORB_ASSERT(false, QStringLiteral("x"));
  EXPECT_EQ(appelsPropre, 1);
  DefinirGestionnaireAssertion(ancien);
}
