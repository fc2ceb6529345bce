#pragma once
// What the field-mapping grid shows, without any widget: the columns of the source, the header
// texts (the field each column feeds), the previewed cells with their text, colour and style, the
// hints, the field menu with the flags each item is drawn with, and the changes a click makes (a
// field chosen for a column, a column removed). The skinned grid of the import screens draws from
// it and forwards the clicks.
//
// Main thread only.

#include "champs_standard.h"
#include "correspondances.h"
#include "visualisation_import.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TImport;
class TSourceImport;
class TViewImportExportTable;

// How a cell is drawn.
struct TypeStyleCelluleGrille {
  bool Rouge = false;
  bool Gras = false;
  bool Italique = false;
  bool Inactive = false;  // a column without field
};

// One item of the field menu: a field (NomRef = its path), a sub-menu of a category (Enfants), the
// "Champ ignoré" item or the separator.
struct TypeElementMenuChamps {
  QString Libelle;
  QString NomRef;
  bool EstIgnore = false;
  bool EstSeparateur = false;
  std::vector<TypeElementMenuChamps> Enfants;
};

// How a menu item is drawn now: its text ("* " or two blanks before the label), red when the
// field is missing, highlighted when it is already mapped.
struct TypeEtatElementMenu {
  QString Texte;
  bool Rouge = false;
  bool Surligne = false;
};

class TModeleGrilleImport {
 public:
  TModeleGrilleImport() = default;
  ~TModeleGrilleImport();
  TModeleGrilleImport(const TModeleGrilleImport&) = delete;
  TModeleGrilleImport& operator=(const TModeleGrilleImport&) = delete;

  // A text (or clipboard) source: with ARecharger the model builds and owns the source (the
  // preview view's, in preview mode) and the working correspondence; then rebuilds.
  void InitialiserSourceTexte(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable, TImport* AImport,
                              TCorrespondanceImport* AReference, bool ARecharger);
  // A source with selection (directory): nothing owned; the source fills the working
  // correspondence, then the model rebuilds copying the reference mappings.
  void InitialiserSourceAvecSelection(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable, TSourceImport* ASource,
                                      TImport* AImport, TCorrespondanceImport* ACorrespondance, TCorrespondanceImport* AReference);
  void SetSurChangement(std::function<void()> ANotification) { FSurChangement = std::move(ANotification); }
  // Two header rows (the column name above the field), columns can be removed.
  void ActiverSelectionColonnes() { FSelectionColonnes = true; }

  TCorrespondanceImport* GetCorrespondance() const { return FCorrespondance; }
  TSourceImport* Source() const { return FSource; }
  TViewImportSimulation* Vue() const { return FVue; }
  TCorrespondanceImport* Reference() const { return FReference; }
  bool SelectionColonnes() const { return FSelectionColonnes; }
  bool AssocieesSeulement() const { return FAssocieesSeulement; }

  // Copies the reference mappings when asked, rebuilds the menu, runs the preview.
  void Reconstruire(bool ACopier);
  // The preview alone (after a mapping change).
  void ExecuterVisualisation();

  // ---- what the grid draws
  const QStringList& Colonnes() const { return FColonnes; }
  int32_t NbLignesEntete() const { return FSelectionColonnes ? 2 : 1; }
  int32_t NbLignes() const;
  QString TexteEntete(int32_t AColonne, int32_t ALigneEntete) const;
  // ARow counted from 1.
  QString TexteCellule(int32_t AColonne, int32_t ARow) const;
  TypeStyleCelluleGrille StyleCellule(int32_t AColonne, int32_t ARow) const;
  // Empty when the cell has nothing to say.
  QString Indication(int32_t AColonne, int32_t ARow) const;
  // "%d champ(s) manquant(s)." or empty.
  QString MessageManquants() const;
  // The width of a column: the stored one, else the largest header text plus 50 and value plus 15
  // (measured by AMesure), capped at the grid's width minus 100, then stored.
  int32_t LargeurColonne(int32_t AColonne, const std::function<int32_t(const QString&)>& AMesure, int32_t ALargeurGrille);
  void MemoriserLargeur(const QString& AColonne, int32_t ALargeur) { FLargeurs.insert(AColonne, ALargeur); }

  // ---- the field menu
  const std::vector<TypeElementMenuChamps>& Menu() const { return FMenu; }
  TypeEtatElementMenu EtatElement(const TypeElementMenuChamps& AElement) const;
  // Maps the column to the field of that path (none for an empty path) in the working and the
  // reference correspondence, reruns the preview, notifies.
  void ChoisirChamp(int32_t AColonne, const QString& ANomRef);
  // Removes the column from the source's columns (a source with selection), rebuilds, notifies.
  void SupprimerColonne(int32_t AColonne);
  // The source's columns were chosen again (a selection source): the working correspondence is
  // rebuilt from them, then the grid copying the reference mappings; notifies.
  void ColonnesChoisies();

 private:
  void ConstruireMenu();
  void CalculerColonnes();
  bool ElementRequis(const TypeElementMenuChamps& AElement) const;
  TChampImportExport* Champ(const QString& ANomRef) const;
  TChampImportExport* ChampDeColonne(int32_t AColonne) const;

  TViewImportSimulation* FVue = nullptr;
  TViewImportExportTable* FViewTable = nullptr;
  TSourceImport* FSource = nullptr;
  std::unique_ptr<TSourceImport> FSourcePossedee;
  TImport* FImport = nullptr;
  TCorrespondanceImport* FCorrespondance = nullptr;
  std::unique_ptr<TCorrespondanceImport> FCorrespondancePossedee;
  TCorrespondanceImport* FReference = nullptr;
  bool FSelectionColonnes = false;
  bool FAssocieesSeulement = false;
  std::function<void()> FSurChangement;
  QStringList FColonnes;
  QHash<QString, int32_t> FLargeurs;
  std::vector<TypeElementMenuChamps> FMenu;
};

// ---------------------------------------------------------------------------------------------
// The choice of the columns of a selection source (directory, query): one row per offered
// attribute, under a group row per table for a directory; ticks, and the all / none flags that
// choose the header image.

struct TypeChampAffiche {
  bool Selectionne = false;
  bool EstImporte = false;  // the reference correspondence maps it, or there is none
  bool EstGroupe = false;
  QString Nom;
  QString Groupe;
};

class TSourceImportAvecSelection;

class TModeleSelectionChamps {
 public:
  void Remplir(TypeSourceImport ATypeSource, const TSourceImportAvecSelection& ASource, const TCorrespondanceImport* AReference);
  const std::vector<TypeChampAffiche>& Lignes() const { return FLignes; }
  bool ToutCoche() const { return FToutCoche; }
  bool AucunCoche() const { return FAucunCoche; }
  // "CocheVerteAvecCadre", "CocheVideAvecCadre" or "CocheGriseAvecCadre".
  QString ImageEntete() const;
  // A click on the check column's header: every row takes the opposite of the all flag.
  void CliquerEntete();
  // A click on a row's check; a group row carries its state to the rows of its group below it.
  void CliquerLigne(int32_t ALigne);
  // The ticked attributes, in list order, become the source's columns.
  void Valider(TSourceImportAvecSelection& ASource) const;

 private:
  void RecalculerDrapeaux();

  std::vector<TypeChampAffiche> FLignes;
  bool FToutCoche = true;
  bool FAucunCoche = true;
};
