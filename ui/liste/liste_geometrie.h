#pragma once
// The list engine's structure without a window: counts and fixed counts with their rules, column
// widths and row heights, the options, the top-left cell, the selected data rows, and the geometry
// that painting and the mouse share (cell under a point, rectangle of a cell, scroll bar positions).

#include <QRect>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

struct TListCoord {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TListCoord&, const TListCoord&) = default;
};

class EInvalidListOperation : public std::runtime_error {
 public:
  explicit EInvalidListOperation(const QString& AMessage)
      : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

enum TListOption : uint32_t {
  goFixedVertLine = 1u << 0,
  goFixedHorzLine = 1u << 1,
  goVertLine = 1u << 2,
  goHorzLine = 1u << 3,
  goRangeSelect = 1u << 4,
  goRowSizing = 1u << 5,
  goColSizing = 1u << 6,
  goRowMoving = 1u << 7,
  goColMoving = 1u << 8,
  goEditing = 1u << 9,
  goTabs = 1u << 10,
  goThumbTracking = 1u << 11
};
using TListOptions = uint32_t;
inline constexpr TListOptions ListOptionsParDefaut =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goThumbTracking;

enum TKrVOption : uint32_t {
  AvecMultiSelec = 1u << 0,
  AvecCreation = 1u << 1,
  AvecSuppression = 1u << 2,
  AvecModification = 1u << 3,
  SansSelection = 1u << 4,
  AvecToggle = 1u << 5,
  AvecDeplacement = 1u << 6
};
using TKrVOptions = uint32_t;

// The texts of the failures.
extern const QString ListeGeometrie_RS_IndiceHorsLimites;     // "Indice de grille hors limites"
extern const QString ListeGeometrie_RS_ColonnesFixes;         // "Le nombre de colonnes fixes ..."
extern const QString ListeGeometrie_RS_LignesFixes;           // "Le nombre de lignes fixes ..."
extern const QString ListeGeometrie_RS_TropSupprimees;        // "Trop de lignes ou colonnes supprimées"
extern const QString ListeGeometrie_RS_GrilleTropGrande;      // "Grille trop grande pour l'opération"

// The scroll bars' fixed range.
inline constexpr int ListeEchelleBarre = 32767;
// a * b / c rounded to the nearest, as a multiply-divide (0 when c is 0).
int MulDivListe(int64_t a, int64_t b, int64_t c);

class TKrVListStructure {
 public:
  TKrVListStructure();
  virtual ~TKrVListStructure() = default;

  // Counts (the rules of a grid; failures raise EInvalidListOperation and change nothing).
  int ColCount() const { return FColCount; }
  void SetColCount(int n);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int n);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int n);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int n);
  int RightFixedCols() const { return FRightFixedCols; }
  void SetRightFixedCols(int n);
  // RowCount := n + FixedRows; with APremierVisible above 0 the top row becomes that data row.
  void SetNbLignes(int n, int APremierVisible = 0);

  // Sizes.
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int w);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int h);
  int DefaultMinColWidth() const { return FDefaultMinColWidth; }
  void SetDefaultMinColWidth(int m);
  int ColWidths(int i) const;
  void SetColWidths(int i, int w);
  int RowHeights(int i) const;
  void SetRowHeights(int i, int h);
  int ListLineWidth() const { return FListLineWidth; }
  void SetListLineWidth(int w) { FListLineWidth = std::max(0, w); }

  // Options.
  TListOptions Options() const { return FOptions; }
  void SetOptions(TListOptions AOptions) { FOptions = AOptions; }
  TKrVOptions KrVOptions() const { return FKrVOptions; }
  void SetKrVOptions(TKrVOptions AOptions);

  // The window the geometry is computed for.
  int LargeurControle = 320;  // the control's width (the horizontal extent starts from it)
  int HauteurClient = 95;     // the client height (the vertical extent)
  bool Skinne = false;
  bool BordureSimple = true;
  int LargeurBarreVerticale = 0;  // 0 when the window shows no vertical bar

  // Cells.
  TListCoord TopLeft() const { return FTopLeft; }
  int TopRow() const { return FTopLeft.Y; }
  int LeftCol() const { return FTopLeft.X; }
  void SetTopRow(int r) { FTopLeft.Y = std::clamp(r, FFixedRows, std::max(FFixedRows, FRowCount - 1)); }
  void SetLeftCol(int c) { FTopLeft.X = std::clamp(c, FFixedCols, std::max(FFixedCols, FColCount - 1)); }
  TListCoord Courante() const { return FCourante; }
  TListCoord Ancre() const { return FAncre; }
  // Moves the anchor alone (a range selection by the mouse).
  void SetAncre(TListCoord ACellule) { FAncre = ACellule; }
  // Moves the current cell (and, unless AGarderAncre, the anchor) within the grid.
  void SetCourante(TListCoord ACellule, bool AGarderAncre = false) {
    FCourante = ACellule;
    if (!AGarderAncre) FAncre = ACellule;
  }
  // Inserts (ANombre > 0) or removes (ANombre < 0) a run of rows or columns at a position: their
  // sizes shift with them and the current, anchor and top-left cells stay on the same data.
  // Removing more than there are raises "Trop de lignes ou colonnes supprimées".
  void InsererSupprimer(bool AColonnes, int APosition, int ANombre);
  // Scrolls the least needed for a row to be shown (creation rows aside).
  bool MontrerLigne(int ARow);
  // Scrolls the least needed for a scrolling column to be wholly shown (when it fits).
  bool MontrerColonne(int ACol);
  // Where a point lies outside the data area, as the flags of a timed scroll: left 1 (over the fixed
  // columns or before), right 2 (past the scrolling area), up 4 (over the title rows or above), down 8
  // (below the client area); 0 inside.
  int DirectionsHorsZone(int x, int y) const;

  // A grid of one single column scrolls by pixels: its offset (0 .. the column's width beyond the
  // scrolling area), 0 with any other column count.
  int DecalageColonne() const { return FColCount == 1 ? std::clamp(FDecalageColonne, 0, MaxDecalageColonne()) : 0; }
  void SetDecalageColonne(int ADecalage) { FDecalageColonne = std::clamp(ADecalage, 0, MaxDecalageColonne()); }
  int MaxDecalageColonne() const;
  // The width the scrolling columns have (the horizontal extent less the fixed columns).
  int LargeurZoneDefilante() const { return DebutColonnesFixesDroite() - LimiteFixeH(); }

  // Geometry.
  TListCoord MouseCoord(int x, int y) const;
  QRect CellRect(int ACol, int ARow) const;
  int VisibleColCount() const;
  int VisibleRowCount() const;
  // The furthest top row (the last row then at the bottom) and left column.
  int MaxTopRow() const;
  int MaxLeftCol() const;
  // The bars' positions for the top-left cell (0 .. 32,767).
  int PositionBarreVerticale() const;
  int PositionBarreHorizontale() const;
  // The top row a vertical bar position gives back.
  int TopRowDePosition(int APosition) const;
  // One wheel notch (positive down): answers whether the top row moved.
  bool Molette(int ACrans);
  // Start of the right fixed columns' area (the extent when there are none shown).
  int DebutColonnesFixesDroite() const;
  int NombreColonnesFixesDroiteAffichees() const;

  // Selection of data rows (numbered from 1).
  bool SelectionnerLigne(unsigned k) { return FSelection.insert(k).second; }
  bool DeselectionnerLigne(unsigned k) { return FSelection.erase(k) > 0; }
  bool EstLigneSelectionnee(unsigned k) const { return FSelection.count(k) > 0; }
  void ViderSelection() { FSelection.clear(); }
  const std::set<unsigned>& Selection() const { return FSelection; }
  int GetNbLignesSelectionnees() const { return static_cast<int>(FSelection.size()); }
  unsigned GetLigneSelectionnee(int i) const;
  // Clears the set and adds v + FixedRows for every value given.
  void SetSelection(const std::vector<unsigned>& AValeurs);
  // Scrolls the least needed for a selected row to be visible; answers whether the top row moved.
  bool AfficherSelection();
  // The client rectangle of a block of cells, clipped to its visible part.
  QRect BoxRect(int ALeft, int ATop, int ARight, int ABottom) const;

 protected:
  virtual void RowCountChange() {}
  virtual void TailleColonnesChangee() {}
  virtual void TailleLignesChangee() {}

 private:
  int LargeurLigneH() const;
  int LargeurLigneV() const;
  int EtendueHorizontale() const;
  int LimiteFixeH() const;
  int LimiteFixeV() const;
  void RemettreCellules();
  void Redimensionner(int AColonnes, int ALignes);

  int FColCount = 5, FRowCount = 5, FFixedCols = 1, FFixedRows = 1, FRightFixedCols = 0;
  int FDefaultColWidth = 64, FDefaultRowHeight = 19, FDefaultMinColWidth = 5, FListLineWidth = 1;
  std::vector<int> FColWidths, FRowHeights;
  TListOptions FOptions = ListOptionsParDefaut;
  TKrVOptions FKrVOptions = AvecMultiSelec;
  TListCoord FTopLeft{1, 1}, FCourante{1, 1}, FAncre{1, 1};
  std::set<unsigned> FSelection;
  int FDecalageColonne = 0;
};
