// The flat image button (its six-frame strip, its state frame, its radio groups) and the
// activation transmitter (descendants enabled or disabled, nested relays, the listed ones left).

#include "bouton_image.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A strip of six 20 x 20 frames, frame i filled with a grey of 10 * (i + 1), magenta at its corner.
TGraphique Bande() {
  TGraphique g(TClasseGraphique::TBitmap);
  g.Image = QImage(120, 20, QImage::Format_RGB32);
  for (int i = 0; i < 6; ++i)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) g.Image.setPixel(i * 20 + x, y, qRgb(10 * (i + 1), 10 * (i + 1), 10 * (i + 1)));
  return g;
}

TEST(BoutonImage, LaBandeFaitLaTailleEtLEtatChoisitLaVignette) {
  QWidget fiche;
  // Owned by fiche, which deletes the button when it goes out of scope.
  auto* bouton = new TVmFlatBoutonImage(&fiche);
  const TGraphique bande = Bande();
  bouton->SetImage(&bande);
  // The button takes one frame's size: the 120 x 20 strip divided by its six frames.
  EXPECT_EQ(bouton->size(), QSize(20, 20));
  fiche.show();
  // Frame 0 is grey 10 on each channel, 0x0A0A0A once the alpha byte is masked.
  EXPECT_EQ(bouton->grab().toImage().pixel(10, 10) & 0xFFFFFF, 0x0A0A0Au);

  struct Cas {
    bool Actif, Down, Presse, Survol;
    int Vignette;
  };
  // A disabled button gives frame 1 whatever else is set. Otherwise, pressed gives 2, down 3,
  // hovered 4, down and hovered 5, and none of these 0.
  const Cas cas[] = {
      {true, false, false, false, 0}, {false, true, true, true, 1}, {true, false, true, false, 2},
      {true, true, false, false, 3},  {true, false, false, true, 4}, {true, true, false, true, 5},
  };
  for (const Cas& c : cas) {
    // Each case builds a fresh button on the stack, destroyed at the end of the iteration, so no
    // state carries over between cases.
    TVmFlatBoutonImage b(&fiche);
    b.SetImage(&bande);
    b.setEnabled(c.Actif);
    b.SetGroupIndex(c.Down ? 1 : 0);
    b.SetDown(c.Down);
    if (c.Survol) QTest::mouseMove(&b, QPoint(5, 5));
    // A press goes only to an enabled button that is not down, so the disabled case with Presse
    // set gets no mouse press.
    if (c.Presse && c.Actif && !c.Down) QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // When the move event did not mark the button hovered, an enter event is sent directly.
    if (c.Survol && !b.Survol()) {
      QEnterEvent entree(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(&b, &entree);
    }
    EXPECT_EQ(b.NumeroEtat(), c.Vignette) << c.Actif << c.Down << c.Presse << c.Survol;
  }
  // A null image is accepted and read back as null.
  bouton->SetImage(nullptr);
  EXPECT_EQ(bouton->Image(), nullptr);
}

TEST(BoutonImage, GroupesDeBoutons) {
  QWidget fiche;
  auto* panneau = new QWidget(&fiche);
  auto* autre = new QWidget(&fiche);
  auto* a = new TVmFlatBoutonImage(panneau);
  auto* b = new TVmFlatBoutonImage(panneau);
  auto* c = new TVmFlatBoutonImage(autre);
  // Moved so that a and b do not overlap.
  b->move(30, 0);
  for (auto* x : {a, b, c}) x->SetGroupIndex(3);
  int clics = 0;
  a->OnClick = [&](QObject*) { ++clics; };
  fiche.show();
  // c shares group 3 but lives under another parent.
  c->SetDown(true);
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(c->Down());  // another parent
  // A down button stays down when clicked again, unless all may be up (the group shares it).
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b->Down());
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b->Down());
  // Only a has an OnClick handler, and a was clicked once.
  EXPECT_EQ(clics, 1);
}

// A container that relays activation through its own transmitter.
class ConteneurRelais : public QWidget, public ITransmetteurActivable {
 public:
  explicit ConteneurRelais(QWidget* AParent) : QWidget(AParent), FTransmetteur(this) {}
  TNotifyEvent GetSurActivationB() const override { return FTransmetteur.GetSurActivationB(); }
  void SetSurActivationB(TNotifyEvent AEvenement) override { FTransmetteur.SetSurActivationB(std::move(AEvenement)); }
  void MAJActivationDesDescandants(bool AActivation) override {
    // Counts each relay, so the test can check that the walk from the root reached the container
    // once.
    ++Relais;
    FTransmetteur.MAJActivationDesDescandants(AActivation);
  }
  int Relais = 0;

 private:
  TVmTransmetteurActivation FTransmetteur;
};

TEST(TransmetteurActivation, DescendantsSaufLesExclus) {
  QWidget fiche;
  auto* racine = new QWidget(&fiche);
  auto* simple = new QWidget(racine);
  auto* petitFils = new QWidget(simple);
  auto* exclu = new QWidget(racine);
  auto* relais = new ConteneurRelais(racine);
  auto* filsRelais = new QWidget(relais);
  int activations = 0;
  relais->SetSurActivationB([&](QObject* AControle) {
    EXPECT_EQ(AControle, relais);
    ++activations;
  });
  // Disables racine's descendants, leaving exclu as it is.
  TVmTransmetteurActivation::TransmettreActivation(racine, false, {exclu});
  EXPECT_FALSE(simple->isEnabled());
  EXPECT_TRUE(petitFils->testAttribute(Qt::WA_Disabled));  // gone through, disabled itself
  EXPECT_TRUE(exclu->isEnabled());
  EXPECT_FALSE(relais->isEnabled());
  EXPECT_EQ(relais->Relais, 1);
  EXPECT_FALSE(filsRelais->isEnabled());
  // Disabling fires no SurActivationB; the enabling below fires it once, with the container as the
  // sender checked in the handler.
  EXPECT_EQ(activations, 0);
  TVmTransmetteurActivation::TransmettreActivation(racine, true);
  EXPECT_TRUE(petitFils->isEnabled());
  EXPECT_TRUE(filsRelais->isEnabled());
  EXPECT_EQ(activations, 1);
}

}  // namespace
