// The start-up routing of the text loaders: with the French module installed beside the program,
// the start loads it and routes LireChaine to the dictionary; it runs once.

#include "changement_de_langue.h"
#include "hooks_traduction.h"
#include "traduction.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ChargeurTraduction, DemarrageAvecLeModuleFrancais) {
  QTemporaryDir dossier;
  ASSERT_TRUE(dossier.isValid());
  const QByteArray ancien = qgetenv("ORB_REPERTOIRE_LANGUES");
  const bool avait = qEnvironmentVariableIsSet("ORB_REPERTOIRE_LANGUES");
  qputenv("ORB_REPERTOIRE_LANGUES", dossier.path().toUtf8());
  TChangementDeLangue::OublierConfiguration();
  TSingletonDictionnaireTraductions::Finaliser();
  TSingletonDictionnaireTraductions::Reouvrir();
  ASSERT_TRUE(InstallerModuleFrancais(dossier.path()));

  ASSERT_EQ(EtatTraduction(), TypeEtatTraduction::ET_NonInitialise);
  InitialiserTraduction();
  EXPECT_EQ(EtatTraduction(), TypeEtatTraduction::ET_Route);
  EXPECT_EQ(LireChaine(SRangeError), QStringLiteral("Erreur de vérification d'étendue"));
  EXPECT_NO_THROW(VerifierTraductionChargee());
  std::function<void()> crochet;
  ChainerVerificationTraduction(crochet);
  EXPECT_NO_THROW(crochet());
  // A second start-up does nothing.
  InitialiserTraduction();
  EXPECT_EQ(EtatTraduction(), TypeEtatTraduction::ET_Route);

  RouterChainesRessources(false);
  TSingletonDictionnaireTraductions::Finaliser();
  // Without an operational dictionary the chained check stops the start with its message.
  try {
    crochet();
    ADD_FAILURE();
  } catch (const EExceptionTraductionAbsente& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Installation incorrecte : impossible de charger le module de ressources."));
  }
  TSingletonDictionnaireTraductions::Reouvrir();
  TModulesRessources::Finaliser();
  TChangementDeLangue::OublierConfiguration();
  if (avait) qputenv("ORB_REPERTOIRE_LANGUES", ancien);
  else qunsetenv("ORB_REPERTOIRE_LANGUES");
}
