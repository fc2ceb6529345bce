/*
 * Tests FermerFenetresModales against a shown main window. With nothing else open it answers
 * false. A shown secondary dialog and a hidden AttenteReponseServeur dialog end Rejected.
 * FicheProfile and a hidden unnamed dialog keep their results, a plain QWindow is closed, and a
 * modal dialog's exec ends with Rejected.
 */
#include "fenetres_modales.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FermerFenetresModales_ : public ::testing::Test {
 protected:
  void SetUp() override {
    FPrincipale.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FPrincipale));
  }
  QMainWindow FPrincipale;
};

TEST_F(FermerFenetresModales_, OnlyTheMainWindowGivesFalse) {
  EXPECT_FALSE(FermerFenetresModales(&FPrincipale));
  EXPECT_FALSE(FermerFenetresModales());  // nil: the main window of the application
  QCoreApplication::processEvents();
  EXPECT_TRUE(FPrincipale.isVisible());
}

TEST_F(FermerFenetresModales_, SecondaryFormsAreCancelledAndOtherWindowsClosed) {
  QDialog secondaire;
  secondaire.setResult(QDialog::Accepted);
  secondaire.show();
  QDialog attente;
  attente.setObjectName(QStringLiteral("AttenteReponseServeur"));
  attente.setResult(QDialog::Accepted);  // hidden, cancelled all the same
  QDialog masquee;
  masquee.setResult(QDialog::Accepted);  // hidden and of no special name: left alone
  QDialog profil;
  profil.setObjectName(QStringLiteral("FicheProfile"));
  profil.setResult(QDialog::Accepted);
  profil.show();
  QWindow autre;  // a window of the process that is no form
  autre.resize(50, 50);
  autre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&autre));

  EXPECT_TRUE(FermerFenetresModales(&FPrincipale));
  // Escape and the close of the plain window are only posted, so the events are processed before
  // its visibility is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(secondaire.isVisible());
  EXPECT_EQ(secondaire.result(), QDialog::Rejected);
  EXPECT_EQ(attente.result(), QDialog::Rejected);
  EXPECT_EQ(masquee.result(), QDialog::Accepted);
  EXPECT_TRUE(profil.isVisible());
  EXPECT_EQ(profil.result(), QDialog::Accepted);
  EXPECT_FALSE(autre.isVisible());
  EXPECT_TRUE(FPrincipale.isVisible());
}

TEST_F(FermerFenetresModales_, AModalDialogEndsWithCancel) {
  QDialog modal;
  int resultat = -1;
  // The zero-delay timer fires inside exec's own event loop. The call therefore sees the dialog
  // shown modally and rejects it, which ends exec.
  QTimer::singleShot(0, [&] { EXPECT_TRUE(FermerFenetresModales(&FPrincipale)); });
  resultat = modal.exec();
  EXPECT_EQ(resultat, QDialog::Rejected);
  EXPECT_FALSE(modal.isVisible());
}

}  // namespace
