// Rounded forms: their defaults, the hit test, Escape through close(), the band's strip kept out
// of the client height, one refresh for many band changes, moving by the band without a window
// manager, and the dialog band's colours following the window's activation.

#include "forme_arrondie.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The object returned by ClasseFiche<F>() is called with nullptr and its result cast to F; the
// unique_ptr then owns the form, so each test deletes its form when it leaves scope.
template <class F>
std::unique_ptr<F> CreerForme() {
  return std::unique_ptr<F>(static_cast<F*>(ClasseFiche<F>()(nullptr)));
}

using B = TVmCustomPanelTitre::Bouton;

// The default border width of 4 drives the layout: the title bar starts 4 pixels in from the left
// and top, and it is 424 - 2 × 4 = 416 wide. Only the close button is present.
TEST(FormeArrondie, ValeursParDefaut) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  EXPECT_EQ(forme->size(), QSize(424, 211));
  EXPECT_EQ(forme->GetRayonCourbure(), 8);
  EXPECT_EQ(forme->GetLargeurBordure(), 2u);
  EXPECT_EQ(forme->BorderWidth(), 4);
  // A width below the floor derived from the radius and the border is not taken, so the earlier
  // value stays.
  forme->SetBorderWidth(1);
  EXPECT_EQ(forme->BorderWidth(), 4);  // at least 2 + 8 x 0.3 = 4.4, to 4
  TVmCustomPanelTitre* barre = forme->BarreDeTitre();
  ASSERT_NE(barre, nullptr);
  EXPECT_TRUE(barre->BoutonFermer());
  // Each of these four optional standard buttons answers nullptr, meaning it was never created.
  for (B b : {B::bAide, B::bMaximiser, B::bConfiguration, B::bPleinEcran}) EXPECT_EQ(barre->BoutonStandard(b), nullptr);
  EXPECT_EQ(barre->pos(), QPoint(4, 4));
  EXPECT_EQ(barre->width(), 424 - 8);
  EXPECT_NE(dynamic_cast<TVmSkinPanelTitreDlg*>(barre), nullptr);
  EXPECT_TRUE(forme->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(forme->windowFlags() & Qt::NoDropShadowWindowHint);
}

// TestZone is static and reads only the geometry struct, so the hit test runs without any window.
// In these coordinates the band lies at negative y.
TEST(FormeArrondie, TestDeZone) {
  using G = TVmCustomFormArrondie::TGeometrieTest;
  G g;
  g.Fenetre = QSize(400, 200);
  g.HauteurBandeau = 22;
  g.Bandeau = QRect(0, -26, 392, 22);
  // The 16 × 16 grip fills the bottom-right corner of the 400 × 200 window, so (390, 190) falls
  // inside it.
  g.Grip = QRect(384, 184, 16, 16);
  struct Cas {
    bool Resizeable;
    QPoint Point;
    bool SurBouton;
    int Attendu;
  };
  // Band points answer HTOBJECT whatever the Resizeable flag is, or HTBORDER when over a band
  // button. The resize zones appear only when Resizeable is set, up to 7 pixels inside an edge.
  // For example, y 167 answers HTBOTTOM and y 166 answers HTCLIENT.
  const Cas cas[] = {
      {false, {100, -10}, false, HTOBJECT}, {false, {380, -10}, true, HTBORDER},
      {false, {393, 50}, false, HTCLIENT},  // edges keep the default answer
      {true, {393, 50}, false, HTRIGHT},    // 7 pixels from the right
      {true, {392, 50}, false, HTCLIENT},   // 8 pixels
      {true, {100, 200 - 26 - 7}, false, HTBOTTOM}, {true, {100, 200 - 26 - 8}, false, HTCLIENT},
      {true, {7, 50}, false, HTLEFT},       {true, {8, 50}, false, HTCLIENT},
      {true, {100, -30 + 7}, false, HTTOP}, {true, {390, 190}, false, HTBOTTOMRIGHT},
      {true, {100, -10}, false, HTOBJECT},
  };
  for (const Cas& c : cas) {
    // Each case starts from a copy of the same base geometry and changes only the two flags.
    G gc = g;
    gc.Resizeable = c.Resizeable;
    gc.SurBoutonBandeau = c.SurBouton;
    EXPECT_EQ(TVmCustomFormArrondie::TestZone(c.Point, gc), c.Attendu) << c.Point.x() << "," << c.Point.y();
  }
}

// A screen with unsaved input refuses to close.
class FormeQuiRefuse : public TVmSkinFormArrondie {
 public:
  using TVmSkinFormArrondie::TVmSkinFormArrondie;
  // Refuser starts true, so the first Escape is vetoed.
  bool Refuser = true;

 protected:
  // When Refuser is false the event is left alone; a QCloseEvent arrives accepted, so the window
  // then hides.
  void closeEvent(QCloseEvent* AEvenement) override {
    if (Refuser) AEvenement->ignore();
  }
};

TEST(FormeArrondie, EchapFermeParClose) {
  auto forme = CreerForme<FormeQuiRefuse>();
  forme->show();
  QTest::keyClick(forme.get(), Qt::Key_Escape);
  EXPECT_TRUE(forme->isVisible());
  forme->Refuser = false;
  QTest::keyClick(forme.get(), Qt::Key_Escape);
  EXPECT_FALSE(forme->isVisible());

  // A form with its own key handler is not closed by Escape.
  auto autre = CreerForme<TVmSkinFormArrondie>();
  int touches = 0;
  autre->OnKeyDown = [&](QKeyEvent*) { ++touches; };
  autre->show();
  QTest::keyClick(autre.get(), Qt::Key_Escape);
  EXPECT_TRUE(autre->isVisible());
  EXPECT_EQ(touches, 1);
}

TEST(FormeArrondie, BandeauHorsDuClientEtRafraichissementUnique) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->show();
  // The pending events are processed first, so the client and form heights are measured after the
  // layout has settled.
  QApplication::processEvents();
  const int client = forme->RectangleClient().height();
  const int hauteur = forme->height();
  // Hiding the title makes the form shorter by the bar's height plus 4 pixels, while the client
  // keeps its height; showing the title again restores the original height.
  forme->SetAvecTitre(false);
  EXPECT_EQ(forme->RectangleClient().height(), client);
  EXPECT_EQ(forme->height(), hauteur - forme->BarreDeTitre()->height() - 4);
  forme->SetAvecTitre(true);
  EXPECT_EQ(forme->height(), hauteur);

  // Four band changes in a row leave the counter unchanged until the event loop runs, and then it
  // rises by exactly one. Band refreshes are therefore deferred and merged.
  const int avant = forme->NombreRafraichissementsBandeau();
  forme->SetAide(true);
  forme->SetConfiguration(true);
  forme->SetCaption(QStringLiteral("Réglages"));
  forme->AjouterBoutonPersoTitre(-1, QStringLiteral("perso"));
  EXPECT_EQ(forme->NombreRafraichissementsBandeau(), avant);
  QApplication::processEvents();
  EXPECT_EQ(forme->NombreRafraichissementsBandeau(), avant + 1);
}

TEST(FormeArrondie, DeplacementParLeBandeau) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->show();
  const QPoint avant = forme->pos();
  TVmCustomPanelTitre* barre = forme->BarreDeTitre();
  const QPoint surBandeau(100, 10);
  // The press point is checked first to be on the band; otherwise the drag below would test
  // nothing.
  ASSERT_EQ(forme->TestZoneFenetre(surBandeau), HTOBJECT);
  QTest::mousePress(forme.get(), Qt::LeftButton, {}, surBandeau);
  // The move event is built by hand so that it carries the held left button in its buttons state.
  QMouseEvent deplacement(QEvent::MouseMove, QPointF(surBandeau + QPoint(30, 20)),
                          QPointF(forme->mapToGlobal(surBandeau + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
  QApplication::sendEvent(forme.get(), &deplacement);
  QTest::mouseRelease(forme.get(), Qt::LeftButton, {}, surBandeau + QPoint(30, 20));
  // The form moves by the same 30, 20 as the mouse, and the bar keeps its place inside the form.
  EXPECT_EQ(forme->pos(), avant + QPoint(30, 20));
  EXPECT_EQ(barre->pos(), QPoint(4, 4));
}

TEST(FormeArrondie, TropGrandePourLEcranEstReduite) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  const QRect zone = forme->screen()->availableGeometry();
  forme->resize(zone.width() * 2, zone.height() * 4);
  auto* enfant = new QWidget(forme->Client());
  enfant->setGeometry(100, 100, 200, 40);
  forme->show();
  // With a form twice the available width and four times its height, the ratios are 50 and 25
  // percent, and the smaller one, 25, is taken.
  const int p = std::min(zone.width() * 100 / (zone.width() * 2), zone.height() * 100 / (zone.height() * 4));
  EXPECT_EQ(p, 25);
  EXPECT_EQ(forme->width(), zone.width() * 2 * p / 100);
  EXPECT_EQ(forme->height(), zone.height() * 4 * p / 100);
  // Children scale by the same 25 percent: (100, 100, 200, 40) becomes (25, 25, 50, 10).
  EXPECT_EQ(enfant->geometry(), QRect(25, 25, 50, 10));
}

TEST(FormeArrondie, BandeauActifAvecLaFenetre) {
  // The skin is declared before the form, so it is destroyed after the form that points to it.
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  const TJeuxCouleurs jeu = skin.SkinJeuxCouleurs();
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->SetVmSkinData(&skin);
  // A second window, so that activation can be taken away from the form.
  QWidget autre;
  forme->show();
  autre.show();
  QApplication::setActiveWindow(forme.get());
  auto fond = [&] {
    TVmCustomPanelTitre* barre = forme->BarreDeTitre();
    // Reads the bar's own rendering at mid-width, row 1, with the alpha dropped so it compares
    // with GetRGB.
    return barre->grab().toImage().pixel(barre->width() / 2, 1) & 0xFFFFFF;
  };
  EXPECT_EQ(fond(), TUtilitairesCouleur::GetRGB(jeu.CouleurFoncee));
  QApplication::setActiveWindow(&autre);
  // An inactive window changes the band from CouleurFoncee to CouleurMoyen1, while the form's
  // background stays CouleurLight.
  EXPECT_EQ(fond(), TUtilitairesCouleur::GetRGB(jeu.CouleurMoyen1));
  EXPECT_EQ(forme->palette().color(QPalette::Window), VersQColor(jeu.CouleurLight));
}

TEST(FormeArrondie, ChercheurDeFichesParNom) {
  auto reglages = CreerForme<TVmSkinFormArrondie>();
  reglages->setObjectName(QStringLiteral("FicheRéglages"));
  auto* interne = new QWidget(reglages->Client());
  interne->setObjectName(QStringLiteral("PanneauInterne"));
  InscrireChercheurFiches();
  InscrireChercheurFiches();  // once only
  const struct {
    const char* Nom;
    QObject* Attendu;
  } cas[] = {{"ficheréglages", reglages.get()}, {"FICHERÉGLAGES", reglages.get()}, {"PanneauInterne", nullptr},
             {"FicheAbsente", nullptr}};
  for (const auto& c : cas) {
    EXPECT_EQ(ChercherFicheParNom(QString::fromUtf8(c.Nom)), c.Attendu) << c.Nom;
    EXPECT_EQ(TrouverComposantGlobal(QString::fromUtf8(c.Nom)), c.Attendu) << c.Nom;
  }
  // After unregistering, the global lookup no longer reaches the forms.
  DesinscrireChercheurComposantGlobal(&ChercherFicheParNom);
  EXPECT_EQ(TrouverComposantGlobal(QStringLiteral("FicheRéglages")), nullptr);
  InscrireChercheurFiches();
  // After registering again, a destroyed form is no longer found.
  reglages.reset();
  EXPECT_EQ(TrouverComposantGlobal(QStringLiteral("FicheRéglages")), nullptr);
}

TEST(FormeArrondie, BandeauPlusHautAgranditLaForme) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  EXPECT_FALSE(forme->HauteurBandeauChangee());
  const int hauteur = forme->height(), bande = forme->BarreDeTitre()->height();
  const int client = forme->Client()->height();
  // A three-line caption makes the bar taller; the form grows by exactly that amount, so the
  // client keeps its height.
  forme->SetCaption(QStringLiteral("Première ligne\nDeuxième ligne\nTroisième ligne"));
  const int grandi = forme->BarreDeTitre()->height() - bande;
  EXPECT_GT(grandi, 0);
  EXPECT_TRUE(forme->HauteurBandeauChangee());
  EXPECT_EQ(forme->height(), hauteur + grandi);
  EXPECT_EQ(forme->Client()->height(), client);
}

}  // namespace
