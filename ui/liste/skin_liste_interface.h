/*
 * Declares the pure virtual contract that both list classes fulfil, in three groups: grid geometry
 * and options, column descriptions, and selected data rows. Columns can be looked up by number,
 * name, rank or displayed rank, and the accessors convert between these keys, so a rank and a
 * number are separate values. The destructor is protected and non-virtual, so no one can delete
 * through an IKrvListe pointer; the concrete object's owner destroys it. The closing macro
 * declares the widget's overrides, except for the five members the widget declares itself; a class
 * that expands it without those five stays abstract.
 */
#pragma once
// IKrvListe: what a screen asks of a list, whether it holds the list widget itself (TKrVStringList)
// or the skinned list around one (TVmSkinListe, which forwards every operation to its inner list and
// adds its own steps: scroll ranges, layout, sort cursors). Screens program against this interface.

#include "liste_colonnes.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

// A pure interface with no data members, so a class can inherit it alongside its widget base
// without adding state.
class IKrvListe {
 public:
  // ---- grid
  virtual int ColCount() const = 0;
  // The widget's version of this setter, like every setter below in that class, refreshes itself
  // after changing its structure, so callers need no separate repaint call.
  virtual void SetColCount(int n) = 0;
  virtual int RowCount() const = 0;
  virtual void SetRowCount(int n) = 0;
  virtual int FixedCols() const = 0;
  virtual void SetFixedCols(int n) = 0;
  // Fixed rows come before the data rows, so the number of data rows is RowCount minus FixedRows;
  // SetNbLignes relies on this.
  virtual int FixedRows() const = 0;
  virtual void SetFixedRows(int n) = 0;
  // Counted separately from FixedCols, so the left and right fixed columns are set independently.
  virtual int RightFixedCols() const = 0;
  virtual void SetRightFixedCols(int n) = 0;
  virtual int DefaultColWidth() const = 0;
  virtual void SetDefaultColWidth(int w) = 0;
  virtual int DefaultRowHeight() const = 0;
  virtual void SetDefaultRowHeight(int h) = 0;
  virtual int DefaultMinColWidth() const = 0;
  virtual void SetDefaultMinColWidth(int m) = 0;
  virtual int ColWidths(int i) const = 0;
  virtual void SetColWidths(int i, int w) = 0;
  virtual int RowHeights(int i) const = 0;
  virtual void SetRowHeights(int i, int h) = 0;
  virtual int ListLineWidth() const = 0;
  virtual void SetListLineWidth(int w) = 0;
  // The two option sets are passed and returned by value, so changing one takes a full Set call
  // with the modified set.
  virtual TListOptions Options() const = 0;
  virtual void SetOptions(TListOptions AOptions) = 0;
  virtual TKrVOptions KrVOptions() const = 0;
  virtual void SetKrVOptions(TKrVOptions AOptions) = 0;
  // The getters for TopRow and LeftCol are in the macro, but SetTopRow and SetLeftCol are declared
  // by the widget itself.
  virtual int TopRow() const = 0;
  virtual void SetTopRow(int ARow) = 0;
  virtual int LeftCol() const = 0;
  virtual void SetLeftCol(int ACol) = 0;
  // RowCount := n + FixedRows; the top row := the data row APremierVisible when above 0; mode 2
  // scrolls to the selection.
  virtual void SetNbLignes(int n, int AMode = 0, int APremierVisible = 0) = 0;
  // CellRect maps a cell to its rectangle and MouseCoord maps a point back to a cell, so the two
  // should agree for any cell that is on screen.
  virtual QRect CellRect(int ACol, int ARow) const = 0;
  virtual TListCoord MouseCoord(int x, int y) const = 0;
  // Like SetNbLignes and AfficherSelection, this is declared in the widget class, not in the
  // macro.
  virtual void InvaliderLigne(int ARow) = 0;

  // ---- columns
  virtual int AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne) = 0;
  // Default arguments on a virtual function follow the static type of the call, so the macro
  // repeats exactly these defaults for callers who use the concrete type.
  virtual int AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre = {},
                             TKrVDrawCellProc ACreation = {}, TKrVDrawCellProc ACellule = {},
                             TKrVEditCellProc AEdition = {}, const QString& AHintTitre = {}) = 0;
  virtual void ViderColonnes() = 0;
  virtual int GetNbColonnes() const = 0;
  virtual void SetColonneOrdreEdition(int AColonne, int APosition) = 0;
  virtual void SetHintTitreParRangAffiche(int r, const QString& ATexte) = 0;
  virtual QString GetNomColParAbscisse(int x) const = 0;
  virtual int GetAbscisseColParNom(const QString& ANom) const = 0;
  // Display rank and plain rank are separate lookups; do not swap one for the other.
  virtual int GetNumColParRangAffiche(int r) const = 0;
  virtual int GetNumColParRang(int r) const = 0;
  virtual int GetRangColParNom(const QString& ANom) const = 0;
  virtual void SetRangColParNom(const QString& ANom, int r) = 0;
  virtual int GetNumColParNom(const QString& ANom) const = 0;
  virtual int GetRangAfficheColParNum(int n) const = 0;
  virtual int GetRangColParNum(int n) const = 0;
  virtual void SetRangColParNum(int n, int r) = 0;
  virtual int GetLargeurColParNum(int n) const = 0;
  virtual void SetLargeurColParNum(int n, int w) = 0;
  virtual int GetLargeurColMMParNum(int n) const = 0;
  virtual void SetLargeurColMMParNum(int n, int w) = 0;
  virtual int GetLargeurColParNom(const QString& ANom) const = 0;
  virtual void SetLargeurColParNom(const QString& ANom, int w) = 0;
  virtual QString GetNomColParNum(int n) const = 0;
  virtual void SetNomColParNum(int n, const QString& ANom) = 0;
  virtual QString GetNomColParRangAffiche(int r) const = 0;
  virtual bool GetColVisibleParNum(int n) const = 0;
  virtual void SetColVisibleParNum(int n, bool AVisible) = 0;
  virtual bool GetColVisibleParNom(const QString& ANom) const = 0;
  virtual void SetColVisibleParNom(const QString& ANom, bool AVisible) = 0;
  virtual bool GetColDispoParNum(int n) const = 0;
  virtual void SetColDispoParNum(int n, bool ADispo) = 0;
  virtual bool GetColDispoParNom(const QString& ANom) const = 0;
  virtual void SetColDispoParNom(const QString& ANom, bool ADispo) = 0;
  virtual bool GetColEditableParNum(int n) const = 0;
  virtual void SetColEditableParNum(int n, bool AEditable) = 0;
  virtual bool GetColEditableParNom(const QString& ANom) const = 0;
  virtual void SetColEditableParNom(const QString& ANom, bool AEditable) = 0;

  // ---- selected data rows (numbered from 1)
  virtual bool SelectionnerLigne(unsigned k) = 0;
  virtual bool DeselectionnerLigne(unsigned k) = 0;
  virtual bool EstLigneSelectionnee(unsigned k) const = 0;
  // Used with GetNbLignesSelectionnees to walk the selection; the return value is a data row
  // number, counted from 1.
  virtual unsigned GetLigneSelectionnee(int i) const = 0;
  virtual int GetNbLignesSelectionnees() const = 0;
  virtual void ViderSelection() = 0;
  // Declared by the widget outside the macro, like SetNbLignes.
  virtual void AfficherSelection() = 0;

 protected:
  // Protected so that a list cannot be destroyed through the interface; the concrete type's
  // destructor does the work.
  ~IKrvListe() = default;
};

// The list widget's side of the interface, declared inside TKrVStringList (the widget already has
// SetNbLignes, SetTopRow, SetLeftCol, InvaliderLigne and AfficherSelection of the same form).
#define ORB_IKRVLISTE_MOTEUR                                                                            \
  int ColCount() const override;                                                                        \
  void SetColCount(int n) override;                                                                     \
  int RowCount() const override;                                                                        \
  void SetRowCount(int n) override;                                                                     \
  int FixedCols() const override;                                                                       \
  void SetFixedCols(int n) override;                                                                    \
  int FixedRows() const override;                                                                       \
  void SetFixedRows(int n) override;                                                                    \
  int RightFixedCols() const override;                                                                  \
  void SetRightFixedCols(int n) override;                                                               \
  int DefaultColWidth() const override;                                                                 \
  void SetDefaultColWidth(int w) override;                                                              \
  int DefaultRowHeight() const override;                                                                \
  void SetDefaultRowHeight(int h) override;                                                             \
  int DefaultMinColWidth() const override;                                                              \
  void SetDefaultMinColWidth(int m) override;                                                           \
  int ColWidths(int i) const override;                                                                  \
  void SetColWidths(int i, int w) override;                                                             \
  int RowHeights(int i) const override;                                                                 \
  void SetRowHeights(int i, int h) override;                                                            \
  int ListLineWidth() const override;                                                                   \
  void SetListLineWidth(int w) override;                                                                \
  TListOptions Options() const override;                                                                \
  void SetOptions(TListOptions AOptions) override;                                                      \
  TKrVOptions KrVOptions() const override;                                                              \
  void SetKrVOptions(TKrVOptions AOptions) override;                                                    \
  int TopRow() const override;                                                                          \
  int LeftCol() const override;                                                                         \
  QRect CellRect(int ACol, int ARow) const override;                                                    \
  TListCoord MouseCoord(int x, int y) const override;                                                   \
  int AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne) override;                              \
  int AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre = {},                   \
                     TKrVDrawCellProc ACreation = {}, TKrVDrawCellProc ACellule = {},                   \
                     TKrVEditCellProc AEdition = {}, const QString& AHintTitre = {}) override;          \
  void ViderColonnes() override;                                                                        \
  int GetNbColonnes() const override;                                                                   \
  void SetColonneOrdreEdition(int AColonne, int APosition) override;                                    \
  void SetHintTitreParRangAffiche(int r, const QString& ATexte) override;                               \
  QString GetNomColParAbscisse(int x) const override;                                                   \
  int GetAbscisseColParNom(const QString& ANom) const override;                                         \
  int GetNumColParRangAffiche(int r) const override;                                                    \
  int GetNumColParRang(int r) const override;                                                           \
  int GetRangColParNom(const QString& ANom) const override;                                              \
  void SetRangColParNom(const QString& ANom, int r) override;                                           \
  int GetNumColParNom(const QString& ANom) const override;                                              \
  int GetRangAfficheColParNum(int n) const override;                                                    \
  int GetRangColParNum(int n) const override;                                                           \
  void SetRangColParNum(int n, int r) override;                                                         \
  int GetLargeurColParNum(int n) const override;                                                        \
  void SetLargeurColParNum(int n, int w) override;                                                      \
  int GetLargeurColMMParNum(int n) const override;                                                      \
  void SetLargeurColMMParNum(int n, int w) override;                                                    \
  int GetLargeurColParNom(const QString& ANom) const override;                                          \
  void SetLargeurColParNom(const QString& ANom, int w) override;                                        \
  QString GetNomColParNum(int n) const override;                                                        \
  void SetNomColParNum(int n, const QString& ANom) override;                                            \
  QString GetNomColParRangAffiche(int r) const override;                                                \
  bool GetColVisibleParNum(int n) const override;                                                       \
  void SetColVisibleParNum(int n, bool AVisible) override;                                              \
  bool GetColVisibleParNom(const QString& ANom) const override;                                         \
  void SetColVisibleParNom(const QString& ANom, bool AVisible) override;                                \
  bool GetColDispoParNum(int n) const override;                                                         \
  void SetColDispoParNum(int n, bool ADispo) override;                                                  \
  bool GetColDispoParNom(const QString& ANom) const override;                                           \
  void SetColDispoParNom(const QString& ANom, bool ADispo) override;                                    \
  bool GetColEditableParNum(int n) const override;                                                      \
  void SetColEditableParNum(int n, bool AEditable) override;                                            \
  bool GetColEditableParNom(const QString& ANom) const override;                                        \
  void SetColEditableParNom(const QString& ANom, bool AEditable) override;                              \
  bool SelectionnerLigne(unsigned k) override;                                                          \
  bool DeselectionnerLigne(unsigned k) override;                                                        \
  bool EstLigneSelectionnee(unsigned k) const override;                                                 \
  unsigned GetLigneSelectionnee(int i) const override;                                                  \
  int GetNbLignesSelectionnees() const override;                                                        \
  void ViderSelection() override;
