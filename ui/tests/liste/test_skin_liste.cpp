// The skinned list: the placement of its parts (a pure table, then the real control's mask), the
// contents of its bars, the pixel scroll bars' arithmetic, the sort cursors' rules, levels,
// counters, the free zone's fit, cell hints, and who the sender of each passed-on event is.

#include "arrondi.h"
#include "controles_pack.h"
#include "module_ui.h"
#include "skin_liste.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// A shown skinned list, 400 x 300, with columns A, B, C, D of 60 pixels and n data rows.
struct SkinListeEssai {
  explicit SkinListeEssai(int ALignes = 10) {
    for (const char* n : {"A", "B", "C", "D"}) Liste.AjouterColonne(QString::fromLatin1(n), 60);
    Liste.SetFixedCols(0);
    Liste.SetNbLignes(ALignes);
    Liste.resize(400, 300);
    Liste.SetScrollBars(Qt::Vertical | Qt::Horizontal);
    Liste.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Liste));
  }
  TKrVStringList& Interne() { return *Liste.ListeInterne(); }
  TVmSkinListe Liste;
};

struct TrisNotes {
  QStringList Evenements;
  QObject* Sender = nullptr;
  void Brancher(TVmSkinListe& AListe) {
    auto noter = [this](const char* ANom) {
      return [this, ANom](QObject* s, const TTypeTris& t) {
        Sender = s;
        QString e = QString::fromLatin1(ANom);
        for (int n : t) e += QString::number(n);
        Evenements << e;
      };
    };
    AListe.SurTrierColonnes = noter("trier");
    AListe.SurInverserTri = noter("inverser");
  }
};

}  // namespace

TEST(SkinListe, DispositionPure) {
  struct Cas {
    const char* Nom;
    TEntreeDispositionSkinListe Entree;
    QRect Bande, Droite, Bas, Liste;
    bool Coin;
  };
  const Cas cas[] = {
      {"rien", {200, 100, false, false, false}, {}, {}, {}, {1, 1, 198, 98}, false},
      {"deux barres et la bande", {200, 100, true, true, true}, {1, 1, 198, 13}, {183, 14, 17, 69}, {0, 83, 183, 17},
       {1, 15, 182, 68}, true},
      {"barre droite seule", {200, 100, true, false, false}, {}, {183, 0, 17, 100}, {}, {1, 1, 182, 98}, false},
      {"barre du bas et bande", {200, 100, false, true, true}, {1, 1, 198, 13}, {}, {0, 83, 200, 17}, {1, 15, 198, 68},
       false},
  };
  for (const Cas& c : cas) {
    const TDispositionSkinListe d = DisposerSkinListe(c.Entree);
    EXPECT_EQ(d.BandeTri, c.Bande) << c.Nom;
    EXPECT_EQ(d.BarreDroite, c.Droite) << c.Nom;
    EXPECT_EQ(d.BarreBas, c.Bas) << c.Nom;
    EXPECT_EQ(d.Liste, c.Liste) << c.Nom;
    EXPECT_EQ(d.CoinArrondi, c.Coin) << c.Nom;
  }
}

TEST(SkinListe, BarresEtCoinArrondiDuControle) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  auto masqueAttendu = [&](TCoinsArrondis ACoins) {
    return TVmCustomArrondi::CalculerRegion(l.rect(), 8, ACoins);
  };
  // Both bars: the bottom-right corner is rounded.
  l.repaint();
  EXPECT_TRUE(l.BarreDroite()->isVisible());
  EXPECT_TRUE(l.BarreBas()->isVisible());
  EXPECT_EQ(l.mask(), masqueAttendu(akBasDroit));
  EXPECT_EQ(l.ListeInterne()->geometry(), QRect(1, 1, 382, 282));

  // No scroll bar, no button, no counter: no bar and no rounded corner.
  l.SetScrollBars({});
  l.LibelleExtraction().SetVisible(false);
  l.LibelleSelection().SetVisible(false);
  l.repaint();
  EXPECT_FALSE(l.BarreDroite()->isVisible());
  EXPECT_FALSE(l.BarreBas()->isVisible());
  EXPECT_EQ(l.mask(), masqueAttendu(0));
  EXPECT_EQ(l.ListeInterne()->geometry(), QRect(1, 1, 398, 298));

  // A counter alone brings the bottom bar back; the sort band pushes the list down.
  l.LibelleExtraction().SetVisible(true);
  l.SetNombreTris(1);
  EXPECT_TRUE(l.BarreBas()->isVisible());
  EXPECT_FALSE(l.BarreDroite()->isVisible());
  EXPECT_EQ(l.BandeTri()->geometry(), QRect(1, 1, 398, 13));
  EXPECT_EQ(l.ListeInterne()->geometry(), QRect(1, 15, 398, 268));
  // Levels alone make the right bar visible.
  l.SetNombreNiveaux(2);
  EXPECT_TRUE(l.BarreDroite()->isVisible());
  EXPECT_EQ(l.BarreDroite()->geometry(), QRect(383, 14, 17, 269));
}

TEST(SkinListe, ContenuDesBarres) {
  // Right bar 17 wide: key and pencil (4-pixel gaps), two levels (1 pixel, 3 more after them), one
  // extra button; the scroll bar from one pixel above the next free y.
  const std::vector<TElementBarreListe> v{{true, 0, 4}, {true, 0, 4}, {false, 0, 4}, {true, 0, 1}, {true, 0, 4},
                                          {true, 0, 1}};
  const TDispositionBarreListe d = DisposerBarreListe(true, QSize(17, 200), v);
  EXPECT_EQ(d.Elements[0], QRect(1, 1, 15, 15));
  EXPECT_EQ(d.Elements[1], QRect(1, 20, 15, 15));
  EXPECT_TRUE(d.Elements[2].isEmpty());
  EXPECT_EQ(d.Elements[3], QRect(1, 39, 15, 15));
  EXPECT_EQ(d.Elements[4], QRect(1, 55, 15, 15));
  EXPECT_EQ(d.Elements[5], QRect(1, 74, 15, 15));
  EXPECT_EQ(d.Barre, QRect(0, 89, 16, 111));
  // Bottom bar: the counters with their own widths, then the scroll bar.
  const TDispositionBarreListe h = DisposerBarreListe(false, QSize(300, 17), {{true, 20, 1}, {true, 50, 1}});
  EXPECT_EQ(h.Elements[0], QRect(1, 1, 20, 15));
  EXPECT_EQ(h.Elements[1], QRect(22, 1, 50, 15));
  EXPECT_EQ(h.Barre, QRect(72, 0, 228, 16));

  // The real control puts its level buttons bottom to top and its counters in that order.
  SkinListeEssai e;
  e.Liste.SetAvecBoutonCle(true);
  e.Liste.SetNombreNiveaux(3);
  EXPECT_EQ(e.Liste.BoutonOutil(0)->geometry(), QRect(1, 1, 15, 15));
  EXPECT_EQ(e.Liste.BoutonNiveau(2)->geometry(), QRect(1, 20, 15, 15));
  EXPECT_EQ(e.Liste.BoutonNiveau(0)->geometry(), QRect(1, 52, 15, 15));
  EXPECT_EQ(e.Liste.LibelleSelection().Label()->geometry(), QRect(1, 1, 20, 15));
  EXPECT_EQ(e.Liste.LibelleExtraction().Label()->geometry(), QRect(22, 1, 50, 15));
}

TEST(SkinListe, BarresEnPixels) {
  struct Cas {
    const char* Nom;
    std::vector<int> Tailles;
    int Visible;
    int Max, Page;
    bool Active;
  };
  const Cas plages[] = {
      {"trois colonnes", {60, 60, 60}, 100, 182, 100, true},
      {"tout tient", {50}, 100, 50, 50, false},
      {"rien", {}, 100, 1, 1, false},
      {"page au moins 1", {60, 60}, -5, 121, 1, true},
  };
  for (const Cas& c : plages) {
    const TPlageBarreListe p = CalculerPlageBarreListe(c.Tailles, 1, c.Visible);
    EXPECT_EQ(p.Min, 1) << c.Nom;
    EXPECT_EQ(p.Max, c.Max) << c.Nom;
    EXPECT_EQ(p.Page, c.Page) << c.Nom;
    EXPECT_EQ(p.Active, c.Active) << c.Nom;
  }
  const std::vector<int> t{60, 60, 60};
  EXPECT_EQ(PositionBarreListe(t, 1, 0), 1);
  EXPECT_EQ(PositionBarreListe(t, 1, 2), 123);
  const TPlageBarreListe p = CalculerPlageBarreListe(t, 1, 100);  // end position 83
  struct Pouce {
    int Position, Element;
  };
  const Pouce pouces[] = {{1, 0}, {62, 0}, {63, 1}, {82, 1}, {83, 2}};
  for (const Pouce& c : pouces) EXPECT_EQ(ElementDePositionBarreListe(t, 1, c.Position, p), c.Element) << c.Position;

  // Setting ColCount on the control updates its bottom bar at once.
  SkinListeEssai e;
  const int avant = e.Liste.BarreBas()->Plage().Max;
  e.Liste.SetColCount(2);
  EXPECT_LT(e.Liste.BarreBas()->Plage().Max, avant);
  EXPECT_EQ(e.Liste.BarreBas()->Plage().Max, 121);
}

TEST(SkinListe, NombreDeTris) {
  SkinListeEssai e;
  e.Liste.SetNombreTris(3);
  EXPECT_EQ(e.Liste.NombreTris(), 2);
  EXPECT_TRUE(e.Liste.BandeTri()->isVisible());
  e.Liste.SetNombreTris(-1);
  EXPECT_EQ(e.Liste.NombreTris(), 0);
  EXPECT_FALSE(e.Liste.BandeTri()->isVisible());
}

TEST(SkinListe, CurseursDeTri) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  TrisNotes notes;
  notes.Brancher(l);
  l.SetNombreTris(2);
  l.SetNomColParNumTri(1, QStringLiteral("A"));
  EXPECT_TRUE(notes.Evenements.isEmpty());  // the second sort has no column yet
  l.SetNomColParNumTri(2, QStringLiteral("B"));
  // Neither cursor had a column before: both sorts count as changed.
  EXPECT_EQ(notes.Evenements, QStringList{"trier12"});
  EXPECT_EQ(notes.Sender, &l);
  notes.Evenements.clear();

  // Cursor 1 dropped on B: the two swap and nothing fires.
  l.DonnerColonneTri(1, l.GetNumColParNom(QStringLiteral("B")), true);
  EXPECT_EQ(l.NomColTri(1), "B");
  EXPECT_EQ(l.NomColTri(2), "A");
  EXPECT_TRUE(notes.Evenements.isEmpty());
  // Dropped again on its own column: the order is reversed.
  l.DonnerColonneTri(1, l.GetNumColParNom(QStringLiteral("B")), true);
  EXPECT_EQ(notes.Evenements, QStringList{"inverser1"});
  notes.Evenements.clear();
  // The cursor sits centred over its column's title.
  const int x = l.CurseurTri(1)->x() + l.CurseurTri(1)->Image()->width() / 2;
  EXPECT_EQ(l.ColonneSousAbscisseBande(x), l.GetNumColParNom(QStringLiteral("B")));

  // A hidden column falls back to the nearest shown one before it that is not the other's.
  l.SetColVisibleParNom(QStringLiteral("D"), false);
  l.DonnerColonneTri(2, l.GetNumColParNom(QStringLiteral("D")), true);
  EXPECT_EQ(l.NomColTri(2), "C");
  EXPECT_EQ(notes.Evenements, QStringList{"trier2"});
  notes.Evenements.clear();
  // Cursor 1 on B, cursor 2 on C: hiding B moves cursor 1 to A (C is the other's).
  l.SetColVisibleParNom(QStringLiteral("B"), false);
  EXPECT_EQ(l.NomColTri(1), "A");
  EXPECT_EQ(l.NomColTri(2), "C");
  EXPECT_EQ(notes.Evenements, QStringList{"trier1"});
  notes.Evenements.clear();
  notes.Evenements.clear();

  // With two sorts a click on the band opens the menu: an unlabelled sort reads "Trier".
  l.SetLibelleParNumTri(1, QStringLiteral("Nom"));
  QStringList items;
  l.CliquerBandeTri(l.CurseurTri(1)->x() + 1, [&](QMenu* m) {
    for (QAction* a : m->actions()) items << a->text();
    return 1;
  });
  EXPECT_EQ(items, (QStringList{"Nom", "Trier"}));
  EXPECT_EQ(notes.Evenements, QStringList{"inverser1"});
}

TEST(SkinListe, UnTriCliqueSurLaBande) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  TrisNotes notes;
  notes.Brancher(l);
  l.SetNombreTris(1);
  l.SetNomColParNumTri(1, QStringLiteral("A"));
  notes.Evenements.clear();
  // A click over C's title (band coordinates follow the list's), then over the same column again.
  const int xC = l.ListeInterne()->CellRect(2, 0).center().x() + 1;
  QTest::mouseClick(l.BandeTri(), Qt::LeftButton, {}, QPoint(xC, 5));
  QTest::mouseClick(l.BandeTri(), Qt::LeftButton, {}, QPoint(xC, 5));
  EXPECT_EQ(notes.Evenements, (QStringList{"trier1", "inverser1"}));
  EXPECT_EQ(l.NomColTri(1), "C");
  // A double click on the cursor's image announces that sort alone.
  notes.Evenements.clear();
  l.DoubleCliqueCurseur(1);
  EXPECT_EQ(notes.Evenements, QStringList{"trier1"});
}

TEST(SkinListe, Niveaux) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  l.SetNombreNiveaux(6);
  EXPECT_EQ(l.NombreNiveaux(), 0);
  l.SetNombreNiveaux(3);
  ASSERT_EQ(l.NombreNiveaux(), 3);
  EXPECT_EQ(l.BoutonNiveau(0)->Caption(), "3");
  EXPECT_EQ(l.BoutonNiveau(1)->Caption(), "2");
  EXPECT_EQ(l.BoutonNiveau(2)->Caption(), "1");
  EXPECT_EQ(l.NiveauCourant(), 1);
  int clics = 0;
  l.OnBoutonNiveauClick = [&](QObject* s) { clics += s == &l; };
  l.BoutonNiveau(1)->Click();
  EXPECT_EQ(l.NiveauCourant(), 2);
  EXPECT_EQ(clics, 1);
  // 0 only while the no-accumulation button shows.
  l.SetNiveauCourant(0);
  EXPECT_EQ(l.NiveauCourant(), 2);
  l.SetAvecBoutonSansCumul(true);
  l.BoutonNiveau(5)->Click();
  EXPECT_EQ(l.NiveauCourant(), 0);
}

TEST(SkinListe, Compteurs) {
  SkinListeEssai e(12);
  TVmSkinListe& l = e.Liste;
  l.SelectionnerLigne(2);
  l.SelectionnerLigne(3);
  l.ListeInterne()->viewport()->repaint();
  EXPECT_EQ(l.LibelleExtraction().Caption(), "12");
  EXPECT_EQ(l.LibelleSelection().Caption(), "2");
  l.SetKrVOptions(l.KrVOptions() | SansSelection);
  l.LibelleSelection().SetCaption(QStringLiteral("x"));
  l.SetNbLignes(7);
  l.ListeInterne()->viewport()->repaint();
  EXPECT_EQ(l.LibelleExtraction().Caption(), "7");
  EXPECT_EQ(l.LibelleSelection().Caption(), "x");
}

TEST(SkinListe, ZoneLibreALaLimite) {
  SkinListeEssai e(2);
  TVmSkinListe& l = e.Liste;
  l.SetScrollBars({});
  l.LibelleZoneLibre().SetCaption(QStringLiteral("Aucune fiche"));
  l.LibelleZoneLibre().SetVisible(true);
  const int besoin = QFontMetrics(l.LibelleZoneLibre().Font()).height() + 4;
  // Rows end at 3 x (24 + 1) = 75 in the viewport; make the empty area exactly what is needed,
  // then one pixel less.
  const int hauteurListe = 75 + besoin;
  const int decalage = l.height() - l.ListeInterne()->height();
  l.resize(400, hauteurListe + decalage);
  EXPECT_TRUE(l.ZoneLibreAffichee());
  l.resize(400, hauteurListe + decalage - 1);
  EXPECT_FALSE(l.ZoneLibreAffichee());
  // Scrolled lists show no free zone.
  l.resize(400, 300);
  EXPECT_TRUE(l.ZoneLibreAffichee());
  l.SetNbLignes(30);
  l.SetTopRow(5);
  l.PlacerZoneLibre();
  EXPECT_FALSE(l.ZoneLibreAffichee());
}

TEST(SkinListe, HintsDeCellules) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  QString texte = QStringLiteral("ok");
  l.SurAccederHint = [&](QObject*, int, int, QString&, int&) { return texte; };
  const QPoint cellule = l.CellRect(1, 2).center();
  l.GererHintCellule(cellule);
  EXPECT_TRUE(l.HintCourant().isEmpty());  // fits
  bool autorise = true;
  l.SurAutoriserHint = [&](QObject*, int, const QString& nom) { return autorise && nom == "B"; };
  l.GererHintCellule(cellule);
  EXPECT_EQ(l.HintCourant(), "ok");
  autorise = false;
  texte = QStringLiteral("un texte bien trop long pour soixante pixels");
  l.GererHintCellule(l.CellRect(1, 3).center());
  EXPECT_EQ(l.HintCourant(), texte);
  // Titles clear it.
  l.GererHintCellule(l.CellRect(1, 0).center());
  EXPECT_TRUE(l.HintCourant().isEmpty());
}

// A cell's hint goes through the hint manager, in the hint class associated with the grids (the
// white rounded hint of the application), not through the platform's tooltip.
TEST(SkinListe, HintDeCelluleParLeGestionnaire) {
  TVmHintManager gestion;
  gestion.DefautTypeHint = ClasseHint<TVmHintBulle>();
  AssocierHintGrilles(gestion, ClasseHint<TVmHintArrondiBlanc>());
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  const QString texte = QStringLiteral("un texte bien trop long pour soixante pixels");
  l.SurAccederHint = [&](QObject*, int, int, QString&, int&) { return texte; };
  l.GererHintCellule(l.CellRect(1, 3).center());
  TVmHint* hint = gestion.HintAffiche();
  ASSERT_NE(hint, nullptr);
  EXPECT_NE(dynamic_cast<TVmHintArrondiBlanc*>(hint), nullptr) << typeid(*hint).name();
  EXPECT_EQ(hint->Texte(), texte);
  EXPECT_TRUE(hint->isVisible());
  // Titles clear it.
  l.GererHintCellule(l.CellRect(1, 0).center());
  EXPECT_EQ(gestion.HintAffiche(), nullptr);
}

TEST(SkinListe, IdentiteDesEmetteurs) {
  SkinListeEssai e(5);
  TVmSkinListe& l = e.Liste;
  QObject* selection = nullptr;
  QObject* continuation = nullptr;
  QObject* fin = nullptr;
  l.SurSelection = [&](QObject* s) { selection = s; };
  l.SurContinuerEdition = [&](QObject* s, TListCoord, TypeToucheDeValidation, TListCoord& o) {
    continuation = s;
    o = {0, 0};
  };
  l.SurTerminerEdition = [&](QObject* s) { fin = s; };
  QTest::mouseClick(l.ListeInterne()->viewport(), Qt::LeftButton, {}, l.CellRect(1, 2).center());
  EXPECT_EQ(selection, &l);

  int edits = 0;
  l.ViderColonnes();
  l.AjouterColonne(QStringLiteral("E"), 80, {}, {}, {},
                   [&](TKrVListeColonnes*, int, int, TypeToucheDeValidation& t, bool& c) {
                     t = tvRetour;
                     c = ++edits < 2;
                   });
  l.SetKrVOptions(AvecModification);
  l.ListeInterne()->Modifier({0, 1});
  EXPECT_EQ(continuation, l.ListeInterne());
  EXPECT_EQ(fin, l.ListeInterne());
  // Type-ahead without SurParseur finds nothing: the selection stays.
  l.ViderSelection();
  QTest::keyClick(l.ListeInterne(), Qt::Key_B);
  EXPECT_EQ(l.GetNbLignesSelectionnees(), 0);
}

TEST(SkinListe, RestaurationDeVisibilite) {
  SkinListeEssai e;
  std::unique_ptr<TRestaurationVisibilite> r;
  e.Liste.ViderColonnes(true, r);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(e.Liste.isVisible());
  EXPECT_EQ(e.Liste.GetNbColonnes(), 0);
  r.reset();
  EXPECT_TRUE(e.Liste.isVisible());
  // Without hiding: no restorer.
  e.Liste.ViderColonnes(false, r);
  EXPECT_EQ(r, nullptr);
}

TEST(SkinListe, CouleurLegere) {
  SkinListeEssai e;
  EXPECT_EQ(TVmSkinListe::GetCouleurLegereListe(e.Liste.ListeInterne()), RenduCouleurGrise);
  TKrVStringList seule;
  EXPECT_EQ(TVmSkinListe::GetCouleurLegereListe(&seule), RenduCouleurBlanche);
  // What the skinned column renderers find from their list.
  auto colonne = std::make_unique<TVmInfoColonneSkinnee>(QStringLiteral("R"), 40);
  TVmInfoColonneSkinnee* rendu = colonne.get();
  e.Liste.AjouterInfoColonne(std::move(colonne));
  EXPECT_EQ(rendu->GetCouleurNonEditable(), RenduCouleurGrise);
  TVmbsSkinData skin;
  TJeuxCouleurs jeu = JeuCouleursOlive();
  skin.SetSkinJeuxCouleurs(jeu);
  e.Liste.SetVmSkinData(&skin);
  EXPECT_EQ(TVmSkinListe::GetCouleurLegereListe(e.Liste.ListeInterne()), jeu.CouleurLegere);
  EXPECT_EQ(rendu->GetCouleurNonEditable(), jeu.CouleurLegere);
  e.Liste.SetVmSkinData(nullptr);
}

TEST(SkinListe, GlisserUnCurseur) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  TrisNotes notes;
  notes.Brancher(l);
  l.SetNombreTris(1);
  l.SetNomColParNumTri(1, QStringLiteral("A"));
  notes.Evenements.clear();
  // Dragging cursor 1 by its image to the title of C.
  QLabel* image = l.CurseurTri(1)->Image();
  const QPoint depart = image->rect().center();
  QTest::mousePress(image, Qt::LeftButton, {}, depart);
  const int xC = l.BandeTri()->mapFrom(&l, l.ListeInterne()->mapTo(&l, l.CellRect(2, 0).center())).x();
  // The pointer stays where it is dropped while the cursor follows it.
  const QPoint cible = l.BandeTri()->mapToGlobal(QPoint(xC, 5));
  QTest::mouseMove(image, image->mapFromGlobal(cible));
  QTest::mouseRelease(image, Qt::LeftButton, {}, image->mapFromGlobal(cible));
  EXPECT_EQ(l.NomColTri(1), "C");
  EXPECT_EQ(notes.Evenements, QStringList{"trier1"});
}

TEST(SkinListe, BoutonsSupplementaires) {
  SkinListeEssai e;
  TVmSkinListe& l = e.Liste;
  TVmFlatBoutonImage* b1 = l.AjouterBoutonAscenseur(false, -1);
  TVmFlatBoutonImage* b2 = l.AjouterBoutonAscenseur(false, 0);  // before b1
  TVmFlatBoutonImage* b3 = l.AjouterBoutonAscenseur(false, 9);  // appended
  EXPECT_EQ(l.BarreBas()->BoutonsSupplementaires(), (std::vector<TVmFlatBoutonImage*>{b2, b1, b3}));
  // After the counters (1 + 20 + 1 + 50 + 1), squares of 15 each followed by 1 pixel.
  EXPECT_EQ(b2->geometry(), QRect(73, 1, 15, 15));
  EXPECT_EQ(b1->geometry(), QRect(89, 1, 15, 15));
  // A button the caller frees leaves the bar without it.
  delete b1;
  l.BarreBas()->Disposer();
  EXPECT_EQ(b3->geometry(), QRect(89, 1, 15, 15));
  // Extra buttons alone do not make the right bar visible.
  l.SetScrollBars(Qt::Horizontal);
  l.AjouterBoutonAscenseur(true, 0);
  l.Disposer();
  EXPECT_FALSE(l.BarreDroite()->isVisible());
}

TEST(SkinListe, CouleursDuFantomeParDefaut) {
  SkinListeEssai e;
  TKrVStringList& interne = e.Interne();
  ASSERT_TRUE(interne.SurAccederCouleursFantome);
  TColor fond = 0, forme = 0;
  // The pointer inside the list: the selection colour; outside: red for a deletion.
  QCursor::setPos(interne.mapToGlobal(interne.rect().center()));
  if (interne.rect().contains(interne.mapFromGlobal(QCursor::pos()))) {
    interne.SurAccederCouleursFantome(&interne, fond, forme);
    EXPECT_EQ(fond, interne.GetCouleurSelection());
    EXPECT_EQ(forme, 0xFFFFFFu);
  }
  QCursor::setPos(interne.mapToGlobal(QPoint(-50, -50)));
  if (!interne.rect().contains(interne.mapFromGlobal(QCursor::pos()))) {
    interne.SurAccederCouleursFantome(&interne, fond, forme);
    EXPECT_EQ(fond, 0x0000FFu);
  }
  // A handler of the screen takes over, with the skinned list as sender.
  QObject* emetteur = nullptr;
  e.Liste.SurAccederCouleursFantome = [&](QObject* s, TColor& f, TColor&) {
    emetteur = s;
    f = 0x123456;
  };
  interne.SurAccederCouleursFantome(&interne, fond, forme);
  EXPECT_EQ(emetteur, &e.Liste);
  EXPECT_EQ(fond, 0x123456u);
}

// Both bars drive their own axis of the inner list the same way: an arrow moves the first column
// (row) shown by one, a page by what is visible, a drag of the thumb to its end shows the last
// ones, and the thumb follows a scroll made by the program.
TEST(SkinListe, BarresDefilentLeurAxe) {
  TVmSkinListe liste;
  for (int i = 0; i < 12; ++i) liste.AjouterColonne(QStringLiteral("C%1").arg(i), 60);
  liste.SetFixedCols(0);
  liste.SetNbLignes(100);
  liste.resize(400, 300);
  liste.SetScrollBars(Qt::Vertical | Qt::Horizontal);
  liste.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&liste));
  TKrVStringList& l = *liste.ListeInterne();
  struct Axe {
    const char* Nom;
    TVmAscenseurListe* Barre;
    std::function<int()> Premier;
    std::function<void(int)> Definir;
    std::function<int()> Fixes;
    std::function<int()> Visibles;
    std::function<int()> AuPlusLoin;
  };
  const Axe axes[] = {
      {"colonnes", liste.BarreBas(), [&] { return l.LeftCol(); }, [&](int v) { l.SetLeftCol(v); },
       [&] { return l.FixedCols(); }, [&] { return l.Liste.VisibleColCount(); }, [&] { return l.Liste.MaxLeftCol(); }},
      {"lignes", liste.BarreDroite(), [&] { return l.TopRow(); }, [&](int v) { l.SetTopRow(v); },
       [&] { return l.FixedRows(); }, [&] { return l.Liste.VisibleRowCount(); }, [&] { return l.Liste.MaxTopRow(); }},
  };
  for (const Axe& a : axes) {
    TVmbsSkinScrollBar* barre = a.Barre->Barre();
    ASSERT_TRUE(a.Barre->Plage().Active) << a.Nom;
    const int debut = a.Fixes();
    a.Definir(debut);
    barre->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(a.Premier(), debut + 1) << a.Nom;
    barre->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(a.Premier(), debut) << a.Nom;
    const int visibles = a.Visibles();
    barre->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(a.Premier(), debut + std::max(1, visibles)) << a.Nom;
    // The thumb dragged to its end shows the last columns (rows), as far as the list goes.
    a.Definir(debut);
    a.Barre->MajPlage();
    barre->setSliderDown(true);
    barre->setSliderPosition(barre->maximum());
    barre->setSliderDown(false);
    EXPECT_EQ(a.Premier(), a.AuPlusLoin()) << a.Nom;
    EXPECT_GT(a.Premier(), debut + 1) << a.Nom;
    // A scroll made by the program: the thumb follows it.
    a.Definir(debut);
    a.Barre->MajPlage();
    EXPECT_EQ(barre->value(), barre->minimum()) << a.Nom;
    a.Definir(debut + 2);
    a.Barre->MajPlage();
    EXPECT_GT(barre->value(), barre->minimum()) << a.Nom;
    EXPECT_LT(barre->value(), barre->maximum()) << a.Nom;
  }
}
