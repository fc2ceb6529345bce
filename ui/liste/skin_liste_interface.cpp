// The list widget's side of IKrvListe: reads go to its structure and columns; changes go there too,
// then the widget takes them in (scroll range and repaint), as its owner would after changing Liste.

#include "liste_moteur.h"

// These getters, down to GetNbLignesSelectionnees, return exactly what Liste reports, with no
// adjustment on the widget side.
int TKrVStringList::ColCount() const { return Liste.ColCount(); }
int TKrVStringList::RowCount() const { return Liste.RowCount(); }
int TKrVStringList::FixedCols() const { return Liste.FixedCols(); }
int TKrVStringList::FixedRows() const { return Liste.FixedRows(); }
int TKrVStringList::RightFixedCols() const { return Liste.RightFixedCols(); }
int TKrVStringList::DefaultColWidth() const { return Liste.DefaultColWidth(); }
int TKrVStringList::DefaultRowHeight() const { return Liste.DefaultRowHeight(); }
int TKrVStringList::DefaultMinColWidth() const { return Liste.DefaultMinColWidth(); }
int TKrVStringList::ColWidths(int i) const { return Liste.ColWidths(i); }
int TKrVStringList::RowHeights(int i) const { return Liste.RowHeights(i); }
int TKrVStringList::ListLineWidth() const { return Liste.ListLineWidth(); }
TListOptions TKrVStringList::Options() const { return Liste.Options(); }
TKrVOptions TKrVStringList::KrVOptions() const { return Liste.KrVOptions(); }
int TKrVStringList::TopRow() const { return Liste.TopRow(); }
int TKrVStringList::LeftCol() const { return Liste.LeftCol(); }
QRect TKrVStringList::CellRect(int ACol, int ARow) const { return Liste.CellRect(ACol, ARow); }
TListCoord TKrVStringList::MouseCoord(int x, int y) const { return Liste.MouseCoord(x, y); }
int TKrVStringList::GetNbColonnes() const { return Liste.GetNbColonnes(); }
QString TKrVStringList::GetNomColParAbscisse(int x) const { return Liste.GetNomColParAbscisse(x); }
int TKrVStringList::GetAbscisseColParNom(const QString& ANom) const { return Liste.GetAbscisseColParNom(ANom); }
int TKrVStringList::GetNumColParRangAffiche(int r) const { return Liste.GetNumColParRangAffiche(r); }
int TKrVStringList::GetNumColParRang(int r) const { return Liste.GetNumColParRang(r); }
int TKrVStringList::GetRangColParNom(const QString& ANom) const { return Liste.GetRangColParNom(ANom); }
int TKrVStringList::GetNumColParNom(const QString& ANom) const { return Liste.GetNumColParNom(ANom); }
int TKrVStringList::GetRangAfficheColParNum(int n) const { return Liste.GetRangAfficheColParNum(n); }
int TKrVStringList::GetRangColParNum(int n) const { return Liste.GetRangColParNum(n); }
int TKrVStringList::GetLargeurColParNum(int n) const { return Liste.GetLargeurColParNum(n); }
int TKrVStringList::GetLargeurColMMParNum(int n) const { return Liste.GetLargeurColMMParNum(n); }
int TKrVStringList::GetLargeurColParNom(const QString& ANom) const { return Liste.GetLargeurColParNom(ANom); }
QString TKrVStringList::GetNomColParNum(int n) const { return Liste.GetNomColParNum(n); }
QString TKrVStringList::GetNomColParRangAffiche(int r) const { return Liste.GetNomColParRangAffiche(r); }
bool TKrVStringList::GetColVisibleParNum(int n) const { return Liste.GetColVisibleParNum(n); }
bool TKrVStringList::GetColVisibleParNom(const QString& ANom) const { return Liste.GetColVisibleParNom(ANom); }
bool TKrVStringList::GetColDispoParNum(int n) const { return Liste.GetColDispoParNum(n); }
bool TKrVStringList::GetColDispoParNom(const QString& ANom) const { return Liste.GetColDispoParNom(ANom); }
bool TKrVStringList::GetColEditableParNum(int n) const { return Liste.GetColEditableParNum(n); }
bool TKrVStringList::GetColEditableParNom(const QString& ANom) const { return Liste.GetColEditableParNom(ANom); }
// The row numbers here are data rows counted from 1, as the interface states, not grid rows that
// include the fixed ones.
bool TKrVStringList::EstLigneSelectionnee(unsigned k) const { return Liste.EstLigneSelectionnee(k); }
unsigned TKrVStringList::GetLigneSelectionnee(int i) const { return Liste.GetLigneSelectionnee(i); }
int TKrVStringList::GetNbLignesSelectionnees() const { return Liste.GetNbLignesSelectionnees(); }

// Each setter from here on changes Liste first and then calls Actualiser, so the refresh sees the
// new structure; calling it the other way round would draw the old state.
void TKrVStringList::SetColCount(int n) {
  Liste.SetColCount(n);
  Actualiser();
}
void TKrVStringList::SetRowCount(int n) {
  Liste.SetRowCount(n);
  Actualiser();
}
void TKrVStringList::SetFixedCols(int n) {
  Liste.SetFixedCols(n);
  Actualiser();
}
void TKrVStringList::SetFixedRows(int n) {
  Liste.SetFixedRows(n);
  Actualiser();
}
void TKrVStringList::SetRightFixedCols(int n) {
  Liste.SetRightFixedCols(n);
  Actualiser();
}
void TKrVStringList::SetDefaultColWidth(int w) {
  Liste.SetDefaultColWidth(w);
  Actualiser();
}
void TKrVStringList::SetDefaultRowHeight(int h) {
  Liste.SetDefaultRowHeight(h);
  Actualiser();
}
void TKrVStringList::SetDefaultMinColWidth(int m) {
  Liste.SetDefaultMinColWidth(m);
  Actualiser();
}
void TKrVStringList::SetColWidths(int i, int w) {
  Liste.SetColWidths(i, w);
  Actualiser();
}
void TKrVStringList::SetRowHeights(int i, int h) {
  Liste.SetRowHeights(i, h);
  Actualiser();
}
void TKrVStringList::SetListLineWidth(int w) {
  Liste.SetListLineWidth(w);
  Actualiser();
}
void TKrVStringList::SetOptions(TListOptions AOptions) {
  Liste.SetOptions(AOptions);
  Actualiser();
}
void TKrVStringList::SetKrVOptions(TKrVOptions AOptions) {
  Liste.SetKrVOptions(AOptions);
  Actualiser();
}
// Actualiser runs even when there were no columns to clear, because no setter here checks whether
// anything changed.
void TKrVStringList::ViderColonnes() {
  Liste.ViderColonnes();
  Actualiser();
}
void TKrVStringList::SetColonneOrdreEdition(int AColonne, int APosition) {
  Liste.SetColonneOrdreEdition(AColonne, APosition);
  Actualiser();
}
// A change to the hint text alone still costs a full Actualiser, the same as a structural change.
void TKrVStringList::SetHintTitreParRangAffiche(int r, const QString& ATexte) {
  Liste.SetHintTitreParRangAffiche(r, ATexte);
  Actualiser();
}
void TKrVStringList::SetRangColParNom(const QString& ANom, int r) {
  Liste.SetRangColParNom(ANom, r);
  Actualiser();
}
// Changing a column's rank moves it on screen, so the refresh is needed just as it is for width or
// visibility.
void TKrVStringList::SetRangColParNum(int n, int r) {
  Liste.SetRangColParNum(n, r);
  Actualiser();
}
void TKrVStringList::SetLargeurColParNum(int n, int w) {
  Liste.SetLargeurColParNum(n, w);
  Actualiser();
}
void TKrVStringList::SetLargeurColMMParNum(int n, int w) {
  Liste.SetLargeurColMMParNum(n, w);
  Actualiser();
}
void TKrVStringList::SetLargeurColParNom(const QString& ANom, int w) {
  Liste.SetLargeurColParNom(ANom, w);
  Actualiser();
}
void TKrVStringList::SetNomColParNum(int n, const QString& ANom) {
  Liste.SetNomColParNum(n, ANom);
  Actualiser();
}
void TKrVStringList::SetColVisibleParNum(int n, bool AVisible) {
  Liste.SetColVisibleParNum(n, AVisible);
  Actualiser();
}
void TKrVStringList::SetColVisibleParNom(const QString& ANom, bool AVisible) {
  Liste.SetColVisibleParNom(ANom, AVisible);
  Actualiser();
}
void TKrVStringList::SetColDispoParNum(int n, bool ADispo) {
  Liste.SetColDispoParNum(n, ADispo);
  Actualiser();
}
void TKrVStringList::SetColDispoParNom(const QString& ANom, bool ADispo) {
  Liste.SetColDispoParNom(ANom, ADispo);
  Actualiser();
}
void TKrVStringList::SetColEditableParNum(int n, bool AEditable) {
  Liste.SetColEditableParNum(n, AEditable);
  Actualiser();
}
void TKrVStringList::SetColEditableParNom(const QString& ANom, bool AEditable) {
  Liste.SetColEditableParNom(ANom, AEditable);
  Actualiser();
}
// Clearing the selection calls the full Actualiser unconditionally, unlike SelectionnerLigne and
// DeselectionnerLigne, which only repaint.
void TKrVStringList::ViderSelection() {
  Liste.ViderSelection();
  Actualiser();
}

// Ownership of AColonne passes to Liste. Its result is kept in n so that Actualiser can run before
// the caller receives the value.
int TKrVStringList::AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne) {
  const int n = Liste.AjouterInfoColonne(std::move(AColonne));
  Actualiser();
  return n;
}

// The four callbacks are moved into Liste; empty callbacks from the interface defaults are passed
// on as they are.
int TKrVStringList::AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre,
                                   TKrVDrawCellProc ACreation, TKrVDrawCellProc ACellule, TKrVEditCellProc AEdition,
                                   const QString& AHintTitre) {
  const int n = Liste.AjouterColonne(ANom, ALargeur, std::move(ATitre), std::move(ACreation), std::move(ACellule),
                                     std::move(AEdition), AHintTitre);
  Actualiser();
  return n;
}

// A change of selection leaves the rows and columns as they are, so the scroll range is not
// recomputed and only the viewport is repainted.
bool TKrVStringList::SelectionnerLigne(unsigned k) {
  const bool change = Liste.SelectionnerLigne(k);
  // QWidget::update queues a single repaint, so several calls in a row cause one paint; when
  // nothing changed, no paint is requested.
  if (change) viewport()->update();
  return change;
}

// Same rule as SelectionnerLigne: the return value from Liste is passed through, and a repaint
// happens only when it is true.
bool TKrVStringList::DeselectionnerLigne(unsigned k) {
  const bool change = Liste.DeselectionnerLigne(k);
  if (change) viewport()->update();
  return change;
}
