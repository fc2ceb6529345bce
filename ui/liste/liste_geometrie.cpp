/*
 * Holds a list's grid geometry: column and row counts, fixed columns at the left and right, fixed
 * rows at the top, and the top-left, current and anchor cells. Widths and heights are stored per
 * index only once one is set; an empty vector means every entry uses the default. Pixel positions
 * come from summing widths or heights plus line widths. Left fixed columns start at x 0, shown
 * right-fixed columns are packed against the right edge, scrolling columns start at LimiteFixeH
 * from LeftCol shifted by DecalageColonne, and scrolling rows start at LimiteFixeV from TopRow.
 * Setters check their input and throw EInvalidListOperation before changing anything, then call
 * the virtual notifications so subclasses can follow.
 */
#include "liste_geometrie.h"

#include <cstdlib>
#include <iterator>

const QString ListeGeometrie_RS_IndiceHorsLimites = QStringLiteral("Indice de grille hors limites");
const QString ListeGeometrie_RS_ColonnesFixes =
    QStringLiteral("Le nombre de colonnes fixes doit être inférieur au nombre de colonnes");
const QString ListeGeometrie_RS_LignesFixes =
    QStringLiteral("Le nombre de lignes fixes doit être inférieur au nombre de lignes");
const QString ListeGeometrie_RS_TropSupprimees = QStringLiteral("Trop de lignes ou colonnes supprimées");
const QString ListeGeometrie_RS_GrilleTropGrande = QStringLiteral("Grille trop grande pour l'opération");

namespace {
// Upper bound checked against every column and row count before a resize.
constexpr int ListeGeometrieMaxEntrees = 134217725;
}  // namespace

// Computes a*b/c in 64 bits, rounded half away from zero and clamped to the int range; c==0 gives
// 0. For example, (1,3,2) gives (3+1)/2=2, and (-3,1,2) gives -2.
int MulDivListe(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  const int64_t p = a * b;
  const int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(c) / 2) / std::abs(c)
                                        : -((std::abs(p) + std::abs(c) / 2) / std::abs(c));
  return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// The control's width and client height start as the default count times the default size, and all
// three cells start at the first scrolling cell.
TKrVListStructure::TKrVListStructure() {
  LargeurControle = FColCount * FDefaultColWidth;
  HauteurClient = FRowCount * FDefaultRowHeight;
  RemettreCellules();
}

// Puts the top-left, current and anchor cells on the first non-fixed cell; setters call it after
// each change to the fixed counts.
void TKrVListStructure::RemettreCellules() {
  FTopLeft = FCourante = FAncre = TListCoord{FFixedCols, FFixedRows};
}

// Throws before anything changes. Size vectors are resized only when already filled, so an empty
// one still means all defaults; new entries take the default. Each cell is then clamped between
// the fixed count and count-1, or onto the fixed count when nothing scrolls; for example, 5 rows
// with 1 fixed turn a current row of 7 into 4. No notification is sent here.
void TKrVListStructure::Redimensionner(int AColonnes, int ALignes) {
  if (AColonnes < 0 || ALignes < 0) throw EInvalidListOperation(ListeGeometrie_RS_TropSupprimees);
  if (AColonnes > ListeGeometrieMaxEntrees || ALignes > ListeGeometrieMaxEntrees)
    throw EInvalidListOperation(ListeGeometrie_RS_GrilleTropGrande);
  if (!FColWidths.empty()) FColWidths.resize(static_cast<size_t>(AColonnes), FDefaultColWidth);
  if (!FRowHeights.empty()) FRowHeights.resize(static_cast<size_t>(ALignes), FDefaultRowHeight);
  FColCount = AColonnes;
  FRowCount = ALignes;
  auto borner = [](TListCoord& c, int x0, int y0, int nx, int ny) {
    c.X = std::clamp(c.X, x0, std::max(x0, nx - 1));
    c.Y = std::clamp(c.Y, y0, std::max(y0, ny - 1));
  };
  borner(FTopLeft, FFixedCols, FFixedRows, FColCount, FRowCount);
  borner(FCourante, FFixedCols, FFixedRows, FColCount, FRowCount);
  borner(FAncre, FFixedCols, FFixedRows, FColCount, FRowCount);
}

// A count of 0 clears both fixed counts and a negative count becomes 1. Left fixed columns are
// capped at n-1, and right fixed columns are dropped when the two would leave no scrolling column;
// for example, n=3 with 2 left and 1 right sets right to 0. The fixed counts are written before
// Redimensionner so its clamping uses the new values.
void TKrVListStructure::SetColCount(int n) {
  int fixes = FFixedCols, droite = FRightFixedCols;
  if (n == 0) {
    fixes = 0;
    droite = 0;
  } else if (n < 0) {
    n = 1;
  }
  if (n > 0) {
    if (fixes >= n) fixes = n - 1;
    if (droite + fixes >= n) droite = 0;
  }
  if (n > ListeGeometrieMaxEntrees) throw EInvalidListOperation(ListeGeometrie_RS_GrilleTropGrande);
  FFixedCols = fixes;
  FRightFixedCols = droite;
  Redimensionner(n, FRowCount);
  TailleColonnesChangee();
}

// At least one row is kept; unlike columns, fixed rows are capped at n, so every row may be fixed.
void TKrVListStructure::SetRowCount(int n) {
  if (n <= 0) n = 1;
  if (n > ListeGeometrieMaxEntrees) throw EInvalidListOperation(ListeGeometrie_RS_GrilleTropGrande);
  if (n < FFixedRows) FFixedRows = n;
  Redimensionner(FColCount, n);
  TailleLignesChangee();
  RowCountChange();
}

// Left plus right fixed columns must stay below the column count, leaving at least one scrolling
// column.
void TKrVListStructure::SetFixedCols(int n) {
  if (n < 0) throw EInvalidListOperation(ListeGeometrie_RS_IndiceHorsLimites);
  if (n + FRightFixedCols >= FColCount) throw EInvalidListOperation(ListeGeometrie_RS_ColonnesFixes);
  FFixedCols = n;
  RemettreCellules();
}

// Unlike SetFixedCols, this accepts left plus right fixed columns up to the full column count.
void TKrVListStructure::SetRightFixedCols(int n) {
  if (n < 0) throw EInvalidListOperation(ListeGeometrie_RS_IndiceHorsLimites);
  if (FFixedCols + n > FColCount) throw EInvalidListOperation(ListeGeometrie_RS_ColonnesFixes);
  FRightFixedCols = n;
  RemettreCellules();
}

// Accepts any count up to the row count, so every row may be fixed.
void TKrVListStructure::SetFixedRows(int n) {
  if (n < 0) throw EInvalidListOperation(ListeGeometrie_RS_IndiceHorsLimites);
  if (n > FRowCount) throw EInvalidListOperation(ListeGeometrie_RS_LignesFixes);
  FFixedRows = n;
  RemettreCellules();
}

// n counts data rows, and the fixed rows are added on top. APremierVisible is 1-based among data
// rows; for example, 2 fixed rows, n=10 and APremierVisible=3 give 12 rows with top row 4.
void TKrVListStructure::SetNbLignes(int n, int APremierVisible) {
  SetRowCount(n + FFixedRows);
  if (APremierVisible > 0) SetTopRow(APremierVisible + FFixedRows - 1);
}

// SansSelection removes AvecMultiSelec, and AvecCreation forces at least one fixed row; the fixed
// row is set before the options are stored.
void TKrVListStructure::SetKrVOptions(TKrVOptions AOptions) {
  if (AOptions & SansSelection) AOptions &= ~static_cast<TKrVOptions>(AvecMultiSelec);
  if ((AOptions & AvecCreation) && FFixedRows == 0) SetFixedRows(1);
  FKrVOptions = AOptions;
}

// Drops every per-column width, so all columns take the new default, which is raised to the
// minimum width.
void TKrVListStructure::SetDefaultColWidth(int w) {
  FColWidths.clear();
  FDefaultColWidth = std::max(w, FDefaultMinColWidth);
  TailleColonnesChangee();
}

// Row heights have no minimum.
void TKrVListStructure::SetDefaultRowHeight(int h) {
  FRowHeights.clear();
  FDefaultRowHeight = h;
  TailleLignesChangee();
}

// Raises stored widths and the default up to the new minimum; lowering the minimum does not shrink
// anything.
void TKrVListStructure::SetDefaultMinColWidth(int m) {
  FDefaultMinColWidth = m;
  for (int& w : FColWidths) w = std::max(w, m);
  FDefaultColWidth = std::max(FDefaultColWidth, m);
  TailleColonnesChangee();
}

// Indices out of range give the default width instead of throwing, so callers may probe any index.
int TKrVListStructure::ColWidths(int i) const {
  if (i < 0 || i >= FColCount) return FDefaultColWidth;
  return FColWidths.empty() ? FDefaultColWidth : FColWidths[static_cast<size_t>(i)];
}

int TKrVListStructure::RowHeights(int i) const {
  if (i < 0 || i >= FRowCount) return FDefaultRowHeight;
  return FRowHeights.empty() ? FDefaultRowHeight : FRowHeights[static_cast<size_t>(i)];
}

// The first explicit width fills the whole vector with the default before the one entry is set;
// the width is raised to the minimum width.
void TKrVListStructure::SetColWidths(int i, int w) {
  if (i < 0 || i >= FColCount) throw EInvalidListOperation(ListeGeometrie_RS_IndiceHorsLimites);
  if (FColWidths.empty()) FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
  FColWidths[static_cast<size_t>(i)] = std::max(w, FDefaultMinColWidth);
  TailleColonnesChangee();
}

void TKrVListStructure::SetRowHeights(int i, int h) {
  if (i < 0 || i >= FRowCount) throw EInvalidListOperation(ListeGeometrie_RS_IndiceHorsLimites);
  if (FRowHeights.empty()) FRowHeights.assign(static_cast<size_t>(FRowCount), FDefaultRowHeight);
  FRowHeights[static_cast<size_t>(i)] = h;
  TailleLignesChangee();
}

// Line width added after each column when vertical lines are shown; LargeurLigneV adds it after
// each row when horizontal lines are shown.
int TKrVListStructure::LargeurLigneH() const {
  return (FOptions & (goFixedVertLine | goVertLine)) ? FListLineWidth : 0;
}

int TKrVListStructure::LargeurLigneV() const {
  return (FOptions & (goFixedHorzLine | goHorzLine)) ? FListLineWidth : 0;
}

// Width left for cells: the control width, plus one line when Skinne, minus 4 for a simple border,
// minus the vertical bar's width.
int TKrVListStructure::EtendueHorizontale() const {
  return LargeurControle + (Skinne ? FListLineWidth : 0) - (BordureSimple ? 4 : 0) - LargeurBarreVerticale;
}

// x where the scrolling area begins; for example, fixed widths 40 and 60 with line width 1 give
// 102.
int TKrVListStructure::LimiteFixeH() const {
  int x = 0;
  for (int c = 0; c < FFixedCols; ++c) x += ColWidths(c) + LargeurLigneH();
  return x;
}

int TKrVListStructure::LimiteFixeV() const {
  int y = 0;
  for (int r = 0; r < FFixedRows; ++r) y += RowHeights(r) + LargeurLigneV();
  return y;
}

// Walks from the rightmost column and counts right-fixed columns that fit in the space after the
// left fixed area. It stops at the first one that does not fit, so columns further left are not
// shown even if narrower. Example: space 100 and widths 30 then 80 from the right with no lines
// give 1.
int TKrVListStructure::NombreColonnesFixesDroiteAffichees() const {
  const int disponible = EtendueHorizontale() - LimiteFixeH();
  int total = 0, n = 0;
  for (int c = FColCount - 1; c >= FColCount - FRightFixedCols; --c) {
    const int w = ColWidths(c) + LargeurLigneH();
    if (total + w > disponible) break;
    total += w;
    ++n;
  }
  return n;
}

// x where the shown right-fixed columns start, which is also the right limit of the scrolling
// area; it equals EtendueHorizontale when none are shown.
int TKrVListStructure::DebutColonnesFixesDroite() const {
  int total = 0;
  const int n = NombreColonnesFixesDroiteAffichees();
  for (int c = FColCount - n; c < FColCount; ++c) total += ColWidths(c) + LargeurLigneH();
  return EtendueHorizontale() - total;
}

// Hit test returning {-1,-1} outside the cell area or in empty space past the last column or row.
// The band is picked by x, then its columns are walked. The scrolling band starts at LimiteFixeH
// minus DecalageColonne, so a column partly scrolled away still gets hits. The line after a cell
// belongs to that cell.
TListCoord TKrVListStructure::MouseCoord(int x, int y) const {
  const TListCoord aucune{-1, -1};
  if (x < 0 || y < 0 || x >= EtendueHorizontale() || y >= HauteurClient) return aucune;
  const int lh = LargeurLigneH(), lv = LargeurLigneV();
  int col = -1;
  const int droite = DebutColonnesFixesDroite();
  if (x < LimiteFixeH()) {
    int pos = 0;
    for (int c = 0; c < FFixedCols && col < 0; ++c) {
      pos += ColWidths(c) + lh;
      if (x < pos) col = c;
    }
  } else if (x >= droite) {
    int pos = droite;
    for (int c = FColCount - NombreColonnesFixesDroiteAffichees(); c < FColCount && col < 0; ++c) {
      pos += ColWidths(c) + lh;
      if (x < pos) col = c;
    }
  } else {
    int pos = LimiteFixeH() - DecalageColonne();
    for (int c = LeftCol(); c < FColCount - FRightFixedCols && col < 0; ++c) {
      pos += ColWidths(c) + lh;
      if (x < pos) col = c;
    }
  }
  int row = -1;
  int pos = 0;
  if (y < LimiteFixeV()) {
    for (int r = 0; r < FFixedRows && row < 0; ++r) {
      pos += RowHeights(r) + lv;
      if (y < pos) row = r;
    }
  } else {
    pos = LimiteFixeV();
    // The pos<=y test stops the walk as soon as the running edge passes y.
    for (int r = TopRow(); r < FRowCount && row < 0 && pos <= y; ++r) {
      pos += RowHeights(r) + lv;
      if (y < pos) row = r;
    }
  }
  if (col < 0 || row < 0) return aucune;
  return {col, row};
}

// Returns an empty rectangle for cells out of range or not shown: right-fixed columns that do not
// fit, scrolling columns left of LeftCol or starting at or past the right-fixed area, and rows
// above TopRow or starting below the client height. A cell crossing an edge is returned whole, and
// the size excludes lines.
QRect TKrVListStructure::CellRect(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return {};
  const int lh = LargeurLigneH(), lv = LargeurLigneV();
  int x = -1;
  const int droite = DebutColonnesFixesDroite();
  if (ACol < FFixedCols) {
    x = 0;
    for (int c = 0; c < ACol; ++c) x += ColWidths(c) + lh;
  } else if (ACol >= FColCount - FRightFixedCols) {
    const int premiere = FColCount - NombreColonnesFixesDroiteAffichees();
    if (ACol < premiere) return {};
    x = droite;
    for (int c = premiere; c < ACol; ++c) x += ColWidths(c) + lh;
  } else {
    if (ACol < LeftCol()) return {};
    x = LimiteFixeH() - DecalageColonne();
    for (int c = LeftCol(); c < ACol && x < droite; ++c) x += ColWidths(c) + lh;
    if (x >= droite) return {};
  }
  int y = 0;
  if (ARow < FFixedRows) {
    for (int r = 0; r < ARow; ++r) y += RowHeights(r) + lv;
  } else {
    if (ARow < TopRow()) return {};
    y = LimiteFixeV();
    for (int r = TopRow(); r < ARow && y < HauteurClient; ++r) y += RowHeights(r) + lv;
    if (y >= HauteurClient) return {};
  }
  return {x, y, ColWidths(ACol), RowHeights(ARow)};
}

// Counts scrolling columns that start before the right-fixed area, including a partly shown last
// one; DecalageColonne is not subtracted.
int TKrVListStructure::VisibleColCount() const {
  int n = 0;
  int x = LimiteFixeH();
  const int droite = DebutColonnesFixesDroite();
  for (int c = LeftCol(); c < FColCount - FRightFixedCols && x < droite; ++c, ++n) x += ColWidths(c) + LargeurLigneH();
  return n;
}

// Counts rows from TopRow that start above the client bottom, including a partly shown last one.
int TKrVListStructure::VisibleRowCount() const {
  int n = 0;
  int y = LimiteFixeV();
  for (int r = TopRow(); r < FRowCount && y < HauteurClient; ++r, ++n) y += RowHeights(r) + LargeurLigneV();
  return n;
}

// Packs rows from the bottom into the space below the fixed rows; the result is the highest top
// row that still shows the last row whole. Example: 10 rows, 1 fixed, each 20 high, no lines,
// space 100: rows 9 down to 5 fit, giving 5.
int TKrVListStructure::MaxTopRow() const {
  const int disponible = HauteurClient - LimiteFixeV();
  int total = 0, haut = FRowCount;
  while (haut > FFixedRows) {
    const int h = RowHeights(haut - 1) + LargeurLigneV();
    if (total + h > disponible) break;
    total += h;
    --haut;
  }
  return std::clamp(haut, FFixedRows, std::max(FFixedRows, FRowCount - 1));
}

// Same packing for scrolling columns, between the left fixed area and the right-fixed start.
int TKrVListStructure::MaxLeftCol() const {
  const int disponible = DebutColonnesFixesDroite() - LimiteFixeH();
  const int fin = FColCount - FRightFixedCols;
  int total = 0, gauche = fin;
  while (gauche > FFixedCols) {
    const int w = ColWidths(gauche - 1) + LargeurLigneH();
    if (total + w > disponible) break;
    total += w;
    --gauche;
  }
  return std::clamp(gauche, FFixedCols, std::max(FFixedCols, fin - 1));
}

// Maps TopRow over its scrolling range onto 0..ListeEchelleBarre, rounded; when nothing scrolls
// the divisor is 0 and the position is 0. For example, fixed 1, MaxTopRow 5 and TopRow 3 give half
// the scale.
int TKrVListStructure::PositionBarreVerticale() const {
  return std::clamp(MulDivListe(TopRow() - FFixedRows, ListeEchelleBarre, MaxTopRow() - FFixedRows),
                    -ListeEchelleBarre, ListeEchelleBarre);
}

int TKrVListStructure::PositionBarreHorizontale() const {
  return std::clamp(MulDivListe(LeftCol() - FFixedCols, ListeEchelleBarre, MaxLeftCol() - FFixedCols),
                    -ListeEchelleBarre, ListeEchelleBarre);
}

// Reverse of PositionBarreVerticale; the result is not clamped to MaxTopRow.
int TKrVListStructure::TopRowDePosition(int APosition) const {
  return FFixedRows + MulDivListe(APosition, MaxTopRow() - FFixedRows, ListeEchelleBarre);
}

// Moves the top row one per notch, with positive values moving down, between FFixedRows and
// MaxTopRow. It writes FTopLeft directly, so SetTopRow is not called, and returns whether the top
// row moved.
bool TKrVListStructure::Molette(int ACrans) {
  const int avant = TopRow();
  for (; ACrans > 0 && FTopLeft.Y < MaxTopRow(); --ACrans) ++FTopLeft.Y;
  for (; ACrans < 0 && FTopLeft.Y > FFixedRows; ++ACrans) --FTopLeft.Y;
  return TopRow() != avant;
}

// The i-th stored key, walked from the start of FSelection; 0 when i is out of range.
unsigned TKrVListStructure::GetLigneSelectionnee(int i) const {
  if (i < 1 || i > GetNbLignesSelectionnees()) return 0;
  return *std::next(FSelection.begin(), i - 1);
}

void TKrVListStructure::SetSelection(const std::vector<unsigned>& AValeurs) {
  FSelection.clear();
  // Each value is stored shifted by FFixedRows.
  for (unsigned v : AValeurs) FSelection.insert(v + static_cast<unsigned>(FFixedRows));
}

// Does nothing when any selected key falls on a shown row, where key k maps to row k+FFixedRows-1.
// Otherwise it scrolls to the first key's row, making it the top row when above and the last
// wholly shown row when below. Returns whether the top row changed.
bool TKrVListStructure::AfficherSelection() {
  if (FSelection.empty()) return false;
  const int derniere = TopRow() + VisibleRowCount() - 1;
  for (unsigned k : FSelection) {
    const int g = static_cast<int>(k) + FFixedRows - 1;
    if (g >= TopRow() && g <= derniere) return false;
  }
  const int g = static_cast<int>(*FSelection.begin()) + FFixedRows - 1;
  const int avant = TopRow();
  if (g < TopRow()) {
    SetTopRow(g);
  } else {
    // The row becomes the last one wholly shown.
    const int disponible = HauteurClient - LimiteFixeV();
    int total = 0, haut = g + 1;
    while (haut > FFixedRows) {
      const int h = RowHeights(haut - 1) + LargeurLigneV();
      if (total + h > disponible) break;
      total += h;
      --haut;
    }
    SetTopRow(std::min(haut, g));
  }
  return TopRow() != avant;
}

// Unions the rectangles of the shown cells in the range and clips the result to the cell area.
// Rows scrolled off above are skipped by setting r to TopRow-1, so the loop's ++r lands on TopRow.
QRect TKrVListStructure::BoxRect(int ALeft, int ATop, int ARight, int ABottom) const {
  QRect boite;
  const int finLignes = std::min(ABottom, TopRow() + VisibleRowCount());
  const int finColonnes = std::min(ARight, FColCount - 1);
  for (int c = std::max(0, ALeft); c <= finColonnes; ++c)
    for (int r = std::max(0, ATop); r <= finLignes; ++r) {
      if (r >= FFixedRows && r < TopRow()) {
        r = TopRow() - 1;
        continue;
      }
      const QRect cellule = CellRect(c, r);
      if (!cellule.isEmpty()) boite |= cellule;
    }
  return boite & QRect(0, 0, EtendueHorizontale(), HauteurClient);
}

// Fixed or out-of-range rows return false. A row below TopRow scrolls only when it would not show
// whole; the new top is found by packing rows up from it, so it never moves up. Example: top 5,
// space 100, rows 20 high, row 12 gives top 8, showing rows 8 to 12.
bool TKrVListStructure::MontrerLigne(int ARow) {
  if (ARow < FFixedRows || ARow >= FRowCount) return false;
  const int avant = TopRow();
  // With the creation row, a row is scrolled to only when it lies above the top row minus one.
  const int haut = (FKrVOptions & AvecCreation) ? TopRow() - 1 : TopRow();
  if (ARow < haut) {
    SetTopRow(ARow);
  } else if (ARow > TopRow()) {
    const int disponible = HauteurClient - LimiteFixeV();
    int total = 0, premier = ARow + 1;
    while (premier > FFixedRows) {
      const int h = RowHeights(premier - 1) + LargeurLigneV();
      if (total + h > disponible) break;
      total += h;
      --premier;
    }
    if (premier > TopRow()) SetTopRow(std::min(premier, ARow));
  }
  return TopRow() != avant;
}

// ANombre>0 inserts entries at APosition; ANombre<0 deletes -ANombre entries starting there. The
// position is clamped to [0,count], and every check throws before any change. Cells at or past the
// position shift by ANombre but never below it; deleting 2 at 3 moves current column 4 to 3. Fixed
// columns are capped at the new count-1, or 0 when empty, and fixed rows at the new count.
void TKrVListStructure::InsererSupprimer(bool AColonnes, int APosition, int ANombre) {
  const int compte = AColonnes ? FColCount : FRowCount;
  if (ANombre == 0) return;
  APosition = std::clamp(APosition, 0, compte);
  if (compte + ANombre < 0 || (ANombre < 0 && APosition - ANombre > compte))
    throw EInvalidListOperation(ListeGeometrie_RS_TropSupprimees);
  if (compte + ANombre > ListeGeometrieMaxEntrees) throw EInvalidListOperation(ListeGeometrie_RS_GrilleTropGrande);
  std::vector<int>& tailles = AColonnes ? FColWidths : FRowHeights;
  if (!tailles.empty()) {
    const auto debut = tailles.begin() + APosition;
    if (ANombre > 0)
      tailles.insert(debut, static_cast<size_t>(ANombre), AColonnes ? FDefaultColWidth : FDefaultRowHeight);
    else
      tailles.erase(debut, debut - ANombre);
  }
  const auto decaler = [&](TListCoord& c) {
    int& v = AColonnes ? c.X : c.Y;
    if (v >= APosition) v = std::max(APosition, v + ANombre);
  };
  decaler(FCourante);
  decaler(FAncre);
  decaler(FTopLeft);
  if (AColonnes) {
    FFixedCols = std::min(FFixedCols, std::max(0, compte + ANombre - 1));
    Redimensionner(compte + ANombre, FRowCount);
    TailleColonnesChangee();
  } else {
    FFixedRows = std::min(FFixedRows, compte + ANombre);
    Redimensionner(FColCount, compte + ANombre);
    TailleLignesChangee();
  }
}

// Fixed columns on either side give false. A column right of LeftCol scrolls only when it would
// not show whole, and becomes the last column wholly shown in LargeurZoneDefilante.
bool TKrVListStructure::MontrerColonne(int ACol) {
  if (ACol < FFixedCols || ACol >= FColCount - FRightFixedCols) return false;
  const int avant = LeftCol();
  if (ACol < LeftCol()) {
    SetLeftCol(ACol);
  } else if (ACol > LeftCol()) {
    // The column becomes the last one wholly shown.
    const int disponible = LargeurZoneDefilante();
    int total = 0, premiere = ACol + 1;
    while (premiere > FFixedCols) {
      const int w = ColWidths(premiere - 1) + LargeurLigneH();
      if (total + w > disponible) break;
      total += w;
      --premiere;
    }
    if (premiere > LeftCol()) SetLeftCol(std::min(premiere, ACol));
  }
  return LeftCol() != avant;
}

// Bit flags: 1 left of the scrolling columns, 2 inside the right-fixed area, 4 above the scrolling
// rows, 8 below the client area. They combine, so the top-left fixed corner gives 5, and a point
// exactly on a limit counts as inside.
int TKrVListStructure::DirectionsHorsZone(int x, int y) const {
  int d = 0;
  if (x < LimiteFixeH())
    d |= 1;
  else if (x >= DebutColonnesFixesDroite())
    d |= 2;
  if (y < LimiteFixeV())
    d |= 4;
  else if (y >= HauteurClient)
    d |= 8;
  return d;
}

// Only a single-column grid gets a pixel offset: its width minus the scrolling area's width, never
// below 0. For example, width 500 and area 300 give 200.
int TKrVListStructure::MaxDecalageColonne() const {
  if (FColCount != 1) return 0;
  return std::max(0, ColWidths(0) - LargeurZoneDefilante());
}
