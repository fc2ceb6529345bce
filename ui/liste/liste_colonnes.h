/*
 * A column object carries a width, flags and virtual hooks, which the list calls to draw title,
 * creation and ordinary cells and to run in-place editing. TInfoColonneCallbacks routes those
 * hooks to std::function callbacks. The column set derives from the grid geometry and owns the
 * column objects. Screens add columns either with AjouterColonne, which wraps callbacks, or with
 * AjouterInfoColonne, which takes their own subclass, and then address them by number, name or
 * display rank. The protected overrides receive the grid's size notifications and keep the column
 * objects in step with them.
 */
#pragma once
// The named columns of a list: each column object carries its name, widths, availability,
// editability and title hint, and the operations that draw and edit its cells; the column set maps
// the shown columns onto the grid columns in a display order, keeps a rank order of all columns and
// an editing order.

#include "liste_geometrie.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TKrVListeColonnes;

// Bit flags combined into TListKrVDrawState, so a cell can be both selected and fixed.
enum TListKrVDrawStateKind : uint32_t { gdSelected = 1u << 0, gdFixed = 1u << 1 };
using TListKrVDrawState = uint32_t;

// How an in-place edit ended (the key that ended it).
using TypeToucheDeValidation = int;
enum : int {
  tvAucune = 0,
  tvRetour,
  tvTabulationAvant,
  tvTabulationArriere,
  tvFlecheHaut,
  tvFlecheBas,
  tvDebut,
  tvFin,
  tvPageHaut,
  tvPageBas,
  tvFlecheGauche,
  tvFlecheDroite
};

// In the base class every hook does nothing, and a column counts as editable through its Editable
// flag alone.
class TInfoColonne {
 public:
  TInfoColonne(const QString& ANom, int ALargeur, const QString& ADefaultHintCelluleTitre = {});
  TInfoColonne(const QString& ANom, int ALargeur, int ALargeurMM, const QString& ADefaultHintCelluleTitre);
  virtual ~TInfoColonne() = default;

  // Set to the owning set by AjouterInfoColonne and passed as the first argument of each callback.
  TKrVListeColonnes* KrvStringList = nullptr;
  // Public so the set can store a new title hint; HintCelluleTitre returns it unless a subclass
  // overrides it.
  QString FDefaultHintCelluleTitre;
  QString Nom;
  // Largeur is the width copied to the grid column. LargeurMM is kept apart from it and is set to
  // 0 whenever the grid reports a new width.
  int Largeur = 0;
  int LargeurMM = 0;
  // 1-based, equal to the index in the owning set plus one; it stays 0 until the column is added.
  int Numero = 0;
  // While Autorisee is false the set refuses to show the column.
  bool Autorisee = true;
  bool Editable = true;

  virtual QString HintCelluleTitre() const { return FDefaultHintCelluleTitre; }
  virtual void DessinerCellule(int, int, QRect&, TListKrVDrawState) {}
  virtual void DessinerCelluleTitre(int, int, QRect&, TListKrVDrawState) {}
  virtual void DessinerCelluleCreation(int, int, QRect&, TListKrVDrawState) {}
  virtual void AppliquerProcedureEdition(int, int, TypeToucheDeValidation&, bool&) {}
  virtual bool EditableAvecProcedureEdition() const { return Editable; }
};

// The drawing and editing callbacks a screen gives a column.
using TKrVDrawCellProc = std::function<void(TKrVListeColonnes* AListe, int ACol, int ARow, QRect& ARect,
                                            TListKrVDrawState AState)>;
using TKrVEditCellProc = std::function<void(TKrVListeColonnes* AListe, int ACol, int ARow,
                                            TypeToucheDeValidation& AToucheFinale, bool& AContinuerEdition)>;

// Editable only when the Editable flag is set and an edit callback was given.
class TInfoColonneCallbacks : public TInfoColonne {
 public:
  using TInfoColonne::TInfoColonne;

  void SetDrawCell(TKrVDrawCellProc AProc) { FCellule = std::move(AProc); }
  void SetDrawCellTitre(TKrVDrawCellProc AProc) { FTitre = std::move(AProc); }
  void SetDrawCellCreation(TKrVDrawCellProc AProc) { FCreation = std::move(AProc); }
  void SetDrawCellEdition(TKrVEditCellProc AProc) { FEdition = std::move(AProc); }
  bool AvecProcedureEdition() const { return static_cast<bool>(FEdition); }

  void DessinerCellule(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) override;
  void DessinerCelluleTitre(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) override;
  void DessinerCelluleCreation(int ACol, int ARow, QRect& ARect, TListKrVDrawState AState) override;
  void AppliquerProcedureEdition(int ACol, int ARow, TypeToucheDeValidation& AToucheFinale,
                                 bool& AContinuerEdition) override;
  bool EditableAvecProcedureEdition() const override { return Editable && AvecProcedureEdition(); }

 private:
  TKrVDrawCellProc FCellule, FTitre, FCreation;
  TKrVEditCellProc FEdition;
};

// Column set on top of the grid geometry; grid column i shows the column at display rank i+1.
class TKrVListeColonnes : public TKrVListStructure {
 public:
  TKrVListeColonnes();
  // The list widget showing these columns (nil without one): the editors' parent.
  class TKrVStringList* Controle = nullptr;
  ~TKrVListeColonnes() override;

  // Events.
  std::function<void(TKrVListeColonnes*, int ANumero)> SurTailleColonneChangee;
  // A non-empty result overrides the column's title hint.
  std::function<QString(TKrVListeColonnes*, int ACol, int ARow)> OnKrVHint;

  // Creation.
  int AjouterInfoColonne(std::unique_ptr<TInfoColonne> AColonne);
  std::unique_ptr<TInfoColonneCallbacks> CreerInfoColonne(const QString& ANom, int ALargeur,
                                                           TKrVDrawCellProc ATitre, TKrVDrawCellProc ACreation,
                                                           TKrVDrawCellProc ACellule, TKrVEditCellProc AEdition,
                                                           const QString& AHintTitre = {});
  int AjouterColonne(const QString& ANom, int ALargeur, TKrVDrawCellProc ATitre = {},
                     TKrVDrawCellProc ACreation = {}, TKrVDrawCellProc ACellule = {},
                     TKrVEditCellProc AEdition = {}, const QString& AHintTitre = {});
  void ViderColonnes();
  int GetNbColonnes() const { return static_cast<int>(FColonnes.size()); }

  // Lookups.
  TInfoColonne* GetColParNum(int n) const;
  TInfoColonne* GetColParRangAffiche(int r) const;
  int GetNumColParRangAffiche(int r) const;
  int GetNumColParRang(int r) const;
  int GetNumColParNom(const QString& ANom) const;
  int GetRangColParNom(const QString& ANom) const;
  int GetRangColParNum(int n) const;
  int GetRangAfficheColParNum(int n) const;
  QString GetNomColParNum(int n) const;
  QString GetNomColParRangAffiche(int r) const;
  int GetLargeurColParNum(int n) const;
  int GetLargeurColParNom(const QString& ANom) const;
  int GetLargeurColMMParNum(int n) const;
  bool GetColVisibleParNum(int n) const { return GetRangAfficheColParNum(n) > 0; }
  bool GetColVisibleParNom(const QString& ANom) const { return GetColVisibleParNum(GetNumColParNom(ANom)); }
  bool GetColDispoParNum(int n) const;
  bool GetColDispoParNom(const QString& ANom) const { return GetColDispoParNum(GetNumColParNom(ANom)); }
  bool GetColEditableParNum(int n) const;
  bool GetColEditableParNom(const QString& ANom) const { return GetColEditableParNum(GetNumColParNom(ANom)); }
  QString GetNomColParAbscisse(int x) const;
  int GetAbscisseColParNom(const QString& ANom) const;
  bool AvecHintTitre(int r) const;
  QString GetHintCellule(int ACol, int ARow);
  // These return references to live members, so their contents change with each later change to
  // the orders.
  const std::vector<int>& OrdreRangs() const { return FRangs; }
  const std::vector<int>& OrdreAffichage() const { return FAffichage; }
  const std::vector<int>& OrdreEdition() const { return FEdition; }

  // Changes.
  void SetRangColParNum(int n, int r);
  void SetRangColParNom(const QString& ANom, int r) { SetRangColParNum(GetNumColParNom(ANom), r); }
  void SetLargeurColParNum(int n, int w);
  void SetLargeurColParNom(const QString& ANom, int w);
  void SetLargeurColMMParNum(int n, int w);
  void SetNomColParNum(int n, const QString& ANom);
  void SetColVisibleParNum(int n, bool AVisible);
  void SetColVisibleParNom(const QString& ANom, bool AVisible) { SetColVisibleParNum(GetNumColParNom(ANom), AVisible); }
  void SetColDispoParNum(int n, bool ADispo);
  void SetColDispoParNom(const QString& ANom, bool ADispo) { SetColDispoParNum(GetNumColParNom(ANom), ADispo); }
  void SetColEditableParNum(int n, bool AEditable);
  void SetColEditableParNom(const QString& ANom, bool AEditable) {
    SetColEditableParNum(GetNumColParNom(ANom), AEditable);
  }
  void SetColonneOrdreEdition(int AColonne, int APosition);
  void SetHintTitreParRangAffiche(int r, const QString& ATexte);

  // A title dragged by the user from grid column f to grid column t.
  void ColonneDeplaceeParUtilisateur(int f, int t);
  // Public so callers can resync the grid after editing column objects directly.
  void ReconstruireColonnes();

 protected:
  void TailleColonnesChangee() override;
  void TailleLignesChangee() override;
  void RowCountChange() override;

 private:
  void AvertirNom(const QString& ANom, int AExclu) const;
  int LigneVerticale() const;

  // Owns the columns in number order: the column numbered n sits at index n-1.
  std::vector<std::unique_ptr<TInfoColonne>> FColonnes;
  // FRangs holds every number in rank order, FAffichage only the shown numbers in display order,
  // FEdition the editing order.
  std::vector<int> FRangs, FAffichage, FEdition;
  // True only inside ReconstruireColonnes, to keep grid callbacks from writing widths back.
  bool FReconstruction = false;
};
