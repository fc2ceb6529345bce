// Check boxes and radio buttons: the state machine and its notifications, radio groups under the
// mouse and the keyboard, the automatic size, and the pixels of the box, the mark and the dot.

#include "case_a_cocher.h"
#include "jeux_couleurs.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using S = TCheckBoxState;

// Grabs the widget as it is painted and masks off the alpha byte, so pixels compare directly with
// 0xRRGGBB constants.
QRgb Pixel(QWidget& AWidget, int X, int Y) { return AWidget.grab().toImage().pixel(X, Y) & 0xFFFFFF; }

TEST(CaseACocher, CyclesDesClics) {
  struct Cas {
    bool AllowGrayed;
    std::vector<S> Suite;
  };
  // Each list gives the state after each successive click from the default unchecked state:
  // without AllowGrayed it goes checked, unchecked; with it, unchecked goes to grayed first, then
  // checked, then unchecked.
  const Cas cas[] = {
      {false, {S::cbChecked, S::cbUnchecked, S::cbChecked}},
      {true, {S::cbGrayed, S::cbChecked, S::cbUnchecked, S::cbGrayed}},
  };
  for (const Cas& c : cas) {
    TVmCustomCheckBox boite;
    boite.SetAllowGrayed(c.AllowGrayed);
    boite.show();
    // The spy is created after show(), so only the test's clicks are counted.
    QSignalSpy clics(&boite, &TVmCustomCBRB::Clicked);
    int n = 0;
    for (S attendu : c.Suite) {
      QTest::mouseClick(&boite, Qt::LeftButton, {}, QPoint(5, 8));
      EXPECT_EQ(boite.State(), attendu) << c.AllowGrayed << " clic " << n;
      EXPECT_EQ(boite.Checked(), attendu == S::cbChecked);
      // Each click emits Clicked exactly once, so the count equals the number of clicks made so
      // far.
      EXPECT_EQ(clics.count(), ++n);
    }
  }
}

TEST(CaseACocher, NotificationsDesSetters) {
  TVmCustomCheckBox boite;
  QSignalSpy clics(&boite, &TVmCustomCBRB::Clicked);
  // This changes Checked without emitting Clicked.
  boite.SetCheckedSansClic(true);
  EXPECT_TRUE(boite.Checked());
  EXPECT_EQ(clics.count(), 0);
  boite.SetChecked(true);  // unchanged: nothing
  EXPECT_EQ(clics.count(), 0);
  boite.SetState(S::cbChecked);  // State has no test for an unchanged value
  EXPECT_EQ(clics.count(), 1);
  // Grayed is a change, so it notifies (count 2), and Checked reads false because only cbChecked
  // counts as checked.
  boite.SetState(S::cbGrayed);
  EXPECT_FALSE(boite.Checked());
  boite.SetChecked(false);  // grayed: the setter runs though Checked is already false
  EXPECT_EQ(boite.State(), S::cbUnchecked);
  EXPECT_EQ(clics.count(), 3);
  // While loading, SetChecked(true) still changes the state but emits nothing, so the count stays
  // at 3.
  boite.SetChargement(true);
  boite.SetChecked(true);
  EXPECT_EQ(clics.count(), 3);
  boite.SetChargement(false);
  // A disabled box ignores the click.
  boite.setEnabled(false);
  // Click() on a disabled box leaves it checked, with no notification.
  boite.Click();
  EXPECT_TRUE(boite.Checked());
  EXPECT_EQ(clics.count(), 3);
}

// Radios sharing a parent and a group index uncheck each other. radios[3] has index 1 and ailleurs
// has another parent, so both stay checked throughout.
TEST(CaseACocher, GroupesDeBoutonsRadio) {
  QWidget fiche;
  auto* panneau = new QWidget(&fiche);
  auto* autrePanneau = new QWidget(&fiche);
  panneau->setGeometry(0, 0, 200, 100);
  autrePanneau->setGeometry(0, 100, 200, 40);
  std::vector<TVmCustomRadioButton*> radios;
  for (int i = 0; i < 4; ++i) {
    auto* r = new TVmCustomRadioButton(panneau);
    r->SetCaption(QStringLiteral("Choix %1").arg(i));
    r->move(0, i * 20);
    radios.push_back(r);
  }
  radios[3]->SetGroupeIndex(1);
  auto* ailleurs = new TVmCustomRadioButton(autrePanneau);
  ailleurs->SetCheckedSansClic(true);
  radios[3]->SetCheckedSansClic(true);
  fiche.show();
  std::vector<std::unique_ptr<QSignalSpy>> espions;
  for (auto* r : radios) espions.push_back(std::make_unique<QSignalSpy>(r, &TVmCustomCBRB::Clicked));

  QTest::mouseClick(radios[0], Qt::LeftButton, {}, QPoint(5, 8));
  QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_FALSE(radios[0]->Checked());
  EXPECT_TRUE(radios[1]->Checked());
  // Within the group, only the checked radio is a tab stop.
  EXPECT_FALSE(radios[0]->TabStop());
  EXPECT_TRUE(radios[1]->TabStop());
  EXPECT_TRUE(radios[3]->Checked());  // another group index
  EXPECT_TRUE(ailleurs->Checked());   // another parent
  // Unchecking notifies nothing; a click on the checked one changes nothing.
  EXPECT_EQ(espions[0]->count(), 1);
  EXPECT_EQ(espions[1]->count(), 1);
  // A click on the radio already checked emits nothing more: its spy stays at 1.
  QTest::mouseClick(radios[1], Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(espions[1]->count(), 1);
  // Space and Enter do nothing on a radio button.
  radios[2]->setFocus();
  QTest::keyClick(radios[2], Qt::Key_Space);
  QTest::keyClick(radios[2], Qt::Key_Return);
  EXPECT_FALSE(radios[2]->Checked());
}

TEST(CaseACocher, LesFlechesChoisissentParmiLesRadiosDeBase) {
  for (bool habilles : {false, true}) {
    QWidget fiche;
    // The same arrow test runs for the plain and the skinned radio. Both move the focus, but only
    // the plain one checks the radio it lands on.
    TVmCustomRadioButton* a = habilles ? new TVmSkinRadioButton(&fiche) : new TVmCustomRadioButton(&fiche);
    TVmCustomRadioButton* b = habilles ? new TVmSkinRadioButton(&fiche) : new TVmCustomRadioButton(&fiche);
    b->move(0, 20);
    fiche.show();
    // The window is activated so that setFocus and the key events reach the widgets.
    QApplication::setActiveWindow(&fiche);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Down);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(b->Checked(), !habilles) << habilles;
  }
}

TEST(CaseACocher, EspaceEtAcceleratorSurUneCase) {
  QWidget fiche;
  auto* boite = new TVmCustomCheckBox(&fiche);
  boite->SetCaption(QStringLiteral("&Imprimer"));
  fiche.show();
  QApplication::setActiveWindow(&fiche);
  boite->setFocus();
  QTest::keyClick(boite, Qt::Key_Space);
  EXPECT_TRUE(boite->Checked());
  QTest::keyClick(boite, Qt::Key_Enter);
  EXPECT_FALSE(boite->Checked());
  QTest::keyClick(&fiche, Qt::Key_I, Qt::AltModifier);
  EXPECT_TRUE(boite->Checked());
}

TEST(CaseACocher, TailleAutomatique) {
  const struct {
    const char* Texte;
  } cas[] = {{""}, {"Oui"}, {"Afficher les cours de la semaine"}};
  for (const auto& c : cas) {
    TVmCustomCheckBox boite;
    TVmCustomRadioButton radio;
    const QString texte = QString::fromUtf8(c.Texte);
    boite.SetCaption(texte);
    radio.SetCaption(texte);
    const QFontMetrics fm(boite.font());
    const int w = fm.horizontalAdvance(texte);
    // Height is max(11, font height + 2) + 4. For example, a font height of 16 gives max(11, 18) +
    // 4 = 22 for both widgets.
    const int h = std::max(11, fm.height() + 2) + 4;
    // The check box adds its 11-pixel box, a 12-pixel gap only when there is a caption, and 2
    // more. The radio always adds 11 + 12. With an empty caption the check box is 0 + 11 + 0 + 2 =
    // 13, which matches the check at the end.
    EXPECT_EQ(boite.width(), w + 11 + (texte.isEmpty() ? 0 : 12) + 2) << c.Texte;
    EXPECT_EQ(radio.width(), w + 11 + 12) << c.Texte;
    EXPECT_EQ(boite.height(), h);
    EXPECT_EQ(radio.height(), h);
  }
  TVmCustomCheckBox vide;
  vide.SetCaption(QString());
  EXPECT_EQ(vide.width(), 13);
}

TEST(CaseACocher, PixelsDeLaCaseEtDuRond) {
  const TJeuxCouleurs souris = JeuCouleursSouris();
  TVmCustomCheckBox boite;
  // Without the parent's colour, the background is the set's Light, which is what column 0 checks.
  boite.SetParentColor(false);
  boite.SetCaption(QStringLiteral("Case"));
  // This is the top of the 11-pixel box, centred vertically. For a font height of 16 it is (16 + 6
  // - 11) / 2 = 5, so haut + 5 is the box's middle row.
  const int haut = (QFontMetrics(boite.font()).height() + 6 - 11) / 2;
  boite.show();
  // Unchecked: white inside, frame in Moyen1, background Light.
  EXPECT_EQ(Pixel(boite, 5, haut + 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(boite, 1, haut + 5), TUtilitairesCouleur::GetRGB(souris.CouleurMoyen1));
  EXPECT_EQ(Pixel(boite, 0, haut + 5), TUtilitairesCouleur::GetRGB(souris.CouleurLight));
  boite.SetCheckedSansClic(true);
  // The 7 x 7 mark from x 3, y top + 2, in Foncee (737373); the ring around it stays white.
  for (int x = 3; x < 10; ++x) EXPECT_EQ(Pixel(boite, x, haut + 2 + 3), 0x737373u) << x;
  EXPECT_EQ(Pixel(boite, 2, haut + 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(boite, 10, haut + 5), 0xFFFFFFu);
  boite.setEnabled(false);
  // Disabled, the box's inside turns Moyen1 instead of white.
  EXPECT_EQ(Pixel(boite, 5, haut + 5), TUtilitairesCouleur::GetRGB(souris.CouleurMoyen1));

  TVmCustomRadioButton radio;
  radio.SetParentColor(false);
  radio.SetCheckedSansClic(true);
  radio.show();
  // The radio reuses the check box's vertical offset; its dot centre is at x 6.
  const int centreY = haut + 5;
  EXPECT_EQ(Pixel(radio, 6, centreY), 0x737373u);                      // the dot
  EXPECT_EQ(Pixel(radio, 3, centreY), 0xFFFFFFu);                      // inside the circle
  EXPECT_EQ(Pixel(radio, 1, centreY), TUtilitairesCouleur::GetRGB(souris.CouleurMoyen1));  // the outline
  EXPECT_EQ(Pixel(radio, 1, haut), TUtilitairesCouleur::GetRGB(souris.CouleurLight));      // outside
}

TEST(CaseACocher, HabillageDepuisLaSkin) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  const TJeuxCouleurs banquise = skin.SkinJeuxCouleurs();
  TVmWidgetSkinnable fiche;
  auto* boite = new TVmSkinCheckBox(&fiche);
  boite->SetParentColor(false);
  auto* radio = new TVmSkinRadioButton(&fiche);
  // The skin is set on the parent after the children exist. The check box takes Foncee for the
  // mark, Moyen1 for pressed and Light as its colour. The radio takes Foncee for its dot but keeps
  // the mouse set's Moyen1 for pressed.
  fiche.SetVmSkinData(&skin);
  EXPECT_EQ(boite->CouleurCoche(), banquise.CouleurFoncee);
  EXPECT_EQ(boite->CouleurEnfonce(), banquise.CouleurMoyen1);
  EXPECT_EQ(boite->Color(), banquise.CouleurLight);
  EXPECT_EQ(radio->CouleurCoche(), banquise.CouleurFoncee);
  EXPECT_EQ(radio->CouleurEnfonce(), JeuCouleursSouris().CouleurMoyen1);
}

}  // namespace
