// The tab controls: layout and tab outlines as pure functions, the hover rules on an injected
// clock, and a work-group control on screen: clicks on tabs and display buttons with their
// queries, the band under the pressed button, disabling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "onglets_controle.h"

namespace {

TEST(OngletsControle, Disposition) {
  struct Cas {
    int Largeur;
    TAlignementOnglets Alignement;
    int Mode;
    std::vector<int> Gauches;
  };
  const std::vector<std::array<int, 2>> largeurs{{60, 45}, {70, 50}, {80, 40}};
  // Full captions need 8 + 210 - 10 = 208 pixels, short ones 133.
  for (const Cas& c : std::vector<Cas>{{250, aoGauche, 0, {8, 63, 128}},
                                       {209, aoGauche, 0, {8, 63, 128}},
                                       {208, aoGauche, 1, {8, 48, 93}},
                                       {100, aoGauche, 1, {8, 48, 93}},
                                       {250, aoDroite, 0, {42, 97, 162}},
                                       {200, aoDroite, 1, {67, 107, 152}}}) {
    const TDispositionOnglets d = DisposerOnglets(largeurs, c.Largeur, 5, c.Alignement);
    EXPECT_EQ(d.Mode, c.Mode) << c.Largeur;
    EXPECT_EQ(d.Gauches, c.Gauches) << c.Largeur;
    if (c.Alignement == aoDroite) {
      EXPECT_EQ(d.Gauches.back() + d.Largeurs.back(), c.Largeur - 8);
    }
  }
  EXPECT_EQ(LargeurLibelleOnglet(10, 10, 13), 40);
  EXPECT_EQ(LargeurLibelleOnglet(50, 10, 13), 73);
  EXPECT_EQ(LargeurOngletAffichages(50, 3, true, 6, 5), 144);
  EXPECT_EQ(LargeurOngletAffichages(50, 0, true, 6, 5), 50);
  EXPECT_EQ(LargeurOngletAffichages(10, 3, false, 6, 5), 36);
  EXPECT_EQ(LargeurOngletAffichages(40, 3, false, 6, 5), 40);
}

TEST(OngletsControle, Contours) {
  struct Cas {
    QPoint Point;
    bool DansTab;     // 60 x 20, radius 13
    bool DansOnglet;  // 60 x 21, radius 5
  };
  const QRegion tab = RegionGraphicTab(60, 20, 13);
  const QRegion onglet = RegionGraphicOnglet(60, 21, 5);
  for (const Cas& c : std::vector<Cas>{{{0, 0}, true, true},
                                       {{46, 19}, true, true},
                                       {{59, 0}, false, false},
                                       {{59, 19}, true, true},
                                       {{58, 2}, false, true},
                                       {{57, 1}, false, true},
                                       {{59, 20}, false, true},
                                       {{60, 5}, false, false},
                                       {{10, 21}, false, false}}) {
    EXPECT_EQ(tab.contains(c.Point), c.DansTab) << c.Point.x() << "," << c.Point.y();
    EXPECT_EQ(onglet.contains(c.Point), c.DansOnglet) << c.Point.x() << "," << c.Point.y();
  }
  // A tab is never taller than itself, whatever the radius.
  EXPECT_EQ(RegionGraphicOnglet(30, 10, 20).boundingRect().bottom(), 9);
}

TEST(OngletsControle, SurvolSurHorlogeInjectee) {
  TMachineSurvolOnglet m;
  TEntreesSurvolOnglet dedans;
  dedans.CurseurDansOnglet = dedans.CurseurDansOngletOuZone = true;
  // The menu opens at the tick that finds 1,500 ms of hover.
  m.Entrer();
  qint64 t = 0;
  TActionSurvolOnglet a = TActionSurvolOnglet::Rien;
  while (a == TActionSurvolOnglet::Rien && t < 5000) a = m.Tick(t += 100, dedans);
  EXPECT_EQ(a, TActionSurvolOnglet::Ouvrir);
  EXPECT_EQ(t, 1600);

  struct Cas {
    const char* Nom;
    TEntreesSurvolOnglet Entrees;
    TActionSurvolOnglet Action;
  };
  auto avec = [&](auto AModif) {
    TEntreesSurvolOnglet e = dedans;
    AModif(e);
    return e;
  };
  for (const Cas& c : std::vector<Cas>{
           {"application inactive", avec([](auto& e) { e.ApplicationActive = false; }), TActionSurvolOnglet::Arreter},
           {"bouton enfoncé", avec([](auto& e) { e.BoutonGaucheEnfonce = true; }), TActionSurvolOnglet::Rien},
           {"menu, curseur dans la zone", avec([](auto& e) {
              e.MenuVisible = true;
              e.CurseurDansOnglet = false;
            }),
            TActionSurvolOnglet::Rien},
           {"menu, curseur sur le menu", avec([](auto& e) {
              e.MenuVisible = true;
              e.CurseurDansOngletOuZone = false;
              e.CurseurSurMenu = true;
            }),
            TActionSurvolOnglet::Rien},
           {"menu, curseur ailleurs", avec([](auto& e) {
              e.MenuVisible = true;
              e.CurseurDansOngletOuZone = e.CurseurDansOnglet = false;
            }),
            TActionSurvolOnglet::FermerMenu},
           {"curseur parti", avec([](auto& e) { e.CurseurDansOngletOuZone = e.CurseurDansOnglet = false; }),
            TActionSurvolOnglet::Quitter}}) {
    TMachineSurvolOnglet machine;
    machine.Entrer();
    EXPECT_EQ(machine.Tick(100, c.Entrees), c.Action) << c.Nom;
  }

  // A menu closed less than 1,500 ms ago: the next tab opens its menu at its first tick.
  m.MenuFerme(10000);
  m.Entrer();
  EXPECT_EQ(m.Tick(10100, dedans), TActionSurvolOnglet::Ouvrir);
  m.Entrer();
  EXPECT_EQ(m.Tick(11600, dedans), TActionSurvolOnglet::Rien);
}

class GroupesOnglets : public TGroupesDeTravail {
 public:
  void OnQueryActivation(TObjetAffichage*, bool, bool& AActivate) override { AActivate = true; }
};

// A strip of six 16 x 16 frames, a blue square on magenta.
TVmPngImage OngletsBandeEssai() {
  TVmPngImage bande;
  bande.Image = QImage(96, 16, QImage::Format_RGB32);
  bande.Image.fill(QColor(255, 0, 255));
  for (int f = 0; f < 6; ++f)
    for (int y = 3; y < 13; ++y)
      for (int x = 3; x < 13; ++x) bande.Image.setPixel(16 * f + x, y, qRgb(0, 0, 160));
  bande.Transparent = true;
  return bande;
}

struct OngletsControleEssai {
  GroupesOnglets Groupes;
  TVmPngImage Bande = OngletsBandeEssai();
  TVmGroupeDeTravail* G;
  TVmOnglet *T1, *T2, *T3;
  TVmAffichage *A1, *A2, *A3;
  TVmControleOngletsEtAffichages Controle;
  int Demandes = 0;
  bool Refuser = false;
  std::vector<TObjetAffichage*> Affichages;
  // What each refused click handed over to be asked again.
  std::vector<std::function<void()>> Refaires;

  OngletsControleEssai() {
    G = new TVmGroupeDeTravail(&Groupes, "G");
    G->SetJeuCouleurs(JeuCouleursOlive());
    T1 = new TVmOnglet(G->GetOnglets(), "T1");
    T2 = new TVmOnglet(G->GetOnglets(), "T2");
    T3 = new TVmOnglet(G->GetOnglets(), "T3");
    T1->Libelle = "Premier";
    T2->Libelle = "Second";
    T3->Libelle = "Caché";
    TSetupObjetAffichage::SetVisible(T3, false);
    A1 = new TVmAffichage(T1->GetAffichages(), "A1");
    A2 = new TVmAffichage(T1->GetAffichages(), "A2");
    A3 = new TVmAffichage(T2->GetAffichages(), "A3");
    for (TAffichage* a : {A1, A2, A3}) a->SetImage(&Bande);
    G->GetOnglets()->ObjetAffichageCourant = T1;
    T1->GetAffichages()->ObjetAffichageCourant = A1;
    Controle.resize(400, Controle.height());
    Controle.OnQueryPageActivate = [this](QObject*, TObjetAffichage*, bool& AActiver) {
      ++Demandes;
      if (Refuser) AActiver = false;
    };
    Controle.OnAffichageActivate = [this](QObject*, TObjetAffichage* AAffichage) { Affichages.push_back(AAffichage); };
    Controle.OnActivationRefusee = [this](std::function<void()> ARefaire) { Refaires.push_back(std::move(ARefaire)); };
    Controle.SetOnglets(G->GetOnglets());
    Controle.show();
  }
  QPoint Centre(TObjetAffichage* AObjet) const { return Controle.GraphicsObjetAffichage(AObjet)->Geometrie.center(); }
  void AttendrePlacement() {
    for (int i = 0; i < 200 && Controle.PlacementEnCours(); ++i) QTest::qWait(5);
  }
};

TEST(OngletsControle, ClicsSurOngletsEtBoutons) {
  OngletsControleEssai e;
  ASSERT_EQ(e.Controle.Onglets().size(), 2u);
  EXPECT_EQ(e.Controle.height(), 21 + 3 + 15);
  ASSERT_EQ(e.Controle.BoutonsAffichages().size(), 2u);
  EXPECT_TRUE(e.Controle.BoutonsAffichages()[0]->Down());
  EXPECT_TRUE(e.Controle.BoutonsAffichages()[1]->isVisible());
  EXPECT_EQ(e.Affichages, std::vector<TObjetAffichage*>{e.A1});

  // The current tab: nothing, not even a query.
  QTest::mouseClick(&e.Controle, Qt::LeftButton, {}, e.Centre(e.T1));
  EXPECT_EQ(e.Demandes, 0);
  // Refused: nothing changes.
  e.Refuser = true;
  QTest::mouseClick(&e.Controle, Qt::LeftButton, {}, e.Centre(e.T2));
  EXPECT_EQ(e.Demandes, 1);
  EXPECT_EQ(e.G->GetOnglets()->OngletCourant(), e.T1);
  // A display button refused: the current display's button is pressed again.
  QTest::mouseClick(e.Controle.BoutonsAffichages()[1], Qt::LeftButton);
  EXPECT_EQ(e.T1->GetAffichages()->AffichageCourant(), e.A1);
  EXPECT_TRUE(e.Controle.BoutonsAffichages()[0]->Down());
  EXPECT_FALSE(e.Controle.BoutonsAffichages()[1]->Down());
  e.Refuser = false;
  QTest::mouseClick(e.Controle.BoutonsAffichages()[1], Qt::LeftButton);
  EXPECT_EQ(e.T1->GetAffichages()->AffichageCourant(), e.A2);
  EXPECT_EQ(e.Affichages.back(), e.A2);

  // The band: the pressed button's triangle in the dark colour, the light band beside it.
  QTest::qWait(1);
  const QImage image = e.Controle.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TJeuxCouleurs jeu = JeuCouleursOlive();
  const TVmFlatBoutonImageOptim* b = e.Controle.BoutonPresse();
  ASSERT_EQ(b, e.Controle.BoutonsAffichages()[1]);
  const int B = e.Controle.height();
  EXPECT_EQ(CouleurPixel(image.pixel(b->x() + 9, B - 6)), jeu.CouleurFoncee);
  EXPECT_EQ(CouleurPixel(image.pixel(e.Controle.width() - 40, B - 3)), jeu.CouleurLight);
  EXPECT_EQ(CouleurPixel(image.pixel(e.Controle.width() - 40, B - 13)), jeu.CouleurSombre);
  // The current tab in the work group's selection colour.
  EXPECT_EQ(CouleurPixel(image.pixel(e.Controle.GraphicsObjetAffichage(e.T1)->Geometrie.left() + 2, 5)),
            jeu.CouleurSombre);

  // Another tab: activated, its buttons come one after the other.
  QTest::mouseClick(&e.Controle, Qt::LeftButton, {}, e.Centre(e.T2));
  EXPECT_EQ(e.G->GetOnglets()->OngletCourant(), e.T2);
  e.AttendrePlacement();
  ASSERT_EQ(e.Controle.BoutonsAffichages().size(), 1u);
  EXPECT_TRUE(e.Controle.BoutonsAffichages()[0]->isVisible());

  // A tab hidden by the application: gone after a refresh, the other one kept.
  TSetupObjetAffichage::SetVisible(e.T1, false);
  e.Controle.Actualiser(false);
  e.AttendrePlacement();
  ASSERT_EQ(e.Controle.Onglets().size(), 1u);
  EXPECT_EQ(e.Controle.Onglets()[0]->Objet(), e.T2);
  EXPECT_EQ(e.Controle.GraphicsObjetAffichage(e.T1), nullptr);

  // Disabled, the control leaves its collection without current item.
  e.Controle.setEnabled(false);
  EXPECT_EQ(e.G->GetOnglets()->ObjetAffichageCourant, nullptr);
}

// A click refused on a hovered tab: the hover timer stops as after a click taken (the tab's menu
// would drop over the screen and take the next click on the tab for itself). A tab's click, a
// display button's and a hover menu item's hand over what asks for them again; asked once the
// refusal has passed, each does what its click meant.
TEST(OngletsControle, ClicRefuseSansMenuDeSurvolEtRefaitPlusTard) {
  OngletsControleEssai e;
  TUTabTimer& timer = TUTabTimer::Instance();
  e.Controle.EntrerOnglet(e.Controle.GraphicsObjetAffichage(e.T2));
  ASSERT_TRUE(timer.Timer.isActive());
  e.Refuser = true;
  QTest::mouseClick(&e.Controle, Qt::LeftButton, {}, e.Centre(e.T2));
  EXPECT_FALSE(timer.Timer.isActive());
  EXPECT_EQ(e.G->GetOnglets()->OngletCourant(), e.T1);
  QTest::mouseClick(e.Controle.BoutonsAffichages()[1], Qt::LeftButton);
  std::unique_ptr<TVmPopupMenu> menu(e.Controle.GraphicsObjetAffichage(e.T1)->CreerMenu());
  ASSERT_EQ(menu->actions().size(), 2);
  menu->actions()[0]->trigger();
  EXPECT_EQ(e.T1->GetAffichages()->AffichageCourant(), e.A1);
  EXPECT_EQ(e.Demandes, 3);
  ASSERT_EQ(e.Refaires.size(), 3u);

  e.Refuser = false;
  // The display button: its display, its button pressed.
  e.Refaires[1]();
  EXPECT_EQ(e.T1->GetAffichages()->AffichageCourant(), e.A2);
  EXPECT_TRUE(e.Controle.BoutonsAffichages()[1]->Down());
  EXPECT_FALSE(e.Controle.BoutonsAffichages()[0]->Down());
  // The menu's item: its display.
  e.Refaires[2]();
  EXPECT_EQ(e.T1->GetAffichages()->AffichageCourant(), e.A1);
  e.AttendrePlacement();
  // The tab.
  e.Refaires[0]();
  EXPECT_EQ(e.G->GetOnglets()->OngletCourant(), e.T2);
  e.AttendrePlacement();
  // A display button asked again once its tab is no longer current: nothing.
  const size_t affiches = e.Affichages.size();
  e.Refaires[1]();
  EXPECT_EQ(e.G->GetOnglets()->OngletCourant(), e.T2);
  EXPECT_EQ(e.Affichages.size(), affiches);
  EXPECT_EQ(e.Refaires.size(), 3u);
  timer.Arreter();
}

TEST(OngletsControle, MenuDeSurvol) {
  OngletsControleEssai e;
  e.A2->Libelle = "Liste";
  e.Controle.CocheSurMenuObjetCourant = true;
  TGraphicTab* t1 = e.Controle.GraphicsObjetAffichage(e.T1);
  std::unique_ptr<TVmPopupMenu> menu(t1->CreerMenu());
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "A1 Oubli de la description !");
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_EQ(menu->actions()[1]->text(), "Liste");
  EXPECT_FALSE(menu->actions()[1]->isChecked());
  // Chosen in the menu: the display is activated with its ancestors.
  menu->actions()[1]->trigger();
  EXPECT_EQ(e.T1->GetAffichages()->AffichageCourant(), e.A2);

  // Opened by the timer, closed by it once the cursor is elsewhere, freed after closing.
  TUTabTimer& timer = TUTabTimer::Instance();
  const auto horloge = timer.Horloge;
  const auto lireEntrees = timer.LireEntrees;
  qint64 maintenant = 0;
  bool dedans = true;
  timer.Horloge = [&] { return maintenant; };
  timer.LireEntrees = [&](TGraphicTab*) {
    TEntreesSurvolOnglet entrees;
    entrees.MenuVisible = timer.Menu && timer.Menu->isVisible();
    entrees.CurseurDansOnglet = entrees.CurseurDansOngletOuZone = dedans;
    return entrees;
  };
  TGraphicTab* t2 = e.Controle.GraphicsObjetAffichage(e.T2);
  e.Controle.EntrerOnglet(t2);
  EXPECT_TRUE(t2->Survole);
  for (int i = 0; i < 16; ++i) {
    maintenant += 100;
    timer.Tick();
  }
  ASSERT_TRUE(timer.Menu);
  QPointer<TVmPopupMenu> ouvert = timer.Menu;
  EXPECT_TRUE(ouvert->isVisible());
  EXPECT_EQ(ouvert->objectName(), "T2");
  dedans = false;
  maintenant += 100;
  timer.Tick();
  EXPECT_FALSE(ouvert->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ouvert.isNull());
  timer.Arreter();
  timer.Horloge = horloge;
  timer.LireEntrees = lireEntrees;
}

}  // namespace
