#pragma once
// The selection list. A content provider (TContenuSelec, a plain abstract class whose operations
// all have a default but Valider and Actualiser) answers every question about the elements; the
// widget-free model (TModeleSelec) keeps the explicit selection and deselection, the check
// toggling with its propagation to incompatible rows, the column widths, the size maths and the
// type-ahead search; TListeSelec is the frame that shows it (a sort band and ListeChoix, a skinned
// list whose columns draw the provider's cells) and tells its container (IContainerListeSelec) of selection changes,
// of the end of a validation and of the size it wants. Exceptions from the provider never leave
// the frame's event handlers: the serialisable ones go to the provider's TraiterErreur, the
// others are journalled there.

#include "chaines_ressources.h"
#include "images.h"
#include "ensemble_valeurs.h"
#include "bouton_image.h"
#include "controles_pack.h"
#include "menu_popup.h"
#include "panel_perso.h"
#include "skin_liste.h"
#include "skinnable.h"
#include "titre_puce.h"

#include <QBrush>
#include <QElapsedTimer>
#include <QFlags>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QMenu>
#include <QWidget>

#include <climits>
#include <set>
#include <functional>
#include <memory>
#include <vector>

ORB_CHAINE_RESSOURCE(VmListeSelec_RS_Nouveau, "VmListeSelec", "VmListeSelec_RS_Nouveau", "Nouveau");
ORB_CHAINE_RESSOURCE(VmListeSelec_RS_LabelPar, "VmListeSelec", "VmListeSelec_RS_LabelPar", "Cumul par : ");
void DeclarerChainesListeSelec();

enum TOptionListeSelec : uint32_t {
  olsMultiSelection = 1u << 0,
  olsCoches = 1u << 1,
  olsCreation = 1u << 2,
  olsTexteCentre = 1u << 3,
  olsSansLignesVerticales = 1u << 4,
  olsSansRecherche = 1u << 5,
  olsModification = 1u << 6,
  olsBoutonCrayon = 1u << 7,
  olsBoutonPoubelle = 1u << 8,
  olsSuppressionParListe = 1u << 9,
  olsToucheSuppr = 1u << 10,
  olsHints = 1u << 11,
  olsSansSelection = 1u << 12,
  olsValidationToujours = 1u << 13,
  olsHintsCellules = 1u << 14,
  olsGroupesGras = 1u << 15,
  olsGroupesSansTexte = 1u << 16,
  olsCreationRepetee = 1u << 17,
  olsLargeursFixes = 1u << 18,
};
Q_DECLARE_FLAGS(TypeOptionsListeSelec, TOptionListeSelec)
Q_DECLARE_OPERATORS_FOR_FLAGS(TypeOptionsListeSelec)

class TListeSelec;
class TFantome;

// The provider. Each operation receives the list first (nil when the model runs without a frame).
class TContenuSelec {
 public:
  virtual ~TContenuSelec() = default;
  virtual bool Valider(TListeSelec* L, const TypeEnsembleInteger& ASelection,
                       const TypeEnsembleInteger& ADeselection) = 0;
  virtual bool Actualiser(TListeSelec* L, TypeEnsembleInteger& ASelection, int AMode, int& ANombre,
                          TypeEnsembleInteger& ADeselection) = 0;
  virtual int EtatParDefaut(TListeSelec*, int) { return 0; }
  virtual uint8_t SurChangementSelection(TListeSelec*, bool, const TypeEnsembleInteger&, const TypeEnsembleInteger&) {
    return 0;
  }
  virtual int EtatGlobal(TListeSelec*) { return 3; }
  virtual bool AutoriserSelection(TListeSelec*, int, bool, int) { return true; }
  virtual void SurClicTitre(TListeSelec*, int, int) {}
  virtual bool CocherTout(TListeSelec*, int, TypeEnsembleInteger&) { return false; }
  virtual int EditerCellule(TListeSelec*, int, const QRect&, int, int) { return 0; }
  virtual bool EditerLigne(TListeSelec*, int, int) { return false; }
  virtual void Creer(TListeSelec*, int) {}
  virtual void TraiterErreur(int, const QString&, const QString&) {}
  virtual bool Supprimer(TListeSelec*, const std::vector<int>&) { return false; }
  virtual void TexteConfirmationSuppression(TListeSelec*, const std::vector<int>&, QString& ATexte) { ATexte.clear(); }
  virtual bool Nouveau(TListeSelec*, const QRect&) { return false; }
  virtual int Rechercher(TListeSelec*, const QString&) { return -2; }
  virtual void SurChangementTri(TListeSelec*, int, int) {}
  virtual bool Compatibles(TListeSelec*, int, int) { return true; }
  virtual void GetTexte(TListeSelec*, int, QString& ATexte, bool&, int) { ATexte.clear(); }
  virtual void PreparerDessinCellule(TListeSelec*, int, int&, const QRect&, QString&, QBrush&, QFont&, bool, int) {}
  virtual void GetTexteGroupe(TListeSelec*, int, QString& ATexte) { ATexte.clear(); }
  virtual void PreparerDessinGroupe(TListeSelec*, int, int&, const QRect&, QString&, QBrush&, QFont&, int) {}
  virtual void DessinerCellule(TListeSelec*, int, const QRect&, QPainter&, bool, int) {}
  virtual void DessinerGroupe(TListeSelec*, int, const QRect&, QPainter&, int) {}
  virtual bool DessinerCoche(TListeSelec*, int, QPainter&, int, const QRect&) { return true; }
  virtual bool LectureSeule(TListeSelec*, int) { return false; }
  virtual void GetHint(TListeSelec* L, int AColonne, QString& ATexte, int ALigne);
  virtual void GetTitreColonne(TListeSelec*, int, QString& ATexte) { ATexte.clear(); }
  virtual bool ValidationAutorisee(TListeSelec*, const TypeEnsembleInteger& ASelection,
                                   const TypeEnsembleInteger& ADeselection) {
    return ASelection.Count() > 0 || ADeselection.Count() > 0;
  }
  virtual bool EligibleRecherche(TListeSelec*, int) { return true; }
  virtual void SurRechercheCoche(TListeSelec*, int) {}
  virtual void SurColonnesCreees(TListeSelec*) {}
};

// Accepts every validation; every cell is read-only.
class TContenuSelecSimple : public TContenuSelec {
 public:
  bool Valider(TListeSelec*, const TypeEnsembleInteger&, const TypeEnsembleInteger&) override { return true; }
  bool Actualiser(TListeSelec*, TypeEnsembleInteger&, int, int&, TypeEnsembleInteger&) override { return true; }
  bool LectureSeule(TListeSelec*, int) override { return true; }
};

// Shows the lines of a string list (kept, not owned).
class TContenuSelecStrings : public TContenuSelecSimple {
 public:
  explicit TContenuSelecStrings(const QStringList* ALignes) : FLignes(ALignes) {}
  void GetTexte(TListeSelec*, int, QString& ATexte, bool&, int ALigne) override;

 private:
  const QStringList* FLignes;
};

// What the host of a selection list hears.
class IContainerListeSelec {
 public:
  virtual void SelectionChangee(TListeSelec* L) = 0;
  // 0 validated, 1 content refreshed, 2 nothing done.
  virtual void ValidationTerminee(TListeSelec* L, int AResultat) = 0;
  virtual void TailleVoulue(TListeSelec* L, int ALargeur, int AHauteur) = 0;

 protected:
  ~IContainerListeSelec() = default;
};

// The selection without any widget.
class TModeleSelec {
 public:
  static constexpr int LargeurMinimaleColonne = 10;

  TContenuSelec* Contenu = nullptr;
  TListeSelec* Liste = nullptr;  // given to the provider
  int Nombre = 0;
  TypeOptionsListeSelec Options;
  TypeEnsembleInteger Selection;
  TypeEnsembleInteger Deselection;
  int EtatGlobalCourant = 3;

  // Layout.
  std::vector<double> TaillesLignesTitre;
  int NbLignesChoixMax = 25;
  std::vector<int> LargeursColonnes;
  std::vector<int> RangsColonnes;
  int HauteurMin = 0;
  int LargeurMin = 0;
  int LargeurMax = INT_MAX;
  int HauteurMax = INT_MAX;
  int HauteurLigne = 18;
  int LigneGrille = 1;
  int LargeurBarre = 18;   // the skinned list's right bar and its left edge
  int LargeurIcone = 16;   // check icons
  int HauteurEnteteListe = 19;  // the column-title row and its line
  int HauteurPanelTri = 0;      // when the sort band shows
  int TriColonne1 = -1;
  int TriColonne2 = -1;
  // Columns edited in place, at creation, on a single click in check mode.
  std::set<int> ColonnesEditables;
  std::set<int> ColonnesCreation;
  std::set<int> ColonnesClicSimple;
  // Type-ahead.
  bool RechercheOrdonnee = true;
  int LigneDepartRecherche = 0;
  int ColonneRecherche = -1;

  // Hooks of the frame.
  std::function<void(int ALigne)> Redessiner;
  std::function<void()> SelectionNotifiee;
  std::function<void(int AMode)> Rafraichir;

  // 0 unchecked, 1 checked, 2 partly, 3 checked by default only.
  int EtatLigne(int ALigne) const;
  void BasculerCoche(int ALigne, bool APropager);
  // The selected set plus, with check marks, every row checked by default and not unselected.
  TypeEnsembleInteger GetSelection() const;
  void SetSelection(const TypeEnsembleInteger& ASelection);
  bool ValidationAutorisee() const;

  // Columns: |w| under 10 becomes ±10, 0 keeps the old width; sort columns follow.
  void SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs);
  int PartieFixe() const;
  int LargeurTotale() const;
  // Proportional widths shared out; false (old widths back) when one would be under 10 pixels.
  bool RepartirLargeurs(int ALargeur, bool AHorsPartieFixe, int AMinimum);
  // The header and the size the list wants.
  int HauteurEntete() const;
  QSize TailleVoulue(int AHauteurDonnee = 0) const;
  // The height of title row AIndex (from the top) and the provider's number of it (the
  // column-title row is number 0, the title rows above it count up from it).
  int HauteurTitre(int AIndex) const;
  int NumeroTitre(int AIndex) const { return int(TaillesLignesTitre.size()) - AIndex; }
  // The row a title row stands for in the provider's calls that take a row (negative: below the
  // creation row's -1 when there is one).
  int LigneDeTitre(int ANumero) const;
  // Where the element rows start in the list (title rows, column titles, creation row).
  int DebutDonnees() const;
  bool EstAfficheeColonne(int AColonne) const;
  // The rows a list of that height shows.
  int LignesPourHauteur(int AHauteur) const;

  // The type-ahead: the row found, -1 none.
  int RechercherTexte(const QString& ATexte) const;

 private:
  void DecocherIncompatibles(int ALigne);
};

class TListeSelec : public QWidget, public TRelaisSkinnable {
 public:
  explicit TListeSelec(QWidget* AParent = nullptr, IContainerListeSelec* AContainer = nullptr);
  ~TListeSelec() override;

  TModeleSelec& Modele() { return FModele; }
  const TModeleSelec& Modele() const { return FModele; }
  TContenuSelec* Contenu() const { return FModele.Contenu; }
  void DetacherContenu() { FModele.Contenu = nullptr; }
  void SetContainer(IContainerListeSelec* AContainer) { FContainer = AContainer; }

  void Initialiser(TContenuSelec* AContenu, int ANombre, int ALargeur, TypeOptionsListeSelec AOptions,
                   const TypeEnsembleInteger& ASelectionInitiale = {});
  void SetOptions(TypeOptionsListeSelec AOptions);
  TypeOptionsListeSelec Options() const { return FModele.Options; }
  void SetColonnes(const std::vector<int>& AColonnes, const std::vector<int>& ALargeurs);
  void SetTris(const QStringList& ALibelles, const QString& ALibelleAvant, std::function<void(TListeSelec*, int)> ARappel,
               int AChoix);
  TypeEnsembleInteger GetSelection() const { return FModele.GetSelection(); }
  void SetSelection(const TypeEnsembleInteger& ASelection);
  bool ValidationAutorisee() const { return FModele.ValidationAutorisee(); }
  // 0 validated, 1 refreshed, 2 nothing done (the container hears it in every case).
  int Valider();
  bool Actualiser(int AMode);
  bool Supprimer();
  bool Nouveau();
  void Ajuster(int AHauteur = 0, bool ARecalculerMax = false);
  // The type-ahead on a typed text: the list row, or -1.
  int Parseur(const QString& ATexte);
  QString NomColonne(int AColonne) const;
  // The shown column a name stands for, -1 when none.
  int ColonneDuNom(const QString& ANom) const;
  // The sort columns as the grid knows them, by name (empty: none).
  QString NomTri(int AIndex) const { return FNomsTri[AIndex == 0 ? 0 : 1]; }
  // The grid's sort columns changed to these names: each is mapped back to a shown column (a name
  // that matches none stands again for the current sort column); when the columns differ from the
  // current ones the provider hears it and the content is refreshed.
  void ChangerTris(const QString& ANom1, const QString& ANom2);
  // The check picture of a state: on a title row the framed ones, on an element row the marks
  // alone (none for 0).
  static QString NomIconeCoche(int AEtat, bool ATitre);
  // That picture as loaded with the frame (null when none).
  const QPixmap* IconeCoche(int AEtat, bool ATitre) const;
  // The list's own deletion, asked when the user starts dragging the selection out: the
  // provider's question, empty to refuse; it becomes the ghost's text.
  bool RequeteSuppression();
  QString InfoFantome() const { return FInfoFantome; }
  // The skinned list's pencil and trash buttons (nil unless their options are on) and its
  // selection counter (hidden in this frame's design; in check mode its text is the frame's).
  TVmFlatBoutonImage* BoutonCrayon() const { return FListeChoix->BoutonOutil(1); }
  TVmFlatBoutonImage* BoutonPoubelle() const { return FListeChoix->BoutonOutil(2); }
  TInfosLibelle& LibelleSelection() const { return FListeChoix->LibelleSelection(); }
  // Edits the single selected row (the pencil button and F2).
  bool EditerLigneSelectionnee();
  // What a point of the inner list's viewport is.
  enum TGenreCellule { gcDonnee, gcTitresColonnes, gcGroupe, gcCreation, gcHors };
  struct TCellule {
    TGenreCellule Genre = gcHors;
    int Ligne = -1;    // the element, or the title row's number
    int Colonne = -2;  // the provider's column, -1 the check column
  };
  // Clicks as the grid receives them.
  void Clic(const TCellule& ACellule, bool ADouble, Qt::KeyboardModifiers AModificateurs = {});
  // Shortcut for an element row (column -1: the check column).
  void ClicLigne(int ALigne, int AColonne, bool ADouble) { Clic({gcDonnee, ALigne, AColonne}, ADouble); }
  // The in-place editing, creation and deletion through the provider.
  bool EditerCellule(int ALigne, int AColonne, int AMode = 0);
  bool EditerLigne(int ALigne);
  bool Creer();
  // A right click runs this alone when assigned (the list, the element row, the column).
  std::function<void(TListeSelec*, int, int)> RappelClicDroit;
  // The context menu, asked with the selection and the deselection (nil: none).
  std::function<QMenu*(TListeSelec*, const TypeEnsembleInteger&, const TypeEnsembleInteger&)> RappelMenu;
  // The sort band's entries.
  TVmFlatBoutonImage* BoutonTri() const { return FBoutonTri; }
  TVmSkinPopupMenu* PopupTri() const { return FPopupTri; }
  void ChoisirTri(int AEntree);

  TKrVPanel* PanelTri() const { return FPanelTri; }
  TVmLabel* LabelPar() const { return FLabelPar; }
  TVmLabel* LabelTri() const { return FLabelTri; }
  // The skinned list and the list inside it (whose viewport gets the mouse).
  TVmSkinListe* ListeChoix() const { return FListeChoix; }
  TKrVStringList* ListeInterne() const { return FListeChoix->ListeInterne(); }
  TCellule Cellule(const QPoint& APoint) const;
  // The rectangle of an element's cell in the viewport (row -1 with the creation row: that row;
  // column -1: the check cell); empty when the row is out of view.
  QRect RectangleCellule(int ALigne, int AColonne) const;
  // The element first shown.
  int PremiereLigne() const;
  // Scrolls so that the element shows, and makes it the keyboard's current row.
  void Montrer(int ALigne);
  // The deletion ghost while the selection is dragged out (null otherwise).
  TFantome* Fantome() const { return FFantome; }
  // Milliseconds from a press on the selection to the deletion ghost.
  int DelaiSuppression = 400;
  // Runs a provider call; an exception never leaves (serialisable: TraiterErreur with the kind).
  bool Proteger(int AGenre, const std::function<void()>& AAppel);

 protected:
  bool event(QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;

 private:
  // The skinned list's columns, rows, options and selection from the model.
  void Reconstruire();
  // The grid column of a provider's column (-1: none), and back (-1: the check column, -2: none).
  int ColonneGrille(int AColonne) const;
  int ColonneDeGrille(int AColonneGrille) const;
  void DessinerTitre(int AColonne, int ARow, const QRect& ARect);
  void DessinerCoche(int ARow, const QRect& ARect);
  void DessinerDonnee(int AColonne, int ARow, const QRect& ARect);
  void Repeindre();
  bool Touche(QKeyEvent* AEvenement);
  void OuvrirFantome();
  void PlacerFantomeSuppression(QPoint AEcran);
  void FermerFantome();
  void SelectionModifiee();
  void AfficherNombreSelection();
  void ChargerIcones();
  TModeleSelec FModele;
  IContainerListeSelec* FContainer;
  TKrVPanel* FPanelTri;
  TVmLabel* FLabelPar;
  TVmLabel* FLabelTri;
  TVmFlatBoutonImage* FBoutonTri;
  TVmSkinPopupMenu* FPopupTri;
  TVmSkinListe* FListeChoix;
  QStringList FTris;
  std::function<void(TListeSelec*, int)> FRappelTri;
  QElapsedTimer FDernierClic;
  bool FClicSeuleSelection = false;
  bool FEditionAutorisee = true;
  // Where a Shift-click's range starts: the row of the last click without Shift (-1: none).
  int FAncreSelection = -1;
  QString FNomsTri[2];
  QString FInfoFantome;
  // The keyboard: the current row and the type-ahead's text.
  int FCourante = -1;
  QString FRecherche;
  QElapsedTimer FFrappe;
  // The deletion drag: armed by a press on the selection, the ghost after the delay or a move.
  QTimer FMinuterieSuppression;
  bool FSuppressionArmee = false;
  QPoint FPointPresse;
  TFantome* FFantome = nullptr;
  // The five check pictures: element rows green, grey; title rows green, grey, empty.
  std::unique_ptr<TGraphique> FIcones[5];
  QPixmap FPixmaps[5];
};
