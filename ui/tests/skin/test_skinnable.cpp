// The skinnable binding: finding a skin data up the parents, passing one down, the lazy skinning
// on show and re-parenting, and the two bindings' differences.

#include "skinnable.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A pack control: its skin data lives in the skinned base.
class ControlePack : public QWidget, public TbsSkinControle, public TVmBSCustomSkinnable {
 public:
  explicit ControlePack(QWidget* AParent) : QWidget(AParent), TVmBSCustomSkinnable(this, this) {}

 protected:
  bool event(QEvent* AEvenement) override {
    TraiterEvenement(AEvenement);
    return QWidget::event(AEvenement);
  }
};

TEST(Skinnable, UnControleSurUnPanneauTrouveLaSkinDeLaFiche) {
  TVmbsSkinData skin;
  TVmWidgetSkinnable fiche;
  auto* panneau = new QWidget(&fiche);
  auto* controle = new TVmWidgetSkinnable(panneau);
  fiche.SetVmSkinData(&skin);
  // Given at once to every skinnable control below that has none, through the plain panel.
  EXPECT_EQ(controle->GetVmSkinData(), &skin);
  TVmbsSkinData* trouvee = nullptr;
  EXPECT_TRUE(TOutilSkinnable::ChercherSkinData(panneau, trouvee));
  EXPECT_EQ(trouvee, &skin);

  TVmWidgetSkinnable seul;
  EXPECT_FALSE(seul.VmSkinInformations().Init());
  EXPECT_FALSE(seul.IsInitialized());
}

TEST(Skinnable, SecondeSkinNeChangePasLesFilsNilLesVide) {
  TVmbsSkinData a, b;
  TVmWidgetSkinnable fiche;
  auto* fils = new TVmWidgetSkinnable(&fiche);
  auto* petitFils = new TVmWidgetSkinnable(fils);
  fiche.SetVmSkinData(&a);
  EXPECT_EQ(petitFils->GetVmSkinData(), &a);
  fiche.SetVmSkinData(&b);
  EXPECT_EQ(fils->GetVmSkinData(), &a);
  fiche.ResetSkinData(true);
  EXPECT_EQ(fiche.GetVmSkinData(), nullptr);
  EXPECT_EQ(fils->GetVmSkinData(), nullptr);
  EXPECT_EQ(petitFils->GetVmSkinData(), nullptr);
  fiche.SetVmSkinData(&a);
  fiche.ResetSkinData(false);  // only the form's own binding
  EXPECT_EQ(fils->GetVmSkinData(), &a);
}

TEST(Skinnable, EvenementUneFoisPourLaBoiteAOutilsDeuxPourLePack) {
  TVmbsSkinData skin;
  TVmWidgetSkinnable fiche;
  auto* propre = new TVmWidgetSkinnable(&fiche);
  auto* pack = new ControlePack(&fiche);
  int nPropre = 0, nPack = 0;
  propre->SetOnInitialiseSkinData([&](TVmbsSkinData*) { ++nPropre; });
  pack->SetOnInitialiseSkinData([&](TVmbsSkinData*) { ++nPack; });
  propre->SetVmSkinData(&skin);
  propre->SetVmSkinData(&skin);
  pack->SetVmSkinData(&skin);
  pack->SetVmSkinData(&skin);
  EXPECT_EQ(nPropre, 1);
  EXPECT_EQ(nPack, 2);
  pack->SetSkinIndex(3);
  pack->ResetSkinData(true);
  EXPECT_EQ(pack->SkinIndex(), -1);
  EXPECT_FALSE(pack->IsInitialized());
  EXPECT_EQ(nPack, 2);  // nil fires nothing
}

TEST(Skinnable, LePackNeVidePasSesFils) {
  TVmbsSkinData skin;
  ControlePack pack(nullptr);
  auto* fils = new TVmWidgetSkinnable(&pack);
  pack.SetVmSkinData(&skin);
  EXPECT_EQ(fils->GetVmSkinData(), &skin);
  pack.ResetSkinData(true);
  EXPECT_EQ(fils->GetVmSkinData(), &skin);
}

TEST(Skinnable, SkinParesseuseALAffichageEtAuChangementDeParent) {
  TVmbsSkinData skin;
  TVmWidgetSkinnable fiche;
  fiche.SetVmSkinData(&skin);
  QWidget autre;
  auto* tardif = new TVmWidgetSkinnable(&autre);
  EXPECT_FALSE(tardif->IsInitialized());
  tardif->setParent(&fiche);
  EXPECT_EQ(tardif->GetVmSkinData(), &skin);

  TVmWidgetSkinnable fiche2;
  fiche2.SetVmSkinData(&skin);
  auto* cache = new TVmWidgetSkinnable(nullptr);
  // Created without parent, then placed: skinned when shown at the latest.
  cache->VmSkinInformations().SetVmSkinData(nullptr);
  cache->setParent(&fiche2);
  fiche2.show();
  EXPECT_EQ(cache->GetVmSkinData(), &skin);
}

}  // namespace
