/*
 * Tests that the application-wide input filter restarts the inactivity controller's count. Keys,
 * clicks and pointer moves to a new point push the deadline to the clock plus 60 seconds, but only
 * while the controller runs. Expiry locks once, and with no controller the filter does nothing.
 * The controller reads its time from FMaintenant, so Avancer moves the clock without any waiting.
 */
#include "controleur_activite_utilisateur.h"
#include "persistance_parametres.h"
#include "../../../application/tests/controleur_essai.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A shown, active window and a controller of 60 seconds on a clock the test moves.
class ControleurActivite_ : public ::testing::Test {
 protected:
  void SetUp() override {
    FFenetre.resize(200, 100);
    FSaisie = new QLineEdit(&FFenetre);
    FFenetre.show();
    FFenetre.activateWindow();
    // Mouse moves reach the controller together with whether the application is active, so the
    // window is made active before each test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&FFenetre));
    FSaisie->setFocus();
    FControleur = TRef<TControleurEssai>(
        Creer<TControleurEssai>(TRef<IPersistanceParametresApplicatif>(), 60, [this] { return FMaintenant; }));
  }
  // Moves the clock on; the deadline the controller would give for a count restarted now.
  QDateTime Avancer(int ASecondes) {
    FMaintenant = FMaintenant.addSecs(ASecondes);
    return FMaintenant.addSecs(60);
  }
  QDateTime FMaintenant{QDate(2024, 3, 1), QTime(8, 0)};
  QWidget FFenetre;
  QLineEdit* FSaisie = nullptr;
  TRef<TControleurEssai> FControleur;
};

TEST_F(ControleurActivite_, KeysAndClicksRestartTheCountWhileWatching) {
  const QDateTime creation = FControleur->GetEcheance();
  Avancer(5);
  QTest::keyClick(FSaisie, Qt::Key_A);
  EXPECT_EQ(FControleur->GetEcheance(), creation);  // stopped: a key changes nothing

  FControleur->Demarrer();
  Avancer(20);
  QTest::keyClick(FSaisie, Qt::Key_B);
  // Worked: 08:00 plus 5 and 20 seconds is 08:00:25, so the key sets the deadline to 08:01:25.
  EXPECT_EQ(FControleur->GetEcheance(), FMaintenant.addSecs(60));
  Avancer(20);
  QTest::mouseClick(FSaisie, Qt::LeftButton);
  EXPECT_EQ(FControleur->GetEcheance(), FMaintenant.addSecs(60));
}

TEST_F(ControleurActivite_, MouseMoveCountsOnlyWhenThePointerMoved) {
  QWindow* fenetre = FFenetre.windowHandle();
  ASSERT_TRUE(fenetre);
  FControleur->Demarrer();
  Avancer(1);
  // At 08:00:01 the first move sets 08:01:01. The same point at 08:00:11 leaves it there, and a
  // new point at 08:00:21 moves it to 08:01:21.
  QTest::mouseMove(fenetre, QPoint(10, 10));
  const QDateTime apresPremier = FMaintenant.addSecs(60);
  EXPECT_EQ(FControleur->GetEcheance(), apresPremier);
  Avancer(10);
  QTest::mouseMove(fenetre, QPoint(10, 10));
  EXPECT_EQ(FControleur->GetEcheance(), apresPremier);
  Avancer(10);
  QTest::mouseMove(fenetre, QPoint(30, 15));
  EXPECT_EQ(FControleur->GetEcheance(), FMaintenant.addSecs(60));
}

TEST_F(ControleurActivite_, ExpiryLocksOnceAndStopsUntilStartedAgain) {
  FControleur->SetDelai(1);
  FControleur->Demarrer();
  // The timer's own tick (one second of real time, awaited without asserting any duration).
  EXPECT_TRUE(QTest::qWaitFor([&] { return FControleur->Verrouillages > 0; }, 30000));
  EXPECT_EQ(FControleur->Verrouillages, 1);
  EXPECT_FALSE(FControleur->EstActif());
  // Once locked, the controller is stopped, so a later key leaves both the deadline and the lock
  // count unchanged.
  const QDateTime echeance = FControleur->GetEcheance();
  Avancer(5);
  QTest::keyClick(FSaisie, Qt::Key_C);
  EXPECT_EQ(FControleur->GetEcheance(), echeance);
  EXPECT_EQ(FControleur->Verrouillages, 1);
  FControleur->Demarrer();
  EXPECT_TRUE(FControleur->EstActif());
}

TEST_F(ControleurActivite_, NoWatchOnceTheControllerIsGone) {
  // After Vider the controller is no longer current, which is what the key below exercises.
  FControleur.Vider();
  EXPECT_EQ(TControleurActiviteUtilisateur::Courant(), nullptr);
  QTest::keyClick(FSaisie, Qt::Key_D);  // the filter finds no controller
  SUCCEED();
}

}  // namespace
