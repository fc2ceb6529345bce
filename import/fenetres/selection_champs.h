#pragma once
// The field-mapping grid of the import windows and its column choice.
//
// TFrameImportSelectionChamps shows the source as a list: one column per source column, a header
// row naming the field each column feeds (a second header row above it with the column's name in
// the column-choice mode), the previewed records below with their complaints, and a message line
// with the count of missing mandatory fields. Everything it shows comes from TModeleGrilleImport;
// the frame draws, forwards the clicks and keys, and opens the field menu and the column choice.
//
// TFicheImportSelectionChamps is the column choice of a selection source (directory): one row per
// offered attribute under a row per table, ticked when the attribute is a column.
//
// Main thread only.

#include "chaines_ressources.h"
#include "forme_arrondie.h"
#include "frame.h"
#include "images.h"
#include "interface.h"
#include "liste_moteur.h"
#include "modele_grille_import.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QAction;
class QKeyEvent;
class QMouseEvent;
class TVmbsSkinButton;
class TVmSkinPopupMenu;

ORB_CHAINE_RESSOURCE(FrameImportSelectionChamps_RS_ChampsObligatoires, "FrameImportSelectionChamps",
                     "FrameImportSelectionChamps_RS_ChampsObligatoires", "* Au moins un de ces champs est obligatoire");
ORB_CHAINE_RESSOURCE(FicheImportSelectionChamps_RS_Titre, "FicheImportSelectionChamps", "FicheImportSelectionChamps_RS_Titre",
                     "Sélection des champs à importer");
ORB_CHAINE_RESSOURCE(FicheImportSelectionChamps_RS_ChampsAImporter, "FicheImportSelectionChamps",
                     "FicheImportSelectionChamps_RS_ChampsAImporter", "Champs à importer");
ORB_CHAINE_RESSOURCE(FicheImportSelectionChamps_RS_Annuler, "FicheImportSelectionChamps", "FicheImportSelectionChamps_RS_Annuler",
                     "Annuler");
ORB_CHAINE_RESSOURCE(FicheImportSelectionChamps_RS_Valider, "FicheImportSelectionChamps", "FicheImportSelectionChamps_RS_Valider",
                     "Valider");
void DeclarerChainesSelectionChamps();

// What the import windows ask of the mapping grid.
class IImportSelectionChamps {
 public:
  static constexpr TGUID IID = TGUID::Depuis("{7D27F9D2-526B-4F2F-BC86-16EEA9F5D4C9}");
  virtual void InitialiserSourceTexte(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable, TImport* AImport,
                                      TCorrespondanceImport* AReference, bool ARecharger) = 0;
  virtual void PlacerDans(QWidget* AParent) = 0;
  virtual void Liberer() = 0;
  virtual void Effacer() = 0;
  virtual void SetSurChangement(std::function<void()> ANotification) = 0;
  virtual TCorrespondanceImport* GetCorrespondance() const = 0;

 protected:
  ~IImportSelectionChamps() = default;
};

// The grid's list: the grid sees each press and key first (what it takes goes no further), then the
// list's own handling runs; a cell's complaint shows as its tool tip.
class TListeGrilleImport : public TKrVStringList {
 public:
  using TKrVStringList::TKrVStringList;
  std::function<bool(QMouseEvent*)> AvantPression;
  std::function<bool(QKeyEvent*)> AvantTouche;
  // Hands a press to the list's own handling as one made ADecalage pixels lower.
  void PresserDecale(const QMouseEvent& AEvenement, int ADecalage);

 protected:
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  bool viewportEvent(QEvent* AEvenement) override;
};

class TFrameImportSelectionChamps : public TVmSkinFrame, public IImportSelectionChamps {
 public:
  explicit TFrameImportSelectionChamps(QWidget* AParent = nullptr);
  ~TFrameImportSelectionChamps() override;

  void InitialiserSourceTexte(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable, TImport* AImport,
                              TCorrespondanceImport* AReference, bool ARecharger) override;
  void PlacerDans(QWidget* AParent) override;
  void Liberer() override;
  void Effacer() override;
  void SetSurChangement(std::function<void()> ANotification) override;
  TCorrespondanceImport* GetCorrespondance() const override { return FModele.GetCorrespondance(); }

  // The directory mode: two header rows, columns can be removed, the column-choice button shows.
  void ActiverSelectionColonnes();
  void InitialiserSourceAvecSelection(TViewImportSimulation* AVue, TViewImportExportTable* AViewTable, TSourceImport* ASource,
                                      TImport* AImport, TCorrespondanceImport* ACorrespondance,
                                      TCorrespondanceImport* AReference);

  TModeleGrilleImport& Modele() { return FModele; }
  TListeGrilleImport* Liste() const { return FListe; }
  TVmSkinPopupMenu* MenuChamps() const { return FMenu; }
  TVmbsSkinButton* BoutonChoixColonnes() const { return FBoutonColonnes; }
  QLabel* LabelMessageErreur() const { return FLabelErreur; }
  // The grid column selected for keyboard moves and deletion (0-based, -1: none).
  int ColonneSelectionnee() const { return FColonneSelectionnee; }

  // The field menu for the column, built and placed under its header (not shown); the item chosen
  // is applied by ChoisirElementMenu.
  void PreparerMenuChamps(int AColonne);
  void ChoisirElementMenu(QAction* AAction);
  // The column choice for the source (the dialog is given to AAvantAffichage before it waits).
  void ChoisirColonnes();
  // Called with the column-choice dialog before it waits (tests answer it).
  static void DefinirObservateurChoixColonnes(std::function<void(class TFicheImportSelectionChamps*)> AObservateur);
  // Removes the selected column (the Delete key, the list's deletion: a press on the column dragged
  // out of the list).
  void SupprimerColonneSelectionnee();

 protected:
  bool ChargerRessourceFiche() override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void Disposer();
  void Afficher();
  void AppliquerLargeurs();
  void ConstruireMenu();
  void AjouterElements(QMenu* AMenu, const std::vector<TypeElementMenuChamps>& AElements);
  void DeplacerSelection(int ADelta);
  bool ClicSouris(QMouseEvent* AEvenement);
  bool Touche(QKeyEvent* AEvenement);

  TModeleGrilleImport FModele;
  std::function<void()> FSurChangement;
  QWidget* FPanelVisualisation = nullptr;
  QWidget* FPanelListe = nullptr;
  QWidget* FPanelMessage = nullptr;
  QLabel* FLabelObligatoires = nullptr;
  QLabel* FLabelErreur = nullptr;
  TListeGrilleImport* FListe = nullptr;
  TVmSkinPopupMenu* FMenu = nullptr;
  TVmbsSkinButton* FBoutonColonnes = nullptr;
  QHash<QAction*, const TypeElementMenuChamps*> FElements;
  std::unique_ptr<TGraphique> FTriCurseur;
  std::unique_ptr<TGraphique> FClef;
  int FColonneCliquee = -1;
  int FColonneSelectionnee = -1;
  bool FInitialise = false;
};

// ---------------------------------------------------------------------------------------------

class TSourceImportAvecSelection;

class TFicheImportSelectionChamps : public TVmSkinFormArrondie {
 public:
  explicit TFicheImportSelectionChamps(QWidget* AParent = nullptr);
  ~TFicheImportSelectionChamps() override;
  void Initialiser() override;

  void Remplir(TypeSourceImport ATypeSource, TSourceImportAvecSelection& ASource, const TCorrespondanceImport* AReference);
  TModeleSelectionChamps& Modele() { return FModele; }
  TKrVStringList* Liste() const { return FListe; }
  // Where the window opens: the rectangle's top-left corner, moved up or left to stay inside the
  // screen's rectangle.
  static QPoint Placer(const QSize& AFenetre, const QRect& ARectangle, const QRect& AEcran);
  // Shows the window modally at the rectangle (screen coordinates); true on OK, the ticked
  // attributes then being the source's columns.
  bool AfficherA(const QRect& ARectangle);
  // A left click in the check column: on the header (ALigne 0) or on a row (from 1).
  void CliquerCoche(int ALigne);
  void Valider();
  void Annuler();

 protected:
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  void Disposer();
  TModeleSelectionChamps FModele;
  TSourceImportAvecSelection* FSource = nullptr;
  TKrVStringList* FListe = nullptr;
  QWidget* FPanelBoutons = nullptr;
  TVmbsSkinButton* FAnnuler = nullptr;
  TVmbsSkinButton* FValider = nullptr;
  int FLigneCourante = 0;
  std::unique_ptr<TGraphique> FCoche;
  std::unique_ptr<TGraphique> FToutCoche;
  std::unique_ptr<TGraphique> FAucunCoche;
  std::unique_ptr<TGraphique> FPartielCoche;
};
