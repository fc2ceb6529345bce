// Frames: the two-phase creation with the content and its size, the lifecycle events in order,
// skinning only once the content stands; the rounded skinned panel's colours.

#include "frame.h"
#include "jeux_couleurs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// A screen whose content (as its description would) assigns the events and may be re-parented.
class FrameJournal : public TVmSkinFrame {
 public:
  explicit FrameJournal(QWidget* AParent) : TVmSkinFrame(AParent) {}
  static inline std::vector<std::string>* Journal = nullptr;
  static inline QWidget* ParentPendantChargement = nullptr;
  static inline bool AvecContenu = true;

 protected:
  bool ChargerRessourceFiche() override {
    if (!AvecContenu) return false;
    resize(200, 100);
    OnCreate = [](QWidget*) { Journal->push_back("create"); };
    OnLoaded = [](QWidget*) { Journal->push_back("loaded"); };
    OnDestroy = [](QWidget*) { Journal->push_back("destroy"); };
    OnPostInitSkinData = [](TVmbsSkinData*) { Journal->push_back("skin"); };
    if (ParentPendantChargement) setParent(ParentPendantChargement);
    Journal->push_back(IsInitialized() ? "charge-habille" : "charge");
    return true;
  }
};

TEST(Frame, EvenementsDansLOrdre) {
  std::vector<std::string> journal;
  FrameJournal::Journal = &journal;
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  TVmWidgetSkinnable fiche;
  fiche.SetVmSkinData(&skin);
  {
    FrameJournal::ParentPendantChargement = &fiche;
    FrameJournal::AvecContenu = true;
    auto* frame = CreerFrame<FrameJournal>(nullptr, &skin);
    EXPECT_EQ(frame->size(), QSize(200, 100));
    EXPECT_EQ(frame->palette().color(QPalette::Window), VersQColor(skin.SkinJeuxCouleurs().CouleurLight));
    delete frame;
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"charge", "loaded", "skin", "create", "destroy"}));

  // Given a parent while loading, without skin data: skinned only at a later re-parenting.
  journal.clear();
  auto* frame = CreerFrame<FrameJournal>(nullptr);
  EXPECT_FALSE(frame->IsInitialized());
  frame->setParent(nullptr);
  frame->setParent(&fiche);
  EXPECT_TRUE(frame->IsInitialized());
  EXPECT_EQ(journal, (std::vector<std::string>{"charge", "loaded", "create", "skin"}));
  FrameJournal::ParentPendantChargement = nullptr;
  delete frame;

  FrameJournal::AvecContenu = false;
  std::unique_ptr<FrameJournal> vide(CreerFrame<FrameJournal>(nullptr));
  EXPECT_EQ(vide->size(), QSize(320, 240));
  FrameJournal::AvecContenu = true;
  FrameJournal::Journal = nullptr;
  delete vide.release();
}

// A screen whose OnDestroy handler still needs what the screen itself holds.
class FrameEntiere : public TVmSkinFrame {
 public:
  explicit FrameEntiere(QWidget* AParent) : TVmSkinFrame(AParent) {
    OnDestroy = [](QWidget* AFrame) {
      auto* f = dynamic_cast<FrameEntiere*>(AFrame);
      Journal->push_back(f ? "destroy " + f->Nom : std::string("destroy sans l'écran"));
    };
  }
  std::string Nom = "entière";
  static inline std::vector<std::string>* Journal = nullptr;
};

TEST(Frame, OnDestroyPendantQueLEcranEstEntier) {
  std::vector<std::string> journal;
  FrameEntiere::Journal = &journal;
  // Made by CreerFrame and deleted directly, by its parent or later through the event loop; made
  // otherwise and deleted through the event loop: each time once.
  delete CreerFrame<FrameEntiere>(nullptr);
  {
    QWidget parent;
    CreerFrame<FrameEntiere>(&parent);
  }
  CreerFrame<FrameEntiere>(nullptr)->deleteLater();
  auto* directe = new FrameEntiere(nullptr);
  directe->Construire();
  directe->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(journal, std::vector<std::string>(4, "destroy entière"));
  FrameEntiere::Journal = nullptr;
}

TEST(Frame, PanneauArrondiHabille) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  const TJeuxCouleurs jeu = skin.SkinJeuxCouleurs();
  TVmWidgetSkinnable fiche;
  auto* panneau = new TVmSkinPanelArrondi(&fiche);
  fiche.SetVmSkinData(&skin);
  EXPECT_EQ(panneau->palette().color(QPalette::Window), VersQColor(jeu.CouleurLight));
  EXPECT_EQ(panneau->GetCouleurBordure()->CouleurActive(), jeu.CouleurFoncee);
  EXPECT_EQ(panneau->GetCouleurBordure()->CouleurInactive(), jeu.CouleurFoncee);
}

}  // namespace
