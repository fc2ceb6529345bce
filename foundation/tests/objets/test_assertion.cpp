#include "assertion.h"
#include "exceptions.h"
#include "liste_valeurs.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

struct TEchec {
  QString Message;
  QString Fichier;
  int Ligne = 0;
};
std::vector<TEchec> GEchecs;

void Enregistrer(const QString& AMessage, const char* AFichier, int ALigne) {
  GEchecs.push_back({AMessage, QString::fromUtf8(AFichier), ALigne});
}

void Lever(const QString& AMessage, const char* AFichier, int ALigne) {
  Enregistrer(AMessage, AFichier, ALigne);
  throw EAssertionFailed(AMessage);
}

// A handler that fails a check of its own.
void Reentrant(const QString& AMessage, const char* AFichier, int ALigne) {
  Enregistrer(AMessage, AFichier, ALigne);
  ORB_VERIFIER(false, "dans le gestionnaire");
}

// Installs a handler for one test and puts the previous one back.
class Verifications : public ::testing::Test {
 protected:
  void SetUp() override { GEchecs.clear(); }
  void TearDown() override { DefinirGestionnaireVerification(FPrecedent); }
  void Installer(TypeGestionnaireVerification AGestionnaire) { DefinirGestionnaireVerification(AGestionnaire); }
  TypeGestionnaireVerification FPrecedent = GestionnaireVerification();
};

TEST_F(Verifications, UnEchecVaAuGestionnaireAvecSonLieu) {
  Installer(&Enregistrer);
  int evaluations = 0;
  ORB_VERIFIER(++evaluations > 0, "jamais");
  const int ligne = __LINE__ + 1;
  ORB_VERIFIER(++evaluations < 0, "règle enfreinte");
  EXPECT_EQ(evaluations, 2) << "the condition is evaluated once, in every build";
  ASSERT_EQ(GEchecs.size(), 1u);
  EXPECT_EQ(GEchecs[0].Message, QStringLiteral("règle enfreinte"));
  EXPECT_TRUE(GEchecs[0].Fichier.endsWith(QStringLiteral("test_assertion.cpp")));
  EXPECT_EQ(GEchecs[0].Ligne, ligne);
}

TEST_F(Verifications, LesControlesDesConteneursPassentParLeGestionnaire) {
  // A handler that raises stops the operation before it touches what lies out of range.
  Installer(&Lever);
  TypeListeInteger liste;
  liste.Append(1);
  EXPECT_THROW(liste.MovePos(0, 3), EAssertionFailed);
  EXPECT_THROW(liste.Delete(-3), EAssertionFailed);
  EXPECT_EQ(GEchecs.size(), 2u);
  EXPECT_EQ(liste.Count(), 1);
}

TEST_F(Verifications, UnEchecDansLeGestionnaireEstSeulementJournalise) {
  Installer(&Reentrant);
  ORB_VERIFIER(false, "premier");
  ASSERT_EQ(GEchecs.size(), 1u);
  EXPECT_EQ(GEchecs[0].Message, QStringLiteral("premier"));
  // The guard is released, also when the handler raises.
  Installer(&Lever);
  EXPECT_THROW(ORB_VERIFIER(false, "levé"), EAssertionFailed);
  EXPECT_THROW(ORB_VERIFIER(false, "encore"), EAssertionFailed);
  EXPECT_EQ(GEchecs.size(), 3u);
}

TEST_F(Verifications, ParDefautCommeAssert) {
  EXPECT_EQ(DefinirGestionnaireVerification(&Enregistrer), &GestionnaireVerificationParDefaut);
  EXPECT_EQ(DefinirGestionnaireVerification(nullptr), &Enregistrer);
  EXPECT_EQ(GestionnaireVerification(), &GestionnaireVerificationParDefaut);
#ifdef NDEBUG
  // A release build writes the failure to the log and goes on.
  ORB_VERIFIER(false, "journalisé");
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ORB_VERIFIER(false, "arrêt"), "arrêt");
#endif
}

}  // namespace
