// The title band: its layout (label at 8, buttons 26 apart from the right, the label hidden when
// too narrow, the height following a wrapped caption), its buttons and custom buttons, hover
// tracking for a window's non-client moves, and the skinned bands' colours.

#include "images.h"
#include "jeux_couleurs.h"
#include "panel_titre.h"

#include <QTest>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using B = TVmCustomPanelTitre::Bouton;

TEST(PanelTitre, Disposition) {
  struct Cas {
    int Largeur;
    std::vector<B> Boutons;
    bool Image;
    int LabelGauche, LabelLargeur;
    bool LabelVisible;
  };
  const Cas cas[] = {
      {300, {}, false, 8, 292, true},
      {300, {B::bFermer}, false, 8, 300 - 26 - 8, true},
      {300, {B::bFermer, B::bAide, B::bConfiguration}, true, 8 + 18 + 8, 300 - 3 * 26 - 26 - 8, true},
      {90, {B::bFermer, B::bAide}, true, 34, 0, false},  // 90 - 52 - 26 - 8 = 4: hidden
      {90, {B::bFermer}, false, 8, 90 - 26 - 8, true},
      // The label shows only when it gets more than 20 pixels.
      {54, {B::bFermer}, false, 8, 20, false},
      {55, {B::bFermer}, false, 8, 21, true},
      {28, {}, false, 8, 20, false},
      {29, {}, false, 8, 21, true},
  };
  for (const Cas& c : cas) {
    TVmCustomPanelTitre bande;
    bande.SetCaption(QStringLiteral("Titre"));
    bande.resize(c.Largeur, 22);
    bande.SetBoutonFermer(false);
    for (B b : c.Boutons) {
      if (b == B::bFermer) bande.SetBoutonFermer(true);
      if (b == B::bAide) bande.SetBoutonAide(true);
      if (b == B::bConfiguration) bande.SetBoutonConfiguration(true);
    }
    if (c.Image) {
      QImage image(18, 18, QImage::Format_RGB32);
      image.fill(Qt::blue);
      bande.SetImage(image);
    }
    bande.show();
    EXPECT_EQ(bande.Label()->x(), c.LabelGauche) << c.Largeur;
    EXPECT_EQ(bande.Label()->isVisible(), c.LabelVisible) << c.Largeur;
    if (c.LabelVisible) {
      EXPECT_EQ(bande.Label()->width(), c.LabelLargeur) << c.Largeur;
    }
    // From the right: close, then configuration, then help, 26 apart.
    int x = c.Largeur;
    for (B b : {B::bFermer, B::bConfiguration, B::bAide}) {
      if (TVmFlatBoutonImage* bouton = bande.BoutonStandard(b)) {
        EXPECT_EQ(bouton->x(), x - 26) << c.Largeur << " " << b;
        EXPECT_EQ(bouton->size(), QSize(18, 18));
        x = bouton->x();
      }
    }
  }
}

TEST(PanelTitre, MaximiserEtBoutonsPerso) {
  TVmCustomPanelTitre bande;
  bande.resize(300, 22);
  bande.show();
  EXPECT_TRUE(bande.BoutonFermer() == false);
  bande.SetBoutonMaximiser(true);
  TVmFlatBoutonImage* max = bande.BoutonStandard(B::bMaximiser);
  TVmFlatBoutonImage* restaurer = bande.BoutonStandard(B::bRestaurer);
  ASSERT_TRUE(max && restaurer);
  EXPECT_EQ(max->x(), restaurer->x());
  EXPECT_TRUE(max->isVisible());
  EXPECT_FALSE(restaurer->isVisible());
  EXPECT_EQ(max->size(), QSize(18, 18));  // the PNG strip of six frames
  int clics = 0;
  bande.OnMaximiserClick = [&](QObject*) { ++clics; };
  QTest::mouseClick(max, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clics, 1);

  auto* a = bande.AjouterBoutonPerso(-1, QStringLiteral("a"));
  auto* b = bande.AjouterBoutonPerso(99, QStringLiteral("b"));  // beyond the end: appended
  auto* c = bande.AjouterBoutonPerso(0, QStringLiteral("c"));   // inserted first
  EXPECT_EQ(bande.GetBoutonPerso(QStringLiteral("b")), b);
  // Custom buttons come after the standard ones, in list order, from right to left.
  EXPECT_EQ(c->x(), max->x() - 26);
  EXPECT_EQ(a->x(), c->x() - 26);
  EXPECT_EQ(b->x(), a->x() - 26);
  for (const char* nom : {"a", "b", "c"}) bande.SupprimerBoutonPerso(QString::fromLatin1(nom));
  EXPECT_FALSE(bande.ListeBoutonsPersoExiste());
}

TEST(PanelTitre, HauteurSuitLeTitre) {
  TVmCustomPanelTitre bande;
  bande.resize(120, 22);
  bande.SetVerticalAlignment(Qt::AlignVCenter);
  std::vector<std::pair<int, int>> changements;
  bande.SurHauteurChange = [&](QObject*, int AAncienne, int ANouvelle) { changements.emplace_back(AAncienne, ANouvelle); };
  bande.SetCaption(QStringLiteral("Un titre assez long pour passer sur deux lignes au moins"));
  const int hLabel = bande.Label()->height();
  ASSERT_GT(hLabel, QFontMetrics(bande.Label()->font()).height());
  EXPECT_EQ(bande.height(), hLabel + 8);
  ASSERT_EQ(changements.size(), 1u);
  EXPECT_EQ(changements[0], std::make_pair(22, hLabel + 8));
  EXPECT_EQ(bande.Label()->y(), (bande.height() - hLabel) / 2);
  bande.SetCaption(QStringLiteral("Court"));
  EXPECT_EQ(bande.height(), 22);
}

TEST(PanelTitre, AideEtSurvol) {
  TVmCustomPanelTitre bande;
  bande.resize(300, 22);
  bande.SetBoutonAide(true);
  bande.SetHintBoutonAide(QStringLiteral("Aide de la fenêtre"));
  EXPECT_EQ(bande.BoutonStandard(B::bAide)->toolTip(), QStringLiteral("Aide de la fenêtre"));
  bande.SetIdentifiantAide(QString());
  EXPECT_TRUE(bande.BoutonStandard(B::bAide)->toolTip().isEmpty());
  int aides = 0;
  bande.OnAideClick = [&](QObject*) { ++aides; };
  bande.show();
  TVmFlatBoutonImage* aide = bande.BoutonStandard(B::bAide);
  // Hover forwarded by a window: onto the button, then within it, then onto the caption.
  EXPECT_TRUE(bande.SuivreSurvol(aide->x() + 4, aide->y() + 4));
  EXPECT_TRUE(aide->Survol());
  EXPECT_FALSE(bande.SuivreSurvol(aide->x() + 6, aide->y() + 6));
  EXPECT_TRUE(bande.SuivreSurvol(10, 8));
  EXPECT_FALSE(aide->Survol());
  QTest::mouseClick(aide, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(aides, 1);
  // Hovering the help button shows its hint in the band's balloon after the hint pause.
  bande.SetHintBoutonAide(QStringLiteral("Aide de la fenêtre"));
  EXPECT_TRUE(bande.SuivreSurvol(aide->x() + 4, aide->y() + 4));
  EXPECT_TRUE(QTest::qWaitFor([&] { return bande.BulleAffichee() != nullptr; }, 5000));
  EXPECT_NE(dynamic_cast<TVmHintBulle*>(bande.BulleAffichee()), nullptr);
  EXPECT_EQ(bande.BulleAffichee()->Texte(), QStringLiteral("Aide de la fenêtre"));
  bande.SuivreSurvol(10, 8);
  EXPECT_EQ(bande.BulleAffichee(), nullptr);
}

// A band whose help glyph cannot be loaded.
class BandeSansAide : public TVmCustomPanelTitre {
 protected:
  void ChargerImageBoutonAide() override { throw std::runtime_error("glyphe illisible"); }
};

TEST(PanelTitre, BoutonQuiEchoueEstAbsent) {
  BandeSansAide bande;
  bande.resize(300, 22);
  bande.SetBoutonFermer(true);
  bande.SetBoutonAide(true);
  EXPECT_FALSE(bande.BoutonAide());
  EXPECT_TRUE(bande.BoutonFermer());
  int enfantsBoutons = 0;
  for (QObject* o : bande.children()) enfantsBoutons += qobject_cast<TVmFlatBoutonImage*>(o) != nullptr;
  EXPECT_EQ(enfantsBoutons, 1);
  // The label reaches the close button.
  EXPECT_EQ(bande.Label()->width(), 300 - 26 - 8);
}

TEST(PanelTitre, CouleursDuBandeauDeDialogue) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  skin.AjouterGlyphe(ChargerGraphiqueRessource(TClasseGraphique::TBitmap, QStringLiteral("CroixPourFermetureFenetre"))->Image,
                     QStringLiteral("CroixPourFermetureFenetre"), false);
  const TJeuxCouleurs jeu = skin.SkinJeuxCouleurs();
  TVmWidgetSkinnable fiche;
  fiche.resize(320, 60);
  auto* bande = new TVmSkinPanelTitreDlg(&fiche);
  bande->setGeometry(4, 4, 300, 22);
  bande->SetBoutonFermer(true);
  fiche.SetVmSkinData(&skin);
  fiche.show();
  auto fond = [&] { return bande->grab().toImage().pixel(150, 1) & 0xFFFFFF; };
  EXPECT_EQ(fond(), TUtilitairesCouleur::GetRGB(jeu.CouleurFoncee));
  bande->SetActive(false);
  EXPECT_EQ(fond(), TUtilitairesCouleur::GetRGB(jeu.CouleurMoyen1));
  EXPECT_EQ(bande->CouleurPolice(), jeu.CouleurLight);
  // The skin's close glyph, a strip of six frames.
  ASSERT_NE(bande->BoutonStandard(B::bFermer)->Image(), nullptr);
  EXPECT_EQ(bande->BoutonStandard(B::bFermer)->Image()->width(), 6 * 18);
}

}  // namespace
