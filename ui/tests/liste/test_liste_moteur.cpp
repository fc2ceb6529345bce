// The list widget's handling of records: selection by the mouse under the owner's requests and the
// order of its events, the deletion ghost on an injected clock, the keyboard and the type-ahead
// search, and the in-place editing loops driven by scripted column editors (the key each edit ends
// with), with a failing editor and a list deleted by its owner during an edit.

#include "controles_pack.h"
#include "frame.h"
#include "liste_moteur.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A shown list of 3 columns and n data rows, 400 x 300, one fixed column.
struct ListeEssai {
  // The list is built in a fixed order: columns before the fixed column count, size before the row
  // count, and the window shown last. Tests then wait for it to be exposed, so clicks land on a
  // painted widget.
  explicit ListeEssai(int ALignes = 10, int AColonnes = 3) {
    for (int i = 0; i < AColonnes; ++i) Liste.Liste.AjouterColonne(QStringLiteral("C%1").arg(i + 1), 60);
    Liste.Liste.SetFixedCols(1);
    Liste.resize(400, 300);
    // The list's clock reads Maintenant, so a test moves time by assigning to it instead of
    // waiting. The lambda keeps `this`, so a ListeEssai must stay where it was built; it is never
    // copied or moved.
    Liste.Horloge = [this] { return Maintenant; };
    Liste.SetNbLignes(ALignes);
    Liste.show();
    Liste.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Liste));
  }
  // Coordinates are grid cells. With one title row, grid row k is also data row k, which is why
  // clicks on grid rows are compared with selections of data rows.
  QPoint Centre(int ACol, int ARow) const { return Liste.Liste.CellRect(ACol, ARow).center(); }
  void Cliquer(int ARow, Qt::KeyboardModifiers AShift = {}) {
    // Column 1 is the first column that is not fixed, since column 0 is fixed. Clicks there hit a
    // data cell, not the fixed column.
    QTest::mouseClick(Liste.viewport(), Qt::LeftButton, AShift, Centre(1, ARow));
  }
  // The selection is copied into a vector so it compares directly with the expected lists.
  std::vector<unsigned> Selection() const {
    return {Liste.Liste.Selection().begin(), Liste.Liste.Selection().end()};
  }
  TKrVStringList Liste;
  qint64 Maintenant = 0;
};

// Unlike QTest, this lets a test give the held buttons (ABoutons) apart from the button that
// changed (ABouton). A move carries LeftButton held and NoButton changed; a release carries
// NoButton held and LeftButton changed.
void EnvoyerSouris(QWidget* AW, QEvent::Type AType, QPoint ALocal, Qt::MouseButtons ABoutons,
                   Qt::MouseButton ABouton = Qt::LeftButton) {
  QMouseEvent e(AType, QPointF(ALocal), QPointF(AW->mapToGlobal(ALocal)), ABouton, ABoutons, Qt::NoModifier);
  // sendEvent delivers at once, so the list's state can be checked on the next line.
  QCoreApplication::sendEvent(AW, &e);
}

TEST(ListeMoteur, SelectionSousRequetes) {
  struct Cas {
    const char* Nom;
    TKrVOptions Options;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> Clics;  // grid rows
    std::vector<int> Refusees;                                 // data rows the request refuses
    std::vector<unsigned> Attendue;
  };
  const Qt::KeyboardModifiers sh = Qt::ShiftModifier, ct = Qt::ControlModifier, rien = {};
  // Worked cases: a Shift click from 2 to 6 with row 4 refused gives {2, 3, 5, 6}. A Ctrl click
  // with options 0 on a row not chosen keeps {2}, while Ctrl on the chosen row empties the
  // selection.
  const Cas cas[] = {
      {"simple", AvecMultiSelec, {{3, rien}}, {}, {3}},
      {"simple refusee garde l'ancienne", AvecMultiSelec, {{2, rien}, {4, rien}}, {4}, {2}},
      {"shift vers le bas", AvecMultiSelec, {{2, rien}, {5, sh}}, {}, {2, 3, 4, 5}},
      {"shift vers le haut", AvecMultiSelec, {{5, rien}, {2, sh}}, {}, {2, 3, 4, 5}},
      {"shift perd les refusees", AvecMultiSelec, {{2, rien}, {6, sh}}, {4}, {2, 3, 5, 6}},
      {"shift sur rien", AvecMultiSelec, {{3, sh}}, {}, {}},
      {"ctrl ajoute puis retire", AvecMultiSelec, {{2, rien}, {4, ct}, {2, ct}}, {}, {4}},
      {"ctrl sans multi sur non choisie", 0, {{2, rien}, {4, ct}}, {}, {2}},
      {"ctrl sans multi sur choisie vide", 0, {{2, rien}, {2, ct}}, {}, {}},
      {"sans selection", SansSelection, {{2, rien}}, {}, {}},
  };
  for (const Cas& c : cas) {
    ListeEssai l;
    l.Liste.Liste.SetKrVOptions(c.Options);
    // The request answers false only for the rows listed in Refusees, matched on the coordinate's
    // Y. Every other click is granted.
    l.Liste.SurRequeteSelection = [&](TKrVStringList*, TListCoord k) {
      return std::find(c.Refusees.begin(), c.Refusees.end(), k.Y) == c.Refusees.end();
    };
    // Each case starts from a fresh list, so clicks of one case never carry over to the next.
    for (const auto& [ligne, mod] : c.Clics) l.Cliquer(ligne, mod);
    EXPECT_EQ(l.Selection(), c.Attendue) << c.Nom;
  }
}

// The list shows that it has the keyboard: a dotted frame inside its edge, gone with the focus.
TEST(ListeMoteur, MarqueDuFocus) {
  ListeEssai l;
  QLineEdit ailleurs;
  ailleurs.show();
  // Only the top line (y = 1) and one column three pixels inside the right edge are scanned.
  // Together these are about width + height pixels.
  const auto pointsNoirs = [&] {
    QCoreApplication::processEvents();
    const QImage image = l.Liste.viewport()->grab().toImage();
    int n = 0;
    for (int x = 1; x < image.width() - 1; ++x) n += image.pixelColor(x, 1) == Qt::black;
    for (int y = 1; y < image.height() - 1; ++y) n += image.pixelColor(image.width() - 3, y) == Qt::black;
    return n;
  };
  // The first count is taken with the keyboard elsewhere. Black pixels that do not come from the
  // focus mark therefore cancel out in the difference.
  ailleurs.activateWindow();
  ailleurs.setFocus();
  const int sans = pointsNoirs();
  l.Liste.activateWindow();
  QApplication::setActiveWindow(&l.Liste);
  l.Liste.setFocus();
  // Asserting focus here keeps the second count from being taken on an unfocused list.
  ASSERT_TRUE(l.Liste.hasFocus());
  const int avec = pointsNoirs();
  const QSize taille = l.Liste.viewport()->size();
  // Requiring a third of the scanned pixels to turn black allows a sparse dotted pattern. With 400
  // x 300 and no border, that is on the order of 230 pixels.
  EXPECT_GE(avec - sans, (taille.width() + taille.height()) / 3) << sans << " / " << avec;
}

TEST(ListeMoteur, OrdreDesEvenementsDeSelection) {
  ListeEssai l;
  QStringList appels;
  l.Liste.SurSelection = [&](TKrVStringList*) { appels << "selection"; };
  l.Liste.Peinture.SurAfficherInfos = [&] { appels << "infos"; };
  l.Liste.OnClick = [&](TKrVStringList*) { appels << "click"; };
  // Events pending from showing the list are flushed and forgotten first, so only the click's own
  // events are recorded.
  QCoreApplication::processEvents();
  appels.clear();
  l.Cliquer(2);
  EXPECT_EQ(appels, (QStringList{"selection", "infos", "click"}));
}

// Deletion by dragging a row out of the list: the ghost after 400 ms on the list's clock (or a move
// of more than 5 pixels), navy inside the list and red outside; only a release outside deletes.
TEST(ListeMoteur, FantomeDeSuppression) {
  struct Cas {
    const char* Nom;
    int Attente;      // ms on the clock before the first move
    QPoint Decalage;  // first move from the press
    bool Fantome;
    QPoint Lacher;  // release, from the press
    int Suppressions;
  };
  // The time threshold is 400 ms, not 399. Distance is counted on each axis alone: a 6-pixel move
  // on x makes the ghost, but (5, 5) does not, even though it is farther than 5 pixels in a
  // straight line.
  const Cas cas[] = {
      {"400 ms, lache dedans", 400, {0, 0}, true, {10, 0}, 0},
      {"400 ms, lache dehors", 400, {0, 0}, true, {0, 1000}, 1},
      {"399 ms sans bouger", 399, {0, 0}, false, {0, 1000}, 0},
      {"6 pixels", 0, {6, 0}, true, {0, -1000}, 1},
      {"5 pixels", 0, {5, 5}, false, {0, -1000}, 0},
  };
  for (const Cas& c : cas) {
    ListeEssai l;
    // AvecSuppression is what lets a press start a deletion drag; the press then puts the list in
    // meSuppression.
    l.Liste.Liste.SetKrVOptions(AvecMultiSelec | AvecSuppression);
    int suppressions = 0;
    l.Liste.SurSuppression = [&](TKrVStringList*) { ++suppressions; };
    QWidget* v = l.Liste.viewport();
    const QPoint p = l.Centre(1, 3);
    EnvoyerSouris(v, QEvent::MouseButtonPress, p, Qt::LeftButton);
    EXPECT_EQ(l.Liste.ModeEdition(), meSuppression) << c.Nom;
    // Time is advanced between the press and the first move. Whether a ghost appears is decided at
    // that move, not by a timer.
    l.Maintenant += c.Attente;
    EnvoyerSouris(v, QEvent::MouseMove, p + c.Decalage, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(l.Liste.Fantome() != nullptr, c.Fantome) << c.Nom;
    if (c.Fantome) {
      EXPECT_EQ(l.Liste.Fantome()->Couleur(), TColor(0x800000)) << c.Nom;  // navy inside
      EnvoyerSouris(v, QEvent::MouseMove, p + c.Lacher, Qt::LeftButton, Qt::NoButton);
      // The release point is mapped from the viewport to the list through global coordinates and
      // tested against the list's rectangle. A release at {10, 0} stays inside; one at {0, 1000}
      // lies outside.
      const bool dehors = !l.Liste.rect().contains(l.Liste.mapFromGlobal(v->mapToGlobal(p + c.Lacher)));
      EXPECT_EQ(l.Liste.Fantome()->Couleur(), dehors ? TColor(0x0000FF) : TColor(0x800000)) << c.Nom;
    }
    // Deletion is counted only on the release. A case with no ghost releases outside yet deletes
    // nothing.
    EnvoyerSouris(v, QEvent::MouseButtonRelease, p + c.Lacher, Qt::NoButton);
    EXPECT_EQ(l.Liste.Fantome(), nullptr) << c.Nom;
    EXPECT_EQ(suppressions, c.Suppressions) << c.Nom;
    // Every case ends back at meAucun with the ghost gone, whatever the drag did.
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << c.Nom;
  }
}

TEST(ListeMoteur, CtrlAltSansDeplacementNeFaitRien) {
  ListeEssai l;
  int deplacements = 0;
  l.Liste.SurDeplacement = [&](TKrVStringList*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++deplacements; };
  QWidget* v = l.Liste.viewport();
  // Ctrl+Alt marks a move gesture. Without AvecDeplacement it selects nothing and reports no move.
  QTest::mousePress(v, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, l.Centre(1, 3));
  QTest::mouseMove(v, l.Centre(1, 3) + QPoint(20, 20));
  QTest::mouseRelease(v, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, l.Centre(1, 3) + QPoint(20, 20));
  EXPECT_TRUE(l.Selection().empty());
  EXPECT_EQ(deplacements, 0);
  // With AvecDeplacement the move ghost is green and the release reports the move.
  l.Liste.Liste.SetKrVOptions(AvecMultiSelec | AvecDeplacement);
  QTest::mousePress(v, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, l.Centre(1, 3));
  // The move goes 1000 pixels below the press, well outside the list, with the left button held.
  EnvoyerSouris(v, QEvent::MouseMove, l.Centre(1, 3) + QPoint(0, 1000), Qt::LeftButton, Qt::NoButton);
  ASSERT_NE(l.Liste.Fantome(), nullptr);
  EXPECT_EQ(l.Liste.Fantome()->Couleur(), TColor(0x008000));
  EnvoyerSouris(v, QEvent::MouseButtonRelease, l.Centre(1, 3) + QPoint(0, 1000), Qt::NoButton);
  EXPECT_EQ(deplacements, 1);
  // A move gesture leaves the selection as it was, empty here.
  EXPECT_TRUE(l.Selection().empty());
}

// Shift with the arrows extends the run of rows from the row clicked, either way; a plain arrow
// then selects one row again.
TEST(ListeMoteur, ShiftFlechesEtendLaSelection) {
  ListeEssai l(10);
  l.Cliquer(3);
  const auto touches = [&](Qt::Key ATouche, int AFois, Qt::KeyboardModifiers AModificateurs) {
    for (int i = 0; i < AFois; ++i) QTest::keyClick(&l.Liste, ATouche, AModificateurs);
  };
  // From the clicked row 3, two Shift+Down presses give {3, 4, 5}. Three Shift+Up presses then
  // move the end from 5 to 2, keeping 3 as the anchor, which gives {2, 3}.
  touches(Qt::Key_Down, 2, Qt::ShiftModifier);
  EXPECT_EQ(l.Selection(), std::vector<unsigned>({3, 4, 5}));
  touches(Qt::Key_Up, 3, Qt::ShiftModifier);
  EXPECT_EQ(l.Selection(), std::vector<unsigned>({2, 3}));
  // A plain Down from the current row 2 selects row 3 alone.
  touches(Qt::Key_Down, 1, {});
  EXPECT_EQ(l.Selection(), std::vector<unsigned>({3}));
  // Without several rows allowed, Shift moves one row.
  l.Liste.Liste.SetKrVOptions(0);
  // With options 0 the Shift key is ignored for ranges, and the single selected row moves from 3
  // to 4.
  touches(Qt::Key_Down, 1, Qt::ShiftModifier);
  EXPECT_EQ(l.Selection(), std::vector<unsigned>({4}));
}

TEST(ListeMoteur, Clavier) {
  struct Cas {
    const char* Nom;
    std::vector<unsigned> Depart;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> Touches;
    std::vector<unsigned> Attendue;
    int TopRow;  // -1: not checked
  };
  const Qt::KeyboardModifiers rien = {};
  // The first case has nothing selected: Down selects the current row 1. PageDown from row 28
  // stops at row 30, the last of 30 rows. Ctrl+Down moves the top row from 1 to 2 and leaves the
  // selection on row 1.
  const Cas cas[] = {
      {"bas sur rien choisit la courante", {}, {{Qt::Key_Down, rien}}, {1}, 1},
      {"bas", {3}, {{Qt::Key_Down, rien}, {Qt::Key_Down, rien}}, {5}, -1},
      {"haut arrete a la premiere", {2}, {{Qt::Key_Up, rien}, {Qt::Key_Up, rien}}, {1}, -1},
      {"page bas s'arrete a la derniere", {28}, {{Qt::Key_PageDown, rien}}, {30}, -1},
      {"fin puis debut", {4}, {{Qt::Key_End, rien}, {Qt::Key_Home, rien}}, {1}, 1},
      {"ctrl bas fait defiler seulement", {1}, {{Qt::Key_Down, Qt::ControlModifier}}, {1}, 2},
  };
  for (const Cas& c : cas) {
    ListeEssai l(30);
    // The selection is emptied before the starting rows are set through the inner structure.
    l.Liste.SetSelection({});
    for (unsigned k : c.Depart) l.Liste.Liste.SelectionnerLigne(k);
    for (const auto& [t, m] : c.Touches) QTest::keyClick(&l.Liste, static_cast<Qt::Key>(t), m);
    EXPECT_EQ(l.Selection(), c.Attendue) << c.Nom;
    if (c.TopRow >= 0) {
      EXPECT_EQ(l.Liste.Liste.TopRow(), c.TopRow) << c.Nom;
    }
    // The selected row is in view.
    const int g = static_cast<int>(c.Attendue.front());
    if (c.TopRow < 0) {
      EXPECT_FALSE(l.Liste.Liste.CellRect(1, g).isEmpty()) << c.Nom;
    }
  }
}

TEST(ListeMoteur, RechercheAuClavier) {
  ListeEssai l(30);
  QStringList chaines;
  l.Liste.SurParseur = [&](TKrVStringList*, const QString& s) {
    chaines << s;
    // The parser answers with its text's length times ten. "a" gives row 10, "ab" row 20, and the
    // empty text 0.
    return s.size() * 10;  // the row found
  };
  l.Maintenant = 5000;
  QTest::keyClick(&l.Liste, Qt::Key_A);
  l.Maintenant += 500;
  // Keys 500 ms apart extend the same text, so "ab" is searched and row 20 is selected.
  QTest::keyClick(&l.Liste, Qt::Key_B);
  EXPECT_EQ(l.Selection(), std::vector<unsigned>{20});
  l.Maintenant += 1100;
  // After a 1100 ms gap the text starts again from "b" alone. The reset delay therefore lies
  // between 500 and 1100 ms.
  QTest::keyClick(&l.Liste, Qt::Key_B);
  l.Maintenant += 100;
  QTest::keyClick(&l.Liste, Qt::Key_Backspace);
  EXPECT_EQ(chaines, (QStringList{"a", "ab", "b", ""}));
  // Backspace searches the empty text. Its answer of 0 leaves the selection on row 10, chosen for
  // "b".
  EXPECT_EQ(l.Selection(), std::vector<unsigned>{10});
  EXPECT_FALSE(l.Liste.Liste.CellRect(1, 10).isEmpty());
}

TEST(ListeMoteur, MoletteNeDepassePasLaFin) {
  ListeEssai l(30);
  for (int i = 0; i < 50; ++i) {
    // Each event is one notch toward the end (-120), sent 50 times. That is more than 30 rows can
    // scroll.
    QWheelEvent e(QPointF(50, 50), QPointF(l.Liste.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(l.Liste.viewport(), &e);
  }
  EXPECT_EQ(l.Liste.Liste.TopRow(), l.Liste.Liste.MaxTopRow());
  EXPECT_GT(l.Liste.Liste.TopRow(), 1);
  EXPECT_TRUE(l.Selection().empty());
  // At the last top row the vertical bar sits at the top of its scaled range, ListeEchelleBarre.
  EXPECT_EQ(l.Liste.BarreVerticale()->value(), ListeEchelleBarre);
}

// ---- in-place editing, with scripted editors: each edit answers the next key of a script.

struct EditionScriptee {
  // Each visited cell is recorded as "column,row" in grid coordinates.
  QStringList Visites;  // "col,row"
  std::vector<TypeToucheDeValidation> Touches;
  size_t Suivante = 0;
  bool LeverAuPremier = false;
  std::function<void()> PendantEdition;
  // The procedure keeps `this`, so the script must outlive every column holding it.
  TKrVEditCellProc Procedure() {
    return [this](TKrVListeColonnes*, int ACol, int ARow, TypeToucheDeValidation& AFin, bool& AContinuer) {
      Visites << QStringLiteral("%1,%2").arg(ACol).arg(ARow);
      // The hook runs before the throw and before the key is given. A hook can therefore watch or
      // even delete the list while the edit is in progress.
      if (PendantEdition) PendantEdition();
      if (LeverAuPremier) throw std::runtime_error("échec de l'éditeur");
      // Each call ends with the next scripted key. Once the script runs out, AContinuer is set
      // false, so an empty script ends the edit after its first cell.
      if (Suivante < Touches.size())
        AFin = Touches[Suivante++];
      else
        AContinuer = false;
    };
  }
};

// 4 editable columns (display 1..4 = grid 0..3, no fixed column), 5 data rows.
void ColonnesEditables(TKrVStringList& AListe, EditionScriptee& AScript, int ANombre = 4) {
  // Replacing the columns drops any earlier procedures. With no fixed column, column number n is
  // grid column n - 1.
  AListe.Liste.ViderColonnes();
  for (int i = 0; i < ANombre; ++i)
    AListe.Liste.AjouterColonne(QStringLiteral("E%1").arg(i + 1), 50, {}, {}, {}, AScript.Procedure());
  AListe.Liste.SetFixedCols(0);
  // Actualiser brings the grid in line with the new columns before any click.
  AListe.Actualiser();
}

TEST(ListeMoteur, ModificationSuitLesTouches) {
  struct Cas {
    const char* Nom;
    TListCoord Depart;
    std::vector<TypeToucheDeValidation> Touches;
    std::vector<int> NonEditables;  // display columns (grid)
    QStringList Visites;
    int Fins;
  };
  // Enter from (1, 4) goes to (1, 5); Enter on the last row ends the edit, so the third key is
  // never used. Tab from column 0 skips columns 1 and 2 to reach 3, and Tab past the last column
  // ends. Left from column 0 ends. A cell that cannot be edited is never visited.
  const Cas cas[] = {
      {"entree descend puis finit sur la derniere", {1, 4}, {tvRetour, tvRetour, tvRetour}, {}, {"1,4", "1,5"}, 1},
      {"tab saute les non editables et finit", {0, 1}, {tvTabulationAvant, tvTabulationAvant}, {1, 2}, {"0,1", "3,1"}, 1},
      {"fleche gauche", {2, 2}, {tvFlecheGauche, tvFlecheGauche, tvFlecheGauche}, {}, {"2,2", "1,2", "0,2"}, 1},
      {"colonne non editable", {1, 2}, {tvRetour}, {1}, {}, 0},
  };
  for (const Cas& c : cas) {
    ListeEssai l(5);
    EditionScriptee script;
    script.Touches = c.Touches;
    ColonnesEditables(l.Liste, script);
    // NonEditables holds grid columns; adding 1 turns each into a column number.
    for (int col : c.NonEditables) l.Liste.Liste.SetColEditableParNum(col + 1, false);
    l.Liste.Liste.SetKrVOptions(AvecModification);
    QStringList evenements;
    l.Liste.SurModification = [&](TKrVStringList*) { evenements << "modification"; };
    l.Liste.SurTerminerEdition = [&](TKrVStringList*) { evenements << "fin"; };
    l.Liste.OnDblClick = [&](TKrVStringList*) { evenements << "dblclick"; };
    // The whole edit runs inside the double-click delivery, since its visits are checked as soon
    // as the call returns.
    QTest::mouseDClick(l.Liste.viewport(), Qt::LeftButton, {}, l.Centre(c.Depart.X, c.Depart.Y));
    EXPECT_EQ(script.Visites, c.Visites) << c.Nom;
    EXPECT_EQ(evenements.count("fin"), c.Fins) << c.Nom;
    // The modification event comes first and the double-click event last, even when no cell was
    // edited.
    EXPECT_EQ(evenements.front(), "modification") << c.Nom;
    EXPECT_EQ(evenements.back(), "dblclick") << c.Nom;
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << c.Nom;
    // Once the edit is over, goEditing is off and goRangeSelect is on again.
    EXPECT_FALSE(l.Liste.Liste.Options() & goEditing) << c.Nom;
    EXPECT_TRUE(l.Liste.Liste.Options() & goRangeSelect) << c.Nom;
  }
}

// While a cell is being edited, neither the wheel nor the scroll bar moves the list.
TEST(ListeMoteur, PasDeDefilementPendantUneEdition) {
  ListeEssai l(40);
  EditionScriptee script;
  ColonnesEditables(l.Liste, script);
  l.Liste.Liste.SetKrVOptions(AvecModification);
  int hautPendant = -1;
  // Both a wheel turn of three notches and a page step are tried during the edit. The top row read
  // inside the hook must still be 1.
  script.PendantEdition = [&] {
    EXPECT_TRUE(l.Liste.EditionEnCours());
    QWheelEvent e(QPointF(50, 50), QPointF(l.Liste.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -360),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(l.Liste.viewport(), &e);
    l.Liste.BarreVerticale()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    hautPendant = l.Liste.Liste.TopRow();
  };
  // Modifier starts editing at (1, 2) directly. The empty script ends it after that one cell.
  l.Liste.Modifier({1, 2});
  EXPECT_EQ(hautPendant, 1);
  EXPECT_FALSE(l.Liste.EditionEnCours());
  // Once the edit is over, the same page step does move the list.
  l.Liste.BarreVerticale()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(l.Liste.Liste.TopRow(), 1);
}

TEST(ListeMoteur, ModificationRefuseeNePasseQueLeDoubleClic) {
  ListeEssai l(5);
  EditionScriptee script;
  ColonnesEditables(l.Liste, script);
  l.Liste.Liste.SetKrVOptions(AvecModification);
  l.Liste.SurRequeteModification = [](TKrVStringList*, TListCoord) { return false; };
  QStringList evenements;
  l.Liste.SurModification = [&](TKrVStringList*) { evenements << "modification"; };
  l.Liste.OnDblClick = [&](TKrVStringList*) { evenements << "dblclick"; };
  QTest::mouseDClick(l.Liste.viewport(), Qt::LeftButton, {}, l.Centre(1, 2));
  // A refused request lets only the double-click event through: no modification event and no
  // editor call.
  EXPECT_EQ(evenements, QStringList{"dblclick"});
  EXPECT_TRUE(script.Visites.isEmpty());
}

TEST(ListeMoteur, CreationParOrdreEdition) {
  struct Cas {
    const char* Nom;
    int ZeroA;  // position of the editing order set to 0 (0: none)
    std::vector<TypeToucheDeValidation> Touches;
    int Enregistrements;  // SurTerminerCreation answers true this many times
    QStringList Visites;
  };
  // Case one uses the default order: Enter moves on, Tab edits the same column again, and Enter on
  // the last column ends the record. Case two puts 0 in the fourth position, so the order reads 1,
  // 2, 3, 0. Enter after the third column ends the record; the first answer of true starts a new
  // one at column 0, and the second answer ends it.
  const Cas cas[] = {
      {"entree avance, tab refait la meme", 0, {tvRetour, tvTabulationAvant, tvRetour, tvRetour, tvRetour}, 0,
       {"0,0", "1,0", "1,0", "2,0", "3,0"}},
      {"zero en 4e position, deux enregistrements", 4, {tvRetour, tvRetour, tvRetour, tvRetour, tvRetour, tvRetour}, 1,
       {"0,0", "1,0", "2,0", "0,0", "1,0", "2,0"}},
  };
  for (const Cas& c : cas) {
    ListeEssai l(5);
    EditionScriptee script;
    script.Touches = c.Touches;
    ColonnesEditables(l.Liste, script);
    l.Liste.Liste.SetKrVOptions(AvecCreation | AvecMultiSelec);
    // This sets the fourth position of the editing order to 0. The columns test shows how
    // positions map to the order list.
    if (c.ZeroA > 0) l.Liste.Liste.SetColonneOrdreEdition(0, c.ZeroA);
    // Row 3 is selected beforehand so that the start of each record can be seen to empty the
    // selection.
    l.Liste.Liste.SelectionnerLigne(3);
    int fins = 0, enregistrements = 0;
    std::vector<size_t> selectionsAuDebut;
    l.Liste.SurTerminerEdition = [&](TKrVStringList*) { ++fins; };
    // The answer is true for the first Enregistrements calls and false after that. The counter
    // therefore ends at Enregistrements + 1.
    l.Liste.SurTerminerCreation = [&](TKrVStringList*) { return enregistrements++ < c.Enregistrements; };
    script.PendantEdition = [&] { selectionsAuDebut.push_back(l.Liste.Liste.Selection().size()); };
    l.Liste.Actualiser();
    // With no fixed column, (0, 0) is the first column's title cell. A click there starts
    // creation.
    QTest::mouseClick(l.Liste.viewport(), Qt::LeftButton, {}, l.Centre(0, 0));
    EXPECT_EQ(script.Visites, c.Visites) << c.Nom;
    // However many records are created, the end of the edit is announced once.
    EXPECT_EQ(fins, 1) << c.Nom;
    EXPECT_EQ(enregistrements, c.Enregistrements + 1) << c.Nom;
    for (size_t n : selectionsAuDebut) EXPECT_EQ(n, 0u) << c.Nom;  // every record starts with no selection
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << c.Nom;
  }
}

TEST(ListeMoteur, CreationSansColonneEditableFinitAussitot) {
  ListeEssai l(5);
  EditionScriptee script;
  ColonnesEditables(l.Liste, script);
  // Column numbers 1 to 4 cover every column, so creation finds no cell to edit.
  for (int n = 1; n <= 4; ++n) l.Liste.Liste.SetColEditableParNum(n, false);
  l.Liste.Liste.SetKrVOptions(AvecCreation);
  int fins = 0;
  l.Liste.SurTerminerEdition = [&](TKrVStringList*) { ++fins; };
  QTest::mouseClick(l.Liste.viewport(), Qt::LeftButton, {}, l.Centre(0, 0));
  EXPECT_TRUE(script.Visites.isEmpty());
  // Even with no cell edited, the end is still announced once.
  EXPECT_EQ(fins, 1);
}

// Every action on a record is asked of the owner first: a refused deletion (dragged out or by the
// Delete key), move or creation does nothing, and the request names the record's cell; granted, the
// same gestures act.
TEST(ListeMoteur, RequetesRefuseesOuAccordees) {
  for (bool accorde : {false, true}) {
    ListeEssai l;
    EditionScriptee script;
    // The script is empty, so each granted edit stops after its first cell.
    script.Touches = {};
    std::vector<TListCoord> demandes;
    // One request serves deletion, move and creation. It records the cell it is asked about and
    // answers as the loop says.
    const auto requete = [&](TKrVStringList*, TListCoord k) {
      demandes.push_back(k);
      return accorde;
    };
    int suppressions = 0, deplacements = 0;
    l.Liste.SurSuppression = [&](TKrVStringList*) { ++suppressions; };
    l.Liste.SurDeplacement = [&](TKrVStringList*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++deplacements; };
    l.Liste.SurRequeteSuppression = requete;
    l.Liste.SurRequeteDeplacement = requete;
    l.Liste.SurRequeteCreation = requete;
    QWidget* v = l.Liste.viewport();
    const QPoint p = l.Centre(1, 3);
    const QPoint dehors = p + QPoint(0, 1000);

    // Dragged out of the list.
    l.Liste.Liste.SetKrVOptions(AvecMultiSelec | AvecSuppression);
    EnvoyerSouris(v, QEvent::MouseButtonPress, p, Qt::LeftButton);
    // 400 ms is the ghost's time threshold, so only the request decides whether a ghost appears.
    l.Maintenant += 400;
    EnvoyerSouris(v, QEvent::MouseMove, dehors, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(l.Liste.Fantome() != nullptr, accorde) << accorde;
    EnvoyerSouris(v, QEvent::MouseButtonRelease, dehors, Qt::NoButton);
    EXPECT_EQ(suppressions, accorde ? 1 : 0) << accorde;
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << accorde;  // the list back at rest either way
    ASSERT_FALSE(demandes.empty()) << accorde;
    // The request names the cell that was pressed, (1, 3), not the cell where the pointer was
    // released.
    EXPECT_EQ(demandes.back(), (TListCoord{1, 3})) << accorde;

    // The Delete key on the selected record.
    l.Liste.SetSelection({});
    // Row 2 is the only selected record, and the Delete key acts on it.
    l.Liste.Liste.SelectionnerLigne(2);
    demandes.clear();
    QTest::keyClick(&l.Liste, Qt::Key_Delete);
    // Deletions accumulate across the loop's steps: the granted pass reaches 2, one from the drag
    // and one from the key.
    EXPECT_EQ(suppressions, accorde ? 2 : 0) << accorde;
    ASSERT_EQ(demandes.size(), 1u) << accorde;
    EXPECT_EQ(demandes.back().Y, 2) << accorde;

    // Moved (Ctrl+Alt drag).
    l.Liste.Liste.SetKrVOptions(AvecMultiSelec | AvecDeplacement);
    demandes.clear();
    // Ctrl+Alt with the left button starts the move gesture on row 3.
    QTest::mousePress(v, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, p);
    EnvoyerSouris(v, QEvent::MouseMove, dehors, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(l.Liste.Fantome() != nullptr, accorde) << accorde;
    EnvoyerSouris(v, QEvent::MouseButtonRelease, dehors, Qt::NoButton);
    EXPECT_EQ(deplacements, accorde ? 1 : 0) << accorde;
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << accorde;
    ASSERT_FALSE(demandes.empty()) << accorde;
    EXPECT_EQ(demandes.back(), (TListCoord{1, 3})) << accorde;

    // Created from the creation row.
    ColonnesEditables(l.Liste, script);
    // The columns were just replaced with editable ones and no fixed column, so (0, 0) is a title
    // cell of the creation row.
    l.Liste.Liste.SetKrVOptions(AvecCreation);
    int fins = 0;
    l.Liste.SurTerminerEdition = [&](TKrVStringList*) { ++fins; };
    // The answer is always false, so a granted creation edits one record and stops.
    l.Liste.SurTerminerCreation = [](TKrVStringList*) { return false; };
    demandes.clear();
    QTest::mouseClick(v, Qt::LeftButton, {}, l.Centre(0, 0));
    // A refused creation calls no editor and announces no end. The request is still asked once,
    // with Y equal to 0.
    EXPECT_EQ(script.Visites.isEmpty(), !accorde) << accorde;
    EXPECT_EQ(fins, accorde ? 1 : 0) << accorde;
    ASSERT_EQ(demandes.size(), 1u) << accorde;
    EXPECT_EQ(demandes.back().Y, 0) << accorde;
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << accorde;
  }
}

// A failing editor: the list comes back to rest (mode, options, edit flag) and announces the end once;
// a list its owner deletes during an edit is not touched afterwards.
TEST(ListeMoteur, EchecEtSuppressionPendantEdition) {
  for (const bool creation : {false, true}) {
    ListeEssai l(5);
    EditionScriptee script;
    script.LeverAuPremier = true;
    ColonnesEditables(l.Liste, script);
    l.Liste.Liste.SetKrVOptions(AvecCreation | AvecModification);
    int fins = 0;
    l.Liste.SurTerminerEdition = [&](TKrVStringList*) { ++fins; };
    // Creation starts from a single click on a title cell. Modification starts from a double click
    // on a data cell.
    if (creation)
      QTest::mouseClick(l.Liste.viewport(), Qt::LeftButton, {}, l.Centre(1, 0));
    else
      QTest::mouseDClick(l.Liste.viewport(), Qt::LeftButton, {}, l.Centre(1, 2));
    // The editor throws on its first call. The throw does not reach the test, since the checks
    // after the click run, and no second cell is visited.
    EXPECT_EQ(script.Visites.size(), 1) << creation;
    EXPECT_EQ(fins, 1) << creation;
    EXPECT_EQ(l.Liste.ModeEdition(), meAucun) << creation;
    EXPECT_FALSE(l.Liste.EditionEnCours()) << creation;
    EXPECT_FALSE(l.Liste.Liste.Options() & goEditing) << creation;
  }
  // The list has no parent and lives on the heap. The hook deletes it during the first edit, and
  // the QPointer shows whether it is gone.
  auto* liste = new TKrVStringList;
  QPointer<TKrVStringList> garde(liste);
  EditionScriptee script;
  script.Touches = {tvRetour, tvRetour};
  script.PendantEdition = [&] { delete liste; };
  // The script is captured by reference, so it must outlive the list's columns. It does: both end
  // with the test.
  ColonnesEditables(*liste, script);
  liste->Liste.SetKrVOptions(AvecModification);
  liste->SetNbLignes(5);
  liste->resize(400, 300);
  liste->show();
  liste->Modifier({1, 2});
  // The guard is null after Modifier returns, and only one visit happened although two Enter keys
  // were scripted. Nothing ran on the deleted list.
  EXPECT_TRUE(garde.isNull());
  EXPECT_EQ(script.Visites.size(), 1);
}

// Titles by the mouse: a column resized by its right edge takes the width into its column (the
// printing width dropped) and reports its number; a title dragged onto another moves the column.
TEST(ListeMoteur, TitresALaSouris) {
  ListeEssai l;
  l.Liste.Liste.SetFixedCols(0);
  l.Liste.Liste.SetOptions(l.Liste.Liste.Options() | goColSizing | goColMoving);
  // A printing width is set first so that its drop after the resize can be seen.
  l.Liste.Liste.SetLargeurColMMParNum(2, 30);
  std::vector<int> changees;
  l.Liste.Liste.SurTailleColonneChangee = [&](TKrVListeColonnes*, int n) { changees.push_back(n); };
  QWidget* v = l.Liste.viewport();
  const QRect titre = l.Liste.Liste.CellRect(1, 0);
  // right() + 1 is the first pixel past the title cell of grid column 1, column number 2. That
  // pixel is the line where the mouse grabs for a resize.
  const QPoint bord(titre.right() + 1, titre.center().y());
  EnvoyerSouris(v, QEvent::MouseButtonPress, bord, Qt::LeftButton);
  EnvoyerSouris(v, QEvent::MouseMove, bord + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  EnvoyerSouris(v, QEvent::MouseButtonRelease, bord + QPoint(30, 0), Qt::NoButton);
  // The width grows by the 30-pixel drag, from 60 to 90.
  EXPECT_EQ(l.Liste.Liste.GetLargeurColParNum(2), 90);
  EXPECT_EQ(l.Liste.Liste.GetLargeurColMMParNum(2), 0);
  EXPECT_EQ(changees, std::vector<int>{2});
  int deplacees = 0;
  // Both grid columns are packed into one number: a drag from 0 to 2 gives 0 * 10 + 2 = 2.
  l.Liste.OnColumnMoved = [&](TKrVStringList*, int de, int a) { deplacees = de * 10 + a; };
  EnvoyerSouris(v, QEvent::MouseButtonPress, l.Centre(0, 0), Qt::LeftButton);
  EnvoyerSouris(v, QEvent::MouseMove, l.Centre(2, 0), Qt::LeftButton, Qt::NoButton);
  EnvoyerSouris(v, QEvent::MouseButtonRelease, l.Centre(2, 0), Qt::NoButton);
  EXPECT_EQ(deplacees, 2);
  // Column 1 is taken from the front and placed last, so display order 1, 2, 3 becomes 2, 3, 1.
  EXPECT_EQ(l.Liste.Liste.OrdreAffichage(), (std::vector<int>{2, 3, 1}));
}

TEST(ListeMoteur, HintDeTitreParClicDroit) {
  ListeEssai l;
  l.Liste.ShowKrVHint = true;
  // Display rank 2 is grid column 1, because column 0 is fixed. The padding spaces are trimmed in
  // the shown text.
  l.Liste.Liste.SetHintTitreParRangAffiche(2, QStringLiteral("  Salle du cours "));
  QWidget* v = l.Liste.viewport();
  EXPECT_FALSE(l.Liste.CelluleAvecHint({0, 0}));
  EXPECT_FALSE(l.Liste.CelluleAvecHint({1, 3}));  // data rows never
  ASSERT_TRUE(l.Liste.CelluleAvecHint({1, 0}));
  // A move over a title with a hint gives the viewport the hint cursor.
  EnvoyerSouris(v, QEvent::MouseMove, l.Centre(1, 0), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(v->cursor().shape(), l.Liste.HintCursor.shape());
  // A right press on a title without a hint opens nothing.
  EnvoyerSouris(v, QEvent::MouseButtonPress, l.Centre(0, 0), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(l.Liste.FantomeHint(), nullptr);
  EnvoyerSouris(v, QEvent::MouseButtonPress, l.Centre(1, 0), Qt::RightButton, Qt::RightButton);
  ASSERT_NE(l.Liste.FantomeHint(), nullptr);
  EXPECT_EQ(l.Liste.FantomeHint()->Texte(), "Salle du cours");
  EXPECT_EQ(l.Liste.FantomeHint()->Couleur(), TColor(0xE1FFFF));
  // A left press while it is open does nothing.
  EnvoyerSouris(v, QEvent::MouseButtonPress, l.Centre(1, 3), Qt::LeftButton | Qt::RightButton);
  // The press carries both buttons held, with the left one as the changed button. No row gets
  // selected while the hint is open.
  EXPECT_TRUE(l.Selection().empty());
  // Releasing the right button closes the hint.
  EnvoyerSouris(v, QEvent::MouseButtonRelease, l.Centre(1, 0), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(l.Liste.FantomeHint(), nullptr);
}

TEST(ListeMoteur, ClientGraphique) {
  QWidget fenetre;
  // fenetre owns every widget here through the parent chain and deletes them at the end of the
  // test.
  auto* frame = CreerFrame<TVmSkinFrame>(&fenetre);
  auto* panneau = new QWidget(frame);
  auto* liste = new TKrVStringList(panneau);
  auto* seule = new TKrVStringList(&fenetre);
  EXPECT_EQ(TKrVStringList::GetClientGraphique(liste), frame);
  EXPECT_EQ(TKrVStringList::GetClientGraphique(seule), &fenetre);
  // Asked of the panel, which is not a list, the answer is nullptr.
  EXPECT_EQ(TKrVStringList::GetClientGraphique(panneau), nullptr);
}

TEST(ListeMoteur, MenuSurLigneChoisieSeulement) {
  ListeEssai l;
  auto* menu = new QMenu(&l.Liste);
  menu->addAction(QStringLiteral("x"));
  l.Liste.PopupMenu = menu;
  l.Cliquer(2);
  // Row 2 is selected. A context menu on row 3 stays closed, while one on row 2 opens.
  for (const auto& [ligne, ouvert] : {std::pair{3, false}, std::pair{2, true}}) {
    const QPoint p = l.Centre(1, ligne);
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, l.Liste.viewport()->mapToGlobal(p));
    QCoreApplication::sendEvent(l.Liste.viewport(), &e);
    EXPECT_EQ(menu->isVisible(), ouvert) << ligne;
    // The menu is hidden after each step, so the next step starts closed.
    menu->hide();
  }
}

// The grid may refuse keys: a refused key is dropped before any handling; the other hooks of a
// built-in editor answer yes and 0.
TEST(ListeMoteur, ToucheRefuseeParLaGrille) {
  struct ListeSansBas : TKrVStringList {
    // Only the Down key is refused. Every other key reaches the list as usual.
    bool GrilleAccepteTouche(int ATouche, Qt::KeyboardModifiers) override { return ATouche != Qt::Key_Down; }
  };
  ListeSansBas liste;
  for (int i = 0; i < 3; ++i) liste.Liste.AjouterColonne(QStringLiteral("C%1").arg(i + 1), 60);
  liste.SetNbLignes(10);
  liste.resize(400, 300);
  liste.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&liste));
  // The refused Down selects nothing. End still goes through and selects the last of the 10 rows.
  QTest::keyClick(&liste, Qt::Key_Down);
  EXPECT_TRUE(liste.Liste.Selection().empty());
  QTest::keyClick(&liste, Qt::Key_End);
  EXPECT_EQ(std::vector<unsigned>(liste.Liste.Selection().begin(), liste.Liste.Selection().end()),
            std::vector<unsigned>{10});
  TKrVStringList simple;
  // A plain list answers yes to every key, allows modification, and gives an editor limit of 0.
  EXPECT_TRUE(simple.EditeurAccepteTouche(QLatin1Char('a')));
  EXPECT_TRUE(simple.GrilleAccepteTouche(Qt::Key_Down, {}));
  EXPECT_TRUE(simple.EditeurPeutModifier());
  EXPECT_EQ(simple.LimiteEditeur(), 0);
}

// A timed step moves the anchor one cell each flagged way, within the data area, and the view
// follows it.
TEST(ListeMoteur, DefilementMinuteDeplaceLAncre) {
  using L = TKrVStringList;
  struct Cas {
    TListCoord Ancre;
    int Directions;
    TListCoord Attendue;
  };
  // Each flagged direction moves the anchor by one cell. The anchor is clamped to the data area:
  // column 1 and row 1 are the first data cell, since column 0 is fixed and row 0 holds the
  // titles; column 2 and row 40 are the last. With no flags it stays put.
  const Cas cas[] = {
      {{1, 5}, L::ddBas | L::ddDroite, {2, 6}},
      {{2, 5}, L::ddHaut | L::ddGauche, {1, 4}},
      {{1, 1}, L::ddHaut | L::ddGauche, {1, 1}},   // the first data cell
      {{2, 40}, L::ddBas | L::ddDroite, {2, 40}},  // the last one
      {{2, 5}, 0, {2, 5}},
  };
  for (const Cas& c : cas) {
    ListeEssai l(40);
    l.Liste.Liste.SetAncre(c.Ancre);
    l.Liste.DefilementMinute(c.Directions);
    EXPECT_EQ(l.Liste.Liste.Ancre(), c.Attendue) << c.Ancre.X << "," << c.Ancre.Y << " " << c.Directions;
  }
  ListeEssai l(40);
  int changements = 0;
  l.Liste.OnTopLeftChanged = [&](TKrVStringList*) { ++changements; };
  // The anchor is put on the last wholly shown row. One step down must then scroll by exactly one
  // row.
  const int derniere = l.Liste.Liste.TopRow() + l.Liste.Liste.VisibleRowCount() - 2;  // wholly shown
  l.Liste.Liste.SetAncre({1, derniere});
  l.Liste.DefilementMinute(L::ddBas);
  EXPECT_EQ(l.Liste.Liste.TopRow(), 2);
  // That single scroll raises OnTopLeftChanged exactly once.
  EXPECT_EQ(changements, 1);
}

// A press on a data cell then a drag out of the list: the anchor steps towards the pointer every
// DelaiDefilement ms of the list's clock, follows it back inside, and the release ends it all. A
// press that may start a deletion drag does not select a range.
TEST(ListeMoteur, SelectionHorsDeLaListeDefileAvecLHorloge) {
  ListeEssai l(40);
  QWidget* v = l.Liste.viewport();
  EnvoyerSouris(v, QEvent::MouseButtonPress, l.Centre(1, 3), Qt::LeftButton);
  // A press on a data cell in a list without AvecSuppression starts a mouse selection.
  ASSERT_TRUE(l.Liste.SelectionSourisEnCours());
  const QPoint dessous(l.Centre(1, 3).x(), v->height() + 20);
  struct Pas {
    qint64 Instant;
    int Ligne;
  };
  // The times trace one step each time 60 ms have passed since the previous step. 0 and 59 stay on
  // row 3, 60 steps to 4, and 90 is only 30 ms later. 125 is 65 ms after the last step and moves
  // to 5; 185 is 60 ms after that and moves to 6.
  for (const Pas& pas : {Pas{0, 3}, Pas{59, 3}, Pas{60, 4}, Pas{90, 4}, Pas{125, 5}, Pas{185, 6}}) {
    l.Maintenant = pas.Instant;
    EnvoyerSouris(v, QEvent::MouseMove, dessous, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(l.Liste.Liste.Ancre().Y, pas.Ligne) << pas.Instant;
  }
  // Back inside the list, the anchor jumps to the cell under the pointer.
  EnvoyerSouris(v, QEvent::MouseMove, l.Centre(2, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(l.Liste.Liste.Ancre(), (TListCoord{2, 2}));
  l.Maintenant = 1000;
  // With the pointer inside, no step happens however much time passes.
  EnvoyerSouris(v, QEvent::MouseMove, l.Centre(2, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(l.Liste.Liste.Ancre(), (TListCoord{2, 2}));
  EnvoyerSouris(v, QEvent::MouseButtonRelease, dessous, Qt::NoButton);
  EXPECT_FALSE(l.Liste.SelectionSourisEnCours());
  EXPECT_EQ(l.Selection(), std::vector<unsigned>{3});  // the records stay as the press chose them

  // With AvecSuppression a press may start a deletion drag, so no mouse selection starts.
  ListeEssai s(40);
  s.Liste.Liste.SetKrVOptions(AvecMultiSelec | AvecSuppression);
  EnvoyerSouris(s.Liste.viewport(), QEvent::MouseButtonPress, s.Centre(1, 3), Qt::LeftButton);
  EXPECT_FALSE(s.Liste.SelectionSourisEnCours());
  EnvoyerSouris(s.Liste.viewport(), QEvent::MouseButtonRelease, s.Centre(1, 3), Qt::NoButton);
}

// The same step comes from the list's own timer when the pointer stays still outside.
TEST(ListeMoteur, SelectionHorsDeLaListeSansMouvement) {
  ListeEssai l(40);
  // Without the injected clock, the list's own time and timer drive the steps. The 5 ms delay
  // keeps the wait short.
  l.Liste.Horloge = {};
  l.Liste.DelaiDefilement = 5;
  QWidget* v = l.Liste.viewport();
  EnvoyerSouris(v, QEvent::MouseButtonPress, l.Centre(1, 3), Qt::LeftButton);
  EnvoyerSouris(v, QEvent::MouseMove, QPoint(l.Centre(1, 3).x(), v->height() + 20), Qt::LeftButton, Qt::NoButton);
  // The pointer stays still below the list, so only the timer can move the anchor past row 5.
  EXPECT_TRUE(QTest::qWaitFor([&] { return l.Liste.Liste.Ancre().Y >= 5; }, 5000));
  EnvoyerSouris(v, QEvent::MouseButtonRelease, l.Centre(1, 3), Qt::NoButton);
  const int ancre = l.Liste.Liste.Ancre().Y;
  QTest::qWait(30);
  // The anchor stays the same 30 ms after the release, so the timer stopped with it.
  EXPECT_EQ(l.Liste.Liste.Ancre().Y, ancre);  // the release stopped it
}

// One single column: the horizontal bar counts its pixels (a line is two digits, a page the area).
TEST(ListeMoteur, ColonneUniqueDefileParPixels) {
  TKrVStringList liste;
  liste.Liste.AjouterColonne(QStringLiteral("Texte"), 900);
  liste.Liste.SetFixedCols(0);
  liste.SetNbLignes(3);
  liste.resize(300, 200);
  liste.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&liste));
  ASSERT_EQ(liste.Liste.ColCount(), 1);
  QScrollBar* barre = liste.horizontalScrollBar();
  const int max = liste.Liste.MaxDecalageColonne();
  ASSERT_GT(max, 0);
  EXPECT_EQ(barre->maximum(), max);
  // A single step is two widths of the digit '0'. A page step is the width of the scrolling area.
  const int ligne = 2 * liste.fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int page = liste.Liste.LargeurZoneDefilante();
  struct Cas {
    QAbstractSlider::SliderAction Action;
    int Decalage;
  };
  // The bar moves from 0 to one line, then one page further, then back one line, which leaves
  // exactly one page. It then goes to the maximum, stays there on a further page step, and returns
  // to 0. Each expected offset is clamped to the maximum.
  for (const Cas& c : {Cas{QAbstractSlider::SliderSingleStepAdd, ligne}, Cas{QAbstractSlider::SliderPageStepAdd, ligne + page},
                       Cas{QAbstractSlider::SliderSingleStepSub, page}, Cas{QAbstractSlider::SliderToMaximum, max},
                       Cas{QAbstractSlider::SliderPageStepAdd, max}, Cas{QAbstractSlider::SliderToMinimum, 0}}) {
    barre->triggerAction(c.Action);
    EXPECT_EQ(liste.Liste.DecalageColonne(), std::min(c.Decalage, max)) << c.Action;
    EXPECT_EQ(barre->value(), liste.Liste.DecalageColonne()) << c.Action;
    // The one column is drawn shifted left by the offset, and the bar's value always equals it.
    EXPECT_EQ(liste.Liste.CellRect(0, 1).left(), -liste.Liste.DecalageColonne()) << c.Action;
  }
  // The left column stays 0: only pixels scroll, never columns.
  EXPECT_EQ(liste.Liste.LeftCol(), 0);
}

}  // namespace
