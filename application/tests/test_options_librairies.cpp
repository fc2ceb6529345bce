/*
 * Tests the libraries option record, its declaration table and wrapper, and the assertion
 * interceptor. TModeAssertion sets the global assertion mode for a test's scope and, on
 * destruction, restores it, removes any installed interceptor and clears the dialog, so every
 * Assertions test starts from the same state. The checks cover the defaults, that each of the 18
 * declared options reaches its own field, the dialog texts built from message, path and line, and
 * how the interceptor behaves in standard mode, in dialog mode with disabling, and once removed.
 */
#include "exceptions.h"
#include "options_librairies.h"

#include <gtest/gtest.h>

namespace {
// Puts the mode, the dialog and the interceptor back as they were.
struct TModeAssertion {
  // The old mode is read in the initialiser, before the body overwrites it.
  explicit TModeAssertion(TypeOptionAssert AMode) : FAncien(OptionsLibrairies().assertions.asm_int_3) {
    OptionsLibrairies().assertions.asm_int_3 = AMode;
  }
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
  ASSERT_EQ(DeclarationsOptionsLibrairies().size(), 18u);
  // The declaration order is fixed: entry 7 must be the assertion mode.
  EXPECT_STREQ(DeclarationsOptionsLibrairies()[7].Nom, "assertions.asm_int_3");
}

// The table binds every field of the record: each option reaches its own field and no other.
TEST(OptionsLibrairies, WrapperBindsEveryFieldOfTheRecord) {
  // Valider writes into the global record, so it is copied here and put back at the end.
  const TypeOptionsLibrairies avant = OptionsLibrairies();
  TOptionsWrapperLibrairies w;
  EXPECT_EQ(w.FNomOptions, QStringLiteral("Options Librairies"));
  w.Initialiser();
  ASSERT_EQ(w.NbOptions(), 18);
  for (int i = 0; i < w.NbOptions(); ++i) {
    EXPECT_TRUE(w.EstValeurParDefaut(i)) << w.StrIdentifiant(i).toStdString();
    if (w.StrIdentifiant(i) == QLatin1String("assertions.asm_int_3")) {
      EXPECT_EQ(w.StrType(i), QStringLiteral("TypeOptionAssert"));
      EXPECT_EQ(w.StrValeur(i), QStringLiteral("cAssertAsmInt3"));
    }
  }
  // Set every option to a value other than its default through the tree, then into the record.
  for (const TypeDeclOption& d : DeclarationsOptionsLibrairies()) {
    const QString nom = QString::fromUtf8(d.Nom);
    const TypeValeurProp v = w.FValeurOptions.GetAvecException(nom);
    switch (v.TypeProp()) {
      case tvBoolean: w.FValeurOptions.Affecter(nom, !v.AsBoolean()); break;
      // Integers become 2, or 0 if already 2: profondeurpileappels goes from -1 to 2, and
      // asm_int_3, read as an integer, goes to 2, which is cAssertDialogue.
      case tvInteger: w.FValeurOptions.Affecter(nom, int32_t(v.AsInteger() == 2 ? 0 : 2)); break;
      // Cardinals go up by one: TaillePaquetsFlux 64 becomes 65.
      case tvCardinal: w.FValeurOptions.Affecter(nom, uint32_t(v.AsCardinal() + 1)); break;
      default: ADD_FAILURE() << d.Nom;
    }
  }
  // Copies the tree's values into the global record.
  w.Valider();
  const TypeOptionsLibrairies& o = OptionsLibrairies();
  // Every boolean must now be true, which proves each was false by default and reached only its
  // own field.
  EXPECT_TRUE(o.debug && o.trace.actif && o.xi.debugxi && o.xi.decalagenumeros && o.xi.verifximodifie &&
              o.xi.verifindexes && o.xi.IgnoreCheckCurrent && o.netbase.affichageTrace &&
              o.netbase.verificationpostlecture && o.database.coutVerificateurs && o.resultatbase.tracer &&
              o.resultatbase.tracerpileappel && o.serveurhttp.TracesThreadEcoute &&
              o.GestionTransfertFlux.CalculEmpreinteFluxComplet);
  EXPECT_EQ(o.assertions.asm_int_3, cAssertDialogue);
  EXPECT_EQ(o.resultatbase.profondeurpileappels, 2);
  EXPECT_EQ(o.reseau.TaillePaquetsFlux, 65u);
  EXPECT_EQ(o.reseau.TraceChargementBase, 1u);
  OptionsLibrairies() = avant;
}

TEST(Assertions, DialogTexts) {
  struct Cas {
    QString Message;
    QString Titre;
    QString FinTexte;
  };
  const Cas cas[] = {
      {QString(), QStringLiteral("Assertion non valide : x.cpp (ligne 12)"), QStringLiteral("(Aucun message)")},
      {QStringLiteral("Echec de l'assertion"), QStringLiteral("Echec de l'assertion"), QStringLiteral("Echec de l'assertion")},
      {QStringLiteral("liste vide"), QStringLiteral("Assertion non valide : liste vide"), QStringLiteral("liste vide")},
  };
  for (const Cas& c : cas) {
    // The title and text carry only the file name x.cpp; the question carries the full path. An
    // empty message gives a title of file and line and a text ending "(Aucun message)".
    const TypeTextesAssertion t = TextesAssertion(c.Message, QStringLiteral("/src/lib/x.cpp"), 12);
    EXPECT_EQ(t.Titre, c.Titre);
    EXPECT_EQ(t.Texte, QStringLiteral("x.cpp (ligne 12)\r\n\r\n") + c.FinTexte);
    EXPECT_EQ(t.Question, QStringLiteral("Etes vous certains de vouloir désactiver cette assertion ?\r\n\r\n"
                                         "/src/lib/x.cpp\r\nLigne : 12"));
  }
}

TEST(Assertions, StandardModeRaisesThroughThePreviousHandler) {
  TModeAssertion mode(cAssertStd);
  InstallerIntercepteurAssertion();
  EXPECT_TRUE(IntercepteurAssertionInstalle());
  // In standard mode a failed assertion throws EAssertionFailed.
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
    // Returning 2 disables this assertion for its place.
    return 2;  // disable it
  });
  for (int i = 0; i < 3; ++i) ORB_ASSERT(false, QStringLiteral("désactivable"));
  // Three failures at one place ask once: after the first answer that place is disabled.
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(titre, QStringLiteral("Assertion non valide : désactivable"));
  // Another place still asks.
  ORB_ASSERT(false, QStringLiteral("ailleurs"));
  EXPECT_EQ(questions, 2);
  // Reinstalling empties the disabled set.
  RetirerIntercepteurAssertion();
  InstallerIntercepteurAssertion();
  for (int i = 0; i < 2; ++i) ORB_ASSERT(false, QStringLiteral("désactivable"));
  // After reinstalling, the same place asks again, but only once for two failures.
  EXPECT_EQ(questions, 3);
}

TEST(Assertions, RemovalPutsThePreviousHandlerBack) {
  TModeAssertion mode(cAssertDialogue);
  int appelsPropre = 0;
  // The previous handler is returned so it can be restored at the end.
  auto ancien = DefinirGestionnaireAssertion(
      [&](const QString&, const QString&, int, const QString&) { ++appelsPropre; });
  InstallerIntercepteurAssertion();
  RetirerIntercepteurAssertion();
  ORB_ASSERT(false, QStringLiteral("x"));
  // After removal the failure reaches the handler set before installing, once.
  EXPECT_EQ(appelsPropre, 1);
  DefinirGestionnaireAssertion(ancien);
}
