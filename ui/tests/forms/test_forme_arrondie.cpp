// Rounded forms: their defaults, the hit test, Escape through close(), the band's strip kept out
// of the client height, one refresh for many band changes, moving by the band without a window
// manager, the dialog band's colours following the window's activation, where a form opens
// (centred on its owner, else on the work area, wholly inside the work area) and the kind of
// native window it is shown as.

#include "forme_arrondie.h"
#include "gestion_skin.h"
#include "jeux_couleurs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Builds a form through the factory that ClasseFiche<F>() returns, with no parent, and casts the
// result to F. The unique_ptr owns the form, so each test deletes it when the test ends.
template <class F>
std::unique_ptr<F> CreerForme() {
  return std::unique_ptr<F>(static_cast<F*>(ClasseFiche<F>()(nullptr)));
}

using B = TVmCustomPanelTitre::Bouton;

// A new form is 424 by 211, with a corner radius of 8 and a border of 2. Its effective border
// width depends on the radius.
TEST(FormeArrondie, ValeursParDefaut) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  EXPECT_EQ(forme->size(), QSize(424, 211));
  EXPECT_EQ(forme->GetRayonCourbure(), 8);
  EXPECT_EQ(forme->GetLargeurBordure(), 2u);
  EXPECT_EQ(forme->BorderWidth(), 4);
  // A width below the minimum the radius sets is raised back to that minimum.
  forme->SetBorderWidth(1);
  EXPECT_EQ(forme->BorderWidth(), 4);  // at least 2 + 8 x 0.3 = 4.4, to 4
  TVmCustomPanelTitre* barre = forme->BarreDeTitre();
  ASSERT_NE(barre, nullptr);
  EXPECT_TRUE(barre->BoutonFermer());
  // Only the close button exists by default; the other standard buttons are not created.
  for (B b : {B::bAide, B::bMaximiser, B::bConfiguration, B::bPleinEcran}) EXPECT_EQ(barre->BoutonStandard(b), nullptr);
  // The band sits inside the border on both axes. Its width is 424 less the 4-pixel border on each
  // side.
  EXPECT_EQ(barre->pos(), QPoint(4, 4));
  EXPECT_EQ(barre->width(), 424 - 8);
  EXPECT_NE(dynamic_cast<TVmSkinPanelTitreDlg*>(barre), nullptr);
  EXPECT_TRUE(forme->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(forme->windowFlags() & Qt::NoDropShadowWindowHint);
}

// The hit test is a pure function of TGeometrieTest, so every zone is checked without a window.
// Points with negative y lie on the band, which sits above the client origin.
TEST(FormeArrondie, TestDeZone) {
  using G = TVmCustomFormArrondie::TGeometrieTest;
  G g;
  g.Fenetre = QSize(400, 200);
  g.HauteurBandeau = 22;
  g.Bandeau = QRect(0, -26, 392, 22);
  // The grip is the 16-pixel square in the bottom-right corner; a point inside it, such as (390,
  // 190), answers HTBOTTOMRIGHT.
  g.Grip = QRect(384, 184, 16, 16);
  struct Cas {
    bool Resizeable;
    QPoint Point;
    bool SurBouton;
    int Attendu;
  };
  // A point less than 8 pixels from an edge is a resize zone: 7 pixels answers HTRIGHT, HTLEFT,
  // HTBOTTOM or HTTOP, while 8 pixels answers HTCLIENT. On the band, HTOBJECT marks the dragging
  // area and HTBORDER marks a button.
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
    // Each case starts from a copy of the base geometry, so one case's flags never leak into the
    // next. A failure prints the tested point.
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
  // While this is true, every close request is ignored, as a screen with unsaved input would do.
  bool Refuser = true;

 protected:
  void closeEvent(QCloseEvent* AEvenement) override {
    if (Refuser) AEvenement->ignore();
  }
};

// Escape goes through close() and so through closeEvent. The refusing form therefore stays open
// until Refuser is cleared.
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
  // With OnKeyDown set, Escape goes to that handler exactly once and the form is not closed.
  autre->OnKeyDown = [&](QKeyEvent*) { ++touches; };
  autre->show();
  QTest::keyClick(autre.get(), Qt::Key_Escape);
  EXPECT_TRUE(autre->isVisible());
  EXPECT_EQ(touches, 1);
}

// Hiding the band keeps the client height. The form shrinks by the band's height plus the 4-pixel
// strip, and showing the band again restores the first height.
TEST(FormeArrondie, BandeauHorsDuClientEtRafraichissementUnique) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->show();
  QApplication::processEvents();
  const int client = forme->RectangleClient().height();
  const int hauteur = forme->height();
  forme->SetAvecTitre(false);
  EXPECT_EQ(forme->RectangleClient().height(), client);
  EXPECT_EQ(forme->height(), hauteur - forme->BarreDeTitre()->height() - 4);
  forme->SetAvecTitre(true);
  EXPECT_EQ(forme->height(), hauteur);

  // The four band changes that follow only schedule a refresh. The counter stays put until the
  // event loop runs, then rises by exactly one.
  const int avant = forme->NombreRafraichissementsBandeau();
  forme->SetAide(true);
  forme->SetConfiguration(true);
  forme->SetCaption(QStringLiteral("Réglages"));
  forme->AjouterBoutonPersoTitre(-1, QStringLiteral("perso"));
  EXPECT_EQ(forme->NombreRafraichissementsBandeau(), avant);
  QApplication::processEvents();
  EXPECT_EQ(forme->NombreRafraichissementsBandeau(), avant + 1);
}

// Dragging the band by (30, 20) moves the whole form by the same offset without a window manager.
// The bar keeps its place inside the form.
TEST(FormeArrondie, DeplacementParLeBandeau) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->show();
  const QPoint avant = forme->pos();
  TVmCustomPanelTitre* barre = forme->BarreDeTitre();
  const QPoint surBandeau(100, 10);
  ASSERT_EQ(forme->TestZoneFenetre(surBandeau), HTOBJECT);
  QTest::mousePress(forme.get(), Qt::LeftButton, {}, surBandeau);
  // The move event is built by hand so that it carries the left button as held, as during a real
  // drag.
  QMouseEvent deplacement(QEvent::MouseMove, QPointF(surBandeau + QPoint(30, 20)),
                          QPointF(forme->mapToGlobal(surBandeau + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
  QApplication::sendEvent(forme.get(), &deplacement);
  QTest::mouseRelease(forme.get(), Qt::LeftButton, {}, surBandeau + QPoint(30, 20));
  EXPECT_EQ(forme->pos(), avant + QPoint(30, 20));
  EXPECT_EQ(barre->pos(), QPoint(4, 4));
}

// A form twice as wide and four times as tall as the work area is scaled by the smaller ratio.
// Here min(50, 25) gives 25 percent, so the child at (100, 100, 200, 40) becomes (25, 25, 50, 10).
TEST(FormeArrondie, TropGrandePourLEcranEstReduite) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  const QRect zone = forme->screen()->availableGeometry();
  forme->resize(zone.width() * 2, zone.height() * 4);
  auto* enfant = new QWidget(forme->Client());
  enfant->setGeometry(100, 100, 200, 40);
  forme->show();
  // The ratio is an integer percentage per axis, and the smaller one applies to both axes.
  const int p = std::min(zone.width() * 100 / (zone.width() * 2), zone.height() * 100 / (zone.height() * 4));
  EXPECT_EQ(p, 25);
  EXPECT_EQ(forme->width(), zone.width() * 2 * p / 100);
  EXPECT_EQ(forme->height(), zone.height() * 4 * p / 100);
  EXPECT_EQ(enfant->geometry(), QRect(25, 25, 50, 10));
}

// Each font shrinks once by the form's ratio, whatever its depth: a font given to a panel reaches
// its children through inheritance, and a child with a font of its own keeps its own size ratio.
TEST(FormeArrondie, ReductionDesPolicesUneSeuleFoisParNiveau) {
  // The form is twice the work area on both axes, so the ratio is 50 percent. The panel's 16
  // points become 8, and its children inherit 8 without being halved a second time. The label with
  // its own 12 points becomes 6.
  auto forme = CreerForme<TVmSkinFormArrondie>();
  const QRect zone = forme->screen()->availableGeometry();
  forme->resize(zone.width() * 2, zone.height() * 2);
  auto* panneau = new QWidget(forme->Client());
  QFont grande = panneau->font();
  grande.setPointSize(16);
  panneau->setFont(grande);
  auto* sousPanneau = new QWidget(panneau);
  auto* etiquette = new QLabel(QStringLiteral("texte"), sousPanneau);
  auto* propre = new QLabel(QStringLiteral("propre"), sousPanneau);
  QFont petite = propre->font();
  petite.setPointSize(12);
  propre->setFont(petite);
  forme->show();
  EXPECT_EQ(panneau->font().pointSizeF(), 8.0);
  EXPECT_EQ(sousPanneau->font().pointSizeF(), 8.0);
  EXPECT_EQ(etiquette->font().pointSizeF(), 8.0);
  EXPECT_EQ(propre->font().pointSizeF(), 6.0);
  // A second opening, now that the form fits, changes nothing.
  forme->hide();
  forme->show();
  EXPECT_EQ(etiquette->font().pointSizeF(), 8.0);
}

// Expected positions, each traced through the function. On the owner: the owner's centre (400,
// 300) less half of 200 by 100 gives (300, 250). Owner at the edge: (750, 550) is clamped to
// (1024-400, 768-300), which is (624, 468). No owner: ((1024-654)/2, (768-660)/2) gives (185, 54).
// Zone from y 30: 30 + (738-540)/2 gives y 129. Too wide: x falls to the zone's left edge while y
// stays centred on the owner, 200 - 150 = 50.
TEST(FormeArrondie, PlacementALOuverture) {
  struct Cas {
    const char* Nom;
    QSize Taille;
    QRect Zone;
    std::optional<QRect> Proprietaire;
    QPoint Attendu;
  };
  const QRect ecran(0, 0, 1024, 768);
  const Cas cas[] = {
      {"centrée sur son propriétaire", {200, 100}, ecran, QRect(100, 100, 600, 400), {300, 250}},
      {"propriétaire au bord de l'écran", {400, 300}, ecran, QRect(800, 600, 300, 200), {624, 468}},
      {"propriétaire à gauche hors de l'écran", {400, 300}, ecran, QRect(-250, 10, 300, 200), {0, 0}},
      {"sans propriétaire", {654, 660}, ecran, std::nullopt, {185, 54}},
      {"sans propriétaire, zone sous un panneau", {667, 540}, QRect(0, 30, 1024, 738), std::nullopt, {178, 129}},
      {"zone décalée à droite d'un panneau", {400, 200}, QRect(50, 0, 974, 768), std::nullopt, {337, 284}},
      {"plus grande que la zone", {1200, 900}, QRect(0, 30, 1024, 738), std::nullopt, {0, 30}},
      {"plus large, propriétaire à droite", {1200, 300}, ecran, QRect(700, 100, 300, 200), {0, 50}},
  };
  for (const Cas& c : cas) {
    const QPoint p = CalculerPlacementFenetre(c.Taille, c.Zone, c.Proprietaire);
    EXPECT_EQ(p, c.Attendu) << c.Nom;
    // Wholly inside when it fits; its top-left corner inside otherwise.
    if (c.Taille.width() <= c.Zone.width() && c.Taille.height() <= c.Zone.height())
      EXPECT_TRUE(c.Zone.contains(QRect(p, c.Taille))) << c.Nom;
    else
      EXPECT_TRUE(c.Zone.contains(p)) << c.Nom;
  }
}

TEST(FormeArrondie, OuverteCentreeEtDansLaZoneDeTravail) {
  QScreen* ecran = QGuiApplication::primaryScreen();
  ASSERT_NE(ecran, nullptr);
  const QRect zone = ecran->availableGeometry();
  // Sized after its initialisation, as the screens do: centred at its final size.
  auto forme = CreerForme<TVmSkinFormArrondie>();
  // The size is set before show(), so placement uses the final size. The shown position must match
  // what CalculerPlacementFenetre gives for it.
  forme->resize(zone.width() - 100, zone.height() - 40);
  forme->show();
  EXPECT_EQ(forme->pos(), CalculerPlacementFenetre(forme->size(), zone, std::nullopt));
  EXPECT_TRUE(zone.contains(forme->geometry()));
  // A form with an owner opens on its middle, however big the owner.
  QWidget proprietaire;
  proprietaire.setGeometry(zone.x() + 10, zone.y() + 20, 300, 200);
  proprietaire.show();
  auto boite = std::unique_ptr<TVmSkinFormArrondie>(static_cast<TVmSkinFormArrondie*>(ClasseFiche<TVmSkinFormArrondie>()(&proprietaire)));
  boite->resize(200, 120);
  boite->show();
  // A form with an owner is centred on the owner's frame geometry, even when the owner is smaller
  // than the form.
  EXPECT_EQ(boite->geometry().center(), proprietaire.frameGeometry().center());
  // A form its creator placed keeps its place, brought inside the work area.
  auto placee = CreerForme<TVmSkinFormArrondie>();
  // This form starts 50 pixels from the right edge of the work area. When shown, it is pulled left
  // until its right side meets that edge, while its y is kept.
  placee->move(zone.right() - 50, zone.y() + 7);
  placee->show();
  EXPECT_EQ(placee->pos(), QPoint(zone.x() + zone.width() - placee->width(), zone.y() + 7));
  // Shown again, a form stays where it was moved (not centred again).
  forme->hide();
  // On a second show, the position it was moved to is kept; the form is not centred again.
  forme->move(zone.x() + 3, zone.y() + 4);
  forme->show();
  EXPECT_EQ(forme->pos(), QPoint(zone.x() + 3, zone.y() + 4));
}

TEST(FormeArrondie, FenetreOuDialogueSelonSonUsage) {
  // Any one of the three flags makes a Dialog; only all three false gives a plain Window.
  EXPECT_EQ(GenreFenetreArrondie(false, false, false), Qt::Window);
  EXPECT_EQ(GenreFenetreArrondie(true, false, false), Qt::Dialog);
  EXPECT_EQ(GenreFenetreArrondie(false, true, false), Qt::Dialog);
  EXPECT_EQ(GenreFenetreArrondie(false, false, true), Qt::Dialog);
  // Shown on its own, without owner: a window of its own (in the task bar), frameless.
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->resize(300, 200);
  forme->move(40, 50);
  forme->show();
  EXPECT_EQ(forme->windowType(), Qt::Window);
  EXPECT_TRUE(forme->windowFlags() & Qt::FramelessWindowHint);
  // Shown on its own, the form keeps exactly the geometry it was given.
  EXPECT_EQ(forme->geometry(), QRect(40, 50, 300, 200));
  forme->hide();
  // The same form run modally: a dialog again, and modal.
  bool modale = false;
  // A zero-delay timer fires inside exec()'s own loop. It checks that the form is the active modal
  // dialog and still frameless, then reject() ends exec().
  QTimer::singleShot(0, [&] {
    modale = QApplication::activeModalWidget() == forme.get() && forme->windowType() == Qt::Dialog &&
             (forme->windowFlags() & Qt::FramelessWindowHint);
    forme->reject();
  });
  forme->exec();
  EXPECT_TRUE(modale);
  // The modal run leaves the size unchanged.
  EXPECT_EQ(forme->size(), QSize(300, 200));
}

TEST(FormeArrondie, BandeauActifAvecLaFenetre) {
  TVmbsSkinData skin;
  skin.SetSkinJeuxCouleurs(JeuCouleursPredefini(JC_Banquise));
  const TJeuxCouleurs jeu = skin.SkinJeuxCouleurs();
  auto forme = CreerForme<TVmSkinFormArrondie>();
  forme->SetVmSkinData(&skin);
  QWidget autre;
  forme->show();
  autre.show();
  QApplication::setActiveWindow(forme.get());
  auto fond = [&] {
    TVmCustomPanelTitre* barre = forme->BarreDeTitre();
    // The sample is taken in the middle of the band, one row down. The mask drops the alpha byte
    // so the pixel compares with GetRGB.
    return barre->grab().toImage().pixel(barre->width() / 2, 1) & 0xFFFFFF;
  };
  // While the form is active, the band uses CouleurFoncee. Once another window is active, the band
  // uses CouleurMoyen1, and the form's own background stays CouleurLight.
  EXPECT_EQ(fond(), TUtilitairesCouleur::GetRGB(jeu.CouleurFoncee));
  QApplication::setActiveWindow(&autre);
  EXPECT_EQ(fond(), TUtilitairesCouleur::GetRGB(jeu.CouleurMoyen1));
  EXPECT_EQ(forme->palette().color(QPalette::Window), VersQColor(jeu.CouleurLight));
}

// Lookup by name ignores case and finds forms only: a widget inside the form is not returned.
// Registering twice adds the finder once. After it is unregistered, the global lookup finds
// nothing, and a deleted form is not found either.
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
  DesinscrireChercheurComposantGlobal(&ChercherFicheParNom);
  EXPECT_EQ(TrouverComposantGlobal(QStringLiteral("FicheRéglages")), nullptr);
  InscrireChercheurFiches();
  reglages.reset();
  EXPECT_EQ(TrouverComposantGlobal(QStringLiteral("FicheRéglages")), nullptr);
}

// A three-line caption makes the band taller. The form grows by the same amount and the client
// keeps its height.
TEST(FormeArrondie, BandeauPlusHautAgranditLaForme) {
  auto forme = CreerForme<TVmSkinFormArrondie>();
  EXPECT_FALSE(forme->HauteurBandeauChangee());
  const int hauteur = forme->height(), bande = forme->BarreDeTitre()->height();
  const int client = forme->Client()->height();
  forme->SetCaption(QStringLiteral("Première ligne\nDeuxième ligne\nTroisième ligne"));
  const int grandi = forme->BarreDeTitre()->height() - bande;
  EXPECT_GT(grandi, 0);
  EXPECT_TRUE(forme->HauteurBandeauChangee());
  EXPECT_EQ(forme->height(), hauteur + grandi);
  EXPECT_EQ(forme->Client()->height(), client);
}

}  // namespace
