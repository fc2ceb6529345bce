#include "assertion.h"
#include "exceptions.h"
#include "liste_valeurs.h"
#include "options_librairies.h"

#include <gtest/gtest.h>

// The libraries' own checks reach the application's assertion handler, and so its interceptor.
TEST(Assertions, LesControlesDesBibliothequesPassentParLIntercepteur) {
  const TypeOptionAssert ancien = OptionsLibrairies().assertions.asm_int_3;
  TypeListeInteger liste;
  liste.Append(1);
  // Before the interceptor: the standard handler raises.
  EXPECT_THROW(liste.MovePos(0, 3), EAssertionFailed);
  OptionsLibrairies().assertions.asm_int_3 = cAssertDialogue;
  InstallerIntercepteurAssertion();
  int questions = 0;
  DefinirBoiteAssertion([&](const QString&, const QString&, const QString&) {
    ++questions;
    return 2;  // disable it
  });
  for (int i = 0; i < 3; ++i) ORB_VERIFIER(false, "règle de la bibliothèque");
  EXPECT_EQ(questions, 1);
  OptionsLibrairies().assertions.asm_int_3 = cAssertStd;
  EXPECT_THROW(liste.MovePos(0, 3), EAssertionFailed);
  OptionsLibrairies().assertions.asm_int_3 = ancien;
  RetirerIntercepteurAssertion();
  DefinirBoiteAssertion(nullptr);
}
