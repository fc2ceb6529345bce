// Boxes with a delay: closed by their delay they answer nothing; a button pressed first gives its
// answer; a delay of 0 waits for the user; a box waiting in the information queue is not closed
// before it shows.

#include "delai.h"
#include "messages.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using ConfirmationAvecDelai = TAvecDelai<TVmConfirmation>;
using InformationAvecDelai = TAvecDelai<TVmInformation>;

std::unique_ptr<ConfirmationAvecDelai> ConfirmationDelai(int ADelai) {
  auto boite = std::make_unique<ConfirmationAvecDelai>();
  boite->CreerMessage({VmBYes, VmBNo}, QStringLiteral("Confirmation"), nullptr, nullptr);
  boite->SetDelai(ADelai);
  return boite;
}

TEST(Delai, FermetureOuBoutonAvant) {
  // Closed by its delay: nothing pressed.
  auto parDelai = ConfirmationDelai(30);
  EXPECT_EQ(parDelai->Delai(), 30);
  EXPECT_EQ(parDelai->Afficher(true), mrNone);
  EXPECT_EQ(parDelai->BoutonPresse(), VmBAucun);
  // "&Oui" pressed before the delay (a long one) expires.
  auto parOui = ConfirmationDelai(600000);
  QTimer::singleShot(0, parOui.get(), [&] {
    QApplication::setActiveWindow(parOui.get());
    QTest::mouseClick(parOui->Bouton(VmBYes), Qt::LeftButton);
  });
  EXPECT_EQ(parOui->Afficher(true), mrYes);
  // A delay set back to 0 leaves the box to the user.
  auto sansDelai = ConfirmationDelai(30);
  sansDelai->SetDelai(0);
  EXPECT_EQ(sansDelai->Delai(), 0);
  bool encoreAffichee = false;
  QTimer::singleShot(150, sansDelai.get(), [&] {
    encoreAffichee = sansDelai->isVisible();
    sansDelai->CliquerBouton(VmBNo);
  });
  EXPECT_EQ(sansDelai->Afficher(true), mrNo);
  EXPECT_TRUE(encoreAffichee);
}

TEST(Delai, BoiteEnFileAttendDEtreAffichee) {
  auto conf = CreerConfirmation(nullptr);
  auto info = std::make_unique<InformationAvecDelai>();
  info->CreerInformation(QStringLiteral("Information"), nullptr, nullptr);
  info->SetDelai(10);
  QPointer<InformationAvecDelai> garde(info.release());
  bool infoVisiblePendantConfirmation = true, infoVivantePendantConfirmation = false;
  QTimer::singleShot(0, conf.get(), [&] {
    garde->Afficher(false);  // queued behind the confirmation; frees itself once closed
    QTimer::singleShot(100, conf.get(), [&] {
      infoVivantePendantConfirmation = !garde.isNull();
      infoVisiblePendantConfirmation = garde && garde->isVisible();
      conf->CliquerBouton(VmBYes);
    });
  });
  EXPECT_EQ(conf->Afficher(true), mrYes);
  EXPECT_FALSE(infoVisiblePendantConfirmation);
  // Still waiting then, not closed by the ticks before it showed; shown after the confirmation,
  // then closed by its delay and freed.
  EXPECT_TRUE(infoVivantePendantConfirmation);
  QTRY_VERIFY(garde.isNull());
}

}  // namespace
