// The list engine's structure: the count and size rules with their failures, the geometry shared
// by painting and the mouse (round trips through CellRect and MouseCoord with several line widths,
// borders and right fixed columns), the scroll bars' scaling, the wheel and the selected rows.

#include "liste_geometrie.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

QString EchecDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EInvalidListOperation& e) {
    return e.Message();
  }
  return {};
}

TEST(ListeGeometrie, ValeursInitiales) {
  TKrVListStructure l;
  EXPECT_EQ(l.LargeurControle, 320);
  EXPECT_EQ(l.HauteurClient, 95);
  EXPECT_EQ(l.TopLeft(), (TListCoord{1, 1}));
  EXPECT_EQ(l.Options(), ListOptionsParDefaut);
  EXPECT_EQ(l.KrVOptions(), static_cast<TKrVOptions>(AvecMultiSelec));
}

TEST(ListeGeometrie, ReglesDesTaillesEtEchecs) {
  struct Cas {
    const char* Nom;
    std::function<void(TKrVListStructure&)> Action;
    QString Echec;
    std::function<bool(const TKrVListStructure&)> Verifie;
  };
  const Cas cas[] = {
      {"fixes = colonnes", [](auto& l) { l.SetFixedCols(5); }, ListeGeometrie_RS_ColonnesFixes,
       [](auto& l) { return l.FixedCols() == 1; }},
      {"fixes negatives", [](auto& l) { l.SetFixedCols(-1); }, ListeGeometrie_RS_IndiceHorsLimites,
       [](auto& l) { return l.FixedCols() == 1; }},
      {"fixes droite trop", [](auto& l) { l.SetRightFixedCols(5); }, ListeGeometrie_RS_ColonnesFixes,
       [](auto& l) { return l.RightFixedCols() == 0; }},
      {"lignes fixes trop", [](auto& l) { l.SetFixedRows(6); }, ListeGeometrie_RS_LignesFixes,
       [](auto& l) { return l.FixedRows() == 1; }},
      {"largeur hors grille", [](auto& l) { l.SetColWidths(5, 10); }, ListeGeometrie_RS_IndiceHorsLimites,
       [](auto& l) { return l.ColWidths(4) == 64; }},
      {"grille trop grande", [](auto& l) { l.SetRowCount(134217726); }, ListeGeometrie_RS_GrilleTropGrande,
       [](auto& l) { return l.RowCount() == 5; }},
      {"largeur sous le minimum", [](auto& l) { l.SetColWidths(2, 2); }, {},
       [](auto& l) { return l.ColWidths(2) == 5 && l.ColWidths(1) == 64; }},
      {"minimum releve", [](auto& l) { l.SetColWidths(2, 8), l.SetDefaultMinColWidth(20); }, {},
       [](auto& l) { return l.ColWidths(2) == 20; }},
      {"largeur par defaut efface", [](auto& l) { l.SetColWidths(2, 8), l.SetDefaultColWidth(3); }, {},
       [](auto& l) { return l.ColWidths(2) == 5 && l.DefaultColWidth() == 5; }},
      {"colonnes a zero", [](auto& l) { l.SetColCount(0); }, {},
       [](auto& l) { return l.ColCount() == 0 && l.FixedCols() == 0; }},
      {"colonnes negatives", [](auto& l) { l.SetColCount(-3); }, {},
       [](auto& l) { return l.ColCount() == 1 && l.FixedCols() == 0; }},
      {"colonnes sous les fixes", [](auto& l) { l.SetRightFixedCols(2), l.SetColCount(3); }, {},
       [](auto& l) { return l.FixedCols() == 1 && l.RightFixedCols() == 0; }},
      {"lignes nulles", [](auto& l) { l.SetRowCount(0); }, {},
       [](auto& l) { return l.RowCount() == 1 && l.FixedRows() == 1; }},
      {"nb lignes 0", [](auto& l) { l.SetNbLignes(0); }, {},
       [](auto& l) { return l.RowCount() == l.FixedRows(); }},
      {"creation sans titre", [](auto& l) { l.SetFixedRows(0), l.SetKrVOptions(AvecCreation); }, {},
       [](auto& l) { return l.FixedRows() == 1; }},
      {"sans selection", [](auto& l) { l.SetKrVOptions(SansSelection | AvecMultiSelec); }, {},
       [](auto& l) { return l.KrVOptions() == static_cast<TKrVOptions>(SansSelection); }},
      {"premier visible", [](auto& l) { l.SetNbLignes(100, 40); }, {},
       [](auto& l) { return l.RowCount() == 101 && l.TopRow() == 40; }},
  };
  for (const Cas& c : cas) {
    TKrVListStructure l;
    EXPECT_EQ(EchecDe([&] { c.Action(l); }), c.Echec) << c.Nom;
    EXPECT_TRUE(c.Verifie(l)) << c.Nom;
  }
}

// Every visible cell's rectangle gives its cell back at its corners, and the pixels between two
// cells (the lines) give none or a neighbour, never a wrong cell.
void VerifierAllerRetour(const TKrVListStructure& l, const char* nom) {
  int cellules = 0;
  for (int c = 0; c < l.ColCount(); ++c)
    for (int r = 0; r < l.RowCount(); ++r) {
      const QRect rect = l.CellRect(c, r);
      if (rect.isEmpty()) continue;
      ++cellules;
      for (QPoint p : {rect.topLeft(), rect.bottomRight(), rect.center()}) {
        if (p.x() >= l.LargeurControle - 4 || p.y() >= l.HauteurClient) continue;
        // A scrolling column partly shown goes under the right fixed columns.
        if (c >= l.FixedCols() && c < l.ColCount() - l.RightFixedCols() && p.x() >= l.DebutColonnesFixesDroite())
          continue;
        EXPECT_EQ(l.MouseCoord(p.x(), p.y()), (TListCoord{c, r})) << nom << " cell " << c << "," << r;
      }
    }
  EXPECT_GT(cellules, 0) << nom;
  // The other way: any point's cell has a rectangle holding the point, or its line.
  for (int x = 0; x < l.LargeurControle; x += 7)
    for (int y = 0; y < l.HauteurClient; y += 5) {
      const TListCoord c = l.MouseCoord(x, y);
      if (c.X < 0) continue;
      const QRect rect = l.CellRect(c.X, c.Y);
      EXPECT_TRUE(rect.adjusted(0, 0, l.ListLineWidth(), l.ListLineWidth()).contains(x, y))
          << nom << " point " << x << "," << y;
    }
}

TEST(ListeGeometrie, AllerRetourCellulesEtPoints) {
  struct Cas {
    const char* Nom;
    int Ligne;
    bool Bordure;
    int DroiteFixes;
    int Gauche, Haut;
  };
  const Cas cas[] = {{"ligne 0", 0, true, 0, 1, 1},     {"ligne 1", 1, true, 0, 3, 7},
                     {"ligne 3", 3, false, 0, 2, 2},    {"fixes a droite", 1, true, 2, 1, 1},
                     {"droite defile", 3, true, 1, 4, 12}};
  for (const Cas& c : cas) {
    TKrVListStructure l;
    l.SetColCount(11);
    l.SetNbLignes(40);
    l.SetListLineWidth(c.Ligne);
    l.BordureSimple = c.Bordure;
    l.LargeurControle = 500;
    l.HauteurClient = 200;
    l.SetColWidths(3, 17);
    l.SetRowHeights(5, 30);
    l.SetRightFixedCols(c.DroiteFixes);
    l.SetLeftCol(c.Gauche);
    l.SetTopRow(c.Haut);
    VerifierAllerRetour(l, c.Nom);
  }
}

TEST(ListeGeometrie, ColonnesFixesADroite) {
  TKrVListStructure l;
  l.SetColCount(11);
  l.LargeurControle = 400;
  l.SetRightFixedCols(2);
  // Extent 396: the two last columns (65 each with their line) end at the extent.
  EXPECT_EQ(l.DebutColonnesFixesDroite(), 396 - 130);
  EXPECT_EQ(l.MouseCoord(396 - 130, 3), (TListCoord{9, 0}));
  EXPECT_EQ(l.MouseCoord(395, 3), (TListCoord{10, 0}));
  // Columns 1.. scroll up to the right area: the fourth starts 6 pixels before it.
  EXPECT_EQ(l.VisibleColCount(), 4);
  // A too-narrow control shows only the right fixed columns that fit.
  l.LargeurControle = 4 + 65 + 70;
  EXPECT_EQ(l.NombreColonnesFixesDroiteAffichees(), 1);
  EXPECT_TRUE(l.CellRect(9, 0).isEmpty());
}

TEST(ListeGeometrie, BarresEtMolette) {
  TKrVListStructure l;
  l.SetNbLignes(100000);
  l.HauteurClient = 200;  // 10 rows of 20 with the title row
  const int maxTop = l.MaxTopRow();
  EXPECT_EQ(maxTop, 100001 - 9);
  EXPECT_EQ(l.PositionBarreVerticale(), 0);
  l.SetTopRow(maxTop);
  EXPECT_EQ(l.PositionBarreVerticale(), ListeEchelleBarre);
  EXPECT_FALSE(l.Molette(1));  // the last row is already at the bottom
  EXPECT_TRUE(l.Molette(-1));
  EXPECT_EQ(l.TopRow(), maxTop - 1);
  // Positions and top rows round trip within one row's share of the scale.
  for (int top : {1, 2, 50000, 77777, maxTop}) {
    l.SetTopRow(top);
    EXPECT_NEAR(l.TopRowDePosition(l.PositionBarreVerticale()), top, 100000 / ListeEchelleBarre + 1) << top;
  }
  l.SetTopRow(1);
  EXPECT_FALSE(l.Molette(-1));
  // Nothing to scroll: position 0.
  TKrVListStructure courte;
  courte.HauteurClient = 200;
  EXPECT_EQ(courte.MaxTopRow(), 1);
  EXPECT_EQ(courte.PositionBarreVerticale(), 0);
  EXPECT_EQ(MulDivListe(1, 32767, 3), 10922);
  EXPECT_EQ(MulDivListe(2, 32767, 3), 21845);
  EXPECT_EQ(MulDivListe(5, 5, 0), 0);
}

TEST(ListeGeometrie, SuiteAleatoireGardeLesInvariants) {
  std::mt19937 gen(12345);
  TKrVListStructure l;
  for (int i = 0; i < 2000; ++i) {
    const int v = static_cast<int>(gen() % 14) - 2;
    try {
      switch (gen() % 7) {
        case 0: l.SetColCount(v); break;
        case 1: l.SetRowCount(v); break;
        case 2: l.SetFixedCols(v % 4); break;
        case 3: l.SetFixedRows(v % 4); break;
        case 4: l.SetRightFixedCols(v % 3); break;
        case 5: l.SetTopRow(v); break;
        default: l.SetLeftCol(v); break;
      }
    } catch (const EInvalidListOperation&) {
    }
    ASSERT_GE(l.FixedCols(), 0);
    ASSERT_LE(l.FixedCols() + l.RightFixedCols(), std::max(0, l.ColCount()));
    ASSERT_LE(l.FixedRows(), l.RowCount());
    ASSERT_GE(l.RowCount(), 1);
    ASSERT_GE(l.TopRow(), l.FixedRows());
    const TListCoord c = l.MouseCoord(static_cast<int>(gen() % 320), static_cast<int>(gen() % 95));
    if (c.X >= 0) {
      ASSERT_LT(c.X, l.ColCount());
    }
    if (c.Y >= 0) {
      ASSERT_LT(c.Y, l.RowCount());
    }
  }
}

TEST(ListeGeometrie, AfficherLaSelection) {
  struct Cas {
    int Haut;
    std::vector<unsigned> Selection;  // 0-based data positions
    int HautApres;
  };
  // 100 data rows; 200 pixels show the title and 9 data rows (rows of 20 with their line).
  const Cas cas[] = {
      {1, {}, 1},          // nothing selected
      {10, {12}, 10},      // already shown (data row 13 = grid row 13)
      {10, {2}, 3},        // above: becomes the top row
      {10, {50}, 43},      // below: becomes the last row shown
      {10, {50, 14}, 10},  // one of them already shown
  };
  for (const Cas& c : cas) {
    TKrVListStructure l;
    l.SetNbLignes(100);
    l.HauteurClient = 200;
    l.SetTopRow(c.Haut);
    l.SetSelection(c.Selection);
    l.AfficherSelection();
    EXPECT_EQ(l.TopRow(), c.HautApres) << c.Haut;
    if (!c.Selection.empty()) {
      const int g = static_cast<int>(l.GetLigneSelectionnee(1)) + l.FixedRows() - 1;
      bool visible = false;
      for (unsigned k = 1; k <= static_cast<unsigned>(l.GetNbLignesSelectionnees()); ++k)
        visible |= !l.CellRect(1, static_cast<int>(l.GetLigneSelectionnee(static_cast<int>(k))) + l.FixedRows() - 1)
                        .isEmpty();
      EXPECT_TRUE(visible) << g;
    }
  }
  TKrVListStructure l;
  l.SetNbLignes(100);
  l.HauteurClient = 200;
  l.SetTopRow(10);
  // A block from the title row down past the bottom: clipped to what is shown, scrolled rows left out.
  EXPECT_EQ(l.BoxRect(1, 0, 2, 500), QRect(65, 0, 129, 199));  // the last line is not a cell
  EXPECT_EQ(l.BoxRect(1, 12, 1, 12), l.CellRect(1, 12));
}

TEST(ListeGeometrie, LignesSelectionnees) {
  TKrVListStructure l;
  EXPECT_TRUE(l.SelectionnerLigne(7));
  EXPECT_TRUE(l.SelectionnerLigne(2));
  EXPECT_FALSE(l.SelectionnerLigne(7));
  EXPECT_EQ(l.GetLigneSelectionnee(1), 2u);
  EXPECT_EQ(l.GetLigneSelectionnee(2), 7u);
  EXPECT_EQ(l.GetLigneSelectionnee(3), 0u);
  EXPECT_EQ(l.GetLigneSelectionnee(0), 0u);
  EXPECT_TRUE(l.DeselectionnerLigne(2));
  EXPECT_FALSE(l.DeselectionnerLigne(2));
  EXPECT_TRUE(l.EstLigneSelectionnee(7));
  l.ViderSelection();
  EXPECT_EQ(l.GetNbLignesSelectionnees(), 0);
}

// Inserting and removing runs of rows: the sizes move with their rows, the current cell stays on
// its data, and removing more rows than there are fails without a change.
TEST(ListeGeometrie, InsererSupprimerDesLignes) {
  TKrVListStructure l;
  l.SetRowCount(10);
  l.SetRowHeights(5, 40);
  l.SetCourante({1, 6});
  l.InsererSupprimer(false, 2, 3);
  EXPECT_EQ(l.RowCount(), 13);
  EXPECT_EQ(l.RowHeights(8), 40);
  EXPECT_EQ(l.RowHeights(5), l.DefaultRowHeight());
  EXPECT_EQ(l.Courante().Y, 9);
  l.InsererSupprimer(false, 1, -4);
  EXPECT_EQ(l.RowCount(), 9);
  EXPECT_EQ(l.RowHeights(4), 40);
  EXPECT_EQ(l.Courante().Y, 5);
  try {
    l.InsererSupprimer(false, 5, -5);
    FAIL();
  } catch (const EInvalidListOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Trop de lignes ou colonnes supprimées"));
  }
  EXPECT_EQ(l.RowCount(), 9);
}

// One single column scrolls by pixels: cells and hit tests move with the offset, which stays within
// the column's width beyond the scrolling area; any other column count has no offset.
TEST(ListeGeometrie, ColonneUniqueEnPixels) {
  TKrVListStructure l;
  l.SetColCount(1);
  l.SetRowCount(4);
  l.SetColWidths(0, 500);
  // 320 wide, single border: 316 for the column and its line.
  EXPECT_EQ(l.MaxDecalageColonne(), 500 - 316);
  struct Cas {
    int Demande, Decalage;
  };
  for (const Cas& c : {Cas{0, 0}, Cas{50, 50}, Cas{-5, 0}, Cas{999, 184}}) {
    l.SetDecalageColonne(c.Demande);
    EXPECT_EQ(l.DecalageColonne(), c.Decalage) << c.Demande;
    EXPECT_EQ(l.CellRect(0, 0).left(), -c.Decalage) << c.Demande;
    EXPECT_EQ(l.CellRect(0, 2).left(), -c.Decalage) << c.Demande;
    EXPECT_EQ(l.MouseCoord(10, 25), (TListCoord{0, 1})) << c.Demande;
  }
  l.SetColWidths(0, 200);  // now it fits: nothing to scroll
  EXPECT_EQ(l.DecalageColonne(), 0);
  l.SetColWidths(0, 500);
  l.SetDecalageColonne(100);
  l.SetColCount(2);
  EXPECT_EQ(l.DecalageColonne(), 0);
  EXPECT_EQ(l.CellRect(0, 1).left(), 0);
}

// Where a point lies outside the data area, and the least scroll that shows a column.
TEST(ListeGeometrie, DirectionsEtColonneMontree) {
  TKrVListStructure l;  // 5 x 5 of 64 x 19, one fixed column and row, 316 x 95
  l.SetColCount(10);
  l.SetRowCount(20);
  struct Cas {
    int X, Y, Directions;
  };
  for (const Cas& c : {Cas{100, 40, 0}, Cas{10, 40, 1}, Cas{-3, 40, 1}, Cas{400, 40, 2}, Cas{100, 5, 4},
                       Cas{100, -9, 4}, Cas{100, 95, 8}, Cas{-1, 200, 1 | 8}, Cas{316, -1, 2 | 4}})
    EXPECT_EQ(l.DirectionsHorsZone(c.X, c.Y), c.Directions) << c.X << "," << c.Y;
  EXPECT_FALSE(l.MontrerColonne(2));  // already shown
  EXPECT_TRUE(l.MontrerColonne(6));
  // Column 6 is the last one wholly shown: 65 for the fixed column, then 3 of 65 in 251.
  EXPECT_EQ(l.LeftCol(), 4);
  EXPECT_TRUE(l.MontrerColonne(1));
  EXPECT_EQ(l.LeftCol(), 1);
  EXPECT_FALSE(l.MontrerColonne(0));  // a fixed column
}

}  // namespace
